/*
 * Shows purchase or sale rows from a CachedDataSet in an editable table with a footer of totals.
 * MoneyRowsModel maps six fixed columns to the field names of the kind. It forwards the data set's
 * reset, reorder, insert, remove and value signals as model signals. MoneyRowsDelegate makes the
 * cell editors and paints each value in the upper part of a row, leaving the lower part for the
 * note line the view draws. MoneyRowsGrid ties them together: an edit marks its row pending by
 * key, and that row is reported through rowPosted on Enter, on a move to another row, or when the
 * focus leaves the grid.
 */
#include "editing/MoneyRowsGrid.h"

#include "app/KalvorIcons.h"
#include "common/QorSettings.h"
#include "editing/HeaderGridLayout.h"
#include "editing/MoneyRowInputs.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Indexed by column number. The person column's caption depends on the kind, so its entry is null
// and headerData supplies it.
const char *const Captions[] = {"Date", "Quantity", "Value", "Sum", nullptr, "Note"};
// Default widths in pixels, one per column, used by designedLayout().
const int DesignedWidths[] = {80, 60, 85, 85, 130, 100};

QString dateText(const QVariant &v)
{
    // A short date in the current locale; a null or invalid value shows empty.
    return v.isNull() || !v.isValid() ? QString() : QLocale().toString(v.toDate(), QLocale::ShortFormat);
}

bool isNumberColumn(int column)
{
    return column == MoneyRowsModel::ColQuantity || column == MoneyRowsModel::ColValue || column == MoneyRowsModel::ColSum;
}

