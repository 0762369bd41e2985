#include "platform/scan/ScanWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstring>

QString ScanDevice::label() const
{
    const QString what = QStringList{vendor, model}.join(QLatin1Char(' ')).trimmed();
    return what.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(what, name);
}

namespace ScanWire {

namespace {

// A header line is short; a longer one means the stream is not ours.
constexpr int MaxHeaderLength = 64;
// The largest picture allowed, with room for its size line.
constexpr qint64 MaxPayload = MaxScanPixels * 4 + 64;

QByteArray message(const char *kind, const QByteArray &payload)
{
    return QByteArray(kind) + ' ' + QByteArray::number(payload.size()) + '\n' + payload;
}

const char *colourName(ScanSettings::Colour colour)
{
    switch (colour) {
    case ScanSettings::Colour::BlackAndWhite:
        return "lineart";
    case ScanSettings::Colour::Grey:
        return "grey";
    case ScanSettings::Colour::Colour:
        break;
    }
    return "colour";
}

} // namespace

QByteArray EncodeSettings(const ScanSettings &settings)
{
    QJsonArray options;
    for (const auto &[name, value] : settings.options)
        options.append(QJsonArray{name, QJsonValue::fromVariant(value)});
    const QJsonObject o{{QStringLiteral("device"), settings.device},
                        {QStringLiteral("colour"), QLatin1String(colourName(settings.colour))},
                        {QStringLiteral("dpi"), settings.dpi},
                        {QStringLiteral("options"), options}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool DecodeSettings(const QByteArray &json, ScanSettings *settings, QString *error)
{
    const auto bad = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (!doc.isObject())
        return bad(QStringLiteral("The scan settings are not readable: %1").arg(parse.errorString()));
    const QJsonObject o = doc.object();
    ScanSettings s;
    s.device = o.value(QStringLiteral("device")).toString();
    if (s.device.isEmpty())
        return bad(QStringLiteral("No scanner was chosen."));
    const QString colour = o.value(QStringLiteral("colour")).toString();
    bool known = false;
    for (auto c : {ScanSettings::Colour::BlackAndWhite, ScanSettings::Colour::Grey, ScanSettings::Colour::Colour}) {
        if (colour == QLatin1String(colourName(c))) {
            s.colour = c;
            known = true;
        }
    }
    if (!known)
        return bad(QStringLiteral("Unknown colour depth \"%1\".").arg(colour));
    s.dpi = o.value(QStringLiteral("dpi")).toInt(0);
    if (s.dpi <= 0)
        return bad(QStringLiteral("The resolution must be a positive number."));
    for (const QJsonValue &v : o.value(QStringLiteral("options")).toArray()) {
        const QJsonArray pair = v.toArray();
        if (pair.size() == 2 && pair.at(0).isString())
            s.options.append({pair.at(0).toString(), pair.at(1).toVariant()});
    }
    *settings = s;
    return true;
}

QByteArray DevicesMessage(const QList<ScanDevice> &devices, const QString &error)
{
    QJsonArray list;
    for (const ScanDevice &d : devices)
        list.append(QJsonObject{{QStringLiteral("name"), d.name},
                                {QStringLiteral("vendor"), d.vendor},
                                {QStringLiteral("model"), d.model},
                                {QStringLiteral("type"), d.type}});
    const QJsonObject o{{QStringLiteral("devices"), list}, {QStringLiteral("error"), error}};
    return message("devices", QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QByteArray ProgressMessage(int percent)
{
    return message("progress", QByteArray::number(percent));
}

QByteArray FailedMessage(const QString &text)
{
    return message("failed", text.toUtf8());
}

QByteArray StoppedMessage()
{
    return message("stopped", QByteArray());
}

QByteArray ImageMessage(const QImage &image)
{
    const QImage::Format format = image.format() == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    const QImage picture = image.convertToFormat(format);
    QByteArray payload = QByteArray::number(picture.width()) + ' ' + QByteArray::number(picture.height()) + ' '
                         + (format == QImage::Format_Grayscale8 ? "grey" : "rgb") + '\n';
    const int rowBytes = picture.width() * (format == QImage::Format_Grayscale8 ? 1 : 4);
    payload.reserve(payload.size() + qint64(rowBytes) * picture.height());
    for (int y = 0; y < picture.height(); ++y)
        payload.append(reinterpret_cast<const char *>(picture.constScanLine(y)), rowBytes);
    return message("image", payload);
}

void Reader::feed(const QByteArray &bytes)
{
    if (!broken())
        m_buffer.append(bytes);
}

bool Reader::next(Message *out)
{
    if (broken())
        return false;
    const auto fail = [this](const QString &why) {
        m_error = why;
        m_buffer.clear();
        return false;
    };
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0) {
        if (m_buffer.size() > MaxHeaderLength)
            return fail(QStringLiteral("The scanning helper sent something that is not a message."));
        return false;
    }
    const QList<QByteArray> header = m_buffer.left(end).split(' ');
    bool ok = false;
    const qint64 length = header.size() == 2 ? header.at(1).toLongLong(&ok) : -1;
    if (!ok || length < 0 || length > MaxPayload)
        return fail(QStringLiteral("The scanning helper sent something that is not a message."));
    if (m_buffer.size() < end + 1 + length)
        return false;
    const QByteArray kind = header.at(0);
    const QByteArray payload = m_buffer.mid(end + 1, length);
    m_buffer.remove(0, end + 1 + length);

    Message m;
    if (kind == "devices") {
        m.kind = Message::Kind::Devices;
        const QJsonObject o = QJsonDocument::fromJson(payload).object();
        for (const QJsonValue &v : o.value(QStringLiteral("devices")).toArray()) {
            const QJsonObject d = v.toObject();
            m.devices.append({d.value(QStringLiteral("name")).toString(), d.value(QStringLiteral("vendor")).toString(),
                              d.value(QStringLiteral("model")).toString(), d.value(QStringLiteral("type")).toString()});
        }
        m.text = o.value(QStringLiteral("error")).toString();
    } else if (kind == "progress") {
        m.kind = Message::Kind::Progress;
        m.percent = qBound(-1, payload.toInt(&ok), 100);
        if (!ok)
            return fail(QStringLiteral("The scanning helper sent a progress that is not a number."));
    } else if (kind == "failed") {
        m.kind = Message::Kind::Failed;
        m.text = QString::fromUtf8(payload);
    } else if (kind == "stopped") {
        m.kind = Message::Kind::Stopped;
    } else if (kind == "image") {
        m.kind = Message::Kind::Image;
        const qsizetype sizeEnd = payload.indexOf('\n');
        const QList<QByteArray> size = payload.left(qMax<qsizetype>(sizeEnd, 0)).split(' ');
        bool wOk = false;
        bool hOk = false;
        const int width = size.size() == 3 ? size.at(0).toInt(&wOk) : 0;
        const int height = size.size() == 3 ? size.at(1).toInt(&hOk) : 0;
        const bool grey = size.size() == 3 && size.at(2) == "grey";
        const bool rgb = size.size() == 3 && size.at(2) == "rgb";
        const int pixelBytes = grey ? 1 : 4;
        if (sizeEnd < 0 || !wOk || !hOk || width <= 0 || height <= 0 || (!grey && !rgb)
            || qint64(width) * height > MaxScanPixels
            || payload.size() - sizeEnd - 1 != qint64(width) * height * pixelBytes)
            return fail(QStringLiteral("The scanning helper sent a picture that does not add up."));
        QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (image.isNull())
            return fail(QStringLiteral("There is not enough memory for the scanned picture."));
        const char *rows = payload.constData() + sizeEnd + 1;
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), rows + qint64(y) * width * pixelBytes, size_t(width) * pixelBytes);
        m.image = image;
    } else {
        return fail(QStringLiteral("The scanning helper sent a message of an unknown kind."));
    }
    *out = m;
    return true;
}

} // namespace ScanWire
