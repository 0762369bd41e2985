/*
 * Counts the open collection's records grouped by one field chosen in the navigation pane,
 * narrowed by its status ticks and by the filter panel's search. SetDataSetStatistics runs the
 * query on a DataSetOpener behind a busy box and a local event loop. Its rows feed a sortable
 * table with a total footer, and a chart of one of four kinds that rebuildChart recreates for each
 * page of categories. Handlers that would reload wait for FFormShow, which is set after
 * FirstShow's first load. Chart options and the table layout are read from settings at
 * construction and written back at destruction.
 */
#include "stats/FormKalvorStatistics.h"

#include "app/FormKalvorDlgLoading.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "collection/GridLayouts.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "platform/data/DataSetOpener.h"
#include "platform/widgets/NavigationPane.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The table's object name and also the key under which its column layout is stored.
const QString TableViewName = QStringLiteral("tvStatisticsTable");
constexpr int NavigationWidth = 311;
constexpr int StatusGroupHeight = 215;

// The table's rows: "Value" and "Count". The sort role gives the count as a
// number, so the table sorts 9 before 10.
class StatisticsTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QVector<StatisticsRow> &rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

    // Children have no rows, so the model stays a flat two-column table.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const StatisticsRow &r = m_rows[index.row()];
        if (index.column() == 0) {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return r.name;
            // The lower-cased name is the sort key, so sorting by Value ignores case.
            if (role == Qt::UserRole)
                return r.name.toLower();
            return {};
        }
        if (role == Qt::DisplayRole)
            return FormatStatisticsCount(r.recCount);
        if (role == Qt::UserRole)
            return r.recCount;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Value") : QStringLiteral("Count");
    }

private:
    QVector<StatisticsRow> m_rows;
};

GridLayout designedTableLayout()
{
    // NAME is column 0 and REC_COUNT column 1, with index as the visual position. This is the
    // default when no user layout is stored, and the template that storeTableLayout fills in.
    GridColumnLayout value;
    value.field = QStringLiteral("NAME");
    value.width = 200;
    value.index = 0;
    GridColumnLayout count;
    count.field = QStringLiteral("REC_COUNT");
    count.width = 100;
    count.index = 1;
    return {value, count};
}

// After a choice made by the user the focus moves on, as Tab would.
void focusNext(QWidget *from)
{
    if (QWidget *next = from->nextInFocusChain())
        next->setFocus(Qt::TabFocusReason);
}

QLabel *groupCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// The chart with the scroll bar that pages its categories: along the side
// for the bar diagram, whose categories run upwards, and along the bottom
// for the others.
class StatisticsChartView : public QWidget
{
public:
    explicit StatisticsChartView(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("tvStatisticsChart"));
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        view = new QChartView(this);
        view->setRenderHint(QPainter::Antialiasing);
        view->setBackgroundBrush(Qt::white);
        grid->addWidget(view, 0, 0);
        vertical = new QScrollBar(Qt::Vertical, this);
        vertical->setObjectName(QStringLiteral("chartScrollVertical"));
        // The first categories stand at the bottom of the bar diagram.
        vertical->setInvertedAppearance(true);
        vertical->setInvertedControls(true);
        grid->addWidget(vertical, 0, 1);
        horizontal = new QScrollBar(Qt::Horizontal, this);
        horizontal->setObjectName(QStringLiteral("chartScrollHorizontal"));
        grid->addWidget(horizontal, 1, 0);
        // Both bars start hidden until rebuildChart decides.
        vertical->hide();
        horizontal->hide();
    }

    QChartView *view;
    QScrollBar *vertical;
    QScrollBar *horizontal;
};

