/*
 * Tests the report preview at three levels: the zoom, scroll and visible-page arithmetic checked
 * against a fixed page geometry, the merge of template folders into one sorted list, and the
 * preview window driven offscreen through its actions, page box and report box. The window tests
 * write templates into temporary folders and pass in master rows built in memory. They wait for
 * the window's engine to appear and for its pages to be prepared before checking page counts.
 * Printing is checked by converting the PDF back to text and metadata with the pdftotext and
 * pdfinfo tools, which must be on the path.
 */
#include "app/FormKalvorMainReport.h"
#include "platform/report/ReportList.h"
#include "platform/report/ReportPreviewMath.h"
#include "platform/report/ReportPreviewView.h"
#include "platform/report/ReportPrinting.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The preview's arithmetic as numbers, the report list, and the window
// offscreen: page 1 on open, navigation, the page box, zoom keeping the page,
// printing to a PDF printer and an export through the window.
class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void zoomSteps_data();
    void zoomSteps();
    void scrollAfterZoom_data();
    void scrollAfterZoom();
    void visiblePages_data();
    void visiblePages();
    void reportList();
    void windowShowsFirstPageAndNavigates();
    void windowWithoutReportsOrWithABadOne();
    void printsToPdfPrinter();
    void exportFromWindowOpensFile();
};

namespace {

// A page of 100 x 200 mm at 2 pixels per mm with a 10-pixel gap. At zoom 1 each page therefore
// takes 400 + 10 = 410 pixels of height, and page n starts at 10 + n * 410. For example, page 2
// starts at 830 and page 9 at 3700.
ReportPreviewGeometry Geometry(double zoom, int pages = 10)
{
    ReportPreviewGeometry g;
    g.pageMm = QSizeF(100, 200);
    g.pixelsPerMm = 2; // page 200 x 400 pixels at zoom 1
    g.gap = 10;
    g.zoom = zoom;
    g.pageCount = pages;
    return g;
}

// Creates the parent folders first, so callers can write into nested paths of a fresh temporary
// dir. QVERIFY inside a void helper only returns from the helper, so a failed open leaves the test
// running without the file.
void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An A5 template with a data band of 10 mm per row over frDBDataset and an 8 mm page footer. The
// row count per page in the window and printing tests is derived from these heights.
const QByteArray ListTemplate = R"(<report name="List"><page size="A5" margins="10"/>
<band kind="data" dataset="frDBDataset" height="10"><text x="0" y="0" width="100" height="6">[frDBDataset.NAME]</text></band>
<band kind="page-footer" height="8"><text x="0" y="0" width="100" height="6">Page [Page] of [Pages]</text></band>
</report>)";

// Rows carry IDs 1..count and names "Note 1".."Note count". A count of 0 gives an empty dataset.
std::shared_ptr<MemoryReportData> Notes(int count)
{
    auto data = std::make_shared<MemoryReportData>();
    for (int i = 1; i <= count; ++i)
        data->addMasterRow({{QStringLiteral("ID"), i}, {QStringLiteral("NAME"), QStringLiteral("Note %1").arg(i)}});
    return data;
}

} // namespace

void TestReportPreview::zoomSteps_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("100%") << 1.0 << 1.25 << 0.75;
    QTest::newRow("lowest") << 0.25 << 0.5 << 0.25;
    QTest::newRow("near lowest") << 0.3 << 0.55 << 0.25;
    QTest::newRow("highest") << 5.0 << 5.0 << 4.75;
}

void TestReportPreview::zoomSteps()
{
    QFETCH(double, zoom);
    QFETCH(double, in);
    QFETCH(double, out);
    QCOMPARE(ReportZoomIn(zoom), in);
    QCOMPARE(ReportZoomOut(zoom), out);
}

