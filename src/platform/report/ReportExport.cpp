/*
 * Writes a laid-out report to files in any of the fourteen formats listed in ReportExportFormats.
 * ExportReport clamps the asked page range, then sends painted formats (PDF and images) down a
 * path that lays out and paints each page, and sends every other format through BuildReportGrid,
 * which flattens the pages' text items into rows and columns for a serializer. Most writers put
 * their output under a temporary name from StagedFiles and commit it only after everything is
 * written, so a stop or failure returns before any commit. Page loops check control.stopped()
 * before each page and call control.report() after it.
 */
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPainter.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QRegularExpression>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>

#include <gif_lib.h>
#include <zip.h>

#include <cmath>

// The last field of each entry is read as info.painted: true sends the format down the PDF or
// image path in ExportReport, false sends it through the text grid.
const QVector<ReportExportFormatInfo> &ReportExportFormats()
{
    static const QVector<ReportExportFormatInfo> formats = {
        {ReportExportFormat::Pdf, "acnExportPDF", "PDF file...", "pdf", "PDF file (*.pdf)", true},
        {ReportExportFormat::Xlsx, "acnExportXLS", "Excel 97/2000/XP file...", "xlsx", "Excel file (*.xlsx)", false},
        {ReportExportFormat::Rtf, "acnExportRTF", "RTF (Word) file...", "rtf", "RTF file (*.rtf)", false},
        {ReportExportFormat::Txt, "acnExportTXT", "Simple Text (TXT) file...", "txt", "Text file (*.txt)", false},
        {ReportExportFormat::Csv, "acnExportCSV", "CSV file...", "csv", "CSV file (*.csv)", false},
        {ReportExportFormat::Xml, "acnExportXML", "XML file...", "xml", "XML file (*.xml)", false},
        {ReportExportFormat::Html, "acnExportHTML", "HTML file...", "html", "HTML file (*.html *.htm)", false},
        {ReportExportFormat::Ods, "acnExportODS", "Open Document Spreadsheet (ODS) file...", "ods", "ODS file (*.ods)", false},
        {ReportExportFormat::Odt, "acnExportODT", "Open Document Text (ODT) file...", "odt", "ODT file (*.odt)", false},
        {ReportExportFormat::Dbf, "acnExportDBF", "dBase (DBF) file...", "dbf", "dBase file (*.dbf)", false},
        {ReportExportFormat::Bmp, "acnExportBMP", "BMP image...", "bmp", "BMP image (*.bmp)", true},
        {ReportExportFormat::Jpeg, "acnExportJPEG", "JPEG image...", "jpg", "JPEG image (*.jpg *.jpeg)", true},
        {ReportExportFormat::Tiff, "acnExportTIFF", "TIFF image...", "tif", "TIFF image (*.tif *.tiff)", true},
        {ReportExportFormat::Gif, "acnExportGIF", "GIF file...", "gif", "GIF file (*.gif)", true},
    };
    return formats;
}

// Linear search over the table; a format not found falls back to the first entry (PDF), so callers
// always get a valid reference.
const ReportExportFormatInfo &ReportExportInfo(ReportExportFormat format)
{
    for (const ReportExportFormatInfo &info : ReportExportFormats())
        if (info.format == format)
            return info;
    return ReportExportFormats().first();
}

