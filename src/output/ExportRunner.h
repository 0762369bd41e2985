#pragma once

#include "output/ExportCommon.h"
#include "platform/firebird/FbAttachment.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// Runs one export on a thread of its own, on an attachment of that thread,
// so the dialog stays painted and its Stop button answers. Progress and the
// end come back as queued signals; a question the export must ask (a file
// that exists) is put to the thread that owns the runner, which answers it
// while the export waits.
class ExportRunner : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<ExportOutcome(FbAttachment &attachment, const RecordExportControl &control, qint64 *records)>;

    explicit ExportRunner(QObject *parent = nullptr);
    ~ExportRunner() override;

    // Starts the work; false when one is running.
    bool start(const QString &databaseFile, const FbConnectOptions &options, Work work);
    bool isRunning() const { return m_thread != nullptr; }
    // The run ends at the next record.
    void requestStop() { m_stop = true; }
    // Blocks until nothing runs (closing the dialog, tests).
    void waitForIdle();

    // Calls `question` on the runner's own thread and returns its answer:
    // from the export's thread it waits for it.
    template <typename T>
    T askOnOwnerThread(const std::function<T()> &question)
    {
        if (QThread::currentThread() == thread())
            return question();
        T answer{};
        QMetaObject::invokeMethod(this, [&] { answer = question(); }, Qt::BlockingQueuedConnection);
        return answer;
    }

    enum class Result { Done, Stopped, Failed };

signals:
    void progress(qint64 done, qint64 total);
    // `message`: the reason of a failure, as the dialog shows it.
    void finished(ExportRunner::Result result, qint64 records, const QString &message);

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    Result m_result = Result::Done;
    qint64 m_records = 0;
    QString m_message;
};
