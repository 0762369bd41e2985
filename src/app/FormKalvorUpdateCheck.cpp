/*
 * Two dialogs and two entry points for checking and downloading upgrades. The check window asks
 * the web service on a worker thread the first time it is shown, parses the reply into a verdict
 * and fills its labels. Its "Upgrade Now" opens the download window for whichever editions the
 * verdict offers. The download window saves the installer on a worker; a shared cancel flag and
 * shared byte counters link the worker to the dialog, and a timer polls the counters. All desktop
 * side effects go through the replaceable UpdateCheckDesktop hooks.
 */
#include "app/FormKalvorUpdateCheck.h"

#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "platform/net/HttpClient.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// Plain text makes label contents, including version text taken from the service's reply, show
// literally instead of being read as rich text.
QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

UpdateCheckDesktop DefaultUpdateCheckDesktop(QWidget *parent)
{
    UpdateCheckDesktop d;
    // Only http, https and file URLs reach the desktop; any other scheme is dropped without a
    // message.
    d.openUrl = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file"))
            QDesktopServices::openUrl(url);
    };
    // Both boxes are modal and plain text, parented to the widget given here, and exec blocks
    // until the user closes them.
    d.message = [parent](const QString &text) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Kalvor 2014"), text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    d.warning = [parent](const QString &text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Kalvor 2014"), text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return d;
}

// --- Check window ----------------------------------------------------------

TfrmKalvorUpdateCheck::TfrmKalvorUpdateCheck(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKalvorUpdateCheck"));
    setWindowTitle(QStringLiteral("Check for Upgrade"));
    // The hooks are set before any button can fire, so a caller may replace them after
    // construction and before the dialog is shown.
    desktop = DefaultUpdateCheckDesktop(this);

    labHeading = label(QStringLiteral("Checking for Upgrade"), "labHeading", this);
    QFont headingFont = labHeading->font();
    headingFont.setPointSize(headingFont.pointSize() + 4);
    headingFont.setBold(true);
    labHeading->setFont(headingFont);
    labYourVersion = label(Settings().FAppVersionShow, "labYourVersion", this);
    labLatestVersion = label(QString(), "labLatestVersion", this);
    labPayableCaption = label(QStringLiteral("Payable upgrade:"), "labPayableCaption", this);
    labPayableLatestCaption = label(QStringLiteral("Latest version:"), "labPayableLatestCaption", this);
    labPayableVersion = label(QString(), "labPayableVersion", this);
    // The payable rows stay hidden until a reply reports a payable version.
    for (QLabel *l : {labPayableCaption, labPayableLatestCaption, labPayableVersion})
        l->hide();
    QFont bold = labPayableCaption->font();
    bold.setBold(true);
    labPayableCaption->setFont(bold);

    btnUpgradeNow = button(QStringLiteral("Upgrade Now"), "btnUpgradeNow", this);
    // Hidden until ApplyReply finds a newer or payable version.
    btnUpgradeNow->hide();
    btnHomepage = button(QStringLiteral("Homepage"), "btnHomepage", this);
    btnClose = button(QStringLiteral("Close"), "btnClose", this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Your version:"), this), 0, 0);
    grid->addWidget(labYourVersion, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Latest version:"), this), 1, 0);
    grid->addWidget(labLatestVersion, 1, 1);
    grid->addWidget(labPayableCaption, 2, 0, 1, 2);
    grid->addWidget(labPayableLatestCaption, 3, 0);
    grid->addWidget(labPayableVersion, 3, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnUpgradeNow);
    buttons->addStretch(1);
    buttons->addWidget(btnHomepage);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(labHeading);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHomepage, &QPushButton::clicked, this, [this] {
        // Trailing slashes are trimmed so that exactly one is appended: a host ending in "//"
        // becomes the host plus a single "/".
        QString host = Settings().FWebServiceHost;
        while (host.endsWith(QLatin1Char('/')))
            host.chop(1);
        desktop.openUrl(QUrl(host + QStringLiteral("/")));
    });
    connect(btnUpgradeNow, &QPushButton::clicked, this, &TfrmKalvorUpdateCheck::UpgradeNow);
}

TfrmKalvorUpdateCheck::~TfrmKalvorUpdateCheck()
{
    // A window closed before the answer leaves the cursor as it found it.
    if (m_waiting)
        QApplication::restoreOverrideCursor();
}

void TfrmKalvorUpdateCheck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_asked makes the request happen on the first show only; hiding and showing the dialog again
    // does not ask again.
    if (m_asked)
        return;
    m_asked = true;
    // The zero-length-style delay lets the show finish before the wait cursor appears and the
    // request starts.
    QTimer::singleShot(1, this, &TfrmKalvorUpdateCheck::fetchReply);
}

