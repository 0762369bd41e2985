/*
 * Tests how a printout of the Collection grid is cut into pages and drawn. The first four tests
 * feed fixed numbers to the pure layout helpers: column scaling, row pagination, the card grid and
 * card placement. The later tests set up a real QPrinter, lay out a CollectionPrintDocument from
 * the synthetic input that Printout builds, and check the PDF page count, images painted by
 * RenderPage and the print preview dialog. HasInk and PdfPageCount are the only checks on the
 * drawn output, so a test passes when something non-white appears where it is expected.
 */
#include "TestFiles.h"
#include "TestFolder.h"

#include "collection/CollectionPrintLayout.h"
#include "collection/CollectionPrintView.h"

#include <QDir>
#include <QFile>
#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QtTest>

// Lets GridView be a QTest data column, so the view-driven tests can QFETCH it.
Q_DECLARE_METATYPE(GridView)

namespace {

// Keeps only the designed fields marked Shown, in their designed order, so the printout has the
// same columns as the screen.
QVector<GridField> VisibleFields(GridView view)
{
    QVector<GridField> out;
    for (const GridField &f : DesignedGridFields(view)) {
        if (f.show == GridFieldShow::Shown)
            out.append(f);
    }
    return out;
}

// Builds rowCount rows with 1-based ids and one text per visible field, matched by field name.
// NAME_YEAR is long enough to wrap, and SERIES is long only on rows 0, 3, 6 and so on, so row
// heights vary within one page. Every other field prints the first six characters of its caption.
CollectionPrintInput Printout(GridView view, int rowCount)
{
    CollectionPrintInput in;
    in.view = view;
    in.fields = VisibleFields(view);
    in.pictureSize = PictureSizeOf(view, PictureSizeSmall);
    in.documentName = QStringLiteral("Collection");
    for (int r = 0; r < rowCount; ++r) {
        CollectionPrintRow row;
        row.id = r + 1;
        for (const GridField &f : in.fields) {
            if (f.name == QLatin1String("NAME_YEAR"))
                row.texts.append(QStringLiteral("O'Brien %1 Pound note with a long name (1990)").arg(r + 1));
            else if (f.name == QLatin1String("NAME"))
                row.texts.append(QStringLiteral("Note %1").arg(r + 1));
            else if (f.name == QLatin1String("SERIES"))
                row.texts.append(r % 3 == 0 ? QStringLiteral("A series with a name long enough to wrap in its cell") : QString());
            else
                row.texts.append(f.caption.left(6));
        }
        // Odd rows get "Have,Trade" and even rows get no status, so both kinds of status text are
        // printed.
        row.statusText = StatusPrintText(view, r % 2 ? QStringLiteral("Have,Trade") : QString());
        in.rows.append(row);
    }
    // Front pictures are 160 x 80 and back pictures 80 x 160, with hue (row * 40) % 360 (row 3
    // gives 120). Saturation is 160 for the front and 90 for the back; both are above the 60 that
    // pictureTableShowsPictures uses to tell a picture from white paper and black text.
    in.picture = [](int row, bool front) {
        QImage image(front ? QSize(160, 80) : QSize(80, 160), QImage::Format_RGB32);
        image.fill(QColor::fromHsv((row * 40) % 360, front ? 160 : 90, 220));
        return image;
    };
    return in;
}

// Pages in a PDF file as Qt writes it: one page object per page.
int PdfPageCount(const QByteArray &pdf)
{
    // Matches "/Type /Page" followed by any character but "s", so the "/Type /Pages" tree node is
    // not counted. Latin-1 turns each byte into one character, so the binary streams cannot break
    // the decoding.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

// A page painted into an image, for looking at (KALVOR_PRINT_PNG_DIR) and
// for checking that something was drawn.
QImage RenderPage(const CollectionPrintInput &in, int page, int dpi = 100)
{
    // Builds by hand an A4 layout with PrintMarginMm on every side, turned as the view prints, so
    // a page can be painted without a printer.
    const QPageLayout layout(QPageSize(QPageSize::A4), PrintsLandscape(in.view) ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(PrintMarginMm, PrintMarginMm, PrintMarginMm, PrintMarginMm), QPageLayout::Millimeter);
    // The image covers the whole sheet, margins included, so the rectangles given to HasInk are in
    // sheet pixels; at 100 dpi an upright A4 is about 827 x 1169.
    QImage image(layout.fullRectPixels(dpi).size(), QImage::Format_RGB32);
    // Dots per inch divided by 0.0254 gives dots per metre (100 dpi gives 3937), so the document
    // lays out fonts and sizes for this resolution when the image is its paint device.
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    image.fill(Qt::white);
    const CollectionPrintDocument document(in, layout, &image);
    QPainter p(&image);
    document.paintPage(p, page);
    p.end();
    // When this variable names a folder, each rendered page is also saved as "<view
    // name>-page<n>.png", with n counted from 1.
    const QString dir = qEnvironmentVariable("KALVOR_PRINT_PNG_DIR");
    if (!dir.isEmpty())
        image.save(QStringLiteral("%1/%2-page%3.png").arg(dir, GridViewName(in.view)).arg(page + 1));
    return image;
}

// Samples every second pixel across and down, the edges of the area included, and stops at the
// first pixel that is not pure white.
bool HasInk(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

} // namespace

// How a printout of the Collection grid is cut into pages, and a real
// printout through the printer into a PDF file.
class TestPrintLayout : public QObject
{
    Q_OBJECT
private slots:
    // The first four tests call pure functions on fixed numbers; the tests from pageSetup on go
    // through a QPrinter or a painted page.
    void scaleColumnWidths_data();
    void scaleColumnWidths();
    void paginateRows_data();
    void paginateRows();
    void cardsPerPage_data();
    void cardsPerPage();
    void cardPlacement_data();
    void cardPlacement();

    void pageSetup_data();
    void pageSetup();
    void cellTextNeverCutUnmarked_data();
    void cellTextNeverCutUnmarked();
    void tablePrintsToPdf();
    void cardsFillPages_data();
    void cardsFillPages();
    void pictureTableShowsPictures();
    void previewOffersPdfExport();

private:
    // Folder that receives the PDF files the tests write.
    TestFolder m_folder;
};

// Each row scales the designed widths proportionally to fill the available width exactly.
void TestPrintLayout::scaleColumnWidths_data()
{
    QTest::addColumn<QVector<int>>("designed");
    QTest::addColumn<int>("available");
    QTest::addColumn<QVector<int>>("expected");

    QTest::newRow("widened evenly") << QVector<int>{100, 100} << 500 << QVector<int>{250, 250};
    QTest::newRow("narrowed") << QVector<int>{300, 100} << 200 << QVector<int>{150, 50};
    // 134, 257 and 150 add up to 541, so the shares of 1000 are 247.69, 475.05 and 277.26. The
    // floors add up to 999, and the one spare pixel goes to the largest fraction, .69, which gives
    // 248.
    QTest::newRow("leftover pixel to the largest fraction") << QVector<int>{134, 257, 150} << 1000 << QVector<int>{248, 475, 277};
    // Each share is 3.33, and the floors add up to 9. With equal fractions the spare pixel goes to
    // the leftmost column, which gives 4, 3, 3.
    QTest::newRow("equal fractions, leftmost first") << QVector<int>{1, 1, 1} << 10 << QVector<int>{4, 3, 3};
    // The even split shows that the zero width is scaled like the 100 beside it.
    QTest::newRow("no designed width counts as the default") << QVector<int>{0, 100} << 300 << QVector<int>{150, 150};
    QTest::newRow("no columns") << QVector<int>{} << 300 << QVector<int>{};
    QTest::newRow("no room") << QVector<int>{50, 50} << 0 << QVector<int>{0, 0};
}

void TestPrintLayout::scaleColumnWidths()
{
    QFETCH(QVector<int>, designed);
    QFETCH(int, available);
    QFETCH(QVector<int>, expected);
    QCOMPARE(ScaleColumnWidths(designed, available), expected);
}

// The result lists the index of the first row on each page, and every page holds the header plus
// as many rows as fit in pageHeight.
void TestPrintLayout::paginateRows_data()
{
    QTest::addColumn<QVector<int>>("heights");
    QTest::addColumn<int>("pageHeight");
    QTest::addColumn<int>("headerHeight");
    QTest::addColumn<QVector<int>>("starts");

    // A 50-high page less a 10-high header leaves 40, which is four rows of 10, so ten rows start
    // pages at 0, 4 and 8.
    QTest::newRow("four rows a page") << QVector<int>(10, 10) << 50 << 10 << QVector<int>{0, 4, 8};
    QTest::newRow("exactly one page") << QVector<int>(4, 10) << 50 << 10 << QVector<int>{0};
    // Even with no rows there is one page, carrying only the header.
    QTest::newRow("no rows, header only") << QVector<int>{} << 50 << 10 << QVector<int>{0};
    QTest::newRow("a row taller than a page stands alone") << QVector<int>{10, 100, 10} << 50 << 10 << QVector<int>{0, 1, 2};
    // 30 is left under the header. Rows 0 and 1 use 15 + 15 = 30. Rows 2 and 3 use 20, and adding
    // row 4 would make 40, so row 4 starts page 3.
    QTest::newRow("wrapped rows of mixed heights") << QVector<int>{15, 15, 15, 5, 20} << 40 << 10 << QVector<int>{0, 2, 4};
}

void TestPrintLayout::paginateRows()
{
    QFETCH(QVector<int>, heights);
    QFETCH(int, pageHeight);
    QFETCH(int, headerHeight);
    QFETCH(QVector<int>, starts);
    QCOMPARE(PaginateRows(heights, pageHeight, headerHeight), starts);
}

void TestPrintLayout::cardsPerPage_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("card");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // Pages needed for 25 cards, that is 25 divided by columns times rows, rounded up.
    QTest::addColumn<int>("pagesFor25");

    // Upright A4 inside the margins at 96 dpi is about 697 x 1026.
    QTest::newRow("small picture cards") << QSize(697, 1026) << QSize(145, 200) << 6 << 4 << 5 << 2;
    // Two 400-wide cards would need 806, so one column. Four 300-high cards would need 1218, so
    // three rows. Three cards a page means 9 pages for 25. The row above fits four 145-wide cards
    // (4*145 + 3*6 = 598 <= 697) and five 200-high cards (1024 <= 1026), so 20 a page and 2 pages.
    QTest::newRow("detail cards") << QSize(697, 1026) << QSize(400, 300) << 6 << 1 << 3 << 9;
    // Two 47-wide cards with one 6 gap fill exactly 100, so no spacing is added at the page edges.
    QTest::newRow("spacing only between cards") << QSize(100, 100) << QSize(47, 47) << 6 << 2 << 2 << 7;
    // A card too large for the page still gets a 1 x 1 grid, one card a page.
    QTest::newRow("card larger than the page") << QSize(100, 100) << QSize(150, 300) << 6 << 1 << 1 << 25;
}

void TestPrintLayout::cardsPerPage()
{
    QFETCH(QSize, page);
    QFETCH(QSize, card);
    QFETCH(int, spacing);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, pagesFor25);
    const CardPageGrid grid = CardsPerPage(page, card, spacing);
    QCOMPARE(grid.columns, columns);
    QCOMPARE(grid.rows, rows);
    QCOMPARE(CardPageCount(grid, 25), pagesFor25);
    // An empty collection still prints one page.
    QCOMPARE(CardPageCount(grid, 0), 1);
}

