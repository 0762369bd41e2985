/*
 * Keeps the quick filters beside the Collection list: a status tree with its statuses under group
 * rows, and a view-by list for the chosen view. Each list has an all row, an undefined row and
 * value rows, and each row stores its kind, key, count and bare name in item data roles. The
 * constructor shows only the fixed rows. FillInBackground reads both lists on a worker thread over
 * an attachment of its own, and RefillViewByInBackground re-reads the view-by list narrowed by the
 * ticked statuses. Ticks pass through ticksAfterChange, and a one-second single-shot timer then
 * emits filterChanged. Every rebuild bumps m_generation, and view-by reads compare m_refillRequest
 * and the connection generation, so a late read never overwrites newer lists.
 */
#include "collection/FormKalvorCollectionFilters.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include "collection/CollectionQuickFilters.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/firebird/FbAttachment.h"

#include <QComboBox>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data: what kind of row, its key, its count and its bare name.
constexpr int KindRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int CountRole = Qt::UserRole + 2;
constexpr int NameRole = Qt::UserRole + 3;

// A tick is kept in the list for a second so that several quick clicks end
// in one reload.
constexpr int TickDelayMs = 1000;

// Only rows that carry KindRole are passed in; statusItems keeps the untagged group rows out.
QuickFilterTick::Kind kindOf(const QVariant &v)
{
    return QuickFilterTick::Kind(v.toInt());
}

// The list-item form; setRowDataAt below is the tree form, which stores the same four roles in one
// column.
template<typename Item>
void setRowData(Item *item, QuickFilterTick::Kind kind, const QString &key, const QString &name, qint64 count)
{
    item->setData(KindRole, int(kind));
    item->setData(KeyRole, key);
    item->setData(CountRole, count);
    item->setData(NameRole, name);
}

template<typename Item>
void setRowDataAt(Item *item, int column, QuickFilterTick::Kind kind, const QString &key, const QString &name, qint64 count)
{
    item->setData(column, KindRole, int(kind));
    item->setData(column, KeyRole, key);
    item->setData(column, CountRole, count);
    item->setData(column, NameRole, name);
}

QLabel *sectionCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A row of either list as the tick rules and the WHERE builder see it.
struct ListRow
{
    QuickFilterTick::Kind kind = QuickFilterTick::Kind::Value;
    QString key;
    QString name;
    qint64 count = 0;
    bool ticked = false;
};

// Only Qt::Checked counts as ticked; tree rows carry their data in column 0 alone.
ListRow rowOf(const QTreeWidgetItem *item)
{
    return {kindOf(item->data(0, KindRole)), item->data(0, KeyRole).toString(), item->data(0, NameRole).toString(),
            item->data(0, CountRole).toLongLong(), item->checkState(0) == Qt::Checked};
}

ListRow rowOf(const QListWidgetItem *item)
{
    return {kindOf(item->data(KindRole)), item->data(KeyRole).toString(), item->data(NameRole).toString(),
            item->data(CountRole).toLongLong(), item->checkState() == Qt::Checked};
}

// The status rows of the tree, group rows left out, in the order shown.
QVector<QTreeWidgetItem *> statusItems(const QTreeWidget *tree)
{
    QVector<QTreeWidgetItem *> rows;
    // The tree has two levels: group rows at the top and status rows as their children. The System
    // group comes first, so its all row is index 0 and its undefined row is index 1.
    // onStatusItemChanged indexes this same vector.
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = tree->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c)
            rows.append(group->child(c));
    }
    return rows;
}

QVector<ListRow> rowsOf(const QTreeWidget *tree)
{
    QVector<ListRow> rows;
    for (const QTreeWidgetItem *item : statusItems(tree))
        rows.append(rowOf(item));
    return rows;
}

QVector<ListRow> rowsOf(const QListWidget *list)
{
    QVector<ListRow> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.append(rowOf(list->item(i)));
    return rows;
}

