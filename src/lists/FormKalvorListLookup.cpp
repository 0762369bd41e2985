/*
 * Builds the shared country and keyword dialog. A LookupListEditor's dataset feeds a
 * DataSetTableModel, and LookupFilterProxy filters that model before the grid shows it. Add,
 * remove and rename pass the trimmed name field and the current row's id to the editor, then turn
 * its result codes into messages. Because the proxy can hide rows, ids are read through
 * mapToSource and rows are found through mapFromSource. Save refreshes the list module's datasets
 * only after the editor saves; Cancel cancels the editor.
 */
#include "lists/FormKalvorListLookup.h"

#include "db/DataModuleKalvor.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/ListDialogSupport.h"
#include "platform/data/DataSetTableModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

// Hides system rows when asked; the dataset stays whole, so the duplicate
// check still sees them.
class LookupFilterProxy : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Without invalidateFilter the grid would keep the old row set until the source model next
    // changed.
    void setHideSystem(bool hide)
    {
        m_hide = hide;
        invalidateFilter();
    }
    // The dataset SYS is read from, by source row. While it is null, nothing is hidden.
    CachedDataSet *dataset = nullptr;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        // The row is a source row. It is dropped only when hiding is on, a dataset is set and SYS
        // converts to 1; a null or non-numeric SYS converts to 0, so the row stays.
        return !m_hide || !dataset || dataset->value(row, QStringLiteral("SYS")).toInt() != 1;
    }

private:
    bool m_hide = false;
};

TfrmKalvorListLookup::TfrmKalvorListLookup(TDMKalvor &dm, TDMKalvorList &lists, LookupListEditor::Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_lists(lists)
    , m_editor(lists, kind)
{
    const bool country = kind == LookupListEditor::Kind::Country;
    m_formName = country ? QStringLiteral("frmKalvorListCountry") : QStringLiteral("frmKalvorListKeywords");
    setObjectName(m_formName);
    PrepareListDialog(this, country ? QStringLiteral("Country") : QStringLiteral("Keywords"), 640, 480);

    auto *addBox = new QGroupBox(country ? QStringLiteral("Country to Add") : QStringLiteral("Keyword to Add"));
    auto *addLayout = new QVBoxLayout(addBox);
    auto *nameLabel = new QLabel(QStringLiteral("Name:"));
    edtName = new QLineEdit;
    edtName->setMaxLength(150);
    nameLabel->setBuddy(edtName);
    addLayout->addWidget(nameLabel);
    addLayout->addWidget(edtName);
    addLayout->addStretch();

    auto *btnAdd = new QPushButton(QStringLiteral("&Add >>"));
    auto *btnRemove = new QPushButton(QStringLiteral("<< &Remove"));
    auto *btnRename = new QPushButton(QStringLiteral("< Rename >"));
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    // With autoDefault off, Return in the name field presses none of these buttons. Return is
    // wired to add separately below.
    for (QPushButton *b : {btnAdd, btnRemove, btnRename}) {
        b->setAutoDefault(false);
        middle->addWidget(b);
    }
    middle->addStretch();

    auto *listBox = new QGroupBox(QStringLiteral("Currently Available"));
    auto *listLayout = new QVBoxLayout(listBox);
    chkHideSystem = new QCheckBox(QStringLiteral("Don't show system records"));
    grdList = new QTableView;
    m_model = new DataSetTableModel(&m_editor.list(), this);
    m_model->setCaption(QStringLiteral("NAME"), QStringLiteral("Name"));
    m_proxy = new LookupFilterProxy(this);
    // The proxy reads SYS from the same dataset the model shows, so a source row of the proxy is
    // also a dataset row. currentId and selectName rely on that.
    m_proxy->dataset = &m_editor.list();
    m_proxy->setSourceModel(m_model);
    grdList->setModel(m_proxy);
    const int nameColumn = nameColumnIndex();
    SetupListGrid(grdList, {nameColumn});
    listLayout->addWidget(chkHideSystem);
    listLayout->addWidget(grdList);

    auto *top = new QHBoxLayout;
    top->addWidget(addBox, 2);
    top->addLayout(middle);
    top->addWidget(listBox, 3);

    auto *btnSave = new QPushButton(QStringLiteral("Save and close"));
    auto *btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnSave->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmKalvorListLookup::acnAddExecute);
    connect(edtName, &QLineEdit::returnPressed, this, &TfrmKalvorListLookup::acnAddExecute);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmKalvorListLookup::acnRemoveExecute);
    connect(btnRename, &QPushButton::clicked, this, &TfrmKalvorListLookup::acnRenameExecute);
    connect(btnSave, &QPushButton::clicked, this, &TfrmKalvorListLookup::acnSaveExecute);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKalvorListLookup::reject);
    // The id is read before refiltering because hiding can remove the current row. The row is then
    // found again by name. When there was no row, or the row is now hidden (a system row when
    // hiding turns on), the first visible row is taken. On an empty proxy that index is invalid
    // and no row is current.
    connect(chkHideSystem, &QCheckBox::toggled, this, [this](bool hide) {
        const int id = currentId();
        m_proxy->setHideSystem(hide);
        if (id == 0 || !selectName(m_editor.name(id)))
            grdList->setCurrentIndex(m_proxy->index(0, nameColumnIndex()));
    });
    // Connected before the first row is selected below, so that first selection already fills the
    // name field.
    connect(grdList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmKalvorListLookup::currentChanged);

    if (m_proxy->rowCount() > 0)
        grdList->setCurrentIndex(m_proxy->index(0, nameColumn));
    edtName->setFocus();
}

