/*
 * Paints the collection grid's cells and hands editing to a separately set edit delegate. Status
 * cells show icons from PaintStatusCell unless the model supplies display text. Picture cells draw
 * the model's image fitted into the cell, and every other cell uses the standard item painting.
 * For the first two kinds, paintBackground draws only the fill, selection and focus frame beneath
 * the content. Editing calls go to the edit delegate when one is set, and its commit and close
 * signals are relayed only for editors that sit on a view using this delegate.
 */
#include "collection/CollectionGridDelegate.h"

#include "collection/CollectionGridModel.h"
#include "collection/StatusIcons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

void PaintGridPicture(QPainter *painter, const QRect &rect, const QImage &image)
{
    if (image.isNull() || rect.isEmpty())
        return;
    // Dividing by the device pixel ratio gives the size in logical pixels, so a 200x100 image at
    // ratio 2 is fitted as 100x50.
    const QSize source = image.size() / image.devicePixelRatio();
    // A note squeezed to the cell's shape would look wrong: kept in
    // proportion, centred.
    const QSize fitted = source.scaled(rect.size(), Qt::KeepAspectRatio);
    // Centres the fitted image: a 100x60 cell and a 200x100 source give a fitted size of 100x50,
    // placed 5 pixels below the cell's top.
    const QRect target(rect.left() + (rect.width() - fitted.width()) / 2, rect.top() + (rect.height() - fitted.height()) / 2,
                       fitted.width(), fitted.height());
    // Saving and restoring the painter keeps the smooth-scaling hint from carrying over into the
    // painting of later cells.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
    painter->restore();
}

CollectionGridDelegate::CollectionGridDelegate(GridView view, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_view(view)
{
}

void CollectionGridDelegate::setEditDelegate(QAbstractItemDelegate *editDelegate)
{
    // The old edit delegate's connections are dropped first, so its signals stop being relayed
    // once it is replaced.
    if (m_edit)
        disconnect(m_edit, nullptr, this, nullptr);
    m_edit = editDelegate;
    if (!m_edit)
        return;
    // The view listens to this delegate only. The edit delegate serves
    // other views as well, so only the signals about this view's editors
    // pass: another view would be handed an editor it does not hold.
    connect(m_edit, &QAbstractItemDelegate::commitData, this, [this](QWidget *editor) {
        if (servesEditor(editor))
            emit commitData(editor);
    });
    connect(m_edit, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
        if (servesEditor(editor))
            emit closeEditor(editor, hint);
    });
    // Size-hint changes name no editor, so they are passed on without the view check.
    connect(m_edit, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
}

bool CollectionGridDelegate::servesEditor(const QWidget *editor) const
{
    // An open editor sits on the viewport of the view that opened it.
    const QWidget *viewport = editor ? editor->parentWidget() : nullptr;
    const auto *view = viewport ? qobject_cast<const QAbstractItemView *>(viewport->parentWidget()) : nullptr;
    // A null editor, an editor outside an item view, or one on a view with another delegate gives
    // false, and the signal is dropped.
    return view && view->itemDelegate() == this;
}

void CollectionGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A background set by the model takes precedence, so grey shading applies only when the model
    // gives none and the callback accepts the field.
    if (m_shaded && !index.data(Qt::BackgroundRole).isValid() && m_shaded(index.data(CollectionGridModel::FieldNameRole).toString()))
        option->backgroundBrush = QColor(0xF2, 0xF2, 0xF2);
    // The current cell keeps its focus frame when the grid loses the focus.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option->widget)) {
        if (view->currentIndex() == index)
            option->state |= QStyle::State_HasFocus;
    }
}

void CollectionGridDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Clearing the text and icon makes the style draw only the fill, selection and focus frame,
    // leaving the content to the caller.
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

void CollectionGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString field = index.data(CollectionGridModel::FieldNameRole).toString();
    if (field == QLatin1String("STATUS_NAME")) {
        paintBackground(painter, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            // A view export asks for the cell's text instead of the icons.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (m_statusIcons)
            PaintStatusCell(painter, m_view, option.rect, 0, 0, index.data(CollectionGridModel::StatusIdRole).toString());
        return;
    }
    if (field == QLatin1String("IMAGE_FRONT_SMALL") || field == QLatin1String("IMAGE_BACK_SMALL")) {
        paintBackground(painter, option, index);
        // The 2-pixel inset on each side keeps the picture off the cell's grid lines.
        PaintGridPicture(painter, option.rect.adjusted(2, 2, -2, -2), index.data(CollectionGridModel::PictureRole).value<QImage>());
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QSize CollectionGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(CollectionGridModel::FieldNameRole).toString() == QLatin1String("STATUS_NAME")) {
        // In the list-details view the status cell is at least 134 by 34 pixels. Other views make
        // it at least 66 pixels square.
        if (m_view == GridView::tvListDetails)
            size = size.expandedTo(QSize(4 * 33 + 2, 34));
        else
            size = size.expandedTo(QSize(2 * 33, 2 * 33));
    }
    return size;
}

QWidget *CollectionGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Without an edit delegate no editor opens, so the cells cannot be edited.
    if (!m_edit)
        return nullptr;
    return m_edit->createEditor(parent, option, index);
}

void CollectionGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (m_edit)
        m_edit->setEditorData(editor, index);
}

void CollectionGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (m_edit)
        m_edit->setModelData(editor, model, index);
}

void CollectionGridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_edit)
        m_edit->updateEditorGeometry(editor, option, index);
    else
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool CollectionGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    // While an edit delegate is set, it alone handles the events, and the base class never
    // receives them.
    if (m_edit)
        return m_edit->editorEvent(event, model, option, index);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
