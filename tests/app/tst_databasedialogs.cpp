/*
 * Drives the collection dialogs (busy boxes, the missing-file choice, the start-up choice, the
 * manage dialog and the backup/restore dialog) against real collection files. initTestCase builds,
 * once, a template collection with sample notes, a backup of it cut to half its size, and a backup
 * of a version-100 collection. init then runs before every data row: it forgets the list of known
 * databases and numbers a fresh backup folder through m_case, which also names the folders of
 * freshCollection and defaultFileInNewHome. Each case gives a ScriptedDatabaseUi its answers and
 * chosen files, clicks the dialog, then checks the questions and messages it recorded, the files
 * on disk and the open connection. Backups and restores end asynchronously, so their ends are
 * awaited through a QSignalSpy on operationFinished.
 */
#include "LegacyCollection.h"
#include "ScriptedDatabaseUi.h"
#include "TestFiles.h"
#include "TestFolder.h"

#include "app/DatabaseProgressPanel.h"
#include "app/FormKalvorDatabaseBackupRestore.h"
#include "app/FormKalvorDatabaseManage.h"
#include "app/FormKalvorDlgDatabaseNotExists.h"
#include "app/FormKalvorDlgLoading.h"
#include "app/FormKalvorDlgStartSelectDatabase.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseBackup.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbTransaction.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QThread>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>

namespace {

// Milliseconds, as QSignalSpy::wait takes them: each wait for a backup or restore to end gives up
// after two minutes.
constexpr int ServiceTimeout = 120000;

// Counts the rows of BAN_COLLECTION in a read-only transaction on dm's current connection, so dm
// must be connected. The count tells a collection with sample data (m_sampleNotes) from an empty
// one, and a restored file's content from the sample's.
int noteCount(TDMKalvor &dm)
{
    FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    return tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt();
}

// The database info is read again first, so a date written by a backup that has just ended is
// seen. Row 0's DATABASE_LAST_BACKUP gives an invalid QDate while no backup has been recorded,
// which the cases check with isValid().
QDate lastBackup(TDMKalvor &dm)
{
    dm.SetDataSetDatabaseInfo();
    return dm.tabDatabaseInfo.value(0, QStringLiteral("DATABASE_LAST_BACKUP")).toDate();
}

// The hidden temporary files a backup or restore works in.
QStringList leftovers(const QString &folder)
{
    // Both patterns start with ".", so the files are hidden on Unix, and QDir::Hidden is needed to
    // list them at all. An empty list means no half-finished work file was left next to the
    // target.
    return QDir(folder).entryList({QStringLiteral(".*.tmp"), QStringLiteral(".*.restore.fdb")}, QDir::Files | QDir::Hidden);
}

// Matches entries by their item data, the stored path, not by the shown text. SamePath is tried
// first and an exact string comparison second. The first match becomes current; when nothing
// matches, the test fails with the path in the message.
void selectDatabase(QComboBox *box, const QString &path)
{
    for (int i = 0; i < box->count(); ++i) {
        if (KnownDatabases::SamePath(box->itemData(i).toString(), path) || box->itemData(i).toString() == path) {
            box->setCurrentIndex(i);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("not in the list: ") + path));
}

// Only the file name of each entry's path, in the box's own order, so a case can compare both
// which files are listed and where, e.g. whether an opened file moved to the top.
QStringList listedNames(QComboBox *box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names.append(QFileInfo(box->itemData(i).toString()).fileName());
    return names;
}

// Pictures of the dialogs for a look at them, when a folder is named.
void saveShot(QWidget *widget, const QString &name)
{
    // Nothing is saved unless KALVOR_SHOTS_DIR names a folder. The widget is shown and the grab
    // waits until the window is exposed, so the picture holds the drawn dialog; the widget stays
    // shown afterwards.
    const QString folder = qEnvironmentVariable("KALVOR_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    widget->grab().save(QDir(folder).filePath(name));
}

} // namespace

class TestDatabaseDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void busyBoxes();
    void spinnerPace();
    void missingFileChoice_data();
    void missingFileChoice();

    void startupProposal_data();
    void startupProposal();
    void startupOk_data();
    void startupOk();

    void manageChangeRemove_data();
    void manageChangeRemove();
    void manageCreate();
    void manageBackup_data();
    void manageBackup();
    void dialogBackup_data();
    void dialogBackup();
    void backupStopped();
    void backupStoppedAtRandomMoments();
    void restore_data();
    void restore();

private:
    QString freshCollection(const QString &name);
    QString defaultFileInNewHome(bool fileThere);

    // Holds every file the cases make: the template, the backups, the per-case folders and the
    // user folder.
    TestFolder m_folder;
    // The collection with sample notes, made once; every case copies it instead of creating a
    // collection of its own.
    QString m_template;
    // A backup of a collection made at version 100; a restore of it must end as version 102 with
    // no notes.
    QString m_version100Backup;
    // The template's backup cut to half its size, for a restore that has to fail.
    QString m_corruptBackup;
    // The template's note count; the rows of startupOk write 8 to stand for it.
    int m_sampleNotes = 0;
    // Raised by init before each data row; it numbers the backup, case and home folders, so no row
    // sees another's files.
    int m_case = 0;
};

