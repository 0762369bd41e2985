/*
 * Builds the settings passed to the scanning helper and the messages it streams back, and reads
 * that stream again on the other side. Every message is a kind word, a space, the payload length
 * in bytes, a newline, then the payload: compact JSON for device and option lists, a decimal
 * number for progress, UTF-8 text for a failure, and a size line followed by raw rows for a
 * picture. Reader gathers bytes through feed and hands out whole messages through next. On the
 * first header or payload that does not add up, it keeps the reason, clears its buffer and ignores
 * later input.
 */
#include "platform/scan/ScanWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstring>

// Vendor and model are joined and trimmed, so an empty vendor with model "X" gives "X (name)";
// when both are empty the bare name is used.
QString ScanDevice::label() const
{
    const QString what = QStringList{vendor, model}.join(QLatin1Char(' ')).trimmed();
    return what.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(what, name);
}

// Every earlier entry of the same name is removed before appending, so a name appears at most
// once, at the place of its latest choice: choosing a again in [a, b] gives [b, a].
void ChooseScanOption(QList<QPair<QString, QVariant>> &chosen, const QString &name, const QVariant &value)
{
    chosen.removeIf([&name](const QPair<QString, QVariant> &c) { return c.first == name; });
    chosen.append({name, value});
}

namespace ScanWire {

namespace {

// A header line is short; a longer one means the stream is not ours.
constexpr int MaxHeaderLength = 64;
// The largest picture allowed, with room for its size line.
constexpr qint64 MaxPayload = MaxScanPixels * 4 + 64;

// The length counts payload bytes, so a stopped message, with no payload, is exactly "stopped
// 0\n".
QByteArray message(const char *kind, const QByteArray &payload)
{
    return QByteArray(kind) + ' ' + QByteArray::number(payload.size()) + '\n' + payload;
}

// EncodeSettings and DecodeSettings both go through this mapping, so the names written and the
// names accepted stay the same.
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

// Indexed by enum value: the order of these names must follow the order of the ScanOption::Type
// and ScanOption::Constraint enumerators, or options would change type on the way through.
const char *const TypeNames[] = {"bool", "int", "fixed", "string", "button", "group"};
const char *const ConstraintNames[] = {"none", "range", "words", "strings"};

// A linear search that turns the matching index into the enum. On no match, including an empty or
// missing name, *out is left as it was.
template<typename E, size_t N>
bool fromName(const QString &name, const char *const (&names)[N], E *out)
{
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) {
            *out = E(i);
            return true;
        }
    }
    return false;
}

// The range, words and strings are written only for their own constraint. The value is written
// only when it holds something.
QJsonObject optionToJson(const ScanOption &o)
{
    QJsonObject j{{QStringLiteral("name"), o.name},
                  {QStringLiteral("title"), o.title},
                  {QStringLiteral("description"), o.description},
                  {QStringLiteral("type"), QLatin1String(TypeNames[int(o.type)])},
                  {QStringLiteral("unit"), o.unit},
                  {QStringLiteral("constraint"), QLatin1String(ConstraintNames[int(o.constraint)])},
                  {QStringLiteral("count"), o.count},
                  {QStringLiteral("active"), o.active},
                  {QStringLiteral("settable"), o.settable},
                  {QStringLiteral("advanced"), o.advanced}};
    if (o.constraint == ScanOption::Constraint::Range)
        j.insert(QStringLiteral("range"), QJsonArray{o.min, o.max, o.step});
    if (o.constraint == ScanOption::Constraint::WordList) {
        QJsonArray words;
        for (double w : o.words)
            words.append(w);
        j.insert(QStringLiteral("words"), words);
    }
    if (o.constraint == ScanOption::Constraint::StringList)
        j.insert(QStringLiteral("strings"), QJsonArray::fromStringList(o.strings));
    if (o.value.isValid())
        j.insert(QStringLiteral("value"), QJsonValue::fromVariant(o.value));
    return j;
}

