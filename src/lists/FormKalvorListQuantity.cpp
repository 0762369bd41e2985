/*
 * Edits the ordered condition list held by a ConditionListEditor, which is built on the data
 * module's connection and loaded when the dialog opens. The condition form offers only the names
 * ConditionChoices gives. Each action reads the current row's ID, gets a condition from ask()
 * where needed and calls the editor. The outcome goes to done(), which shows errors or sets
 * FChanged and reselects a row. ask() keeps reopening the form while another row holds the chosen
 * condition.
 */
#include "lists/FormKalvorListQuantity.h"

#include "db/DataModuleKalvor.h"
#include "lists/ListDialogSupport.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/firebird/FbError.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmKalvorListQuantityAdd::TfrmKalvorListQuantityAdd(const QString &current, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKalvorListQuantityAdd"));
    PrepareListDialog(this, QStringLiteral("Add Record"), 360, 110);
    cboCondition = new QComboBox;
    cboCondition->addItems(ConditionChoices());
    // findText gives -1 when current is not one of the choices, as for the empty string add
    // passes; the max turns that into the first choice.
    cboCondition->setCurrentIndex(std::max(0, int(cboCondition->findText(current))));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Condition:"), cboCondition);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
}

QString TfrmKalvorListQuantityAdd::condition() const
{
    return cboCondition->currentText().trimmed();
}

