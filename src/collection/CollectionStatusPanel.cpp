/*
 * Shows the file's status groups and statuses as a two-level tree, with check boxes on statuses
 * only, and turns user ticks and context-menu choices into signals. showTicks reads everything
 * through StatusTreeEditor before rebuilding the tree. It sets m_filling so that its own
 * check-state changes are not reported. User ticks queue in m_dueTicks, and a 1 ms single-shot
 * timer emits them in order once control is back in the event loop.
 */
#include "collection/CollectionStatusPanel.h"

#include "lists/KalvorStatus.h"
#include "platform/KalvorError.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <utility>

namespace {

// Item data role holding the ID of a group or a status; both tree levels use it.
constexpr int IdRole = Qt::UserRole + 1;

} // namespace

CollectionStatusPanel::CollectionStatusPanel(QWidget *parent)
    : QWidget(parent)
    , tvStatus(new QTreeWidget(this))
    , btnCustomize(new QPushButton(QStringLiteral("Customize..."), this))
    , tmrTick(new QTimer(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    tvStatus->setObjectName(QStringLiteral("tvStatus"));
    tvStatus->setHeaderHidden(true);
    tvStatus->setColumnCount(1);
    tvStatus->setRootIsDecorated(true);
    tvStatus->setSelectionMode(QAbstractItemView::SingleSelection);
    tvStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvStatus->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tvStatus, 1);
    auto *buttons = new QHBoxLayout;
    btnCustomize->setObjectName(QStringLiteral("btnStatusCustomize"));
    buttons->addStretch(1);
    buttons->addWidget(btnCustomize);
    layout->addLayout(buttons);

    tmrTick->setSingleShot(true);
    tmrTick->setInterval(1);
    // The queue is swapped out before emitting. Ticks queued by tickChanged handlers therefore go
    // out in the next timer round instead of changing the list being walked.
    connect(tmrTick, &QTimer::timeout, this, [this] {
        const QList<QPair<int, bool>> due = std::exchange(m_dueTicks, {});
        for (const auto &tick : due)
            emit tickChanged(tick.first, tick.second);
    });
    connect(tvStatus, &QTreeWidget::itemChanged, this, &CollectionStatusPanel::onItemChanged);
    connect(tvStatus, &QTreeWidget::customContextMenuRequested, this, &CollectionStatusPanel::showMenu);
    connect(btnCustomize, &QPushButton::clicked, this, &CollectionStatusPanel::customizeRequested);
}

QStringList CollectionStatusPanel::actionNames()
{
    return {QStringLiteral("Add Status"), QStringLiteral("Insert Status"), QStringLiteral("Add Group"), QStringLiteral("Insert Group"),
            QStringLiteral("Edit"),       QStringLiteral("Delete")};
}

bool CollectionStatusPanel::showTicks(FbAttachment &db, const QSet<qint64> &linked, QString *error)
{
    // The current row's ID is kept across the rebuild and made current again if that row still
    // exists.
    const int keep = currentId();
    QVector<StatusTreeEditor::Node> groups;
    QHash<int, QVector<StatusTreeEditor::Node>> statuses;
    try {
        // The tree is rebuilt only from a complete read. On a read error the panel is cleared and
        // the reason is returned.
        StatusTreeEditor model(db);
        model.load();
        groups = model.groups();
        for (const StatusTreeEditor::Node &g : std::as_const(groups))
            statuses.insert(g.id, model.statusesOf(g.id));
    } catch (const KalvorError &e) {
        clear();
        if (error)
            *error = e.message();
        return false;
    }
    m_filling = true;
    tvStatus->clear();
    m_sysIndex.clear();
    for (const StatusTreeEditor::Node &g : std::as_const(groups)) {
        auto *group = new QTreeWidgetItem(tvStatus, {g.name});
        QFont f = group->font(0);
        f.setBold(true);
        group->setFont(0, f);
        group->setData(0, IdRole, g.id);
        // Groups get no check box and no SYS_INDEX entry; only statuses can be ticked.
        group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        for (const StatusTreeEditor::Node &s : statuses.value(g.id)) {
            auto *item = new QTreeWidgetItem(group, {s.name});
            item->setData(0, IdRole, s.id);
            item->setToolTip(0, s.name);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, linked.contains(s.id) ? Qt::Checked : Qt::Unchecked);
            m_sysIndex.insert(s.id, s.sysIndex);
        }
    }
    tvStatus->expandAll();
    if (QTreeWidgetItem *item = itemFor(keep))
        tvStatus->setCurrentItem(item);
    m_filling = false;
    return true;
}

void CollectionStatusPanel::clear()
{
    m_filling = true;
    tvStatus->clear();
    m_sysIndex.clear();
    // Pending ticks are dropped too, so nothing queued for the old tree is reported.
    m_dueTicks.clear();
    m_filling = false;
}

int CollectionStatusPanel::currentId() const
{
    const QTreeWidgetItem *item = tvStatus->currentItem();
    return item ? item->data(0, IdRole).toInt() : 0;
}

QTreeWidgetItem *CollectionStatusPanel::itemFor(int id) const
{
    // An ID of 0 means no row. Otherwise the result is the first item in tree order with that ID,
    // found by a linear walk.
    if (id == 0)
        return nullptr;
    for (QTreeWidgetItemIterator it(tvStatus); *it; ++it) {
        if ((*it)->data(0, IdRole).toInt() == id)
            return *it;
    }
    return nullptr;
}

void CollectionStatusPanel::onItemChanged(QTreeWidgetItem *item)
{
    // Groups (items with no parent) and changes made while filling are ignored. Each user change
    // restarts the timer, so ticks made in quick succession are emitted together, oldest first.
    if (m_filling || !item || !item->parent())
        return;
    m_dueTicks.append({item->data(0, IdRole).toInt(), item->checkState(0) == Qt::Checked});
    tmrTick->start();
}

void CollectionStatusPanel::showMenu(const QPoint &pos)
{
    // A right-click on a row makes it current, so currentId matches the clicked row. On empty
    // space the current row stays as it was, and its ID is still sent.
    QTreeWidgetItem *item = tvStatus->itemAt(pos);
    if (item)
        tvStatus->setCurrentItem(item);
    // The group level offers the group actions, the status level the status
    // actions; both edit and delete what they are on.
    const bool onStatus = item && item->parent();
    QStringList names;
    if (onStatus)
        names = {QStringLiteral("Add Status"), QStringLiteral("Insert Status"), QStringLiteral("Edit"), QStringLiteral("Delete")};
    else
        names = {QStringLiteral("Add Group"), QStringLiteral("Insert Group"), QStringLiteral("Edit"), QStringLiteral("Delete")};
    QMenu menu(this);
    for (const QString &name : std::as_const(names)) {
        QAction *a = menu.addAction(name);
        // With no row under the cursor, only the Add actions are enabled.
        a->setEnabled(item || name.startsWith(QLatin1String("Add")));
    }
    // The group-level menu also offers Add Status, which is always enabled.
    if (!onStatus)
        menu.addAction(QStringLiteral("Add Status"));
    QAction *chosen = menu.exec(tvStatus->viewport()->mapToGlobal(pos));
    if (chosen)
        emit actionRequested(chosen->text(), currentId());
}
