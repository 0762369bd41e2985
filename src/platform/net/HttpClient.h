#pragma once

#include "platform/KalvorError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// Failure of an HTTP transfer. status() is the HTTP status when the server
// answered with an error (>= 400), 0 when the transfer itself failed.
class HttpError : public KalvorError
{
public:
    HttpError(QString message, int status, bool cancelled)
        : KalvorError(std::move(message)), m_status(status), m_cancelled(cancelled)
    {
    }
    int status() const noexcept { return m_status; }
    bool isCancelled() const noexcept { return m_cancelled; }

private:
    int m_status = 0;
    bool m_cancelled = false;
};

// Blocking HTTP(S) GET on libcurl. One object per transfer or per thread; it
// keeps no connection between calls unless told to, so it is cheap and
// carries no state that could leak between callers. Call it from a worker
// thread when the UI must stay responsive: each transfer is bounded by the
// time-outs below.
class HttpClient
{
public:
    // bytesReceived and bytesTotal (0 while unknown) of the current transfer.
    using ProgressCallback = std::function<void(qint64 bytesReceived, qint64 bytesTotal)>;

    static constexpr std::chrono::milliseconds DefaultConnectTimeout{15000};
    static constexpr std::chrono::milliseconds DefaultTotalTimeout{60000};

    HttpClient();

    // Zero means no limit (libcurl's own connect limit then still applies).
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setTotalTimeout(std::chrono::milliseconds timeout) { m_totalTimeout = timeout; }
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    // Ends a transfer that received nothing for this long (0: no such
    // limit). With the total limit at 0, a large download may take as long
    // as it needs while a dead one still ends.
    void setStallLimit(std::chrono::seconds limit) { m_stallLimit = limit; }
    std::chrono::milliseconds totalTimeout() const { return m_totalTimeout; }

    // get() refuses a body larger than this many bytes (0: no limit), so a
    // broken or hostile server cannot fill the memory. downloadToFile() is
    // not limited unless a limit is set here.
    static constexpr qint64 DefaultMaxReplySize = qint64(256) * 1024 * 1024;
    void setMaxReplySize(qint64 bytes) { m_maxReplySize = bytes; }
    qint64 maxReplySize() const { return m_maxReplySize; }

    // Checked while the transfer runs; setting it from another thread ends
    // the transfer with an HttpError whose isCancelled() is true.
    void setCancelFlag(std::atomic<bool> *cancel) { m_cancel = cancel; }

    // The body of url. Throws HttpError on any failure, HTTP status >= 400
    // included; every message starts with "Cannot open URL <url>".
    QByteArray get(const QString &url);

    // The same request and rules, but the body goes to sink piece by piece
    // as it arrives, so the caller can read it while the rest is still on
    // the way instead of waiting for it and copying it once more. An
    // exception thrown by sink ends the transfer and comes out of get().
    using Sink = std::function<void(QByteArrayView piece)>;
    void get(const QString &url, const Sink &sink);

    // Stores the body of url at path. The data goes to a temporary file next
    // to path that replaces path only when the whole body has arrived, so a
    // failed or cancelled download leaves an existing file untouched.
    // cancel, when given, takes the place of the flag set by setCancelFlag().
    void downloadToFile(const QString &url, const QString &path,
                        const ProgressCallback &progress = {},
                        std::atomic<bool> *cancel = nullptr);

    // Keeps the connection open for the next request of this object to the
    // same server, as a browser does: a series of large replies then runs on
    // one connection whose receive window has already grown, instead of
    // starting each one anew from a small window. Only for an object that
    // stays on one thread.
    void setKeepConnection(bool keep) { m_keepConnection = keep; }

    // The executable's file name, sent as User-Agent.
    static QString userAgent();

private:
    struct Transfer;
    void perform(const QString &url, Transfer &transfer);

    std::chrono::milliseconds m_connectTimeout = DefaultConnectTimeout;
    std::chrono::milliseconds m_totalTimeout = DefaultTotalTimeout;
    std::chrono::seconds m_stallLimit{0};
    qint64 m_maxReplySize = -1; // -1: the default of the call
    std::atomic<bool> *m_cancel = nullptr;
    bool m_keepConnection = false;
    struct HandleDeleter
    {
        void operator()(void *handle) const;
    };
    std::unique_ptr<void, HandleDeleter> m_keptHandle; // with its open connection
};