namespace {

// Inclusive page range; the defaults (0, -1) make it empty.
struct PageRange
{
    int first = 0;
    int last = -1;
    bool empty() const { return last < first; }
};

// A negative first becomes 0, a negative last means up to the final page, and a last past the end
// is clamped. With 5 pages, (-2, 10) gives 0..4; (7, -1) gives 7..4, which is empty; with 0 pages
// any range ends at -1 and is empty.
PageRange Range(const ReportEngine &engine, int first, int last)
{
    const int count = engine.pageCount();
    PageRange r;
    r.first = std::max(0, first);
    r.last = last < 0 ? count - 1 : std::min(last, count - 1);
    return r;
}

// A failed outcome carries no file list.
ReportExportOutcome Failed(const QString &error)
{
    return {ExportResult::failed(error), {}};
}

// The file list is returned only when every staged file was committed.
ReportExportOutcome Commit(StagedFiles &staged, const QStringList &files)
{
    QString error;
    if (!staged.commit(&error))
        return Failed(error);
    return {ExportResult::done(), files};
}

// -- painted -------------------------------------------------------------------

ReportExportOutcome WritePdf(const ReportEngine &engine, const PageRange &range, const QString &file,
                             const ExportControl &control)
{
    StagedFiles staged;
    QString error;
    const QString temporary = staged.add(file, &error);
    if (temporary.isEmpty())
        return Failed(error);
    {
        // The writer and painter live in an inner block so they are gone before the temporary
        // file's size is checked and it is committed.
        QPdfWriter writer(temporary);
        writer.setCreator(QLatin1String(ReportCreator));
        writer.setTitle(QString());
        // Device units are dots at 600 dpi, so an A4 page 210 mm wide is about 210 / 25.4 × 600 ≈
        // 4961 units wide; pictures are still read at 300 dpi.
        writer.setResolution(600);
        // The author has no field of its own in the writer: it goes into the
        // document's metadata.
        writer.setDocumentXmpMetadata(
            QByteArrayLiteral("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                              "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                              "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                              "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>"
                              "<dc:creator><rdf:Seq><rdf:li>")
            + ReportCreator
            + QByteArrayLiteral("</rdf:li></rdf:Seq></dc:creator><xmp:CreatorTool>") + ReportCreator
            + QByteArrayLiteral("</xmp:CreatorTool><pdf:Producer>") + ReportCreator
            + QByteArrayLiteral("</pdf:Producer></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>"));
        writer.setPageSize(QPageSize(engine.layout().pageSize, QPageSize::Millimeter));
        // Zero margins let the page rectangle below cover the whole paper, matching item
        // coordinates measured from the paper's top left.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer))
            return Failed(WriteFailedText(file, QStringLiteral("the PDF writer could not start")));
        for (int p = range.first; p <= range.last; ++p) {
            // Stopping returns before Commit, so the temporary file never replaces the target.
            if (control.stopped())
                return {ExportResult::stop(), {}};
            // The first page exists once the painter has begun; newPage() is needed only between
            // pages.
            if (p > range.first)
                writer.newPage();
            PaintReportPage(painter, engine.page(p, 300), QRectF(0, 0, writer.width(), writer.height()));
            // Progress counts within the range: exporting pages 3..7 reports 1 of 5 through 5 of
            // 5.
            control.report(p - range.first + 1, range.last - range.first + 1);
        }
        painter.end();
    }
    // An empty file after the writer is closed is treated as a failure even though painting raised
    // no error.
    if (QFileInfo(temporary).size() == 0)
        return Failed(WriteFailedText(file, QStringLiteral("nothing was written")));
    return Commit(staged, {file});
}

// Writes one page as a single-frame GIF through giflib, with a QFile as the byte sink.
bool WriteGif(const QImage &page, const QString &path, QString *error)
{
    // 256 colours at most: the page is reduced to a palette first.
    const QImage indexed = page.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    int status = 0;
    // EGifOpen keeps &file as UserData; the callback writes through it and returns QFile's count,
    // which is -1 on a write error.
    GifFileType *gif = EGifOpen(
        &file,
        [](GifFileType *g, const GifByteType *bytes, int length) -> int {
            return int(static_cast<QFile *>(g->UserData)->write(reinterpret_cast<const char *>(bytes), length));
        },
        &status);
    if (!gif) {
        *error = QString::fromLatin1(GifErrorString(status));
        return false;
    }
    QVector<QRgb> table = indexed.colorTable();
    // The colour map must hold a power-of-two count, so bits is the smallest exponent (at least 1)
    // whose power covers the palette: 200 colours give 8 bits and 256 entries, 3 colours give 2
    // bits and 4 entries. Extra entries are padded with zero values.
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    table.resize(1 << bits);
    QVector<GifColorType> colours(table.size());
    for (int i = 0; i < table.size(); ++i)
        colours[i] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
    // The screen uses the global map with background index 0; the image covers the whole screen,
    // is not interlaced and has no local map.
    bool ok = map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // Indexed8 stores one byte per pixel, so each scan line is passed with exactly width bytes,
    // leaving out any padding at the end of the row.
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifByteType *>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    if (!ok)
        *error = QString::fromLatin1(GifErrorString(gif->Error));
    GifFreeMapObject(map);
    int closeError = 0;
    // The file is always closed; a close error is reported only when nothing failed earlier, so
    // the first error is the one kept.
    if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) {
        *error = QString::fromLatin1(GifErrorString(closeError));
        ok = false;
    }
    file.close();
    // The QFile error also catches failed writes made through the callback.
    return ok && file.error() == QFile::NoError;
}

