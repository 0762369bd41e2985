/*
 * Loads, saves and resets the preferences held in TSettings, using section Main of General.ini in
 * the per-user folder. Three tables map INI key names to pointers-to-members, and load and save
 * walk the same tables, so each listed key is read and written with one spelling. load resets the
 * object, works out the user folder and INI paths, seeds the database folders, reads the file, and
 * lets the KALVOR_SERVICE_URL environment variable override the service host last. save writes the
 * file's own host back rather than that override. resetToDefaults builds a fresh object and
 * carries over paths, identity, window rectangles, host, password and installation ID.
 */
#include "common/QorSettings.h"

#include "common/IniFile.h"
#include "common/QorFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

namespace {

const QString MainSection = QStringLiteral("Main");
// Marker for the date format of CHECK_UPDATE_LAST: a value of 1, or a missing key, counts as the
// old locale format; 0 counts as the ISO format.
const char *const NewFormatKey = "CHECK_UPDATE_LAST_NEW_FORMAT";
const char *const LastCheckKey = "CHECK_UPDATE_LAST";
const char *const CheckUpdateKey = "CHECK_UPDATE";

// One table drives both reading and writing, so the two can never disagree on
// a key's spelling. Several keys keep historic misspellings on purpose: files
// written by earlier versions must keep working.
struct TextKey
{
    const char *key;
    // A pointer to a member, applied to the object with ->*, so one loop can read or write every
    // QString field listed in the table.
    QString TSettings::*field;
};
struct BoolKey
{
    const char *key;
    bool TSettings::*field;
};
struct IntKey
{
    const char *key;
    int TSettings::*field;
};

// Each field's current value is the default when its key is missing, so the constructor's values
// and the folders seeded in load stay in place for keys the file lacks.
const TextKey TextKeys[] = {
    {"APPLICATION_LANGUAGE", &TSettings::FApplicationLanguage},
    {"APPLICATION_COLNECT", &TSettings::FColnectLanguage},
    {"CURRENCY", &TSettings::FCurrency},
    {"COLOR_SCHEME_NAME", &TSettings::FColorSchemeName},
    {"RIBBON_STYLE_NAME", &TSettings::FRibbonStyleName},
    {"CHECK_UPDATE_LAST", &TSettings::FLastCheckUpdate},
    {"DATABASE_FOLDER", &TSettings::FDatabaseFolder},
    {"BACKUP_FOLDER", &TSettings::FBackupFolder},
    {"RENAME_CUSTOM1", &TSettings::FRenameCustom1},
    {"RENAME_CUSTOM2", &TSettings::FRenameCustom2},
    {"RENAME_CUSTOM3", &TSettings::FRenameCustom3},
    {"SUBMIT_NAME", &TSettings::FSubmitName},
    {"SUBMIT_EMAIL", &TSettings::FSubmitEMail},
};

const BoolKey BoolKeys[] = {
    {"SORT_NAME", &TSettings::FSortName},
    {"SORT_SERIES", &TSettings::FSortSeries},
    {"SORT_CATALOG", &TSettings::FSortCatalogNoAsInteger},
    {"START_HOME", &TSettings::FStartHomeModule},
    {"CONFORMATION_DELETE", &TSettings::FConformationDelete},
    {"CONFORMATION_CLOSE_APPLICATION", &TSettings::FConformationCloseApplication},
    {"CONFORMATION_EDITING_ONE_BY_ONE", &TSettings::FConformationEditingOneByOne},
    {"MAIN_DATASET_STATUS_EDIT", &TSettings::FMainDataStatusEdit},
    {"MAIN_DATASET_DBLCLICK_EDIT", &TSettings::FMainDataSetDblClickTableEdit},
    {"APP_POSITION_MAXIMIZED", &TSettings::FAppPositionMaximized},
    {"AUCTIONS_CLOSE_AFTER_SEARCH", &TSettings::FAuctionsCloseAfterSearch},
};

// Both picture windows share one rectangle, stored under two key groups for
// files of older versions; the group listed last wins on reading.
const IntKey IntKeys[] = {
    {"COLOR_SCHEME", &TSettings::FColorScheme},
    {"RIBBON_STYLE", &TSettings::FRibbonStyle},
    {"CHECK_UPDATE", &TSettings::FCheckUpdate},
    {"START_MODULE", &TSettings::FStartModule},
    {"APP_POSITION_LEFT", &TSettings::FAppPositionLeft},
    {"APP_POSITION_TOP", &TSettings::FAppPositionTop},
    {"APP_POSITION_HEIGHT", &TSettings::FAppPositionHeight},
    {"APP_POSITION_WIDTH", &TSettings::FAppPositionWidth},
    {"PIC_DLG_POSITION_LEFT", &TSettings::FPictureDialogPositionLeft},
    {"PIC_DLG_POSITION_TOP", &TSettings::FPictureDialogPositionTop},
    {"PIC_DLG_POSITION_HEIGHT", &TSettings::FPictureDialogPositionHeight},
    {"PIC_DLG_POSITION_WIDTH", &TSettings::FPictureDialogPositionWidth},
    {"PIC_DLG_DOUBLE_POSITION_LEFT", &TSettings::FPictureDialogPositionLeft},
    {"PIC_DLG_DOUBLE_POSITION_TOP", &TSettings::FPictureDialogPositionTop},
    {"PIC_DLG_DOUBLE_POSITION_HEIGHT", &TSettings::FPictureDialogPositionHeight},
    {"PIC_DLG_DOUBLE_POSITION_WIDTH", &TSettings::FPictureDialogPositionWidth},
};

// Turns a table's ASCII key name into the QString that IniFile expects.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Builds "major.minor.buildx64" or "...x32" from the kernel version. For example, kernel
// "5.15.0-91-generic" on x86_64 gives "5.15.0x64", and kernel "6.1" gives "6.1.0x64". When no
// leading number pair matches, the result is "0.0.0" plus the architecture suffix.
QString osVersion()
{
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(QSysInfo::kernelVersion());
    QString version = QStringLiteral("0.0.0");
    if (match.hasMatch()) {
        const QString build = match.captured(3).isEmpty() ? QStringLiteral("0") : match.captured(3);
        version = match.captured(1) % QLatin1Char('.') % match.captured(2) % QLatin1Char('.') % build;
    }
    // Any architecture name that contains "64" (x86_64, arm64) counts as 64-bit; every other name
    // is reported as 32.
    const bool is64 = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    return version % QLatin1Char('x') % (is64 ? QLatin1String("64") : QLatin1String("32"));
}

QString serviceOverride()
{
    // Empty when the variable is unset. Callers treat empty as "no override".
    return qEnvironmentVariable("KALVOR_SERVICE_URL");
}

} // namespace