// False for anything a driver could not have described.
bool optionFromJson(const QJsonValue &v, ScanOption *out)
{
    // The four texts may be absent, but when present they must be strings. A missing type or
    // constraint reads as an empty name, which matches nothing and rejects the option.
    if (!v.isObject())
        return false;
    const QJsonObject j = v.toObject();
    ScanOption o;
    for (const char *key : {"name", "title", "description", "unit"}) {
        if (j.contains(QLatin1String(key)) && !j.value(QLatin1String(key)).isString())
            return false;
    }
    o.name = j.value(QStringLiteral("name")).toString();
    o.title = j.value(QStringLiteral("title")).toString();
    o.description = j.value(QStringLiteral("description")).toString();
    o.unit = j.value(QStringLiteral("unit")).toString();
    if (!fromName(j.value(QStringLiteral("type")).toString(), TypeNames, &o.type)
        || !fromName(j.value(QStringLiteral("constraint")).toString(), ConstraintNames, &o.constraint))
        return false;
    // Only a group may have an empty name.
    if (o.name.isEmpty() && o.type != ScanOption::Type::Group)
        return false;
    // The count must be a JSON number from 0 to 65536; a missing count is read as -1 and rejected.
    const QJsonValue count = j.value(QStringLiteral("count"));
    o.count = count.toInt(-1);
    if (!count.isDouble() || o.count < 0 || o.count > 65536)
        return false;
    // Unlike the texts, all three flags must be present as booleans.
    for (const char *key : {"active", "settable", "advanced"}) {
        if (!j.value(QLatin1String(key)).isBool())
            return false;
    }
    o.active = j.value(QStringLiteral("active")).toBool();
    o.settable = j.value(QStringLiteral("settable")).toBool();
    o.advanced = j.value(QStringLiteral("advanced")).toBool();
    // Ranges and word lists are accepted only for Int and Fixed options, string lists only for
    // String options.
    const bool number = o.type == ScanOption::Type::Int || o.type == ScanOption::Type::Fixed;
    switch (o.constraint) {
    case ScanOption::Constraint::None:
        break;
    case ScanOption::Constraint::Range: {
        const QJsonArray r = j.value(QStringLiteral("range")).toArray();
        if (!number || r.size() != 3 || !r[0].isDouble() || !r[1].isDouble() || !r[2].isDouble())
            return false;
        o.min = r[0].toDouble();
        o.max = r[1].toDouble();
        o.step = r[2].toDouble();
        // A step of 0 is kept, since it means any value in the range; a reversed range or a
        // negative step is not.
        if (o.min > o.max || o.step < 0)
            return false;
        break;
    }
    case ScanOption::Constraint::WordList:
        if (!number || !j.value(QStringLiteral("words")).isArray())
            return false;
        for (const QJsonValue &w : j.value(QStringLiteral("words")).toArray()) {
            if (!w.isDouble())
                return false;
            o.words.append(w.toDouble());
        }
        break;
    case ScanOption::Constraint::StringList:
        if (o.type != ScanOption::Type::String || !j.value(QStringLiteral("strings")).isArray())
            return false;
        for (const QJsonValue &s : j.value(QStringLiteral("strings")).toArray()) {
            if (!s.isString())
                return false;
            o.strings.append(s.toString());
        }
        break;
    }
    // The value may be absent. When present it must suit the type, so a Button or Group option
    // that carries any value is rejected as a whole.
    const QJsonValue value = j.value(QStringLiteral("value"));
    if (!value.isUndefined()) {
        const bool fits = (o.type == ScanOption::Type::Bool && value.isBool()) || (number && value.isDouble())
                          || (o.type == ScanOption::Type::String && value.isString());
        if (!fits)
            return false;
        if (o.type == ScanOption::Type::Int)
            o.value = value.toInt();
        else if (o.type == ScanOption::Type::Fixed)
            o.value = value.toDouble();
        else
            o.value = value.toVariant();
    }
    *out = o;
    return true;
}

} // namespace

// Each device option goes as a two-element array inside an array rather than as an object key.
// This keeps the order set by ChooseScanOption, in which the helper must apply them.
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

// The error is written only when one was asked for, and *settings is touched only on success.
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
    // A missing or non-numeric dpi reads as 0 and is rejected with the other non-positive values.
    s.dpi = o.value(QStringLiteral("dpi")).toInt(0);
    if (s.dpi <= 0)
        return bad(QStringLiteral("The resolution must be a positive number."));
    // An entry that is not a two-element array with a text name is skipped rather than failing the
    // whole settings.
    for (const QJsonValue &v : o.value(QStringLiteral("options")).toArray()) {
        const QJsonArray pair = v.toArray();
        if (pair.size() == 2 && pair.at(0).isString())
            s.options.append({pair.at(0).toString(), pair.at(1).toVariant()});
    }
    *settings = s;
    return true;
}

// The error key is always present, empty when listing worked.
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

