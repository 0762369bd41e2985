#include "collection/FormKalvorCollection.h"

#include "app/KalvorIcons.h"
#include "collection/CollectionLoader.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetTableModel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The columns the plain list shows, with their captions; the other columns
// of the row stay loaded for the editors and are hidden.
const QList<QPair<const char *, const char *>> &ListColumns()
{
    static const QList<QPair<const char *, const char *>> columns{
        {"INDEX_AUTO_SHOW", "Auto Index"}, {"NAME", "Name"},         {"COU_NAME", "Country"},
        {"SERIES", "Series"},              {"ISSUED_YEAR", "Year"},  {"DENOMINATION", "Denomination"},
        {"CURRENCY", "Currency"},          {"WORLD_PAPER_MONEY_NUMBER", "World Paper M. No."},
        {"CATALOG_NUMBER", "Catalog No."}, {"STATUS_NAME", "Status"},
    };
    return columns;
}

constexpr int PagingDelayMs = 500;
constexpr int RightPanelWidth = 264;
constexpr int BottomPanelHeight = 192;

// An empty area another part of the page fills later.
QWidget *detailContainer(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

} // namespace

TfrmKalvorCollection::TfrmKalvorCollection(TDMKalvor &dataModule, QWidget *parent)
    : TQorTDIChildForm(QStringLiteral("Collection"), parent)
    , m_dataModule(dataModule)
    , tabMain(new CachedDataSet(&dataModule.ADConnection1, QStringLiteral("tabMain"), this))
    , m_model(new DataSetTableModel(tabMain, this))
    , m_loader(new CollectionLoader(this))
{
    setObjectName(QStringLiteral("PageBackground"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);

    // The filter panel across the top; below it, left to right, the centre
    // (list over the bottom details) and the details panel. The panel runs
    // the full width so that its opened rows of conditions fit beside each
    // other on a common screen.
    m_panel = new TfrmKalvorCollectionFilterPanel(dataModule, this);
    layout->addWidget(m_panel);
    layout->addSpacing(4);

    m_hSplitter = new QSplitter(Qt::Horizontal, this);
    m_hSplitter->setObjectName(QStringLiteral("splCollectionRight"));
    m_hSplitter->setChildrenCollapsible(false);

    m_vSplitter = new QSplitter(Qt::Vertical, m_hSplitter);
    m_vSplitter->setObjectName(QStringLiteral("splCollectionBottom"));
    m_vSplitter->setChildrenCollapsible(false);
    auto *gridArea = new QWidget(m_vSplitter);
    auto *gridLayout = new QVBoxLayout(gridArea);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(2);
    m_grid = new QTableView(gridArea);
    m_grid->setObjectName(QStringLiteral("grdCollection"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    gridLayout->addWidget(m_grid, 1);

    auto *pagingRow = new QHBoxLayout;
    pagingRow->setContentsMargins(2, 0, 2, 0);
    labRecords = new QLabel(gridArea);
    labRecords->setTextFormat(Qt::PlainText);
    pagingRow->addWidget(labRecords);
    pagingRow->addSpacing(16);
    labFilterWarning = new QLabel(gridArea);
    labFilterWarning->setObjectName(QStringLiteral("labFilterWarning"));
    labFilterWarning->setTextFormat(Qt::PlainText);
    {
        QPalette p = labFilterWarning->palette();
        p.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
        labFilterWarning->setPalette(p);
    }
    labFilterWarning->hide();
    pagingRow->addWidget(labFilterWarning, 1);
    btnPrior = new QToolButton(gridArea);
    btnPrior->setObjectName(QStringLiteral("btnPrior"));
    btnPrior->setText(QStringLiteral("\u25C0 Prior"));
    btnPrior->setAutoRaise(true);
    pagingRow->addWidget(btnPrior);
    btnNext = new QToolButton(gridArea);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setText(QStringLiteral("Next \u25B6"));
    btnNext->setAutoRaise(true);
    pagingRow->addWidget(btnNext);
    gridLayout->addLayout(pagingRow);

    panBottomDetail = detailContainer(QStringLiteral("panBottomDetail"), m_vSplitter);
    m_vSplitter->addWidget(gridArea);
    m_vSplitter->addWidget(panBottomDetail);
    m_vSplitter->setStretchFactor(0, 1);
    m_vSplitter->setStretchFactor(1, 0);
    m_vSplitter->setSizes({600, BottomPanelHeight});

    panRightDetail = detailContainer(QStringLiteral("panRightDetail"), m_hSplitter);
    m_hSplitter->addWidget(m_vSplitter);
    m_hSplitter->addWidget(panRightDetail);
    m_hSplitter->setStretchFactor(0, 1);
    m_hSplitter->setStretchFactor(1, 0);
    m_hSplitter->setSizes({800, RightPanelWidth});
    layout->addWidget(m_hSplitter, 1);

    m_detailsRight = new TfrmKalvorCollectionDetailsRight(panRightDetail);
    panRightDetail->layout()->addWidget(m_detailsRight);
    m_detailsBottom = new TfrmKalvorCollectionDetailsBottom(panBottomDetail);
    panBottomDetail->layout()->addWidget(m_detailsBottom);
    m_hSplitter->setCollapsible(1, false);
    m_vSplitter->setCollapsible(1, false);
    connect(m_detailsBottom, &TfrmKalvorCollectionDetailsBottom::foldedChanged, this, &TfrmKalvorCollection::foldBottomPanel);
    connect(m_detailsBottom, &TfrmKalvorCollectionDetailsBottom::goToRecord, this, &TfrmKalvorCollection::GoToRecord);
    // Moving through the list with the keys would read every record passed
    // over; the details follow once the current row settles.
    tmrDetails = new QTimer(this);
    tmrDetails->setSingleShot(true);
    tmrDetails->setInterval(60);
    connect(tmrDetails, &QTimer::timeout, this, &TfrmKalvorCollection::showCurrentDetails);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, tmrDetails, qOverload<>(&QTimer::start));

    acnAdvancedFilter = new QAction(KalvorIcon(QStringLiteral("filter")), QStringLiteral("Advanced Filter"), this);
    acnAdvancedFilter->setObjectName(QStringLiteral("acnAdvancedFilter"));
    acnClearFilter = new QAction(KalvorIcon(QStringLiteral("clear-filter")), QStringLiteral("Clear Filter"), this);
    acnClearFilter->setObjectName(QStringLiteral("acnClearFilter"));
    acnClearFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X));
    acnClearFilter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(acnAdvancedFilter);
    addAction(acnClearFilter);
    connect(acnAdvancedFilter, &QAction::triggered, this, &TfrmKalvorCollection::ToggleAdvancedFilter);
    connect(acnClearFilter, &QAction::triggered, this, &TfrmKalvorCollection::ClearFilter);

    m_quickFilters = new TfrmKalvorCollectionFilters(dataModule);
    labNavRecords = new QLabel(m_quickFilters);
    labNavRecords->setObjectName(QStringLiteral("NavigationText"));
    labNavRecords->setTextFormat(Qt::PlainText);
    labNavRecords->setWordWrap(true);
    m_quickFilters->setTopWidget(labNavRecords);
    FNavBarControl = m_quickFilters;
    connect(m_quickFilters, &TfrmKalvorCollectionFilters::filterChanged, this, [this](bool fromViewByList) {
        m_quickFilters->CopyTicksTo(FFilter);
        m_panel->readInto(FFilter);
        // Ticked values of one view add up to the number of matching records
        // when nothing else filters; then the count query is spared.
        const std::optional<qint64> summed = fromViewByList ? SummedViewByCount(FFilter) : std::nullopt;
        if (summed)
            SetDataSetMain(false, *summed);
        else
            SetDataSetMain(true);
        SetQuickFilterCaption();
    });

    tmrPaging = new QTimer(this);
    tmrPaging->setSingleShot(true);
    tmrPaging->setInterval(PagingDelayMs);
    connect(tmrPaging, &QTimer::timeout, this, &TfrmKalvorCollection::onPagingTimer);

    connect(m_panel, &TfrmKalvorCollectionFilterPanel::searchRequested, this, &TfrmKalvorCollection::ApplySearch);
    connect(m_panel, &TfrmKalvorCollectionFilterPanel::clearRequested, this, &TfrmKalvorCollection::onClearRequested);
    connect(m_panel, &TfrmKalvorCollectionFilterPanel::expandToggleRequested, this, &TfrmKalvorCollection::ToggleAdvancedFilter);
    connect(btnNext, &QToolButton::clicked, this, &TfrmKalvorCollection::showNextWindow);
    connect(btnPrior, &QToolButton::clicked, this, &TfrmKalvorCollection::showPriorWindow);
    connect(m_loader, &CollectionLoader::loaded, this, &TfrmKalvorCollection::onLoaded);
    connect(m_loader, &CollectionLoader::failed, this, &TfrmKalvorCollection::onFailed);

    FWindow = PageWindow{0, Settings().FPageSize};
    m_panel->setWindow(FWindow);
    m_panel->setItemsCount(-1);
    updateCaptions();
}

