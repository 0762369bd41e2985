#pragma once

#include <QSize>
#include <QSizeF>
#include <QVector>

// The arithmetic of the preview, kept apart from the widget so that it can
// be checked as numbers: pages stacked from top to bottom, each centred,
// with a gap around them; zoom 1 shows a page at its size on paper.
struct ReportPreviewGeometry
{
    QSizeF pageMm{210, 297};
    int pageCount = 0;
    double zoom = 1;
    double pixelsPerMm = 96 / 25.4; // the screen's, at zoom 1
    int gap = 10;

    QSize pagePixels() const;
    // Top of page `page` in the content.
    int pageTop(int page) const;
    QSize contentSize(int viewportWidth) const;
    // The page shown at content height y (clamped to the pages).
    int pageAt(int y) const;
    // The pages any part of which is between top and top + height.
    QVector<int> visiblePages(int top, int height) const;
};

inline constexpr double MinReportZoom = 0.25;
inline constexpr double MaxReportZoom = 5.0;
inline constexpr double ReportZoomStep = 0.25;

double ClampReportZoom(double zoom);
double ReportZoomIn(double zoom);
double ReportZoomOut(double zoom);
// The zoom at which a page fills the viewport's width, or all of it.
double ReportPageWidthZoom(const ReportPreviewGeometry &g, const QSize &viewport);
double ReportWholePageZoom(const ReportPreviewGeometry &g, const QSize &viewport);

// Where the view scrolls to after the zoom changes from `before` to `after`
// with scroll position `scroll` (the content's y at the viewport's top):
// the same page stays, and at a new zoom of at least 0.75 at the same
// place within it; below that the page is shown from its top.
int ReportScrollAfterZoom(const ReportPreviewGeometry &before, const ReportPreviewGeometry &after, int scroll);
