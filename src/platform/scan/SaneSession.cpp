/*
 * Wraps the SANE C library to list scanners, describe a device's options and scan one page into a
 * QImage. The constructor starts the library and keeps any failure in m_startError, which every
 * later call checks first; the destructor exits the library only if the start succeeded. Each call
 * opens the device by name, applies settings through setMode and setOption, and closes the device
 * with a scope guard on every return. scan reads frames in chunks under size limits and converts
 * them with ScanFrameToImage, merging three single-colour frames when a device sends them
 * separately.
 */
#include "platform/scan/SaneSession.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QScopeGuard>
#include <QVector>

#include <cstring>

namespace {

QString text(SANE_String_Const s)
{
    // Null C strings from the library become null QStrings.
    return s ? QString::fromUtf8(s) : QString();
}

QString statusText(SANE_Status status)
{
    return text(sane_strstatus(status));
}

// The option of the device with this SANE name, or -1.
int optionIndex(SANE_Handle h, const char *name)
{
    // Option 0 holds the number of options, so names are compared exactly over 1..count-1. Each
    // call searches again from the start.
    SANE_Int count = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (d && d->name && std::strcmp(d->name, name) == 0)
            return i;
    }
    return -1;
}

// Sets an option if the device has it and lets it be set; numbers are
// brought into the device's range or to its nearest allowed value.
bool setOption(SANE_Handle h, const QString &name, const QVariant &value)
{
    const QByteArray key = name.toUtf8();
    const int i = optionIndex(h, key.constData());
    if (i < 0)
        return false;
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
    if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    // Starts as an error, so any path that never sets it reports failure.
    SANE_Status status = SANE_STATUS_INVAL;
    switch (d->type) {
    case SANE_TYPE_BOOL: {
        SANE_Bool b = value.toBool() ? SANE_TRUE : SANE_FALSE;
        status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, &b, nullptr);
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        const bool fixed = d->type == SANE_TYPE_FIXED;
        // Fixed options are stored in SANE's fixed-point form, while integer options are rounded,
        // so 300.4 becomes 300.
        const auto toWord = [fixed](double v) { return fixed ? SANE_Word(SANE_FIX(v)) : SANE_Word(qRound(v)); };
        const auto fromWord = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
        double v = value.toDouble();
        // The value is clamped to the device's range: with 50..1200, a request for 2400 gives
        // 1200.
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range)
            v = qBound(fromWord(d->constraint.range->min), v, fromWord(d->constraint.range->max));
        // word_list[0] holds the count and the values follow at 1..count. The nearest value wins,
        // and on a tie the earlier one stays, since only a strictly closer value replaces it. For
        // example, with 75, 150, 300 and 600, a request for 200 gives 150 (50 away against 100).
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list && d->constraint.word_list[0] > 0) {
            double best = fromWord(d->constraint.word_list[1]);
            for (int k = 1; k <= d->constraint.word_list[0]; ++k) {
                const double candidate = fromWord(d->constraint.word_list[k]);
                if (qAbs(candidate - v) < qAbs(best - v))
                    best = candidate;
            }
            v = best;
        }
        // A list option (several words) takes the value in every place.
        QVector<SANE_Word> words(qMax<int>(1, d->size / int(sizeof(SANE_Word))), toWord(v));
        status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, words.data(), nullptr);
        break;
    }
    case SANE_TYPE_STRING: {
        QByteArray s = value.toString().toUtf8();
        // Matching ignores case, and the last match in the list wins. A value not in the list
        // leaves the option unset and returns false.
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
            // The device's own spelling of the value.
            bool found = false;
            for (const SANE_String_Const *e = d->constraint.string_list; *e; ++e) {
                if (QString::fromUtf8(*e).compare(value.toString(), Qt::CaseInsensitive) == 0) {
                    s = QByteArray(*e);
                    found = true;
                }
            }
            if (!found)
                return false;
        }
        // The buffer is at least the option's declared size and always has room for the
        // terminating zero, with zeros as padding.
        QByteArray buffer(qMax(d->size, SANE_Int(s.size() + 1)), '\0');
        std::memcpy(buffer.data(), s.constData(), size_t(s.size()));
        status = sane_control_option(h, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
        break;
    }
    default:
        return false;
    }
    return status == SANE_STATUS_GOOD;
}