TfrmKalvorCollection::~TfrmKalvorCollection()
{
    m_loader->waitForIdle();
}

void TfrmKalvorCollection::setListModule(TDMKalvorList *lists)
{
    m_panel->setListModule(lists);
}

QLineEdit *TfrmKalvorCollection::searchBox() const
{
    return m_panel->searchBox();
}

void TfrmKalvorCollection::FormActivate(bool refresh)
{
    const bool otherFile = FLoaded && FDatabaseName != m_dataModule.currentFile();
    if (!refresh && FActivated && !otherFile)
        return;
    // The first time the page comes forward on its own, the lists load in
    // the background; an explicit refresh rebuilds them before the list.
    const bool first = !FActivated && !refresh;
    FActivated = true;
    // A moment later, so the window is painted before the work starts.
    QTimer::singleShot(10, this, [this, first] {
        if (FLoaded && FDatabaseName != m_dataModule.currentFile())
            ClearMainFilter(); // the quick-filter ticks stay and tick again where they still exist
        m_panel->SetStatusFilter();
        if (first) {
            // The list comes first; the quick-filter lists, which read
            // every record, follow on a worker of their own once it is shown.
            SetDataSetMain(true);
            if (m_dataModule.isConnected()) {
                connect(this, &TfrmKalvorCollection::loadFinished, this, [this] {
                    if (m_dataModule.isConnected())
                        m_quickFilters->FillInBackground(m_dataModule.currentFile(), m_dataModule.connectOptions());
                }, Qt::SingleShotConnection);
            }
            return;
        }
        // Another file or changed records: the lists' values and counts
        // follow, keeping what is still there ticked, and the list after them.
        m_quickFilters->SetViewByStatusGrid(true);
        m_quickFilters->RefillViewByInBackground(true, [this](bool) {
            SetDataSetMain(true);
            SetQuickFilterCaption();
        });
    });
}