TSettings::TSettings()
{
    setProgramIdentity();
    // Without an application object, for example when Settings() is first called before it exists,
    // FApplicationPath stays empty.
    if (QCoreApplication::instance())
        FApplicationPath = QCoreApplication::applicationDirPath();
    // The default omit-word list, already split. load replaces it with the stored list when the
    // file can be read.
    FSortOmitWord = defaultSortOmitWords().split(QLatin1Char(';'));
}

void TSettings::setProgramIdentity()
{
    FApplicationID = QStringLiteral("3");
    FAppVersion = QStringLiteral("1171");
    FAppGroup = QStringLiteral("2014");
    FAppVersionShow = QStringLiteral("2014 ver. 1.17");
    FOSVersion = osVersion();
}

QString TSettings::defaultSortOmitWords()
{
    // Articles of the languages collectors use most; the repeats are harmless
    // and kept so that the stored default stays the familiar one.
    return QStringLiteral("the;a;an;de;het;een;die;der;das;des;dem;ein;eines;einer;einen;"
                          "la;le;les;un;une;el;las;los;las;un;una;unos;unas;o;a;os;as;um;uma;"
                          "uns;umas;en;et;il;lo;uno;gli");
}

QString TSettings::defaultWebServiceHost()
{
    return QStringLiteral("https://kalvor.example.com");
}

void TSettings::setUserPaths()
{
    // Cleared first, so a failed folder creation leaves empty paths rather than paths from an
    // earlier call. Empty paths then make load and save skip the file.
    FUserStuffPath.clear();
    FUserReporsPath.clear();
    FUserExportsPath.clear();
    FIniGeneralUserSettings.clear();
    FIniGridUserSettings.clear();
    FIniGridUserSettingsDefault.clear();
    FIniDatabaseUserSettings.clear();
    FIniExportTXTUserSettings.clear();
    FIniExportHTMLUserSettings.clear();

    QString folder = qEnvironmentVariable("KALVOR_USER_FOLDER");
    if (folder.isEmpty())
        folder = QDir(GetDocumentsFolder()).filePath(QStringLiteral("Kalvor"));
    // Makes the folder absolute and normalised, so a relative KALVOR_USER_FOLDER resolves against
    // the working directory and every derived path carries no "." or ".." parts.
    folder = QDir::cleanPath(QDir(folder).absolutePath());

    const QDir user(folder);
    // Without a folder of its own the program still runs, on defaults only.
    if (!user.mkpath(QStringLiteral(".")))
        return;

    FUserStuffPath = folder;
    // Each subfolder path is set only when it could be created. The INI paths below are only
    // worked out; nothing creates those files here.
    if (user.mkpath(QStringLiteral("Reports")))
        FUserReporsPath = user.filePath(QStringLiteral("Reports"));
    if (user.mkpath(QStringLiteral("Exports")))
        FUserExportsPath = user.filePath(QStringLiteral("Exports"));
    FIniGeneralUserSettings = user.filePath(QStringLiteral("General.ini"));
    FIniDatabaseUserSettings = user.filePath(QStringLiteral("Database.ini"));
    FIniGridUserSettings = user.filePath(QStringLiteral("GridCustom.ini"));
    FIniGridUserSettingsDefault = user.filePath(QStringLiteral("GridDefault.ini"));
    FIniExportTXTUserSettings = user.filePath(QStringLiteral("ExportTXT.ini"));
    FIniExportHTMLUserSettings = user.filePath(QStringLiteral("ExportHTML.ini"));
}

