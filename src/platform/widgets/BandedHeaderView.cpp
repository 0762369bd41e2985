/*
 * Draws a two-row horizontal header. Each section paints its own slice of the band above it in the
 * upper half, and its ordinary caption, through the base class, in the lower half. bandOf maps a
 * logical column to the first band listing it; section sizing, bandRect and painting all rely on
 * it. After band groups change, setBands must be called again, since that is what triggers
 * relayout and repaint.
 */
#include "platform/widgets/BandedHeaderView.h"

#include <QPainter>
#include <QStyleOptionHeader>

BandedHeaderView::BandedHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
}

void BandedHeaderView::setBands(const QList<Band> &bands)
{
    m_bands = bands;
    // Section sizes depend on the band captions, so geometry is recomputed before repainting.
    updateGeometries();
    viewport()->update();
}

int BandedHeaderView::bandOf(int logicalIndex) const
{
    // Linear search; a column listed in two bands belongs to the first.
    for (int b = 0; b < m_bands.size(); ++b) {
        if (m_bands[b].columns.contains(logicalIndex))
            return b;
    }
    return -1;
}

QString BandedHeaderView::bandCaption(int logicalIndex) const
{
    const int band = bandOf(logicalIndex);
    return band < 0 ? QString() : m_bands[band].caption;
}

int BandedHeaderView::rowHeight() const
{
    return fontMetrics().height() + 8;
}

QSize BandedHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(qMax(size.height(), 2 * rowHeight()));
    return size;
}

QSize BandedHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Every section is two rows tall, the upper row holding the band.
    size.setHeight(2 * rowHeight());
    // A column alone in its band is at least as wide as the band's caption.
    const int band = bandOf(logicalIndex);
    if (band >= 0 && m_bands[band].columns.size() == 1)
        size.setWidth(qMax(size.width(), fontMetrics().horizontalAdvance(m_bands[band].caption) + 16));
    return size;
}

QRect BandedHeaderView::bandRect(int logical, const QRect &sectionRect) const
{
    const int band = bandOf(logical);
    QRect rect(sectionRect.left(), sectionRect.top(), sectionRect.width(), sectionRect.height() / 2);
    if (band < 0)
        return rect;
    const int visual = visualIndex(logical);
    const auto sameBand = [&](int v) {
        const int other = logicalIndex(v);
        return other >= 0 && bandOf(other) == band;
    };
    int first = visual;
    // Walks left over hidden sections and sections of the same band, then steps forward past
    // hidden ones so the span begins at a visible column. For example, with A and C in one band
    // and a hidden B between them, the span over C starts at A.
    while (first > 0 && (isSectionHidden(logicalIndex(first - 1)) || sameBand(first - 1)))
        --first;
    while (first < visual && isSectionHidden(logicalIndex(first)))
        ++first;
    int last = visual;
    while (last + 1 < count() && (isSectionHidden(logicalIndex(last + 1)) || sameBand(last + 1)))
        ++last;
    while (last > visual && isSectionHidden(logicalIndex(last)))
        --last;
    // Viewport positions, so the span follows horizontal scrolling.
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    rect.setLeft(left);
    rect.setRight(right - 1);
    return rect;
}

void BandedHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const int half = rect.height() / 2;
    const QRect lower(rect.left(), rect.top() + half, rect.width(), rect.height() - half);

    // The band: drawn whole over its span, each section painting its own
    // part, so the caption stays centred over all of its columns.
    painter->save();
    // Only the part of the whole band above this section shows through the clip, so neighbouring
    // sections together draw one caption centred over the span.
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), half));
    QStyleOptionHeader band;
    initStyleOption(&band);
    band.rect = bandRect(logicalIndex, rect);
    band.section = logicalIndex;
    band.text = bandCaption(logicalIndex);
    band.textAlignment = Qt::AlignCenter;
    // Middle position, no sort arrow and no sunken state, so the band looks the same whichever
    // section is sorted or pressed.
    band.position = QStyleOptionHeader::Middle;
    band.sortIndicator = QStyleOptionHeader::None;
    band.state &= ~QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_Header, &band, painter, this);
    painter->restore();

    painter->save();
    painter->setClipRect(lower);
    // The base class draws the column caption and its sort indicator in the lower half.
    QHeaderView::paintSection(painter, lower, logicalIndex);
    painter->restore();
}