void TfrmKalvorCollection::SetDataSetMain(bool count, qint64 knownCount)
{
    // Every load reads the whole filter: fields set in the panel without a
    // search of their own take effect here, whatever started the load.
    m_quickFilters->CopyTicksTo(FFilter);
    m_panel->readInto(FFilter);
    FWindow = m_panel->window();
    // A money or quantity text that is no number filters on nothing; the
    // user is told rather than shown a list that silently ignores it.
    labFilterWarning->setText(m_panel->invalidNumbersMessage());
    labFilterWarning->setVisible(!labFilterWarning->text().isEmpty());
    FMainFilterActive = m_panel->UpdateMainFilterState();
    m_panel->SetFilterCaptionColor();
    if (!m_dataModule.isConnected()) {
        tabMain->close();
        tmrDetails->start();
        FRecCount = 0;
        FRecCountView = 0;
        updateCaptions();
        return;
    }
    CollectionLoadRequest request;
    request.filter = FFilter;
    request.sortFields = {Settings().FSortName ? QStringLiteral("NAME_SORT") : QStringLiteral("NAME")};
    request.window = FWindow;
    request.pageSize = Settings().FPageSize;
    if (!count)
        request.knownCount = knownCount >= 0 ? knownCount : FRecCount;
    FRequestedWindow = FWindow;
    FInProgress = true;
    setCursor(Qt::BusyCursor);
    m_loader->load(m_dataModule.currentFile(), m_dataModule.connectOptions(), request);
}