// The first of the modes the device offers.
bool setMode(SANE_Handle h, ScanSettings::Colour colour)
{
    // Tries mode names in order and stops at the first the device accepts. A failed bit-depth call
    // does not fail the mode.
    switch (colour) {
    case ScanSettings::Colour::BlackAndWhite:
        // "Binary" is tried as another name for line art when the standard name is refused.
        if (setOption(h, QStringLiteral(SANE_NAME_SCAN_MODE), QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART))
            || setOption(h, QStringLiteral(SANE_NAME_SCAN_MODE), QStringLiteral("Binary")))
            return true;
        // Devices without a line-art mode scan grey of depth 1.
        if (setOption(h, QStringLiteral(SANE_NAME_SCAN_MODE), QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY))) {
            setOption(h, QStringLiteral(SANE_NAME_BIT_DEPTH), 1);
            return true;
        }
        return false;
    case ScanSettings::Colour::Grey:
        if (setOption(h, QStringLiteral(SANE_NAME_SCAN_MODE), QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY))
            || setOption(h, QStringLiteral(SANE_NAME_SCAN_MODE), QStringLiteral("Grayscale"))) {
            setOption(h, QStringLiteral(SANE_NAME_BIT_DEPTH), 8);
            return true;
        }
        return false;
    case ScanSettings::Colour::Colour:
        if (setOption(h, QStringLiteral(SANE_NAME_SCAN_MODE), QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR))) {
            setOption(h, QStringLiteral(SANE_NAME_BIT_DEPTH), 8);
            return true;
        }
        return false;
    }
    return false;
}

void applySettings(SANE_Handle h, const ScanSettings &settings)
{
    // Mode comes first, then resolution, then the caller's own options, so an explicit option can
    // override the depth or resolution set before it. Failures are ignored, and an option the
    // device lacks keeps the device's value.
    setMode(h, settings.colour);
    setOption(h, QStringLiteral(SANE_NAME_SCAN_RESOLUTION), settings.dpi);
    for (const auto &[name, value] : settings.options)
        setOption(h, name, value);
}

QString unitText(SANE_Unit unit)
{
    switch (unit) {
    case SANE_UNIT_PIXEL:
        return QStringLiteral("pixel");
    case SANE_UNIT_BIT:
        return QStringLiteral("bit");
    case SANE_UNIT_MM:
        return QStringLiteral("mm");
    case SANE_UNIT_DPI:
        return QStringLiteral("dpi");
    case SANE_UNIT_PERCENT:
        return QStringLiteral("%");
    case SANE_UNIT_MICROSECOND:
        return QStringLiteral("\u00b5s");
    case SANE_UNIT_NONE:
        break;
    }
    return QString();
}

