/*
 * Makes a date box able to hold no date: its minimum date is the empty value and shows as the
 * blank special text. nullableDate and setNullableDate turn that minimum into an invalid QDate and
 * back, and listeners get nullableDateChanged with an invalid date while the box is empty.
 */
#include "platform/widgets/NullableDateEdit.h"

#include <QCalendarWidget>
#include <QKeyEvent>

NullableDateEdit::NullableDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(emptyMarker());
    // The text shown at the minimum: a blank, so the box looks empty.
    setSpecialValueText(QStringLiteral(" "));
    setDate(emptyMarker());
    // Connected after the first setDate, so building the box emits nothing.
    connect(this, &QDateEdit::dateChanged, this, [this] { emit nullableDateChanged(nullableDate()); });
}

QDate NullableDateEdit::emptyMarker()
{
    return QDate(1752, 9, 14);
}

QDate NullableDateEdit::nullableDate() const
{
    return isNull() ? QDate() : date();
}

void NullableDateEdit::setNullableDate(const QDate &value)
{
    // An invalid date, or one at or before the marker, stores the marker and so empties the box.
    setDate(value.isValid() && value > emptyMarker() ? value : emptyMarker());
}

bool NullableDateEdit::isNull() const
{
    return date() <= emptyMarker();
}

void NullableDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        clearDate();
        event->accept();
        return;
    }
    // Typing into an empty box starts from today rather than from the marker.
    if (isNull() && !event->text().isEmpty() && event->text().at(0).isDigit())
        setDate(QDate::currentDate());
    QDateEdit::keyPressEvent(event);
}

void NullableDateEdit::mousePressEvent(QMouseEvent *event)
{
    QDateEdit::mousePressEvent(event);
    // Runs after the base handler; otherwise an empty box would open the calendar on the marker's
    // month.
    if (isNull() && calendarWidget()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
}
