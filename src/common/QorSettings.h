#pragma once

#include <QString>
#include <QStringList>

// Where and how the main window stood when the program closed.
struct WindowPlacement
{
    bool maximized = false;
    int left = 0;
    int top = 0;
    int height = 0; // client area
    int width = 0;  // client area
};

// The user's preferences and the program's identity. Preferences live in
// General.ini (section "Main") in the per-user folder; the other INI paths are
// worked out here for the pages that keep their own state.
//
// A plain settings object: fields are public and named as the rest of the
// program knows them. One process-wide instance is reachable via Settings().
class TSettings
{
public:
    TSettings();

    // Works out the user folder (created when missing) and the INI paths, then
    // reads every preference. Missing keys take their defaults; a missing
    // DATABASE_FOLDER / BACKUP_FOLDER takes currentDatabaseFolder, or the user
    // folder when that is empty. When the user folder cannot be created the
    // paths stay empty and the object holds defaults.
    void load(const QString &currentDatabaseFolder = QString());

    // Writes every preference to section "Main" of General.ini, leaving other
    // sections alone. FIRTS_RUN is written as false, START_MODULE as
    // activeModule, the application window from placement. False when there
    // is no user folder or the file could not be read or written.
    bool save(const WindowPlacement &placement, int activeModule);

    // The defaults of every preference, without writing anything. CHECK_UPDATE
    // alone comes from the file (2 when missing there); the folders become
    // currentDatabaseFolder; window rectangles stay as they are.
    void resetToDefaults(const QString &currentDatabaseFolder);

    void setProgramIdentity();

    // Default of SORT_OMIT_WORDS: leading words ignored when sorting names.
    static QString defaultSortOmitWords();
    static QString defaultWebServiceHost();

    bool FIsDebugged = false;
    int FPageSize = 1000;

    // Folders without a trailing separator; empty when unavailable.
    QString FApplicationPath;
    QString FUserStuffPath;
    QString FUserReporsPath;
    QString FUserExportsPath;
    QString FIniGeneralUserSettings;
    QString FIniGridUserSettings;
    QString FIniGridUserSettingsDefault;
    QString FIniDatabaseUserSettings;
    QString FIniExportTXTUserSettings;
    QString FIniExportHTMLUserSettings;

    QString FApplicationID;
    QString FAppVersion;
    QString FAppGroup;
    QString FAppVersionShow;
    QString FOSVersion;

    QString FApplicationLanguage = QStringLiteral("en");
    QString FColnectLanguage = QStringLiteral("en");
    bool FFirstRun = true;
    QString FCurrency = QStringLiteral("$");
    int FColorScheme = 1; // 1 blue, 2 silver, 3 black
    QString FColorSchemeName = QStringLiteral("Office2010Blue");
    int FRibbonStyle = 2;
    QString FRibbonStyleName = QStringLiteral("2010");
    int FCheckUpdate = 1; // 1 daily, 2 weekly, 3 monthly, 4 never
    QString FLastCheckUpdate; // yyyy-mm-dd, empty when never checked
    bool FSortName = false;
    bool FSortSeries = false;
    bool FSortCatalogNoAsInteger = true;
    QStringList FSortOmitWord;
    QString FDatabaseFolder;
    QString FBackupFolder;
    bool FStartHomeModule = false;
    int FStartModule = 1; // 0 Home, 1 Collection, 2 Statistics
    bool FConformationDelete = true;
    bool FConformationCloseApplication = false;
    bool FConformationEditingOneByOne = true;
    bool FMainDataStatusEdit = true;
    bool FMainDataSetDblClickTableEdit = true;
    QString FRenameCustom1;
    QString FRenameCustom2;
    QString FRenameCustom3;
    bool FAppPositionMaximized = false;
    int FAppPositionLeft = 0;
    int FAppPositionTop = 0;
    int FAppPositionHeight = 0;
    int FAppPositionWidth = 0;
    // Both picture windows share this rectangle.
    int FPictureDialogPositionLeft = 0;
    int FPictureDialogPositionTop = 0;
    int FPictureDialogPositionHeight = 0;
    int FPictureDialogPositionWidth = 0;
    QString FSubmitName;
    QString FSubmitEMail;
    bool FAuctionsCloseAfterSearch = false;
    QString FWebServiceHost = defaultWebServiceHost();
    // A random identifier made once per installation (INSTALLATION_ID) and
    // sent to the catalogue service; it says nothing about the person or the
    // machine. Empty only when there is no user folder to keep it in.
    QString FInstallationID;
    // The password handed to the database engine when a file is attached.
    // Embedded mode does not check it; older collections were made with this
    // value, so it stays the default. Read from DATABASE_PASSWORD when the
    // file sets it, never written back and never logged.
    QString FDatabasePassword = QStringLiteral("quillpen7");

private:
    void setUserPaths();
    void applyServiceOverride();

    // What General.ini holds for WEB_SERVICE_HOST, so that a host taken from
    // KALVOR_SERVICE_URL is not written back to the file.
    QString m_storedWebServiceHost = defaultWebServiceHost();
};

TSettings &Settings();
