#include "collection/CollectionPictureCache.h"

#include "collection/GridViews.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>

namespace {

// What an entry costs beyond its pixels, so that records without pictures
// count too and a cache of nothing but null images stays bounded.
constexpr qint64 EntryOverhead = 64;

// ID and the front and back picture of `count` records named by bound IDs.
QString PictureBatchSql(bool large, qsizetype count)
{
    const int quality = large ? 1 : 0;
    // The column names come from a fixed list.
    return QStringLiteral("SELECT ID, ") + PictureFieldName(true, quality) + QStringLiteral(", ") + PictureFieldName(false, quality)
           + QStringLiteral(" FROM BAN_COLLECTION WHERE ID IN (") + QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "))
           + QLatin1Char(')');
}

QVariantList IdParameters(const QVector<int> &ids)
{
    QVariantList params;
    params.reserve(ids.size());
    for (int id : ids)
        params.append(id);
    return params;
}

} // namespace

QImage DecodeScaledPicture(const QByteArray &bytes, QSize bound)
{
    if (bytes.isEmpty() || bound.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The scaled size applies before the stored orientation is applied, so a
    // picture that is turned a quarter is fitted into the turned bound.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize box = turned ? bound.transposed() : bound;
    const QSize original = reader.size();
    if (original.isValid() && !original.isEmpty()
        && (original.width() > box.width() || original.height() > box.height()))
        reader.setScaledSize(original.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Readers that cannot tell the size up front decode at full size.
    if (image.width() > bound.width() || image.height() > bound.height())
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

CollectionPictureCache::CollectionPictureCache(QObject *parent)
    : QObject(parent)
{
    m_cache.setMaxCost(DefaultByteLimit);
    m_worker = std::thread([this] { run(); });
}

CollectionPictureCache::~CollectionPictureCache()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_job.reset();
    }
    m_stopping = true;
    m_wake.notify_all();
    m_worker.join();
}

void CollectionPictureCache::setDatabase(const QString &file, const FbConnectOptions &options)
{
    {
        std::lock_guard lock(m_mutex);
        m_file = file;
        m_options = options;
    }
    // Wakes the reader, which lets go of an attachment to another file.
    m_wake.notify_all();
    clear();
}

void CollectionPictureCache::clear()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_liveGeneration = m_generation;
        m_job.reset();
    }
    m_cache.clear();
    // Wakes the worker so it lets go of a file that is no longer ours.
    m_wake.notify_all();
}

void CollectionPictureCache::forget(const QSet<int> &ids)
{
    if (ids.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        ++m_forgetCount;
        // Only the latest count matters; an old list is dropped now and then.
        if (m_forgottenAt.size() > 100000)
            m_forgottenAt.clear();
        for (int id : ids)
            m_forgottenAt.insert(id, m_forgetCount);
        // A batch still counted as being read (or just delivered) must not
        // keep a new request from reading them again.
        m_inFlight.removeIf([&ids](int id) { return ids.contains(id); });
    }
    const QList<Key> keys = m_cache.keys();
    for (const Key &key : keys) {
        if (ids.contains(key.id))
            m_cache.remove(key);
    }
    // Views showing them ask again.
    const QVector<int> list(ids.begin(), ids.end());
    QMetaObject::invokeMethod(this, [this, list] { emit picturesReady(list); }, Qt::QueuedConnection);
}