void TestDatabaseDialogs::initTestCase()
{
    // The engine's restore asks on the console for the next volume of a
    // backup that ends too early; with no console to answer it fails at once.
    QVERIFY(std::freopen("/dev/null", "r", stdin));
    // One style on every platform, so the widgets and the saved pictures look the same wherever
    // the test runs.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The program's user folder is put inside the test folder, so loading the settings and writing
    // the list of known databases touch only the test's files.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    // Qt follows XDG_CONFIG_HOME for its configuration location on Unix; clearing it keeps that
    // location from coming from the environment that runs the test.
    qunsetenv("XDG_CONFIG_HOME");
    Settings().load();
    // init removes this file before every row, so the path has to be known from here on.
    QVERIFY(!Settings().FIniDatabaseUserSettings.isEmpty());

    ScriptedDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_template = m_folder.dataPath(QStringLiteral("template.fdb"));
    // The sample content is checked two lines below: the template must hold more than zero notes,
    // or the note counts of later cases prove nothing.
    QVERIFY2(CreateDatabase(dm, m_template, true, ui), qPrintable(ui.lastMessage()));
    QVERIFY(dm.SetConnection(m_template));
    m_sampleNotes = noteCount(dm);
    QVERIFY(m_sampleNotes > 0);

    // The backup is taken while dm is still connected to the template; the connection is closed
    // afterwards, before the file is cut.
    m_corruptBackup = m_folder.dataPath(QStringLiteral("corrupt.fbk"));
    BackupCollection(m_template, m_corruptBackup);
    dm.Disconnect();
    // A backup cut short, as a full disk or a broken copy leaves it.
    QVERIFY(QFile::resize(m_corruptBackup, QFileInfo(m_corruptBackup).size() / 2));

    // The version-100 collection is made through a bare attachment in its own block, so the
    // attachment's life has ended before the file is backed up.
    const QString old = m_folder.dataPath(QStringLiteral("version100.fdb"));
    {
        FbAttachment db;
        CreateVersion100Collection(db, old);
    }
    m_version100Backup = m_folder.dataPath(QStringLiteral("version100.fbk"));
    BackupCollection(old, m_version100Backup);
}

void TestDatabaseDialogs::init()
{
    // Each row starts with no known databases; KnownDatabases lists and main entries from earlier
    // rows cannot leak into it.
    QFile::remove(Settings().FIniDatabaseUserSettings);
    // The backup folder gets a new number per row and is not made here; manageBackup relies on its
    // absence for the folder question, the other cases make it with mkpath.
    Settings().FBackupFolder = m_folder.dataPath(QStringLiteral("backups-%1").arg(++m_case));
    // dataPath of an empty name is the test's data root; manageCreate expects the file picker to
    // start there.
    Settings().FDatabaseFolder = m_folder.dataPath(QString());
}

// A copy of the sample collection in a folder of its own.
QString TestDatabaseDialogs::freshCollection(const QString &name)
{
    // Uses m_case, so it has to be called after init has run for the row; names reused within a
    // row go into the same folder.
    const QString folder = m_folder.dataPath(QStringLiteral("case-%1").arg(m_case));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    // QFile::copy never overwrites an existing file, so a copy left from before is removed first.
    QFile::remove(path);
    // A failed copy only warns here; the later OpenDatabase of the path then fails the case.
    if (!QFile::copy(m_template, path))
        qWarning() << "cannot copy the sample collection to" << path;
    return path;
}

// The start-up dialog proposes a file in the Documents folder: each case gets
// a home of its own, with the sample collection there when asked.
QString TestDatabaseDialogs::defaultFileInNewHome(bool fileThere)
{
    const QString home = m_folder.dataPath(QStringLiteral("home-%1").arg(m_case));
    QDir().mkpath(home);
    // DefaultDatabaseFile places the proposal under the user's Documents folder, found from HOME;
    // a new HOME per row keeps each proposal inside this row's folder.
    qputenv("HOME", QFile::encodeName(home));
    const QString file = TfrmKalvorDlgStartSelectDatabase::DefaultDatabaseFile();
    if (!file.startsWith(home))
        qWarning() << "the default file is outside the test's home:" << file;
    // Only with fileThere does the Documents folder get made here; without it, startupProposal
    // checks that the dialog itself made the folder.
    if (fileThere) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!QFile::copy(m_template, file))
            qWarning() << "cannot copy the sample collection to" << file;
    }
    return file;
}

void TestDatabaseDialogs::busyBoxes()
{
    TfrmKalvorDlgLoadingMsgOnly msgOnly;
    QCOMPARE(msgOnly.labStatus->text(), QStringLiteral("Loading ..."));
    // Engine and file names reach the status line: never as markup.
    msgOnly.SetStatus(QStringLiteral("<b>Opening</b>"));
    QCOMPARE(msgOnly.labStatus->textFormat(), Qt::PlainText);

    TfrmKalvorDlgProgress progress;
    QCOMPARE(progress.labStatus->text(), QStringLiteral("Loading ..."));
    // Maximum 200 and value 50 show a bar a quarter full.
    progress.SetProgress(QStringLiteral("Updating Records..."), 200, 50);
    saveShot(&progress, QStringLiteral("dlg-progress.png"));
    QVERIFY(!progress.ProgressBar->isHidden());
    QCOMPARE(progress.ProgressBar->maximum(), 200);
    QCOMPARE(progress.ProgressBar->value(), 50);
    // A maximum of -1 hides the bar and leaves only the status line.
    progress.SetProgress(QStringLiteral("Updating Database..."), -1, 0);
    QVERIFY(progress.ProgressBar->isHidden());
    QCOMPARE(progress.labStatus->text(), QStringLiteral("Updating Database..."));
}

