/*
 * Shows and edits the purchase or sale rows of one collection record in a MoneyRowsGrid over the
 * page's own CachedDataSet, picked by MoneyKind. setRecord only remembers the record and marks the
 * rows as not read; reload, directly or through ensureLoaded, opens them, and changes are stored
 * through write(), which calls WriteMoneyRows and then reloads the people lists or refreshes
 * grouping as its result asks. Add and Edit open a row dialog whose accept handler writes, Delete
 * writes at once, and a double-click switches the grid to in-place editing, which ends once a
 * posted row is written or the grid is left with nothing unposted. The column layout is read at
 * construction and saved at destruction.
 */
#include "collection/CollectionMoneyPage.h"

#include "collection/GridLayouts.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/FormKalvorCollectionAddPurchase.h"
#include "editing/MoneyRowsGrid.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"

#include <QAction>
#include <QHBoxLayout>
#include <QTableView>

namespace {

// Passed to WriteMoneyRows and AddMoneyRowToRecords as the form's name.
const char *const FormName = "frmKalvorCollection";

// The lists of people named in the collection's purchases (sales): those
// that are open are read again, the closed ones read the file when opened.
void reloadPeopleInCollection(TDMKalvorList &lists, MoneyKind kind)
{
    if (kind == MoneyKind::Purchases)
        lists.SetDataSetPeoplePurchaseFromInColl(lists.tabPeoplePurchaseFromInColl.isOpen());
    else
        lists.SetDataSetPeopleSoldToInColl(lists.tabPeopleSoldToInColl.isOpen());
    lists.SetDataSetPeopleInColl(lists.tabPeopleInColl.isOpen());
}

} // namespace

