/*
 * Shows the chosen records of the Collection list in an editable table beside a details panel.
 * Edits go straight into the list's CachedDataSet as pending changes. MultiEditTableModel adds two
 * picture columns after the list's fields and fills them on demand from a CollectionPictureCache,
 * and ChosenRows narrows the rows to the given IDs. Column order, width and visibility start from
 * a designed layout overlaid with the user's saved one, which is written back when the window is
 * destroyed. Value lists of visible list columns are opened lazily, typed values are added to them
 * in memory, and those lists are closed again on save or cancel.
 */
#include "editing/FormKalvorCollectionMultiEditTable.h"

#include "app/KalvorIcons.h"
#include "collection/CollectionGridEditors.h"
#include "collection/CollectionPictureCache.h"
#include "collection/CollectionSave.h"
#include "collection/CollectionStatusPanel.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/GridLayouts.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/FormKalvorDlgPicture.h"
#include "editing/MultiRecordEditing.h"
#include "editing/RecordFieldInputs.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/ListDialogSupport.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QHBoxLayout>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// The table's columns in their order, with their captions; those after the
// visible ones start hidden. The two picture columns are the window's own,
// after the list's columns.
struct TableColumn
{
    // A list field name, or one of the two picture column names below.
    const char *field;
    const char *caption;
    // Whether the column is visible in the designed layout.
    bool shown;
};
// These names are not fields of the list. columnOf maps them to the model's two extra columns.
const char *const FrontPictureColumn = "IMAGE_FRONT_SMALL";
const char *const BackPictureColumn = "IMAGE_BACK_SMALL";
const TableColumn tableColumns[] = {
    {FrontPictureColumn, "Image (Front)", false},
    {BackPictureColumn, "Image (Back)", false},
    {"INDEX_AUTO_SHOW", "Auto Index", false},
    {"NAME", "Name", true},
    {"INDEX_CUSTOM", "Custom Index", false},
    {"COU_ID", "Country", true},
    {"SERIES", "Series", true},
    {"ISSUED_YEAR", "Year of Issue", true},
    {"DENOMINATION", "Denomination", true},
    {"CURRENCY", "Currency", true},
    {"MINTAGE", "Mintage", true},
    {"SIZE", "Size", true},
    {"WORLD_PAPER_MONEY_NUMBER", "World Paper Money No.", true},
    {"CATALOG_NUMBER", "Catalog No.", true},
    {"FIRST_ISSUED_YEAR", "First Year of Issue", true},
    {"FIRST_ISSUED_DATE", "First Date of Issue", false},
    {"LAST_ISSUED_YEAR", "Last Year of Issue", false},
    {"LAST_ISSUED_DATE", "Last Date of Issue", false},
    {"SHAPE", "Shape", false},
    {"GROUP_NAME", "Group", false},
    {"CUSTOM1", "Custom 1", false},
    {"CUSTOM2", "Custom 2", false},
    {"CUSTOM3", "Custom 3", false},
    {"RECORD_ADDED", "Record Added", false},
    {"RECORD_LAST_EDIT", "Record Last Edit", false},
    {"WEB_LINK1", "Web Link 1", false},
    {"WEB_LINK2", "Web Link 2", false},
    {"UNIQUE_NUMBER", "Unique Number", false},
};

// The name of the table's layout in the grid-layout files.
const QString LayoutName = QStringLiteral("tvMultiEdit");
// Rows and picture columns while the pictures are shown.
constexpr int PictureExtent = 80;

bool isPictureColumn(const QString &field)
{
    return field == QLatin1String(FrontPictureColumn) || field == QLatin1String(BackPictureColumn);
}

// Each column's index is its position in tableColumns. Width 0 makes applyLayout keep the table's
// own width, so only the picture columns get a designed width, 80.
GridLayout designedLayout()
{
    GridLayout layout;
    for (const TableColumn &c : tableColumns) {
        GridColumnLayout column;
        column.field = QLatin1String(c.field);
        column.visible = c.shown;
        column.width = isPictureColumn(column.field) ? PictureExtent : 0;
        column.index = int(layout.size());
        layout.append(column);
    }
    return layout;
}

} // namespace

