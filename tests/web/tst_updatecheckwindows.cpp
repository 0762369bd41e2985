#include "StandInService.h"
#include "TestFolder.h"

#include "app/FormKalvorUpdateCheck.h"
#include "common/IniFile.h"
#include "common/QorSettings.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

class TestUpdateCheckWindows : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init() before every test function. The environment variable points the user
    // folder at this test's own folder, and the settings are then loaded again so they start from
    // that folder, not from settings saved by the user or by another test.
    void init()
    {
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
        Settings().load();
    }

    // The question comes only for a higher all-digit reply; the date of the
    // check is kept in the file and in the settings either way.
    void automaticCheck_data()
    {
        // Each row gives the reply's latest version, the stored date of the last check, whether
        // the user is asked, and whether a check runs at all.
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("checks");
        QTest::newRow("newer") << "1172" << "" << true << true;
        QTest::newRow("same") << "1171" << "" << false << true;
        QTest::newRow("not digits") << "1172beta" << "" << false << true;
        // With today fixed at 2026-05-20, a last check six days earlier is expected not to run
        // under FCheckUpdate = 2, so no request goes out and the stored date stays 2026-05-14.
        QTest::newRow("not due") << "1172" << "2026-05-14" << false << false;
    }
    void automaticCheck()
    {
        QFETCH(QString, latest);
        QFETCH(QString, last);
        QFETCH(bool, asks);
        QFETCH(bool, checks);
        // The service answers with the row's latest version; if it did not start, its error text
        // becomes the failure message.
        StandInService service({QStringLiteral("--latest-version"), latest});
        QVERIFY2(service.isRunning(), qPrintable(service.error()));
        TSettings &s = Settings();
        s.FWebServiceHost = service.url();
        s.FCheckUpdate = 2;
        s.FLastCheckUpdate = last;
        // The settings are saved before the check starts, so the ini file holds the row's old date
        // and the final comparison shows whether the check rewrote it.
        QVERIFY(s.save(WindowPlacement{}, 1));
        // A fixed date instead of the clock keeps the expected stored value, 2026-05-20,
        // independent of when the test runs.
        const QDate today(2026, 5, 20);

        QObject context;
        QStringList questions;
        int checksRun = 0;
        // The question callback records the text and answers yes; the second callback only counts,
        // so checksRun shows whether the follow-up step ran after a yes.
        StartAutomaticUpdateCheck(
            &context, today,
            [&](const QString &question) {
                questions.append(question);
                return true;
            },
            [&] { ++checksRun; });
        if (checks) {
            // The stored date changes once the reply is handled; QTRY_COMPARE keeps the event loop
            // running for up to 15 seconds until it does.
            QTRY_COMPARE_WITH_TIMEOUT(s.FLastCheckUpdate, QStringLiteral("2026-05-20"), 15000);
            QTest::qWait(50); // the question follows the date in the same step
        } else {
            // No request is expected, so a short fixed wait gives a wrongly started check time to
            // reach the service before its request log is checked empty.
            QTest::qWait(300);
            QVERIFY(service.takeRequests().isEmpty());
        }
        // Question and follow-up run once together only for the newer all-digit reply among these
        // rows.
        QCOMPARE(questions.size(), asks ? 1 : 0);
        QCOMPARE(checksRun, asks ? 1 : 0);
        if (asks)
            QCOMPARE(questions.first(), QStringLiteral("A newer version of Kalvor is available, would you like more information?"));
        // Reading the ini file back shows that the date was written to disk, not only kept in
        // memory.
        IniFile ini(s.FIniGeneralUserSettings);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(QStringLiteral("Main"), QStringLiteral("CHECK_UPDATE_LAST")), checks ? QStringLiteral("2026-05-20") : last);
    }

    // Both editions on offer; the payable one is downloaded into the user
    // folder, checked against its SHA-256, left non-executable and shown in
    // its folder; the program does not close.
    void checkWindowAndDownload()
    {
        // The service offers both a latest and a payable version, and the labels checked below
        // expect both to be shown.
        StandInService service({QStringLiteral("--latest-version"), QStringLiteral("1172"), QStringLiteral("--payable-version"),
                                QStringLiteral("1200")});
        QVERIFY2(service.isRunning(), qPrintable(service.error()));
        Settings().FWebServiceHost = service.url();

        TfrmKalvorUpdateCheck dialog;
        QList<QUrl> opened;
        QStringList told;
        // Links are collected in opened, and message and warning texts in told (warnings marked),
        // so nothing reaches the desktop.
        dialog.desktop.openUrl = [&](const QUrl &url) { opened.append(url); };
        dialog.desktop.message = [&](const QString &text) { told.append(text); };
        dialog.desktop.warning = [&](const QString &text) { told.append(QStringLiteral("warning: ") + text); };
        QCOMPARE(dialog.labHeading->text(), QStringLiteral("Checking for Upgrade"));
        // The spy is connected before show(), so the signal is caught however soon the reply is
        // applied.
        QSignalSpy applied(&dialog, &TfrmKalvorUpdateCheck::replyApplied);
        dialog.show();
        QVERIFY(applied.wait(15000));
        QCOMPARE(dialog.labHeading->text(), QStringLiteral("A newer version is available"));
        QCOMPARE(dialog.labYourVersion->text(), QStringLiteral("2014 ver. 1.17"));
        QCOMPARE(dialog.labLatestVersion->text(), QStringLiteral("2014 ver. 1.17 build 2"));
        QVERIFY(dialog.labPayableCaption->isVisible());
        QCOMPARE(dialog.labPayableVersion->text(), QStringLiteral("2015 ver. 1.20"));
        QVERIFY(dialog.btnUpgradeNow->isVisible());

        bool saved = false;
        // execDownload runs in place of the download window's modal run. A failing QVERIFY or
        // QCOMPARE in it returns only from the lambda and leaves saved false, so the outer
        // QVERIFY2 then fails and prints the collected messages.
        dialog.execDownload = [&](TfrmKalvorUpdateCheckUpdate &download) {
            QVERIFY(download.rbFree->isChecked());
            QVERIFY(download.rbFree->isEnabled());
            QVERIFY(download.rbPayable->isEnabled());
            QCOMPARE(download.FTargetFolder, Settings().FUserStuffPath);
            download.rbPayable->setChecked(true);
            QSignalSpy finished(&download, &TfrmKalvorUpdateCheckUpdate::downloadFinished);
            download.btnUpgrade->click();
            QVERIFY(download.isDownloading());
            QVERIFY(finished.wait(15000));
            // The first argument of downloadFinished tells whether the file was saved.
            saved = finished.first().first().toBool();
            QCOMPARE(download.savedFile(), QDir(Settings().FUserStuffPath).filePath(QStringLiteral("kalvor_2015_setup.sh")));
            QVERIFY(!download.FApplicationClose);
        };
        // The homepage button is clicked first, so the service root is opened[0] and the folder
        // shown after the download is opened[1].
        dialog.btnHomepage->click();
        dialog.btnUpgradeNow->click();
        QVERIFY2(saved, qPrintable(told.join(QLatin1Char('\n'))));
        const QString file = QDir(Settings().FUserStuffPath).filePath(QStringLiteral("kalvor_2015_setup.sh"));
        QVERIFY(QFile::exists(file));
        // Masking all four execute flags must leave none set: the downloaded file must not be
        // executable.
        QCOMPARE(QFile::permissions(file) & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0), QUrl(service.url() + QStringLiteral("/")));
        QCOMPARE(opened.at(1), QUrl::fromLocalFile(Settings().FUserStuffPath));
        // The last message names the saved file with native separators.
        QVERIFY(told.constLast().contains(QDir::toNativeSeparators(file)));
        QVERIFY(!dialog.FApplicationClose);
    }

    // Cancel during the transfer ends it and leaves no file; the window stays.
    void cancelledDownload()
    {
        StandInService service({QStringLiteral("--latest-version"), QStringLiteral("1172"), QStringLiteral("--slow"),
                                QStringLiteral("3000"), QStringLiteral("--fault-path"), QStringLiteral("/Get/product/")});
        QVERIFY2(service.isRunning(), qPrintable(service.error()));
        Settings().FWebServiceHost = service.url();
        // A reply built directly, with no check window; with these constructor arguments the
        // payable choice is disabled, as checked below.
        const UpdateCheck::Reply reply = UpdateCheck::ParseReply("Kalvor|1172|2014|kalvor_2014_setup.sh;");
        TfrmKalvorUpdateCheckUpdate download(reply, true, false);
        QStringList told;
        download.desktop.message = [&](const QString &text) { told.append(text); };
        download.desktop.warning = [&](const QString &text) { told.append(text); };
        QVERIFY(!download.rbPayable->isEnabled());
        // Files in the target folder, hidden ones included, are listed first, so any file left
        // behind shows up in the final comparison.
        const QStringList before = QDir(download.FTargetFolder).entryList(QDir::Files | QDir::Hidden);
        QSignalSpy finished(&download, &TfrmKalvorUpdateCheckUpdate::downloadFinished);
        download.show();
        download.btnUpgrade->click();
        // Starting the transfer swaps the upgrade button for the progress group; cancelling must
        // swap them back.
        QVERIFY(download.grpProgress->isVisible());
        QVERIFY(!download.btnUpgrade->isVisible());
        download.btnCancel->click();
        QVERIFY(download.FbCancel);
        QVERIFY(finished.wait(15000));
        // downloadFinished reports false for the cancelled transfer, and told stays empty: a
        // cancel shows neither a message nor a warning.
        QVERIFY(!finished.first().first().toBool());
        QVERIFY(download.isVisible());
        QVERIFY(download.btnUpgrade->isVisible());
        QVERIFY(!download.grpProgress->isVisible());
        QVERIFY(told.isEmpty());
        QCOMPARE(QDir(download.FTargetFolder).entryList(QDir::Files | QDir::Hidden), before);
    }

private:
    // Holds the folder whose user path init() gives the program.
    TestFolder m_folder;
};

// Creates the application object and runs each private slot as a test, with init() before each;
// the moc include supplies the Q_OBJECT code for this class defined in a .cpp file.
QTEST_MAIN(TestUpdateCheckWindows)
#include "tst_updatecheckwindows.moc"
