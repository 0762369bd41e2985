/*
 * Exports two prepared reports to each supported format and reads the output back with outside
 * tools: a script run by python3 for the streamed formats, pdfinfo and pdftotext for PDF,
 * QImageReader for images, and plain line parsing for text. initTestCase builds both engines once:
 * a one-page report of three rows and a three-page report of twenty-five. Both share one template,
 * so every export of the one-page report must give the texts in Expected, in that order. Failed
 * exports must leave an existing target untouched and no partial files behind.
 */
#include "platform/report/ReportExport.h"

#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Registers the enum with Qt's meta-type system so QTest::addColumn and QFETCH can carry it as a
// data column.
Q_DECLARE_METATYPE(ReportExportFormat)

// Each export of one small report, read back by a reader of its own: the
// same texts in the same order, awkward characters included.
class TestReportExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void streamedReadBack_data();
    void streamedReadBack();
    void pdfReadBack();
    void imagesOnePerPage_data();
    void imagesOnePerPage();
    void gridColumnsByPosition();
    void failedExportKeepsOldFile_data();
    void failedExportKeepsOldFile();

private:
    // One page with three data rows; the source of the Expected texts.
    std::unique_ptr<ReportEngine> m_engine;
    // Twenty-five rows over three pages, used for page ranges, per-page images, the grid and
    // stopped exports.
    std::unique_ptr<ReportEngine> m_threePages;
    // Every exported file is written here, and the directory goes away with the test object.
    QTemporaryDir m_dir;
};

namespace {

// The two page-header texts come first, then the name and price of each of the three rows in band
// order, then the footer. The names carry XML-special characters, braces, a backslash and
// non-ASCII letters, which each writer must escape or encode. Prices are 1.5 times the row number
// in the money format: 1.50, 3.00, 4.50.
const QStringList Expected = {"Name", "Price", "A < B & C", "1.50", "Set {brace} \\ back", "3.00", "Café Ünïcode", "4.50",
                              "Page 1 of 1"};

// Parses one template, fills it with the given number of rows and lays out every page. The 120 x
// 80 mm page with 5 mm margins leaves 70 mm. Header and footer take 6 mm each, so nine 6 mm data
// rows fit on a page and 25 rows take three pages.
std::unique_ptr<ReportEngine> Build(int rows)
{
    const QByteArray xml = R"(<report name="Test &amp; Co"><page width="120" height="80" margins="5"/>
<band kind="page-header" height="6">
  <text x="0" y="0" width="60" height="5">Name</text><text x="70" y="0" width="30" height="5">Price</text></band>
<band kind="data" dataset="frDBDataset" height="6">
  <text x="0" y="0" width="60" height="5">[frDBDataset.NAME]</text>
  <text x="70" y="0" width="30" height="5" format="money">[frDBDataset.PRICE]</text>
  <line x="0" y="5.5" width="100" height="0"/></band>
<band kind="page-footer" height="6"><text x="0" y="0" width="60" height="5">Page [Page] of [Pages]</text></band>
</report>)";
    ReportTemplateError error;
    auto t = ParseReportTemplate(xml, QStringLiteral("t.krt"), &error);
    // A template that fails to parse stops the whole run, since no test can go on without it.
    if (!t)
        qFatal("%s", qPrintable(error.message()));
    auto data = std::make_shared<MemoryReportData>();
    const QStringList names = {QStringLiteral("A < B & C"), QStringLiteral("Set {brace} \\ back"), QStringLiteral("Café Ünïcode")};
    // Names repeat every three rows; the price is 1.5 times the one-based row number.
    for (int i = 0; i < rows; ++i)
        data->addMasterRow({{QStringLiteral("ID"), i + 1}, {QStringLiteral("NAME"), names[i % 3]}, {QStringLiteral("PRICE"), 1.5 * (i + 1)}});
    auto engine = std::make_unique<ReportEngine>(t, data);
    // Layout happens here, before any export asks for pages.
    engine->prepare();
    return engine;
}

