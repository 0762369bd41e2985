/*
 * Drives the Collection page's Export View over a real database. Each format is written through
 * ExportActiveView or the lower writers and read back by independent readers for XLSX,
 * SpreadsheetML and HTML. initTestCase creates the file with five awkward records plus fillers,
 * opens the page, waits for its first load and rearranges the Detail layout. Each case switches
 * the grid's view and writes into its own folder under m_out. The cases check captions, row order,
 * value types and pictures; that failures keep an earlier file and leave nothing behind; the sizes
 * and names of page pictures; and the error for a missing folder.
 */
#include "PageFile.h"
#include "ScriptedDatabaseUi.h"
#include "TestFiles.h"

#include "collection/CollectionGridModel.h"
#include "collection/CollectionPrintView.h"
#include "collection/CollectionViewExport.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "collection/GridLayouts.h"
#include "platform/firebird/FbStatement.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QtTest>

#include <zip.h>

Q_DECLARE_METATYPE(GridView)
Q_DECLARE_METATYPE(ViewExportFormat)

namespace {

// These names are chosen to trip each writer: XML special characters, a leading "=" a spreadsheet
// could read as a formula, an emoji outside the Basic Multilingual Plane, and a control character
// XML cannot carry. OldName gets a date before 1900.
const QString AwkwardName = QStringLiteral("<&>\"' Crown");
const QString FormulaName = QStringLiteral("=SUM(A1:A2)");
const QString EmojiName = QString::fromUtf8("Émile 🎉 Zoë");
const QString ControlName = QStringLiteral("Bell\x01Note");
const QString OldName = QStringLiteral("Old Thaler");
const QString CustomCaption = QStringLiteral("Grade <&>");
const QString Grade = QStringLiteral("VF & \"UNC\"");
// The fillers add enough rows that printoutPagesAsPictures can expect at least two printed pages.
constexpr int FillerCount = 55;

// Produces a solid 120×60 picture in the given colour through encodedPicture. The colours keep the
// front and back pictures of a record distinct.
QByteArray Picture(QColor colour)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(colour);
    return encodedPicture(image);
}

// A cell read back from a written file.
struct Cell
{
    // The kind reflects how the file typed the cell. HTML cells are always Text.
    enum Kind { Empty, Text, Number, Date } kind = Empty;
    QString text; // numbers as digits, dates as yyyy-MM-dd
    QString picture; // HTML: the img's src
};

struct Table
{
    QStringList captions;
    QVector<QVector<Cell>> rows;
    QStringList media; // XLSX: xl/media entries
    // Counts <f> elements in the sheet. Any formula at all would mean a text was written as one.
    int formulas = 0;
    // The XML reader's error text. Empty means the file parsed to the end.
    QString error;

    // Gives -1 for a missing caption. QVector::value(-1) then returns an empty default Cell
    // instead of failing.
    int column(const QString &caption) const { return int(captions.indexOf(caption)); }
    // The row whose cell in column starts with text, or nullptr.
    const QVector<Cell> *row(int column, const QString &text) const
    {
        // The prefix match lets a card view's "Name & Year" cell match the bare name.
        for (const QVector<Cell> &r : rows) {
            if (column >= 0 && column < r.size() && r[column].text.startsWith(text))
                return &r;
        }
        return nullptr;
    }
};

// -- Readers, independent of the writers --------------------------------------

// A spreadsheet's first row is the captions, the rest the records.
void SplitCaptions(Table &t, QVector<QVector<Cell>> rows)
{
    // An empty sheet gives no captions and no rows.
    if (!rows.isEmpty()) {
        for (const Cell &c : rows.takeFirst())
            t.captions.append(c.text);
    }
    t.rows = rows;
}

// Reads the whole entry in 64 KiB chunks. A missing entry gives an empty array, and a zero or
// negative zip_fread result ends the loop.
QByteArray ZipEntry(zip_t *zip, const char *name)
{
    zip_file_t *file = zip_fopen(zip, name, 0);
    if (!file)
        return {};
    QByteArray out;
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
        out.append(buffer, qsizetype(n));
    zip_fclose(file);
    return out;
}

