#pragma once

#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbError.h"

#include <QString>

#include <atomic>
#include <functional>

// Raised when the caller's stop flag ended a backup or restore.
class FbStopped : public FbError
{
public:
    FbStopped() : FbError(QStringLiteral("The operation was stopped.")) {}
};

// Backup and restore through the engine's services, in this process (a file
// open here cannot be read by a second process such as gbak).
namespace FbServices {

using LineHandler = std::function<void(const QString &line)>;

struct Job
{
    LineHandler onLine;                        // the verbose lines, as they come
    const std::atomic<bool> *stop = nullptr;   // set by another thread to stop
    // Asked on the worker once the work is complete, just before its result
    // is put in place: false (the caller has given up on it) discards it.
    std::function<bool()> claimResult;
    FbConnectOptions connect;
};

// Writes a backup (".fbk") of the database file. Throws FbError on failure
// and FbStopped when stopped. The engine's backup cannot be interrupted
// safely: a stop stops the verbose lines, waits for the engine to finish and
// then throws FbStopped; the caller discards the file (which is why a backup
// should go to a temporary name).
void backup(const QString &databaseFile, const QString &backupFile, const Job &job = {});

enum class RestoreMode { CreateNew, Replace };

// Restores a backup into a database file with the given page size. The
// engine cannot be interrupted while it restores: a stop stops the verbose
// lines, waits for the engine to finish and then throws FbStopped; the caller
// discards the file (which is why a restore should go to a new file).
void restore(const QString &backupFile, const QString &databaseFile, RestoreMode mode,
             int pageSize = 16384, const Job &job = {});

} // namespace FbServices