void TestDatabaseDialogs::spinnerPace()
{
    TfrmKalvorDlgLoading loading;
    // A new box starts on frame 1 with its status text already set.
    QCOMPARE(loading.labStatus->text(), QStringLiteral("Loading .... "));
    QCOMPARE(loading.Frame(), 1);
    // A 30 ms sleep is enough for one step: the time since the box was made counts toward the
    // pace, so the first refresh moves to frame 2.
    QThread::msleep(30);
    loading.RefreshView(); // the time since the box was made counts
    QCOMPARE(loading.Frame(), 2);
    saveShot(&loading, QStringLiteral("dlg-loading.png"));

    // Calls closer together than the pace gather their time instead of each
    // moving the spinner on.
    const int before = loading.Frame();
    for (int i = 0; i < 10; ++i)
        loading.RefreshView();
    // Ten calls with no pause share the time between them, so they may move the spinner by one
    // frame at most, not by ten.
    QVERIFY(loading.Frame() - before <= 1);

    // After a longer wait every call shows the next frame; 12 is followed by 1.
    int frame = loading.Frame();
    for (int i = 0; i < 12; ++i) {
        QThread::msleep(30);
        loading.RefreshView();
        // Computes the expected frame: 5 % 12 + 1 is 6, and 12 % 12 + 1 is 1. Twelve steps go
        // round the whole cycle, so the wrap is met exactly once.
        frame = frame % 12 + 1;
        QCOMPARE(loading.Frame(), frame);
    }
}

void TestDatabaseDialogs::missingFileChoice_data()
{
    // Each button maps to its own FiType: Search 0, Remove 1, Cancel 2.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("type");

    QTest::newRow("search") << "btnSearch" << 0;
    QTest::newRow("remove") << "btnRemove" << 1;
    QTest::newRow("cancel") << "btnCancel" << 2;
}

void TestDatabaseDialogs::missingFileChoice()
{
    QFETCH(QString, button);
    QFETCH(int, type);

    // Both the file name and the folder carry markup that must reach the labels as text.
    TfrmKalvorDlgDatabaseNotExists dialog(QStringLiteral("<i>Kalvor</i>.fdb"), QStringLiteral("/data/<i>x</i>"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Database doesn't exists"));
    bool shownPlain = false;
    // Only a label whose text is the literal name counts, so shownPlain also stays false when the
    // name is changed on its way to the label.
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("<i>Kalvor</i>.fdb"))
            shownPlain = label->textFormat() == Qt::PlainText;
    }
    QVERIFY(shownPlain);
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(dialog.FiType, type);
    // Even Cancel closes the dialog as accepted; callers tell the choices apart only through
    // FiType.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDatabaseDialogs::startupProposal_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("first start") << false;
    QTest::newRow("file there") << true;
}

void TestDatabaseDialogs::startupProposal()
{
    QFETCH(bool, fileThere);
    // With fileThere false the file does not exist, and not even its folder.
    const QString file = defaultFileInNewHome(fileThere);
    QVERIFY(file.startsWith(m_folder.dataPath(QStringLiteral("home-%1").arg(m_case))));

    ScriptedDatabaseUi ui;
    TDMKalvor dm(&ui);
    TfrmKalvorDlgStartSelectDatabase dialog(dm, ui);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Welcome to Kalvor 2014"));
    // Whether the proposed file exists decides which radio button starts checked and which edit
    // box is enabled.
    QCOMPARE(dialog.rbOpenExisting->isChecked(), fileThere);
    QCOMPARE(dialog.rbCreateNew->isChecked(), !fileThere);
    QCOMPARE(dialog.edtNewDatabase->isEnabled(), !fileThere);
    QCOMPARE(dialog.edtOpenDatabase->isEnabled(), fileThere);
    QCOMPARE(dialog.edtNewDatabase->text(), QDir::toNativeSeparators(file));
    // The open box holds the proposal only when the file exists; otherwise it stays empty.
    QCOMPARE(dialog.edtOpenDatabase->text(), fileThere ? QDir::toNativeSeparators(file) : QString());
    // The dialog makes the proposal's folder itself, also on a first start, when
    // defaultFileInNewHome made nothing.
    QVERIFY(QFileInfo(QFileInfo(file).absolutePath()).isDir());

    // The radio buttons move the choice between the boxes.
    dialog.rbCreateNew->setChecked(true);
    QVERIFY(dialog.edtNewDatabase->isEnabled());
    QVERIFY(!dialog.edtOpenDatabase->isEnabled());

    // "..." puts the chosen name with the collection extension into the box.
    ui.newFile = m_folder.dataPath(QStringLiteral("chosen.txt"));
    dialog.btnNewDatabaseClick();
    QCOMPARE(dialog.edtNewDatabase->text(), QDir::toNativeSeparators(m_folder.dataPath(QStringLiteral("chosen.fdb"))));
    // The picker is opened in the proposed file's folder, not in the folder of an earlier choice.
    QCOMPARE(ui.initialFolders.last(), QFileInfo(file).absolutePath());
}

void TestDatabaseDialogs::startupOk_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("openBox");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("ok");
    // -1 marks a row where the start fails and no file is opened. 8 is not a count of its own:
    // startupOk compares it as m_sampleNotes.
    QTest::addColumn<int>("notes"); // -1: no file open afterwards

    // The answer "y" to the sample-data question fills the new collection; "n" in the next row
    // leaves it with no notes.
    QTest::newRow("create with sample data") << false << true << "" << "y" << true << 8;
    QTest::newRow("create empty") << false << true << "" << "n" << true << 0;
    QTest::newRow("open the proposed file") << true << false << "" << "" << true << 8;
    // The open box is pointed at a path that does not exist, so OK must fail although the radio
    // button for opening is checked.
    QTest::newRow("open a missing file") << false << false << "/nowhere/Kalvor.fdb" << "" << false << -1;
    // Two No answers: the first answers the sample-data question and the second the question that
    // follows; the start fails and the existing file stays untouched.
    QTest::newRow("create over a file, keep it") << true << true << "" << "nn" << false << -1;
}

