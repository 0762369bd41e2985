/*
 * Holds the rules shared by a record's purchase and sale rows, told apart by MoneyKind through one
 * static set of column names per kind. The open functions point a CachedDataSet at the kind's
 * table and generator. Row helpers fill in the sum and test whether a row holds anything, and the
 * totals read an open set into MoneyRow values. WriteMoneyRows and AddMoneyRowToRecords apply
 * pending rows and report through MoneyWriteResult whether the View by list or the people of the
 * kind need reloading.
 */
#include "editing/PurchasesSales.h"

#include "collection/CollectionFilter.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"

#include <QLocale>

#include <cmath>

namespace {

// Builds one kind's names from its prefix: "SALE" with "BAN_COLLECTION_SALES" gives SALE_DATE,
// SALE_QUANTITY, SALE_VALUE, SALE_SUM and the generator BAN_COLLECTION_SALES_ID_GEN, while the
// person and note columns are named the same under both kinds.
MoneyColumns columns(const char *prefix, const char *table, const char *datasetName)
{
    MoneyColumns c;
    const QString p = QLatin1String(prefix);
    c.table = QLatin1String(table);
    c.generator = c.table + QStringLiteral("_ID_GEN");
    c.date = p + QStringLiteral("_DATE");
    c.quantity = p + QStringLiteral("_QUANTITY");
    c.value = p + QStringLiteral("_VALUE");
    c.sum = p + QStringLiteral("_SUM");
    c.person = QStringLiteral("PEO_ID");
    c.note = QStringLiteral("NOTE");
    c.datasetName = QLatin1String(datasetName);
    return c;
}

// An invalid value, a null value and whitespace-only text all count as no value.
bool blank(const QVariant &v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

bool blankNumber(const QVariant &v)
{
    // A 0 also counts as blank, so the zeros InitMoneyRow writes read as an empty cell.
    return blank(v) || v.toDouble() == 0;
}

QString applyingMessage(const QStringList &errors, const QString &formName)
{
    // A single error that is not a "DataSet: " one is shown as it stands; otherwise all errors are
    // listed under a heading that names the form.
    if (errors.size() == 1 && !errors.first().startsWith(QLatin1String("DataSet: ")))
        return errors.first();
    return QStringLiteral("Error at Applying Data.\nForm: ") + formName + QLatin1Char('\n') + errors.join(QLatin1Char('\n'));
}

// A KalvorError thrown while applying becomes a false return with its message as the only error,
// so callers handle both kinds of failure the same way.
bool apply(CachedDataSet &set, QStringList *errors)
{
    try {
        return set.applyUpdates(errors);
    } catch (const KalvorError &e) {
        *errors = QStringList{e.message()};
        return false;
    }
}

} // namespace

const MoneyColumns &MoneyColumnsOf(MoneyKind kind)
{
    // Function-local statics: each kind's names are built once, on first use, and the returned
    // reference stays valid from then on.
    static const MoneyColumns purchases = columns("PURCHASE", "BAN_COLLECTION_PURCHASES", "tabPurchases");
    static const MoneyColumns sales = columns("SALE", "BAN_COLLECTION_SALES", "tabSales");
    return kind == MoneyKind::Purchases ? purchases : sales;
}

double MoneyRowSum(const QVariant &quantity, const QVariant &value)
{
    if (blank(value))
        return 0;
    const double v = value.toDouble();
    // Written as !(v > 0) so a NaN value also gives 0, which v <= 0 would let through.
    if (!(v > 0))
        return 0;
    // Worked: quantity 3 and value 2.5 give 7.5; a blank or 0 quantity with value 2.5 gives 2.5;
    // quantity -2 with value 2.5 gives -5.
    const qint64 q = blank(quantity) ? 0 : quantity.toLongLong();
    return v * double(q == 0 ? 1 : q);
}

bool RecomputeMoneySum(CachedDataSet &set, int row, MoneyKind kind)
{
    const MoneyColumns &c = MoneyColumnsOf(kind);
    const QVariant sum = MoneyRowSum(set.value(row, c.quantity), set.value(row, c.value));
    // When the stored sum already matches, the set is not touched, so an otherwise unchanged row
    // is not marked for writing.
    if (SameFieldValue(set.value(row, c.sum), sum))
        return false;
    set.setValue(row, c.sum, sum);
    return true;
}

void InitMoneyRow(CachedDataSet &set, int row, MoneyKind kind, qint64 recordId)
{
    const MoneyColumns &c = MoneyColumnsOf(kind);
    // COL_ID ties the row to its record; the three zeros are what MoneyRowHasContent treats as
    // empty.
    set.setValue(row, QStringLiteral("COL_ID"), recordId);
    set.setValue(row, c.quantity, 0);
    set.setValue(row, c.value, 0.0);
    set.setValue(row, c.sum, 0.0);
}

bool MoneyRowHasContent(const CachedDataSet &set, int row, MoneyKind kind)
{
    const MoneyColumns &c = MoneyColumnsOf(kind);
    return !blank(set.value(row, c.date)) || !blankNumber(set.value(row, c.quantity)) || !blankNumber(set.value(row, c.value)) ||
           !blankNumber(set.value(row, c.sum)) || !blank(set.value(row, c.person)) || !blank(set.value(row, c.note));
}

void SortMoneyRows(CachedDataSet &set, MoneyKind kind)
{
    set.setSort({MoneyColumnsOf(kind).date, QStringLiteral("ID")});
}

void OpenMoneyRows(CachedDataSet &set, MoneyKind kind, qint64 recordId)
{
    const MoneyColumns &c = MoneyColumnsOf(kind);
    set.setUpdateTable(c.table, c.generator);
    // The record ID is bound as a parameter; only the fixed table and date column names go into
    // the query text.
    set.open(QStringLiteral("SELECT * FROM %1 WHERE (COL_ID = ?) ORDER BY %2, ID").arg(c.table, c.date), {recordId});
    // The query's ORDER BY gives the starting order, and setSort asks the set to keep date, then
    // ID order itself.
    SortMoneyRows(set, kind);
}

void OpenMoneyTemplate(CachedDataSet &set, MoneyKind kind)
{
    const MoneyColumns &c = MoneyColumnsOf(kind);
    // No generator: the template row never reaches the file and needs no key.
    set.setUpdateTable(c.table);
    // Binds -1 as the record ID so the set opens with the table's columns and, as the header
    // states, no rows.
    set.open(QStringLiteral("SELECT * FROM %1 WHERE (COL_ID = ?)").arg(c.table), {-1});
}

QVector<MoneyRow> MoneyRowsOf(const CachedDataSet &set, MoneyKind kind)
{
    QVector<MoneyRow> rows;
    if (!set.isOpen())
        return rows;
    const MoneyColumns &c = MoneyColumnsOf(kind);
    // Field indexes are looked up once, outside the row loop.
    const int quantity = set.fieldIndex(c.quantity);
    const int sum = set.fieldIndex(c.sum);
    const int value = set.fieldIndex(c.value);
    for (int r = 0; r < set.rowCount(); ++r) {
        MoneyRow m;
        const QVariant q = set.value(r, quantity);
        // Blank cells leave the optional members unset, so the totals add 0 for them.
        if (!blank(q))
            m.quantity = q.toLongLong();
        const QVariant v = set.value(r, value);
        if (!blank(v))
            m.value = v.toDouble();
        const QVariant s = set.value(r, sum);
        if (!blank(s))
            m.sum = s.toDouble();
        rows.append(m);
    }
    return rows;
}

MoneyColumnTotals MoneyColumnTotalsOf(const CachedDataSet &set, MoneyKind kind)
{
    MoneyColumnTotals t;
    for (const MoneyRow &m : MoneyRowsOf(set, kind)) {
        t.sum += m.sum.value_or(0);
        t.quantity += m.quantity.value_or(0);
    }
    return t;
}

QString FormatMoneyFooterSum(double sum)
{
    return FormatMoney(sum);
}

QString FormatMoneyFooterQuantity(MoneyKind kind, qint64 quantity)
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // A fixed English (United States) locale, so the separators do not follow the system: quantity
    // 1234 shows as "1,234.00" under purchases.
    return kind == MoneyKind::Purchases ? locale.toString(double(quantity), 'f', 2) : FormatWholeNumber(quantity);
}

