#pragma once

#include <QIcon>
#include <QList>
#include <QToolButton>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The pane at the window's left: the active group's panel fills the top, the
// group buttons sit at the bottom. Pages put their own panel into their
// group; minimised windows appear as items of the active group.
class NavigationPane : public QWidget
{
    Q_OBJECT
public:
    explicit NavigationPane(QWidget *parent = nullptr);

    int addGroup(const QString &caption, const QIcon &icon);
    int groupCount() const { return int(m_containers.size()); }
    int currentGroup() const { return m_current; }
    void setCurrentGroup(int index);
    // The container a page's panel is placed into.
    QWidget *groupContainer(int index) const { return m_containers.value(index); }
    // An item standing for a minimised window; clicking it emits itemClicked.
    QToolButton *addItem(int group, const QString &caption, const QIcon &icon);
    void removeItem(QToolButton *item);

    // Collapsed, only a narrow strip with the group icons and a button that
    // expands the pane again is left; the pages' pins toggle this.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }

signals:
    void collapsedChanged(bool collapsed);
    void currentGroupChanged(int index);
    void itemClicked(QToolButton *item);

private:
    QLabel *m_header;
    QToolButton *m_expand;
    bool m_collapsed = false;
    int m_expandedMinimumWidth = 0;
    QStackedWidget *m_stack;
    QVBoxLayout *m_buttonArea;
    QButtonGroup *m_buttons;
    QList<QWidget *> m_containers;
    QList<QString> m_captions;
    int m_current = -1;
};

// The pin of a page's navigation panel: collapses or expands the pane and
// shows which it will do. The page hands it the pane once it has one.
class NavigationPanePin : public QToolButton
{
public:
    explicit NavigationPanePin(QWidget *parent = nullptr);
    void setPane(NavigationPane *pane);

private:
    void refresh();
    NavigationPane *m_pane = nullptr;
    QMetaObject::Connection m_follow;
};