QByteArray OptionsMessage(const QList<ScanOption> &options, const QString &error)
{
    QJsonArray list;
    for (const ScanOption &o : options)
        list.append(optionToJson(o));
    const QJsonObject o{{QStringLiteral("options"), list}, {QStringLiteral("error"), error}};
    return message("options", QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The reader clamps this to -1..100, so 150 arrives as 100.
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

// Only Grayscale8 is kept as it is; every other format, a one-bit scan among them, is converted to
// RGB32 and sent at 4 bytes a pixel. A 10 by 2 grey page is sent as "10 2 grey\n" followed by 20
// bytes.
QByteArray ImageMessage(const QImage &image)
{
    const QImage::Format format = image.format() == QImage::Format_Grayscale8 ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    const QImage picture = image.convertToFormat(format);
    QByteArray payload = QByteArray::number(picture.width()) + ' ' + QByteArray::number(picture.height()) + ' '
                         + (format == QImage::Format_Grayscale8 ? "grey" : "rgb") + '\n';
    // Only the pixel bytes of each row are copied, leaving out the padding QImage may add at the
    // end of a scan line.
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

// Returns false both while a message is still incomplete and after a failure; the stored error
// tells the two apart.
bool Reader::next(Message *out)
{
    if (broken())
        return false;
    const auto fail = [this](const QString &why) {
        m_error = why;
        m_buffer.clear();
        return false;
    };
    // Without a newline the buffer may only grow to MaxHeaderLength; past that it cannot hold a
    // header.
    const qsizetype end = m_buffer.indexOf('\n');
    if (end < 0) {
        if (m_buffer.size() > MaxHeaderLength)
            return fail(QStringLiteral("The scanning helper sent something that is not a message."));
        return false;
    }
    const QList<QByteArray> header = m_buffer.left(end).split(' ');
    bool ok = false;
    // The header must be exactly two words with a length from 0 to MaxPayload, as in "progress
    // 2\n42".
    const qint64 length = header.size() == 2 ? header.at(1).toLongLong(&ok) : -1;
    if (!ok || length < 0 || length > MaxPayload)
        return fail(QStringLiteral("The scanning helper sent something that is not a message."));
    // Nothing is consumed yet, so the next call parses the same header again once more bytes have
    // come.
    if (m_buffer.size() < end + 1 + length)
        return false;
    const QByteArray kind = header.at(0);
    const QByteArray payload = m_buffer.mid(end + 1, length);
    // The message is taken out before it is decoded, so the following call starts at the next
    // header.
    m_buffer.remove(0, end + 1 + length);

    Message m;
    if (kind == "devices") {
        m.kind = Message::Kind::Devices;
        // Devices are read leniently: a payload that is not a JSON object gives an empty list and
        // no error text, whereas options below are checked field by field.
        const QJsonObject o = QJsonDocument::fromJson(payload).object();
        for (const QJsonValue &v : o.value(QStringLiteral("devices")).toArray()) {
            const QJsonObject d = v.toObject();
            m.devices.append({d.value(QStringLiteral("name")).toString(), d.value(QStringLiteral("vendor")).toString(),
                              d.value(QStringLiteral("model")).toString(), d.value(QStringLiteral("type")).toString()});
        }
        m.text = o.value(QStringLiteral("error")).toString();
    } else if (kind == "options") {
        m.kind = Message::Kind::Options;
        const QJsonDocument doc = QJsonDocument::fromJson(payload);
        const QJsonObject o = doc.object();
        if (!doc.isObject() || !o.value(QStringLiteral("options")).isArray() || !o.value(QStringLiteral("error")).isString())
            return fail(QStringLiteral("The scanning helper sent device settings that cannot be read."));
        for (const QJsonValue &v : o.value(QStringLiteral("options")).toArray()) {
            ScanOption option;
            if (!optionFromJson(v, &option))
                return fail(QStringLiteral("The scanning helper sent a device setting that does not add up."));
            m.options.append(option);
        }
        m.text = o.value(QStringLiteral("error")).toString();
    } else if (kind == "progress") {
        m.kind = Message::Kind::Progress;
        // A payload that is not a number fails the stream even though the clamped value was
        // already stored.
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
        // Without a newline in the payload, sizeEnd is -1 and the size line is read as empty,
        // which yields one word rather than three and fails below.
        const qsizetype sizeEnd = payload.indexOf('\n');
        const QList<QByteArray> size = payload.left(qMax<qsizetype>(sizeEnd, 0)).split(' ');
        bool wOk = false;
        bool hOk = false;
        const int width = size.size() == 3 ? size.at(0).toInt(&wOk) : 0;
        const int height = size.size() == 3 ? size.at(1).toInt(&hOk) : 0;
        const bool grey = size.size() == 3 && size.at(2) == "grey";
        const bool rgb = size.size() == 3 && size.at(2) == "rgb";
        const int pixelBytes = grey ? 1 : 4;
        // The pixel count is checked against MaxScanPixels before the byte count is worked out in
        // 64 bits, and the rows must fill the rest exactly: a 100 by 50 rgb picture needs 20000
        // bytes after the size line.
        if (sizeEnd < 0 || !wOk || !hOk || width <= 0 || height <= 0 || (!grey && !rgb)
            || qint64(width) * height > MaxScanPixels
            || payload.size() - sizeEnd - 1 != qint64(width) * height * pixelBytes)
            return fail(QStringLiteral("The scanning helper sent a picture that does not add up."));
        QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        // QImage gives a null image when it cannot allocate the pixels.
        if (image.isNull())
            return fail(QStringLiteral("There is not enough memory for the scanned picture."));
        const char *rows = payload.constData() + sizeEnd + 1;
        // Copied row by row because the rows of the QImage may be padded while the sent rows are
        // not.
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), rows + qint64(y) * width * pixelBytes, size_t(width) * pixelBytes);
        m.image = image;
    } else {
        // An unknown kind breaks the whole stream rather than being skipped, since the reader
        // cannot tell whether the messages after it are still trustworthy.
        return fail(QStringLiteral("The scanning helper sent a message of an unknown kind."));
    }
    *out = m;
    return true;
}

} // namespace ScanWire