// Cards fill each page row by row, left to right. Each step moves 40 + 5 = 45 across or 30 + 5 =
// 35 down, and index 4 starts page 1 because a page holds four cards.
void TestPrintLayout::cardPlacement_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("page");
    QTest::addColumn<QPoint>("topLeft");

    // Two by two cards of 40 x 30, 5 apart.
    QTest::newRow("first") << 0 << 0 << QPoint(0, 0);
    QTest::newRow("second, across") << 1 << 0 << QPoint(45, 0);
    QTest::newRow("third, next line") << 2 << 0 << QPoint(0, 35);
    QTest::newRow("last on the page") << 3 << 0 << QPoint(45, 35);
    QTest::newRow("first on the next page") << 4 << 1 << QPoint(0, 0);
    QTest::newRow("last on the next page") << 7 << 1 << QPoint(45, 35);
}

void TestPrintLayout::cardPlacement()
{
    QFETCH(int, index);
    QFETCH(int, page);
    QFETCH(QPoint, topLeft);
    // The expected rectangles start at (0, 0), so the placement is relative to the content area,
    // not to the sheet.
    const CardPlace place = CardPlacement(CardPageGrid{2, 2}, QSize(40, 30), 5, index);
    QCOMPARE(place.page, page);
    QCOMPARE(place.rect, QRect(topLeft, QSize(40, 30)));
}