TfrmKalvorListLookup::~TfrmKalvorListLookup() = default;

int TfrmKalvorListLookup::nameColumnIndex() const
{
    return m_editor.list().fieldIndex(QStringLiteral("NAME"));
}

// With system rows hidden, view row 2 may be dataset row 5, hence mapToSource. A return of 0 means
// no current row, and every action checks for it.
int TfrmKalvorListLookup::currentId() const
{
    const QModelIndex index = grdList->currentIndex();
    if (!index.isValid())
        return 0;
    const int row = m_proxy->mapToSource(index).row();
    return m_editor.list().value(row, QStringLiteral("ID")).toInt();
}

// Goes from name to id through the editor, from id to dataset row, and from row to proxy index.
// Returns false when the editor knows no such name or the filter hides the row; the selection is
// then left as it was.
bool TfrmKalvorListLookup::selectName(const QString &name)
{
    const int id = m_editor.findName(name);
    if (id == 0)
        return false;
    const int row = m_editor.list().findRow(id);
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, nameColumnIndex()));
    if (!index.isValid())
        return false;
    grdList->setCurrentIndex(index);
    grdList->scrollTo(index);
    return true;
}

void TfrmKalvorListLookup::currentChanged()
{
    const int id = currentId();
    if (id != 0)
        edtName->setText(m_editor.name(id));
}

void TfrmKalvorListLookup::focusName()
{
    edtName->setFocus();
    edtName->selectAll();
}

void TfrmKalvorListLookup::acnAddExecute()
{
    const QString text = edtName->text().trimmed();
    switch (m_editor.add(text)) {
    case LookupListEditor::AddResult::Empty:
        break;
    case LookupListEditor::AddResult::Exists:
        ListInformation(m_dm, this, QStringLiteral("Data Already Exists."));
        break;
    // Selecting the new row fires currentChanged, which writes the editor's name into the field;
    // the trimmed text is then put back in its place.
    case LookupListEditor::AddResult::Added:
        selectName(text);
        edtName->setText(text);
        break;
    }
    focusName();
}

// The first remove is tried without the second argument. Only an InUse result leads to the usage
// message, and the name and count are read then, while the row is still there.
void TfrmKalvorListLookup::acnRemoveExecute()
{
    const int id = currentId();
    if (id == 0)
        return;
    const bool country = m_editor.kind() == LookupListEditor::Kind::Country;
    LookupListEditor::RemoveResult result = m_editor.remove(id);
    if (result == LookupListEditor::RemoveResult::InUse) {
        const int used = m_editor.usageCount(id);
        const QString name = m_editor.name(id);
        if (country) {
            ListInformation(m_dm, this,
                            QStringLiteral("The country \"%1\" is used by %2 record(s) and cannot be removed.\r\n"
                                           "Give those records another country first.")
                                .arg(name)
                                .arg(used));
            return;
        }
        if (!ListConfirm(m_dm, this,
                         QStringLiteral("The keyword \"%1\" is tagged on %2 record(s).\r\n"
                                        "Removing it also removes it from those records when you save. Remove it?")
                             .arg(name)
                             .arg(used)))
            return;
        // Retried with true only after the user agreed. Its result replaces the first one for the
        // System check below.
        result = m_editor.remove(id, true);
    }
    if (result == LookupListEditor::RemoveResult::System)
        ListInformation(m_dm, this, QStringLiteral("You cannot remove system records."));
}

void TfrmKalvorListLookup::acnRenameExecute()
{
    const int id = currentId();
    if (id == 0)
        return;
    const QString text = edtName->text().trimmed();
    // System returns before refocusing. Exists, Renamed and any other result end with the field
    // focused and selected. The trimmed text is passed even when empty, and the editor decides
    // what to do with it.
    switch (m_editor.rename(id, text)) {
    case LookupListEditor::RenameResult::System:
        ListInformation(m_dm, this, QStringLiteral("You cannot rename system records."));
        return;
    case LookupListEditor::RenameResult::Exists:
        ListInformation(m_dm, this, QStringLiteral("Data Already Exists."));
        break;
    case LookupListEditor::RenameResult::Renamed:
        selectName(text);
        break;
    default:
        break;
    }
    focusName();
}

void TfrmKalvorListLookup::acnSaveExecute()
{
    QStringList errors;
    if (!m_editor.save(&errors)) {
        // The edits stay in the dialog: the user can mend the refused row or
        // cancel, and the dialog never reports a save that did not happen.
        ListApplyError(m_dm, this, m_formName, errors);
        return;
    }
    // bRename is copied only after a successful save, so a cancelled or refused dialog leaves it
    // false.
    bRename = m_editor.bRename();
    // The plain and Sys datasets are always reset with true; the InColl dataset is reset only when
    // its table is already open.
    if (m_editor.kind() == LookupListEditor::Kind::Country) {
        m_lists.SetDataSetCountry(true);
        m_lists.SetDataSetCountrySys(true);
        if (m_lists.tabCountryInColl.isOpen())
            m_lists.SetDataSetCountryInColl(true);
    } else {
        m_lists.SetDataSetKeywords(true);
        m_lists.SetDataSetKeywordsSys(true);
        if (m_lists.tabKeywordsInColl.isOpen())
            m_lists.SetDataSetKeywordsInColl(true);
    }
    QDialog::accept();
}

// Esc and closing the window also end here, so every way out without saving runs the editor's
// cancel first.
void TfrmKalvorListLookup::reject()
{
    m_editor.cancel();
    QDialog::reject();
}
