#pragma once

#include "app/QorTDI.h"
#include "collection/CollectionQuery.h"
#include "collection/CollectionSort.h"
#include "collection/CollectionViewExport.h"
#include "collection/GridLayouts.h"
#include "editing/DefaultValues.h"
#include "editing/PurchasesSales.h"

#include <QUrl>
#include <QElapsedTimer>

#include <functional>

class CachedDataSet;
class CollectionDetailsEditing;
class CollectionGridEditDelegate;
class CollectionLoader;
class CollectionSearchIndexer;
class DataSetTableModel;
class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TDMKalvor;
class TDMKalvorList;
class TfrmKalvorCollectionDetailsBottom;
class TfrmKalvorCollectionDetailsRight;
class TfrmKalvorCollectionFilterPanel;
class TfrmKalvorCollectionGrid;
class CollectionPictureCache;
class TfrmKalvorCollectionFilters;
class TfrmKalvorCollectionAddSingle;
class TfrmKalvorCollectionMultiEditQuantity;
class TfrmKalvorListFilterBuilder;
class TfrmKalvorMultiSelectFieldsSortGrid;
class QCheckBox;
class QFrame;
class TfrmKalvorCollectionMultiEdit;
class TfrmKalvorCollectionMultiEditTable;
class TfrmKalvorMultiSelectKeywords;
struct RecordTarget;
struct StatusCodes;

// The Collection page: the records of the open file in windows of at most
// 1000 rows. The filter panel sits above the list, the quick filters go to
// the navigation pane, and the right and bottom areas hold the details.
// Loads run on a worker.
// What the page hands to the printing, export and submission tools: the
// list as the user sees it (its filter and order as SQL with their values,
// the number of matching records and the window shown) and the records
// chosen in it.
struct CollectionHandOver
{
    SqlClause where;   // FsMainFormFilter: empty when nothing is filtered
    SqlClause orderBy; // FsMainOrderBy
    qint64 recCount = 0;
    PageWindow window;
    qint64 currentId = -1;
    QVector<int> selectedIds; // in list order; the current record alone when fewer than two are selected
};

class TfrmKalvorCollection : public TQorTDIChildForm
{
    Q_OBJECT
public:
    explicit TfrmKalvorCollection(TDMKalvor &dataModule, QWidget *parent = nullptr);
    ~TfrmKalvorCollection() override;

    // The lookup lists the filter panel's check lists are filled from. Until
    // one is given the panel keeps a list module of its own.
    void setListModule(TDMKalvorList *lists);

    void FormActivate(bool refresh) override;
    // A new currency re-formats the money texts; new custom captions reach
    // the grid, the details, the filter panel and "View by".
    void SettingsChanged(const SettingsChange &change) override;
    void SetCurrencyFormat();
    // Loads the list again with the current filter, window and sort. With
    // `count` false the number of records is `knownCount`, or stays as it is
    // when that is -1.
    void SetDataSetMain(bool count = true, qint64 knownCount = -1);

    CachedDataSet &mainDataSet() const { return *tabMain; }
    TfrmKalvorCollectionGrid *grid() const { return m_grid; }
    CollectionPictureCache *pictureCache() const { return m_pictures; }
    CollectionSearchIndexer *searchIndexer() const { return m_searchIndex; }
    QLineEdit *searchBox() const;
    TfrmKalvorCollectionFilterPanel *filterPanel() const { return m_panel; }
    PageWindow window() const { return FWindow; }
    qint64 recordCount() const { return FRecCount; }
    bool inProgress() const { return FInProgress; }
    bool mainFilterActive() const { return FMainFilterActive; }
    bool quickFilterActive() const { return FQuickFilterActive; }
    const CollectionFilterState &filterState() const { return FFilter; }

    void showNextWindow();
    void showPriorWindow();
    // Empties the filter panel and the search (no reload).
    void ClearMainFilter();
    // "Clear Filter": every filter off and, when one was set, a reload.
    void ClearFilter();
    // "Advanced Filter": opens or closes the filter panel.
    void ToggleAdvancedFilter();
    // The main window's "advanced search" call: the panel opened (when it
    // is closed) and the search box focused.
    void OpenAdvancedFilter();
    void SetQuickFilterCaption();
    // The search box's text applied: count again and reload.
    void ApplySearch(bool fromEnter);

    TfrmKalvorCollectionFilters *quickFilters() const { return m_quickFilters; }