// Copies the descriptor's texts, flags, type and constraint into a ScanOption. It then reads the
// current value when the option is active, is not a button and has a size. Group entries return
// with an empty name and nothing more read.
ScanOption describe(SANE_Handle h, int index, const SANE_Option_Descriptor &d)
{
    ScanOption o;
    o.name = text(d.name);
    o.title = text(d.title);
    o.description = text(d.desc);
    o.unit = unitText(d.unit);
    o.active = SANE_OPTION_IS_ACTIVE(d.cap);
    o.settable = SANE_OPTION_IS_SETTABLE(d.cap);
    o.advanced = (d.cap & SANE_CAP_ADVANCED) != 0;
    const bool fixed = d.type == SANE_TYPE_FIXED;
    const auto number = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    switch (d.type) {
    case SANE_TYPE_BOOL:
        o.type = ScanOption::Type::Bool;
        break;
    case SANE_TYPE_INT:
        o.type = ScanOption::Type::Int;
        break;
    case SANE_TYPE_FIXED:
        o.type = ScanOption::Type::Fixed;
        break;
    case SANE_TYPE_STRING:
        o.type = ScanOption::Type::String;
        break;
    case SANE_TYPE_BUTTON:
        o.type = ScanOption::Type::Button;
        break;
    case SANE_TYPE_GROUP:
        o.type = ScanOption::Type::Group;
        o.name.clear();
        return o;
    }
    const bool isNumber = o.type == ScanOption::Type::Int || o.type == ScanOption::Type::Fixed;
    if (isNumber || o.type == ScanOption::Type::Bool)
        o.count = qMax<int>(1, d.size / int(sizeof(SANE_Word)));
    if (isNumber && d.constraint_type == SANE_CONSTRAINT_RANGE && d.constraint.range) {
        o.constraint = ScanOption::Constraint::Range;
        o.min = number(d.constraint.range->min);
        o.max = number(d.constraint.range->max);
        o.step = number(d.constraint.range->quant);
        // min and max are put in order and the step made non-negative, whatever the device gave.
        if (o.min > o.max)
            std::swap(o.min, o.max);
        o.step = qAbs(o.step);
    } else if (isNumber && d.constraint_type == SANE_CONSTRAINT_WORD_LIST && d.constraint.word_list) {
        o.constraint = ScanOption::Constraint::WordList;
        for (int k = 1; k <= d.constraint.word_list[0]; ++k)
            o.words.append(number(d.constraint.word_list[k]));
    } else if (o.type == ScanOption::Type::String && d.constraint_type == SANE_CONSTRAINT_STRING_LIST && d.constraint.string_list) {
        o.constraint = ScanOption::Constraint::StringList;
        for (const SANE_String_Const *e = d.constraint.string_list; *e; ++e)
            o.strings.append(text(*e));
    }
    if (!o.active || o.type == ScanOption::Type::Button || d.size <= 0)
        return o;
    // One byte beyond the option's size keeps a string zero-terminated even when the device fills
    // every byte.
    QByteArray buffer(d.size + 1, '\0');
    if (sane_control_option(h, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
        return o;
    SANE_Word first = 0;
    // For options of several words, only the first word becomes the value.
    if (o.type != ScanOption::Type::String)
        std::memcpy(&first, buffer.constData(), sizeof first);
    switch (o.type) {
    case ScanOption::Type::Bool:
        o.value = first != SANE_FALSE;
        break;
    case ScanOption::Type::Int:
        o.value = int(first);
        break;
    case ScanOption::Type::Fixed:
        o.value = SANE_UNFIX(first);
        break;
    case ScanOption::Type::String:
        o.value = QString::fromUtf8(buffer.constData());
        break;
    default:
        break;
    }
    return o;
}

} // namespace

// Returns a null image for non-positive sizes or a buffer shorter than bytesPerLine * lines. Grey
// frames of depth 1 or 16 are unpacked, and any other grey depth is read as one byte per pixel.
// RGB is read only at 8 or 16 bits; any other format or depth gives a null image.
QImage ScanFrameToImage(const QByteArray &bytes, int format, int depth, int pixelsPerLine, int bytesPerLine, int lines)
{
    if (pixelsPerLine <= 0 || bytesPerLine <= 0 || lines <= 0 || bytes.size() < qint64(bytesPerLine) * lines)
        return QImage();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const auto sample16 = [](const uchar *p) {
        quint16 v;
        std::memcpy(&v, p, 2); // the machine's own byte order
        // A 16-bit sample keeps its high byte, so 51400 becomes 200.
        return uchar(v >> 8);
    };
    if (format == SANE_FRAME_GRAY) {
        QImage image(pixelsPerLine, lines, QImage::Format_Grayscale8);
        for (int y = 0; y < lines; ++y) {
            const uchar *in = data + qint64(y) * bytesPerLine;
            uchar *out = image.scanLine(y);
            for (int x = 0; x < pixelsPerLine; ++x) {
                // Depth 1 packs 8 pixels into each byte, most significant bit first: pixel 10 is
                // bit 0x20 of byte 1.
                if (depth == 1)
                    out[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0 : 255; // a set bit is black
                else if (depth == 16)
                    out[x] = sample16(in + 2 * x);
                else
                    out[x] = in[x];
            }
        }
        return image;
    }
    if (format == SANE_FRAME_RGB && (depth == 8 || depth == 16)) {
        QImage image(pixelsPerLine, lines, QImage::Format_RGB32);
        const int step = depth == 16 ? 2 : 1;
        for (int y = 0; y < lines; ++y) {
            const uchar *in = data + qint64(y) * bytesPerLine;
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < pixelsPerLine; ++x) {
                // Each pixel has three samples of step bytes, so at 16 bits pixel x starts at byte
                // 6x.
                const uchar *p = in + 3 * step * x;
                out[x] = step == 2 ? qRgb(sample16(p), sample16(p + 2), sample16(p + 4)) : qRgb(p[0], p[1], p[2]);
            }
        }
        return image;
    }
    return QImage();
}

SaneSession::SaneSession()
{
    SANE_Int version = 0;
    // A failed start is kept as text; the object stays usable, but every method then reports that
    // error.
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD)
        m_startError = statusText(status);
}