void TestDatabaseDialogs::startupOk()
{
    QFETCH(bool, fileThere);
    QFETCH(bool, create);
    QFETCH(QString, openBox);
    QFETCH(QString, answers);
    QFETCH(bool, ok);
    QFETCH(int, notes);

    const QString file = defaultFileInNewHome(fileThere);

    ScriptedDatabaseUi ui;
    ui.answers = answers;
    TDMKalvor dm(&ui);
    TfrmKalvorDlgStartSelectDatabase dialog(dm, ui);
    (create ? dialog.rbCreateNew : dialog.rbOpenExisting)->setChecked(true);
    if (!openBox.isEmpty())
        dialog.edtOpenDatabase->setText(openBox);
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);

    QCOMPARE(dialog.FbOK, ok);
    QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (create)
        QCOMPARE(ui.questions.value(0), QStringLiteral("Add a sample data to the new database?"));
    if (ok) {
        QVERIFY(KnownDatabases::SamePath(dm.currentFile(), file));
        // A row with 8 expects the template's note count; every other number is compared as given.
        QCOMPARE(noteCount(dm), notes == 8 ? m_sampleNotes : notes);
        // A successful start records the file as the main entry of the known list, with its
        // absolute path.
        QCOMPARE(KnownDatabases(Settings().FIniDatabaseUserSettings).mainEntry(), QFileInfo(file).absoluteFilePath());
    } else {
        // A failed start falls back to proposing the default file for a new collection.
        QVERIFY(dialog.rbCreateNew->isChecked());
        QCOMPARE(dialog.edtNewDatabase->text(), QDir::toNativeSeparators(file));
        // The file's existence afterwards must equal its existence before: a failed create leaves
        // no file behind.
        QCOMPARE(QFileInfo::exists(file), fileThere);
    }

    // Closing after any outcome resets FbOK to false and rejects the dialog, even after a
    // successful OK.
    dialog.btnCloseClick();
    QCOMPARE(dialog.FbOK, false);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestDatabaseDialogs::manageChangeRemove_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("nowOpen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("listChanged");

    const QString apostrophe = QStringLiteral("O'Brien's notes.fdb");
    const QString opened = QStringLiteral("Database successfully opened.");
    const QString removed = QStringLiteral("Database successfully removed.");
    const QString refused = QStringLiteral("You cannot remove an opened database.");
    // The list in the order manageChangeRemove builds it: the open file first, then the others in
    // the order they were added.
    const QStringList all{"current.fdb", apostrophe, "other.fdb", "gone.fdb"};

    QTest::newRow("change to a name with an apostrophe")
        << "change" << apostrophe << apostrophe << opened << QStringList{apostrophe, "current.fdb", "other.fdb", "gone.fdb"} << true << true;
    // Choosing the already open file still reports it opened and counts as a change, but the list
    // keeps its order.
    QTest::newRow("change to the open file") << "change" << "current.fdb" << "current.fdb" << opened << all << true << false;
    QTest::newRow("remove the open file") << "remove" << "current.fdb" << "current.fdb" << refused << all << false << false;
    QTest::newRow("remove another file")
        << "remove" << apostrophe << "current.fdb" << removed << QStringList{"current.fdb", "other.fdb", "gone.fdb"} << false << true;
    QTest::newRow("change to a missing file, remove it")
        << "change" << "gone.fdb" << "current.fdb" << removed << QStringList{"current.fdb", apostrophe, "other.fdb"} << false << true;
}