// Writes one image file per page. A single page goes to the chosen name; several pages get names
// from PagePictureFileName with 1-based page numbers, so pages 0..2 become numbers 1, 2 and 3.
ReportExportOutcome WriteImages(const ReportEngine &engine, const PageRange &range, ReportExportFormat format,
                                const ReportExportOptions &options, const ExportControl &control)
{
    StagedFiles staged;
    QStringList files;
    const ReportExportFormatInfo &info = ReportExportInfo(format);
    const bool single = range.first == range.last;
    for (int p = range.first; p <= range.last; ++p) {
        if (control.stopped())
            return {ExportResult::stop(), {}};
        const QString target = single ? options.file
                                      : PagePictureFileName(options.file, p + 1, QLatin1String(info.extension));
        QString error;
        const QString temporary = staged.add(target, &error);
        if (temporary.isEmpty())
            return Failed(error);
        // Pictures are read at the same dpi the page is rendered at, so they are not resampled
        // twice.
        const QImage image = RenderReportPage(engine.page(p, options.imageDpi), options.imageDpi);
        if (format == ReportExportFormat::Gif) {
            if (!WriteGif(image, temporary, &error))
                return Failed(WriteFailedText(target, error));
        } else {
            // Any painted format other than BMP and JPEG reaching this branch is written as TIFF.
            const char *kind = format == ReportExportFormat::Bmp ? "bmp" : format == ReportExportFormat::Jpeg ? "jpeg" : "tiff";
            QImageWriter writer(temporary, kind);
            if (format == ReportExportFormat::Jpeg)
                writer.setQuality(options.jpegQuality);
            if (!writer.write(image))
                return Failed(WriteFailedText(target, writer.errorString()));
        }
        // The list holds the target names the files will have after commit, not the temporary
        // names.
        files << target;
        control.report(p - range.first + 1, range.last - range.first + 1);
    }
    return Commit(staged, files);
}

// -- streamed ------------------------------------------------------------------

QString CsvCell(const QString &text)
{
    // A cell is quoted only when it holds a comma, quote, CR or LF; inner quotes are doubled, so
    // a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString RtfText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\line ");
        else if (u < 0x20)
            continue;
        else if (u < 0x80)
            out += c;
        else if (u >= 0xa0 && u <= 0xff) // the same in Windows-1252, the document's code page
            out += QStringLiteral("\\'%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1?").arg(qint16(u)); // signed 16 bits, as the format asks
    }
    return out;
}

// One file written under a temporary name by write(), which returns why it
// failed or nothing, and then renamed over the target.
ReportExportOutcome WriteStaged(const QString &file, const std::function<QString(const QString &temporary)> &write)
{
    // write() runs synchronously here, so lambdas may capture locals by reference.
    StagedFiles staged;
    QString error;
    const QString temporary = staged.add(file, &error);
    if (temporary.isEmpty())
        return Failed(error);
    error = write(temporary);
    if (!error.isEmpty())
        return Failed(WriteFailedText(file, error));
    return Commit(staged, {file});
}