// Turns the leading letters of an upper-case cell reference into a zero-based column. For example,
// "C12" gives 3−1 = 2, and "AB7" gives 1·26+2−1 = 27. The first non-letter stops the scan.
int ColumnOfReference(QStringView reference)
{
    int column = 0;
    for (QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column - 1;
}

Table ReadXlsx(const QString &path)
{
    Table t;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip) {
        t.error = QStringLiteral("not a zip archive");
        return t;
    }
    // Lists every xl/media/ entry, so the test can count embedded pictures.
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
        if (name.startsWith(QLatin1String("xl/media/")))
            t.media.append(name);
    }
    QStringList shared;
    // Each <si> starts a new shared string. Its <t> runs are joined, so rich text reads back as
    // one string.
    QXmlStreamReader strings(ZipEntry(zip, "xl/sharedStrings.xml"));
    while (!strings.atEnd()) {
        strings.readNext();
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            shared.append(QString());
        else if (strings.isStartElement() && strings.name() == QLatin1String("t"))
            shared.last() += strings.readElementText();
    }
    // Which cell styles are dates: their number format says so.
    QHash<int, QString> formats;
    // A cell's s attribute indexes cellXfs in document order, and each xf names a numFmtId that
    // formats maps to its code. Built-in ids with no numFmt element map to an empty code, so they
    // are never dates.
    QVector<int> styleFormats;
    QXmlStreamReader styles(ZipEntry(zip, "xl/styles.xml"));
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement() && styles.name() == QLatin1String("numFmt"))
            formats.insert(styles.attributes().value(QLatin1String("numFmtId")).toInt(),
                           styles.attributes().value(QLatin1String("formatCode")).toString());
        else if (styles.name() == QLatin1String("cellXfs"))
            inCellXfs = styles.isStartElement();
        else if (inCellXfs && styles.isStartElement() && styles.name() == QLatin1String("xf"))
            styleFormats.append(styles.attributes().value(QLatin1String("numFmtId")).toInt());
    }
    QXmlStreamReader sheet(ZipEntry(zip, "xl/worksheets/sheet1.xml"));
    // The sheet's bytes are already copied out by ZipEntry, so the archive can close before
    // parsing.
    zip_close(zip);
    QVector<QVector<Cell>> rows;
    int column = 0;
    QString type;
    int style = 0;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        const auto name = sheet.name();
        if (name == QLatin1String("row")) {
            rows.append(QVector<Cell>());
        } else if (name == QLatin1String("c")) {
            // Grows the row up to the referenced column. Cells the writer skipped stay Empty and
            // the columns stay aligned.
            column = ColumnOfReference(sheet.attributes().value(QLatin1String("r")));
            type = sheet.attributes().value(QLatin1String("t")).toString();
            style = sheet.attributes().value(QLatin1String("s")).toInt();
            if (rows.last().size() <= column)
                rows.last().resize(column + 1);
        } else if (name == QLatin1String("f")) {
            ++t.formulas;
        } else if (name == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            Cell &cell = rows.last()[column];
            // Style index → numFmtId → format code. A code containing "yy" marks the value as a
            // date serial.
            const QString code = formats.value(styleFormats.value(style));
            if (type == QLatin1String("s")) {
                // For a t="s" cell, the value is an index into the shared strings.
                cell = {Cell::Text, shared.value(v.toInt()), {}};
            } else if (code.contains(QLatin1String("yy"))) {
                // Spreadsheet day serials count from 1899-12-30. For example, serial 2 gives
                // 1900-01-01.
                cell = {Cell::Date, QDate(1899, 12, 30).addDays(v.toLongLong()).toString(Qt::ISODate), {}};
            } else {
                cell = {Cell::Number, v, {}};
            }
        }
    }
    if (sheet.hasError())
        t.error = sheet.errorString();
    SplitCaptions(t, rows);
    return t;
}

