// The "Submit to Colnect" dialog: its choices, its count, and a submission
// run from it (marks set only after the upload), or saved as an archive.

#include "FtpStandIn.h"
#include "ScriptedDatabaseUi.h"
#include "TestFolder.h"
#include "TestSql.h"
#include "StandInService.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "output/FormKalvorColnectSendData.h"
#include "output/FormKalvorDlgProgressWithStopButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <zip.h>

class TestColnectDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void choicesAndCount();
    void nothingToSubmit();
    void submitMarksAfterUpload();
    void saveArchiveMarksNothing();

private:
    std::unique_ptr<TfrmKalvorColnectSendData> dialog();

    TestFolder m_folder;
    ScriptedDatabaseUi m_ui;
    std::unique_ptr<TDMKalvor> m_dm;
    std::unique_ptr<StandInService> m_service;
};

void TestColnectDialog::initTestCase()
{
    // Points the user folder into the test folder before Settings().load(), so the settings are
    // read from there. Loading first would read them from elsewhere, and the name and host set
    // next would land on those settings.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    // The padded name checks trimming: the dialog shows it as "Ann".
    Settings().FSubmitName = QStringLiteral("  Ann  ");
    m_dm = std::make_unique<TDMKalvor>(&m_ui);
    const QString file = m_folder.dataPath(QStringLiteral("dialog.fdb"));
    QVERIFY(CreateDatabase(*m_dm, file, false, m_ui));
    QVERIFY(m_dm->SetConnection(file));
    // 'own' has an edit time but no unique number and no send mark, so every choice that counts
    // new or changed records picks it up.
    ExecSql(m_dm->ADConnection1, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_NAME, CURRENCY, RECORD_LAST_COLNECT_DATA_EDIT) "
                                                "VALUES ('own', 'Chile', 'Peso', TIMESTAMP '2024-03-01 00:00')"));
    // 'sent' carries unique number 5 and a send time later than its edit time. The default choices
    // skip it. "Include all" counts it, and so does the days-ago choice while its window still
    // reaches the send time: 30 days does, 5 days does not.
    ExecSql(m_dm->ADConnection1, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_NAME, CURRENCY, UNIQUE_NUMBER, "
                                                "RECORD_LAST_COLNECT_DATA_EDIT, RECORD_LAST_COLNECT_SEND) VALUES ('sent', 'Chile', "
                                                "'Peso', 5, TIMESTAMP '2024-03-01 00:00', TIMESTAMP '2024-03-10 00:00')"));
    m_service = std::make_unique<StandInService>();
    QVERIFY(m_service->isRunning());
    Settings().FWebServiceHost = m_service->url();
}

std::unique_ptr<TfrmKalvorColnectSendData> TestColnectDialog::dialog()
{
    // These counts only feed the radio captions, as in "Main Form Records (2)". A selected count
    // of 0 leaves the selected-records choice disabled.
    auto d = std::make_unique<TfrmKalvorColnectSendData>(*m_dm);
    d->FiMainFormItems = 2;
    d->FiAllItems = 2;
    d->FiSelectedItems = 0;
    return d;
}

void TestColnectDialog::choicesAndCount()
{
    auto d = dialog();
    // Non-default values are set before show() so the checks after it prove that show() resets
    // them.
    d->labSubmitRecordsCount->setText(QStringLiteral("?"));
    d->rbIncludeAll->setChecked(true);
    d->chkIncludeImages->setChecked(false);
    d->show();
    // The defaults come back at every show.
    QVERIFY(d->rbMainFormRecords->isChecked());
    QVERIFY(d->rbNewAndChanged->isChecked());
    QVERIFY(d->rbDontInclude->isChecked());
    QVERIFY(d->chkIncludeImages->isChecked());
    QVERIFY(!d->speDays->isEnabled());
    QVERIFY(!d->rbSelectedRecords->isEnabled());
    QCOMPARE(d->rbMainFormRecords->text(), QStringLiteral("Main Form Records (2)"));
    QCOMPARE(d->rbSelectedRecords->text(), QStringLiteral("Selected Records (0)"));
    QCOMPARE(d->dbeName->text(), QStringLiteral("Ann"));
    // QTRY_COMPARE retries while the event loop runs, because the count label is filled in after
    // show() returns rather than inside it.
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("1"));

    d->rbIncludeAll->setChecked(true);
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("2"));
    QCOMPARE(d->FiRecCount, qint64(2));
    d->rbSubmittedDaysAgo->setChecked(true);
    QVERIFY(d->speDays->isEnabled());
    QCOMPARE(d->speDays->value(), 30);
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("2")); // edited 9 days before sending
    // A 5-day window no longer reaches the send time of 'sent', so only 'own' is left.
    d->speDays->setValue(5);
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("1"));
    // New-only still finds 'own', which has never been sent. Switching off the days choice
    // disables the spin box again.
    d->rbNewOnly->setChecked(true);
    d->rbDontInclude->setChecked(true);
    QVERIFY(!d->speDays->isEnabled());
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("1"));
}

