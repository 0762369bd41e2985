#pragma once

#include "output/ExportPictures.h"
#include "output/ExportText.h"

class IniFile;

// The HTML export: one page of tables, each record a cell with its front and
// back picture and a cell with its field values, N records side by side; the
// pictures go to the folder "Images" beside the page.

struct HtmlExportOptions
{
    QString folder;                          // ends with '/'
    QString indexFileName = QStringLiteral("index.html");
    QStringList fields;
    ExportQualifier qualifier = ExportQualifier::None;
    bool includeFieldNames = true;
    bool includeEmptyFields = false;
    int columnCount = 2; // 1..9
    ExistingFiles existing = ExistingFiles::Overwrite; // Overwrite or Skip
    PictureSize pictures = PictureSize::Small;
    QHash<QString, QString> gridCaptions; // as in TextExportOptions
};

// The records of one table: at most this many.
inline constexpr int HtmlRecordsPerTable = 1000;

// True for a name that is a file in the destination folder itself.
bool IsPlainFileName(const QString &name);

// Builds the page's pieces.
class HtmlExportPieces
{
public:
    explicit HtmlExportPieces(const HtmlExportOptions &options, const QLocale &locale = QLocale());
    // What goes before the first table.
    QString head() const;
    // The piece of the record at `indexInTable` (0-based) of a table of
    // `tableSize` records. `front`/`back`: whether the picture file exists.
    QString recordPiece(const RecordBlock &block, int row, int indexInTable, int tableSize, bool front, bool back) const;
    QStringList fieldLines(const RecordBlock &block, int row) const;

private:
    QString quote(const QString &text) const;

    HtmlExportOptions m_options;
    QLocale m_locale;
};

// Writes the page (under a temporary name renamed over the old page when
// complete) and the pictures. Throws ExportFileError or FbError.
ExportOutcome RunHtmlExport(FbAttachment &attachment, RecordSourceRequest request, const HtmlExportOptions &options,
                            const RecordExportControl &control, qint64 *records = nullptr);

// -- Saved settings (ExportHTML.ini) --------------------------------------
struct HtmlExportSettings
{
    QString destinationPath;
    QString indexFileName = QStringLiteral("index.html");
    int columnCount = 2;
    QString parametersChecked = QStringLiteral("1111110");
    QStringList fieldsExport;
    QStringList fieldsSort;

    int digit(int position) const;
    void setDigits(int records, int fields, int sort, int existing, int qualifier, bool fieldNames, bool emptyFields);
};
HtmlExportSettings ReadHtmlExportSettings(const IniFile &ini, const QString &section);
void WriteHtmlExportSettings(IniFile &ini, const QString &section, const HtmlExportSettings &settings);