// The list's rows with the record's two small pictures as two more columns,
// read off the UI thread by a picture cache while they are on screen.
class MultiEditTableModel : public DataSetTableModel
{
public:
    // Picture requests are batched. data() collects IDs in m_wanted and restarts a zero-delay
    // single-shot timer, so every cell missing a picture in one paint pass goes into a single
    // request when control returns to the event loop.
    MultiEditTableModel(CachedDataSet *list, CollectionPictureCache *pictures, QObject *parent)
        : DataSetTableModel(list, parent)
        , m_list(list)
        , m_pictures(pictures)
    {
        m_asked.setSingleShot(true);
        connect(&m_asked, &QTimer::timeout, this, [this] {
            m_pictures->request(QVector<int>(m_wanted.begin(), m_wanted.end()), false, pictureSize());
            m_wanted.clear();
        });
        // The whole span of both picture columns over every row is marked changed for the
        // decoration role, so each cell waiting for a picture asks again.
        connect(m_pictures, &CollectionPictureCache::picturesReady, this, [this] {
            const int rows = rowCount();
            if (rows > 0)
                emit dataChanged(index(0, frontColumn()), index(rows - 1, frontColumn() + 1), {Qt::DecorationRole});
        });
    }

    // The picture columns sit right after the list's fields. With 30 fields, the front picture is
    // column 30 and the back picture is column 31.
    int frontColumn() const { return DataSetTableModel::columnCount(); }
    // The picture is 76×76, leaving 2 pixels on each side inside an 80-pixel cell and row.
    static QSize pictureSize() { return QSize(PictureExtent - 4, PictureExtent - 4); }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : DataSetTableModel::columnCount() + 2;
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (index.column() < frontColumn())
            return DataSetTableModel::data(index, role);
        // Picture cells have only a decoration. The row check guards against indexes past the
        // list's current rows.
        if (role != Qt::DecorationRole || !index.isValid() || index.row() >= m_list->rowCount())
            return QVariant();
        const int id = m_list->value(index.row(), QStringLiteral("ID")).toInt();
        // When the picture is not cached, the ID is queued and the cell stays empty until
        // picturesReady repaints it. The const_cast exists because data() is const but queuing
        // changes the model's request state.
        if (!m_pictures->contains(id, false, pictureSize())) {
            auto *self = const_cast<MultiEditTableModel *>(this);
            self->m_wanted.insert(id);
            self->m_asked.start(0);
            return QVariant();
        }
        const QImage image = m_pictures->picture(id, index.column() == frontColumn(), false, pictureSize());
        return image.isNull() ? QVariant() : QVariant(image);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && section >= frontColumn()) {
            if (role != Qt::DisplayRole)
                return QVariant();
            return QLatin1String(section == frontColumn() ? "Image (Front)" : "Image (Back)");
        }
        return DataSetTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Picture cells can be selected but never edited.
        if (index.column() >= frontColumn())
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return DataSetTableModel::flags(index);
    }

private:
    CachedDataSet *m_list;
    CollectionPictureCache *m_pictures;
    QSet<int> m_wanted;
    QTimer m_asked;
};

namespace {

// The chosen records of the list, or all of them.
class ChosenRows : public QSortFilterProxyModel
{
public:
    ChosenRows(const CachedDataSet &list, const QList<int> &ids, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_list(list)
        , m_ids(ids.begin(), ids.end())
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        // An empty ID list accepts every row. The ID is read by source row, which matches because
        // the model's rows are the list's rows.
        return m_ids.isEmpty() || m_ids.contains(m_list.value(row, QStringLiteral("ID")).toInt());
    }

private:
    const CachedDataSet &m_list;
    QSet<int> m_ids;
};

} // namespace

