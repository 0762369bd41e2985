// Which records a submission sends, and whole submissions against a local
// FTP server and the stand-in service: what is uploaded, what is marked,
// and that nothing is marked or left behind when a step fails.

#include "FtpStandIn.h"
#include "TestFolder.h"
#include "TestSql.h"
#include "StandInService.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "output/ColnectSelection.h"
#include "output/ColnectSubmission.h"
#include "platform/firebird/FbStatement.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <zip.h>

// Registers ColnectChoices and SqlClause with Qt's meta-type system, which QTest::addColumn needs
// before selection_data can use them as data columns.
Q_DECLARE_METATYPE(ColnectChoices)
Q_DECLARE_METATYPE(SqlClause)

namespace {

// Fills only the four selection fields. Rows that don't pass days get 30. includeImages keeps its
// default, and job() copies it into the job.
ColnectChoices choose(ColnectRecords records, ColnectKinds kinds, ColnectSent sent, int days = 30)
{
    ColnectChoices c;
    c.records = records;
    c.kinds = kinds;
    c.sent = sent;
    c.days = days;
    return c;
}

// Returns the archive's entry names, sorted so comparisons ignore write order. If libzip cannot
// open the file it returns the single marker "<not an archive>", and callers look for that marker
// to spot a partial or broken upload.
QStringList zipEntries(const QString &path)
{
    int error = 0;
    // ZIP_CHECKCONS asks libzip for extra consistency checks, so a truncated file is more likely
    // to be refused. The error code is filled in but not read.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z)
        return {QStringLiteral("<not an archive>")};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0)));
    zip_close(z);
    names.sort();
    return names;
}

// Matches directories, files and hidden entries named Temp_* in the user folder. Both submission
// tests expect none to be left, whether the run succeeded or failed.
QStringList tempFolders(const QString &userFolder)
{
    return QDir(userFolder).entryList({QStringLiteral("Temp_*")}, QDir::Dirs | QDir::Files | QDir::Hidden);
}

} // namespace

class TestColnectSubmit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void selection_data();
    void selection();
    void idsInWritingOrder();

    void submissionSucceeds();
    void failedSubmissionMarksNothing_data();
    void failedSubmissionMarksNothing();

private:
    int insert(FbTransaction &tr, const QString &name, const QVariant &country, const QVariant &uniqueNumber,
               const QVariant &edited, const QVariant &sent, const QByteArray &front = {});
    QStringList namesOf(const QVector<int> &ids) const;
    QList<QVariantList> marks();
    ColnectJob job(const ColnectChoices &choices, int ftpPort) const;

    // Owns the temporary folder that holds the database file and the user folder for the whole
    // run.
    TestFolder m_folder;
    QString m_file;
    // Also exported as KALVOR_USER_FOLDER. Leftover Temp_ entries are looked for here.
    QString m_user;
    // Stays attached for the whole run and is used for the fixture inserts, the per-test resets
    // and reading marks.
    std::unique_ptr<FbAttachment> m_db;
    // Maps each inserted ID to its record name so tests can compare readable names. key() lookups
    // by name depend on the fixture's names being unique.
    QHash<int, QString> m_names;
    // Started once. takeRequests() drains the request paths recorded so far, so each test drains
    // it first and then checks only its own requests.
    std::unique_ptr<StandInService> m_service;
};

// COU_ID always takes the lowest-ID country row, while COU_NAME comes from the country argument,
// which may be null or blank. An empty front picture binds null instead of an empty blob. Returns
// the ID produced by RETURNING and remembers its name.
int TestColnectSubmit::insert(FbTransaction &tr, const QString &name, const QVariant &country, const QVariant &uniqueNumber,
                              const QVariant &edited, const QVariant &sent, const QByteArray &front)
{
    const int countryId = tr.scalar(QStringLiteral("SELECT FIRST 1 ID FROM BAN_COUNTRY ORDER BY ID")).toInt();
    FbStatement st(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME, CURRENCY, UNIQUE_NUMBER, "
                                      "RECORD_LAST_COLNECT_DATA_EDIT, RECORD_LAST_COLNECT_SEND, IMAGE_FRONT_LARGE, SIZE) "
                                      "VALUES (?, ?, ?, 'USD - Dollar', ?, ?, ?, ?, '155 x 75') RETURNING ID"));
    // Seven values, in placeholder order.
    st.bindAll({name, countryId, country, uniqueNumber, edited, sent, front.isEmpty() ? QVariant() : QVariant(front)});
    st.execute();
    const int id = st.value(0).toInt();
    m_names.insert(id, name);
    return id;
}

