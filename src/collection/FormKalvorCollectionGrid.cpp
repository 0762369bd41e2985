/*
 * Shows one shared row model in four stacked views, two tables and two card views, all on the same
 * selection model, so the current row and the selection survive a change of view. Each view keeps
 * its column layout in m_layouts. A table's header holds the user's moves, hides and widths while
 * it is laid out; these are read back before a model reset and applied again after it. Loads are
 * bracketed by beginLoad and endLoad, which silence the view signals and find the current record
 * again by its id. Pictures are asked for only for the rows on screen, after scrolling settles.
 * Clicks on status icons, caught by an event filter on every viewport, change the statuses in the
 * file.
 */
#include "collection/FormKalvorCollectionGrid.h"

#include "collection/CollectionGridDelegate.h"
#include "collection/CollectionGridModel.h"
#include "collection/CollectionSort.h"
#include "collection/CollectionStatusToggle.h"
#include "collection/StatusIcons.h"
#include "common/QorSettings.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/widgets/CardView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// setupTable gives this height to both tables; applyPictureSize then replaces it for the picture
// table with the height its picture size asks for.
constexpr int DetailRowHeight = 34; // a row of four 32-pixel status icons
// A shown column with no width of its own gets this width. layout() reads a column still at
// exactly this width, with no stored width, as still having none.
constexpr int DefaultColumnWidth = 100;
// The status row of a card spans this many lines whatever picture size the card uses.
constexpr int StatusRowLines = 2;   // card rows are about 17 pixels high

// The enum value is both the stack page and the slot in the per-view arrays; buildTables and
// buildCards insert each view at this index, so the enum order decides the pages.
int ViewIndex(GridView view)
{
    return int(view);
}

// The row indicator of a table: an empty narrow header that marks the
// current row with a small triangle.
class RowIndicatorHeader : public QHeaderView
{
public:
    // Fixed-size, unclickable sections; setupTable hides the header until setShowIndicator shows
    // it.
    explicit RowIndicatorHeader(QWidget *parent)
        : QHeaderView(Qt::Vertical, parent)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
        setSectionsClickable(false);
    }

    // 14 pixels leave room for the arrow, which is drawn from x 4 to x 10.
    QSize sizeHint() const override { return QSize(14, QHeaderView::sizeHint().height()); }

protected:
    // Each section is drawn as a plain header with its text cleared, so no row numbers show, and
    // always as a middle section so all rows look alike.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    }

    // The arrow is drawn over the base painting on the current row of the shared selection model.
    // The grid repaints this viewport when the current row changes, so the arrow follows it. No
    // current row gives -1 and no arrow.
    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        const QItemSelectionModel *selection = selectionModel();
        const int row = selection ? selection->currentIndex().row() : -1;
        if (row < 0 || isSectionHidden(row))
            return;
        // The triangle is 6 pixels wide and 10 high, centred on the row: a row at viewport
        // position 34 with size 34 gives cy 51 and points (4,46), (10,51), (4,56).
        const int top = sectionViewportPosition(row);
        const int cy = top + sectionSize(row) / 2;
        const int x = 4;
        QPainterPath arrow;
        arrow.moveTo(x, cy - 5);
        arrow.lineTo(x + 6, cy);
        arrow.lineTo(x, cy + 5);
        arrow.closeSubpath();
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(arrow, palette().color(QPalette::WindowText));
    }
};

// The column headers of the two tables: sorted columns show their sort
// direction at the right end, the caption kept clear of it; a click reports
// whether Shift was held, as the click itself carried it.
class SortMarkHeader : public QHeaderView
{
public:
    using MarkOf = std::function<SortMark(int logicalIndex)>;
    using Clicked = std::function<void(int logicalIndex, bool shift)>;

    // sectionClicked is forwarded with the Shift state that the press and release handlers
    // recorded for this click.
    explicit SortMarkHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
            if (m_clicked)
                m_clicked(logical, m_shift);
        });
    }

    void setMarkOf(MarkOf markOf) { m_markOf = std::move(markOf); viewport()->update(); }
    void setClicked(Clicked clicked) { m_clicked = std::move(clicked); }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Set afresh on each press, so a Shift from an earlier click never carries over.
        m_shift = e->modifiers() & Qt::ShiftModifier;
        QHeaderView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Shift held at either the press or the release counts. The flag is set before the base
        // handler runs, because the base release handler is where the click is reported.
        m_shift = m_shift || (e->modifiers() & Qt::ShiftModifier);
        QHeaderView::mouseReleaseEvent(e);
    }
    // Qt's own indicator is cleared first and then set from m_markOf alone, so each column shows
    // the mark it is given and any number of columns may show one at once.
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->sortIndicator = QStyleOptionHeader::None;
        switch (m_markOf ? m_markOf(logicalIndex) : SortMark::None) {
        case SortMark::Ascending: option->sortIndicator = QStyleOptionHeader::SortUp; break;
        case SortMark::Descending: option->sortIndicator = QStyleOptionHeader::SortDown; break;
        default: break;
        }
    }

private:
    MarkOf m_markOf;
    Clicked m_clicked;
    bool m_shift = false;
};

// "Column Customization": the active view's fields that the user may show,
// hide and move; every change applies to the view at once.
class GridCustomizationDialog : public QDialog
{
public:
    using Apply = std::function<void(const GridLayout &)>;

    // A tool window whose Close only hides it, so one dialog is shown again and again. Item
    // changes are passed on only when the code itself is not filling or moving the list.
    explicit GridCustomizationDialog(QWidget *parent)
        : QDialog(parent, Qt::Tool)
    {
        setWindowTitle(QStringLiteral("Customize"));
        setObjectName(QStringLiteral("GridCustomizationDialog"));
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("lstColumns"));
        m_up = new QPushButton(QStringLiteral("Move Up"), this);
        m_up->setObjectName(QStringLiteral("btnMoveUp"));
        m_down = new QPushButton(QStringLiteral("Move Down"), this);
        m_down->setObjectName(QStringLiteral("btnMoveDown"));
        auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(m_up);
        buttons->addWidget(m_down);
        buttons->addStretch();
        auto *row = new QHBoxLayout;
        row->addWidget(m_list, 1);
        row->addLayout(buttons);
        auto *main = new QVBoxLayout(this);
        main->addWidget(m_caption = new QLabel(this));
        main->addLayout(row, 1);
        main->addWidget(close);
        resize(300, 420);

        connect(close, &QDialogButtonBox::rejected, this, &QDialog::hide);
        connect(m_up, &QPushButton::clicked, this, [this] { move(-1); });
        connect(m_down, &QPushButton::clicked, this, [this] { move(1); });
        connect(m_list, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
        connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
            if (!m_filling)
                publish();
        });
    }

    // The layout and captions of the view it customizes now.
    void setView(const QString &viewCaption, const GridLayout &layout, const QHash<QString, QString> &captions, const Apply &apply)
    {
        // Replaced on every call, so changes always go to the view shown last.
        m_apply = apply;
        m_layout = OrderedLayout(layout);
        m_caption->setText(viewCaption);
        m_filling = true;
        // The current row is remembered by field name and chosen again after the rebuild, so a
        // refresh after a move or a change of view keeps the user on the same field.
        const QString current = m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole).toString() : QString();
        m_list->clear();
        for (const GridColumnLayout &c : m_layout) {
            if (c.fixed)
                continue; // "never" fields and the card title are not offered
            auto *item = new QListWidgetItem(captions.value(c.field, c.field), m_list);
            item->setData(Qt::UserRole, c.field);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
            if (c.field == current)
                m_list->setCurrentItem(item);
        }
        m_filling = false;
        updateButtons();
    }

    QListWidget *list() const { return m_list; }

