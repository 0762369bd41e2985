/*
 * Writes the HTML export, one page of record tables plus an Images folder beside it, and reads and
 * writes that export's settings. RunHtmlExport reads records block by block from a RecordSource,
 * writes each record's pictures into Images and asks HtmlExportPieces for each record's markup. It
 * streams that markup into a QSaveFile, so the page replaces an older one only when every record
 * was written. The settings keep the dialog's choices as a string of seven digits that
 * HtmlExportSettings::digit checks, falling back to defaults.
 */
#include "output/ExportHtml.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool IsPlainFileName(const QString &name)
{
    // A plain name has no path separators, is neither "." nor "..", and has no leading or trailing
    // blanks, so folder + name names a file directly inside the export folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && name.trimmed() == name;
}

HtmlExportPieces::HtmlExportPieces(const HtmlExportOptions &options, const QLocale &locale)
    : m_options(options)
    , m_locale(locale)
{
    // A column count outside 1..9 is clamped, so 0 gives one column and 12 gives nine.
    m_options.columnCount = qBound(1, options.columnCount, 9);
}

QString HtmlExportPieces::head() const
{
    return QStringLiteral("<meta charset=\"utf-8\">\r\n");
}

QString HtmlExportPieces::quote(const QString &text) const
{
    // With no qualifier the text is only HTML-escaped. Otherwise qualifiers inside it are doubled,
    // the text is wrapped in them, and the whole is escaped: with " as qualifier, 5" wide becomes
    // &quot;5&quot;&quot; wide&quot;.
    const QChar q = QualifierChar(m_options.qualifier);
    if (q.isNull())
        return text.toHtmlEscaped();
    QString inner = text;
    inner.replace(q, QString(2, q));
    return QString(q + inner + q).toHtmlEscaped();
}

QStringList HtmlExportPieces::fieldLines(const RecordBlock &block, int row) const
{
    QStringList lines;
    for (const QString &f : m_options.fields) {
        if (f.isEmpty() || IsPictureColumn(f))
            continue;
        const QString value = ExportRecordValue(block, row, f, m_locale);
        const bool keywords = f == QLatin1String("KEYWORDS");
        // Blank values are left out unless empty fields are wanted; blank keywords still leave an
        // indented empty line.
        if (!m_options.includeEmptyFields && value.trimmed().isEmpty()) {
            if (keywords)
                lines.append(QStringLiteral("    "));
            continue;
        }
        QString line = QStringLiteral("    ");
        if (m_options.includeFieldNames) {
            QString caption = ExportFieldCaption(ExportFieldSet::Main, f);
            // Falls back to the page's grid caption, and then to the column name itself.
            if (caption.isEmpty())
                caption = m_options.gridCaptions.value(f, f);
            line += quote(caption) + QStringLiteral(": ");
        }
        line += quote(value) + QStringLiteral("<br>");
        lines.append(line);
    }
    return lines;
}

QString HtmlExportPieces::recordPiece(const RecordBlock &block, int row, int indexInTable, int tableSize, bool front,
                                      bool back) const
{
    const int n = m_options.columnCount;
    const qint64 id = block.idOf(row);
    QStringList lines;
    if (indexInTable == 0)
        lines.append(QStringLiteral("<table border=\"0\">"));
    // Every n-th record opens a row: with three columns, records 0, 3 and 6 start rows, and
    // records 2, 5 and 8 get the extra closing line below.
    if (indexInTable % n == 0)
        lines.append(QStringLiteral("<tr>"));
    const bool small = m_options.pictures == PictureSize::Small;
    lines.append(small ? QStringLiteral("  <td valign=\"top\" width=\"100\">") : QStringLiteral("  <td valign=\"top\" width=\"150\">"));
    const QString width = small ? QStringLiteral("150") : QStringLiteral("200");
    // Relative sources, so the folder can be moved or published as it is.
    if (front)
        lines.append(QStringLiteral("    <img src=\"Images/") + FrontPictureName(id) + QStringLiteral("\" width=\"") + width +
                     QStringLiteral("\" loading=\"lazy\">"));
    if (back)
        lines.append(QStringLiteral("    <img src=\"Images/") + BackPictureName(id) + QStringLiteral("\" width=\"") + width +
                     QStringLiteral("\" loading=\"lazy\">"));
    // Closes the picture cell on its last line, which is the cell's opening line itself when the
    // record has neither picture.
    lines.last() += QStringLiteral("</td>");
    const QStringList fields = fieldLines(block, row);
    if (!m_options.fields.isEmpty()) {
        lines.append(QStringLiteral("  <td valign=\"top\" width=\"300\">"));
        lines += fields;
    }
    if (indexInTable % n == n - 1)
        lines.append(QStringLiteral("</td>"));
    if (indexInTable == tableSize - 1)
        lines.append(QStringLiteral("</table>"));
    QString piece;
    for (const QString &line : lines)
        piece += line + QStringLiteral("\r\n");
    return piece;
}

