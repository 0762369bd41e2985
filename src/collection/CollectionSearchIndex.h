#pragma once

#include "platform/firebird/FbAttachment.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>
#include <optional>

// The texts the search box looks in, for every record of a file, held in
// memory so a search over all fields need not test every record in the file.
//
// The texts are folded (upper case, canonical decomposition, marks and
// format characters dropped) so that whatever the file's case-insensitive
// LIKE matches also matches here. The index may offer records the file
// would not match (accents, "ß" and "SS", ligatures), never fewer: it only
// narrows the search to candidates, and the file then tests those with the
// real condition.
class CollectionSearchIndex
{
public:
    // Reads the searched columns of every record in one read-only
    // transaction. Null when `cancelled` was set during the read.
    static std::shared_ptr<const CollectionSearchIndex> Read(FbAttachment &attachment, const std::atomic_bool *cancelled = nullptr);

    static QString Fold(const QString &text);

    // True while nothing has been written to any file since the read began.
    bool isCurrent() const;
    int recordCount() const { return int(m_ids.size()); }
    qint64 byteSize() const;

    // The IDs, ascending, of the records that may match the search box's
    // text in the field (SearchCondition's positions). Nothing when the
    // index cannot narrow the search: no text, or a text that folds to
    // nothing.
    std::optional<QVector<int>> Candidates(const QString &text, int field) const;

private:
    quint64 m_writes = 0;
    QVector<int> m_ids;
    // Every record's folded fields one after another; field f of record r
    // spans [m_start[r * FieldsPerRecord + f], m_start[r * FieldsPerRecord + f + 1]).
    QString m_text;
    QVector<quint32> m_start;
};

// Keeps the search index of the open file: reads it on a worker with an
// attachment of its own and hands it out while it is up to date.
class CollectionSearchIndexer : public QObject
{
    Q_OBJECT
public:
    explicit CollectionSearchIndexer(QObject *parent = nullptr);
    ~CollectionSearchIndexer() override;

    // Starts a read of the file's index unless an up-to-date one is there or
    // a read of that file runs.
    void refresh(const QString &file, const FbConnectOptions &options);
    // Forgets the index and stops a running read (another file was opened,
    // or the same file again after a restore).
    void reset();
    // The index when it belongs to `file` and is up to date, else null.
    std::shared_ptr<const CollectionSearchIndex> current(const QString &file) const;
    // Whether an index of the file is there or being read, up to date or not.
    bool hasIndexOf(const QString &file) const { return (m_index && m_file == file) || (m_thread && m_readingFile == file); }
    bool isReading() const { return m_thread != nullptr; }
    // Blocks until a running read has ended and been taken in (tests).
    void waitForIdle();

signals:
    void ready();

private:
    void stopReading();

    QString m_file;
    std::shared_ptr<const CollectionSearchIndex> m_index;
    std::unique_ptr<QThread> m_thread;
    QString m_readingFile;
    std::shared_ptr<std::atomic_bool> m_cancel;
    quint64 m_readSerial = 0;
};
