/*
 * Tests TSettings from common/QorSettings.h against real files in a fresh temporary user folder,
 * which the tests pass to the settings through an environment variable. Each test seeds or leaves
 * out General.ini, then calls load. It may change fields and call save or resetToDefaults, and
 * finally checks both the fields and the file. The file is read back through readIni, a parser
 * separate from the settings code, or compared byte for byte via fileContent where line endings
 * and untouched lines matter. The member-pointer tables let setNonDefaults and roundTrip set and
 * compare every listed text, bool and int field in one loop per type.
 */
#include "TestFiles.h"
#include "common/QorSettings.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Sections = QMap<QString, QMap<QString, QString>>;

// A reader of its own, independent of IniFile, so that the tests see the
// file exactly as other tools and the user see it.
Sections readIni(const QString &path)
{
    QFile file(path);
    // The Text flag turns "\r\n" into "\n" while reading, so splitting on '\n' also works for the
    // CRLF files that save writes. A file that cannot be opened gives an empty map, so later
    // value() calls yield empty strings instead of failing here.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    Sections sections;
    QString section;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // A header needs a bracket at both ends, and its name is what lies between them; for
        // example, "[Main]" gives "Main".
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            // Touching the entry records a section even when it holds no keys.
            sections[section];
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            // Only the first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". A
            // later duplicate key overwrites an earlier one.
            sections[section][line.left(eq)] = line.mid(eq + 1);
        }
    }
    return sections;
}


// The exact set of keys save must write under [Main], spelled as the file uses them.
// saveWritesExactKeysAndIniBooleans fails if save writes any key not listed here or leaves one
// out.
const QStringList MainKeys = {
    "APPLICATION_LANGUAGE", "APPLICATION_COLNECT", "FIRTS_RUN", "CURRENCY", "COLOR_SCHEME",
    "COLOR_SCHEME_NAME", "RIBBON_STYLE", "RIBBON_STYLE_NAME", "CHECK_UPDATE", "CHECK_UPDATE_LAST",
    "CHECK_UPDATE_LAST_NEW_FORMAT", "SORT_NAME", "SORT_SERIES", "SORT_CATALOG", "SORT_OMIT_WORDS",
    "DATABASE_FOLDER", "BACKUP_FOLDER", "START_HOME", "START_MODULE", "CONFORMATION_DELETE",
    "CONFORMATION_CLOSE_APPLICATION", "CONFORMATION_EDITING_ONE_BY_ONE", "MAIN_DATASET_STATUS_EDIT",
    "MAIN_DATASET_DBLCLICK_EDIT", "RENAME_CUSTOM1", "RENAME_CUSTOM2", "RENAME_CUSTOM3",
    "APP_POSITION_MAXIMIZED", "APP_POSITION_LEFT", "APP_POSITION_TOP", "APP_POSITION_HEIGHT",
    "APP_POSITION_WIDTH", "PIC_DLG_POSITION_LEFT", "PIC_DLG_POSITION_TOP", "PIC_DLG_POSITION_HEIGHT",
    "PIC_DLG_POSITION_WIDTH", "PIC_DLG_DOUBLE_POSITION_LEFT", "PIC_DLG_DOUBLE_POSITION_TOP",
    "PIC_DLG_DOUBLE_POSITION_HEIGHT", "PIC_DLG_DOUBLE_POSITION_WIDTH", "SUBMIT_NAME", "SUBMIT_EMAIL",
    "AUCTIONS_CLOSE_AFTER_SEARCH", "WEB_SERVICE_HOST", "INSTALLATION_ID",
};

// These pointers let one loop set or compare every listed QString member. FSortOmitWord is a list
// and is handled apart.
const QList<QString TSettings::*> TextFields = {
    &TSettings::FApplicationLanguage, &TSettings::FColnectLanguage, &TSettings::FCurrency,
    &TSettings::FColorSchemeName, &TSettings::FRibbonStyleName, &TSettings::FLastCheckUpdate,
    &TSettings::FDatabaseFolder, &TSettings::FBackupFolder, &TSettings::FRenameCustom1,
    &TSettings::FRenameCustom2, &TSettings::FRenameCustom3, &TSettings::FSubmitName,
    &TSettings::FSubmitEMail, &TSettings::FWebServiceHost,
};

