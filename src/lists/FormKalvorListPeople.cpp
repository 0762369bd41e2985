/*
 * Shows the people list and the person form. The grid reads a PeopleEditor's dataset straight
 * through a DataSetTableModel, with a note preview below it. Add and edit run the form through
 * execPersonDialog and hand its values to the editor; when the write succeeds they set FChanged
 * and reselect the person. Delete asks once, and a second time when purchases or sales name the
 * person. A refused write goes to ListApplyError with the editor's error list.
 */
#include "lists/FormKalvorListPeople.h"

#include "db/DataModuleKalvor.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/ListDialogSupport.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Preloads every field from values, which are empty for add. The name, phone and email limits are
// set here; the address and note limits are applied in values().
TfrmKalvorListPeopleAdd::TfrmKalvorListPeopleAdd(const PersonValues &values, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKalvorListPeopleAdd"));
    PrepareListDialog(this, QStringLiteral("Add Record"), 460, 380);
    edtName = new QLineEdit(values.name);
    edtName->setMaxLength(200);
    memAddress = new QPlainTextEdit(values.address);
    edtPhone = new QLineEdit(values.phone);
    edtPhone->setMaxLength(50);
    edtEmail = new QLineEdit(values.email);
    edtEmail->setMaxLength(500);
    memNote = new QPlainTextEdit(values.note);
    // Tab then moves to the next field instead of typing a tab into the address or note.
    for (QPlainTextEdit *memo : {memAddress, memNote})
        memo->setTabChangesFocus(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edtName);
    form->addRow(QStringLiteral("Address:"), memAddress);
    form->addRow(QStringLiteral("Phone:"), edtPhone);
    form->addRow(QStringLiteral("Email:"), edtEmail);
    form->addRow(QStringLiteral("Note:"), memNote);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
    edtName->setFocus();
}

// Only the name is trimmed, matching the check in accept; phone and email come back as typed. An
// address of 4500 characters comes back as its first 4000.
PersonValues TfrmKalvorListPeopleAdd::values() const
{
    // Limits of the address and note columns; the memos have none of their own.
    return {edtName->text().trimmed(), memAddress->toPlainText().left(4000), edtPhone->text(), edtEmail->text(),
            memNote->toPlainText().left(4000)};
}

// Covers the OK button and Return alike. A name of only spaces trims to empty and keeps the form
// open.
void TfrmKalvorListPeopleAdd::accept()
{
    if (edtName->text().trimmed().isEmpty()) {
        edtName->setFocus();
        return;
    }
    QDialog::accept();
}

