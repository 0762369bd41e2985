#pragma once

#include "collection/GridViews.h"

#include <QPointer>

#include <functional>
#include <QStyledItemDelegate>

// Paints the cells of the two Collection tables: the status cell as its four
// icons, the picture columns from the model's picture role, every other cell
// as usual. Editors come from an edit delegate when grid edit mode installs
// one; without it the cells are not edited here.
class CollectionGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    CollectionGridDelegate(GridView view, QObject *parent = nullptr);

    GridView view() const { return m_view; }
    // Off while the grid's drawing events are detached (a load runs): the
    // status cells are then left plain.
    void setStatusIconsAttached(bool on) { m_statusIcons = on; }
    void setEditDelegate(QAbstractItemDelegate *editDelegate);
    QAbstractItemDelegate *editDelegate() const { return m_edit; }
    // The columns the list is sorted by, drawn on a light grey: asked of
    // each cell's field as it is painted.
    void setShaded(std::function<bool(const QString &field)> shaded) { m_shaded = std::move(shaded); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool servesEditor(const QWidget *editor) const;
    void paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    GridView m_view;
    bool m_statusIcons = true;
    QPointer<QAbstractItemDelegate> m_edit;
    std::function<bool(const QString &field)> m_shaded;
};

// Draws a picture kept in proportion and centred in a rectangle.
void PaintGridPicture(QPainter *painter, const QRect &rect, const QImage &image);