TfrmKalvorStatistics::TfrmKalvorStatistics(TDMKalvor &dataModule, QWidget *parent)
    : TQorTDIChildForm(QStringLiteral("Statistics"), parent)
    , m_dataModule(dataModule)
{
    setObjectName(QStringLiteral("TfrmKalvorStatistics"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FilterPanelOptions options;
    options.title = QStringLiteral("Statistics");
    options.placeholder = QStringLiteral("Filter Records");
    options.allFieldsCaption = QStringLiteral("Filter By All Fields");
    options.pageWindow = false;
    options.changeMarkDigit = 2;
    panFilter = new TfrmKalvorCollectionFilterPanel(dataModule, this, options);
    layout->addWidget(panFilter);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pcStatistics"));
    m_tabs->setDocumentMode(true);
    tvStatisticsChart = new StatisticsChartView(m_tabs);
    m_tabs->addTab(tvStatisticsChart, QStringLiteral("Diagram"));
    auto *saveChartButton = new QToolButton(m_tabs);
    saveChartButton->setObjectName(QStringLiteral("btnSaveChart"));
    saveChartButton->setText(QStringLiteral("Save Chart..."));
    saveChartButton->setAutoRaise(true);
    m_tabs->setCornerWidget(saveChartButton, Qt::TopRightCorner);
    connect(saveChartButton, &QToolButton::clicked, this, [this] { onSaveChart(); });

    auto *tablePage = new QWidget(m_tabs);
    auto *tableLayout = new QVBoxLayout(tablePage);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    tvStatisticsTable = new QTableView(tablePage);
    tvStatisticsTable->setObjectName(TableViewName);
    m_model = new StatisticsTableModel(this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    // The proxy sorts on Qt::UserRole: the lower-cased name in the Value column and the raw count
    // in the Count column.
    m_sorted->setSortRole(Qt::UserRole);
    tvStatisticsTable->setModel(m_sorted);
    tvStatisticsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvStatisticsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvStatisticsTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvStatisticsTable->setShowGrid(false);
    tvStatisticsTable->setSortingEnabled(true);
    tvStatisticsTable->sortByColumn(0, Qt::AscendingOrder);
    tvStatisticsTable->verticalHeader()->hide();
    tvStatisticsTable->verticalHeader()->setDefaultSectionSize(20);
    tvStatisticsTable->horizontalHeader()->setSectionsMovable(true);
    tvStatisticsTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableLayout->addWidget(tvStatisticsTable, 1);
    labTotal = new QLabel(tablePage);
    labTotal->setObjectName(QStringLiteral("labTotal"));
    labTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labTotal->setContentsMargins(6, 3, 6, 3);
    QFont bold = labTotal->font();
    bold.setBold(true);
    labTotal->setFont(bold);
    tableLayout->addWidget(labTotal);
    m_tabs->addTab(tablePage, QStringLiteral("Table View"));
    layout->addWidget(m_tabs, 1);

    labError = new QLabel(this);
    labError->setObjectName(QStringLiteral("labError"));
    labError->setTextFormat(Qt::PlainText);
    // Load errors appear in this line under the tabs; it is hidden again after a successful load.
    labError->setStyleSheet(QStringLiteral("color: #b00000; padding: 3px 6px;"));
    labError->hide();
    layout->addWidget(labError);

    // buildNavigationPanel creates m_statusFilters, cbViewBy, parSortBy and parItemsPerPage, which
    // the connections below need, so it must run first.
    FNavBarControl = buildNavigationPanel();

    // The footer is realigned whenever the Count column moves or changes width.
    connect(tvStatisticsTable->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeFooter(); });
    connect(tvStatisticsTable->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { placeFooter(); });

    connect(panFilter, &TfrmKalvorCollectionFilterPanel::searchRequested, this, [this] { onSearch(); });
    connect(panFilter, &TfrmKalvorCollectionFilterPanel::clearRequested, this, [this] { onClear(); });
    connect(panFilter, &TfrmKalvorCollectionFilterPanel::expandToggleRequested, this, [this] { onAdvancedFilter(); });
    // The ribbon's Advanced Filter check follows the panel however it was expanded or collapsed.
    connect(panFilter, &TfrmKalvorCollectionFilterPanel::expandedChanged, this, [this](bool expanded) {
        if (m_ribbon.advancedFilter)
            m_ribbon.advancedFilter->setChecked(expanded);
        SetFilterCaptionColor();
    });
    connect(m_statusFilters, &TfrmKalvorCollectionFilters::filterChanged, this, [this] {
        // A change of status ticks reloads the counts and refreshes the quick-filter caption under
        // the busy box.
        loadUnderBusyBox([this] {
            SetDataSetStatistics();
            SetQuickFilterCaption();
        });
    });
    connect(cbViewBy, &QComboBox::currentIndexChanged, this, [this] {
        // The index changes made during setup do not query; FirstShow's load uses whatever is
        // chosen by then.
        if (FFormShow)
            loadUnderBusyBox([this] { SetDataSetStatistics(); });
    });
    connect(parSortBy, &QComboBox::currentIndexChanged, this, [this] {
        // A new order starts the chart at its first category again.
        m_chartFirst = 0;
        rebuildChart();
        if (FFormShow)
            focusNext(parSortBy);
    });
    connect(parItemsPerPage, &QComboBox::currentIndexChanged, this, [this] {
        // A new page size keeps the first shown category, which rebuildChart passes through
        // ChartScrollTo again.
        rebuildChart();
        if (FFormShow)
            focusNext(parItemsPerPage);
    });
    for (QScrollBar *bar : {tvStatisticsChart->vertical, tvStatisticsChart->horizontal}) {
        // Moving the visible bar makes its value the first category shown.
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            if (!bar->isVisible() || value == m_chartFirst)
                return;
            m_chartFirst = value;
            rebuildChart();
        });
    }

    // What the user set last time, and the table as the user laid it out.
    StatisticsSettings saved;
    saved.load(Settings().FIniGeneralUserSettings);
    {
        // Signals are blocked so restoring the saved choices neither rebuilds the chart nor moves
        // focus; the single rebuildChart below draws with all of them in place.
        const QSignalBlocker b1(parSortBy);
        const QSignalBlocker b2(parItemsPerPage);
        parSortBy->setCurrentIndex(saved.sort);
        parItemsPerPage->setCurrentIndex(saved.items);
    }
    m_kind = ChartKind(saved.view);
    SetCustomFieldName();
    // Columns are restored before any rows exist; showRows then fills the model from m_rows, still
    // empty here.
    restoreTableLayout();
    rebuildChart();
    showRows();

    // The wheel pages the chart wherever the pointer is on the page.
    qApp->installEventFilter(this);
}

