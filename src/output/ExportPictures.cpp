/*
 * Decides file by file whether an existing file may be overwritten, names the two picture files of
 * a record, writes each file through QSaveFile, checks a typed destination folder and runs the
 * image export. RunImageExport strips sorting and child data from the request and walks the record
 * ids. For each record it fetches the front and back picture and asks the OverwritePolicy about
 * each picture that is present before writing it. One OverwritePolicy lives for the whole run, so
 * a "Yes to All" or "No to All" answer changes every later decision.
 */
#include "output/ExportPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool OverwritePolicy::shouldWrite(const QString &path)
{
    return shouldWrite(path, QFileInfo::exists(path));
}

bool OverwritePolicy::shouldWrite(const QString &path, bool exists)
{
    // A file that does not exist yet is always written, whatever the choice, and Ask is never
    // called for it.
    if (!exists)
        return true;
    switch (m_choice) {
    case ExistingFiles::Overwrite: return true;
    case ExistingFiles::Skip: return false;
    case ExistingFiles::Ask: break;
    }
    // With no ask callback, Ask acts as No for this file only, and the choice stays Ask.
    const OverwriteAnswer answer = m_ask ? m_ask(path) : OverwriteAnswer::No;
    switch (answer) {
    case OverwriteAnswer::Yes: return true;
    case OverwriteAnswer::No: return false;
    // Changing m_choice sends later files through the Overwrite or Skip branch above, so they are
    // no longer asked about.
    case OverwriteAnswer::NoToAll: m_choice = ExistingFiles::Skip; return false;
    case OverwriteAnswer::YesToAll: m_choice = ExistingFiles::Overwrite; return true;
    }
    return false;
}

QString FrontPictureName(qint64 id)
{
    return ExportAutoIndex(id) + QStringLiteral("_F.jpg");
}

QString BackPictureName(qint64 id)
{
    return ExportAutoIndex(id) + QStringLiteral("_B.jpg");
}

void WriteExportFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Open, a short write and a failed commit all throw; an uncommitted QSaveFile never replaces
    // the file at path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ExportFileError(CouldNotCreateFileMessage(QDir::toNativeSeparators(path)));
}

ExportFolder PrepareExportFolder(const QString &text)
{
    ExportFolder out;
    QString t = text.trimmed();
    if (t.isEmpty() || QDir::isRelativePath(t)) {
        // An empty or relative folder would land wherever the program runs.
        out.message = CouldNotCreateFolderMessage(t);
        return out;
    }
    // Either separator is accepted, so a native path gets no second one; e.g. "C:\out" becomes
    // "C:/out/" after the conversion below.
    if (!t.endsWith(QLatin1Char('/')) && !t.endsWith(QDir::separator()))
        t += QLatin1Char('/');
    out.path = QDir::fromNativeSeparators(t);
    QDir dir(out.path);
    // mkdir creates only the last level; a missing parent makes it fail and sets the message,
    // though path stays filled.
    if (!dir.exists() && !QDir().mkdir(out.path))
        out.message = CouldNotCreateFolderMessage(QDir::toNativeSeparators(out.path));
    return out;
}

ExportOutcome RunImageExport(FbAttachment &attachment, RecordSourceRequest request, const ImageExportOptions &options,
                             const OverwritePolicy::Ask &ask, const RecordExportControl &control, qint64 *records, qint64 *files)
{
    // Each record becomes its own files, so sorting and the keyword and child data are dropped
    // from the request.
    request.orderBy = SqlClause(); // the file's own order
    request.keywords = request.quantities = request.purchases = request.sales = false;
    RecordSource source(attachment, request);
    OverwritePolicy policy(options.existing, ask);
    const qint64 total = source.count();
    if (control.progress)
        control.progress(0, total);
    qint64 done = 0;
    qint64 written = 0;
    // Stop is checked once per record, so a stopped run keeps the files already written and leaves
    // records and files unset.
    for (int id : source.ids()) {
        if (control.stopped())
            return ExportOutcome::Stopped;
        const RecordPictures pictures = source.pictures(id, options.size);
        // Pairs each optional picture with its file name, so front and back go through the same
        // write step.
        const std::pair<const std::optional<QByteArray> *, QString> both[] = {{&pictures.front, FrontPictureName(id)},
                                                                              {&pictures.back, BackPictureName(id)}};
        for (const auto &[bytes, name] : both) {
            // A NULL picture gives no file and is not counted in written.
            if (!bytes->has_value())
                continue;
            const QString path = options.folder + name;
            if (policy.shouldWrite(path)) {
                WriteExportFile(path, **bytes);
                ++written;
            }
        }
        ++done;
        // Progress is reported every 10 records; the call after the loop reports the exact final
        // count.
        if (control.progress && done % 10 == 0)
            control.progress(done, total);
    }
    if (control.progress)
        control.progress(done, total);
    if (records)
        *records = done;
    if (files)
        *files = written;
    return ExportOutcome::Done;
}
