/*
 * Runs a fixed list of queries on a worker thread. run() opens its own attachment, reads every
 * query's rows in one read-only transaction and then commits, keeping the results in query order.
 * Any error clears the results and keeps only its message. m_finished is set last, so the owner
 * can poll it or wait for the queued finished signal before it calls takeResults.
 */
#include "platform/data/DataSetOpener.h"

#include "platform/firebird/FbError.h"
#include "platform/firebird/FbTransaction.h"

DataSetOpener::DataSetOpener(const QString &databaseFile, const FbConnectOptions &options, QVector<Query> queries,
                             QObject *parent)
    : QObject(parent)
    , m_databaseFile(databaseFile)
    , m_options(options)
    , m_queries(std::move(queries))
{
}

DataSetOpener::~DataSetOpener()
{
    // Blocks until the worker ends, so run() never touches a destroyed opener.
    wait();
}

void DataSetOpener::start()
{
    // A second start does nothing.
    if (m_thread)
        return;
    m_thread.reset(QThread::create([this] { run(); }));
    // The thread's own finished signal comes from the worker; re-emit ours
    // through a queued connection so slots run on the owner's thread.
    connect(m_thread.get(), &QThread::finished, this, &DataSetOpener::finished, Qt::QueuedConnection);
    m_thread->start();
}

void DataSetOpener::wait()
{
    if (m_thread)
        m_thread->wait();
}

QVector<DataRows> DataSetOpener::takeResults()
{
    return std::exchange(m_results, {});
}

void DataSetOpener::run()
{
    try {
        FbAttachment attachment;
        attachment.attach(m_databaseFile, m_options);
        {
            FbTransaction transaction(attachment, FbTransaction::Mode::ReadOnly);
            for (const Query &query : m_queries) {
                FbStatement statement(transaction, query.sql);
                statement.bindAll(query.params);
                statement.open();
                m_results.append(ReadAllRows(statement));
            }
            transaction.commit();
        }
        attachment.detach();
    } catch (const KalvorError &e) {
        // Results from the queries before the failing one are dropped, so a caller gets either
        // every result or none.
        m_results.clear();
        m_error = e.message();
    } catch (const std::exception &e) {
        m_results.clear();
        m_error = QString::fromUtf8(e.what());
    }
    m_finished.store(true);
}
