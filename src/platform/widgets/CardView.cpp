/*
 * Shows a model's rows as cards in a grid that fills the viewport line by line and scrolls only
 * vertically. Every card shares one layout: cardSlots gives the slot rectangles relative to a card
 * (optional title band, a column of picture slots on the left, then the configured rows), and
 * cardRect places a row's card in its grid cell. Hit testing, visualRect, selection and painting
 * are all derived from those two. Card height follows the font, title lines, rows and picture
 * layer, and width follows m_cardWidth and, with auto width, the viewport; each setter that
 * changes either calls relayout to reset the scroll range and repaint.
 */
#include "platform/widgets/CardView.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

// Returns an empty list for empty text, a non-positive width or maxLines. Otherwise it wraps at
// width, and the last allowed line takes all the remaining text, with whitespace simplified and
// elided on the right. With maxLines 2, the first line wraps normally and the second holds the
// rest, cut with an ellipsis.
QStringList WrappedLines(const QString &text, const QFont &font, QPaintDevice *device, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    // Without a device the metrics use the default screen font metrics.
    const QFontMetrics fm = device ? QFontMetrics(font, device) : QFontMetrics(font);
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines.append(fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        // Trimmed, so the space a wrap leaves at the line's end is not drawn.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

CardView::CardView(QWidget *parent)
    : QAbstractItemView(parent)
{
    setSelectionMode(ExtendedSelection);
    // Selecting a card selects its whole model row, matching the row ranges that setSelection
    // builds.
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    // Cards wrap to the viewport width, so nothing ever needs horizontal scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoScroll(true);
}

void CardView::setRows(const QVector<Row> &rows)
{
    m_rows = rows;
    relayout();
}

void CardView::setTitle(int column, int lines, Qt::Alignment alignment)
{
    m_titleColumn = column;
    m_titleLines = std::max(1, lines);
    m_titleAlignment = alignment;
    relayout();
}

void CardView::setPictureLayer(const QVector<int> &columns, int width, int lines)
{
    m_layerColumns = columns;
    m_layerWidth = std::max(0, width);
    m_layerLines = std::max(0, lines);
    relayout();
}

void CardView::setPictureRole(int role)
{
    m_pictureRole = role;
    viewport()->update();
}

void CardView::setCardWidth(int width)
{
    m_cardWidth = std::max(40, width);
    relayout();
}

void CardView::setCaptionWidth(int width)
{
    // The caption width changes only how rows are drawn, not the card's size, so a repaint is
    // enough.
    m_captionWidth = std::max(0, width);
    viewport()->update();
}

void CardView::setBorderVisible(bool on)
{
    m_border = on;
    viewport()->update();
}

void CardView::setAutoWidth(bool on)
{
    m_autoWidth = on;
    relayout();
}

void CardView::setRowPainter(const RowPainter &painter)
{
    m_rowPainter = painter;
    viewport()->update();
}

int CardView::lineHeight() const
{
    return fontMetrics().height() + 4;
}

int CardView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int CardView::titleHeight() const
{
    if (m_titleColumn < 0)
        return 0;
    QFont bold = font();
    bold.setBold(true);
    // For example, two title lines with a bold line spacing of 17 give 2 × 17 + 6 = 40 pixels.
    return m_titleLines * QFontMetrics(bold).lineSpacing() + 6;
}

int CardView::rowsHeight() const
{
    int h = 0;
    for (const Row &r : m_rows)
        h += std::max(1, r.lines) * lineHeight();
    return h;
}

int CardView::layerWidth() const
{
    return m_layerColumns.isEmpty() ? 0 : m_layerWidth;
}

int CardView::layerHeight() const
{
    return int(m_layerColumns.size()) * m_layerLines * lineHeight();
}

int CardView::cardsPerRow() const
{
    const int available = viewport()->width() - Spacing;
    // The width left after the leading Spacing, divided by a card plus its trailing Spacing, never
    // fewer than one card.
    return std::max(1, available / (m_cardWidth + Spacing));
}

int CardView::effectiveCardWidth() const
{
    if (!m_autoWidth)
        return m_cardWidth;
    const int available = viewport()->width() - Spacing;
    // With auto width, the available width is shared evenly among the cards that fit, but a card
    // is never narrower than m_cardWidth.
    return std::max(m_cardWidth, available / cardsPerRow() - Spacing);
}

QSize CardView::cardSize() const
{
    const int frame = 1 + Padding; // the border line is kept even when not drawn
    // Rows and picture slots sit side by side, so the body is the taller of the two stacks.
    const int body = std::max(rowsHeight(), layerHeight());
    // The 2-pixel gap under the title matches the step in cardSlots.
    const int gap = m_titleColumn >= 0 ? 2 : 0;
    return QSize(effectiveCardWidth(), frame + titleHeight() + gap + body + frame);
}

QVector<CardView::Slot> CardView::cardSlots() const
{
    // The order is title, then picture slots, then rows. indexAt and visualRect take the first
    // matching slot, so a column shown twice resolves to the earlier one.
    QVector<Slot> out;
    const int frame = 1 + Padding;
    const int width = effectiveCardWidth() - 2 * frame;
    int y = frame;
    if (m_titleColumn >= 0) {
        out.append({QRect(frame, y, width, titleHeight()), m_titleColumn, -1, true});
        y += titleHeight() + 2;
    }
    const int lh = lineHeight();
    int layerY = y;
    // The picture column is never wider than the card's inner width.
    const int lw = std::min(layerWidth(), width);
    for (int column : m_layerColumns) {
        out.append({QRect(frame, layerY, lw, m_layerLines * lh), column, -1});
        layerY += m_layerLines * lh;
    }
    // Rows start right of the pictures plus Padding, or at the frame when there are none; their
    // width is clamped at zero for a picture column that fills the card.
    const int rowsLeft = frame + (lw > 0 ? lw + Padding : 0);
    const int rowsWidth = std::max(0, frame + width - rowsLeft);
    for (int i = 0; i < m_rows.size(); ++i) {
        const int h = std::max(1, m_rows[i].lines) * lh;
        // Rows start below the title, level with the first picture, not below the pictures.
        out.append({QRect(rowsLeft, y, rowsWidth, h), m_rows[i].column, i});
        y += h;
    }
    return out;
}

QRect CardView::cardRect(int row) const
{
    const int cols = cardsPerRow();
    const QSize size = cardSize();
    const int x = Spacing + (row % cols) * (size.width() + Spacing);
    const int y = Spacing + (row / cols) * (size.height() + Spacing) - verticalOffset();
    return QRect(QPoint(x, y), size);
}

QPair<int, int> CardView::visibleRowRange() const
{
    const int count = rowCount();
    if (count == 0)
        return {-1, -1};
    const int cols = cardsPerRow();
    const int stepY = cardSize().height() + Spacing;
    // Whole lines from the scroll offset down; one extra line at the end covers a partly shown
    // line, clamped to the last card.
    const int first = std::max(0, (verticalOffset() - Spacing) / stepY) * cols;
    const int last = std::min(count - 1, ((verticalOffset() + viewport()->height()) / stepY + 1) * cols - 1);
    if (first > last)
        return {-1, -1};
    return {first, last};
}

int CardView::cardAt(const QPoint &contentPoint, bool clamped) const
{
    const int count = rowCount();
    if (count == 0)
        return -1;
    const int cols = cardsPerRow();
    const QSize size = cardSize();
    const int stepX = size.width() + Spacing;
    const int stepY = size.height() + Spacing;
    const int px = contentPoint.x() - Spacing;
    const int py = contentPoint.y() - Spacing;
    // Content coordinates. A point left of or above the first card gives -1 here.
    int col = px >= 0 ? px / stepX : -1;
    int line = py >= 0 ? py / stepY : -1;
    // Unclamped, a point in the gap between cards, past the last column or beyond the last card is
    // -1. Clamped, it snaps to the nearest existing card, which lets selection corners that fall
    // in gaps still find a card.
    if (!clamped) {
        if (col < 0 || line < 0 || col >= cols)
            return -1;
        if (px - col * stepX >= size.width() || py - line * stepY >= size.height())
            return -1;
        const int row = line * cols + col;
        return row < count ? row : -1;
    }
    col = std::clamp(col, 0, cols - 1);
    line = std::max(line, 0);
    // A point below the last line maps to the last card.
    return std::min(line * cols + col, count - 1);
}

QModelIndex CardView::cardIndex(int row) const
{
    if (!model() || row < 0 || row >= rowCount())
        return QModelIndex();
    // The card's key index, used for its selection state and as a default current index: the title
    // column, else the first row's column, else column 0.
    int column = m_titleColumn;
    if (column < 0)
        column = m_rows.isEmpty() ? 0 : m_rows.first().column;
    return model()->index(row, column, rootIndex());
}

QModelIndex CardView::indexAt(const QPoint &point) const
{
    // The viewport point is shifted into content coordinates for the grid lookup, then made
    // card-local to find a slot. Padding or gaps inside a card give the key index.
    const int row = cardAt(point + QPoint(0, verticalOffset()), false);
    if (row < 0)
        return QModelIndex();
    const QPoint local = point - cardRect(row).topLeft();
    for (const Slot &s : cardSlots()) {
        if (s.rect.contains(local))
            return model()->index(row, s.column, rootIndex());
    }
    return cardIndex(row);
}

QRect CardView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model())
        return QRect();
    const QRect card = cardRect(index.row());
    for (const Slot &s : cardSlots()) {
        if (s.column == index.column())
            return s.rect.translated(card.topLeft());
    }
    // A column with no slot on the card maps to the whole card.
    return card;
}

