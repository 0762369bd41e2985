#include "platform/firebird/FbEnvironment.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FbEnvironment {

void prepareIn(const QString &lockFolder, const QString &tempFolder)
{
    QDir().mkpath(lockFolder);
    QDir().mkpath(tempFolder);
    QFile::setPermissions(lockFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockFolder));
    qputenv("FIREBIRD_TMP", QFile::encodeName(tempFolder));
}

void keepEngineFilesFromChildren()
{
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return;
    const int own = dirfd(fds);
    while (const dirent *entry = readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= STDERR_FILENO || fd == own)
            continue;
        const int flags = fcntl(int(fd), F_GETFD);
        if (flags < 0 || (flags & FD_CLOEXEC))
            continue;
        struct stat info;
        if (fstat(int(fd), &info) == 0 && S_ISREG(info.st_mode))
            fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(fds);
}

void prepare()
{
    // The engine's restore asks for the next volume on the console when a
    // backup file is cut short, and waits for an answer there. Nobody can
    // answer from a desktop program, so that wait must end at once.
    std::freopen("/dev/null", "r", stdin);

    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK") && qEnvironmentVariableIsSet("FIREBIRD_TMP"))
        return;
    // The lock folder is per user, not per process: two copies of the program
    // must see each other's locks so that one file is never opened twice.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    const QString root = base + QStringLiteral("/kalvor-firebird");
    QDir().mkpath(root);
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString lock = qEnvironmentVariableIsSet("FIREBIRD_LOCK") ? qEnvironmentVariable("FIREBIRD_LOCK") : root + QStringLiteral("/lock");
    const QString temp = qEnvironmentVariableIsSet("FIREBIRD_TMP") ? qEnvironmentVariable("FIREBIRD_TMP") : root + QStringLiteral("/tmp");
    prepareIn(lock, temp);
}

void shutdown(unsigned timeoutMs)
{
    Firebird::IStatus *status = master()->getStatus();
    Firebird::CheckStatusWrapper check(status);
    Firebird::IProvider *dispatcher = master()->getDispatcher();
    dispatcher->shutdown(&check, timeoutMs, fb_shutrsn_app_stopped);
    dispatcher->release();
    status->dispose();
}

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

} // namespace FbEnvironment