Table ReadXml(const QString &path)
{
    Table t;
    // Type is read in the ss namespace, as the ss:Type attribute.
    const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    QXmlStreamReader xml(fileContent(path));
    QVector<QVector<Cell>> rows;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("Row")) {
            rows.append(QVector<Cell>());
        } else if (xml.name() == QLatin1String("Cell")) {
            rows.last().append(Cell());
        } else if (xml.name() == QLatin1String("Data")) {
            const QString type = xml.attributes().value(ss, QLatin1String("Type")).toString();
            Cell &cell = rows.last().last();
            cell.text = xml.readElementText();
            if (type == QLatin1String("Number")) {
                cell.kind = Cell::Number;
            } else if (type == QLatin1String("DateTime")) {
                cell.kind = Cell::Date;
                // Keeps only the date part. For example, "1921-03-14T00:00:00.000" becomes
                // "1921-03-14".
                cell.text = cell.text.left(10);
            } else {
                cell.kind = Cell::Text;
            }
        }
    }
    if (xml.hasError())
        t.error = xml.errorString();
    SplitCaptions(t, rows);
    return t;
}

// The page is parsed as XML: a stray "<" or "&" breaks it.
Table ReadHtml(const QString &path)
{
    Table t;
    QXmlStreamReader html(fileContent(path));
    // Points at the cell of the open <td>, so its text and any <img> land there. It is cleared at
    // </td> before another cell or row is appended, because appending can move the cells.
    Cell *cell = nullptr;
    while (!html.atEnd()) {
        html.readNext();
        if (html.isStartElement()) {
            if (html.name() == QLatin1String("th")) {
                // Captions come only from <th>. readElementText consumes the header's text, so it
                // is never added to a cell.
                t.captions.append(html.readElementText());
            } else if (html.name() == QLatin1String("tr")) {
                t.rows.append(QVector<Cell>());
            } else if (html.name() == QLatin1String("td")) {
                t.rows.last().append(Cell{Cell::Text, {}, {}});
                cell = &t.rows.last().last();
            } else if (html.name() == QLatin1String("img") && cell) {
                cell->picture = html.attributes().value(QLatin1String("src")).toString();
            }
        } else if (html.isCharacters() && cell) {
            // Text of nested elements inside a <td> is joined into the one cell.
            cell->text += html.text();
        } else if (html.isEndElement() && html.name() == QLatin1String("td")) {
            cell = nullptr;
        }
    }
    if (html.hasError())
        t.error = html.errorString();
    // The row holding the <th> captions gets no <td>, so it stays empty and is dropped here.
    if (!t.rows.isEmpty() && t.rows.first().isEmpty())
        t.rows.removeFirst(); // the caption row
    return t;
}

// A folder's entries, hidden ones too, in plain order.
QStringList Listing(const QString &folder)
{
    // Sorting after an unsorted listing gives a fixed order to compare with the sorted expected
    // names.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.sort();
    return names;
}

QString Suffix(ViewExportFormat format)
{
    return ViewExportSuffix(format);
}

// Any format other than Xlsx and Xml is read as HTML.
Table ReadBack(ViewExportFormat format, const QString &path)
{
    switch (format) {
    case ViewExportFormat::Xlsx:
        return ReadXlsx(path);
    case ViewExportFormat::Xml:
        return ReadXml(path);
    default:
        return ReadHtml(path);
    }
}

} // namespace

// The Collection page's "Export View": a real page over a real file, each
// format written through the page's entry point and read back by readers
// of our own.
class TestViewExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void exportsTheActiveView_data();
    void exportsTheActiveView();
    void failureLeavesTheOldFile_data();
    void failureLeavesTheOldFile();
    void printoutPagesAsPictures_data();
    void printoutPagesAsPictures();
    void missingFolderIsReported();
    void pageFileNames();

private:
    PageFile *m_file = nullptr;
    TfrmKalvorCollection *m_page = nullptr;
    QString m_out;
};