void CardView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const QRect card = cardRect(index.row());
    const QRect area = viewport()->rect();
    QScrollBar *bar = verticalScrollBar();
    // Each case moves the bar by the card's current viewport position, keeping Spacing as a
    // margin. EnsureVisible leaves the bar alone for a fully visible card, and for a card taller
    // than the viewport it aligns the top.
    switch (hint) {
    case PositionAtTop:
        bar->setValue(bar->value() + card.top() - Spacing);
        break;
    case PositionAtBottom:
        bar->setValue(bar->value() + card.bottom() - area.bottom() + Spacing);
        break;
    case PositionAtCenter:
        bar->setValue(bar->value() + card.center().y() - area.center().y());
        break;
    case EnsureVisible:
        if (card.top() < area.top())
            bar->setValue(bar->value() + card.top() - Spacing);
        else if (card.bottom() > area.bottom())
            bar->setValue(bar->value() + card.bottom() - area.bottom() + Spacing);
        break;
    }
}

QModelIndex CardView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return cardIndex(0);
    const int cols = cardsPerRow();
    const int row = current.row();
    // A page is as many whole card lines as fit in the viewport, at least one, times the cards per
    // line.
    const int step = std::max(1, viewport()->height() / (cardSize().height() + Spacing)) * cols;
    int next = row;
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
        next = row - 1;
        break;
    case MoveRight:
    case MoveNext:
        next = row + 1;
        break;
    case MoveUp:
        next = row - cols;
        break;
    case MoveDown:
        // From a full line onto a shorter last line: the last card.
        next = row + cols;
        // For example, with 7 cards and 3 per line, moving down from card 4 or 5 lands on card 6.
        if (next >= count && row / cols < (count - 1) / cols)
            next = count - 1;
        break;
    case MovePageUp:
        // Stays in the same column and stops at the first line: with 3 per line and a step of 6,
        // card 10 goes to 4, and card 4 goes to 1.
        next = std::max(row % cols, row - step);
        break;
    case MovePageDown:
        next = row + step;
        if (next >= count)
            next = count - 1;
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    }
    // A move off either end, such as MoveLeft on the first card, keeps the current card.
    if (next < 0 || next >= count)
        next = row;
    // The column is kept, so the current index stays on the same slot of the new card.
    return model()->index(next, current.column(), rootIndex());
}