void TfrmKalvorCollection::onLoaded(const CollectionWindow &result)
{
    unsetCursor();
    FInProgress = false;
    FLoaded = true;
    FRecCount = result.recCount;
    FRecCountView = result.recCountView;
    FDatabaseName = m_dataModule.currentFile();
    // A window the user moved to while this load ran is kept for the next one.
    if (m_panel->window() == FRequestedWindow) {
        FWindow = result.window;
        m_panel->setWindow(FWindow);
    } else {
        FWindow = m_panel->window();
    }
    tabMain->setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    tabMain->setComputedFields(MainComputedColumns());
    tabMain->load(result.rows);
    setColumns();
    updateCaptions();
    m_panel->SetFilterCaptionColor();
    // A new window starts on its first record, whose details follow.
    if (tabMain->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, m_grid->horizontalHeader()->logicalIndex(0)));
    tmrDetails->start();
    if (FFocusGridAfterLoad) {
        FFocusGridAfterLoad = false;
        m_grid->setFocus();
    }
    emit loadFinished(true);
    if (FPagingDue) {
        FPagingDue = false;
        tmrPaging->start();
    }
}

qint64 TfrmKalvorCollection::currentRecordId() const
{
    const QModelIndex current = m_grid->currentIndex();
    const int id = tabMain->fieldIndex(QStringLiteral("ID"));
    if (!current.isValid() || id < 0 || current.row() >= tabMain->rowCount())
        return -1;
    const QVariant value = tabMain->value(current.row(), id);
    return value.isNull() ? -1 : value.toLongLong();
}

bool TfrmKalvorCollection::GoToRecord(qint64 id)
{
    const int idField = tabMain->fieldIndex(QStringLiteral("ID"));
    if (idField < 0)
        return false;
    for (int row = 0; row < tabMain->rowCount(); ++row) {
        if (tabMain->value(row, idField).toLongLong() == id) {
            const QModelIndex index = m_model->index(row, m_grid->horizontalHeader()->logicalIndex(0));
            m_grid->setCurrentIndex(index);
            m_grid->scrollTo(index);
            return true;
        }
    }
    return false;
}

void TfrmKalvorCollection::showCurrentDetails()
{
    const qint64 id = m_dataModule.isConnected() ? currentRecordId() : -1;
    if (id < 0) {
        m_detailsRight->clear();
        m_detailsBottom->clear();
        return;
    }
    m_detailsRight->showRecord(m_dataModule.ADConnection1, id);
    m_detailsBottom->showRecord(m_dataModule.ADConnection1, id);
}

void TfrmKalvorCollection::foldBottomPanel(bool folded)
{
    QList<int> sizes = m_vSplitter->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes[0] + sizes[1];
    if (folded)
        m_bottomOpenHeight = qMax(sizes[1], 120);
    const int bottom = folded ? m_detailsBottom->height() : m_bottomOpenHeight;
    m_vSplitter->setSizes({total - bottom, bottom});
}

void TfrmKalvorCollection::onFailed(const QString &message)
{
    unsetCursor();
    FInProgress = false;
    FFocusGridAfterLoad = false;
    // A refused query is said so; the list is not shown as empty.
    labRecords->setText(QStringLiteral("Error at Opening Data. ") + message.section(QLatin1Char('\n'), 0, 0));
    labRecords->setToolTip(message);
    emit loadFinished(false);
    if (FPagingDue) {
        FPagingDue = false;
        tmrPaging->start();
    }
}

void TfrmKalvorCollection::setColumns()
{
    for (int c = 0; c < tabMain->fieldCount(); ++c)
        m_grid->setColumnHidden(c, true);
    int position = 0;
    for (const auto &column : ListColumns()) {
        const int index = tabMain->fieldIndex(QLatin1String(column.first));
        if (index < 0)
            continue;
        m_model->setCaption(QLatin1String(column.first), QLatin1String(column.second));
        m_grid->setColumnHidden(index, false);
        const int visual = m_grid->horizontalHeader()->visualIndex(index);
        m_grid->horizontalHeader()->moveSection(visual, position++);
    }
    const QList<QPair<const char *, int>> widths{{"INDEX_AUTO_SHOW", 80}, {"NAME", 260}, {"COU_NAME", 150}, {"SERIES", 130},
                                                 {"ISSUED_YEAR", 60},     {"DENOMINATION", 110}, {"CURRENCY", 110}};
    for (const auto &w : widths) {
        const int index = tabMain->fieldIndex(QLatin1String(w.first));
        if (index >= 0)
            m_grid->setColumnWidth(index, w.second);
    }
}

