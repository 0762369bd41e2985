/*
 * Shows the status tree and writes status links for one or more records. The constructor builds
 * top-level group items and then hangs each status under its group by GROUP_ID. In mode 0 it ticks
 * the statuses the first record already has; in mode 1 every status starts at "leave". A double
 * click cycles the mark. acnSaveExecute turns the marks into link writes, through
 * ReplaceRecordLinks in mode 0 or ApplyTriStates in mode 1. It fills FStatusCodes and accepts only
 * when the write succeeds.
 */
#include "lists/FormKalvorMultiSelectStatus.h"

#include "db/DataModuleKalvor.h"
#include "lists/ListDialogSupport.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Maps a numeric state to a check mark: TriAdd gives a tick, TriRemove gives a clear box, and
// anything else gives the grey partial mark.
Qt::CheckState checkStateFor(int state)
{
    return state == TriAdd ? Qt::Checked : state == TriRemove ? Qt::Unchecked : Qt::PartiallyChecked;
}

} // namespace

TfrmKalvorMultiSelectStatus::TfrmKalvorMultiSelectStatus(TDMKalvor &dm, const QList<int> &recordIds, int AListType, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_records(recordIds)
    , m_listType(AListType)
{
    setObjectName(QStringLiteral("frmKalvorMultiSelectStatus"));
    PrepareListDialog(this, QStringLiteral("Edit Status"), 360, 480);

    tvStatus = new QTreeWidget;
    tvStatus->setHeaderHidden(true);
    tvStatus->setRootIsDecorated(true);
    tvStatus->setUniformRowHeights(true);
    try {
        QSet<int> ticks;
        // ReadRecordStatuses opens its own read-only transaction, so the ticks are read before tr
        // exists. With no records in mode 0 every status starts unticked.
        if (AListType == 0 && !recordIds.isEmpty())
            ticks = ReadRecordStatuses(dm.ADConnection1, recordIds.first());
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        QHash<int, QTreeWidgetItem *> groups;
        FbStatement g(tr, QString::fromLatin1(StatusSql::GroupsWithStatuses));
        g.open();
        while (g.fetch()) {
            auto *item = new QTreeWidgetItem(tvStatus, {g.value(QStringLiteral("NAME")).toString()});
            // Group rows are only enabled, not checkable. The double-click handler and stateOf's
            // callers therefore deal with status rows alone.
            item->setFlags(Qt::ItemIsEnabled);
            groups.insert(g.value(QStringLiteral("ID")).toInt(), item);
        }
        FbStatement s(tr, QString::fromLatin1(StatusSql::Statuses));
        s.open();
        while (s.fetch()) {
            QTreeWidgetItem *group = groups.value(s.value(QStringLiteral("GROUP_ID")).toInt());
            // A status whose GROUP_ID matches no fetched group is left out of the tree.
            if (!group)
                continue;
            const int id = s.value(QStringLiteral("ID")).toInt();
            auto *item = new QTreeWidgetItem(group, {s.value(QStringLiteral("NAME")).toString()});
            item->setData(0, Qt::UserRole, id);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
            if (AListType != 0)
                flags |= Qt::ItemIsUserTristate;
            item->setFlags(flags);
            item->setCheckState(0, AListType == 0 ? (ticks.contains(id) ? Qt::Checked : Qt::Unchecked) : Qt::PartiallyChecked);
        }
    } catch (const KalvorError &e) {
        ListError(dm, this, e.message());
    }
    tvStatus->expandAll();
    connect(tvStatus, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // Double clicks on group rows are ignored here because those rows lack
        // ItemIsUserCheckable.
        if (!(item->flags() & Qt::ItemIsUserCheckable))
            return;
        if (m_listType == 0)
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        else
            item->setCheckState(0, checkStateFor(NextTriState(stateOf(item))));
    });

    chkRemoveExisting = new QCheckBox(QStringLiteral("Remove Existing Statuses"));
    chkRemoveExisting->setVisible(AListType != 0);
    auto *btnSave = new QPushButton(QStringLiteral("Save and close"));
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, &TfrmKalvorMultiSelectStatus::acnSaveExecute);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkRemoveExisting);
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tvStatus);
    layout->addLayout(bottom);
}

// Searches only the second tree level and returns the first status whose stored ID matches, or
// nullptr.
QTreeWidgetItem *TfrmKalvorMultiSelectStatus::itemForStatus(int statusId) const
{
    for (int g = 0; g < tvStatus->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = tvStatus->topLevelItem(g);
        for (int s = 0; s < group->childCount(); ++s) {
            if (group->child(s)->data(0, Qt::UserRole).toInt() == statusId)
                return group->child(s);
        }
    }
    return nullptr;
}

// Unlike the keyword dialog, a clear box always means TriRemove here. Mode 0 never reads this
// value for saving; it uses the ticked set instead.
int TfrmKalvorMultiSelectStatus::stateOf(QTreeWidgetItem *item) const
{
    switch (item->checkState(0)) {
    case Qt::Checked:
        return TriAdd;
    case Qt::Unchecked:
        return TriRemove;
    default:
        return TriLeave;
    }
}

// One pass over all status rows collects both the per-status states for mode 1 and the ticked IDs
// for mode 0.
void TfrmKalvorMultiSelectStatus::acnSaveExecute()
{
    QSet<int> ticked;
    QList<QPair<int, int>> states;
    for (int g = 0; g < tvStatus->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = tvStatus->topLevelItem(g);
        for (int s = 0; s < group->childCount(); ++s) {
            QTreeWidgetItem *item = group->child(s);
            const int id = item->data(0, Qt::UserRole).toInt();
            states.append({id, stateOf(item)});
            if (item->checkState(0) == Qt::Checked)
                ticked.insert(id);
        }
    }
    // FStatusCodes is cleared before the write so that a failed save leaves it empty.
    FStatusCodes.clear();
    try {
        // In mode 0 only the first record is written: its links are replaced by exactly the ticked
        // set. With an empty record list nothing is written, yet the dialog still closes with OK.
        if (m_listType == 0) {
            if (!m_records.isEmpty())
                FStatusCodes.insert(m_records.first(), ReplaceRecordLinks(m_dm.ADConnection1, LinkKind::Status, m_records.first(), ticked));
        } else {
            // When every mark is "leave" and the box is unchecked, ApplyTriStates writes nothing
            // and returns an empty hash.
            FStatusCodes = ApplyTriStates(m_dm.ADConnection1, LinkKind::Status, m_records, states, chkRemoveExisting->isChecked());
        }
    } catch (const KalvorError &e) {
        FStatusCodes.clear();
        ListApplyError(m_dm, this, objectName(), {QStringLiteral("Error Message: ") + e.message()});
        // On an error the dialog stays open, so the user can change the marks and save again.
        return;
    }
    accept();
}
