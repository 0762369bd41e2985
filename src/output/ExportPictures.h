#pragma once

#include "output/ExportCommon.h"

#include <QByteArray>
#include <QString>

#include <functional>

// What happens to a picture file that already exists.
enum class ExistingFiles { Overwrite = 1, Skip = 2, Ask = 3 };
// The answers to "already exists, do you want to overwrite it?".
enum class OverwriteAnswer { Yes, No, NoToAll, YesToAll };

// Decides file by file whether to write, asking where the choice says so.
// "No to All" turns the choice into Skip and "Yes to All" into Overwrite for
// the rest of the run.
class OverwritePolicy
{
public:
    using Ask = std::function<OverwriteAnswer(const QString &path)>;
    OverwritePolicy(ExistingFiles choice, Ask ask = {})
        : m_choice(choice)
        , m_ask(std::move(ask))
    {
    }
    bool shouldWrite(const QString &path, bool exists);
    bool shouldWrite(const QString &path);
    ExistingFiles choice() const { return m_choice; }

private:
    ExistingFiles m_choice;
    Ask m_ask;
};

// The picture file names of a record in a folder (ending with a separator).
QString FrontPictureName(qint64 id);
QString BackPictureName(qint64 id);

// Writes the bytes under a temporary name renamed over `path`; throws
// ExportFileError with the file's message when that fails.
void WriteExportFile(const QString &path, const QByteArray &bytes);

// A destination folder typed by the user, made ready: an empty or relative
// text is refused, a separator is appended, and a missing last level is
// created. The message is empty on success.
struct ExportFolder
{
    QString path; // ends with '/'
    QString message;
    bool ok() const { return message.isEmpty(); }
};
ExportFolder PrepareExportFolder(const QString &text);

// -- Image export ---------------------------------------------------------
struct ImageExportOptions
{
    QString folder; // ends with '/'
    PictureSize size = PictureSize::Small;
    ExistingFiles existing = ExistingFiles::Overwrite;
};

// Writes each record's stored front and back picture (small or large) as
// <auto index>_F.jpg and _B.jpg; a NULL picture gives no file. The records
// come in the file's own order.
ExportOutcome RunImageExport(FbAttachment &attachment, RecordSourceRequest request, const ImageExportOptions &options,
                             const OverwritePolicy::Ask &ask, const RecordExportControl &control, qint64 *records = nullptr,
                             qint64 *files = nullptr);
