/*
 * Runs each scanner command in its own helper process, one at a time. listDevices, listOptions and
 * scan push a Job onto m_queue, and startNext launches the front job only when no process is
 * running. The helper's standard output goes through a fresh ScanWire::Reader, and deliver turns
 * the first message that is not progress into the job's one closing signal; m_killTimer then gives
 * the process GraceMs to exit. onFinished drains the last output, reports a job that got no answer
 * through endUnanswered with a reason, deletes the process later and starts the next job.
 */
#include "platform/scan/ScannerSource.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

// How long the helper has to end after Stop, or after its answer, before it
// is killed: closing a device can take a moment, never this long.
constexpr int GraceMs = 5000;

} // namespace

ScannerSource::ScannerSource(QObject *parent)
    : QObject(parent)
{
    // Single shot, started after stop() and again after an answer; each start restarts the
    // countdown, and onFinished stops it once the process has ended on its own.
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(GraceMs);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process)
            m_process->kill();
    });
}

ScannerSource::~ScannerSource()
{
    m_queue.clear();
    if (!m_process)
        return;
    m_process->disconnect(this);
    m_process->terminate();
    if (!m_process->waitForFinished(GraceMs)) {
        m_process->kill();
        m_process->waitForFinished(GraceMs);
    }
}

QString ScannerSource::helperPath()
{
    const QString configured = qEnvironmentVariable("KALVOR_SCAN_HELPER");
    // An empty variable counts as unset.
    if (!configured.isEmpty())
        return configured;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kalvor-scan"));
}

void ScannerSource::listDevices()
{
    // A default Job is a List job with empty settings.
    m_queue.push_back(Job{});
    startNext();
}

void ScannerSource::listOptions(const QString &device)
{
    ScanSettings settings;
    settings.device = device;
    // With applySettings false, only the device name reaches the helper.
    m_queue.push_back(Job{Job::Kind::Options, settings, false});
    startNext();
}

void ScannerSource::listOptions(const ScanSettings &applied)
{
    m_queue.push_back(Job{Job::Kind::Options, applied, true});
    startNext();
}

void ScannerSource::scan(const ScanSettings &settings)
{
    m_queue.push_back(Job{Job::Kind::Scan, settings, true});
    startNext();
}

void ScannerSource::stop()
{
    // A scan still waiting for its turn (behind a device list or a
    // description of settings) is dropped.
    if (!(m_process && m_job.isScan())) {
        // Only the first waiting scan is dropped, and stopped() is emitted only when one was
        // found. A running list or options job is left alone.
        const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [](const Job &job) { return job.isScan(); });
        if (waiting != m_queue.end()) {
            m_queue.erase(waiting);
            emit stopped();
        }
        return;
    }
    // Only a scan stops; a device list is short and is left to finish.
    if (m_answered || m_stopRequested)
        return;
    // From here on any answer, even a picture, is reported as stopped(). terminate() only asks the
    // process to end; the timer kills it after GraceMs if it has not.
    m_stopRequested = true;
    m_process->terminate();
    m_killTimer.start();
}

void ScannerSource::startNext()
{
    // One process at a time; the next job starts from onFinished once the current one has ended.
    if (m_process || m_queue.empty())
        return;
    m_job = m_queue.front();
    m_queue.pop_front();
    // A fresh reader, so bytes left over or a broken state from the previous helper do not carry
    // into this job.
    m_reader = ScanWire::Reader();
    m_answered = false;
    m_stopRequested = false;

    const QString helper = helperPath();
    auto *process = new QProcess(this);
    m_process = process;
    // The helper's standard error goes straight to this program's own; only standard output is
    // parsed.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this, &ScannerSource::readAnswers);
    connect(process, &QProcess::finished, this, &ScannerSource::onFinished);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that never starts emits no finished signal, so onFinished is called here; it
        // reads process->error() to give the reason.
        if (error == QProcess::FailedToStart)
            onFinished();
    });
    QStringList arguments;
    switch (m_job.kind) {
    case Job::Kind::Scan:
        // The settings travel as a JSON command-line argument, not over standard input, which is
        // why the process is opened read-only below.
        arguments << QStringLiteral("scan") << QString::fromUtf8(ScanWire::EncodeSettings(m_job.settings));
        break;
    case Job::Kind::Options:
        arguments << QStringLiteral("options") << m_job.settings.device;
        if (m_job.applySettings)
            arguments << QString::fromUtf8(ScanWire::EncodeSettings(m_job.settings));
        break;
    case Job::Kind::List:
        arguments << QStringLiteral("list");
        break;
    }
    process->start(helper, arguments, QIODevice::ReadOnly);
}

