/*
 * Writes a snapshot of a grid view to one of three file formats: XLSX through libxlsxwriter, XML
 * Spreadsheet 2003 through QXmlStreamWriter, or an HTML page with a folder of picture files. Each
 * writer first asks StagedFiles for a temporary file beside its target and fills that file row by
 * row. Before each row it checks ExportControl's stop flag, and after each row it reports
 * progress. Only after the last row does commit() flush the files to disk and rename them over
 * their targets. On an early return, the StagedFiles destructor deletes whatever was not renamed,
 * and CreatedFolder removes a picture folder that is still empty. The helpers share one set of
 * conversions: text is cut down to what XML allows, dates before 1900-03-01 go as text, and
 * pictures are re-encoded for the sheet or kept as stored for the page.
 */
#include "collection/ViewExport.h"

#include "collection/CollectionPictureCache.h"
#include "common/QorFunctions.h"
#include "platform/KalvorError.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The caller passes errno in, so the value is the one saved when the call failed, even if later
// calls change errno. The message comes from strerror and is decoded from the local 8-bit
// encoding.
QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Excel counts days from 1900 and has no earlier date; older dates (notes
// issued in the 1800s) are written as their text instead.
bool SpreadsheetDate(const QDate &date)
{
    // Invalid dates also give false. The XLSX writer then leaves the cell empty, and the XML
    // writer writes the date's text, which is empty for an invalid date. For example, 1899-12-31
    // and 1900-02-15 both go as text.
    return date.isValid() && date >= QDate(1900, 3, 1);
}

QString DateText(const QDate &date)
{
    // The same order as the "yyyy-mm-dd" number format the sheets use, so text dates and real
    // dates read alike.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate DateOf(const QVariant &value)
{
    // A Timestamp column may arrive as a QDateTime; only its date is kept and the time of day is
    // dropped. Other types go through toDate(), which gives an invalid date when they cannot be
    // converted.
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
}

// A cell's text as written: what the view shows, without what the file
// format cannot carry.
QString CellText(const QVariant &value)
{
    return XmlSafeText(value.toString());
}

// The ends a stopped or failed export must not leave behind: a folder this
// export made for its pictures goes again when nothing was committed to it.
class CreatedFolder
{
public:
    // rmdir fails on a folder that still holds files. In WriteViewHtml this object is declared
    // before StagedFiles, so the staged temporaries are deleted first and the folder is empty by
    // then unless pictures were renamed into it.
    ~CreatedFolder()
    {
        if (!m_path.isEmpty())
            QDir().rmdir(m_path); // only when empty: committed pictures stay
    }
    void set(const QString &path) { m_path = path; }
    // Called after a successful commit: clearing the path makes the destructor do nothing, so the
    // folder stays.
    void keep() { m_path.clear(); }

private:
    QString m_path;
};

} // namespace

// False for a view with no columns; the first Picture column found ends the search.
bool ExportedView::hasPictures() const
{
    for (const ExportedColumn &c : columns) {
        if (c.type == ExportColumnType::Picture)
            return true;
    }
    return false;
}

// The two named fields are checked before the kind, so a "COU_ID" field of kind Integer exports as
// Text. Blob becomes Picture, and any kind not listed falls back to Text.
ExportColumnType ExportTypeOf(const QString &field, FbColumn::Kind kind)
{
    if (field == QLatin1String("COU_ID") || field == QLatin1String("STATUS_NAME"))
        return ExportColumnType::Text;
    switch (kind) {
    case FbColumn::Kind::SmallInt:
    case FbColumn::Kind::Integer:
    case FbColumn::Kind::BigInt:
        return ExportColumnType::Integer;
    case FbColumn::Kind::Float:
    case FbColumn::Kind::Double:
        return ExportColumnType::Number;
    case FbColumn::Kind::Date:
    case FbColumn::Kind::Timestamp:
        return ExportColumnType::Date;
    case FbColumn::Kind::Blob:
        return ExportColumnType::Picture;
    default:
        break;
    }
    return ExportColumnType::Text;
}

QString XmlSafeText(const QString &text)
{
    // Code units from 0x20 up are allowed except U+FFFE and U+FFFF; below 0x20 only tab, line feed
    // and carriage return are. Surrogates are judged in pairs by the callers of this lambda.
    const auto allowed = [](char16_t u) {
        return u >= 0x20 ? (u != 0xFFFE && u != 0xFFFF) : (u == 0x9 || u == 0xA || u == 0xD);
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Almost every text is clean: it is handed back shared, not copied.
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isSurrogate(u) || !allowed(u))
            break;
    }
    // No bad unit was found, so the same shared string is returned.
    if (i == n)
        return text;
    // The prefix before the first bad unit is already known to be clean, so it is copied as one
    // block and the scan resumes at i.
    QString out = text.left(i);
    out.reserve(n);
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        // A high surrogate is kept only together with a low surrogate right after it; ++i consumes
        // that pair. A lone high surrogate is dropped, and a lone low one is dropped below. For
        // example, "x", a lone high surrogate, "y" gives "xy", and "a\x01b" gives "ab".
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out += text.at(i);
                out += text.at(++i);
            }
            continue;
        }
        if (!QChar::isLowSurrogate(u) && allowed(u))
            out += QChar(u);
    }
    return out;
}