TfrmKalvorStatistics::~TfrmKalvorStatistics()
{
    // The application-wide filter is removed first, so no more events reach a form being torn
    // down.
    qApp->removeEventFilter(this);
    StatisticsSettings current;
    // The sort, the page size and the chart kind are stored as the indexes of their lists.
    current.sort = parSortBy->currentIndex();
    current.items = parItemsPerPage->currentIndex();
    current.view = int(m_kind);
    current.save(Settings().FIniGeneralUserSettings);
    storeTableLayout();
    if (tvStatisticsChart->view->chart())
        delete tvStatisticsChart->view->chart();
}

QWidget *TfrmKalvorStatistics::buildNavigationPanel()
{
    // Created without a parent; the constructor keeps it as FNavBarControl.
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("StatisticsNavigation"));
    panel->setMinimumWidth(std::min(NavigationWidth, 190));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(4);

    // The pane's header already names the page; the pin stands beside it.
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(6, 0, 6, 0);
    titleRow->addStretch(1);
    m_pin = new NavigationPanePin(panel);
    titleRow->addWidget(m_pin);
    layout->addLayout(titleRow);

    m_statusFilters = new TfrmKalvorCollectionFilters(m_dataModule, panel, false);
    m_statusFilters->setMinimumHeight(StatusGroupHeight);
    layout->addWidget(m_statusFilters, 1);

    auto *viewBy = new QVBoxLayout;
    viewBy->setContentsMargins(6, 0, 6, 0);
    viewBy->addWidget(groupCaption(QStringLiteral("View by"), panel));
    cbViewBy = new QComboBox(panel);
    cbViewBy->setObjectName(QStringLiteral("cbViewBy"));
    cbViewBy->addItems(StatisticsViewCaptions());
    // All view captions are listed without scrolling the drop-down.
    cbViewBy->setMaxVisibleItems(StatisticsViewCount);
    cbViewBy->setCurrentIndex(StatisticsViewCountry);
    viewBy->addWidget(cbViewBy);
    viewBy->addSpacing(6);
    viewBy->addWidget(groupCaption(QStringLiteral("View Parameters"), panel));
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The panel is narrow: each caption above its list, so "by Count" is
    // never cut.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    parItemsPerPage = new QComboBox(panel);
    parItemsPerPage->setObjectName(QStringLiteral("parItemsPerPage"));
    parItemsPerPage->addItems(ItemsPerPageCaptions());
    // Only the starting choice; the constructor replaces it with the saved one.
    parItemsPerPage->setCurrentIndex(2);
    form->addRow(QStringLiteral("Max Items per Page:"), parItemsPerPage);
    parSortBy = new QComboBox(panel);
    parSortBy->setObjectName(QStringLiteral("parSortBy"));
    // The order of these two items matters: chartRows treats index 1 as ordering by count.
    parSortBy->addItems({QStringLiteral("by Name"), QStringLiteral("by Count")});
    form->addRow(QStringLiteral("Sort By:"), parSortBy);
    viewBy->addLayout(form);
    layout->addLayout(viewBy);
    return panel;
}

void TfrmKalvorStatistics::setListModule(TDMKalvorList *lists)
{
    m_lists = lists;
    panFilter->setListModule(lists);
}