TfrmKalvorCollectionMultiEditTable::TfrmKalvorCollectionMultiEditTable(TDMKalvor &dm, TDMKalvorList &lists, CachedDataSet &list,
                                                                       const QList<int> &ids, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_lists(lists)
    , m_list(list)
{
    setObjectName(QStringLiteral("frmKalvorCollectionMultiEditTable"));
    QWidget *window = parent ? parent->window() : nullptr;
    // The dialog takes the parent window's size minus 50 on each side, at least 800×500: a
    // 1400×900 window gives 1350×850. Without a parent it is 1100×700.
    PrepareListDialog(this, QStringLiteral("Multi Edit"), window ? std::max(800, window->width() - 50) : 1100,
                      window ? std::max(500, window->height() - 50) : 700);

    m_pictures = new CollectionPictureCache(this);
    m_pictures->setDatabase(dm.currentFile(), dm.connectOptions());
    m_model = new MultiEditTableModel(&list, m_pictures, this);
    for (const TableColumn &c : tableColumns) {
        const QString field = QLatin1String(c.field);
        if (isPictureColumn(field))
            continue;
        QString caption = QLatin1String(c.caption);
        // Only "CUSTOM1" to "CUSTOM3" take the caption set for that number, without its last
        // character.
        if (field.startsWith(QLatin1String("CUSTOM")) && field.size() == 7)
            caption = CustomFieldCaption(field.right(1).toInt()).chopped(1);
        m_model->setCaption(field, caption);
        // Rows are edited, never added or deleted; computed and stamped
        // columns stay read-only.
        m_model->setEditable(field, GridEditorRuleFor(field).kind != GridEditorKind::ReadOnly);
    }
    m_rows = new ChosenRows(list, ids, this);
    m_rows->setSourceModel(m_model);

    tvMultiEdit = new QTableView(this);
    tvMultiEdit->setObjectName(QStringLiteral("tvMultiEdit"));
    tvMultiEdit->setModel(m_rows);
    tvMultiEdit->setSelectionBehavior(QAbstractItemView::SelectItems);
    tvMultiEdit->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    tvMultiEdit->verticalHeader()->setDefaultSectionSize(tvMultiEdit->fontMetrics().height() + 8);
    tvMultiEdit->setItemDelegate(new CollectionGridEditDelegate(
        dm, lists, [this](int column) { return column < m_list.fieldCount() ? m_list.field(column).name : QString(); },
        tvMultiEdit));
    // Only the table's columns: the list's others stay hidden.
    QHeaderView *header = tvMultiEdit->horizontalHeader();
    // Every column starts hidden, pictures included. applyLayout then shows only the table's
    // columns the layout marks visible, so list fields not in tableColumns stay hidden.
    for (int c = 0; c < m_model->columnCount(); ++c)
        tvMultiEdit->setColumnHidden(c, true);
    header->setSectionsMovable(true);
    // The designed layout is the default of "Restore Defaults"; the user's
    // own is laid over it.
    const TGridLayoutStore store(Settings().FIniGridUserSettingsDefault, Settings().FIniGridUserSettings);
    // The designed layout is stored as the default first, so "Restore Defaults" has something to
    // return to before the user's own layout is read.
    store.storeDesigned({{LayoutName, designedLayout()}});
    applyLayout(store.restoreUser(LayoutName, designedLayout()));

    m_details = new TfrmKalvorCollectionDetailsRight(this);
    m_details->setMinimumWidth(TfrmKalvorCollectionDetailsRight::PanelWidth);
    // What belongs to the page's own panel stays there.
    if (auto *editKeywords = m_details->findChild<QPushButton *>(QStringLiteral("btnEditKeywords")))
        editKeywords->hide();
    // The status panel is shown but cannot be changed from this window.
    m_details->statusPanel()->setEnabled(false);
    // The table takes every pixel the details panel leaves.
    auto *split = new QWidget(this);
    auto *splitLayout = new QHBoxLayout(split);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->addWidget(tvMultiEdit, 1);
    splitLayout->addWidget(m_details, 0);

    RibbonTab *tab = SetupRibbonDialog(this, {split});
    const auto make = [this](const char *name, const char *caption, const char *icon) {
        auto *a = new QAction(KalvorIcon(QLatin1String(icon)), QLatin1String(caption), this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QAction *save = make("acnSaveAndClose", "Save and Close", "save");
    QAction *cancelChanges = make("acnCancelChanges", "Cancel Changes", "clear");
    QAction *cancelClose = make("acnCancelAndClose", "Cancel and Close", "clear-filter");
    RibbonGroup *actions = tab->addGroup(QStringLiteral("Action"));
    actions->addLargeButton(save);
    actions->addLargeButton(cancelChanges);
    actions->addLargeButton(cancelClose);
    QAction *showDetail = make("acnShowDetail", "Show Detail", "view-detail");
    showDetail->setCheckable(true);
    showDetail->setChecked(true);
    QAction *showImages = make("acnShowImages", "Show Images", "picture");
    showImages->setCheckable(true);
    // This reflects the picture columns as the restored layout left them.
    showImages->setChecked(picturesShown());
    QAction *columns = make("acnColumnCustomization", "Column Customization", "view-detail");
    QAction *restore = make("acnRestoreDefaults", "Restore Defaults", "clear");
    RibbonGroup *view = tab->addGroup(QStringLiteral("View"));
    view->addLargeButton(showDetail);
    view->addLargeButton(showImages);
    view->addSmallColumn({columns, restore});
    connect(save, &QAction::triggered, this, &TfrmKalvorCollectionMultiEditTable::SaveAndClose);
    connect(cancelChanges, &QAction::triggered, this, &TfrmKalvorCollectionMultiEditTable::CancelChanges);
    connect(cancelClose, &QAction::triggered, this, &TfrmKalvorCollectionMultiEditTable::reject);
    connect(showDetail, &QAction::toggled, m_details, &QWidget::setVisible);
    connect(showImages, &QAction::toggled, this, [this](bool on) {
        // Both picture columns are switched together. followPictureColumns then sets the row
        // height for the new state.
        tvMultiEdit->setColumnHidden(columnOf(QLatin1String(FrontPictureColumn)), !on);
        tvMultiEdit->setColumnHidden(columnOf(QLatin1String(BackPictureColumn)), !on);
        followPictureColumns();
    });
    // Both sides large, from the panel's pictures.
    connect(m_details, &TfrmKalvorCollectionDetailsRight::picturesClicked, this,
            [this](qint64 id) { TfrmKalvorDlgPictureDouble::OpenRecord(m_dm, id, m_details->nameYear(), this); });
    // The column chooser: every column of the table, ticked when shown.
    connect(columns, &QAction::triggered, this, [this] {
        // The menu is built afresh each time, so its ticks match the current visibility, and it
        // runs modally at the cursor. Fields the list lacks (columnOf < 0) get no entry.
        QMenu menu(this);
        for (const TableColumn &c : tableColumns) {
            const int column = columnOf(QLatin1String(c.field));
            if (column < 0)
                continue;
            QAction *a = menu.addAction(m_model->headerData(column, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!tvMultiEdit->isColumnHidden(column));
            connect(a, &QAction::toggled, this, [this, column](bool on) {
                tvMultiEdit->setColumnHidden(column, !on);
                followPictureColumns();
                // A column that has just been shown may need a value list that is not open yet. It
                // is opened without the busy box.
                openValueLists(false);
            });
        }
        menu.exec(QCursor::pos());
    });
    connect(restore, &QAction::triggered, this, [this] {
        const TGridLayoutStore store(Settings().FIniGridUserSettingsDefault, Settings().FIniGridUserSettings);
        // This goes back to the stored default layout. The user's saved layout is replaced only
        // when the destructor stores the current one.
        applyLayout(store.restoreDefault(LayoutName, designedLayout()));
        openValueLists(false);
    });
    // A moved column may bring a list column into view.
    connect(header, &QHeaderView::sectionMoved, this, [this] { openValueLists(false); });

    // This is a debounce. Each change of the current row restarts a 100 ms single shot, so
    // stepping quickly through rows loads the details panel only once the user pauses.
    tmrCurrent = new QTimer(this);
    tmrCurrent->setSingleShot(true);
    tmrCurrent->setInterval(100);
    connect(tmrCurrent, &QTimer::timeout, this, &TfrmKalvorCollectionMultiEditTable::showCurrent);
    // qOverload<> picks the argument-less QTimer::start, which keeps the 100 ms interval set
    // above.
    connect(tvMultiEdit->selectionModel(), &QItemSelectionModel::currentRowChanged, tmrCurrent, qOverload<>(&QTimer::start));
    // This is the list itself, so cell edits made through the table arrive here with list row and
    // field indexes.
    connect(&m_list, &CachedDataSet::valueChanged, this, &TfrmKalvorCollectionMultiEditTable::onCellChanged);
    if (m_rows->rowCount() > 0) {
        const int first = m_list.fieldIndex(QStringLiteral("NAME"));
        // The NAME cell of the first shown row becomes current. If the list has no NAME field,
        // fieldIndex's negative result is clamped to column 0.
        tvMultiEdit->setCurrentIndex(m_rows->index(0, std::max(0, first)));
    }
    // This is called directly so the panel is filled before the timer's first run.
    showCurrent();
    // The lists of the shown list columns are read once the window shows,
    // under a box that says so.
    QTimer::singleShot(1, this, [this] { openValueLists(true); });
}

TfrmKalvorCollectionMultiEditTable::~TfrmKalvorCollectionMultiEditTable()
{
    // The layout is saved however the window closes, whether by save, cancel or the window's close
    // button.
    const TGridLayoutStore store(Settings().FIniGridUserSettingsDefault, Settings().FIniGridUserSettings);
    store.storeUser({{LayoutName, currentLayout()}});
    m_details->clear();
}

int TfrmKalvorCollectionMultiEditTable::columnOf(const QString &field) const
{
    if (field == QLatin1String(FrontPictureColumn))
        return m_model->frontColumn();
    if (field == QLatin1String(BackPictureColumn))
        return m_model->frontColumn() + 1;
    // For other fields this is the list's field index. Callers treat a negative result as a field
    // the list lacks.
    return m_list.fieldIndex(field);
}

bool TfrmKalvorCollectionMultiEditTable::picturesShown() const
{
    // Either picture column being visible counts as pictures shown.
    return !tvMultiEdit->isColumnHidden(columnOf(QLatin1String(FrontPictureColumn))) ||
           !tvMultiEdit->isColumnHidden(columnOf(QLatin1String(BackPictureColumn)));
}

void TfrmKalvorCollectionMultiEditTable::followPictureColumns()
{
    const bool shown = picturesShown();
    const int textRow = tvMultiEdit->fontMetrics().height() + 8;
    // Rows are the text height plus 8, or at least 80 while a picture column shows. A 16-pixel
    // font gives 24-pixel rows normally and 80 with pictures.
    tvMultiEdit->verticalHeader()->setDefaultSectionSize(shown ? std::max(PictureExtent, textRow) : textRow);
    for (const char *field : {FrontPictureColumn, BackPictureColumn}) {
        const int column = columnOf(QLatin1String(field));
        if (!tvMultiEdit->isColumnHidden(column))
            tvMultiEdit->setColumnWidth(column, PictureExtent);
    }
    // setChecked emits toggled only when the state changes. When it does, the action's handler
    // sets both picture columns to the new state.
    if (QAction *showImages = action(QStringLiteral("acnShowImages")))
        showImages->setChecked(shown);
}

GridLayout TfrmKalvorCollectionMultiEditTable::currentLayout() const
{
    const QHeaderView *header = tvMultiEdit->horizontalHeader();
    GridLayout layout;
    for (const TableColumn &c : tableColumns) {
        const int column = columnOf(QLatin1String(c.field));
        if (column < 0)
            continue;
        GridColumnLayout l;
        l.field = QLatin1String(c.field);
        l.visible = !tvMultiEdit->isColumnHidden(column);
        // When the header reports a zero size, the view's column width is used instead.
        l.width = header->sectionSize(column) > 0 ? header->sectionSize(column) : tvMultiEdit->columnWidth(column);
        l.index = header->visualIndex(column);
        layout.append(l);
    }
    // After ordering, the indices are renumbered from 0, so gaps left by skipped columns close.
    layout = OrderedLayout(layout);
    for (int i = 0; i < layout.size(); ++i)
        layout[i].index = i;
    return layout;
}

void TfrmKalvorCollectionMultiEditTable::applyLayout(const GridLayout &layout)
{
    QHeaderView *header = tvMultiEdit->horizontalHeader();
    int visual = 0;
    for (const GridColumnLayout &l : OrderedLayout(layout)) {
        const int column = columnOf(l.field);
        if (column < 0)
            continue;
        // Each column in layout order is moved into the next visual slot, so earlier-placed
        // columns stay in front. Columns the layout does not name end up after them.
        header->moveSection(header->visualIndex(column), visual++);
        tvMultiEdit->setColumnHidden(column, !l.visible);
        // A width of 0 leaves the column's current width.
        if (l.width > 0)
            tvMultiEdit->setColumnWidth(column, l.width);
    }
    followPictureColumns();
}

CachedDataSet *TfrmKalvorCollectionMultiEditTable::valueListOf(const QString &field) const
{
    // These fields have a drop-down value list. Every other field gets nullptr.
    const std::pair<const char *, CachedDataSet *> valueLists[] = {
        {"SERIES", &m_lists.tabSeries}, {"DENOMINATION", &m_lists.tabDenomination}, {"CURRENCY", &m_lists.tabCurrency},
        {"SIZE", &m_lists.tabSize},     {"SHAPE", &m_lists.tabShape},               {"GROUP_NAME", &m_lists.tabGroup},
        {"CUSTOM3", &m_lists.tabCustom3}};
    for (const auto &[column, valueList] : valueLists) {
        if (field == QLatin1String(column))
            return valueList;
    }
    return nullptr;
}

void TfrmKalvorCollectionMultiEditTable::openValueLists(bool withBox)
{
    QList<CachedDataSet *> closed;
    for (const TableColumn &c : tableColumns) {
        const QString field = QLatin1String(c.field);
        CachedDataSet *valueList = valueListOf(field);
        // Only lists that are not yet open and belong to visible columns are collected, so hidden
        // columns cost no database reads.
        if (valueList && !valueList->isOpen() && !tvMultiEdit->isColumnHidden(columnOf(field)))
            closed.append(valueList);
    }
    // Nothing is read while the database is not connected. The lists stay closed and are tried
    // again on the next call.
    if (closed.isEmpty() || !m_dm.isConnected())
        return;
    // The busy box is shown only on the first opening after the window shows, and only when the
    // data module has a UI.
    DatabaseUi *ui = withBox ? m_dm.ui() : nullptr;
    if (ui)
        ui->busyBegin(QStringLiteral("Loading Lookup Data..."));
    for (CachedDataSet *valueList : std::as_const(closed))
        m_lists.EnsureOpen(*valueList);
    if (ui)
        ui->busyEnd();
}

QAction *TfrmKalvorCollectionMultiEditTable::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TfrmKalvorCollectionMultiEditTable::onCellChanged(int row, int field)
{
    const QString name = m_list.field(field).name;
    // A value typed into one row is offered in the others' lists at once.
    const std::pair<const char *, CachedDataSet *> valueLists[] = {
        {"DENOMINATION", &m_lists.tabDenomination}, {"CURRENCY", &m_lists.tabCurrency}, {"SIZE", &m_lists.tabSize},
        {"SHAPE", &m_lists.tabShape},               {"GROUP_NAME", &m_lists.tabGroup},  {"CUSTOM3", &m_lists.tabCustom3}};
    for (const auto &[column, valueList] : valueLists) {
        // A list is remembered only when AddListValueInMemory reports that it added the value, so
        // dropChanges closes just the lists holding values that were never saved.
        if (name == QLatin1String(column) && valueList->isOpen() && AddListValueInMemory(*valueList, m_list.value(row, field).toString()))
            m_touchedLists.insert(valueList);
    }
    // These flags only ever turn on. Once a column is edited, its flag stays set for the rest of
    // the window's life, even if the edit is cancelled.
    bCountry = bCountry || name == QLatin1String("COU_ID");
    bSeries = bSeries || name == QLatin1String("SERIES");
    bIssuedYear = bIssuedYear || name == QLatin1String("ISSUED_YEAR");
    bFirstIssuedYear = bFirstIssuedYear || name == QLatin1String("FIRST_ISSUED_YEAR");
    bDenomination = bDenomination || name == QLatin1String("DENOMINATION");
    bCurrency = bCurrency || name == QLatin1String("CURRENCY");
    bSize = bSize || name == QLatin1String("SIZE");
    bShape = bShape || name == QLatin1String("SHAPE");
    bGroupName = bGroupName || name == QLatin1String("GROUP_NAME");
    bCustom3 = bCustom3 || name == QLatin1String("CUSTOM3");
}

void TfrmKalvorCollectionMultiEditTable::showCurrent()
{
    // The proxy index is mapped to the list's row. Without a current index the ID is -1, and the
    // panel reloads only when the ID differs from the one shown.
    const QModelIndex current = m_rows->mapToSource(tvMultiEdit->currentIndex());
    const qint64 id = current.isValid() ? m_list.value(current.row(), QStringLiteral("ID")).toLongLong() : -1;
    if (id != m_details->recordId())
        m_details->showRecord(m_dm.ADConnection1, id);
}

void TfrmKalvorCollectionMultiEditTable::SaveAndClose()
{
    // An open editor hands over what was typed as it loses the focus.
    tvMultiEdit->setFocus();
    // The current time is given to the rules once, so every row prepared in this save gets the
    // same value.
    RowPostRules rules;
    rules.now = QDateTime::currentDateTime();
    // Typed in the table, a number without a usable digit run has no sort key.
    rules.catalogKey = RowPostRules::CatalogKey::Null;
    // The country list is opened on demand. An ID it does not hold gives an empty name.
    rules.countryName = [this](const QVariant &id) {
        m_lists.EnsureOpen(m_lists.tabCountry);
        const int row = m_lists.tabCountry.findRow(id);
        return row < 0 ? QString() : m_lists.tabCountry.value(row, QStringLiteral("NAME")).toString();
    };
    QSet<QString> columns;
    // Only rows passing the filter are prepared. The columns each row reports are gathered into
    // one set, so a column touched in several rows is counted once.
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const int row = m_rows->mapToSource(m_rows->index(r, 0)).row();
        for (const QString &c : PreparePostedRow(m_list, row, rules).columns)
            columns.insert(c);
    }
    if (m_list.hasPendingChanges()) {
        QStringList errors;
        if (!m_list.applyUpdates(&errors)) {
            // Nothing was written; every edit stays in the table for another
            // try or a cancel.
            ListApplyError(m_dm, this, objectName(), errors);
            return;
        }
        // Commit runs only after applyUpdates succeeds, so the list's pending state is cleared
        // only once the file holds the changes.
        m_list.commitUpdates();
    }
    // The columns come from a QSet, so their order is unspecified.
    m_savedColumns = QStringList(columns.begin(), columns.end());
    // The in-memory list values are dropped even after a successful save and are read again from
    // the file when next needed.
    dropChanges();
    accept();
}

void TfrmKalvorCollectionMultiEditTable::CancelChanges()
{
    // Without pending changes, or if the user declines, nothing happens. Lists touched by typing
    // stay open with their in-memory values.
    if (!m_list.hasPendingChanges() || !ListConfirm(m_dm, this, QStringLiteral("Are you sure that you want to cancel all changes?")))
        return;
    m_list.cancelUpdates();
}

void TfrmKalvorCollectionMultiEditTable::reject()
{
    // Every pending change is dropped without asking. Cancel and Close, the window's close button
    // and Escape all come here.
    m_list.cancelUpdates();
    dropChanges();
    QDialog::reject();
}

void TfrmKalvorCollectionMultiEditTable::dropChanges()
{
    // Values given to the lists in memory go: they are read again when next needed.
    for (CachedDataSet *valueList : std::as_const(m_touchedLists))
        valueList->close();
    m_touchedLists.clear();
}
