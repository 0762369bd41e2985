/*
 * Lays out small templates with in-memory data through ReportEngine and checks the resulting pages
 * as lists of drawn items; only one test paints a page. Each test writes its bands as XML.
 * Template wraps them in a 100 x 60 mm page with 5 mm margins, and Prepared parses and prepares
 * them. page(n) then yields one page's items, and Texts keeps only the text items, in their order.
 * The tests cover band breaks, master-detail nesting, growing and clipped bands, forced page
 * breaks, running and final totals, stopping and resuming layout, picture scaling and value
 * formatting.
 */
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"

#include <QtTest>

// The layout as drawn items, without painting: which texts land on which
// page and where.
class TestReportLayout : public QObject
{
    Q_OBJECT
private slots:
    void bandsMoveWhole_data();
    void bandsMoveWhole();
    void detailsUnderTheirRecord();
    void canGrowAndOverTallCut();
    void startNewPage();
    void sumAndCount();
    void pagesGrowAndStopKeepsPages();
    void picturesAtDrawnSize();
    void formats_data();
    void formats();
};

namespace {

// A small page: 100 x 60 mm, 5 mm margins, so 50 mm for bands.
QByteArray Template(const QByteArray &bands)
{
    // The printable area runs from 5 to 95 mm across and from 5 to 55 mm down, and item rectangles
    // are given in these page coordinates.
    return "<report><page width=\"100\" height=\"60\" margins=\"5\"/>\n" + bands + "\n</report>";
}

std::shared_ptr<const ReportTemplate> Parse(const QByteArray &xml)
{
    ReportTemplateError error;
    auto t = ParseReportTemplate(xml, QStringLiteral("test.krt"), &error);
    // A parse error is only reported; the null result lets callers fail through QVERIFY.
    if (!t)
        qWarning() << error.message();
    return t;
}

// Rows with IDs 1 to count, names "Note 1" onward and a price of 1.5 times the ID; a count of 0
// gives empty data.
std::shared_ptr<MemoryReportData> Notes(int count)
{
    auto data = std::make_shared<MemoryReportData>();
    for (int i = 1; i <= count; ++i)
        data->addMasterRow({{QStringLiteral("ID"), i},
                            {QStringLiteral("NAME"), QStringLiteral("Note %1").arg(i)},
                            {QStringLiteral("PRICE"), 1.5 * i}});
    return data;
}

QStringList Texts(const ReportPage &page)
{
    QStringList texts;
    for (const ReportItem &item : page.items)
        if (item.kind == ReportItem::Kind::Text)
            texts << item.text;
    return texts;
}

// Returns null when parsing fails; otherwise the engine has already been prepared.
std::unique_ptr<ReportEngine> Prepared(const QByteArray &bands, std::shared_ptr<const ReportData> data)
{
    auto t = Parse(Template(bands));
    if (!t)
        return nullptr;
    auto engine = std::make_unique<ReportEngine>(t, std::move(data));
    engine->prepare();
    return engine;
}

// One data band whose height is left as %1 for QString::arg to fill; its single text is 80 mm wide
// and 5 mm tall.
const QByteArray NameBand = "<band kind=\"data\" dataset=\"frDBDataset\" height=\"%1\">"
                            "<text x=\"0\" y=\"0\" width=\"80\" height=\"5\">[frDBDataset.NAME]</text></band>";

} // namespace

void TestReportLayout::bandsMoveWhole_data()
{
    // Columns: the data band's height, the number of rows, the expected page count and the number
    // of data rows expected on the first page.
    QTest::addColumn<double>("bandHeight");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("onFirstPage");

    // Header and footer take 5 mm each: 40 mm for data.
    QTest::newRow("exact fit") << 10.0 << 10 << 3 << 4;
    // With 40 mm for data, 10 mm bands fit four to a page, so 10 rows go 4, 4, 2. 12 mm bands fit
    // three, since the fourth would end at 58 mm, so 7 rows go 3, 3, 1.
    QTest::newRow("12 mm: the fourth moves whole") << 12.0 << 7 << 3 << 3;
    // Even with no data one page is made, holding only the header and the footer.
    QTest::newRow("no rows: one page") << 10.0 << 0 << 1 << 0;
}

