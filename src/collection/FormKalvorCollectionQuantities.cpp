// The Collection page's quantities: the bottom panel's condition grid and
// "Edit Multi Quantities".

#include "collection/FormKalvorCollection.h"

#include "collection/CollectionQuantitiesPanel.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/FormKalvorCollectionAddSingle.h"
#include "editing/FormKalvorCollectionMultiEditQuantity.h"
#include "editing/QuantityEditing.h"
#include "editing/RecordQuantitiesTab.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/data/CachedDataSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QTimer>

namespace {

// The lookup lists of the quantity texts, by column: read again when open
// (a closed list reads the file when it opens).
void reloadQuantityLists(TDMKalvorList *lists, const QStringList &columns)
{
    // Without a list module nothing is reloaded; a list that is not open is skipped too, as it
    // reads the file when it opens.
    if (!lists)
        return;
    if (columns.contains(QStringLiteral("CERTIFIED_BY")) && lists->tabCertifiedBy.isOpen())
        lists->SetDataSetCertifiedBy(true);
    if (columns.contains(QStringLiteral("LOCATION_ALBUM")) && lists->tabAlbum.isOpen())
        lists->SetDataSetAlbum(true);
    if (columns.contains(QStringLiteral("LOCATION1")) && lists->tabLocation1.isOpen())
        lists->SetDataSetLocation1(true);
}

} // namespace

// Needs m_detailsBottom, m_panel and m_quickFilters built first; the panel's saved rows reload the
// lookup lists they touched and regroup the list, and its status code changes reach the grid row
// through showQuantityStatusCodes.
void TfrmKalvorCollection::setupQuantities()
{
    CollectionQuantitiesPanel *panel = m_detailsBottom->quantitiesPanel();
    panel->setServices(m_dataModule.ui(), m_panel->listModule(), &m_dataModule);
    // -1 stands for "no grouping" while the quick filters do not exist.
    panel->viewBy = [this] { return m_quickFilters ? int(m_quickFilters->viewBy()) : -1; };
    panel->hideEmptyBox()->setChecked(FPageSettings.quantitiesHideEmptyRecords);
    panel->setChangeStatuses(FPageSettings.quantitiesChangeStatuses);
    connect(panel, &CollectionQuantitiesPanel::rowSaved, this, [this](const QuantityRowSaveResult &result) {
        reloadQuantityLists(m_panel->listModule(), result.listsToReload);
        if (result.refreshGrouping)
            RefrestDataSetFilteredBy(true);
    });
    connect(panel, &CollectionQuantitiesPanel::statusCodesChanged, this, &TfrmKalvorCollection::showQuantityStatusCodes);
}

// Counterpart of setupQuantities: the two boxes go back into FPageSettings so they are kept
// between runs.
void TfrmKalvorCollection::storeQuantitySettings()
{
    CollectionQuantitiesPanel *panel = m_detailsBottom->quantitiesPanel();
    FPageSettings.quantitiesHideEmptyRecords = panel->hideEmptyBox()->isChecked();
    FPageSettings.quantitiesChangeStatuses = panel->changeStatusesBox()->isChecked();
}

void TfrmKalvorCollection::showQuantityStatusCodes(qint64 recordId, const StatusCodes &codes)
{
    const int row = tabMain->findRow(recordId);
    const int idField = tabMain->fieldIndex(QStringLiteral("STATUS_ID"));
    const int nameField = tabMain->fieldIndex(QStringLiteral("STATUS_NAME"));
    if (row < 0 || idField < 0 || nameField < 0)
        return;
    // An empty code becomes a null string value, so the field reads as empty rather than holding
    // "".
    const auto text = [](const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); };
    // Equal values mean no write, so the list is not touched and the right panel is not refreshed.
    if (tabMain->value(row, idField).toString() == codes.statusId && tabMain->value(row, nameField).toString() == codes.statusName)
        return;
    // The file holds the links already: the row takes them as stored values.
    tabMain->setStoredValue(row, idField, text(codes.statusId));
    // Writing STATUS_ID can move the row in a sorted list, so it is looked up again; when it is
    // not found, the old position is used.
    const int moved = tabMain->findRow(recordId);
    tabMain->setStoredValue(moved >= 0 ? moved : row, nameField, text(codes.statusName));
    // Only the keywords and statuses tab shows these codes, so other tabs are not refreshed.
    if (m_detailsRight->pageControl()->currentIndex() == TfrmKalvorCollectionDetailsRight::TabKeywordsStatus)
        m_detailsRight->refresh();
}

void TfrmKalvorCollection::copyQuantityStatusBox(TfrmKalvorCollectionAddSingle *editor)
{
    editor->quantitiesTab()->setChangeStatuses(m_detailsBottom->quantitiesPanel()->changeStatusesBox()->isChecked());
}

void TfrmKalvorCollection::EditMultiQuantities()
{
    // Also posts what was typed in the grid first (AllowClose); a running operation or an empty
    // list stops here.
    if (!AllowClose() || !m_dataModule.isConnected() || !tabMain->isOpen() || m_grid->currentRow() < 0 || FInProgress)
        return;
    // One selected row or none means the current row alone, e.g. selection {5} gives rows {5}.
    QList<int> rows = m_grid->selectedRows();
    if (rows.size() < 2)
        rows = {m_grid->currentRow()};
    QList<int> ids;
    for (int row : std::as_const(rows)) {
        // A row not written yet has no quantities to edit.
        if (row >= 0 && row < tabMain->rowCount() && tabMain->rowState(row) != CachedDataSet::RowState::Inserted)
            ids.append(tabMain->value(row, QStringLiteral("ID")).toInt());
    }
    // All chosen rows were new records, so there is nothing to edit.
    if (ids.isEmpty())
        return;

    TfrmKalvorCollectionMultiEditQuantity dialog(m_panel->listModule(), int(ids.size()), this);
    // When execMultiQuantityDialog is set, it runs the dialog in place of exec; false from it
    // cancels.
    if (execMultiQuantityDialog ? !execMultiQuantityDialog(dialog) : dialog.exec() != QDialog::Accepted)
        return;
    const MultiQuantityEdit edit = dialog.edit();
    if (!edit.anyTicked())
        return;

    DatabaseUi *ui = m_dataModule.ui();
    const qint64 keep = currentRecordId();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int viewBy = int(m_quickFilters->viewBy());
    // The progress callback returns nothing, so no Stop is offered; with 3 of 10 done it shows
    // "Editing Quantities...", and at 10 of 10 it shows "Saving Records...".
    const MultiQuantityResult result = ::EditMultiQuantities(m_dataModule.ADConnection1, ids, edit, viewBy, [ui](int done, int total) {
        if (ui)
            ui->progress(done < total ? QStringLiteral("Editing Quantities...") : QStringLiteral("Saving Records..."), total, done);
    });
    // The progress box is closed before the error message, so the message is not left under it.
    if (ui)
        ui->progressEnd();
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    // On failure the dialog is not shown again; what was ticked is lost and the list is left as it
    // was.
    if (!result.ok) {
        if (ui)
            ui->showMessage(DatabaseUi::MessageKind::Error,
                            QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollection, DataSet: tabQuantitesEdit\n") + result.message);
        return;
    }
    reloadQuantityLists(m_panel->listModule(), result.listsToReload);
    if (result.refreshGrouping)
        RefrestDataSetFilteredBy(true);
    // Returns to the record that was current before the write, by its ID, wherever it now sits.
    GoToRecord(keep);
    m_detailsBottom->refresh();
}