    // -- Filter builder and sort (FormKalvorCollectionSort.cpp) -----------
    // "Filter Builder": the dialog over the builder's kept state; a new
    // condition shows the bar and reloads.
    void FilterBuilder();
    // The bar's check box and close image.
    void SetFilterBuilderEnabled(bool enabled);
    void CloseFilterBuilder();
    bool filterBuilderBarShown() const;
    QString filterBuilderCaption() const;
    // Shows the builder dialog (tests fill and answer it here).
    std::function<bool(TfrmKalvorListFilterBuilder &)> execFilterBuilderDialog;
    // A header click of one of the two tables, with Shift or without.
    void SortByColumn(GridView view, const QString &field, bool shift);
    // After a change of the sort: the engine sorts again when not every
    // matching record is loaded; otherwise the loaded rows are re-sorted.
    void ApplySortOrder();
    // The sorted columns shaded and marked in both tables.
    void MarkSortColumns();
    // "Advanced Sort": the "Select Sort Fields" window.
    void AdvancedSort();
    std::function<bool(TfrmKalvorMultiSelectFieldsSortGrid &)> execSortDialog;
    SortLists sortLists() const;
    void setSortLists(const SortLists &lists);
    QAction *filterBuilderAction() const { return acnFilterBuilder; }
    QAction *advancedSortAction() const { return acnAdvancedSort; }

    // The grid's view switch and options as the ribbon offers them.
    void setGridView(GridView view);
    void setGridPictureSize(int sizeIndex);
    // "Print Current View": a print preview of the active view.
    void PrintCurrentView();
    // "Export View": the save dialog for the format, then the active view
    // into the chosen file.
    void ExportView(ViewExportFormat format);
    // Work the main window asks of the page before it brings it forward;
    // carried out by ExecuteExternalCall a moment after activation.
    bool bCollectionAdvancedSearch = false;
    bool bCollectionAddSingel = false;
    bool bCollectionAddAutomatic = false;
    void ExecuteExternalCall();

    // "Show Detail": the right details panel.
    void ShowDetail(bool show);
    // Writes the rows edited in place (grid edit mode) and ends the mode.
    // When the file refuses them the user is told why and asked whether to
    // discard them: true when they were written or discarded, false when
    // they were kept (still pending, the mode still on).
    bool SaveMainDataSet();
    // Every way out of the list (closing, another file, another page, a
    // reload) posts what was typed in the grid first; false when the user
    // chose to keep edits the file refused, and the way out must not happen.
    bool AllowClose() override;
    bool gridEditMode() const { return FMainGridEdit; }
    // A row of the details grid is being edited (FormKalvorCollectionDetailsEditing.cpp).
    bool detailsEditMode() const { return FDetailsEdit; }
    CollectionDetailsEditing *detailsEditing();
    // Double-click on a row of the details grid: its editor, unless the row
    // is one of the program's own numbers.
    void EditDetailsRow(const QString &field);
    // Writes the value typed into the details grid through the same one-row
    // save as grid edit mode. A refused value stays in its editor, on its
    // record, with the reason shown; false then. With `askDiscard` (a way
    // out of the page) the user may drop it instead, and true follows.
    bool SaveDetailsEdit(bool askDiscard = false);
    // The status group of the details panel (FormKalvorCollectionStatuses.cpp):
    // a tick set or cleared for the current record, or for every selected
    // one; its maintenance actions by caption ("Add Status", "Insert Status",
    // "Add Group", "Insert Group", "Edit", "Delete") on the status or group
    // with this ID, each written at once.
    void SetStatusOfSelected(int statusId, bool set);
    void StatusPanelAction(const QString &action, int id);
    // After links or statuses changed: the status filter, the status tree of
    // the quick filter and the ticks shown.
    void StatusesChanged();
    // "Edit Status": the status selector for the current or the selected records.
    void EditStatus();
    // Shows the status dialogs (tests answer them here).
    std::function<bool(QDialog &)> execStatusDialog;
    // After records were added, edited, deleted or imported: the view-by
    // list again, keeping its ticks, and the list when ticks were lost.
    void RefrestDataSetFilteredBy(bool keepChecks);
    // Countries were renamed in the country list opened from an editor of
    // this page: the names copied into the records, the country filter and
    // the view-by list are read again, as after the main window's list.
    void CountriesRenamed();
    QAction *advancedFilterAction() const { return acnAdvancedFilter; }
    QAction *clearFilterAction() const { return acnClearFilter; }

    // The two detail areas, empty containers with a zero-margin vertical
    // layout for the details panel (right) and the tabs below the list.
    QWidget *rightDetailPanel() const { return panRightDetail; }
    QWidget *bottomDetailPanel() const { return panBottomDetail; }
    TfrmKalvorCollectionDetailsRight *detailsRight() const { return m_detailsRight; }
    TfrmKalvorCollectionDetailsBottom *detailsBottom() const { return m_detailsBottom; }
    // The debug tab's "Export": the records of the current window written to
    // "SampleData.dat" in the folder; false (after telling the user) when
    // the file could not be written.
    bool ExportSampleData(const QString &folder);
    // The debug tab's "Pos. Res.": the main window's and the screen's sizes.
    void DebugWindowPosition();

