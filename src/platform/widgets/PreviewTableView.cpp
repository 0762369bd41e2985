/*
 * Paints a one-line preview of one model column along the bottom of every visible row, across the
 * whole viewport, after QTableView has painted the cells. PreviewCellDelegate gives painting,
 * clicks and editors a cell rect shortened by previewHeight, so cells keep to the part of the row
 * above the band. With column -1 the view behaves as a plain table.
 */
#include "platform/widgets/PreviewTableView.h"

#include <QHeaderView>
#include <QPainter>

PreviewTableView::PreviewTableView(QWidget *parent)
    : QTableView(parent)
{
}

void PreviewTableView::setPreviewColumn(int column)
{
    m_previewColumn = column;
    viewport()->update();
}

int PreviewTableView::previewHeight() const
{
    // With a font 13 pixels high the band is 13 + 4 = 17 pixels.
    return m_previewColumn < 0 ? 0 : fontMetrics().height() + 4;
}

QRect PreviewTableView::previewRect(int row) const
{
    const int preview = previewHeight();
    const int top = rowViewportPosition(row);
    // The band is the last previewHeight pixels of the row: a row at y 40 that is 40 high with a
    // 17-pixel preview gives y 63 to 79.
    return QRect(0, top + rowHeight(row) - preview, viewport()->width(), preview);
}

void PreviewTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (m_previewColumn < 0 || !model())
        return;
    QPainter p(viewport());
    const int rows = model()->rowCount(rootIndex());
    // rowAt gives -1 for a point outside the rows: first then falls back to row 0, last to the
    // final row, so a short table still paints every row.
    const int first = qMax(0, rowAt(0));
    const int lastShown = rowAt(viewport()->height());
    const int last = lastShown < 0 ? rows - 1 : lastShown;
    const QColor lines = palette().color(QPalette::Midlight);
    const QColor text(0x1f, 0x4e, 0x99);
    for (int r = first; r <= last && r < rows; ++r) {
        if (isRowHidden(r))
            continue;
        // The band covers the cells' grid lines: it belongs to the whole row.
        const QRect band = previewRect(r).adjusted(0, 0, 0, -1);
        const bool selected = selectionModel() && selectionModel()->isRowSelected(r, rootIndex());
        p.fillRect(band, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
        QString preview = model()->index(r, m_previewColumn, rootIndex()).data().toString();
        preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QRect area = band.adjusted(4, 0, -4, 0);
        p.setPen(selected ? palette().color(QPalette::HighlightedText) : text);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(preview, Qt::ElideRight, area.width()));
        p.setPen(lines);
        p.drawLine(0, band.bottom() + 1, viewport()->width(), band.bottom() + 1);
    }
}

PreviewCellDelegate::PreviewCellDelegate(PreviewTableView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QStyleOptionViewItem PreviewCellDelegate::cellOption(const QStyleOptionViewItem &option) const
{
    QStyleOptionViewItem cell = option;
    // Clamped at zero so a row shorter than the preview yields an empty rect, not a negative
    // height.
    cell.rect.setHeight(qMax(0, option.rect.height() - m_view->previewHeight()));
    return cell;
}

void PreviewCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, cellOption(option), index);
}

bool PreviewCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    return QStyledItemDelegate::editorEvent(event, model, cellOption(option), index);
}

void PreviewCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, cellOption(option), index);
}