void TSettings::applyServiceOverride()
{
    // Keeps the host as read from the file or as defaulted, before any override, so that save can
    // write that host back.
    m_storedWebServiceHost = FWebServiceHost;
    const QString host = serviceOverride();
    if (!host.isEmpty())
        FWebServiceHost = host;
}

void TSettings::load(const QString &currentDatabaseFolder)
{
    // Start from a clean object so that a second load does not keep values
    // of keys that have since disappeared from the file.
    const bool debugged = FIsDebugged;
    *this = TSettings();
    FIsDebugged = debugged;

    // The paths must exist before the file can be opened. The database folders are seeded first so
    // that missing DATABASE_FOLDER or BACKUP_FOLDER keys fall back to them.
    setUserPaths();
    const QString databaseFolder = currentDatabaseFolder.isEmpty() ? FUserStuffPath : currentDatabaseFolder;
    FDatabaseFolder = databaseFolder;
    FBackupFolder = databaseFolder;

    // No user folder means defaults only. The override is still applied so that the environment
    // variable works in that case too.
    if (FIniGeneralUserSettings.isEmpty()) {
        applyServiceOverride();
        return;
    }

    // An unreadable file leaves every preference at its default; it is not
    // rewritten here, so nothing in it is lost.
    IniFile ini(FIniGeneralUserSettings);
    if (!ini.load()) {
        applyServiceOverride();
        return;
    }

    // Dates of the last update check were once stored in the user's locale
    // format; those cannot be parsed reliably, so they are dropped once.
    if (ini.intValue(MainSection, key(NewFormatKey), 1) == 1) {
        ini.setValue(MainSection, key(LastCheckKey), QString());
        ini.setInt(MainSection, key(NewFormatKey), 0);
        ini.save();
    }

    for (const TextKey &entry : TextKeys)
        this->*entry.field = ini.value(MainSection, key(entry.key), this->*entry.field);
    for (const BoolKey &entry : BoolKeys)
        this->*entry.field = ini.boolValue(MainSection, key(entry.key), this->*entry.field);
    for (const IntKey &entry : IntKeys)
        this->*entry.field = ini.intValue(MainSection, key(entry.key), this->*entry.field);

    // The key is spelled as the file stores it, and save uses the same spelling.
    FFirstRun = ini.boolValue(MainSection, QStringLiteral("FIRTS_RUN"), FFirstRun);
    const QString omitWords = ini.value(MainSection, QStringLiteral("SORT_OMIT_WORDS"), defaultSortOmitWords());
    // An explicitly empty value gives an empty list, not a list holding one empty word, so no omit
    // words apply.
    FSortOmitWord = omitWords.isEmpty() ? QStringList() : omitWords.split(QLatin1Char(';'));
    FWebServiceHost = ini.value(MainSection, QStringLiteral("WEB_SERVICE_HOST"), FWebServiceHost);
    FDatabasePassword = ini.value(MainSection, QStringLiteral("DATABASE_PASSWORD"), FDatabasePassword);
    // Trimmed, so a value made only of spaces counts as missing and a new identifier is made.
    FInstallationID = ini.value(MainSection, QStringLiteral("INSTALLATION_ID")).trimmed();
    if (FInstallationID.isEmpty()) {
        // Made at the first start and kept, so the service sees one
        // installation as one; random, so it tells nothing about anyone.
        FInstallationID = QUuid::createUuid().toString(QUuid::Id128);
        ini.setValue(MainSection, QStringLiteral("INSTALLATION_ID"), FInstallationID);
        ini.save();
    }
    // Applied last, so the environment host wins over WEB_SERVICE_HOST from the file.
    applyServiceOverride();
}

