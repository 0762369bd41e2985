#include "collection/FormKalvorCollection.h"

#include "app/KalvorIcons.h"
#include "collection/CollectionGridEditors.h"
#include "collection/CollectionGridModel.h"
#include "collection/CollectionLoader.h"
#include "collection/CollectionMoneyPage.h"
#include "collection/CollectionSearchIndex.h"
#include "collection/CollectionPictureCache.h"
#include "collection/CollectionPrintView.h"
#include "collection/CollectionQuantitiesPanel.h"
#include "collection/CollectionSave.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/FormKalvorCollectionAddSingle.h"
#include "editing/MultiRecordEditing.h"
#include "editing/FormKalvorDlgPicture.h"
#include "editing/QuantityEditing.h"
#include "editing/RecordEditing.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetSort.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/firebird/FbTransaction.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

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
    , m_loader(new CollectionLoader(this))
    , m_searchIndex(new CollectionSearchIndexer(this))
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
    m_pictures = new CollectionPictureCache(this);
    m_grid = new TfrmKalvorCollectionGrid(gridArea);
    m_grid->setObjectName(QStringLiteral("dbgList"));
    m_grid->setDataSet(tabMain);
    m_grid->setPictureSource(m_pictures);
    m_grid->SetCustomFieldName(CustomFieldNamesOf(Settings()));
    // The view options and layouts of the last run.
    FPageSettings.load(Settings().FIniGeneralUserSettings);
    m_grid->MngPageSettings(1, FPageSettings);
    m_grid->MngGridLayouts(1);
    gridLayout->addWidget(m_grid, 1);
    setupFilterBuilderBar(gridArea);
    gridLayout->addWidget(panFilterBuilder);

    auto *pagingRow = new QHBoxLayout;
    pagingRow->setContentsMargins(2, 0, 2, 0);
    labRecords = new QLabel(gridArea);
    labRecords->setTextFormat(Qt::PlainText);
    pagingRow->addWidget(labRecords);
    // Offered once every loaded row is selected and more records match.
    labSelectAllMatching = new QLabel(gridArea);
    labSelectAllMatching->setObjectName(QStringLiteral("labSelectAllMatching"));
    labSelectAllMatching->setTextFormat(Qt::RichText);
    labSelectAllMatching->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    labSelectAllMatching->hide();
    connect(labSelectAllMatching, &QLabel::linkActivated, this,
            [this](const QString &link) { SelectAllMatching(link == QLatin1String("all")); });
    pagingRow->addSpacing(8);
    pagingRow->addWidget(labSelectAllMatching);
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
    connect(m_detailsRight, &TfrmKalvorCollectionDetailsRight::debugPositionRequested, this, &TfrmKalvorCollection::DebugWindowPosition);
    connect(m_detailsRight, &TfrmKalvorCollectionDetailsRight::debugExportRequested, this, [this] {
        DatabaseUi *ui = m_dataModule.ui();
        const QString folder = ui ? ui->chooseFolder(Settings().FUserExportsPath) : QString();
        if (!folder.isEmpty())
            ExportSampleData(folder);
    });
    panRightDetail->layout()->addWidget(m_detailsRight);
    m_detailsBottom = new TfrmKalvorCollectionDetailsBottom(panBottomDetail);
    panBottomDetail->layout()->addWidget(m_detailsBottom);
    setupQuantities();
    m_hSplitter->setCollapsible(1, false);
    m_vSplitter->setCollapsible(1, false);
    connect(m_detailsBottom, &TfrmKalvorCollectionDetailsBottom::foldedChanged, this, &TfrmKalvorCollection::foldBottomPanel);
    connect(m_detailsBottom, &TfrmKalvorCollectionDetailsBottom::goToRecord, this, &TfrmKalvorCollection::GotoLinkedBanknote);
    connect(m_detailsBottom, &TfrmKalvorCollectionDetailsBottom::moneyGroupingChanged, this, [this] { RefrestDataSetFilteredBy(true); });
    // Both sides of a record large: from the right panel's pictures (titled
    // with NAME_YEAR) and from a card of the same series (with its NAME).
    const auto openPictures = [this](qint64 id, const QString &title) {
        TfrmKalvorDlgPictureDouble::OpenRecord(m_dataModule, id, title, this);
    };
    connect(m_detailsRight, &TfrmKalvorCollectionDetailsRight::picturesClicked, this,
            [this, openPictures](qint64 id) { openPictures(id, m_detailsRight->nameYear()); });
    connect(m_detailsBottom, &TfrmKalvorCollectionDetailsBottom::linkedCardActivated, this, openPictures);
    connect(m_detailsRight, &TfrmKalvorCollectionDetailsRight::rowDoubleClicked, this, &TfrmKalvorCollection::EditDetailsRow);
    connect(m_detailsRight, &TfrmKalvorCollectionDetailsRight::editKeywordsRequested, this, &TfrmKalvorCollection::EditKeywords);
    setupStatusPanel();
    panRightDetail->setVisible(FPageSettings.details);
    if (!FPageSettings.detailsBottom)
        QTimer::singleShot(0, this, [this] { m_detailsBottom->setFolded(true); });
    // Moving through the list with the keys would read every record passed
    // over; the details follow once the current row settles.
    tmrDetails = new QTimer(this);
    tmrDetails->setSingleShot(true);
    tmrDetails->setInterval(100);
    connect(tmrDetails, &QTimer::timeout, this, &TfrmKalvorCollection::showCurrentDetails);
    connect(m_grid, &TfrmKalvorCollectionGrid::currentRowChanged, tmrDetails, qOverload<>(&QTimer::start));
    connect(m_grid, &TfrmKalvorCollectionGrid::currentRowChanged, this, &TfrmKalvorCollection::currentRecordChanged);
    m_grid->setStatusEdit(Settings().FMainDataStatusEdit);
    connect(m_grid, &TfrmKalvorCollectionGrid::doubleClicked, this, &TfrmKalvorCollection::onGridDoubleClicked);
    connect(m_grid, &TfrmKalvorCollectionGrid::selectionChanged, this, &TfrmKalvorCollection::updateCaptions);
    tmrExecuteExternalCall = new QTimer(this);
    tmrExecuteExternalCall->setSingleShot(true);
    tmrExecuteExternalCall->setInterval(1);
    connect(tmrExecuteExternalCall, &QTimer::timeout, this, &TfrmKalvorCollection::ExecuteExternalCall);
    // Grid edit mode ends, and what was typed is saved, when another record
    // is chosen or the focus leaves the grid.
    connect(m_grid, &TfrmKalvorCollectionGrid::currentRowChanged, this, [this] {
        if (FMainGridEdit && !FKeptRefusedEdits)
            SaveMainDataSet();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!FMainGridEdit || FKeptRefusedEdits || !now || m_grid->isAncestorOf(now) || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget() || (m_editDelegate && m_editDelegate->editorDialogOpen()))
            return;
        SaveMainDataSet();
    });
    connect(tabMain, &CachedDataSet::valueChanged, this, [this] { FKeptRefusedEdits = false; });
    // A status icon changed a record: the status lists and their counts
    // follow, and the details show the new ticks.
    connect(m_grid, &TfrmKalvorCollectionGrid::statusesChanged, this, [this] {
        m_panel->SetStatusFilter();
        if (!m_quickFilters->SetViewByStatusGrid(true))
            reloadWithCount();
        tmrDetails->start();
    });

    acnAdvancedFilter = new QAction(KalvorIcon(QStringLiteral("filter")), QStringLiteral("Advanced Filter"), this);
    acnAdvancedFilter->setObjectName(QStringLiteral("acnAdvancedFilter"));
    acnClearFilter = new QAction(KalvorIcon(QStringLiteral("clear-filter")), QStringLiteral("Clear Filter"), this);
    acnClearFilter->setObjectName(QStringLiteral("acnClearFilter"));
    acnClearFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X));
    acnClearFilter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    acnFilterBuilder = new QAction(KalvorIcon(QStringLiteral("filter")), QStringLiteral("Filter Builder"), this);
    acnFilterBuilder->setObjectName(QStringLiteral("acnFilterBuilder"));
    acnAdvancedSort = new QAction(KalvorIcon(QStringLiteral("sort")), QStringLiteral("Advanced Sort"), this);
    acnAdvancedSort->setObjectName(QStringLiteral("acnAdvancedSort"));
    addAction(acnAdvancedFilter);
    addAction(acnClearFilter);
    addAction(acnFilterBuilder);
    addAction(acnAdvancedSort);
    connect(acnFilterBuilder, &QAction::triggered, this, &TfrmKalvorCollection::FilterBuilder);
    connect(acnAdvancedSort, &QAction::triggered, this, &TfrmKalvorCollection::AdvancedSort);
    connect(m_grid, &TfrmKalvorCollectionGrid::headerClicked, this, &TfrmKalvorCollection::SortByColumn);
    MarkSortColumns();

    connect(acnAdvancedFilter, &QAction::triggered, this, &TfrmKalvorCollection::ToggleAdvancedFilter);
    connect(acnClearFilter, &QAction::triggered, this, &TfrmKalvorCollection::ClearFilter);

    m_quickFilters = new TfrmKalvorCollectionFilters(dataModule);
    // The navigation pane may hold (and delete) the quick filters.
    connect(m_quickFilters, &QObject::destroyed, this, [this] { m_quickFilters = nullptr; });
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
    // Every connect may be another file, or the same path after a restore.
    connect(&m_dataModule, &TDMKalvor::connected, m_searchIndex, &CollectionSearchIndexer::reset);
    // The picture reader keeps an attachment of its own: a file let go of is
    // let go of here too.
    connect(&m_dataModule, &TDMKalvor::disconnected, this, [this] {
        m_pictures->setDatabase(QString(), FbConnectOptions());
        m_pictures->setProperty("generation", QVariant());
    });
    connect(m_quickFilters, &TfrmKalvorCollectionFilters::filled, this, &TfrmKalvorCollection::readSearchIndexOnce);
    connect(m_quickFilters, &TfrmKalvorCollectionFilters::viewByCountsDue, this, [this] {
        connect(this, &TfrmKalvorCollection::loadFinished, this, [this] {
            m_quickFilters->RefillViewByInBackground(true, [this](bool) { SetQuickFilterCaption(); });
        }, Qt::SingleShotConnection);
    });
    if (Settings().FIsDebugged)
        m_quickFilters->setDebugLog([this](const QString &line) { debugLine(line); });

    FWindow = PageWindow{0, Settings().FPageSize};
    m_panel->setWindow(FWindow);
    m_panel->setItemsCount(-1);
    updateCaptions();
}