    // "Add Banknotes Manually", "Edit Banknotes", "Clone Existing Banknote":
    // the record editor on a new row, the current row or a copy of it.
    enum class EditorMode { Add, Edit, Clone };
    void OpenRecordEditor(EditorMode mode);
    // "Delete Banknotes": the selected records, or the current one.
    void DeleteSelectedRecords();
    // The record editor, made when first needed and kept for the run.
    TfrmKalvorCollectionAddSingle *recordEditor();

    // "Add Purchase" / "Add Sale": one row for every selected record, or
    // the bottom tab's "Add" for the current record alone.
    void AddMoneyRowToSelected(MoneyKind kind);
    // "Edit Multi Quantities": one condition's values for the selected
    // records (or the current one), in one transaction.
    void EditMultiQuantities();
    // Shows the dialog of "Edit Multi Quantities" (tests answer it here).
    std::function<bool(TfrmKalvorCollectionMultiEditQuantity &)> execMultiQuantityDialog;
    // "Edit Multi Banknotes" (FormKalvorCollectionMultiEditing.cpp): chosen
    // fields of the selected records (or the current one, or every matching
    // record) set to one value, in one transaction.
    void EditMulti();
    // "Edit Keyword" / "Edit Keywords...": the keywords of the current record,
    // or added to and removed from the selected (or all matching) records.
    void EditKeywords();
    // "Edit Multi Banknotes (Table)": the selected rows (or every loaded
    // row) as an editable table, written together.
    void EditMultiTable();
    std::function<bool(TfrmKalvorCollectionMultiEditTable &)> execMultiEditTable;
    // Show the dialogs of these two (tests answer them here).
    std::function<bool(TfrmKalvorCollectionMultiEdit &)> execMultiEditDialog;
    std::function<bool(TfrmKalvorMultiSelectKeywords &)> execKeywordDialog;
    // Every record the filter matches is chosen, not only the rows loaded:
    // offered once every loaded row is selected and more records match.
    bool allMatchingSelected() const { return FAllMatchingSelected; }
    void SelectAllMatching(bool all);

    // A catalogue import is inserting many records (its results window is
    // up). Loads asked for meanwhile wait until it ends, so the list is not
    // read again under the import; the import's records join the list as a
    // whole through AppendImportedRecords, never one by one.
    bool multiInsert() const { return FMultiInsert; }
    void SetMultiInsert(bool on);
    // Records an import wrote, in the order it wrote them: they join the
    // list after its own rows (NEW_SORT 1 ahead of the list's sort keys)
    // until the next load, the counts grow by their number and the first
    // of them becomes current.
    void AppendImportedRecords(const QVector<int> &ids);

    // The ID of the list's current record, -1 when there is none.
    qint64 currentRecordId() const;
    // Makes the record current when it is in the window; false otherwise.
    bool GoToRecord(qint64 id);
    // "Go to Banknote": the record of the linked series becomes current. One
    // outside the window is searched for by its series with every other
    // filter off, and the window that holds it is loaded.
    void GotoLinkedBanknote(qint64 id);
    // The list as it stands, for the output tools.
    CollectionHandOver handOver() const;
    // The fields the current view shows, in its order, as (field, caption):
    // what the output tools call the page's fields.
    QVector<std::pair<QString, QString>> visibleFields() const;
    // The columns of the bottom quantity grid and purchase or sale grid.
    static QStringList quantityGridFields();
    static QStringList moneyGridFields(MoneyKind kind);
    // "Go to Colnect": Colnect's page of the current record, for a record
    // that has its catalogue number (empty otherwise).
    QUrl colnectUrl() const;
    void GoToColnect();

signals:
    // A load finished (or failed); tests and the status line wait on it.
    void loadFinished(bool ok);
    // Another record became current (or none): actions that depend on it
    // look again.
    void currentRecordChanged();
    // "Add Banknotes Automatically" was asked for from outside the page.
    void addAutomaticRequested();
    // "Customize..." of the status group: the statuses dialog is wanted.
    void customizeStatusesRequested();

private:
    void onLoaded(const CollectionWindow &result);
    void onFailed(const QString &message);
    void updateCaptions();
    void onPagingTimer();
    void onClearRequested();
    void reloadWithCount();
    void showCurrentDetails();
    void finishGoToRecord();
    void onGridDoubleClicked(int row, const QString &field);
    // What the one-row save did with the pending rows.
    enum class RowWrite { Nothing, Written, Refused };
    RowWrite writeEditedRows(QString *message);
    void setupStatusPanel();
    QList<int> chosenRecordIds() const;
    // The bottom panel's quantities (FormKalvorCollectionQuantities.cpp).
    void setupQuantities();
    void storeQuantitySettings();
    void showQuantityStatusCodes(qint64 recordId, const StatusCodes &codes);
    void copyQuantityStatusBox(TfrmKalvorCollectionAddSingle *editor);
    void foldBottomPanel(bool folded);
    void readSearchIndexOnce();
    // The grid's edits posted, a file open, a current row and no load running.
    bool readyForRecordAction();
    // The records the multi-record actions work on, and how many they are.
    RecordTarget chosenTarget(qint64 *count) const;
    // The rows of these records read again after a bulk write.
    void rereadRows(const QList<int> &ids, const QStringList &columns);
    void updateSelectAllMatching();
    // After records were written: the lookup lists of the changed columns,
    // and the "View by" list when it shows one of them.
    void reloadListsOfColumns(const QStringList &columns);
    // A line in the debug tab, when there is one.
    void debugLine(const QString &line);
    // After a details or grid edit ended: a country rename made meanwhile,
    // from a Country editor's list, is followed.
    void followCountryRenames();

