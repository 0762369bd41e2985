// Lays out a report over generated records held in memory and times what
// the user waits for: page 1, a later page, the whole report, its PDF.
//   bench_report [TEMPLATE.krt] [RECORDS]
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPainter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // Set before the QGuiApplication is built, so the offscreen platform is used and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(KALVOR_SOURCE_DIR "/data/reports/Collection List.krt");
    // std::atoi yields 0 for a non-numeric argument, which adds no rows at all.
    const int records = argc > 2 ? std::atoi(argv[2]) : 100000;
    ReportTemplateError error;
    auto layout = LoadReportTemplate(path, &error);
    if (!layout) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    auto data = std::make_shared<MemoryReportData>();
    for (int i = 1; i <= records; ++i)
        data->addMasterRow({{QStringLiteral("ID"), i},
                            {QStringLiteral("NAME"), QStringLiteral("Banknote number %1 of the series").arg(i)},
                            {QStringLiteral("COU_NAME"), QStringLiteral("Country %1").arg(i % 200)},
                            {QStringLiteral("ISSUED_YEAR"), 1900 + i % 120},
                            {QStringLiteral("DENOMINATION"), double(i % 1000)},
                            {QStringLiteral("CURRENCY"), QStringLiteral("Units")},
                            {QStringLiteral("CATALOG_NUMBER"), QStringLiteral("P-%1").arg(i)}});
    ReportEngine engine(layout, data);
    QElapsedTimer timer;
    timer.start();
    // Stays -1, and is printed as -1, if the callback never receives a count of 1.
    qint64 firstPage = -1;
    std::atomic<bool> stop{false};
    // The stop flag is never set, so prepare runs to the end. When the callback's count is 1, page
    // 0 is painted at 96 dpi inside the callback. The time is taken from the start of prepare.
    engine.prepare(&stop, [&](int count) {
        if (count == 1) {
            RenderReportPage(engine.page(0, 96), 96);
            firstPage = timer.elapsed();
        }
    });
    // Includes the time spent painting page 1 inside the callback.
    const qint64 whole = timer.elapsed();
    timer.restart();
    // For example, 10 pages gives index 5, so a page from the middle of the report is timed.
    RenderReportPage(engine.page(engine.pageCount() / 2, 96), 96);
    const qint64 later = timer.elapsed();
    // The PDF goes into a temporary folder, which is removed along with it when the program exits.
    QTemporaryDir dir;
    timer.restart();
    const ReportExportOutcome pdf = ExportReport(engine, ReportExportFormat::Pdf, {dir.filePath(QStringLiteral("r.pdf"))});
    const qint64 pdfTime = timer.elapsed();
    std::printf("records %d, pages %d\npage 1 painted: %lld ms\nmiddle page painted: %lld ms\nwhole report: %lld ms\n"
                "PDF: %lld ms (%s)\n",
                records, engine.pageCount(), firstPage, later, whole, pdfTime, pdf.result.ok ? "ok" : qPrintable(pdf.result.error));
    return 0;
}
