/*
 * Table-driven Qt tests for the database dialog rules: naming a backup file, completing folders
 * and extensions, preparing a backup target, confirming a restore, proposing a startup database
 * and removing an entry from the known-database list. Pure string rules are checked by comparing
 * return values only. Rules that talk to the user get a ScriptedDatabaseUi with the replies set in
 * answers beforehand. Afterwards each test reads back the prompts the rule asked (questions) and
 * its last notice (lastMessage()). File-based rows build their state in a fresh QTemporaryDir, so
 * no row sees another row's files.
 */
#include "ScriptedDatabaseUi.h"
#include "TestFiles.h"

#include "db/DatabaseBackup.h"
#include "db/DatabaseDialogRules.h"
#include "db/KalvorDataBaseManagment.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Each pair of slots is a QtTest data function and the test it feeds, so every row of the data
// function runs the test body once.
class TestDatabaseRules : public QObject
{
    Q_OBJECT
private slots:
    void backupFileName_data();
    void backupFileName();
    void trailingSeparator_data();
    void trailingSeparator();
    void databaseExtension_data();
    void databaseExtension();
    void prepareBackupTarget_data();
    void prepareBackupTarget();
    void confirmRestore_data();
    void confirmRestore();
    void startupProposal_data();
    void startupProposal();
    void removeFromKnown_data();
    void removeFromKnown();
};

// The backup keeps the database's base name up to its last dot and always gets ".fbk". The folder
// is trimmed and its separators collapsed. For example, "/data/My.2014.fdb" gives "My.2014.fbk",
// "/data/My.FDB" shows the old suffix's case does not matter, and "/" gives "/My.fbk" with no
// doubled slash.
void TestDatabaseRules::backupFileName_data()
{
    QTest::addColumn<QString>("databaseFile");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("backupFile");

    QTest::newRow("plain") << "/data/My.fdb" << "/save" << "/save/My.fbk";
    QTest::newRow("trailing separator") << "/data/My.fdb" << "/save/" << "/save/My.fbk";
    QTest::newRow("doubled separator") << "/data/My.fdb" << "/save//" << "/save/My.fbk";
    QTest::newRow("padded folder") << "/data/My.fdb" << "  /save  " << "/save/My.fbk";
    QTest::newRow("dots in the name") << "/data/My.2014.fdb" << "/save" << "/save/My.2014.fbk";
    QTest::newRow("no extension") << "/data/Kalvor" << "/save" << "/save/Kalvor.fbk";
    QTest::newRow("apostrophe and spaces") << "/data/O'Brien's notes.fdb" << "/my save" << "/my save/O'Brien's notes.fbk";
    QTest::newRow("root folder") << "/data/My.fdb" << "/" << "/My.fbk";
    QTest::newRow("other extension") << "/data/My.FDB" << "/save" << "/save/My.fbk";
}

void TestDatabaseRules::backupFileName()
{
    QFETCH(QString, databaseFile);
    QFETCH(QString, folder);
    QFETCH(QString, backupFile);
    // Only strings are compared, and none of these paths has to exist on disk.
    QCOMPARE(BackupFileNameFor(databaseFile, folder), backupFile);
}

// An empty folder must stay empty rather than become "/", which would point at the root. A folder
// already ending in a separator, including the root itself, is returned unchanged.
void TestDatabaseRules::trailingSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("completed");

    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("added") << "/save" << "/save/";
    QTest::newRow("kept") << "/save/" << "/save/";
    QTest::newRow("root") << "/" << "/";
}

void TestDatabaseRules::trailingSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, completed);
    QCOMPARE(WithTrailingSeparator(folder), completed);
}

// Only the last suffix of the file name is replaced, so a dot in a folder name such as "/data.d"
// is not taken for an extension. An empty path gets no extension at all.
void TestDatabaseRules::databaseExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");

    QTest::newRow("none") << "/data/My" << "/data/My.fdb";
    QTest::newRow("kept") << "/data/My.fdb" << "/data/My.fdb";
    QTest::newRow("replaced") << "/data/My.txt" << "/data/My.fdb";
    QTest::newRow("last one only") << "/data/My.2014.old" << "/data/My.2014.fdb";
    QTest::newRow("dot in the folder") << "/data.d/My" << "/data.d/My.fdb";
    QTest::newRow("empty") << "" << "";
}