bool MoneyGroupingTouched(MoneyKind kind, int viewBy)
{
    // The enum values of the two groupings are compared with the raw index taken from the View by
    // list.
    const int own = int(kind == MoneyKind::Purchases ? ViewBy::PurchasedFrom : ViewBy::SoldTo);
    return viewBy == own || viewBy == int(ViewBy::People);
}

MoneyWriteResult WriteMoneyRows(CachedDataSet &set, MoneyKind kind, int viewBy, const QString &formName)
{
    MoneyWriteResult result;
    const MoneyColumns &c = MoneyColumnsOf(kind);
    const int person = set.fieldIndex(c.person);
    // Scanned before applying, because the pending row states and old values are what show a
    // person change; a set without the person column skips the scan.
    for (int r = 0; person >= 0 && r < set.rowCount(); ++r) {
        const CachedDataSet::RowState state = set.rowState(r);
        // A new row counts when it names a person at all; any other row counts when its person
        // differs from the value it was loaded with.
        if (state == CachedDataSet::RowState::Inserted ? !blank(set.value(r, person))
                                                       : !SameFieldValue(set.value(r, person), set.oldValue(r, person)))
            result.reloadPeople = true;
    }
    QStringList errors;
    if (!apply(set, &errors)) {
        result.message = applyingMessage(errors, formName);
        // Nothing was written, so the people lists cannot have changed.
        result.reloadPeople = false;
        return result;
    }
    // The set is told to commit only after a successful apply; on failure the function returns
    // above with the pending rows still in the set.
    set.commitUpdates();
    result.ok = true;
    result.refreshGrouping = MoneyGroupingTouched(kind, viewBy);
    return result;
}