// Order matters. The environment variable is set before Settings().load() so loading sees the test
// user folder. The database is created and attached before the fixture is written. The fixture is
// committed before any submission opens the file by path.
void TestColnectSubmit::initTestCase()
{
    m_user = m_folder.dataPath(QStringLiteral("user"));
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_user));
    Settings().load();
    QVERIFY(QDir(m_user).exists());
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    // The file name contains an apostrophe, so every use of this path must cope with a quote
    // character.
    m_file = m_folder.dataPath(QStringLiteral("Colnect's.fdb"));
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));
    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_file);
    FbTransaction tr(*m_db);
    tr.execute(QStringLiteral("UPDATE BAN_COUNTRY SET UNIQUE_NUMBER = 12 WHERE ID = (SELECT MIN(ID) FROM BAN_COUNTRY)"));
    const QDateTime mar1(QDate(2024, 3, 1), QTime(12, 0));
    const QDateTime jan1(QDate(2024, 1, 1), QTime(12, 0));
    const QDateTime feb1(QDate(2024, 2, 1), QTime(12, 0));
    const QDateTime mar20(QDate(2024, 3, 20), QTime(12, 0));
    // Incompressible, so that a throttled upload takes a while.
    QByteArray picture(768 * 1024, '\0');
    // A fixed seed gives the same bytes on every run.
    QRandomGenerator gen(7);
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char(gen.bounded(256));
    picture[0] = char(0xFF);
    picture[1] = char(0xD8);
    // The only record with a picture. It has no unique number, was edited and was never sent, and
    // the cases count it as new.
    insert(tr, QStringLiteral("own changed"), QStringLiteral("Aland"), {}, mar1, {}, picture);
    // Has a catalogue number and was edited after its send, so the cases count it as changed since
    // sent.
    insert(tr, QStringLiteral("catalogue changed after sending"), QStringLiteral("Aland"), 100, mar1, feb1);
    // Sent 31 days after its edit. Only IncludeAll or a window of more than 31 days brings it in.
    insert(tr, QStringLiteral("own sent after change"), QStringLiteral("Benin"), {}, jan1, feb1);
    // Never edited and never sent, and no selection case expects it.
    insert(tr, QStringLiteral("catalogue never changed"), QStringLiteral("Benin"), 101, {}, {});
    // Null and whitespace-only country names. The cases expect the country guard to drop them even
    // when they are selected or named by the page filter.
    insert(tr, QStringLiteral("no country"), {}, {}, mar1, {});
    insert(tr, QStringLiteral("blank country"), QStringLiteral("   "), {}, mar1, {});
    // Sent 19 days after its edit: inside the 30-day window and outside the 10-day one.
    insert(tr, QStringLiteral("catalogue sent 19 days after change"), QStringLiteral("Aland"), 102, mar1, mar20);
    // Committing makes the rows visible to other connections, including the submission that
    // attaches by path.
    tr.commit();

    m_service = std::make_unique<StandInService>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->error()));
    // The service URL goes into settings here and into every job through job().
    Settings().FWebServiceHost = m_service->url();
}

// QtTest runs this before every test function. It restores the send marks that a successful
// submission changes, so test order doesn't matter.
void TestColnectSubmit::init()
{
    // Each submission test starts from the fixture's marks.
    ExecSql(*m_db, QStringLiteral("UPDATE BAN_COLLECTION SET RECORD_LAST_COLNECT_SEND = NULL WHERE NAME IN ('own changed', 'no country', 'blank country')"));
    // Restores its original send time so it again counts as changed since sent.
    ExecSql(*m_db, QStringLiteral("UPDATE BAN_COLLECTION SET RECORD_LAST_COLNECT_SEND = TIMESTAMP '2024-02-01 12:00' WHERE NAME = 'catalogue changed after sending'"));
}