void CollectionPictureCache::request(const QVector<int> &ids, bool large, QSize size)
{
    if (size.isEmpty())
        return;
    QVector<int> known;
    {
        std::lock_guard lock(m_mutex);
        const bool sameAsInFlight = m_inFlightGeneration == m_generation && m_inFlightLarge == large && m_inFlightSize == size;
        auto job = std::make_unique<Job>();
        QSet<int> seen;
        for (int id : ids) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (m_cache.contains(Key{id, large, size}))
                known.append(id);
            else if (!(sameAsInFlight && m_inFlight.contains(id)))
                job->ids.push_back(id);
        }
        // Whatever an older request left waiting is off screen by now.
        m_job.reset();
        if (!job->ids.empty() && !m_file.isEmpty()) {
            job->file = m_file;
            job->options = m_options;
            job->generation = m_generation;
            job->large = large;
            job->size = size;
            m_job = std::move(job);
        }
    }
    m_wake.notify_all();
    if (!known.isEmpty())
        QMetaObject::invokeMethod(this, [this, known] { emit picturesReady(known); }, Qt::QueuedConnection);
}

QImage CollectionPictureCache::picture(int id, bool front, bool large, QSize size) const
{
    // object() counts as a use, so what is on screen stays longest.
    const Entry *entry = m_cache.object(Key{id, large, size});
    if (!entry)
        return QImage();
    return front ? entry->front : entry->back;
}

bool CollectionPictureCache::contains(int id, bool large, QSize size) const
{
    return m_cache.contains(Key{id, large, size});
}

void CollectionPictureCache::setByteLimit(qint64 bytes)
{
    m_cache.setMaxCost(qsizetype(std::max<qint64>(bytes, 0)));
}

qint64 CollectionPictureCache::byteLimit() const
{
    return m_cache.maxCost();
}

qint64 CollectionPictureCache::cachedBytes() const
{
    return m_cache.totalCost();
}

qint64 CollectionPictureCache::costOf(const Entry &entry)
{
    return entry.front.sizeInBytes() + entry.back.sizeInBytes() + EntryOverhead;
}

void CollectionPictureCache::run()
{
    std::unique_ptr<FbAttachment> attachment;
    QString attachedFile;
    const auto letGo = [&] {
        attachment.reset(); // detaches; a failing detach cannot be helped here
        attachedFile.clear();
    };

    for (;;) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] {
            return m_stop || (m_job && !m_job->ids.empty()) || (attachment && attachedFile != m_file);
        });
        if (m_stop)
            break;
        if (!m_job || m_job->ids.empty()) {
            // Only woken to close the attachment of a file we no longer read.
            lock.unlock();
            letGo();
            continue;
        }

        Job &job = *m_job;
        QVector<int> batch;
        while (batch.size() < BatchSize && !job.ids.empty()) {
            batch.append(job.ids.front());
            job.ids.pop_front();
        }
        const QString file = job.file;
        const FbConnectOptions options = job.options;
        const quint64 generation = job.generation;
        const quint64 forgetStamp = m_forgetCount;
        const bool large = job.large;
        const QSize size = job.size;
        if (job.ids.empty())
            m_job.reset();
        m_inFlight = batch;
        m_inFlightGeneration = generation;
        m_inFlightLarge = large;
        m_inFlightSize = size;
        lock.unlock();

        QVector<Decoded> pictures;
        QString error;
        try {
            if (attachment && attachedFile != file)
                letGo();
            if (!attachment) {
                attachment = std::make_unique<FbAttachment>();
                attachment->attach(file, options);
                attachedFile = file;
            }
            pictures = readBatch(*attachment, batch, large, size,
                                 [this, generation] { return m_stopping.load() || m_liveGeneration.load() != generation; });
        } catch (const KalvorError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty()) {
            // Start afresh next time: the attachment may be what failed.
            letGo();
            pictures.clear();
            for (int id : batch)
                pictures.append(Decoded{id, QImage(), QImage()});
        }
        ++m_readCount;
        QMetaObject::invokeMethod(this, [this, generation, forgetStamp, large, size, pictures, error] {
            deliver(generation, forgetStamp, large, size, pictures, error);
        }, Qt::QueuedConnection);

        lock.lock();
        m_inFlight.clear();
    }
    letGo();
}