QList<QuickFilterTick> ticksOf(const QVector<ListRow> &rows)
{
    QList<QuickFilterTick> ticks;
    for (const ListRow &r : rows) {
        if (!r.ticked)
            continue;
        // A ticked all row outweighs any other tick and gives an empty list. Callers such as
        // readViewBy and onViewByChosen read an empty list as unfiltered.
        if (r.kind == QuickFilterTick::Kind::All)
            return {};
        ticks.append({r.kind, r.key, r.count});
    }
    return ticks;
}

// The names of the ticked rows, empty when the all row is ticked.
QStringList tickedNames(const QVector<ListRow> &rows)
{
    QStringList names;
    for (const ListRow &r : rows) {
        if (!r.ticked)
            continue;
        if (r.kind == QuickFilterTick::Kind::All)
            return {};
        // The undefined row gets a fixed name, so the tree's "undefined" and the list's
        // "(undefined)" show alike in the caption.
        names.append(r.kind == QuickFilterTick::Kind::Undefined ? QStringLiteral("undefined") : r.name);
    }
    return names;
}

// The ticked value keys and whether the undefined row is ticked, to tick them
// again after a rebuild.
struct RememberedTicks
{
    QSet<QString> keys;
    bool undefined = false;
    bool isEmpty() const { return keys.isEmpty() && !undefined; }
};

// Ticks are remembered by key, not by position, so they survive rebuilds where rows move or counts
// change. The all row is left out because each rebuild ticks it by default.
RememberedTicks rememberTicks(const QVector<ListRow> &rows)
{
    RememberedTicks t;
    for (const ListRow &r : rows) {
        if (r.ticked && r.kind == QuickFilterTick::Kind::Value)
            t.keys.insert(r.key);
        else if (r.ticked && r.kind == QuickFilterTick::Kind::Undefined)
            t.undefined = true;
    }
    return t;
}

// The ticks after the user changed row `changed`, by the rule of both lists.
QVector<bool> ticksAfterChange(const QVector<ListRow> &rows, int changed, bool *reload)
{
    QVector<bool> ticked;
    int allRow = -1;
    // allRow stays -1 if the rows have no all row; in both lists as built here it is 0.
    for (int i = 0; i < rows.size(); ++i) {
        ticked.append(rows[i].ticked);
        if (rows[i].kind == QuickFilterTick::Kind::All)
            allRow = i;
    }
    *reload = ApplyQuickFilterTick(ticked, allRow, changed);
    // ApplyQuickFilterTick rewrites the flags in place, and its result is handed back through
    // reload for the caller's timer.
    return ticked;
}

} // namespace

