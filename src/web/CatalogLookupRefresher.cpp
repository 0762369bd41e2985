/*
 * Runs a lookup refresh in two halves. start() launches a worker thread that only does the network
 * fetch. takeResult() is then queued back onto this object's thread, where it writes the result
 * into the open file and emits finished. A generation counter and a shared cancel flag let a later
 * start() or the destructor abandon an older worker, whose result is then dropped.
 */
#include "web/CatalogLookupRefresher.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"

#include <QMetaObject>
#include <QPointer>

using namespace std::chrono_literals;

CatalogLookupRefresher::CatalogLookupRefresher(TDMKalvor &dm, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
{
    m_clientFactory = [] {
        auto client = std::make_unique<CatalogClient>();
        client->setConnectTimeout(5s);
        client->setTotalTimeout(20s);
        return client;
    };
    // Registers the result type so that finished can carry it through queued connections.
    qRegisterMetaType<LookupRefreshResult>();
}

CatalogLookupRefresher::~CatalogLookupRefresher()
{
    stopWorker();
}

void CatalogLookupRefresher::stopWorker()
{
    if (!m_worker)
        return;
    // The flag is set before joining so the client can give up its request and the worker skips
    // posting a result.
    m_cancel->store(true);
    m_worker->join();
    m_worker.reset();
}

bool CatalogLookupRefresher::start(bool forced)
{
    if (!m_dm.isConnected())
        return false;
    if (!forced && !LookupRefreshDue(m_dm))
        return false;
    // A refresh for a file that is no longer open is of no use.
    stopWorker();
    // Each start gets a new generation. A result that an earlier worker posted before it was
    // stopped then fails the check in takeResult and is ignored.
    const quint64 generation = ++m_generation;
    const QString file = m_dm.currentFile();
    const QString language = Settings().FColnectLanguage;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<CatalogClient> client = m_clientFactory();
    client->setCancelFlag(m_cancel.get());
    QPointer<CatalogLookupRefresher> self(this);
    auto cancel = m_cancel;
    // The thread holds its own copies of the flag and the client, so both stay alive when m_cancel
    // is later replaced.
    m_worker = std::make_unique<std::thread>([self, client, cancel, generation, file, language] {
        LookupFetch fetched;
        QString error;
        try {
            fetched = FetchLookupData(*client, language);
        } catch (const KalvorError &e) {
            error = e.message();
        }
        if (cancel->load())
            return;
        // The destructor joins this thread before the object goes, and sets
        // the flag first, so `self` is alive whenever the flag is clear.
        QMetaObject::invokeMethod(
            self.data(), [self, generation, file, fetched, error] {
                if (self)
                    self->takeResult(generation, file, fetched, error);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void CatalogLookupRefresher::takeResult(quint64 generation, const QString &databaseFile, const LookupFetch &fetched,
                                        const QString &error)
{
    if (generation != m_generation)
        return;
    // Posting the result is the worker's last act, so this join returns promptly and frees the
    // slot for the next start.
    if (m_worker) {
        m_worker->join();
        m_worker.reset();
    }
    // The file may have been closed, or another one opened, while the request ran; the data is
    // then not written.
    if (!m_dm.isConnected() || m_dm.currentFile() != databaseFile)
        return;
    if (!error.isEmpty()) {
        emit finished(databaseFile, fetched.result, error);
        return;
    }
    QString writeError;
    LookupRefreshResult result = fetched.result;
    try {
        result = StoreLookupData(m_dm, fetched);
    } catch (const KalvorError &e) {
        writeError = e.message();
    }
    emit finished(databaseFile, result, writeError);
}
