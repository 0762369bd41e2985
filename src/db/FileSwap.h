#pragma once

#include <QString>

// Writing a whole new version of a file beside it and putting it in place in
// one step, so that a kill or a full disk at any moment leaves either the old
// file or the new one under the name, never a half.

// A hidden name in the target's folder, unique to this call:
// ".<name>.<token><suffix>".
QString TemporaryNameBeside(const QString &target, const QString &suffix);

// Renames `from` over `to` (atomic within one file system).
void RenameOver(const QString &from, const QString &to);

// Copies a file's bytes to a new file, flushed to the disk. A failure (a full
// disk among them) removes the partial copy and throws with a message that
// names the cause.
void CopyFileContents(const QString &from, const QString &to);

// Flushes a finished file to the disk before it is renamed into place, so
// that a power cut cannot leave the new name over unwritten pages.
void FlushToDisk(const QString &file);

// The engine holds an exclusive lock on every database file it has open.
// Holding that same lock tells us that nobody, the engine of this process
// included, has the file open, and keeps anyone from opening it while held.
class FileInUseLock
{
public:
    FileInUseLock() = default;
    ~FileInUseLock() { release(); }
    FileInUseLock(const FileInUseLock &) = delete;
    FileInUseLock &operator=(const FileInUseLock &) = delete;

    // Waits up to `timeoutMs` for the file to be free and takes the lock.
    // False when it stayed in use (or cannot be opened).
    bool acquire(const QString &file, int timeoutMs);
    // True at once when nobody has the file open; the lock is not kept.
    static bool isFree(const QString &file);
    void release();

private:
    int m_fd = -1;
};