void TestPrintLayout::pageSetup_data()
{
    QTest::addColumn<GridView>("view");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("Detail") << GridView::tvListDetails << true;
    QTest::newRow("Detail and Image") << GridView::tvListDetailsPicture << true;
    QTest::newRow("Card Detail") << GridView::tvListCardDetails << false;
    QTest::newRow("Card Image") << GridView::tvListCardPicture << false;
}

// Margins are compared as tenths of a millimetre after rounding, so 12.7 mm matches without
// floating-point noise.
void TestPrintLayout::pageSetup()
{
    QFETCH(GridView, view);
    QFETCH(bool, landscape);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    SetupCollectionPrinter(printer, view);
    const QPageLayout layout = printer.pageLayout();
    QCOMPARE(layout.pageSize().id(), QPageSize::A4);
    QCOMPARE(layout.orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    QCOMPARE(qRound(margins.left() * 10), 127);
    QCOMPARE(qRound(margins.bottom() * 10), 127);
}

// The column width is given in widths of the digit "0". An ellipsis in the result marks cut text,
// and text cut where the row says it should not be fails the test.
void TestPrintLayout::cellTextNeverCutUnmarked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<int>("widthInDigits");
    QTest::addColumn<QString>("expectedStart"); // the fitted text begins so
    QTest::addColumn<bool>("elided");

    QTest::newRow("denomination too wide") << "500000000000" << true << 6 << "5" << true;
    QTest::newRow("mintage too wide") << "5,500,000,000" << true << 8 << "5,5" << true;
    QTest::newRow("number that fits") << "5,500" << true << 8 << "5,500" << false;
    QTest::newRow("text wraps at its blanks") << "Bank of Peru" << false << 6 << "Bank of Peru" << false;
    QTest::newRow("text with one over-long word") << "see http://example.org/a/very/long/path here" << false << 10
                                                  << "see http" << true;
}

