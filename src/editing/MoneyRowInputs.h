#pragma once

#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;
class TDMKalvor;
class TDMKalvorList;

// The inputs of a purchase or sale row, shared by the dialogs and the grids.

// A quantity: at most nine digits, shown with "," between groups of three.
QLineEdit *MoneyQuantityEdit(QWidget *parent);
// A money value with up to four decimals, "." before them.
QLineEdit *MoneyValueEdit(QWidget *parent);

// The people of the people list, (ID, name) sorted by name.
QList<QPair<int, QString>> PeopleNames(TDMKalvorList &lists);

// The person on the other side: a fixed list of the people's names, sorted,
// with an empty first entry for nobody; with a "…" button the people list can
// be opened to add or change people.
class MoneyPersonChooser : public QWidget
{
    Q_OBJECT
public:
    MoneyPersonChooser(TDMKalvor &dm, TDMKalvorList &lists, bool withPeopleButton, QWidget *parent = nullptr);

    // The person's ID, or QVariant() for nobody.
    QVariant personId() const;
    void setPersonId(const QVariant &id);
    // Reads the names again from the people list, keeping the choice.
    void fill();

    QComboBox *combo() const { return m_combo; }
    QToolButton *button() const { return m_button; }

signals:
    void personChanged();
    // The people list was open: names may have changed.
    void peopleListClosed();

private:
    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    QComboBox *m_combo;
    QToolButton *m_button = nullptr;
};
