#include "StandInService.h"
#include "TestFolder.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "web/CatalogLookupRefresher.h"
#include "web/CatalogLookupUpdate.h"

#include <QtTest>

namespace {

// Reads one value in its own read-only transaction, so each check sees what earlier committed
// writes left in the file.
QVariant scalar(FbAttachment &db, const QString &sql, const QVariantList &params = {})
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    return tr.scalar(sql, params);
}

// Commits at once, so the refresh under test, which opens its own transactions, sees the change.
void execute(FbAttachment &db, const QString &sql, const QVariantList &params = {})
{
    FbTransaction tr(db);
    tr.execute(sql, params);
    tr.commit();
}

} // namespace

class TestLookupUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dueRule_data();
    void dueRule();
    void languageChangeAddsOnlyMissing();
    void replyWithoutBarInsertsNothing();
    void unreachableServiceIsQuiet();
    void backgroundRefreshWritesOnReply();
    void backgroundRefreshForAClosedFileIsDropped();

private:
    // Sets both the stored language and the last-update date, then refreshes the data module's
    // database info so the due decision works from the new values.
    void setRefreshState(const QString &language, const QVariant &lastUpdate);

    // Holds the user settings folder and every database file of the run.
    TestFolder m_folder;
    SilentDatabaseUi m_ui;
    std::unique_ptr<StandInService> m_service;
    std::unique_ptr<TDMKalvor> m_dm;
    // Path of the database built once in initTestCase; each case starts from a copy of it.
    QString m_template;
    // Grows by one per case, so the copies get new names (case1.fdb, case2.fdb, …).
    int m_fileNumber = 0;
};

void TestLookupUpdate::initTestCase()
{
    // Must come before Settings().load(), so the settings are read from and written to the test
    // folder and not the real user folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    m_service = std::make_unique<StandInService>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->error()));

    m_template = m_folder.dataPath(QStringLiteral("template.fdb"));
    TDMKalvor dm(&m_ui);
    // Creating the database is done once; copying the file is how each case gets a fresh one.
    QVERIFY2(CreateDatabase(dm, m_template, false, m_ui), qPrintable(m_ui.lastMessage));
}

void TestLookupUpdate::init()
{
    // Each case on a fresh copy of the new collection.
    Settings().FWebServiceHost = m_service->url();
    // Settings are shared across cases and languageChangeAddsOnlyMissing switches to "de", so the
    // language is reset here.
    Settings().FColnectLanguage = QStringLiteral("en");
    const QString path = m_folder.dataPath(QStringLiteral("case%1.fdb").arg(++m_fileNumber));
    // QFile::copy fails when the target exists, which is why the counter keeps names unique.
    QVERIFY(QFile::copy(m_template, path));
    m_dm = std::make_unique<TDMKalvor>(&m_ui);
    QVERIFY2(m_dm->SetConnection(path), qPrintable(m_ui.lastMessage));
    // Discards requests from earlier cases, so a case's own takeRequests sees only what that case
    // caused.
    m_service->takeRequests();
}

void TestLookupUpdate::cleanup()
{
    // Drops the data module and its connection after each case; the next init opens the next copy.
    m_dm.reset();
}

void TestLookupUpdate::setRefreshState(const QString &language, const QVariant &lastUpdate)
{
    // No WHERE clause: the table is expected to hold a single row.
    execute(m_dm->ADConnection1, QStringLiteral("UPDATE COM_DATABASE SET COUNTRY_LANGUAGE = ?, LOOKUP_LAST_UPDATE = ?"),
            {language, lastUpdate});
    m_dm->SetDataSetDatabaseInfo();
}

// A refresh is requested when the stamp is more than five days old, when there is no stamp, when
// the stored language differs from the setting ("en"), or when forced. Worked: 5 days ago → no
// request, 6 days ago → request.
void TestLookupUpdate::dueRule_data()
{
    QTest::addColumn<QString>("storedLanguage");
    QTest::addColumn<int>("daysAgo"); // -1: never
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("requested");

    QTest::newRow("five days ago") << "en" << 5 << false << false;
    QTest::newRow("six days ago") << "en" << 6 << false << true;
    QTest::newRow("never") << "en" << -1 << false << true;
    QTest::newRow("other language") << "de" << 0 << false << true;
    QTest::newRow("forced") << "en" << 0 << true << true;
}

