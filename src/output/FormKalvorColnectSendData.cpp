/*
 * Builds the "Submit to Colnect" dialog and drives one submission at a time. Each choice change
 * restarts a short single-shot timer whose timeout runs CountRecords, which counts the matching
 * records into FiRecCount and the label. Submit and Save Archive both go through Start, which
 * refuses while FiRecCount is zero, builds a ColnectJob from the current choices and runs
 * RunColnectSubmission on a pool thread, with the worker's callbacks sent back to the UI thread.
 * When the future finishes, Finished marks the records as sent after a successful upload, removes
 * the progress box and reports the outcome. While m_running is set, recounts, a second start and
 * closing the dialog are all refused.
 */
#include "output/FormKalvorColnectSendData.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "output/FormKalvorDlgProgressWithStopButton.h"
#include "platform/firebird/FbTransaction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// The prompt text for both retry questions, the one after a failed connection and the one after a
// failed upload.
const QString ServerUnavailable = QStringLiteral("Server unavailable. Please check your internet connection.");

// A grey, word-wrapped label for the explanatory texts; the caller's layout takes it over.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #505050;"));
    return label;
}

} // namespace

// Builds the widgets only: no radio button is checked here, because SetDefaults checks the
// defaults each time the dialog is shown by the program.
TfrmKalvorColnectSendData::TfrmKalvorColnectSendData(TDMKalvor &dataModule, QWidget *parent)
    : QDialog(parent), m_dm(dataModule)
{
    setObjectName(QStringLiteral("frmKalvorColnectSendData"));
    setWindowTitle(QStringLiteral("Submit to Colnect"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    auto *heading = new QLabel(QStringLiteral("Submit to Colnect online database"), this);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    layout->addWidget(heading);
    auto *intro = new QLabel(QStringLiteral("By submitting data you help to improve the quality and coverage of the Kalvor and "
                                            "Colnects online database. Other Kalvor and Colnect users will benefit from your "
                                            "submissions!"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addWidget(note(QStringLiteral("Your name and e-mail address are optional. They are used only to contact you about "
                                          "your submissions. If you have a Colnect login name, please enter it as your name."),
                           this));

    auto *person = new QFormLayout;
    dbeName = new QLineEdit(this);
    dbeName->setObjectName(QStringLiteral("dbeName"));
    dbeEMail = new QLineEdit(this);
    dbeEMail->setObjectName(QStringLiteral("dbeEMail"));
    person->addRow(QStringLiteral("Your name:"), dbeName);
    person->addRow(QStringLiteral("E-mail address:"), dbeEMail);
    layout->addLayout(person);

    auto *parameters = new QGroupBox(QStringLiteral("Submit parameters"), this);
    auto *grid = new QGridLayout(parameters);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto *records = new QVBoxLayout;
    records->addWidget(new QLabel(QStringLiteral("<b>Records to Submit:</b>"), parameters));
    rbMainFormRecords = new QRadioButton(parameters);
    rbAllRecords = new QRadioButton(parameters);
    rbSelectedRecords = new QRadioButton(parameters);
    rbMainFormRecords->setObjectName(QStringLiteral("rbMainFormRecords"));
    rbAllRecords->setObjectName(QStringLiteral("rbAllRecords"));
    rbSelectedRecords->setObjectName(QStringLiteral("rbSelectedRecords"));
    // A QButtonGroup is exclusive by default, so checking one record choice unchecks the other
    // two; the other two columns work the same way.
    auto *recordGroup = new QButtonGroup(this);
    for (QRadioButton *b : {rbMainFormRecords, rbAllRecords, rbSelectedRecords}) {
        recordGroup->addButton(b);
        records->addWidget(b);
    }
    records->addStretch();
    grid->addLayout(records, 0, 0);

    auto *kinds = new QVBoxLayout;
    kinds->addWidget(new QLabel(QStringLiteral("<b>Include Records:</b>"), parameters));
    rbNewAndChanged = new QRadioButton(QStringLiteral("New and changed data"), parameters);
    rbNewOnly = new QRadioButton(QStringLiteral("New data only"), parameters);
    rbChangedOnly = new QRadioButton(QStringLiteral("Changed data only"), parameters);
    rbNewAndChanged->setObjectName(QStringLiteral("rbNewAndChanged"));
    rbNewOnly->setObjectName(QStringLiteral("rbNewOnly"));
    rbChangedOnly->setObjectName(QStringLiteral("rbChangedOnly"));
    // Each kind's description serves twice: as the button's tooltip and as a grey note placed
    // under the button.
    const struct
    {
        QRadioButton *button;
        const char *description;
    } kindRows[] = {
        {rbNewAndChanged, "Submit data that you added yourself or which you get from Colnect and you changed it"},
        {rbNewOnly, "Submit only data that you added yourself (not from Colnect)"},
        {rbChangedOnly, "Submit only data that you get from Colnect and you changed it"},
    };
    auto *kindGroup = new QButtonGroup(this);
    for (const auto &row : kindRows) {
        kindGroup->addButton(row.button);
        row.button->setToolTip(QLatin1String(row.description));
        kinds->addWidget(row.button);
        QLabel *description = note(QLatin1String(row.description), parameters);
        description->setContentsMargins(22, 0, 0, 4);
        // Wide enough that the layout reserves the height of the wrapped text.
        description->setMinimumWidth(300);
        description->setMinimumHeight(description->heightForWidth(300));
        kinds->addWidget(description);
    }
    chkIncludeImages = new QCheckBox(QStringLiteral("Include Images"), parameters);
    chkIncludeImages->setObjectName(QStringLiteral("chkIncludeImages"));
    kinds->addWidget(chkIncludeImages);
    kinds->addStretch();
    grid->addLayout(kinds, 0, 1);

    auto *sent = new QVBoxLayout;
    sent->addWidget(new QLabel(QStringLiteral("<b>Already Submitted Records</b>"), parameters));
    rbDontInclude = new QRadioButton(QStringLiteral("Don't Include"), parameters);
    rbIncludeAll = new QRadioButton(QStringLiteral("Include All"), parameters);
    rbSubmittedDaysAgo = new QRadioButton(QStringLiteral("Records submitted"), parameters);
    rbDontInclude->setObjectName(QStringLiteral("rbDontInclude"));
    rbIncludeAll->setObjectName(QStringLiteral("rbIncludeAll"));
    rbSubmittedDaysAgo->setObjectName(QStringLiteral("rbSubmittedDaysAgo"));
    auto *sentGroup = new QButtonGroup(this);
    // The first two buttons go straight into the column; the third joins the same group but sits
    // in a row with the day count and "days ago".
    for (QRadioButton *b : {rbDontInclude, rbIncludeAll})
        sentGroup->addButton(b), sent->addWidget(b);
    sentGroup->addButton(rbSubmittedDaysAgo);
    auto *daysRow = new QHBoxLayout;
    speDays = new QSpinBox(parameters);
    speDays->setObjectName(QStringLiteral("speDays"));
    // Up to 36500 days, 30 by default; the box is enabled only while "Records submitted" is
    // checked (SetDefaults, ChoiceChanged, Finished).
    speDays->setRange(0, 36500);
    speDays->setValue(30);
    daysRow->addWidget(rbSubmittedDaysAgo);
    daysRow->addWidget(speDays);
    daysRow->addWidget(new QLabel(QStringLiteral("days ago"), parameters));
    daysRow->addStretch();
    sent->addLayout(daysRow);
    sent->addStretch();
    grid->addLayout(sent, 0, 2);
    layout->addWidget(parameters);

    auto *countRow = new QHBoxLayout;
    auto *countCaption = new QLabel(QStringLiteral("Records for submit:"), this);
    labSubmitRecordsCount = new QLabel(QStringLiteral("0"), this);
    labSubmitRecordsCount->setObjectName(QStringLiteral("labSubmitRecordsCount"));
    QFont bold = labSubmitRecordsCount->font();
    bold.setBold(true);
    countCaption->setFont(bold);
    labSubmitRecordsCount->setFont(bold);
    countRow->addWidget(countCaption);
    countRow->addWidget(labSubmitRecordsCount);
    countRow->addStretch();
    btnSaveArchive = new QPushButton(QStringLiteral("Save Archive..."), this);
    btnSaveArchive->setObjectName(QStringLiteral("btnSaveArchive"));
    btnSaveArchive->setToolTip(QStringLiteral("Write the same archive to a file of your choice, for mailing; nothing is "
                                              "uploaded and no record is marked as submitted."));
    btnSubmit = new QPushButton(QStringLiteral("Submit"), this);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    btnSubmit->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    countRow->addWidget(btnSaveArchive);
    countRow->addWidget(btnSubmit);
    countRow->addWidget(btnClose);
    layout->addSpacing(6);
    layout->addLayout(countRow);

    // The widgets switched off together while a submission runs; disabling the group box also
    // disables every radio button, the check box and the spin box inside it.
    m_controls = {dbeName, dbeEMail, parameters, btnSaveArchive, btnSubmit, btnClose};

    // Restarting a running single-shot timer postpones it, so several changes within 10 ms end in
    // a single count.
    m_countTimer = new QTimer(this);
    m_countTimer->setSingleShot(true);
    m_countTimer->setInterval(10);
    connect(m_countTimer, &QTimer::timeout, this, &TfrmKalvorColnectSendData::CountRecords);
    // A switch emits toggled twice, false for the button losing its check and true for the one
    // gaining it; only the true signal goes on, so each switch restarts the timer once.
    for (QRadioButton *b : {rbMainFormRecords, rbAllRecords, rbSelectedRecords, rbNewAndChanged, rbNewOnly, rbChangedOnly,
                            rbDontInclude, rbIncludeAll, rbSubmittedDaysAgo})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ChoiceChanged();
        });
    // A new day count only changes the selection, so it recounts without touching any enabled
    // state.
    connect(speDays, &QSpinBox::valueChanged, this, [this] { m_countTimer->start(); });
    connect(btnSubmit, &QPushButton::clicked, this, &TfrmKalvorColnectSendData::Submit);
    connect(btnSaveArchive, &QPushButton::clicked, this, &TfrmKalvorColnectSendData::SaveArchive);
    // Close is in m_controls and is disabled during a run; Escape and the window's close button
    // are held back by reject and closeEvent.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmKalvorColnectSendData::~TfrmKalvorColnectSendData() = default;

// Spontaneous shows, such as restoring a minimised window, keep the user's choices; only a show
// requested by the program resets them and recounts, and never during a run.
void TfrmKalvorColnectSendData::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || m_running)
        return;
    SetDefaults();
    m_countTimer->start();
}

// The blockers stop the three checked buttons from emitting toggled(true), so no count starts
// here; showEvent starts the only one. Buttons losing their check still emit toggled(false), which
// the connected lambda ignores.
void TfrmKalvorColnectSendData::SetDefaults()
{
    dbeName->setText(Settings().FSubmitName.trimmed());
    dbeEMail->setText(Settings().FSubmitEMail.trimmed());
    UpdateCaptions();
    // Without selected items on the page, "Selected Records" cannot be chosen.
    rbSelectedRecords->setEnabled(FiSelectedItems > 0);
    const QSignalBlocker a(rbMainFormRecords), b(rbNewAndChanged), c(rbDontInclude);
    rbMainFormRecords->setChecked(true);
    rbNewAndChanged->setChecked(true);
    rbDontInclude->setChecked(true);
    chkIncludeImages->setChecked(true);
    // Disabled because "Don't Include" was just checked; the day count has no meaning for the
    // other two choices.
    speDays->setEnabled(false);
}

void TfrmKalvorColnectSendData::UpdateCaptions()
{
    // The counts come from the fields the page fills before showing, for example "All Records
    // (120)" when FiAllItems is 120.
    rbMainFormRecords->setText(QStringLiteral("Main Form Records (%1)").arg(FiMainFormItems));
    rbAllRecords->setText(QStringLiteral("All Records (%1)").arg(FiAllItems));
    rbSelectedRecords->setText(QStringLiteral("Selected Records (%1)").arg(FiSelectedItems));
}

void TfrmKalvorColnectSendData::ChoiceChanged()
{
    speDays->setEnabled(rbSubmittedDaysAgo->isChecked());
    m_countTimer->start();
}

// Reads the checked buttons into choices. In each column a state with none checked falls back to
// the last value tested (MainForm, NewAndChanged, DontInclude); days is read whatever is chosen.
ColnectChoices TfrmKalvorColnectSendData::choices() const
{
    ColnectChoices c;
    c.records = rbAllRecords->isChecked()        ? ColnectRecords::All
                : rbSelectedRecords->isChecked() ? ColnectRecords::Selected
                                                 : ColnectRecords::MainForm;
    c.kinds = rbNewOnly->isChecked()       ? ColnectKinds::NewOnly
              : rbChangedOnly->isChecked() ? ColnectKinds::ChangedOnly
                                           : ColnectKinds::NewAndChanged;
    c.sent = rbIncludeAll->isChecked()         ? ColnectSent::IncludeAll
             : rbSubmittedDaysAgo->isChecked() ? ColnectSent::SubmittedDaysAgo
                                               : ColnectSent::DontInclude;
    c.days = speDays->value();
    c.includeImages = chkIncludeImages->isChecked();
    return c;
}

SqlClause TfrmKalvorColnectSendData::selection() const
{
    // The choices are combined with the page's filter and the selected ids; the same clause serves
    // the count and the job.
    return ColnectSelection(choices(), FsMainFormFilter, FstItemsIDs);
}

// A run in progress or a missing connection skips the count and leaves FiRecCount and the label as
// they were.
void TfrmKalvorColnectSendData::CountRecords()
{
    if (m_running || !m_dm.isConnected())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FbTransaction tr(m_dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        FiRecCount = CountColnectRecords(tr, selection());
        tr.commit();
        labSubmitRecordsCount->setText(QString::number(FiRecCount));
    } catch (const KalvorError &e) {
        FiRecCount = 0;
        labSubmitRecordsCount->setText(QStringLiteral("0"));
        QApplication::restoreOverrideCursor();
        if (DatabaseUi *ui = m_dm.ui())
            ui->showMessage(DatabaseUi::MessageKind::Error, QStringLiteral("Error Message: ") + e.message());
        return;
    }
    QApplication::restoreOverrideCursor();
}

void TfrmKalvorColnectSendData::Submit()
{
    // An empty archive path means upload: the worker sends the archive, and on success the records
    // are marked as sent.
    Start(QString());
}

void TfrmKalvorColnectSendData::SaveArchive()
{
    // Checked before any file dialog opens, so an empty selection never asks for a path.
    if (FiRecCount == 0) {
        if (DatabaseUi *ui = m_dm.ui())
            ui->showMessage(DatabaseUi::MessageKind::Warning, QStringLiteral("No records to submit!"));
        return;
    }
    QString path;
    // A test can supply the path; otherwise the suggested file is named "Banknote_" plus today's
    // date as yyyyMMdd, placed in the user's exports folder or, when that setting is empty, the
    // home folder.
    if (chooseArchivePath) {
        path = chooseArchivePath();
    } else {
        const QString suggested = QDir(Settings().FUserExportsPath.isEmpty() ? QDir::homePath() : Settings().FUserExportsPath)
                                      .filePath(QStringLiteral("Banknote_%1.zip").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Archive"), suggested, QStringLiteral("Zip archive (*.zip)"));
    }
    // A cancelled file dialog returns an empty path and starts nothing.
    if (!path.isEmpty())
        Start(path);
}

void TfrmKalvorColnectSendData::Start(const QString &saveArchiveTo)
{
    DatabaseUi *ui = m_dm.ui();
    // The m_running check blocks a second start while a worker is still running.
    if (m_running)
        return;
    if (FiRecCount == 0) {
        if (ui)
            ui->showMessage(DatabaseUi::MessageKind::Warning, QStringLiteral("No records to submit!"));
        return;
    }
    // Name and e-mail are saved to the settings before the run, so they are kept even if the
    // submission later fails or is cancelled.
    Settings().FSubmitName = dbeName->text().trimmed();
    Settings().FSubmitEMail = dbeEMail->text().trimmed();

    // A non-empty path means the worker writes the archive to that file, and Finished then skips
    // marking records.
    const bool saveOnly = !saveArchiveTo.isEmpty();
    ColnectJob job;
    job.databasePath = m_dm.currentFile();
    job.connectOptions = m_dm.connectOptions();
    job.where = selection();
    job.expectedCount = FiRecCount;
    job.submitter = {dbeName->text().trimmed(), dbeEMail->text().trimmed()};
    job.includeImages = chkIncludeImages->isChecked();
    job.userFolder = Settings().FUserStuffPath;
    job.target = ColnectUploadTarget();
    job.serviceHost = Settings().FWebServiceHost;
    job.saveArchiveTo = saveArchiveTo;
    // Runs after every field is set, so a test can override any of them.
    if (prepareJob)
        prepareJob(job);

    // Cleared before the worker starts; the progress box's Cancel sets it, and the worker reads it
    // by reference.
    FbSubmitCancel = false;
    m_running = true;
    SetControlsEnabled(false);
    // The box is parented to this dialog and deleted in Finished; ShowStep and ShowProgress check
    // it for null.
    FfrmKalvorDlgProgressWithStopButton = new TfrmKalvorDlgProgressWithStopButton(this);
    connect(FfrmKalvorDlgProgressWithStopButton, &TfrmKalvorDlgProgressWithStopButton::cancelled, this,
            [this] { FbSubmitCancel = true; });
    FfrmKalvorDlgProgressWithStopButton->show();

    // What the worker asks of the user is asked here, on the UI thread,
    // while the worker waits for the answer.
    auto ask = [this](const std::function<bool()> &question) {
        // BlockingQueuedConnection runs the question on the dialog's thread and holds the worker
        // until it returns, so capturing answer by reference is sound; a call from the UI thread
        // itself would deadlock, so only the worker's callbacks use it.
        bool answer = false;
        QMetaObject::invokeMethod(this, [&] { answer = question(); }, Qt::BlockingQueuedConnection);
        return answer;
    };
    ColnectEvents events;
    // Queued without blocking: the worker goes on while the label changes.
    events.step = [this](ColnectStep step) { QMetaObject::invokeMethod(this, [this, step] { ShowStep(step); }, Qt::QueuedConnection); };
    // The bar moves in at most a few hundred steps, so a fast transfer does
    // not flood the UI thread with updates.
    auto last = std::make_shared<qint64>(-1);
    events.progress = [this, last](qint64 position, qint64 maximum) {
        // The range is split into about 400 buckets, and a position in the same bucket as the last
        // one sent is dropped. With maximum 10,000,000 the unit is 25,000, so 30,000 and 40,000
        // both fall in bucket 1 and only the first is sent; the first call (last is -1) and the
        // final position always get through.
        const qint64 unit = qMax<qint64>(1, maximum / 400);
        if (position != maximum && *last >= 0 && position / unit == *last / unit)
            return;
        *last = position;
        QMetaObject::invokeMethod(this, [this, position, maximum] { ShowProgress(position, maximum); }, Qt::QueuedConnection);
    };
    // Returns true only for "Retry". A cancel already requested answers "no" without a prompt;
    // Escape maps to the non-retry button, Cancel or OK.
    auto retry = [this](bool cancelButton) {
        if (FbSubmitCancel)
            return false;
        if (askRetry)
            return askRetry(ServerUnavailable, cancelButton);
        const QMessageBox::StandardButton other = cancelButton ? QMessageBox::Cancel : QMessageBox::Ok;
        QMessageBox box(QMessageBox::Warning, windowTitle(), ServerUnavailable, other | QMessageBox::Retry, this);
        box.setEscapeButton(other);
        return box.exec() == QMessageBox::Retry;
    };
    // The connection question offers "OK" beside "Retry", the upload question "Cancel"; the
    // upload's text argument is not used.
    events.retryConnection = [ask, retry] { return ask([retry] { return retry(false); }); };
    events.retryUpload = [ask, retry](const QString &) { return ask([retry] { return retry(true); }); };
    // A warning holds the worker until showMessage returns on the UI thread; the true it returns
    // is ignored.
    events.warning = [ask, ui](const QString &text) {
        ask([ui, text] {
            if (ui)
                ui->showMessage(DatabaseUi::MessageKind::Warning, text);
            return true;
        });
    };

    // The watcher lives on the UI thread, so finished arrives there; the result is copied out
    // before the watcher is scheduled for deletion.
    auto *watcher = new QFutureWatcher<ColnectResult>(this);
    connect(watcher, &QFutureWatcher<ColnectResult>::finished, this, [this, watcher, saveOnly] {
        const ColnectResult result = watcher->result();
        watcher->deleteLater();
        Finished(result, saveOnly);
    });
    // Job and events are copied into the task, but the cancel flag is taken by reference from this
    // dialog, which is why closeEvent and reject refuse to close it while m_running is set.
    watcher->setFuture(QtConcurrent::run([job, events, this] { return RunColnectSubmission(job, events, FbSubmitCancel); }));
}

void TfrmKalvorColnectSendData::ShowStep(ColnectStep step)
{
    // A queued step arriving after Finished deleted the box is ignored.
    if (!FfrmKalvorDlgProgressWithStopButton)
        return;
    FfrmKalvorDlgProgressWithStopButton->labStatus->setText(ColnectStepText(step));
    // Deleting and Updating hide the bar and disable Cancel, so those last steps can no longer be
    // stopped; every step restarts the bar at 0.
    FfrmKalvorDlgProgressWithStopButton->ProgressBar->setVisible(step != ColnectStep::Deleting && step != ColnectStep::Updating);
    FfrmKalvorDlgProgressWithStopButton->ProgressBar->setValue(0);
    if (step == ColnectStep::Deleting || step == ColnectStep::Updating)
        FfrmKalvorDlgProgressWithStopButton->btnCancel->setEnabled(false);
}

void TfrmKalvorColnectSendData::ShowProgress(qint64 position, qint64 maximum)
{
    if (!FfrmKalvorDlgProgressWithStopButton)
        return;
    // The bar counts in int: large transfers are shown in kilobytes.
    const int shift = maximum > (qint64(1) << 30) ? 10 : 0;
    QProgressBar *bar = FfrmKalvorDlgProgressWithStopButton->ProgressBar;
    bar->setRange(0, int(qMax<qint64>(1, maximum >> shift)));
    bar->setValue(int(qBound<qint64>(0, position >> shift, maximum >> shift)));
}

void TfrmKalvorColnectSendData::Finished(const ColnectResult &result, bool saveOnly)
{
    DatabaseUi *ui = m_dm.ui();
    bool succeeded = result.outcome == ColnectOutcome::Succeeded;
    // Marking runs synchronously on the UI thread and only after a successful upload; the Updating
    // step hides the bar and locks Cancel meanwhile.
    if (succeeded && !saveOnly) {
        ShowStep(ColnectStep::Updating);
        try {
            MarkColnectSubmission(m_dm.ADConnection1, result);
        } catch (const KalvorError &e) {
            // If marking fails, the run is reported as failed even though the upload succeeded.
            succeeded = false;
            if (ui)
                ui->showMessage(DatabaseUi::MessageKind::Error,
                                QStringLiteral("Error at Applying Data.\nForm: %1\n%2").arg(objectName(), e.message()));
        }
    }
    // The progress box is removed before any closing message is shown.
    delete FfrmKalvorDlgProgressWithStopButton;
    FfrmKalvorDlgProgressWithStopButton = nullptr;
    m_running = false;
    SetControlsEnabled(true);
    // Restores the per-choice enabled states that SetDefaults and ChoiceChanged set.
    rbSelectedRecords->setEnabled(FiSelectedItems > 0);
    speDays->setEnabled(rbSubmittedDaysAgo->isChecked());
    if (succeeded && !saveOnly) {
        // After a completed upload the count is zeroed, so a second Submit is refused until the
        // next recount (a choice change or a new show).
        FiRecCount = 0;
        labSubmitRecordsCount->setText(QStringLiteral("0"));
    }
    if (ui) {
        switch (result.outcome) {
        // NotStarted shows no message; a successful upload whose marking failed is reported as
        // "Submitting failed".
        case ColnectOutcome::NotStarted:
            break;
        case ColnectOutcome::Cancelled:
            ui->showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Submitting canceled."));
            break;
        case ColnectOutcome::Succeeded:
            if (succeeded)
                ui->showMessage(DatabaseUi::MessageKind::Information,
                                saveOnly ? QStringLiteral("The archive was saved.") : QStringLiteral("Submitting successfully completed."));
            else
                ui->showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Submitting failed."));
            break;
        case ColnectOutcome::Failed:
            ui->showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Submitting failed."));
            break;
        }
    }
    // Emitted after the closing message; a Succeeded outcome becomes Failed when marking failed,
    // and every other outcome passes through unchanged.
    emit submissionEnded(succeeded ? ColnectOutcome::Succeeded
                                   : (result.outcome == ColnectOutcome::Succeeded ? ColnectOutcome::Failed : result.outcome));
}

void TfrmKalvorColnectSendData::SetControlsEnabled(bool enabled)
{
    for (QWidget *w : m_controls)
        w->setEnabled(enabled);
}

void TfrmKalvorColnectSendData::closeEvent(QCloseEvent *event)
{
    // The worker reports to this dialog until it ends.
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmKalvorColnectSendData::reject()
{
    // Escape is ignored while a submission runs, as is the window's close button in closeEvent.
    if (!m_running)
        QDialog::reject();
}
