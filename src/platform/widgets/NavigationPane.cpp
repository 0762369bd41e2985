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
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("NavigationHeader"));
    layout->addWidget(m_header);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    m_buttonArea = new QVBoxLayout;
    m_buttonArea->setSpacing(0);
    layout->addLayout(m_buttonArea);
    m_buttons->setExclusive(true);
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
    const int index = int(m_containers.size());
    m_buttons->addButton(button, index);
    m_buttonArea->addWidget(button);
    m_containers.append(container);
    m_captions.append(caption);
    return index;
}

void NavigationPane::setCurrentGroup(int index)
{
    if (index < 0 || index >= m_containers.size())
        return;
    m_buttons->button(index)->setChecked(true);
    if (index == m_current)
        return;
    m_current = index;
    m_stack->setCurrentIndex(index);
    m_header->setText(m_captions[index]);
    emit currentGroupChanged(index);
}

QToolButton *NavigationPane::addItem(int group, const QString &caption, const QIcon &icon)
{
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
    connect(item, &QToolButton::clicked, this, [this, item] { emit itemClicked(item); });
    return item;
}

void NavigationPane::removeItem(QToolButton *item)
{
    delete item;
}
