#pragma once

#include "db/ShippedFiles.h"

#include <QString>
#include <QStringList>
#include <QVector>

class DatabaseUi;
class FbAttachment;
class FbTransaction;
class TDMKalvor;

// The list of collection files the user knows, kept in "Database.ini": the
// section "DatabaseMain" names the file opened at start, the sections
// "Database1", "Database2", ... the known files, numbered without gaps.
// Paths compare as the file system does: canonical, letter case kept.
class KnownDatabases
{
public:
    explicit KnownDatabases(const QString &iniPath);

    struct Entry
    {
        QString path;
        QString caption; // file name + " - " + the path in single quotes
    };

    QString mainEntry() const;
    QStringList numberedEntries() const;

    // AddDatabaseToList: adds the path as the next number unless it is
    // listed; with makeMain it also becomes the main entry.
    void AddDatabaseToList(const QString &path, bool makeMain);
    // FillDatabaseList: the main entry first, then every other known file.
    QVector<Entry> FillDatabaseList() const;
    enum class RemoveResult { Removed, NotFound, IsMain };
    // RemoveDatabaseFromList: the main entry is never removed; later entries
    // move down by one.
    RemoveResult RemoveDatabaseFromList(const QString &path);
    // ReplaceDatabaseInList: the old path becomes the new one (or is removed
    // when the new one is already listed).
    void ReplaceDatabaseInList(const QString &oldPath, const QString &newPath);

    static bool SamePath(const QString &a, const QString &b);
    static QString EntryCaption(const QString &path);

private:
    QString m_iniPath;
};

// Opens a collection file, asking the user through `ui` when the file is
// missing or no path is given. On success the file becomes the main entry.
bool OpenDatabase(TDMKalvor &dm, const QString &path, DatabaseUi &ui);

// Creates a new collection file (the path's extension becomes ".fdb") with
// the whole schema, the shipped countries and keywords, and optionally the
// sample banknotes. The current connection is not changed.
bool CreateDatabase(TDMKalvor &dm, const QString &path, bool sampleData, DatabaseUi &ui);

// Inserts the sample banknotes of the shipped file; throws on failure.
void InsertSampleData(FbAttachment &db);
// The records with these IDs as the sample-data file holds them, in the
// order of the IDs (a missing ID is skipped): countries and keywords by
// their catalogue numbers, statuses by ID, and the four pictures.
QVector<SampleNote> ReadSampleNotes(FbTransaction &transaction, const QVector<int> &ids);

// The folder the file dialogs start in when no file is open.
QString DefaultDatabaseFolder();
