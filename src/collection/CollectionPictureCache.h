#pragma once

#include "platform/firebird/FbAttachment.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Decoded pictures of collection records for the grid views, read off the UI
// thread. One worker thread with its own attachment reads the picture
// columns of the asked records in small batches, decodes each picture
// straight to the size the view draws it at, and hands the images to the UI
// thread through a queued call; picturesReady() then names the records
// whose pictures are now known. The undecoded bytes never stay in memory.
//
// Only what is on screen matters: a new request replaces whatever an older
// one left waiting (the batch being read finishes). A record read once is
// not read again until clear(). The cache is bounded by the bytes of its
// images, least recently used out, so scrolling through a large collection
// keeps memory flat.
//
// A record without a picture, with bytes no reader understands, or missing
// from the file gets null images; it is reported all the same, so a view
// does not wait for it forever.
class CollectionPictureCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultByteLimit = 64LL * 1024 * 1024;
    // Records per IN list, well below the engine's limits on a statement.
    static constexpr int BatchSize = 100;

    explicit CollectionPictureCache(QObject *parent = nullptr);
    ~CollectionPictureCache() override;

    // The file the pictures come from; an empty file closes the worker's
    // attachment (a backup or restore wants the file to itself). Clears the
    // cache.
    void setDatabase(const QString &file, const FbConnectOptions &options);
    // Forgets every picture and drops waiting requests; results of a read
    // already running are thrown away. For another file or changed records.
    void clear();
    // Forgets the pictures of these records only (their pictures changed):
    // they are reported by a queued picturesReady() so views ask for them
    // again; a read of them already running is not kept.
    void forget(const QSet<int> &ids);

    // Asks for the front and back pictures of these records, small or large
    // columns, each decoded to fit inside size (aspect ratio kept, never
    // enlarged). Records already cached are reported by a queued
    // picturesReady() without a read, so a view that calls this while
    // painting should leave out what contains() already knows. An empty
    // size, or no file set, asks for nothing.
    void request(const QVector<int> &ids, bool large, QSize size);

    // Only looks into the cache: a null image when the picture is empty,
    // unreadable or not read yet (contains() tells these apart).
    QImage picture(int id, bool front, bool large, QSize size) const;
    bool contains(int id, bool large, QSize size) const;

    void setByteLimit(qint64 bytes);
    qint64 byteLimit() const;
    qint64 cachedBytes() const;
    // Batches read from the file since creation; for tests and diagnostics.
    int readCount() const { return m_readCount.load(); }

signals:
    void picturesReady(const QVector<int> &ids);
    // A batch could not be read (the engine's text); its records are
    // reported with null pictures and kept so, until clear().
    void readFailed(const QString &message);

private:
    struct Decoded
    {
        int id = 0;
        QImage front;
        QImage back;
    };
    struct Key
    {
        int id = 0;
        bool large = false;
        QSize size;
        friend bool operator==(const Key &a, const Key &b)
        {
            return a.id == b.id && a.large == b.large && a.size == b.size;
        }
        friend size_t qHash(const Key &k, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, k.id, k.large, k.size.width(), k.size.height());
        }
    };
    struct Entry
    {
        QImage front;
        QImage back;
    };
    struct Job
    {
        QString file;
        FbConnectOptions options;
        quint64 generation = 0;
        bool large = false;
        QSize size;
        std::deque<int> ids;
    };

    void run();
    // Stops early (returning nothing) once cancelled() says the result is
    // no longer wanted.
    static QVector<Decoded> readBatch(FbAttachment &attachment, const QVector<int> &ids, bool large, QSize size,
                                      const std::function<bool()> &cancelled);
    void deliver(quint64 generation, quint64 forgetStamp, bool large, QSize size, const QVector<Decoded> &pictures,
                 const QString &error);
    static qint64 costOf(const Entry &entry);

    QCache<Key, Entry> m_cache;

    // Shared with the worker, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QString m_file;
    FbConnectOptions m_options;
    quint64 m_generation = 0;
    std::unique_ptr<Job> m_job;
    // The batch the worker is reading now, so a repeated request does not
    // queue it a second time.
    QVector<int> m_inFlight;
    quint64 m_inFlightGeneration = 0;
    bool m_inFlightLarge = false;
    QSize m_inFlightSize;
    // When each record was last forgotten (a count of forget() calls), so
    // a batch read before that is not kept for it.
    QHash<int, quint64> m_forgottenAt;
    quint64 m_forgetCount = 0;
    bool m_stop = false;

    // Read by the worker between pictures, so closing the page or clearing
    // does not wait for a whole batch to decode.
    std::atomic<quint64> m_liveGeneration{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_readCount{0};
    std::thread m_worker;
};

// Decodes picture bytes to fit inside bound, never enlarging and keeping
// the aspect ratio; a null image for empty or unreadable bytes.
QImage DecodeScaledPicture(const QByteArray &bytes, QSize bound);

// One picture of one record, read now on the caller's attachment and decoded
// to fit inside bound (a printout's pictures); a null image when the record
// has none or it cannot be read.
QImage ReadRecordPicture(FbAttachment &attachment, int id, bool front, bool large, QSize bound);

// The stored bytes of the front and back pictures of records, small or large
// columns, read now on the caller's attachment (an export's pictures, which
// keep the stored bytes). Records without a picture have empty bytes; those
// not in the file are missing. Reading ends early when stop says so. Throws
// KalvorError when the file cannot be read.
struct RecordPictureBytes
{
    QByteArray front;
    QByteArray back;
};
QHash<int, RecordPictureBytes> ReadRecordPictureBytes(FbAttachment &attachment, const QVector<int> &ids, bool large,
                                                      const std::function<bool()> &stop = {});
// Both sides of one record for the two-picture viewer: the large pictures,
// a side without one taking its small picture. Throws KalvorError.
RecordPictureBytes ReadRecordViewerPictures(FbAttachment &attachment, int id);