// The scroll value is the top of the viewport. The page under it keeps its relative place where it
// can.
void TestReportPreview::scrollAfterZoom_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("expected");

    // At zoom 1 a page is 400 high, step 410; page 2 starts at 830.
    QTest::newRow("in keeps the place in the page") << 1.0 << 1.25 << 830 + 200 << 10 + 2 * 510 + 250;
    // At 0.75 the page is 300 high with a step of 310, so half of page 2 lies at 10 + 620 + 150.
    QTest::newRow("out to 0.75 keeps it too") << 1.0 << 0.75 << 830 + 200 << 10 + 2 * 310 + 150;
    // At 0.5 (page 200, step 210) the result is 420, which puts the viewport 10 pixels above page
    // 2's top at 430 rather than halfway down the page.
    QTest::newRow("out to 0.5: the page's top") << 0.75 << 0.5 << 10 + 2 * 310 + 150 << 2 * 210;
    // A scroll at the top of page 0 stays at 10 whatever the zoom.
    QTest::newRow("top of the first page") << 1.0 << 2.0 << 10 << 10;
}

void TestReportPreview::scrollAfterZoom()
{
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(int, scroll);
    QFETCH(int, expected);
    QCOMPARE(ReportScrollAfterZoom(Geometry(before), Geometry(after), scroll), expected);
    // A point 10 pixels below the scroll position must fall on the same page before and after,
    // which ties the expected values to pageAt.
    QCOMPARE(Geometry(after).pageAt(expected + 10), Geometry(before).pageAt(scroll + 10));
}

// With pages at 10..410, 420..820 and so on, a range that touches only the 10-pixel gap between
// pages yields no page. A range running past the last page's bottom at 4100 yields only page 9.
void TestReportPreview::visiblePages_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    QTest::addColumn<QVector<int>>("pages");
    QTest::newRow("first") << 0 << 300 << QVector<int>{0};
    QTest::newRow("across a gap") << 300 << 300 << QVector<int>{0, 1};
    QTest::newRow("in the gap only") << 410 << 10 << QVector<int>{};
    QTest::newRow("last, past the end") << 3700 << 2000 << QVector<int>{9};
}

void TestReportPreview::visiblePages()
{
    QFETCH(int, top);
    QFETCH(int, height);
    QFETCH(QVector<int>, pages);
    QCOMPARE(Geometry(1).visiblePages(top, height), pages);
    // Width is one page plus a gap on each side (200 + 2 * 10 = 220). Height is ten steps of 410
    // plus the top gap, giving 4110.
    QCOMPARE(Geometry(1).contentSize(100), QSize(220, 4110));
}

// Folders are read in the order given, and a folder that does not exist is skipped. Only files
// ending in .krt are taken, so the .txt file and the directory named Folder.krt give no entry.
void TestReportPreview::reportList()
{
    QTemporaryDir dir;
    const QString shipped = dir.filePath(QStringLiteral("Resource/Reports"));
    const QString user = dir.filePath(QStringLiteral("user/Reports"));
    Write(shipped + QStringLiteral("/List.krt"), ListTemplate);
    Write(shipped + QStringLiteral("/album.krt"), ListTemplate);
    Write(shipped + QStringLiteral("/notes.txt"), "x");
    Write(user + QStringLiteral("/List.krt"), ListTemplate);
    Write(user + QStringLiteral("/Cards.krt"), ListTemplate);
    QDir().mkpath(user + QStringLiteral("/Folder.krt"));
    const QVector<ReportListEntry> list = ReadReportList({shipped, dir.filePath(QStringLiteral("missing")), user});
    QStringList names;
    for (const ReportListEntry &e : list)
        names << e.name;
    // Entries are named by file base name without the suffix and sorted so that "album" comes
    // before "Cards". A name found in two folders appears twice rather than one replacing the
    // other.
    QCOMPARE(names, (QStringList{"album", "Cards", "List", "List"}));
    // Of two entries with the same name, the one from the earlier folder in the list comes first.
    QVERIFY(list[2].filePath.startsWith(shipped)); // the shipped one first
    QVERIFY(list[3].filePath.startsWith(user));
}