TfrmKalvorListQuantity::TfrmKalvorListQuantity(TDMKalvor &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_editor(dm.ADConnection1)
{
    setObjectName(QStringLiteral("frmKalvorListQuantity"));
    PrepareListDialog(this, QStringLiteral("Quantities"), 560, 420);
    execConditionDialog = [](TfrmKalvorListQuantityAdd &d) { return d.exec() == QDialog::Accepted; };
    // A failed load is reported and the dialog is still built, on whatever the dataset then holds.
    try {
        m_editor.load();
    } catch (const KalvorError &e) {
        ListError(m_dm, this, e.message());
    }

    grdQuantity = new QTableView;
    m_model = new DataSetTableModel(&m_editor.cdsQuantity, this);
    m_model->setCaption(QStringLiteral("CONDITION"), QStringLiteral("Condition"));
    grdQuantity->setModel(m_model);
    const int conditionColumn = m_editor.cdsQuantity.fieldIndex(QStringLiteral("CONDITION"));
    SetupListGrid(grdQuantity, {conditionColumn});
    connect(grdQuantity, &QTableView::doubleClicked, this, &TfrmKalvorListQuantity::acnEditExecute);

    RibbonTab *tab = SetupRibbonDialog(this, {grdQuantity});
    // Makes an action owned by the dialog and wires it to the given slot.
    const auto action = [this](const char *text, void (TfrmKalvorListQuantity::*slot)()) {
        auto *a = new QAction(QString::fromLatin1(text), this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    RibbonGroup *edit = tab->addGroup(QStringLiteral("Edit"));
    edit->addLargeButton(action("Add Record", &TfrmKalvorListQuantity::acnAddExecute));
    edit->addLargeButton(action("Insert Record", &TfrmKalvorListQuantity::acnInsertExecute));
    edit->addLargeButton(action("Edit Record", &TfrmKalvorListQuantity::acnEditExecute));
    edit->addLargeButton(action("Delete Record", &TfrmKalvorListQuantity::acnDeleteExecute));
    RibbonGroup *move = tab->addGroup(QStringLiteral("Move"));
    move->addLargeButton(action("Move Record Up", &TfrmKalvorListQuantity::acnMoveUpExecute));
    move->addLargeButton(action("Move Record Down", &TfrmKalvorListQuantity::acnMoveDownExecute));
    auto *acnClose = new QAction(QStringLiteral("Close"), this);
    connect(acnClose, &QAction::triggered, this, &QDialog::accept);
    tab->addGroup(QStringLiteral("Close"))->addLargeButton(acnClose);

    if (m_model->rowCount() > 0)
        grdQuantity->setCurrentIndex(m_model->index(0, conditionColumn));
}

int TfrmKalvorListQuantity::currentId() const
{
    const QModelIndex index = grdQuantity->currentIndex();
    // No proxy is used, so the view row is the dataset row. A return of 0 means no current row.
    return index.isValid() ? m_editor.cdsQuantity.value(index.row(), QStringLiteral("ID")).toInt() : 0;
}

void TfrmKalvorListQuantity::selectId(int id)
{
    // An id that is not found leaves the current row alone.
    const int row = m_editor.cdsQuantity.findRow(id);
    if (row >= 0)
        grdQuantity->setCurrentIndex(m_model->index(row, m_editor.cdsQuantity.fieldIndex(QStringLiteral("CONDITION"))));
}

bool TfrmKalvorListQuantity::ask(QString *condition, const QString &current, int exceptId)
{
    TfrmKalvorListQuantityAdd dialog(current, this);
    // A refused choice opens the dialog again on what was chosen.
    while (execConditionDialog(dialog)) {
        // exceptId is 0 for add and insert, so any row holding the condition refuses it. For edit
        // it is the row's own id, so keeping its condition passes.
        if (!m_editor.conditionTaken(dialog.condition(), exceptId)) {
            *condition = dialog.condition();
            return true;
        }
        ListInformation(m_dm, this, QStringLiteral("Data Already Exists."));
    }
    return false;
}

// A selectAfter of 0 skips reselection, which is what delete passes. A refused write leaves
// FChanged as it was.
void TfrmKalvorListQuantity::done(bool ok, const QStringList &errors, int selectAfter)
{
    if (!ok) {
        ListApplyError(m_dm, this, objectName(), errors);
        return;
    }
    FChanged = true;
    if (selectAfter)
        selectId(selectAfter);
}

void TfrmKalvorListQuantity::acnAddExecute()
{
    QString condition;
    if (!ask(&condition, QString()))
        return;
    QStringList errors;
    int id = 0;
    // Add gets no position; id receives the new row's id for reselection.
    const bool ok = m_editor.add(condition, &errors, &id);
    done(ok, errors, id);
}

void TfrmKalvorListQuantity::acnInsertExecute()
{
    // The current row's id is the position handed to insert. With no current row, nothing is
    // asked.
    const int before = currentId();
    QString condition;
    if (before == 0 || !ask(&condition, QString()))
        return;
    QStringList errors;
    int id = 0;
    const bool ok = m_editor.insert(before, condition, &errors, &id);
    done(ok, errors, id);
}

void TfrmKalvorListQuantity::acnEditExecute()
{
    const int id = currentId();
    QString condition;
    // Edit opens the form on the row's present condition.
    if (id == 0 || !ask(&condition, m_editor.condition(id), id))
        return;
    QStringList errors;
    const bool ok = m_editor.edit(id, condition, &errors);
    done(ok, errors, id);
}

void TfrmKalvorListQuantity::acnDeleteExecute()
{
    const int id = currentId();
    if (id == 0 || !ListConfirm(m_dm, this, QStringLiteral("Are you sure that you want to delete the selected record?")))
        return;
    QStringList errors;
    const bool ok = m_editor.remove(id, &errors);
    // Delete passes 0 to done, so the current index stays wherever the grid puts it.
    done(ok, errors, 0);
}

void TfrmKalvorListQuantity::acnMoveUpExecute()
{
    const int id = currentId();
    if (id == 0)
        return;
    QStringList errors;
    // The moved row's id is reselected so the selection follows it to its new place.
    const bool ok = m_editor.moveUp(id, &errors);
    done(ok, errors, id);
}

void TfrmKalvorListQuantity::acnMoveDownExecute()
{
    const int id = currentId();
    if (id == 0)
        return;
    QStringList errors;
    const bool ok = m_editor.moveDown(id, &errors);
    done(ok, errors, id);
}
