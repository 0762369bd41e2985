#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>

class DatabaseUi;
class TDMKalvor;

// Runs a backup or a restore of the open collection file on a worker thread
// so the dialog stays painted and can offer Stop. Only the file-level steps
// run there; the steps that touch TDMKalvor (recording the backup day,
// putting the restored file in place and reopening it) run here on the
// user-interface thread once the worker is done, followed by the message
// for the user.
class DatabaseServiceTask : public QObject
{
    Q_OBJECT
public:
    DatabaseServiceTask(TDMKalvor &dm, DatabaseUi &ui, QObject *parent = nullptr);
    // Stops a running worker and waits for it.
    ~DatabaseServiceTask() override;

    bool isRunning() const { return m_running; }

    void startBackup(const QString &backupFile);
    // The open file is replaced only by a restored copy that opened as a
    // collection; anything else leaves it open and unchanged.
    void startRestore(const QString &backupFile);
    void stop();

signals:
    // A verbose line of the engine, delivered on this object's thread.
    void line(const QString &text);
    void finished(bool succeeded);

private:
    struct Outcome
    {
        QString result; // the restored temporary file
        QString error;
        bool stopped = false;
    };
    enum class Kind { Backup, Restore };

    template<typename Work>
    void start(Kind kind, Work work);
    void workerDone();
    bool finishBackup(const Outcome &outcome);
    bool finishRestore(const Outcome &outcome);

    TDMKalvor &m_dm;
    DatabaseUi &m_ui;
    QFutureWatcher<Outcome> m_watcher;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
    Kind m_kind = Kind::Backup;
    QString m_target;
};
