/*
 * Builds a left-side pane from a header label, an expand button shown only when collapsed, a
 * stacked widget with one container per group, and a column of exclusive, checkable group buttons
 * below. The index addGroup returns is both the button-group id and the stack index, so
 * m_containers, m_captions and the stack stay in step as groups are appended. Group button clicks
 * route through setCurrentGroup, which swaps page and header. Collapsing narrows the pane to a
 * 40-pixel strip of icon-only buttons and restores the earlier minimum width on expanding;
 * NavigationPanePin toggles a pane and follows collapsedChanged to show the matching arrow.
 */
#include "platform/widgets/NavigationPane.h"

#include <QButtonGroup>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

NavigationPane::NavigationPane(QWidget *parent)
    : QWidget(parent)
    , m_buttons(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("NavigationPane"));
    // Lets a stylesheet background rule, matched by the object name, paint on this plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("NavigationHeader"));
    layout->addWidget(m_header);
    m_expand = new QToolButton(this);
    m_expand->setObjectName(QStringLiteral("NavigationExpand"));
    m_expand->setArrowType(Qt::RightArrow);
    m_expand->setAutoRaise(true);
    m_expand->setToolTip(QStringLiteral("Expand the navigation pane"));
    m_expand->hide();
    layout->addWidget(m_expand, 0, Qt::AlignHCenter);
    connect(m_expand, &QToolButton::clicked, this, [this] { setCollapsed(false); });
    m_stack = new QStackedWidget(this);
    // Stretch 1 gives the stack all spare height, keeping the group buttons at the bottom.
    layout->addWidget(m_stack, 1);
    m_buttonArea = new QVBoxLayout;
    m_buttonArea->setSpacing(0);
    layout->addLayout(m_buttonArea);
    m_buttons->setExclusive(true);
    // idClicked delivers the id given to addButton, which is the group's index.
    connect(m_buttons, &QButtonGroup::idClicked, this, &NavigationPane::setCurrentGroup);
}

int NavigationPane::addGroup(const QString &caption, const QIcon &icon)
{
    auto *container = new QWidget(m_stack);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack->addWidget(container);

    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("NavigationGroupButton"));
    button->setText(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(34);
    // Taken before appending, so the first group gets 0, matching its position in the stack.
    const int index = int(m_containers.size());
    m_buttons->addButton(button, index);
    m_buttonArea->addWidget(button);
    m_containers.append(container);
    m_captions.append(caption);
    return index;
}

void NavigationPane::setCurrentGroup(int index)
{
    // An index out of range is ignored, e.g. -1 on a pane without groups.
    if (index < 0 || index >= m_containers.size())
        return;
    // Checked even when the group is already current, so a call from code re-syncs the exclusive
    // buttons.
    m_buttons->button(index)->setChecked(true);
    // Clicking the active group again emits nothing.
    if (index == m_current)
        return;
    m_current = index;
    m_stack->setCurrentIndex(index);
    m_header->setText(m_captions[index]);
    emit currentGroupChanged(index);
}

void NavigationPane::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    if (collapsed) {
        // Remembered so expanding restores it; the minimum drops to 0 so the 40-pixel maximum can
        // take effect.
        m_expandedMinimumWidth = minimumWidth();
        setMinimumWidth(0);
        setMaximumWidth(40);
    } else {
        setMaximumWidth(QWIDGETSIZE_MAX);
        setMinimumWidth(m_expandedMinimumWidth);
    }
    m_header->setVisible(!collapsed);
    m_stack->setVisible(!collapsed);
    m_expand->setVisible(collapsed);
    // The cast holds because addGroup adds only QToolButtons to the group.
    for (QAbstractButton *button : m_buttons->buttons())
        static_cast<QToolButton *>(button)->setToolButtonStyle(collapsed ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    emit collapsedChanged(collapsed);
}

QToolButton *NavigationPane::addItem(int group, const QString &caption, const QIcon &icon)
{
    // value() gives null for a bad group index, so the call returns nullptr.
    QWidget *container = m_containers.value(group);
    if (!container)
        return nullptr;
    auto *item = new QToolButton(container);
    item->setText(caption);
    item->setToolTip(caption);
    item->setIcon(icon);
    item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    item->setAutoRaise(true);
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    container->layout()->addWidget(item);
    // The item is captured so the signal names which one was clicked.
    connect(item, &QToolButton::clicked, this, [this, item] { emit itemClicked(item); });
    return item;
}

void NavigationPane::removeItem(QToolButton *item)
{
    delete item;
}

NavigationPanePin::NavigationPanePin(QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("imgPin"));
    setAutoRaise(true);
    // Clicks before a pane is set do nothing.
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_pane)
            m_pane->setCollapsed(!m_pane->isCollapsed());
    });
    refresh();
}

void NavigationPanePin::setPane(NavigationPane *pane)
{
    if (pane == m_pane)
        return;
    // Drops the link to the previous pane so its changes no longer refresh this pin.
    disconnect(m_follow);
    m_pane = pane;
    if (pane)
        m_follow = connect(pane, &NavigationPane::collapsedChanged, this, [this] { refresh(); });
    refresh();
}

void NavigationPanePin::refresh()
{
    const bool collapsed = m_pane && m_pane->isCollapsed();
    // The arrow shows what a click will do: right expands, left collapses; with no pane it shows
    // the left arrow.
    setArrowType(collapsed ? Qt::RightArrow : Qt::LeftArrow);
    setToolTip(collapsed ? QStringLiteral("Expand the navigation pane") : QStringLiteral("Collapse the navigation pane"));
}