TfrmKalvorCollectionFilters::TfrmKalvorCollectionFilters(TDMKalvor &dataModule, QWidget *parent, bool withViewByList)
    : QWidget(parent)
    , m_dataModule(dataModule)
{
    // The object name lets the page and tests find the panel.
    setObjectName(QStringLiteral("CollectionQuickFilters"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(4);

    m_layout->addWidget(sectionCaption(QStringLiteral("Status"), this));
    tvStatus = new QTreeWidget(this);
    tvStatus->setObjectName(QStringLiteral("tvStatus"));
    tvStatus->setHeaderHidden(true);
    tvStatus->setColumnCount(1);
    tvStatus->setIndentation(12);
    tvStatus->setUniformRowHeights(true);
    tvStatus->setMinimumHeight(90);
    // The stretch factors 2 here and 3 for the view-by list share the spare height 2:3 while both
    // lists are shown.
    m_layout->addWidget(tvStatus, 2);

    QLabel *viewByCaption = sectionCaption(QStringLiteral("View by"), this);
    m_layout->addWidget(viewByCaption);
    cbViewBy = new QComboBox(this);
    cbViewBy->setObjectName(QStringLiteral("cbViewBy"));
    // The captions depend on the custom-field rename setting; SetViewByCaptions rebuilds them when
    // that setting changes.
    cbViewBy->addItems(ViewByCaptions(Settings().FRenameCustom3));
    // Showing as many entries as there are views lets the drop-down open without scrolling.
    cbViewBy->setMaxVisibleItems(ViewByCount);
    m_layout->addWidget(cbViewBy);
    lstViewBy = new QListWidget(this);
    lstViewBy->setObjectName(QStringLiteral("lstViewBy"));
    lstViewBy->setUniformItemSizes(true);
    lstViewBy->setTextElideMode(Qt::ElideMiddle);
    m_layout->addWidget(lstViewBy, 3);
    if (!withViewByList) {
        // Its rows stay at "(all)", so it never filters.
        for (QWidget *w : {static_cast<QWidget *>(viewByCaption), static_cast<QWidget *>(cbViewBy), static_cast<QWidget *>(lstViewBy)})
            w->hide();
        // With the list hidden, the tree is the only widget that stretches and takes all the spare
        // height.
        m_layout->setStretchFactor(tvStatus, 1);
    } else {
        m_layout->insertSpacing(m_layout->indexOf(viewByCaption), 4);
    }

    // Both timers restart on each tick, so the reload waits one second after the last click. For
    // example, clicks at 0 ms and 600 ms fire a single reload at 1600 ms.
    tmrViewByListStatus = new QTimer(this);
    tmrViewByListStatus->setSingleShot(true);
    tmrViewByListStatus->setInterval(TickDelayMs);
    tmrViewByList = new QTimer(this);
    tmrViewByList->setSingleShot(true);
    tmrViewByList->setInterval(TickDelayMs);

    connect(tvStatus, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { onStatusItemChanged(item); });
    connect(lstViewBy, &QListWidget::itemChanged, this, &TfrmKalvorCollectionFilters::onViewByItemChanged);
    connect(cbViewBy, &QComboBox::currentIndexChanged, this, &TfrmKalvorCollectionFilters::onViewByChosen);
    connect(tmrViewByListStatus, &QTimer::timeout, this, [this] {
        // The flag stays false when the ticks made within the window did not ask for a reload, so
        // the timeout does nothing.
        if (!m_statusReloadDue)
            return;
        m_statusReloadDue = false;
        // The counts of the view-by list follow the status tree.
        if (TicksFilter(viewByTicks())) {
            // Ticked values may be gone with the new counts: the list loads
            // once the ticks are known again.
            RefillViewByInBackground(true, [this](bool) {
                emit filterChanged(false);
                tvStatus->setFocus();
            });
            return;
        }
        // Nothing of the view-by list filters, so its new counts cannot
        // change what the list shows: the list loads at once and the counts
        // follow once it is shown.
        emit filterChanged(false);
        emit viewByCountsDue();
        tvStatus->setFocus();
    });
    connect(tmrViewByList, &QTimer::timeout, this, [this] {
        // The view-by timeout reports its change with true, whereas the status side passes false.
        if (!m_viewByReloadDue)
            return;
        m_viewByReloadDue = false;
        emit filterChanged(true);
        lstViewBy->setFocus();
    });

    // Only the all and undefined rows until the page fills the lists: a
    // large file must not hold up the window while it is being built.
    fillStatusTree(StatusTreeRows(), false);
    // Passing the current view records it in m_shownView, so onViewByChosen sees no change until
    // the user picks another view.
    fillViewBy(QVector<ViewByRow>(), viewBy(), false);
}

void TfrmKalvorCollectionFilters::setTopWidget(QWidget *widget)
{
    // Index 0 puts the widget above the Status caption.
    m_layout->insertWidget(0, widget);
}

TfrmKalvorCollectionFilters::~TfrmKalvorCollectionFilters()
{
    // The worker threads write into this object's members (m_filledStatus, m_readViewBy and the
    // failure flags), so they must end before the object goes.
    if (m_filler)
        m_filler->wait();
    if (m_viewByReader)
        m_viewByReader->wait();
}

// Reads on the page's own connection, on the calling thread. Without a connection, or when the
// query is refused, the tree keeps only its System rows.
StatusTreeRows TfrmKalvorCollectionFilters::readStatusTree()
{
    StatusTreeRows data;
    if (m_dataModule.isConnected()) {
        try {
            FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
            data = ReadStatusTreeRows(tr);
            tr.commit();
        } catch (const KalvorError &) {
            // A refused query leaves the statuses out; the all row still works.
            data = StatusTreeRows();
        }
    }
    return data;
}

// The counts are narrowed by the ticked statuses, so they follow the status tree.
QVector<ViewByRow> TfrmKalvorCollectionFilters::readViewBy(ViewBy view)
{
    QVector<ViewByRow> rows;
    if (m_dataModule.isConnected()) {
        try {
            FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
            const QList<QuickFilterTick> ticks = statusTicks();
            rows = ReadViewByRows(tr, view, ticks);
            tr.commit();
            // Only a Country count taken with no status ticked is stored, as storeCountryCount
            // requires.
            if (view == ViewBy::Country && ticks.isEmpty())
                storeCountryCount(int(rows.size()));
        } catch (const KalvorError &) {
            rows.clear(); // a refused query leaves the list with its own rows only
        }
    }
    return rows;
}

void TfrmKalvorCollectionFilters::storeCountryCount(int count)
{
    // The Home page shows how many countries the collection holds; the
    // Country view has just counted them. Only counts over every record are
    // stored: a count narrowed by ticked statuses is not the collection's.
    try {
        FbTransaction tr(m_dataModule.ADConnection1);
        // IS DISTINCT FROM skips the write when the stored count already matches, and a NULL
        // column still gets set. Only the row with ID 1 is touched.
        tr.execute(QStringLiteral("UPDATE BAN_STATISTICS SET COUNTRY_COUNT = ? WHERE ID = 1 AND "
                                  "COUNTRY_COUNT IS DISTINCT FROM ?"),
                   {count, count});
        tr.commit();
    } catch (const KalvorError &) {
        // Another writer holds the row; the next rebuild of the list tries again.
    }
}

void TfrmKalvorCollectionFilters::FillInBackground(const QString &databaseFile, const FbConnectOptions &options)
{
    // A call made while a fill runs is dropped, not queued.
    if (m_filler)
        return;
    // The view, list generation and connection generation are captured here so the finish handler
    // can tell whether the lists changed meanwhile.
    const ViewBy view = viewBy();
    const int generation = m_generation;
    const quint64 connection = m_dataModule.connectionGeneration();
    m_fillFailed = false;
    // The worker opens its own attachment and does not touch ADConnection1, which belongs to the
    // calling thread.
    m_filler.reset(QThread::create([this, databaseFile, options, view] {
        try {
            FbAttachment attachment;
            attachment.attach(databaseFile, options);
            {
                FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
                m_filledStatus = ReadStatusTreeRows(tr);
                m_filledViewBy = ReadViewByRows(tr, view, {}, AttachmentsTo(databaseFile, options));
                tr.commit();
            }
            attachment.detach();
        } catch (const KalvorError &) {
            m_fillFailed = true;
        }
    }));
    // The queued connection runs the handler on this object's thread, where the widgets may be
    // touched.
    connect(m_filler.get(), &QThread::finished, this, [this, view, generation, connection] {
        // finished is emitted while the thread is still ending; waiting lets the QThread object be
        // destroyed safely.
        m_filler->wait();
        m_filler.reset();
        // Told last, once the lists show what was read.
        const auto announce = qScopeGuard([this] { emit filled(); });
        // Lists rebuilt meanwhile (another file, a tick) are newer: keep them;
        // lists of a file since switched or restored are not shown at all.
        if (m_generation != generation || m_dataModule.connectionGeneration() != connection)
            return;
        // A failed read still rebuilds the tree, with its System rows only.
        fillStatusTree(m_fillFailed ? StatusTreeRows() : m_filledStatus, false);
        if (!m_fillFailed && view == ViewBy::Country && m_dataModule.isConnected())
            storeCountryCount(int(m_filledViewBy.size()));
        // When the user picked another view during the read, the rows belong to the wrong view, so
        // the current view is read again on this thread.
        if (viewBy() == view)
            fillViewBy(m_fillFailed ? QVector<ViewByRow>() : m_filledViewBy, view, false);
        else
            SetDataSetFilteredBy(false);
    }, Qt::QueuedConnection);
    m_filler->start();
}

void TfrmKalvorCollectionFilters::RefillViewByInBackground(bool keepChecks, std::function<void(bool)> then)
{
    // Without a connection the call falls back to the synchronous path, which yields the fixed
    // rows only, and calls then straight away.
    if (!m_dataModule.isConnected()) {
        const bool found = SetDataSetFilteredBy(keepChecks);
        if (then)
            then(found);
        return;
    }
    // Every call raises the counter, including those that only queue. A finished read is current
    // only if no call came after it started.
    ++m_refillRequest;
    if (m_viewByReader) {
        // Only the latest request matters; it starts when the running read ends.
        m_pendingRefill = ViewByRefill{keepChecks, std::move(then)};
        return;
    }
    const ViewBy view = viewBy();
    const int request = m_refillRequest;
    const QString file = m_dataModule.currentFile();
    const quint64 generation = m_dataModule.connectionGeneration();
    const FbConnectOptions options = m_dataModule.connectOptions();
    // The ticks are read here on the GUI thread, because the worker must not read the tree.
    const QList<QuickFilterTick> ticks = statusTicks();
    m_readFailed = false;
    m_readViewBy.clear();
    QElapsedTimer watch;
    watch.start();
    m_viewByReader.reset(QThread::create([this, file, options, view, ticks] {
        try {
            FbAttachment attachment;
            attachment.attach(file, options);
            FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
            m_readViewBy = ReadViewByRows(tr, view, ticks, AttachmentsTo(file, options));
            tr.commit();
        } catch (const KalvorError &) {
            m_readFailed = true; // a refused query leaves the list with its own rows only
        }
    }));
    // For example, read 1 starts, then the view changes and call 2 queues. When read 1 ends,
    // request 1 differs from m_refillRequest 2, so its rows are dropped and the pending call
    // starts a read of the new view.
    connect(m_viewByReader.get(), &QThread::finished, this,
            [this, view, request, keepChecks, then = std::move(then), generation, watch, unfiltered = ticks.isEmpty()] {
                m_viewByReader->wait();
                m_viewByReader.reset();
                const bool current = request == m_refillRequest && viewBy() == view && m_dataModule.connectionGeneration() == generation;
                // A stale read touches neither the list nor the stored country count.
                if (current) {
                    if (m_readFailed)
                        m_readViewBy.clear();
                    else if (view == ViewBy::Country && unfiltered)
                        storeCountryCount(int(m_readViewBy.size()));
                    const bool found = fillViewBy(m_readViewBy, view, keepChecks);
                    logViewByTime(watch.elapsed());
                    if (then)
                        then(found);
                } else if (!m_pendingRefill) {
                    // Overtaken by a change this read did not see (another
                    // view, another file): read again for what is shown now.
                    m_pendingRefill = ViewByRefill{keepChecks, then};
                }
                if (m_pendingRefill) {
                    ViewByRefill next = std::move(*m_pendingRefill);
                    m_pendingRefill.reset();
                    RefillViewByInBackground(next.keepChecks, std::move(next.then));
                }
            },
            Qt::QueuedConnection);
    m_viewByReader->start();
}

// The synchronous form of the status fill, on the calling thread.
bool TfrmKalvorCollectionFilters::SetViewByStatusGrid(bool keepChecks)
{
    return fillStatusTree(readStatusTree(), keepChecks);
}

bool TfrmKalvorCollectionFilters::fillStatusTree(const StatusTreeRows &data, bool keepChecks)
{
    // Bumping the generation makes a FillInBackground still running discard its status and view-by
    // rows when it ends.
    ++m_generation;
    // Ticks are taken before clear(), from the tree as it stands.
    const RememberedTicks remembered = keepChecks ? rememberTicks(rowsOf(tvStatus)) : RememberedTicks();

    // The blocker keeps each setCheckState during the build from reaching onStatusItemChanged and
    // starting the timer.
    const QSignalBlocker blocker(tvStatus);
    tvStatus->clear();
    const auto addRow = [](QTreeWidgetItem *parent, QuickFilterTick::Kind kind, const QString &key, const QString &name, qint64 count,
                           bool ticked) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, QuickFilterRowText(name, count));
        item->setToolTip(0, item->text(0));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        setRowDataAt(item, 0, kind, key, name, count);
        if (kind != QuickFilterTick::Kind::Value) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        return item;
    };
    const auto addGroup = [this](const QString &name) {
        auto *group = new QTreeWidgetItem(tvStatus);
        group->setText(0, name);
        // Group rows are not user-checkable, so they cannot be ticked and stay outside
        // statusItems.
        group->setFlags(Qt::ItemIsEnabled);
        return group;
    };

    QTreeWidgetItem *system = addGroup(QStringLiteral("System"));
    addRow(system, QuickFilterTick::Kind::All, QString(), QStringLiteral("all"), 0, true);
    QTreeWidgetItem *undefined = addRow(system, QuickFilterTick::Kind::Undefined, QString(), QStringLiteral("undefined"), 0, false);
    QHash<int, QTreeWidgetItem *> groups;
    for (const StatusTreeGroup &g : data.groups)
        groups.insert(g.id, addGroup(g.name));
    bool found = remembered.undefined;
    for (const StatusTreeRow &s : data.statuses) {
        // A status whose group id is not among the groups read goes under System.
        QTreeWidgetItem *parent = groups.value(s.groupId, system);
        const QString key = QString::number(s.id);
        const bool ticked = remembered.keys.contains(key);
        found = found || ticked;
        addRow(parent, QuickFilterTick::Kind::Value, key, s.name, s.recCount, ticked);
    }
    if (remembered.undefined)
        undefined->setCheckState(0, Qt::Checked);
    // The all row (first child of System) is unticked once any remembered tick came back.
    if (found)
        system->child(0)->setCheckState(0, Qt::Unchecked);
    tvStatus->expandAll();
    emit statusTreeRebuilt();
    // Returns false only when ticks were remembered and none came back. For example, a remembered
    // key "7" whose status has been deleted gives found false with a non-empty memory.
    return found || remembered.isEmpty();
}