void TfrmKalvorStatistics::setRibbonActions(const StatisticsRibbonActions &actions)
{
    m_ribbon = actions;
    // Each chart-kind action that is given becomes checkable and switches the chart when
    // triggered; null entries are skipped.
    const std::pair<QAction *, ChartKind> kinds[] = {{actions.viewBar, ChartKind::Bar},
                                                     {actions.viewColumn, ChartKind::Column},
                                                     {actions.viewLine, ChartKind::Line},
                                                     {actions.viewPie, ChartKind::Pie}};
    for (const auto &[action, kind] : kinds) {
        if (!action)
            continue;
        action->setCheckable(true);
        // Structured bindings cannot be captured directly before C++20, so kind is copied into an
        // init-capture.
        connect(action, &QAction::triggered, this, [this, kind = kind] { setChartKind(kind); });
    }
    if (actions.advancedFilter) {
        actions.advancedFilter->setCheckable(true);
        connect(actions.advancedFilter, &QAction::triggered, this, [this] { onAdvancedFilter(); });
    }
    if (actions.clearFilter)
        connect(actions.clearFilter, &QAction::triggered, this, [this] { onClearFilter(); });
    // Once the connections exist, the checks are set from the current kind and the panel's state.
    syncDiagramButtons();
    if (actions.advancedFilter)
        actions.advancedFilter->setChecked(panFilter->isExpanded());
}

void TfrmKalvorStatistics::syncDiagramButtons()
{
    const std::pair<QAction *, ChartKind> kinds[] = {{m_ribbon.viewBar, ChartKind::Bar},
                                                     {m_ribbon.viewColumn, ChartKind::Column},
                                                     {m_ribbon.viewLine, ChartKind::Line},
                                                     {m_ribbon.viewPie, ChartKind::Pie}};
    for (const auto &[action, kind] : kinds) {
        // Only the action of the current kind ends up checked.
        if (action)
            action->setChecked(kind == m_kind);
    }
}

void TfrmKalvorStatistics::setChartKind(ChartKind kind)
{
    m_kind = kind;
    rebuildChart();
    syncDiagramButtons();
}

void TfrmKalvorStatistics::SetCustomFieldName()
{
    // Only the custom item's caption changes, taken from the captions built with the user's name
    // for it; the filter panel then refreshes its own options.
    cbViewBy->setItemText(StatisticsViewCustom3, StatisticsViewCaptions(Settings().FRenameCustom3).at(StatisticsViewCustom3));
    panFilter->SetFilterOptions();
}

void TfrmKalvorStatistics::SettingsChanged(const SettingsChange &change)
{
    if (change.customCaptions)
        SetCustomFieldName();
}

void TfrmKalvorStatistics::SetFilterOptions()
{
    panFilter->SetFilterOptions();
}

bool TfrmKalvorStatistics::SetViewByStatusGrid(bool keepChecks)
{
    const bool found = m_statusFilters->SetViewByStatusGrid(keepChecks);
    // The caption is refreshed only once the page has been shown.
    if (FFormShow)
        SetQuickFilterCaption();
    return found;
}

void TfrmKalvorStatistics::FirstShow()
{
    // Deferred to the event loop, so FirstShow returns before the load. The guard sets FFormShow
    // after the load, even when it leaves early, so handlers waiting for FFormShow stay idle
    // during the first load.
    QTimer::singleShot(1, this, [this] {
        const auto done = qScopeGuard([this] { FFormShow = true; });
        updatePin();
        loadUnderBusyBox([this] { reloadAll(); });
    });
}

void TfrmKalvorStatistics::FormActivate(bool forceRefresh)
{
    // Activations before the first show are ignored; FirstShow does the first load.
    if (!FFormShow)
        return;
    updatePin();
    // StatisticsReloadDue decides from whether a query has run, the connection, the current file
    // against the one last counted, and the caller's force flag.
    if (StatisticsReloadDue(m_queryOpen, m_dataModule.isConnected(), m_dataModule.currentFile(), FDatabaseName, forceRefresh))
        loadUnderBusyBox([this] { reloadAll(); });
    panFilter->SetStatusFilter();
}

void TfrmKalvorStatistics::reloadAll()
{
    // The query reads the status ticks and the panel's status filter, so both are set before the
    // counts are loaded.
    m_statusFilters->SetViewByStatusGrid(true);
    panFilter->SetStatusFilter();
    SetDataSetStatistics();
    SetQuickFilterCaption();
}