bool TSettings::save(const WindowPlacement &placement, int activeModule)
{
    // The in-memory fields are updated even when nothing can be written, so the object matches the
    // window state the caller passed in.
    FStartModule = activeModule;
    FAppPositionMaximized = placement.maximized;
    FAppPositionLeft = placement.left;
    FAppPositionTop = placement.top;
    FAppPositionHeight = placement.height;
    FAppPositionWidth = placement.width;

    if (FIniGeneralUserSettings.isEmpty())
        return false;

    // The other sections hold the pages' own view state and the user's
    // comments; they are read first so that the rewrite keeps them. A file that
    // cannot be read is not overwritten.
    IniFile ini(FIniGeneralUserSettings);
    if (!ini.load())
        return false;

    for (const TextKey &entry : TextKeys)
        ini.setValue(MainSection, key(entry.key), this->*entry.field);
    for (const BoolKey &entry : BoolKeys)
        ini.setBool(MainSection, key(entry.key), this->*entry.field);
    for (const IntKey &entry : IntKeys)
        ini.setInt(MainSection, key(entry.key), this->*entry.field);

    ini.setBool(MainSection, QStringLiteral("FIRTS_RUN"), false);
    // Marks the stored dates as ISO, so the next load does not clear CHECK_UPDATE_LAST again.
    ini.setInt(MainSection, key(NewFormatKey), 0);
    ini.setValue(MainSection, QStringLiteral("SORT_OMIT_WORDS"), FSortOmitWord.join(QLatin1Char(';')));
    if (!FInstallationID.isEmpty())
        ini.setValue(MainSection, QStringLiteral("INSTALLATION_ID"), FInstallationID);

    // When the current host still equals the environment override, the host remembered from the
    // file is written back. A host changed to any other value since load is written as it stands.
    const QString overridden = serviceOverride();
    const bool hostFromEnvironment = !overridden.isEmpty() && FWebServiceHost == overridden;
    ini.setValue(MainSection, QStringLiteral("WEB_SERVICE_HOST"),
                 hostFromEnvironment ? m_storedWebServiceHost : FWebServiceHost);

    return ini.save();
}

void TSettings::resetToDefaults(const QString &currentDatabaseFolder)
{
    // A freshly constructed object holds every preference default. Program identity and
    // FApplicationPath come from its constructor.
    TSettings defaults;

    // Only the preferences go back to their defaults; where the program lives,
    // its identity and where its windows stand are no preferences.
    defaults.FIsDebugged = FIsDebugged;
    defaults.FPageSize = FPageSize;
    defaults.FApplicationPath = FApplicationPath;
    defaults.FUserStuffPath = FUserStuffPath;
    defaults.FUserReporsPath = FUserReporsPath;
    defaults.FUserExportsPath = FUserExportsPath;
    defaults.FIniGeneralUserSettings = FIniGeneralUserSettings;
    defaults.FIniGridUserSettings = FIniGridUserSettings;
    defaults.FIniGridUserSettingsDefault = FIniGridUserSettingsDefault;
    defaults.FIniDatabaseUserSettings = FIniDatabaseUserSettings;
    defaults.FIniExportTXTUserSettings = FIniExportTXTUserSettings;
    defaults.FIniExportHTMLUserSettings = FIniExportHTMLUserSettings;
    defaults.FAppPositionMaximized = FAppPositionMaximized;
    defaults.FAppPositionLeft = FAppPositionLeft;
    defaults.FAppPositionTop = FAppPositionTop;
    defaults.FAppPositionHeight = FAppPositionHeight;
    defaults.FAppPositionWidth = FAppPositionWidth;
    defaults.FPictureDialogPositionLeft = FPictureDialogPositionLeft;
    defaults.FPictureDialogPositionTop = FPictureDialogPositionTop;
    defaults.FPictureDialogPositionHeight = FPictureDialogPositionHeight;
    defaults.FPictureDialogPositionWidth = FPictureDialogPositionWidth;
    defaults.FWebServiceHost = FWebServiceHost;
    defaults.FDatabasePassword = FDatabasePassword;
    defaults.FInstallationID = FInstallationID;
    defaults.m_storedWebServiceHost = m_storedWebServiceHost;

    defaults.FDatabaseFolder = currentDatabaseFolder;
    defaults.FBackupFolder = currentDatabaseFolder;
    // CHECK_UPDATE falls back to 2 when there is no user folder or the key is absent. It differs
    // from the field's own default of 1.
    defaults.FCheckUpdate = 2;
    if (!FIniGeneralUserSettings.isEmpty()) {
        IniFile ini(FIniGeneralUserSettings);
        ini.load();
        defaults.FCheckUpdate = ini.intValue(MainSection, key(CheckUpdateKey), 2);
    }

    *this = defaults;
}

TSettings &Settings()
{
    // Built on the first call; initialisation of the function-local static is thread-safe in
    // C++11. Every caller shares this one object.
    static TSettings settings;
    return settings;
}