QVector<CollectionPictureCache::Decoded> CollectionPictureCache::readBatch(FbAttachment &attachment, const QVector<int> &ids,
                                                                           bool large, QSize size,
                                                                           const std::function<bool()> &cancelled)
{
    QVector<Decoded> out;
    out.reserve(ids.size());
    QSet<int> found;
    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    {
        FbStatement st(tr, PictureBatchSql(large, ids.size()));
        st.bindAll(IdParameters(ids));
        st.open();
        while (st.fetch()) {
            if (cancelled())
                return {};
            Decoded d;
            d.id = st.value(0).toInt();
            // One picture's bytes at a time, dropped as soon as decoded.
            d.front = DecodeScaledPicture(st.value(1).toByteArray(), size);
            d.back = DecodeScaledPicture(st.value(2).toByteArray(), size);
            found.insert(d.id);
            out.append(d);
        }
        st.close();
    }
    tr.commit();
    // A record deleted meanwhile has no pictures either.
    for (int id : ids) {
        if (!found.contains(id))
            out.append(Decoded{id, QImage(), QImage()});
    }
    return out;
}

void CollectionPictureCache::deliver(quint64 generation, quint64 forgetStamp, bool large, QSize size,
                                     const QVector<Decoded> &pictures, const QString &error)
{
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation)
            return; // read before clear(): another file or changed records
    }
    QSet<int> stale;
    {
        std::lock_guard lock(m_mutex);
        for (const Decoded &d : pictures) {
            if (m_forgottenAt.value(d.id, 0) > forgetStamp)
                stale.insert(d.id);
        }
    }
    QVector<int> ids;
    ids.reserve(pictures.size());
    for (const Decoded &d : pictures) {
        // Read before their change: reported, so a view asks again, but not
        // kept.
        if (stale.contains(d.id)) {
            ids.append(d.id);
            continue;
        }
        auto *entry = new Entry{d.front, d.back};
        m_cache.insert(Key{d.id, large, size}, entry, qsizetype(costOf(*entry)));
        ids.append(d.id);
    }
    if (!error.isEmpty())
        emit readFailed(error);
    emit picturesReady(ids);
}

QImage ReadRecordPicture(FbAttachment &attachment, int id, bool front, bool large, QSize bound)
{
    try {
        FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
        const QString column = PictureFieldName(front, large ? 1 : 0); // from a fixed list
        const QByteArray bytes =
            tr.scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM BAN_COLLECTION WHERE ID = ?"), {id}).toByteArray();
        tr.commit();
        return DecodeScaledPicture(bytes, bound);
    } catch (const KalvorError &) {
        return {}; // the place stays blank
    }
}

QHash<int, RecordPictureBytes> ReadRecordPictureBytes(FbAttachment &attachment, const QVector<int> &ids, bool large,
                                                      const std::function<bool()> &stop)
{
    QHash<int, RecordPictureBytes> out;
    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    for (qsizetype from = 0; from < ids.size(); from += CollectionPictureCache::BatchSize) {
        if (stop && stop())
            break;
        const QVector<int> batch = ids.mid(from, CollectionPictureCache::BatchSize);
        FbStatement st(tr, PictureBatchSql(large, batch.size()));
        st.bindAll(IdParameters(batch));
        st.open();
        while (st.fetch())
            out.insert(st.value(0).toInt(), {st.value(1).toByteArray(), st.value(2).toByteArray()});
        st.close();
    }
    tr.commit();
    return out;
}

RecordPictureBytes ReadRecordViewerPictures(FbAttachment &attachment, int id)
{
    RecordPictureBytes sides = ReadRecordPictureBytes(attachment, {id}, true).value(id);
    if (sides.front.isEmpty() || sides.back.isEmpty()) {
        const RecordPictureBytes small = ReadRecordPictureBytes(attachment, {id}, false).value(id);
        if (sides.front.isEmpty())
            sides.front = small.front;
        if (sides.back.isEmpty())
            sides.back = small.back;
    }
    return sides;
}