void TfrmKalvorStatistics::loadUnderBusyBox(const std::function<void()> &steps)
{
    // While a load is running this does nothing; SetDataSetStatistics sets m_loading while its
    // query waits.
    if (m_loading)
        return;
    // The busy box lives on the stack and closes when this method returns.
    TfrmKalvorDlgLoading busy(window());
    busy.setWindowModality(Qt::ApplicationModal);
    // The page and the navigation pane are disabled, so input during the waiting event loop cannot
    // start other work.
    setEnabled(false);
    if (FNavBarControl)
        FNavBarControl->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Controls and cursor come back however the load ends.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        if (FNavBarControl)
            FNavBarControl->setEnabled(true);
        setEnabled(true);
    });
    busy.show();
    steps();
}

bool TfrmKalvorStatistics::SetDataSetStatistics()
{
    // Without a connection, or during another load, nothing runs and false is returned.
    if (!m_dataModule.isConnected() || m_loading)
        return false;
    CollectionFilterState state;
    // The filter state gathers the status ticks, the panel's fields and the search text; the
    // statement groups by the field at cbViewBy's index.
    m_statusFilters->CopyTicksTo(state);
    panFilter->readInto(state);
    state.searchText = FFilterString;
    const SqlClause statement = StatisticsStatement(cbViewBy->currentIndex(), StatisticsWhere(state));
    // Recorded before the query, so it holds even when the query fails.
    FMainFilterActive = MainFilterActive(state);

    m_loading = true;
    // m_loading is cleared by the guard however the method returns.
    const auto done = qScopeGuard([this] { m_loading = false; });
    DataSetOpener opener(m_dataModule.currentFile(), m_dataModule.connectOptions(), {{statement.text, statement.params}});
    QEventLoop wait;
    // The local event loop waits for the worker while still handling events, so the window
    // repaints and the busy box turns.
    connect(&opener, &DataSetOpener::finished, &wait, &QEventLoop::quit);
    // The busy box turns while the worker reads.
    QTimer spinner;
    spinner.setInterval(25);
    connect(&spinner, &QTimer::timeout, this, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *busy = qobject_cast<TfrmKalvorDlgLoading *>(w); busy && busy->isVisible())
                busy->RefreshView();
        }
    });
    spinner.start();
    opener.start();
    // The opener may already be done after start(), its finished signal then gone, so exec is
    // entered only while it is still running.
    if (!opener.isFinished())
        wait.exec();
    spinner.stop();
    // Counted for every completed query, failed or not.
    ++m_loadCount;

    if (opener.hasError()) {
        // The figures shown before stay; the refusal is said below them.
        const QString message = opener.errorText();
        // The label shows only the first line of the error; the full text becomes its tool tip.
        labError->setText(QStringLiteral("Error at Opening Data. ") + message.section(QLatin1Char('\n'), 0, 0));
        labError->setToolTip(message);
        labError->show();
        SetFilterCaptionColor();
        emit loaded(false);
        return false;
    }
    labError->hide();
    QVector<StatisticsRow> rows;
    const QVector<DataRows> results = opener.takeResults();
    // Rows come from the first result set only; no result set leaves no rows.
    if (!results.isEmpty()) {
        for (const QVector<QVariant> &values : results.first().rows)
            rows.append(StatisticsRowFromValues(values));
    }
    m_rows = rows;
    m_queryOpen = true;
    // New data starts the chart at its first category. FDatabaseName records the file these counts
    // come from, for the reload check and the chart title.
    m_chartFirst = 0;
    FDatabaseName = m_dataModule.currentFile();
    showRows();
    rebuildChart();
    SetFilterCaptionColor();
    emit loaded(true);
    return true;
}

void TfrmKalvorStatistics::showRows()
{
    // m_model is held as its base type, so it is cast to reach setRows.
    static_cast<StatisticsTableModel *>(m_model)->setRows(m_rows);
    labTotal->setText(FormatStatisticsCount(StatisticsTotal(m_rows)));
    // The first row in sorted order becomes current, so the table has a current row whenever it
    // has rows.
    if (m_sorted->rowCount() > 0)
        tvStatisticsTable->setCurrentIndex(m_sorted->index(0, 0));
}

QVector<StatisticsRow> TfrmKalvorStatistics::chartRows() const
{
    // parSortBy index 1 ("by Count") orders by count; otherwise by name.
    return ChartOrder(m_rows, parSortBy->currentIndex() == 1);
}

int TfrmKalvorStatistics::chartShown() const
{
    const int per = ItemsPerPageValue(parItemsPerPage->currentIndex());
    const int count = int(m_rows.size());
    // A per-page value of 0 means all rows. With 10 per page, 25 rows show 10 and 4 rows show 4;
    // with 0, all 25 show.
    return per == 0 ? count : std::min(per, count);
}

