#pragma once

#include "collection/CollectionQuery.h"
#include "platform/firebird/FbAttachment.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <optional>

// Loads windows of the collection list off the UI thread: each load attaches
// to the file on its own attachment, reads, and hands the rows back through a
// queued signal. A request made while one runs waits; only the latest waits.
class CollectionLoader : public QObject
{
    Q_OBJECT
public:
    explicit CollectionLoader(QObject *parent = nullptr);
    ~CollectionLoader() override;

    void load(const QString &databaseFile, const FbConnectOptions &options, const CollectionLoadRequest &request);
    bool isLoading() const { return m_thread != nullptr; }
    // Blocks until nothing runs (closing the page, tests).
    void waitForIdle();

signals:
    void loaded(const CollectionWindow &window);
    void failed(const QString &message);

private:
    void startNext();

    struct Job
    {
        QString file;
        FbConnectOptions options;
        CollectionLoadRequest request;
    };
    std::optional<Job> m_pending;
    std::unique_ptr<QThread> m_thread;
    CollectionWindow m_result;
    QString m_error;
};
