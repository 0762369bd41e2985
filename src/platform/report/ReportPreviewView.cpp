/*
 * Shows the report's pages stacked in a scrolling view. Only the pages in sight are drawn, and
 * rendered images are kept in a small most-recently-used cache. All positions come from
 * ReportPreviewGeometry, while the engine supplies the page size, the page count and the laid-out
 * pages. Scrolling, engine changes and page choices report through noteCurrentPage. A page chosen
 * directly or kept across a zoom is pinned, so it stays current while the scroll position is
 * unchanged.
 */
#include "platform/report/ReportPreviewView.h"
#include "platform/report/ReportPainter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// The number of page images kept; beyond it, the least recently used image is dropped.
constexpr int CachedPages = 8;
}

ReportPreviewView::ReportPreviewView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ReportPreviewView"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    viewport()->setPalette(p);
    // The screen's pixels per mm, so that zoom 1 shows the page at its size on paper; about 3.78
    // at 96 dpi.
    m_geometry.pixelsPerMm = logicalDpiX() / 25.4;
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void ReportPreviewView::setEngine(std::shared_ptr<const ReportEngine> engine)
{
    m_engine = std::move(engine);
    // Cached images, the painted list and the pin all refer to the old engine's pages, so they are
    // reset.
    m_cache.clear();
    m_painted.clear();
    m_lastCurrent = -1;
    m_pinnedPage = -1;
    m_geometry.pageMm = m_engine ? m_engine->layout().pageSize : QSizeF(210, 297);
    m_geometry.pageCount = m_engine ? m_engine->pageCount() : 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    noteCurrentPage();
}

void ReportPreviewView::pagesChanged()
{
    const int count = m_engine ? m_engine->pageCount() : 0;
    // With the count unchanged, the cached images and scroll range are still valid.
    if (count == m_geometry.pageCount)
        return;
    m_geometry.pageCount = count;
    // Texts with the page count change on every page shown.
    m_cache.clear();
    updateScrollBars();
    viewport()->update();
    noteCurrentPage();
}

void ReportPreviewView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

int ReportPreviewView::currentPage() const
{
    // A page chosen stays current while the view stays where it put it,
    // even when the last pages cannot scroll to the top.
    const int scroll = verticalScrollBar()->value();
    // The pin holds only while the scroll bar is exactly where pin recorded it. At any other
    // value, the reading position decides.
    if (m_pinnedPage >= 0 && m_pinnedPage < m_geometry.pageCount && scroll == m_pinnedScroll)
        return m_pinnedPage;
    // Otherwise the page in the upper part of the view: the one being read.
    const int offset = std::min(viewport()->height() / 3, m_geometry.pagePixels().height() / 2);
    return m_geometry.pageAt(scroll + offset);
}

void ReportPreviewView::pin(int page)
{
    m_pinnedPage = page;
    m_pinnedScroll = verticalScrollBar()->value();
    noteCurrentPage();
}

void ReportPreviewView::setCurrentPage(int page)
{
    if (m_geometry.pageCount <= 0)
        return;
    page = std::clamp(page, 0, m_geometry.pageCount - 1);
    // Scrolls to the gap above the page. Near the end the scroll bar may clamp this value, which
    // is why the page is then pinned.
    verticalScrollBar()->setValue(m_geometry.pageTop(page) - m_geometry.gap);
    pin(page);
}

void ReportPreviewView::setZoom(double zoom)
{
    changeZoom(ClampReportZoom(zoom));
}

void ReportPreviewView::zoomIn()
{
    changeZoom(ReportZoomIn(m_geometry.zoom));
}

void ReportPreviewView::zoomOut()
{
    changeZoom(ReportZoomOut(m_geometry.zoom));
}

void ReportPreviewView::fitPageWidth()
{
    // The scroll bar's room is left whether it shows or not, so fitting
    // does not flip it on and off.
    QSize room = viewport()->size();
    if (!verticalScrollBar()->isVisible())
        room.rwidth() -= verticalScrollBar()->sizeHint().width();
    changeZoom(ReportPageWidthZoom(m_geometry, room));
}

void ReportPreviewView::fitWholePage()
{
    changeZoom(ReportWholePageZoom(m_geometry, viewport()->size()));
}

