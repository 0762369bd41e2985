#pragma once

#include "platform/KalvorError.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// Failure of an FTP upload. isCancelled() when the caller's flag stopped it.
class FtpError : public KalvorError
{
public:
    FtpError(QString message, bool cancelled) : KalvorError(std::move(message)), m_cancelled(cancelled) {}
    bool isCancelled() const noexcept { return m_cancelled; }

private:
    bool m_cancelled = false;
};

// Where an upload goes and with which account.
struct FtpTarget
{
    QString host;
    int port = 21;
    QString user;
    QString password;

    // "ftp://user:password@host:port"; user, password and port may be left
    // out and keep the values given. Nothing for another scheme or no host.
    static bool fromUrl(const QString &url, FtpTarget &target);
};

// Stores one file on an FTP server with libcurl: binary transfer, passive
// mode, no proxy (an FTP account is never handed to a proxy), plain "ftp"
// only. A server that stops answering for the read time-out ends the
// transfer. The account travels as plain FTP sends it: in clear text.
class FtpUploader
{
public:
    // bytes sent and the file's size.
    using ProgressCallback = std::function<void(qint64 sent, qint64 total)>;

    static constexpr std::chrono::milliseconds DefaultConnectTimeout{15000};
    static constexpr std::chrono::milliseconds DefaultReadTimeout{10000};

    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }
    // Checked while the transfer runs; set from another thread it ends the
    // upload with an FtpError whose isCancelled() is true.
    void setCancelFlag(const std::atomic<bool> *cancel) { m_cancel = cancel; }

    // Uploads the local file as remoteName into the account's folder. Throws
    // FtpError; its message never holds the password.
    void upload(const FtpTarget &target, const QString &localPath, const QString &remoteName,
                const ProgressCallback &progress = {});

private:
    std::chrono::milliseconds m_connectTimeout = DefaultConnectTimeout;
    std::chrono::milliseconds m_readTimeout = DefaultReadTimeout;
    const std::atomic<bool> *m_cancel = nullptr;
};
