#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QStackedWidget;
class QToolButton;
class QButtonGroup;
class QLabel;

// A group of buttons on a ribbon tab with its caption underneath.
class RibbonGroup : public QFrame
{
    Q_OBJECT
public:
    explicit RibbonGroup(const QString &caption, QWidget *parent = nullptr);
    QString caption() const;
    // A tall button with a 32-pixel icon and its caption below.
    QToolButton *addLargeButton(QAction *action);
    // Up to three small buttons (16-pixel icons, caption beside) in a column.
    QList<QToolButton *> addSmallColumn(const QList<QAction *> &actions);
    // Any widget, e.g. a caption and a drop-down, in a column of its own.
    // A group holding one is never folded.
    void addWidget(QWidget *widget);

    // A folded group is one large button whose menu holds the group's
    // actions: what a ribbon does when the window is too narrow.
    // Folding a group of one button gains nothing.
    bool canCollapse() const { return !m_hasWidgets && m_actions.size() > 1; }
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }

private:
    QWidget *m_content;
    QHBoxLayout *m_buttons;
    QToolButton *m_collapsedButton = nullptr;
    QLabel *m_caption;
    QList<QAction *> m_actions;
    bool m_hasWidgets = false;
    bool m_collapsed = false;
};

// One page of the ribbon.
class RibbonTab : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonTab(const QString &caption, QWidget *parent = nullptr);
    QString caption() const { return m_caption; }
    RibbonGroup *addGroup(const QString &caption);
    QList<RibbonGroup *> groups() const { return m_groups; }
    // Folds groups from the right until the tab fits the width, and unfolds
    // them again when there is room.
    void fitToWidth(int width);

private:
    QString m_caption;
    QHBoxLayout *m_layout;
    QList<RibbonGroup *> m_groups;
};

// A light ribbon: a quick-access bar, the application button, tab captions
// and the active tab's groups of buttons.
class RibbonBar : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonBar(QWidget *parent = nullptr);

    // The caption may carry an "&" mnemonic, which serves as the key tip.
    RibbonTab *addTab(const QString &caption);
    void setTabVisible(RibbonTab *tab, bool visible);
    bool isTabVisible(RibbonTab *tab) const;
    void setCurrentTab(RibbonTab *tab);
    RibbonTab *currentTab() const;
    QList<RibbonTab *> tabs() const { return m_tabs; }

    void addQuickAccessAction(QAction *action);
    QToolButton *applicationButton() const { return m_applicationButton; }
    void setHelpAction(QAction *action);

signals:
    void currentTabChanged(RibbonTab *tab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitCurrentTab();

    QList<RibbonTab *> m_tabs;
    QList<QToolButton *> m_tabButtons;
    QButtonGroup *m_tabGroup;
    QHBoxLayout *m_tabRow;
    QHBoxLayout *m_quickAccess;
    QStackedWidget *m_pages;
    QToolButton *m_applicationButton;
    QToolButton *m_helpButton;
};
