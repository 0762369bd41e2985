/*
 * Prints a range of a laid-out report's pages through one QPainter. The printer's page is set to
 * the report's page size in millimetres with no margins, and each page the engine renders is
 * painted over the whole paper rectangle. A stop flag is checked between pages, and a callback is
 * told how many pages are done out of the range's total.
 */
#include "platform/report/ReportPrinting.h"
#include "platform/report/ReportPainter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

bool PrintReport(const ReportEngine &engine, QPrinter &printer, int firstPage, int lastPage, QString *error,
                 const std::atomic<bool> *stop, const std::function<void(int, int)> &progress)
{
    const int count = engine.pageCount();
    const int first = std::max(0, firstPage);
    // The range is clamped to the report. With 5 pages, firstPage -3 and lastPage -1 give 0..4,
    // and lastPage 9 is cut to 4. With no pages last is -1, so the check below fails.
    const int last = lastPage < 0 ? count - 1 : std::min(lastPage, count - 1);
    if (last < first) {
        *error = QStringLiteral("The report has no pages to print.");
        return false;
    }
    const QSizeF size = engine.layout().pageSize;
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Millimeter),
                                      size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("The printer could not be started.");
        return false;
    }
    // Pages are requested at the printer's resolution but never above 300 dpi, so a 600 dpi
    // printer still gets 300 dpi pages.
    const double dpi = std::min(300, printer.resolution());
    for (int p = first; p <= last; ++p) {
        if (stop && stop->load())
            break;
        if (p > first)
            printer.newPage();
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        PaintReportPage(painter, engine.page(p, dpi), QRectF(0, 0, paper.width(), paper.height()));
        if (progress)
            progress(p - first + 1, last - first + 1);
    }
    painter.end();
    return true;
}
