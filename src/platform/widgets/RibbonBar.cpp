/*
 * Builds a ribbon from plain widgets. RibbonBar stacks a quick-access row, a row of checkable tab
 * buttons and a QStackedWidget of scrollable RibbonTab pages, and each RibbonTab lays its
 * RibbonGroup frames side by side. The tab buttons, m_tabs and the stacked pages share one index,
 * which is also each button's id in the exclusive button group. Whenever the stack resizes or
 * another tab becomes current, that tab folds groups from the right into single menu buttons until
 * it fits.
 */
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {
constexpr int GroupHeight = 88;

// Large buttons show their caption in two lines under the icon, broken at
// the space nearest the middle, as ribbons do.
QString twoLines(const QString &caption)
{
    // Ampersands are removed first, so mnemonic marks are not drawn and positions count the shown
    // text.
    const QString text = QString(caption).remove(QLatin1Char('&'));
    int best = -1;
    for (int i = 0; i < text.size(); ++i) {
        // The space closest to the middle wins, and a tie keeps the earlier one: in "Save Chart
        // As" (13 characters, middle 6) the spaces at 4 and 10 lie 2 and 4 away, giving "Save"
        // over "Chart As".
        if (text[i] == QLatin1Char(' ') && (best < 0 || qAbs(i - text.size() / 2) < qAbs(best - text.size() / 2)))
            best = i;
    }
    if (best < 0)
        return text;
    return text.left(best) + QLatin1Char('\n') + text.mid(best + 1);
}

// A tall ribbon button. Qt's tool button elides a caption that does not fit
// on one line, so this one draws its icon and two-line caption itself.
class RibbonLargeButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

    QSize sizeHint() const override
    {
        const QFontMetrics fm = fontMetrics();
        const QSize text = fm.size(0, twoLines(defaultAction() ? defaultAction()->text() : this->text()));
        // Width is the wider of icon and caption plus 8, at least 44; height stacks the icon, both
        // caption lines and 12 pixels of padding.
        const int width = qMax(iconSize().width(), text.width()) + 8;
        return QSize(qMax(width, 44), iconSize().height() + text.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Text and icon are cleared so the style draws only the button's frame and hover state,
        // not a one-line elided caption as well.
        option.text.clear();
        option.icon = QIcon();
        p.drawComplexControl(QStyle::CC_ToolButton, option);
        const QString caption = twoLines(defaultAction() ? defaultAction()->text() : text());
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatio(), mode);
        const int iconTop = 4;
        p.drawPixmap(QPoint((width() - iconSize().width()) / 2, iconTop), pixmap);
        const QRect textRect(2, iconTop + iconSize().height() + 2, width() - 4, height() - iconTop - iconSize().height() - 4);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, caption);
        // A small downward triangle near the bottom marks a button whose click opens its menu.
        if (popupMode() == QToolButton::InstantPopup && menu()) {
            const int y = height() - 5;
            const int x = width() / 2;
            p.setBrush(p.pen().color());
            const QPoint arrow[] = {{x - 3, y - 2}, {x + 3, y - 2}, {x, y + 1}};
            p.drawPolygon(arrow, 3);
        }
    }
};
}