MoneyWriteResult AddMoneyRowToRecords(FbAttachment &db, MoneyKind kind, const CachedDataSet &templateSet, int templateRow,
                                      const QList<qint64> &recordIds, int viewBy, const QString &formName)
{
    MoneyWriteResult result;
    const MoneyColumns &c = MoneyColumnsOf(kind);
    // A set of its own on the given attachment, so the caller's open sets are left alone.
    CachedDataSet rows(&db, c.datasetName);
    QStringList errors;
    try {
        rows.setUpdateTable(c.table, c.generator);
        rows.open(QStringLiteral("SELECT * FROM %1 WHERE (COL_ID = ?)").arg(c.table), {-1});
        // With no records the set has still been opened, so a failure there is reported, but
        // nothing is written and the result is ok.
        if (recordIds.isEmpty()) {
            result.ok = true;
            return result;
        }
        // The keys of all new rows are drawn in one go.
        const int first = rows.appendRows(int(recordIds.size()));
        for (int i = 0; i < recordIds.size(); ++i) {
            const int row = first + i;
            for (int f = 0; f < templateSet.fieldCount(); ++f) {
                const QString name = templateSet.field(f).name;
                // ID comes from the generator and COL_ID is set per record just below, so neither
                // is copied from the template.
                if (name == QLatin1String("ID") || name == QLatin1String("COL_ID"))
                    continue;
                const int target = rows.fieldIndex(name);
                // Template fields the target set does not have are skipped.
                if (target >= 0)
                    rows.setValue(row, target, templateSet.value(templateRow, f));
            }
            rows.setValue(row, QStringLiteral("COL_ID"), recordIds[i]);
        }
    } catch (const KalvorError &e) {
        result.message = e.message();
        return result;
    }
    if (!apply(rows, &errors)) {
        result.message = applyingMessage(errors, formName);
        return result;
    }
    result.ok = true;
    result.refreshGrouping = MoneyGroupingTouched(kind, viewBy);
    // The people of the kind can only have changed when the template row names a person.
    result.reloadPeople = !blank(templateSet.value(templateRow, c.person));
    return result;
}

QString MoneyQuantityEditText(const QVariant &quantity)
{
    return blank(quantity) ? QString() : FormatWholeNumber(quantity.toLongLong());
}

QString MoneyValueEditText(const QVariant &value)
{
    return blank(value) ? QString() : FormatMoney(value.toDouble());
}

std::optional<QVariant> ParseMoneyQuantity(const QString &text)
{
    // Commas are dropped, so "1,234" reads as 1234; blank text gives a null QVariant, meaning no
    // value, and text that is not a whole number gives nullopt.
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // At most nine digits: the column is a 32-bit integer.
    if (!ok || qAbs(v) > 999999999)
        return std::nullopt;
    // The range check keeps the cast within int: nine digits at most, either sign.
    return QVariant(int(v));
}

std::optional<QVariant> ParseMoneyValue(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that does not parse and non-finite results such as infinity are both refused.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return QVariant(v);
}