private:
    // Moves the current field one place up (-1) or down (1). Nothing happens with no current row
    // or at the ends: row 0 with step -1 gives target -1. The take and insert raise item changes;
    // the flag keeps them from publishing a half-done order, and one publish follows once the item
    // sits in its new row.
    void move(int step)
    {
        const int row = m_list->currentRow();
        const int target = row + step;
        if (row < 0 || target < 0 || target >= m_list->count())
            return;
        m_filling = true;
        QListWidgetItem *item = m_list->takeItem(row);
        m_list->insertItem(target, item);
        m_list->setCurrentRow(target);
        m_filling = false;
        publish();
    }

    void updateButtons()
    {
        // Up is off in the first row, Down in the last; both are off with no current row (-1).
        const int row = m_list->currentRow();
        m_up->setEnabled(row > 0);
        m_down->setEnabled(row >= 0 && row < m_list->count() - 1);
    }

    // The list's order for the offered fields; the fixed ones keep their slots.
    void publish()
    {
        // Rebuilds the whole layout. Each fixed column keeps its slot, and each other slot takes,
        // in turn, the next field of the list with its tick. Example: layout [A fixed, B, C] and
        // list [C, B] give [A, C, B].
        QHash<QString, bool> visible;
        QStringList order;
        for (int i = 0; i < m_list->count(); ++i) {
            const QListWidgetItem *item = m_list->item(i);
            const QString field = item->data(Qt::UserRole).toString();
            order.append(field);
            visible.insert(field, item->checkState() == Qt::Checked);
        }
        GridLayout out;
        int next = 0;
        for (const GridColumnLayout &c : m_layout) {
            if (c.fixed) {
                out.append(c);
                continue;
            }
            const QString field = order.value(next++);
            // The field's own entry is copied, so width and other settings move with it and only
            // the visibility comes from the tick.
            for (const GridColumnLayout &d : m_layout) {
                if (d.field == field) {
                    GridColumnLayout moved = d;
                    moved.visible = visible.value(field, d.visible);
                    out.append(moved);
                }
            }
        }
        // Indexes are renumbered 0 to n-1 and the result is kept, so the next change starts from
        // the order the user sees.
        for (int i = 0; i < out.size(); ++i)
            out[i].index = i;
        m_layout = out;
        if (m_apply)
            m_apply(out);
    }

    QListWidget *m_list;
    QPushButton *m_up;
    QPushButton *m_down;
    QLabel *m_caption;
    GridLayout m_layout;
    Apply m_apply;
    bool m_filling = false;
};

} // namespace

TfrmKalvorCollectionGrid::TfrmKalvorCollectionGrid(QWidget *parent)
    : QWidget(parent)
    , m_model(new CollectionGridModel(this))
    , m_selection(new QItemSelectionModel(m_model, this))
    , m_stack(new QStackedWidget(this))
    , m_pictureTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("dbgList"));
    // Settings are read once here; later changes come through SetCustomFieldName and
    // setLayoutFiles.
    m_statusEdit = Settings().FMainDataStatusEdit;
    m_customNames = CustomFieldNamesOf(Settings());
    m_defaultIni = Settings().FIniGridUserSettingsDefault;
    m_customIni = Settings().FIniGridUserSettings;
    // Every view starts from its designed layout until MngGridLayouts restores stored ones.
    for (int i = 0; i < GridViewCount; ++i)
        m_layouts[size_t(i)] = DesignedGridLayout(static_cast<GridView>(i));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    buildTables();
    buildCards();
    updateCaptions();

    // Pictures are asked for once the scrolling has settled for a moment;
    // asking on every step would queue work for rows already gone.
    m_pictureTimer->setSingleShot(true);
    // Each call to schedulePictures starts the single-shot timer again, so the request runs 30
    // milliseconds after the last scroll step.
    m_pictureTimer->setInterval(30);
    connect(m_pictureTimer, &QTimer::timeout, this, &TfrmKalvorCollectionGrid::requestVisiblePictures);

    // Both tables' indicator viewports are repainted so the arrow follows the current row. The
    // signal is held back while a load has the events detached; MngGridEvents emits it once
    // afterwards.
    connect(m_selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        m_tvListDetails->verticalHeader()->viewport()->update();
        m_tvListDetailsPicture->verticalHeader()->viewport()->update();
        if (m_eventsAttached)
            emit currentRowChanged(current.isValid() ? current.row() : -1);
    });
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_eventsAttached)
            emit selectionChanged();
    });
    // The headers' moves and hides are read back into m_layouts before the columns go, and applied
    // again to the new columns once the model is reset.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { captureTableLayouts(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyAllLayouts();
        schedulePictures();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { schedulePictures(); });

    // Every view is sized before the first view is shown; the picture table is the view shown
    // first.
    for (int i = 0; i < GridViewCount; ++i)
        applyPictureSize(static_cast<GridView>(i));
    setView(GridView::tvListDetailsPicture);
}

TfrmKalvorCollectionGrid::~TfrmKalvorCollectionGrid() = default;

// The view's own selection model is replaced by the shared one and deleted later. The viewport
// filter serves the hand cursor, status clicks, double-clicks and resizes. Scrolling schedules
// pictures for the rows brought in.
void TfrmKalvorCollectionGrid::setupView(QAbstractItemView *view)
{
    view->setModel(m_model);
    QItemSelectionModel *own = view->selectionModel();
    view->setSelectionModel(m_selection);
    if (own != m_selection)
        own->deleteLater();
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The shortcut menu is the page's (the main window's collection menu).
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &pos) { emit contextMenuRequested(view->viewport()->mapToGlobal(pos)); });
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &TfrmKalvorCollectionGrid::schedulePictures);
}