void TestReportPreview::windowShowsFirstPageAndNavigates()
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("List.krt")), ListTemplate);
    // A5 less margins and footer: 18 rows a page; 100 rows make 6 pages.
    TfrmKalvorMainReport window(Notes(100), {dir.path()});
    // A fixed size makes the fit-to-width check and the count of painted pages repeatable.
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The engine is created after the window is shown, so the test polls for it and then waits for
    // preparation before reading page counts.
    QTRY_VERIFY(window.engine() != nullptr);
    window.waitPrepared();
    ReportPreviewView *preview = window.preview();
    // 210 mm of A5 height less 2 * 10 mm of margins and the 8 mm footer leaves 182 mm, which holds
    // 18 rows of 10 mm. Then 100 / 18 rounds up to 6 pages.
    QCOMPARE(preview->pageCount(), 6);
    auto *pageBox = window.findChild<QSpinBox *>(QStringLiteral("edPage"));
    auto *count = window.findChild<QLabel *>(QStringLiteral("labPageCount"));
    QCOMPARE(count->text(), QStringLiteral("6"));
    // The page box counts from 1 while currentPage counts from 0, so each navigation step checks
    // both.
    QCOMPARE(pageBox->value(), 1);
    // Page width: the page fills the view across.
    QVERIFY(std::abs(preview->geometry().pagePixels().width() + 2 * preview->geometry().gap
                     - preview->viewport()->width()) < 30);
    // Only what is in sight is painted.
    QTRY_VERIFY(preview->paintedPages().contains(0));
    QVERIFY(preview->paintedPages().size() <= 2);

    // Actions are looked up by object name through the window. The checks right after each trigger
    // show that navigation updates the preview and the page box at once.
    window.action(QStringLiteral("acnNextPage"))->trigger();
    QCOMPARE(preview->currentPage(), 1);
    QCOMPARE(pageBox->value(), 2);
    window.action(QStringLiteral("acnLastPage"))->trigger();
    QCOMPARE(preview->currentPage(), 5);
    QCOMPARE(pageBox->value(), 6);
    window.action(QStringLiteral("acnPreviousPage"))->trigger();
    QCOMPARE(pageBox->value(), 5);
    // Setting the page box moves the preview. Box value 3 is page index 2.
    pageBox->setValue(3);
    QCOMPARE(preview->currentPage(), 2);
    // Zooming keeps the page.
    window.action(QStringLiteral("acn100Percent"))->trigger();
    QCOMPARE(preview->zoom(), 1.0);
    QCOMPARE(preview->currentPage(), 2);
    window.action(QStringLiteral("acnZoomIn"))->trigger();
    QCOMPARE(preview->zoom(), 1.25);
    QCOMPARE(preview->currentPage(), 2);
    // Three steps out from 1.25 pass 1.0 and 0.75 to reach 0.5.
    window.action(QStringLiteral("acnZoomOut"))->trigger();
    window.action(QStringLiteral("acnZoomOut"))->trigger();
    window.action(QStringLiteral("acnZoomOut"))->trigger();
    QCOMPARE(preview->zoom(), 0.5);
    QCOMPARE(preview->currentPage(), 2);
    // This action is found with findChild instead of window.action().
    window.findChild<QAction *>(QStringLiteral("acnZoom200"))->trigger();
    QCOMPARE(preview->zoom(), 2.0);
    QCOMPARE(preview->currentPage(), 2);
    window.action(QStringLiteral("acnFirstPage"))->trigger();
    QCOMPARE(pageBox->value(), 1);
    // After the zoom changes and the jump back to page 1, the record of painted pages is still
    // under 12.
    QVERIFY(preview->paintedPages().size() < 12);
}