// Reads and fills on the calling thread and logs the time taken; the result follows fillViewBy's
// rule.
bool TfrmKalvorCollectionFilters::SetDataSetFilteredBy(bool keepChecks)
{
    QElapsedTimer watch;
    watch.start();
    const ViewBy view = viewBy();
    const bool found = fillViewBy(readViewBy(view), view, keepChecks);
    logViewByTime(watch.elapsed());
    return found;
}

void TfrmKalvorCollectionFilters::logViewByTime(qint64 milliseconds) const
{
    // Timing is reported only when a debug log callback is set.
    if (m_debugLog)
        m_debugLog(QStringLiteral("SetDataSetFilteredBy: %1").arg(milliseconds));
}

bool TfrmKalvorCollectionFilters::fillViewBy(const QVector<ViewByRow> &rows, ViewBy view, bool keepChecks)
{
    ++m_generation;
    const RememberedTicks remembered = keepChecks ? rememberTicks(rowsOf(lstViewBy)) : RememberedTicks();
    QString currentKey;
    int currentKind = -1;
    // The current row is remembered by kind and key so that the row under the cursor can be found
    // again among the new rows.
    if (keepChecks) {
        if (QListWidgetItem *current = lstViewBy->currentItem()) {
            currentKey = current->data(KeyRole).toString();
            currentKind = current->data(KindRole).toInt();
        }
    }


    const QSignalBlocker blocker(lstViewBy);
    lstViewBy->clear();
    const auto addRow = [this](QuickFilterTick::Kind kind, const QString &key, const QString &name, qint64 count, bool ticked) {
        auto *item = new QListWidgetItem(QuickFilterRowText(name, count), lstViewBy);
        item->setToolTip(item->text());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        setRowData(item, kind, key, name, count);
        if (kind != QuickFilterTick::Kind::Value) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        return item;
    };
    // The all and undefined rows sit at rows 0 and 1; unlike the tree, the undefined tick is set
    // as the row is made.
    QListWidgetItem *all = addRow(QuickFilterTick::Kind::All, QString(), QStringLiteral("(all)"), 0, true);
    addRow(QuickFilterTick::Kind::Undefined, QString(), QStringLiteral("(undefined)"), 0, remembered.undefined);
    bool found = remembered.undefined;
    // The list falls back to the all row when the former current row is gone or checks are not
    // kept.
    int currentRow = 0;
    if (currentKind == int(QuickFilterTick::Kind::Undefined))
        currentRow = 1;
    for (const ViewByRow &r : rows) {
        const bool ticked = remembered.keys.contains(r.id);
        found = found || ticked;
        QListWidgetItem *item = addRow(QuickFilterTick::Kind::Value, r.id, r.name, r.recCount, ticked);
        if (currentKind == int(QuickFilterTick::Kind::Value) && r.id == currentKey)
            currentRow = lstViewBy->row(item);
    }
    if (found)
        all->setCheckState(Qt::Unchecked);
    lstViewBy->setCurrentRow(currentRow);
    // onViewByChosen compares the combo against this value to ignore re-selecting the shown view.
    m_shownView = view;
    // Same rule as fillStatusTree: false only when remembered ticks all vanished.
    return found || remembered.isEmpty();
}