TfrmKalvorListPeople::TfrmKalvorListPeople(TDMKalvor &dm, TDMKalvorList &lists, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_editor(lists)
{
    setObjectName(QStringLiteral("frmKalvorListPeople"));
    PrepareListDialog(this, QStringLiteral("People"), 760, 480);
    // The default hook runs the form modally; replacing it changes how every add and edit gets its
    // answer.
    execPersonDialog = [](TfrmKalvorListPeopleAdd &d) { return d.exec() == QDialog::Accepted; };

    auto *acnAdd = new QAction(QStringLiteral("Add Record"), this);
    auto *acnEdit = new QAction(QStringLiteral("Edit Record"), this);
    auto *acnDelete = new QAction(QStringLiteral("Delete Record"), this);
    auto *acnClose = new QAction(QStringLiteral("Close"), this);
    grdPeople = new QTableView;
    m_model = new DataSetTableModel(&m_editor.list(), this);
    const QList<QPair<QString, QString>> columns{{QStringLiteral("NAME"), QStringLiteral("Name")},
                                                 {QStringLiteral("EMAIL"), QStringLiteral("eMail")},
                                                 {QStringLiteral("PHONE"), QStringLiteral("Phone")},
                                                 {QStringLiteral("ADDRESS"), QStringLiteral("Address")}};
    grdPeople->setModel(m_model);
    const CachedDataSet &ds = m_editor.list();
    QList<int> shown;
    for (const auto &[field, caption] : columns) {
        m_model->setCaption(field, caption);
        shown.append(ds.fieldIndex(field));
    }
    SetupListGrid(grdPeople, shown);
    // Name, eMail and Phone keep their order before Address whatever the
    // table's column order is.
    for (int i = 0; i < columns.size(); ++i) {
        // Each pass moves column i's section to visual place i. Places below i already hold the
        // earlier columns, so sections only move leftwards and the placed ones stay put. For a
        // table ordered ID, ADDRESS, NAME, EMAIL, PHONE, the grid ends as NAME, EMAIL, PHONE,
        // ADDRESS, ID.
        const int logical = ds.fieldIndex(columns[i].first);
        grdPeople->horizontalHeader()->moveSection(grdPeople->horizontalHeader()->visualIndex(logical), i);
    }
    grdPeople->setColumnWidth(ds.fieldIndex(QStringLiteral("NAME")), 200);
    grdPeople->setColumnWidth(ds.fieldIndex(QStringLiteral("EMAIL")), 180);
    grdPeople->setColumnWidth(ds.fieldIndex(QStringLiteral("PHONE")), 120);
    // The note of the current person, as a preview line under the grid.
    lblNote = new QLabel;
    lblNote->setWordWrap(true);
    lblNote->setTextFormat(Qt::PlainText);
    lblNote->setForegroundRole(QPalette::PlaceholderText);

    RibbonTab *tab = SetupRibbonDialog(this, {grdPeople, lblNote});
    RibbonGroup *edit = tab->addGroup(QStringLiteral("Edit"));
    for (QAction *a : {acnAdd, acnEdit, acnDelete})
        edit->addLargeButton(a);
    tab->addGroup(QStringLiteral("Close"))->addLargeButton(acnClose);

    connect(acnAdd, &QAction::triggered, this, &TfrmKalvorListPeople::acnAddExecute);
    connect(acnEdit, &QAction::triggered, this, &TfrmKalvorListPeople::acnEditExecute);
    connect(acnDelete, &QAction::triggered, this, &TfrmKalvorListPeople::acnDeleteExecute);
    connect(acnClose, &QAction::triggered, this, &TfrmKalvorListPeople::accept);
    // A double click first makes the clicked cell current, so edit acts on that person.
    connect(grdPeople, &QTableView::doubleClicked, this, &TfrmKalvorListPeople::acnEditExecute);
    connect(grdPeople->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmKalvorListPeople::showNote);
    if (m_model->rowCount() > 0)
        grdPeople->setCurrentIndex(m_model->index(0, ds.fieldIndex(QStringLiteral("NAME"))));
}

// No proxy sits between grid and dataset, so the view row is the dataset row. A return of 0 means
// no current row.
int TfrmKalvorListPeople::currentId() const
{
    const QModelIndex index = grdPeople->currentIndex();
    return index.isValid() ? m_editor.list().value(index.row(), QStringLiteral("ID")).toInt() : 0;
}

// showNote is called even when the row stays the same, because setCurrentIndex on the current row
// emits no currentRowChanged, yet an edit may have changed the note.
void TfrmKalvorListPeople::selectId(int id)
{
    const int row = m_editor.list().findRow(id);
    if (row >= 0)
        grdPeople->setCurrentIndex(m_model->index(row, m_editor.list().fieldIndex(QStringLiteral("NAME"))));
    showNote();
}

// simplified folds line breaks and runs of spaces into single spaces. A note of "a", a blank line
// and " b" previews as "a b".
void TfrmKalvorListPeople::showNote()
{
    const int id = currentId();
    lblNote->setText(id ? m_editor.values(id).note.simplified() : QString());
}

void TfrmKalvorListPeople::acnAddExecute()
{
    TfrmKalvorListPeopleAdd dialog({}, this);
    if (!execPersonDialog(dialog))
        return;
    QStringList errors;
    int id = 0;
    // On success the editor fills id with the new person's id, which selectId then selects.
    if (!m_editor.add(dialog.values(), &errors, &id)) {
        ListApplyError(m_dm, this, objectName(), errors);
        return;
    }
    FChanged = true;
    selectId(id);
}

void TfrmKalvorListPeople::acnEditExecute()
{
    const int id = currentId();
    if (id == 0)
        return;
    TfrmKalvorListPeopleAdd dialog(m_editor.values(id), this);
    if (!execPersonDialog(dialog))
        return;
    QStringList errors;
    if (!m_editor.edit(id, dialog.values(), &errors)) {
        ListApplyError(m_dm, this, objectName(), errors);
        return;
    }
    FChanged = true;
    selectId(id);
}

void TfrmKalvorListPeople::acnDeleteExecute()
{
    const int id = currentId();
    if (id == 0 || !ListConfirm(m_dm, this, QStringLiteral("Are you sure that you want to delete the selected record?")))
        return;
    const PeopleEditor::Usage used = m_editor.usage(id);
    // The second question appears only when the counts sum above 0. With 2 purchases and 0 sales
    // it still asks, quoting both numbers.
    if (used.purchases + used.sales > 0
        && !ListConfirm(m_dm, this,
                        QStringLiteral("\"%1\" is named in %2 purchase(s) and %3 sale(s).\r\n"
                                       "Those entries will no longer name anybody. Delete the person anyway?")
                            .arg(m_editor.values(id).name)
                            .arg(used.purchases)
                            .arg(used.sales)))
        return;
    QStringList errors;
    if (!m_editor.remove(id, &errors)) {
        ListApplyError(m_dm, this, objectName(), errors);
        return;
    }
    FChanged = true;
    // No row is chosen after a delete. The preview is refreshed for whatever row the grid now has
    // current, or cleared.
    showNote();
}
