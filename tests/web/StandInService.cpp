#include "StandInService.h"

StandInService::StandInService(const QStringList &options, bool logRequests)
{
    // Its warnings are of no interest, and unread they could fill a pipe.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.setProgram(QStringLiteral(KALVOR_SERVICE_BINARY));
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    if (logRequests)
        arguments.append(QStringLiteral("--log"));
    m_process.setArguments(arguments + options);
    m_process.start();
    if (!m_process.waitForStarted()) {
        m_error = m_process.errorString();
        return;
    }
    // The first line is the port; generous waiting only guards against a
    // service that never starts.
    while (!m_pending.contains('\n') && m_process.waitForReadyRead(60000))
        m_pending += m_process.readAllStandardOutput();
    const qsizetype end = m_pending.indexOf('\n');
    bool ok = false;
    if (end > 0)
        m_port = m_pending.left(end).trimmed().toInt(&ok);
    if (!ok) {
        m_port = 0;
        m_error = QStringLiteral("kalvor-service did not say its port: ") + QString::fromLocal8Bit(m_pending);
        return;
    }
    m_pending.remove(0, end + 1);
}

StandInService::~StandInService()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString StandInService::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QStringList StandInService::takeRequests()
{
    // The service logs a request before it answers, so every line of a
    // finished request is already in the pipe.
    do
        m_pending += m_process.readAllStandardOutput();
    while (m_process.waitForReadyRead(100));
    QStringList requests;
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        if (line.startsWith(QLatin1String("GET ")))
            requests.append(line.mid(4));
    }
    return requests;
}