void TestReportPreview::windowWithoutReportsOrWithABadOne()
{
    QTemporaryDir dir;
    {
        // An empty folder gives an empty report box, no engine and a preview with no pages.
        TfrmKalvorMainReport window(Notes(3), {dir.path()});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A short wait gives any deferred loading the chance to run before the absence of an
        // engine is checked.
        QTest::qWait(50);
        QCOMPARE(window.reportBox()->count(), 0);
        QVERIFY(!window.engine());
        QCOMPARE(window.preview()->pageCount(), 0);
    }
    // The band kind "nothing" makes this template fail to parse. The file's name sorts it before
    // Good, so it is the first report chosen.
    Write(dir.filePath(QStringLiteral("Broken.krt")), "<report>\n<band kind=\"nothing\" height=\"5\"/></report>");
    Write(dir.filePath(QStringLiteral("Good.krt")), ListTemplate);
    TfrmKalvorMainReport window(Notes(3), {dir.path()});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.reportBox()->count(), 2);
    QCOMPARE(window.reportBox()->currentText(), QStringLiteral("Broken"));
    // A template that fails to parse leaves the window without an engine instead of showing a
    // partial preview.
    QVERIFY(!window.engine());
    // Choosing the other one previews it a moment later.
    window.reportBox()->setCurrentIndex(1);
    emit window.reportBox()->activated(1);
    QTRY_VERIFY(window.engine() != nullptr);
    window.waitPrepared();
    // Three rows fit on the single page.
    QCOMPARE(window.preview()->pageCount(), 1);
}

void TestReportPreview::printsToPdfPrinter()
{
    ReportTemplateError error;
    auto t = ParseReportTemplate(ListTemplate, QStringLiteral("list.krt"), &error);
    QVERIFY(t);
    // Parsed and prepared directly, without a window. Forty rows at 18 per page give pages of 18,
    // 18 and 4 rows.
    ReportEngine engine(t, Notes(40));
    engine.prepare();
    QCOMPARE(engine.pageCount(), 3);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    QString failure;
    // From page index 1 to -1 prints pages 2 and 3, as the checks below show. The first text of
    // page 2 is "Note 19", page 1's footer is absent, and the PDF has 2 pages.
    QVERIFY(PrintReport(engine, printer, 1, -1, &failure));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(printed.contains(QStringLiteral("Note 19")), qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("Page 3 of 3")));
    QVERIFY(!printed.contains(QStringLiteral("Page 1 of 3")));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {printer.outputFileName()});
    QVERIFY(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))), qPrintable(infoText));
    // The A5 size in points: 148 mm is about 419.5 and 210 mm is 595. The pattern accepts 419 or
    // 420 with any decimals.
    QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Page size:\\s+4(19|20)(\\.\\d+)? x 595"))), qPrintable(infoText));
}

void TestReportPreview::exportFromWindowOpensFile()
{
    QTemporaryDir dir;
    Write(dir.filePath(QStringLiteral("List.krt")), ListTemplate);
    TfrmKalvorMainReport window(Notes(5), {dir.path()});
    QStringList opened;
    // The opener and export chooser are replaced by lambdas, so the test runs without file dialogs
    // or an external viewer.
    window.setOpener([&](const QString &file) { opened << file; });
    const QString target = dir.filePath(QStringLiteral("out.pdf"));
    window.setExportChooser([&](ReportExportFormat format) {
        TfrmKalvorMainReport::ExportChoice choice;
        // Only the PDF export is accepted. Every other format is declined, while the file and
        // openAfter stay set.
        choice.accepted = format == ReportExportFormat::Pdf;
        choice.options.file = target;
        choice.openAfter = true;
        return choice;
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.engine() != nullptr);
    window.action(QStringLiteral("acnExportPDF"))->trigger();
    // An accepted export with openAfter set passes the target path to the opener exactly once, and
    // the file is written with some content.
    QCOMPARE(opened, QStringList{target});
    QVERIFY(QFileInfo(target).size() > 0);
    window.action(QStringLiteral("acnExportCSV"))->trigger(); // declined: nothing written, nothing opened
    QCOMPARE(opened.size(), 1);
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