QWidget *TfrmKalvorStatistics::chartView() const
{
    return tvStatisticsChart->view;
}

QScrollBar *TfrmKalvorStatistics::chartScrollBar() const
{
    return m_kind == ChartKind::Bar ? tvStatisticsChart->vertical : tvStatisticsChart->horizontal;
}

void TfrmKalvorStatistics::rebuildChart()
{
    const QVector<StatisticsRow> ordered = chartRows();
    const int count = int(ordered.size());
    const int per = ItemsPerPageValue(parItemsPerPage->currentIndex());
    const int shown = chartShown();
    // With zero steps, ChartScrollTo is applied to the stored first index before the page is cut;
    // scrollChart uses the same call to move.
    m_chartFirst = ChartScrollTo(count, per, m_chartFirst, 0);
    const QVector<StatisticsRow> page = ordered.mid(m_chartFirst, shown);
    // Labels are made for the whole ordered list and cut the same way, so each label lines up with
    // its row in page.
    const QStringList labels = ChartCategoryLabels(ordered).mid(m_chartFirst, shown);

    auto *chart = new QChart;
    chart->setBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(false);
    // top is the largest count on the page, not in all rows, so the value axis fits the categories
    // shown.
    qint64 top = 0;
    for (const StatisticsRow &r : page)
        top = std::max(top, r.recCount);

    // Counts are whole numbers: ticks at whole steps, about five of them.
    const auto valueAxis = [top] {
        auto *axis = new QValueAxis;
        // The step is top divided by five rounded up, at least 1, and the range ends at top
        // rounded up to a whole step. Top 23 gives step 5 and range 0 to 25; top 7 gives step 2
        // and range 0 to 8; top 0 gives step 1 and range 0 to 1.
        const qint64 step = std::max<qint64>(1, (top + 4) / 5);
        axis->setRange(0, double(std::max<qint64>(step, ((top + step - 1) / step) * step)));
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        axis->setTickInterval(double(step));
        axis->setLabelFormat(QStringLiteral("%.0f"));
        return axis;
    };
    // The pie names its slices in a legend on the right; the other kinds keep the legend hidden
    // and put the labels on a category axis.
    if (m_kind == ChartKind::Pie) {
        auto *series = new QPieSeries;
        for (int i = 0; i < page.size(); ++i)
            series->append(labels[i], double(page[i].recCount));
        chart->addSeries(series);
        QLegend *legend = chart->legend();
        legend->setVisible(true);
        legend->setAlignment(Qt::AlignRight);
        legend->setBackgroundVisible(false);
        legend->setBorderColor(Qt::transparent);
    } else if (m_kind == ChartKind::Line) {
        auto *series = new QLineSeries;
        for (int i = 0; i < page.size(); ++i)
            series->append(i, double(page[i].recCount));
        QPen pen = series->pen();
        pen.setWidth(3);
        series->setPen(pen);
        chart->addSeries(series);
        auto *categories = new QBarCategoryAxis;
        categories->append(labels);
        chart->addAxis(categories, Qt::AlignBottom);
        series->attachAxis(categories);
        QValueAxis *values = valueAxis();
        chart->addAxis(values, Qt::AlignLeft);
        series->attachAxis(values);
    } else {
        auto *set = new QBarSet(QStringLiteral("Count"));
        for (const StatisticsRow &r : page)
            set->append(double(r.recCount));
        // One bar set of counts. The bar kind draws it horizontally, with categories at the left
        // and values at the bottom; the column kind does the opposite.
        QAbstractBarSeries *series = m_kind == ChartKind::Bar ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                                              : static_cast<QAbstractBarSeries *>(new QBarSeries);
        series->append(set);
        chart->addSeries(series);
        auto *categories = new QBarCategoryAxis;
        categories->append(labels);
        QValueAxis *values = valueAxis();
        const bool bar = m_kind == ChartKind::Bar;
        chart->addAxis(categories, bar ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(values, bar ? Qt::AlignBottom : Qt::AlignLeft);
        series->attachAxis(categories);
        series->attachAxis(values);
    }

    // The view releases the replaced chart without deleting it, so it is deleted here once the new
    // one is set.
    QChart *old = tvStatisticsChart->view->chart();
    tvStatisticsChart->view->setChart(chart);
    delete old;

    // Only one scroll bar, and only while the categories do not all fit.
    const bool paged = per > 0 && count > per;
    QScrollBar *active = chartScrollBar();
    for (QScrollBar *bar : {tvStatisticsChart->vertical, tvStatisticsChart->horizontal}) {
        // Blocked so that setting the value does not reach the valueChanged handler and rebuild
        // again. Both bars get the same range: 25 rows at 10 per page give 0 to 15 with a page
        // step of 10.
        const QSignalBlocker blocker(bar);
        bar->setVisible(paged && bar == active);
        bar->setRange(0, std::max(0, count - shown));
        bar->setPageStep(std::max(1, shown));
        bar->setSingleStep(1);
        bar->setValue(m_chartFirst);
    }
}

void TfrmKalvorStatistics::scrollChart(int steps)
{
    const int per = ItemsPerPageValue(parItemsPerPage->currentIndex());
    const int first = ChartScrollTo(int(m_rows.size()), per, m_chartFirst, steps);
    // When ChartScrollTo returns the same first index, nothing is rebuilt.
    if (first == m_chartFirst)
        return;
    m_chartFirst = first;
    rebuildChart();
}

// The footer stands under the Count column as the table is laid out.
void TfrmKalvorStatistics::placeFooter()
{
    QHeaderView *header = tvStatisticsTable->horizontalHeader();
    // right is the gap from the Count column's right edge to the table's right edge. As the right
    // margin of the right-aligned footer, at least 6, it ends the total under that column: a
    // 400-pixel table with Count at 200 and 100 wide gives 100.
    const int right = tvStatisticsTable->width() - header->sectionViewportPosition(1) - header->sectionSize(1);
    labTotal->setContentsMargins(6, 3, std::max(6, right), 3);
}

bool TfrmKalvorStatistics::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the application, so it also receives the table's resize and show
    // events.
    if (watched == tvStatisticsTable && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeFooter();
    // While this page is visible with the Diagram tab current, a wheel turn on any widget pages
    // the chart.
    if (event->type() == QEvent::Wheel && isVisible() && m_tabs->currentWidget() == tvStatisticsChart) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A wheel event unused by its widget travels on to the parents and
        // passes here again: it scrolls once.
        static const QEvent *lastEvent = nullptr;
        static quint64 lastStamp = 0;
        const bool again = lastEvent == event && lastStamp == wheel->timestamp();
        lastEvent = event;
        lastStamp = wheel->timestamp();
        QWidget *target = qobject_cast<QWidget *>(watched);
        // A turn on the chart's own scroll bar is left to the bar, whose valueChanged handler
        // already pages.
        const bool onOwnBar = target == tvStatisticsChart->vertical || target == tvStatisticsChart->horizontal;
        if (!again && !onOwnBar) {
            // A positive vertical delta with no modifiers moves one category back; any other turn
            // moves one forward. The event is not consumed.
            const bool towardsStart = wheel->angleDelta().y() > 0 && wheel->modifiers() == Qt::NoModifier;
            scrollChart(towardsStart ? -1 : 1);
        }
    }
    return TQorTDIChildForm::eventFilter(watched, event);
}