// One text file written whole from the grid.
ReportExportOutcome WriteText(const QString &file, const QByteArray &bytes)
{
    return WriteStaged(file, [&](const QString &temporary) {
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush())
            return out.errorString();
        return QString();
    });
}

// Rows end with CRLF and the result is UTF-8; no header row is written.
QByteArray Csv(const ReportGrid &grid)
{
    QString out;
    for (const QStringList &row : grid.rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells << CsvCell(cell);
        out += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out.toUtf8();
}

// Every row has grid.columns cells (BuildReportGrid makes them that way), so row[c] is always in
// range. A column's width is its longest line, counted after splitting cells on newlines.
QByteArray Txt(const ReportGrid &grid)
{
    QVector<int> widths(grid.columns, 0);
    for (const QStringList &row : grid.rows)
        for (int c = 0; c < grid.columns; ++c)
            for (const QString &line : row[c].split(QLatin1Char('\n')))
                widths[c] = std::max(widths[c], int(line.size()));
    QString out;
    for (const QStringList &row : grid.rows) {
        QString line;
        for (int c = 0; c < grid.columns; ++c) {
            QString cell = row[c];
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            // Every column but the last is padded to its width plus two spaces: widths 3 and 5
            // turn "ab","x" into "ab   x".
            line += c + 1 < grid.columns ? cell.leftJustified(widths[c] + 2) : cell;
        }
        // A row of only whitespace becomes an empty line; otherwise trailing whitespace from
        // padding is cut.
        out += line.trimmed().isEmpty() ? QString() : line.remove(QRegularExpression(QStringLiteral("\\s+$")));
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray Html(const ReportGrid &grid, const QString &title)
{
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"generator\" content=\"")
                  + QLatin1String(ReportCreator) + QStringLiteral("\"><title>") + HtmlEscaped(title)
                  + QStringLiteral("</title>\n<style>table{border-collapse:collapse}td{padding:2px 6px;vertical-align:top}"
                                   "</style></head>\n<body><table>\n");
    for (const QStringList &row : grid.rows) {
        out += QStringLiteral("<tr>");
        for (const QString &cell : row)
            out += QStringLiteral("<td>") + HtmlEscaped(XmlSafeText(cell)).replace(QLatin1Char('\n'), QLatin1String("<br>"))
                   + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table></body></html>\n");
    return out.toUtf8();
}

QByteArray Rtf(const ReportGrid &grid)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\n{\\info{\\creatim}{\\doccomm ")
                  + QLatin1String(ReportCreator) + QStringLiteral("}{\\operator ") + QLatin1String(ReportCreator)
                  + QStringLiteral("}}\n\\f0\\fs18\n");
    // Cell boundaries are in twips: 10000 split over the columns, at least 600 each. Four columns
    // give 2500, with right edges at 2500, 5000, 7500 and 10000; twenty columns would give 500,
    // raised to 600.
    const int cellWidth = grid.columns > 0 ? std::max(600, 10000 / grid.columns) : 1000;
    for (const QStringList &row : grid.rows) {
        out += QStringLiteral("\\trowd");
        for (int c = 0; c < grid.columns; ++c)
            out += QStringLiteral("\\cellx%1").arg((c + 1) * cellWidth);
        out += QLatin1Char('\n');
        for (const QString &cell : row)
            out += QStringLiteral("\\pard\\intbl ") + RtfText(cell) + QStringLiteral("\\cell\n");
        out += QStringLiteral("\\row\n");
    }
    out += QStringLiteral("}\n");
    // RtfText yields only ASCII, so the Latin-1 conversion loses nothing from the cells.
    return out.toLatin1();
}

QByteArray Dbf(const ReportGrid &grid)
{
    // dBase III: a header, one 32-byte descriptor per field, then fixed-size
    // records of text fields (at most 254 characters each) in UTF-8... the
    // format knows no encoding, so bytes beyond ASCII go as Latin-1 where
    // they can.
    const QStringList names = DbfFieldNames(grid.columns);
    // Field widths are measured in Latin-1 bytes, starting at 1 and capped at 254.
    QVector<int> widths(grid.columns, 1);
    for (const QStringList &row : grid.rows)
        for (int c = 0; c < grid.columns; ++c)
            widths[c] = std::min(254, std::max<int>(widths[c], int(row[c].toLatin1().size())));
    // A record is one status byte plus every field's width: widths 5, 10 and 1 give 17.
    int recordSize = 1;
    for (int w : widths)
        recordSize += w;
    // A fixed 32-byte header, one 32-byte descriptor per field and a 0x0d terminator: three
    // columns give 129.
    const int headerSize = 32 + 32 * grid.columns + 1;
    QByteArray out;
    out.reserve(headerSize + recordSize * grid.rows.size() + 1);
    const QDate today = QDate::currentDate();
    QByteArray header(32, '\0');
    // Byte 0 is the version, bytes 1..3 the date with the year counted from 1900, bytes 4..7 the
    // record count little-endian, then header and record sizes as little-endian 16-bit values.
    header[0] = 0x03;
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
    const quint32 records = quint32(grid.rows.size());
    for (int i = 0; i < 4; ++i)
        header[4 + i] = char((records >> (8 * i)) & 0xff);
    header[8] = char(headerSize & 0xff);
    header[9] = char(headerSize >> 8);
    header[10] = char(recordSize & 0xff);
    header[11] = char(recordSize >> 8);
    out += header;
    for (int c = 0; c < grid.columns; ++c) {
        QByteArray field(32, '\0');
        // The name fills the start of the 11-byte name area; DbfFieldNames keeps it short enough
        // to leave a terminating zero. The type 'C' goes at offset 11 and the width at offset 16.
        const QByteArray name = names[c].toLatin1();
        std::copy(name.begin(), name.end(), field.begin());
        field[11] = 'C';
        field[16] = char(widths[c]);
        out += field;
    }
    out += char(0x0d);
    for (const QStringList &row : grid.rows) {
        // A space in the status byte marks the record as not deleted.
        out += ' ';
        for (int c = 0; c < grid.columns; ++c) {
            QString text = row[c];
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            // Each value is cut to its field width, then padded with spaces to exactly that width,
            // so every record has recordSize bytes.
            out += text.toLatin1().left(widths[c]).leftJustified(widths[c], ' ');
        }
    }
    // 0x1a ends the file after the last record.
    out += char(0x1a);
    return out;
}

QString OdfCell(const QString &text)
{
    QString out;
    // Each line of the cell becomes its own paragraph inside one string cell.
    const QStringList lines = XmlSafeText(text).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        out += QStringLiteral("<text:p>") + line.toHtmlEscaped() + QStringLiteral("</text:p>");
    return QStringLiteral("<table:table-cell office:value-type=\"string\">") + out + QStringLiteral("</table:table-cell>");
}

bool ZipAdd(zip_t *zip, const char *name, const QByteArray &bytes, bool store)
{
    // With freep 0 the buffer is not copied or freed, and it is read only at zip_close, so the
    // bytes must outlive the archive's closing; the callers' arrays do.
    zip_source_t *source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!source)
        return false;
    const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // zip_file_add takes the source only when it succeeds, so the source is freed here on failure.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    if (store)
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    return true;
}

ReportExportOutcome WriteOds(const ReportGrid &grid, const QString &file)
{
    QString content = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:spreadsheet><table:table table:name=\"Report\">");
    // Declares one repeated column definition for all columns, at least 1 so an empty grid still
    // gives a valid declaration.
    content += QStringLiteral("<table:table-column table:number-columns-repeated=\"%1\"/>").arg(std::max(1, grid.columns));
    for (const QStringList &row : grid.rows) {
        content += QStringLiteral("<table:table-row>");
        for (const QString &cell : row)
            content += OdfCell(cell);
        content += QStringLiteral("</table:table-row>");
    }
    content += QStringLiteral("</table:table></office:spreadsheet></office:body></office:document-content>");
    const QByteArray meta = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" office:version=\"1.2\">"
        "<office:meta><meta:generator>") + ReportCreator + QByteArrayLiteral("</meta:generator><meta:initial-creator>")
        + ReportCreator + QByteArrayLiteral("</meta:initial-creator></office:meta></office:document-meta>");
    const QByteArray manifest = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>");
    const QByteArray mimetype = QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet");
    const QByteArray contentBytes = content.toUtf8();
    return WriteStaged(file, [&](const QString &temporary) {
        int zipError = 0;
        zip_t *zip = zip_open(QFile::encodeName(temporary).constData(), ZIP_TRUNCATE | ZIP_CREATE, &zipError);
        if (!zip)
            return QStringLiteral("the archive could not be made");
        // The type goes first and uncompressed, as readers look for it there.
        const bool added = ZipAdd(zip, "mimetype", mimetype, true) && ZipAdd(zip, "content.xml", contentBytes, false)
                           && ZipAdd(zip, "meta.xml", meta, false)
                           && ZipAdd(zip, "META-INF/manifest.xml", manifest, false);
        if (!added || zip_close(zip) != 0) {
            // The message is read before zip_discard, which frees the handle it comes from.
            const QString error = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            return error;
        }
        return QString();
    });
}

ReportExportOutcome WriteOdt(const ReportGrid &grid, const QString &file)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // An empty grid leaves the document empty instead of inserting a zero-size table.
    if (grid.columns > 0 && !grid.rows.isEmpty()) {
        QTextTableFormat format;
        format.setBorder(0);
        QTextTable *table = cursor.insertTable(int(grid.rows.size()), grid.columns, format);
        for (int r = 0; r < grid.rows.size(); ++r)
            for (int c = 0; c < grid.columns; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(XmlSafeText(grid.rows[r][c]));
    }
    return WriteStaged(file, [&](const QString &temporary) {
        // Qt's document writer turns the table into an ODF text document.
        QTextDocumentWriter writer(temporary, "odf");
        return writer.write(&document) ? QString() : QStringLiteral("the document writer failed");
    });
}

// Wraps the grid for the shared spreadsheet and XML writers: every column is unnamed text, and
// empty cells become null values.
ExportedView GridView(const ReportGrid &grid, const QString &title)
{
    ExportedView view;
    view.title = title;
    for (int c = 0; c < grid.columns; ++c)
        view.columns.append(ExportedColumn{QString(), ExportColumnType::Text, false, 0});
    view.rows.reserve(grid.rows.size());
    for (const QStringList &row : grid.rows) {
        QVector<QVariant> values;
        values.reserve(row.size());
        for (const QString &cell : row)
            values.append(cell.isEmpty() ? QVariant() : QVariant(cell));
        view.rows.append(values);
    }
    return view;
}

} // namespace