void ScannerSource::readAnswers()
{
    if (!m_process)
        return;
    m_reader.feed(m_process->readAllStandardOutput());
    ScanWire::Message message;
    while (m_reader.next(&message))
        deliver(message);
    // Before an answer, a broken stream ends the helper at once, and onFinished reports the
    // reader's error. After an answer, the kill timer is already counting.
    if (m_reader.broken() && !m_answered) {
        // Whatever follows is not trusted; the helper is ended.
        m_process->kill();
    }
}

void ScannerSource::deliver(const ScanWire::Message &message)
{
    // Once the job is answered, every later message, progress included, is ignored.
    if (m_answered)
        return;
    using Kind = ScanWire::Message::Kind;
    if (message.kind == Kind::Progress) {
        if (m_job.isScan() && !m_stopRequested)
            emit progress(message.percent);
        return;
    }
    m_answered = true;
    m_killTimer.start(); // the helper only has to close down now
    // A requested stop overrides whatever kind of answer arrived.
    if (m_stopRequested) {
        emit stopped();
        return;
    }
    switch (message.kind) {
    case Kind::Devices:
        emit devicesListed(message.devices, message.text);
        break;
    case Kind::Options:
        emit optionsListed(m_job.settings.device, message.options, message.text);
        break;
    case Kind::Failed:
        emit failed(message.text);
        break;
    case Kind::Stopped:
        emit stopped();
        break;
    case Kind::Image:
        emit scanned(message.image);
        break;
    case Kind::Progress:
        break;
    }
}

void ScannerSource::onFinished()
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    // Cleared before anything else so that the guard above ignores a second call, and so that
    // startNext below can launch the next job.
    m_process = nullptr;
    m_killTimer.stop();
    // The last of its output may come with the end.
    m_reader.feed(process->readAllStandardOutput());
    ScanWire::Message message;
    while (m_reader.next(&message))
        deliver(message);
    QString why;
    // The reason is chosen in order: start failure, malformed output, crash, then a plain exit,
    // e.g. "ended without an answer (exit code 0)" for a helper that wrote nothing.
    if (process->error() == QProcess::FailedToStart)
        why = QStringLiteral("The scanning helper %1 could not be started: %2")
                  .arg(QDir::toNativeSeparators(process->program()), process->errorString());
    else if (m_reader.broken())
        why = m_reader.error();
    else if (process->exitStatus() == QProcess::CrashExit)
        why = QStringLiteral("The scanner driver stopped unexpectedly.");
    else
        why = QStringLiteral("The scanner driver ended without an answer (exit code %1).").arg(process->exitCode());
    process->disconnect(this);
    process->deleteLater();
    // Only a job that no message closed gets a signal here.
    if (!m_answered)
        endUnanswered(why);
    startNext();
}

void ScannerSource::endUnanswered(const QString &why)
{
    // A list or options job that failed still gets its usual signal, with empty results and the
    // reason as the error, so a caller waiting on that signal is not left hanging.
    m_answered = true;
    if (m_stopRequested)
        emit stopped();
    else if (m_job.isScan())
        emit failed(why);
    else if (m_job.kind == Job::Kind::Options)
        emit optionsListed(m_job.settings.device, {}, why);
    else
        emit devicesListed({}, why);
}
