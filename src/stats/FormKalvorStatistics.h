#pragma once

#include "app/QorTDI.h"
#include "stats/StatisticsQuery.h"

#include <QVector>

#include <functional>

class QAbstractTableModel;
class QAction;
class QComboBox;
class QLabel;
class QScrollBar;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTimer;
class NavigationPanePin;
class QToolButton;
class QWidget;
class StatisticsChartView;
class TDMKalvor;
class TDMKalvorList;
class TfrmKalvorCollectionFilterPanel;
class TfrmKalvorCollectionFilters;

// The actions the main window's ribbon tab "Statistics" carries for the page.
struct StatisticsRibbonActions
{
    QAction *viewBar = nullptr;
    QAction *viewColumn = nullptr;
    QAction *viewLine = nullptr;
    QAction *viewPie = nullptr;
    QAction *advancedFilter = nullptr;
    QAction *clearFilter = nullptr;
};

// The Statistics page: the records matching the status tree, the filter
// panel and the search box counted by one property, as a chart and as a
// table. The page only reads the file; every load runs on a worker under
// the busy box.
class TfrmKalvorStatistics : public TQorTDIChildForm
{
    Q_OBJECT
public:
    explicit TfrmKalvorStatistics(TDMKalvor &dataModule, QWidget *parent = nullptr);
    ~TfrmKalvorStatistics() override;

    void FormActivate(bool forceRefresh) override;
    // New custom captions reach "View by" and the filter panel.
    void SettingsChanged(const SettingsChange &change) override;
    // Rebuilds the status tree from the file, keeping its ticks when asked;
    // false when ticked statuses were not found again.
    bool SetViewByStatusGrid(bool keepChecks);
    void SetCustomFieldName();
    void SetFilterOptions();
    void setListModule(TDMKalvorList *lists);

    // The ribbon's buttons; the page drives them and keeps their state.
    void setRibbonActions(const StatisticsRibbonActions &actions);

    // Loads the figures for the current view and filter (nothing without an
    // open file). False when the statement was refused; the figures shown
    // before stay then.
    bool SetDataSetStatistics();

    // "Save Chart...": the chart as shown, with a title naming the view,
    // the filter, the file and the total, as PNG or (by the name's ending)
    // SVG. Written to a temporary name and renamed over the target; false,
    // with nothing written, when that fails.
    bool saveChart(const QString &path);

    ChartKind chartKind() const { return m_kind; }
    void setChartKind(ChartKind kind);
    const QVector<StatisticsRow> &rows() const { return m_rows; }
    // The rows in the chart's order and the part of them the chart shows.
    QVector<StatisticsRow> chartRows() const;
    int chartFirst() const { return m_chartFirst; }
    int chartShown() const;
    int loadCount() const { return m_loadCount; }

    bool FMainFilterActive = false;
    bool FQuickFilterActive = false;
    bool FFormShow = false;
    QString FFilterString;
    QString FDatabaseName;

    QComboBox *viewByBox() const { return cbViewBy; }
    QComboBox *itemsPerPageBox() const { return parItemsPerPage; }
    QComboBox *sortByBox() const { return parSortBy; }
    TfrmKalvorCollectionFilterPanel *filterPanel() const { return panFilter; }
    TfrmKalvorCollectionFilters *statusFilters() const { return m_statusFilters; }
    QTabWidget *tabs() const { return m_tabs; }
    QTableView *table() const { return tvStatisticsTable; }
    QLabel *footerLabel() const { return labTotal; }
    QLabel *errorLabel() const { return labError; }
    QWidget *chartView() const;
    QScrollBar *chartScrollBar() const;

signals:
    // A load ended; false when its statement was refused.
    void loaded(bool ok);

protected:
    void FirstShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildNavigationPanel();
    void loadUnderBusyBox(const std::function<void()> &steps);
    void reloadAll();
    void SetQuickFilterCaption();
    void SetFilterCaptionColor();
    void ClearMainFilter();
    void ResetQuickFilter();
    void onSearch();
    void onClear();
    void onClearFilter();
    void onAdvancedFilter();
    void onSaveChart();
    void rebuildChart();
    void showRows();
    void syncDiagramButtons();
    void updatePin();
    void scrollChart(int steps);
    void placeFooter();
    void storeTableLayout() const;
    void restoreTableLayout();

    TDMKalvor &m_dataModule;
    TDMKalvorList *m_lists = nullptr;
    TfrmKalvorCollectionFilters *m_statusFilters;
    TfrmKalvorCollectionFilterPanel *panFilter;
    QComboBox *cbViewBy;
    QComboBox *parItemsPerPage;
    QComboBox *parSortBy;
    NavigationPanePin *m_pin;
    QTabWidget *m_tabs;
    StatisticsChartView *tvStatisticsChart;
    QTableView *tvStatisticsTable;
    QAbstractTableModel *m_model;
    QSortFilterProxyModel *m_sorted;
    QLabel *labTotal;
    QLabel *labError;
    StatisticsRibbonActions m_ribbon;

    QVector<StatisticsRow> m_rows;
    bool m_queryOpen = false;
    bool m_loading = false;
    int m_loadCount = 0;
    int m_chartFirst = 0;
    ChartKind m_kind = ChartKind::Bar;
};
