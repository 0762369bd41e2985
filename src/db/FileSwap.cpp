/*
 * Supplies the pieces for replacing a file by writing a complete copy beside it and renaming that
 * copy over the original, plus an advisory lock that shows whether a file is open elsewhere. A
 * caller makes a name with TemporaryNameBeside, fills it with CopyFileContents (or writes it and
 * calls FlushToDisk), and finishes with RenameOver. Keeping the temporary in the target's folder
 * keeps the rename on one file system. Failures throw KalvorError carrying the system's message.
 * FileInUseLock keeps its descriptor open for as long as the lock is held.
 */
#include "db/FileSwap.h"

#include "platform/KalvorError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

QString TemporaryNameBeside(const QString &target, const QString &suffix)
{
    const QFileInfo info(target);
    // Id128 gives 32 hex digits without braces or hyphens, and the first 12 are kept as the token.
    // The leading dot hides the file from ordinary listings on Unix-like systems.
    const QString token = QUuid::createUuid().toString(QUuid::Id128).left(12);
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + token + suffix);
}

void RenameOver(const QString &from, const QString &to)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing, so it can be turned into a
    // KalvorError that names the target. An existing target is replaced.
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), error);
    if (error)
        throw KalvorError(QStringLiteral("Cannot replace %1: %2").arg(QDir::toNativeSeparators(to), QString::fromStdString(error.message())));
}

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        // write may accept fewer bytes than asked, so the loop advances past what was written
        // until nothing is left. An interrupted call is retried.
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

void CopyFileContents(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw KalvorError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(from), systemError(errno)));
    // O_EXCL makes the call fail when the target already exists, so a leftover file is never
    // overwritten. Mode 0600 keeps the copy private until the original's permissions are applied
    // at the end.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // errno is saved first because close may change it.
        const int code = errno;
        ::close(in);
        throw KalvorError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(to), systemError(code)));
    }
    // The copy goes through a 1 MiB buffer, reused for each read.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int failure = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = errno;
            break;
        }
        if (got == 0)
            break;
        if (!writeAll(out, buffer.constData(), got)) {
            failure = errno;
            break;
        }
    }
    // The data is forced to the disk before close, so the copy is complete before anyone renames
    // it.
    if (!failure && ::fsync(out) != 0)
        failure = errno;
    // The copy gets the original's permissions, so that the file in place
    // afterwards is as readable as the one it replaces.
    struct stat st;
    if (!failure && ::fstat(in, &st) == 0)
        ::fchmod(out, st.st_mode & 07777);
    ::close(in);
    // close can report a write error found late. It counts only when nothing failed earlier.
    if (::close(out) != 0 && !failure)
        failure = errno;
    if (failure) {
        QFile::remove(to);
        throw KalvorError(QStringLiteral("Cannot copy %1 to %2: %3")
                              .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), systemError(failure)));
    }
}

void FlushToDisk(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw KalvorError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(file), systemError(errno)));
    const bool synced = ::fsync(fd) == 0;
    // Saved before close so that the fsync error is the one reported.
    const int code = errno;
    ::close(fd);
    if (!synced)
        throw KalvorError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), systemError(code)));
}

bool FileInUseLock::acquire(const QString &file, int timeoutMs)
{
    // Any lock this object already holds is dropped first, so one object holds at most one lock.
    release();
    const QByteArray name = QFile::encodeName(file);
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        // A file that cannot be opened, a missing one included, ends the wait at once without
        // retrying.
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The descriptor stays open because closing it would give up the lock.
            m_fd = fd;
            return true;
        }
        ::close(fd);
        // With a timeout of 0 the first busy answer ends the call, which isFree relies on.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

bool FileInUseLock::isFree(const QString &file)
{
    FileInUseLock lock;
    // The local lock is released by its destructor on return.
    return lock.acquire(file, 0);
}

void FileInUseLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