// Keeps the order of ids. An unknown ID gives an empty string, the QHash::value default.
QStringList TestColnectSubmit::namesOf(const QVector<int> &ids) const
{
    QStringList names;
    for (int id : ids)
        names.append(m_names.value(id));
    return names;
}

// Each row gives the choices, the page's filter, the selected names and the expected names. Names
// are compared after sorting; order is checked separately in idsInWritingOrder.
void TestColnectSubmit::selection_data()
{
    QTest::addColumn<ColnectChoices>("choices");
    QTest::addColumn<SqlClause>("mainFilter");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("expected");
    using R = ColnectRecords;
    using K = ColnectKinds;
    using S = ColnectSent;
    const QString own = QStringLiteral("own changed");
    const QString resent = QStringLiteral("catalogue changed after sending");
    const QString sentAfter = QStringLiteral("own sent after change");
    const QString nineteen = QStringLiteral("catalogue sent 19 days after change");
    // The two records sent after their edits and the never-edited one are all left out.
    QTest::newRow("all, changed since sent") << choose(R::All, K::NewAndChanged, S::DontInclude) << SqlClause() << QStringList()
                                             << QStringList{own, resent};
    // New versus changed follows whether the record has a unique number.
    QTest::newRow("all, new only") << choose(R::All, K::NewOnly, S::DontInclude) << SqlClause() << QStringList() << QStringList{own};
    QTest::newRow("all, changed only") << choose(R::All, K::ChangedOnly, S::DontInclude) << SqlClause() << QStringList()
                                       << QStringList{resent};
    // Adds the two records sent after editing, but still not the never-edited or country-less
    // ones.
    QTest::newRow("all, include all sent") << choose(R::All, K::NewAndChanged, S::IncludeAll) << SqlClause() << QStringList()
                                           << QStringList{own, resent, nineteen, sentAfter};
    // Sent 31 days after its edit, sentAfter falls outside 30 days, and the 40-day row below takes
    // it in.
    QTest::newRow("all, submitted 30 days") << choose(R::All, K::NewAndChanged, S::SubmittedDaysAgo, 30) << SqlClause()
                                            << QStringList() << QStringList{own, resent, nineteen};
    QTest::newRow("all, submitted 40 days") << choose(R::All, K::NewAndChanged, S::SubmittedDaysAgo, 40) << SqlClause()
                                            << QStringList() << QStringList{own, resent, nineteen, sentAfter};
    // The nineteen-day record is past 10 days, and own changed is excluded because ChangedOnly is
    // asked for.
    QTest::newRow("all, submitted 10 days") << choose(R::All, K::ChangedOnly, S::SubmittedDaysAgo, 10) << SqlClause()
                                            << QStringList() << QStringList{resent};
    // The page's filter with an OR at its top: kept whole, so the record
    // without a country cannot slip past the country guard through it.
    QTest::newRow("page filter with OR")
        << choose(R::MainForm, K::NewAndChanged, S::IncludeAll)
        << SqlClause{QStringLiteral(" WHERE COL.NAME = ? OR COL.NAME = ?"), {QStringLiteral("no country"), own}} << QStringList()
        << QStringList{own};
    // An empty page filter narrows nothing. NewOnly with IncludeAll gives the two records without
    // a unique number that have a usable country.
    QTest::newRow("page without filter") << choose(R::MainForm, K::NewOnly, S::IncludeAll) << SqlClause() << QStringList()
                                         << QStringList{own, sentAfter};
    // Four selected records; the two without a usable country are dropped.
    QTest::newRow("selected") << choose(R::Selected, K::NewAndChanged, S::IncludeAll) << SqlClause()
                              << QStringList{own, QStringLiteral("no country"), QStringLiteral("blank country"), sentAfter}
                              << QStringList{own, sentAfter};
    // An empty selection doesn't narrow anything: the result equals the all-records row with the
    // same choices.
    QTest::newRow("selected, none") << choose(R::Selected, K::NewAndChanged, S::DontInclude) << SqlClause() << QStringList()
                                    << QStringList{own, resent};
}