TfrmKalvorCollection::~TfrmKalvorCollection()
{
    m_loader->waitForIdle();
    // The view options, layouts and panels as the user left them.
    m_grid->MngPageSettings(0, FPageSettings);
    FPageSettings.details = !panRightDetail->isHidden();
    FPageSettings.detailsBottom = !m_detailsBottom->isFolded();
    storeQuantitySettings();
    FPageSettings.save(Settings().FIniGeneralUserSettings);
    m_grid->MngGridLayouts(0);
    // The quick filters go with the page (they have no parent without a
    // main window): a background read they started must not report to a
    // page that is gone.
    delete m_quickFilters;
}

void TfrmKalvorCollection::setListModule(TDMKalvorList *lists)
{
    m_panel->setListModule(lists);
    // The cell editors of grid edit mode offer the values of these lists.
    TDMKalvorList *editorLists = m_panel->listModule();
    auto *editors = new CollectionGridEditDelegate(
        m_dataModule, *editorLists, [grid = m_grid](int column) { return grid->model()->fieldOf(column); }, m_grid);
    m_grid->setEditDelegate(editors);
    connect(editors, &CollectionGridEditDelegate::countryListClosed, this, [this](bool renamed) {
        if (!renamed)
            return;
        FGridCountriesRenamed = true;
        // The edit may have ended while the list was open.
        if (!FMainGridEdit)
            QTimer::singleShot(0, this, &TfrmKalvorCollection::followCountryRenames);
    });
    delete m_editDelegate;
    m_editDelegate = editors;
    // The purchases and sales below the list write with the same lists.
    m_detailsBottom->setMoneyContext(m_dataModule, *editorLists, [this] { return int(m_quickFilters->viewBy()); });
    m_detailsBottom->quantitiesPanel()->setServices(m_dataModule.ui(), editorLists, &m_dataModule);
}