void TestReportLayout::bandsMoveWhole()
{
    QFETCH(double, bandHeight);
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(int, onFirstPage);
    const QByteArray bands = "<band kind=\"page-header\" height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\">Head</text></band>"
                             + QString::fromLatin1(NameBand).arg(bandHeight).toLatin1()
                             + "<band kind=\"page-footer\" height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\">"
                               "Page [Page] of [Pages]</text></band>";
    auto engine = Prepared(bands, Notes(rows));
    QVERIFY(engine);
    QVERIFY(engine->isFinished());
    QCOMPARE(engine->pageCount(), pages);
    QStringList all;
    // Each page starts with the header text and ends with the footer. The footer's [Pages] shows
    // the final count on every page.
    for (int p = 0; p < pages; ++p) {
        const ReportPage page = engine->page(p);
        const QStringList texts = Texts(page);
        QCOMPARE(texts.first(), QStringLiteral("Head"));
        QCOMPARE(texts.last(), QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
        if (p == 0)
            QCOMPARE(texts.size() - 2, onFirstPage);
        for (const ReportItem &item : page.items) {
            if (item.band == ReportBand::Kind::Data) {
                // Data bands start at 10 mm, below the 5 mm header, and must end at or above 50
                // mm, where the footer starts. The small tolerance absorbs floating-point error.
                QVERIFY(item.clip.bottom() <= 50 + 1e-9); // above the footer at 50 mm
                QCOMPARE(item.clip.height(), bandHeight);  // never cut
            }
            if (item.band == ReportBand::Kind::PageFooter)
                QCOMPARE(item.rect.top(), 50.0);
        }
        // Taken together, the middle texts of all pages must list every note once and in order,
        // with none dropped, repeated or moved across a break.
        all << texts.mid(1, texts.size() - 2);
    }
    QStringList expected;
    for (int i = 1; i <= rows; ++i)
        expected << QStringLiteral("Note %1").arg(i);
    QCOMPARE(all, expected);
    // Asking for a page past the last one gives an empty page rather than failing.
    QVERIFY(engine->page(pages).items.isEmpty());
}

void TestReportLayout::detailsUnderTheirRecord()
{
    auto data = Notes(3);
    // Detail rows belong to the master row whose ID equals their COL_ID. Ann and Bob go under note
    // 1, Di from the second detail set under note 2, and Cy under note 3.
    data->addDetailRow(QStringLiteral("frDBDatasetSales"), {{QStringLiteral("COL_ID"), 1}, {QStringLiteral("PEO_NAME"), QStringLiteral("Ann")}});
    data->addDetailRow(QStringLiteral("frDBDatasetSales"), {{QStringLiteral("COL_ID"), 1}, {QStringLiteral("PEO_NAME"), QStringLiteral("Bob")}});
    data->addDetailRow(QStringLiteral("frDBDatasetSales"), {{QStringLiteral("COL_ID"), 3}, {QStringLiteral("PEO_NAME"), QStringLiteral("Cy")}});
    data->addDetailRow(QStringLiteral("frDBDatasetPurchases"), {{QStringLiteral("COL_ID"), 2}, {QStringLiteral("PEO_NAME"), QStringLiteral("Di")}});
    const QByteArray bands = QString::fromLatin1(NameBand).arg(5).toLatin1()
                             + "<band kind=\"detail\" dataset=\"frDBDatasetSales\" height=\"5\"><text x=\"5\" y=\"0\" width=\"50\" height=\"5\">"
                               "sold to [frDBDatasetSales.PEO_NAME] ([frDBDataset.NAME])</text></band>"
                               "<band kind=\"detail\" dataset=\"frDBDatasetPurchases\" height=\"5\"><text x=\"5\" y=\"0\" width=\"50\" height=\"5\">"
                               "bought from [frDBDatasetPurchases.PEO_NAME]</text></band>";
    // Each master row is followed by its rows from the first detail band, then by those from the
    // second. A detail band with no matching rows adds nothing, and [frDBDataset.NAME] in a detail
    // text resolves to the current master row.
    auto engine = Prepared(bands, data);
    QVERIFY(engine);
    QCOMPARE(engine->pageCount(), 1);
    const ReportPage page = engine->page(0);
    QCOMPARE(Texts(page), (QStringList{"Note 1", "sold to Ann (Note 1)", "sold to Bob (Note 1)", "Note 2", "bought from Di",
                                       "Note 3", "sold to Cy (Note 3)"}));
    // One under the other, 5 mm apart, detail texts indented.
    for (int i = 0; i < page.items.size(); ++i) {
        // With no header, the first band starts at the 5 mm top margin and each 5 mm band follows
        // the last, with one text per band. So item i sits at 5 + 5i and its bandRow is i.
        QCOMPARE(page.items[i].rect.top(), 5.0 + 5 * i);
        QCOMPARE(page.items[i].bandRow, i);
    }
    // The detail text's x of 5 mm is added to the 5 mm left margin.
    QCOMPARE(page.items[1].rect.left(), 10.0);
}

void TestReportLayout::canGrowAndOverTallCut()
{
    auto data = Notes(3);
    // Twelve words wrap onto several lines in a 30 mm column; six hundred need more than the 50 mm
    // page area.
    const QString longText = QStringLiteral("word ").repeated(12);
    const QString hugeText = QStringLiteral("word ").repeated(600);
    MemoryReportData::Row second{{QStringLiteral("ID"), 2}, {QStringLiteral("NAME"), longText}};
    auto grown = std::make_shared<MemoryReportData>();
    grown->addMasterRow({{QStringLiteral("ID"), 1}, {QStringLiteral("NAME"), QStringLiteral("short")}});
    grown->addMasterRow(second);
    grown->addMasterRow({{QStringLiteral("ID"), 3}, {QStringLiteral("NAME"), hugeText}});
    grown->addMasterRow({{QStringLiteral("ID"), 4}, {QStringLiteral("NAME"), QStringLiteral("after")}});
    const QByteArray bands = "<band kind=\"data\" dataset=\"frDBDataset\" height=\"5\" can-grow=\"true\">"
                             "<text x=\"0\" y=\"0\" width=\"30\" height=\"5\">[frDBDataset.NAME]</text></band>";
    auto engine = Prepared(bands, grown);
    QVERIFY(engine);
    // TextHeight gives the wrapped text's height in the default font at 30 mm wide. The bounds
    // only require more than 10 mm yet less than the page area.
    const double needed = ReportEngine::TextHeight(longText, ReportFontSpec(), 30, true);
    QVERIFY2(needed > 10 && needed < 50, qPrintable(QString::number(needed)));
    const ReportPage first = engine->page(0);
    QCOMPARE(Texts(first), (QStringList{"short", longText}));
    // A can-grow band never shrinks below its set height, so the one-line text keeps 5 mm.
    QCOMPARE(first.items[0].clip.height(), 5.0); // short text: the band's own height
    // The grown row starts right after the first one, at 5 + 5 mm.
    QCOMPARE(first.items[1].rect.top(), 10.0);
    QCOMPARE(first.items[1].clip.height(), needed);
    // The huge one gets a page of its own, cut at the page's end; the next
    // row goes on.
    QCOMPARE(engine->pageCount(), 3);
    // Too tall for any page, the huge row gets a page of its own and is clipped to the whole
    // printable area, 90 x 50 mm at (5, 5). Layout then goes on with the next row on a fresh page.
    const ReportPage second_ = engine->page(1);
    QCOMPARE(Texts(second_), QStringList{hugeText});
    QCOMPARE(second_.items[0].clip, QRectF(5, 5, 90, 50));
    QCOMPARE(Texts(engine->page(2)), QStringList{"after"});
}

void TestReportLayout::startNewPage()
{
    // The title band prints once, before the data.
    const QByteArray bands = "<band kind=\"title\" height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\">Title</text></band>"
                             "<band kind=\"data\" dataset=\"frDBDataset\" height=\"5\" start-new-page=\"true\">"
                             "<text x=\"0\" y=\"0\" width=\"30\" height=\"5\">[frDBDataset.NAME]</text></band>";
    auto engine = Prepared(bands, Notes(3));
    QVERIFY(engine);
    QCOMPARE(engine->pageCount(), 3);
    // start-new-page does not separate the first row from the title, but each later row begins its
    // own page, so three rows give three pages.
    QCOMPARE(Texts(engine->page(0)), (QStringList{"Title", "Note 1"}));
    QCOMPARE(Texts(engine->page(1)), QStringList{"Note 2"});
    // On a fresh page the row starts at the top margin.
    QCOMPARE(engine->page(1).items[0].rect.top(), 5.0);
}

void TestReportLayout::sumAndCount()
{
    // Ten rows of 10 mm: four per page. The footer shows the running total,
    // the summary the whole.
    const QByteArray bands = QString::fromLatin1(NameBand).arg(10).toLatin1()
                             + "<band kind=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" width=\"80\" height=\"5\" format=\"money\">"
                               "Total [Sum(frDBDataset.PRICE)] of [Count(frDBDataset)] notes</text></band>"
                               "<band kind=\"page-footer\" height=\"10\"><text x=\"0\" y=\"0\" width=\"80\" height=\"5\">"
                               "so far [Sum(frDBDataset.PRICE)], [Count(frDBDataset)]</text></band>";
    // A 10 mm footer leaves 40 mm: four 10 mm rows a page, so ten rows go 4, 4, 2.
    auto engine = Prepared(bands, Notes(10));
    QVERIFY(engine);
    QCOMPARE(engine->pageCount(), 3);
    // The footer's sum and count cover the rows up to the end of its own page. Having no format, a
    // whole sum prints without decimals.
    QCOMPARE(Texts(engine->page(0)).last(), QStringLiteral("so far 15, 4"));       // 1.5 * (1+2+3+4)
    QCOMPARE(Texts(engine->page(1)).last(), QStringLiteral("so far 54, 8"));       // 1.5 * 36
    const QStringList last = Texts(engine->page(2));
    // On the last page the summary comes just before the footer and uses the money format.
    QCOMPARE(last.at(last.size() - 2), QStringLiteral("Total 82.50 of 10 notes")); // 1.5 * 55
    // Drawing a page again gives the same totals, in any order.
    QCOMPARE(Texts(engine->page(0)).last(), QStringLiteral("so far 15, 4"));
}

void TestReportLayout::pagesGrowAndStopKeepsPages()
{
    // The footer is written before the data band in the XML, yet its text comes last among each
    // page's items.
    auto t = Parse(Template("<band kind=\"page-footer\" height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\">"
                            "[Page]/[Pages]</text></band>"
                            + QString::fromLatin1(NameBand).arg(10).toLatin1()));
    QVERIFY(t);
    // 10 mm rows above a 5 mm footer leave 45 mm, enough for four rows a page, so 100 rows make 25
    // pages.
    ReportEngine engine(t, Notes(100));
    std::atomic<bool> stop{false};
    QVector<int> counts;
    QStringList firstPageTexts;
    // The callback runs after each new page with the page count so far. Here it raises the stop
    // flag at three pages, and layout stops there.
    engine.prepare(&stop, [&](int count) {
        counts << engine.pageCount();
        QCOMPARE(count, engine.pageCount());
        if (count == 1)
            firstPageTexts = Texts(engine.page(0)); // page 1 is there at once
        if (count == 3)
            stop = true;
    });
    QCOMPARE(counts, (QVector<int>{1, 2, 3}));
    QCOMPARE(firstPageTexts.first(), QStringLiteral("Note 1"));
    // Page 1 was read while it was the only page, so its footer then read 1/1.
    QCOMPARE(firstPageTexts.last(), QStringLiteral("1/1"));
    QVERIFY(engine.wasStopped());
    QVERIFY(!engine.isFinished());
    QCOMPARE(engine.pageCount(), 3);
    // Page 3 holds rows 9 to 12, and its footer counts the three pages made so far.
    QCOMPARE(Texts(engine.page(2)).first(), QStringLiteral("Note 9"));
    QCOMPARE(Texts(engine.page(2)).last(), QStringLiteral("3/3"));
    QVERIFY(engine.page(3).items.isEmpty());
    // Going on finishes the rest.
    stop = false;
    // A second prepare call, without a callback, goes on from where layout stopped until all 25
    // pages exist.
    engine.prepare(&stop);
    QVERIFY(engine.isFinished());
    QCOMPARE(engine.pageCount(), 25);
    QCOMPARE(Texts(engine.page(24)).last(), QStringLiteral("25/25"));
}

void TestReportLayout::picturesAtDrawnSize()
{
    auto data = Notes(2);
    // 400 x 200 pixels, twice the 200 x 100 it is drawn at.
    QImage front(400, 200, QImage::Format_RGB32);
    front.fill(Qt::red);
    // Only the first argument 1 receives a picture; the other row's picture column stays empty.
    data->setPicture(1, QStringLiteral("IMAGE_FRONT_LARGE"), front);
    const QByteArray bands = "<band kind=\"data\" dataset=\"frDBDataset\" height=\"12\">"
                             "<picture x=\"0\" y=\"0\" width=\"20\" height=\"10\" column=\"IMAGE_FRONT_LARGE\"/>"
                             "<frame x=\"0\" y=\"0\" width=\"20\" height=\"10\"/></band>";
    auto engine = Prepared(bands, data);
    QVERIFY(engine);
    // At 254 dpi a millimetre is 10 dots, so the 20 x 10 mm picture is scaled to 200 x 100 pixels.
    const ReportPage page = engine->page(0, 254); // 10 dots per mm
    // Each of the two rows gives a picture item followed by a frame item.
    QCOMPARE(page.items.size(), 4);
    QCOMPARE(page.items[0].picture.size(), QSize(200, 100));
    QVERIFY(page.items[2].picture.isNull()); // the second note has none
    // At a resolution of 0 no picture is scaled, and the item carries none.
    QVERIFY(engine->page(0, 0).items[0].picture.isNull());
    // Painted where it belongs: red inside the frame at 5 mm, white beside it.
    const QImage image = RenderReportPage(page, 254);
    // The 100 x 60 mm page at 10 dots a millimetre is 1000 x 600 pixels.
    QCOMPARE(image.size(), QSize(1000, 600));
    // Pixel (150, 100) lies 15 mm across and 10 mm down, inside the picture drawn from (5, 5) to
    // (25, 15) mm. Pixel (400, 100), at 40 mm across, lies past it.
    QCOMPARE(QColor(image.pixel(150, 100)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(400, 100)), QColor(Qt::white));
}

void TestReportLayout::formats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("null") << QVariant() << "money" << "";
    // The money format groups thousands with commas and keeps two decimals.
    QTest::newRow("money") << QVariant(1234.5) << "money" << "1,234.50";
    // Number with 0 as the second member rounds 3.7 to a whole 4.
    QTest::newRow("number 0") << QVariant(3.7) << "number" << "4";
    // A value that is not a number passes through unchanged.
    QTest::newRow("number text") << QVariant(QStringLiteral("abc")) << "number" << "abc";
    QTest::newRow("date pattern") << QVariant(QDate(2024, 3, 9)) << "date:dd.MM.yyyy" << "09.03.2024";
    // With no format, a whole double prints without a decimal part, and text is not escaped.
    QTest::newRow("plain whole double") << QVariant(12.0) << "" << "12";
    QTest::newRow("plain text") << QVariant(QStringLiteral("<&>")) << "" << "<&>";
}

void TestReportLayout::formats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // A default ReportFormat means no format. The three-member forms set the kind, a number and a
    // date pattern, and the date pattern is what follows "date:".
    ReportFormat f;
    if (format == QLatin1String("money"))
        f.kind = ReportFormat::Kind::Money;
    else if (format == QLatin1String("number"))
        f = {ReportFormat::Kind::Number, 0, {}};
    else if (format.startsWith(QLatin1String("date:")))
        f = {ReportFormat::Kind::Date, 0, format.mid(5)};
    QCOMPARE(FormatReportValue(value, f), expected);
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
