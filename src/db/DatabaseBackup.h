#pragma once

#include "platform/firebird/FbServices.h"

#include <QString>

class TDMKalvor;

// Backup and restore of collection files. The file-level steps below run on
// any thread (a worker keeps the window painted); the steps that touch the
// open connection are the TDMKalvor ones at the end.

// The backup of a collection file: its name with the extension ".fbk", in the
// chosen folder whether or not that is written with a trailing separator.
QString BackupFileNameFor(const QString &databaseFile, const QString &folder);

// The folder as the backup box shows it once completed: with one trailing
// separator (an empty text stays empty).
QString WithTrailingSeparator(const QString &folder);

// Writes the backup under a temporary name beside the target and puts it in
// place only when it is complete, so an existing backup is never lost to a
// failed or stopped one. Backups and restores of this process run one at a
// time: a call waits for a stopped one that is still running in the engine.
void BackupCollection(const QString &databaseFile, const QString &backupFile, const FbServices::Job &job = {});

// Restores into a new temporary file beside the target, checks that it opens
// as a collection this version can read, and returns its path. Nothing
// else is touched; on failure the temporary file is removed.
QString RestoreToTemporaryFile(const QString &backupFile, const QString &targetFile, const FbServices::Job &job = {});

// Returns once no backup or restore of this process is running, stopped
// ones included (their temporary files are gone by then).
void WaitForBackupAndRestoreToEnd();

// Puts a restored file in place of the target in one step (the target must
// not be open).
void ReplaceWithRestoredFile(const QString &restoredFile, const QString &targetFile);

// The current file backed up, and its last-backup day recorded on success.
void BackupCurrentDatabase(TDMKalvor &dm, const QString &backupFile, const FbServices::Job &job = {});

// A restored file put in place of the target; when the target is the open
// file the connection is closed for the swap and opened again on the result.
// Returns whether the target is open afterwards when it was before.
bool InstallRestoredDatabase(TDMKalvor &dm, const QString &restoredFile, const QString &targetFile);