void TestViewExport::initTestCase()
{
    m_file = new PageFile;
    // The lambda fills the new file inside the transaction PageFile passes in.
    QVERIFY(m_file->open(QStringLiteral("export.fdb"), [](FbTransaction &tr) {
        // RETURNING ID gives the country's ID, which every record then references along with its
        // name.
        FbStatement countryInsert(tr, QStringLiteral("INSERT INTO BAN_COUNTRY (\"NAME\") VALUES (?) RETURNING ID"));
        countryInsert.bindAll({QStringLiteral("Côte d'Ivoire")});
        countryInsert.execute();
        const QVariant country = countryInsert.value(0);
        // Returns the lowest status ID for a SYS_INDEX, for linking statuses to records.
        const auto status = [&tr](int sysIndex) {
            return tr.scalar(QStringLiteral("SELECT MIN(ID) FROM BAN_STATUS WHERE SYS_INDEX = ?"), {sysIndex});
        };
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (\"NAME\", ISSUED_YEAR, FIRST_ISSUED_YEAR, MINTAGE, "
                                              "CUSTOM1, FIRST_ISSUED_DATE, COU_ID, COU_NAME, IMAGE_FRONT_SMALL, IMAGE_FRONT_LARGE, "
                                              "IMAGE_BACK_SMALL, IMAGE_BACK_LARGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID"));
        const QVariant none;
        const auto add = [&](const QString &name, const QVariant &year, const QVariant &mintage, const QVariant &custom,
                             const QVariant &date, const QByteArray &front, const QByteArray &back) {
            // An empty picture stores NULL. Each picture fills both its small and large column.
            const QVariant f = front.isEmpty() ? none : QVariant(front);
            const QVariant b = back.isEmpty() ? none : QVariant(back);
            // The year goes into both ISSUED_YEAR and FIRST_ISSUED_YEAR.
            insert.bindAll({name, year, year, mintage, custom, date, country, QStringLiteral("Côte d'Ivoire"), f, f, b, b});
            insert.execute();
            return insert.value(0);
        };
        // This record has two status links, a mintage, a date and front and back pictures. With
        // the emoji record's front, that makes the three picture files the picture rows expect.
        const QVariant awkward = add(AwkwardName, 1921, qlonglong(1234567), Grade, QDate(1921, 3, 14), Picture(Qt::red), Picture(Qt::blue));
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {awkward, status(1)});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {awkward, status(3)});
        add(FormulaName, none, none, none, none, {}, {});
        const QVariant emoji = add(EmojiName, 1999, qlonglong(5), none, none, Picture(Qt::green), {});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {emoji, status(2)});
        add(ControlName, 2001, none, none, none, {}, {});
        add(OldName, 1850, none, none, QDate(1850, 1, 1), {}, {});
        // Filler names are zero-padded: "Filler 00" to "Filler 54".
        for (int i = 0; i < FillerCount; ++i)
            add(QStringLiteral("Filler %1").arg(i, 2, 10, QLatin1Char('0')), 1950, none, none, none, {}, {});
    }));
    // The custom caption is set before the page is built, so the page's captions show it.
    Settings().FRenameCustom1 = CustomCaption;
    m_page = new TfrmKalvorCollection(m_file->dm);
    m_page->resize(1200, 800);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    // The spy exists before FormActivate so the load signal cannot be missed. The wait allows up
    // to 20 s. The load must then hold 5 named records plus 55 fillers, 60 rows.
    QSignalSpy loads(m_page, &TfrmKalvorCollection::loadFinished);
    m_page->FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    QCOMPARE(m_page->mainDataSet().rowCount(), 5 + FillerCount);

    // "Detail" as a user arranged it: Name moved first, the custom field and
    // a date shown, the catalogue number hidden.
    GridLayout layout = OrderedLayout(m_page->grid()->layout(GridView::tvListDetails));
    for (GridColumnLayout &c : layout) {
        if (c.field == QLatin1String("CUSTOM1") || c.field == QLatin1String("FIRST_ISSUED_DATE"))
            c.visible = true;
        else if (c.field == QLatin1String("CATALOG_NUMBER"))
            c.visible = false;
    }
    const auto name = std::find_if(layout.begin(), layout.end(), [](const GridColumnLayout &c) { return c.field == QLatin1String("NAME"); });
    // Moves NAME to the front and keeps the others' order. For example, [A, B, NAME, C] becomes
    // [NAME, A, B, C].
    std::rotate(layout.begin(), name, name + 1);
    // Renumbers index to match the new positions before the layout is applied.
    for (int i = 0; i < layout.size(); ++i)
        layout[i].index = i;
    m_page->grid()->applyLayout(GridView::tvListDetails, layout);
    m_out = m_file->folder.dataPath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(m_out));
}