void TestDatabaseRules::databaseExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(WithDatabaseExtension(path), result);
}

// Folder states: "there", "missing", "blocked" (a file where the folder
// should go, so it cannot be made), "empty" (nothing typed).
void TestDatabaseRules::prepareBackupTarget_data()
{
    // goesOn says whether a non-empty target is expected. questions lists the prompts expected in
    // order, and message is the expected last notice, empty when none was shown.
    QTest::addColumn<QString>("folderState");
    QTest::addColumn<bool>("backupThere");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("message");

    const QString create = QStringLiteral("The specified directory does not exist. Create?");
    // The %1 is filled in by the test body with the native form of the expected backup path.
    const QString replace = QStringLiteral("File %1 already exists.\nDo you want to replace it?");
    const QString cannot = QStringLiteral("Cannot create specified directory.");

    QTest::newRow("folder there") << "there" << false << "" << true << QStringList() << "";
    QTest::newRow("missing folder made") << "missing" << false << "y" << true << QStringList{create} << "";
    QTest::newRow("missing folder refused") << "missing" << false << "n" << false << QStringList{create} << "";
    // In both failing rows the user agrees to create the folder, but it cannot be made. A plain
    // file sits in its place, or no folder was typed, so the create question is still asked before
    // the "cannot" notice.
    QTest::newRow("folder cannot be made") << "blocked" << false << "y" << false << QStringList{create} << cannot;
    QTest::newRow("nothing typed") << "empty" << false << "y" << false << QStringList{create} << cannot;
    // When the folder exists, only the replace question comes up, and the answer alone decides
    // whether the backup goes on.
    QTest::newRow("backup replaced") << "there" << true << "y" << true << QStringList{replace} << "";
    QTest::newRow("backup kept") << "there" << true << "n" << false << QStringList{replace} << "";
}

void TestDatabaseRules::prepareBackupTarget()
{
    QFETCH(QString, folderState);
    QFETCH(bool, backupThere);
    QFETCH(QString, answers);
    QFETCH(bool, goesOn);
    QFETCH(QStringList, questions);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("My.fdb"));
    // For "missing" this path is left uncreated. For "empty" it is cleared below, so the rule
    // receives an empty folder.
    QString folder = dir.filePath(QStringLiteral("save"));
    if (folderState == QLatin1String("there"))
        QVERIFY(QDir().mkpath(folder));
    else if (folderState == QLatin1String("blocked"))
        writeFile(folder, "not a folder");
    else if (folderState == QLatin1String("empty"))
        folder.clear();
    // Every row expects the same target, save/My.fbk, even those where an empty string must come
    // back instead.
    const QString expected = dir.filePath(QStringLiteral("save/My.fbk"));
    if (backupThere)
        writeFile(expected, "old backup");

    ScriptedDatabaseUi ui;
    ui.answers = answers;
    const QString target = PrepareBackupTarget(database, folder, ui);
    QCOMPARE(target, goesOn ? expected : QString());
    // The prompt shows the path with native separators, so the expected text is built the same
    // way.
    for (QString &q : questions)
        q = q.arg(QDir::toNativeSeparators(expected));
    QCOMPARE(ui.questions, questions);
    QCOMPARE(ui.lastMessage(), message);
    // For a missing folder, the folder must exist afterwards exactly when the user agreed and the
    // rule went on.
    if (folderState == QLatin1String("missing"))
        QCOMPARE(QFileInfo(folder).isDir(), goesOn);
    if (backupThere)
        QCOMPARE(fileContent(expected), QByteArray("old backup")); // replacing is the backup's job
}

// The confirmation question is asked before the file is checked. A missing backup is reported only
// after a "y", and a "n" ends quietly.
void TestDatabaseRules::confirmRestore_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("message");

    QTest::newRow("yes") << true << "y" << true << "";
    QTest::newRow("no") << true << "n" << false << "";
    QTest::newRow("yes, file gone") << false << "y" << false << "The specified file does not exist.";
    QTest::newRow("no, file gone") << false << "n" << false << "";
}

