/*
 * Runs an export's work function on a new QThread with its own database attachment and reports
 * progress and the end through signals. start resets the shared state, and the thread's lambda
 * fills m_result, m_records and m_message. That state is read, and finished emitted, only after
 * the thread has ended, either by the finished handler on the owner thread or by waitForIdle.
 * While the work runs, the owner writes m_stop and the worker reads it, hence the atomic.
 */
#include "output/ExportRunner.h"

#include "platform/KalvorError.h"

#include <QCoreApplication>

ExportRunner::ExportRunner(QObject *parent)
    : QObject(parent)
{
    // Registration lets Result travel through queued signal connections.
    qRegisterMetaType<ExportRunner::Result>("ExportRunner::Result");
}

ExportRunner::~ExportRunner()
{
    // Setting stop first makes a running export end at its next record check, so the wait is
    // short.
    m_stop = true;
    waitForIdle();
}

bool ExportRunner::start(const QString &databaseFile, const FbConnectOptions &options, Work work)
{
    if (m_thread)
        return false;
    m_stop = false;
    m_result = Result::Done;
    m_records = 0;
    m_message.clear();
    m_thread.reset(QThread::create([this, databaseFile, options, work = std::move(work)] {
        RecordExportControl control;
        control.progress = [this](qint64 done, qint64 total) { emit progress(done, total); };
        control.stopRequested = [this] { return m_stop.load(); };
        try {
            // Because the attach happens inside the lambda, a failed attach is caught below and
            // reported as Failed.
            FbAttachment attachment;
            attachment.attach(databaseFile, options);
            const ExportOutcome outcome = work(attachment, control, &m_records);
            m_result = outcome == ExportOutcome::Stopped ? Result::Stopped : Result::Done;
        } catch (const ExportFileError &e) {
            m_result = Result::Failed;
            m_message = e.message();
        } catch (const KalvorError &e) {
            m_result = Result::Failed;
            m_message = QStringLiteral("Error Message: ") + e.message();
        } catch (const std::exception &e) {
            m_result = Result::Failed;
            m_message = QStringLiteral("Error Message: ") + QString::fromUtf8(e.what());
        }
    }));
    // With this as context the handler runs on the owner thread; it finds m_thread already reset
    // when waitForIdle reported the end first.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        if (!m_thread)
            return;
        m_thread->wait();
        m_thread.reset();
        emit finished(m_result, m_records, m_message);
    });
    m_thread->start();
    return true;
}

void ExportRunner::waitForIdle()
{
    if (!m_thread)
        return;
    // An "Ask" waiting for this thread would never be answered: stop first
    // and let queued questions through while waiting.
    m_stop = true;
    // processEvents lets blocking askOnOwnerThread questions and the finished handler run; the
    // handler may reset m_thread, which ends the loop.
    while (m_thread && !m_thread->wait(20))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!m_thread)
        return; // its end was reported while waiting
    m_thread.reset();
    emit finished(m_result, m_records, m_message);
}