QString HtmlEscaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped() leaves the apostrophe as it is; turning it into &#39; lets the text also sit
    // inside single-quoted attribute values.
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

QString PagePictureFileName(const QString &chosen, int page, const QString &extension)
{
    const QString name = QFileInfo(chosen).fileName();
    // The folder part keeps its trailing separator, so it can be joined directly to the new name.
    const QString folder = chosen.left(chosen.size() - name.size());
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot splits the name. For example, "/out/view.jpg" with page 2 and "png" gives
    // "/out/view2.png", "a.tar.gz" gives "a.tar2.png", and ".hidden" keeps its whole name, giving
    // ".hidden2.png".
    const QString base = dot > 0 ? name.left(dot) : name;
    return folder + base + QString::number(page) + QLatin1Char('.') + extension;
}

QString HtmlPictureFolder(const QString &htmlFile)
{
    const QFileInfo info(htmlFile);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is removed, so "/out/a.b.html" gives "/out/a.b_files" and a name
    // with no dot gets "_files" appended.
    return info.dir().filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral("_files"));
}

QString WriteFailedText(const QString &file, const QString &reason)
{
    return QStringLiteral("Could not write the file \"") + Native(file) + QStringLiteral("\": ") + reason;
}

// -- Staged files --------------------------------------------------------------

StagedFiles::~StagedFiles()
{
    // Entries that commit() renamed were already removed from m_files, so only temporaries that
    // were never committed are deleted here.
    discard();
}

void StagedFiles::discard()
{
    // A failed remove is ignored; the list is cleared in any case.
    for (const Staged &s : std::as_const(m_files))
        QFile::remove(s.temporary);
    m_files.clear();
}

QString StagedFiles::add(const QString &target, QString *error)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    // The target's folder must already exist; add() never creates it.
    if (!folder.exists()) {
        *error = QStringLiteral("The folder \"") + Native(folder.path()) + QStringLiteral("\" does not exist.");
        return {};
    }
    if (info.isDir()) {
        *error = WriteFailedText(target, QStringLiteral("a folder of that name exists"));
        return {};
    }
    // As a save that goes through the file would: a file the user made
    // read-only stays as it is.
    if (info.exists() && !info.isWritable()) {
        *error = WriteFailedText(target, QStringLiteral("the file is read-only"));
        return {};
    }
    // The temporary is named ".<name>.<random base-36>.part" in the target's own folder, so the
    // later rename stays within one folder. A clash with an existing name takes another random
    // draw, up to eight in all.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString temporary = folder.filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.')
                                                  + QString::number(QRandomGenerator::global()->generate(), 36)
                                                  + QStringLiteral(".part"));
        QFile file(temporary);
        // NewOnly: never takes over a file of somebody else's; the mode
        // follows the umask like any new file.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            // The order of entries matters: commit() renames from the back, so the first file
            // added is replaced last.
            m_files.append({temporary, target});
            return temporary;
        }
        // If the open failed and no file of that name exists, the cause is not a name clash (for
        // example, no permission), so trying another name cannot help.
        if (!file.exists()) {
            *error = QStringLiteral("Could not write to the folder \"") + Native(folder.path()) + QStringLiteral("\": ")
                     + file.errorString();
            return {};
        }
    }
    *error = WriteFailedText(target, QStringLiteral("no free temporary name"));
    return {};
}

