/*
 * Packs named files of one folder into a zip archive with libzip and reports progress in whole
 * percent. Files are only registered as sources in the loop; libzip reads and compresses them at
 * zip_close, and this is where the progress and cancel callbacks run, sharing one PackState on the
 * stack. Failures throw KalvorError, and a cancel throws ColnectCancelled.
 */
#include "output/ColnectArchive.h"

#include <QDir>
#include <QFile>

#include <zip.h>

namespace {

// Handed to both callbacks as their user data; last starts at -1 so that 0 is reported too.
struct PackState
{
    const std::function<void(int)> *percent = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    int last = -1;
};

// A done fraction of 0.427 gives 42; each percent is reported once, and only when a callback was
// given.
void onProgress(zip_t *, double done, void *userData)
{
    auto *state = static_cast<PackState *>(userData);
    const int now = qBound(0, int(done * 100.0), 100);
    if (now != state->last && *state->percent) {
        state->last = now;
        (*state->percent)(now);
    }
}

// A nonzero return stops zip_close; without a flag the pack is never cancelled.
int onCancel(zip_t *, void *userData)
{
    auto *state = static_cast<PackState *>(userData);
    return state->cancel && state->cancel->load() ? 1 : 0;
}

QString zipErrorText(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

} // namespace

void PackColnectArchive(const QString &folder, const QStringList &names, const QString &archivePath,
                        const std::function<void(int)> &percent, const std::atomic<bool> *cancel)
{
    int error = 0;
    // Truncate: libzip writes the whole archive to a temporary file and only
    // renames it over the path at zip_close, so a file there stays whole
    // until the new one is complete.
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw KalvorError(QStringLiteral("Could not create file: '%1'\n%2").arg(archivePath, reason));
    }
    const QDir dir(folder);
    const QString archiveFile = QFileInfo(archivePath).absoluteFilePath();
    for (const QString &name : names) {
        const QString path = dir.absoluteFilePath(name);
        if (path == archiveFile)
            continue; // an archive never holds itself
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
        if (!source) {
            const QString reason = zipErrorText(archive);
            zip_discard(archive);
            throw KalvorError(QStringLiteral("Could not pack '%1': %2").arg(name, reason));
        }
        // A name already in the archive is replaced rather than added twice.
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) < 0) {
            // A source that zip_file_add refused still belongs to the caller and is freed here;
            // once added, it belongs to the archive.
            if (index < 0)
                zip_source_free(source);
            const QString reason = zipErrorText(archive);
            zip_discard(archive);
            throw KalvorError(QStringLiteral("Could not pack '%1': %2").arg(name, reason));
        }
    }
    PackState state;
    state.percent = &percent;
    state.cancel = cancel;
    // Registered only now, after every file is added, because zip_close does the work; the report
    // step is 1 percent.
    zip_register_progress_callback_with_state(archive, 0.01, onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(archive, onCancel, nullptr, &state);
    if (zip_close(archive) < 0) {
        // The libzip code and the flag are both checked, so a cancel seen either way counts as a
        // cancel.
        const bool cancelled = zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_CANCELLED || (cancel && cancel->load());
        const QString reason = zipErrorText(archive);
        zip_discard(archive);
        if (cancelled)
            throw ColnectCancelled();
        throw KalvorError(QStringLiteral("Could not create file: '%1'\n%2").arg(archivePath, reason));
    }
    // Makes the last report 100 even when no callback reached it, as with an empty names list.
    if (percent && state.last != 100)
        percent(100);
}
