/*
 * Implements a combo box whose entries are checkable items in its own QStandardItemModel, each
 * holding the full text, a short text (ShortTextRole) and caller data (EntryDataRole). Tick
 * changes made through the model arrive at the dataChanged lambda, which refreshes the tooltip and
 * repaint and emits ticksChanged; clearTicks blocks the model and does the same once by hand. The
 * paint override swaps the current-item label for the joined short texts of ticked entries. An
 * event filter on the popup's view and viewport turns clicks and Space/Return/Enter into ticks,
 * and m_pressInList lets only a press-then-release inside the open list toggle.
 */
#include "platform/widgets/CheckComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

// Roles above Qt::UserRole, so they do not clash with the display, check or tooltip roles the view
// and delegate read.
constexpr int ShortTextRole = Qt::UserRole + 1;
constexpr int EntryDataRole = Qt::UserRole + 2;

} // namespace

CheckComboBox::CheckComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    // The menu-like delegate of some styles draws no tick boxes.
    view()->setItemDelegate(new QStyledItemDelegate(this));
    // The viewport filter sees mouse presses and releases, the view filter sees key presses;
    // eventFilter below handles both.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    // An empty roles list means any role may have changed, so it is treated as a tick change too;
    // setTicked and user clicks both reach ticksChanged through here.
    connect(m_model, &QStandardItemModel::dataChanged, this, [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
        if (roles.isEmpty() || roles.contains(Qt::CheckStateRole)) {
            updateText();
            emit ticksChanged();
        }
    });
}

void CheckComboBox::clearEntries()
{
    // Read before clearing, and clear() resets the model rather than emitting dataChanged, so the
    // text refresh and signal are done here by hand.
    const bool had = hasTicks();
    m_model->clear();
    updateText();
    if (had)
        emit ticksChanged();
}

void CheckComboBox::addEntry(const QString &text, const QVariant &data, const QString &shortText)
{
    auto *item = new QStandardItem(text);
    // Entries are enabled and checkable but not selectable or editable; ticks are toggled by the
    // event filter.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    // Without a short text the full text is shown, e.g. addEntry("Blue shirts", 3) shows "Blue
    // shirts" when ticked.
    item->setData(shortText.isEmpty() ? text : shortText, ShortTextRole);
    item->setData(data, EntryDataRole);
    item->setToolTip(PlainToolTip(text));
    m_model->appendRow(item);
}

int CheckComboBox::entryCount() const
{
    return m_model->rowCount();
}

QString CheckComboBox::entryText(int index) const
{
    // item() gives null for an index out of range, so a bad index yields an empty string.
    const QStandardItem *item = m_model->item(index);
    return item ? item->text() : QString();
}

QVariant CheckComboBox::entryData(int index) const
{
    const QStandardItem *item = m_model->item(index);
    return item ? item->data(EntryDataRole) : QVariant();
}

bool CheckComboBox::isTicked(int index) const
{
    const QStandardItem *item = m_model->item(index);
    return item && item->checkState() == Qt::Checked;
}

void CheckComboBox::setTicked(int index, bool ticked)
{
    // An index out of range is ignored; a state change goes through the model's dataChanged and
    // thus the constructor's lambda.
    if (QStandardItem *item = m_model->item(index))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QStringList CheckComboBox::tickedTexts() const
{
    QStringList out;
    for (int i = 0; i < entryCount(); ++i) {
        if (isTicked(i))
            out.append(entryText(i));
    }
    return out;
}

QVariantList CheckComboBox::tickedData() const
{
    QVariantList out;
    for (int i = 0; i < entryCount(); ++i) {
        if (isTicked(i))
            out.append(entryData(i));
    }
    return out;
}

bool CheckComboBox::hasTicks() const
{
    for (int i = 0; i < entryCount(); ++i) {
        if (isTicked(i))
            return true;
    }
    return false;
}

void CheckComboBox::clearTicks()
{
    // Blocking keeps the lambda from firing once per unticked entry; the view is not told either,
    // hence the viewport update and the single ticksChanged below.
    const QSignalBlocker blocker(m_model);
    bool changed = false;
    for (int i = 0; i < entryCount(); ++i) {
        if (isTicked(i)) {
            m_model->item(i)->setCheckState(Qt::Unchecked);
            changed = true;
        }
    }
    updateText();
    if (changed) {
        view()->viewport()->update();
        emit ticksChanged();
    }
}

QString CheckComboBox::checkedText() const
{
    QStringList parts;
    for (int i = 0; i < entryCount(); ++i) {
        if (isTicked(i))
            parts.append(m_model->item(i)->data(ShortTextRole).toString());
    }
    // E.g. ticked short texts "Red" and "Blue" give "Red, Blue"; nothing ticked gives an empty
    // string, which PlainToolTip passes through so the hint is cleared.
    return parts.join(QStringLiteral(", "));
}

QString CheckComboBox::PlainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // white-space:pre keeps the text on one line with its spaces intact; escaping shows
    // markup-like text literally in the rich-text tooltip.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void CheckComboBox::updateText()
{
    setToolTip(PlainToolTip(checkedText()));
    update();
}

void CheckComboBox::showPopup()
{
    // The press that opens the list is not inside it, so its release must not tick.
    m_pressInList = false;
    // Emitted before the base opens the list, so the entries exist when it shows.
    emit fillRequested();
    QComboBox::showPopup();
}

void CheckComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect textRect = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The frame and arrow come from the normal option; only the label is replaced by the ticked
    // texts, elided to the edit field's width, and the current item's icon is dropped.
    option.currentText = option.fontMetrics.elidedText(checkedText(), Qt::ElideRight, textRect.width());
    option.currentIcon = QIcon();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CheckComboBox::keyPressEvent(QKeyEvent *event)
{
    // Consumed here, so these keys never reach QComboBox's own handling.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        clearTicks();
        event->accept();
        return;
    }
    // The base may open the list or change the current item from the model, so the entries are
    // requested first.
    emit fillRequested();
    QComboBox::keyPressEvent(event);
}

bool CheckComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressInList = true;
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        const bool clicked = m_pressInList;
        m_pressInList = false;
        // A click ticks the entry and leaves the list open for more; the
        // release of the click that opened the list ticks nothing.
        if (index.isValid()) {
            if (clicked)
                setTicked(index.row(), !isTicked(index.row()));
            // Swallowed so the base does not treat the release as choosing an item; a release
            // outside any entry passes through.
            return true;
        }
    }
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Space toggles and keeps the list open; Return and Enter toggle the current entry and
        // then close it.
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndex index = view()->currentIndex();
            if (index.isValid())
                setTicked(index.row(), !isTicked(index.row()));
            if (key->key() == Qt::Key_Space)
                return true;
            QComboBox::hidePopup();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
