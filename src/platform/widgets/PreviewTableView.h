#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

// A table whose rows carry a preview line under their cells: the text of one
// model column (a note, a description) across the whole width of the row, in
// the preview colour, one line with an ellipsis when it is longer. The cells
// keep the row's upper part; rows are previewHeight() taller for it.
class PreviewTableView : public QTableView
{
    Q_OBJECT
public:
    explicit PreviewTableView(QWidget *parent = nullptr);

    // The model column whose display text is the preview; -1 for none.
    void setPreviewColumn(int column);
    int previewColumn() const { return m_previewColumn; }
    // Height of the preview line; 0 without a preview column.
    int previewHeight() const;
    // The band of a row's preview line, in viewport coordinates.
    QRect previewRect(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_previewColumn = -1;
};

// Paints and edits a cell of a PreviewTableView above the row's preview line
// (a tick box included, so a click hits the box where it is drawn).
class PreviewCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PreviewCellDelegate(PreviewTableView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QStyleOptionViewItem cellOption(const QStyleOptionViewItem &option) const;
    PreviewTableView *m_view;
};
