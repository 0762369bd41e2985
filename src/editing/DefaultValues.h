#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class CachedDataSet;
class TDMKalvor;

// The values every new record starts with, kept in the collection file
// (BAN_DEFAULT_VALUES: one row per filled field, plus the row that says
// whether the automatic catalogue import uses them too).
//
// A value is stored as text in one form per type, so that it converts back
// exactly: digits for whole numbers, yyyy-mm-dd for dates, the country's ID
// for the country. Files written by earlier versions hold the text their
// inputs showed (grouped numbers, dates in the machine's format); those are
// read too.

enum class DefaultValueType { Text, Country, Year, WholeNumber, Date };

// A field of a record that can have a default value.
struct DefaultValueField
{
    QString column;     // the BAN_COLLECTION column
    QString caption;    // as the inputs and the messages name it
    DefaultValueType type;
    int columnLength;   // most characters the column holds (texts only)
};

// Every such field, in the order the inputs show them. Only these columns are
// ever set from the stored defaults, whatever else the table holds.
const QVector<DefaultValueField> &DefaultValueFields();
const DefaultValueField *DefaultValueFieldOf(const QString &column);

// The value a stored text stands for, in the field's type (QString, int,
// qlonglong or QDate); nullopt when it stands for none, with the reason in
// `why`. Blank text stands for nothing and gives nullopt too.
std::optional<QVariant> ParseDefaultValue(const DefaultValueField &field, const QString &text, QString *why = nullptr);
// The stored form of a value (trimmed; NAME and SERIES start with a capital);
// empty for a blank value.
QString DefaultValueText(const DefaultValueField &field, const QVariant &value);

// The defaults as the dialog shows and saves them.
struct DefaultValues
{
    QHash<QString, QVariant> values; // column -> value, only filled fields
    bool useInAutomaticImport = false;
};

// Reads the stored defaults (opening tabDefaultValues when needed). A stored
// text that converts to nothing is left out and named in `unreadable`.
DefaultValues ReadDefaultValues(TDMKalvor &dm, QStringList *unreadable = nullptr);
// Replaces the stored defaults: a row for every filled field and the import
// row; rows of fields left blank go. Written in one transaction; on failure
// nothing changed, tabDefaultValues is as it was read and `errors` says why.
bool WriteDefaultValues(TDMKalvor &dm, const DefaultValues &defaults, QStringList *errors);

// What has been said about defaults that cannot be used, so that each is said
// once rather than at every new record.
class DefaultValueNotices
{
public:
    // True the first time a notice is met.
    bool isNew(const QString &notice);

private:
    QSet<QString> m_said;
};

// Gives the new row of the record list the stored defaults, each converted to
// its column's type; COU_NAME follows a default country. A new record of the
// automatic catalogue import gets them only when the user allowed it. A
// stored value that cannot be used (it does not convert, or its country was
// deleted) is skipped: the record starts without it. Returns the messages the
// user has not seen yet about such values; the insert itself never fails
// because of them.
QStringList ApplyDefaultValues(CachedDataSet &list, int row, bool catalogueImport, TDMKalvor &dm, DefaultValueNotices &notices);