void TfrmKalvorCollectionGrid::setupTable(QTableView *table)
{
    // The headers are replaced before setupView gives the table its model. Marks and clicks are
    // turned into field names, since each table may order its columns differently.
    table->setVerticalHeader(new RowIndicatorHeader(table));
    auto *sortHeader = new SortMarkHeader(table);
    table->setHorizontalHeader(sortHeader);
    sortHeader->setMarkOf([this](int logical) {
        return m_sortMarkOf ? m_sortMarkOf(m_model->fieldOf(logical)) : SortMark::None;
    });
    sortHeader->setClicked([this, table](int logical, bool shift) {
        emit headerClicked(table == m_tvListDetails ? GridView::tvListDetails : GridView::tvListDetailsPicture,
                           m_model->fieldOf(logical), shift);
    });
    setupView(table);
    // The table never sorts by itself; a header click only raises headerClicked with the view, the
    // field and Shift.
    table->setSortingEnabled(false);
    table->setWordWrap(false);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table->setTabKeyNavigation(false);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setDefaultSectionSize(DefaultColumnWidth);
    header->setMinimumSectionSize(20);
    table->verticalHeader()->setMinimumSectionSize(16);
    table->verticalHeader()->setDefaultSectionSize(DetailRowHeight);
    // The row indicator starts hidden; setShowIndicator turns it on per table.
    table->verticalHeader()->setVisible(false);
    // The corner where the indicator meets the column headers is the quick
    // way to the column customization; selecting every row from there would
    // only surprise.
    if (auto *corner = table->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The table's corner button is disconnected from the table, so it no longer selects every
        // row, and opens or closes the column customization instead.
        corner->disconnect(table);
        corner->setObjectName(QStringLiteral("btnQuickCustomization"));
        corner->setToolTip(QStringLiteral("Column Customization"));
        connect(corner, &QAbstractButton::clicked, this, [this] { setColumnCustomizationVisible(!columnCustomizationVisible()); });
    }
}

void TfrmKalvorCollectionGrid::buildTables()
{
    // Each table has its own delegate, which knows its view; both are inserted at their ViewIndex
    // pages.
    m_tvListDetails = new QTableView(m_stack);
    m_tvListDetails->setObjectName(QStringLiteral("tvListDetails"));
    m_tvListDetailsPicture = new QTableView(m_stack);
    m_tvListDetailsPicture->setObjectName(QStringLiteral("tvListDetailsPicture"));
    setupTable(m_tvListDetails);
    setupTable(m_tvListDetailsPicture);
    m_detailsDelegate = new CollectionGridDelegate(GridView::tvListDetails, this);
    m_detailsPictureDelegate = new CollectionGridDelegate(GridView::tvListDetailsPicture, this);
    m_tvListDetails->setItemDelegate(m_detailsDelegate);
    m_tvListDetailsPicture->setItemDelegate(m_detailsPictureDelegate);
    m_stack->insertWidget(ViewIndex(GridView::tvListDetails), m_tvListDetails);
    m_stack->insertWidget(ViewIndex(GridView::tvListDetailsPicture), m_tvListDetailsPicture);
}

void TfrmKalvorCollectionGrid::buildCards()
{
    // The card views share the model and selection like the tables; each has its own delegate so
    // an editor's signals reach only its own view.
    m_tvListCardDetails = new CardView(m_stack);
    m_tvListCardDetails->setObjectName(QStringLiteral("tvListCardDetails"));
    m_tvListCardPicture = new CardView(m_stack);
    m_tvListCardPicture->setObjectName(QStringLiteral("tvListCardPicture"));
    for (CardView *card : {m_tvListCardDetails, m_tvListCardPicture}) {
        setupView(card);
        card->setPictureRole(CollectionGridModel::PictureRole);
        const GridView view = card == m_tvListCardDetails ? GridView::tvListCardDetails : GridView::tvListCardPicture;
        // The cards draw themselves; their delegate only hands out the
        // editors, and the editors' signals to this view alone.
        auto *delegate = new CollectionGridDelegate(view, this);
        card->setItemDelegate(delegate);
        (card == m_tvListCardDetails ? m_cardDetailsDelegate : m_cardPictureDelegate) = delegate;
        // Custom rows, the status rows, are painted by paintCardStatus for this card's view.
        card->setRowPainter([this, view](QPainter *painter, const QRect &rowRect, const QModelIndex &index, QStyle::State) {
            paintCardStatus(view, painter, rowRect, index);
        });
    }
    m_stack->insertWidget(ViewIndex(GridView::tvListCardDetails), m_tvListCardDetails);
    m_stack->insertWidget(ViewIndex(GridView::tvListCardPicture), m_tvListCardPicture);
}

void TfrmKalvorCollectionGrid::setDataSet(CachedDataSet *dataset)
{
    // The model takes the data set; a reset then runs the layout capture and apply connected in
    // the constructor.
    m_model->setDataSet(dataset);
}

CachedDataSet *TfrmKalvorCollectionGrid::dataSet() const
{
    return m_model->dataSet();
}

void TfrmKalvorCollectionGrid::setPictureSource(CollectionPictureCache *source)
{
    // New source, new pictures: the rows on screen are asked for again.
    m_model->setPictureSource(source);
    schedulePictures();
}

QAbstractItemView *TfrmKalvorCollectionGrid::viewWidget(GridView view) const
{
    // Returns nullptr only for a value outside the four views.
    switch (view) {
    case GridView::tvListDetails:
        return m_tvListDetails;
    case GridView::tvListDetailsPicture:
        return m_tvListDetailsPicture;
    case GridView::tvListCardDetails:
        return m_tvListCardDetails;
    case GridView::tvListCardPicture:
        return m_tvListCardPicture;
    }
    return nullptr;
}

GridView TfrmKalvorCollectionGrid::viewOf(const QObject *viewportOrView) const
{
    // The event filter sees viewports, so both the view and its viewport are matched; an unknown
    // object falls back to the active view.
    for (int i = 0; i < GridViewCount; ++i) {
        const QAbstractItemView *v = viewWidget(static_cast<GridView>(i));
        if (v == viewportOrView || v->viewport() == viewportOrView)
            return static_cast<GridView>(i);
    }
    return m_view;
}

void TfrmKalvorCollectionGrid::setView(GridView view)
{
    // Focus is read from the old view before the page changes, and the new view gets it only if
    // the old one had it.
    const bool hadFocus = activeViewWidget() && activeViewWidget()->hasFocus();
    m_view = view;
    m_stack->setCurrentIndex(ViewIndex(view));
    QAbstractItemView *w = activeViewWidget();
    // Edit triggers move to the new view; other views close their editors.
    if (m_gridEditMode)
        setGridEditMode(true); // editing follows the active view
    updateModelPictureSize();
    const QModelIndex current = m_selection->currentIndex();
    if (current.isValid())
        w->scrollTo(current);
    if (hadFocus)
        w->setFocus();
    // An open customization dialog switches to the new view's fields.
    refreshCustomization();
    schedulePictures();
    emit viewChanged(view);
}

// -- Rows ---------------------------------------------------------------

int TfrmKalvorCollectionGrid::currentRow() const
{
    // -1 when nothing is current.
    const QModelIndex current = m_selection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TfrmKalvorCollectionGrid::setCurrentRow(int row)
{
    // A row out of range clears both the selection and the current index.
    if (row < 0 || row >= m_model->rowCount()) {
        m_selection->clear();
        return;
    }
    // Keeps the column the user is in, so typing searches the same column.
    int column = m_selection->currentIndex().isValid() ? m_selection->currentIndex().column() : -1;
    // With no current column, the first shown column is used.
    if (column < 0)
        column = firstVisibleColumn();
    const QModelIndex index = m_model->index(row, column);
    // ClearAndSelect with Rows makes this the one selected row, selected whole.
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    activeViewWidget()->scrollTo(index);
}

int TfrmKalvorCollectionGrid::firstVisibleColumn() const
{
    // In a table, the leftmost shown column by visual order. In a card view, or when every column
    // is hidden, NAME_YEAR's column, or column 0 when it has none.
    if (auto *table = qobject_cast<QTableView *>(activeViewWidget())) {
        const QHeaderView *header = table->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                return logical;
        }
    }
    return std::max(0, m_model->columnOf(QStringLiteral("NAME_YEAR")));
}