// Names become IDs through m_names.key, which gives 0 for a name not in the fixture. The count
// query must agree with the number of IDs read, so both use the same clause.
void TestColnectSubmit::selection()
{
    QFETCH(ColnectChoices, choices);
    QFETCH(SqlClause, mainFilter);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, expected);
    QVector<int> selectedIds;
    for (const QString &name : selected)
        selectedIds.append(m_names.key(name));
    const SqlClause where = ColnectSelection(choices, mainFilter, selectedIds);
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    QStringList names = namesOf(ReadColnectIds(tr, where));
    QCOMPARE(CountColnectRecords(tr, where), qint64(names.size()));
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
}

// Compared without sorting. The three Aland records come first in ID order (fixture rows 1, 2 and
// 7), then Benin. All rows share one currency, so it never decides the order here.
void TestColnectSubmit::idsInWritingOrder()
{
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    const SqlClause where = ColnectSelection(choose(ColnectRecords::All, ColnectKinds::NewAndChanged, ColnectSent::IncludeAll), {}, {});
    // Country, currency, then ID.
    QCOMPARE(namesOf(ReadColnectIds(tr, where)),
             (QStringList{QStringLiteral("own changed"), QStringLiteral("catalogue changed after sending"),
                          QStringLiteral("catalogue sent 19 days after change"), QStringLiteral("own sent after change")}));
}

// Every row's name and send mark in ID order, so before and after snapshots line up row by row.
QList<QVariantList> TestColnectSubmit::marks()
{
    return RowsSql(*m_db, QStringLiteral("SELECT NAME, RECORD_LAST_COLNECT_SEND FROM BAN_COLLECTION ORDER BY ID"));
}

// Builds a job for the local FTP server on the given port. The fixed day keeps the country file's
// name in the archive predictable.
ColnectJob TestColnectSubmit::job(const ColnectChoices &choices, int ftpPort) const
{
    ColnectJob job;
    job.databasePath = m_file;
    job.where = ColnectSelection(choices, {}, {});
    // Both submission tests use NewAndChanged with DontInclude, which finds exactly two records.
    job.expectedCount = 2;
    job.submitter = {QStringLiteral("Ann"), QStringLiteral("ann@example.org")};
    job.includeImages = choices.includeImages;
    job.userFolder = m_user;
    job.day = QDate(2024, 4, 1);
    job.target = {QStringLiteral("127.0.0.1"), ftpPort, QStringLiteral("kalvor"), QStringLiteral("vorpal9")};
    job.serviceHost = m_service->url();
    return job;
}