void TfrmKalvorUpdateCheck::fetchReply()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // m_waiting records that the override cursor is pushed, so exactly one restore happens, either
    // in the finished handler or in the destructor.
    m_waiting = true;
    const TSettings &s = Settings();
    const QString url = UpdateCheck::CheckUrl(s.FWebServiceHost, s.FApplicationID, s.FAppVersion);
    // The request runs on a worker: the window stays painted while the
    // service takes its time. A failed request reads as an empty reply.
    auto *watcher = new QFutureWatcher<QByteArray>(this);
    // The handler runs on the GUI thread; the watcher is deleted later because it is still
    // emitting the signal being handled.
    connect(watcher, &QFutureWatcher<QByteArray>::finished, this, [this, watcher] {
        QApplication::restoreOverrideCursor();
        m_waiting = false;
        ApplyReply(watcher->result());
        watcher->deleteLater();
    });
    // The URL is captured by value, so the worker touches no dialog state; only KalvorError is
    // turned into an empty reply.
    watcher->setFuture(QtConcurrent::run([url] {
        try {
            return GetUrlText(url);
        } catch (const KalvorError &) {
            return QByteArray();
        }
    }));
}

// Public so a reply can be applied without a request. Example: a verdict with isNewer false and
// isPayable true shows the payable rows, the heading "A newer version is available" and the
// Upgrade Now button.
void TfrmKalvorUpdateCheck::ApplyReply(const QByteArray &reply)
{
    const TSettings &s = Settings();
    FReply = UpdateCheck::ParseReply(reply);
    const UpdateCheck::Verdict verdict = UpdateCheck::Judge(FReply, s.FAppVersion, s.FAppVersionShow);
    FIsNewerVersion = verdict.isNewer;
    FIsPayableVersion = verdict.isPayable;
    labLatestVersion->setText(verdict.latestText);
    labPayableVersion->setText(verdict.payableText);
    for (QLabel *l : {labPayableCaption, labPayableLatestCaption, labPayableVersion})
        l->setVisible(verdict.isPayable);
    const bool any = verdict.isNewer || verdict.isPayable;
    labHeading->setText(any ? QStringLiteral("A newer version is available") : QStringLiteral("No newer version available"));
    btnUpgradeNow->setVisible(any);
    emit replyApplied();
}

void TfrmKalvorUpdateCheck::UpgradeNow()
{
    // With neither edition on offer there is nothing to download, so a click is ignored.
    if (!FIsNewerVersion && !FIsPayableVersion)
        return;
    // The free choice counts when the version is newer, the payable one when the verdict says
    // payable; execDownload, when set, runs the window instead of a plain modal exec.
    TfrmKalvorUpdateCheckUpdate download(FReply, FIsNewerVersion, FIsPayableVersion, this);
    // This copy replaces the download window's own default hooks, so its message boxes are
    // parented to the check window.
    download.desktop = desktop;
    if (execDownload)
        execDownload(download);
    else
        download.exec();
}

// --- Download window ------------------------------------------------------