// Cell editors of the grid; the cells paint their value in the row's upper
// line, the note line below belongs to the view.
class MoneyRowsDelegate : public QStyledItemDelegate
{
public:
    MoneyRowsDelegate(TDMKalvor &dm, TDMKalvorList &lists, bool peopleButton, MoneyRowsView *view)
        : QStyledItemDelegate(view)
        , m_dm(dm)
        , m_lists(lists)
        , m_peopleButton(peopleButton)
        , m_view(view)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The sum column falls to the default case and gets no editor; flags() does not mark it
        // editable either.
        switch (index.column()) {
        case MoneyRowsModel::ColDate: return new NullableDateEdit(parent);
        case MoneyRowsModel::ColQuantity: return MoneyQuantityEdit(parent);
        case MoneyRowsModel::ColValue: return MoneyValueEdit(parent);
        case MoneyRowsModel::ColPerson: {
            auto *chooser = new MoneyPersonChooser(m_dm, m_lists, m_peopleButton, parent);
            chooser->setAutoFillBackground(true);
            // The choice reaches the row when it is made.
            QObject::connect(chooser, &MoneyPersonChooser::personChanged, chooser, [this, chooser] {
                // commitData is a signal and not const, so it is emitted through a non-const this.
                const_cast<MoneyRowsDelegate *>(this)->commitData(chooser);
            });
            if (auto *model = qobject_cast<MoneyRowsModel *>(m_view->model()))
                QObject::connect(chooser, &MoneyPersonChooser::peopleListClosed, model, &MoneyRowsModel::refreshPeople);
            return chooser;
        }
        case MoneyRowsModel::ColNote: {
            auto *edit = new QLineEdit(parent);
            edit->setMaxLength(4000);
            return edit;
        }
        default: return nullptr;
        }
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant v = index.data(Qt::EditRole);
        if (auto *date = qobject_cast<NullableDateEdit *>(editor)) {
            // A null value shows as no date.
            date->setNullableDate(v.isNull() ? QDate() : v.toDate());
        } else if (auto *chooser = qobject_cast<MoneyPersonChooser *>(editor)) {
            // Blocked so that setting the chooser's value does not commit it straight back through
            // personChanged.
            const QSignalBlocker block(chooser);
            chooser->setPersonId(v);
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            if (index.column() == MoneyRowsModel::ColQuantity)
                edit->setText(MoneyQuantityEditText(v));
            else if (index.column() == MoneyRowsModel::ColValue)
                edit->setText(MoneyValueEditText(v));
            else
                edit->setText(v.toString());
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // old is compared with the new value at the end, so an unchanged value writes nothing.
        const QVariant old = index.data(Qt::EditRole);
        QVariant value;
        if (auto *date = qobject_cast<NullableDateEdit *>(editor)) {
            const QDate d = date->nullableDate();
            value = d.isValid() ? QVariant(d) : QVariant();
        } else if (auto *chooser = qobject_cast<MoneyPersonChooser *>(editor)) {
            value = chooser->personId();
            // A person no longer in the list is kept until another is chosen.
            if (value.isNull() && chooser->combo()->currentIndex() == 0 && !old.isNull() && chooser->combo()->findData(old.toInt()) < 0)
                return;
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            if (index.column() == MoneyRowsModel::ColQuantity || index.column() == MoneyRowsModel::ColValue) {
                const bool quantity = index.column() == MoneyRowsModel::ColQuantity;
                // Unchanged text leaves a stored value with more decimals alone.
                if (edit->text() == (quantity ? MoneyQuantityEditText(old) : MoneyValueEditText(old)))
                    return;
                // Text that does not parse is not written, and the cell keeps its old value.
                const std::optional<QVariant> parsed = quantity ? ParseMoneyQuantity(edit->text()) : ParseMoneyValue(edit->text());
                if (!parsed)
                    return;
                value = *parsed;
            } else {
                // An empty note is stored as null.
                value = edit->text().isEmpty() ? QVariant() : QVariant(edit->text());
            }
        }
        if (!SameFieldValue(old, value))
            model->setData(index, value, Qt::EditRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        QRect r = option.rect;
        // The editor covers only the upper line of the row, leaving the note line visible.
        r.setHeight(r.height() - m_view->previewHeight());
        if (qobject_cast<MoneyPersonChooser *>(editor))
            r.setWidth(qMax(r.width(), 140));
        editor->setGeometry(r);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is cleared so that the style draws only the background, selection and focus;
        // the text is drawn below.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Leaves 4 pixels of padding on each side and takes the preview height off the bottom, so
        // the value sits in the upper line.
        QRect textRect = option.rect.adjusted(4, 0, -4, -m_view->previewHeight());
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const Qt::Alignment align = (isNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        // Too-wide text is cut with an ellipsis at the right end.
        painter->drawText(textRect, int(align), opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Two text lines plus 10 pixels, for the value line and the note line; this is the same as
        // the fixed row height the grid sets.
        s.setHeight(option.fontMetrics.height() * 2 + 10);
        return s;
    }

private:
    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    bool m_peopleButton;
    MoneyRowsView *m_view;
};

} // namespace

// The totals under the grid, each under its own column.
class MoneyRowsFooter : public QWidget
{
public:
    MoneyRowsFooter(MoneyRowsView *view, QWidget *parent)
        : QWidget(parent)
        , m_view(view)
    {
        // One text line plus 8 pixels.
        setFixedHeight(fontMetrics().height() + 8);
        setAttribute(Qt::WA_StyledBackground);
        QHeaderView *header = view->horizontalHeader();
        // Each total follows its column's position, so the footer repaints when sections are
        // resized or moved, the header's geometry changes, or the view scrolls sideways.
        connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }

    QString sumText;
    QString quantityText;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        p.setPen(palette().color(QPalette::ButtonText));
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        const QHeaderView *header = m_view->horizontalHeader();
        // The view and the footer are siblings: both are placed in the window.
        const int offset = m_view->viewport()->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
        const auto draw = [&](int column, const QString &text) {
            // A hidden column shows no total.
            if (header->isSectionHidden(column))
                return;
            // The section is inset by 4 pixels on each side, and the total is right-aligned like
            // the numbers above it.
            const QRect r(offset + header->sectionViewportPosition(column) + 4, 0, header->sectionSize(column) - 8, height());
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, text);
        };
        draw(MoneyRowsModel::ColQuantity, quantityText);
        draw(MoneyRowsModel::ColSum, sumText);
    }

private:
    MoneyRowsView *m_view;
};

// -- Model -----------------------------------------------------------------