// FFirstRun is left out of this list because the tests expect it to read back as false after a
// save, whatever the object held.
const QList<bool TSettings::*> BoolFields = {
    &TSettings::FSortName, &TSettings::FSortSeries, &TSettings::FSortCatalogNoAsInteger,
    &TSettings::FStartHomeModule, &TSettings::FConformationDelete, &TSettings::FConformationCloseApplication,
    &TSettings::FConformationEditingOneByOne, &TSettings::FMainDataStatusEdit,
    &TSettings::FMainDataSetDblClickTableEdit, &TSettings::FAppPositionMaximized,
    &TSettings::FAuctionsCloseAfterSearch,
};

// The PIC_DLG_DOUBLE_POSITION keys have no members of their own; pictureWindowsShareOneRectangle
// shows they share these four picture fields.
const QList<int TSettings::*> IntFields = {
    &TSettings::FColorScheme, &TSettings::FRibbonStyle, &TSettings::FCheckUpdate, &TSettings::FStartModule,
    &TSettings::FAppPositionLeft, &TSettings::FAppPositionTop, &TSettings::FAppPositionHeight,
    &TSettings::FAppPositionWidth, &TSettings::FPictureDialogPositionLeft, &TSettings::FPictureDialogPositionTop,
    &TSettings::FPictureDialogPositionHeight, &TSettings::FPictureDialogPositionWidth,
};

// Every preference that resetToDefaults puts back, at its default.
void verifyPreferenceDefaults(const TSettings &s, const QString &databaseFolder)
{
    // Window rectangles are not checked here, because resetToDefaults keeps them; firstLoad checks
    // their zero defaults separately.
    QCOMPARE(s.FApplicationLanguage, QStringLiteral("en"));
    QCOMPARE(s.FColnectLanguage, QStringLiteral("en"));
    QCOMPARE(s.FFirstRun, true);
    QCOMPARE(s.FCurrency, QStringLiteral("$"));
    QCOMPARE(s.FColorScheme, 1);
    QCOMPARE(s.FColorSchemeName, QStringLiteral("Office2010Blue"));
    QCOMPARE(s.FRibbonStyle, 2);
    QCOMPARE(s.FRibbonStyleName, QStringLiteral("2010"));
    QCOMPARE(s.FLastCheckUpdate, QString());
    QCOMPARE(s.FSortName, false);
    QCOMPARE(s.FSortSeries, false);
    QCOMPARE(s.FSortCatalogNoAsInteger, true);
    // Checking the size, the first word, index 23 and the last word pins down the default list's
    // order without spelling out all 42 words.
    QCOMPARE(s.FSortOmitWord.size(), 42);
    QCOMPARE(s.FSortOmitWord.first(), QStringLiteral("the"));
    QCOMPARE(s.FSortOmitWord.at(23), QStringLiteral("las"));
    QCOMPARE(s.FSortOmitWord.last(), QStringLiteral("gli"));
    // Both folders default to whatever folder was passed to load or resetToDefaults.
    QCOMPARE(s.FDatabaseFolder, databaseFolder);
    QCOMPARE(s.FBackupFolder, databaseFolder);
    QCOMPARE(s.FStartHomeModule, false);
    QCOMPARE(s.FStartModule, 1);
    QCOMPARE(s.FConformationDelete, true);
    QCOMPARE(s.FConformationCloseApplication, false);
    QCOMPARE(s.FConformationEditingOneByOne, true);
    QCOMPARE(s.FMainDataStatusEdit, true);
    QCOMPARE(s.FMainDataSetDblClickTableEdit, true);
    QCOMPARE(s.FRenameCustom1, QString());
    QCOMPARE(s.FRenameCustom2, QString());
    QCOMPARE(s.FRenameCustom3, QString());
    QCOMPARE(s.FSubmitName, QString());
    QCOMPARE(s.FSubmitEMail, QString());
    QCOMPARE(s.FAuctionsCloseAfterSearch, false);
}

