#pragma once

#include <QHash>
#include <QStringList>
#include <QTabWidget>
#include <QVariant>

#include <optional>

class CachedDataSet;
class QCheckBox;
class QVBoxLayout;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TDMKalvor;
class TDMKalvorList;

// The inputs of a record's fields, built the same way wherever a record's
// values are typed in.

// A year: at most four digits, or nothing.
QLineEdit *RecordYearEdit(QWidget *parent);
QLineEdit *RecordTextEdit(QWidget *parent, int maxLength);
// A whole number shown with "," between groups of three digits.
QLineEdit *RecordWholeNumberEdit(QWidget *parent);
QString RecordWholeNumberText(qint64 value);
// Multi-line text that refuses what goes past the column's size.
QPlainTextEdit *RecordMemoEdit(QWidget *parent, int maxLength);
// An editable list of the values in use: any text is accepted, and the list
// is read from the file only when the user first reaches for it.
QComboBox *RecordValueList(TDMKalvorList &lists, CachedDataSet &list, int maxLength, QWidget *parent);
// The first character is upper-cased when the user leaves the field.
void CapitalizeOnLeave(QLineEdit *edit);
// "Custom 1:" to "Custom 3:", or the user's own names for them.
QString CustomFieldCaption(int number);

// The fields of a record that can be given one value (the default values of
// new records, or one value for many records), on the tabs "General" and
// "Personal" in their groups. Only the given columns are shown; each input
// is found by its column.
class RecordFieldInputs : public QTabWidget
{
    Q_OBJECT
public:
    // With ticks, each input has a box beside it that says whether its
    // value is to be written (one value for many records).
    enum class Ticks { None, Beside };
    // `columns`: any of DefaultValueFields()' columns.
    RecordFieldInputs(TDMKalvor &dm, TDMKalvorList &lists, const QStringList &columns, QWidget *parent = nullptr,
                      Ticks ticks = Ticks::None);

    const QStringList &columns() const { return m_columns; }
    QWidget *input(const QString &column) const { return m_inputs.value(column); }
    // The field's name as its label shows it, without the colon.
    QString caption(const QString &column) const;

    bool isBlank(const QString &column) const;
    // The value in the column's type; QVariant() when the input is blank,
    // nullopt (with the reason in `why`) when what was typed is no value of
    // that type.
    std::optional<QVariant> value(const QString &column, QString *why = nullptr) const;
    void setValue(const QString &column, const QVariant &value);
    // Empties every input.
    void clear();
    // Shows the tab of a column's input and puts the focus there.
    void focusInput(const QString &column);
    // The box beside a column's input (null without ticks).
    QCheckBox *tick(const QString &column) const { return m_ticks.value(column); }
    // A section of the caller's own in one of a tab's two columns (0 left,
    // 1 right), below the inputs there.
    void addSection(int tab, int side, QWidget *section);
    // Countries were renamed in the country list opened from the country
    // input: what shows their names elsewhere is stale.
    bool countriesRenamed() const { return m_countriesRenamed; }

signals:
    // The user changed what an input holds (also when it is emptied).
    void inputEdited(const QString &column);

private:
    QString inputText(const QString &column) const;
    void reportEdits(const QString &column, QWidget *input);

    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    QStringList m_columns;
    QHash<QString, QWidget *> m_inputs;
    QHash<QString, QString> m_captions;
    QHash<QString, QCheckBox *> m_ticks;
    QVBoxLayout *m_sides[2][2] = {};
    bool m_countriesRenamed = false;
};
