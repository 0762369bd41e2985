/*
 * Edits a two-level tree of status groups and their statuses, held by a StatusTreeEditor that is
 * built on the data module's connection and loaded when the dialog opens. Each change goes to the
 * editor; rebuild() then redraws the whole tree from the editor and reselects an id. Names come
 * from two small forms through askName(), which reopens the form while the editor reports the name
 * taken. Save and close accepts only when the editor saves; Cancel, Esc and closing the window run
 * the editor's cancel.
 */
#include "lists/FormKalvorListStatus.h"

#include "db/DataModuleKalvor.h"
#include "lists/ListDialogSupport.h"
#include "platform/firebird/FbError.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// One form serves adding and inserting groups and also editing a group or a status. The caption,
// label and starting name come from the caller.
TfrmKalvorListStatusAddGroup::TfrmKalvorListStatusAddGroup(const QString &caption, const QString &label, const QString &name,
                                                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKalvorListStatusAddGroup"));
    PrepareListDialog(this, caption, 360, 110);
    edtName = new QLineEdit(name);
    edtName->setMaxLength(150);
    auto *form = new QFormLayout;
    form->addRow(label, edtName);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
}

QString TfrmKalvorListStatusAddGroup::name() const
{
    return edtName->text().trimmed();
}

// A name of only spaces counts as empty and keeps the form open.
void TfrmKalvorListStatusAddGroup::accept()
{
    if (name().isEmpty()) {
        edtName->setFocus();
        return;
    }
    QDialog::accept();
}

TfrmKalvorListStatusAddStatus::TfrmKalvorListStatusAddStatus(const QString &caption, const QString &groupLabel,
                                                             const QList<QPair<int, QString>> &groups, int currentGroupId,
                                                             bool groupFixed, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKalvorListStatusAddStatus"));
    PrepareListDialog(this, caption, 380, 140);
    edtName = new QLineEdit;
    edtName->setMaxLength(150);
    cboGroup = new QComboBox;
    for (const auto &[id, name] : groups)
        cboGroup->addItem(name, id);
    // findData gives -1 when currentGroupId is 0 or not in the list, so no group is chosen.
    // groupId() then returns 0, and accept holds the form open until a group is picked.
    cboGroup->setCurrentIndex(cboGroup->findData(currentGroupId));
    // Insert passes true, so the group stays the current status's group.
    cboGroup->setEnabled(!groupFixed);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Status Name"), edtName);
    form->addRow(groupLabel, cboGroup);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
}

QString TfrmKalvorListStatusAddStatus::name() const
{
    return edtName->text().trimmed();
}

int TfrmKalvorListStatusAddStatus::groupId() const
{
    return cboGroup->currentIndex() < 0 ? 0 : cboGroup->currentData().toInt();
}

void TfrmKalvorListStatusAddStatus::accept()
{
    if (name().isEmpty()) {
        edtName->setFocus();
        return;
    }
    if (groupId() == 0) {
        cboGroup->setFocus();
        return;
    }
    QDialog::accept();
}

