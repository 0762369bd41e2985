/*
 * Runs one collection load at a time on its own QThread and keeps at most one further request
 * waiting, a newer request replacing an older waiting one. The worker attaches, calls
 * ReadCollectionWindow and stores the rows or the error text in members; the queued finished
 * handler, on the loader's thread, then starts the waiting job and drops this result, or else
 * emits loaded or failed.
 */
#include "collection/CollectionLoader.h"

#include "platform/firebird/FbError.h"

#include <QCoreApplication>

CollectionLoader::CollectionLoader(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<CollectionWindow>("CollectionWindow");
}

// Joining the running worker keeps it from writing into m_result and m_error after they are
// destroyed.
CollectionLoader::~CollectionLoader()
{
    m_pending.reset();
    if (m_thread)
        m_thread->wait();
}

void CollectionLoader::load(const QString &databaseFile, const FbConnectOptions &options, const CollectionLoadRequest &request)
{
    m_pending = Job{databaseFile, options, request};
    if (!m_thread)
        startNext();
}

// sendPostedEvents delivers the queued finished handler, which may start the waiting job and so
// set m_thread again; the loop ends only when no thread is left.
void CollectionLoader::waitForIdle()
{
    while (m_thread) {
        m_thread->wait();
        // Deliver the finished load (and start a waiting one).
        QCoreApplication::sendPostedEvents(this);
        QCoreApplication::processEvents();
    }
}

void CollectionLoader::startNext()
{
    if (!m_pending)
        return;
    const Job job = *m_pending;
    m_pending.reset();
    m_error.clear();
    m_result = CollectionWindow();
    // The job is copied into the lambda, so a later load() that replaces m_pending does not touch
    // the running load.
    m_thread.reset(QThread::create([this, job] {
        try {
            FbAttachment attachment;
            attachment.attach(job.file, job.options);
            m_result = ReadCollectionWindow(attachment, job.request, AttachmentsTo(job.file, job.options));
            attachment.detach();
        } catch (const KalvorError &e) {
            m_error = e.message();
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
        }
    }));
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_thread->wait();
        m_thread.reset();
        if (m_pending) {
            // A newer request came in meanwhile: this result is stale.
            startNext();
            return;
        }
        if (m_error.isEmpty())
            emit loaded(m_result);
        else
            emit failed(m_error);
    }, Qt::QueuedConnection);
    m_thread->start();
}