RibbonGroup::RibbonGroup(const QString &caption, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("RibbonGroup"));
    setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 1);
    layout->setSpacing(0);
    // m_content holds the row of buttons; folding only hides it and shows the folded button in its
    // place.
    m_content = new QWidget(this);
    m_buttons = new QHBoxLayout(m_content);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(2);
    layout->addWidget(m_content, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("RibbonGroupCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_caption);
    // The same constant also sizes the pages in RibbonBar.
    setFixedHeight(GroupHeight);
}

QString RibbonGroup::caption() const
{
    return m_caption->text();
}

void RibbonGroup::setCollapsed(bool collapsed)
{
    // Nothing happens when the state already matches; folding is refused for a group canCollapse
    // rejects, while unfolding always goes ahead.
    if (collapsed == m_collapsed || (collapsed && !canCollapse()))
        return;
    m_collapsed = collapsed;
    // The folded button and its menu are built at the first fold from the actions held then, and
    // reused for later folds. canCollapse guarantees at least two actions, so first() has one. An
    // action with a submenu goes in as that submenu, titled with the action's text.
    if (collapsed && !m_collapsedButton) {
        auto *menu = new QMenu(this);
        for (QAction *a : std::as_const(m_actions)) {
            if (a->menu())
                menu->addMenu(a->menu())->setText(a->text());
            else
                menu->addAction(a);
        }
        auto *folded = new QAction(m_actions.first()->icon(), caption(), this);
        folded->setMenu(menu);
        m_collapsedButton = new RibbonLargeButton(this);
        m_collapsedButton->setDefaultAction(folded);
        m_collapsedButton->setPopupMode(QToolButton::InstantPopup);
        m_collapsedButton->setIconSize(QSize(32, 32));
        m_collapsedButton->setAutoRaise(true);
        m_collapsedButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Index 1 places the button between m_content and the caption label, with the same stretch
        // m_content has.
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_collapsedButton, 1);
    }
    m_content->setVisible(!collapsed);
    if (m_collapsedButton)
        m_collapsedButton->setVisible(collapsed);
}

QToolButton *RibbonGroup::addLargeButton(QAction *action)
{
    m_actions.append(action);
    auto *button = new RibbonLargeButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // InstantPopup makes a click open the menu at once rather than trigger the action.
    if (action->menu())
        button->setPopupMode(QToolButton::InstantPopup);
    m_buttons->addWidget(button);
    return button;
}

QList<QToolButton *> RibbonGroup::addSmallColumn(const QList<QAction *> &actions)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    QList<QToolButton *> buttons;
    m_actions.append(actions);
    for (QAction *action : actions) {
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (action->menu())
            button->setPopupMode(QToolButton::InstantPopup);
        column->addWidget(button);
        buttons.append(button);
    }
    // The stretch keeps the small buttons at the top of the column.
    column->addStretch();
    m_buttons->addLayout(column);
    return buttons;
}

void RibbonGroup::addWidget(QWidget *widget)
{
    // From now on canCollapse refuses this group.
    m_hasWidgets = true;
    widget->setParent(m_content);
    m_buttons->addWidget(widget);
}

void RibbonTab::fitToWidth(int width)
{
    // Every group is unfolded first so the measurement starts from the full layout. activate makes
    // sizeHint reflect each change at once instead of at the next layout pass.
    for (RibbonGroup *g : std::as_const(m_groups))
        g->setCollapsed(false);
    layout()->activate();
    // Groups fold from the last one leftwards, stopping once the tab's sizeHint fits. Groups that
    // cannot fold are passed over, and a tab still too wide after that is left to its scroll area.
    for (int i = int(m_groups.size()) - 1; i >= 0 && sizeHint().width() > width; --i) {
        if (m_groups[i]->canCollapse()) {
            m_groups[i]->setCollapsed(true);
            layout()->activate();
        }
    }
}

RibbonTab::RibbonTab(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(0);
    // The trailing stretch keeps the groups left-aligned; addGroup inserts each group and its
    // separator before it.
    m_layout->addStretch();
}

RibbonGroup *RibbonTab::addGroup(const QString &caption)
{
    auto *group = new RibbonGroup(caption, this);
    if (!m_groups.isEmpty()) {
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("RibbonSeparator"));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        m_layout->insertWidget(m_layout->count() - 1, line);
    }
    m_layout->insertWidget(m_layout->count() - 1, group);
    m_groups.append(group);
    return group;
}

