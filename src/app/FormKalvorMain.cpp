/*
 * Main window: a ribbon, a navigation pane with the Home, Collection and Statistics groups, a
 * stack of pages, a backstage view and the download progress panel. Every command is a named
 * QAction kept in m_actions and fetched with action(); the ribbon, the backstage and the menus
 * reuse these same objects, so enabling or checking one shows everywhere at once. Pages are
 * created on first navigation in onModuleChanged, stored in m_pages by module number and wired to
 * the actions. Commands that change the file first ask every page AllowClose, then refresh the
 * active page with FormActivate(true). createActions must run before createBackstage and
 * createRibbon, which look actions up by name.
 */
#include "app/FormKalvorMain.h"
#include "app/FormKalvorSettings.h"
#include "app/FormKalvorUpdateCheck.h"

#include "app/FormKalvorDatabaseBackupRestore.h"
#include "app/FormKalvorDatabaseManage.h"
#include "app/FormKalvorDlgAbout.h"
#include "app/FormKalvorHome.h"
#include "app/FormKalvorMainReport.h"
#include "app/KalvorIcons.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "app/KalvorLook.h"
#include "app/MainWindowPlacement.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "db/ShippedFiles.h"
#include "editing/FormKalvorDefaultValues.h"
#include "editing/RecordFieldInputs.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorListCountry.h"
#include "lists/FormKalvorListKeywords.h"
#include "lists/FormKalvorListPeople.h"
#include "lists/FormKalvorListQuantity.h"
#include "lists/FormKalvorListStatus.h"
#include "output/FormKalvorColnectSendData.h"
#include "output/FormKalvorExportDataToHTML.h"
#include "output/FormKalvorExportDataToTXT.h"
#include "output/FormKalvorExportImages.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/widgets/NavigationPane.h"
#include "platform/widgets/RibbonBar.h"
#include "stats/FormKalvorStatistics.h"
#include "web/CatalogLookupRefresher.h"
#include "web/FormKalvorDlgOnlineAuctions.h"
#include "web/QAPIDownloadControl.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString ProductTitle = QStringLiteral("Kalvor 2014");
}

// The build order matters. Actions come first; the body stack gets the normal view at index 0 and
// the backstage at 1; then the ribbon and the navigation groups are added; the file lists are
// filled once both combo boxes exist.
TfrmKalvorMain::TfrmKalvorMain(TDMKalvor &dataModule, DatabaseUi &ui, QWidget *parent)
    : QMainWindow(parent)
    , m_dataModule(dataModule)
    , m_ui(ui)
{
    setWindowTitle(ProductTitle);
    setWindowIcon(KalvorIcon(QStringLiteral("collection")));
    // Must come before createBackstage and createRibbon, which fetch these actions by name.
    createActions();
    // Windows of ours closing hand the keyboard back (eventFilter).
    qApp->installEventFilter(this);

    // Index 0 is the normal view and index 1 the backstage; showBackstage, backstageShown and
    // keyPressEvent test these numbers.
    m_body = new QStackedWidget(this);
    auto *normal = new QWidget(m_body);
    auto *normalLayout = new QVBoxLayout(normal);
    normalLayout->setContentsMargins(0, 0, 0, 0);
    normalLayout->setSpacing(0);
    m_ribbon = new RibbonBar(normal);
    normalLayout->addWidget(m_ribbon);
    auto *splitter = new QSplitter(Qt::Horizontal, normal);
    splitter->setChildrenCollapsible(false);
    m_navBar = new NavigationPane(splitter);
    m_navBar->setMinimumWidth(190);
    pcForms = new QStackedWidget(splitter);
    splitter->addWidget(m_navBar);
    splitter->addWidget(pcForms);
    splitter->setStretchFactor(1, 1);
    // Starting widths only; the stretch factor gives any extra width to the pages.
    splitter->setSizes({220, 980});
    normalLayout->addWidget(splitter, 1);
    // Its progress panel sits under the splitter, so it is visible on every page.
    m_download = new QAPIDownloadControl(m_dataModule, m_ui, this);
    normalLayout->addWidget(m_download->panQAPIProgress());
    m_body->addWidget(normal);
    m_body->addWidget(createBackstage());
    setCentralWidget(m_body);

    createRibbon();
    // The order of these groups is the module numbering. onModuleChanged indexes names[] by
    // module, with Home at 0, and showEvent bounds the stored module to 0..2.
    m_navBar->addGroup(QStringLiteral("Home"), KalvorIcon(QStringLiteral("home")));
    m_navBar->addGroup(QStringLiteral("Collection"), KalvorIcon(QStringLiteral("collection")));
    m_navBar->addGroup(QStringLiteral("Statistics"), KalvorIcon(QStringLiteral("statistics")));
    // Every change of group goes through onModuleChanged, so activateModule only has to select the
    // group.
    connect(m_navBar, &NavigationPane::currentGroupChanged, this, &TfrmKalvorMain::onModuleChanged);
    connect(m_navBar, &NavigationPane::itemClicked, this, &TfrmKalvorMain::MaximizeFormFromNavBar);

    labCurrentDatabase = new QLabel(this);
    labCurrentDatabase->setObjectName(QStringLiteral("labCurrentDatabase"));
    labCurrentDatabase->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(labCurrentDatabase);
    updateStatusLabel();
    // The status label is refreshed when the data module connects.
    connect(&m_dataModule, &TDMKalvor::connected, this, [this] { updateStatusLabel(); });

    FillDatabaseLists();
    PlaceWindow();
    // The flags are set only after the window is built. FRibbonChange lets onModuleChanged switch
    // ribbon tabs, and SwitchDatabase turns it off for the duration of an open.
    FForceClose = false;
    FRibbonChange = true;
    FbDatabaseManage = false;
}

TfrmKalvorMain::~TfrmKalvorMain()
{
    // Saves the geometry and the active module when the window is destroyed, whether or not
    // closeEvent ran.
    saveSettings();
}