// A figure printed in a narrow column keeps its first digits and says that
// it goes on: never "000000000" for 500000000000.
void TestPrintLayout::cellTextNeverCutUnmarked()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(int, widthInDigits);
    QFETCH(QString, expectedStart);
    QFETCH(bool, elided);
    // The metrics come from a QImage device rather than the screen, so the result depends only on
    // the font and the image's resolution.
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    QImage device(10, 10, QImage::Format_ARGB32);
    const QFontMetrics fm(font, &device);
    // One pixel of slack above exactly widthInDigits zeros, so that many digits fit.
    const int width = fm.horizontalAdvance(QStringLiteral("0")) * widthInDigits + 1;
    const QString fitted = FitPrintedCellText(fm, text, width, number);
    QVERIFY2(fitted.startsWith(expectedStart), qPrintable(fitted));
    // U+2026 is the horizontal ellipsis that marks text that goes on.
    QCOMPARE(fitted.contains(QChar(0x2026)), elided);
    // Every line of it fits the column.
    for (const QString &word : fitted.split(QLatin1Char(' ')))
        QVERIFY2(fm.horizontalAdvance(number ? fitted : word) <= width, qPrintable(word));
    // Text that needs no cut comes back unchanged, with no line breaks inserted.
    if (!elided)
        QCOMPARE(fitted, text);
}

