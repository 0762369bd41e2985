#pragma once

#include "platform/scan/ScanTypes.h"

#include <QByteArray>
#include <QImage>

// What the program and its scanning helper (kalvor-scan) say to each other.
// The program starts the helper with a command and the settings as JSON;
// the helper answers on its standard output with messages, each a header
// line "<kind> <payload length>" followed by the payload.
namespace ScanWire {

QByteArray EncodeSettings(const ScanSettings &settings);
// False, with the reason, for anything that is not settings.
bool DecodeSettings(const QByteArray &json, ScanSettings *settings, QString *error);

QByteArray DevicesMessage(const QList<ScanDevice> &devices, const QString &error);
// A device's settings; error says why there are none.
QByteArray OptionsMessage(const QList<ScanOption> &options, const QString &error);
QByteArray ProgressMessage(int percent);
QByteArray FailedMessage(const QString &text);
QByteArray StoppedMessage();
// A picture of format Grayscale8 or RGB32.
QByteArray ImageMessage(const QImage &image);

struct Message
{
    enum class Kind { Devices, Options, Progress, Failed, Stopped, Image };
    Kind kind = Kind::Failed;
    QList<ScanDevice> devices;
    QList<ScanOption> options;
    QString text;   // the error of Devices, Options and Failed
    int percent = 0;
    QImage image;
};

// Takes the helper's output as it arrives and hands out whole messages.
// Anything malformed (an unknown kind, a bad length, a picture that does not
// add up, a setting of an unknown type or with a value that does not fit it) breaks the stream for good: a helper that talks nonsense is not
// listened to any further.
class Reader
{
public:
    void feed(const QByteArray &bytes);
    // The next whole message, if one has arrived.
    bool next(Message *message);
    bool broken() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    QByteArray m_buffer;
    QString m_error;
};

} // namespace ScanWire