TfrmKalvorListStatus::TfrmKalvorListStatus(TDMKalvor &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_editor(dm.ADConnection1)
{
    setObjectName(QStringLiteral("frmKalvorListStatus"));
    PrepareListDialog(this, QStringLiteral("Edit Statuses"), 520, 520);
    execDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };
    // A failed load is reported and the dialog is still built from whatever the editor holds.
    try {
        m_editor.load();
    } catch (const KalvorError &e) {
        ListError(m_dm, this, e.message());
    }

    tvStatus = new QTreeWidget;
    tvStatus->setHeaderHidden(true);
    tvStatus->setUniformRowHeights(true);
    // The custom policy makes right clicks emit customContextMenuRequested, which is handled
    // below.
    tvStatus->setContextMenuPolicy(Qt::CustomContextMenu);

    const auto button = [this](const QString &text, void (TfrmKalvorListStatus::*slot)()) {
        auto *b = new QPushButton(text);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    const auto mover = [this](const QString &text, const QString &hint, void (TfrmKalvorListStatus::*slot)()) {
        auto *b = new QToolButton;
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    auto *side = new QVBoxLayout;
    side->addWidget(button(QStringLiteral("Add Group"), &TfrmKalvorListStatus::acnAddGroupExecute));
    side->addWidget(button(QStringLiteral("Add Status"), &TfrmKalvorListStatus::acnAddStatusExecute));
    side->addWidget(button(QStringLiteral("Edit"), &TfrmKalvorListStatus::acnEditExecute));
    side->addWidget(button(QStringLiteral("Delete"), &TfrmKalvorListStatus::acnDeleteExecute));
    side->addSpacing(12);
    side->addWidget(mover(QStringLiteral("Top"), QStringLiteral("Move to First"), &TfrmKalvorListStatus::acnMoveFirstExecute));
    side->addWidget(mover(QStringLiteral("Up"), QStringLiteral("Move Up"), &TfrmKalvorListStatus::acnMoveUpExecute));
    side->addWidget(mover(QStringLiteral("Down"), QStringLiteral("Move Down"), &TfrmKalvorListStatus::acnMoveDownExecute));
    side->addWidget(mover(QStringLiteral("Bottom"), QStringLiteral("Move to Last"), &TfrmKalvorListStatus::acnMoveLastExecute));
    side->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(tvStatus, 1);
    top->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(button(QStringLiteral("Save and close"), &TfrmKalvorListStatus::acnSaveExecute));
    bottom->addWidget(button(QStringLiteral("Cancel"), &TfrmKalvorListStatus::reject));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    mnuGroup = new QMenu(this);
    mnuGroup->addAction(QStringLiteral("Add Group"), this, &TfrmKalvorListStatus::acnAddGroupExecute);
    mnuGroup->addAction(QStringLiteral("Insert Group"), this, &TfrmKalvorListStatus::acnInsertGroupExecute);
    mnuGroup->addAction(QStringLiteral("Edit"), this, &TfrmKalvorListStatus::acnEditExecute);
    mnuGroup->addAction(QStringLiteral("Delete"), this, &TfrmKalvorListStatus::acnDeleteExecute);
    mnuStatus = new QMenu(this);
    mnuStatus->addAction(QStringLiteral("Add Status"), this, &TfrmKalvorListStatus::acnAddStatusExecute);
    mnuStatus->addAction(QStringLiteral("Insert Status"), this, &TfrmKalvorListStatus::acnInsertStatusExecute);
    mnuStatus->addAction(QStringLiteral("Edit"), this, &TfrmKalvorListStatus::acnEditExecute);
    mnuStatus->addAction(QStringLiteral("Delete"), this, &TfrmKalvorListStatus::acnDeleteExecute);
    // A right click on empty space shows nothing. The item is made current first so the menu's
    // actions work on it. Items with a parent are statuses and get the status menu.
    connect(tvStatus, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *item = tvStatus->itemAt(pos);
        if (!item)
            return;
        tvStatus->setCurrentItem(item);
        (item->parent() ? mnuStatus : mnuGroup)->popup(tvStatus->viewport()->mapToGlobal(pos));
    });

    // With 0 nothing matches, so the first group ends up selected.
    rebuild(0);
}

// The tree is rebuilt from the editor each time rather than patched. Each item keeps its id in
// Qt::UserRole, with groups at the top level and statuses under them. select may name either; with
// no match, or 0, the first group becomes current, and an empty tree leaves none.
void TfrmKalvorListStatus::rebuild(int select)
{
    tvStatus->clear();
    QTreeWidgetItem *current = nullptr;
    for (const StatusTreeEditor::Node &g : m_editor.groups()) {
        auto *group = new QTreeWidgetItem(tvStatus, {g.name});
        group->setData(0, Qt::UserRole, g.id);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        if (g.id == select)
            current = group;
        for (const StatusTreeEditor::Node &s : m_editor.statusesOf(g.id)) {
            auto *status = new QTreeWidgetItem(group, {s.name});
            status->setData(0, Qt::UserRole, s.id);
            if (s.id == select)
                current = status;
        }
    }
    tvStatus->expandAll();
    if (!current && tvStatus->topLevelItemCount() > 0)
        current = tvStatus->topLevelItem(0);
    if (current)
        tvStatus->setCurrentItem(current);
}

// Walks every item, groups and statuses alike, and selects the first whose stored id matches.
// Returns false when none does.
bool TfrmKalvorListStatus::selectId(int id)
{
    QTreeWidgetItemIterator it(tvStatus);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == id) {
            tvStatus->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

int TfrmKalvorListStatus::currentId() const
{
    QTreeWidgetItem *item = tvStatus->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

// A status answers with its parent's id, a group with its own id, and no current item with 0.
int TfrmKalvorListStatus::currentGroupId() const
{
    QTreeWidgetItem *item = tvStatus->currentItem();
    if (!item)
        return 0;
    return (item->parent() ? item->parent() : item)->data(0, Qt::UserRole).toInt();
}

QList<QPair<int, QString>> TfrmKalvorListStatus::groupChoices() const
{
    QList<QPair<int, QString>> out;
    for (const StatusTreeEditor::Node &g : m_editor.groups())
        out.append({g.id, g.name});
    return out;
}

// taken is evaluated after each OK, so it checks the name and group the form holds at that moment.
bool TfrmKalvorListStatus::askName(QDialog &dialog, const std::function<bool()> &taken)
{
    // Two groups, or two statuses of one group, with one name could not be
    // told apart in the filters; a refused name opens the dialog again on
    // what was typed.
    while (execDialog(dialog)) {
        if (!taken())
            return true;
        ListInformation(m_dm, this, QStringLiteral("Data Already Exists."));
    }
    return false;
}

void TfrmKalvorListStatus::acnAddGroupExecute()
{
    TfrmKalvorListStatusAddGroup dialog(QStringLiteral("Add Group"), QStringLiteral("Group Name"), QString(), this);
    // Groups are checked with 0 as the group. The id addGroup returns is passed to rebuild so the
    // new group is selected.
    if (askName(dialog, [&] { return m_editor.nameTaken(0, dialog.name()); }))
        rebuild(m_editor.addGroup(dialog.name()));
}

void TfrmKalvorListStatus::acnInsertGroupExecute()
{
    // The group is read before the form opens. With no current item, the new group is added
    // instead of inserted.
    const int group = currentGroupId();
    TfrmKalvorListStatusAddGroup dialog(QStringLiteral("Insert Group"), QStringLiteral("Group Name"), QString(), this);
    if (askName(dialog, [&] { return m_editor.nameTaken(0, dialog.name()); }))
        rebuild(group ? m_editor.insertGroup(group, dialog.name()) : m_editor.addGroup(dialog.name()));
}

void TfrmKalvorListStatus::acnAddStatusExecute()
{
    TfrmKalvorListStatusAddStatus dialog(QStringLiteral("Add Status"), QStringLiteral("Add to Group"), groupChoices(), currentGroupId(),
                                         false, this);
    // The group chosen in the form is used both for the check and for the add.
    if (askName(dialog, [&] { return m_editor.nameTaken(dialog.groupId(), dialog.name()); }))
        rebuild(m_editor.addStatus(dialog.groupId(), dialog.name()));
}

void TfrmKalvorListStatus::acnInsertStatusExecute()
{
    QTreeWidgetItem *item = tvStatus->currentItem();
    // On a group, or with nothing current, there is no status to insert at, so this behaves as Add
    // Status.
    if (!item || !item->parent()) {
        acnAddStatusExecute();
        return;
    }
    TfrmKalvorListStatusAddStatus dialog(QStringLiteral("Insert Status"), QStringLiteral("Insert into Group"), groupChoices(),
                                         currentGroupId(), true, this);
    // The current status's id is the insert position. Its group, fixed in the form, is the one
    // checked.
    if (askName(dialog, [&] { return m_editor.nameTaken(dialog.groupId(), dialog.name()); }))
        rebuild(m_editor.insertStatus(currentId(), dialog.name()));
}

void TfrmKalvorListStatus::acnEditExecute()
{
    const StatusTreeEditor::Node n = m_editor.node(currentId());
    if (n.id == 0)
        return;
    // Only system statuses are refused here; a group is renamed whatever its sys flag.
    if (!n.isGroup && n.sys) {
        ListInformation(m_dm, this, QStringLiteral("You cannot edit system statuses."));
        return;
    }
    TfrmKalvorListStatusAddGroup dialog(n.isGroup ? QStringLiteral("Edit Group") : QStringLiteral("Edit Status"),
                                        n.isGroup ? QStringLiteral("Group Name") : QStringLiteral("Status Name"), n.name, this);
    // The node's own id is excluded so keeping the name is not refused. Groups are checked with 0,
    // statuses within their group.
    if (askName(dialog, [&] { return m_editor.nameTaken(n.isGroup ? 0 : n.groupId, dialog.name(), n.id); })) {
        m_editor.rename(n.id, dialog.name());
        rebuild(n.id);
    }
}

void TfrmKalvorListStatus::acnDeleteExecute()
{
    const StatusTreeEditor::Node n = m_editor.node(currentId());
    if (n.id == 0)
        return;
    // Only the two system refusals stop here; any other result goes on to the confirmation.
    const StatusTreeEditor::Refusal refusal = m_editor.canRemove(n.id);
    if (refusal == StatusTreeEditor::Refusal::SystemGroup) {
        ListInformation(m_dm, this, QStringLiteral("You cannot delete the group \"%1\": it holds system statuses.").arg(n.name));
        return;
    }
    if (refusal == StatusTreeEditor::Refusal::SystemStatus) {
        ListInformation(m_dm, this, QStringLiteral("You cannot delete system statuses."));
        return;
    }
    if (!ListConfirm(m_dm, this,
                     n.isGroup ? QStringLiteral("Are you sure that you want to delete the selected group?")
                               : QStringLiteral("Are you sure that you want to delete the selected status?")))
        return;
    m_editor.remove(n.id);
    // After a group is removed nothing is named, so the first group is selected; after a status,
    // its group is selected.
    rebuild(n.isGroup ? 0 : n.groupId);
}

// Positions run from 1 to lastPosition(n.id). With pos 3 of 5, up gives 2, down 4, first 1 and
// last 5. Up at 1 gives 0, and down at the last position goes past it, so both return; so does a
// move to where the node already is, and the tree is not rebuilt.
void TfrmKalvorListStatus::moveCurrent(int delta, bool toEnd)
{
    const StatusTreeEditor::Node n = m_editor.node(currentId());
    if (n.id == 0)
        return;
    int target = n.pos + delta;
    if (toEnd)
        target = delta < 0 ? 1 : m_editor.lastPosition(n.id);
    if (target < 1 || target > m_editor.lastPosition(n.id) || target == n.pos)
        return;
    m_editor.move(n.id, target);
    rebuild(n.id);
}

// Each button maps to a delta and to whether it goes all the way to the end.
void TfrmKalvorListStatus::acnMoveFirstExecute() { moveCurrent(-1, true); }
void TfrmKalvorListStatus::acnMoveUpExecute() { moveCurrent(-1, false); }
void TfrmKalvorListStatus::acnMoveDownExecute() { moveCurrent(1, false); }
void TfrmKalvorListStatus::acnMoveLastExecute() { moveCurrent(1, true); }

void TfrmKalvorListStatus::acnSaveExecute()
{
    QStringList errors;
    if (!m_editor.save(&errors)) {
        // Nothing was written and the edits are still here to mend or cancel.
        ListApplyError(m_dm, this, objectName(), errors);
        return;
    }
    // The dialog closes only after a successful save.
    accept();
}

// Esc and closing the window also come here, so the editor's cancel runs on every way out without
// saving.
void TfrmKalvorListStatus::reject()
{
    m_editor.cancel();
    QDialog::reject();
}