void TestDatabaseDialogs::manageChangeRemove()
{
    QFETCH(QString, action);
    QFETCH(QString, entry);
    QFETCH(QString, nowOpen);
    QFETCH(QString, message);
    QFETCH(QStringList, listed);
    QFETCH(bool, changed);
    QFETCH(bool, listChanged);

    ScriptedDatabaseUi ui;
    // Answers the missing-file dialog of the gone.fdb row; the other rows do not reach that
    // dialog.
    ui.missingChoice = DatabaseUi::MissingFileChoice::Remove;
    TDMKalvor dm(&ui);
    const QString current = freshCollection(QStringLiteral("current.fdb"));
    QVERIFY(OpenDatabase(dm, current, ui));
    KnownDatabases known(Settings().FIniDatabaseUserSettings);
    // The name holds an apostrophe, which has to survive being stored in the list and opened
    // again.
    known.AddDatabaseToList(freshCollection(QStringLiteral("O'Brien's notes.fdb")), false);
    known.AddDatabaseToList(freshCollection(QStringLiteral("other.fdb")), false);
    // Only the path is added to the list; no file is made.
    const QString gone = QFileInfo(current).absolutePath() + QStringLiteral("/gone.fdb");
    known.AddDatabaseToList(gone, false);
    const QString folder = QFileInfo(current).absolutePath();

    TfrmKalvorDatabaseManage dialog(dm, ui);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Manage Database"));
    // The open file is listed first and is the selected entry; its full text is also the box's
    // tool tip.
    QCOMPARE(dialog.cbDatabaseList->currentIndex(), 0);
    QCOMPARE(dialog.cbDatabaseList->toolTip(), dialog.cbDatabaseList->currentText());
    if (entry == QLatin1String("current.fdb") && action == QLatin1String("change"))
        saveShot(&dialog, QStringLiteral("dlg-manage.png"));
    // Entries are chosen by full path, the same way the list stores them.
    selectDatabase(dialog.cbDatabaseList, folder + QLatin1Char('/') + entry);
    QTest::mouseClick(action == QLatin1String("change") ? dialog.btnChange : dialog.btnRemove, Qt::LeftButton);

    QVERIFY(KnownDatabases::SamePath(dm.currentFile(), folder + QLatin1Char('/') + nowOpen));
    QCOMPARE(ui.lastMessage(), message);
    QCOMPARE(listedNames(dialog.cbDatabaseList), listed);
    QCOMPARE(dialog.bDatabaseChange, changed);
    QCOMPARE(dialog.bDatabaseListChange, listChanged);
    // Changing and removing entries must not mark a backup or a restore as done.
    QVERIFY(!dialog.bDatabaseBackup);
    QVERIFY(!dialog.bDatabaseRestore);
    // Forgetting a file never deletes it.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/O'Brien's notes.fdb")));

    QTest::mouseClick(dialog.btnClose, Qt::LeftButton);
    // Close accepts the dialog whatever happened before.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDatabaseDialogs::manageCreate()
{
    ScriptedDatabaseUi ui;
    TDMKalvor dm(&ui);
    const QString current = freshCollection(QStringLiteral("current.fdb"));
    QVERIFY(OpenDatabase(dm, current, ui));
    const QString created = QFileInfo(current).absolutePath() + QStringLiteral("/New one.fdb");

    TfrmKalvorDatabaseManage dialog(dm, ui);
    // The scripted save choice has no extension; the created file gets .fdb added.
    ui.newFile = QFileInfo(current).absolutePath() + QStringLiteral("/New one");
    // "n" declines the offer to open the new collection, so the current one stays open.
    ui.answers = QStringLiteral("n");
    dialog.btnCreateDatabaseClick();
    // The create picker starts in the database folder set by init, not in the backup folder.
    QCOMPARE(ui.initialFolders.last(), Settings().FDatabaseFolder);
    QVERIFY(QFileInfo::exists(created));
    QCOMPARE(ui.questions, QStringList{QStringLiteral("Database successfully created.\nDo you want to open a new database?")});
    QVERIFY(KnownDatabases::SamePath(dm.currentFile(), current));
    QVERIFY(dialog.bDatabaseListChange);
    // A created file changes the list but not the open database.
    QVERIFY(!dialog.bDatabaseChange);
    QVERIFY(listedNames(dialog.cbDatabaseList).contains(QStringLiteral("New one.fdb")));

    // Opening through the dialog's own file choice.
    ui.existingFile = created;
    dialog.btnOpenDatabaseClick();
    QVERIFY(KnownDatabases::SamePath(dm.currentFile(), created));
    QCOMPARE(ui.lastMessage(), QStringLiteral("Database successfully opened."));
    QVERIFY(dialog.bDatabaseChange);
    // Opening puts the new file at the top of the list.
    QCOMPARE(listedNames(dialog.cbDatabaseList).value(0), QStringLiteral("New one.fdb"));
}

void TestDatabaseDialogs::manageBackup_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<bool>("backupThere");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<bool>("made");

    // The folder and no older backup exist, so no question is expected and the answers stay empty.
    QTest::newRow("new backup") << true << false << "" << true;
    // The picked folder does not exist yet; "y" has it made before the backup starts, "n" in the
    // next row stops everything.
    QTest::newRow("folder made first") << false << false << "y" << true;
    QTest::newRow("folder refused") << false << false << "n" << false;
    // An older file with the backup's name exists; "y" replaces it, "n" in the next row keeps it
    // unchanged.
    QTest::newRow("older backup replaced") << true << true << "y" << true;
    QTest::newRow("older backup kept") << true << true << "n" << false;
}

void TestDatabaseDialogs::manageBackup()
{
    QFETCH(bool, folderThere);
    QFETCH(bool, backupThere);
    QFETCH(QString, answers);
    QFETCH(bool, made);

    ScriptedDatabaseUi ui;
    ui.answers = answers;
    TDMKalvor dm(&ui);
    const QString current = freshCollection(QStringLiteral("My Notes.fdb"));
    QVERIFY(OpenDatabase(dm, current, ui));
    // A fresh copy of the template has no backup date recorded.
    QVERIFY(!lastBackup(dm).isValid());
    // The folder the scripted picker returns; the backup file is named after the collection with
    // .fbk.
    ui.folder = m_folder.dataPath(QStringLiteral("save-%1").arg(m_case));
    const QString target = ui.folder + QStringLiteral("/My Notes.fbk");
    if (folderThere)
        QVERIFY(QDir().mkpath(ui.folder));
    if (backupThere)
        writeFile(target, "an older backup");

    TfrmKalvorDatabaseManage dialog(dm, ui);
    QSignalSpy finished(&dialog, &TfrmKalvorDatabaseManage::operationFinished);
    QTest::mouseClick(dialog.btnBackup, Qt::LeftButton);
    // The folder picker opens in the backup folder from the settings.
    QCOMPARE(ui.initialFolders.value(0), Settings().FBackupFolder);
    if (made && !folderThere)
        saveShot(&dialog, QStringLiteral("dlg-manage-progress.png"));
    if (made) {
        // The backup may still be running when the click returns, or may already have ended;
        // either is accepted.
        QVERIFY(dialog.IsBusy() || finished.count() == 1);
        QVERIFY(finished.count() == 1 || finished.wait(ServiceTimeout));
        // The signal's first argument is true on success.
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(ui.lastMessage(), QStringLiteral("Backup successfully created."));
        QVERIFY(QFileInfo(target).size() > 1024);
        QCOMPARE(lastBackup(dm), QDate::currentDate());
        // The progress panel logged the engine's output.
        QVERIFY(!dialog.pnlProgress->memProgress->toPlainText().isEmpty());
        // A finished backup leaves no hidden work files beside the target.
        QVERIFY(leftovers(ui.folder).isEmpty());
    } else {
        QVERIFY(!dialog.IsBusy());
        QCOMPARE(finished.count(), 0);
        // When refused, no backup is started and any older file keeps its content byte for byte.
        QCOMPARE(QFileInfo::exists(target), backupThere);
        if (backupThere)
            QCOMPARE(fileContent(target), QByteArray("an older backup"));
        QVERIFY(!lastBackup(dm).isValid());
    }
    QCOMPARE(dialog.bDatabaseBackup, made);
    QVERIFY(!dialog.bDatabaseChange);
    QVERIFY(!dialog.bDatabaseRestore);
    // The button is checked against the dialog, which is not on screen unless a picture was saved.
    QVERIFY(dialog.btnBackup->isVisible() || dialog.btnBackup->isVisibleTo(&dialog));
    QVERIFY(KnownDatabases::SamePath(dm.currentFile(), current));
}