int CardView::horizontalOffset() const
{
    return 0;
}

int CardView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool CardView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void CardView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model() || !selectionModel())
        return;
    const int count = rowCount();
    // Each selected row spans every column, so any index of a selected card reads as selected.
    const int lastColumn = std::max(0, model()->columnCount(rootIndex()) - 1);
    const QRect content = rect.normalized().translated(0, verticalOffset());
    QItemSelection selection;
    auto addRange = [&](int from, int to) {
        if (from > to)
            std::swap(from, to);
        from = std::max(from, 0);
        to = std::min(to, count - 1);
        if (from <= to)
            selection.select(model()->index(from, 0, rootIndex()), model()->index(to, lastColumn, rootIndex()));
    };

    // The base class marks a Shift-click or a drag as the rectangle between
    // where it started and where it is now, and makes the card under the
    // latter current first. Cards read like text, so the range between the
    // two runs in reading order rather than as a block.
    const QModelIndex current = currentIndex();
    // The base class made the card under the moving end current, so a rectangle corner inside that
    // card marks it as that end. The opposite corner is the anchor, found with clamping so a gap
    // still maps to a card. For example, with 3 per line, an anchor on card 2 and the current card
    // 7 select cards 2 to 7, including 3 and 6, which lie outside the rectangle.
    if (current.isValid()) {
        const QRect currentCard = cardRect(current.row()).translated(0, verticalOffset());
        const QPoint corners[] = {content.topLeft(), content.topRight(), content.bottomLeft(), content.bottomRight()};
        const QPoint opposite[] = {content.bottomRight(), content.bottomLeft(), content.topRight(), content.topLeft()};
        for (int i = 0; i < 4; ++i) {
            if (currentCard.contains(corners[i])) {
                const int start = cardAt(opposite[i], true);
                addRange(start, current.row());
                selectionModel()->select(selection, command | QItemSelectionModel::Rows);
                return;
            }
        }
    }

    // A rubber band over empty space: the cards it touches.
    const int cols = cardsPerRow();
    const QSize size = cardSize();
    const int stepX = size.width() + Spacing;
    const int stepY = size.height() + Spacing;
    // Candidate lines and columns come from the rectangle's edges. Each candidate card is then
    // tested for a real overlap, so a band lying only over gaps selects nothing there.
    const int line0 = std::max(0, (content.top() - Spacing) / stepY);
    const int line1 = std::max(0, (content.bottom() - Spacing) / stepY);
    const int col0 = std::clamp((content.left() - Spacing) / stepX, 0, cols - 1);
    const int col1 = std::clamp((content.right() - Spacing) / stepX, 0, cols - 1);
    // Stops at the first line that has no cards.
    for (int line = line0; line <= line1 && line * cols < count; ++line) {
        for (int col = col0; col <= col1; ++col) {
            const int row = line * cols + col;
            if (row < count && cardRect(row).translated(0, verticalOffset()).intersects(content))
                addRange(row, row);
        }
    }
    selectionModel()->select(selection, command | QItemSelectionModel::Rows);
}

