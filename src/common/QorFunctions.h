#pragma once

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Helpers shared by every part of the program. Failures throw KalvorError.

// --- Web -------------------------------------------------------------------

// The body at url, fetched past every cache. Throws "Cannot open URL <url>"
// (with the reason) when it cannot be fetched; a dead host gives up after the
// HTTP layer's time-outs.
QByteArray GetUrlText(const QString &url);

// True when the maker's web service answers at all.
bool IsInternetConnection();

struct ClientMessageDecision
{
    bool canProceed = true;
    QString message; // shown to the user when not empty, as plain text
};

// What the service's reply to the start-up message request means.
ClientMessageDecision DecideClientMessage(const QByteArray &reply);

// Asks the web service whether this version may run and whether it has a
// message for the user; showInfo receives that message (plain text). Returns
// false when the service says this version must not proceed. Fetch errors
// propagate.
bool MessageForClient(const std::function<void(const QString &)> &showInfo);

// --- Text ------------------------------------------------------------------

// text without one leading article from omitWords (compared without case),
// trimmed: "The Bank" -> "Bank".
QString GetSortName(const QString &text, const QStringList &omitWords);
// The same with the user's omit words from the settings.
QString GetSortName(const QString &text);

// The ASCII digits of text: all of them in order, or only the first run of
// consecutive ones.
QString ExtractDigits(const QString &text, bool firstRunOnly);
bool IsDigitsOnly(const QString &text); // 0-9 only, not empty
bool IsNumberText(const QString &text); // 0-9 , . only, not empty
QString IntToZeroPadded(qint64 value, int width);
// The first count characters, trimmed; count -1 trims the whole text.
QString TrimmedLeft(const QString &text, int count);
// Base64 decoded, each byte taken as one Latin-1 character.
QString Base64ToText(const QString &text);

// --- Dates and sizes -------------------------------------------------------

// The "no date" value of date fields: 31 December 1899.
QDate NoDate();
bool IsNoDate(const QDate &date);
QString DateToIsoText(const QDate &date);     // yyyy-mm-dd
QString DateToCompactText(const QDate &date); // yyyymmdd
// Reads yyyy-mm-dd (year, month and day at fixed places); NoDate() when the
// text is not a valid date.
QDate IsoTextToDate(const QString &text);

// "1.46 kb" and the like; empty beyond terabytes.
QString FormatFileSize(qint64 bytes);
qint64 FileSizeOf(const QString &path); // -1 when the file cannot be read

// --- Pictures --------------------------------------------------------------

enum class GraphicClass { None, Tiff, Jpeg, Png, Metafile, Gif, Icon };

// The picture format of a stored blob by its leading bytes (44 at least).
GraphicClass DetectGraphicClass(const QByteArray &bytes);

// Decodes a stored picture; an empty blob gives a null image. Throws
// KalvorError for unknown, unsupported (metafile) or broken data.
void LoadPictureFromBlob(const QByteArray &bytes, QImage &picture);
// The same, decoded at most maxSize large (aspect ratio kept, never enlarged),
// which is much cheaper than decoding in full and scaling afterwards.
void LoadPictureScaled(const QByteArray &bytes, const QSize &maxSize, QImage &picture);

// Reads a picture file chosen by the user (.bmp .png .gif .jpg .jpeg) as JPEG
// bytes for storing: JPEG files are kept as they are, others are converted.
// False, with jpegBytes untouched, for other extensions; throws KalvorError
// when the file cannot be read or decoded.
bool LoadImageFile(const QString &path, QByteArray &jpegBytes);

// --- Shell -----------------------------------------------------------------

enum RunShellFlag {
    RunShellHide = 1,  // kept for callers; windows are the program's own business here
    RunShellWait = 2,  // wait for the end and return the exit code
    RunShellAdmin = 4, // run through pkexec when available
};

// Starts a program with arguments, or opens a document or URL with the
// desktop's handler. Returns the exit code when waiting, otherwise 0; -1 when
// nothing could be started.
int RunShell(const QString &file, const QStringList &arguments = {}, int flags = 0);

// True when path must never be deleted: empty, the root, the home folder or a
// parent of it (after resolving links).
bool IsProtectedPath(const QString &path);
// Deletes a file or a folder tree without asking. Refuses protected paths.
// True when nothing is left at path.
bool DeleteFolderSilently(const QString &path);

bool IsLightColor(QRgb color);
bool IsLightSkin(const QString &skinName);

QString GetDocumentsFolder();

// Whether a debugger is attached to this process (it then shows its timings).
bool IsDebuggerAttached();
