#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

namespace {

void ensureCurlInitialised(const QString &url)
{
    // curl_global_init is not thread-safe itself; the first transfer may
    // start on any worker thread, so it runs exactly once behind call_once.
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw HttpError(QStringLiteral("Cannot open URL %1: the network library failed to start (%2)")
                            .arg(url, QString::fromUtf8(curl_easy_strerror(result))),
                        0, false);
}

struct EasyDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

} // namespace

// State shared with the libcurl callbacks of one transfer. Exactly one of
// body, sink or file receives the data.
struct HttpClient::Transfer
{
    QByteArray *body = nullptr;
    const Sink *sink = nullptr;
    std::exception_ptr sinkError; // thrown by sink, rethrown after the transfer
    QSaveFile *file = nullptr;
    const ProgressCallback *progress = nullptr;
    std::atomic<bool> *cancel = nullptr;
    qint64 maxBytes = 0; // 0: no limit
    qint64 received = 0;
    void *handle = nullptr; // the easy handle, to learn the announced length
    bool writeFailed = false;
    bool tooLarge = false;
    bool cancelled = false;

    static size_t write(char *data, size_t size, size_t count, void *userData)
    {
        auto *self = static_cast<Transfer *>(userData);
        const size_t bytes = size * count;
        self->received += qint64(bytes);
        if (self->maxBytes > 0 && self->received > self->maxBytes) {
            self->tooLarge = true;
            return 0;
        }
        if (self->body) {
            // One allocation for a body of announced length instead of a
            // series of growing copies.
            if (self->body->isEmpty() && self->handle) {
                curl_off_t length = -1;
                if (curl_easy_getinfo(self->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK
                    && length > 0 && (self->maxBytes <= 0 || length <= self->maxBytes))
                    self->body->reserve(qsizetype(length));
            }
            self->body->append(data, qsizetype(bytes));
            return bytes;
        }
        if (self->sink) {
            // An exception must not cross libcurl's C frames.
            try {
                (*self->sink)(QByteArrayView(data, qsizetype(bytes)));
            } catch (...) {
                self->sinkError = std::current_exception();
                return 0;
            }
            return bytes;
        }
        if (self->file->write(data, qint64(bytes)) != qint64(bytes)) {
            self->writeFailed = true;
            return 0; // makes libcurl stop with CURLE_WRITE_ERROR
        }
        return bytes;
    }

    static int xferInfo(void *userData, curl_off_t downloadTotal, curl_off_t downloadNow,
                        curl_off_t, curl_off_t)
    {
        auto *self = static_cast<Transfer *>(userData);
        if (self->cancel && self->cancel->load()) {
            self->cancelled = true;
            return 1;
        }
        if (self->progress && *self->progress) {
            // An exception must not cross libcurl's C frames; a throwing
            // progress callback ends the transfer like a cancel.
            try {
                (*self->progress)(qint64(downloadNow), qint64(downloadTotal));
            } catch (...) {
                self->cancelled = true;
                return 1;
            }
        }
        return 0;
    }
};

HttpClient::HttpClient() = default;

void HttpClient::HandleDeleter::operator()(void *handle) const
{
    curl_easy_cleanup(static_cast<CURL *>(handle));
}

QString HttpClient::userAgent()
{
    QString path;
    if (QCoreApplication::instance())
        path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QStringLiteral("kalvor") : name;
}

void HttpClient::perform(const QString &url, Transfer &transfer)
{
    ensureCurlInitialised(url);

    std::unique_ptr<CURL, EasyDeleter> curl;
    CURL *h = nullptr;
    if (m_keepConnection) {
        if (!m_keptHandle)
            m_keptHandle.reset(curl_easy_init());
        h = m_keptHandle.get();
    } else {
        curl.reset(curl_easy_init());
        h = curl.get();
    }
    if (!h)
        throw HttpError(QStringLiteral("Cannot open URL %1: out of memory").arg(url), 0, false);
    // A kept handle forgets this transfer's options (which point into this
    // frame) when it ends, and keeps only its connection.
    struct Forget
    {
        CURL *handle;
        ~Forget()
        {
            if (handle)
                curl_easy_reset(handle);
        }
    } forget{m_keepConnection ? h : nullptr};

    // Both directives, because HTTP/1.0 proxies still only know Pragma.
    curl_slist *headerList = nullptr;
    for (const char *header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist *appended = curl_slist_append(headerList, header);
        if (!appended) {
            curl_slist_free_all(headerList);
            throw HttpError(QStringLiteral("Cannot open URL %1: out of memory").arg(url), 0, false);
        }
        headerList = appended;
    }
    const std::unique_ptr<curl_slist, SlistDeleter> headers(headerList);

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray agent = userAgent().toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Signals cannot be used for time-outs in a threaded program.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Only web addresses; a redirect must not lead to file:// or other schemes.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(m_totalTimeout.count()));
    if (m_stallLimit.count() > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_stallLimit.count()));
    }
    // A declared length above the limit ends the transfer before any byte.
    if (transfer.maxBytes > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(transfer.maxBytes));
    transfer.handle = h;
    // Larger pieces mean fewer callbacks for the packets of several megabytes.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::xferInfo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Proxy settings come from the environment (http_proxy, https_proxy,
    // no_proxy), which libcurl reads by itself.

    const CURLcode code = curl_easy_perform(h);
    if (transfer.sinkError)
        std::rethrow_exception(transfer.sinkError);
    if (code == CURLE_OK)
        return;

    if (code == CURLE_ABORTED_BY_CALLBACK || transfer.cancelled)
        throw HttpError(QStringLiteral("Cannot open URL %1: cancelled").arg(url), 0, true);

    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        throw HttpError(QStringLiteral("Cannot open URL %1: the server answered HTTP %2")
                            .arg(url)
                            .arg(status),
                        int(status), false);
    }

    QString reason;
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        reason = QStringLiteral("the reply is larger than %1 bytes").arg(transfer.maxBytes);
    else if (code == CURLE_OPERATION_TIMEDOUT && m_stallLimit.count() > 0 && m_totalTimeout.count() == 0)
        reason = QStringLiteral("nothing received for %1 s").arg(m_stallLimit.count());
    else if (code == CURLE_OPERATION_TIMEDOUT)
        reason = QStringLiteral("no complete reply within %1 ms (%2)")
                     .arg(m_totalTimeout.count())
                     .arg(errorBuffer[0] != '\0' ? QString::fromUtf8(errorBuffer)
                                                 : QString::fromUtf8(curl_easy_strerror(code)));
    else if (transfer.writeFailed && transfer.file)
        reason = QStringLiteral("cannot write %1: %2")
                     .arg(transfer.file->fileName(), transfer.file->errorString());
    else if (errorBuffer[0] != '\0')
        reason = QString::fromUtf8(errorBuffer);
    else
        reason = QString::fromUtf8(curl_easy_strerror(code));
    throw HttpError(QStringLiteral("Cannot open URL %1: %2").arg(url, reason), 0, false);
}

QByteArray HttpClient::get(const QString &url)
{
    QByteArray body;
    Transfer transfer;
    transfer.body = &body;
    transfer.cancel = m_cancel;
    transfer.maxBytes = m_maxReplySize < 0 ? DefaultMaxReplySize : m_maxReplySize;
    perform(url, transfer);
    return body;
}

void HttpClient::get(const QString &url, const Sink &sink)
{
    Transfer transfer;
    transfer.sink = &sink;
    transfer.cancel = m_cancel;
    transfer.maxBytes = m_maxReplySize < 0 ? DefaultMaxReplySize : m_maxReplySize;
    perform(url, transfer);
}

void HttpClient::downloadToFile(const QString &url, const QString &path,
                                const ProgressCallback &progress, std::atomic<bool> *cancel)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw HttpError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), 0, false);

    Transfer transfer;
    transfer.file = &file;
    transfer.progress = &progress;
    transfer.cancel = cancel ? cancel : m_cancel;
    transfer.maxBytes = m_maxReplySize < 0 ? 0 : m_maxReplySize;
    try {
        perform(url, transfer);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw HttpError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), 0, false);
}