// Finds the row count at which a table printout first spills onto a third page, prints it, and
// checks the PDF and the last page.
void TestPrintLayout::tablePrintsToPdf()
{
    const QString file = QDir(m_folder.path()).filePath(QStringLiteral("Detail view.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    SetupCollectionPrinter(printer, GridView::tvListDetails);

    // The fewest rows that need three pages, found on the layout itself.
    const auto pages = [&](int rows) {
        // Each call lays out a new document on the printer's current page layout.
        return CollectionPrintDocument(Printout(GridView::tvListDetails, rows), printer.pageLayout(), &printer).pageCount();
    };
    // Binary search with pages(high) >= 3 kept true. It relies on the page count never falling as
    // rows are added.
    int low = 1, high = 2000;
    QVERIFY(pages(high) >= 3);
    while (low < high) {
        const int mid = (low + high) / 2;
        if (pages(mid) >= 3)
            high = mid;
        else
            low = mid + 1;
    }
    QCOMPARE(pages(low), 3);
    // One row fewer must give exactly two pages, so the third page holds a single row.
    QCOMPARE(pages(low - 1), 2);

    const CollectionPrintInput in = Printout(GridView::tvListDetails, low);
    const CollectionPrintDocument document(in, printer.pageLayout(), &printer);
    int widths = 0;
    for (int w : document.columnWidths())
        widths += w;
    // The scaled column widths add up to exactly the printable width, with no pixel lost to
    // rounding.
    QCOMPARE(widths, printer.pageLayout().paintRectPixels(printer.resolution()).width());

    QVERIFY(PrintCollection(printer, in));
    QVERIFY(QFile::exists(file));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    QCOMPARE(PdfPageCount(bytes), 3);

    // The last page carries the header and its rows; the footer has ink.
    const QImage last = RenderPage(in, 2);
    QVERIFY(HasInk(last, QRect(60, 60, 200, 30)));
    // A band 120 pixels wide, centred across the page and 25 to 45 pixels above the bottom edge,
    // where the footer is drawn.
    QVERIFY(HasInk(last, QRect(last.width() / 2 - 60, last.height() - 45, 120, 20)));
}

// Picture cards must fit at least three across an upright page; detail cards need only one.
void TestPrintLayout::cardsFillPages_data()
{
    QTest::addColumn<GridView>("view");
    QTest::addColumn<int>("minColumns");
    QTest::newRow("Card Detail") << GridView::tvListCardDetails << 1;
    QTest::newRow("Card Image") << GridView::tvListCardPicture << 3;
}

void TestPrintLayout::cardsFillPages()
{
    QFETCH(GridView, view);
    QFETCH(int, minColumns);
    const CollectionPrintInput in = Printout(view, 30);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(m_folder.path()).filePath(GridViewName(view) + QStringLiteral(".pdf")));
    SetupCollectionPrinter(printer, view);
    const CollectionPrintDocument document(in, printer.pageLayout(), &printer);
    QVERIFY(document.cardGrid().columns >= minColumns);
    QVERIFY(document.cardGrid().rows >= 2);
    // The document's page count comes from its card grid, as CardPageCount computes it.
    QCOMPARE(document.pageCount(), CardPageCount(document.cardGrid(), 30));
    const QRect content = printer.pageLayout().paintRectPixels(printer.resolution());
    // The cards across the page, spacing not counted, fit the printable width.
    QVERIFY(document.cardGrid().columns * document.cardSize().width() <= content.width());
    const QString pdf = QDir(m_folder.path()).filePath(GridViewName(view) + QStringLiteral(" export.pdf"));
    // The direct PDF export must produce as many pages as the document lays out.
    QVERIFY(ExportCollectionPdf(pdf, in, printer.pageLayout()));
    QCOMPARE(PdfPageCount(fileContent(pdf)), document.pageCount());

    const QImage first = RenderPage(in, 0);
    // The top-left card of the first page has drawn something.
    QVERIFY(HasInk(first, QRect(46, 46, 40, 40)));
}

// Checks that every row of a "Detail and Image" table shows its picture, and that rows are at
// least as high as the picture size asks for.
void TestPrintLayout::pictureTableShowsPictures()
{
    // "Detail and Image" prints the front picture in the first column of
    // every row, rows at least as high as on screen (70 at the small size).
    const CollectionPrintInput in = Printout(GridView::tvListDetailsPicture, 6);
    QCOMPARE(in.fields.at(0).kind, GridFieldKind::Picture);
    const int dpi = 100;
    const QImage page = RenderPage(in, 0, dpi);
    // The left margin in pixels at 100 dpi plus 40, a vertical line through the first column where
    // the pictures are drawn.
    const int x = qRound(PrintMarginMm / 25.4 * dpi) + 40;
    QVector<int> bandStarts; // where a coloured picture begins down that column
    bool inBand = false;
    for (int y = 0; y < page.height(); ++y) {
        // Picture colours have a saturation of 90 or more, while white paper and black or grey
        // text have about none, so a run of saturated pixels is one picture.
        const bool coloured = QColor(page.pixel(x, y)).hsvSaturation() > 60;
        if (coloured && !inBand)
            bandStarts.append(y);
        inBand = coloured;
    }
    // Six rows give six separate coloured bands.
    QCOMPARE(bandStarts.size(), 6);
    // The row height is given at 96 dpi and scaled to 100 with integer division, so 70 gives 72.
    const int rowHeight = in.pictureSize.rowHeight * dpi / 96;
    for (int i = 1; i < bandStarts.size(); ++i)
        QVERIFY2(bandStarts[i] - bandStarts[i - 1] >= rowHeight, qPrintable(QString::number(bandStarts[i] - bandStarts[i - 1])));
}

// Opens the print preview for 45 picture cards and checks that it offers PDF export and shows as
// many pages as the printed document.
void TestPrintLayout::previewOffersPdfExport()
{
    const CollectionPrintInput in = Printout(GridView::tvListCardPicture, 45);
    bool seen = false;
    int previewPages = -1;
    bool exportAction = false;
    // Looks at the modal preview once its event loop runs, then closes it.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        if (auto *preview = dialog->findChild<QPrintPreviewWidget *>()) {
            // Forces the preview to lay out its pages, so that pageCount is current.
            preview->updatePreview();
            previewPages = preview->pageCount();
        }
        for (QAction *action : dialog->findChildren<QAction *>())
            exportAction = exportAction || action->text() == QLatin1String("Export to PDF");
        // Rejecting the dialog ends its event loop, so PrintCurrentView returns and the test goes
        // on.
        dialog->reject();
    });
    PrintCurrentView(nullptr, in);
    QVERIFY(seen);
    QVERIFY(exportAction);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    SetupCollectionPrinter(printer, in.view);
    // The expected count comes from a new printer set up the same way for the view.
    QCOMPARE(previewPages, CollectionPrintDocument(in, printer.pageLayout(), &printer).pageCount());
    QVERIFY(previewPages >= 2);
}

// QTEST_MAIN creates the application object the widgets and the preview dialog need, and the moc
// include provides the Q_OBJECT code of the test class.
QTEST_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
