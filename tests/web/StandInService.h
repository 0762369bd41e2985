#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The stand-in catalogue service (kalvor-service) as a child process on a
// free loopback port, with its request log, for the web tests.
class StandInService
{
public:
    // Extra options such as {"--cut", "--fault-path", "MainSearch"}. The
    // request log fills the pipe unless takeRequests() empties it now and
    // then; callers that send many requests go without it.
    explicit StandInService(const QStringList &options = {}, bool logRequests = true);
    ~StandInService();
    StandInService(const StandInService &) = delete;
    StandInService &operator=(const StandInService &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QString url() const; // http://127.0.0.1:PORT
    QString error() const { return m_error; }

    // The request targets ("/path?query") the service logged since the last
    // call, in order.
    QStringList takeRequests();

private:
    QProcess m_process;
    QByteArray m_pending;
    int m_port = 0;
    QString m_error;
};
