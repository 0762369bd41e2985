#pragma once

#include "web/CatalogResults.h"

#include <QImage>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// Where a download stands, so that a resume goes on from there.
struct CatalogDownloadPlace
{
    int packetSize = 0;       // of the count reply the packets were fetched with
    int total = 0;            // items the count reply announced
    int packetsDone = 0;      // packets whose items all reached the result set
    double elapsedSeconds = 0;
};

// What a download sends to the window per packet: the rows of the items of
// one whole packet. A packet that fails halfway sends nothing, so a resume
// simply fetches it again.
struct CatalogPacketRows
{
    int packetIndex = 0;
    QVector<QVector<QVariant>> rows;
};
Q_DECLARE_METATYPE(CatalogPacketRows)

// Downloads the items of a catalogue search, packet after packet, on a
// thread of its own. It never touches the collection file or the result
// set: what it needs of the collection is read before it starts, and the
// rows go to the window's thread by a queued signal, one packet at a time.
class TQAPISearchThread : public QThread
{
    Q_OBJECT
public:
    struct Snapshot
    {
        QString remainingTimeCaption;
        QString progress;
        QString banknoteName;
        QImage pictureFront;
        QImage pictureBack;
        int banknoteCount = 0;
        int packetCount = 0;
        int packetNoProgress = 0;
        int detailsCount = 0;
    };

    // resumeFrom: the place of the interrupted download this one resumes,
    // or nullptr for a new search. heldInResults: catalogue numbers already
    // in the result set (skipped when a resume has to start again).
    TQAPISearchThread(const CatalogSearch &search, const CatalogHeldData &held, const CatalogDownloadPlace *resumeFrom,
                      const QSet<QString> &heldInResults, int detailsCount, QObject *parent = nullptr);
    ~TQAPISearchThread() override;

    // The client the download uses (tests point it at a stand-in); by
    // default the settings' host.
    void setClientFactory(std::function<std::unique_ptr<CatalogClient>()> factory) { m_clientFactory = std::move(factory); }
    void setInstallation(const CatalogInstallation &installation) { m_installation = installation; m_hasInstallation = true; }

    std::atomic<bool> FFinished{false};
    std::atomic<bool> FError{false};
    std::atomic<bool> FStop{false};
    std::atomic<bool> FForcedStop{false};
    int FBanknoteCount = 0; // expected count given by the search dialog

    // Ends the download at once: the running request is cancelled, so the
    // thread ends within moments even while waiting for a slow server.
    void forceStop();
    Snapshot snapshot() const;
    CatalogDownloadPlace place() const;
    QString errorText() const;

signals:
    // Queued to the window's thread.
    void packetStored(const CatalogPacketRows &packet);

protected:
    void run() override;

private:
    void download();
    void updateRemainingTime(qint64 nowMs);

    CatalogSearch m_search;
    CatalogHeldData m_held;
    QSet<QString> m_heldInResults;
    bool m_resume = false;
    CatalogDownloadPlace m_previous;
    CatalogInstallation m_installation;
    bool m_hasInstallation = false;
    std::function<std::unique_ptr<CatalogClient>()> m_clientFactory;
    std::atomic<bool> m_cancel{false};

    mutable QMutex m_mutex; // guards everything below
    Snapshot m_state;
    CatalogDownloadPlace m_place;
    qint64 m_start = 0;
    QString m_error;
};