RibbonBar::RibbonBar(QWidget *parent)
    : QWidget(parent)
    , m_tabGroup(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("RibbonBar"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_quickAccess = new QHBoxLayout;
    m_quickAccess->setContentsMargins(4, 2, 4, 0);
    m_quickAccess->setSpacing(1);
    m_quickAccess->addStretch();
    layout->addLayout(m_quickAccess);

    m_tabRow = new QHBoxLayout;
    m_tabRow->setContentsMargins(0, 2, 4, 0);
    m_tabRow->setSpacing(0);
    m_applicationButton = new QToolButton(this);
    m_applicationButton->setObjectName(QStringLiteral("RibbonApplicationButton"));
    m_applicationButton->setText(QStringLiteral("&Edit"));
    m_applicationButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_tabRow->addWidget(m_applicationButton);
    m_tabRow->addSpacing(6);
    // The stretch pushes the help button to the right end; addTab inserts tab buttons before it.
    m_tabRow->addStretch();
    m_helpButton = new QToolButton(this);
    m_helpButton->setAutoRaise(true);
    m_helpButton->setVisible(false);
    m_tabRow->addWidget(m_helpButton);
    layout->addLayout(m_tabRow);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("RibbonPages"));
    m_pages->setFixedHeight(GroupHeight + 18);
    layout->addWidget(m_pages);

    // The bar watches the stack's resizes to refit the current tab to the new width.
    m_pages->installEventFilter(this);
    m_tabGroup->setExclusive(true);
    // A click passes the button's id, which is its tab's index. value gives nullptr for an unknown
    // id, and setCurrentTab then does nothing.
    connect(m_tabGroup, &QButtonGroup::idClicked, this, [this](int id) { setCurrentTab(m_tabs.value(id)); });
}

RibbonTab *RibbonBar::addTab(const QString &caption)
{
    // A narrow window scrolls the groups sideways instead of growing.
    auto *scroll = new QScrollArea(m_pages);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The tab keeps its caption without the ampersand, while the button keeps it as a mnemonic.
    auto *tab = new RibbonTab(QString(caption).remove(QLatin1Char('&')), scroll);
    scroll->setWidget(tab);
    m_pages->addWidget(scroll);
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("RibbonTabButton"));
    button->setText(caption);
    button->setCheckable(true);
    button->setAutoRaise(true);
    // count() - 2 puts the button before the stretch and help button, after the application button
    // and the earlier tabs.
    m_tabRow->insertWidget(m_tabRow->count() - 2, button);
    // The id is the tab's index in m_tabs, the same index its scroll page has in m_pages.
    m_tabGroup->addButton(button, int(m_tabs.size()));
    m_tabs.append(tab);
    m_tabButtons.append(button);
    // The stack already showed this page as its first widget, so for the first tab only the button
    // is checked and no signal goes out.
    if (m_tabs.size() == 1)
        setCurrentTab(tab);
    return tab;
}

void RibbonBar::setTabVisible(RibbonTab *tab, bool visible)
{
    const int index = int(m_tabs.indexOf(tab));
    // Only the tab's button hides; the page stays in the stack and can still be made current.
    if (index >= 0)
        m_tabButtons[index]->setVisible(visible);
}

bool RibbonBar::isTabVisible(RibbonTab *tab) const
{
    const int index = int(m_tabs.indexOf(tab));
    // isHidden reads the explicit hide flag, so the answer holds even before the bar itself is
    // shown.
    return index >= 0 && !m_tabButtons[index]->isHidden();
}

void RibbonBar::setCurrentTab(RibbonTab *tab)
{
    const int index = int(m_tabs.indexOf(tab));
    if (index < 0)
        return;
    m_tabButtons[index]->setChecked(true);
    QWidget *page = m_pages->widget(index);
    // Fitting and the signal happen only on a real change of page; the button is checked either
    // way.
    if (m_pages->currentWidget() != page) {
        m_pages->setCurrentWidget(page);
        fitCurrentTab();
        emit currentTabChanged(tab);
    }
}

bool RibbonBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pages && event->type() == QEvent::Resize)
        fitCurrentTab();
    return QWidget::eventFilter(watched, event);
}

void RibbonBar::fitCurrentTab()
{
    if (RibbonTab *tab = currentTab())
        tab->fitToWidth(m_pages->width());
}

RibbonTab *RibbonBar::currentTab() const
{
    const int index = m_pages->currentIndex();
    return index >= 0 ? m_tabs.value(index) : nullptr;
}

void RibbonBar::addQuickAccessAction(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    // Inserted before the row's trailing stretch, so the buttons appear left to right in the order
    // added.
    m_quickAccess->insertWidget(m_quickAccess->count() - 1, button);
}

void RibbonBar::setHelpAction(QAction *action)
{
    m_helpButton->setDefaultAction(action);
    m_helpButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The help button stays hidden until an action is given.
    m_helpButton->setVisible(true);
}
