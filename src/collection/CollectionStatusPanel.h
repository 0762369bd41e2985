#pragma once

#include <QHash>
#include <QSet>
#include <QWidget>

class FbAttachment;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The status group of the Collection page's "Keywords / Status" tab: every
// group and status of the file, the current record's statuses ticked. A tick
// set or cleared by the user is reported a moment later (the page applies it
// to the current or the selected records); the pop-up menus ask for the
// maintenance actions, and "Customize..." for the statuses dialog.
class CollectionStatusPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionStatusPanel(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return tvStatus; }
    QPushButton *customizeButton() const { return btnCustomize; }

    // Reads the groups and statuses and ticks the linked ones. A failed read
    // leaves the tree empty and gives the reason.
    bool showTicks(FbAttachment &db, const QSet<qint64> &linked, QString *error = nullptr);
    void clear();

    // The ID of the current tree row (group or status), 0 for none.
    int currentId() const;
    QTreeWidgetItem *itemFor(int id) const;
    // SYS_INDEX of a status (0 for a user status or a group).
    int sysIndexOf(int statusId) const { return m_sysIndex.value(statusId); }

    // The names of the actions of the pop-up menus.
    static QStringList actionNames();

signals:
    void tickChanged(int statusId, bool set);
    void actionRequested(const QString &action, int currentId);
    void customizeRequested();

private:
    void onItemChanged(QTreeWidgetItem *item);
    void showMenu(const QPoint &pos);

    QTreeWidget *tvStatus;
    QPushButton *btnCustomize;
    QTimer *tmrTick;
    QHash<int, int> m_sysIndex;
    QList<QPair<int, bool>> m_dueTicks;
    bool m_filling = false;
};