void TestLookupUpdate::dueRule()
{
    QFETCH(QString, storedLanguage);
    QFETCH(int, daysAgo);
    QFETCH(bool, forced);
    QFETCH(bool, requested);
    // -1 stores NULL, meaning never refreshed; otherwise the date lies daysAgo days back.
    setRefreshState(storedLanguage, daysAgo < 0 ? QVariant() : QVariant(QDate::currentDate().addDays(-daysAgo)));
    // Counted before the call to show the refresh adds nothing.
    const int countries = scalar(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt();

    const LookupRefreshResult result = QAPIUpdateLookupData(*m_dm, forced);
    QVERIFY(result.reachable);
    QCOMPARE(result.requested, requested);
    const QStringList sent = m_service->takeRequests();
    // The request carries the language from the settings, so the "de" row still asks with p1=en.
    QCOMPARE(sent.contains(QStringLiteral("/QAPI/QAPIBanknoteLookupList.php?p1=en")), requested);

    // The new file already holds every catalogue number: nothing to add.
    QCOMPARE(result.countriesInserted, 0);
    QCOMPARE(scalar(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt(), countries);
    const QDate stored = scalar(m_dm->ADConnection1, QStringLiteral("SELECT LOOKUP_LAST_UPDATE FROM COM_DATABASE")).toDate();
    // A request stamps today and the settings language. Without one, the old stamp stays, e.g. the
    // five-day row still reads five days back.
    if (requested) {
        QCOMPARE(stored, QDate::currentDate());
        QCOMPARE(scalar(m_dm->ADConnection1, QStringLiteral("SELECT COUNTRY_LANGUAGE FROM COM_DATABASE")).toString(),
                 QStringLiteral("en"));
    } else {
        QCOMPARE(stored, QDate::currentDate().addDays(-daysAgo));
    }
}

void TestLookupUpdate::languageChangeAddsOnlyMissing()
{
    FbAttachment &db = m_dm->ADConnection1;
    // Stamped today in "en", so only the language change below can make the refresh due.
    setRefreshState(QStringLiteral("en"), QDate::currentDate());
    // Two catalogue numbers gone, one user row that happens to share a name.
    execute(db, QStringLiteral("DELETE FROM BAN_COUNTRY WHERE UNIQUE_NUMBER IN (10, 85) AND SYS = 1"));
    // One keyword is removed as well, so the expected keywordsInserted is 1.
    execute(db, QStringLiteral("DELETE FROM BAN_KEYWORDS WHERE UNIQUE_NUMBER = 2 AND SYS = 1"));
    // A user row (SYS = 0) reuses catalogue number 10. The refresh must still add catalogue row
    // 10, so only SYS = 1 rows count as present.
    execute(db, QStringLiteral("INSERT INTO BAN_COUNTRY (SYS, UNIQUE_NUMBER, \"NAME\", NAME_EN) VALUES (0, 10, ?, ?)"),
            {QStringLiteral("My Austria"), QStringLiteral("My Austria")});
    const QString afghanistan =
        scalar(db, QStringLiteral("SELECT \"NAME\" FROM BAN_COUNTRY WHERE SYS = 1 AND UNIQUE_NUMBER = 1")).toString();
    const int countries = scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt();

    // Switching to "de" makes the refresh due even though it was stamped today.
    Settings().FColnectLanguage = QStringLiteral("de");
    const LookupRefreshResult result = QAPIUpdateLookupData(*m_dm, false);
    QVERIFY(result.requested);
    QCOMPARE(result.countriesInserted, 2);
    QCOMPARE(result.keywordsInserted, 1);
    // Two added: numbers 10 and 85. The user row with number 10 does not stand in for the
    // catalogue row.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt(), countries + 2);

    // The missing ones arrive in the new language, with both names alike.
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement austria(tr, QStringLiteral("SELECT \"NAME\", NAME_EN, ID FROM BAN_COUNTRY WHERE SYS = 1 AND UNIQUE_NUMBER = 10"));
    austria.executeSingleton();
    QCOMPARE(austria.value(0).toString(), QStringLiteral("Österreich"));
    QCOMPARE(austria.value(1).toString(), QStringLiteral("Österreich"));
    // The inserted row was given a positive key.
    QVERIFY(austria.value(2).toInt() > 0);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT \"NAME\" FROM BAN_KEYWORDS WHERE SYS = 1 AND UNIQUE_NUMBER = 2")).toString(),
             QStringLiteral("Vögel"));
    // Rows that were there keep their names, in the old language.
    QCOMPARE(tr.scalar(QStringLiteral("SELECT \"NAME\" FROM BAN_COUNTRY WHERE SYS = 1 AND UNIQUE_NUMBER = 1")).toString(),
             afghanistan);
    // The single SYS = 0 row is the user's, left untouched.
    QCOMPARE(tr.scalar(QStringLiteral("SELECT \"NAME\" FROM BAN_COUNTRY WHERE SYS = 0")).toString(), QStringLiteral("My Austria"));
    QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNTRY_LANGUAGE FROM COM_DATABASE")).toString(), QStringLiteral("de"));
    QCOMPARE(tr.scalar(QStringLiteral("SELECT KEYWORDS_LANGUAGE FROM COM_DATABASE")).toString(), QStringLiteral("de"));
    // The transaction only read, so it is ended without changes.
    tr.rollback();

    // Done for today: the next open asks nothing.
    const LookupRefreshResult again = QAPIUpdateLookupData(*m_dm, false);
    QVERIFY(!again.requested);
}

