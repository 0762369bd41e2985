/*
 * Decides whether an update check is due, records when one ran, reads the service's reply and
 * judges it against the running program's version, builds the service addresses and downloads an
 * installer. Versions are all-digit strings: isHigher compares them as numbers and VersionText
 * gives their shown form from four or five digits. ParseReply splits the reply into entries by ';'
 * and fields by '|', reading the first two entries; Judge reports whether the first is newer than
 * the program and whether the second beats it. DownloadInstaller checks the file name, fetches
 * into a temporary file in the target folder, checks size and an optional SHA-256, then renames it
 * into place.
 */
#include "web/UpdateCheck.h"

#include "common/IniFile.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "platform/net/HttpClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

using namespace std::chrono_literals;

namespace UpdateCheck {

namespace {

bool allDigits(const QString &text)
{
    // Empty text counts as not digits, so neither version comparison ever sees an empty string.
    return !text.isEmpty() && IsDigitsOnly(text);
}

// Both all digits: compared as numbers (leading zeros do not count).
bool isHigher(const QString &version, const QString &than)
{
    QString a = version, b = than;
    // Leading zeros go but one character stays, so "0000" becomes "0"; then a longer string is
    // larger and equal lengths compare character by character. Example: "0950" against "1000"
    // gives "950" against "1000", shorter, so not higher.
    while (a.size() > 1 && a.startsWith(QLatin1Char('0')))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(QLatin1Char('0')))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() > b.size();
    return a > b;
}

bool isUsable(const Entry &entry, const QString &programVersion)
{
    // A usable entry needs at least four digits, a program version of more than three digits and a
    // non-blank group.
    return entry.present && entry.version.size() >= 4 && programVersion.size() > 3 && allDigits(entry.version)
           && allDigits(programVersion) && !entry.group.trimmed().isEmpty();
}

QString shownVersion(const Entry &entry)
{
    return entry.group + QStringLiteral(" ver. ") + VersionText(entry.version);
}

QString hostWithoutSlash(QString host)
{
    // Trailing slashes are removed so each path below joins with exactly one slash.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

} // namespace

bool IsCheckDue(int interval, const QString &lastCheck, const QDate &today)
{
    // Interval 4 is never due. Intervals 2 and 3 need more than 7 or 30 days since the last check:
    // last on the 1st with interval 2 is not due on the 8th but is on the 9th; other intervals are
    // due on any day but the last one.
    if (interval == 4)
        return false;
    const QDate last = lastCheck.trimmed().isEmpty() ? QDate() : IsoTextToDate(lastCheck.trimmed());
    // An unreadable date counts as none: the check runs and writes a good one.
    if (!last.isValid() || last == NoDate())
        return true;
    switch (interval) {
    case 2: return last.addDays(7) < today;
    case 3: return last.addDays(30) < today;
    default: return last != today;
    }
}

bool RecordCheckDate(TSettings &settings, const QDate &today)
{
    // The setting in memory changes first, even when there is no file or writing it fails.
    settings.FLastCheckUpdate = today.toString(QStringLiteral("yyyy-MM-dd"));
    if (settings.FIniGeneralUserSettings.isEmpty())
        return false;
    IniFile ini(settings.FIniGeneralUserSettings);
    // An unreadable file is left alone rather than replaced by one key.
    if (!ini.load())
        return false;
    ini.setValue(QStringLiteral("Main"), QStringLiteral("CHECK_UPDATE_LAST"), settings.FLastCheckUpdate);
    ini.setInt(QStringLiteral("Main"), QStringLiteral("CHECK_UPDATE_LAST_NEW_FORMAT"), 0);
    return ini.save();
}

QString VersionText(const QString &version)
{
    QString text;
    // Example: "1234" gives "1.23 build 4", "0125" gives "0.12 beta 5", "12340" gives "12.34"; any
    // other length gives an empty string.
    if (version.size() == 4)
        text = version.left(1) + QLatin1Char('.') + version.mid(1, 2);
    else if (version.size() == 5)
        text = version.left(2) + QLatin1Char('.') + version.mid(2, 2);
    else
        return QString();
    const QChar last = version.back();
    // A final digit of zero adds nothing; otherwise a leading zero marks a beta.
    if (last != QLatin1Char('0'))
        text += (version.front() == QLatin1Char('0') ? QStringLiteral(" beta ") : QStringLiteral(" build ")) + last;
    return text;
}

Reply ParseReply(const QByteArray &reply)
{
    // An entry that is missing or has fewer than four fields stays not present; a fifth field is
    // the checksum, lowercased to match the hex digest later.
    const QStringList entries = QString::fromUtf8(reply).trimmed().split(QLatin1Char(';'));
    const auto entry = [&entries](int index) {
        Entry e;
        if (index >= entries.size())
            return e;
        const QStringList fields = entries.at(index).split(QLatin1Char('|'));
        if (fields.size() < 4)
            return e;
        e.present = true;
        e.name = fields.at(0).trimmed();
        e.version = fields.at(1).trimmed();
        e.group = fields.at(2).trimmed();
        e.fileName = fields.at(3).trimmed();
        if (fields.size() > 4)
            e.sha256 = fields.at(4).trimmed().toLower();
        return e;
    };
    return {entry(0), entry(1)};
}

Verdict Judge(const Reply &reply, const QString &programVersion, const QString &programVersionShow)
{
    Verdict v;
    // An unusable first entry leaves latestText empty; a usable one that is not newer shows the
    // program's own shown version.
    if (isUsable(reply.free, programVersion)) {
        if (isHigher(reply.free.version, programVersion)) {
            v.isNewer = true;
            v.latestText = shownVersion(reply.free);
        } else {
            v.latestText = programVersionShow;
        }
    }
    // Without a version in entry 1 the edition's own version is the one to beat.
    const QString baseline = allDigits(reply.free.version) ? reply.free.version : programVersion;
    // Example: first entry 1250, second 1300: the second counts as payable because 1300 beats
    // 1250.
    if (isUsable(reply.payable, programVersion) && isHigher(reply.payable.version, baseline)) {
        v.isPayable = true;
        v.payableText = shownVersion(reply.payable);
    }
    return v;
}

bool IsNewerLatestVersion(const QByteArray &reply, const QString &programVersion)
{
    const QString latest = QString::fromUtf8(reply).trimmed();
    // This reply is just one version, so the whole trimmed body must be digits.
    return allDigits(latest) && allDigits(programVersion) && isHigher(latest, programVersion);
}

bool IsSafeInstallerName(const QString &name)
{
    // Names that are empty, over 255 characters, hidden, hold separators, a drive colon, control
    // or format characters or ".." are refused.
    if (name.isEmpty() || name.size() > 255 || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control
            || c.category() == QChar::Other_Format)
            return false;
    }
    return !name.contains(QLatin1String(".."));
}