ExportOutcome RunHtmlExport(FbAttachment &attachment, RecordSourceRequest request, const HtmlExportOptions &options,
                            const RecordExportControl &control, qint64 *records)
{
    // The name is checked before any folder or file is made; a rejected name fails with the same
    // message as an unwritable file.
    if (!IsPlainFileName(options.indexFileName))
        throw ExportFileError(CouldNotCreateFileMessage(options.indexFileName));
    const HtmlExportPieces pieces(options);
    // Keywords are read only when they are exported; quantity, purchase and sale rows are never
    // read here.
    request.keywords = options.fields.contains(QLatin1String("KEYWORDS"));
    request.quantities = request.purchases = request.sales = false;
    RecordSource source(attachment, request);
    const qint64 total = source.count();
    if (control.progress)
        control.progress(0, total);

    // The folder is joined without a separator, so it must already end in one; mkdir creates only
    // the last level, Images.
    const QString page = options.folder + options.indexFileName;
    const QString images = options.folder + QStringLiteral("Images/");
    if (!QDir(images).exists() && !QDir().mkdir(images))
        throw ExportFileError(CouldNotCreateFolderMessage(QDir::toNativeSeparators(images)));
    // QSaveFile writes to a temporary file: cancelWriting leaves any earlier page in place, and
    // only commit replaces it.
    QSaveFile file(page);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportFileError(CouldNotCreateFileMessage(QDir::toNativeSeparators(page)));
    const auto write = [&](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            throw ExportFileError(CouldNotCreateFileMessage(QDir::toNativeSeparators(page)));
        }
    };
    write(pieces.head());
    // Any choice other than Skip is turned into Overwrite.
    OverwritePolicy policy(options.existing == ExistingFiles::Skip ? ExistingFiles::Skip : ExistingFiles::Overwrite);
    qint64 done = 0;
    RecordBlock block;
    while (source.nextBlock(block)) {
        for (int r = 0; r < block.rows.rows.size(); ++r) {
            // Stop is checked before each record; a stopped run leaves no new page, though
            // pictures already written stay in Images.
            if (control.stopped()) {
                file.cancelWriting();
                return ExportOutcome::Stopped;
            }
            const int id = block.idOf(r);
            const RecordPictures pictures = source.pictures(id, options.pictures);
            bool has[2] = {false, false};
            const std::pair<const std::optional<QByteArray> *, QString> both[] = {{&pictures.front, FrontPictureName(id)},
                                                                                  {&pictures.back, BackPictureName(id)}};
            for (int k = 0; k < 2; ++k) {
                const auto &[bytes, name] = both[k];
                if (!bytes->has_value() || (*bytes)->isEmpty())
                    continue; // no file and no <img> for a missing picture
                const QString path = images + name;
                if (policy.shouldWrite(path))
                    WriteExportFile(path, **bytes);
                // Set even when the policy skipped an existing file, so the <img> still points at
                // the picture already there.
                has[k] = true;
            }
            // Records are grouped into tables of HtmlRecordsPerTable. The last table's size is
            // what remains of total after the full tables, so that table's final record closes it.
            const int indexInTable = int(done % HtmlRecordsPerTable);
            const int tableSize = int(qMin<qint64>(HtmlRecordsPerTable, total - (done - indexInTable)));
            write(pieces.recordPiece(block, r, indexInTable, tableSize, has[0], has[1]) + QStringLiteral("\r\n"));
            ++done;
            if (control.progress && done % 10 == 0)
                control.progress(done, total);
        }
    }
    if (control.stopped()) {
        file.cancelWriting();
        return ExportOutcome::Stopped;
    }
    if (!file.commit())
        throw ExportFileError(CouldNotCreateFileMessage(QDir::toNativeSeparators(page)));
    if (control.progress)
        control.progress(done, total);
    if (records)
        *records = done;
    return ExportOutcome::Done;
}

