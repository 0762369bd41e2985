#include "collection/FormKalvorCollection.h"

#include "app/KalvorIcons.h"
#include "collection/CollectionLoader.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetTableModel.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
    layout->setContentsMargins(8, 8, 8, 4);
    layout->setSpacing(6);

    auto *searchRow = new QHBoxLayout;
    auto *searchIcon = new QLabel(this);
    searchIcon->setPixmap(KalvorIcon(QStringLiteral("search")).pixmap(20, 20));
    searchRow->addWidget(searchIcon);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("Search"));
    edtSearch->setClearButtonEnabled(true);
    edtSearch->setMaximumWidth(360);
    searchRow->addWidget(edtSearch);
    searchRow->addStretch();
    layout->addLayout(searchRow);

    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);

    auto *pagingRow = new QHBoxLayout;
    labRecords = new QLabel(this);
    pagingRow->addWidget(labRecords);
    pagingRow->addStretch();
    btnPrior = new QToolButton(this);
    btnPrior->setText(QStringLiteral("\u25C0 Prior"));
    btnPrior->setAutoRaise(true);
    pagingRow->addWidget(btnPrior);
    labWindow = new QLabel(this);
    pagingRow->addWidget(labWindow);
    btnNext = new QToolButton(this);
    btnNext->setText(QStringLiteral("Next \u25B6"));
    btnNext->setAutoRaise(true);
    pagingRow->addWidget(btnNext);
    layout->addLayout(pagingRow);

    m_quickFilters = new TfrmKalvorCollectionFilters(dataModule);
    labNavRecords = new QLabel(m_quickFilters);
    labNavRecords->setObjectName(QStringLiteral("NavigationText"));
    labNavRecords->setWordWrap(true);
    m_quickFilters->setTopWidget(labNavRecords);
    FNavBarControl = m_quickFilters;
    connect(m_quickFilters, &TfrmKalvorCollectionFilters::filterChanged, this, [this](bool fromViewByList) {
        m_quickFilters->CopyTicksTo(FFilter);
        FWindow = PageWindow{0, Settings().FPageSize};
        // Ticked values of one view add up to the number of matching records
        // when nothing else filters; then the count query is spared.
        const std::optional<qint64> summed = fromViewByList ? SummedViewByCount(FFilter) : std::nullopt;
        if (summed)
            FRecCount = *summed;
        SetDataSetMain(!summed);
    });

    // The search waits for a pause in typing before it loads.
    tmrSearch = new QTimer(this);
    tmrSearch->setSingleShot(true);
    tmrSearch->setInterval(500);
    connect(edtSearch, &QLineEdit::textChanged, tmrSearch, qOverload<>(&QTimer::start));
    connect(tmrSearch, &QTimer::timeout, this, [this] {
        FFilter.searchText = edtSearch->text().trimmed();
        FWindow = PageWindow{0, Settings().FPageSize};
        SetDataSetMain(true);
    });
    connect(btnNext, &QToolButton::clicked, this, &TfrmKalvorCollection::showNextWindow);
    connect(btnPrior, &QToolButton::clicked, this, &TfrmKalvorCollection::showPriorWindow);
    connect(m_loader, &CollectionLoader::loaded, this, &TfrmKalvorCollection::onLoaded);
    connect(m_loader, &CollectionLoader::failed, this, &TfrmKalvorCollection::onFailed);
    FWindow = PageWindow{0, Settings().FPageSize};
    updateCaptions();
}

TfrmKalvorCollection::~TfrmKalvorCollection()
{
    m_loader->waitForIdle();
}

void TfrmKalvorCollection::FormActivate(bool refresh)
{
    if (!refresh && FActivated)
        return;
    // The first time the page comes forward on its own, the lists load in
    // the background; an explicit refresh rebuilds them before the list.
    const bool first = !FActivated && !refresh;
    FActivated = true;
    // A moment later, so the window is painted before the work starts.
    QTimer::singleShot(10, this, [this, first] {
        FWindow = PageWindow{0, Settings().FPageSize};
        if (first) {
            // Nothing is ticked yet: the list and the quick-filter lists load
            // on workers of their own.
            // The list comes first; the quick-filter lists, which read
            // every record, follow once it is shown.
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
        m_quickFilters->SetDataSetFilteredBy(true);
        m_quickFilters->CopyTicksTo(FFilter);
        SetDataSetMain(true);
    });
}

void TfrmKalvorCollection::SetDataSetMain(bool recount)
{
    if (!m_dataModule.isConnected()) {
        tabMain->close();
        FRecCount = 0;
        updateCaptions();
        return;
    }
    CollectionLoadRequest request;
    request.filter = FFilter;
    request.sortFields = {Settings().FSortName ? QStringLiteral("NAME_SORT") : QStringLiteral("NAME")};
    request.window = FWindow;
    request.pageSize = Settings().FPageSize;
    if (!recount)
        request.knownCount = FRecCount;
    setCursor(Qt::BusyCursor);
    m_loader->load(m_dataModule.currentFile(), m_dataModule.connectOptions(), request);
}

void TfrmKalvorCollection::onLoaded(const CollectionWindow &result)
{
    unsetCursor();
    FLoaded = true;
    FRecCount = result.recCount;
    FWindow = result.window;
    tabMain->setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    tabMain->setComputedFields(MainComputedColumns());
    tabMain->load(result.rows);
    setColumns();
    updateCaptions();
    emit loadFinished(true);
}

void TfrmKalvorCollection::onFailed(const QString &message)
{
    unsetCursor();
    // A refused query is said so; the list is not shown as empty.
    labRecords->setText(QStringLiteral("Error at Opening Data. ") + message.section(QLatin1Char('\n'), 0, 0));
    labRecords->setToolTip(message);
    emit loadFinished(false);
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
    const int inWindow = RecCountInWindow(FWindow, FRecCount);
    labRecords->setText(ShowingRecordsCaption(FRecCount, inWindow));
    labRecords->setToolTip(QString());
    labWindow->setText(FRecCount > 0 ? QStringLiteral("%1 - %2 %3").arg(FWindow.from + 1).arg(FWindow.from + inWindow).arg(ItemsCountCaption(FRecCount))
                                     : QString());
    btnPrior->setEnabled(FWindow.from > 0);
    btnNext->setEnabled(FWindow.to < FRecCount);
    labNavRecords->setText(m_dataModule.isConnected()
                               ? QStringLiteral("%1\n%2").arg(m_dataModule.FDatabaseName, ShowingRecordsCaption(FRecCount, inWindow))
                               : QStringLiteral("No collection is open."));
}

void TfrmKalvorCollection::showNextWindow()
{
    const PageWindow next = NextWindow(FWindow, FRecCount, Settings().FPageSize);
    if (next == FWindow)
        return;
    FWindow = next;
    SetDataSetMain(false);
}

void TfrmKalvorCollection::showPriorWindow()
{
    const PageWindow prior = PriorWindow(FWindow, FRecCount, Settings().FPageSize);
    if (prior == FWindow)
        return;
    FWindow = prior;
    SetDataSetMain(false);
}

void TfrmKalvorCollection::ClearMainFilter()
{
    // The quick filters are not part of the filter panel and stay ticked.
    CollectionFilterState cleared;
    cleared.statusTicks = FFilter.statusTicks;
    cleared.viewBy = FFilter.viewBy;
    cleared.viewByTicks = FFilter.viewByTicks;
    FFilter = cleared;
    {
        const QSignalBlocker blocker(edtSearch);
        edtSearch->clear();
    }
    FWindow = PageWindow{0, Settings().FPageSize};
    SetDataSetMain(true);
}
