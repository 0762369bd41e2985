#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;

// One running copy of the program per user. The first copy holds a lock file
// and listens on a local socket, both in the user's private runtime folder;
// a later copy hands its command line to the first and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name = QStringLiteral("kalvor"), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one copy; otherwise `arguments` went to
    // the running copy (or it could not be reached) and this one should end.
    bool claim(const QStringList &arguments);

signals:
    // In the running copy: another start asked to be shown, with its arguments.
    void activationRequested(const QStringList &arguments);

private:
    void readConnection();

    QString m_folder;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