void TfrmKalvorCollection::onGridDoubleClicked(int row, const QString &field)
{
    GridDoubleClickInput input;
    input.field = field;
    input.onRecord = row >= 0;
    input.statusEdit = Settings().FMainDataStatusEdit;
    input.dblClickTableEdit = Settings().FMainDataSetDblClickTableEdit;
    switch (GridDoubleClickAction(input)) {
    case GridDoubleClick::GridEditMode: {
        if (!m_editDelegate)
            setListModule(nullptr);
        FMainGridEdit = true;
        m_grid->setGridEditMode(true);
        QAbstractItemView *view = m_grid->activeViewWidget();
        const int column = m_grid->model()->columnOf(field);
        if (row >= 0 && column >= 0 && (m_grid->model()->flags(m_grid->model()->index(row, column)) & Qt::ItemIsEditable))
            view->edit(m_grid->model()->index(row, column));
        break;
    }
    case GridDoubleClick::RecordEditor:
        OpenRecordEditor(EditorMode::Edit);
        break;
    case GridDoubleClick::Nothing:
        break;
    }
}

bool TfrmKalvorCollection::AllowClose()
{
    if (FDetailsEdit)
        return SaveDetailsEdit(true);
    if (!FMainGridEdit && !tabMain->hasPendingChanges())
        return true;
    return SaveMainDataSet();
}

bool TfrmKalvorCollection::SaveMainDataSet()
{
    if (FSaving)
        return true;
    FSaving = true;
    bool keepEditing = false;
    const auto done = qScopeGuard([this, &keepEditing] {
        FMainGridEdit = keepEditing;
        m_grid->setGridEditMode(keepEditing);
        FSaving = false;
        // A rename made from a Country cell is followed once the grid's
        // rows are written, after whatever called for the save.
        if (FGridCountriesRenamed && !keepEditing)
            QTimer::singleShot(0, this, &TfrmKalvorCollection::followCountryRenames);
    });
    m_grid->setGridEditMode(false); // an open editor hands over what was typed
    if (FDetailsEdit)
        return SaveDetailsEdit(true);
    if (!tabMain->hasPendingChanges())
        return true;
    QString message;
    if (writeEditedRows(&message) != RowWrite::Refused) {
        FKeptRefusedEdits = false;
        return true;
    }
    // Nothing was written and every edit is still in the rows. They are
    // dropped only when the user says so; otherwise the list stays in edit
    // mode with them, for the user to correct.
    DatabaseUi *ui = m_dataModule.ui();
    if (ui && !ui->confirm(message + QStringLiteral("\n\nDiscard the changes made in the list?"))) {
        FKeptRefusedEdits = true;
        keepEditing = true;
        return false;
    }
    tabMain->cancelUpdates();
    FKeptRefusedEdits = false;
    return true;
}

TfrmKalvorCollection::RowWrite TfrmKalvorCollection::writeEditedRows(QString *message)
{
    if (!tabMain->hasPendingChanges())
        return RowWrite::Nothing;
    // The rows belong to the file they were read from: once another file is
    // open they can no longer be written (the main window posts them before
    // it lets a file go, so this is a last guard, not a way of working).
    if (FLoadedGeneration != m_dataModule.connectionGeneration() || !m_dataModule.isConnected()) {
        tabMain->cancelUpdates();
        return RowWrite::Nothing;
    }
    QSet<QString> changedColumns;
    RowPostRules rules;
    rules.now = QDateTime::currentDateTime();
    rules.countryName = [this](const QVariant &id) {
        TDMKalvorList *lists = m_panel->listModule();
        if (!lists)
            return QString();
        lists->EnsureOpen(lists->tabCountry);
        const int row = lists->tabCountry.findRow(id);
        return row < 0 ? QString() : lists->tabCountry.value(row, QStringLiteral("NAME")).toString();
    };
    for (int row = 0; row < tabMain->rowCount(); ++row) {
        const EditedRowChanges changes = PreparePostedRow(*tabMain, row, rules);
        for (const QString &c : changes.columns)
            changedColumns.insert(c);
    }
    if (changedColumns.isEmpty()) {
        tabMain->cancelUpdates();
        return RowWrite::Nothing;
    }
    QStringList errors;
    if (!tabMain->applyUpdates(&errors)) {
        // Nothing was written; every edit is still in the rows.
        if (message)
            *message = QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollection, DataSet: tabCollectionList\n") +
                       errors.join(QLatin1Char('\n'));
        return RowWrite::Refused;
    }
    tabMain->commitUpdates();
    reloadListsOfColumns(QStringList(changedColumns.begin(), changedColumns.end()));
    // The series cards show what was just written.
    m_detailsBottom->refresh();
    tmrDetails->start();
    return RowWrite::Written;
}

