/*
 * Computes the preview's pixel layout from page size, zoom and screen resolution. It gives each
 * page's size and top, the pages that meet a scrolled band, and the zoom levels that fit a
 * viewport. Every position comes from pagePixels plus the fixed gap, so changing any field moves
 * all pages together.
 */
#include "platform/report/ReportPreviewMath.h"

#include <algorithm>
#include <cmath>

QSize ReportPreviewGeometry::pagePixels() const
{
    // For an A4 page at 96 dpi and zoom 1, the height is 297×3.78 ≈ 1123 px. The 1 px floor keeps
    // later divisions by the height safe.
    return QSize(std::max(1, int(std::lround(pageMm.width() * pixelsPerMm * zoom))),
                 std::max(1, int(std::lround(pageMm.height() * pixelsPerMm * zoom))));
}

int ReportPreviewGeometry::pageTop(int page) const
{
    // With pages 1123 px high and a gap of 10, page 2 starts at 10 + 2×1133 = 2276.
    return gap + page * (pagePixels().height() + gap);
}

QSize ReportPreviewGeometry::contentSize(int viewportWidth) const
{
    const QSize page = pagePixels();
    // pageTop(pageCount) lies one gap below the last page, which leaves a bottom margin. The width
    // never falls below the viewport's, so a narrow page can be centred.
    return QSize(std::max(viewportWidth, page.width() + 2 * gap), pageCount > 0 ? pageTop(pageCount) : 0);
}

int ReportPreviewGeometry::pageAt(int y) const
{
    if (pageCount <= 0)
        return 0;
    const int step = pagePixels().height() + gap;
    // The gap above a page belongs to it.
    return std::clamp(y / step, 0, pageCount - 1);
}

QVector<int> ReportPreviewGeometry::visiblePages(int top, int height) const
{
    QVector<int> pages;
    const int pageHeight = pagePixels().height();
    // The loop starts at the page under the band's top and stops at the first page that starts
    // below the band.
    for (int p = pageAt(top); p < pageCount; ++p) {
        const int pageTopY = pageTop(p);
        if (pageTopY >= top + height)
            break;
        if (pageTopY + pageHeight > top)
            pages.append(p);
    }
    return pages;
}

double ClampReportZoom(double zoom)
{
    return std::clamp(zoom, MinReportZoom, MaxReportZoom);
}

double ReportZoomIn(double zoom)
{
    return ClampReportZoom(zoom + ReportZoomStep);
}

double ReportZoomOut(double zoom)
{
    return ClampReportZoom(zoom - ReportZoomStep);
}

double ReportPageWidthZoom(const ReportPreviewGeometry &g, const QSize &viewport)
{
    // The gap is left free on both sides; the zoom is that width divided by the page's width at
    // zoom 1.
    const double available = viewport.width() - 2 * g.gap;
    return ClampReportZoom(available / (g.pageMm.width() * g.pixelsPerMm));
}

double ReportWholePageZoom(const ReportPreviewGeometry &g, const QSize &viewport)
{
    const double across = (viewport.width() - 2 * g.gap) / (g.pageMm.width() * g.pixelsPerMm);
    const double down = (viewport.height() - 2 * g.gap) / (g.pageMm.height() * g.pixelsPerMm);
    return ClampReportZoom(std::min(across, down));
}

int ReportScrollAfterZoom(const ReportPreviewGeometry &before, const ReportPreviewGeometry &after, int scroll)
{
    const int page = before.pageAt(scroll);
    // Below 0.75 the page is placed with the gap above it at the view's top, rather than at a
    // relative offset.
    if (after.zoom < 0.75)
        return after.pageTop(page) - after.gap;
    // The fraction of the page above the view's top is carried over. 300 px into a 1123 px page is
    // 0.267, which at zoom 2 (2246 px) becomes 600 px into it.
    const double within = double(scroll - before.pageTop(page)) / before.pagePixels().height();
    return after.pageTop(page) + int(std::lround(within * after.pagePixels().height()));
}