void TestViewExport::cleanupTestCase()
{
    delete m_page;
    delete m_file;
}

void TestViewExport::exportsTheActiveView_data()
{
    QTest::addColumn<ViewExportFormat>("format");
    QTest::addColumn<GridView>("view");
    // 0 turns pictures off and 1 turns them on. -1 is passed as nullopt, leaving the choice to the
    // view.
    QTest::addColumn<int>("pictures"); // -1: the view's default
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("pictureFiles");
    QTest::addColumn<QString>("status");

    // Name comes first and the custom caption last, with no "Catalog No.", matching the layout set
    // up in initTestCase.
    const QStringList detail{"Name", "Status", "Country", "Series", "Year of Issue", "Denomination", "Currency", "Mintage", "Size",
                             "World Paper Money No.", "First Year of Issue", "First Date of Issue", "Last Year of Issue", CustomCaption};
    const QStringList withImage{"Status", "Name", "Country", "Series", "Year of Issue", "Denomination", "Currency", "Size",
                                "World Paper Money No.", "Catalog No.", "First Year of Issue", "Last Year of Issue"};
    const QStringList images{"Image (Front)", "Image (Back)"};
    const QStringList card{"Name & Year", "Country", "Series", "Denomination", "Currency", "Mintage", "Size", "World Paper Money No.",
                           "Status"};
    const QString have = QStringLiteral("Have/ Trade");
    const auto D = GridView::tvListDetails;
    const auto DI = GridView::tvListDetailsPicture;
    const auto CD = GridView::tvListCardDetails;
    for (ViewExportFormat format : {ViewExportFormat::Xlsx, ViewExportFormat::Xml, ViewExportFormat::Html}) {
        const QByteArray f = Suffix(format).toLatin1();
        // XML carries no pictures: no image columns and no picture files.
        const bool pictures = format != ViewExportFormat::Xml;
        QTest::newRow(QByteArray(f + " Detail").constData()) << format << D << -1 << detail << 0 << have;
        // With pictures, the two image columns lead, and three picture files are expected.
        QTest::newRow(QByteArray(f + " Detail and Image").constData()) << format << DI << -1 << (pictures ? images + withImage : withImage)
                                               << (pictures ? 3 : 0) << have;
        // In Card Detail, the status cell holds the padded label with the value.
        QTest::newRow(QByteArray(f + " Card Detail").constData()) << format << CD << -1 << (pictures ? images + card : card) << (pictures ? 3 : 0)
                                          << QStringLiteral("Status:               Have/ Trade");
    }
    QTest::newRow("xlsx Detail and Image, pictures off") << ViewExportFormat::Xlsx << DI << 0 << withImage << 0 << have;
    QTest::newRow("html Detail and Image, pictures off") << ViewExportFormat::Html << DI << 0 << withImage << 0 << have;
}

