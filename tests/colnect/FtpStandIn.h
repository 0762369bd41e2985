#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// The FTP stand-in (tests/support/ftp_stand_in.py, a pyftpdlib server) as a
// child process on a free loopback port, storing into a folder of the test's.
class FtpStandIn
{
public:
    explicit FtpStandIn(const QString &root, const QStringList &options = {})
    {
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(KALVOR_FTP_STAND_IN), QStringLiteral("--watch-stdin"), QStringLiteral("--root"), root} + options);
        if (!m_process.waitForStarted())
            return;
        // Generous: python starts slowly on a busy machine.
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(60000))
            out += m_process.readAllStandardOutput();
        m_port = out.trimmed().toInt();
    }
    ~FtpStandIn() { stop(); }
    FtpStandIn(const FtpStandIn &) = delete;
    FtpStandIn &operator=(const FtpStandIn &) = delete;

    int port() const { return m_port; }
    bool isRunning() const { return m_port > 0; }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    int m_port = 0;
};