MoneyRowsModel::MoneyRowsModel(MoneyKind kind, TDMKalvorList &lists, QObject *parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
    , m_lists(lists)
{
    // People's names are loaded once here; refreshPeople reloads them later.
    refreshPeople();
}

void MoneyRowsModel::setDataSet(CachedDataSet *set)
{
    beginResetModel();
    // Connections to the previous data set are dropped first, so a replaced set no longer drives
    // this model.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_set = set;
    if (set) {
        // The set's reset is bracketed by the model's reset, so views drop their indexes while the
        // set reloads.
        m_connections << connect(set, &CachedDataSet::aboutToReset, this, [this] { beginResetModel(); });
        m_connections << connect(set, &CachedDataSet::reset, this, [this] { endResetModel(); });
        m_connections << connect(set, &CachedDataSet::aboutToReorder, this, [this] { emit layoutAboutToBeChanged(); });
        // After a reorder, persistent indexes such as the current cell and the selection are moved
        // to their rows' new places through movedTo before layoutChanged.
        m_connections << connect(set, &CachedDataSet::reordered, this, [this](const QVector<int> &movedTo) {
            const QModelIndexList before = persistentIndexList();
            changePersistentIndexList(before, IndexesAfterReorder(*this, before, movedTo));
            emit layoutChanged();
        });
        // A change of value repaints the whole row, from column 0 to the last column.
        m_connections << connect(set, &CachedDataSet::valueChanged, this,
                                 [this](int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); });
        m_connections << connect(set, &CachedDataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows(QModelIndex(), row, row); });
        m_connections << connect(set, &CachedDataSet::rowInserted, this, [this] { endInsertRows(); });
        m_connections << connect(set, &CachedDataSet::aboutToRemoveRows, this,
                                 [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
        m_connections << connect(set, &CachedDataSet::rowsRemoved, this, [this] { endRemoveRows(); });
    }
    // Pairs with the beginResetModel at the top, which also covers a null set.
    endResetModel();
}

QString MoneyRowsModel::fieldOf(int column) const
{
    // Column numbers map to the field names of the kind; an unknown column gives an empty name.
    const MoneyColumns &c = MoneyColumnsOf(m_kind);
    switch (column) {
    case ColDate: return c.date;
    case ColQuantity: return c.quantity;
    case ColValue: return c.value;
    case ColSum: return c.sum;
    case ColPerson: return c.person;
    case ColNote: return c.note;
    default: return QString();
    }
}

void MoneyRowsModel::refreshPeople()
{
    m_people.clear();
    for (const auto &[id, name] : PeopleNames(m_lists))
        m_people.insert(id, name);
    // Only the person column is reported as changed, and only when there are rows.
    if (rowCount() > 0)
        emit dataChanged(index(0, ColPerson), index(rowCount() - 1, ColPerson));
}

QString MoneyRowsModel::personName(const QVariant &id) const
{
    // An ID that is not in the map shows an empty name.
    return id.isNull() || !id.isValid() ? QString() : m_people.value(id.toInt());
}

bool MoneyRowsModel::ready() const
{
    // A set that is closed, or that lacks the sum field of this kind, makes the model show no rows
    // and no data.
    return m_set && m_set->isOpen() && m_set->fieldIndex(fieldOf(ColSum)) >= 0;
}

QString MoneyRowsModel::note(int row) const
{
    if (!ready() || row < 0 || row >= m_set->rowCount())
        return QString();
    return m_set->value(row, fieldOf(ColNote)).toString();
}

int MoneyRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !ready() ? 0 : m_set->rowCount();
}

int MoneyRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MoneyRowsModel::data(const QModelIndex &index, int role) const
{
    if (!ready() || !index.isValid() || index.row() >= m_set->rowCount())
        return QVariant();
    // The edit role gets the raw field value; the display and tooltip roles are formatted per
    // column below, and other roles give nothing.
    const QVariant v = m_set->value(index.row(), fieldOf(index.column()));
    if (role == Qt::EditRole)
        return v;
    if (role == Qt::TextAlignmentRole)
        return int((isNumberColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (index.column()) {
    case ColDate: return dateText(v);
    case ColQuantity: return MoneyQuantityEditText(v);
    case ColValue:
    // Value and sum are formatted as money in the currency from the settings; null shows empty.
    case ColSum: return v.isNull() ? QString() : FormatMoney(v.toDouble(), Settings().FCurrency);
    case ColPerson: return personName(v);
    case ColNote: {
        QString t = v.toString();
        // The display keeps a note on one line by turning line breaks into spaces; the tooltip
        // keeps them.
        return role == Qt::ToolTipRole ? t : t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    default: return QVariant();
    }
}

bool MoneyRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The sum is never written from outside; it is recomputed from quantity and value.
    if (!ready() || !index.isValid() || role != Qt::EditRole || index.column() == ColSum)
        return false;
    // The key is read before the write, because a changed date may move the row, e.g. from row 3
    // to row 0; the key finds it again afterwards.
    const QVariant key = m_set->value(index.row(), m_set->keyField());
    m_set->setValue(index.row(), fieldOf(index.column()), value);
    // The row may have moved (a new date).
    int row = m_set->findRow(key);
    if (row < 0)
        row = index.row();
    // Only quantity and value edits recompute the sum, at the row's current place.
    if (index.column() == ColQuantity || index.column() == ColValue)
        RecomputeMoneySum(*m_set, row, m_kind);
    // edited carries the row after any move, not the row of the index that was edited.
    emit edited(row, index.column());
    return true;
}

QVariant MoneyRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int((isNumberColumn(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (section == ColPerson)
        return m_kind == MoneyKind::Purchases ? QStringLiteral("Purchased from") : QStringLiteral("Sold to");
    return QLatin1String(Captions[section]);
}

Qt::ItemFlags MoneyRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Every valid cell except the sum is editable.
    if (index.isValid() && index.column() != ColSum)
        f |= Qt::ItemIsEditable;
    return f;
}

bool MoneyRowsModel::submit()
{
    // Only reports the submit; the grid reacts by posting its pending row.
    emit submitted();
    return true;
}

// -- View ------------------------------------------------------------------

MoneyRowsView::MoneyRowsView(QWidget *parent)
    : PreviewTableView(parent)
{
    // The note column is drawn by the view as the preview line under each row.
    setPreviewColumn(MoneyRowsModel::ColNote);
}

// -- Grid ------------------------------------------------------------------

MoneyRowsGrid::MoneyRowsGrid(TDMKalvor &dm, TDMKalvorList &lists, MoneyKind kind, bool peopleButton, QWidget *parent)
    : QWidget(parent)
    , m_model(new MoneyRowsModel(kind, lists, this))
    , m_view(new MoneyRowsView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The object name tells purchases from sales.
    m_view->setObjectName(kind == MoneyKind::Purchases ? QStringLiteral("tvPurchased") : QStringLiteral("tvSales"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new MoneyRowsDelegate(dm, lists, peopleButton, m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setSortingEnabled(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height of two text lines plus 10 pixels, the same as the delegate's size hint.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() * 2 + 10);
    m_view->horizontalHeader()->setHighlightSections(false);
    // The user can move columns; columnLayout() records where they are.
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Double-clicks on the viewport are watched so that each is reported through doubleClicked.
    m_view->viewport()->installEventFilter(this);
    layout->addWidget(m_view, 1);
    m_footer = new MoneyRowsFooter(m_view, this);
    layout->addWidget(m_footer);
    // The designed layout applies first; applyLayout can replace it later with a stored one.
    applyLayout(designedLayout());
    setInPlaceEditing(true);
    const QString prefix = kind == MoneyKind::Purchases ? QStringLiteral("acnPurchase") : QStringLiteral("acnSale");
    // Each row holds the object-name suffix, the caption and the icon name; the prefix makes names
    // such as acnPurchaseAdd or acnSaleDelete.
    const char *const actions[][3] = {{"Add", "Add", "add"},
                                      {"Edit", "Edit", "edit"},
                                      {"Delete", "Delete", "delete"},
                                      {"RestoreDefaults", "Restore Defaults", "customize"}};
    for (int a = 0; a < ActionCount; ++a) {
        m_actions[a] = new QAction(KalvorIcon(QLatin1String(actions[a][2])), QLatin1String(actions[a][1]), this);
        m_actions[a]->setObjectName(prefix + QLatin1String(actions[a][0]));
        // Added to the view, so together they form its context menu.
        m_view->addAction(m_actions[a]);
    }
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    setFocusProxy(m_view);

    connect(m_model, &MoneyRowsModel::edited, this, [this](int row, int column) {
        // The edited row is remembered as pending, and the totals are updated at once.
        markPending(row);
        updateFooter();
        emit edited(row, column);
    });
    // Enter, or a move to another row while a cell was open.
    connect(m_model, &MoneyRowsModel::submitted, this, [this] { QTimer::singleShot(0, this, &MoneyRowsGrid::postPendingRow); });
    // When the current row moves away from the pending one, posting is deferred to the event loop
    // so the move completes first.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &now) {
        CachedDataSet *set = dataSet();
        if (!m_pendingKey.isValid() || !set || !set->isOpen())
            return;
        const int pending = set->findRow(m_pendingKey);
        if (pending >= 0 && now.row() != pending)
            QTimer::singleShot(0, this, &MoneyRowsGrid::postPendingRow);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Dialogs and drop-downs opened from the grid do not leave it.
        QWidget *modal = QApplication::activeModalWidget();
        // The focus counts as still in the grid when it moves inside it, to another window, into a
        // popup, or under a modal window other than this one.
        if (!now || isAncestorOf(now) || now->window() != window() || (modal && modal != window()) || QApplication::activePopupWidget())
            return;
        // Leaving posts the pending row at once, then emits left.
        if (m_pendingKey.isValid())
            postPendingRow();
        emit left();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the pending key is dropped, because the rows it named were reloaded.
        m_pendingKey = QVariant();
        updateFooter();
    });
    // Inserts, removals and value changes all recompute the totals.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MoneyRowsGrid::updateFooter);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &MoneyRowsGrid::updateFooter);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &MoneyRowsGrid::updateFooter);
}

QWidget *MoneyRowsGrid::createActionBar(Qt::Orientation orientation, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    // The buttons share the grid's actions, so enabling or disabling an action also changes its
    // button.
    auto *layout = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (QAction *a : m_actions) {
        auto *button = new QToolButton(bar);
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        // In a vertical bar the buttons stretch to the bar's width.
        if (orientation == Qt::Vertical)
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(button);
    }
    // The trailing stretch keeps the buttons packed at the start of the bar.
    layout->addStretch();
    return bar;
}

void MoneyRowsGrid::setDataSet(CachedDataSet *set)
{
    m_model->setDataSet(set);
    // A new set drops any pending row of the old one without posting it.
    m_pendingKey = QVariant();
    updateFooter();
}

int MoneyRowsGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void MoneyRowsGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Keeps the current column, or column 0 when there is none; rows out of range are ignored.
    const int column = qMax(0, m_view->currentIndex().column());
    m_view->setCurrentIndex(m_model->index(row, column));
}

void MoneyRowsGrid::setInPlaceEditing(bool on)
{
    m_inPlace = on;
    // Switched off, neither keys nor double-clicks open a cell editor.
    m_view->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                               : QAbstractItemView::NoEditTriggers);
}

void MoneyRowsGrid::commitEditor()
{
    const QModelIndex current = m_view->currentIndex();
    // Only an editor open on the current cell is committed and then closed.
    QWidget *editor = current.isValid() ? m_view->indexWidget(current) : nullptr;
    QAbstractItemDelegate *delegate = m_view->itemDelegateForIndex(current);
    if (!editor || !delegate)
        return;
    emit delegate->commitData(editor);
    // NoHint closes without moving to another cell and without calling submit, so the row stays
    // pending.
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void MoneyRowsGrid::markPending(int row)
{
    CachedDataSet *set = dataSet();
    if (!set || row < 0 || row >= set->rowCount())
        return;
    // The row is remembered by its key rather than its number, because a row can move.
    m_pendingKey = set->value(row, set->keyField());
}

void MoneyRowsGrid::postPendingRow()
{
    if (!m_pendingKey.isValid())
        return;
    CachedDataSet *set = dataSet();
    const int row = set && set->isOpen() ? set->findRow(m_pendingKey) : -1;
    // Cleared before emitting, so an edit made in a handler marks a new pending row.
    m_pendingKey = QVariant();
    // A row deleted in the meantime is dropped without a signal.
    if (row >= 0)
        emit rowPosted(row);
}

void MoneyRowsGrid::refreshPeople()
{
    m_model->refreshPeople();
}

void MoneyRowsGrid::updateFooter()
{
    const CachedDataSet *set = dataSet();
    // Without an open set, the default-constructed totals are shown.
    const MoneyColumnTotals totals = set && set->isOpen() ? MoneyColumnTotalsOf(*set, kind()) : MoneyColumnTotals();
    m_footer->sumText = FormatMoneyFooterSum(totals.sum);
    m_footer->quantityText = FormatMoneyFooterQuantity(kind(), totals.quantity);
    m_footer->update();
}

QString MoneyRowsGrid::footerSumText() const
{
    return m_footer->sumText;
}

QString MoneyRowsGrid::footerQuantityText() const
{
    return m_footer->quantityText;
}

GridLayout MoneyRowsGrid::designedLayout() const
{
    GridLayout layout;
    for (int c = 0; c < MoneyRowsModel::ColumnCount; ++c) {
        GridColumnLayout column;
        column.field = m_model->fieldOf(c);
        column.width = DesignedWidths[c];
        // Each column sits at its own place in column order, with its designed width.
        column.index = c;
        layout.append(column);
    }
    return layout;
}

GridLayout MoneyRowsGrid::columnLayout() const
{
    return HeaderGridLayout(m_view->horizontalHeader(), fields());
}

void MoneyRowsGrid::applyLayout(const GridLayout &layout)
{
    ApplyHeaderGridLayout(m_view->horizontalHeader(), fields(), layout);
    // Repainted so the totals follow the new column places.
    m_footer->update();
}

QStringList MoneyRowsGrid::fields() const
{
    QStringList out;
    // Field c belongs to header section c, as HeaderGridLayout requires.
    for (int c = 0; c < MoneyRowsModel::ColumnCount; ++c)
        out << m_model->fieldOf(c);
    return out;
}

bool MoneyRowsGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        emit doubleClicked(index, mouse->modifiers());
    }
    // The event is not consumed, so the view still handles the double-click as usual.
    return QWidget::eventFilter(watched, event);
}
