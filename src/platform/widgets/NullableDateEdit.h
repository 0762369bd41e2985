#pragma once

#include <QDateEdit>

// A date box that can also hold no date. Empty, it shows nothing; the
// calendar then opens on the current month. Delete empties it.
class NullableDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit NullableDateEdit(QWidget *parent = nullptr);

    // A null date when empty.
    QDate nullableDate() const;
    void setNullableDate(const QDate &date);
    bool isNull() const;
    void clearDate() { setNullableDate(QDate()); }

signals:
    void nullableDateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The date that stands for "no date"; it is never a date a user needs.
    static QDate emptyMarker();
};