void TfrmKalvorCollection::reloadListsOfColumns(const QStringList &columns)
{
    // The lists that offer the changed columns' values, and the view-by list
    // when it shows one of them.
    if (TDMKalvorList *lists = m_panel->listModule()) {
        if (columns.contains(QStringLiteral("COU_ID"))) {
            lists->SetDataSetCountry(true);
            lists->SetDataSetCountryInColl(lists->tabCountryInColl.isOpen());
        }
        // A value list of a changed column is let go of: whoever shows it
        // next reads it again (each is a scan of every record, too slow to
        // run on every save of a large collection).
        const std::pair<const char *, CachedDataSet *> valueLists[] = {
            {"SERIES", &lists->tabSeries}, {"DENOMINATION", &lists->tabDenomination}, {"CURRENCY", &lists->tabCurrency},
            {"SIZE", &lists->tabSize},     {"SHAPE", &lists->tabShape},               {"GROUP_NAME", &lists->tabGroup},
            {"CUSTOM3", &lists->tabCustom3}};
        for (const auto &[column, list] : valueLists) {
            if (columns.contains(QLatin1String(column)) && list->isOpen())
                list->close();
        }
    }
    if (ViewByTouched(int(m_quickFilters->viewBy()), columns))
        RefrestDataSetFilteredBy(true);
}

TfrmKalvorCollectionAddSingle *TfrmKalvorCollection::recordEditor()
{
    if (!m_editor) {
        if (!m_panel->listModule())
            setListModule(nullptr);
        m_editor = new TfrmKalvorCollectionAddSingle(m_dataModule, *m_panel->listModule(), this);
    }
    return m_editor;
}

void TfrmKalvorCollection::OpenRecordEditor(EditorMode mode)
{
    // What was typed in the grid is posted first.
    if (!AllowClose() || !m_dataModule.isConnected() || !tabMain->isOpen() || FInProgress)
        return;
    const int current = m_grid->currentRow();
    if (mode != EditorMode::Add && current < 0)
        return;
    const int sourceId = mode == EditorMode::Clone ? int(currentRecordId()) : 0;
    const auto insertRow = [this]() -> int {
        const int row = tabMain->appendRow();
        const QVariant id = tabMain->value(row, QStringLiteral("ID"));
        InitNewRecordRow(*tabMain, row, QDate::currentDate());
        // Records added by hand always start with the defaults; the catalogue
        // import passes its own mark when it inserts through the list.
        const QStringList notices = ApplyDefaultValues(*tabMain, tabMain->findRow(id), false, m_dataModule, FDefaultValueNotices);
        if (!notices.isEmpty()) {
            // Said once the editor is up, over it, not under the hour-glass.
            QTimer::singleShot(0, this, [this, notices] {
                if (DatabaseUi *ui = m_dataModule.ui())
                    ui->showMessage(DatabaseUi::MessageKind::Warning, notices.join(QStringLiteral("\n\n")));
            });
        }
        return tabMain->findRow(id);
    };
    TfrmKalvorCollectionAddSingle::ListHost host;
    host.insertRow = insertRow;
    host.setCurrentRow = [this](int row) { m_grid->setCurrentRow(row); };

    TfrmKalvorCollectionAddSingle *editor = recordEditor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int row = current;
    try {
        if (mode != EditorMode::Edit) {
            row = insertRow();
            m_grid->setCurrentRow(row);
        }
    } catch (const KalvorError &e) {
        QApplication::restoreOverrideCursor();
        if (DatabaseUi *ui = m_dataModule.ui())
            ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
        return;
    }
    editor->SetValuesDefault();
    editor->setDataSet(tabMain, host, row);
    editor->FiViewBy = int(m_quickFilters->viewBy());
    editor->FClone = mode == EditorMode::Clone;
    editor->FSourceID = mode == EditorMode::Clone ? QString::number(sourceId) : QString();
    copyQuantityStatusBox(editor);
    editor->prepare();
    QApplication::restoreOverrideCursor();
    editor->exec();

    // What the editor changed reaches the counts, the lists and the details.
    const int delta = editor->FInsertedCount - editor->FDeletedCount;
    if (delta != 0) {
        FRecCount = qMax<qint64>(0, FRecCount + delta);
        FRecCountView = qMax(0, FRecCountView + delta);
        updateCaptions();
    }
    if (editor->FCountriesRenamed)
        CountriesRenamed(); // reads the view-by list again too
    else if (editor->FChanged)
        RefrestDataSetFilteredBy(true);
    if (editor->FFinalStatusChanged) {
        m_panel->SetStatusFilter();
        if (!m_quickFilters->SetViewByStatusGrid(true))
            reloadWithCount();
    }
    // Only the records whose pictures were written are read again; the
    // series cards show pictures too.
    m_pictures->forget(editor->FPictureChangedIds);
    // The cards of the series show names and numbers the editor may have
    // changed: they are read again, not kept for the same series.
    m_detailsBottom->refresh();
    tmrDetails->start();
}

