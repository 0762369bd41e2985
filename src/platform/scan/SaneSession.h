#pragma once

#include "platform/scan/ScanTypes.h"

#include <QImage>

#include <functional>

// The SANE calls themselves. They run only inside the scanning helper
// process (kalvor-scan), never in the program: drivers stop their reader
// threads by cancelling them at any instruction, which can leave a lock of
// the C library held for good (the program would then hang at its next
// locale change or on exit), and a faulty driver may crash. A helper process
// takes both with it when it ends.

// Opens SANE for the life of the object.
class SaneSession
{
public:
    SaneSession();
    ~SaneSession();
    SaneSession(const SaneSession &) = delete;
    SaneSession &operator=(const SaneSession &) = delete;

    // Empty when SANE started; otherwise why not.
    QString startError() const { return m_startError; }

    QList<ScanDevice> listDevices(QString *error) const;

    // The settings the device offers, after the given ones are applied
    // (when applied is not null) as a scan would apply them.
    QList<ScanOption> listOptions(const QString &device, const ScanSettings *applied, QString *error) const;

    struct Outcome
    {
        QImage image;      // the page, when read
        QString error;     // why not, when it failed
        bool stopped = false;
    };
    // Scans one page. stopRequested is asked between reads; progress gets
    // the percent read (-1 while the size is unknown) each time it changes.
    Outcome scan(const ScanSettings &settings, const std::function<bool()> &stopRequested,
                 const std::function<void(int)> &progress) const;

private:
    QString m_startError;
};

// Turns the bytes of one SANE frame into a picture: grey of depth 1 (a set
// bit is black), 8 or 16, or RGB of depth 8 or 16. Null for other kinds.
// Exposed for tests.
QImage ScanFrameToImage(const QByteArray &bytes, int format, int depth, int pixelsPerLine, int bytesPerLine, int lines);