    TDMKalvor &m_dataModule;
    CachedDataSet *tabMain;
    CollectionLoader *m_loader;
    CollectionSearchIndexer *m_searchIndex;
    TfrmKalvorCollectionFilterPanel *m_panel;
    QSplitter *m_hSplitter;
    QSplitter *m_vSplitter;
    QWidget *panRightDetail;
    QWidget *panBottomDetail;
    TfrmKalvorCollectionGrid *m_grid;
    CollectionPictureCache *m_pictures;
    TCollectionPageSettings FPageSettings;
    QToolButton *btnPrior;
    QToolButton *btnNext;
    QLabel *labRecords;
    QLabel *labFilterWarning;
    QLabel *labNavRecords;
    QTimer *tmrPaging;
    QTimer *tmrDetails;
    QTimer *tmrExecuteExternalCall;
    TfrmKalvorCollectionDetailsRight *m_detailsRight;
    TfrmKalvorCollectionDetailsBottom *m_detailsBottom;
    int m_bottomOpenHeight = 192;
    QAction *acnAdvancedFilter;
    QAction *acnClearFilter;
    QAction *acnFilterBuilder;
    QAction *acnAdvancedSort;
    // The filter builder's bar below the list, and the builder's state
    // (kept with the page only). FFilter.builderClause is the condition.
    QFrame *panFilterBuilder;
    QCheckBox *chkFilterBuilderEnabled;
    QLabel *labFilterBuilderText;
    QByteArray FmsFilterBuilder;
    void setupFilterBuilderBar(QWidget *parent);
    void clearFilterBuilder();
    TfrmKalvorCollectionFilters *m_quickFilters;
    TfrmKalvorCollectionAddSingle *m_editor = nullptr;
    CollectionFilterState FFilter;
    PageWindow FWindow;
    PageWindow FRequestedWindow;
    qint64 FRecCount = 0;
    int FRecCountView = 0;
    QString FFilterString;
    QString FDatabaseName;
    // The connection the shown rows and the last request belong to.
    quint64 FLoadedGeneration = 0;
    quint64 FRequestedGeneration = 0;
    bool FInProgress = false;
    bool FMainFilterActive = false;
    bool FQuickFilterActive = false;
    bool FPagingDue = false;
    bool FFocusGridAfterLoad = false;
    bool FFirstRowAfterLoad = true;
    // The record "Go to Banknote" looks for in the next load (-1: none), and
    // whether that load already is the one moved to the record's window.
    qint64 FGoToAfterLoad = -1;
    bool FGoToWindowMoved = false;
    bool FMultiInsert = false;
    bool FLoadAfterMultiInsert = false;
    bool FMainGridEdit = false;
    bool FAllMatchingSelected = false;
    QLabel *labSelectAllMatching = nullptr;
    bool FDetailsEdit = false;
    CollectionDetailsEditing *m_detailsEditing = nullptr;
    bool FSaving = false;
    // The user kept edits the file refused: they are not tried again each
    // time the focus or the row moves, only on a way out or a new edit.
    bool FKeptRefusedEdits = false;
    // Default values that cannot be used and were already reported.
    DefaultValueNotices FDefaultValueNotices;
    CollectionGridEditDelegate *m_editDelegate = nullptr;
    // Countries were renamed from a Country cell of grid edit mode; the
    // page follows once what was typed in the grid is written.
    bool FGridCountriesRenamed = false;
    bool FLoaded = false;
    bool FActivated = false; // the first load has been asked for
    QElapsedTimer FLoadWatch;
    SortOrder FSortOrder; // of the last load
};