QList<int> TfrmKalvorCollectionGrid::selectedRows() const
{
    // Rows are selected whole: the ranges name them, where asking the model
    // cell by cell costs rows times columns on every change of a long
    // selection.
    QList<int> rows;
    for (const QItemSelectionRange &range : m_selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    // Ascending and without repeats: ranges 5 to 7 and 2 to 3 give 2, 3, 5, 6, 7.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// -- Loads --------------------------------------------------------------

void TfrmKalvorCollectionGrid::beginLoad()
{
    // Loads may nest; only the outermost begin saves the record id of the current row and detaches
    // the events.
    if (m_loadDepth++ > 0)
        return;
    m_keyBeforeLoad = QVariant();
    const int row = currentRow();
    if (dataSet() && row >= 0)
        m_keyBeforeLoad = m_model->recordId(row);
    MngGridEvents(false);
}

void TfrmKalvorCollectionGrid::endLoad()
{
    // An end without a begin is ignored, and only the last end reattaches. The row is found again
    // by record id; if the record is gone, the current row stays where the model left it.
    if (m_loadDepth == 0 || --m_loadDepth > 0)
        return;
    MngGridEvents(true);
    if (m_keyBeforeLoad.isValid() && dataSet()) {
        const int row = dataSet()->findRow(m_keyBeforeLoad);
        if (row >= 0)
            setCurrentRow(row);
    }
}

void TfrmKalvorCollectionGrid::MngGridEvents(bool attach)
{
    // A call that asks for the state already set does nothing, so the catch-up signals below fire
    // once per load.
    if (attach == m_eventsAttached)
        return;
    m_eventsAttached = attach;
    m_detailsDelegate->setStatusIconsAttached(attach);
    m_detailsPictureDelegate->setStatusIconsAttached(attach);
    // Updates of the stacked views are off while detached, so a reload does not repaint row by
    // row.
    m_stack->setUpdatesEnabled(attach);
    if (attach) {
        activeViewWidget()->viewport()->update();
        // The rows are new: their pictures are asked for once the page has
        // made a row current (which may scroll), without the settle delay,
        // which is for rows passing by while scrolling.
        QMetaObject::invokeMethod(this, &TfrmKalvorCollectionGrid::requestVisiblePictures, Qt::QueuedConnection);
        // Listeners missed the changes made while detached; these bring them up to date.
        emit currentRowChanged(currentRow());
        emit selectionChanged();
    }
}

// -- View options -------------------------------------------------------

void TfrmKalvorCollectionGrid::setPictureSize(GridView view, int sizeIndex)
{
    // Detail shows no pictures and has no picture size.
    if (view == GridView::tvListDetails)
        return;
    // An index out of range falls back to the small size: for instance 7, above PictureSizeLarge,
    // gives PictureSizeSmall.
    const int size = sizeIndex >= PictureSizeSmall && sizeIndex <= PictureSizeLarge ? sizeIndex : PictureSizeSmall;
    m_pictureSize[size_t(ViewIndex(view))] = size;
    applyPictureSize(view);
    // The model scales pictures only for the active view, so other views keep the size they were
    // given.
    if (view == m_view) {
        updateModelPictureSize();
        schedulePictures();
    }
}

void TfrmKalvorCollectionGrid::applyPictureSize(GridView view)
{
    // For the tables the size sets row height and picture column widths; for the cards
    // applyCardLayout lays them out again.
    const GridPictureSize size = PictureSizeOf(view, pictureSize(view));
    switch (view) {
    case GridView::tvListDetails:
        m_tvListDetails->verticalHeader()->setDefaultSectionSize(DetailRowHeight);
        break;
    case GridView::tvListDetailsPicture:
        m_tvListDetailsPicture->verticalHeader()->setDefaultSectionSize(size.rowHeight);
        // A picture column absent from the model (-1) is skipped.
        for (int column : {m_model->frontPictureColumn(), m_model->backPictureColumn()}) {
            if (column >= 0)
                m_tvListDetailsPicture->setColumnWidth(column, size.pictureWidth);
        }
        break;
    case GridView::tvListCardDetails:
        applyCardLayout(m_tvListCardDetails, view);
        break;
    case GridView::tvListCardPicture:
        applyCardLayout(m_tvListCardPicture, view);
        break;
    }
}

void TfrmKalvorCollectionGrid::updateModelPictureSize()
{
    // The model's picture size follows the active view. For cards the height is lines times the
    // card's line height: 4 lines of 17 pixels give 68. The picture card uses the card width, the
    // details card the picture width.
    const GridPictureSize size = PictureSizeOf(m_view, pictureSize(m_view));
    switch (m_view) {
    case GridView::tvListDetails:
        break;
    case GridView::tvListDetailsPicture:
        m_model->setPictureSize(QSize(size.pictureWidth, size.rowHeight));
        break;
    case GridView::tvListCardDetails:
    case GridView::tvListCardPicture: {
        const auto *card = static_cast<CardView *>(activeViewWidget());
        const int width = m_view == GridView::tvListCardPicture ? size.cardWidth : size.pictureWidth;
        m_model->setPictureSize(QSize(width, size.lines * card->lineHeight()));
        break;
    }
    }
}

void TfrmKalvorCollectionGrid::setPictureQuality(int quality)
{
    m_model->setPictureQuality(quality);
    schedulePictures();
}

int TfrmKalvorCollectionGrid::pictureQuality() const
{
    return m_model->pictureQuality();
}

void TfrmKalvorCollectionGrid::setShowGridLines(GridView view, bool on)
{
    // Tables show their grid; card views show their borders instead.
    if (auto *table = qobject_cast<QTableView *>(viewWidget(view)))
        table->setShowGrid(on);
    else if (auto *card = qobject_cast<CardView *>(viewWidget(view)))
        card->setBorderVisible(on);
}

bool TfrmKalvorCollectionGrid::showGridLines(GridView view) const
{
    if (auto *table = qobject_cast<QTableView *>(viewWidget(view)))
        return table->showGrid();
    if (auto *card = qobject_cast<CardView *>(viewWidget(view)))
        return card->borderVisible();
    return false;
}

void TfrmKalvorCollectionGrid::setAutoWidth(GridView view, bool on)
{
    // Only card views have an auto width; tables ignore the call.
    if (auto *card = qobject_cast<CardView *>(viewWidget(view))) {
        card->setAutoWidth(on);
        if (view == m_view)
            schedulePictures();
    }
}

bool TfrmKalvorCollectionGrid::autoWidth(GridView view) const
{
    auto *card = qobject_cast<CardView *>(viewWidget(view));
    return card && card->autoWidth();
}

void TfrmKalvorCollectionGrid::setShowIndicator(GridView view, bool on)
{
    // Only tables have a row indicator.
    if (auto *table = qobject_cast<QTableView *>(viewWidget(view)))
        table->verticalHeader()->setVisible(on);
}

bool TfrmKalvorCollectionGrid::showIndicator(GridView view) const
{
    auto *table = qobject_cast<QTableView *>(viewWidget(view));
    // Read from isHidden, not isVisible, so the setting reads right while the window is not shown.
    return table && !table->verticalHeader()->isHidden();
}

GridViewButtons TfrmKalvorCollectionGrid::viewButtons() const
{
    GridViewButtonsInput in;
    in.view = m_view;
    in.gridLines = showGridLines(m_view);
    in.autoWidth = autoWidth(m_view);
    in.indicator = showIndicator(m_view);
    // The row height is always that of the picture table, whichever view is active.
    in.rowHeight = m_tvListDetailsPicture->verticalHeader()->defaultSectionSize();
    // Only card views report a number of picture lines.
    if (IsCardView(m_view))
        in.pictureLines = PictureSizeOf(m_view, pictureSize(m_view)).lines;
    in.frontPictureField = PictureFieldName(true, pictureQuality());
    return ViewButtonsFor(in);
}

void TfrmKalvorCollectionGrid::SetCustomFieldName(const CustomFieldNames &names)
{
    m_customNames = names;
    updateCaptions();
    // Cards keep captions in their rows, so they are laid out again with the new names.
    applyCardLayout(m_tvListCardDetails, GridView::tvListCardDetails);
    applyCardLayout(m_tvListCardPicture, GridView::tvListCardPicture);
    refreshCustomization();
}

QVector<GridField> TfrmKalvorCollectionGrid::fieldsOf(GridView view) const
{
    return DesignedGridFields(view, m_customNames);
}

void TfrmKalvorCollectionGrid::updateCaptions()
{
    // The two tables share the model's captions; "Detail and Image" knows
    // every field the tables show, the pictures included.
    QHash<QString, QString> captions;
    // Fields without a caption keep the model's own.
    for (const GridField &f : fieldsOf(GridView::tvListDetailsPicture)) {
        if (!f.caption.isEmpty())
            captions.insert(f.name, f.caption);
    }
    m_model->setCaptions(captions);
}

void TfrmKalvorCollectionGrid::MngPageSettings(int mode, TCollectionPageSettings &settings)
{
    // Mode 1 applies the page settings, mode 0 writes the current state back into them; other
    // modes do nothing.
    if (mode == 1) {
        setAutoWidth(GridView::tvListCardDetails, settings.card1AutoWidth);
        setAutoWidth(GridView::tvListCardPicture, settings.card2AutoWidth);
        for (int i = 0; i < GridViewCount; ++i)
            setShowGridLines(static_cast<GridView>(i), settings.showGridLines[i]);
        setShowIndicator(GridView::tvListDetails, settings.showIndicator[0]);
        setShowIndicator(GridView::tvListDetailsPicture, settings.showIndicator[1]);
        setPictureSize(GridView::tvListDetailsPicture, settings.picture1Size);
        setPictureSize(GridView::tvListCardDetails, settings.picture2Size);
        setPictureSize(GridView::tvListCardPicture, settings.picture3Size);
        setPictureQuality(settings.pictureQuality);
        // The view is chosen last, so its options and picture size are set before it shows.
        setView(settings.activeView());
    } else if (mode == 0) {
        settings.card1AutoWidth = autoWidth(GridView::tvListCardDetails);
        settings.card2AutoWidth = autoWidth(GridView::tvListCardPicture);
        for (int i = 0; i < GridViewCount; ++i)
            settings.showGridLines[i] = showGridLines(static_cast<GridView>(i));
        settings.showIndicator[0] = showIndicator(GridView::tvListDetails);
        settings.showIndicator[1] = showIndicator(GridView::tvListDetailsPicture);
        // The picture table's size is read back from its row height.
        settings.picture1Size = Picture1SizeFromRowHeight(m_tvListDetailsPicture->verticalHeader()->defaultSectionSize());
        settings.picture2Size = PictureSizeFromLines(PictureSizeOf(GridView::tvListCardDetails, pictureSize(GridView::tvListCardDetails)).lines);
        settings.picture3Size = PictureSizeFromLines(PictureSizeOf(GridView::tvListCardPicture, pictureSize(GridView::tvListCardPicture)).lines);
        settings.pictureQuality = PictureQualityFromField(PictureFieldName(true, pictureQuality()));
        settings.view = ViewIndex(m_view);
    }
}

// -- Layouts ------------------------------------------------------------

void TfrmKalvorCollectionGrid::setLayoutFiles(const QString &defaultIniPath, const QString &customIniPath)
{
    m_defaultIni = defaultIniPath;
    m_customIni = customIniPath;
}

bool TfrmKalvorCollectionGrid::MngGridLayouts(int mode)
{
    // Any other mode does nothing and reports success.
    if (mode != 0 && mode != 1 && mode != 2)
        return true;
    // The cursor is restored after the try block, so a failure still gives it back.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = true;
    try {
        const TGridLayoutStore store(m_defaultIni, m_customIni);
        // Mode 1 writes the designed layouts as the defaults and then gives each view the user's
        // stored layout, or the designed one when there is no user file.
        if (mode == 1) {
            QList<QPair<QString, GridLayout>> designed;
            for (int i = 0; i < GridViewCount; ++i) {
                const GridView view = static_cast<GridView>(i);
                designed.append({GridViewName(view), DesignedGridLayout(view)});
            }
            // Without a default file the result is false, yet the views below still get their
            // layouts.
            ok = !m_defaultIni.isEmpty() && store.storeDesigned(designed);
            for (int i = 0; i < GridViewCount; ++i) {
                const GridView view = static_cast<GridView>(i);
                applyLayout(view, m_customIni.isEmpty() ? DesignedGridLayout(view)
                                                        : store.restoreUser(GridViewName(view), DesignedGridLayout(view)));
            }
        } else if (mode == 0) {
            QList<QPair<QString, GridLayout>> layouts;
            for (int i = 0; i < GridViewCount; ++i) {
                const GridView view = static_cast<GridView>(i);
                layouts.append({GridViewName(view), layout(view)});
            }
            // Mode 0 stores every view's layout as the user's; it fails without a user file.
            ok = !m_customIni.isEmpty() && store.storeUser(layouts);
        } else {
            // Mode 2 resets only the active view to the stored default, or to the designed layout
            // without a default file.
            applyLayout(m_view, m_defaultIni.isEmpty() ? DesignedGridLayout(m_view)
                                                       : store.restoreDefault(GridViewName(m_view), DesignedGridLayout(m_view)));
        }
    } catch (const std::exception &) {
        // A layout that cannot be kept or read leaves the views as they are.
        ok = false;
    }
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

GridLayout TfrmKalvorCollectionGrid::layout(GridView view) const
{
    const size_t v = size_t(ViewIndex(view));
    auto *table = qobject_cast<QTableView *>(viewWidget(view));
    // Card views, and tables not laid out since the last reset, return the stored layout.
    if (!table || !m_tableLaidOut[v])
        return m_layouts[v];
    // The table's header holds what the user moved, resized and hid.
    struct Keyed
    {
        GridColumnLayout column;
        int key;
    };
    QVector<Keyed> keyed;
    const QHeaderView *header = table->horizontalHeader();
    for (const GridColumnLayout &c : m_layouts[v]) {
        // A field with no model column keeps its stored index times 1000; a shown column takes its
        // visual index times 1000 plus 1. So a missing field stored at 3 (3000) sorts just before
        // the column shown at visual place 3 (3001).
        Keyed k{c, c.index * 1000};
        const int column = m_model->columnOf(c.field);
        if (column >= 0 && column < m_model->columnCount()) {
            k.key = header->visualIndex(column) * 1000 + 1;
            if (!c.fixed) {
                // Fixed columns keep their stored visibility and width.
                k.column.visible = !table->isColumnHidden(column);
                // A column left at the default width keeps "no width of its own".
                const int width = table->columnWidth(column);
                // A width is taken only for a shown column. Stored 0 with width 100 stays 0;
                // stored 0 with 120 becomes 120; stored 150 with 100 becomes 100.
                if (k.column.visible && !(c.width == 0 && width == DefaultColumnWidth))
                    k.column.width = width;
            }
        }
        keyed.append(k);
    }
    // Stable, so fields with equal keys keep their stored order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    GridLayout out;
    for (int i = 0; i < keyed.size(); ++i) {
        GridColumnLayout c = keyed[i].column;
        c.index = i;
        out.append(c);
    }
    return out;
}

QVector<GridField> TfrmKalvorCollectionGrid::shownFields(GridView view) const
{
    const QVector<GridField> designed = fieldsOf(view);
    QVector<GridField> out;
    // Only shown columns, in layout order; a column with its own width replaces the designed one.
    for (const GridColumnLayout &column : OrderedLayout(layout(view))) {
        if (!column.visible)
            continue;
        for (GridField field : designed) {
            if (field.name == column.field) {
                if (column.width > 0)
                    field.width = column.width;
                out.append(field);
            }
        }
    }
    return out;
}

void TfrmKalvorCollectionGrid::captureTableLayouts()
{
    // Only tables hold user changes in their headers, and only while laid out.
    for (GridView view : {GridView::tvListDetails, GridView::tvListDetailsPicture}) {
        const size_t v = size_t(ViewIndex(view));
        if (m_tableLaidOut[v]) {
            m_layouts[v] = layout(view);
            // Until applyTableLayout runs again, layout() returns this stored copy instead of
            // reading a header whose columns are changing.
            m_tableLaidOut[v] = false;
        }
    }
}

void TfrmKalvorCollectionGrid::applyLayout(GridView view, const GridLayout &layout)
{
    const size_t v = size_t(ViewIndex(view));
    // The layout is put in order and renumbered 0 to n-1 before it is applied.
    m_layouts[v] = OrderedLayout(layout);
    for (int i = 0; i < m_layouts[v].size(); ++i)
        m_layouts[v][i].index = i;
    if (auto *table = qobject_cast<QTableView *>(viewWidget(view)))
        applyTableLayout(table, view);
    else
        applyCardLayout(static_cast<CardView *>(viewWidget(view)), view);
    // An open dialog follows a change to the view it shows.
    if (view == m_view)
        refreshCustomization();
}

void TfrmKalvorCollectionGrid::applyAllLayouts()
{
    // Called after a model reset, when every view has new columns to lay out.
    for (int i = 0; i < GridViewCount; ++i) {
        const GridView view = static_cast<GridView>(i);
        if (auto *table = qobject_cast<QTableView *>(viewWidget(view)))
            applyTableLayout(table, view);
        else
            applyCardLayout(static_cast<CardView *>(viewWidget(view)), view);
    }
}

void TfrmKalvorCollectionGrid::applyTableLayout(QTableView *table, GridView view)
{
    const size_t v = size_t(ViewIndex(view));
    const int columns = m_model->columnCount();
    // A model with no columns leaves the table unlaid, so layout() keeps returning the stored
    // copy.
    m_tableLaidOut[v] = false;
    if (columns == 0)
        return;
    QHeaderView *header = table->horizontalHeader();
    // Everything is hidden first, so a model column not in the layout stays hidden.
    for (int c = 0; c < columns; ++c)
        table->setColumnHidden(c, true);
    int position = 0;
    for (const GridColumnLayout &c : m_layouts[v]) {
        const int column = m_model->columnOf(c.field);
        if (column < 0)
            continue;
        // Each field of the layout is moved to the next visual place, so the visual order is the
        // layout order; fields the model lacks take no place.
        header->moveSection(header->visualIndex(column), position++);
        table->setColumnHidden(column, !c.visible);
        if (c.visible)
            table->setColumnWidth(column, c.width > 0 ? c.width : DefaultColumnWidth);
    }
    m_tableLaidOut[v] = true;
    // The picture columns' widths then come from the picture size, over any width in the layout.
    if (view == GridView::tvListDetailsPicture)
        applyPictureSize(view);
}

void TfrmKalvorCollectionGrid::applyCardLayout(CardView *card, GridView view)
{
    const size_t v = size_t(ViewIndex(view));
    const GridPictureSize size = PictureSizeOf(view, pictureSize(view));
    QHash<QString, GridField> fields;
    for (const GridField &f : fieldsOf(view))
        fields.insert(f.name, f);
    QVector<CardView::Row> rows;
    QVector<int> layer;
    // The title column is taken even when hidden; -1 when the view has no title field.
    int title = -1;
    for (const GridColumnLayout &c : m_layouts[v]) {
        const int column = m_model->columnOf(c.field);
        const auto it = fields.constFind(c.field);
        if (column < 0 || it == fields.cend())
            continue;
        const GridField &f = *it;
        if (f.kind == GridFieldKind::CardTitle) {
            title = column;
            continue;
        }
        // Hidden fields and "never" fields give no row.
        if (!c.visible || f.show == GridFieldShow::Never)
            continue;
        // Picture layer columns are collected apart from the rows and handed to the card together.
        if (f.kind == GridFieldKind::PictureLayer) {
            layer.append(column);
            continue;
        }
        CardView::Row row;
        row.column = column;
        row.caption = f.caption;
        row.showCaption = f.rowCaption;
        // A picture row spans the size's lines; a status row spans StatusRowLines and is painted
        // by paintCardStatus; other rows keep the default kind.
        if (f.kind == GridFieldKind::Picture) {
            row.kind = CardView::RowKind::Picture;
            row.lines = size.lines;
        } else if (f.kind == GridFieldKind::Status) {
            row.kind = CardView::RowKind::Custom;
            row.lines = StatusRowLines;
            row.showCaption = false; // the status row draws its own label
        }
        rows.append(row);
    }
    card->setCardWidth(size.cardWidth);
    card->setCaptionWidth(size.captionWidth);
    // The picture card's title spans two lines, centred; the details card's one line, left.
    if (view == GridView::tvListCardPicture)
        card->setTitle(title, 2, Qt::AlignHCenter);
    else
        card->setTitle(title, 1, Qt::AlignLeft);
    card->setPictureLayer(layer, size.pictureWidth, size.lines);
    card->setRows(rows);
}

void TfrmKalvorCollectionGrid::setColumnCustomizationVisible(bool on)
{
    // Closing only hides the dialog; it is built on first show and kept afterwards.
    if (!on) {
        if (m_customization)
            m_customization->hide();
        return;
    }
    if (!m_customization)
        m_customization = new GridCustomizationDialog(this);
    refreshCustomization();
    m_customization->show();
    m_customization->raise();
}

bool TfrmKalvorCollectionGrid::columnCustomizationVisible() const
{
    return m_customization && m_customization->isVisible();
}

void TfrmKalvorCollectionGrid::refreshCustomization()
{
    auto *dialog = static_cast<GridCustomizationDialog *>(m_customization.data());
    // Nothing to refresh while the dialog has never been opened.
    if (!dialog)
        return;
    QHash<QString, QString> captions;
    for (const GridField &f : fieldsOf(m_view))
        captions.insert(f.name, f.caption);
    const GridView view = m_view;
    // The view is captured by value, so the dialog's changes go to the view it was shown for. The
    // handler writes m_layouts itself: applyLayout would call back here and rebuild the list the
    // user is working in.
    dialog->setView(GridViewCaption(view), layout(view), captions, [this, view](const GridLayout &changed) {
        const size_t v = size_t(ViewIndex(view));
        m_layouts[v] = changed;
        if (auto *table = qobject_cast<QTableView *>(viewWidget(view)))
            applyTableLayout(table, view);
        else
            applyCardLayout(static_cast<CardView *>(viewWidget(view)), view);
    });
}

// -- Pictures -----------------------------------------------------------

void TfrmKalvorCollectionGrid::schedulePictures()
{
    // Detail shows no pictures, and without a source there is nothing to ask. Each call restarts
    // the timer.
    if (m_view != GridView::tvListDetails && m_model->pictureSource())
        m_pictureTimer->start();
}

bool TfrmKalvorCollectionGrid::activeViewShowsPictures() const
{
    // Without a front picture column no view shows pictures.
    const int front = m_model->frontPictureColumn();
    const int back = m_model->backPictureColumn();
    if (front < 0)
        return false;
    switch (m_view) {
    case GridView::tvListDetails:
        return false;
    case GridView::tvListDetailsPicture:
        // In the picture table either shown picture column is enough.
        return !m_tvListDetailsPicture->isColumnHidden(front) || !m_tvListDetailsPicture->isColumnHidden(back);
    case GridView::tvListCardDetails:
    case GridView::tvListCardPicture:
        break;
    }
    // A hidden picture row costs no reading.
    for (const GridColumnLayout &c : m_layouts[size_t(ViewIndex(m_view))]) {
        // Cards show pictures when the layout shows a front or back picture field.
        if (c.visible && (c.field == QLatin1String("IMAGE_FRONT_SMALL") || c.field == QLatin1String("IMAGE_BACK_SMALL")))
            return true;
    }
    return false;
}

void TfrmKalvorCollectionGrid::requestVisiblePictures()
{
    // Nothing is asked for during a load, on an empty list, or when no picture is shown.
    if (!m_eventsAttached || m_model->rowCount() == 0 || !activeViewShowsPictures())
        return;
    int first = -1;
    int last = -1;
    if (auto *table = qobject_cast<QTableView *>(activeViewWidget())) {
        first = table->rowAt(0);
        // The rows at the viewport's top and bottom pixels. When the rows end above the bottom,
        // rowAt gives -1 and the range runs to the last row.
        last = table->rowAt(table->viewport()->height() - 1);
        if (last < 0)
            last = m_model->rowCount() - 1;
    } else {
        const auto range = static_cast<CardView *>(activeViewWidget())->visibleRowRange();
        first = range.first;
        last = range.second;
    }
    // A first row of -1 means no row is on screen.
    if (first >= 0)
        m_model->requestPictures(first, last);
}

// -- Statuses -----------------------------------------------------------

void TfrmKalvorCollectionGrid::paintCardStatus(GridView view, QPainter *painter, const QRect &rowRect, const QModelIndex &index) const
{
    // Nothing is painted while a load has the events detached.
    if (!m_eventsAttached)
        return;
    const auto *card = static_cast<const CardView *>(viewWidget(view));
    const QString text = index.data(Qt::DisplayRole).toString();
    // Text in the cell is shown as it is; only an empty cell gets the status icons, drawn from the
    // status id.
    if (!text.isEmpty()) {
        painter->drawText(rowRect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    PaintStatusCell(painter, view, rowRect, card->captionWidth(), card->effectiveCardWidth(),
                    index.data(CollectionGridModel::StatusIdRole).toString());
}

TfrmKalvorCollectionGrid::StatusHit TfrmKalvorCollectionGrid::statusHitAt(GridView view, const QPoint &viewportPoint) const
{
    StatusHit hit;
    const QAbstractItemView *w = viewWidget(view);
    const QModelIndex index = w->indexAt(viewportPoint);
    // Found by the field, never by the caption: a custom field the user
    // renamed "Status" is an ordinary cell.
    if (!index.isValid() || m_model->fieldOf(index.column()) != QLatin1String("STATUS_NAME"))
        return hit;
    // The hit's row is set only on the status field; sysIndex stays 0 off an icon.
    hit.row = index.row();
    int captionWidth = 0;
    int cardWidth = 0;
    if (const auto *card = qobject_cast<const CardView *>(w)) {
        captionWidth = card->captionWidth();
        cardWidth = card->effectiveCardWidth();
    }
    const int zone = StatusHitZone(view, w->visualRect(index), captionWidth, cardWidth, viewportPoint);
    // Zone 0 is the first icon, so sysIndex counts from 1: zone 2 gives 3; no zone (-1) gives 0.
    hit.sysIndex = zone >= 0 ? zone + 1 : 0;
    return hit;
}

bool TfrmKalvorCollectionGrid::toggleStatus(int row, int sysIndex)
{
    CachedDataSet *ds = dataSet();
    // It needs an attachment, a row in range, a record id above zero and both status fields,
    // otherwise it returns false with nothing changed.
    if (!ds || !ds->attachment() || row < 0 || row >= ds->rowCount())
        return false;
    const int id = m_model->recordId(row);
    if (id <= 0)
        return false; // a row not written yet has no links
    const int statusIdField = ds->fieldIndex(QStringLiteral("STATUS_ID"));
    const int statusNameField = ds->fieldIndex(QStringLiteral("STATUS_NAME"));
    if (statusIdField < 0 || statusNameField < 0)
        return false;
    // The change is written to the file first; the row is touched only when it is done.
    const StatusToggleResult result = ToggleSystemStatus(*ds->attachment(), id, sysIndex);
    if (!result.done)
        return false;
    // The file holds the new links already: the row takes the values as
    // stored ones, so it has nothing to save because of them.
    const auto text = [](const QString &s) { return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); };
    ds->setStoredValue(row, statusIdField, text(result.codes.statusId));
    // A list sorted by the statuses may have moved the row.
    const int moved = ds->findRow(id);
    // The name is written to the row where the record now is; when it cannot be found, to the row
    // it was in.
    ds->setStoredValue(moved >= 0 ? moved : row, statusNameField, text(result.codes.statusName));
    emit statusesChanged();
    return true;
}

void TfrmKalvorCollectionGrid::statusClick(GridView view, const QPoint &viewportPoint)
{
    const StatusHit hit = statusHitAt(view, viewportPoint);
    if (hit.sysIndex <= 0)
        return;
    // The clicked row becomes current before the toggle.
    setCurrentRow(hit.row);
    // Nothing may leave an event handler: the failure is reported instead.
    QString failure;
    try {
        toggleStatus(hit.row, hit.sysIndex);
    } catch (const KalvorError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (failure.isEmpty())
        return;
    // A connected receiver reports the failure; only without one does the grid show its own
    // message box.
    if (isSignalConnected(QMetaMethod::fromSignal(&TfrmKalvorCollectionGrid::statusToggleFailed))) {
        emit statusToggleFailed(failure);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Error Message: ") + failure, QMessageBox::Ok, this);
    // Plain text, so markup in the error is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// -- Editing and export -------------------------------------------------

void TfrmKalvorCollectionGrid::setEditDelegate(QAbstractItemDelegate *editDelegate)
{
    // One edit delegate serves the four views, each through its own
    // delegate, so that an editor's commit reaches only the view it is in.
    for (CollectionGridDelegate *d : {m_detailsDelegate, m_detailsPictureDelegate, m_cardDetailsDelegate, m_cardPictureDelegate})
        d->setEditDelegate(editDelegate);
}

void TfrmKalvorCollectionGrid::setGridEditMode(bool on)
{
    const auto editTriggers = QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
    for (int i = 0; i < GridViewCount; ++i) {
        QAbstractItemView *w = viewWidget(static_cast<GridView>(i));
        // Only the active view takes edits while edit mode is on.
        const bool editing = on && static_cast<GridView>(i) == m_view;
        if (!editing) {
            // An open editor keeps what was typed: committed while the model
            // still takes edits, then closed. The view knows its editor by
            // the cell; the focus may sit in a box inside the editor.
            // An editor need not sit on the current cell (a card's row is
            // edited without becoming current): each child of the viewport
            // that the view owns as the editor of its cell is looked at.
            const auto children = w->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (QWidget *child : children) {
                const QModelIndex cell = w->indexAt(child->geometry().center());
                if (!cell.isValid() || w->indexWidget(cell) != child)
                    continue;
                // commitData and closeEditor are protected slots of the view, so they are called
                // through the meta-object by name.
                QMetaObject::invokeMethod(w, "commitData", Q_ARG(QWidget *, child));
                QMetaObject::invokeMethod(w, "closeEditor", Q_ARG(QWidget *, child),
                                          Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
            }
        }
        // With the triggers off the view opens no new editors.
        w->setEditTriggers(editing ? editTriggers : QAbstractItemView::NoEditTriggers);
    }
    m_gridEditMode = on;
    // The model refuses edits outside edit mode.
    m_model->setEditable(on);
}

void TfrmKalvorCollectionGrid::setExporting(bool on)
{
    // The model gets the active view for the export.
    m_model->setExportView(on, m_view);
}

// -- Mouse --------------------------------------------------------------

bool TfrmKalvorCollectionGrid::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *viewport = static_cast<QWidget *>(watched);
        const auto *me = static_cast<QMouseEvent *>(event);
        // The hand shows only when status editing is on, events are attached and the pointer is
        // over an icon.
        const bool hand = m_statusEdit && m_eventsAttached
                          && statusHitAt(viewOf(watched), me->position().toPoint()).sysIndex > 0;
        // The cursor is unset only when the viewport has one set, so an ordinary move leaves the
        // cursor alone.
        if (hand)
            viewport->setCursor(Qt::PointingHandCursor);
        else if (viewport->testAttribute(Qt::WA_SetCursor))
            viewport->unsetCursor();
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *me = static_cast<QMouseEvent *>(event);
        // Shift and Ctrl clicks are left to the view, which extends or toggles the selection.
        if (!m_statusEdit || !m_eventsAttached || me->button() != Qt::LeftButton
            || (me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            break;
        const GridView view = viewOf(watched);
        if (statusHitAt(view, me->position().toPoint()).sysIndex <= 0)
            break;
        viewWidget(view)->setFocus(Qt::MouseFocusReason);
        statusClick(view, me->position().toPoint());
        return true; // the click is the icon's, not the start of a selection
    }
    case QEvent::MouseButtonDblClick: {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton || (me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            break;
        const GridView view = viewOf(watched);
        const QAbstractItemView *w = viewWidget(view);
        const QPoint p = me->position().toPoint();
        // The row is -1 and the field empty off any row; the field is empty too when the point is
        // outside the cell's rectangle.
        const QModelIndex index = w->indexAt(p);
        QString field;
        // On a card outside any of its rows the double-click is on the
        // record, not on a field.
        if (index.isValid() && w->visualRect(index).contains(p))
            field = m_model->fieldOf(index.column());
        emit doubleClicked(index.isValid() ? index.row() : -1, field);
        // Outside edit mode the view never sees the double-click; in edit mode it goes on to the
        // view, which may open an editor.
        if (!m_gridEditMode)
            return true;
        break;
    }
    case QEvent::Resize:
        // A taller or wider viewport shows other rows, whose pictures are asked for.
        schedulePictures();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmKalvorCollectionGrid::setSortMarks(std::function<SortMark(const QString &field)> markOf)
{
    m_sortMarkOf = std::move(markOf);
    // Sorted columns are shaded in both tables, whatever their mark.
    const auto shaded = [this](const QString &field) { return m_sortMarkOf && m_sortMarkOf(field) != SortMark::None; };
    m_detailsDelegate->setShaded(shaded);
    m_detailsPictureDelegate->setShaded(shaded);
    // Both headers repaint their marks and both tables their shading.
    for (QTableView *table : {m_tvListDetails, m_tvListDetailsPicture}) {
        table->horizontalHeader()->viewport()->update();
        table->viewport()->update();
    }
}

QVector<std::pair<QString, QString>> TfrmKalvorCollectionGrid::customizableColumns(GridView view) const
{
    // The caption and name of each field the customization offers, fixed ones left out, in the
    // order of the view's layout.
    const QVector<GridField> designed = fieldsOf(view);
    QVector<std::pair<QString, QString>> out;
    for (const GridColumnLayout &column : OrderedLayout(layout(view))) {
        if (column.fixed)
            continue;
        for (const GridField &field : designed) {
            if (field.name == column.field)
                out.append({field.caption, field.name});
        }
    }
    return out;
}