QAction *TfrmKalvorMain::makeAction(const QString &name, const QString &caption, const QString &icon, const QKeySequence &shortcut)
{
    // Each action is a child of the window, so it lives as long as the window. It is stored under
    // its object name, which every later action() lookup uses.
    auto *action = new QAction(KalvorIcon(icon), caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setIconVisibleInMenu(true);
    m_actions.insert(name, action);
    return action;
}

void TfrmKalvorMain::createActions()
{
    // Commands used by the ribbon, the backstage and the Home links.
    makeAction(QStringLiteral("acnSettings"), QStringLiteral("Settings"), QStringLiteral("settings"));
    makeAction(QStringLiteral("acnDataCountry"), QStringLiteral("Country"), QStringLiteral("country"));
    makeAction(QStringLiteral("acnDataKeywords"), QStringLiteral("Keywords"), QStringLiteral("keywords"));
    makeAction(QStringLiteral("acnDataStatus"), QStringLiteral("Status"), QStringLiteral("status"));
    makeAction(QStringLiteral("acnDataQuantites"), QStringLiteral("Quantities"), QStringLiteral("quantities"));
    makeAction(QStringLiteral("acnDataPeople"), QStringLiteral("People"), QStringLiteral("people"));
    makeAction(QStringLiteral("acnDefaultValues"), QStringLiteral("Default Values"), QStringLiteral("defaults"));
    makeAction(QStringLiteral("acnDatabaseManage"), QStringLiteral("Manage Database"), QStringLiteral("database"));
    makeAction(QStringLiteral("acnDatabaseBackup"), QStringLiteral("Backup"), QStringLiteral("backup"));
    makeAction(QStringLiteral("acnDatabaseRestore"), QStringLiteral("Restore"), QStringLiteral("restore"));
    makeAction(QStringLiteral("acnExit"), QStringLiteral("Exit"), QStringLiteral("exit"), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    makeAction(QStringLiteral("acnModuleHome"), QStringLiteral("Home"), QStringLiteral("home"));
    makeAction(QStringLiteral("acnModuleCollection"), QStringLiteral("Collection"), QStringLiteral("collection"));
    makeAction(QStringLiteral("acnModuleStatistics"), QStringLiteral("Statistics"), QStringLiteral("statistics"));
    makeAction(QStringLiteral("acnHelpFile"), QStringLiteral("Help"), QStringLiteral("help"), QKeySequence(Qt::Key_F1));
    makeAction(QStringLiteral("acnOnlineSupport"), QStringLiteral("Online Support"), QStringLiteral("support"));
    makeAction(QStringLiteral("acnContactUs"), QStringLiteral("Contact Us"), QStringLiteral("contact"));
    makeAction(QStringLiteral("acnHomepage"), QStringLiteral("Homepage"), QStringLiteral("homepage"));
    makeAction(QStringLiteral("acnAbout"), QStringLiteral("About"), QStringLiteral("about"));

    // The dialogs behind these arrive with later work, or need the lookup
    // lists; the buttons are in place and disabled until then.
    for (const char *name : {"acnDataCountry", "acnDataKeywords", "acnDataStatus", "acnDataQuantites",
                             "acnDataPeople", "acnDefaultValues"})
        m_actions.value(QLatin1String(name))->setEnabled(false);
    // The action name is captured by value, and openListDialog chooses the dialog from it when the
    // action is triggered.
    for (const char *name : {"acnDataCountry", "acnDataKeywords", "acnDataStatus", "acnDataQuantites", "acnDataPeople"}) {
        const QString actionName = QLatin1String(name);
        connect(action(actionName), &QAction::triggered, this, [this, actionName] { openListDialog(actionName); });
    }
    connect(action(QStringLiteral("acnDefaultValues")), &QAction::triggered, this, &TfrmKalvorMain::openDefaultValues);
    connect(action(QStringLiteral("acnSettings")), &QAction::triggered, this, &TfrmKalvorMain::openSettings);

    // The Collection page's filter actions, reached from its ribbon tab.
    // Ctrl+Alt+X belongs to the page itself, so it works wherever the focus
    // is on the page without two actions claiming it.
    makeAction(QStringLiteral("acnViewBar"), QStringLiteral("Bar Diagram"), QStringLiteral("chart-bar"))->setToolTip(QStringLiteral("Bar Diagram (V1)"));
    makeAction(QStringLiteral("acnViewColumn"), QStringLiteral("Column Diagram"), QStringLiteral("chart-column"))->setToolTip(QStringLiteral("Column Diagram (V2)"));
    makeAction(QStringLiteral("acnViewLine"), QStringLiteral("Line Diagram"), QStringLiteral("chart-line"))->setToolTip(QStringLiteral("Line Diagram (V3)"));
    makeAction(QStringLiteral("acnViewPie"), QStringLiteral("Pie Diagram"), QStringLiteral("chart-pie"))->setToolTip(QStringLiteral("Pie Diagram (V4)"));
    makeAction(QStringLiteral("acnStatisticsAdvancedFilter"), QStringLiteral("Advanced Filter"), QStringLiteral("filter"));
    makeAction(QStringLiteral("acnStatisticsClearFilter"), QStringLiteral("Clear Filter"), QStringLiteral("clear-filter"));
    makeAction(QStringLiteral("acnAdvancedFilter"), QStringLiteral("Advanced Filter"), QStringLiteral("filter"));
    makeAction(QStringLiteral("acnClearFilter"), QStringLiteral("Clear Filter"), QStringLiteral("clear-filter"));
    // The Collection filter actions look the page up each time they run; before the page exists
    // they do nothing.
    connect(action(QStringLiteral("acnAdvancedFilter")), &QAction::triggered, this, [this] {
        if (auto *page = qobject_cast<TfrmKalvorCollection *>(m_pages.value(ModuleCollection)))
            page->ToggleAdvancedFilter();
    });
    connect(action(QStringLiteral("acnClearFilter")), &QAction::triggered, this, [this] {
        if (auto *page = qobject_cast<TfrmKalvorCollection *>(m_pages.value(ModuleCollection)))
            page->ClearFilter();
    });
    makeAction(QStringLiteral("acnFilterBuilder"), QStringLiteral("Filter Builder"), QStringLiteral("filter"));
    makeAction(QStringLiteral("acnAdvancedSort"), QStringLiteral("Advanced Sort"), QStringLiteral("sort"));
    connect(action(QStringLiteral("acnFilterBuilder")), &QAction::triggered, this, [this] {
        if (auto *page = qobject_cast<TfrmKalvorCollection *>(m_pages.value(ModuleCollection)))
            page->FilterBuilder();
    });
    connect(action(QStringLiteral("acnAdvancedSort")), &QAction::triggered, this, [this] {
        if (auto *page = qobject_cast<TfrmKalvorCollection *>(m_pages.value(ModuleCollection)))
            page->AdvancedSort();
    });

    // Created before the loop below, so the grid and record actions are also added to the window
    // and their shortcuts work.
    createGridActions();

    for (QAction *a : m_actions)
        addAction(a); // shortcuts work wherever the focus is

    // close() goes through closeEvent, so unsaved page edits and the close confirmation still
    // apply to Exit.
    connect(action(QStringLiteral("acnExit")), &QAction::triggered, this, &QWidget::close);
    connect(action(QStringLiteral("acnDatabaseManage")), &QAction::triggered, this, [this] {
        // Refused while a download runs or while any page will not let go of its edits.
        if (Downloading(true) || !PagesAllowClose())
            return;
        // The flag is true only while the dialog is open.
        FbDatabaseManage = true;
        TfrmKalvorDatabaseManage dialog(m_dataModule, m_ui, this);
        dialog.exec();
        FbDatabaseManage = false;
        // Only one follow-up runs, in this order: a changed or restored file refreshes everything;
        // otherwise a backup refreshes Home; otherwise a changed list of known files refills the
        // combo boxes.
        if (dialog.bDatabaseChange || dialog.bDatabaseRestore)
            DatabaseChanged();
        else if (dialog.bDatabaseBackup)
            DatabaseAfterBackup();
        else if (dialog.bDatabaseListChange)
            FillDatabaseLists();
    });
    connect(action(QStringLiteral("acnDatabaseBackup")), &QAction::triggered, this, [this] {
        // Backup and restore need an open file as well as the download and page checks.
        if (Downloading(true) || !m_dataModule.isConnected() || !PagesAllowClose())
            return;
        TfrmKalvorDatabaseBackupRestore dialog(m_dataModule, m_ui, TfrmKalvorDatabaseBackupRestore::FormBackup, this);
        if (dialog.exec() == QDialog::Accepted)
            DatabaseAfterBackup();
    });
    connect(action(QStringLiteral("acnDatabaseRestore")), &QAction::triggered, this, [this] {
        if (Downloading(true) || !m_dataModule.isConnected() || !PagesAllowClose())
            return;
        TfrmKalvorDatabaseBackupRestore dialog(m_dataModule, m_ui, TfrmKalvorDatabaseBackupRestore::FormRestore, this);
        if (dialog.exec() == QDialog::Accepted)
            DatabaseChanged();
    });
    // Routed through the navigation group; the actual page switch happens in onModuleChanged.
    connect(action(QStringLiteral("acnModuleHome")), &QAction::triggered, this, [this] { activateModule(ModuleHome); });
    connect(action(QStringLiteral("acnModuleCollection")), &QAction::triggered, this, [this] { activateModule(ModuleCollection); });
    connect(action(QStringLiteral("acnModuleStatistics")), &QAction::triggered, this, [this] { activateModule(ModuleStatistics); });
    connect(action(QStringLiteral("acnAbout")), &QAction::triggered, this, &TfrmKalvorMain::showAbout);
    // The homepage and support links are built from the configured web service host.
    connect(action(QStringLiteral("acnHomepage")), &QAction::triggered, this, [this] { openUrl(Settings().FWebServiceHost + QStringLiteral("/")); });
    connect(action(QStringLiteral("acnOnlineSupport")), &QAction::triggered, this,
            [this] { openUrl(Settings().FWebServiceHost + QStringLiteral("/Support/")); });
    connect(action(QStringLiteral("acnContactUs")), &QAction::triggered, this,
            [this] { openUrl(QStringLiteral("mailto:support@kalvor.example.com")); });
    connect(action(QStringLiteral("acnHelpFile")), &QAction::triggered, this, [this] {
        // When the user guide is missing, a message names the missing path instead of opening
        // anything.
        const QString help = UserGuidePath();
        if (QFileInfo::exists(help))
            openUrl(QUrl::fromLocalFile(help).toString());
        else
            m_ui.showMessage(DatabaseUi::MessageKind::Information, MissingResourceMessage(help));
    });
}

void TfrmKalvorMain::createRibbon()
{
    // Settings and Manage Database also sit in the quick-access bar, as the same action objects as
    // in the tabs.
    m_ribbon->addQuickAccessAction(action(QStringLiteral("acnSettings")));
    m_ribbon->addQuickAccessAction(action(QStringLiteral("acnDatabaseManage")));
    m_ribbon->setHelpAction(action(QStringLiteral("acnHelpFile")));
    // The application button opens the backstage; Back, Escape and any backstage command close it.
    connect(m_ribbon->applicationButton(), &QToolButton::clicked, this, [this] { showBackstage(true); });

    // The "Modules" drop-down of every page tab shows the active module.
    const auto modulesGroup = [this](RibbonTab *tab) {
        auto *modules = new QAction(KalvorIcon(QStringLiteral("modules")), QStringLiteral("Modules"), this);
        auto *menu = new QMenu(this);
        menu->addAction(action(QStringLiteral("acnModuleHome")));
        menu->addAction(action(QStringLiteral("acnModuleCollection")));
        menu->addAction(action(QStringLiteral("acnModuleStatistics")));
        modules->setMenu(menu);
        modules->setObjectName(QStringLiteral("acnModules"));
        tab->addGroup(QStringLiteral("Modules"))->addLargeButton(modules);
    };
    const auto later = [this](const QString &caption, const QString &icon) {
        auto *a = new QAction(KalvorIcon(icon), caption, this);
        a->setEnabled(false);
        return a;
    };

    RibbonTab *home = m_ribbon->addTab(QStringLiteral("&Home"));
    modulesGroup(home);
    RibbonGroup *support = home->addGroup(QStringLiteral("Support"));
    support->addLargeButton(action(QStringLiteral("acnHelpFile")));
    support->addLargeButton(action(QStringLiteral("acnOnlineSupport")));
    RibbonGroup *about = home->addGroup(QStringLiteral("About"));
    about->addLargeButton(action(QStringLiteral("acnAbout")));
    about->addLargeButton(action(QStringLiteral("acnHomepage")));
    home->addGroup(QStringLiteral("Exit"))->addLargeButton(action(QStringLiteral("acnExit")));
    // m_moduleTabs pairs each module with its tab, so onModuleChanged can show only the active
    // module's tab.
    m_moduleTabs.insert(ModuleHome, home);

    RibbonTab *collection = m_ribbon->addTab(QStringLiteral("&Collection"));
    modulesGroup(collection);
    RibbonGroup *edit = collection->addGroup(QStringLiteral("Edit"));
    edit->addLargeButton(action(QStringLiteral("acnAddWebSearch")));
    edit->addLargeButton(action(QStringLiteral("acnAddSingle")));
    edit->addSmallColumn({action(QStringLiteral("acnEditSingle")), action(QStringLiteral("acnAddSingleClone")),
                          action(QStringLiteral("acnDelete"))});
    edit->addSmallColumn({action(QStringLiteral("acnAddPurchase")), action(QStringLiteral("acnAddSale"))});
    edit->addSmallColumn({action(QStringLiteral("acnEditMulti")), action(QStringLiteral("acnEditMultiQuantity")),
                          action(QStringLiteral("acnEditKeywords"))});
    edit->addSmallColumn({action(QStringLiteral("acnEditMultiTable")), action(QStringLiteral("acnEditStatus"))});
    RibbonGroup *printing = collection->addGroup(QStringLiteral("Printing"));
    printing->addLargeButton(action(QStringLiteral("acnPrintPreview")));
    RibbonGroup *filter = collection->addGroup(QStringLiteral("Filter and Sort"));
    filter->addLargeButton(action(QStringLiteral("acnAdvancedFilter")));
    filter->addSmallColumn({action(QStringLiteral("acnClearFilter")),
                            action(QStringLiteral("acnFilterBuilder")), action(QStringLiteral("acnAdvancedSort"))});
    RibbonGroup *view = collection->addGroup(QStringLiteral("View"));
    view->addSmallColumn({action(QStringLiteral("acnViewDetail")), action(QStringLiteral("acnViewDetailPicture")),
                          action(QStringLiteral("acnViewCardDetail"))});
    // The Export View drop-down is not stored in m_actions; only the entries in its menu are, and
    // those carry the shortcuts and handlers.
    auto *exportView = new QAction(KalvorIcon(QStringLiteral("export")), QStringLiteral("Export View"), this);
    exportView->setObjectName(QStringLiteral("acnExportView"));
    auto *exportMenu = new QMenu(this);
    for (const char *name : {"acnExportViewXLSX", "acnExportViewXML", "acnExportViewHTML"})
        exportMenu->addAction(action(QLatin1String(name)));
    exportMenu->addSeparator();
    for (const char *name : {"acnExportViewJPG", "acnExportViewBMP"})
        exportMenu->addAction(action(QLatin1String(name)));
    exportView->setMenu(exportMenu);
    view->addSmallColumn({action(QStringLiteral("acnViewCardPicture")), action(QStringLiteral("acnPrintCurrentView")), exportView});
    RibbonGroup *pictures = collection->addGroup(QStringLiteral("Picture Size"));
    pictures->addSmallColumn({action(QStringLiteral("acnGridPictureSmall")), action(QStringLiteral("acnGridPictureMedium")),
                              action(QStringLiteral("acnGridPictureLarge"))});
    pictures->addSmallColumn({action(QStringLiteral("acnGridPictureQualitySmall")),
                              action(QStringLiteral("acnGridPictureQualityLarge")), action(QStringLiteral("acnShowGridLines"))});
    RibbonGroup *customization = collection->addGroup(QStringLiteral("Customization"));
    customization->addLargeButton(action(QStringLiteral("acnGridViewColumnCustomization")));
    customization->addSmallColumn({action(QStringLiteral("acnGridRestoreDefaults")), action(QStringLiteral("acnAutoWidth")),
                                   action(QStringLiteral("acnShowIndicator"))});
    customization->addSmallColumn({action(QStringLiteral("acnShowDetail"))});
    RibbonGroup *colnect = collection->addGroup(QStringLiteral("Colnect"));
    colnect->addLargeButton(action(QStringLiteral("acnGoToColnect")));
    colnect->addLargeButton(action(QStringLiteral("acnColnectDataSend")));
    collection->addGroup(QStringLiteral("Online Search"))->addLargeButton(action(QStringLiteral("acnAuctions")));
    m_moduleTabs.insert(ModuleCollection, collection);

    RibbonTab *statistics = m_ribbon->addTab(QStringLiteral("&Statistics"));
    modulesGroup(statistics);
    // The page drives these once it exists (TfrmKalvorStatistics::setRibbonActions).
    RibbonGroup *charts = statistics->addGroup(QStringLiteral("View"));
    for (const char *name : {"acnViewBar", "acnViewColumn", "acnViewLine", "acnViewPie"})
        charts->addLargeButton(action(QLatin1String(name)));
    RibbonGroup *search = statistics->addGroup(QStringLiteral("Search"));
    search->addLargeButton(action(QStringLiteral("acnStatisticsAdvancedFilter")));
    search->addLargeButton(action(QStringLiteral("acnStatisticsClearFilter")));
    m_moduleTabs.insert(ModuleStatistics, statistics);

    // The Data tab is not in m_moduleTabs, so the tab loop in onModuleChanged never hides it; it
    // stays next to whichever module tab is shown.
    m_dataTab = m_ribbon->addTab(QStringLiteral("&Data"));
    RibbonGroup *lookup = m_dataTab->addGroup(QStringLiteral("Lookup Data"));
    lookup->addLargeButton(action(QStringLiteral("acnDataCountry")));
    lookup->addLargeButton(action(QStringLiteral("acnDataKeywords")));
    lookup->addLargeButton(action(QStringLiteral("acnDataStatus")));
    lookup->addSmallColumn({action(QStringLiteral("acnDataQuantites")), action(QStringLiteral("acnDataPeople")),
                            action(QStringLiteral("acnDefaultValues"))});
    auto *exportData = new QAction(KalvorIcon(QStringLiteral("export")), QStringLiteral("Export Data"), this);
    exportData->setObjectName(QStringLiteral("acnExportData"));
    auto *exportDataMenu = new QMenu(this);
    for (const char *name : {"acnExportDataToTXT", "acnExportDataToHTML", "acnExportImages"})
        exportDataMenu->addAction(action(QLatin1String(name)));
    exportData->setMenu(exportDataMenu);
    m_dataTab->addGroup(QStringLiteral("Export"))->addLargeButton(exportData);
    RibbonGroup *database = m_dataTab->addGroup(QStringLiteral("Database"));
    auto *chooser = new QWidget;
    auto *chooserLayout = new QVBoxLayout(chooser);
    chooserLayout->setContentsMargins(2, 4, 2, 0);
    chooserLayout->addWidget(new QLabel(QStringLiteral("Change Database:")));
    auto *currentRow = new QHBoxLayout;
    currentRow->addWidget(new QLabel(QStringLiteral("Current:")));
    cbDatabaseList = new QComboBox;
    cbDatabaseList->setMinimumWidth(320);
    cbDatabaseList->setObjectName(QStringLiteral("cbDatabaseList"));
    currentRow->addWidget(cbDatabaseList, 1);
    chooserLayout->addLayout(currentRow);
    chooserLayout->addStretch();
    database->addWidget(chooser);
    database->addLargeButton(action(QStringLiteral("acnDatabaseManage")));
    // activated fires only on a user choice, not on the setCurrentIndex calls in
    // FillDatabaseLists, so refilling the list never opens a file.
    connect(cbDatabaseList, &QComboBox::activated, this, [this] { onDatabaseChosen(cbDatabaseList); });
}

QWidget *TfrmKalvorMain::createBackstage()
{
    // The backstage fills the whole body in place of the ribbon and pages while m_body shows index
    // 1.
    auto *backstage = new QWidget(m_body);
    backstage->setObjectName(QStringLiteral("Backstage"));
    backstage->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(backstage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *menu = new QWidget(backstage);
    menu->setObjectName(QStringLiteral("BackstageMenu"));
    menu->setAttribute(Qt::WA_StyledBackground);
    menu->setFixedWidth(170);
    auto *menuLayout = new QVBoxLayout(menu);
    menuLayout->setContentsMargins(0, 8, 0, 8);
    menuLayout->setSpacing(0);
    auto *sheets = new QStackedWidget(backstage);
    auto *group = new QButtonGroup(backstage);
    // Each sheet button's id is the sheet's index at the moment it is added, so idClicked can go
    // straight to setCurrentIndex. The first sheet's button starts out checked.
    const auto addSheet = [&](const QString &caption, QWidget *sheet) {
        auto *button = new QToolButton(menu);
        button->setText(caption);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button, sheets->count());
        menuLayout->addWidget(button);
        sheets->addWidget(sheet);
        if (sheets->count() == 1)
            button->setChecked(true);
    };
    // Back is not in the button group, so it never takes a checked state; it only returns to the
    // normal view.
    auto *back = new QToolButton(menu);
    back->setText(QStringLiteral("\u2190  Back"));
    back->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(back, &QToolButton::clicked, this, [this] { showBackstage(false); });
    menuLayout->addWidget(back);
    connect(group, &QButtonGroup::idClicked, sheets, &QStackedWidget::setCurrentIndex);

    // Wraps a shared action in a large button. The added triggered connection means the action
    // also closes the backstage when triggered from anywhere else; that does nothing when the
    // backstage is already hidden.
    const auto bigButton = [&](QWidget *parent, QAction *a) {
        auto *button = new QToolButton(parent);
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(40, 40));
        button->setMinimumSize(110, 80);
        connect(a, &QAction::triggered, this, [this] { showBackstage(false); });
        return button;
    };

    auto *databaseSheet = new QWidget;
    auto *dbLayout = new QVBoxLayout(databaseSheet);
    dbLayout->setContentsMargins(30, 24, 30, 24);
    auto *dbHeading = new QLabel(QStringLiteral("Database"));
    dbHeading->setObjectName(QStringLiteral("BackstageHeading"));
    dbLayout->addWidget(dbHeading);
    auto *dbButtons = new QHBoxLayout;
    for (const char *name : {"acnDatabaseManage", "acnDatabaseBackup", "acnDatabaseRestore"})
        dbButtons->addWidget(bigButton(databaseSheet, action(QLatin1String(name))));
    dbButtons->addStretch();
    dbLayout->addLayout(dbButtons);
    dbLayout->addSpacing(18);
    auto *changeHeading = new QLabel(QStringLiteral("Change Database"));
    changeHeading->setObjectName(QStringLiteral("BackstageHeading"));
    dbLayout->addWidget(changeHeading);
    dbLayout->addWidget(new QLabel(QStringLiteral("Available Databases:")));
    auto *changeRow = new QHBoxLayout;
    cbEditDatabaseList = new QComboBox;
    cbEditDatabaseList->setObjectName(QStringLiteral("cbEditDatabaseList"));
    cbEditDatabaseList->setMinimumWidth(460);
    changeRow->addWidget(cbEditDatabaseList);
    auto *open = new QToolButton;
    open->setText(QStringLiteral("Open"));
    open->setIcon(KalvorIcon(QStringLiteral("open")));
    open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    changeRow->addWidget(open);
    changeRow->addStretch();
    dbLayout->addLayout(changeRow);
    dbLayout->addStretch();
    // The backstage is hidden before the switch, so any message the open produces appears over the
    // normal view.
    connect(open, &QToolButton::clicked, this, [this] {
        showBackstage(false);
        onDatabaseChosen(cbEditDatabaseList);
    });
    addSheet(QStringLiteral("Database"), databaseSheet);

    auto *helpSheet = new QWidget;
    auto *helpLayout = new QVBoxLayout(helpSheet);
    helpLayout->setContentsMargins(30, 24, 30, 24);
    auto *helpHeading = new QLabel(QStringLiteral("Help"));
    helpHeading->setObjectName(QStringLiteral("BackstageHeading"));
    helpLayout->addWidget(helpHeading);
    auto *helpButtons = new QHBoxLayout;
    for (const char *name : {"acnHelpFile", "acnOnlineSupport", "acnContactUs", "acnHomepage"})
        helpButtons->addWidget(bigButton(helpSheet, action(QLatin1String(name))));
    helpButtons->addStretch();
    helpLayout->addLayout(helpButtons);
    helpLayout->addSpacing(18);
    auto *aboutTitle = new QLabel(ProductTitle);
    aboutTitle->setObjectName(QStringLiteral("BackstageHeading"));
    helpLayout->addWidget(aboutTitle);
    helpLayout->addWidget(new QLabel(Settings().FAppVersionShow));
    helpLayout->addWidget(new QLabel(QStringLiteral("Kalvor ") + Settings().FAppVersionShow));
    helpLayout->addStretch();
    addSheet(QStringLiteral("Help"), helpSheet);

    menuLayout->addStretch();
    layout->addWidget(menu);
    layout->addWidget(sheets, 1);
    return backstage;
}

void TfrmKalvorMain::showBackstage(bool show)
{
    // Index 1 is the backstage, index 0 the normal view (see the constructor).
    m_body->setCurrentIndex(show ? 1 : 0);
}

bool TfrmKalvorMain::backstageShown() const
{
    return m_body->currentIndex() == 1;
}

void TfrmKalvorMain::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the backstage view, as its back button does.
    if (event->key() == Qt::Key_Escape && m_body->currentIndex() == 1) {
        // Escape is consumed only while the backstage is shown; otherwise the base class handles
        // it.
        showBackstage(false);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmKalvorMain::setListModule(TDMKalvorList *lists)
{
    // Pages created later receive this same pointer in onModuleChanged. An existing Collection
    // page is updated at once.
    m_lists = lists;
    if (auto *page = qobject_cast<TfrmKalvorCollection *>(m_pages.value(ModuleCollection)))
        page->setListModule(lists);
    // The list and default-value commands are enabled only while a list module exists; passing
    // null disables them again.
    for (const char *name : {"acnDataCountry", "acnDataKeywords", "acnDataStatus", "acnDataQuantites", "acnDataPeople",
                             "acnDefaultValues"})
        action(QLatin1String(name))->setEnabled(lists != nullptr);
}

TfrmKalvorCollection *TfrmKalvorMain::collectionPage() const
{
    return qobject_cast<TfrmKalvorCollection *>(m_pages.value(ModuleCollection));
}

namespace {

// The list as the Collection page shows it, for the text, HTML and picture
// exports: its filter, order and selection, the counts (the file's own
// re-read), and the fields of the current view and the bottom grids.
ExportHandOver MakeExportHandOver(TfrmKalvorCollection &page, TDMKalvor &dm)
{
    // Builds the hand-over for the text, HTML and picture exports from the page's current view.
    // The total count is its own read-only query, and a KalvorError from it reaches the caller,
    // which shows it. For example, with 500 records in the file, 40 matching the filter and 3
    // selected: allItems is 500, mainFormItems 40 and selectedItems 3.
    const CollectionHandOver list = page.handOver();
    ExportHandOver out;
    out.databaseFile = dm.currentFile();
    out.connectOptions = dm.connectOptions();
    out.mainFilter = list.where;
    out.mainOrderBy = list.orderBy;
    out.selectedIds = list.selectedIds;
    out.mainFormItems = list.recCount;
    out.selectedItems = list.selectedIds.size();
    {
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        out.allItems = tr.scalar(QLatin1String(StatisticsCountStatement)).toLongLong();
        tr.commit();
    }
    // The fields are taken in the page's visible order, and each field's grid caption is kept for
    // the export headings.
    for (const auto &[field, caption] : page.visibleFields()) {
        out.mainFormFields.append(field);
        out.gridCaptions.insert(field, caption);
    }
    // The bottom-grid field lists are fixed per page type and do not depend on the current view.
    out.quantityFields = TfrmKalvorCollection::quantityGridFields();
    out.purchaseFields = TfrmKalvorCollection::moneyGridFields(MoneyKind::Purchases);
    out.saleFields = TfrmKalvorCollection::moneyGridFields(MoneyKind::Sales);
    out.sortFields = page.sortLists().fields;
    return out;
}

} // namespace

void TfrmKalvorMain::createGridActions()
{
    // The Collection grid's views and options; each reaches the page when
    // it exists (the Collection tab shows only while it does).
    const auto onPage = [this](const QString &name, const QString &caption, const QString &icon,
                               std::function<void(TfrmKalvorCollection *)> work) {
        // Each grid action does nothing until the Collection page exists. After its work it runs
        // SetGridButtons, so the checked states follow what the page now shows.
        QAction *a = makeAction(name, caption, icon);
        connect(a, &QAction::triggered, this, [this, work] {
            if (TfrmKalvorCollection *page = collectionPage()) {
                work(page);
                SetGridButtons();
            }
        });
        return a;
    };
    // QActionGroup is exclusive by default, so exactly one view action stays checked.
    auto *views = new QActionGroup(this);
    const struct
    {
        const char *name;
        const char *caption;
        const char *icon;
        // SetGridButtons indexes its action names by int(view); these four entries use the same
        // order.
        GridView view;
    } viewActions[] = {{"acnViewDetail", "Detail", "view-detail", GridView::tvListDetails},
                       {"acnViewDetailPicture", "Detail and Image", "view-image", GridView::tvListDetailsPicture},
                       {"acnViewCardDetail", "Card Detail", "card-detail", GridView::tvListCardDetails},
                       {"acnViewCardPicture", "Card Image", "card-image", GridView::tvListCardPicture}};
    for (const auto &v : viewActions) {
        // Copied into a local, so the lambda captures a plain value rather than the loop element.
        const GridView view = v.view;
        QAction *a = onPage(QLatin1String(v.name), QLatin1String(v.caption), QLatin1String(v.icon),
                            [view](TfrmKalvorCollection *page) { page->setGridView(view); });
        a->setCheckable(true);
        views->addAction(a);
    }
    auto *sizes = new QActionGroup(this);
    const char *sizeNames[] = {"acnGridPictureSmall", "acnGridPictureMedium", "acnGridPictureLarge"};
    const char *sizeCaptions[] = {"Small", "Medium", "Large"};
    // The index 0..2 is passed as the picture size; SetGridButtons compares pictureSize(view)
    // against the same numbers.
    for (int i = 0; i < 3; ++i) {
        QAction *a = onPage(QLatin1String(sizeNames[i]), QLatin1String(sizeCaptions[i]), QStringLiteral("picture-size"),
                            [i](TfrmKalvorCollection *page) { page->setGridPictureSize(i); });
        a->setCheckable(true);
        sizes->addAction(a);
    }
    auto *quality = new QActionGroup(this);
    const char *qualityNames[] = {"acnGridPictureQualitySmall", "acnGridPictureQualityLarge"};
    const char *qualityCaptions[] = {"Low Quality Images", "High Quality Images"};
    // 0 is low quality and 1 high, as SetGridButtons reads them back.
    for (int i = 0; i < 2; ++i) {
        QAction *a = onPage(QLatin1String(qualityNames[i]), QLatin1String(qualityCaptions[i]), QStringLiteral("view-image"),
                            [i](TfrmKalvorCollection *page) { page->grid()->setPictureQuality(i); });
        a->setCheckable(true);
        quality->addAction(a);
    }
    onPage(QStringLiteral("acnShowGridLines"), QStringLiteral("Show Grid Lines"), QStringLiteral("view-detail"),
           [](TfrmKalvorCollection *page) {
               TfrmKalvorCollectionGrid *grid = page->grid();
               // Grid lines, auto width and indicator are kept per view; each toggle flips the
               // setting for the current view only.
               grid->setShowGridLines(grid->view(), !grid->showGridLines(grid->view()));
           })
        ->setCheckable(true);
    onPage(QStringLiteral("acnAutoWidth"), QStringLiteral("Auto Width"), QStringLiteral("card-detail"),
           [](TfrmKalvorCollection *page) {
               TfrmKalvorCollectionGrid *grid = page->grid();
               grid->setAutoWidth(grid->view(), !grid->autoWidth(grid->view()));
           })
        ->setCheckable(true);
    onPage(QStringLiteral("acnShowIndicator"), QStringLiteral("Show Indicator"), QStringLiteral("view-detail"),
           [](TfrmKalvorCollection *page) {
               TfrmKalvorCollectionGrid *grid = page->grid();
               grid->setShowIndicator(grid->view(), !grid->showIndicator(grid->view()));
           })
        ->setCheckable(true);
    onPage(QStringLiteral("acnGridViewColumnCustomization"), QStringLiteral("Column Customization"), QStringLiteral("customize"),
           [](TfrmKalvorCollection *page) {
               // Toggles the grid's column customization panel.
               page->grid()->setColumnCustomizationVisible(!page->grid()->columnCustomizationVisible());
           });
    onPage(QStringLiteral("acnGridRestoreDefaults"), QStringLiteral("Restore Defaults"), QStringLiteral("customize"),
           [](TfrmKalvorCollection *page) { page->grid()->MngGridLayouts(2); });
    onPage(QStringLiteral("acnPrintCurrentView"), QStringLiteral("Print Current View"), QStringLiteral("print"),
           [](TfrmKalvorCollection *page) { page->PrintCurrentView(); });
    onPage(QStringLiteral("acnPrintPreview"), QStringLiteral("Print Preview"), QStringLiteral("report"),
           [this](TfrmKalvorCollection *page) { ShowCollectionPrintPreview(this, page->mainDataSet()); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    const struct
    {
        const char *name;
        const char *caption;
        ViewExportFormat format;
    } exportActions[] = {{"acnExportViewXLSX", "Export to Excel (*.xlsx)", ViewExportFormat::Xlsx},
                         {"acnExportViewXML", "Export to XML", ViewExportFormat::Xml},
                         {"acnExportViewHTML", "Export to HTML", ViewExportFormat::Html},
                         {"acnExportViewJPG", "Export to JPG Image", ViewExportFormat::Jpg},
                         {"acnExportViewBMP", "Export to BMP Image", ViewExportFormat::Bmp}};
    for (const auto &e : exportActions) {
        const ViewExportFormat format = e.format;
        onPage(QLatin1String(e.name), QLatin1String(e.caption), QStringLiteral("export"),
               [format](TfrmKalvorCollection *page) { page->ExportView(format); });
    }
    // The data exports, each a dialog over the page's list. A visible
    // download dialog is hidden first so it does not cover them.
    const struct
    {
        const char *name;
        const char *caption;
        // 1 is TXT, 2 HTML and 3 images; any other value would take the image branch.
        int kind;
    } dataExports[] = {{"acnExportDataToTXT", "TXT...", 1}, {"acnExportDataToHTML", "HTML...", 2}, {"acnExportImages", "Export Images...", 3}};
    for (const auto &e : dataExports) {
        const int kind = e.kind;
        onPage(QLatin1String(e.name), QLatin1String(e.caption), QStringLiteral("export"), [this, kind](TfrmKalvorCollection *page) {
            // The download dialog is hidden through its own Hide button, and pending events are
            // processed so it is gone before the modal export dialog opens.
            if (TfrmKalvorDlgDownload *download = m_download->downloadDialog(); download && download->isVisible()) {
                download->btnHide->click();
                QCoreApplication::processEvents();
            }
            ExportHandOver handOver;
            try {
                // A failed read (usually the count query) shows the message and opens no dialog.
                handOver = MakeExportHandOver(*page, m_dataModule);
            } catch (const KalvorError &e) {
                m_ui.showMessage(DatabaseUi::MessageKind::Error, QStringLiteral("Error Message: ") + e.message());
                return;
            }
            if (kind == 1) {
                TfrmKalvorExportDataToTXT dialog(handOver, this);
                dialog.exec();
            } else if (kind == 2) {
                TfrmKalvorExportDataToHTML dialog(handOver, this);
                dialog.exec();
            } else {
                TfrmKalvorExportImages dialog(handOver, this);
                dialog.exec();
            }
        });
    }
    onPage(QStringLiteral("acnAuctions"), QStringLiteral("Auctions"), QStringLiteral("search"), [this](TfrmKalvorCollection *page) {
        // Uses the grid's current row; with no valid row, no dialog opens.
        const int row = page->grid()->currentRow();
        const CachedDataSet &list = page->mainDataSet();
        if (row < 0 || row >= list.rowCount())
            return;
        TfrmKalvorDlgOnlineAuctions dialog(this);
        // The search is seeded from the current record's country, year and catalogue number
        // columns.
        dialog.FCountry = list.value(row, QStringLiteral("COU_NAME")).toString();
        dialog.FYear = list.value(row, QStringLiteral("ISSUED_YEAR")).toString();
        dialog.FWorldPaperMoneyNo = list.value(row, QStringLiteral("WORLD_PAPER_MONEY_NUMBER")).toString();
        dialog.exec();
    });
    QAction *colnect = onPage(QStringLiteral("acnGoToColnect"), QStringLiteral("Go to Colnect"), QStringLiteral("colnect"),
                              [](TfrmKalvorCollection *page) { page->GoToColnect(); });
    colnect->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    // Starts disabled; the page's record signals enable it once a record has a valid link
    // (followRecord in onModuleChanged).
    colnect->setEnabled(false);
    onPage(QStringLiteral("acnColnectDataSend"), QStringLiteral("Submit to Colnect"), QStringLiteral("export"),
           [this](TfrmKalvorCollection *page) { SubmitToColnect(*page); });
    onPage(QStringLiteral("acnAddWebSearch"), QStringLiteral("Add Banknotes Automatically"), QStringLiteral("add-web"),
           [this](TfrmKalvorCollection *page) {
               // The download control is told which page to add to before the search starts.
               m_download->setCollectionPage(page);
               m_download->AddWebSearch();
           })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    // The record actions: the page carries them out on its list.
    using Mode = TfrmKalvorCollection::EditorMode;
    onPage(QStringLiteral("acnAddSingle"), QStringLiteral("Add Banknotes Manually"), QStringLiteral("add"),
           [](TfrmKalvorCollection *page) { page->OpenRecordEditor(Mode::Add); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    // Its shortcut, Ctrl+Alt+E, is set while the Collection page is shown.
    onPage(QStringLiteral("acnEditSingle"), QStringLiteral("Edit Banknotes"), QStringLiteral("edit"),
           [](TfrmKalvorCollection *page) { page->OpenRecordEditor(Mode::Edit); });
    onPage(QStringLiteral("acnAddSingleClone"), QStringLiteral("Clone Existing Banknote"), QStringLiteral("add"),
           [](TfrmKalvorCollection *page) { page->OpenRecordEditor(Mode::Clone); });
    onPage(QStringLiteral("acnDelete"), QStringLiteral("Delete Banknotes"), QStringLiteral("delete"),
           [](TfrmKalvorCollection *page) { page->DeleteSelectedRecords(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    onPage(QStringLiteral("acnAddPurchase"), QStringLiteral("Add Purchase"), QStringLiteral("add"),
           [](TfrmKalvorCollection *page) { page->AddMoneyRowToSelected(MoneyKind::Purchases); });
    onPage(QStringLiteral("acnAddSale"), QStringLiteral("Add Sale"), QStringLiteral("add"),
           [](TfrmKalvorCollection *page) { page->AddMoneyRowToSelected(MoneyKind::Sales); });
    onPage(QStringLiteral("acnEditMultiQuantity"), QStringLiteral("Edit Multi Quantities"), QStringLiteral("quantities"),
           [](TfrmKalvorCollection *page) { page->EditMultiQuantities(); });
    onPage(QStringLiteral("acnEditStatus"), QStringLiteral("Edit Status"), QStringLiteral("status"),
           [](TfrmKalvorCollection *page) { page->EditStatus(); });
    onPage(QStringLiteral("acnEditMulti"), QStringLiteral("Edit Multi Banknotes"), QStringLiteral("edit"),
           [](TfrmKalvorCollection *page) { page->EditMulti(); });
    onPage(QStringLiteral("acnEditMultiTable"), QStringLiteral("Edit Multi Banknotes (Table)"), QStringLiteral("view-detail"),
           [](TfrmKalvorCollection *page) { page->EditMultiTable(); });
    onPage(QStringLiteral("acnEditKeywords"), QStringLiteral("Edit Keyword"), QStringLiteral("keywords"),
           [](TfrmKalvorCollection *page) { page->EditKeywords(); });
    QAction *detail = onPage(QStringLiteral("acnShowDetail"), QStringLiteral("Show Detail"), QStringLiteral("view-detail"),
                             [this](TfrmKalvorCollection *page) { page->ShowDetail(action(QStringLiteral("acnShowDetail"))->isChecked()); });
    detail->setCheckable(true);
}

void TfrmKalvorMain::SetGridButtons()
{
    // Brings the grid actions into step with the current view of the Collection page; does nothing
    // before the page exists.
    TfrmKalvorCollection *page = collectionPage();
    if (!page)
        return;
    TfrmKalvorCollectionGrid *grid = page->grid();
    const GridView view = grid->view();
    const char *viewNames[] = {"acnViewDetail", "acnViewDetailPicture", "acnViewCardDetail", "acnViewCardPicture"};
    // Relies on the GridView values following the order of viewNames.
    action(QLatin1String(viewNames[int(view)]))->setChecked(true);
    // Every view except plain detail shows pictures. For tvListCardDetails, pictures is true, so
    // the size actions are enabled and the current size is checked.
    const bool pictures = view != GridView::tvListDetails;
    const char *sizeNames[] = {"acnGridPictureSmall", "acnGridPictureMedium", "acnGridPictureLarge"};
    for (int i = 0; i < 3; ++i) {
        action(QLatin1String(sizeNames[i]))->setEnabled(pictures);
        action(QLatin1String(sizeNames[i]))->setChecked(pictures && grid->pictureSize(view) == i);
    }
    action(QStringLiteral("acnGridPictureQualitySmall"))->setChecked(grid->pictureQuality() == 0);
    action(QStringLiteral("acnGridPictureQualityLarge"))->setChecked(grid->pictureQuality() == 1);
    action(QStringLiteral("acnShowGridLines"))->setChecked(grid->showGridLines(view));
    // Auto width applies to card views only and the row indicator to table views only; each is
    // unchecked where it does not apply.
    action(QStringLiteral("acnAutoWidth"))->setEnabled(IsCardView(view));
    action(QStringLiteral("acnAutoWidth"))->setChecked(IsCardView(view) && grid->autoWidth(view));
    action(QStringLiteral("acnShowIndicator"))->setEnabled(!IsCardView(view));
    action(QStringLiteral("acnShowIndicator"))->setChecked(!IsCardView(view) && grid->showIndicator(view));
    // Show Detail follows the right panel's visibility, whatever changed it.
    action(QStringLiteral("acnShowDetail"))->setChecked(!page->rightDetailPanel()->isHidden());
}

void TfrmKalvorMain::setLookupRefresher(CatalogLookupRefresher *refresher)
{
    // The catalogue refresh starts at three points: whenever a file is opened, when the search
    // dialog asks for it, and once after the window appears.
    connect(&m_dataModule, &TDMKalvor::databaseOpened, refresher, [refresher] { refresher->start(false); });
    // The search dialog refreshes the lists too once its countries are in.
    m_download->refreshLookupLists = [refresher] { refresher->start(false); };
    connect(refresher, &CatalogLookupRefresher::finished, this,
            [this](const QString &, const LookupRefreshResult &result, const QString &error) {
                if (!error.isEmpty()) {
                    // The collection works on without the catalogue; the
                    // status line says why its lists were not refreshed.
                    statusBar()->showMessage(QStringLiteral("Lookup data could not be updated: ") +
                                                 error.section(QLatin1Char('\n'), 0, 0),
                                             15000);
                    return;
                }
                // The lists reload only when the refresh inserted countries or keywords.
                if (result.countriesInserted + result.keywordsInserted > 0)
                    reloadSystemLookupLists();
            });
    // A file opened before the window existed is refreshed once it shows.
    QTimer::singleShot(0, refresher, [refresher] { refresher->start(false); });
}

void TfrmKalvorMain::reloadSystemLookupLists()
{
    if (!m_lists)
        return;
    // A list dialog open over the window may hold unsaved edits in these
    // lists; they are reloaded once it is closed.
    if (QApplication::activeModalWidget()) {
        // Retried every second for as long as a modal window is open.
        QTimer::singleShot(1000, this, &TfrmKalvorMain::reloadSystemLookupLists);
        return;
    }
    // Both the user and the system country and keyword lists are reloaded, then listeners such as
    // the Collection page's StatusesChanged are notified.
    m_lists->SetDataSetCountry(true);
    m_lists->SetDataSetCountrySys(true);
    m_lists->SetDataSetKeywords(true);
    m_lists->SetDataSetKeywordsSys(true);
    emit lookupDataChanged();
}

void TfrmKalvorMain::openListDialog(const QString &name)
{
    // Without a list module, nothing opens.
    if (!m_lists)
        return;
    if (!m_dataModule.isConnected()) {
        m_ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("No database is open."));
        return;
    }
    // A list dialog may rename what the page shows, and the page reloads.
    if (!PagesAllowClose())
        return;
    // The active page is taken before the dialog opens, and it is the page refreshed afterwards.
    TQorTDIChildForm *active = m_pages.value(activeModule());
    if (name == QLatin1String("acnDataCountry")) {
        TfrmKalvorListCountry dialog(m_dataModule, *m_lists, this);
        // After Country, the page refreshes only when the dialog reports a rename. After Keywords,
        // any accepted dialog refreshes it. After Status, lookupDataChanged is sent. Quantities
        // and People trigger no refresh.
        if (dialog.exec() == QDialog::Accepted && dialog.bRename && active)
            active->FormActivate(true);
    } else if (name == QLatin1String("acnDataKeywords")) {
        TfrmKalvorListKeywords dialog(m_dataModule, *m_lists, this);
        if (dialog.exec() == QDialog::Accepted && active)
            active->FormActivate(true);
    } else if (name == QLatin1String("acnDataStatus")) {
        TfrmKalvorListStatus dialog(m_dataModule, this);
        if (dialog.exec() == QDialog::Accepted)
            emit lookupDataChanged();
    } else if (name == QLatin1String("acnDataQuantites")) {
        TfrmKalvorListQuantity dialog(m_dataModule, this);
        dialog.exec();
    } else if (name == QLatin1String("acnDataPeople")) {
        TfrmKalvorListPeople dialog(m_dataModule, *m_lists, this);
        dialog.exec();
    }
}

void TfrmKalvorMain::openDefaultValues()
{
    if (!m_lists)
        return;
    if (!m_dataModule.isConnected()) {
        m_ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("No database is open."));
        return;
    }
    TfrmKalvorDefaultValues dialog(m_dataModule, *m_lists, this);
    dialog.exec();
    // The country list can be opened from the dialog's country input.
    if (dialog.inputs()->countriesRenamed() && PagesAllowClose()) {
        if (TQorTDIChildForm *active = m_pages.value(activeModule()))
            active->FormActivate(true);
    }
}

void TfrmKalvorMain::PlaceWindow()
{
    // With no screen at all, a 1920x1080 area is assumed. PlaceMainWindow works in coordinates
    // relative to the available area, and the result is moved by that area's top-left corner.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
    const QSize desktop = screen ? screen->availableVirtualGeometry().size() : screenSize;
    const TSettings &s = Settings();
    const WindowPlacement stored{s.FAppPositionMaximized, s.FAppPositionLeft, s.FAppPositionTop, s.FAppPositionHeight,
                                 s.FAppPositionWidth};
    const MainWindowGeometry placed = PlaceMainWindow(screenSize, desktop, stored);
    const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
    resize(placed.geometry.size());
    move(origin + placed.geometry.topLeft());
    // Maximizing is applied after the normal geometry is set, so restoring the window returns it
    // to the stored size.
    if (placed.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

bool TfrmKalvorMain::eventFilter(QObject *watched, QEvent *event)
{
    // When the active window of ours closes (a dialog, the starting tips) and
    // nothing takes the keyboard over, this window takes it: without a window
    // manager (a bare X server) nobody else would, and its shortcuts (Ctrl+Alt+A
    // and the others) would hear nothing until the user clicked into it. With
    // a window manager this window is active again already.
    if (event->type() == QEvent::Hide && watched != this && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Menus and tooltips are left out; only real top-level windows trigger the check.
        if (widget->isWindow() && !(widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip))
            QTimer::singleShot(0, this, [this] {
                // The closed window may still count as active until the
                // window system tells otherwise.
                const QWidget *active = QApplication::activeWindow();
                // Takes the keyboard only if this window is visible, no visible window is active
                // and no modal window is open.
                if (isVisible() && (!active || !active->isVisible()) && !QApplication::activeModalWidget())
                    activateWindow();
            });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmKalvorMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Runs only on the first show; later shows, for example after minimizing, change nothing here.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The keyboard to this window from the start (see eventFilter).
    activateWindow();
    // Home wins when the start-on-Home setting is on; otherwise the stored module is bounded to
    // 0..2. A stored value of 7 becomes 2 (Statistics).
    const int start = Settings().FStartHomeModule ? ModuleHome : qBound(0, Settings().FStartModule, 2);
    // Choosing the group runs the page change; only a group that is already
    // current needs it run by hand.
    if (m_navBar->currentGroup() == start)
        onModuleChanged(start);
    else
        activateModule(start);
    // Deferred until the window is on screen. The combo box tooltip shows the full file caption,
    // the welcome dialog appears only on the first run, and the update check runs only when
    // enabled.
    QTimer::singleShot(1, this, [this] {
        cbDatabaseList->setToolTip(cbDatabaseList->currentText());
        if (Settings().FFirstRun)
            showWelcome();
        if (FAutomaticUpdateCheck)
            StartAutomaticUpdateCheck(
            this, QDate::currentDate(), [this](const QString &question) { return m_ui.askInformation(question); },
            [this] { runUpdateCheck(this); });
    });
}

int TfrmKalvorMain::activeModule() const
{
    // The module number is the navigation group index.
    return m_navBar->currentGroup();
}

void TfrmKalvorMain::activateModule(int module)
{
    m_navBar->setCurrentGroup(module);
}

void TfrmKalvorMain::onModuleChanged(int module)
{
    // Ignores a repeat of the page already shown. This also ends the second call caused by
    // resetting the group below.
    if (module == m_shownModule)
        return;
    // The page being left posts what was typed in it; when it must stay,
    // the navigation goes back to it.
    if (TQorTDIChildForm *leaving = m_pages.value(m_shownModule); leaving && !leaving->AllowClose()) {
        // Setting the group back emits currentGroupChanged with m_shownModule, which stops at the
        // guard above.
        m_navBar->setCurrentGroup(m_shownModule);
        return;
    }
    m_shownModule = module;
    TQorTDIChildForm *form = m_pages.value(module);
    if (!form) {
        switch (module) {
        case ModuleHome: {
            auto *home = new TfrmKalvorHome(m_dataModule);
            // Home reads and clears the window's own flag through this pointer.
            home->FbHomeLatestAddedRefresh = &FbHomeLatestAddedRefresh;
            const auto onCollection = [this](const char *actionName) {
                // The action runs only if navigation really reached Collection; the page being
                // left may have refused.
                return [this, actionName] {
                    activateModule(ModuleCollection);
                    if (actionName && activeModule() == ModuleCollection)
                        action(QLatin1String(actionName))->trigger();
                };
            };
            connect(home, &TfrmKalvorHome::browseRequested, this, onCollection(nullptr));
            connect(home, &TfrmKalvorHome::addSingleRequested, this, onCollection("acnAddSingle"));
            connect(home, &TfrmKalvorHome::addAutomaticRequested, this, onCollection("acnAddWebSearch"));
            connect(home, &TfrmKalvorHome::searchRequested, this, [this] {
                activateModule(ModuleCollection);
                // The advanced filter opens when it is closed; the search box then has the focus.
                if (activeModule() == ModuleCollection && !action(QStringLiteral("acnAdvancedFilter"))->isChecked())
                    action(QStringLiteral("acnAdvancedFilter"))->trigger();
            });
            connect(home, &TfrmKalvorHome::statisticsRequested, this, [this] { activateModule(ModuleStatistics); });
            const std::pair<void (TfrmKalvorHome::*)(), const char *> forwarded[] = {
                {&TfrmKalvorHome::backupRequested, "acnDatabaseBackup"}, {&TfrmKalvorHome::restoreRequested, "acnDatabaseRestore"},
                {&TfrmKalvorHome::helpRequested, "acnHelpFile"},         {&TfrmKalvorHome::supportRequested, "acnOnlineSupport"},
                {&TfrmKalvorHome::aboutRequested, "acnAbout"}};
            // These links run the same actions as the ribbon, with the same checks.
            for (const auto &[signal, name] : forwarded)
                connect(home, signal, action(QLatin1String(name)), &QAction::trigger);
            form = home;
            break;
        }
        case ModuleCollection: {
            auto *page = new TfrmKalvorCollection(m_dataModule);
            page->setListModule(m_lists);
            connect(page->grid(), &TfrmKalvorCollectionGrid::viewChanged, this, &TfrmKalvorMain::SetGridButtons);
            connect(page, &TfrmKalvorCollection::customizeStatusesRequested, this,
                    [this] { action(QStringLiteral("acnDataStatus"))->trigger(); });
            // Status edits made through the window reach the page's status lists.
            connect(this, &TfrmKalvorMain::lookupDataChanged, page, &TfrmKalvorCollection::StatusesChanged);
            // "Go to Colnect" is there for a record with a catalogue number.
            // With every matching record chosen only the actions that can
            // write records outside the window are offered.
            const auto followRecord = [this, page] {
                // With every matching record chosen (not just the rows in the window), the record
                // actions that work on the window's rows are disabled.
                const bool window = !page->allMatchingSelected();
                for (const char *name : {"acnEditSingle", "acnAddSingleClone", "acnDelete", "acnAddPurchase", "acnAddSale",
                                         "acnEditMultiQuantity", "acnEditStatus", "acnEditMultiTable"})
                    action(QLatin1String(name))->setEnabled(window);
                // The auction search looks up the current record.
                const int row = page->grid()->currentRow();
                // Auctions needs a valid current row, and Go to needs a valid link for the current
                // record; both also require the window case.
                action(QStringLiteral("acnAuctions"))->setEnabled(window && row >= 0 && row < page->mainDataSet().rowCount());
                action(QStringLiteral("acnGoToColnect"))->setEnabled(window && page->colnectUrl().isValid());
            };
            connect(page, &TfrmKalvorCollection::currentRecordChanged, this, followRecord);
            connect(page, &TfrmKalvorCollection::loadFinished, this, followRecord);
            // The list reloads after records were added or deleted and after
            // pictures changed: the Home cards are read again next time.
            connect(page, &TfrmKalvorCollection::loadFinished, this, [this] { FbHomeLatestAddedRefresh = true; });
            form = page;
            // Deferred until the page is built, so the grid actions reflect its first view.
            QTimer::singleShot(0, this, &TfrmKalvorMain::SetGridButtons);
            break;
        }
        // Any module number other than Home or Collection creates the Statistics page.
        default: {
            auto *page = new TfrmKalvorStatistics(m_dataModule);
            page->setListModule(m_lists);
            page->setRibbonActions({action(QStringLiteral("acnViewBar")), action(QStringLiteral("acnViewColumn")),
                                    action(QStringLiteral("acnViewLine")), action(QStringLiteral("acnViewPie")),
                                    action(QStringLiteral("acnStatisticsAdvancedFilter")),
                                    action(QStringLiteral("acnStatisticsClearFilter"))});
            form = page;
            break;
        }
        }
        // Pages reach the window and the navigation pane through these two fields.
        form->FHost = this;
        form->FNavBar = m_navBar;
        m_pages.insert(module, form);
        // The Statistics page's status tree follows the Collection page's
        // rebuilds (statuses added, renamed or ticked on records there).
        auto *collection = qobject_cast<TfrmKalvorCollection *>(m_pages.value(ModuleCollection));
        auto *statisticsPage = qobject_cast<TfrmKalvorStatistics *>(m_pages.value(ModuleStatistics));
        if (collection && statisticsPage)
            connect(collection->quickFilters(), &TfrmKalvorCollectionFilters::statusTreeRebuilt, statisticsPage,
                    [statisticsPage] { statisticsPage->SetViewByStatusGrid(true); }, Qt::UniqueConnection);
    }
    // The page is shown first, then activated without a forced refresh; FormActivate decides for
    // itself what to reload.
    OpenFormInTab(form);
    form->FormActivate(false);

    // The module number indexes names[], so the Home, Collection and Statistics order must match
    // the navigation groups.
    const QString names[] = {QStringLiteral("acnModuleHome"), QStringLiteral("acnModuleCollection"), QStringLiteral("acnModuleStatistics")};
    for (int i = 0; i < 3; ++i) {
        action(names[i])->setCheckable(true);
        action(names[i])->setChecked(i == module);
    }
    // Exit and "Edit Banknotes" share Ctrl+Alt+E. Two live actions with one
    // shortcut make it ambiguous and neither would run, so the key edits on
    // the Collection page and closes the program elsewhere.
    const QKeySequence sharedKey(Qt::CTRL | Qt::ALT | Qt::Key_E);
    // On Collection, Ctrl+Alt+E edits and Exit has no shortcut; on other pages the reverse.
    action(QStringLiteral("acnEditSingle"))->setShortcut(module == ModuleCollection ? sharedKey : QKeySequence());
    action(QStringLiteral("acnExit"))->setShortcut(module == ModuleCollection ? QKeySequence() : sharedKey);
    // The data exports need the Collection page's list.
    for (const char *name : {"acnExportDataToTXT", "acnExportDataToHTML", "acnExportImages"})
        action(QLatin1String(name))->setEnabled(module == ModuleCollection);
    for (QAction *modules : findChildren<QAction *>(QStringLiteral("acnModules"))) {
        modules->setText(action(names[module])->text());
        modules->setIcon(action(names[module])->icon());
    }

    // The page's panel goes into its navigation group.
    QWidget *container = m_navBar->groupContainer(module);
    if (form->FNavBarControl && form->FNavBarControl->parentWidget() != container) {
        form->FNavBarControl->setParent(container);
        auto *layout = static_cast<QVBoxLayout *>(container->layout());
        layout->insertWidget(0, form->FNavBarControl, 1);
        form->FNavBarControl->show();
    }
    // While SwitchDatabase has FRibbonChange off, the ribbon tabs are left as they are.
    if (FRibbonChange) {
        for (auto it = m_moduleTabs.cbegin(); it != m_moduleTabs.cend(); ++it)
            m_ribbon->setTabVisible(it.value(), it.key() == module);
        m_ribbon->setCurrentTab(m_moduleTabs.value(module));
    }
}

void TfrmKalvorMain::OpenFormInTab(TQorTDIChildForm *form)
{
    // Only on first use is the page made a plain child widget and added to the stack. This guard
    // also ensures the Collection page's addAutomaticRequested is connected only once.
    if (pcForms->indexOf(form) < 0) {
        form->setWindowFlags(Qt::Widget);
        pcForms->addWidget(form);
        if (auto *collection = qobject_cast<TfrmKalvorCollection *>(form))
            connect(collection, &TfrmKalvorCollection::addAutomaticRequested, this,
                    [this] { action(QStringLiteral("acnAddWebSearch"))->trigger(); });
    }
    form->FIsDocked = true;
    pcForms->setCurrentWidget(form);
    form->show();
}

void TfrmKalvorMain::HandleMinimize(TQorTDIChildForm *form)
{
    form->hide();
    form->FIsDocked = false;
    // The page becomes an item in the current group, with its caption and the window icon. The
    // item pointer is kept so a click on it can find the page again.
    form->FMinimizedParent = m_navBar->addItem(m_navBar->currentGroup(), form->caption(), windowIcon());
}

void TfrmKalvorMain::HandleMaximize(TQorTDIChildForm *form)
{
    if (form->FMinimizedParent) {
        m_navBar->removeItem(form->FMinimizedParent);
        form->FMinimizedParent = nullptr;
    }
}

void TfrmKalvorMain::MaximizeFormFromNavBar(QToolButton *item)
{
    // Finds the page whose navigation item was clicked and reactivates it; clicks on other items
    // do nothing.
    for (TQorTDIChildForm *form : std::as_const(m_pages)) {
        if (form->FMinimizedParent == item) {
            form->ActivateEx();
            return;
        }
    }
}

void TfrmKalvorMain::SetTabCaption(TQorTDIChildForm *form, const QString &caption)
{
    // A blank caption leaves the title unchanged.
    if (!caption.trimmed().isEmpty())
        form->setWindowTitle(caption);
}

bool TfrmKalvorMain::Downloading(bool showMessage)
{
    // Reports false when there is no download control.
    const bool downloading = m_download && m_download->Downloading();
    if (downloading && showMessage)
        m_ui.showMessage(DatabaseUi::MessageKind::Warning,
                         QStringLiteral("You cannot manage the database while downloading banknote information."));
    return downloading;
}

void TfrmKalvorMain::FillDatabaseLists()
{
    // Both combo boxes are refilled from the user's database ini file, with signals blocked so
    // nothing opens. Each selects the first entry, or nothing (-1) when the list is empty; boxes
    // not yet created are skipped.
    const QVector<KnownDatabases::Entry> entries = KnownDatabases(Settings().FIniDatabaseUserSettings).FillDatabaseList();
    for (QComboBox *box : {cbDatabaseList, cbEditDatabaseList}) {
        if (!box)
            continue;
        const QSignalBlocker blocker(box);
        box->clear();
        for (const KnownDatabases::Entry &e : entries)
            box->addItem(e.caption, e.path); // the path travels as item data, never parsed from the caption
        box->setCurrentIndex(entries.isEmpty() ? -1 : 0);
    }
    if (cbDatabaseList)
        cbDatabaseList->setToolTip(cbDatabaseList->currentText());
}

bool TfrmKalvorMain::SwitchDatabase(const QString &path)
{
    // When the switch is refused, the lists are refilled, which puts the combo box back on the
    // current file.
    if (Downloading(true) || !PagesAllowClose()) {
        FillDatabaseLists(); // the choice is put back
        return false;
    }
    FRibbonChange = false;
    // The path is trimmed before opening. The ribbon is frozen during the open, and the lists are
    // refilled whether the open succeeds or fails.
    const bool opened = OpenDatabase(m_dataModule, path.trimmed(), m_ui);
    FRibbonChange = true;
    FillDatabaseLists();
    // Pages refresh only when the new file actually opened.
    if (opened)
        DatabaseChanged();
    return opened;
}

void TfrmKalvorMain::onDatabaseChosen(QComboBox *box)
{
    const QString path = box->currentData().toString();
    // An entry with no path does nothing.
    if (path.isEmpty())
        return;
    if (Downloading(true)) {
        FillDatabaseLists(); // the choice is put back
        return;
    }
    SwitchDatabase(path);
}

void TfrmKalvorMain::DatabaseChanged()
{
    // Only the active page refreshes now; other pages catch up on their own next activation.
    if (TQorTDIChildForm *form = m_pages.value(activeModule()))
        form->FormActivate(true);
    FillDatabaseLists();
    emit lookupDataChanged();
}

void TfrmKalvorMain::DatabaseAfterBackup()
{
    // A backup changes only Home's last-backup line, so only a visible Home page refreshes.
    if (activeModule() == ModuleHome)
        if (TQorTDIChildForm *form = m_pages.value(ModuleHome))
            form->FormActivate(true);
}

void TfrmKalvorMain::updateStatusLabel()
{
    // A file that failed to open is not the current one.
    labCurrentDatabase->setText(QStringLiteral("Current Database :  ") + (m_dataModule.isConnected() ? m_dataModule.FDatabaseName : QString()));
}

bool TfrmKalvorMain::PagesAllowClose()
{
    // Stops at the first page that refuses; the pages after it are not asked.
    for (TQorTDIChildForm *form : std::as_const(m_pages)) {
        if (!form->AllowClose())
            return false;
    }
    return true;
}

void TfrmKalvorMain::closeEvent(QCloseEvent *event)
{
    // Pages with unsaved edits can stop the close before the confirmation is asked.
    if (!PagesAllowClose()) {
        event->ignore();
        return;
    }
    // FForceClose skips the confirmation, and so does the setting being off.
    if (!FForceClose && Settings().FConformationCloseApplication
        && !m_ui.confirm(QStringLiteral("Are you sure that you want to close") + QLatin1Char(' ') + ProductTitle + QLatin1Char('?'))) {
        event->ignore();
        return;
    }
    // A download still running ends here: its request is cancelled.
    m_download->EndForClose();
    event->accept();
}

void TfrmKalvorMain::saveSettings()
{
    // normalGeometry keeps the restored size while the window is maximized. A module below 0 is
    // stored as 1 (Collection).
    const QRect normal = normalGeometry();
    const WindowPlacement placement{isMaximized(), normal.left(), normal.top(), normal.height(), normal.width()};
    Settings().save(placement, activeModule() < 0 ? 1 : activeModule());
}

void TfrmKalvorMain::openUrl(const QString &url)
{
    const QUrl target(url);
    // Only web and mail addresses go to the desktop; nothing reaches a shell.
    const QString scheme = target.scheme().toLower();
    // The scheme is compared in lower case; any other scheme is silently ignored.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
        || scheme == QLatin1String("file"))
        QDesktopServices::openUrl(target);
}

void TfrmKalvorMain::openSettings()
{
    TfrmKalvorSettings dialog(m_dataModule, m_ui, this);
    // The callbacks let the dialog save with the current window placement, push settings changes
    // to every page, run the update check and refresh the active page after data was rewritten.
    dialog.saveSettings = [this] {
        const QRect normal = normalGeometry();
        return Settings().save(WindowPlacement{isMaximized(), normal.left(), normal.top(), normal.height(), normal.width()},
                               activeModule() < 0 ? 1 : activeModule());
    };
    dialog.settingsChanged = [this](const SettingsChange &change) {
        for (TQorTDIChildForm *form : std::as_const(m_pages))
            form->SettingsChanged(change);
    };
    // Captures the dialog by reference, which stays valid because the dialog outlives its own
    // exec().
    dialog.checkForUpdate = [this, &dialog] { runUpdateCheck(&dialog); };
    dialog.dataRewritten = [this] {
        if (TQorTDIChildForm *form = m_pages.value(activeModule()))
            form->FormActivate(true);
    };
    dialog.exec();
}

void TfrmKalvorMain::runUpdateCheck(QWidget *parent)
{
    // If the server cannot be reached, the user is asked whether to retry.
    CheckForUpdate(parent, [this] { return m_ui.askRetry(QStringLiteral("Server unavailable. Please check your internet connection.")); });
}

void TfrmKalvorMain::showAbout()
{
    TfrmKalvorDlgAbout dialog(this);
    dialog.exec();
}

void TfrmKalvorMain::showWelcome()
{
    TfrmKalvorDlgFirstStart dialog(this);
    // The first-start dialog's help request opens the same help action as the ribbon.
    connect(&dialog, &TfrmKalvorDlgFirstStart::helpRequested, action(QStringLiteral("acnHelpFile")), &QAction::trigger);
    dialog.exec();
}

void TfrmKalvorMain::SubmitToColnect(TfrmKalvorCollection &page)
{
    const CollectionHandOver handOver = page.handOver();
    TfrmKalvorColnectSendData dialog(m_dataModule, &page);
    // The total comes from a fresh count query; if that fails, the page's own record count is used
    // instead.
    try {
        // A fresh count: the statistics row follows every insert and delete.
        FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
        dialog.FiAllItems = tr.scalar(QLatin1String(StatisticsCountStatement)).toLongLong();
        tr.commit();
    } catch (const KalvorError &) {
        dialog.FiAllItems = handOver.recCount;
    }
    dialog.FiMainFormItems = handOver.recCount;
    // The selected count is taken from the grid's selected rows, while the ids come from the
    // page's hand-over.
    dialog.FiSelectedItems = page.grid()->selectedRows().size();
    dialog.FsMainFormFilter = handOver.where;
    dialog.FsMainOrderBy = handOver.orderBy;
    dialog.FstItemsIDs = handOver.selectedIds;
    dialog.exec();
}
