#pragma once

#include "platform/data/DataRows.h"
#include "platform/firebird/FbAttachment.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QVariantList>

#include <atomic>
#include <memory>

// Opens queries off the UI thread: a worker attaches to the file on its own
// attachment, reads plain rows in a read-only transaction and hands them
// over; the UI thread then loads them into its datasets. The worker never
// writes to the file.
class DataSetOpener : public QObject
{
    Q_OBJECT
public:
    struct Query
    {
        QString sql;
        QVariantList params;
    };

    DataSetOpener(const QString &databaseFile, const FbConnectOptions &options, QVector<Query> queries,
                  QObject *parent = nullptr);
    ~DataSetOpener() override;

    void start();
    // Set once the worker is done, whatever happened.
    bool isFinished() const { return m_finished.load(); }
    // Blocks until the worker is done (tools and tests).
    void wait();

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorText() const { return m_error; }
    // One result per query, in the order given; empty after an error.
    QVector<DataRows> takeResults();

signals:
    // Delivered on the thread that owns the opener.
    void finished();

private:
    void run();

    QString m_databaseFile;
    FbConnectOptions m_options;
    QVector<Query> m_queries;
    QVector<DataRows> m_results;
    QString m_error;
    std::atomic<bool> m_finished{false};
    std::unique_ptr<QThread> m_thread;
};
