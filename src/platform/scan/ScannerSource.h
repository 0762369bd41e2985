#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A scanner device as SANE names it.
struct ScanDevice
{
    QString name;   // what sane_open takes
    QString vendor;
    QString model;
    QString type;
    // "Vendor Model (name)" for a list the user picks from.
    QString label() const;
};

struct ScanSettings
{
    enum class Colour { BlackAndWhite, Grey, Colour };
    QString device;
    Colour colour = Colour::Colour;
    int dpi = 100;
    // Further device options by SANE name (as a device's own settings
    // dialog would set them); values that do not fit are left out.
    QList<QPair<QString, QVariant>> options;
};

// Pictures from scanners through SANE. Every SANE call runs on one worker
// thread of this object, from sane_init to sane_exit, so the window stays
// responsive while devices are listed (which can take seconds) or a page is
// read. Results arrive as queued signals on the owner's thread.
//
// A scan can be stopped: the worker cancels the device between two reads.
// A scan whose picture would exceed MaxPixels is refused before it starts.
class ScannerSource : public QObject
{
    Q_OBJECT
public:
    // What a picture may have: Qt's own limit on decoding (128 MB at 32 bits
    // a pixel) applies to scans too.
    static constexpr qint64 MaxPixels = 128LL * 1024 * 1024 / 4;

    explicit ScannerSource(QObject *parent = nullptr);
    ~ScannerSource() override;

    // Lists the devices; devicesListed() follows.
    void listDevices();
    // Scans one page; progress() while reading, then scanned(), failed()
    // or stopped().
    void scan(const ScanSettings &settings);
    // Ends a running scan (stopped() follows); nothing when none runs.
    void stop();
    bool isBusy() const { return m_busy.load(); }

signals:
    void devicesListed(const QList<ScanDevice> &devices, const QString &error);
    // Percent read, -1 while the size is unknown.
    void progress(int percent);
    void scanned(const QImage &image);
    void failed(const QString &message);
    void stopped();

private:
    void run();
    void post(std::function<void()> task);
    void doList();
    void doScan(const ScanSettings &settings);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_pending{0};
    std::thread m_worker;
};

Q_DECLARE_METATYPE(ScanDevice)

// Turns the bytes of one SANE frame into a picture: grey of depth 1 (a set
// bit is black), 8 or 16, or RGB of depth 8 or 16. Null for other kinds.
// Exposed for tests.
QImage ScanFrameToImage(const QByteArray &bytes, int format, int depth, int pixelsPerLine, int bytesPerLine, int lines);