QStringList DbfFieldNames(int columns)
{
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QStringLiteral("COLUMN%1").arg(c + 1); // at most 10 characters up to 9999 columns
    return names;
}

ReportGrid BuildReportGrid(const ReportEngine &engine, int firstPage, int lastPage, const ExportControl &control)
{
    const PageRange range = Range(engine, firstPage, lastPage);
    // Texts by (row, left edge); rows numbered across the pages.
    QVector<QMap<qint64, QString>> rows;
    QMap<qint64, int> edges;
    for (int p = range.first; p <= range.last && !control.stopped(); ++p) {
        // Pages are laid out with picture dpi 0, so no pictures are read; only text items are
        // used.
        const ReportPage page = engine.page(p, 0);
        // Starting at -1 for each page makes the first text item of every page open a new row,
        // even when band rows repeat across pages.
        int pageRow = -1;
        int rowIndex = -1;
        for (const ReportItem &item : page.items) {
            if (item.kind != ReportItem::Kind::Text)
                continue;
            // A new row begins whenever the band row differs from the previous text item's, so
            // text items from one band row are expected to follow each other.
            if (item.bandRow != pageRow) {
                pageRow = item.bandRow;
                rows.append(QMap<qint64, QString>());
                rowIndex = int(rows.size()) - 1;
            }
            // Edges are rounded to tenths of a millimetre, so 25.04 mm and 24.98 mm both give 250
            // and share a column.
            const qint64 edge = std::llround(item.rect.left() * 10); // tenths of a millimetre
            edges.insert(edge, 0);
            QString &cell = rows[rowIndex][edge];
            // Texts in the same row and column are joined with a space.
            cell = cell.isEmpty() ? item.text : cell + QLatin1Char(' ') + item.text;
        }
        control.report(p - range.first + 1, range.last - range.first + 1);
    }
    int column = 0;
    // QMap keeps edges in ascending order, so columns number left to right: edges 120, 250 and 600
    // become columns 0, 1 and 2.
    for (auto it = edges.begin(); it != edges.end(); ++it)
        it.value() = column++;
    ReportGrid grid;
    grid.columns = column;
    grid.rows.reserve(rows.size());
    for (const auto &row : rows) {
        // Every row gets the full column count, with empty strings where the row had no text at
        // that edge.
        QStringList cells(column);
        for (auto it = row.begin(); it != row.end(); ++it)
            cells[edges.value(it.key())] = it.value();
        grid.rows.append(cells);
    }
    return grid;
}