void TestDatabaseDialogs::dialogBackup_data()
{
    QTest::addColumn<bool>("trailingSeparator");
    QTest::newRow("folder as picked") << false;
    QTest::newRow("folder with trailing separator") << true;
}

void TestDatabaseDialogs::dialogBackup()
{
    QFETCH(bool, trailingSeparator);

    ScriptedDatabaseUi ui;
    TDMKalvor dm(&ui);
    const QString current = freshCollection(QStringLiteral("My.fdb"));
    QVERIFY(OpenDatabase(dm, current, ui));
    QVERIFY(QDir().mkpath(Settings().FBackupFolder));

    TfrmKalvorDatabaseBackupRestore dialog(dm, ui, TfrmKalvorDatabaseBackupRestore::FormBackup);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Database Backup"));
    QCOMPARE(dialog.btnAction->text(), QStringLiteral("Backup"));
    // The target box starts with the backup folder from the settings, with native separators.
    QCOMPARE(dialog.edtTargetDirectory->text(), QDir::toNativeSeparators(Settings().FBackupFolder));
    QVERIFY(dialog.pnlBackup->isVisibleTo(&dialog));
    QVERIFY(!dialog.pnlRestore->isVisibleTo(&dialog));
    if (!trailingSeparator)
        saveShot(&dialog, QStringLiteral("dlg-backup.png"));

    // Rows differ only in a trailing '/' on the typed folder.
    const QString folder = Settings().FBackupFolder + (trailingSeparator ? QStringLiteral("/") : QString());
    dialog.edtTargetDirectory->setText(folder);
    QSignalSpy finished(&dialog, &TfrmKalvorDatabaseBackupRestore::operationFinished);
    QTest::mouseClick(dialog.btnAction, Qt::LeftButton);
    QVERIFY(finished.count() == 1 || finished.wait(ServiceTimeout));
    // In both rows the box ends with exactly one trailing '/': a separator already present is not
    // doubled.
    QCOMPARE(dialog.edtTargetDirectory->text(), Settings().FBackupFolder + QLatin1Char('/'));
    QVERIFY(QFileInfo(Settings().FBackupFolder + QStringLiteral("/My.fbk")).size() > 1024);
    // Hidden files are listed too, so a left work file would show up next to My.fbk.
    QCOMPARE(QDir(Settings().FBackupFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("My.fbk")});
    QCOMPARE(lastBackup(dm), QDate::currentDate());
    QCOMPARE(ui.lastMessage(), QStringLiteral("Backup successfully created."));
    // A successful backup closes the dialog as accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestDatabaseDialogs::backupStopped()
{
    ScriptedDatabaseUi ui;
    TDMKalvor dm(&ui);
    const QString current = freshCollection(QStringLiteral("My.fdb"));
    QVERIFY(OpenDatabase(dm, current, ui));
    QVERIFY(QDir().mkpath(Settings().FBackupFolder));

    TfrmKalvorDatabaseBackupRestore dialog(dm, ui, TfrmKalvorDatabaseBackupRestore::FormBackup);
    QSignalSpy finished(&dialog, &TfrmKalvorDatabaseBackupRestore::operationFinished);
    QTest::mouseClick(dialog.btnAction, Qt::LeftButton);
    QVERIFY(dialog.IsBusy());
    // While the worker runs, Cancel is disabled and a reject is ignored; only Stop ends the
    // backup.
    QVERIFY(!dialog.btnCancel->isEnabled());
    dialog.reject(); // not while the worker runs
    QVERIFY(dialog.IsBusy());
    QTest::mouseClick(dialog.pnlProgress->btnStop, Qt::LeftButton);
    QVERIFY(finished.count() == 1 || finished.wait(ServiceTimeout));
    // A fast backup can finish before Stop reaches it; the case is then skipped rather than
    // failed, as there is nothing left to check.
    if (finished.first().first().toBool())
        QSKIP("the backup ended before the stop reached it");

    // Stop does not wait for the engine: the dialog is free at once, and the
    // target was never written.
    QCOMPARE(ui.lastMessage(), QStringLiteral("The backup was stopped. No backup file was written."));
    QVERIFY(!QFileInfo::exists(Settings().FBackupFolder + QStringLiteral("/My.fbk")));
    QVERIFY(!lastBackup(dm).isValid());
    // Stopping a backup keeps the collection open.
    QVERIFY(dm.isConnected());
    // The dialog stays for another try.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.btnAction->isEnabled());
    QVERIFY(dialog.btnCancel->isEnabled());

    // Another try at once waits for the stopped backup, still running in the
    // engine, and then writes its own.
    QTest::mouseClick(dialog.btnAction, Qt::LeftButton);
    QVERIFY(finished.count() == 2 || finished.wait(ServiceTimeout));
    // The last signal is the second try's, which has to succeed.
    QVERIFY(finished.last().first().toBool());
    QCOMPARE(ui.lastMessage(), QStringLiteral("Backup successfully created."));
    QVERIFY(QFileInfo(Settings().FBackupFolder + QStringLiteral("/My.fbk")).size() > 1024);

    // Once both have ended, the stopped one left nothing behind.
    WaitForBackupAndRestoreToEnd();
    QCOMPARE(QDir(Settings().FBackupFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("My.fbk")});
}

// A stress case, skipped unless KALVOR_STRESS_BACKUP_STOPS gives a number of
// rounds (tests/stress/stress.sh runs it under load): each round starts a
// backup and presses Stop after a random pause, so that the stop meets the
// engine at every stage of its work. Every round must end with the program
// alive and connected, and with the backup file either untouched or wholly
// written; at the end nothing but that file is left.
void TestDatabaseDialogs::backupStoppedAtRandomMoments()
{
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, which skips
    // the case.
    const int rounds = qEnvironmentVariableIntValue("KALVOR_STRESS_BACKUP_STOPS");
    if (rounds <= 0)
        QSKIP("a stress case: set KALVOR_STRESS_BACKUP_STOPS to the number of rounds");
    const quint32 seed = quint32(qEnvironmentVariableIntValue("KALVOR_STRESS_SEED"));
    // A seed of 0, which is what an unset KALVOR_STRESS_SEED gives, is replaced by 1; a fixed seed
    // gives the same pauses on every run, so a failing run can be repeated.
    QRandomGenerator random(seed ? seed : 1);
    ScriptedDatabaseUi ui;
    TDMKalvor dm(&ui);
    const QString current = freshCollection(QStringLiteral("Stress.fdb"));
    QVERIFY(OpenDatabase(dm, current, ui));
    QVERIFY(QDir().mkpath(Settings().FBackupFolder));
    const QString target = Settings().FBackupFolder + QStringLiteral("/Stress.fbk");
    // SHA-1 of the backup file, or an empty array when it cannot be opened, e.g. before any file
    // exists; equal values show the file was left untouched.
    const auto contentOf = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
    };
    // One whole backup first: the pauses range over its length and a little
    // beyond, so that some stops come too late and the backup is written.
    int wholeMs = 0;
    {
        TfrmKalvorDatabaseBackupRestore dialog(dm, ui, TfrmKalvorDatabaseBackupRestore::FormBackup);
        QSignalSpy finished(&dialog, &TfrmKalvorDatabaseBackupRestore::operationFinished);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(dialog.btnAction, Qt::LeftButton);
        QVERIFY(finished.count() == 1 || finished.wait(ServiceTimeout));
        QVERIFY(finished.first().first().toBool());
        wholeMs = int(clock.elapsed());
    }
    int stopped = 0;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray before = contentOf();
        // The backup of the round before exists, so the question to replace it comes every round
        // and is answered Yes.
        ui.answers = QStringLiteral("y"); // replace the backup of the round before
        TfrmKalvorDatabaseBackupRestore dialog(dm, ui, TfrmKalvorDatabaseBackupRestore::FormBackup);
        QSignalSpy finished(&dialog, &TfrmKalvorDatabaseBackupRestore::operationFinished);
        QTest::mouseClick(dialog.btnAction, Qt::LeftButton);
        // bounded(n) gives 0 to n-1 ms with n 120% of a whole backup: for wholeMs 500, n is 600,
        // so stops fall up to 100 ms past the time a backup takes. The floor of 20 keeps a range
        // even for a backup under 17 ms.
        QTest::qWait(int(random.bounded(std::max(20, wholeMs * 6 / 5))));
        // Stop is pressed only while the backup is running; a backup already over counts as
        // written.
        if (dialog.IsBusy())
            QTest::mouseClick(dialog.pnlProgress->btnStop, Qt::LeftButton);
        QVERIFY2(finished.count() == 1 || finished.wait(ServiceTimeout),
                 qPrintable(QStringLiteral("round %1 never ended (%2 ends, busy %3, last message: %4)")
                                .arg(round).arg(finished.count()).arg(dialog.IsBusy()).arg(ui.lastMessage())));
        QVERIFY(dm.isConnected());
        // Either the round's backup was written whole, or the file kept the content it had before
        // the round.
        if (finished.first().first().toBool()) {
            QCOMPARE(ui.lastMessage(), QStringLiteral("Backup successfully created."));
            QVERIFY(QFileInfo(target).size() > 1024);
        } else {
            ++stopped;
            QCOMPARE(contentOf(), before);
        }
    }
    // Waits for the engine to end every stopped backup, then allows only the target in the folder.
    WaitForBackupAndRestoreToEnd();
    const QStringList left = QDir(Settings().FBackupFolder).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("Stress.fbk")}, qPrintable(left.join(QLatin1Char(' '))));
    qInfo("%d rounds, %d stopped before the backup was written (a whole backup took %d ms)", rounds, stopped, wholeMs);
}

