/*
 * Tests the update-check helpers. These cover the due rule built from an interval and a last-check
 * date, and the text shown for a version code. They also cover splitting the service reply into a
 * free and a payable entry, the verdict on those entries, URL building, installer name screening
 * and DownloadInstaller. Pure functions run as data rows against a fixed day. Network cases start
 * a StandInService whose options shape its replies or faults, then check what lands in a fresh
 * TestFolder. Settings are loaded once from a user folder inside the test folder;
 * checkDateSurvivesTheExitSave writes and reloads them.
 */
#include "StandInService.h"
#include "TestFolder.h"

#include "common/IniFile.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "platform/net/HttpClient.h"
#include "web/UpdateCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace UpdateCheck;

namespace {
// A fixed day instead of the current date, so the due rows give the same result whenever the test
// runs.
const QDate today(2026, 5, 20);

// Returns an empty string when the file cannot be opened, so a comparison with an expected hash
// fails instead of throwing. toHex gives lower-case digits, matching the lower-cased hash that
// ParseReply returns.
QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Includes hidden files, so a dot-named leftover from a download would also show up; sorting by
// name makes the list comparisons stable.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Must come before Settings().load(), so the settings files are read and written inside
        // the test folder.
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
        Settings().load();
    }

    // Interval 1 is due once the day changes. Interval 2 is due after more than seven days (7 →
    // no, 8 → yes), and interval 3 after more than 30 (30 → no, 31 → yes). Interval 4 is never
    // due, even without a date. An empty date, or one not in year-month-day form, counts as never
    // checked.
    void due_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("due");
        QTest::newRow("never checked") << 2 << "" << true;
        QTest::newRow("unreadable date") << 2 << "20.05.2026" << true;
        QTest::newRow("always, today") << 1 << "2026-05-20" << false;
        QTest::newRow("always, yesterday") << 1 << "2026-05-19" << true;
        QTest::newRow("weekly, 7 days ago") << 2 << "2026-05-13" << false;
        QTest::newRow("weekly, 8 days ago") << 2 << "2026-05-12" << true;
        QTest::newRow("monthly, 30 days ago") << 3 << "2026-04-20" << false;
        QTest::newRow("monthly, 31 days ago") << 3 << "2026-04-19" << true;
        QTest::newRow("never, never checked") << 4 << "" << false;
        QTest::newRow("never, long ago") << 4 << "2001-01-01" << false;
    }
    void due()
    {
        QFETCH(int, interval);
        QFETCH(QString, last);
        QFETCH(bool, due);
        QCOMPARE(IsCheckDue(interval, last, today), due);
    }

    // Four digits read as major, two-digit minor and a last digit. 0 adds nothing ("1180" →
    // "1.18"), other digits add a build ("1171" → "1.17 build 1"), and the row starting with 0 is
    // expected as beta. Five digits take two for the major ("11802" → "11.80 build 2"). Other
    // lengths give an empty text.
    void versionText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("build") << "1171" << "1.17 build 1";
        QTest::newRow("release") << "1180" << "1.18";
        QTest::newRow("beta") << "0123" << "0.12 beta 3";
        QTest::newRow("five digits") << "11802" << "11.80 build 2";
        QTest::newRow("three digits") << "117" << "";
        QTest::newRow("six digits") << "117100" << "";
        QTest::newRow("empty") << "" << "";
    }
    void versionText()
    {
        QFETCH(QString, version);
        QFETCH(QString, text);
        QCOMPARE(VersionText(version), text);
    }

    // Entries are split on ';' and fields on '|': name, version, group, file name and an optional
    // hash. The program is 1171. The first entry is newer when its version is above 1171. The
    // second is payable when it beats the first entry's version, or the program's when the first
    // has none, so 1190 then 1180 gives newer only. Three fields, a blank group, letters or three
    // digits make an entry count for nothing.
    void judge_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("payable");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("payableText");
        QTest::newRow("newer build") << QByteArray("Kalvor|1172|2014|setup.exe;") << true << false << "2014 ver. 1.17 build 2" << "";
        // An entry that is valid but not newer still gives latestText, here the program's own
        // text, while an unusable reply leaves it empty.
        QTest::newRow("equal") << QByteArray("Kalvor|1171|2014|setup.exe;") << false << false << "2014 ver. 1.17" << "";
        QTest::newRow("older") << QByteArray("Kalvor|1170|2014|setup.exe") << false << false << "2014 ver. 1.17" << "";
        QTest::newRow("both newer") << QByteArray("Kalvor|1172|2014|a.exe;Kalvor 2015|1200|2015|b.exe") << true << true
                                    << "2014 ver. 1.17 build 2" << "2015 ver. 1.20";
        QTest::newRow("entry 2 not above entry 1") << QByteArray("Kalvor|1190|2014|a.exe;Kalvor 2015|1180|2015|b.exe") << true << false
                                                   << "2014 ver. 1.19" << "";
        QTest::newRow("entry 2 alone") << QByteArray("Kalvor|1171|2014|a.exe;Kalvor 2015|1200|2015|b.exe") << false << true
                                       << "2014 ver. 1.17" << "2015 ver. 1.20";
        // Entry 1 without a version: entry 2 is measured against the program.
        QTest::newRow("entry 1 without version, entry 2 older") << QByteArray("Kalvor||2014|a.exe;Kalvor 2015|1100|2015|b.exe") << false
                                                                << false << "" << "";
        QTest::newRow("entry 1 without version, entry 2 newer") << QByteArray("Kalvor||2014|a.exe;Kalvor 2015|1200|2015|b.exe") << false
                                                                << true << "" << "2015 ver. 1.20";
        QTest::newRow("three fields") << QByteArray("Kalvor|1172|2014") << false << false << "" << "";
        QTest::newRow("blank group") << QByteArray("Kalvor|1172| |a.exe") << false << false << "" << "";
        QTest::newRow("letters in version") << QByteArray("Kalvor|11x2|2014|a.exe") << false << false << "" << "";
        QTest::newRow("short version") << QByteArray("Kalvor|999|2014|a.exe") << false << false << "" << "";
        QTest::newRow("fifth field ignored") << QByteArray("Kalvor|1172|2014|a.exe|00ff;") << true << false << "2014 ver. 1.17 build 2" << "";
        QTest::newRow("empty reply") << QByteArray() << false << false << "" << "";
        QTest::newRow("html page") << QByteArray("<html><body>Not found</body></html>") << false << false << "" << "";
    }
    void judge()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, newer);
        QFETCH(bool, payable);
        QFETCH(QString, latest);
        QFETCH(QString, payableText);
        const Verdict v = Judge(ParseReply(reply), QStringLiteral("1171"), QStringLiteral("2014 ver. 1.17"));
        QCOMPARE(v.isNewer, newer);
        QCOMPARE(v.isPayable, payable);
        QCOMPARE(v.latestText, latest);
        QCOMPARE(v.payableText, payableText);
    }

    void parseKeepsFields()
    {
        // Leading blanks and the trailing line end are trimmed, the hash is lower-cased, and an
        // entry with only four fields keeps an empty hash.
        const Reply r = ParseReply(" Kalvor|1172|2014|kalvor_2014_setup.sh|ABCDEF;Kalvor 2015|1200|2015|k.sh\r\n");
        QCOMPARE(r.free.fileName, QStringLiteral("kalvor_2014_setup.sh"));
        QCOMPARE(r.free.sha256, QStringLiteral("abcdef"));
        QCOMPARE(r.payable.group, QStringLiteral("2015"));
        QCOMPARE(r.payable.fileName, QStringLiteral("k.sh"));
        QVERIFY(r.payable.sha256.isEmpty());
    }

    // The reply is trimmed and must be all digits. It is compared as a number, not as text, so
    // "10000" beats "1171" despite sorting lower as text; a sign or letters give false.
    void latestVersion_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("newer");
        QTest::newRow("higher") << QByteArray("1172") << true;
        QTest::newRow("higher with line end") << QByteArray(" 1180\r\n") << true;
        QTest::newRow("equal") << QByteArray("1171") << false;
        QTest::newRow("lower") << QByteArray("1170") << false;
        QTest::newRow("longer") << QByteArray("10000") << true;
        QTest::newRow("not digits") << QByteArray("1172a") << false;
        QTest::newRow("negative") << QByteArray("-1172") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void latestVersion()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, newer);
        QCOMPARE(IsNewerLatestVersion(reply, QStringLiteral("1171")), newer);
    }

    // Only plain file names pass; blanks are allowed. Slashes, backslashes, "..", a leading dot,
    // control characters and the empty name are rejected.
    void installerNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "kalvor_2014_setup.sh" << true;
        QTest::newRow("with blank") << "Kalvor Setup 2015.exe" << true;
        QTest::newRow("folder") << "../kalvor.sh" << false;
        QTest::newRow("absolute") << "/etc/profile.d/kalvor.sh" << false;
        QTest::newRow("backslash") << "..\\..\\kalvor.exe" << false;
        QTest::newRow("dot dot inside") << "kalvor..sh" << false;
        QTest::newRow("hidden") << ".bashrc" << false;
        QTest::newRow("control") << QStringLiteral("kalvor\n.sh") << false;
        QTest::newRow("empty") << "" << false;
    }
    void installerNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(IsSafeInstallerName(name), safe);
    }

    void addresses()
    {
        // A trailing slash on the host does not double in the result.
        QCOMPARE(ProductUrl(QStringLiteral("http://h/"), QStringLiteral("2014")), QStringLiteral("http://h/Get/product/kalvor_2014"));
        // The group is percent-encoded, so blanks, '/', '?' and '#' stay inside one path segment
        // instead of changing the path or adding a query.
        QCOMPARE(ProductUrl(QStringLiteral("http://h"), QStringLiteral("20 15/../x?y#z")),
                 QStringLiteral("http://h/Get/product/kalvor_20%2015%2F..%2Fx%3Fy%23z"));
        QCOMPARE(CheckUrl(QStringLiteral("http://h"), QStringLiteral("3"), QStringLiteral("1171")),
                 QStringLiteral("http://h/Common/CheckUpdate.php?p1=3&p2=1171"));
        QCOMPARE(LatestVersionUrl(QStringLiteral("http://h"), QStringLiteral("3"), QStringLiteral("1171")),
                 QStringLiteral("http://h/Common/CheckUpdate_GetLatestVersion.php?p1=3&p2=1171"));
    }

    // The date goes to the file at once and into the settings, so the save
    // at exit writes it again instead of the old one.
    void checkDateSurvivesTheExitSave()
    {
        // The old date is saved first so the file holds it. RecordCheckDate then writes the new
        // date to the file and into the settings object. The second save, as done at exit, must
        // keep the new date, and the reload confirms it.
        TSettings &s = Settings();
        s.FLastCheckUpdate = QStringLiteral("2020-01-01");
        QVERIFY(s.save(WindowPlacement{}, 1));
        QVERIFY(RecordCheckDate(s, today));
        IniFile ini(s.FIniGeneralUserSettings);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(QStringLiteral("Main"), QStringLiteral("CHECK_UPDATE_LAST")), QStringLiteral("2026-05-20"));
        QVERIFY(s.save(WindowPlacement{}, 1));
        s.load();
        QCOMPARE(s.FLastCheckUpdate, QStringLiteral("2026-05-20"));
        QVERIFY(!IsCheckDue(1, s.FLastCheckUpdate, today));
    }

    // The stand-in offers both entries, each with its installer's SHA-256.
    void serviceReplyAndDownload()
    {
        // Both offered versions lie above the program's 1171, so the verdict should be newer and
        // payable.
        StandInService service({QStringLiteral("--latest-version"), QStringLiteral("1172"), QStringLiteral("--payable-version"),
                                QStringLiteral("1200")});
        QVERIFY2(service.isRunning(), qPrintable(service.error()));
        QVERIFY(IsNewerLatestVersion(GetUrlText(LatestVersionUrl(service.url(), QStringLiteral("3"), QStringLiteral("1171"))),
                                     QStringLiteral("1171")));
        const Reply reply = ParseReply(GetUrlText(CheckUrl(service.url(), QStringLiteral("3"), QStringLiteral("1171"))));
        const Verdict verdict = Judge(reply, QStringLiteral("1171"), QStringLiteral("2014 ver. 1.17"));
        QVERIFY(verdict.isNewer);
        QVERIFY(verdict.isPayable);
        // A SHA-256 in hex is 64 characters long.
        QCOMPARE(reply.payable.sha256.size(), 64);

        TestFolder folder;
        // An empty name gives the test folder itself as the download target.
        const QString target = folder.dataPath(QString());
        qint64 lastTotal = 0;
        const QString saved = DownloadInstaller(ProductUrl(service.url(), reply.payable.group), target, reply.payable.fileName,
                                                reply.payable.sha256, [&](qint64, qint64 total) { lastTotal = total; }, nullptr);
        QCOMPARE(saved, QDir(target).filePath(QStringLiteral("kalvor_2015_setup.sh")));
        QCOMPARE(sha256Of(saved), reply.payable.sha256);
        QVERIFY(lastTotal > 0);
        // The saved installer carries no execute permission for anyone.
        QCOMPARE(QFile::permissions(saved) & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser), QFile::Permissions());
        // Only the installer remains, with no partial or temporary file beside it.
        QCOMPARE(filesIn(target), QStringList{QStringLiteral("kalvor_2015_setup.sh")});
    }

    // A failed or cancelled download leaves nothing behind, and an older
    // installer of the same name as it was.
    void failedDownloadsLeaveNothing_data()
    {
        // The fault options apply only under the product path, so only the download fails. An
        // unknown group gives 404, a hash that does not match the file fails the check, and the
        // cancel row stops the transfer through the flag.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message");
        const QStringList onProduct{QStringLiteral("--fault-path"), QStringLiteral("/Get/product/")};
        QTest::newRow("cut") << QStringList{QStringLiteral("--cut")} + onProduct << "2014" << "" << false << "Cannot open URL";
        QTest::newRow("server error") << QStringList{QStringLiteral("--http-error"), QStringLiteral("503")} + onProduct << "2014" << ""
                                      << false << "HTTP 503";
        QTest::newRow("unknown group") << QStringList() << "1999" << "" << false << "HTTP 404";
        QTest::newRow("wrong hash") << QStringList() << "2014" << QString(64, QLatin1Char('0')) << false << "SHA-256";
        QTest::newRow("cancelled") << QStringList() << "2014" << "" << true << "cancelled";
    }
    void failedDownloadsLeaveNothing()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, group);
        QFETCH(QString, sha256);
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        StandInService service(options);
        QVERIFY2(service.isRunning(), qPrintable(service.error()));
        TestFolder folder;
        const QString target = folder.dataPath(QString());
        // An earlier installer of the same name must still hold its old bytes after each failed
        // download.
        const QString older = QDir(target).filePath(QStringLiteral("kalvor_setup.sh"));
        {
            QFile file(older);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the installer downloaded last month\n");
        }
        // The progress callback sets the flag in the cancel row, so DownloadInstaller sees the
        // stop while the transfer is running.
        std::atomic<bool> stop{false};
        QString error;
        // Failures arrive as KalvorError; each row only checks that the message contains its
        // fragment.
        try {
            DownloadInstaller(ProductUrl(service.url(), group), target, QStringLiteral("kalvor_setup.sh"), sha256,
                              [&](qint64, qint64) {
                                  if (cancel)
                                      stop = true;
                              },
                              &stop);
        } catch (const KalvorError &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(message), qPrintable(error));
        // The folder still holds just the earlier installer: the failed download left no file of
        // its own.
        QCOMPARE(filesIn(target), QStringList{QStringLiteral("kalvor_setup.sh")});
        QFile file(older);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the installer downloaded last month\n"));
    }

    void hostileNameDownloadsNothing()
    {
        TestFolder folder;
        const QString target = folder.dataPath(QString());
        // A name with a parent-folder step is rejected with KalvorError.
        QVERIFY_THROWS_EXCEPTION(KalvorError, DownloadInstaller(QStringLiteral("http://127.0.0.1:1/never"), target,
                                                                QStringLiteral("../escape.sh"), QString(), {}, nullptr));
        QVERIFY(filesIn(target).isEmpty());
        // Nothing appeared in the parent folder either.
        QVERIFY(!QFile::exists(QDir(target).filePath(QStringLiteral("../escape.sh"))));
    }

private:
    // Holds the user settings folder for the whole run; the download cases use their own folders.
    TestFolder m_folder;
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