ReportExportOutcome ExportReport(const ReportEngine &engine, ReportExportFormat format, const ReportExportOptions &options,
                                 const ExportControl &control)
{
    const PageRange range = Range(engine, options.firstPage, options.lastPage);
    // An empty range fails here, so each writer below has at least one page.
    if (range.empty())
        return Failed(QStringLiteral("The report has no pages to export."));
    const ReportExportFormatInfo &info = ReportExportInfo(format);
    if (info.painted)
        return format == ReportExportFormat::Pdf ? WritePdf(engine, range, options.file, control)
                                                 : WriteImages(engine, range, format, options, control);
    const ReportGrid grid = BuildReportGrid(engine, range.first, range.last, control);
    // A stop during grid building returns before any file is staged.
    if (control.stopped())
        return {ExportResult::stop(), {}};
    // The layout's name becomes the HTML title and, for the spreadsheet and XML writers, the view
    // title, which falls back to "Report" when empty.
    const QString title = engine.layout().name;
    switch (format) {
    case ReportExportFormat::Csv:
        return WriteText(options.file, Csv(grid));
    case ReportExportFormat::Txt:
        return WriteText(options.file, Txt(grid));
    case ReportExportFormat::Html:
        return WriteText(options.file, Html(grid, title));
    case ReportExportFormat::Rtf:
        return WriteText(options.file, Rtf(grid));
    case ReportExportFormat::Dbf:
        return WriteText(options.file, Dbf(grid));
    case ReportExportFormat::Ods:
        return WriteOds(grid, options.file);
    case ReportExportFormat::Odt:
        return WriteOdt(grid, options.file);
    case ReportExportFormat::Xlsx:
        // These writers take the file name directly and are not staged here.
        return {WriteViewXlsx(GridView(grid, title.isEmpty() ? QStringLiteral("Report") : title), options.file, control),
                {options.file}};
    case ReportExportFormat::Xml:
        return {WriteViewXml(GridView(grid, title.isEmpty() ? QStringLiteral("Report") : title), options.file, control),
                {options.file}};
    default:
        break;
    }
    return Failed(QStringLiteral("This format cannot be written."));
}