QRegion CardView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int count = rowCount();
    if (count == 0)
        return region;
    // Only cards that can be on screen matter for repainting.
    const int cols = cardsPerRow();
    const int stepY = cardSize().height() + Spacing;
    // Like visibleRowRange, but one more line of cards at the end is allowed; clipping each
    // selection range to these bounds keeps the loop to cards that can be on screen.
    const int firstVisible = std::max(0, (verticalOffset() - Spacing) / stepY) * cols;
    const int lastVisible = std::min(count - 1, ((verticalOffset() + viewport()->height()) / stepY + 1) * cols + cols - 1);
    for (const QItemSelectionRange &range : selection) {
        const int from = std::max(range.top(), firstVisible);
        const int to = std::min(range.bottom(), lastVisible);
        for (int row = from; row <= to; ++row)
            region += cardRect(row);
    }
    return region;
}

void CardView::updateGeometries()
{
    const int count = rowCount();
    const int cols = cardsPerRow();
    // Rounded up: 7 cards at 3 per line need 3 lines.
    const int lines = (count + cols - 1) / cols;
    const int stepY = cardSize().height() + Spacing;
    // A leading Spacing, then each line with its trailing Spacing.
    const int contentHeight = lines > 0 ? Spacing + lines * stepY : 0;
    QScrollBar *bar = verticalScrollBar();
    // When all cards fit, the range is 0..0 and the bar hides under ScrollBarAsNeeded.
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(std::max(lineHeight() * 2, 1));
    QAbstractItemView::updateGeometries();
}