void TfrmKalvorCollection::updateCaptions()
{
    const bool open = m_dataModule.isConnected() && FLoaded;
    const int inWindow = RecCountInWindow(FWindow, FRecCount);
    labRecords->setText(open ? ShowingRecordsCaption(FRecCount, inWindow) : QString());
    labRecords->setToolTip(QString());
    m_panel->setItemsCount(open ? FRecCount : -1);
    btnPrior->setEnabled(FWindow.from > 0);
    btnNext->setEnabled(FWindow.to < FRecCount);
    labNavRecords->setText(m_dataModule.isConnected()
                               ? QStringLiteral("%1\n%2").arg(m_dataModule.FDatabaseName, ShowingRecordsCaption(FRecCount, inWindow))
                               : QStringLiteral("No collection is open."));
}

void TfrmKalvorCollection::showNextWindow()
{
    // The spin boxes may have been typed into: page from what they show.
    FWindow = m_panel->window();
    const PageWindow next = NextWindow(FWindow, FRecCount, Settings().FPageSize);
    if (next == FWindow)
        return;
    FWindow = next;
    m_panel->setWindow(FWindow);
    tmrPaging->start();
}

void TfrmKalvorCollection::showPriorWindow()
{
    FWindow = m_panel->window();
    const PageWindow prior = PriorWindow(FWindow, FRecCount, Settings().FPageSize);
    if (prior == FWindow)
        return;
    FWindow = prior;
    m_panel->setWindow(FWindow);
    tmrPaging->start();
}

void TfrmKalvorCollection::onPagingTimer()
{
    if (FInProgress) {
        // Taken up when the running load ends.
        FPagingDue = true;
        return;
    }
    FFocusGridAfterLoad = true;
    SetDataSetMain(false);
}

void TfrmKalvorCollection::reloadWithCount()
{
    SetDataSetMain(true);
    SetQuickFilterCaption();
}

void TfrmKalvorCollection::ApplySearch(bool fromEnter)
{
    FFilterString = m_panel->searchText();
    reloadWithCount();
    if (fromEnter)
        m_grid->setFocus();
}

void TfrmKalvorCollection::onClearRequested()
{
    if (FMainFilterActive) {
        ClearMainFilter();
        reloadWithCount();
        return;
    }
    ClearMainFilter();
    m_panel->searchBox()->setFocus();
}

void TfrmKalvorCollection::ClearMainFilter()
{
    FFilterString.clear();
    m_panel->ClearMainFilter();
    FWindow = PageWindow{0, Settings().FPageSize};
    m_panel->setWindow(FWindow);
    labFilterWarning->clear();
    labFilterWarning->hide();
    FMainFilterActive = m_panel->mainFilterActive();
    m_panel->SetFilterCaptionColor();
}

void TfrmKalvorCollection::ClearFilter()
{
    if (!FMainFilterActive && !FQuickFilterActive) {
        ClearMainFilter();
        return;
    }
    const bool quick = FQuickFilterActive;
    ClearMainFilter();
    if (quick)
        m_quickFilters->ResetQuickFilter();
    SetDataSetMain(true);
    SetQuickFilterCaption();
}

void TfrmKalvorCollection::ToggleAdvancedFilter()
{
    m_panel->setExpanded(!m_panel->isExpanded());
    m_panel->searchBox()->setFocus();
}

void TfrmKalvorCollection::OpenAdvancedFilter()
{
    if (!m_panel->isExpanded())
        acnAdvancedFilter->trigger();
    m_panel->searchBox()->setFocus();
}

void TfrmKalvorCollection::SetQuickFilterCaption()
{
    const QString caption = m_quickFilters->QuickFilterCaption();
    FQuickFilterActive = !caption.isEmpty();
    // The hint names the view-by part alone: the one that can grow long.
    const QString viewByPart = m_quickFilters->viewByBox()->currentText() + QStringLiteral(": ");
    const qsizetype at = m_quickFilters->viewByTicks().isEmpty() ? -1 : caption.lastIndexOf(viewByPart);
    m_panel->setQuickFilterCaption(caption, at >= 0 ? caption.mid(at) : QString());
}