bool StagedFiles::commit(QString *error)
{
    // Everything on disk before any target is replaced, so a crash leaves
    // either the old files or complete new ones.
    for (const Staged &s : std::as_const(m_files)) {
        QFile file(s.temporary);
        // fsync only needs a descriptor, so a read-only open is enough. When the open itself
        // fails, QFile's error text is used; otherwise errno from fsync is used.
        if (!file.open(QIODevice::ReadOnly) || ::fsync(file.handle()) != 0) {
            *error = WriteFailedText(s.target, file.isOpen() ? ErrnoText(errno) : file.errorString());
            return false;
        }
        if (QFile::exists(s.target))
            QFile::setPermissions(s.temporary, QFile::permissions(s.target));
    }
    while (!m_files.isEmpty()) {
        const Staged s = m_files.back();
        // A rename that fails stops the loop. Targets renamed before it stay replaced, and the
        // temporaries still listed are deleted by the destructor.
        if (std::rename(QFile::encodeName(s.temporary).constData(), QFile::encodeName(s.target).constData()) != 0) {
            *error = QStringLiteral("Could not replace the file \"") + Native(s.target) + QStringLiteral("\": ") + ErrnoText(errno);
            return false;
        }
        m_files.removeLast();
    }
    return true;
}

// -- XLSX ----------------------------------------------------------------------

namespace {

// Excel's limits on a cell's text and a sheet's name.
constexpr int XlsxTextMax = 32767;
// Sheet names longer than this are cut to it.
constexpr int XlsxSheetNameMax = 31;
// Pixels left free on each side of a picture inside its cell.
constexpr int PictureMargin = 2;

// For example, "Notes: 1/2" loses ':' and '/' and becomes "Notes 12". An empty result, or one that
// starts or ends with an apostrophe, becomes "Sheet1".
QByteArray XlsxSheetName(const QString &title)
{
    QString name = XmlSafeText(title);
    for (QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.remove(c);
    name = name.trimmed().left(XlsxSheetNameMax);
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')) || name.isEmpty())
        name = QStringLiteral("Sheet1");
    return name.toUtf8();
}

// A picture made to fill box in the sheet: decoded at twice the box (sharp
// when zoomed or printed), encoded at 96 dpi so that the sheet's scale is
// exact, and in a format every reader of the file knows.
struct SheetPicture
{
    QByteArray bytes;
    // The encoded image's own size, which is what the sheet scales from.
    QSize pixels;
    // The size in sheet pixels once fitted into the box with its aspect ratio kept.
    QSize shown;
};

SheetPicture FitPicture(const QByteArray &stored, QSize box)
{
    // Unknown or broken bytes leave the cell empty, as in the grid.
    QImage image = DecodeScaledPicture(stored, box * 2);
    if (image.isNull())
        return {};
    constexpr int DotsPerMeterAt96Dpi = 3780;
    image.setDotsPerMeterX(DotsPerMeterAt96Dpi);
    image.setDotsPerMeterY(DotsPerMeterAt96Dpi);
    SheetPicture out;
    // The buffer writes straight into out.bytes.
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG would turn transparent parts black.
    if (!image.save(&buffer, image.hasAlphaChannel() ? "PNG" : "JPG", 90))
        return {};
    out.pixels = image.size();
    // For example, with a box of 145x70 and a decoded image of 290x100, shown is 145x50.
    out.shown = image.size().scaled(box, Qt::KeepAspectRatio);
    return out;
}

class XlsxWorkbook
{
public:
    explicit XlsxWorkbook(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        lxw_workbook_options options{};
        // All options are zero. The result may be null, and WriteViewXlsx checks for that.
        m_book = workbook_new_opt(name.constData(), &options);
    }
    ~XlsxWorkbook()
    {
        // Reached without close() on an early return: the workbook is freed and nothing is
        // written, and the staged temporary is then removed.
        if (m_book)
            lxw_workbook_free(m_book);
    }
    lxw_workbook *get() const { return m_book; }
    // Writes the file and frees the workbook, whatever the outcome.
    lxw_error close()
    {
        lxw_workbook *book = m_book;
        // Cleared before workbook_close so that the destructor does not free the workbook a second
        // time.
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_workbook *m_book = nullptr;
};

} // namespace

ExportResult WriteViewXlsx(const ExportedView &view, const QString &file, const ExportControl &control)
{
    StagedFiles staged;
    QString error;
    const QString temporary = staged.add(file, &error);
    if (temporary.isEmpty())
        return ExportResult::failed(error);

    // The library writes into the staged temporary, never into the target itself.
    XlsxWorkbook book(temporary);
    if (!book.get())
        return ExportResult::failed(WriteFailedText(file, QStringLiteral("the workbook could not be started")));
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), XlsxSheetName(view.title).constData());
    if (!sheet)
        sheet = workbook_add_worksheet(book.get(), nullptr);