QString LatestVersionUrl(const QString &host, const QString &applicationId, const QString &version)
{
    return hostWithoutSlash(host) + QStringLiteral("/Common/CheckUpdate_GetLatestVersion.php?p1=")
           + QString::fromLatin1(QUrl::toPercentEncoding(applicationId)) + QStringLiteral("&p2=")
           + QString::fromLatin1(QUrl::toPercentEncoding(version));
}

QString CheckUrl(const QString &host, const QString &applicationId, const QString &version)
{
    return hostWithoutSlash(host) + QStringLiteral("/Common/CheckUpdate.php?p1=") + QString::fromLatin1(QUrl::toPercentEncoding(applicationId))
           + QStringLiteral("&p2=") + QString::fromLatin1(QUrl::toPercentEncoding(version));
}

QString ProductUrl(const QString &host, const QString &group)
{
    return hostWithoutSlash(host) + QStringLiteral("/Get/product/kalvor_") + QString::fromLatin1(QUrl::toPercentEncoding(group));
}

QString DownloadInstaller(const QString &url, const QString &folder, const QString &fileName, const QString &sha256,
                          const std::function<void(qint64, qint64)> &progress, std::atomic<bool> *cancel)
{
    // The name is checked before anything touches the disk.
    if (!IsSafeInstallerName(fileName))
        throw KalvorError(QStringLiteral("The service named the installer \"%1\", which is no plain file name; nothing was downloaded.")
                              .arg(fileName));
    const QString target = QDir(folder).filePath(fileName);
    // A hidden name of our own in the same folder: the rename at the end then
    // stays on one file system.
    QTemporaryFile partial(QDir(folder).filePath(QStringLiteral(".kalvor-download-XXXXXX")));
    // The file is created and closed only to reserve its name; it stays set to remove itself, so
    // any failure below deletes it.
    if (!partial.open())
        throw KalvorError(QStringLiteral("Cannot write in \"%1\": %2").arg(QDir::toNativeSeparators(folder), partial.errorString()));
    partial.close();

    HttpClient http;
    http.setConnectTimeout(5000ms);
    http.setTotalTimeout(0ms);
    http.setStallLimit(60s);
    http.downloadToFile(url, partial.fileName(), progress, cancel);

    QFile file(partial.fileName());
    if (!file.open(QIODevice::ReadOnly))
        throw KalvorError(QStringLiteral("Cannot read \"%1\": %2").arg(file.fileName(), file.errorString()));
    // An empty download is refused before any checksum.
    if (file.size() == 0)
        throw KalvorError(QStringLiteral("The service sent an empty installer."));
    // An empty sha256 skips the check; a given one is compared in lowercase hex.
    if (!sha256.isEmpty()) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        if (QString::fromLatin1(hash.result().toHex()) != sha256.toLower())
            throw KalvorError(QStringLiteral("The downloaded installer is not the one the service announced (its SHA-256 differs); it was deleted."));
    }
    file.close();
    // Read and write for the user, read for others: never executable.
    QFile::setPermissions(partial.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw KalvorError(QStringLiteral("Cannot save \"%1\".").arg(QDir::toNativeSeparators(target)));
    // Auto-removal is turned off only after the rename succeeded, so the finished installer stays.
    partial.setAutoRemove(false);
    return target;
}

} // namespace UpdateCheck
