#pragma once

#include "collection/CollectionDetails.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class CachedDataSet;
class FbAttachment;

// Purchases and sales of a record: the same rows in two tables. Every rule
// here works for both, told apart by the kind.
enum class MoneyKind { Purchases, Sales };

// The fixed names of one kind's table and columns (never from the user).
struct MoneyColumns
{
    QString table;
    QString generator;
    QString date;
    QString quantity;
    QString value;
    QString sum;
    QString person;  // PEO_ID
    QString note;
    QString datasetName; // tabPurchases / tabSales
};
const MoneyColumns &MoneyColumnsOf(MoneyKind kind);

// The sum of a row: value × q, where q is the quantity when it is given and
// not 0, else 1; 0 when the value is missing or not above 0.
double MoneyRowSum(const QVariant &quantity, const QVariant &value);
// Puts the sum rule's result into the row's sum column when it differs.
// True when the row changed.
bool RecomputeMoneySum(CachedDataSet &set, int row, MoneyKind kind);

// A new row of the record: quantity, value and sum 0.
void InitMoneyRow(CachedDataSet &set, int row, MoneyKind kind, qint64 recordId);

// Whether the dialogs may accept the row: at least one of date, quantity,
// value, sum, person and note holds something. A 0 is nothing: every new row
// starts with 0s, so counting them would let an empty row through.
bool MoneyRowHasContent(const CachedDataSet &set, int row, MoneyKind kind);

// Opens the set on one record's rows (none for a record not yet written),
// kept in date order, for writing back to the kind's table.
void OpenMoneyRows(CachedDataSet &set, MoneyKind kind, qint64 recordId);
// Keeps an already opened set in date order (rows of one date in key order).
void SortMoneyRows(CachedDataSet &set, MoneyKind kind);

// The rows of an open set as the totals take them.
QVector<MoneyRow> MoneyRowsOf(const CachedDataSet &set, MoneyKind kind);
// The footer totals of one grid: the sums and the quantities.
struct MoneyColumnTotals
{
    double sum = 0;
    qint64 quantity = 0;
};
MoneyColumnTotals MoneyColumnTotalsOf(const CachedDataSet &set, MoneyKind kind);
// Their shown forms: the sum as ",0.00##;-,0.00##"; the quantity as
// ",0.00;-,0.00" under purchases and ",0;-,0" under sales.
QString FormatMoneyFooterSum(double sum);
QString FormatMoneyFooterQuantity(MoneyKind kind, qint64 quantity);

// What a write of purchase or sale rows means for the rest of the page.
struct MoneyWriteResult
{
    bool ok = false;
    QString message;          // the user's message on failure
    bool refreshGrouping = false; // the "View by" list shows people of this kind
    bool reloadPeople = false;    // the people of this kind in the collection may differ
};

// Whether the grouping with this index lists what purchases (sales) change:
// "Purchased From" ("Sold To") or "People".
bool MoneyGroupingTouched(MoneyKind kind, int viewBy);

// The Collection page writes each change of a record's rows at once: the
// set's pending rows in one transaction of their own. On failure nothing is
// written and the rows keep what the user typed.
MoneyWriteResult WriteMoneyRows(CachedDataSet &set, MoneyKind kind, int viewBy, const QString &formName);

// "Add Purchase" / "Add Sale" for several records: a row with the template
// row's values (all but ID and COL_ID) for each record, in the given order,
// all written in one transaction. On failure nothing is written.
MoneyWriteResult AddMoneyRowToRecords(FbAttachment &db, MoneyKind kind, const CachedDataSet &templateSet, int templateRow,
                                      const QList<qint64> &recordIds, int viewBy, const QString &formName);

// An empty set with the kind's columns and no rows, for a row that is typed
// before it belongs to any record (the template of "Add Purchase"). It is
// never written itself and draws no key.
void OpenMoneyTemplate(CachedDataSet &set, MoneyKind kind);

// What the inputs of quantity and value show while typed in, and what they
// read back: "1,234" and "1,234.50" (no currency); a blank text is no value,
// a text that is no number gives nullopt.
QString MoneyQuantityEditText(const QVariant &quantity);
QString MoneyValueEditText(const QVariant &value);
std::optional<QVariant> ParseMoneyQuantity(const QString &text);
std::optional<QVariant> ParseMoneyValue(const QString &text);