SaneSession::~SaneSession()
{
    // sane_exit is paired only with a successful sane_init.
    if (m_startError.isEmpty())
        sane_exit();
}

QList<ScanDevice> SaneSession::listDevices(QString *error) const
{
    QList<ScanDevice> devices;
    if (!m_startError.isEmpty()) {
        if (error)
            *error = m_startError;
        return devices;
    }
    const SANE_Device **list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones. A failing status still lets
    // whatever list came back be returned, with *error set.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD && error)
        *error = statusText(status);
    for (int i = 0; list && list[i]; ++i)
        devices.append({text(list[i]->name), text(list[i]->vendor), text(list[i]->model), text(list[i]->type)});
    return devices;
}

QList<ScanOption> SaneSession::listOptions(const QString &device, const ScanSettings *applied, QString *error) const
{
    QList<ScanOption> options;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return options;
    };
    if (!m_startError.isEmpty())
        return fail(m_startError);
    SANE_Handle h = nullptr;
    const QByteArray name = device.toUtf8();
    const SANE_Status status = sane_open(name.constData(), &h);
    if (status != SANE_STATUS_GOOD)
        return fail(statusText(status));
    // Closes the device on every return, including the failures below.
    const auto closeDevice = qScopeGuard([&h] { sane_close(h); });
    // Settings are applied first so that the descriptions show the device after them, as active
    // flags and ranges can depend on other options.
    if (applied)
        applySettings(h, *applied);
    SANE_Int count = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return fail(QStringLiteral("The device does not tell its settings."));
    for (int i = 1; i < count; ++i) {
        if (const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i))
            options.append(describe(h, i, *d));
    }
    return options;
}

