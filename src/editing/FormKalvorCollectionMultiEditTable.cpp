#include "editing/FormKalvorCollectionMultiEditTable.h"

#include "app/KalvorIcons.h"
#include "collection/CollectionGridEditors.h"
#include "collection/CollectionSave.h"
#include "collection/CollectionStatusPanel.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "db/DataModuleKalvor.h"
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
// visible ones start hidden.
struct TableColumn
{
    const char *field;
    const char *caption;
    bool shown;
};
const TableColumn tableColumns[] = {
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
    PrepareListDialog(this, QStringLiteral("Multi Edit"), window ? std::max(800, window->width() - 50) : 1100,
                      window ? std::max(500, window->height() - 50) : 700);

    m_model = new DataSetTableModel(&list, this);
    for (const TableColumn &c : tableColumns) {
        const QString field = QLatin1String(c.field);
        QString caption = QLatin1String(c.caption);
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
        dm, lists, [this](int column) { return m_list.field(column).name; }, tvMultiEdit));
    // Only the table's columns, in the table's order.
    QHeaderView *header = tvMultiEdit->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c)
        tvMultiEdit->setColumnHidden(c, true);
    int visual = 0;
    for (const TableColumn &c : tableColumns) {
        const int column = list.fieldIndex(QLatin1String(c.field));
        if (column < 0)
            continue;
        header->moveSection(header->visualIndex(column), visual++);
        tvMultiEdit->setColumnHidden(column, !c.shown);
    }
    header->setSectionsMovable(true);
    const QByteArray defaultLayout = header->saveState();

    m_details = new TfrmKalvorCollectionDetailsRight(this);
    m_details->setMinimumWidth(TfrmKalvorCollectionDetailsRight::PanelWidth);
    // What belongs to the page's own panel stays there.
    if (auto *editKeywords = m_details->findChild<QPushButton *>(QStringLiteral("btnEditKeywords")))
        editKeywords->hide();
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
    QAction *columns = make("acnColumnCustomization", "Column Customization", "view-detail");
    QAction *restore = make("acnRestoreDefaults", "Restore Defaults", "clear");
    RibbonGroup *view = tab->addGroup(QStringLiteral("View"));
    view->addLargeButton(showDetail);
    view->addSmallColumn({columns, restore});
    connect(save, &QAction::triggered, this, &TfrmKalvorCollectionMultiEditTable::SaveAndClose);
    connect(cancelChanges, &QAction::triggered, this, &TfrmKalvorCollectionMultiEditTable::CancelChanges);
    connect(cancelClose, &QAction::triggered, this, &TfrmKalvorCollectionMultiEditTable::reject);
    connect(showDetail, &QAction::toggled, m_details, &QWidget::setVisible);
    // The column chooser: every column of the table, ticked when shown.
    connect(columns, &QAction::triggered, this, [this] {
        QMenu menu(this);
        for (const TableColumn &c : tableColumns) {
            const int column = m_list.fieldIndex(QLatin1String(c.field));
            if (column < 0)
                continue;
            QAction *a = menu.addAction(m_model->headerData(column, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!tvMultiEdit->isColumnHidden(column));
            connect(a, &QAction::toggled, this, [this, column](bool on) { tvMultiEdit->setColumnHidden(column, !on); });
        }
        menu.exec(QCursor::pos());
    });
    connect(restore, &QAction::triggered, this, [this, defaultLayout] { tvMultiEdit->horizontalHeader()->restoreState(defaultLayout); });

    tmrCurrent = new QTimer(this);
    tmrCurrent->setSingleShot(true);
    tmrCurrent->setInterval(100);
    connect(tmrCurrent, &QTimer::timeout, this, &TfrmKalvorCollectionMultiEditTable::showCurrent);
    connect(tvMultiEdit->selectionModel(), &QItemSelectionModel::currentRowChanged, tmrCurrent, qOverload<>(&QTimer::start));
    connect(&m_list, &CachedDataSet::valueChanged, this, &TfrmKalvorCollectionMultiEditTable::onCellChanged);
    if (m_rows->rowCount() > 0) {
        const int first = m_list.fieldIndex(QStringLiteral("NAME"));
        tvMultiEdit->setCurrentIndex(m_rows->index(0, std::max(0, first)));
    }
    showCurrent();
}

TfrmKalvorCollectionMultiEditTable::~TfrmKalvorCollectionMultiEditTable()
{
    m_details->clear();
}

int TfrmKalvorCollectionMultiEditTable::columnOf(const QString &field) const
{
    return m_list.fieldIndex(field);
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
        if (name == QLatin1String(column) && valueList->isOpen() && AddListValueInMemory(*valueList, m_list.value(row, field).toString()))
            m_touchedLists.insert(valueList);
    }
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
    const QModelIndex current = m_rows->mapToSource(tvMultiEdit->currentIndex());
    const qint64 id = current.isValid() ? m_list.value(current.row(), QStringLiteral("ID")).toLongLong() : -1;
    if (id != m_details->recordId())
        m_details->showRecord(m_dm.ADConnection1, id);
}

void TfrmKalvorCollectionMultiEditTable::SaveAndClose()
{
    // An open editor hands over what was typed as it loses the focus.
    tvMultiEdit->setFocus();
    RowPostRules rules;
    rules.now = QDateTime::currentDateTime();
    // Typed in the table, a number without a usable digit run has no sort key.
    rules.catalogKey = RowPostRules::CatalogKey::Null;
    rules.countryName = [this](const QVariant &id) {
        m_lists.EnsureOpen(m_lists.tabCountry);
        const int row = m_lists.tabCountry.findRow(id);
        return row < 0 ? QString() : m_lists.tabCountry.value(row, QStringLiteral("NAME")).toString();
    };
    QSet<QString> columns;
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
        m_list.commitUpdates();
    }
    m_savedColumns = QStringList(columns.begin(), columns.end());
    dropChanges();
    accept();
}

void TfrmKalvorCollectionMultiEditTable::CancelChanges()
{
    if (!m_list.hasPendingChanges() || !ListConfirm(m_dm, this, QStringLiteral("Are you sure that you want to cancel all changes?")))
        return;
    m_list.cancelUpdates();
}

void TfrmKalvorCollectionMultiEditTable::reject()
{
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
