#include "platform/net/FtpUploader.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct EasyDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

struct Upload
{
    QFile *file = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    const FtpUploader::ProgressCallback *progress = nullptr;
    qint64 total = 0;
    qint64 lastSent = -1;
    bool cancelled = false;
    bool readFailed = false;
};

size_t readFromFile(char *buffer, size_t size, size_t count, void *userData)
{
    auto *upload = static_cast<Upload *>(userData);
    if (upload->cancel && upload->cancel->load()) {
        upload->cancelled = true;
        return CURL_READFUNC_ABORT;
    }
    const qint64 read = upload->file->read(buffer, qint64(size * count));
    if (read < 0) {
        upload->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(read);
}

int onProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto *upload = static_cast<Upload *>(userData);
    if (upload->cancel && upload->cancel->load()) {
        upload->cancelled = true;
        return 1;
    }
    if (*upload->progress && sent != upload->lastSent) {
        upload->lastSent = sent;
        (*upload->progress)(qint64(sent), upload->total);
    }
    return 0;
}

} // namespace

bool FtpTarget::fromUrl(const QString &text, FtpTarget &target)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("ftp"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return false;
    target.host = url.host();
    target.port = url.port(target.port);
    if (!url.userName().isEmpty())
        target.user = url.userName();
    if (!url.password().isEmpty())
        target.password = url.password();
    return true;
}

void FtpUploader::upload(const FtpTarget &target, const QString &localPath, const QString &remoteName,
                         const ProgressCallback &progress)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw FtpError(QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()), false);

    // The remote name goes into the URL's path encoded, so that no character
    // of it can reach the server as a command or another folder.
    QString host = target.host;
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QString where = QStringLiteral("ftp://%1:%2/").arg(host).arg(target.port);
    const QByteArray url = where.toUtf8() + QUrl::toPercentEncoding(remoteName);

    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        throw FtpError(QStringLiteral("Cannot upload to %1: the network library failed to start").arg(where), false);
    Upload state;
    state.file = &file;
    state.cancel = m_cancel;
    state.progress = &progress;
    state.total = file.size();
    const QByteArray user = target.user.toUtf8();
    const QByteArray password = target.password.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(state.total));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(c, CURLOPT_READDATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeout.count()));
    // The read time-out: a reply that keeps the server waiting this long, or
    // a transfer that moves no byte for as long, ends the upload.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((m_readTimeout.count() + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((m_readTimeout.count() + 999) / 1000));
    // A larger buffer sends bigger pieces on loopback and fast lines alike.
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode result = curl_easy_perform(c);
    if (state.cancelled || (m_cancel && m_cancel->load() && result != CURLE_OK))
        throw FtpError(QStringLiteral("Upload to %1 cancelled").arg(where), true);
    if (state.readFailed)
        throw FtpError(QStringLiteral("Cannot read %1: %2").arg(localPath, file.errorString()), false);
    if (result != CURLE_OK) {
        const QString reason = error[0] ? QString::fromUtf8(error).trimmed() : QString::fromUtf8(curl_easy_strerror(result));
        throw FtpError(QStringLiteral("Cannot upload to %1: %2").arg(where, reason), false);
    }
    if (progress)
        progress(state.total, state.total);
}