void TfrmKalvorStatistics::updatePin()
{
    m_pin->setPane(FNavBar);
}

void TfrmKalvorStatistics::SetQuickFilterCaption()
{
    QTreeWidget *tree = m_statusFilters->statusTree();
    QTreeWidgetItem *current = tree->currentItem();
    const QString caption = m_statusFilters->QuickFilterCaption();
    panFilter->setQuickFilterCaption(caption, caption);
    // The quick filter counts as active whenever its caption is not empty; onClearFilter reads
    // this.
    FQuickFilterActive = !caption.isEmpty();
    if (current)
        tree->setCurrentItem(current);
    SetFilterCaptionColor();
}

void TfrmKalvorStatistics::SetFilterCaptionColor()
{
    panFilter->SetFilterCaptionColor();
}

void TfrmKalvorStatistics::ClearMainFilter()
{
    FFilterString.clear();
    panFilter->ClearMainFilter();
    FMainFilterActive = false;
}

void TfrmKalvorStatistics::ResetQuickFilter()
{
    m_statusFilters->ResetQuickFilter();
}

void TfrmKalvorStatistics::onSearch()
{
    // Search text of only spaces counts as no search; otherwise the untrimmed text is kept.
    FFilterString = panFilter->searchText().trimmed().isEmpty() ? QString() : panFilter->searchText();
    loadUnderBusyBox([this] { SetDataSetStatistics(); });
}

void TfrmKalvorStatistics::onClear()
{
    // A reload is needed only when a main filter was in force for the counts shown; otherwise
    // clearing the state is enough.
    if (FMainFilterActive) {
        loadUnderBusyBox([this] {
            ClearMainFilter();
            SetDataSetStatistics();
        });
    } else {
        ClearMainFilter();
    }
    QLineEdit *box = panFilter->searchBox();
    box->clear();
    if (box->isVisible())
        box->setFocus();
}