void TestDatabaseDialogs::restore_data()
{
    QTest::addColumn<bool>("viaManage");
    // "missing" names a file that is never made.
    QTest::addColumn<QString>("backup"); // "version100", "corrupt", "missing"
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("outcome"); // "restored", "refused", "failed"

    // The same four rows run once through the manage dialog and once through the backup/restore
    // dialog; the prefix keeps the row names apart.
    for (bool manage : {true, false}) {
        const char *via = manage ? "manage: " : "dialog: ";
        QTest::addRow("%sold backup restored", via) << manage << "version100" << "y" << "restored";
        QTest::addRow("%sanswered No", via) << manage << "version100" << "n" << "refused";
        QTest::addRow("%sbad backup", via) << manage << "corrupt" << "y" << "failed";
        // Answered Yes but refused: the file's absence is found after the overwrite question.
        QTest::addRow("%sbackup missing", via) << manage << "missing" << "y" << "refused";
    }
}

void TestDatabaseDialogs::restore()
{
    QFETCH(bool, viaManage);
    QFETCH(QString, backup);
    QFETCH(QString, answers);
    QFETCH(QString, outcome);

    ScriptedDatabaseUi ui;
    ui.answers = answers;
    TDMKalvor dm(&ui);
    const QString current = freshCollection(QStringLiteral("current.fdb"));
    QVERIFY(OpenDatabase(dm, current, ui));
    // The spy is created after the first open, so it counts only the openings a restore causes.
    QSignalSpy opened(&dm, &TDMKalvor::databaseOpened);
    const QString source = backup == QLatin1String("version100") ? m_version100Backup
                         : backup == QLatin1String("corrupt")    ? m_corruptBackup
                                                                 : m_folder.dataPath(QStringLiteral("no-such.fbk"));

    std::unique_ptr<TfrmKalvorDatabaseManage> manage;
    std::unique_ptr<TfrmKalvorDatabaseBackupRestore> dialog;
    std::unique_ptr<QSignalSpy> finished;
    DatabaseProgressPanel *panel = nullptr;
    if (viaManage) {
        manage = std::make_unique<TfrmKalvorDatabaseManage>(dm, ui);
        finished = std::make_unique<QSignalSpy>(manage.get(), &TfrmKalvorDatabaseManage::operationFinished);
        panel = manage->pnlProgress;
        // The manage dialog takes the backup from the scripted picker; the restore dialog below
        // takes it from its source box.
        ui.backupFile = source;
        QTest::mouseClick(manage->btnRestore, Qt::LeftButton);
        QCOMPARE(ui.initialFolders.value(0), Settings().FBackupFolder);
    } else {
        dialog = std::make_unique<TfrmKalvorDatabaseBackupRestore>(dm, ui, TfrmKalvorDatabaseBackupRestore::FormRestore);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Database Restore"));
        QCOMPARE(dialog->btnAction->text(), QStringLiteral("Restore"));
        QVERIFY(dialog->edtSourceFile->text().isEmpty());
        finished = std::make_unique<QSignalSpy>(dialog.get(), &TfrmKalvorDatabaseBackupRestore::operationFinished);
        panel = dialog->pnlProgress;
        dialog->edtSourceFile->setText(source);
        QTest::mouseClick(dialog->btnAction, Qt::LeftButton);
    }
    // Every row, the missing backup included, must first ask the overwrite question.
    QCOMPARE(ui.questions.value(0),
             QStringLiteral("Restoring a backup by overwriting the current database.\nAre you sure that you want to proceed?"));

    if (outcome == QLatin1String("refused")) {
        // A refused restore never starts the panel and never sends operationFinished; only a
        // missing file leaves a message.
        QVERIFY(!panel->isRunning());
        QCOMPARE(finished->count(), 0);
        QCOMPARE(ui.lastMessage(), backup == QLatin1String("missing") ? QStringLiteral("The specified file does not exist.") : QString());
    } else {
        QVERIFY(finished->count() == 1 || finished->wait(ServiceTimeout));
        QCOMPARE(finished->first().first().toBool(), outcome == QLatin1String("restored"));
        // The progress log is written even when the restore fails.
        QVERIFY(!panel->memProgress->toPlainText().isEmpty());
    }

    // Whatever happened, the same file is open afterwards.
    QVERIFY(dm.isConnected());
    QVERIFY(KnownDatabases::SamePath(dm.currentFile(), current));
    // No work file of the restore is left in the collection's folder, whatever the outcome.
    QVERIFY(leftovers(QFileInfo(current).absolutePath()).isEmpty());
    if (outcome == QLatin1String("restored")) {
        QCOMPARE(ui.lastMessage(), QStringLiteral("Database successfully restored."));
        // The backup came from a version-100 collection, yet the restored file reports version
        // 102.
        QCOMPARE(dm.DatabaseVersion(), 102);
        QCOMPARE(noteCount(dm), 0); // the old file's content, not the sample's
        // A successful restore reopens the collection once, which the dialogs learn through
        // databaseOpened.
        QCOMPARE(opened.count(), 1);
    } else {
        QCOMPARE(noteCount(dm), m_sampleNotes);
        QCOMPARE(opened.count(), 0);
    }
    // A failed restore reports the engine's error after a fixed heading.
    if (outcome == QLatin1String("failed"))
        QVERIFY2(ui.lastMessage().startsWith(QLatin1String("Error at Restoring Database.\nError Message: ")), qPrintable(ui.lastMessage()));
    if (viaManage) {
        // The manage dialog marks a restore only when it succeeded, and keeps its button for
        // another try.
        QCOMPARE(manage->bDatabaseRestore, outcome == QLatin1String("restored"));
        QVERIFY(manage->btnRestore->isVisibleTo(manage.get()));
    } else {
        // The restore dialog closes as accepted only on success; otherwise it is rejected.
        QCOMPARE(dialog->result(), outcome == QLatin1String("restored") ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
}

// The dialogs need a QApplication, which QTEST_MAIN creates when the widgets module is linked.
QTEST_MAIN(TestDatabaseDialogs)
#include "tst_databasedialogs.moc"