void TestViewExport::exportsTheActiveView()
{
    QFETCH(ViewExportFormat, format);
    QFETCH(GridView, view);
    QFETCH(int, pictures);
    QFETCH(QStringList, captions);
    QFETCH(int, pictureFiles);
    QFETCH(QString, status);

    // Each row writes into a folder named by its data tag, so the listing check sees only that
    // row's output.
    const QString folder = QDir(m_out).filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("index.") + Suffix(format));
    m_page->grid()->setView(view);
    ScriptedDatabaseUi ui;
    QVERIFY(ExportActiveView(*m_page, format, file, ui, pictures < 0 ? std::nullopt : std::optional<bool>(pictures == 1)));
    // A successful export shows exactly one message, the completion notice.
    QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("Export successfully completed.")});

    const Table t = ReadBack(format, file);
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(t.captions, captions);
    QCOMPARE(t.formulas, 0);

    // Every record of the window in the view's order.
    const CollectionGridModel *model = m_page->grid()->model();
    const bool card = IsCardView(view);
    const int nameColumn = t.column(card ? QStringLiteral("Name & Year") : QStringLiteral("Name"));
    const int nameField = model->columnOf(card ? QStringLiteral("NAME_YEAR") : QStringLiteral("NAME"));
    // One exported row per model row, and each name in the model's row order.
    QCOMPARE(t.rows.size(), model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        QString shown = model->index(row, nameField).data().toString();
        // The \x01 byte is removed from the expected text because no XML reader accepts it.
        shown.remove(QChar(1)); // no XML reader takes it
        QCOMPARE(t.rows[row].value(nameColumn).text, shown);
    }

    // The awkward texts arrive as they are; a leading "=" stays text.
    const QVector<Cell> *awkward = t.row(nameColumn, AwkwardName);
    QVERIFY(awkward);
    QVERIFY(t.row(nameColumn, EmojiName));
    // The control character is gone from the export, so "BellNote" is looked up without it.
    QVERIFY(t.row(nameColumn, QStringLiteral("BellNote")));
    const QVector<Cell> *formula = t.row(nameColumn, FormulaName);
    QVERIFY(formula);
    // "=SUM(A1:A2)" must come back as text. t.formulas being 0 already rules out a formula.
    QCOMPARE(formula->value(nameColumn).kind, Cell::Text);
    QCOMPARE(awkward->value(t.column(QStringLiteral("Status"))).text, status);
    QCOMPARE(awkward->value(t.column(QStringLiteral("Country"))).text, QStringLiteral("Côte d'Ivoire"));

    // Years, numbers and dates keep their type where the format has types.
    const bool typed = format != ViewExportFormat::Html;
    // Columns the active view does not show are skipped.
    if (const int year = t.column(QStringLiteral("Year of Issue")); year >= 0) {
        QCOMPARE(awkward->value(year).text, QStringLiteral("1921"));
        QCOMPARE(awkward->value(year).kind, typed ? Cell::Number : Cell::Text);
        // A NULL year is written as an empty cell.
        QCOMPARE(formula->value(year).text, QString()); // NULL
    }
    if (const int mintage = t.column(QStringLiteral("Mintage")); mintage >= 0)
        QCOMPARE(awkward->value(mintage).text, typed ? QStringLiteral("1234567") : QStringLiteral("1,234,567"));
    if (const int date = t.column(QStringLiteral("First Date of Issue")); date >= 0) {
        QCOMPARE(awkward->value(date).text, QStringLiteral("1921-03-14"));
        QCOMPARE(awkward->value(date).kind, typed ? Cell::Date : Cell::Text);
        // Spreadsheets know no date before 1900: it goes as text.
        const QVector<Cell> *old = t.row(nameColumn, OldName);
        QVERIFY(old);
        QCOMPARE(old->value(date).text, QStringLiteral("1850-01-01"));
        // The 1850 date stays text even in formats that have date cells.
        QCOMPARE(old->value(date).kind, Cell::Text);
    }
    if (const int grade = t.column(CustomCaption); grade >= 0)
        QCOMPARE(awkward->value(grade).text, Grade);

    // Pictures: in the workbook's media, or as files beside the page.
    const QString pictureFolder = HtmlPictureFolder(file);
    if (format == ViewExportFormat::Xlsx) {
        QCOMPARE(t.media.size(), pictureFiles);
    } else if (format == ViewExportFormat::Html) {
        const QStringList files = QDir(pictureFolder).entryList(QDir::Files);
        QCOMPARE(files.size(), pictureFiles);
        if (pictureFiles > 0) {
            const QString src = awkward->value(t.column(QStringLiteral("Image (Back)"))).picture;
            // The page refers to pictures by a relative path into the folder beside index.html.
            QVERIFY(src.startsWith(QStringLiteral("index_files/")));
            QVERIFY(!QImageReader(QDir(folder).filePath(src)).read().isNull());
        }
    }
    // When no pictures are written, no picture folder may exist either.
    if (pictureFiles == 0)
        QVERIFY(!QFileInfo::exists(pictureFolder));
    // Nothing is left behind but what was asked for.
    QStringList expected{QFileInfo(file).fileName()};
    if (format == ViewExportFormat::Html && pictureFiles > 0)
        expected.append(QFileInfo(pictureFolder).fileName());
    expected.sort();
    QCOMPARE(Listing(folder), expected);
}

