#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <atomic>
#include <functional>

class TSettings;

// Asking the maker's web service for a newer version, and fetching its
// installer. Nothing fetched is ever started: the installer is saved for the
// user, who decides what to do with it.
namespace UpdateCheck {

// Whether the automatic check is due: always when there is no (readable)
// last date; interval 1 when the last check was not today, 2 after more than
// 7 days, 3 after more than 30, 4 never.
bool IsCheckDue(int interval, const QString &lastCheck, const QDate &today);

// Notes today as the last check, in the settings (so that the save at exit
// keeps it) and in General.ini at once. False when the file could not be
// written.
bool RecordCheckDate(TSettings &settings, const QDate &today);

// "1.17 build 1" for 1171, "1.18" for 1180, "0.12 beta 3" for 0123,
// "11.80" for 11800; empty for other lengths.
QString VersionText(const QString &version);

// One entry of the check reply: display name, version, group, installer file
// name and, when the service gives it, the installer's SHA-256 in hex.
struct Entry
{
    bool present = false; // had at least four fields
    QString name;
    QString version;
    QString group;
    QString fileName;
    QString sha256;
};

struct Reply
{
    Entry free;    // entry 1: an upgrade within the same edition
    Entry payable; // entry 2: the next edition
};

Reply ParseReply(const QByteArray &reply);

// What the check dialog shows for a reply.
struct Verdict
{
    bool isNewer = false;   // entry 1 counts
    bool isPayable = false; // entry 2 counts
    QString latestText;     // "Latest version:" (group + " ver. " + version text), empty when unknown
    QString payableText;    // for entry 2 when it counts
};

// Entry 1 counts when usable (a version of at least four digits, a program
// version of more than three, a group that is not blank) and higher than the
// program's version; entry 2 when usable and higher than entry 1's version,
// or than the program's when entry 1 has none.
Verdict Judge(const Reply &reply, const QString &programVersion, const QString &programVersionShow);

// The trimmed reply of the latest-version path names a higher version.
bool IsNewerLatestVersion(const QByteArray &reply, const QString &programVersion);

// An installer name the service may give: a plain base name, no folder
// parts, no leading ".", no control characters.
bool IsSafeInstallerName(const QString &name);

QString LatestVersionUrl(const QString &host, const QString &applicationId, const QString &version);
QString CheckUrl(const QString &host, const QString &applicationId, const QString &version);
// The installer of a group; the group is percent-encoded.
QString ProductUrl(const QString &host, const QString &group);

// Fetches url into folder/fileName: the data goes to a temporary file that
// replaces the target only when the download is complete and, when sha256
// is given, matches it; the saved file is not executable. An error or a
// cancel throws (KalvorError / HttpError) and leaves the folder as it was.
// Returns the saved file's path.
QString DownloadInstaller(const QString &url, const QString &folder, const QString &fileName, const QString &sha256,
                          const std::function<void(qint64 received, qint64 total)> &progress, std::atomic<bool> *cancel);

} // namespace UpdateCheck