void TestColnectSubmit::submissionSucceeds()
{
    // A fresh FTP root per test, so the upload folder starts empty.
    TestFolder ftpRoot;
    FtpStandIn ftp(ftpRoot.path());
    QVERIFY(ftp.isRunning());
    m_service->takeRequests();
    const ColnectChoices choices = choose(ColnectRecords::All, ColnectKinds::NewAndChanged, ColnectSent::DontInclude);
    QList<ColnectStep> steps;
    qint64 lastUploaded = 0;
    ColnectEvents events;
    events.step = [&](ColnectStep s) { steps.append(s); };
    // Positions are recorded only while uploading, so lastUploaded ends as the last upload
    // position. It must equal the uploaded file's size.
    events.progress = [&](qint64 position, qint64) {
        if (!steps.isEmpty() && steps.last() == ColnectStep::Uploading)
            lastUploaded = position;
    };
    // Never set in this test.
    std::atomic<bool> cancel{false};
    const ColnectResult result = RunColnectSubmission(job(choices, ftp.port()), events, cancel);
    QCOMPARE(int(result.outcome), int(ColnectOutcome::Succeeded));
    // Writing order: both records are Aland, so they come by ID.
    QCOMPARE(namesOf(result.ids), (QStringList{QStringLiteral("own changed"), QStringLiteral("catalogue changed after sending")}));
    QCOMPARE(steps, (QList<ColnectStep>{ColnectStep::Exporting, ColnectStep::Compressing, ColnectStep::Uploading,
                                        ColnectStep::Deleting}));
    QVERIFY(result.archiveName.startsWith(QLatin1String("Banknote_")));

    // The archive arrived whole, under its own name, holding the form and
    // the picture side by side.
    const QString uploaded = ftpRoot.path() + QLatin1Char('/') + result.archiveName;
    // Exactly one file on the server: the archive and nothing else.
    QCOMPARE(QDir(ftpRoot.path()).entryList(QDir::Files), QStringList{result.archiveName});
    QCOMPARE(lastUploaded, QFileInfo(uploaded).size());
    // The record's ID zero-padded to six digits, for example ID 1 gives 000001_F.jpg. Only this
    // record has a picture, and both records share one country file.
    const QString picture = QStringLiteral("%1_F.jpg").arg(m_names.key(QStringLiteral("own changed")), 6, 10, QLatin1Char('0'));
    QCOMPARE(zipEntries(uploaded), (QStringList{picture, QStringLiteral("20240401-BN-Aland.csv")}));
    QVERIFY(tempFolders(m_user).isEmpty());
    // The connection checked before the export and again before the upload;
    // the move asked for once it arrived.
    QCOMPARE(m_service->takeRequests(), (QStringList{QStringLiteral("/Common/IsInternetConnection.php"),
                                                     QStringLiteral("/Common/IsInternetConnection.php"),
                                                     QStringLiteral("/Common/MoveUploadedFile.php?&p1=") + result.archiveName}));

    // Marked now, exactly those two; the same choices then find nothing.
    const QList<QVariantList> before = marks();
    // Succeeds for a successful result. The failure test expects false and no change.
    QVERIFY(MarkColnectSubmission(*m_db, result));
    const QList<QVariantList> after = marks();
    // Relies on both snapshots being in ID order. Only the two sent rows may change, and their new
    // mark must be within an hour of the current time.
    for (int i = 0; i < after.size(); ++i) {
        const bool sent = result.ids.contains(m_names.key(after[i][0].toString()));
        QCOMPARE(after[i][1] != before[i][1], sent);
        if (sent)
            QVERIFY(qAbs(after[i][1].toDateTime().secsTo(QDateTime::currentDateTime())) < 3600);
    }
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    // Both rows were now sent after their edits, so the same choices find zero records.
    QCOMPARE(CountColnectRecords(tr, ColnectSelection(choices, {}, {})), qint64(0));
}

// fault selects the setup in the test. outcome is stored as an int for comparison, and warning is
// an expected prefix, where empty means no warning at all.
void TestColnectSubmit::failedSubmissionMarksNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("warning");
    const int failed = int(ColnectOutcome::Failed);
    const int cancelled = int(ColnectOutcome::Cancelled);
    QTest::newRow("wrong password") << "password" << failed << "";
    QTest::newRow("read-only account") << "read-only" << failed << "";
    QTest::newRow("server stopped midway") << "stop" << failed << "";
    QTest::newRow("no connection after packing") << "offline" << failed << "";
    QTest::newRow("cancel while exporting") << "cancel 1" << cancelled << "";
    QTest::newRow("cancel while packing") << "cancel 2" << cancelled << "";
    QTest::newRow("cancel while uploading") << "cancel 3" << cancelled << "";
    QTest::newRow("user folder unwritable") << "folder" << failed << "Could not create folder: '";
    QTest::newRow("country file uncreatable") << "file" << failed << "Could not create file: '20240401-BN-Aland.csv'";
}