TfrmKalvorUpdateCheckUpdate::TfrmKalvorUpdateCheckUpdate(const UpdateCheck::Reply &reply, bool freeCounts, bool payableCounts,
                                                         QWidget *parent)
    : QDialog(parent), m_reply(reply)
{
    setObjectName(QStringLiteral("frmKalvorUpdateCheckUpdate"));
    setWindowTitle(QStringLiteral("Upgrading"));
    desktop = DefaultUpdateCheckDesktop(this);
    const TSettings &s = Settings();
    // The user folder wins; the program folder is used only when no user folder is set.
    FTargetFolder = !s.FUserStuffPath.isEmpty() ? s.FUserStuffPath : s.FApplicationPath;

    rbFree = new QRadioButton(QStringLiteral("Free upgrade"), this);
    rbFree->setObjectName(QStringLiteral("rbFree"));
    rbPayable = new QRadioButton(QStringLiteral("Payable upgrade"), this);
    rbPayable->setObjectName(QStringLiteral("rbPayable"));
    rbFree->setEnabled(freeCounts);
    rbPayable->setEnabled(payableCounts);
    (freeCounts ? rbFree : rbPayable)->setChecked(true);
    const auto versionLine = [](const UpdateCheck::Entry &e) {
        // With no group the radio text stays bare; otherwise it reads "Free upgrade  (group ver.
        // text)".
        if (e.group.isEmpty())
            return QString();
        return QString(QStringLiteral("  (") + e.group + QStringLiteral(" ver. ") + UpdateCheck::VersionText(e.version) + QLatin1Char(')'));
    };
    if (freeCounts)
        rbFree->setText(rbFree->text() + versionLine(reply.free));
    if (payableCounts)
        rbPayable->setText(rbPayable->text() + versionLine(reply.payable));

    grpProgress = new QGroupBox(QStringLiteral("Download progress"), this);
    grpProgress->setObjectName(QStringLiteral("grpProgress"));
    pbDownload = new QProgressBar(grpProgress);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    // A 0..0 range shows a busy bar until the worker reports a total.
    pbDownload->setRange(0, 0);
    auto *progressLayout = new QVBoxLayout(grpProgress);
    progressLayout->addWidget(pbDownload);
    grpProgress->hide();

    btnUpgrade = button(QStringLiteral("Upgrade"), "btnUpgrade", this);
    btnUpgrade->setDefault(true);
    btnCancel = button(QStringLiteral("Cancel"), "btnCancel", this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUpgrade);
    buttons->addWidget(btnCancel);

    auto *note = new QLabel(QStringLiteral("The installer is saved in your Kalvor folder; you start it yourself once Kalvor is closed."),
                            this);
    note->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rbFree);
    layout->addWidget(rbPayable);
    layout->addWidget(note);
    layout->addWidget(grpProgress);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(btnUpgrade, &QPushButton::clicked, this, &TfrmKalvorUpdateCheckUpdate::Upgrade);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKalvorUpdateCheckUpdate::reject);
}

TfrmKalvorUpdateCheckUpdate::~TfrmKalvorUpdateCheckUpdate()
{
    // A download still running ends at once; its partial file goes with it.
    m_cancel->store(true);
}

void TfrmKalvorUpdateCheckUpdate::Upgrade()
{
    // A second Upgrade while a transfer runs is ignored; the button is hidden then anyway.
    if (m_running)
        return;
    const UpdateCheck::Entry &entry = rbPayable->isChecked() ? m_reply.payable : m_reply.free;
    // The name is checked before any transfer; on failure the window stays open, a warning is
    // shown and m_running stays false.
    if (!UpdateCheck::IsSafeInstallerName(entry.fileName)) {
        desktop.warning(QStringLiteral("The service named the installer \"") + entry.fileName
                        + QStringLiteral("\", which is no plain file name; nothing was downloaded."));
        return;
    }
    FbCancel = false;
    // A fresh flag per download keeps an earlier cancel from stopping this one; the worker holds
    // its own copy, so the flag outlives the dialog.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_running = true;
    m_saved.clear();
    grpProgress->show();
    btnUpgrade->hide();
    pbDownload->setRange(0, 0);
    pbDownload->setValue(0);

    // The worker writes these atomics and the timer reads them on the GUI thread; the shared
    // pointer keeps them alive for both.
    struct Shared
    {
        std::atomic<qint64> received{0};
        std::atomic<qint64> total{0};
    };
    auto shared = std::make_shared<Shared>();
    auto *poll = new QTimer(this);
    poll->setInterval(100);
    connect(poll, &QTimer::timeout, this, [this, shared] {
        const qint64 total = shared->total.load();
        if (total > 0) {
            pbDownload->setRange(0, 1000);
            // Progress is in tenths of a percent: 2,500,000 of 10,000,000 bytes gives 250, shown
            // as a quarter of the bar. Until a total arrives the bar stays busy.
            pbDownload->setValue(int(shared->received.load() * 1000 / total));
        }
    });
    poll->start();

    const QString url = UpdateCheck::ProductUrl(Settings().FWebServiceHost, entry.group);
    // Plain copies, so the worker never reads dialog members.
    const QString folder = FTargetFolder;
    const QString fileName = entry.fileName;
    const QString sha256 = entry.sha256;
    std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    struct Outcome
    {
        QString saved;
        QString error;
        bool cancelled = false;
    };
    auto *watcher = new QFutureWatcher<Outcome>(this);
    // The poll timer and the watcher are freed before the outcome is handled, so progress updates
    // stop first.
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, poll] {
        poll->deleteLater();
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        finishDownload(outcome.saved, outcome.error, outcome.cancelled);
    });
    watcher->setFuture(QtConcurrent::run([=] {
        Outcome outcome;
        try {
            outcome.saved = UpdateCheck::DownloadInstaller(
                url, folder, fileName, sha256,
                [shared](qint64 received, qint64 total) {
                    shared->received = received;
                    shared->total = total;
                },
                cancel.get());
        } catch (const HttpError &e) {
            // A transfer counts as cancelled when the HTTP error says so or the flag was set;
            // otherwise its message is later shown as a warning.
            outcome.cancelled = e.isCancelled() || cancel->load();
            outcome.error = e.message();
        } catch (const KalvorError &e) {
            outcome.cancelled = cancel->load();
            outcome.error = e.message();
        }
        return outcome;
    }));
}