// Runs an outside tool and returns its standard output as non-empty lines.
QStringList Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that fails to start, runs past 60 seconds or exits non-zero yields one marker line
    // instead. The caller's comparison then fails and prints it, rather than the run stopping
    // here.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return {QStringLiteral("<reader failed>")};
    }
    // Empty lines are dropped, so a blank line between texts does not count as a text.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList ReadBack(const QString &format, const QString &file)
{
    // Hands the reader name and the file to the script named by READER_SCRIPT; each line it prints
    // counts as one text.
    return Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READER_SCRIPT), format, file});
}

QByteArray Contents(const QString &file)
{
    QFile f(file);
    // A missing or unreadable file gives an empty array, which no expected content matches.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestReportExport::initTestCase()
{
    // Sets the default locale to C, so decimal and group separators in locale-aware formatting do
    // not depend on the machine.
    QLocale::setDefault(QLocale::c());
    QVERIFY(m_dir.isValid());
    m_engine = Build(3);
    QCOMPARE(m_engine->pageCount(), 1);
    m_threePages = Build(25); // 10 rows a page
    QCOMPARE(m_threePages->pageCount(), 3);
}

void TestReportExport::streamedReadBack_data()
{
    QTest::addColumn<ReportExportFormat>("format");
    QTest::addColumn<QString>("reader");

    QTest::newRow("csv") << ReportExportFormat::Csv << "csv";
    QTest::newRow("xlsx") << ReportExportFormat::Xlsx << "xlsx";
    QTest::newRow("xml") << ReportExportFormat::Xml << "xml";
    QTest::newRow("html") << ReportExportFormat::Html << "html";
    QTest::newRow("ods") << ReportExportFormat::Ods << "ods";
    QTest::newRow("odt") << ReportExportFormat::Odt << "odt";
    QTest::newRow("dbf") << ReportExportFormat::Dbf << "dbf";
    QTest::newRow("rtf") << ReportExportFormat::Rtf << "rtf"; // a cell starting with "{" puts unrtf out
    QTest::newRow("txt") << ReportExportFormat::Txt << "txt";
}

void TestReportExport::streamedReadBack()
{
    QFETCH(ReportExportFormat, format);
    QFETCH(QString, reader);
    // The file takes the extension the format itself reports, so each data row writes a file of
    // its own.
    const QString file = m_dir.filePath(QStringLiteral("report.") + QLatin1String(ReportExportInfo(format).extension));
    const ReportExportOutcome outcome = ExportReport(*m_engine, format, {file});
    QVERIFY2(outcome.result.ok, qPrintable(outcome.result.error));
    // A streamed format writes exactly the one named file and no extra per-page files.
    QCOMPARE(outcome.files, QStringList{file});
    QStringList texts;
    if (reader == QLatin1String("txt")) {
        // Columns padded with blanks: each text stands where its column starts.
        const QStringList lines = QString::fromUtf8(Contents(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header line, three data rows and the footer line make five non-empty lines.
        QCOMPARE(lines.size(), 5);
        // Every price must start at the column where "Price" starts in the header. From that
        // column on, the third data row must read exactly "4.50".
        const int priceColumn = int(lines[0].indexOf(QLatin1String("Price")));
        QVERIFY(priceColumn > 0);
        QCOMPARE(lines[3].mid(priceColumn), QStringLiteral("4.50"));
        // Splitting on runs of two or more blanks keeps the single spaces inside a text. "A < B &
        // C" stays one cell while the padding between columns is dropped.
        for (const QString &line : lines)
            for (const QString &cell : line.split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts))
                texts << cell.trimmed();
    } else {
        texts = ReadBack(reader, file);
    }
    QCOMPARE(texts, Expected);
    // Given the extra "meta" argument, the ODS reader prints the document's creator entries, and
    // these must include the creator string the writer sets.
    if (format == ReportExportFormat::Ods) {
        const QStringList creators =
            Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(READER_SCRIPT), reader, file, QStringLiteral("meta")});
        QVERIFY2(creators.contains(QStringLiteral("Kalvor 2014")), qPrintable(creators.join(QLatin1Char('|'))));
    }
}