void TestLookupUpdate::replyWithoutBarInsertsNothing()
{
    StandInService broken({QStringLiteral("--no-bar")});
    QVERIFY2(broken.isRunning(), qPrintable(broken.error()));
    Settings().FWebServiceHost = broken.url();
    FbAttachment &db = m_dm->ADConnection1;
    execute(db, QStringLiteral("DELETE FROM BAN_COUNTRY WHERE UNIQUE_NUMBER = 10 AND SYS = 1"));
    // No stamp and a forced call, so a request is certainly made.
    setRefreshState(QStringLiteral("en"), QVariant());
    const int keywords = scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_KEYWORDS")).toInt();
    const int countries = scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt();

    const LookupRefreshResult result = QAPIUpdateLookupData(*m_dm, true);
    QVERIFY(result.requested);
    QVERIFY(result.malformed);
    // Both tables keep their counts: a malformed reply inserts nothing, even though row 10 is
    // missing.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_KEYWORDS")).toInt(), keywords);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY")).toInt(), countries);
    // Not counted as a refresh: the next open tries again.
    QVERIFY(scalar(db, QStringLiteral("SELECT LOOKUP_LAST_UPDATE FROM COM_DATABASE")).isNull());
}

void TestLookupUpdate::unreachableServiceIsQuiet()
{
    // A port nobody listens on: the stopped service's own.
    int port = 0;
    {
        // The service stops when this block ends, which frees its port.
        StandInService gone;
        QVERIFY(gone.isRunning());
        port = gone.port();
    }
    Settings().FWebServiceHost = QStringLiteral("http://127.0.0.1:%1").arg(port);
    setRefreshState(QStringLiteral("de"), QVariant());
    // Forced, yet an unreachable service yields requested false, and the call returns with no
    // error.
    const LookupRefreshResult result = QAPIUpdateLookupData(*m_dm, true);
    QVERIFY(!result.reachable);
    QVERIFY(!result.requested);
}

void TestLookupUpdate::backgroundRefreshWritesOnReply()
{
    FbAttachment &db = m_dm->ADConnection1;
    execute(db, QStringLiteral("DELETE FROM BAN_COUNTRY WHERE UNIQUE_NUMBER = 10 AND SYS = 1"));
    // A stamp six days old makes the background refresh due.
    setRefreshState(QStringLiteral("en"), QDate::currentDate().addDays(-6));

    CatalogLookupRefresher refresher(*m_dm);
    QSignalSpy finished(&refresher, &CatalogLookupRefresher::finished);
    QVERIFY(refresher.start(false));
    // Runs the event loop for up to 20 seconds while waiting for the reply.
    QVERIFY(finished.wait(20000));
    // The finished arguments are the file name, the result and an error text that stays empty on
    // success.
    QCOMPARE(finished.first().at(0).toString(), m_dm->currentFile());
    const auto result = finished.first().at(1).value<LookupRefreshResult>();
    QVERIFY(finished.first().at(2).toString().isEmpty());
    QCOMPARE(result.countriesInserted, 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY WHERE SYS = 1 AND UNIQUE_NUMBER = 10")).toInt(), 1);

    // Refreshed today: nothing is started on the next open.
    m_dm->SetDataSetDatabaseInfo();
    // start returns false when nothing is due, here because the refresh was stamped today.
    QVERIFY(!refresher.start(false));
}

void TestLookupUpdate::backgroundRefreshForAClosedFileIsDropped()
{
    StandInService slow({QStringLiteral("--slow"), QStringLiteral("1500")});
    QVERIFY2(slow.isRunning(), qPrintable(slow.error()));
    Settings().FWebServiceHost = slow.url();
    const QString first = m_dm->currentFile();
    execute(m_dm->ADConnection1, QStringLiteral("DELETE FROM BAN_COUNTRY WHERE UNIQUE_NUMBER = 10 AND SYS = 1"));
    setRefreshState(QStringLiteral("en"), QVariant());

    CatalogLookupRefresher refresher(*m_dm);
    QSignalSpy finished(&refresher, &CatalogLookupRefresher::finished);
    QVERIFY(refresher.start(false));
    // Another file comes in while the service is still thinking.
    const QString second = m_folder.dataPath(QStringLiteral("other%1.fdb").arg(m_fileNumber));
    QVERIFY(QFile::copy(m_template, second));
    QVERIFY(m_dm->SetConnection(second));
    // No finished signal arrives: the reply for the closed file is dropped and the refresher
    // stops.
    QVERIFY(!finished.wait(4000));
    QVERIFY(!refresher.isRunning());

    QVERIFY2(m_dm->SetConnection(first), qPrintable(m_ui.lastMessage));
    // The first file still lacks row 10, so nothing was written into it after it was closed.
    QCOMPARE(scalar(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY WHERE SYS = 1 AND UNIQUE_NUMBER = 10")).toInt(), 0);
}

// A GUI-less application with an event loop is enough for the signal spies and the network calls.
QTEST_GUILESS_MAIN(TestLookupUpdate)
#include "tst_lookupupdate.moc"
