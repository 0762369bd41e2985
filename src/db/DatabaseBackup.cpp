#include "db/DatabaseBackup.h"

#include "db/DataModuleKalvor.h"
#include "db/FileSwap.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbError.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFileInfo>

#include <chrono>

#include <mutex>

namespace {

// One backup or restore at a time in this process. A stopped job is left to
// run to its end inside the engine; the next one waits for it here, so that
// a restore never replaces a file that a stopped backup is still reading.
std::timed_mutex serviceJobs;

// Holds the job slot for the life of one backup or restore; a stop while it
// still waits for an earlier job ends it before anything was started.
class ServiceJobSlot
{
public:
    explicit ServiceJobSlot(const FbServices::Job &job)
    {
        while (!serviceJobs.try_lock_for(std::chrono::milliseconds(100))) {
            if (job.stop && job.stop->load())
                throw FbStopped();
        }
    }
    ~ServiceJobSlot() { serviceJobs.unlock(); }
    ServiceJobSlot(const ServiceJobSlot &) = delete;
    ServiceJobSlot &operator=(const ServiceJobSlot &) = delete;
};

// The work is complete: put it in place only when its caller still wants it.
void claimResult(const FbServices::Job &job)
{
    if (job.claimResult && !job.claimResult())
        throw FbStopped();
}

} // namespace

QString BackupFileNameFor(const QString &databaseFile, const QString &folder)
{
    const QString name = QFileInfo(databaseFile.trimmed()).completeBaseName() + QStringLiteral(".fbk");
    return QDir::cleanPath(WithTrailingSeparator(QDir::fromNativeSeparators(folder.trimmed())) + name);
}

QString WithTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder;
    return folder + QDir::separator();
}

void BackupCollection(const QString &databaseFile, const QString &backupFile, const FbServices::Job &job)
{
    const QFileInfo target(backupFile);
    if (!target.absoluteDir().exists())
        throw KalvorError(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(target.absolutePath())));
    ServiceJobSlot slot(job);
    const QString temporary = TemporaryNameBeside(target.absoluteFilePath(), QStringLiteral(".tmp"));
    try {
        FbServices::backup(databaseFile, temporary, job);
        claimResult(job);
        RenameOver(temporary, target.absoluteFilePath());
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

QString RestoreToTemporaryFile(const QString &backupFile, const QString &targetFile, const FbServices::Job &job)
{
    if (!QFileInfo(backupFile).isFile())
        throw KalvorError(QStringLiteral("The backup file %1 does not exist.").arg(QDir::toNativeSeparators(backupFile)));
    ServiceJobSlot slot(job);
    const QString temporary = TemporaryNameBeside(QFileInfo(targetFile).absoluteFilePath(), QStringLiteral(".restore.fdb"));
    try {
        FbServices::restore(backupFile, temporary, FbServices::RestoreMode::CreateNew, 16384, job);
        FbAttachment check;
        check.attach(temporary, job.connect);
        CheckIsCollection(check);
        check.detach();
        claimResult(job);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    return temporary;
}

void WaitForBackupAndRestoreToEnd()
{
    std::lock_guard<std::timed_mutex> idle(serviceJobs);
}

void ReplaceWithRestoredFile(const QString &restoredFile, const QString &targetFile)
{
    const QString target = QFileInfo(targetFile).absoluteFilePath();
    if (QFileInfo::exists(target)) {
        // Another program that has the file open would go on writing to the
        // replaced copy and lose its work. (Attaching to find out would leave
        // the engine holding the old file under its name for a moment after
        // we let go.)
        FileInUseLock lock;
        if (!lock.acquire(target, 10000))
            throw KalvorError(QStringLiteral("The file %1 cannot be replaced while it is in use.").arg(QDir::toNativeSeparators(target)));
    }
    RenameOver(restoredFile, target);
}

void BackupCurrentDatabase(TDMKalvor &dm, const QString &backupFile, const FbServices::Job &job)
{
    if (!dm.isConnected())
        throw KalvorError(QStringLiteral("No database is open."));
    BackupCollection(dm.currentFile(), backupFile, job);
    dm.InsertDatabaseInfoBackup(QDate::currentDate());
}

bool InstallRestoredDatabase(TDMKalvor &dm, const QString &restoredFile, const QString &targetFile)
{
    const bool isCurrent = dm.isConnected() && KnownDatabases::SamePath(dm.currentFile(), targetFile);
    const QString current = dm.currentFile();
    if (isCurrent)
        dm.Disconnect();
    try {
        // Readers on workers finish what they read and let go; while any
        // attachment of this process is open to the file, the engine would
        // go on serving the old content under its name.
        QDeadlineTimer deadline(30000);
        while (FbAttachment::openCount(targetFile) > 0) {
            if (deadline.hasExpired())
                throw KalvorError(QStringLiteral("The file %1 is still being read; the restored copy was not put in place. Please try again.")
                                      .arg(QDir::toNativeSeparators(targetFile)));
            QThread::msleep(20);
        }
        ReplaceWithRestoredFile(restoredFile, targetFile);
    } catch (...) {
        if (isCurrent)
            dm.SetConnection(current);
        throw;
    }
    return isCurrent ? dm.SetConnection(targetFile) : true;
}
