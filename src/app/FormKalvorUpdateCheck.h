#pragma once

#include "web/UpdateCheck.h"

#include <QDialog>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class DatabaseUi;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// What the update windows hand to the desktop; tests catch it here.
struct UpdateCheckDesktop
{
    std::function<void(const QUrl &)> openUrl;    // "Homepage", the folder of a saved installer
    std::function<void(const QString &)> message; // information after a download
    std::function<void(const QString &)> warning; // a failed download
};
UpdateCheckDesktop DefaultUpdateCheckDesktop(QWidget *parent);

// "Check for Upgrade": asks the service for the versions on offer and
// shows them against the program's own.
class TfrmKalvorUpdateCheck : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorUpdateCheck(QWidget *parent = nullptr);
    ~TfrmKalvorUpdateCheck() override;

    // Fills the dialog from the service's reply to the check path.
    void ApplyReply(const QByteArray &reply);
    void UpgradeNow();

    UpdateCheckDesktop desktop;
    // Runs the download window; tests drive it here.
    std::function<void(class TfrmKalvorUpdateCheckUpdate &)> execDownload;

    UpdateCheck::Reply FReply;
    bool FIsNewerVersion = false;
    bool FIsPayableVersion = false;
    // Never set: a downloaded installer is not started, so the program has
    // no reason to close.
    bool FApplicationClose = false;

    QLabel *labHeading;
    QLabel *labYourVersion;
    QLabel *labLatestVersion;
    QLabel *labPayableCaption;
    QLabel *labPayableLatestCaption;
    QLabel *labPayableVersion;
    QPushButton *btnUpgradeNow;
    QPushButton *btnHomepage;
    QPushButton *btnClose;

signals:
    void replyApplied();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fetchReply();
    bool m_asked = false;
    bool m_waiting = false;
};

// "Upgrading": saves the installer of the chosen edition into the user
// folder. Nothing is started; the user is told where the file is.
class TfrmKalvorUpdateCheckUpdate : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorUpdateCheckUpdate(const UpdateCheck::Reply &reply, bool freeCounts, bool payableCounts, QWidget *parent = nullptr);
    ~TfrmKalvorUpdateCheckUpdate() override;

    void Upgrade();
    bool isDownloading() const { return m_running; }
    QString savedFile() const { return m_saved; }

    UpdateCheckDesktop desktop;
    // The folder the installer goes to (the user folder, else the program's).
    QString FTargetFolder;
    bool FbCancel = false;
    bool FApplicationClose = false;

    QRadioButton *rbFree;
    QRadioButton *rbPayable;
    QGroupBox *grpProgress;
    QProgressBar *pbDownload;
    QPushButton *btnUpgrade;
    QPushButton *btnCancel;

signals:
    // A download ended: saved, failed or cancelled.
    void downloadFinished(bool saved);

public slots:
    void reject() override;

private:
    void finishDownload(const QString &saved, const QString &error, bool cancelled);

    UpdateCheck::Reply m_reply;
    bool m_running = false;
    QString m_saved;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};

// The manual check: waits for the service (a warning with Retry while it
// does not answer), then shows the check window.
void CheckForUpdate(QWidget *parent, const std::function<bool()> &askRetry);

// The automatic check after start-up: when due, asks in the background for
// the latest version, notes the date and, when a newer one exists, asks
// whether to show the check window (`ask`); `check` runs it.
void StartAutomaticUpdateCheck(QObject *context, const QDate &today, const std::function<bool(const QString &)> &ask,
                               const std::function<void()> &check);