void CardView::relayout()
{
    updateGeometries();
    viewport()->update();
}

void CardView::doItemsLayout()
{
    // Geometry depends on the row count, so any layout request also recomputes the scroll range
    // and repaints.
    QAbstractItemView::doItemsLayout();
    relayout();
}

void CardView::reset()
{
    QAbstractItemView::reset();
    relayout();
}

void CardView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    relayout();
}

void CardView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // Only the old and new current cards are repainted, where the dotted frame moves.
    if (previous.isValid())
        viewport()->update(cardRect(previous.row()));
    if (current.isValid())
        viewport()->update(cardRect(current.row()));
}

void CardView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    viewport()->update();
}

void CardView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // The layout is delayed, so a run of inserts or removals leads to one relayout.
    scheduleDelayedItemsLayout();
}

void CardView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    scheduleDelayedItemsLayout();
}

void CardView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    // Filled before the empty check, so an empty view is still cleared.
    p.fillRect(event->rect(), palette().brush(QPalette::Window));
    const int count = rowCount();
    if (count == 0 || !model())
        return;
    const int cols = cardsPerRow();
    const int stepY = cardSize().height() + Spacing;
    const int top = verticalOffset() + event->rect().top();
    const int bottom = verticalOffset() + event->rect().bottom();
    // Only the card lines that overlap the dirty rectangle are visited, and then only cards that
    // intersect it are painted.
    const int line0 = std::max(0, (top - Spacing) / stepY);
    const int line1 = std::max(0, (bottom - Spacing) / stepY);
    // The slots are computed once per paint and shared by every card.
    const QVector<Slot> slotList = cardSlots();
    for (int line = line0; line <= line1; ++line) {
        for (int col = 0; col < cols; ++col) {
            const int row = line * cols + col;
            // Every later line is past the last card too, so painting ends here.
            if (row >= count)
                return;
            const QRect card = cardRect(row);
            if (card.intersects(event->rect()))
                paintCard(p, row, card, slotList);
        }
    }
}

void CardView::paintPicture(QPainter &p, const QRect &r, const QModelIndex &index) const
{
    const QVariant value = index.data(m_pictureRole);
    QImage image;
    QPixmap pixmap;
    QSize source;
    // Only QPixmap and QImage values are drawn; anything else leaves the slot blank. Sizes are
    // divided by the device pixel ratio to get logical pixels.
    if (value.typeId() == QMetaType::QPixmap) {
        pixmap = value.value<QPixmap>();
        source = pixmap.size() / pixmap.devicePixelRatio();
    } else if (value.typeId() == QMetaType::QImage) {
        image = value.value<QImage>();
        source = image.size() / image.devicePixelRatio();
    }
    if (source.isEmpty())
        return;
    // Kept in proportion and centred: a note stretched to the slot's shape
    // would look wrong.
    const QSize fitted = source.scaled(r.size(), Qt::KeepAspectRatio);
    // For example, a 400×200 picture in a 100×100 slot is drawn at 100×50, 25 pixels down.
    const QRect target(r.left() + (r.width() - fitted.width()) / 2, r.top() + (r.height() - fitted.height()) / 2,
                       fitted.width(), fitted.height());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!pixmap.isNull())
        p.drawPixmap(target, pixmap);
    else
        p.drawImage(target, image);
    p.restore();
}

