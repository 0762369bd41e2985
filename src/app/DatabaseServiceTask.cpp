#include "app/DatabaseServiceTask.h"

#include "db/DataModuleKalvor.h"
#include "db/DatabaseBackup.h"
#include "db/DatabaseUi.h"
#include "platform/firebird/FbServices.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <mutex>

// What the user-interface thread and the worker share. Once the worker is
// abandoned it no longer emits through the task, which may be gone, and
// discards its result instead of putting it in place.
struct DatabaseServiceTask::Worker
{
    std::mutex mutex;
    bool abandoned = false;
    bool claimed = false;
    std::atomic<bool> stop{false};
};

DatabaseServiceTask::DatabaseServiceTask(TDMKalvor &dm, DatabaseUi &ui, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
    , m_ui(ui)
{
}

DatabaseServiceTask::~DatabaseServiceTask()
{
    if (!m_running)
        return;
    if (!abandonWorker()) {
        // Only the last step was left: wait for it and drop its result.
        m_watcher->disconnect(this);
        m_watcher->waitForFinished();
        const Outcome outcome = m_watcher->result();
        if (!outcome.result.isEmpty())
            QFile::remove(outcome.result);
    }
    QApplication::restoreOverrideCursor();
}

template<typename Work>
void DatabaseServiceTask::start(Kind kind, Work work)
{
    if (m_running)
        return;
    m_kind = kind;
    m_target = m_dm.currentFile();
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    auto worker = std::make_shared<Worker>();
    m_worker = worker;
    FbServices::Job job;
    job.connect = m_dm.connectOptions();
    job.stop = &worker->stop;
    // Emitted on the worker; receivers on the user-interface thread get the
    // lines queued, one paint per line at most.
    job.onLine = [this, worker](const QString &text) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        if (!worker->abandoned)
            emit line(text);
    };
    job.claimResult = [worker] {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->claimed = !worker->abandoned;
        return worker->claimed;
    };
    const QString databaseFile = m_target;
    m_watcher = new QFutureWatcher<Outcome>(this);
    connect(m_watcher, &QFutureWatcher<Outcome>::finished, this, [this] { done(m_watcher->result()); });
    // The worker holds the shared part alive for as long as it runs, and
    // nothing of this object.
    m_watcher->setFuture(QtConcurrent::run([job, databaseFile, work, worker]() {
        Outcome outcome;
        try {
            outcome.result = work(databaseFile, job);
        } catch (const FbStopped &) {
            outcome.stopped = true;
        } catch (const KalvorError &e) {
            outcome.error = e.message();
        } catch (const std::exception &e) {
            outcome.error = QString::fromLocal8Bit(e.what());
        }
        return outcome;
    }));
}

void DatabaseServiceTask::startBackup(const QString &backupFile)
{
    start(Kind::Backup, [backupFile](const QString &databaseFile, const FbServices::Job &job) {
        BackupCollection(databaseFile, backupFile, job);
        return QString();
    });
}

void DatabaseServiceTask::startRestore(const QString &backupFile)
{
    start(Kind::Restore, [backupFile](const QString &databaseFile, const FbServices::Job &job) {
        return RestoreToTemporaryFile(backupFile, databaseFile, job);
    });
}

bool DatabaseServiceTask::abandonWorker()
{
    m_worker->stop = true;
    {
        std::lock_guard<std::mutex> lock(m_worker->mutex);
        if (m_worker->claimed)
            return false;
        m_worker->abandoned = true;
    }
    // Its notice of the end must not reach a later job.
    delete m_watcher;
    m_watcher = nullptr;
    m_worker.reset();
    return true;
}

void DatabaseServiceTask::stop()
{
    if (!m_running || !abandonWorker())
        return;
    Outcome stopped;
    stopped.stopped = true;
    done(stopped);
}

void DatabaseServiceTask::done(const Outcome &outcome)
{
    if (m_watcher) {
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    m_worker.reset();
    m_running = false;
    QApplication::restoreOverrideCursor();
    const bool succeeded = m_kind == Kind::Backup ? finishBackup(outcome) : finishRestore(outcome);
    emit finished(succeeded);
}

bool DatabaseServiceTask::finishBackup(const Outcome &outcome)
{
    if (outcome.stopped) {
        m_ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("The backup was stopped. No backup file was written."));
        return false;
    }
    if (!outcome.error.isEmpty()) {
        m_ui.showMessage(DatabaseUi::MessageKind::Error, QStringLiteral("Error at Creating Backup.\nError Message: ") + outcome.error);
        return false;
    }
    try {
        m_dm.InsertDatabaseInfoBackup(QDate::currentDate());
    } catch (const KalvorError &e) {
        // The backup itself is complete; only the note of its day is missing.
        m_ui.showMessage(DatabaseUi::MessageKind::Error, QStringLiteral("Error at Posting Data.\nError Message: ") + e.message());
    }
    m_ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Backup successfully created."));
    return true;
}

bool DatabaseServiceTask::finishRestore(const Outcome &outcome)
{
    if (outcome.stopped) {
        m_ui.showMessage(DatabaseUi::MessageKind::Information,
                         QStringLiteral("The restore was stopped. The current database was not changed."));
        return false;
    }
    if (!outcome.error.isEmpty()) {
        m_ui.showMessage(DatabaseUi::MessageKind::Error,
                         QStringLiteral("Error at Restoring Database.\nError Message: ") + outcome.error
                             + QStringLiteral("\nThe current database was not changed."));
        return false;
    }
    try {
        if (!InstallRestoredDatabase(m_dm, outcome.result, m_target))
            return false; // the reopen showed its own error
    } catch (const KalvorError &e) {
        QFile::remove(outcome.result);
        m_ui.showMessage(DatabaseUi::MessageKind::Error, QStringLiteral("Error at Restoring Database.\nError Message: ") + e.message());
        return false;
    }
    // The lookup lists belong to the old content of the file.
    emit m_dm.databaseOpened();
    m_ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Database successfully restored."));
    return true;
}