SaneSession::Outcome SaneSession::scan(const ScanSettings &settings, const std::function<bool()> &stopRequested,
                                       const std::function<void(int)> &progress) const
{
    // stopRequested is polled before each frame and each read. progress receives a percentage, or
    // -1 when the frame's length is unknown.
    Outcome outcome;
    if (!m_startError.isEmpty()) {
        outcome.error = m_startError;
        return outcome;
    }
    const auto fail = [&outcome](const QString &message) {
        outcome.error = message;
        return outcome;
    };
    const auto stop = [&outcome] {
        outcome.stopped = true;
        return outcome;
    };
    SANE_Handle h = nullptr;
    const QByteArray device = settings.device.toUtf8();
    SANE_Status status = sane_open(device.constData(), &h);
    if (status != SANE_STATUS_GOOD)
        return fail(statusText(status));
    // Cancels and then closes on every exit, ending any scan still in progress.
    const auto closeDevice = qScopeGuard([&h] {
        sane_cancel(h);
        sane_close(h);
    });
    applySettings(h, settings);

    // One frame, or three (red, green, blue) from devices that scan a colour
    // at a time.
    QImage image;
    QByteArray channels[3];
    int width = 0;
    int height = 0;
    for (;;) {
        if (stopRequested())
            return stop();
        status = sane_start(h);
        if (status != SANE_STATUS_GOOD)
            return fail(statusText(status));
        SANE_Parameters p{};
        status = sane_get_parameters(h, &p);
        if (status != SANE_STATUS_GOOD)
            return fail(statusText(status));
        // A frame with an unknown number of lines counts as one line here; the byte cap further
        // down still bounds its data.
        if (qint64(p.pixels_per_line) * qMax(p.lines, 1) > MaxScanPixels)
            return fail(QStringLiteral("The scan would be too large (%1 x %2 pixels). Choose a lower resolution or a smaller area.")
                     .arg(p.pixels_per_line)
                     .arg(p.lines));
        // -1 when the device does not announce the number of lines.
        const qint64 expected = p.lines > 0 ? qint64(p.bytes_per_line) * p.lines : -1;
        QByteArray bytes;
        if (expected > 0)
            bytes.reserve(expected);
        QByteArray chunk(64 * 1024, '\0');
        // -2 is a value percent never takes, so the first read always reports progress.
        int lastPercent = -2;
        for (;;) {
            if (stopRequested())
                return stop();
            SANE_Int length = 0;
            status = sane_read(h, reinterpret_cast<SANE_Byte *>(chunk.data()), SANE_Int(chunk.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            // A read error that follows a stop request counts as a stop, not a failure.
            if (status != SANE_STATUS_GOOD)
                return stopRequested() ? stop() : fail(statusText(status));
            bytes.append(chunk.constData(), length);
            // One line of slack is allowed beyond the announced size.
            if (expected > 0 && bytes.size() > expected + p.bytes_per_line)
                return fail(QStringLiteral("The scanner sent more than it announced."));
            // Caps the data at 6 bytes for each allowed pixel, the size of a 16-bit RGB pixel.
            if (qint64(bytes.size()) > MaxScanPixels * 6)
                return fail(QStringLiteral("The scan is too large."));
            const int percent = expected > 0 ? int(bytes.size() * 100 / expected) : -1;
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(percent);
            }
        }
        // Only whole lines count, so a partial last line is dropped: 1000 bytes per line and
        // 2,500,500 bytes give 2500 lines.
        const int lines = p.bytes_per_line > 0 ? int(bytes.size() / p.bytes_per_line) : 0;
        width = p.pixels_per_line;
        // Across several frames the height is that of the shortest frame.
        height = height == 0 ? lines : qMin(height, lines);
        if (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) {
            image = ScanFrameToImage(bytes, p.format, p.depth, p.pixels_per_line, p.bytes_per_line, lines);
        } else if (p.format >= SANE_FRAME_RED && p.format <= SANE_FRAME_BLUE) {
            // A single-colour frame is converted as grey. Its rows are then packed to exactly
            // width bytes, dropping QImage's row padding, and stored under its colour.
            const QImage grey = ScanFrameToImage(bytes, SANE_FRAME_GRAY, p.depth, p.pixels_per_line, p.bytes_per_line, lines);
            QByteArray plane;
            for (int y = 0; y < grey.height(); ++y)
                plane.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
            channels[p.format - SANE_FRAME_RED] = plane;
        }
        if (p.last_frame)
            break;
    }
    // Planes are merged only when all three hold at least width * height bytes.
    const auto planeComplete = [&](const QByteArray &plane) { return width > 0 && height > 0 && plane.size() >= qint64(width) * height; };
    if (image.isNull() && planeComplete(channels[0]) && planeComplete(channels[1]) && planeComplete(channels[2])) {
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const qint64 at = qint64(y) * width + x;
                out[x] = qRgb(uchar(channels[0][at]), uchar(channels[1][at]), uchar(channels[2][at]));
            }
        }
    }
    // Covers unknown formats, unsupported depths and incomplete colour planes alike.
    if (image.isNull())
        return fail(QStringLiteral("The scanner sent a picture of a kind that cannot be read."));
    outcome.image = image;
    return outcome;
}
