/*
 * Turns records into delimited text lines and writes them as a UTF-8 file with a byte order mark
 * and CRLF line ends, or keeps them in memory as a short preview. TextExportLines holds the
 * options and drops picture columns from the main fields. Its prepare tells the request which
 * child data to fetch, and it builds a header plus, per record, one main line followed by optional
 * quantity, purchase and sale blocks. RunTextExport and TextExportPreview call prepare before they
 * construct the RecordSource, then feed each block's rows to appendRecord. The settings part packs
 * seven option digits into PARAMETERS_CHECKED and reads and writes the field lists beside them.
 */
#include "output/ExportText.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QChar DelimiterChar(ExportDelimiter delimiter)
{
    switch (delimiter) {
    case ExportDelimiter::Semicolon: return QLatin1Char(';');
    case ExportDelimiter::Comma: return QLatin1Char(',');
    case ExportDelimiter::Tab: return QLatin1Char('\t');
    case ExportDelimiter::Space: return QLatin1Char(' ');
    }
    // Reached only for a value outside the enum, which falls back to the semicolon.
    return QLatin1Char(';');
}

QChar QualifierChar(ExportQualifier qualifier)
{
    switch (qualifier) {
    case ExportQualifier::DoubleQuote: return QLatin1Char('"');
    case ExportQualifier::SingleQuote: return QLatin1Char('\'');
    case ExportQualifier::None: return QChar();
    }
    return QChar();
}

QString QuoteExportValue(const QString &value, ExportQualifier qualifier, QChar delimiter)
{
    QChar q = QualifierChar(qualifier);
    if (q.isNull()) {
        // Without a qualifier a delimiter or line break inside a value would
        // split the row, so such a value gets the double quote after all.
        if (!value.contains(delimiter) && !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'))
            && !value.contains(QLatin1Char('"')))
            return value;
        // A value holding a double quote is quoted as well, so with no qualifier a"b still comes
        // out as "a""b".
        q = QLatin1Char('"');
    }
    QString inner = value;
    // Doubling the qualifier is the only escape: with the single quote, it's becomes 'it''s'.
    inner.replace(q, QString(2, q));
    return q + inner + q;
}

TextExportLines::TextExportLines(const TextExportOptions &options, const QLocale &locale)
    : m_options(options)
    , m_locale(locale)
    , m_delimiter(DelimiterChar(options.delimiter))
{
    for (const QString &f : options.mainFields) {
        if (!IsPictureColumn(f))
            m_mainFields.append(f);
    }
}

void TextExportLines::prepare(RecordSourceRequest &request) const
{
    // Keywords are requested only when the KEYWORDS column is exported; each child set is
    // requested only when additional data is on and that set has fields.
    request.keywords = m_mainFields.contains(QLatin1String("KEYWORDS"));
    request.quantities = m_options.includeAdditional && !m_options.quantityFields.isEmpty();
    request.purchases = m_options.includeAdditional && !m_options.purchaseFields.isEmpty();
    request.sales = m_options.includeAdditional && !m_options.saleFields.isEmpty();
}

// `trailing` keeps the delimiter after the last cell; child lines use it, header and main lines
// don't. E.g. plain cells a and b with ';' give "a;b;" or "a;b".
QString TextExportLines::join(const QStringList &cells, bool trailing) const
{
    QString line;
    for (const QString &cell : cells) {
        line += QuoteExportValue(cell, m_options.qualifier, m_delimiter);
        line += m_delimiter;
    }
    if (!trailing && !line.isEmpty())
        line.chop(1);
    return line;
}

QStringList TextExportLines::headerLines() const
{
    QStringList lines;
    if (!m_options.includeFieldNames)
        return lines;
    QStringList captions;
    for (const QString &f : m_mainFields) {
        QString caption = ExportFieldCaption(ExportFieldSet::Main, f);
        // A field with no built-in caption takes its grid caption, and failing that its own name.
        if (caption.isEmpty())
            caption = m_options.gridCaptions.value(f, f);
        captions.append(caption);
    }
    lines.append(join(captions, false));
    if (!m_options.includeAdditional)
        return lines;
    // One caption line per child set that has fields, in the same quantities, purchases, sales
    // order in which appendRecord writes the blocks.
    const std::pair<ExportFieldSet, const QStringList *> children[] = {{ExportFieldSet::Quantities, &m_options.quantityFields},
                                                                       {ExportFieldSet::Purchases, &m_options.purchaseFields},
                                                                       {ExportFieldSet::Sales, &m_options.saleFields}};
    for (const auto &[set, fields] : children) {
        if (fields->isEmpty())
            continue;
        QStringList childCaptions;
        for (const QString &f : *fields) {
            const QString caption = ExportFieldCaption(set, f);
            // A child field with no caption of its own gets the caption of its set's PEO_NAME
            // field.
            childCaptions.append(caption.isEmpty() ? ExportFieldCaption(set, QStringLiteral("PEO_NAME")) : caption);
        }
        lines.append(join(childCaptions, false));
    }
    return lines;
}

