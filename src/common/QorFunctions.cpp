/*
 * Gathers the program's free-standing helpers: requests to its web service, text and number tests,
 * date and size formatting, picture decoding and conversion to JPEG, starting programs or
 * documents, and guarded deletion of folders. The web helpers read the service host and the client
 * identity from Settings() and fetch through HttpClient. IsInternetConnection treats a KalvorError
 * as being offline. The picture helpers choose the image format from the leading bytes before
 * QImageReader decodes them, and throw KalvorError for unsupported or broken data.
 */
#include "common/QorFunctions.h"

#include "common/QorSettings.h"
#include "platform/KalvorError.h"
#include "platform/net/HttpClient.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

// --- Web -------------------------------------------------------------------

namespace {

QByteArray fetch(const QString &url, std::chrono::milliseconds connectTimeout,
                 std::chrono::milliseconds totalTimeout)
{
    // A fresh client is made for each call with the given timeouts. Errors from get() are not
    // caught here and reach the caller.
    HttpClient client;
    client.setConnectTimeout(connectTimeout);
    client.setTotalTimeout(totalTimeout);
    return client.get(url); // its errors already read "Cannot open URL <url>: ..."
}

QString serviceUrl(const QString &page)
{
    // Trailing slashes are cut from the configured host, so that joining it with a page starting
    // with '/' gives no double slash.
    QString host = Settings().FWebServiceHost;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host % page;
}

} // namespace

QByteArray GetUrlText(const QString &url)
{
    return fetch(url, HttpClient::DefaultConnectTimeout, HttpClient::DefaultTotalTimeout);
}

bool IsInternetConnection()
{
    // Only whether the service answers matters; a short wait keeps the
    // question cheap when the machine is offline.
    try {
        // The reply body is ignored: any answer counts as online, and a KalvorError counts as
        // offline.
        fetch(serviceUrl(QStringLiteral("/Common/IsInternetConnection.php")), 5s, 10s);
        return true;
    } catch (const KalvorError &) {
        return false;
    }
}

// In the reply, "//" stands for a line break. A reply containing CanProceed forbids proceeding
// when its last character is 0, and is then cut at the first ';'. If what remains contains Msg,
// the message is that text without its first four characters. Example: Msg=Update now;CanProceed=0
// gives canProceed false and the message "Update now".
ClientMessageDecision DecideClientMessage(const QByteArray &reply)
{
    ClientMessageDecision decision;
    QString text = QString::fromUtf8(reply);
    text.replace(QLatin1String("//"), QLatin1String("\n"));
    // A web server or proxy may append a line end; it must not hide the
    // verdict in the last character.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);

    if (text.contains(QLatin1String("CanProceed"))) {
        // Only the last character is tested, so any other ending leaves canProceed at its default.
        if (text.endsWith(QLatin1Char('0')))
            decision.canProceed = false;
        const qsizetype cut = text.indexOf(QLatin1Char(';'));
        if (cut >= 0)
            text.truncate(cut);
    }
    if (text.contains(QLatin1String("Msg")))
        decision.message = text.mid(4);
    return decision;
}

bool MessageForClient(const std::function<void(const QString &)> &showInfo)
{
    const TSettings &settings = Settings();
    // The application ID and version go into the query as p1 and p2. A failed request is not
    // caught here.
    const QString url = serviceUrl(QStringLiteral("/Common/MessageForClient.php?p1=")) % settings.FApplicationID
                        % QLatin1String("&p2=") % settings.FAppVersion;
    const ClientMessageDecision decision = DecideClientMessage(GetUrlText(url));
    // A blank message is never shown, and nothing is shown when no callback is given.
    if (!decision.message.trimmed().isEmpty() && showInfo)
        showInfo(decision.message);
    return decision.canProceed;
}

// --- Text ------------------------------------------------------------------

QString GetSortName(const QString &text, const QStringList &omitWords)
{
    // Only the first word is tested, and only when a space follows it past position 0. A single
    // word, or a text starting with a blank, is just trimmed. Example: with "the" among the omit
    // words, "The Beatles" gives "Beatles".
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space > 0) {
        const QString firstWord = text.left(space);
        if (omitWords.contains(firstWord, Qt::CaseInsensitive))
            return text.mid(space + 1).trimmed();
    }
    return text.trimmed();
}

