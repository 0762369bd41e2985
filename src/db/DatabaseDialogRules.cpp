/*
 * Makes the dialog decisions that need no widgets: paths are checked with QFileInfo, and every
 * question or warning goes through the DatabaseUi passed in. Each function returns an empty text
 * or false whenever the user declines or a check fails.
 */
#include "db/DatabaseDialogRules.h"

#include "db/DatabaseBackup.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"

#include <QDir>
#include <QFileInfo>

// The create box always gets the default path; only an existing file also fills the open box.
StartupProposal ProposeStartupDatabase(const QString &defaultFile)
{
    StartupProposal proposal;
    proposal.newFile = QDir::toNativeSeparators(defaultFile);
    if (QFileInfo(defaultFile).isFile()) {
        proposal.openExisting = true;
        proposal.openFile = proposal.newFile;
    } else {
        QDir().mkpath(QFileInfo(defaultFile).absolutePath());
    }
    return proposal;
}

// Only the last suffix is replaced: "a.b.txt" becomes "a.b.fdb" and "coins" becomes "coins.fdb".
// Blank input stays empty.
QString WithDatabaseExtension(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    const QFileInfo info(trimmed);
    const QString suffix = info.suffix();
    QString base = trimmed;
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".fdb");
}

QString PrepareBackupTarget(const QString &databaseFile, const QString &folder, DatabaseUi &ui)
{
    const QString folderPath = QDir::fromNativeSeparators(folder.trimmed());
    // An empty folder counts as missing: the user is still asked, then warned, because mkpath is
    // not tried on empty text.
    if (!QFileInfo(folderPath).isDir() || folderPath.isEmpty()) {
        if (!ui.confirm(QStringLiteral("The specified directory does not exist. Create?")))
            return QString();
        if (folderPath.isEmpty() || !QDir().mkpath(folderPath)) {
            ui.showMessage(DatabaseUi::MessageKind::Warning, QStringLiteral("Cannot create specified directory."));
            return QString();
        }
    }
    // The folder is made absolute so that the comparison with the database file works on full
    // paths.
    const QString target = BackupFileNameFor(databaseFile, QFileInfo(folderPath).absoluteFilePath());
    // A collection file that itself ends in ".fbk" would be its own backup.
    if (KnownDatabases::SamePath(target, databaseFile)) {
        ui.showMessage(DatabaseUi::MessageKind::Warning,
                       QStringLiteral("The backup cannot be written over the database itself.\nChoose another directory."));
        return QString();
    }
    // Replacing an existing backup needs its own Yes; No ends with an empty text and no message.
    if (QFileInfo::exists(target)
        && !ui.confirm(QStringLiteral("File ") + QDir::toNativeSeparators(target) + QStringLiteral(" already exists.\nDo you want to replace it?")))
        return QString();
    return target;
}

bool ConfirmRestore(const QString &backupFile, DatabaseUi &ui)
{
    if (!ui.confirm(QStringLiteral("Restoring a backup by overwriting the current database.\nAre you sure that you want to proceed?")))
        return false;
    if (backupFile.trimmed().isEmpty() || !QFileInfo(backupFile.trimmed()).isFile()) {
        ui.showMessage(DatabaseUi::MessageKind::Warning, QStringLiteral("The specified file does not exist."));
        return false;
    }
    return true;
}

bool RemoveFromKnownDatabases(KnownDatabases &known, const QString &currentFile, const QString &path, DatabaseUi &ui)
{
    const auto refuse = [&] {
        ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("You cannot remove an opened database."));
        return false;
    };
    // The open file is refused by path before the list is consulted. The list may also refuse its
    // main entry, which gets the same message. A path that is not in the list returns false
    // without a message.
    if (KnownDatabases::SamePath(currentFile, path))
        return refuse();
    switch (known.RemoveDatabaseFromList(path)) {
    case KnownDatabases::RemoveResult::Removed:
        ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Database successfully removed."));
        return true;
    case KnownDatabases::RemoveResult::IsMain:
        return refuse();
    case KnownDatabases::RemoveResult::NotFound:
        break;
    }
    return false;
}