void TextExportLines::appendChildren(const ChildRows &rows, int id, const QStringList &fields, const QString &title,
                                     QStringList &lines) const
{
    if (fields.isEmpty())
        return;
    const auto it = rows.byRecord.constFind(id);
    // A record with no rows in this set gets neither a title nor lines.
    if (it == rows.byRecord.constEnd() || it->isEmpty())
        return;
    const QChar q = QualifierChar(m_options.qualifier);
    // Without a qualifier the title reads e.g. "Sales:"; with one it is wrapped in the qualifier
    // and has no colon.
    lines.append(q.isNull() ? QString(title + QLatin1Char(':')) : QString(q + title + q));
    for (const QVector<QVariant> &row : *it) {
        QStringList cells;
        for (const QString &f : fields)
            cells.append(ExportChildValue(rows, row, f, m_locale));
        lines.append(join(cells, true));
    }
}

// A record can add several lines (main line plus child blocks), so callers count records, not
// lines.
void TextExportLines::appendRecord(const RecordBlock &block, int row, QStringList &lines) const
{
    QStringList cells;
    cells.reserve(m_mainFields.size());
    for (const QString &f : m_mainFields)
        cells.append(ExportRecordValue(block, row, f, m_locale));
    lines.append(join(cells, false));
    if (!m_options.includeAdditional)
        return;
    const int id = block.idOf(row);
    appendChildren(block.quantities, id, m_options.quantityFields, QStringLiteral("Quantities"), lines);
    appendChildren(block.purchases, id, m_options.purchaseFields, QStringLiteral("Purchases"), lines);
    appendChildren(block.sales, id, m_options.saleFields, QStringLiteral("Sales"), lines);
}

QStringList TextExportPreview(FbAttachment &attachment, RecordSourceRequest request, const TextExportOptions &options)
{
    const TextExportLines builder(options);
    builder.prepare(request);
    // The limit is set after prepare and caps the records read; the preview writes nothing.
    request.limit = TextPreviewRecords;
    RecordSource source(attachment, request);
    QStringList lines = builder.headerLines();
    RecordBlock block;
    while (source.nextBlock(block)) {
        for (int r = 0; r < block.rows.rows.size(); ++r)
            builder.appendRecord(block, r, lines);
    }
    return lines;
}

ExportOutcome RunTextExport(FbAttachment &attachment, RecordSourceRequest request, const TextExportOptions &options,
                            const QString &path, const RecordExportControl &control, qint64 *records)
{
    const TextExportLines builder(options);
    builder.prepare(request);
    RecordSource source(attachment, request);
    const qint64 total = source.count();
    if (control.progress)
        control.progress(0, total);
    // QSaveFile writes to a temporary file and only commit replaces path, so a stop or a failure
    // leaves any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportFileError(CouldNotCreateFileMessage(path));
    // Encodes the lines as UTF-8 with CRLF after each one, the last included; a short write
    // cancels the file before throwing, so commit never publishes a partial file.
    const auto write = [&](const QStringList &lines) {
        QByteArray bytes;
        for (const QString &line : lines) {
            bytes += line.toUtf8();
            bytes += "\r\n";
        }
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            throw ExportFileError(CouldNotCreateFileMessage(path));
        }
    };
    // The UTF-8 byte order mark goes first, ahead of any header line.
    file.write("\xEF\xBB\xBF");
    write(builder.headerLines());
    qint64 done = 0;
    RecordBlock block;
    QStringList lines;
    while (source.nextBlock(block)) {
        for (int r = 0; r < block.rows.rows.size(); ++r) {
            // Stop is checked before each record; cancelWriting drops everything written so far.
            if (control.stopped()) {
                file.cancelWriting();
                return ExportOutcome::Stopped;
            }
            builder.appendRecord(block, r, lines);
            ++done;
            // Lines are flushed in batches of about 200; a record with child blocks can push one
            // batch a little past 200.
            if (lines.size() >= 200) {
                write(lines);
                lines.clear();
            }
            // Progress is reported every 50 records; the call after commit reports the final
            // count.
            if (control.progress && done % 50 == 0)
                control.progress(done, total);
        }
    }
    // Flushes the rest, which may be empty; a stop that comes after the last record still cancels
    // the file below.
    write(lines);
    if (control.stopped()) {
        file.cancelWriting();
        return ExportOutcome::Stopped;
    }
    if (!file.commit())
        throw ExportFileError(CouldNotCreateFileMessage(path));
    if (control.progress)
        control.progress(done, total);
    if (records)
        *records = done;
    return ExportOutcome::Done;
}

