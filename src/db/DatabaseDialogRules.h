#pragma once

#include <QString>

class DatabaseUi;
class KnownDatabases;

// The decisions of the database dialogs that need no widget: what the
// start-up dialog proposes, and the questions asked before a backup, a
// restore or a removal from the known files. Questions and messages go
// through DatabaseUi, so the same steps run under a test's answers.

struct StartupProposal
{
    bool openExisting = false; // the default file exists: propose opening it
    QString newFile;           // the create box
    QString openFile;          // the open box (empty unless openExisting)
};

// The start-up dialog's first proposal for the default file. When the file
// is missing its folder is created, so that creating it needs no further
// step from somebody who has never seen the program.
StartupProposal ProposeStartupDatabase(const QString &defaultFile);

// The path with its extension changed to ".fdb" (as CreateDatabase writes it).
QString WithDatabaseExtension(const QString &path);

// The backup file for the database in the folder, after asking to create a
// missing folder and to replace an existing backup of the same name. Empty
// when the user declined or the folder could not be made (the warning was
// shown).
QString PrepareBackupTarget(const QString &databaseFile, const QString &folder, DatabaseUi &ui);

// Asks whether the current file may be overwritten by the backup, then checks
// that the backup exists (warning otherwise). True to go on.
bool ConfirmRestore(const QString &backupFile, DatabaseUi &ui);

// Removes a file from the known files unless it is the open one or the main
// entry; tells the user either way. The file itself is never touched. True
// when the list changed.
bool RemoveFromKnownDatabases(KnownDatabases &known, const QString &currentFile, const QString &path, DatabaseUi &ui);