// Ticks only the all rows, with signals blocked so no timer starts. Stopping the timers and
// clearing the flags drops any reload still due from earlier clicks. No filterChanged is emitted
// here.
void TfrmKalvorCollectionFilters::ResetQuickFilter()
{
    {
        const QSignalBlocker blocker(tvStatus);
        for (QTreeWidgetItem *row : statusItems(tvStatus))
            row->setCheckState(0, kindOf(row->data(0, KindRole)) == QuickFilterTick::Kind::All ? Qt::Checked : Qt::Unchecked);
    }
    const QSignalBlocker blocker(lstViewBy);
    for (int i = 0; i < lstViewBy->count(); ++i) {
        QListWidgetItem *row = lstViewBy->item(i);
        row->setCheckState(kindOf(row->data(KindRole)) == QuickFilterTick::Kind::All ? Qt::Checked : Qt::Unchecked);
    }
    m_statusReloadDue = false;
    m_viewByReloadDue = false;
    tmrViewByListStatus->stop();
    tmrViewByList->stop();
}

QList<QuickFilterTick> TfrmKalvorCollectionFilters::statusTicks() const
{
    return ticksOf(rowsOf(tvStatus));
}

ViewBy TfrmKalvorCollectionFilters::viewBy() const
{
    const int index = cbViewBy->currentIndex();
    // An index outside the views, such as -1 while the combo is empty, is read as Country.
    return index >= 0 && index < ViewByCount ? ViewBy(index) : ViewBy::Country;
}