TextDestination CheckTextDestination(const QString &text)
{
    TextDestination out;
    const QString t = text.trimmed();
    // ".txt" alone would name a file with an empty base name.
    if (t.isEmpty() || t == QLatin1String(".txt")) {
        out.message = CouldNotCreateFileMessage(text);
        return out;
    }
    // E.g. "C:/out/list" becomes "C:/out/list.txt"; the check is case-sensitive, so "list.TXT"
    // gets a second ".txt".
    out.path = t.endsWith(QLatin1String(".txt")) ? t : QString(t + QStringLiteral(".txt"));
    // A bare or relative name would land wherever the program was started.
    if (QDir::isRelativePath(out.path) || QFileInfo(out.path).fileName().isEmpty())
        out.message = CouldNotCreateFileMessage(out.path);
    return out;
}

// Returns the 1-based option digit from parametersChecked, or the default digit when the character
// is missing, is not a digit or is out of range. Positions 1 to 5 allow 1 up to 3, 3, 2, 4 and 3;
// positions 6 and 7 allow 0 or 1. E.g. "1151100" gives 1 at position 3, because 5 is above 2. A
// position outside 1 to 7 gives 0.
int TextExportSettings::digit(int position) const
{
    static const QString defaults = QStringLiteral("1111100");
    if (position < 1 || position > 7)
        return 0;
    const QChar c = position <= parametersChecked.size() ? parametersChecked[position - 1] : QChar();
    const int limits[] = {3, 3, 2, 4, 3, 1, 1};
    const int lowest = position >= 6 ? 0 : 1;
    if (c.isDigit() && c.digitValue() >= lowest && c.digitValue() <= limits[position - 1])
        return c.digitValue();
    return defaults[position - 1].digitValue();
}

void TextExportSettings::setDigits(int records, int fields, int sort, int delimiter, int qualifier, bool fieldNames, bool additional)
{
    // The digits go in the order digit reads them: records, fields, sort, delimiter, qualifier,
    // field names, additional data.
    parametersChecked = QString::number(records) + QString::number(fields) + QString::number(sort) + QString::number(delimiter) +
                        QString::number(qualifier) + (fieldNames ? QLatin1Char('1') : QLatin1Char('0')) +
                        (additional ? QLatin1Char('1') : QLatin1Char('0'));
}

TextExportSettings ReadTextExportSettings(const IniFile &ini, const QString &section)
{
    TextExportSettings s;
    s.destination = ini.value(section, QStringLiteral("DESTINATION_FILE"));
    s.parametersChecked = ini.value(section, QStringLiteral("PARAMETERS_CHECKED"), QStringLiteral("1111100"));
    // Each field list is read from comma text and checked against the test of its own field set;
    // the sort list goes through CleanSortEntries.
    s.fieldsExport = CleanFieldList(FromCommaText(ini.value(section, QStringLiteral("FIELDS_EXPORT"))), IsExportMainField);
    s.fieldsQuantities = CleanFieldList(FromCommaText(ini.value(section, QStringLiteral("FIELDS_EXPORT_QUANTITIES"))),
                                        [](const QString &f) { return IsExportChildField(ExportFieldSet::Quantities, f); });
    s.fieldsPurchases = CleanFieldList(FromCommaText(ini.value(section, QStringLiteral("FIELDS_EXPORT_PURCHASES"))),
                                       [](const QString &f) { return IsExportChildField(ExportFieldSet::Purchases, f); });
    s.fieldsSales = CleanFieldList(FromCommaText(ini.value(section, QStringLiteral("FIELDS_EXPORT_SALES"))),
                                   [](const QString &f) { return IsExportChildField(ExportFieldSet::Sales, f); });
    s.fieldsSort = CleanSortEntries(FromCommaText(ini.value(section, QStringLiteral("FIELDS_SORT"))));
    return s;
}

void WriteTextExportSettings(IniFile &ini, const QString &section, const TextExportSettings &s)
{
    // A list is saved only where it applies: main fields when digit 2 is 3, child lists when digit
    // 7 is also 1, the sort list when digit 3 is 2; otherwise the key is written empty.
    const bool customFields = s.digit(2) == 3;
    const bool additional = customFields && s.digit(7) == 1;
    ini.setValue(section, QStringLiteral("DESTINATION_FILE"), s.destination);
    ini.setValue(section, QStringLiteral("PARAMETERS_CHECKED"), s.parametersChecked);
    ini.setValue(section, QStringLiteral("FIELDS_EXPORT"), customFields ? ToCommaText(s.fieldsExport) : QString());
    ini.setValue(section, QStringLiteral("FIELDS_EXPORT_QUANTITIES"), additional ? ToCommaText(s.fieldsQuantities) : QString());
    ini.setValue(section, QStringLiteral("FIELDS_EXPORT_PURCHASES"), additional ? ToCommaText(s.fieldsPurchases) : QString());
    ini.setValue(section, QStringLiteral("FIELDS_EXPORT_SALES"), additional ? ToCommaText(s.fieldsSales) : QString());
    ini.setValue(section, QStringLiteral("FIELDS_SORT"), s.digit(3) == 2 ? ToCommaText(s.fieldsSort) : QString());
}