void TestDatabaseRules::confirmRestore()
{
    QFETCH(bool, fileThere);
    QFETCH(QString, answers);
    QFETCH(bool, goesOn);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("My.fbk"));
    if (fileThere)
        writeFile(backup, "backup");
    ScriptedDatabaseUi ui;
    ui.answers = answers;
    QCOMPARE(ConfirmRestore(backup, ui), goesOn);
    // Every row expects exactly this one question, whatever the answer or the file's state.
    QCOMPARE(ui.questions,
             QStringList{QStringLiteral("Restoring a backup by overwriting the current database.\nAre you sure that you want to proceed?")});
    QCOMPARE(ui.lastMessage(), message);
}

void TestDatabaseRules::startupProposal_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<bool>("fileThere");

    QTest::newRow("first start") << false << false;
    QTest::newRow("folder without file") << true << false;
    QTest::newRow("file there") << true << true;
}

// In all three starting states, the proposal must offer the same new-file path. It offers that
// path as a file to open only when the file already exists.
void TestDatabaseRules::startupProposal()
{
    QFETCH(bool, folderThere);
    QFETCH(bool, fileThere);

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Kalvor Database"));
    const QString file = folder + QStringLiteral("/Kalvor.fdb");
    if (folderThere)
        QVERIFY(QDir().mkpath(folder));
    if (fileThere)
        writeFile(file, "collection");

    const StartupProposal proposal = ProposeStartupDatabase(file);
    QCOMPARE(proposal.openExisting, fileThere);
    QCOMPARE(proposal.newFile, QDir::toNativeSeparators(file));
    QCOMPARE(proposal.openFile, fileThere ? QDir::toNativeSeparators(file) : QString());
    // The folder is created in every case, but the database file itself is never written by the
    // proposal.
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QFileInfo::exists(file), fileThere);
}

// The list starts as main, open, b, c. Removing the open database or the main entry is refused
// with the same notice. A name not on the list gives false with no notice, and a successful
// removal drops only that entry and keeps the others in order.
void TestDatabaseRules::removeFromKnown_data()
{
    QTest::addColumn<QString>("remove");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left");

    const QString refused = QStringLiteral("You cannot remove an opened database.");
    QTest::newRow("another file") << "b.fdb" << true << "Database successfully removed." << QStringList{"main.fdb", "open.fdb", "c.fdb"};
    QTest::newRow("the open file") << "open.fdb" << false << refused << QStringList{"main.fdb", "open.fdb", "b.fdb", "c.fdb"};
    QTest::newRow("the main entry") << "main.fdb" << false << refused << QStringList{"main.fdb", "open.fdb", "b.fdb", "c.fdb"};
    QTest::newRow("not listed") << "x.fdb" << false << "" << QStringList{"main.fdb", "open.fdb", "b.fdb", "c.fdb"};
}

void TestDatabaseRules::removeFromKnown()
{
    QFETCH(QString, remove);
    QFETCH(bool, removed);
    QFETCH(QString, message);
    QFETCH(QStringList, left);

    QTemporaryDir dir;
    // The list is kept in an ini file inside the temporary folder, so nothing outside the test is
    // touched.
    KnownDatabases known(dir.filePath(QStringLiteral("Database.ini")));
    // main.fdb is the only entry added with the flag set to true; the data rows call it the main
    // entry.
    known.AddDatabaseToList(dir.filePath(QStringLiteral("main.fdb")), true);
    for (const char *name : {"open.fdb", "b.fdb", "c.fdb"})
        known.AddDatabaseToList(dir.filePath(QString::fromLatin1(name)), false);

    ScriptedDatabaseUi ui;
    // open.fdb is passed as the currently open database in every row. No answers are scripted,
    // because no prompt is expected.
    QCOMPARE(RemoveFromKnownDatabases(known, dir.filePath(QStringLiteral("open.fdb")), dir.filePath(remove), ui), removed);
    QCOMPARE(ui.lastMessage(), message);
    QStringList names;
    // Only file names are compared, since every entry lives in the same temporary folder.
    for (const KnownDatabases::Entry &entry : known.FillDatabaseList())
        names.append(QFileInfo(entry.path).fileName());
    QCOMPARE(names, left);
}

QTEST_GUILESS_MAIN(TestDatabaseRules)
#include "tst_databaserules.moc"