QList<QuickFilterTick> TfrmKalvorCollectionFilters::viewByTicks() const
{
    return ticksOf(rowsOf(lstViewBy));
}

void TfrmKalvorCollectionFilters::CopyTicksTo(CollectionFilterState &state) const
{
    state.statusTicks = statusTicks();
    state.viewBy = viewBy();
    state.viewByTicks = viewByTicks();
}

QString TfrmKalvorCollectionFilters::QuickFilterCaption() const
{
    // For example, two ticked statuses A and B and a ticked undefined row in the list give
    // "Status: A, B; " followed by the view's caption and ": undefined". Unfiltered lists add
    // nothing, so an empty string means no quick filter.
    QStringList parts;
    const QStringList statusNames = tickedNames(rowsOf(tvStatus));
    if (!statusNames.isEmpty())
        parts.append(QStringLiteral("Status: ") + statusNames.join(QStringLiteral(", ")));
    const QStringList viewNames = tickedNames(rowsOf(lstViewBy));
    if (!viewNames.isEmpty())
        parts.append(cbViewBy->currentText() + QStringLiteral(": ") + viewNames.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

void TfrmKalvorCollectionFilters::onStatusItemChanged(QTreeWidgetItem *item)
{
    const QVector<QTreeWidgetItem *> items = statusItems(tvStatus);
    const int changed = int(items.indexOf(item));
    // Changes to rows outside statusItems, such as group rows, are ignored.
    if (changed < 0)
        return;
    bool reload = false;
    // The rows are read after the user's click, so row `changed` already holds its new state.
    const QVector<bool> ticked = ticksAfterChange(rowsOf(tvStatus), changed, &reload);
    {
        // The rewritten ticks are set with signals blocked so that they do not re-enter this
        // handler.
        const QSignalBlocker blocker(tvStatus);
        for (int i = 0; i < items.size(); ++i)
            items[i]->setCheckState(0, ticked[i] ? Qt::Checked : Qt::Unchecked);
    }
    // The flag is OR'd so that a later click in the same window cannot cancel a reload an earlier
    // click asked for.
    m_statusReloadDue = m_statusReloadDue || reload;
    tmrViewByListStatus->start();
}

void TfrmKalvorCollectionFilters::onViewByItemChanged(QListWidgetItem *item)
{
    // List rows map one-to-one onto ticksAfterChange's indices, all row first.
    const int changed = lstViewBy->row(item);
    if (changed < 0)
        return;
    bool reload = false;
    const QVector<bool> ticked = ticksAfterChange(rowsOf(lstViewBy), changed, &reload);
    {
        const QSignalBlocker blocker(lstViewBy);
        for (int i = 0; i < lstViewBy->count(); ++i)
            lstViewBy->item(i)->setCheckState(ticked[i] ? Qt::Checked : Qt::Unchecked);
    }
    m_viewByReloadDue = m_viewByReloadDue || reload;
    tmrViewByList->start();
}

void TfrmKalvorCollectionFilters::SetViewByCaptions()
{
    // Blocked so that rebuilding the entries does not reach onViewByChosen; the former index is
    // set back once the new captions are in.
    const QSignalBlocker blocker(cbViewBy);
    const int index = cbViewBy->currentIndex();
    cbViewBy->clear();
    cbViewBy->addItems(ViewByCaptions(Settings().FRenameCustom3));
    cbViewBy->setCurrentIndex(index);
}

void TfrmKalvorCollectionFilters::onViewByChosen()
{
    if (viewBy() == m_shownView)
        return;
    // The list of the former view filtered only when its all row was off.
    const bool wasFiltering = !viewByTicks().isEmpty();
    // Ticks of the former view are gone, so any reload they scheduled is dropped.
    tmrViewByList->stop();
    m_viewByReloadDue = false;
    // The ticks are not kept because keys of one view mean nothing in another. A reload is asked
    // for only if the former list narrowed the records.
    RefillViewByInBackground(false, [this, wasFiltering](bool) {
        if (wasFiltering)
            emit filterChanged(false);
    });
}