void TfrmKalvorCollection::DeleteSelectedRecords()
{
    if (!AllowClose() || !tabMain->isOpen() || m_grid->currentRow() < 0 || FInProgress)
        return;
    QList<int> rows = m_grid->selectedRows();
    if (rows.size() < 2)
        rows = {m_grid->currentRow()};
    DatabaseUi *ui = m_dataModule.ui();
    if (Settings().FConformationDelete) {
        const QString question = rows.size() > 1
                                     ? QStringLiteral("Are you sure that you want to delete all selected (%1) records ?").arg(rows.size())
                                     : QStringLiteral("Are you sure that you want to delete the selected record?");
        if (!ui || !ui->confirm(question))
            return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const qint64 keep = currentRecordId();
    QStringList errors;
    const int deleted = DeleteRecords(*tabMain, rows, &errors);
    QApplication::restoreOverrideCursor();
    if (deleted < 0) {
        if (ui)
            ui->showMessage(DatabaseUi::MessageKind::Error,
                            QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollection\n") + errors.join(QLatin1Char('\n')));
        GoToRecord(keep);
        return;
    }
    FRecCount = qMax<qint64>(0, FRecCount - deleted);
    FRecCountView = qMax(0, FRecCountView - deleted);
    updateCaptions();
    RefrestDataSetFilteredBy(true);
    tmrDetails->start();
}

void TfrmKalvorCollection::AddMoneyRowToSelected(MoneyKind kind)
{
    if (!AllowClose() || !m_dataModule.isConnected() || !tabMain->isOpen() || m_grid->currentRow() < 0 || FInProgress)
        return;
    if (!m_detailsBottom->moneyPage(kind))
        setListModule(nullptr);
    CollectionMoneyPage *page = m_detailsBottom->moneyPage(kind);
    QList<qint64> ids;
    const QList<int> rows = m_grid->selectedRows();
    if (rows.size() >= 2) {
        for (int row : rows)
            ids.append(tabMain->value(row, QStringLiteral("ID")).toLongLong());
    }
    page->setRecord(currentRecordId());
    page->AddToRecords(ids);
    tmrDetails->start();
}

void TfrmKalvorCollection::RefrestDataSetFilteredBy(bool keepChecks)
{
    m_quickFilters->RefillViewByInBackground(keepChecks, [this](bool found) {
        if (!found)
            SetDataSetMain(true);
        SetQuickFilterCaption();
    });
}

QLineEdit *TfrmKalvorCollection::searchBox() const
{
    return m_panel->searchBox();
}

void TfrmKalvorCollection::SettingsChanged(const SettingsChange &change)
{
    if (change.currency)
        SetCurrencyFormat();
    if (change.customCaptions) {
        m_grid->SetCustomFieldName(CustomFieldNamesOf(Settings()));
        m_detailsRight->SetCustomFieldName();
        m_panel->SetFilterOptions();
        m_quickFilters->SetViewByCaptions();
    }
}

void TfrmKalvorCollection::SetCurrencyFormat()
{
    m_detailsBottom->SetCurrencyFormat();
    m_grid->update();
}

void TfrmKalvorCollection::FormActivate(bool refresh)
{
    // Work the main window asked for comes a moment after the page is up.
    tmrExecuteExternalCall->start();
    // Another file, or the same one restored.
    const bool otherFile = FLoaded && FLoadedGeneration != m_dataModule.connectionGeneration();
    if (!refresh && FActivated && !otherFile)
        return;
    // The first time the page comes forward on its own, the lists load in
    // the background; an explicit refresh rebuilds them before the list.
    const bool first = !FActivated && !refresh;
    FActivated = true;
    // A moment later, so the window is painted before the work starts.
    QTimer::singleShot(10, this, [this, first] {
        if (Settings().FIsDebugged) {
            auto watch = std::make_shared<QElapsedTimer>();
            watch->start();
            connect(this, &TfrmKalvorCollection::loadFinished, this, [this, watch] {
                debugLine(QStringLiteral("tmrFormShowTimer: %1").arg(watch->elapsed()));
            }, Qt::SingleShotConnection);
        }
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

void TfrmKalvorCollection::SetMultiInsert(bool on)
{
    FMultiInsert = on;
    if (!on && FLoadAfterMultiInsert) {
        FLoadAfterMultiInsert = false;
        SetDataSetMain(true);
    }
}

void TfrmKalvorCollection::AppendImportedRecords(const QVector<int> &ids)
{
    if (ids.isEmpty())
        return;
    FRecCount += ids.size();
    FRecCountView += int(ids.size());
    // Rows typed in and kept unwritten are never replaced; the next load
    // shows the new records then.
    if (!tabMain->isOpen() || !m_dataModule.isConnected() || tabMain->hasPendingChanges()) {
        updateCaptions();
        return;
    }
    DataRows rows;
    try {
        FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
        rows = ReadRowsForIds(tr, ids);
        tr.commit();
    } catch (const KalvorError &e) {
        // The records are in the file; the next load shows them.
        if (DatabaseUi *ui = m_dataModule.ui())
            ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
        updateCaptions();
        return;
    }
    // The list's rows, then the new ones (fields matched by name), taken in
    // as one load, so the views redraw once.
    DataRows all;
    all.fields = tabMain->fields();
    all.rows.reserve(tabMain->rowCount() + rows.rows.size());
    for (int row = 0; row < tabMain->rowCount(); ++row) {
        QVector<QVariant> values(all.fields.size());
        for (int f = 0; f < all.fields.size(); ++f)
            values[f] = tabMain->value(row, f);
        all.rows.append(std::move(values));
    }
    QVector<int> from(all.fields.size(), -1);
    for (int f = 0; f < all.fields.size(); ++f)
        for (int g = 0; g < rows.fields.size(); ++g)
            if (rows.fields[g].name == all.fields[f].name)
                from[f] = g;
    const int newSort = tabMain->fieldIndex(QStringLiteral("NEW_SORT"));
    for (const QVector<QVariant> &source : std::as_const(rows.rows)) {
        QVector<QVariant> values(all.fields.size());
        for (int f = 0; f < all.fields.size(); ++f)
            if (from[f] >= 0)
                values[f] = source[from[f]];
        if (newSort >= 0)
            values[newSort] = 1;
        all.rows.append(std::move(values));
    }
    m_grid->beginLoad();
    tabMain->load(std::move(all));
    // The list's own rows keep their order; the imported ones follow them.
    SetDataSetSort(*tabMain, FSortOrder.fields, FSortOrder.descending, true, true);
    m_grid->endLoad();
    updateCaptions();
    GoToRecord(ids.constFirst());
    tmrDetails->start();
}

void TfrmKalvorCollection::SetDataSetMain(bool count, qint64 knownCount)
{
    if (FMultiInsert) {
        FLoadAfterMultiInsert = true;
        return;
    }
    // A new list replaces the rows: what was typed in them is posted first.
    if (!AllowClose())
        return;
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
    FSortOrder = EffectiveSortOrder(FPageSettings.sortFields, FPageSettings.sortDescFields, Settings().FSortName);
    request.sortFields = FSortOrder.fields;
    request.sortDescendingFields = FSortOrder.descending;
    request.window = FWindow;
    request.pageSize = Settings().FPageSize;
    request.searchIndex = m_searchIndex->current(m_dataModule.currentFile());
    // An index out of date after writes is read again when a search wants
    // it; until then searches ask the file alone.
    if (!request.searchIndex && !FFilter.searchText.trimmed().isEmpty())
        m_searchIndex->refresh(m_dataModule.currentFile(), m_dataModule.connectOptions());
    if (!count)
        request.knownCount = knownCount >= 0 ? knownCount : FRecCount;
    FRequestedWindow = FWindow;
    FRequestedGeneration = m_dataModule.connectionGeneration();
    FFirstRowAfterLoad = true;
    FInProgress = true;
    debugLine(QString());
    FLoadWatch.start();
    setCursor(Qt::BusyCursor);
    m_loader->load(m_dataModule.currentFile(), m_dataModule.connectOptions(), request);
}

void TfrmKalvorCollection::onLoaded(const CollectionWindow &result)
{
    debugLine(QStringLiteral("Record Count: %1").arg(result.countMilliseconds));
    debugLine(QStringLiteral("Main DataSet: %1").arg(result.rowsMilliseconds));
    unsetCursor();
    FInProgress = false;
    // Rows read before the file was switched or restored never reach the
    // page; the list is read again from what is open now.
    if (FRequestedGeneration != m_dataModule.connectionGeneration()) {
        SetDataSetMain(true);
        return;
    }
    // Rows edited while this load ran are posted before they are replaced;
    // when the user keeps edits the file refused, the rows stay as they are.
    if (!AllowClose()) {
        emit loadFinished(false);
        return;
    }
    FLoaded = true;
    // Other rows, perhaps another filter: what was chosen before is gone.
    FAllMatchingSelected = false;
    FRecCount = result.recCount;
    FRecCountView = result.recCountView;
    FDatabaseName = m_dataModule.currentFile();
    FLoadedGeneration = FRequestedGeneration;
    // A window the user moved to while this load ran is kept for the next one.
    if (m_panel->window() == FRequestedWindow) {
        FWindow = result.window;
        m_panel->setWindow(FWindow);
    } else {
        FWindow = m_panel->window();
    }
    const bool fileChanged = m_pictures->property("generation").toULongLong() != FLoadedGeneration;
    if (fileChanged) {
        m_pictures->setDatabase(FDatabaseName, m_dataModule.connectOptions());
        m_pictures->setProperty("generation", QVariant::fromValue(FLoadedGeneration));
    } else {
        // Pictures may have been changed since they were read.
        m_pictures->clear();
    }
    m_grid->beginLoad();
    tabMain->setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    tabMain->setComputedFields(MainComputedColumns());
    tabMain->load(result.rows);
    // The rows keep the list's order when edited in place: the same sort
    // on the rows in memory, which leaves the engine's order of equal keys.
    // (After the load: a sort names only fields the dataset has.)
    SetDataSetSort(*tabMain, FSortOrder.fields, FSortOrder.descending, false, true);
    m_grid->endLoad();
    updateCaptions();
    m_panel->SetFilterCaptionColor();
    // Another window starts on its first record; a reload of the same one
    // stays on the record the user was on.
    if (FFirstRowAfterLoad || m_grid->currentRow() < 0) {
        FFirstRowAfterLoad = false;
        if (tabMain->rowCount() > 0)
            m_grid->setCurrentRow(0);
    }
    tmrDetails->start();
    if (FFocusGridAfterLoad) {
        FFocusGridAfterLoad = false;
        m_grid->activeViewWidget()->setFocus();
    }
    debugLine(QStringLiteral("SetDataSetMain: %1").arg(FLoadWatch.elapsed()));
    finishGoToRecord();
    emit loadFinished(true);
    if (FPagingDue) {
        FPagingDue = false;
        tmrPaging->start();
    }
    readSearchIndexOnce();
}

qint64 TfrmKalvorCollection::currentRecordId() const
{
    const int row = m_grid->currentRow();
    const int id = tabMain->fieldIndex(QStringLiteral("ID"));
    if (row < 0 || id < 0 || row >= tabMain->rowCount())
        return -1;
    const QVariant value = tabMain->value(row, id);
    return value.isNull() ? -1 : value.toLongLong();
}

bool TfrmKalvorCollection::GoToRecord(qint64 id)
{
    const int idField = tabMain->fieldIndex(QStringLiteral("ID"));
    if (idField < 0)
        return false;
    for (int row = 0; row < tabMain->rowCount(); ++row) {
        if (tabMain->value(row, idField).toLongLong() == id) {
            m_grid->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

namespace {

void tell(TDMKalvor &dm, DatabaseUi::MessageKind kind, const QString &text)
{
    if (DatabaseUi *ui = dm.ui())
        ui->showMessage(kind, text);
}

} // namespace

CollectionHandOver TfrmKalvorCollection::handOver() const
{
    CollectionHandOver out;
    // What was loaded last, so the tools see the rows on the screen even
    // when a box of the filter panel was changed without a search since.
    out.where = BuildMainFilter(FFilter);
    out.orderBy = BuildMainOrderBy(FSortOrder.fields, FSortOrder.descending);
    out.recCount = FRecCount;
    out.window = FWindow;
    out.currentId = currentRecordId();
    QList<int> rows = m_grid->selectedRows();
    if (rows.size() < 2)
        rows = out.currentId >= 0 ? QList<int>{m_grid->currentRow()} : QList<int>();
    const int idField = tabMain->fieldIndex(QStringLiteral("ID"));
    for (int row : rows) {
        if (idField >= 0 && row >= 0 && row < tabMain->rowCount() && !tabMain->value(row, idField).isNull())
            out.selectedIds.append(tabMain->value(row, idField).toInt());
    }
    return out;
}

QVector<std::pair<QString, QString>> TfrmKalvorCollection::visibleFields() const
{
    QVector<std::pair<QString, QString>> out;
    for (const GridField &f : m_grid->shownFields(m_grid->view())) {
        if (!f.name.isEmpty())
            out.append({f.name, f.caption});
    }
    return out;
}

QStringList TfrmKalvorCollection::quantityGridFields()
{
    QStringList out;
    for (int c = 0; c < QuantityColumnCount; ++c)
        out.append(QuantityColumnName(c));
    return out;
}

QStringList TfrmKalvorCollection::moneyGridFields(MoneyKind kind)
{
    const MoneyColumns &c = MoneyColumnsOf(kind);
    return {c.date, c.value, c.quantity, c.sum, c.person, c.note};
}

QUrl TfrmKalvorCollection::colnectUrl() const
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= tabMain->rowCount() || tabMain->fieldIndex(QStringLiteral("UNIQUE_NUMBER")) < 0)
        return QUrl();
    return ColnectBanknoteUrl(tabMain->value(row, QStringLiteral("UNIQUE_NUMBER")), Settings().FColnectLanguage);
}

void TfrmKalvorCollection::GoToColnect()
{
    const QUrl url = colnectUrl();
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void TfrmKalvorCollection::GotoLinkedBanknote(qint64 id)
{
    if (id < 0 || id == currentRecordId() || GoToRecord(id))
        return;
    std::optional<LinkedSeriesKey> key;
    try {
        key = ReadLinkedSeriesKey(m_dataModule.ADConnection1, id);
    } catch (const KalvorError &e) {
        tell(m_dataModule, DatabaseUi::MessageKind::Error, e.message());
        return;
    }
    if (!key) {
        tell(m_dataModule, DatabaseUi::MessageKind::Information, QStringLiteral("The banknote is no longer in the collection."));
        return;
    }
    // The series in the series field alone: a search of every field would
    // also bring notes that merely mention it.
    if (FMainFilterActive)
        ClearMainFilter();
    m_quickFilters->ResetQuickFilter();
    m_panel->searchFieldBox()->setCurrentText(QStringLiteral("Series"));
    m_panel->searchBox()->setText(key->series);
    FGoToAfterLoad = id;
    FGoToWindowMoved = false;
    ApplySearch(false);
}

// After a load for "Go to Banknote": the record made current, or the window
// that holds it loaded, or the user told why it cannot be shown.
void TfrmKalvorCollection::finishGoToRecord()
{
    const qint64 id = std::exchange(FGoToAfterLoad, -1);
    if (id < 0 || GoToRecord(id))
        return;
    if (!FGoToWindowMoved) {
        try {
            FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
            const QVector<int> ids = ReadWindowIds(tr, BuildMainFilter(FFilter),
                                                   BuildMainOrderBy(FSortOrder.fields, FSortOrder.descending),
                                                   PageWindow{0, int(std::min<qint64>(FRecCount, INT_MAX))});
            tr.commit();
            const int at = ids.indexOf(int(id));
            if (at >= 0) {
                const int pageSize = std::max(1, Settings().FPageSize);
                const int from = at / pageSize * pageSize;
                m_panel->setWindow(PageWindow{from, from + pageSize});
                FGoToAfterLoad = id;
                FGoToWindowMoved = true;
                SetDataSetMain(false);
                return;
            }
        } catch (const KalvorError &e) {
            tell(m_dataModule, DatabaseUi::MessageKind::Error, e.message());
            return;
        }
    }
    tell(m_dataModule, DatabaseUi::MessageKind::Information, QStringLiteral("The banknote is not among the records shown."));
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

void TfrmKalvorCollection::debugLine(const QString &line)
{
    if (Settings().FIsDebugged)
        m_detailsRight->appendDebugLine(line);
}

void TfrmKalvorCollection::DebugWindowPosition()
{
    const QWidget *main = QWidget::window();
    debugLine(QString());
    debugLine(main->isMaximized() ? QStringLiteral("Maximized") : QStringLiteral("Normal"));
    const QRect frame = main->frameGeometry();
    debugLine(QStringLiteral("Width: %1").arg(frame.width()));
    debugLine(QStringLiteral("Height: %1").arg(frame.height()));
    debugLine(QStringLiteral("Client Width: %1").arg(main->width()));
    debugLine(QStringLiteral("Client Height: %1").arg(main->height()));
    debugLine(QStringLiteral("Left: %1").arg(frame.left()));
    debugLine(QStringLiteral("Top: %1").arg(frame.top()));
    const QScreen *screen = main->screen();
    debugLine(QStringLiteral("Screen Width: %1").arg(screen ? screen->geometry().width() : 0));
    debugLine(QStringLiteral("Screen Height: %1").arg(screen ? screen->geometry().height() : 0));
}

bool TfrmKalvorCollection::ExportSampleData(const QString &folder)
{
    const QString fileName = QStringLiteral("SampleData.dat");
    DatabaseUi *ui = m_dataModule.ui();
    QVector<SampleNote> notes;
    try {
        QVector<int> ids;
        const int idColumn = tabMain->fieldIndex(QStringLiteral("ID"));
        for (int row = 0; row < tabMain->rowCount(); ++row)
            ids.append(tabMain->value(row, idColumn).toInt());
        FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
        notes = ReadSampleNotes(tr, ids);
        tr.commit();
    } catch (const KalvorError &e) {
        if (ui)
            ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
        return false;
    }
    try {
        WriteSampleDataFile(QDir(folder).filePath(fileName), notes);
        return true;
    } catch (const KalvorError &) {
        if (ui)
            ui->showMessage(DatabaseUi::MessageKind::Error, QStringLiteral("Could not create file") + QStringLiteral(": ") + fileName);
        return false;
    }
}

void TfrmKalvorCollection::readSearchIndexOnce()
{
    // Read once a file's list is shown and the quick filters, which also
    // read every record, are done; the processor is free for it then.
    if (!FLoaded || m_quickFilters->isFilling() || !m_dataModule.isConnected())
        return;
    if (!m_searchIndex->hasIndexOf(m_dataModule.currentFile()))
        m_searchIndex->refresh(m_dataModule.currentFile(), m_dataModule.connectOptions());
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

void TfrmKalvorCollection::updateCaptions()
{
    const bool open = m_dataModule.isConnected() && FLoaded;
    const int inWindow = RecCountInWindow(FWindow, FRecCount);
    QString caption = open ? ShowingRecordsCaption(FRecCount, inWindow) : QString();
    const QString selected = open ? SelectedRecordsCaption(int(m_grid->selectedRows().size())) : QString();
    if (!selected.isEmpty())
        caption += (caption.isEmpty() ? QString() : QStringLiteral("   \u2022   ")) + selected;
    labRecords->setText(caption);
    labRecords->setToolTip(QString());
    updateSelectAllMatching();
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
        m_grid->activeViewWidget()->setFocus();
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
    // A shown builder bar counts as a filter, even unticked: clearing takes
    // it away too.
    const bool builder = filterBuilderBarShown();
    if (!FMainFilterActive && !FQuickFilterActive && !builder) {
        ClearMainFilter();
        return;
    }
    const bool quick = FQuickFilterActive;
    clearFilterBuilder();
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

void TfrmKalvorCollection::setGridView(GridView view)
{
    m_grid->setView(view);
    if (view == GridView::tvListDetails)
        m_grid->activeViewWidget()->setFocus();
}

void TfrmKalvorCollection::setGridPictureSize(int sizeIndex)
{
    if (m_grid->view() != GridView::tvListDetails)
        m_grid->setPictureSize(m_grid->view(), sizeIndex);
}

void TfrmKalvorCollection::ShowDetail(bool show)
{
    panRightDetail->setVisible(show);
}

void TfrmKalvorCollection::PrintCurrentView()
{
    ::PrintCurrentView(this, ActiveViewPrintInput(*m_grid, &m_dataModule.ADConnection1, QStringLiteral("Kalvor - ") + m_dataModule.FDatabaseName));
}

void TfrmKalvorCollection::ExportView(ViewExportFormat format)
{
    DatabaseUi *ui = m_dataModule.ui();
    if (!ui || !AllowClose())
        return;
    QFileDialog dialog(this, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave); // keeps the usual overwrite question
    dialog.setNameFilter(ViewExportFilter(format));
    dialog.setDefaultSuffix(ViewExportSuffix(format));
    if (QFileInfo(Settings().FUserExportsPath).isDir())
        dialog.setDirectory(Settings().FUserExportsPath);
    const QString proposed = ViewExportProposedName(format);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportActiveView(*this, format, dialog.selectedFiles().constFirst(), *ui);
}

void TfrmKalvorCollection::ExecuteExternalCall()
{
    // The first flag that is set decides; all are cleared whatever happens.
    const bool advancedSearch = bCollectionAdvancedSearch;
    const bool addAutomatic = bCollectionAddAutomatic;
    bCollectionAdvancedSearch = false;
    bCollectionAddSingel = false;
    bCollectionAddAutomatic = false;
    if (advancedSearch)
        OpenAdvancedFilter();
    else if (addAutomatic)
        emit addAutomaticRequested();
    // Adding records manually arrives with the record editor; its request is
    // dropped until then.
}
