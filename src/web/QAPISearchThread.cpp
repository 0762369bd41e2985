/*
 * Runs a catalogue search on a worker thread. run wraps download, turning any exception into
 * FError plus its message, clearing the error after a forced stop, dropping the preview pictures
 * and setting FFinished last, so once FFinished reads true the error text and place no longer
 * change. download asks the client for the record count, decides where a resume picks up, then
 * fetches packets in order, turns each item into a result row and emits each whole packet through
 * packetStored before advancing the place. The window's thread reads progress only through
 * snapshot, place and errorText, which copy the mutex-guarded state; FStop, FForcedStop and
 * m_cancel end it from outside.
 */
#include "web/QAPISearchThread.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>

namespace {

// One monotonic clock shared by the process, started on first call; only differences between
// readings are used, so its origin does not matter.
qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

TQAPISearchThread::TQAPISearchThread(const CatalogSearch &search, const CatalogHeldData &held, const CatalogDownloadPlace *resumeFrom,
                                     const QSet<QString> &heldInResults, int detailsCount, QObject *parent)
    : QThread(parent)
    , m_search(search)
    , m_held(held)
    , m_heldInResults(heldInResults)
    , m_resume(resumeFrom != nullptr)
{
    // Registering the packet type lets packetStored cross to the window's thread by a queued
    // connection.
    qRegisterMetaType<CatalogPacketRows>();
    if (resumeFrom)
        m_previous = *resumeFrom;
    // A new search counts items from zero; a resume carries on the count given, so the
    // remaining-time estimate and the end-of-packet completion test include items already
    // downloaded.
    m_state.detailsCount = m_resume ? detailsCount : 0;
    m_clientFactory = [] { return std::make_unique<CatalogClient>(); };
}

TQAPISearchThread::~TQAPISearchThread()
{
    // The thread is told to stop and its request cancelled before waiting, so the object is never
    // destroyed while run is still executing.
    forceStop();
    wait();
}

void TQAPISearchThread::forceStop()
{
    FForcedStop.store(true);
    // FForcedStop is checked between items and packets; m_cancel is the flag handed to the client,
    // so a request already waiting is aborted too.
    m_cancel.store(true);
}

TQAPISearchThread::Snapshot TQAPISearchThread::snapshot() const
{
    const QMutexLocker lock(&m_mutex);
    return m_state;
}

CatalogDownloadPlace TQAPISearchThread::place() const
{
    const QMutexLocker lock(&m_mutex);
    return m_place;
}

QString TQAPISearchThread::errorText() const
{
    const QMutexLocker lock(&m_mutex);
    return m_error;
}

void TQAPISearchThread::run()
{
    try {
        download();
    } catch (const std::exception &e) {
        FError.store(true);
        const QMutexLocker lock(&m_mutex);
        m_error = QString::fromUtf8(e.what());
    } catch (...) {
        FError.store(true);
    }
    // A forced stop is not reported as an error, even if the cancelled request threw.
    if (FForcedStop.load())
        FError.store(false);
    {
        const QMutexLocker lock(&m_mutex);
        m_state.pictureFront = QImage();
        m_state.pictureBack = QImage();
    }
    FFinished.store(true);
}

void TQAPISearchThread::updateRemainingTime(qint64 now)
{
    // Called with the mutex held.
    if (m_state.detailsCount <= 0 || m_state.detailsCount % 20 != 0)
        return;
    m_place.elapsedSeconds += double(now - m_start) / 1000.0;
    m_state.remainingTimeCaption =
        RemainingTimeText(RemainingSeconds(m_state.banknoteCount, m_state.detailsCount, m_place.elapsedSeconds));
    m_start = now;
}

void TQAPISearchThread::download()
{
    std::unique_ptr<CatalogClient> client = m_clientFactory();
    client->setCancelFlag(&m_cancel);
    // An installation set through setInstallation wins; otherwise it is read from the settings
    // when the thread starts.
    const CatalogInstallation installation = m_hasInstallation ? m_installation : CatalogInstallation::fromSettings();
    {
        const QMutexLocker lock(&m_mutex);
        m_state.remainingTimeCaption = QStringLiteral("Remaining Time: Calculating...");
        m_state.banknoteCount = FBanknoteCount;
    }
    const CatalogRecordCount count = client->recordCount(m_search);
    // A resume goes on with the first packet not wholly stored, as long as
    // the service still cuts the search the same way; otherwise it starts
    // again and skips the items already held.
    const bool sameCut = m_resume && count.packetSize == m_previous.packetSize && count.total == m_previous.total;
    // Example: previous place packetSize 50, total 230, packetsDone 3; if the count reply matches,
    // fetching starts at index 3; if the total is now 240, it starts at 0 and skips held items.
    const int firstPacket = sameCut ? m_previous.packetsDone : 0;
    const bool skipHeld = m_resume && !sameCut;
    {
        const QMutexLocker lock(&m_mutex);
        m_state.banknoteCount = count.total;
        m_state.packetCount = count.packetCount();
        if (count.total > 0)
            m_state.progress = QString::number(count.total) + QStringLiteral(" records found");
        m_place.packetSize = count.packetSize;
        m_place.total = count.total;
        m_place.packetsDone = firstPacket;
        m_place.elapsedSeconds = m_resume ? m_previous.elapsedSeconds : 0;
        m_start = nowMs();
        m_state.packetNoProgress = firstPacket;
    }
    for (int index = firstPacket; index < count.packetCount(); ++index) {
        // FStop is checked only before a packet, so the packet under way still finishes and is
        // emitted.
        if (FStop.load() || FForcedStop.load())
            break;
        // Packets are requested one-based, so index 0 asks for packet 1.
        const QVector<CatalogItem> items = client->searchPacket(installation, m_search, index + 1);
        CatalogPacketRows packet;
        packet.packetIndex = index;
        bool previewChosen = false;
        CatalogPreview preview;
        for (const CatalogItem &item : items) {
            // A forced stop mid-packet drops the partial packet without emitting it and leaves
            // packetsDone unchanged, so a resume fetches it again.
            if (FForcedStop.load())
                return;
            if (skipHeld && m_heldInResults.contains(item.uniqueNumber.trimmed()))
                continue;
            QVector<QVariant> row = CatalogItemRow(item, m_held);
            // Each packet takes as its preview the first item with a front picture.
            if (!previewChosen && row[ResultField::IMAGE_FRONT_EXISTS].toBool()) {
                previewChosen = true;
                preview.name = row[ResultField::NAME].toString();
                preview.front = DecodePreviewPicture(row[ResultField::IMAGE_FRONT_LARGE].toByteArray());
                preview.back = DecodePreviewPicture(row[ResultField::IMAGE_BACK_LARGE].toByteArray());
                const QMutexLocker lock(&m_mutex);
                m_state.banknoteName = preview.name;
                m_state.pictureFront = preview.front;
                m_state.pictureBack = preview.back;
            }
            packet.rows.append(std::move(row));
            const QMutexLocker lock(&m_mutex);
            ++m_state.detailsCount;
            updateRemainingTime(nowMs());
        }
        if (FForcedStop.load())
            return;
        // Emitting before packetsDone advances means the place never counts a packet whose rows
        // were not sent.
        emit packetStored(packet);
        const QMutexLocker lock(&m_mutex);
        ++m_state.packetNoProgress;
        m_place.packetsDone = index + 1;
        updateRemainingTime(nowMs());
        // Stops once the counted items reach the announced total, even if more packets remain by
        // the count.
        if (m_state.detailsCount >= m_state.banknoteCount)
            break;
    }
}
