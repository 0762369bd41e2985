#pragma once

#include "app/QorTDI.h"

#include <QHash>
#include <QMainWindow>

class NavigationPane;
class QAction;
class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class RibbonBar;
class RibbonTab;
class DatabaseUi;
class TDMKalvor;
class TDMKalvorList;
class TfrmKalvorCollection;
class CatalogLookupRefresher;
class QAPIDownloadControl;

// The main window: ribbon, navigation pane, the pages (Home, Collection,
// Statistics), the known-files drop-downs and the status line.
class TfrmKalvorMain : public QMainWindow, public IQorTDIHost
{
    Q_OBJECT
public:
    enum Module { ModuleHome = 0, ModuleCollection = 1, ModuleStatistics = 2 };

    TfrmKalvorMain(TDMKalvor &dataModule, DatabaseUi &ui, QWidget *parent = nullptr);
    ~TfrmKalvorMain() override;

    // The lookup lists; the "Data" tab's list dialogs work once they are set.
    void setListModule(TDMKalvorList *lists);
    // Refreshes the system countries and keywords from the catalogue after
    // each opened file, in the background; new rows reach the lists.
    void setLookupRefresher(CatalogLookupRefresher *refresher);

    // Places the window on the given screen from the stored settings.
    void PlaceWindow();

    // IQorTDIHost
    void HandleMinimize(TQorTDIChildForm *form) override;
    void HandleMaximize(TQorTDIChildForm *form) override;
    void OpenFormInTab(TQorTDIChildForm *form) override;
    void SetTabCaption(TQorTDIChildForm *form, const QString &caption) override;
    void MaximizeFormFromNavBar(QToolButton *item);

    // Set when the Collection page's records changed; the Home page reads
    // its cards again at its next activation and clears it.
    bool FbHomeLatestAddedRefresh = false;

    // While a catalogue download runs, database actions are refused.
    bool Downloading(bool showMessage);
    // Every page posts what the user typed in it before the file, the
    // window or its data goes; false when a page must stay as it is (the
    // user kept edits the file refused).
    bool PagesAllowClose();
    // Opens another known file; false when refused or when it failed.
    bool SwitchDatabase(const QString &path);
    // After a file switch or restore: reload the active page and the lists.
    void DatabaseChanged();
    void DatabaseAfterBackup();
    void FillDatabaseLists();

    int activeModule() const;
    // The backstage view (application button) in place of the pages.
    void showBackstage(bool show);
    bool backstageShown() const;
    void activateModule(int module);
    TQorTDIChildForm *page(int module) const { return m_pages.value(module); }
    QComboBox *databaseList() const { return cbDatabaseList; }
    QAction *action(const QString &name) const { return m_actions.value(name); }
    RibbonBar *ribbon() const { return m_ribbon; }
    // The catalogue download: search, worker, progress panel and results.
    QAPIDownloadControl *downloadControl() const { return m_download; }

    bool FForceClose = false;
    // The automatic update check once the window shows; the program turns it
    // on, windows made by tests leave the service alone.
    bool FAutomaticUpdateCheck = false;
    bool FRibbonChange = true;
    bool FbDatabaseManage = false;

signals:
    // The lookup lists of the open file changed (another file, a restore).
    void lookupDataChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const QString &name, const QString &caption, const QString &icon, const QKeySequence &shortcut = {});
    void createActions();
    void createRibbon();
    // "Submit to Colnect" over the page's records.
    void SubmitToColnect(TfrmKalvorCollection &page);
    QWidget *createBackstage();
    void onModuleChanged(int module);
    void onDatabaseChosen(QComboBox *box);
    void saveSettings();
    void reloadSystemLookupLists();
    void createGridActions();
    // Puts the Collection grid's view and option buttons in line with the grid.
    void SetGridButtons();
    TfrmKalvorCollection *collectionPage() const;
    void openUrl(const QString &url);
    void showAbout();
    void showWelcome();
    void updateStatusLabel();
    void openListDialog(const QString &name);
    void openDefaultValues();
    void openSettings();
    void runUpdateCheck(QWidget *parent);

    TDMKalvor &m_dataModule;
    TDMKalvorList *m_lists = nullptr;
    DatabaseUi &m_ui;
    RibbonBar *m_ribbon = nullptr;
    QHash<int, RibbonTab *> m_moduleTabs;
    RibbonTab *m_dataTab = nullptr;
    NavigationPane *m_navBar = nullptr;
    QStackedWidget *m_body = nullptr;   // the normal view and the backstage view
    QStackedWidget *pcForms = nullptr;  // the pages
    QHash<int, TQorTDIChildForm *> m_pages;
    QHash<QString, QAction *> m_actions;
    QComboBox *cbDatabaseList = nullptr;
    QComboBox *cbEditDatabaseList = nullptr;
    QLabel *labCurrentDatabase = nullptr;
    QToolButton *m_modulesButton = nullptr;
    bool m_shownOnce = false;
    int m_shownModule = -1; // the page in front
    QAPIDownloadControl *m_download = nullptr;
};