int HtmlExportSettings::digit(int position) const
{
    static const QString defaults = QStringLiteral("1111110");
    if (position < 1 || position > 7)
        return 0;
    // A missing or out-of-range character falls back to the default digit. Positions 1 to 5 take 1
    // up to their limit; 6 and 7 take 0 or 1. Example: "2300x" gives digit(2) 3, digit(3) 1 since
    // 0 is below its lowest, digit(5) 1 and digit(7) 0.
    const QChar c = position <= parametersChecked.size() ? parametersChecked[position - 1] : QChar();
    const int limits[] = {3, 3, 2, 2, 3, 1, 1};
    const int lowest = position >= 6 ? 0 : 1;
    if (c.isDigit() && c.digitValue() >= lowest && c.digitValue() <= limits[position - 1])
        return c.digitValue();
    return defaults[position - 1].digitValue();
}

void HtmlExportSettings::setDigits(int records, int fields, int sort, int existing, int qualifier, bool fieldNames, bool emptyFields)
{
    parametersChecked = QString::number(records) + QString::number(fields) + QString::number(sort) + QString::number(existing) +
                        QString::number(qualifier) + (fieldNames ? QLatin1Char('1') : QLatin1Char('0')) +
                        (emptyFields ? QLatin1Char('1') : QLatin1Char('0'));
}

HtmlExportSettings ReadHtmlExportSettings(const IniFile &ini, const QString &section)
{
    HtmlExportSettings s;
    s.destinationPath = ini.value(section, QStringLiteral("DESTINATION_PATH")).trimmed();
    s.indexFileName = ini.value(section, QStringLiteral("INDEX_FILENAME"), QStringLiteral("index.html")).trimmed();
    // An empty name, "." or "..", or one holding a path separator falls back to index.html.
    if (!IsPlainFileName(s.indexFileName))
        s.indexFileName = QStringLiteral("index.html");
    s.columnCount = qBound(1, ini.intValue(section, QStringLiteral("COLUMN_COUNT"), 2), 9);
    s.parametersChecked = ini.value(section, QStringLiteral("PARAMETERS_CHECKED"), QStringLiteral("1111110"));
    // Stored lists get the same cleaning as dialog input, so unknown or repeated columns in an
    // edited file are dropped.
    s.fieldsExport = CleanFieldList(FromCommaText(ini.value(section, QStringLiteral("FIELDS_EXPORT"))), IsExportMainField);
    s.fieldsSort = CleanSortEntries(FromCommaText(ini.value(section, QStringLiteral("FIELDS_SORT"))));
    return s;
}

void WriteHtmlExportSettings(IniFile &ini, const QString &section, const HtmlExportSettings &s)
{
    ini.setValue(section, QStringLiteral("DESTINATION_PATH"), s.destinationPath.trimmed());
    ini.setValue(section, QStringLiteral("INDEX_FILENAME"), s.indexFileName.trimmed());
    ini.setInt(section, QStringLiteral("COLUMN_COUNT"), s.columnCount);
    ini.setValue(section, QStringLiteral("PARAMETERS_CHECKED"), s.parametersChecked);
    // The field list is stored only when the second digit is 3, and the sort list only when the
    // third is 2; otherwise an empty value is written over any stored list.
    ini.setValue(section, QStringLiteral("FIELDS_EXPORT"), s.digit(2) == 3 ? ToCommaText(s.fieldsExport) : QString());
    ini.setValue(section, QStringLiteral("FIELDS_SORT"), s.digit(3) == 2 ? ToCommaText(s.fieldsSort) : QString());
}
