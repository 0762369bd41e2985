#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <memory>

class DatabaseUi;
class TDMKalvor;

// Runs a backup or a restore of the open collection file on a worker thread
// so the dialog stays painted and can offer Stop. Only the file-level steps
// run there; the steps that touch TDMKalvor (recording the backup day,
// putting the restored file in place and reopening it) run here on the
// user-interface thread once the worker is done, followed by the message
// for the user.
//
// The engine cannot be interrupted safely, so Stop does not wait for it: the
// worker is given up at once and left to finish inside the engine, writing
// only its temporary file, which it removes when it ends. The target is
// never touched by a job that was given up.
class DatabaseServiceTask : public QObject
{
    Q_OBJECT
public:
    DatabaseServiceTask(TDMKalvor &dm, DatabaseUi &ui, QObject *parent = nullptr);
    // Gives up a running worker (see stop()).
    ~DatabaseServiceTask() override;

    bool isRunning() const { return m_running; }

    void startBackup(const QString &backupFile);
    // The open file is replaced only by a restored copy that opened as a
    // collection; anything else leaves it open and unchanged.
    void startRestore(const QString &backupFile);
    // Ends the job for the user at once (finished(false) after the "stopped"
    // message), unless the worker has already finished its work and is
    // putting the result in place: then the stop is too late and the job
    // ends as it would have.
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

    struct Worker;

    template<typename Work>
    void start(Kind kind, Work work);
    // Whether the running worker was given up (it no longer touches this
    // object or the target); false when it is already putting its result
    // in place.
    bool abandonWorker();
    void done(const Outcome &outcome);
    bool finishBackup(const Outcome &outcome);
    bool finishRestore(const Outcome &outcome);

    TDMKalvor &m_dm;
    DatabaseUi &m_ui;
    // Both belong to the running job only.
    std::shared_ptr<Worker> m_worker;
    QFutureWatcher<Outcome> *m_watcher = nullptr;
    bool m_running = false;
    Kind m_kind = Kind::Backup;
    QString m_target;
};