CollectionMoneyPage::CollectionMoneyPage(TDMKalvor &dm, TDMKalvorList &lists, MoneyKind kind, std::function<int()> viewBy, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_lists(lists)
    , m_kind(kind)
    , m_viewBy(std::move(viewBy))
    , m_set(std::make_unique<CachedDataSet>(&dm.ADConnection1, MoneyColumnsOf(kind).datasetName))
    , m_grid(new MoneyRowsGrid(dm, lists, kind, false, this))
{
    // Every dialog of the page runs through execDialog, so replacing it changes how they are run;
    // by default it runs modally and gives true only for Accepted.
    execDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_grid->createActionBar(Qt::Vertical, this));
    connect(m_grid->action(MoneyRowsGrid::ActionAdd), &QAction::triggered, this, &CollectionMoneyPage::Add);
    connect(m_grid->action(MoneyRowsGrid::ActionEdit), &QAction::triggered, this, &CollectionMoneyPage::Edit);
    connect(m_grid->action(MoneyRowsGrid::ActionDelete), &QAction::triggered, this, &CollectionMoneyPage::Delete);
    connect(m_grid->action(MoneyRowsGrid::ActionRestoreDefaults), &QAction::triggered, this, &CollectionMoneyPage::RestoreDefaults);

    m_grid->setDataSet(m_set.get());
    // The grid starts without in-place editing; the double-click handler below turns it on.
    m_grid->setInPlaceEditing(false);
    // The layout the user left, over the designed one.
    try {
        // The designed layout is stored as the default first, then the user's saved layout is
        // applied over it; each step is skipped when its settings file name is empty.
        const TGridLayoutStore store(Settings().FIniGridUserSettingsDefault, Settings().FIniGridUserSettings);
        if (!Settings().FIniGridUserSettingsDefault.isEmpty())
            store.storeDesigned({{layoutName(), m_grid->designedLayout()}});
        if (!Settings().FIniGridUserSettings.isEmpty())
            m_grid->applyLayout(store.restoreUser(layoutName(), m_grid->designedLayout()));
    } catch (const std::exception &) {
        // A layout that cannot be read leaves the designed one.
    }

    connect(m_grid, &MoneyRowsGrid::doubleClicked, this, [this](const QModelIndex &index, Qt::KeyboardModifiers modifiers) {
        // Double-clicks outside a row, or with Shift or Ctrl held, do not start editing.
        if (!index.isValid() || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
            return;
        FBottomGridEdit = true;
        m_grid->setInPlaceEditing(true);
    });
    connect(m_grid, &MoneyRowsGrid::edited, this, &CollectionMoneyPage::rowsChanged);
    connect(m_grid, &MoneyRowsGrid::rowPosted, this, &CollectionMoneyPage::post);
    connect(m_grid, &MoneyRowsGrid::left, this, [this] {
        // Leaving the grid ends in-place editing only when no row is left unposted, so a
        // half-typed row keeps its editing.
        if (FBottomGridEdit && !m_grid->hasUnpostedRow())
            endInPlaceEditing();
    });
}

CollectionMoneyPage::~CollectionMoneyPage()
{
    try {
        // Only the user layout is written, and only when its file is named; any failure is
        // swallowed so the destructor does not throw.
        if (!Settings().FIniGridUserSettings.isEmpty()) {
            const TGridLayoutStore store(Settings().FIniGridUserSettingsDefault, Settings().FIniGridUserSettings);
            store.storeUser({{layoutName(), m_grid->columnLayout()}});
        }
    } catch (const std::exception &) {
    }
}

QString CollectionMoneyPage::layoutName() const
{
    return m_kind == MoneyKind::Purchases ? QStringLiteral("tvPurchased") : QStringLiteral("tvSales");
}

QAction *CollectionMoneyPage::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void CollectionMoneyPage::setRecord(qint64 id)
{
    // Shown again, the rows are read again: the record editor or another
    // tool may have changed them.
    m_recordId = id;
    m_loadedId = -1;
    endInPlaceEditing();
    // A negative ID means no record: the rows are closed now instead of at the next reload.
    if (id < 0)
        m_set->close();
}

void CollectionMoneyPage::ensureLoaded()
{
    if (!isLoaded())
        reload();
}

void CollectionMoneyPage::reload()
{
    // m_loadedId is set only after OpenMoneyRows succeeds, so a failed read leaves the page
    // unloaded with the set closed; rowsChanged is emitted on every path.
    m_loadedId = -1;
    if (m_recordId < 0 || !m_dm.isConnected()) {
        m_set->close();
        emit rowsChanged();
        return;
    }
    try {
        OpenMoneyRows(*m_set, m_kind, m_recordId);
        m_loadedId = m_recordId;
        m_grid->refreshPeople();
    } catch (const KalvorError &e) {
        m_set->close();
        showError(e.message());
    }
    emit rowsChanged();
}

void CollectionMoneyPage::showError(const QString &text)
{
    if (DatabaseUi *ui = m_dm.ui())
        ui->showMessage(DatabaseUi::MessageKind::Error, text);
}

void CollectionMoneyPage::endInPlaceEditing()
{
    FBottomGridEdit = false;
    m_grid->setInPlaceEditing(false);
}

bool CollectionMoneyPage::write()
{
    // Without a viewBy callback, -1 is passed.
    const MoneyWriteResult result = WriteMoneyRows(*m_set, m_kind, m_viewBy ? m_viewBy() : -1, QLatin1String(FormName));
    if (!result.ok) {
        showError(result.message);
        return false;
    }
    // The people lists are reloaded and grouping refreshed only when the write result asks for it.
    if (result.reloadPeople)
        reloadPeopleInCollection(m_lists, m_kind);
    if (result.refreshGrouping)
        emit groupingChanged();
    emit rowsChanged();
    return true;
}

void CollectionMoneyPage::post(int)
{
    // A refused write keeps what was typed in the row, and the editing
    // with it, for the user to correct; the next post tries again.
    if (!m_set->hasPendingChanges() || write())
        endInPlaceEditing();
}

bool CollectionMoneyPage::runDialog(int row, int selectedRecords, std::function<bool()> onAccept)
{
    std::unique_ptr<TfrmKalvorCollectionAddMoneyRow> dialog(NewMoneyRowDialog(m_dm, m_lists, m_kind, *m_set, row, window()));
    if (selectedRecords > 0)
        dialog->showSelectedRecords(selectedRecords);
    dialog->onAccept = std::move(onAccept);
    const bool ok = execDialog(*dialog);
    // The people are refreshed whether the dialog was accepted or not.
    m_grid->refreshPeople();
    return ok;
}

void CollectionMoneyPage::Add()
{
    // Add loads the rows on demand, then commits and posts any in-grid edit before appending. The
    // new row is found again by its key after each step instead of keeping its row number.
    ensureLoaded();
    if (!isLoaded())
        return;
    m_grid->commitEditor();
    m_grid->postPendingRow();
    const int row = m_set->appendRow();
    const QVariant key = m_set->value(row, m_set->keyField());
    InitMoneyRow(*m_set, m_set->findRow(key), m_kind, m_recordId);
    // The dialog stays open with what was typed when the file refuses it.
    if (!runDialog(m_set->findRow(key), 0, [this] { return write(); })) {
        // Only a row still in the Inserted state is cancelled; a row in any other state is left as
        // it is.
        if (m_set->findRow(key) >= 0 && m_set->rowState(m_set->findRow(key)) == CachedDataSet::RowState::Inserted)
            m_set->cancelRow(m_set->findRow(key));
        return;
    }
    m_grid->setCurrentRow(m_set->findRow(key));
}

void CollectionMoneyPage::Edit()
{
    const int current = m_grid->currentRow();
    // Unlike Add, Edit does not load the rows itself; it needs loaded rows and a current row.
    if (!isLoaded() || current < 0)
        return;
    m_grid->commitEditor();
    m_grid->postPendingRow();
    const QVariant key = m_set->value(current, m_set->keyField());
    if (!runDialog(m_set->findRow(key), 0, [this] { return write(); })) {
        // Nothing was written: the row shows the stored values again.
        const int row = m_set->findRow(key);
        if (row >= 0)
            m_set->cancelRow(row);
        emit rowsChanged();
        return;
    }
    m_grid->setCurrentRow(m_set->findRow(key));
}

void CollectionMoneyPage::Delete()
{
    if (!isLoaded() || m_grid->currentRow() < 0)
        return;
    m_grid->commitEditor();
    m_grid->postPendingRow();
    DatabaseUi *ui = m_dm.ui();
    if (!ui || !ui->confirm(QStringLiteral("Are you sure that you want to delete the selected record?")))
        return;
    // The current row is read again after the confirmation, as posting and the prompt come between
    // the first check and the delete.
    const int current = m_grid->currentRow();
    if (current < 0)
        return;
    m_set->deleteRow(current);
    if (!write()) {
        // The row is back, as the file still holds it.
        m_set->cancelUpdates();
        emit rowsChanged();
    }
}

void CollectionMoneyPage::RestoreDefaults()
{
    // Restoring starts from the designed layout and takes the stored default over it when a
    // default file is named; a read error keeps the designed one.
    GridLayout layout = m_grid->designedLayout();
    try {
        const TGridLayoutStore store(Settings().FIniGridUserSettingsDefault, Settings().FIniGridUserSettings);
        if (!Settings().FIniGridUserSettingsDefault.isEmpty())
            layout = store.restoreDefault(layoutName(), layout);
    } catch (const std::exception &) {
    }
    m_grid->applyLayout(layout);
}

void CollectionMoneyPage::AddToRecords(const QList<qint64> &recordIds)
{
    // With fewer than two records this is a plain Add on the shown record; otherwise one template
    // row, filled in the dialog, is handed with every ID to AddMoneyRowToRecords.
    if (recordIds.size() < 2) {
        Add();
        return;
    }
    m_grid->commitEditor();
    m_grid->postPendingRow();
    CachedDataSet templateSet(&m_dm.ADConnection1, QStringLiteral("tabTemplate"));
    try {
        OpenMoneyTemplate(templateSet, m_kind);
    } catch (const KalvorError &e) {
        showError(e.message());
        return;
    }
    const int row = templateSet.appendRow();
    InitMoneyRow(templateSet, row, m_kind, -1);
    MoneyWriteResult result;
    std::unique_ptr<TfrmKalvorCollectionAddMoneyRow> dialog(NewMoneyRowDialog(m_dm, m_lists, m_kind, templateSet, row, window()));
    dialog->showSelectedRecords(int(recordIds.size()));
    // result is captured by reference, so once the dialog closes it holds what the last accept
    // attempt returned; a failed attempt shows its message and answers false.
    dialog->onAccept = [&] {
        result = AddMoneyRowToRecords(m_dm.ADConnection1, m_kind, templateSet, row, recordIds, m_viewBy ? m_viewBy() : -1,
                                      QLatin1String(FormName));
        if (!result.ok)
            showError(result.message);
        return result.ok;
    };
    if (!execDialog(*dialog))
        return;
    if (result.reloadPeople)
        reloadPeopleInCollection(m_lists, m_kind);
    if (result.refreshGrouping)
        emit groupingChanged();
    // Only the shown record's rows are read again, and only when a record is shown.
    if (m_recordId >= 0)
        reload();
}