void TestViewExport::failureLeavesTheOldFile_data()
{
    QTest::addColumn<ViewExportFormat>("format");
    QTest::addColumn<QString>("failure");
    for (ViewExportFormat format : {ViewExportFormat::Xlsx, ViewExportFormat::Xml, ViewExportFormat::Html, ViewExportFormat::Jpg}) {
        const QByteArray f = Suffix(format).toLatin1();
        QTest::newRow(QByteArray(f + ": stopped").constData()) << format << QStringLiteral("stop");
        QTest::newRow(QByteArray(f + ": read-only folder").constData()) << format << QStringLiteral("read-only");
    }
    QTest::newRow("html: picture folder taken by a file") << ViewExportFormat::Html << QStringLiteral("folder taken");
}

void TestViewExport::failureLeavesTheOldFile()
{
    QFETCH(ViewExportFormat, format);
    QFETCH(QString, failure);

    // ':' from the data tag is replaced, because Windows file names cannot contain it.
    const QString folder = QDir(m_out).filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(':'), QLatin1Char('_')));
    QVERIFY(QDir().mkpath(folder));
    const bool pages = format == ViewExportFormat::Jpg;
    const QString file = QDir(folder).filePath(QStringLiteral("view.") + Suffix(format));
    // Page formats write numbered pictures. The first page of "view.jpg" is "view1.jpg", so that
    // is the file that must survive.
    const QString target = pages ? PagePictureFileName(file, 1, QStringLiteral("jpg")) : file;
    // "old" must still be there after every failure.
    writeFile(target, "old");
    const QByteArray taken = "a file, not a folder";
    if (failure == QLatin1String("folder taken"))
        writeFile(HtmlPictureFolder(file), taken);
    if (failure == QLatin1String("read-only")) {
        // The owner can read and enter the folder but not write. If the probe still writes, the
        // user ignores permissions, so the case restores the folder and is skipped.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        if (QFile probe(QDir(folder).filePath(QStringLiteral("probe"))); probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("This user writes into read-only folders (root)");
        }
    }
    const auto makeWritable = [&folder] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    // Restores write permission on every exit, including an early return from a failed check.
    const auto writableAtEnd = qScopeGuard(makeWritable);

    m_page->grid()->setView(GridView::tvListDetailsPicture);
    std::atomic<bool> stop{false};
    ExportControl control;
    control.stop = &stop;
    if (failure == QLatin1String("stop"))
        control.progress = [&stop](int done, int) { stop = done >= 3; };
    ExportResult result;
    if (pages) {
        result = WriteViewPages(ActiveViewPrintInput(*m_page->grid(), m_page->mainDataSet().attachment(), QString()), file, format, control);
    } else {
        const ExportedView view = ExportedGridView(*m_page->grid(), true, m_page->mainDataSet().attachment());
        // Picks the writer for the format. Html is reached for any format other than Xlsx and Xml.
        result = format == ViewExportFormat::Xlsx ? WriteViewXlsx(view, file, control)
                 : format == ViewExportFormat::Xml ? WriteViewXml(view, file, control)
                                                   : WriteViewHtml(view, file, control);
    }
    QVERIFY(!result.ok);
    QCOMPARE(result.stopped, failure == QLatin1String("stop"));
    // Failures other than a stop must name the folder in native separators.
    if (!result.stopped)
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(folder)), qPrintable(result.error));
    makeWritable();
    // The earlier file keeps its content byte for byte.
    QCOMPARE(fileContent(target), QByteArray("old"));
    QStringList expected{QFileInfo(target).fileName()};
    if (failure == QLatin1String("folder taken")) {
        expected.append(QFileInfo(HtmlPictureFolder(file)).fileName());
        // The file blocking the picture folder is left untouched.
        QCOMPARE(fileContent(HtmlPictureFolder(file)), taken);
    }
    expected.sort();
    // No temporary file stays, no half-made picture folder.
    QCOMPARE(Listing(folder), expected);
}