QString GetSortName(const QString &text)
{
    return GetSortName(text, Settings().FSortOmitWord);
}

namespace {
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool consistsOf(const QString &text, QLatin1String allowed)
{
    // An empty text is neither digits-only nor a number.
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [allowed](QChar c) { return allowed.contains(c); });
}
} // namespace

// Only ASCII digits count. With firstRunOnly, the scan stops at the first non-digit after the
// first digit. Example: "ab12c34" gives "12" with firstRunOnly, and "1234" without it.
QString ExtractDigits(const QString &text, bool firstRunOnly)
{
    QString digits;
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            digits.append(c);
        else if (firstRunOnly && !digits.isEmpty())
            break;
    }
    return digits;
}

bool IsDigitsOnly(const QString &text)
{
    return consistsOf(text, QLatin1String("0123456789"));
}

bool IsNumberText(const QString &text)
{
    // Any mix of digits, commas and dots passes, so "." and "1,2.3" count as number text.
    return consistsOf(text, QLatin1String("0123456789,."));
}

QString IntToZeroPadded(qint64 value, int width)
{
    // Pads with leading zeros up to width characters and never cuts a longer number. Example: 7
    // with width 3 gives 007.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString TrimmedLeft(const QString &text, int count)
{
    // A negative count trims the whole text. Otherwise only the first count characters are kept
    // and then trimmed.
    return (count < 0 ? text : text.left(count)).trimmed();
}

QString Base64ToText(const QString &text)
{
    // The decoded bytes become one character each, read as Latin-1.
    return QString::fromLatin1(QByteArray::fromBase64(text.toLatin1()));
}

// --- Dates and sizes -------------------------------------------------------

QDate NoDate()
{
    // IsoTextToDate() returns this value for text it cannot read, and IsNoDate() tests for it.
    return QDate(1899, 12, 31);
}

bool IsNoDate(const QDate &date)
{
    return date == NoDate();
}

QString DateToIsoText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateToCompactText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QDate IsoTextToDate(const QString &text)
{
    // Fixed places rather than a format string: separators are not checked,
    // and a time after the date is ignored.
    const auto number = [&text](int from, int length) {
        const QString part = text.mid(from, length);
        // A part that is short, empty or not all digits gives -1, which makes the QDate invalid,
        // so NoDate() is returned.
        return IsDigitsOnly(part) ? part.toInt() : -1;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    return date.isValid() ? date : NoDate();
}

// The value is divided by 1024 while it is above 1000. Example: 1010 bytes gives "0.99 kb", and
// 1000 bytes gives "1000.00 bytes". A fifth division returns an empty string.
QString FormatFileSize(qint64 bytes)
{
    static const char *const units[] = {" bytes", " kb", " MB", " GB", " TB"};
    double value = double(bytes);
    int divisions = 0;
    while (value > 1000) {
        value /= 1024;
        if (++divisions > 4)
            return QString();
    }
    // QString::number ignores the user's locale on purpose: the text goes to
    // logs and files that must read the same on every machine.
    return QString::number(value, 'f', 2) % QLatin1String(units[divisions]);
}

qint64 FileSizeOf(const QString &path)
{
    QFile file(path);
    // A missing file and an unreadable one both give -1.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}

// --- Pictures --------------------------------------------------------------

GraphicClass DetectGraphicClass(const QByteArray &bytes)
{
    // The metafile test reads bytes 40 to 43, so shorter data is never classified.
    if (bytes.size() < 44)
        return GraphicClass::None;
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const auto word = [b](int at) { return quint16(b[at] | (b[at + 1] << 8)); };
    const auto dword = [&word](int at) { return quint32(word(at)) | (quint32(word(at + 2)) << 16); };

    // The tests run in order and the first match wins. The icon test looks only at one 16-bit word
    // at offset 2, so it runs last and data matching an earlier signature is never called an icon.
    if ((b[0] == 'I' && b[1] == 'I' && word(2) == 0x002A) || (b[0] == 'M' && b[1] == 'M' && b[2] == 0x00 && b[3] == 0x2A))
        return GraphicClass::Tiff;
    if (b[0] == 0xFF && b[1] == 0xD8)
        return GraphicClass::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return GraphicClass::Png;
    if ((b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A) || (dword(0) == 1 && bytes.mid(40, 4) == " EMF"))
        return GraphicClass::Metafile;
    if (bytes.startsWith("GIF"))
        return GraphicClass::Gif;
    if (word(2) == 1)
        return GraphicClass::Icon;
    return GraphicClass::None;
}

namespace {

QByteArray readerFormat(const QByteArray &bytes)
{
    // Metafiles and unrecognised data throw instead of returning a format name.
    switch (DetectGraphicClass(bytes)) {
    case GraphicClass::Tiff: return QByteArrayLiteral("tiff");
    case GraphicClass::Jpeg: return QByteArrayLiteral("jpeg");
    case GraphicClass::Png: return QByteArrayLiteral("png");
    case GraphicClass::Gif: return QByteArrayLiteral("gif");
    case GraphicClass::Icon: return QByteArrayLiteral("ico");
    case GraphicClass::Metafile:
        throw KalvorError(QStringLiteral("Windows metafile pictures are not supported"));
    case GraphicClass::None: break;
    }
    throw KalvorError(QStringLiteral("Invalid image"));
}

// Empty bytes clear the picture without error. The picture is assigned only on success, so a throw
// leaves the caller's image unchanged. An invalid maxSize, as LoadPictureFromBlob passes, turns
// scaling off.
void decodePicture(const QByteArray &bytes, const QSize &maxSize, QImage &picture)
{
    if (bytes.isEmpty()) {
        picture = QImage();
        return;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Naming the format from the leading bytes keeps QImageReader from guessing it.
    QImageReader reader(&buffer, readerFormat(bytes));
    // The orientation stored in the file is applied, so rotated photos come out upright.
    reader.setAutoTransform(true);
    if (maxSize.isValid()) {
        const QSize full = reader.size();
        // When the reader knows the size in advance, an oversized picture is decoded straight at
        // the scaled size, with the aspect ratio kept and at least 1x1. Example: 4000x3000 with a
        // maxSize of 400x400 is read as 400x300.
        if (full.isValid() && (full.width() > maxSize.width() || full.height() > maxSize.height()))
            reader.setScaledSize(full.scaled(maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage decoded = reader.read();
    if (decoded.isNull())
        throw KalvorError(QStringLiteral("Invalid image"));
    // Formats that cannot tell their size before decoding are scaled here.
    if (maxSize.isValid() && (decoded.width() > maxSize.width() || decoded.height() > maxSize.height()))
        decoded = decoded.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture = std::move(decoded);
}

} // namespace

void LoadPictureFromBlob(const QByteArray &bytes, QImage &picture)
{
    decodePicture(bytes, QSize(), picture);
}

void LoadPictureScaled(const QByteArray &bytes, const QSize &maxSize, QImage &picture)
{
    decodePicture(bytes, maxSize, picture);
}

bool LoadImageFile(const QString &path, QByteArray &jpegBytes)
{
    // The extension is compared after toUpper, so case does not matter. An unsupported extension
    // returns false without opening the file, while a file that cannot be opened or decoded
    // throws.
    const QString extension = QFileInfo(path).suffix().toUpper();
    const bool isJpeg = extension == QLatin1String("JPG") || extension == QLatin1String("JPEG");
    if (!isJpeg && extension != QLatin1String("BMP") && extension != QLatin1String("PNG") && extension != QLatin1String("GIF"))
        return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KalvorError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray content = file.readAll();

    QImage image;
    // JPEG files are stored untouched so no quality is lost; they only have
    // to prove they really are JPEG.
    if (!image.loadFromData(content, isJpeg ? "JPEG" : nullptr))
        throw KalvorError(QStringLiteral("Invalid image: %1").arg(path));
    if (isJpeg) {
        jpegBytes = content;
        return true;
    }

    // JPEG has no transparency; transparent parts would turn black.
    if (image.hasAlphaChannel()) {
        // Transparent areas are painted over white before encoding.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = std::move(opaque);
    }

    QByteArray converted;
    QBuffer buffer(&converted);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        throw KalvorError(QStringLiteral("Cannot convert %1 to JPEG").arg(path));
    // jpegBytes is assigned only after conversion succeeds, so a throw leaves it unchanged.
    jpegBytes = converted;
    return true;
}

// --- Shell -----------------------------------------------------------------

int RunShell(const QString &file, const QStringList &arguments, int flags)
{
    // An existing executable file, or a bare name found on the search path, is started as a
    // program. An existing document or folder, or a web address, goes to the desktop handler.
    // Anything else gives -1. The result is 0 when something was started or opened, the exit code
    // when waiting, and -1 on failure.
    const QUrl url(file);
    // A single-letter scheme, such as the C in C:/file, is treated as a path, not an address.
    const bool isWebAddress = !url.isRelative() && url.scheme().size() > 1; // not a "C:"-like drive
    const QFileInfo info(file);
    QString program;
    if (!isWebAddress) {
        // An existing file that is not executable leaves program empty and goes to the desktop
        // handler. A name containing '/' is never searched for on the path.
        if (info.exists())
            program = info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
        else if (!file.contains(QLatin1Char('/')))
            program = QStandardPaths::findExecutable(file);
    }

    if (program.isEmpty()) {
        // Documents, folders and addresses go to the desktop's handler.
        if (!isWebAddress && !info.exists())
            return -1;
        const QUrl target = isWebAddress ? url : QUrl::fromLocalFile(info.absoluteFilePath());
        return QDesktopServices::openUrl(target) ? 0 : -1;
    }

    QStringList programArguments = arguments;
    // With RunShellAdmin, the program runs through pkexec when pkexec is found, becoming its first
    // argument. Without pkexec, it runs without elevation.
    if (flags & RunShellAdmin) {
        const QString elevator = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (!elevator.isEmpty()) {
            programArguments.prepend(program);
            program = elevator;
        }
    }

    // Without RunShellWait, the process is detached and only its start is reported.
    if (!(flags & RunShellWait))
        return QProcess::startDetached(program, programArguments) ? 0 : -1;

    QProcess process;
    // The child's output goes to this process's own output. Both waits have no time limit.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, programArguments);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return -1;
    // A crashed process gives -1 rather than an exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

namespace {
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path resolves links but is empty for a path that does not exist. Such a path
    // falls back to its cleaned absolute form.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
} // namespace

// Blank paths, the root, the home folder and every folder containing home are protected. Example:
// with home at /home/user, both /home and /home/user are protected, but /home/user/tmp is not.
bool IsProtectedPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return true;
    const QString target = resolvedPath(path);
    if (target == QDir::rootPath())
        return true;
    // Both spellings of home: as set, and with its links resolved.
    for (const QString &home : {QDir::cleanPath(QDir::homePath()), resolvedPath(QDir::homePath())}) {
        if (home.isEmpty() || home == QDir::rootPath())
            continue;
        // The appended '/' keeps /home/us from counting as a parent of /home/user.
        if (target == home || home.startsWith(target + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Returns true when nothing is there. A symbolic link or a plain file is removed on its own, and a
// real folder is removed with everything in it.
bool DeleteFolderSilently(const QString &path)
{
    if (IsProtectedPath(path))
        return false;
    const QFileInfo info(path);
    // A dangling link does not exist, yet it is still removed below.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link goes, never what it points to.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

bool IsLightColor(QRgb color)
{
    const int high = std::max({qRed(color), qGreen(color), qBlue(color)});
    const int low = std::min({qRed(color), qGreen(color), qBlue(color)});
    // Lightness is the mean of the largest and smallest channel on a 0..1 scale. It is scaled by
    // 256, rounded, and must exceed 128. Example: pure red gives 127.5, which rounds to 128, so it
    // counts as dark.
    const double lightness = (high / 256.0 + low / 256.0) / 2.0;
    return std::lround(lightness * 256.0) > 128;
}

bool IsLightSkin(const QString &skinName)
{
    // Every name except the two black skins counts as light, unknown names included.
    return skinName != QLatin1String("Office2010Black") && skinName != QLatin1String("Office2007Black");
}

QString GetDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When the platform reports no documents folder, the home folder is used.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

bool IsDebuggerAttached()
{
    // The kernel names the tracing process, when there is one.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The field holds the tracing process's ID, or 0 when there is none. A system without this
        // status file reports false.
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong() != 0;
    }
    return false;
}