    // Formats belong to the workbook and are freed with it.
    lxw_format *header = workbook_add_format(book.get());
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_VERTICAL_TOP);
    // Text stands at the top of its cell, beside the pictures.
    lxw_format *plain = workbook_add_format(book.get());
    format_set_align(plain, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *date = workbook_add_format(book.get());
    format_set_num_format(date, "yyyy-mm-dd");
    format_set_align(date, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *thousands = workbook_add_format(book.get());
    format_set_num_format(thousands, "#,##0");
    format_set_align(thousands, LXW_ALIGN_VERTICAL_TOP);

    // An invalid pictureSize (such as 0x0) falls back to 145x70.
    const QSize box = view.pictureSize.isValid() ? view.pictureSize : QSize(145, 70);
    const int columns = int(view.columns.size());
    for (int c = 0; c < columns; ++c) {
        const ExportedColumn &column = view.columns[c];
        // A picture column is the box width plus both margins: 145 + 4 = 149 pixels. Other columns
        // use their screen width, or 100 pixels when none is given.
        const int width = column.type == ExportColumnType::Picture ? box.width() + 2 * PictureMargin
                                                                   : (column.width > 0 ? column.width : 100);
        worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
        // Captions go in row 0. left() counts UTF-16 units.
        worksheet_write_string(sheet, 0, lxw_col_t(c), XmlSafeText(column.caption).left(XlsxTextMax).toUtf8().constData(), header);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    const bool pictures = view.hasPictures();
    const int total = int(view.rows.size());
    for (int r = 0; r < total; ++r) {
        // A stop leaves through the destructors: the workbook is freed unwritten, and the
        // temporary is deleted.
        if (control.stopped())
            return ExportResult::stop();
        // Data starts one row below the captions.
        const lxw_row_t row = lxw_row_t(r + 1);
        if (pictures)
            worksheet_set_row_pixels(sheet, row, box.height() + 2 * PictureMargin, nullptr);
        const QVector<QVariant> &values = view.rows[r];
        // A row shorter than the column list leaves its last cells empty; extra values are
        // ignored.
        for (int c = 0; c < columns && c < values.size(); ++c) {
            const QVariant &value = values[c];
            if (value.isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            const ExportedColumn &column = view.columns[c];
            lxw_error written = LXW_NO_ERROR;
            switch (column.type) {
            case ExportColumnType::Integer:
                written = worksheet_write_number(sheet, row, col, double(value.toLongLong()), column.thousands ? thousands : plain);
                break;
            case ExportColumnType::Number:
                written = worksheet_write_number(sheet, row, col, value.toDouble(), plain);
                break;
            case ExportColumnType::Date: {
                const QDate d = DateOf(value);
                if (SpreadsheetDate(d)) {
                    // The fields are year, month, day, hour, minute and seconds; the time is
                    // midnight.
                    lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0.0};
                    written = worksheet_write_datetime(sheet, row, col, &when, date);
                } else if (d.isValid()) {
                    written = worksheet_write_string(sheet, row, col, DateText(d).toUtf8().constData(), plain);
                }
                break;
            }
            case ExportColumnType::Picture: {
                const SheetPicture picture = FitPicture(value.toByteArray(), box);
                // Bytes that could not be decoded or encoded leave the cell empty instead of
                // failing the export.
                if (picture.bytes.isEmpty())
                    break;
                lxw_image_options options{};
                // The picture is centred in its box. For example, shown 145x50 in a 145x70 box
                // gives an x offset of 2 and a y offset of 2 + 10 = 12.
                options.x_offset = PictureMargin + (box.width() - picture.shown.width()) / 2;
                options.y_offset = PictureMargin + (box.height() - picture.shown.height()) / 2;
                // The scale maps encoded pixels to shown pixels: 145 / 290 = 0.5 in the example
                // above.
                options.x_scale = double(picture.shown.width()) / picture.pixels.width();
                options.y_scale = double(picture.shown.height()) / picture.pixels.height();
                written = worksheet_insert_image_buffer_opt(sheet, row, col, reinterpret_cast<const unsigned char *>(picture.bytes.constData()),
                                                            size_t(picture.bytes.size()), &options);
                break;
            }
            case ExportColumnType::Text: {
                // Always a string cell: a text such as "=1+1" stays text.
                const QString text = CellText(value).left(XlsxTextMax);
                if (!text.isEmpty())
                    written = worksheet_write_string(sheet, row, col, text.toUtf8().constData(), plain);
                break;
            }
            }
            // The first cell the library refuses ends the export; the cleanup happens in the
            // destructors.
            if (written != LXW_NO_ERROR)
                return ExportResult::failed(WriteFailedText(file, QString::fromUtf8(lxw_strerror(written))));
        }
        control.report(r + 1, total);
    }
    // Checked once more, since a stop during the last row would otherwise still produce a file.
    if (control.stopped())
        return ExportResult::stop();

    // errno is cleared so that a nonzero value after the close can only come from the close
    // itself.
    errno = 0;
    const lxw_error closed = book.close();
    if (closed != LXW_NO_ERROR) {
        // The library names its step; the system names the cause (a full disk).
        const int cause = errno;
        QString reason = QString::fromUtf8(lxw_strerror(closed));
        if (cause != 0)
            reason = ErrnoText(cause) + QStringLiteral(" (") + reason + QLatin1Char(')');
        return ExportResult::failed(WriteFailedText(file, reason));
    }
    if (!staged.commit(&error))
        return ExportResult::failed(error);
    return ExportResult::done();
}

// -- XML Spreadsheet 2003 --------------------------------------------------------

ExportResult WriteViewXml(const ExportedView &view, const QString &file, const ExportControl &control)
{
    StagedFiles staged;
    QString error;
    const QString temporary = staged.add(file, &error);
    if (temporary.isEmpty())
        return ExportResult::failed(error);
    QFile out(temporary);
    // The staged file already exists and is empty; Truncate simply opens it for writing.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ExportResult::failed(WriteFailedText(file, out.errorString()));

    // The format has no pictures: their columns are left out.
    QVector<int> kept;
    for (int c = 0; c < view.columns.size(); ++c) {
        if (view.columns[c].type != ExportColumnType::Picture)
            kept.append(c);
    }

    const QString ss = QStringLiteral("ss:");
    QXmlStreamWriter xml(&out);
    // Each nesting level is indented by one space.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    xml.writeStartElement(QStringLiteral("Workbook"));
    // Declared by hand: the format wants the same namespace both as the
    // default and under "ss", for the attributes.
    xml.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"));
    xml.writeAttribute(QStringLiteral("xmlns:o"), QStringLiteral("urn:schemas-microsoft-com:office:office"));
    xml.writeAttribute(QStringLiteral("xmlns:x"), QStringLiteral("urn:schemas-microsoft-com:office:excel"));
    xml.writeAttribute(QStringLiteral("xmlns:ss"), QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"));
    xml.writeAttribute(QStringLiteral("xmlns:html"), QStringLiteral("http://www.w3.org/TR/REC-html40"));

    xml.writeStartElement(QStringLiteral("Styles"));
    // Writes <Style ss:ID=id><element ss:attribute=value/></Style>. writeAttribute after
    // writeEmptyElement puts the attribute on the empty element.
    const auto style = [&](const QString &id, const QString &element, const QString &attribute, const QString &value) {
        xml.writeStartElement(QStringLiteral("Style"));
        xml.writeAttribute(ss + QStringLiteral("ID"), id);
        xml.writeEmptyElement(element);
        xml.writeAttribute(ss + attribute, value);
        xml.writeEndElement();
    };
    // The format applies "Default" to every cell that has no style of its own, so all cells align
    // to the top.
    style(QStringLiteral("Default"), QStringLiteral("Alignment"), QStringLiteral("Vertical"), QStringLiteral("Top"));
    style(QStringLiteral("h"), QStringLiteral("Font"), QStringLiteral("Bold"), QStringLiteral("1"));
    // The backslashes make the hyphens literal characters in the number format.
    style(QStringLiteral("d"), QStringLiteral("NumberFormat"), QStringLiteral("Format"), QStringLiteral("yyyy\\-mm\\-dd"));
    style(QStringLiteral("t"), QStringLiteral("NumberFormat"), QStringLiteral("Format"), QStringLiteral("#,##0"));
    xml.writeEndElement(); // Styles

    xml.writeStartElement(QStringLiteral("Worksheet"));
    // The same cleaning rules as the XLSX sheet name.
    xml.writeAttribute(ss + QStringLiteral("Name"), QString::fromUtf8(XlsxSheetName(view.title)));
    xml.writeStartElement(QStringLiteral("Table"));
    for (int c : std::as_const(kept)) {
        xml.writeEmptyElement(QStringLiteral("Column"));
        // Points, as the format measures.
        const int width = view.columns[c].width > 0 ? view.columns[c].width : 100;
        // Pixels are converted to points at 96 dpi: a width of 100 pixels becomes 75 points.
        xml.writeAttribute(ss + QStringLiteral("Width"), QString::number(width * 0.75));
    }
    // An empty styleId writes no StyleID attribute, so the cell falls back to the Default style.
    const auto cell = [&](const QString &type, const QString &text, const QString &styleId) {
        xml.writeStartElement(QStringLiteral("Cell"));
        if (!styleId.isEmpty())
            xml.writeAttribute(ss + QStringLiteral("StyleID"), styleId);
        xml.writeStartElement(QStringLiteral("Data"));
        xml.writeAttribute(ss + QStringLiteral("Type"), type);
        xml.writeCharacters(text);
        xml.writeEndElement();
        xml.writeEndElement();
    };
    const QString string = QStringLiteral("String");
    const QString number = QStringLiteral("Number");
    xml.writeStartElement(QStringLiteral("Row"));
    for (int c : std::as_const(kept))
        cell(string, XmlSafeText(view.columns[c].caption), QStringLiteral("h"));
    xml.writeEndElement();

    const int total = int(view.rows.size());
    for (int r = 0; r < total; ++r) {
        if (control.stopped())
            return ExportResult::stop();
        const QVector<QVariant> &values = view.rows[r];
        xml.writeStartElement(QStringLiteral("Row"));
        for (int c : std::as_const(kept)) {
            // value() gives a null QVariant past the end of a short row, so the cell is written
            // empty.
            const QVariant value = values.value(c);
            const ExportedColumn &column = view.columns[c];
            if (value.isNull()) {
                // Writing an empty Cell, instead of skipping it, keeps every later cell in its own
                // column, because no ss:Index attributes are written.
                xml.writeEmptyElement(QStringLiteral("Cell"));
                continue;
            }
            switch (column.type) {
            case ExportColumnType::Integer:
                cell(number, QString::number(value.toLongLong()), column.thousands ? QStringLiteral("t") : QString());
                break;
            case ExportColumnType::Number:
                // Shortest digits that read back as the same double, in the C locale: 0.1 is
                // written as "0.1", never with a comma.
                cell(number, QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest), QString());
                break;
            case ExportColumnType::Date: {
                const QDate d = DateOf(value);
                if (SpreadsheetDate(d))
                    cell(QStringLiteral("DateTime"), DateText(d) + QStringLiteral("T00:00:00.000"), QStringLiteral("d"));
                else
                    cell(string, DateText(d), QString());
                break;
            }
            case ExportColumnType::Text:
            case ExportColumnType::Picture:
                cell(string, CellText(value), QString());
                break;
            }
        }
        xml.writeEndElement(); // Row
        control.report(r + 1, total);
    }
    xml.writeEndElement(); // Table
    xml.writeEndElement(); // Worksheet
    xml.writeEndDocument();

    // Writer errors are only checked here, at the end. A flush failure or a stream error means the
    // file is incomplete, so it is never committed.
    if (!out.flush() || xml.hasError() || out.error() != QFileDevice::NoError)
        return ExportResult::failed(WriteFailedText(file, out.errorString()));
    // Closed before the rename, so that commit() works on a finished file.
    out.close();
    if (!staged.commit(&error))
        return ExportResult::failed(error);
    return ExportResult::done();
}

// -- HTML ------------------------------------------------------------------------

namespace {

// Writes bytes into the staged file of target; false with *error set when
// they did not all reach it.
bool WriteBytes(const QString &temporary, const QString &target, const QByteArray &bytes, QString *error)
{
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = WriteFailedText(target, out.errorString());
        return false;
    }
    // A full disk first shows as a short write; the next one names it.
    qint64 written = 0;
    // write() may return fewer bytes than asked, so the loop keeps going until every byte is
    // written or a call returns 0 or less.
    while (written < bytes.size()) {
        const qint64 n = out.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written < bytes.size() || !out.flush()) {
        *error = WriteFailedText(target, out.errorString());
        return false;
    }
    return true;
}

// A picture as a page shows it: JPEG, PNG and GIF as stored, anything else
// a browser may not know converted to PNG. Empty when it cannot be read.
struct PagePicture
{
    QByteArray bytes;
    QString extension;
    QSize pixels;
};

PagePicture WebPicture(const QByteArray &stored)
{
    PagePicture out;
    // Only these three formats are passed through unchanged; anything else, including unrecognised
    // bytes, goes to the decode path below.
    switch (DetectGraphicClass(stored)) {
    case GraphicClass::Jpeg:
        out.extension = QStringLiteral("jpg");
        break;
    case GraphicClass::Png:
        out.extension = QStringLiteral("png");
        break;
    case GraphicClass::Gif:
        out.extension = QStringLiteral("gif");
        break;
    default:
        break;
    }
    if (!out.extension.isEmpty()) {
        QBuffer buffer;
        buffer.setData(stored);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // size() reads only the header, so the picture is not decoded on this path.
        out.pixels = reader.size();
        // Browsers turn a picture as its stored orientation says.
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            out.pixels.transpose();
        // A header with no valid size falls through to a full decode and a PNG conversion.
        if (out.pixels.isValid()) {
            out.bytes = stored;
            return out;
        }
    }
    QImage image;
    try {
        LoadPictureFromBlob(stored, image);
    } catch (const KalvorError &) {
        return {};
    }
    if (image.isNull())
        return {};
    // Clears the extension set above, since the picture is now going to be PNG.
    out = {};
    QBuffer buffer(&out.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    out.extension = QStringLiteral("png");
    out.pixels = image.size();
    return out;
}

QString HtmlCellText(const ExportedColumn &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (column.type) {
    case ExportColumnType::Integer: {
        static const QLocale english(QLocale::English, QLocale::UnitedStates);
        // The fixed United States locale makes the separators commas whatever the system locale
        // is: 1234567 becomes "1,234,567".
        return column.thousands ? english.toString(value.toLongLong()) : QString::number(value.toLongLong());
    }
    case ExportColumnType::Number:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case ExportColumnType::Date:
        // Unlike the sheets, every valid date goes as text here, including those before 1900; an
        // invalid date gives an empty cell.
        return DateText(DateOf(value));
    case ExportColumnType::Text:
    case ExportColumnType::Picture:
        break;
    }
    return CellText(value);
}

} // namespace

ExportResult WriteViewHtml(const ExportedView &view, const QString &file, const ExportControl &control)
{
    CreatedFolder created; // goes after the staged pictures in it
    StagedFiles staged;
    QString error;
    // The page first: a target that cannot be written is found out before
    // any picture is.
    const QString pageTemporary = staged.add(file, &error);
    if (pageTemporary.isEmpty())
        return ExportResult::failed(error);

    // The folder is named in any case, but it is made only when some column holds pictures.
    const QString pictureFolder = HtmlPictureFolder(file);
    const QString folderName = QFileInfo(pictureFolder).fileName();
    if (view.hasPictures() && !QFileInfo(pictureFolder).isDir()) {
        // Fails, among other cases, when a file (not a folder) of that name already exists.
        if (!QDir().mkdir(pictureFolder))
            return ExportResult::failed(QStringLiteral("Could not create the folder \"") + Native(pictureFolder) + QStringLiteral("\"."));
        created.set(pictureFolder);
    }

    const QSize box = view.pictureSize.isValid() ? view.pictureSize : QSize(145, 70);
    QString html;
    // A rough size estimate, assuming about 24 characters per cell.
    html.reserve(256 + int(view.rows.size()) * int(view.columns.size()) * 24);
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>") + HtmlEscaped(XmlSafeText(view.title))
            + QStringLiteral("</title>\n<style>\n"
                             "table { border-collapse: collapse; font-family: sans-serif; font-size: 10pt; }\n"
                             "th, td { border: 1px solid #a0a0a0; padding: 2px 4px; text-align: left; vertical-align: top; }\n"
                             "th { background: #e8e8e8; }\n"
                             "td.n { text-align: right; }\n"
                             "</style>\n</head>\n<body>\n<table>\n<thead>\n<tr>");
    for (const ExportedColumn &column : view.columns)
        html += QStringLiteral("<th>") + HtmlEscaped(XmlSafeText(column.caption)) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n</thead>\n<tbody>\n");

    const int total = int(view.rows.size());
    for (int r = 0; r < total; ++r) {
        if (control.stopped())
            return ExportResult::stop();
        const QVector<QVariant> &values = view.rows[r];
        html += QStringLiteral("<tr>");
        // Unlike the XML writer, the page keeps picture columns in their place.
        for (int c = 0; c < view.columns.size(); ++c) {
            const ExportedColumn &column = view.columns[c];
            const QVariant value = values.value(c);
            if (column.type != ExportColumnType::Picture) {
                const bool number = column.type == ExportColumnType::Integer || column.type == ExportColumnType::Number;
                // Integer and Number cells get class "n", which the style above aligns to the
                // right.
                html += (number ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>")) + HtmlEscaped(HtmlCellText(column, value))
                        + QStringLiteral("</td>");
                continue;
            }
            const PagePicture picture = value.isNull() ? PagePicture() : WebPicture(value.toByteArray());
            if (picture.bytes.isEmpty()) {
                html += QStringLiteral("<td></td>");
                continue;
            }
            // The row and column are counted from 1, without the caption row: row 3, column 2 of a
            // JPEG gives "3_2.jpg".
            const QString name = QString::number(r + 1) + QLatin1Char('_') + QString::number(c + 1) + QLatin1Char('.') + picture.extension;
            const QString target = QDir(pictureFolder).filePath(name);
            // Each picture gets its own staged temporary inside the picture folder. The first
            // failure ends the export, and every temporary is then removed.
            const QString temporary = staged.add(target, &error);
            if (temporary.isEmpty() || !WriteBytes(temporary, target, picture.bytes, &error))
                return ExportResult::failed(error);
            // The stated size fits the box: a 400x300 picture in 145x70 is shown as 93x70.
            const QSize shown = picture.pixels.scaled(box, Qt::KeepAspectRatio);
            // Only the folder name can hold characters that need percent-encoding; the file name
            // is digits, an underscore and an extension.
            const QString source = QString::fromLatin1(QUrl::toPercentEncoding(folderName)) + QLatin1Char('/') + name;
            html += QStringLiteral("<td><img src=\"") + HtmlEscaped(source) + QStringLiteral("\" width=\"")
                    + QString::number(shown.width()) + QStringLiteral("\" height=\"") + QString::number(shown.height())
                    + QStringLiteral("\" alt=\"\"/></td>");
        }
        html += QStringLiteral("</tr>\n");
        control.report(r + 1, total);
    }
    html += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    // Checked once more after the last row, so that a late stop still leaves the target as it was.
    if (control.stopped())
        return ExportResult::stop();

    // The page's staged file stayed empty until now; the whole page is written to it in one go.
    if (!WriteBytes(pageTemporary, file, html.toUtf8(), &error))
        return ExportResult::failed(error);
    // The page was staged first and so is renamed last: it never points at
    // a picture that is not there yet.
    if (!staged.commit(&error))
        return ExportResult::failed(error);
    // Reached only when every file was renamed, so the folder now holds the page's pictures and
    // must stay.
    created.keep();
    return ExportResult::done();
}