void ReportPreviewView::changeZoom(double zoom)
{
    // When the zoom is unchanged, returning early keeps the cache and the pin.
    if (qFuzzyCompare(zoom, m_geometry.zoom))
        return;
    const ReportPreviewGeometry before = m_geometry;
    // The current page is read before the geometry changes, because it depends on the old zoom.
    const int page = currentPage();
    int scroll = verticalScrollBar()->value();
    // From the page being read, even when the view's top shows the one before.
    if (before.pageAt(scroll) != page)
        scroll = before.pageTop(page) - before.gap;
    m_geometry.zoom = zoom;
    // The cached images were rendered at the old zoom's dpi.
    m_cache.clear();
    // The ranges must fit the new content before setValue; otherwise the new position would be
    // clamped to the old range.
    updateScrollBars();
    verticalScrollBar()->setValue(ReportScrollAfterZoom(before, m_geometry, scroll));
    viewport()->update();
    emit zoomChanged(zoom);
    // Pinning keeps the same page current even where the new scroll position cannot reach the
    // page's top.
    if (m_geometry.pageCount > 0)
        pin(page);
}

void ReportPreviewView::updateScrollBars()
{
    const QSize content = m_geometry.contentSize(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    // The scroll range is the content beyond one viewport. Three A4 pages at zoom 1 (3409 px high)
    // in a 600 px view give 0 to 2809.
    verticalScrollBar()->setRange(0, std::max(0, content.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - viewport()->width()));
}

QImage ReportPreviewView::pageImage(int page)
{
    // On a hit the entry moves to the front, so the front is the most recently used and the back
    // is dropped first.
    for (int i = 0; i < m_cache.size(); ++i)
        if (m_cache[i].page == page) {
            m_cache.move(i, 0);
            return m_cache.first().image;
        }
    // Pages render at device pixels: 3.78 px/mm × zoom 1 × 25.4 × ratio 2 gives 192 dpi. Setting
    // the ratio on the image makes it draw at its logical size.
    const double dpi = m_geometry.pixelsPerMm * m_geometry.zoom * 25.4 * devicePixelRatioF();
    QImage image = RenderReportPage(m_engine->page(page, dpi), dpi);
    image.setDevicePixelRatio(devicePixelRatioF());
    // Only cache misses are recorded here, so showing a cached page adds nothing.
    m_painted.append(page);
    m_cache.prepend({page, image});
    while (m_cache.size() > CachedPages)
        m_cache.removeLast();
    return image;
}

void ReportPreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // The desk the pages lie on, whatever the style sheet gives viewports.
    painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    // With no engine or no pages, only the empty text is drawn, and pageImage, which needs an
    // engine, is never reached.
    if (!m_engine || m_geometry.pageCount == 0) {
        painter.setPen(Qt::white);
        painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const QSize pageSize = m_geometry.pagePixels();
    const int contentWidth = m_geometry.contentSize(viewport()->width()).width();
    // Pages are centred in the content, which is at least as wide as the viewport, then shifted by
    // the horizontal scroll.
    const int x = (contentWidth - pageSize.width()) / 2 - left;
    for (int page : m_geometry.visiblePages(top, viewport()->height())) {
        const QRect place(x, m_geometry.pageTop(page) - top, pageSize.width(), pageSize.height());
        // A shadow offset 3 px down and right is drawn first, so the page covers all of it but the
        // edge.
        painter.fillRect(place.translated(3, 3), QColor(0x50, 0x50, 0x50));
        painter.drawImage(place, pageImage(page));
    }
}

void ReportPreviewView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The viewport's new size changes the page steps and how far the content reaches past it.
    updateScrollBars();
}

void ReportPreviewView::scrollContentsBy(int, int)
{
    // The view repaints from the scroll values rather than shifting pixels, and the current page
    // may have changed.
    viewport()->update();
    noteCurrentPage();
}

void ReportPreviewView::mousePressEvent(QMouseEvent *event)
{
    if (m_geometry.pageCount > 0)
        emit pageClicked(m_geometry.pageAt(int(event->position().y()) + verticalScrollBar()->value()));
    QAbstractScrollArea::mousePressEvent(event);
}

void ReportPreviewView::keyPressEvent(QKeyEvent *event)
{
    // With Ctrl, PageDown, PageUp, Home and End move by whole pages through setCurrentPage, which
    // clamps and pins. Without Ctrl the scroll area scrolls as usual.
    switch (event->key()) {
    case Qt::Key_PageDown:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(currentPage() + 1);
            return;
        }
        break;
    case Qt::Key_PageUp:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(currentPage() - 1);
            return;
        }
        break;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(m_geometry.pageCount - 1);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ReportPreviewView::noteCurrentPage()
{
    // -1 stands for no page. The signal fires only when the page changes, so scrolling within one
    // page stays silent.
    const int page = m_geometry.pageCount > 0 ? currentPage() : -1;
    if (page != m_lastCurrent) {
        m_lastCurrent = page;
        emit currentPageChanged(page);
    }
}