void TestReportExport::pdfReadBack()
{
    const QString file = m_dir.filePath(QStringLiteral("report.pdf"));
    ReportExportOptions options{file};
    QVERIFY(ExportReport(*m_threePages, ReportExportFormat::Pdf, options).result.ok);
    // pdfinfo prints one "Key: value" line per entry; the lines are joined back so the regular
    // expressions can search across them.
    const QString info = Run(QStringLiteral("pdfinfo"), {file}).join(QLatin1Char('\n'));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Kalvor 2014"))), qPrintable(info));
    // Page size is given in points. 120 mm is 120 / 25.4 × 72 ≈ 340.16 pt and 80 mm ≈ 226.77 pt,
    // so the pattern accepts 340 by 226 or 227 with any decimals.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+340(\\.\\d+)? x 22[67](\\.\\d+)?"))), qPrintable(info));
    // The same creator must also appear in the XMP metadata that pdfinfo -meta prints.
    const QString meta = Run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file}).join(QLatin1Char('\n'));
    QVERIFY2(meta.contains(QStringLiteral("<rdf:li>Kalvor 2014</rdf:li>")), qPrintable(meta));

    const QString one = m_dir.filePath(QStringLiteral("one.pdf"));
    QVERIFY(ExportReport(*m_engine, ReportExportFormat::Pdf, {one}).result.ok);
    // Text of the one-page report, laid out as on the page and written to standard output by the
    // "-" target.
    const QStringList lines = Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), one, QStringLiteral("-")});
    // pdftotext guesses the blanks from the gaps between glyphs and drops
    // the narrow ones: the texts are compared without them.
    const QString text = lines.join(QString()).remove(QLatin1Char(' '));
    // Each expected text is searched for only after the end of the previous match, so the texts
    // must appear in Expected's order, not merely somewhere.
    int at = 0;
    for (QString expected : Expected) {
        expected.remove(QLatin1Char(' '));
        const int found = int(text.indexOf(expected, at));
        QVERIFY2(found >= 0, qPrintable(expected + QStringLiteral(" not after ") + QString::number(at) + QLatin1Char('\n') + text));
        at = found + int(expected.size());
    }

    // A range of pages.
    options.firstPage = 1;
    // Pages here count from zero: first and last page 1 export only the second page, whose footer
    // reads "Page 2 of 3". This overwrites the three-page file exported above.
    options.lastPage = 1;
    QVERIFY(ExportReport(*m_threePages, ReportExportFormat::Pdf, options).result.ok);
    const QString second = Run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).join(QLatin1Char('\n'));
    // The footer's total stays 3 even though only one page is exported.
    QVERIFY(second.contains(QStringLiteral("Page 2 of 3")));
    QVERIFY(!second.contains(QStringLiteral("Page 1 of 3")));
}

void TestReportExport::imagesOnePerPage_data()
{
    QTest::addColumn<ReportExportFormat>("format");
    QTest::addColumn<QByteArray>("kind");

    QTest::newRow("bmp") << ReportExportFormat::Bmp << QByteArray("bmp");
    QTest::newRow("jpeg") << ReportExportFormat::Jpeg << QByteArray("jpeg");
    QTest::newRow("tiff") << ReportExportFormat::Tiff << QByteArray("tiff");
    QTest::newRow("gif") << ReportExportFormat::Gif << QByteArray("gif");
}

void TestReportExport::imagesOnePerPage()
{
    QFETCH(ReportExportFormat, format);
    QFETCH(QByteArray, kind);
    const QString extension = QLatin1String(ReportExportInfo(format).extension);
    const QString file = m_dir.filePath(QStringLiteral("pages.") + extension);
    ReportExportOptions options{file};
    options.imageDpi = 127; // 5 dots a millimetre: 600 x 400 for 120 x 80 mm
    const ReportExportOutcome outcome = ExportReport(*m_threePages, format, options);
    QVERIFY2(outcome.result.ok, qPrintable(outcome.result.error));
    // A multi-page image export writes one file per page, here three.
    QCOMPARE(outcome.files.size(), 3);
    for (int p = 0; p < 3; ++p) {
        // The names come from PagePictureFileName with one-based page numbers, in page order.
        QCOMPARE(outcome.files[p], PagePictureFileName(file, p + 1, extension));
        QImageReader reader(outcome.files[p]);
        QCOMPARE(reader.format(), kind);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(600, 400));
        // Paper white at the corner, ink where the first text starts.
        QCOMPARE(QColor(image.pixel(2, 2)).lightness() > 240, true);
        // The 5 mm margin is 25 pixels and the 6 mm header band spans pixels 25 to 55 down. "Name"
        // starts at the left margin, so some dark pixel must lie inside this box.
        bool ink = false;
        for (int y = 25; y < 55 && !ink; ++y)
            for (int x = 25; x < 100 && !ink; ++x)
                ink = QColor(image.pixel(x, y)).lightness() < 128;
        QVERIFY(ink);
    }
    // One page: the chosen name itself.
    const QString single = m_dir.filePath(QStringLiteral("single.") + extension);
    // A single page needs no number, so the outcome is just the requested name.
    const ReportExportOutcome one = ExportReport(*m_engine, format, {single});
    QCOMPARE(one.files, QStringList{single});
    QVERIFY(QImageReader(single).canRead());
}