void TestViewExport::printoutPagesAsPictures_data()
{
    QTest::addColumn<ViewExportFormat>("format");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("pagePrefix");
    QTest::newRow("view.jpg") << ViewExportFormat::Jpg << QStringLiteral("view.jpg") << QStringLiteral("view");
    QTest::newRow("view") << ViewExportFormat::Jpg << QStringLiteral("view") << QStringLiteral("view");
    // Percent signs in the chosen name stay literal. The ".txt" suffix is dropped before the page
    // number and ".bmp" are added.
    QTest::newRow("%d%s.txt as bmp") << ViewExportFormat::Bmp << QStringLiteral("%d%s.txt") << QStringLiteral("%d%s");
}

void TestViewExport::printoutPagesAsPictures()
{
    QFETCH(ViewExportFormat, format);
    QFETCH(QString, chosen);
    QFETCH(QString, pagePrefix);

    const QString folder = QDir(m_out).filePath(QStringLiteral("pages ") + QString::fromLatin1(QTest::currentDataTag()));
    // Clears pages left by earlier runs so the count below sees only this export.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    m_page->grid()->setView(GridView::tvListDetails);
    ScriptedDatabaseUi ui;
    QVERIFY(ExportActiveView(*m_page, format, QDir(folder).filePath(chosen), ui));
    QCOMPARE(ui.lastMessage(), QStringLiteral("Export successfully completed."));

    // The records make more than one landscape A4 page, numbered from 1,
    // each the paper's size at 150 dpi.
    const QString extension = ViewExportSuffix(format);
    const QStringList written = Listing(folder);
    QVERIFY2(written.size() >= 2, qPrintable(written.join(QLatin1Char(' '))));
    // Each page must be landscape A4 at ViewPageDpi, within one pixel either way.
    const QSize landscape = QPageSize(QPageSize::A4).sizePixels(ViewPageDpi).transposed();
    // The files must be numbered 1 to N with no gaps or extra files.
    for (int page = 1; page <= written.size(); ++page) {
        const QString name = pagePrefix + QString::number(page) + QLatin1Char('.') + extension;
        QVERIFY2(written.contains(name), qPrintable(name));
        const QImage image(QDir(folder).filePath(name));
        QVERIFY(!image.isNull());
        QVERIFY2(qAbs(image.width() - landscape.width()) <= 1 && qAbs(image.height() - landscape.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
    }
}

void TestViewExport::missingFolderIsReported()
{
    const QString missing = QDir(m_out).filePath(QStringLiteral("no such folder"));
    ScriptedDatabaseUi ui;
    // Export into a folder that does not exist fails with exactly one Error message, quoting the
    // folder and saying it does not exist. The folder is not created.
    QVERIFY(!ExportActiveView(*m_page, ViewExportFormat::Xlsx, QDir(missing).filePath(QStringLiteral("view.xlsx")), ui));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages[0].first, DatabaseUi::MessageKind::Error);
    QVERIFY2(ui.messages[0].second.contains(QDir::toNativeSeparators(missing) + QStringLiteral("\" does not exist")),
             qPrintable(ui.messages[0].second));
    QVERIFY(!QFileInfo::exists(missing));
}

void TestViewExport::pageFileNames()
{
    // Only the last suffix is dropped ("view.tar.gz" → "view.tar3.jpg"). Dots in the folder name
    // are ignored, a name without a suffix just gets the number, and a leading-dot name is kept
    // whole.
    QCOMPARE(PagePictureFileName(QStringLiteral("/a.b/view.tar.gz"), 3, QStringLiteral("jpg")), QStringLiteral("/a.b/view.tar3.jpg"));
    QCOMPARE(PagePictureFileName(QStringLiteral("/a.b/view"), 12, QStringLiteral("bmp")), QStringLiteral("/a.b/view12.bmp"));
    QCOMPARE(PagePictureFileName(QStringLiteral("/x/.hidden"), 1, QStringLiteral("jpg")), QStringLiteral("/x/.hidden1.jpg"));
}

QTEST_MAIN(TestViewExport)
#include "tst_viewexport.moc"