void TestColnectDialog::nothingToSubmit()
{
    auto d = dialog();
    d->show();
    // Changed-only matches neither row: 'own' has never been sent, and 'sent' was not edited after
    // its send time.
    d->rbChangedOnly->setChecked(true);
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("0"));
    m_ui.messages.clear();
    // With a count of 0, the click only shows the message and starts no run.
    d->btnSubmit->click();
    QCOMPARE(m_ui.messageTexts(), QStringList{QStringLiteral("No records to submit!")});
    QVERIFY(!d->isRunning());
}

void TestColnectDialog::submitMarksAfterUpload()
{
    TestFolder ftpRoot;
    FtpStandIn ftp(ftpRoot.path());
    QVERIFY(ftp.isRunning());
    auto d = dialog();
    d->prepareJob = [&](ColnectJob &job) { job.target.port = ftp.port(), job.target.host = QStringLiteral("127.0.0.1"); };
    d->show();
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("1"));
    // The padded name is saved trimmed, as "Bob", once the submission ends.
    d->dbeName->setText(QStringLiteral(" Bob "));
    m_ui.messages.clear();
    // The spy is attached before the click, so the signal cannot be emitted before it is watched.
    QSignalSpy ended(d.get(), &TfrmKalvorColnectSendData::submissionEnded);
    d->btnSubmit->click();
    // Right after the click the run is already under way: the button is disabled and the progress
    // dialog is shown.
    QVERIFY(d->isRunning());
    QVERIFY(!d->btnSubmit->isEnabled());
    QVERIFY(d->FfrmKalvorDlgProgressWithStopButton);
    QVERIFY(d->FfrmKalvorDlgProgressWithStopButton->isVisible());
    // wait() spins the event loop for up to 60 s until submissionEnded arrives.
    QVERIFY(ended.wait(60000));
    QCOMPARE(ended.at(0).at(0).value<ColnectOutcome>(), ColnectOutcome::Succeeded);
    QCOMPARE(m_ui.messageTexts(), QStringList{QStringLiteral("Submitting successfully completed.")});
    // When the run ends, the count is recalculated and the progress dialog pointer is cleared.
    QCOMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("0"));
    QVERIFY(d->btnSubmit->isEnabled());
    QVERIFY(!d->FfrmKalvorDlgProgressWithStopButton);
    QCOMPARE(Settings().FSubmitName, QStringLiteral("Bob"));
    // The upload left exactly one file in the FTP root.
    QCOMPARE(QDir(ftpRoot.path()).entryList(QDir::Files).size(), 1);
    QVERIFY(!ScalarSql(m_dm->ADConnection1, QStringLiteral("SELECT RECORD_LAST_COLNECT_SEND FROM BAN_COLLECTION WHERE NAME = 'own'")).isNull());
    // Marked: the same choices find nothing now.
    d->rbAllRecords->setChecked(true);
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("0"));
    // Clears the mark again so that saveArchiveMarksNothing, which runs later on the same
    // database, still finds 'own' unsent.
    ExecSql(m_dm->ADConnection1, QStringLiteral("UPDATE BAN_COLLECTION SET RECORD_LAST_COLNECT_SEND = NULL WHERE NAME = 'own'"));
}

void TestColnectDialog::saveArchiveMarksNothing()
{
    TestFolder target;
    // The space in the file name checks that paths containing spaces work.
    const QString path = target.dataPath(QStringLiteral("mail me.zip"));
    auto d = dialog();
    // The hook replaces the file chooser with a fixed path.
    d->chooseArchivePath = [&] { return path; };
    // No upload server anywhere: saving must not need one.
    d->prepareJob = [](ColnectJob &job) { job.target.port = 1; };
    d->show();
    QTRY_COMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("1"));
    m_ui.messages.clear();
    // Drains the requests recorded so far, so the final check sees only the requests from this
    // run.
    m_service->takeRequests();
    QSignalSpy ended(d.get(), &TfrmKalvorColnectSendData::submissionEnded);
    d->btnSaveArchive->click();
    QVERIFY(ended.wait(60000));
    QCOMPARE(ended.at(0).at(0).value<ColnectOutcome>(), ColnectOutcome::Succeeded);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    QVERIFY(z);
    QCOMPARE(zip_get_num_entries(z, 0), zip_int64_t(1));
    zip_close(z);
    // Only the archive is left in the folder, hidden files included, so no working files remain
    // beside it.
    QCOMPARE(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mail me.zip")});
    // Saving an archive sets no send mark and makes no MoveUploadedFile call, so the count stays
    // 1.
    QVERIFY(ScalarSql(m_dm->ADConnection1, QStringLiteral("SELECT RECORD_LAST_COLNECT_SEND FROM BAN_COLLECTION WHERE NAME = 'own'")).isNull());
    QCOMPARE(d->labSubmitRecordsCount->text(), QStringLiteral("1"));
    QVERIFY(!m_service->takeRequests().join(QString()).contains(QLatin1String("MoveUploadedFile")));
}

QTEST_MAIN(TestColnectDialog)
#include "tst_colnectdialog.moc"
