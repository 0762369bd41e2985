#pragma once

#include "output/ExportCommon.h"
#include "output/ExportFields.h"

#include <QStringList>

class FbAttachment;
class IniFile;

// The text export: records as delimited lines a spreadsheet opens, each
// optionally followed by its quantity, purchase and sale rows.

enum class ExportDelimiter { Semicolon = 1, Comma = 2, Tab = 3, Space = 4 };
enum class ExportQualifier { DoubleQuote = 1, SingleQuote = 2, None = 3 };

QChar DelimiterChar(ExportDelimiter delimiter);
// The qualifier's character; a null QChar for None.
QChar QualifierChar(ExportQualifier qualifier);

// A caption or value as written. With a qualifier it is enclosed and each
// qualifier character inside doubled. Without one a value that holds the
// delimiter, a line break or a double quote is still put in double quotes
// (inner ones doubled), so the line keeps its cells. A value beginning with
// "=", "+", "-" or "@" is written as it is: a spreadsheet may take it for a
// formula.
QString QuoteExportValue(const QString &value, ExportQualifier qualifier, QChar delimiter);

struct TextExportOptions
{
    ExportDelimiter delimiter = ExportDelimiter::Semicolon;
    ExportQualifier qualifier = ExportQualifier::DoubleQuote;
    bool includeFieldNames = true;
    bool includeAdditional = false;
    QStringList mainFields;
    QStringList quantityFields;
    QStringList purchaseFields;
    QStringList saleFields;
    // Captions of main fields the field set lacks (the page's own columns):
    // such a column gets this caption, else its name, so captions and values
    // stay aligned.
    QHash<QString, QString> gridCaptions;
};

// Builds the lines of a text export.
class TextExportLines
{
public:
    explicit TextExportLines(const TextExportOptions &options, const QLocale &locale = QLocale());
    // The caption lines (none without "Include Field Names").
    QStringList headerLines() const;
    // The record's main line, then, with the additional tables, each kind's
    // title line and its rows.
    void appendRecord(const RecordBlock &block, int row, QStringList &lines) const;
    // What the record source must read for these options.
    void prepare(RecordSourceRequest &request) const;

private:
    QString join(const QStringList &cells, bool trailing) const;
    void appendChildren(const ChildRows &rows, int id, const QStringList &fields, const QString &title, QStringList &lines) const;

    TextExportOptions m_options;
    QStringList m_mainFields; // picture columns left out
    QLocale m_locale;
    QChar m_delimiter;
};

// The first 15 records as the file would hold them.
inline constexpr int TextPreviewRecords = 15;
QStringList TextExportPreview(FbAttachment &attachment, RecordSourceRequest request, const TextExportOptions &options);

// Writes the file under a temporary name that replaces `path` only when
// everything was written: a Stop or a failure leaves an earlier file whole.
// UTF-8 with a byte order mark, CR LF line ends. Throws ExportFileError when
// the file cannot be written, FbError for the engine.
ExportOutcome RunTextExport(FbAttachment &attachment, RecordSourceRequest request, const TextExportOptions &options,
                            const QString &path, const RecordExportControl &control, qint64 *records = nullptr);

// -- Destination ----------------------------------------------------------
struct TextDestination
{
    QString path;    // the file to write (".txt" appended when missing)
    QString message; // the message to show when the text cannot be used
    bool ok() const { return message.isEmpty(); }
};
// Blank, ".txt" alone and a name without a folder (a relative path) are
// refused; ".txt" is appended unless the text ends with it (case-sensitive).
TextDestination CheckTextDestination(const QString &text);

// -- Saved settings (ExportTXT.ini) ---------------------------------------
struct TextExportSettings
{
    QString destination;
    QString parametersChecked = QStringLiteral("1111100");
    QStringList fieldsExport;
    QStringList fieldsQuantities;
    QStringList fieldsPurchases;
    QStringList fieldsSales;
    QStringList fieldsSort;

    // The digit at a position (1..7), or the default's when missing or bad.
    int digit(int position) const;
    void setDigits(int records, int fields, int sort, int delimiter, int qualifier, bool fieldNames, bool additional);
};
TextExportSettings ReadTextExportSettings(const IniFile &ini, const QString &section);
void WriteTextExportSettings(IniFile &ini, const QString &section, const TextExportSettings &settings);