void CardView::paintCard(QPainter &p, int row, const QRect &card, const QVector<Slot> &slotList)
{
    const QModelIndex key = cardIndex(row);
    // Rows are selected whole, so the key index decides the card's selected state.
    const bool selected = selectionModel() && selectionModel()->isSelected(key);
    const bool current = currentIndex().isValid() && currentIndex().row() == row;
    const QPalette &pal = palette();
    // The active colours are used only while the view has focus.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;

    p.save();
    p.fillRect(card, pal.brush(QPalette::Base));
    if (selected) {
        QColor tint = pal.color(group, QPalette::Highlight);
        // A faint tint of the highlight colour, 40 out of 255 opaque, over the whole card.
        tint.setAlpha(40);
        p.fillRect(card, tint);
    }

    for (const Slot &s : slotList) {
        const QRect r = s.rect.translated(card.topLeft());
        const QModelIndex index = model()->index(row, s.column, rootIndex());
        if (s.title) {
            // The title band.
            if (selected) {
                // A selected title is filled with the highlight; otherwise it gets a gradient only
                // when borders are shown.
                p.fillRect(r, pal.brush(group, QPalette::Highlight));
                p.setPen(pal.color(group, QPalette::HighlightedText));
            } else {
                if (m_border) {
                    QLinearGradient gradient(r.topLeft(), r.topRight());
                    gradient.setColorAt(0, pal.color(QPalette::Inactive, QPalette::Window).darker(108));
                    gradient.setColorAt(1, pal.color(QPalette::Inactive, QPalette::Window));
                    p.fillRect(r, gradient);
                }
                p.setPen(pal.color(QPalette::Text));
            }
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            const QRect textRect = r.adjusted(3, 0, -3, 0);
            // Newlines become spaces before wrapping, and the block of lines actually used is
            // centred vertically in the band.
            const QString title = index.data(Qt::DisplayRole).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QStringList lines = WrappedLines(title, bold, nullptr, textRect.width(), m_titleLines);
            const int lh = QFontMetrics(bold).lineSpacing();
            int y = textRect.top() + (textRect.height() - int(lines.size()) * lh) / 2;
            for (const QString &line : lines) {
                p.drawText(QRect(textRect.left(), y, textRect.width(), lh), int(m_titleAlignment | Qt::AlignVCenter), line);
                y += lh;
            }
            // The normal font is restored for the slots that follow.
            p.setFont(font());
            continue;
        }
        // Slots without a row index are the picture column.
        if (s.rowIndex < 0) {
            paintPicture(p, r, index);
            continue;
        }
        const Row &cardRow = m_rows[s.rowIndex];
        // Custom rows go to the row painter, clipped to their slot; with no painter set they are
        // drawn as text.
        if (cardRow.kind == RowKind::Custom && m_rowPainter) {
            p.save();
            p.setClipRect(r);
            QStyle::State state = QStyle::State_Enabled;
            if (selected)
                state |= QStyle::State_Selected;
            m_rowPainter(&p, r, index, state);
            p.restore();
            continue;
        }
        QRect valueRect = r;
        if (cardRow.showCaption && m_captionWidth > 0) {
            // The caption takes one line at the slot's left, capped at the slot's width; the value
            // starts just right of it.
            const QRect captionRect(r.left(), r.top(), std::min(m_captionWidth, r.width()), lineHeight());
            p.setPen(pal.color(QPalette::PlaceholderText));
            p.drawText(captionRect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(cardRow.caption, Qt::ElideRight, captionRect.width() - 4));
            valueRect.setLeft(captionRect.right() + 1);
        }
        if (cardRow.kind == RowKind::Picture) {
            paintPicture(p, valueRect.adjusted(1, 1, -1, -1), index);
            continue;
        }
        p.setPen(pal.color(QPalette::Text));
        const QRect textRect = valueRect.adjusted(2, 0, -2, 0);
        const QString text = index.data(Qt::DisplayRole).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The value is one elided line on the slot's first line, however many lines the row has;
        // only the row's horizontal alignment is used.
        p.drawText(QRect(textRect.left(), textRect.top(), textRect.width(), lineHeight()),
                   int((cardRow.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                   fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    }

    if (m_border) {
        p.setPen(pal.color(QPalette::Mid));
        p.setBrush(Qt::NoBrush);
        // Inset by one pixel at the right and bottom so the line lies inside the card.
        p.drawRect(card.adjusted(0, 0, -1, -1));
    }
    // The current card stays marked when the view loses the focus.
    if (current) {
        QPen pen(pal.color(QPalette::Active, QPalette::Highlight), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Inset one pixel further than the border, so the two lines never overlap.
        p.drawRect(card.adjusted(1, 1, -2, -2));
    }
    p.restore();
}