// The controls are reset in every case. A cancel ends silently, an error shows a warning, and
// success records the file, tells the user, opens its folder and closes the window with accept.
void TfrmKalvorUpdateCheckUpdate::finishDownload(const QString &saved, const QString &error, bool cancelled)
{
    m_running = false;
    grpProgress->hide();
    btnUpgrade->show();
    pbDownload->setRange(0, 0);
    pbDownload->setValue(0);
    if (cancelled) {
        emit downloadFinished(false);
        return;
    }
    if (!error.isEmpty()) {
        desktop.warning(error);
        emit downloadFinished(false);
        return;
    }
    m_saved = saved;
    desktop.message(QStringLiteral("The installer of the new version was saved as\n") + QDir::toNativeSeparators(saved)
                    + QStringLiteral("\n\nClose Kalvor, then start the installer from that folder to upgrade."));
    // A file URL passes the scheme filter in DefaultUpdateCheckDesktop, so the folder opens in the
    // desktop's file browser.
    desktop.openUrl(QUrl::fromLocalFile(QFileInfo(saved).absolutePath()));
    emit downloadFinished(true);
    accept();
}

void TfrmKalvorUpdateCheckUpdate::reject()
{
    if (m_running) {
        // Cancel during the transfer ends the transfer only; the window stays.
        FbCancel = true;
        m_cancel->store(true);
        return;
    }
    QDialog::reject();
}

// --- Checks ---------------------------------------------------------------

void CheckForUpdate(QWidget *parent, const std::function<bool()> &askRetry)
{
    // The dialog is not built until a connection exists; when askRetry returns false the check
    // ends without any window.
    while (!IsInternetConnection()) {
        if (!askRetry())
            return;
    }
    // Modal; its first show starts the request.
    TfrmKalvorUpdateCheck dialog(parent);
    dialog.exec();
}

void StartAutomaticUpdateCheck(QObject *context, const QDate &today, const std::function<bool(const QString &)> &ask,
                               const std::function<void()> &check)
{
    const TSettings &s = Settings();
    // When no check is due, nothing is requested.
    if (!UpdateCheck::IsCheckDue(s.FCheckUpdate, s.FLastCheckUpdate, today))
        return;
    struct Answer
    {
        bool reachable = false;
        QByteArray latest;
    };
    const QString url = UpdateCheck::LatestVersionUrl(s.FWebServiceHost, s.FApplicationID, s.FAppVersion);
    // Parenting to the context ties the watcher to it, and connecting with the context drops the
    // handler if the context is destroyed first.
    auto *watcher = new QFutureWatcher<Answer>(context);
    QObject::connect(watcher, &QFutureWatcher<Answer>::finished, context, [watcher, today, ask, check] {
        const Answer answer = watcher->result();
        watcher->deleteLater();
        // An unreachable service leaves the check date unrecorded.
        if (!answer.reachable)
            return;
        // The date is recorded even when the request failed and the reply is empty.
        UpdateCheck::RecordCheckDate(Settings(), today);
        if (UpdateCheck::IsNewerLatestVersion(answer.latest, Settings().FAppVersion)
            && ask(QStringLiteral("A newer version of Kalvor is available, would you like more information?")))
            check();
    });
    watcher->setFuture(QtConcurrent::run([url] {
        Answer answer;
        // The connection test runs on the worker too, so start-up is not held up while it waits.
        if (!IsInternetConnection())
            return answer;
        answer.reachable = true;
        try {
            answer.latest = GetUrlText(url);
        } catch (const KalvorError &) {
        }
        return answer;
    }));
}