void TestColnectSubmit::failedSubmissionMarksNothing()
{
    QFETCH(QString, fault);
    QFETCH(int, outcome);
    QFETCH(QString, warning);
    TestFolder ftpRoot;
    QStringList options;
    if (fault == QLatin1String("read-only"))
        options << QStringLiteral("--read-only");
    // Slows the upload so the progress callback can stop the server or cancel while bytes are
    // still moving.
    if (fault == QLatin1String("stop") || fault == QLatin1String("cancel 3"))
        options << QStringLiteral("--throttle") << QStringLiteral("65536");
    FtpStandIn ftp(ftpRoot.path(), options);
    QVERIFY(ftp.isRunning());
    m_service->takeRequests();
    const QList<QVariantList> before = marks();

    ColnectJob j = job(choose(ColnectRecords::All, ColnectKinds::NewAndChanged, ColnectSent::DontInclude), ftp.port());
    if (fault == QLatin1String("password"))
        j.target.password = QStringLiteral("wrong");
    // Declared outside the branch so the blocking file lives until the submission is over.
    TestFolder notAFolder;
    if (fault == QLatin1String("folder")) {
        // A file where the user folder should be: no folder can be made in it.
        j.userFolder = notAFolder.dataPath(QStringLiteral("user"));
        // Opening for writing creates an empty file at the path the submission will use as its
        // user folder.
        QFile file(j.userFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    std::atomic<bool> cancel{false};
    ColnectStep current = ColnectStep::Exporting;
    QStringList warnings;
    int uploadQuestions = 0;
    int connectionChecks = 0;
    ColnectEvents events;
    events.warning = [&](const QString &text) { warnings.append(text); };
    // Counts each offer to retry and declines it. Upload faults expect exactly one offer.
    events.retryUpload = [&](const QString &) {
        ++uploadQuestions;
        return false;
    };
    // Declining means a failed connection check ends the run without a retry.
    events.retryConnection = [] { return false; };
    // With offline, the first check passes and later ones fail. The success test shows one check
    // before export and one before upload, so this fails after packing.
    events.connectionCheck = [&] { return !(fault == QLatin1String("offline") && ++connectionChecks > 1); };
    // A directory named like the country file inside the new working folder stops that file from
    // being created.
    events.folderMade = [&](const QString &folder) {
        if (fault == QLatin1String("file"))
            QDir(folder).mkdir(QStringLiteral("20240401-BN-Aland.csv"));
    };
    // The cancel 1 and cancel 2 faults raise the flag as their step begins.
    events.step = [&](ColnectStep s) {
        current = s;
        if ((fault == QLatin1String("cancel 1") && s == ColnectStep::Exporting) ||
            (fault == QLatin1String("cancel 2") && s == ColnectStep::Compressing))
            cancel = true;
    };
    // Ignores other steps and the zero position, so these faults strike after some bytes have gone
    // out.
    events.progress = [&](qint64 position, qint64) {
        if (current != ColnectStep::Uploading || position == 0)
            return;
        if (fault == QLatin1String("cancel 3"))
            cancel = true;
        if (fault == QLatin1String("stop"))
            ftp.stop();
    };
    const ColnectResult result = RunColnectSubmission(j, events, cancel);

    QCOMPARE(int(result.outcome), outcome);
    // Only the upload-time faults reach the retry question.
    if (fault == QLatin1String("password") || fault == QLatin1String("read-only") || fault == QLatin1String("stop"))
        QCOMPARE(uploadQuestions, 1);
    if (warning.isEmpty())
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    else
        QVERIFY2(warnings.size() == 1 && warnings[0].startsWith(warning), qPrintable(warnings.join(QLatin1Char('\n'))));
    // Marking must refuse any result that did not succeed and leave every send mark as it was.
    QVERIFY(!MarkColnectSubmission(*m_db, result));
    QCOMPARE(marks(), before);
    QCOMPARE(m_service->takeRequests(), QStringList()); // no move request
    // Working folders are removed on failure and cancellation too.
    QVERIFY(tempFolders(m_user).isEmpty());
    if (fault != QLatin1String("stop")) {
        // Nothing arrived whole (a stopped server may keep a piece).
        for (const QString &name : QDir(ftpRoot.path()).entryList(QDir::Files))
            QVERIFY2(zipEntries(ftpRoot.path() + QLatin1Char('/') + name).contains(QStringLiteral("<not an archive>")), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestColnectSubmit)
#include "tst_colnectsubmit.moc"
