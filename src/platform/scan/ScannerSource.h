#pragma once

#include "platform/scan/ScanTypes.h"
#include "platform/scan/ScanWire.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <deque>

// Pictures from scanners. Every SANE call runs in the scanning helper
// (kalvor-scan), a process started for each command: the window stays
// responsive while devices are listed (which can take seconds) or a page is
// read, and whatever a driver does wrong ends with the helper. Commands run
// one after another; results arrive as signals on the owner's thread.
//
// A scan can be stopped: the helper cancels the device between two reads. A
// helper that does not end in time after Stop, or after it has answered, is
// killed. A scan whose picture would exceed MaxScanPixels is refused before
// it starts.
class ScannerSource : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxPixels = MaxScanPixels;

    explicit ScannerSource(QObject *parent = nullptr);
    ~ScannerSource() override;

    // Lists the devices; devicesListed() follows.
    void listDevices();
    // Describes a device's settings as they are when it is opened;
    // optionsListed() follows.
    void listOptions(const QString &device);
    // The same after applying these settings (colour, resolution and the
    // chosen options) as a scan would: what a setting allows may depend on
    // the others.
    void listOptions(const ScanSettings &applied);
    // Scans one page; progress() while reading, then scanned(), failed()
    // or stopped().
    void scan(const ScanSettings &settings);
    // Ends a running scan, or drops one still waiting (stopped() follows);
    // nothing when there is none.
    void stop();
    bool isBusy() const { return m_process || !m_queue.empty(); }

    // Where the helper is: $KALVOR_SCAN_HELPER, or kalvor-scan beside the
    // program.
    static QString helperPath();

signals:
    void devicesListed(const QList<ScanDevice> &devices, const QString &error);
    void optionsListed(const QString &device, const QList<ScanOption> &options, const QString &error);
    // Percent read, -1 while the size is unknown.
    void progress(int percent);
    void scanned(const QImage &image);
    void failed(const QString &message);
    void stopped();

private:
    struct Job
    {
        enum class Kind { List, Options, Scan };
        Kind kind = Kind::List;
        ScanSettings settings;
        bool applySettings = false;
        bool isScan() const { return kind == Kind::Scan; }
    };
    void startNext();
    void readAnswers();
    void onFinished();
    void deliver(const ScanWire::Message &message);
    // The end of a job that got no answer of its own.
    void endUnanswered(const QString &why);

    std::deque<Job> m_queue;
    Job m_job;
    QPointer<QProcess> m_process;
    ScanWire::Reader m_reader;
    bool m_answered = false;
    bool m_stopRequested = false;
    QTimer m_killTimer;
};