void TestReportExport::gridColumnsByPosition()
{
    // Builds the cell grid from page 0 with -1 as the last argument; the row count below shows
    // that this covers all three pages.
    const ReportGrid grid = BuildReportGrid(*m_threePages, 0, -1);
    // The texts at x 0 and x 70 give two columns, placed by their horizontal positions.
    QCOMPARE(grid.columns, 2);
    // Each page adds one header row and one footer row, plus one row per record: 3 × 2 + 25 = 31.
    QCOMPARE(grid.rows.size(), 3 * 2 + 25); // header and footer each page
    QCOMPARE(grid.rows[0], (QStringList{"Name", "Price"}));
    QCOMPARE(grid.rows[1], (QStringList{"A < B & C", "1.50"}));
    // Row 0 is the header and rows 1 to 9 are the first page's nine records, so row 10 is its
    // footer. The footer text sits at x 0, leaving the second cell empty.
    QCOMPARE(grid.rows[10], (QStringList{"Page 1 of 3", ""})); // nine rows a page
    QCOMPARE(grid.rows.last(), (QStringList{"Page 3 of 3", ""}));
}

void TestReportExport::failedExportKeepsOldFile_data()
{
    QTest::addColumn<ReportExportFormat>("format");
    QTest::newRow("pdf") << ReportExportFormat::Pdf;
    QTest::newRow("csv") << ReportExportFormat::Csv;
    QTest::newRow("xlsx") << ReportExportFormat::Xlsx;
    QTest::newRow("ods") << ReportExportFormat::Ods;
    QTest::newRow("jpeg") << ReportExportFormat::Jpeg;
}

void TestReportExport::failedExportKeepsOldFile()
{
    QFETCH(ReportExportFormat, format);
    const QString file = m_dir.filePath(QStringLiteral("old.") + QLatin1String(ReportExportInfo(format).extension));
    {
        // The old file is closed when this block ends, before the export touches the path.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the earlier file");
    }
    // Stopped half-way.
    std::atomic<bool> stop{false};
    // The stop flag and the progress callback go to the export through ExportControl. This
    // callback raises the flag at the first progress report, so the export stops part-way through
    // the three pages.
    ExportControl control;
    control.stop = &stop;
    control.progress = [&](int, int) { stop = true; };
    const ReportExportOutcome stopped = ExportReport(*m_threePages, format, {file}, control);
    QVERIFY(!stopped.result.ok);
    // Stopping must leave the earlier contents byte for byte.
    QCOMPARE(Contents(file), QByteArray("the earlier file"));
    // Refused: the folder is gone; nothing is left half-written.
    const QString nowhere = m_dir.filePath(QStringLiteral("gone/new.")) + QLatin1String(ReportExportInfo(format).extension);
    // The target's folder does not exist, so the export must fail and its error message must name
    // the folder.
    const ReportExportOutcome refused = ExportReport(*m_engine, format, {nowhere});
    QVERIFY(!refused.result.ok);
    QVERIFY2(refused.result.error.contains(QStringLiteral("gone")), qPrintable(refused.result.error));
    // Neither failure may create the target, and afterwards the directory must hold no hidden
    // files matching .*.part.
    QVERIFY(!QFileInfo::exists(nowhere));
    // No temporary files left behind.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