// Values that differ from every default, so a field that is not saved or
// read shows up.
void setNonDefaults(TSettings &s, const QString &text)
{
    // n keeps counting across the text and int loops. With 14 text fields, the texts get suffixes
    // 1 to 14 and the ints get 115 to 126, so no two values are equal.
    int n = 0;
    for (QString TSettings::*field : TextFields)
        s.*field = text + QString::number(++n); // distinct, so swapped keys show
    for (bool TSettings::*field : BoolFields)
        s.*field = !(s.*field);
    for (int TSettings::*field : IntFields)
        s.*field = 100 + (++n);
    // FFirstRun is forced true so roundTrip can show that save stores it as false. The omit list
    // mixes a plain word, the row's text and a non-ASCII word.
    s.FFirstRun = true;
    // ';' separates the stored words, so a word cannot contain one.
    s.FSortOmitWord = {QStringLiteral("der"), QString(text).remove(QLatin1Char(';')), QStringLiteral("ÿ")};
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and destroyed in cleanup, which removes the directory, so every test
    // starts without General.ini.
    std::unique_ptr<QTemporaryDir> m_temp;
    // This folder lies below the temporary directory and is not created by init. Tests that seed a
    // file first call mkpath.
    QString m_userFolder;

    QString generalIni() const { return QDir(m_userFolder).filePath(QStringLiteral("General.ini")); }
    void useUserFolder(const QString &folder)
    {
        m_userFolder = folder;
        // load takes its user folder from this variable; firstLoad checks this through
        // FUserStuffPath. It must therefore be set before a TSettings is loaded.
        qputenv("KALVOR_USER_FOLDER", folder.toUtf8());
    }

private slots:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        // Spaces, an apostrophe and non-ASCII: paths like the users' own.
        useUserFolder(m_temp->filePath(QStringLiteral("O'Neil's Ünïcode folder/Kalvor")));
        // With the override cleared, FWebServiceHost comes from the file or the default unless a
        // test sets the variable again.
        qunsetenv("KALVOR_SERVICE_URL");
    }

    void cleanup()
    {
        qunsetenv("KALVOR_USER_FOLDER");
        qunsetenv("KALVOR_SERVICE_URL");
        // The environment is cleared first so that no variable points into the directory being
        // deleted.
        m_temp.reset();
    }

    void firstLoadCreatesFoldersAndGivesDefaults()
    {
        TSettings s;
        // The user folder does not exist yet, so the isDir checks below show that load creates
        // Reports and Exports.
        s.load(QStringLiteral("/collections/main"));

        verifyPreferenceDefaults(s, QStringLiteral("/collections/main"));
        QCOMPARE(s.FAppPositionMaximized, false);
        QCOMPARE(s.FAppPositionWidth, 0);
        QCOMPARE(s.FPictureDialogPositionWidth, 0);
        // This is the built-in host used when neither the file nor the environment gives one.
        QCOMPARE(s.FWebServiceHost, QStringLiteral("https://kalvor.example.com"));

        QCOMPARE(s.FUserStuffPath, m_userFolder);
        QVERIFY(QFileInfo(s.FUserReporsPath).isDir());
        QVERIFY(QFileInfo(s.FUserExportsPath).isDir());
        QCOMPARE(s.FUserReporsPath, QDir(m_userFolder).filePath(QStringLiteral("Reports")));
        QCOMPARE(s.FUserExportsPath, QDir(m_userFolder).filePath(QStringLiteral("Exports")));
        QCOMPARE(s.FIniGeneralUserSettings, generalIni());
        QCOMPARE(QFileInfo(s.FIniDatabaseUserSettings).fileName(), QStringLiteral("Database.ini"));
        QCOMPARE(QFileInfo(s.FIniGridUserSettings).fileName(), QStringLiteral("GridCustom.ini"));
        QCOMPARE(QFileInfo(s.FIniGridUserSettingsDefault).fileName(), QStringLiteral("GridDefault.ini"));
        QCOMPARE(QFileInfo(s.FIniExportTXTUserSettings).fileName(), QStringLiteral("ExportTXT.ini"));
        QCOMPARE(QFileInfo(s.FIniExportHTMLUserSettings).fileName(), QStringLiteral("ExportHTML.ini"));
        // These ini files sit directly in the user folder. GridDefault.ini and ExportHTML.ini are
        // checked only by name.
        for (const QString &ini : {s.FIniDatabaseUserSettings, s.FIniGridUserSettings, s.FIniExportTXTUserSettings})
            QCOMPARE(QFileInfo(ini).absolutePath(), m_userFolder);
    }

    void missingCollectionFolderFallsBackToUserFolder()
    {
        TSettings s;
        // With no collection folder given, load falls back to the user folder for both the
        // database and the backup folder.
        s.load();
        QCOMPARE(s.FDatabaseFolder, m_userFolder);
        QCOMPARE(s.FBackupFolder, m_userFolder);
    }

    void saveWritesExactKeysAndIniBooleans()
    {
        TSettings s;
        s.load();
        // Going by the checks below, the placement fields are maximized, left, top, height and
        // width, and the second argument becomes START_MODULE. save returns whether the write
        // succeeded.
        QVERIFY(s.save(WindowPlacement{true, 11, 22, 333, 444}, 2));

        const QByteArray raw = fileContent(generalIni());
        // Searching the raw bytes covers every key, so no boolean anywhere may be written as true
        // or false instead of 1 or 0.
        QVERIFY(!raw.contains("true"));
        QVERIFY(!raw.contains("false"));

        const Sections ini = readIni(generalIni());
        const QMap<QString, QString> main = ini.value(QStringLiteral("Main"));
        QStringList written = main.keys();
        QStringList expected = MainKeys;
        written.sort();
        // QMap keys come out sorted but MainKeys does not, so both lists are sorted before
        // comparing.
        expected.sort();
        QCOMPARE(written, expected);

        // load leaves FFirstRun true, yet save writes FIRTS_RUN as 0. The conversion flag is also
        // written as 0.
        QCOMPARE(main.value("FIRTS_RUN"), QStringLiteral("0"));
        QCOMPARE(main.value("CHECK_UPDATE_LAST_NEW_FORMAT"), QStringLiteral("0"));
        QCOMPARE(main.value("SORT_CATALOG"), QStringLiteral("1"));
        QCOMPARE(main.value("SORT_NAME"), QStringLiteral("0"));
        QCOMPARE(main.value("START_MODULE"), QStringLiteral("2"));
        QCOMPARE(main.value("APP_POSITION_MAXIMIZED"), QStringLiteral("1"));
        QCOMPARE(main.value("APP_POSITION_LEFT"), QStringLiteral("11"));
        QCOMPARE(main.value("APP_POSITION_TOP"), QStringLiteral("22"));
        QCOMPARE(main.value("APP_POSITION_HEIGHT"), QStringLiteral("333"));
        QCOMPARE(main.value("APP_POSITION_WIDTH"), QStringLiteral("444"));
    }

    void saveKeepsOtherSections()
    {
        QVERIFY(QDir().mkpath(m_userFolder));
        // The seed has a comment line, two sections that TSettings does not own, and [Main] with
        // '\n' endings.
        writeFile(generalIni(), "; kept by hand\n[Collection]\nfoo=bar\n\n[Statistics]\nGrid=3\n\n[Main]\nCURRENCY=EUR\n");

        TSettings s;
        s.load();
        QCOMPARE(s.FCurrency, QStringLiteral("EUR"));
        s.FCurrency = QStringLiteral("CHF");
        QVERIFY(s.save(WindowPlacement{}, 1));

        const Sections ini = readIni(generalIni());
        QCOMPARE(ini.value("Collection").value("foo"), QStringLiteral("bar"));
        QCOMPARE(ini.value("Statistics").value("Grid"), QStringLiteral("3"));
        QCOMPARE(ini.value("Main").value("CURRENCY"), QStringLiteral("CHF"));
        // save rewrites the file with "\r\n" endings but keeps the comment line and the order of
        // the sections.
        QVERIFY(fileContent(generalIni()).startsWith("; kept by hand\r\n[Collection]\r\n"));
    }

    void sortOmitWordsAsWrittenByHand_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("words");
        // Quotes around the value are removed. Commas do not split words. An empty value gives an
        // empty list, not a list holding one empty word.
        QTest::newRow("unquoted") << QByteArray("SORT_OMIT_WORDS=the;a;an") << QStringList{"the", "a", "an"};
        QTest::newRow("quoted") << QByteArray("SORT_OMIT_WORDS=\"the;a;an\"") << QStringList{"the", "a", "an"};
        QTest::newRow("with commas") << QByteArray("SORT_OMIT_WORDS=l',d';the") << QStringList{"l',d'", "the"};
        QTest::newRow("empty") << QByteArray("SORT_OMIT_WORDS=") << QStringList();
    }

    void sortOmitWordsAsWrittenByHand()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, words);
        QVERIFY(QDir().mkpath(m_userFolder));
        writeFile(generalIni(), "[Main]\r\n" + line + "\r\n");

        TSettings s;
        s.load();
        QCOMPARE(s.FSortOmitWord, words);

        // An unchanged list keeps the line the user wrote.
        QVERIFY(s.save(WindowPlacement{}, 1));
        // A byte comparison, so even quotes and spacing of the user's line must survive a save of
        // the unchanged list.
        QVERIFY(fileContent(generalIni()).startsWith(QByteArray("[Main]\r\n" + line + "\r\n")));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        // The row ends with a space; the UTF-8 check at the end of roundTrip trims it off.
        QTest::newRow("unicode") << QStringLiteral("Ünïcødé € 中文 ✓ ");
        QTest::newRow("semicolons") << QStringLiteral("a;b; c;");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\" and 'bye'");
        QTest::newRow("equals") << QStringLiteral("key=value = x");
        // Leading and trailing spaces must come back intact, which the field comparison in
        // roundTrip requires.
        QTest::newRow("outer spaces") << QStringLiteral("  lead and trail  ");
        QTest::newRow("comma") << QStringLiteral("a, b,c");
        QTest::newRow("path") << QStringLiteral("/home/o'brien/My Documents/Bank notes (old)");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Notes\\");
        // The text begins like the marker QSettings puts on encoded values in INI files, and it
        // must still read back as plain text.
        QTest::newRow("at sign") << QStringLiteral("@Variant(x)");
        QTest::newRow("comment marks") << QStringLiteral("#not ;a comment");
        // The value looks like a section header, so it must not start a new section when read
        // back.
        QTest::newRow("brackets") << QStringLiteral("[Main]");
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        TSettings saved;
        saved.load();
        setNonDefaults(saved, text);
        const WindowPlacement placement{true, -5, 7, 600, 800};
        // Start module 0 and the placement differ from what setNonDefaults put in these fields.
        QVERIFY(saved.save(placement, 0));

        TSettings loaded;
        loaded.load();
        // saved still holds its own fields, so these loops and the checks below pass only if save
        // also copies the placement and start module into the saved object.
        for (QString TSettings::*field : TextFields)
            QCOMPARE(loaded.*field, saved.*field);
        for (bool TSettings::*field : BoolFields)
            QCOMPARE(loaded.*field, saved.*field);
        for (int TSettings::*field : IntFields)
            QCOMPARE(loaded.*field, saved.*field);
        QCOMPARE(loaded.FSortOmitWord, saved.FSortOmitWord);
        // saved.FFirstRun was true, but it reads back as false.
        QCOMPARE(loaded.FFirstRun, false);
        QCOMPARE(loaded.FStartModule, 0);
        QCOMPARE(loaded.FAppPositionMaximized, true);
        QCOMPARE(loaded.FAppPositionLeft, -5);
        QCOMPARE(loaded.FAppPositionTop, 7);
        QCOMPARE(loaded.FAppPositionHeight, 600);
        QCOMPARE(loaded.FAppPositionWidth, 800);

        // Plain UTF-8 on disk, readable by any editor.
        if (text.contains(QChar(0x4E2D)))
            QVERIFY(fileContent(generalIni()).contains(text.trimmed().toUtf8()));
    }

    void booleansReadInEitherSpelling_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("whenDefaultFalse");
        QTest::addColumn<bool>("whenDefaultTrue");
        // Values 1, 0, true and False are read whatever their case. "maybe" and empty fall back to
        // each field's default, which differs: false for SORT_NAME and true for SORT_CATALOG, so
        // the two columns show parsed values apart from defaults.
        QTest::newRow("1") << QByteArray("1") << true << true;
        QTest::newRow("0") << QByteArray("0") << false << false;
        QTest::newRow("true") << QByteArray("true") << true << true;
        QTest::newRow("False") << QByteArray("False") << false << false;
        QTest::newRow("garbage") << QByteArray("maybe") << false << true;
        QTest::newRow("empty") << QByteArray("") << false << true;
    }

    void booleansReadInEitherSpelling()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, whenDefaultFalse);
        QFETCH(bool, whenDefaultTrue);
        QVERIFY(QDir().mkpath(m_userFolder));
        // The same value under both keys, so one row tests both defaults.
        writeFile(generalIni(), "[Main]\nSORT_NAME=" + value + "\nSORT_CATALOG=" + value + "\n");
        TSettings s;
        s.load();
        QCOMPARE(s.FSortName, whenDefaultFalse);
        QCOMPARE(s.FSortCatalogNoAsInteger, whenDefaultTrue);
    }

    void lastCheckDateOfOldFormatIsDroppedOnce_data()
    {
        QTest::addColumn<QByteArray>("main");
        QTest::addColumn<QString>("expectedDate");
        // The date is dropped when the conversion flag is missing or 1, and kept when the flag is
        // 0.
        QTest::newRow("flag missing") << QByteArray("CHECK_UPDATE_LAST=03.02.2014\n") << QString();
        QTest::newRow("flag 1") << QByteArray("CHECK_UPDATE_LAST=2014-02-03\nCHECK_UPDATE_LAST_NEW_FORMAT=1\n") << QString();
        QTest::newRow("flag 0") << QByteArray("CHECK_UPDATE_LAST=2014-02-03\nCHECK_UPDATE_LAST_NEW_FORMAT=0\n")
                                << QStringLiteral("2014-02-03");
    }

    void lastCheckDateOfOldFormatIsDroppedOnce()
    {
        QFETCH(QByteArray, main);
        QFETCH(QString, expectedDate);
        QVERIFY(QDir().mkpath(m_userFolder));
        writeFile(generalIni(), "[Main]\n" + main);

        TSettings first;
        first.load();
        QCOMPARE(first.FLastCheckUpdate, expectedDate);
        // Loading alone marks the folder as converted.
        const QMap<QString, QString> onDisk = readIni(generalIni()).value("Main");
        // Right after load, the file already holds flag 0 and the date load returned, so the drop
        // is written back without a save.
        QCOMPARE(onDisk.value("CHECK_UPDATE_LAST_NEW_FORMAT"), QStringLiteral("0"));
        QCOMPARE(onDisk.value("CHECK_UPDATE_LAST"), expectedDate);

        // A date saved after the conversion survives the next load, so the drop happens only once.
        first.FLastCheckUpdate = QStringLiteral("2015-06-07");
        QVERIFY(first.save(WindowPlacement{}, 1));
        TSettings second;
        second.load();
        QCOMPARE(second.FLastCheckUpdate, QStringLiteral("2015-06-07"));
    }

    void pictureWindowsShareOneRectangle()
    {
        QVERIFY(QDir().mkpath(m_userFolder));
        // Both key groups are seeded with different numbers to show which group load prefers.
        writeFile(generalIni(),
                  "[Main]\nPIC_DLG_DOUBLE_POSITION_LEFT=20\nPIC_DLG_DOUBLE_POSITION_TOP=21\n"
                  "PIC_DLG_DOUBLE_POSITION_HEIGHT=22\nPIC_DLG_DOUBLE_POSITION_WIDTH=23\n"
                  "PIC_DLG_POSITION_LEFT=10\nPIC_DLG_POSITION_TOP=11\nPIC_DLG_POSITION_HEIGHT=12\n"
                  "PIC_DLG_POSITION_WIDTH=13\n");
        TSettings s;
        s.load();
        // load takes the DOUBLE group (20 to 23) over the single one (10 to 13).
        QCOMPARE(s.FPictureDialogPositionLeft, 20);
        QCOMPARE(s.FPictureDialogPositionTop, 21);
        QCOMPARE(s.FPictureDialogPositionHeight, 22);
        QCOMPARE(s.FPictureDialogPositionWidth, 23);

        s.FPictureDialogPositionLeft = 30;
        s.FPictureDialogPositionWidth = 33;
        QVERIFY(s.save(WindowPlacement{}, 1));
        const QMap<QString, QString> main = readIni(generalIni()).value("Main");
        // save writes the one rectangle to both groups. TOP being 21 in each shows the untouched
        // field came from the DOUBLE keys.
        for (const char *group : {"PIC_DLG_POSITION_", "PIC_DLG_DOUBLE_POSITION_"}) {
            QCOMPARE(main.value(QLatin1String(group) + QLatin1String("LEFT")), QStringLiteral("30"));
            QCOMPARE(main.value(QLatin1String(group) + QLatin1String("TOP")), QStringLiteral("21"));
            QCOMPARE(main.value(QLatin1String(group) + QLatin1String("WIDTH")), QStringLiteral("33"));
        }
    }

    void resetToDefaults_data()
    {
        QTest::addColumn<QByteArray>("checkUpdateLine");
        QTest::addColumn<int>("expectedCheckUpdate");
        // resetToDefaults gives CHECK_UPDATE the value in the file (3 here), or 2 when the key is
        // absent.
        QTest::newRow("in file") << QByteArray("CHECK_UPDATE=3\n") << 3;
        QTest::newRow("missing") << QByteArray() << 2;
    }

    void resetToDefaults()
    {
        QFETCH(QByteArray, checkUpdateLine);
        QFETCH(int, expectedCheckUpdate);
        QVERIFY(QDir().mkpath(m_userFolder));
        writeFile(generalIni(), "[Main]\nCHECK_UPDATE_LAST_NEW_FORMAT=0\n" + checkUpdateLine);

        TSettings s;
        s.load();
        setNonDefaults(s, QStringLiteral("x"));
        // FCheckUpdate is set to 4, a value neither case expects, so the reset has to change it.
        s.FCheckUpdate = 4;
        s.FAppPositionMaximized = true;
        s.FAppPositionLeft = 105;
        s.FAppPositionWidth = 108;
        s.FPictureDialogPositionLeft = 109;
        s.FPictureDialogPositionWidth = 112;
        // The snapshot is taken after load, so the last check shows that resetToDefaults itself
        // writes nothing.
        const QByteArray before = fileContent(generalIni());

        s.resetToDefaults(QStringLiteral("/new/collection"));

        verifyPreferenceDefaults(s, QStringLiteral("/new/collection"));
        QCOMPARE(s.FCheckUpdate, expectedCheckUpdate);
        // The window rectangles are where the windows are, not preferences.
        QCOMPARE(s.FAppPositionMaximized, true);
        QCOMPARE(s.FAppPositionLeft, 105);
        QCOMPARE(s.FAppPositionWidth, 108);
        QCOMPARE(s.FPictureDialogPositionLeft, 109);
        QCOMPARE(s.FPictureDialogPositionWidth, 112);
        // The user folder and the ini paths are not reset.
        QCOMPARE(s.FUserStuffPath, m_userFolder);
        QCOMPARE(fileContent(generalIni()), before);
    }

    void uncreatableUserFolderRunsOnDefaults()
    {
        const QString blocker = m_temp->filePath(QStringLiteral("blocker"));
        // A regular file in the way makes creating the folder below it fail.
        writeFile(blocker, "a regular file");
        useUserFolder(blocker + QStringLiteral("/Kalvor"));

        TSettings s;
        s.load(QStringLiteral("/collections"));
        verifyPreferenceDefaults(s, QStringLiteral("/collections"));
        // The preferences still get their defaults, while the user folder and ini paths stay
        // empty.
        QVERIFY(s.FUserStuffPath.isEmpty());
        QVERIFY(s.FIniGeneralUserSettings.isEmpty());
        QVERIFY(s.FIniGridUserSettings.isEmpty());
        QVERIFY(s.FIniDatabaseUserSettings.isEmpty());

        // save reports failure and creates nothing: the temporary directory still holds only the
        // blocker, and its bytes are untouched.
        QVERIFY(!s.save(WindowPlacement{true, 1, 2, 3, 4}, 2));
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("blocker")});
        QCOMPARE(fileContent(blocker), QByteArray("a regular file"));
    }

    void serviceUrlFromEnvironmentIsNotStored()
    {
        QVERIFY(QDir().mkpath(m_userFolder));
        writeFile(generalIni(), "[Main]\nWEB_SERVICE_HOST=https://stored.example.org\n");
        // The environment URL overrides the host stored in the file for this run only.
        qputenv("KALVOR_SERVICE_URL", "http://127.0.0.1:9");

        TSettings s;
        s.load();
        QCOMPARE(s.FWebServiceHost, QStringLiteral("http://127.0.0.1:9"));
        // Saving writes the stored host back, not the override.
        QVERIFY(s.save(WindowPlacement{}, 1));
        QCOMPARE(readIni(generalIni()).value("Main").value("WEB_SERVICE_HOST"),
                 QStringLiteral("https://stored.example.org"));
    }
};

// Runs the slots under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