void TfrmKalvorStatistics::onClearFilter()
{
    // With no filter in force, only the main-filter state is cleared and nothing reloads.
    if (!FMainFilterActive && !FQuickFilterActive) {
        ClearMainFilter();
        return;
    }
    loadUnderBusyBox([this] {
        // The quick and main filters are both reset before the single reload.
        ResetQuickFilter();
        ClearMainFilter();
        SetDataSetStatistics();
        SetQuickFilterCaption();
    });
}

void TfrmKalvorStatistics::onAdvancedFilter()
{
    panFilter->setExpanded(!panFilter->isExpanded());
    if (m_ribbon.advancedFilter)
        m_ribbon.advancedFilter->setChecked(panFilter->isExpanded());
    panFilter->searchBox()->setFocus();
    SetFilterCaptionColor();
}

void TfrmKalvorStatistics::onSaveChart()
{
    QString filter = QStringLiteral("PNG Image (*.png)");
    // filter starts as PNG and receives the filter chosen in the dialog.
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Chart"), Settings().FUserExportsPath,
                                                QStringLiteral("PNG Image (*.png);;SVG Image (*.svg)"), &filter);
    if (path.isEmpty())
        return;
    // A name without a .png or .svg ending gets the ending of the chosen filter: "report" with the
    // SVG filter becomes "report.svg".
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) && !path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        path += filter.startsWith(QLatin1String("SVG")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    if (!saveChart(path))
        QMessageBox::warning(this, QStringLiteral("Save Chart"), QStringLiteral("The chart could not be written to\n") + path);
}

bool TfrmKalvorStatistics::saveChart(const QString &path)
{
    QChart *chart = tvStatisticsChart->view->chart();
    if (!chart)
        return false;
    const QString title = StatisticsChartTitle(cbViewBy->currentText(), m_statusFilters->QuickFilterCaption(), FDatabaseName,
                                               StatisticsTotal(m_rows));
    // The title, built from the view, quick filter, file and total, is shown only for the export;
    // the guard removes it again on every return.
    chart->setTitle(title);
    const auto untitled = qScopeGuard([chart] { chart->setTitle(QString()); });
    // The output is at least 800 by 500 pixels, and larger where the view is larger.
    const QSize size = tvStatisticsChart->view->size().expandedTo(QSize(800, 500));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an early
    // return leaves no partial file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        QPainter painter(&svg);
        // The view widget itself is rendered, scaled into the target size.
        tvStatisticsChart->view->render(&painter, QRectF(QPointF(0, 0), size));
    } else {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            tvStatisticsChart->view->render(&painter, QRectF(QPointF(0, 0), size));
        }
        if (!image.save(&file, "PNG"))
            return false;
    }
    return file.commit();
}

void TfrmKalvorStatistics::storeTableLayout() const
{
    QHeaderView *header = tvStatisticsTable->horizontalHeader();
    GridLayout layout = designedTableLayout();
    for (int i = 0; i < layout.size(); ++i) {
        // Each column's current width and visual position replace the designed values, keyed by
        // field.
        layout[i].width = header->sectionSize(i);
        layout[i].index = header->visualIndex(i);
    }
    // A layout that cannot be written is simply not kept.
    TGridLayoutStore(Settings().FIniGridUserSettingsDefault, Settings().FIniGridUserSettings).storeUser({{TableViewName, layout}});
}

void TfrmKalvorStatistics::restoreTableLayout()
{
    const TGridLayoutStore store(Settings().FIniGridUserSettingsDefault, Settings().FIniGridUserSettings);
    const GridLayout designed = designedTableLayout();
    // The designed layout is stored as the default each time; the user layout is then read, with
    // the designed one as fallback.
    store.storeDesigned({{TableViewName, designed}});
    const GridLayout layout = store.restoreUser(TableViewName, designed);
    QHeaderView *header = tvStatisticsTable->horizontalHeader();
    for (const GridColumnLayout &column : OrderedLayout(layout)) {
        // Any field other than NAME is taken as the Count column.
        const int logical = column.field == QLatin1String("NAME") ? 0 : 1;
        // A width of zero or less keeps the header's current size.
        if (column.width > 0)
            header->resizeSection(logical, column.width);
        // The stored position is clamped to 0 or 1, the only visual positions the table has.
        header->moveSection(header->visualIndex(logical), std::clamp(column.index, 0, 1));
    }
}
