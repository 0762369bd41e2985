#pragma once

#include "app/QorTDI.h"
#include "collection/CollectionQuery.h"

class CachedDataSet;
class CollectionLoader;
class DataSetTableModel;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class QToolButton;
class TDMKalvor;
class TfrmKalvorCollectionFilters;

// The Collection page: the records of the open file in windows of at most
// 1000 rows, with the search box and paging. Loads run on a worker.
class TfrmKalvorCollection : public TQorTDIChildForm
{
    Q_OBJECT
public:
    explicit TfrmKalvorCollection(TDMKalvor &dataModule, QWidget *parent = nullptr);
    ~TfrmKalvorCollection() override;

    void FormActivate(bool refresh) override;
    // Loads the list again with the current filter, window and sort.
    void SetDataSetMain(bool recount = true);

    CachedDataSet &mainDataSet() const { return *tabMain; }
    QTableView *grid() const { return m_grid; }
    QLineEdit *searchBox() const { return edtSearch; }
    PageWindow window() const { return FWindow; }
    qint64 recordCount() const { return FRecCount; }
    void showNextWindow();
    void showPriorWindow();
    void ClearMainFilter();
    TfrmKalvorCollectionFilters *quickFilters() const { return m_quickFilters; }

signals:
    // A load finished (or failed); tests and the status line wait on it.
    void loadFinished(bool ok);

private:
    void onLoaded(const CollectionWindow &result);
    void onFailed(const QString &message);
    void updateCaptions();
    void setColumns();

    TDMKalvor &m_dataModule;
    CachedDataSet *tabMain;
    DataSetTableModel *m_model;
    CollectionLoader *m_loader;
    QTableView *m_grid;
    QLineEdit *edtSearch;
    QToolButton *btnPrior;
    QToolButton *btnNext;
    QLabel *labWindow;
    QLabel *labRecords;
    QLabel *labNavRecords;
    QTimer *tmrSearch;
    TfrmKalvorCollectionFilters *m_quickFilters;
    CollectionFilterState FFilter;
    PageWindow FWindow;
    qint64 FRecCount = 0;
    bool FLoaded = false;
    bool FActivated = false; // the first load has been asked for
};
