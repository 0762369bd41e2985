#pragma once

#include "web/CatalogLookupUpdate.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TDMKalvor;

// Refreshes the system countries and keywords of a collection right after it
// was opened, without holding the window: the service is asked on a worker,
// and what it sent is written on the window's thread once it is in, provided
// the same file is still open. A file opened meanwhile gets its own refresh;
// the reply for the old one is dropped.
class CatalogLookupRefresher : public QObject
{
    Q_OBJECT
public:
    explicit CatalogLookupRefresher(TDMKalvor &dm, QObject *parent = nullptr);
    ~CatalogLookupRefresher() override;

    // Starts a refresh of the open file when one is due (always when forced).
    // Returns false when nothing was started.
    bool start(bool forced = false);
    bool isRunning() const { return m_worker != nullptr; }
    // The service host and limits the next refresh uses (tests point it at a
    // stand-in); by default the settings' host, 5 s to connect, 20 s in all.
    void setClientFactory(std::function<std::unique_ptr<CatalogClient>()> factory) { m_clientFactory = std::move(factory); }

signals:
    // The refresh of `databaseFile` ended. `error` is empty on success; a
    // service that does not answer is not an error.
    void finished(const QString &databaseFile, const LookupRefreshResult &result, const QString &error);

private:
    void stopWorker();
    void takeResult(quint64 generation, const QString &databaseFile, const LookupFetch &fetched, const QString &error);

    TDMKalvor &m_dm;
    std::function<std::unique_ptr<CatalogClient>()> m_clientFactory;
    std::unique_ptr<std::thread> m_worker;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0;
};
