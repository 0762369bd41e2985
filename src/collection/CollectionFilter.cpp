/*
 * Turns a CollectionFilterState into SQL for the collection list. It builds WHERE text with
 * positional '?' parameters from five sources: the status tree ticks, the view-by ticks, the
 * filter panel, the checked statuses and the search box, plus an optional builder clause. Each
 * part is an SqlClause, and BuildMainFilter joins the parts with AND, keeping each part's text and
 * its parameter values in the same order so the placeholders line up. The sort helpers check
 * column names against the BAN_COLLECTION schema, build ORDER BY text and judge whether an order
 * can follow an index. The count helpers give a record count for a quick filter without running
 * the full list query.
 */
#include "collection/CollectionFilter.h"

#include "db/KalvorSchema.h"

#include <QHash>
#include <QSet>

#include <cmath>

// Every LIKE in this file binds its pattern through this cast: a UTF8 VARCHAR bounded by
// LikePatternLength. The bound is why LikeLiteral shortens the text it escapes.
QString LikePattern()
{
    return QStringLiteral("CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)").arg(LikePatternLength);
}

// Escapes a text for a LIKE that names '\' as its ESCAPE character. For example, 50%_a\b becomes
// 50\%\_a\\b, so the user's % and _ match themselves rather than acting as wildcards.
QString LikeLiteral(const QString &text)
{
    // No column holds more than 4,000 characters: a longer text matches
    // nothing either way, and the pattern stays within LikePattern()'s type.
    QString literal = text.left(LikePatternLength / 2 - 2);
    // Backslashes must be doubled first; done later, the backslashes just put before % and _ would
    // be doubled too and stop escaping them.
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return literal;
}

namespace {

// placeholders(3) gives "?,?,?", and a count of 0 gives an empty text. Every caller returns no
// condition for an empty value list before calling this, so no empty IN () is built.
QString placeholders(int count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

// Appends a part to a clause, joined the way every list of conditions here
// is joined.
void appendPart(SqlClause &into, const SqlClause &part, const QString &joiner)
{
    // An empty part changes neither the text nor the parameters, so a filter that adds nothing
    // leaves no dangling joiner behind it.
    if (part.isEmpty())
        return;
    if (!into.isEmpty())
        into.text += joiner;
    into.text += part.text;
    // Parameters are appended in the same order as the text, which keeps each '?' paired with its
    // value across all the joined parts.
    into.params += part.params;
}

// An All tick among the ticks means the tree does not restrict at all, whatever else is ticked.
bool hasAllTick(const QList<QuickFilterTick> &ticks)
{
    for (const QuickFilterTick &t : ticks) {
        if (t.kind == QuickFilterTick::Kind::All)
            return true;
    }
    return false;
}

// " 42 " gives 42 and "abc" gives nothing. Callers skip a tick whose key is not a whole number
// rather than bind a value that is not one.
std::optional<int> intKey(const QString &key)
{
    bool ok = false;
    const int v = key.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The view's column on the record table, for the views that test one.
QString viewColumn(ViewBy v)
{
    // Gives an empty text for the views that have no column of their own on the record table
    // (keywords, people and the quantity views). ViewByCondition calls this only for the other
    // views, which do have one.
    switch (v) {
    case ViewBy::Country: return QStringLiteral("COL.COU_ID");
    case ViewBy::Series: return QStringLiteral("COL.SERIES");
    case ViewBy::IssuedYear: return QStringLiteral("COL.ISSUED_YEAR");
    case ViewBy::FirstIssuedYear: return QStringLiteral("COL.FIRST_ISSUED_YEAR");
    case ViewBy::LastIssuedYear: return QStringLiteral("COL.LAST_ISSUED_YEAR");
    case ViewBy::Denomination: return QStringLiteral("COL.DENOMINATION");
    case ViewBy::Currency: return QStringLiteral("COL.CURRENCY");
    case ViewBy::Size: return QStringLiteral("COL.\"SIZE\"");
    case ViewBy::Shape: return QStringLiteral("COL.SHAPE");
    case ViewBy::Group: return QStringLiteral("COL.GROUP_NAME");
    case ViewBy::Custom3: return QStringLiteral("COL.CUSTOM3");
    default: return QString();
    }
}

// The quantity column of the views that look into the quantity rows.
QString quantityViewColumn(ViewBy v)
{
    // These are columns of BAN_COLLECTION_QUANTITES and are left unqualified, because they are
    // only used inside sub-selects on that table.
    switch (v) {
    case ViewBy::Condition: return QStringLiteral("CONDITION");
    case ViewBy::CertifiedBy: return QStringLiteral("CERTIFIED_BY");
    case ViewBy::Album: return QStringLiteral("LOCATION_ALBUM");
    case ViewBy::Location: return QStringLiteral("LOCATION1");
    default: return QString();
    }
}

bool isYearView(ViewBy v)
{
    return v == ViewBy::IssuedYear || v == ViewBy::FirstIssuedYear || v == ViewBy::LastIssuedYear;
}

// Equal, and any value outside the four operators, both give " = ".
const char *operatorText(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Greater: return " > ";
    case FilterOperator::Less: return " < ";
    case FilterOperator::NotEqual: return " <> ";
    case FilterOperator::Equal: break;
    }
    return " = ";
}

// Money columns are FLOAT: 12.34 is stored as 12.340000152... An equality on
// the binary value would miss what the user sees, so every comparison is
// made against the half-cent band around the typed value.
constexpr double HalfCent = 0.005;

// Appends the bound values to params in the same order as their '?' marks in the returned text.
// Typed 12.34: Equal gives >= 12.335 AND < 12.345. Greater gives >= 12.345, so a stored
// 12.340000152 is not "greater". Less gives < 12.335. NotEqual is the complement of the Equal
// band.
QString moneyComparison(const QString &column, FilterOperator op, double value, QVariantList &params)
{
    const QString p = QStringLiteral("CAST(? AS DOUBLE PRECISION)");
    switch (op) {
    case FilterOperator::Equal:
        params << value - HalfCent << value + HalfCent;
        return column + QStringLiteral(" >= ") + p + QStringLiteral(" AND ") + column + QStringLiteral(" < ") + p;
    case FilterOperator::Greater:
        params << value + HalfCent;
        return column + QStringLiteral(" >= ") + p;
    case FilterOperator::Less:
        params << value - HalfCent;
        return column + QStringLiteral(" < ") + p;
    case FilterOperator::NotEqual:
        params << value - HalfCent << value + HalfCent;
        return QStringLiteral("(") + column + QStringLiteral(" < ") + p + QStringLiteral(" OR ") + column + QStringLiteral(" >= ") + p +
               QStringLiteral(")");
    }
    return QString();
}

// The sub-select head of a money kind and its column.
void moneyKind(int kind, QString &head, QString &column)
{
    // Kind 1 is the catalog value, 2 the second catalog value, 3 the purchase value and 4 the sale
    // value. Any other kind, 0 included, gives the quantity rows' selling value.
    switch (kind) {
    case 1: head = QStringLiteral("BAN_COLLECTION_QUANTITES"); column = QStringLiteral("VALUE_CATALOG"); break;
    case 2: head = QStringLiteral("BAN_COLLECTION_QUANTITES"); column = QStringLiteral("VALUE_CATALOG_2"); break;
    case 3: head = QStringLiteral("BAN_COLLECTION_PURCHASES"); column = QStringLiteral("PURCHASE_VALUE"); break;
    case 4: head = QStringLiteral("BAN_COLLECTION_SALES"); column = QStringLiteral("SALE_VALUE"); break;
    default: head = QStringLiteral("BAN_COLLECTION_QUANTITES"); column = QStringLiteral("VALUE_SELL"); break;
    }
}

// A record matches when any row of the table, linked by COL_ID, meets the condition. The condition
// names that table's columns unqualified.
QString subSelect(const QString &table, const QString &condition)
{
    return QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM ") + table + QStringLiteral(" WHERE ") + condition + QStringLiteral(" )) ");
}

// Kind 1 is the last issued date, 4 the date the record was added and 5 its last edit. Every other
// kind gives the first issued date. Kinds 2 and 3 are purchase and sale dates; the callers handle
// those with sub-selects before they get here.
QString dateColumn(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("COL.LAST_ISSUED_DATE");
    case 4: return QStringLiteral("COL.RECORD_ADDED");
    case 5: return QStringLiteral("COL.RECORD_LAST_EDIT");
    default: return QStringLiteral("COL.FIRST_ISSUED_DATE");
    }
}

// A single date matches exactly. Purchase (2) and sale (3) dates match a record through any of its
// purchase or sale rows.
SqlClause dateEquality(const DateCondition &d)
{
    if (d.kind == 2)
        return {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PURCHASE_DATE = ?)) "), {d.date}};
    if (d.kind == 3)
        return {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_SALES WHERE SALE_DATE = ?)) "), {d.date}};
    return {QStringLiteral(" (") + dateColumn(d.kind) + QStringLiteral(" = ?) "), {d.date}};
}

// The filter parameters: how each is compared.
enum class ParamKind { Text, TextStartsWith, Mintage, CountryIds, KeywordIds, QuantityValues, PurchaseIds, SaleIds, PeopleIds, ColumnValues };

// column stays empty for the kinds whose SQL names its own table and column.
struct ParamInfo
{
    ParamKind kind;
    QString column;
};

// Keyed by the parameter's stored name; FilterParameterName turns a custom field's caption back
// into "Custom n" before the lookup. A line whose name is not in the table adds no condition. The
// table is built once, on the first call.
const QHash<QString, ParamInfo> &parameterTable()
{
    static const QHash<QString, ParamInfo> table{
        {QStringLiteral("Name"), {ParamKind::Text, QStringLiteral("COL.NAME")}},
        {QStringLiteral("Country"), {ParamKind::CountryIds, QString()}},
        {QStringLiteral("Series"), {ParamKind::Text, QStringLiteral("COL.SERIES")}},
        {QStringLiteral("Mintage"), {ParamKind::Mintage, QString()}},
        {QStringLiteral("Denomination"), {ParamKind::ColumnValues, QStringLiteral("COL.DENOMINATION")}},
        {QStringLiteral("Currency"), {ParamKind::ColumnValues, QStringLiteral("COL.CURRENCY")}},
        {QStringLiteral("Size"), {ParamKind::ColumnValues, QStringLiteral("COL.\"SIZE\"")}},
        {QStringLiteral("Shape"), {ParamKind::ColumnValues, QStringLiteral("COL.SHAPE")}},
        {QStringLiteral("World Paper Money No."), {ParamKind::TextStartsWith, QStringLiteral("COL.WORLD_PAPER_MONEY_NUMBER")}},
        {QStringLiteral("Catalog No."), {ParamKind::TextStartsWith, QStringLiteral("COL.CATALOG_NUMBER")}},
        {QStringLiteral("Group"), {ParamKind::ColumnValues, QStringLiteral("COL.GROUP_NAME")}},
        {QStringLiteral("Custom 1"), {ParamKind::Text, QStringLiteral("COL.CUSTOM1")}},
        {QStringLiteral("Custom 2"), {ParamKind::Text, QStringLiteral("COL.CUSTOM2")}},
        {QStringLiteral("Custom 3"), {ParamKind::ColumnValues, QStringLiteral("COL.CUSTOM3")}},
        {QStringLiteral("Certified By"), {ParamKind::QuantityValues, QStringLiteral("CERTIFIED_BY")}},
        {QStringLiteral("Album"), {ParamKind::QuantityValues, QStringLiteral("LOCATION_ALBUM")}},
        {QStringLiteral("Location"), {ParamKind::QuantityValues, QStringLiteral("LOCATION1")}},
        {QStringLiteral("Condition"), {ParamKind::QuantityValues, QStringLiteral("CONDITION")}},
        {QStringLiteral("Purchased From"), {ParamKind::PurchaseIds, QString()}},
        {QStringLiteral("Sold To"), {ParamKind::SaleIds, QString()}},
        {QStringLiteral("People"), {ParamKind::PeopleIds, QString()}},
        {QStringLiteral("Keyword"), {ParamKind::KeywordIds, QString()}},
        {QStringLiteral("Description"), {ParamKind::Text, QStringLiteral("COL.DESCRIPTION")}},
        {QStringLiteral("Note"), {ParamKind::Text, QStringLiteral("COL.NOTE")}},
    };
    return table;
}

// These kinds carry record IDs in their values, which are bound as integers.
bool isIdKind(ParamKind k)
{
    return k == ParamKind::CountryIds || k == ParamKind::KeywordIds || k == ParamKind::PurchaseIds || k == ParamKind::SaleIds ||
           k == ParamKind::PeopleIds;
}

// Mintage counts as text here because it is matched with LIKE against the number written out as
// text.
bool isTextKind(ParamKind k)
{
    return k == ParamKind::Text || k == ParamKind::TextStartsWith || k == ParamKind::Mintage;
}

// Text kinds match case-insensitively through UNICODE_CI. Name "ab" binds "%ab%", and a
// TextStartsWith field given "P12" binds "P12%". Mintage casts the number to text, so "500" finds
// 1500 and 5000. An empty text adds no condition.
SqlClause parameterCondition(const ParameterLine &line)
{
    const auto it = parameterTable().constFind(line.name);
    if (it == parameterTable().constEnd())
        return {};
    const ParamInfo info = it.value();
    if (isTextKind(info.kind)) {
        if (line.text.isEmpty())
            return {};
        const QString literal = LikeLiteral(line.text);
        if (info.kind == ParamKind::Mintage)
            return {QStringLiteral(" (CAST(COL.MINTAGE AS VARCHAR(20)) LIKE ") + LikePattern() + QStringLiteral(" ESCAPE '\\') "), {QString(QLatin1Char('%') + literal + QLatin1Char('%'))}};
        const QString pattern = info.kind == ParamKind::TextStartsWith ? QString(literal + QLatin1Char('%'))
                                                                        : QString(QLatin1Char('%') + literal + QLatin1Char('%'));
        return {QStringLiteral(" (") + info.column + QStringLiteral(" COLLATE UNICODE_CI LIKE ") + LikePattern() + QStringLiteral(" ESCAPE '\\') "), {pattern}};
    }

    // ID kinds keep only values that convert to an integer, and the other kinds keep every
    // non-null value as text. If no value survives, the line adds no condition.
    QVariantList values;
    for (const QVariant &v : line.values) {
        if (isIdKind(info.kind)) {
            bool ok = false;
            const qint64 id = v.toLongLong(&ok);
            if (ok)
                values.append(id);
        } else if (!v.isNull()) {
            values.append(v.toString());
        }
    }
    if (values.isEmpty())
        return {};
    const QString list = placeholders(int(values.size()));
    switch (info.kind) {
    case ParamKind::CountryIds: return {QStringLiteral(" (COL.COU_ID IN (") + list + QStringLiteral(")) "), values};
    case ParamKind::KeywordIds:
        // Any one of the ticked keywords is enough to match a record.
        return {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COL_KEY_LINK WHERE KEY_ID + 0 IN (") + list + QStringLiteral("))) "), values};
    case ParamKind::QuantityValues:
        return {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_QUANTITES WHERE ") + info.column + QStringLiteral(" IN (") +
                    list + QStringLiteral("))) "),
                values};
    case ParamKind::PurchaseIds:
        return {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID IN (") + list + QStringLiteral("))) "),
                values};
    case ParamKind::SaleIds:
        return {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_SALES WHERE PEO_ID IN (") + list + QStringLiteral("))) "),
                values};
    case ParamKind::PeopleIds:
        // The same placeholder list appears in both halves of the UNION, so the values are bound
        // twice, once for each half.
        return {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID IN (") + list +
                    QStringLiteral(") UNION SELECT COL_ID FROM BAN_COLLECTION_SALES WHERE PEO_ID IN (") + list + QStringLiteral("))) "),
                values + values};
    // Denomination, Currency, Size, Shape, Group and Custom 3 match the chosen values exactly.
    default: return {QStringLiteral(" (") + info.column + QStringLiteral(" IN (") + list + QStringLiteral(")) "), values};
    }
}

} // namespace

// With ticks Undefined, "3" and "7", the condition is the records linked to status 3 or 7, OR the
// records with no status link at all, binding 3 and 7. Undefined alone gives only the records with
// no status. No ticks, or no usable keys and no Undefined tick, give no condition.
SqlClause StatusTreeCondition(const QList<QuickFilterTick> &ticks)
{
    if (hasAllTick(ticks))
        return {};
    bool undefined = false;
    QVariantList ids;
    for (const QuickFilterTick &t : ticks) {
        if (t.kind == QuickFilterTick::Kind::Undefined)
            undefined = true;
        else if (const auto id = intKey(t.key))
            ids.append(*id);
    }
    const QString none = QStringLiteral("(NOT(COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK)))");
    if (ids.isEmpty())
        return undefined ? SqlClause{QString(QLatin1Char(' ') + none + QLatin1Char(' ')), {}} : SqlClause{};
    // The + 0 makes STA_ID an expression rather than the bare column, the same device orderBy uses
    // below.
    QString t = QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK WHERE STA_ID + 0 IN (") + placeholders(int(ids.size())) +
                QStringLiteral("))) ");
    if (undefined)
        t = QStringLiteral(" (") + t + QStringLiteral(" OR ") + none + QStringLiteral(") ");
    return {t, ids};
}

SqlClause ViewByCondition(ViewBy viewBy, const QList<QuickFilterTick> &ticks)
{
    // No ticks, or an All tick among them, leave the view unfiltered.
    if (!TicksFilter(ticks))
        return {};
    // Country and the keyword and people views key their ticks by record IDs of the linked lists,
    // which are bound as integers.
    const bool numericKeys = viewBy == ViewBy::Country || viewBy == ViewBy::Keywords || viewBy == ViewBy::PurchasedFrom ||
                             viewBy == ViewBy::SoldTo || viewBy == ViewBy::People;
    // Views whose "undefined" means "has no row of that kind" rather than
    // "the column is empty".
    const bool linkView = viewBy == ViewBy::Keywords || int(viewBy) >= int(ViewBy::Condition);
    bool undefined = false;
    QVariantList list;
    // Year keys are the years as text; they are compared as numbers, which
    // keeps any year the column holds (five digits included) and lets the
    // engine use the column's index.
    const bool numericColumn = numericKeys || isYearView(viewBy);
    for (const QuickFilterTick &t : ticks) {
        if (t.kind == QuickFilterTick::Kind::Undefined) {
            undefined = true;
        } else if (numericColumn) {
            if (const auto id = intKey(t.key))
                list.append(*id);
        } else {
            // Text keys are bound exactly as they are, with no trimming.
            list.append(t.key);
        }
    }

    if (!linkView) {
        // "undefined" stands for the records without a value: NULL, or for
        // text columns also the empty text. Written as tests on the column
        // itself rather than COALESCE(column, ...) IN (...), which gives
        // the same records but keeps the engine from using an index.
        const QString column = viewColumn(viewBy);
        // Currency's empty test is (COL.CURRENCY IS NULL OR COL.CURRENCY = ''). IssuedYear's and
        // Country's tests are IS NULL alone, because those columns are numeric.
        const QString empty = numericColumn ? QString(column + QStringLiteral(" IS NULL"))
                                            : QString(QStringLiteral("(") + column + QStringLiteral(" IS NULL OR ") + column +
                                                      QStringLiteral(" = '')"));
        if (list.isEmpty())
            return undefined ? SqlClause{QStringLiteral(" (") + empty + QStringLiteral(") "), {}} : SqlClause{};
        const QString in = column + QStringLiteral(" IN (") + placeholders(int(list.size())) + QStringLiteral(")");
        if (undefined)
            return {QStringLiteral(" (") + in + QStringLiteral(" OR ") + empty + QStringLiteral(") "), list};
        return {QStringLiteral(" (") + in + QStringLiteral(") "), list};
    }

    // with matches the ticked keys through the linked rows; none matches the records that have no
    // such row.
    QString with;
    QString none;
    const QString in = placeholders(int(list.size()));
    QVariantList params = list;
    switch (viewBy) {
    case ViewBy::Keywords:
        with = QStringLiteral("(COL.ID IN (SELECT COL_ID FROM BAN_COL_KEY_LINK WHERE KEY_ID + 0 IN (") + in + QStringLiteral(")))");
        none = QStringLiteral("(NOT(COL.ID IN (SELECT COL_ID FROM BAN_COL_KEY_LINK)))");
        break;
    case ViewBy::PurchasedFrom:
        with = QStringLiteral("(COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID IN (") + in + QStringLiteral(")))");
        none = QStringLiteral("(NOT(COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES)))");
        break;
    case ViewBy::SoldTo:
        with = QStringLiteral("(COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_SALES WHERE PEO_ID IN (") + in + QStringLiteral(")))");
        none = QStringLiteral("(NOT(COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_SALES)))");
        break;
    case ViewBy::People:
        with = QStringLiteral("((COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID IN (") + in +
               QStringLiteral("))) OR (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_SALES WHERE PEO_ID IN (") + in + QStringLiteral("))))");
        // Both sub-selects use the same placeholder list, so the values are bound twice.
        params += list;
        none = QStringLiteral("((NOT(COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES))) AND "
                              "(NOT(COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_SALES))))");
        break;
    default: {
        const QString c = quantityViewColumn(viewBy);
        with = QStringLiteral("(COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_QUANTITES WHERE ") + c + QStringLiteral(" IN (") + in +
               QStringLiteral(")))");
        // A record whose quantity rows all leave this column NULL or empty counts as undefined
        // here, just like a record with no quantity rows.
        none = QStringLiteral("(NOT(COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_QUANTITES WHERE (COALESCE(") + c +
               QStringLiteral(", '') <> ''))))");
        break;
    }
    }
    // The list is empty when only Undefined was ticked, or when no key converted to a number.
    if (list.isEmpty())
        return undefined ? SqlClause{QString(QLatin1Char(' ') + none + QLatin1Char(' ')), {}} : SqlClause{};
    if (undefined)
        return {QStringLiteral(" (") + with + QStringLiteral(" OR ") + none + QStringLiteral(") "), params};
    return {QString(QLatin1Char(' ') + with + QLatin1Char(' ')), params};
}

// Years: from 1990 to 1980 becomes BETWEEN 1980 AND 1990, and from = to = 1985 becomes = 1985. A
// single bound given alone is matched exactly rather than as an open range. Year kind 1 is the
// first issued year, kind 2 the last, and any other kind the issued year.
SqlClause FilterPanelCondition(const CollectionFilterState &s)
{
    SqlClause out;
    const QString and_ = QStringLiteral(" AND ");

    // Year.
    {
        const QString y = s.year.kind == 1 ? QStringLiteral("COL.FIRST_ISSUED_YEAR")
                          : s.year.kind == 2 ? QStringLiteral("COL.LAST_ISSUED_YEAR")
                                             : QStringLiteral("COL.ISSUED_YEAR");
        if (s.year.from && s.year.to) {
            const int a = qMin(*s.year.from, *s.year.to);
            const int b = qMax(*s.year.from, *s.year.to);
            if (a == b)
                appendPart(out, {QStringLiteral(" (") + y + QStringLiteral(" = ?) "), {a}}, and_);
            else
                appendPart(out, {QStringLiteral(" (") + y + QStringLiteral(" BETWEEN ? AND ?) "), {a, b}}, and_);
        } else if (s.year.from || s.year.to) {
            appendPart(out, {QStringLiteral(" (") + y + QStringLiteral(" = ?) "), {s.year.from ? *s.year.from : *s.year.to}}, and_);
        }
    }

    // Dates.
    if (s.date1.date.isValid() && s.date2.date.isValid() && s.date1.kind == s.date2.kind) {
        // Two valid dates of the same kind form a range, and BETWEEN includes both ends. The dates
        // are bound as date1 then date2, with no swap such as the years get.
        const QVariantList p{s.date1.date, s.date2.date};
        if (s.date1.kind == 2)
            appendPart(out, {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PURCHASE_DATE BETWEEN ? AND ? )) "), p},
                       and_);
        else if (s.date1.kind == 3)
            appendPart(out, {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_SALES WHERE SALE_DATE BETWEEN ? AND ? )) "), p}, and_);
        else
            appendPart(out, {QStringLiteral(" (") + dateColumn(s.date1.kind) + QStringLiteral(" BETWEEN ? AND ?) "), p}, and_);
    } else {
        // Dates of different kinds, or a single date, each become their own equality, joined with
        // AND.
        if (s.date1.date.isValid())
            appendPart(out, dateEquality(s.date1), and_);
        if (s.date2.date.isValid())
            appendPart(out, dateEquality(s.date2), and_);
    }

    // Money.
    if (s.money1.value && s.money2.value && s.money1.kind == s.money2.kind && s.money1.op == FilterOperator::Equal &&
        s.money2.op == FilterOperator::Equal) {
        // Two Equal amounts of the same kind form one band. For example, 10 and 20 give >= 9.995
        // AND < 20.005, bound as money1 then money2, and matched on a single row of the table.
        QString table, column;
        moneyKind(s.money1.kind, table, column);
        SqlClause c;
        c.params << *s.money1.value - HalfCent << *s.money2.value + HalfCent;
        c.text = subSelect(table, column + QStringLiteral(" >= CAST(? AS DOUBLE PRECISION) AND ") + column +
                                      QStringLiteral(" < CAST(? AS DOUBLE PRECISION)"));
        appendPart(out, c, and_);
    } else {
        // Otherwise each amount gets its own sub-select. With AND, two different rows of the same
        // table can each satisfy one of the conditions.
        for (const MoneyCondition *m : {&s.money1, &s.money2}) {
            if (!m->value)
                continue;
            QString table, column;
            moneyKind(m->kind, table, column);
            SqlClause c;
            c.text = subSelect(table, moneyComparison(column, m->op, *m->value, c.params));
            appendPart(out, c, and_);
        }
    }

    // Quantity.
    if (s.quantity.value) {
        static const char *const columns[] = {"QUANTITY_HAVE", "QUANTITY_WISH", "QUANTITY_TRADE", "QUANTITY_SELL"};
        // The kind is clamped to the array: kind 7 reads QUANTITY_SELL and kind -1 reads
        // QUANTITY_HAVE, so the index never leaves the four names.
        const QString column = QLatin1String(columns[qBound(0, s.quantity.kind, 3)]);
        appendPart(out,
                   {subSelect(QStringLiteral("BAN_COLLECTION_QUANTITES"), column + QLatin1String(operatorText(s.quantity.op)) + QLatin1Char('?')),
                    {*s.quantity.value}},
                   and_);
    }

    // Parameter lines, in order.
    for (const ParameterLine &line : s.parameters)
        appendPart(out, parameterCondition(line), and_);
    return out;
}

// A record with any one of the checked statuses matches; it does not need all of them. No IDs give
// no condition.
SqlClause StatusCheckCondition(const QList<int> &statusIds)
{
    if (statusIds.isEmpty())
        return {};
    QVariantList params;
    for (int id : statusIds)
        params.append(id);
    return {QStringLiteral(" (COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK WHERE STA_ID + 0 IN (") + placeholders(int(params.size())) +
                QStringLiteral("))) "),
            params};
}

// The order here numbers the search box's fields: field n (counting from 1) is entry n - 1, and n
// equal to the count plus 1 is Auto Index. Entries marked true match anywhere in the text; the
// rest match from its start.
const QVector<SearchField> &SearchFields()
{
    static const QVector<SearchField> fields{
        {"COL.NAME", false},         {"COL.COU_NAME", false}, {"COL.SERIES", false},  {"COL.DENOMINATION", false},
        {"COL.CURRENCY", false},     {"COL.WORLD_PAPER_MONEY_NUMBER", true},         {"COL.CATALOG_NUMBER", true},
        {"COL.INDEX_CUSTOM", false}, {"COL.CUSTOM1", false},  {"COL.CUSTOM2", false}, {"COL.CUSTOM3", false},
    };
    return fields;
}

bool SearchesAllFields(int field)
{
    // With the eleven fields listed above, 0 searches all of them, 12 searches Auto Index, and 13
    // or any other number out of range searches all again.
    return field <= 0 || field > SearchFields().size() + 1;
}

QString AutoIndexText(qint64 id)
{
    // Prepends zeros and keeps the last seven characters, so 42 gives "0000042". An ID of eight
    // digits keeps only its last seven: 12345678 gives "2345678".
    return QString(QStringLiteral("0000000") + QString::number(id)).right(7);
}

// A blank search adds nothing. Across all fields it ORs one term per field plus Auto Index,
// appending each parameter in the same order as its term. Auto Index is compared as the same
// padded text built in SQL, always from the start: "0000042" finds record 42, while "42" finds the
// padded IDs 4200000 to 4299999.
SqlClause SearchCondition(const QString &text, int field)
{
    if (text.trimmed().isEmpty())
        return {};
    const QString literal = LikeLiteral(text);
    const QString startsWith = literal + QLatin1Char('%');
    const QString contains = QLatin1Char('%') + literal + QLatin1Char('%');
    const QString like = QStringLiteral(" COLLATE UNICODE_CI LIKE ") + LikePattern() + QStringLiteral(" ESCAPE '\\'");
    const QString autoIndex = QStringLiteral("(RIGHT('0000000' || COL.ID, 7)) LIKE ") + LikePattern() + QStringLiteral(" ESCAPE '\\'");
    const QVector<SearchField> &fields = SearchFields();
    const int fieldCount = int(fields.size());
    if (SearchesAllFields(field)) {
        QStringList terms;
        QVariantList params;
        for (const SearchField &f : fields) {
            terms.append(QStringLiteral("(") + QLatin1String(f.column) + like + QStringLiteral(")"));
            params.append(f.contains ? contains : startsWith);
        }
        terms.append(QStringLiteral("(") + autoIndex + QStringLiteral(")"));
        params.append(startsWith);
        return {QStringLiteral(" (") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(") "), params};
    }
    if (field == fieldCount + 1)
        return {QStringLiteral(" (") + autoIndex + QStringLiteral(") "), {startsWith}};
    // Only fields 1 to the field count get here; SearchesAllFields and the Auto Index test above
    // have handled every other number.
    const SearchField &f = fields[field - 1];
    return {QStringLiteral(" (") + QLatin1String(f.column) + like + QStringLiteral(") "), {f.contains ? contains : startsWith}};
}

// The parts are always joined in this order, and their parameters follow the same order. When no
// part adds anything the clause stays empty and carries no WHERE.
SqlClause BuildMainFilter(const CollectionFilterState &state)
{
    SqlClause where;
    const QString and_ = QStringLiteral(" AND ");
    appendPart(where, StatusTreeCondition(state.statusTicks), and_);
    appendPart(where, ViewByCondition(state.viewBy, state.viewByTicks), and_);
    appendPart(where, FilterPanelCondition(state), and_);
    appendPart(where, StatusCheckCondition(state.statusCheckIds), and_);
    appendPart(where, SearchCondition(state.searchText, state.searchField), and_);
    if (state.builderEnabled && !state.builderClause.text.trimmed().isEmpty()) {
        // The builder's condition is a whole expression of its own; bracketed
        // so an OR inside it cannot reach the other parts.
        appendPart(where, {QStringLiteral(" (") + state.builderClause.text + QStringLiteral(") "), state.builderClause.params}, and_);
    }
    if (!where.isEmpty())
        where.text.prepend(QStringLiteral(" WHERE "));
    return where;
}

// Looks only at the filter panel and the search box; the tree ticks are judged by
// QuickFilterActive. A parameter line counts once it holds any text or values, even if its name or
// values later add no SQL.
bool MainFilterActive(const CollectionFilterState &s)
{
    bool parameters = false;
    for (const ParameterLine &line : s.parameters)
        parameters = parameters || !line.text.isEmpty() || !line.values.isEmpty();
    return s.year.from || s.year.to || !s.statusCheckIds.isEmpty() || s.date1.date.isValid() || s.date2.date.isValid() ||
           s.money1.value || s.money2.value || s.quantity.value || parameters || !s.searchText.trimmed().isEmpty();
}

bool QuickFilterActive(const CollectionFilterState &s)
{
    return TicksFilter(s.statusTicks) || TicksFilter(s.viewByTicks);
}

// No ticks, or an All tick among them, mean no filter.
bool TicksFilter(const QList<QuickFilterTick> &ticks)
{
    return !ticks.isEmpty() && !hasAllTick(ticks);
}

const QStringList &ComputedListColumns()
{
    // These are list columns that are computed rather than stored. They sort by their bare names,
    // without the COL. prefix.
    static const QStringList names{QStringLiteral("NAME_YEAR"), QStringLiteral("INDEX_AUTO_SHOW"), QStringLiteral("STATUS_ID"),
                                   QStringLiteral("STATUS_NAME")};
    return names;
}

bool IsSortableColumn(const QString &name)
{
    // Built once, on the first call, from the BAN_COLLECTION schema without its BLOB columns.
    // Names are compared exactly, so callers upper-case them first.
    static const QSet<QString> known = [] {
        QSet<QString> s;
        for (const KalvorSchema::Column &c : KalvorSchema::TableNamed(QStringLiteral("BAN_COLLECTION")).columns) {
            if (!c.type.startsWith(QLatin1String("BLOB")))
                s.insert(c.name);
        }
        for (const QString &c : ComputedListColumns())
            s.insert(c);
        return s;
    }();
    return known.contains(name);
}

namespace {

// The indexed columns of the record table; an expression over one of them
// orders the same but cannot be walked through the index.
const QSet<QString> indexedText{QStringLiteral("NAME"), QStringLiteral("NAME_SORT"), QStringLiteral("SERIES"),
                               QStringLiteral("SERIES_SORT"), QStringLiteral("COU_NAME"), QStringLiteral("CURRENCY")};
// Sorting on one of these through an index is avoided by appending "+ 0" to a number and COLLATE
// UNICODE_CI to a text; both turn the column into an expression.
const QSet<QString> indexedNumbers{QStringLiteral("ID"), QStringLiteral("ISSUED_YEAR"), QStringLiteral("DENOMINATION_SORT")};

// Names are trimmed and upper-cased, and unknown or repeated names are skipped. Fields ["name",
// "Issued_Year"] with ISSUED_YEAR descending give " ORDER BY COL.NAME,COL.ISSUED_YEAR DESC ". With
// avoidIndexWalk they give "COL.NAME COLLATE UNICODE_CI,COL.ISSUED_YEAR + 0 DESC ".
SqlClause orderBy(const QStringList &sortFields, const QStringList &descendingFields, bool avoidIndexWalk)
{

    QSet<QString> descending;
    for (const QString &d : descendingFields)
        descending.insert(d.trimmed().toUpper());
    QStringList terms;
    QSet<QString> seen;
    for (const QString &raw : sortFields) {
        const QString name = raw.trimmed().toUpper();
        if (!IsSortableColumn(name) || seen.contains(name))
            continue;
        seen.insert(name);
        QString term = ComputedListColumns().contains(name) ? name
                       : name == QLatin1String("SIZE")      ? QStringLiteral("COL.\"SIZE\"")
                                                            : QStringLiteral("COL.") + name;
        if (avoidIndexWalk && indexedText.contains(name))
            term += QStringLiteral(" COLLATE UNICODE_CI");
        else if (avoidIndexWalk && indexedNumbers.contains(name))
            term += QStringLiteral(" + 0");
        if (descending.contains(name))
            term += QStringLiteral(" DESC ");
        terms.append(term);
    }
    if (terms.isEmpty())
        return {};
    return {QStringLiteral(" ORDER BY ") + terms.join(QLatin1Char(',')), {}};
}

} // namespace

// When sortByNameSort is set, NAME becomes NAME_SORT before the duplicate check, so NAME and
// NAME_SORT together leave one field. A descending name counts only if its field is kept. For
// example, stored ["NAME", "NAME_SORT"] with NAME descending and the flag set give fields
// [NAME_SORT] with NAME_SORT descending.
SortOrder EffectiveSortOrder(const QStringList &storedFields, const QStringList &storedDescending, bool sortByNameSort)
{
    const auto effective = [sortByNameSort](const QString &raw) {
        const QString name = raw.trimmed().toUpper();
        return sortByNameSort && name == QLatin1String("NAME") ? QStringLiteral("NAME_SORT") : name;
    };
    SortOrder out;
    for (const QString &raw : storedFields) {
        const QString name = effective(raw);
        if (IsSortableColumn(name) && !out.fields.contains(name))
            out.fields.append(name);
    }
    // No sort column left (the sort window with nothing ticked, or only
    // names the list does not know): the records' own order, so the rows
    // still come in an order that pages the same way every time.
    if (out.fields.isEmpty())
        out.fields.append(QStringLiteral("ID"));
    for (const QString &raw : storedDescending) {
        const QString name = effective(raw);
        if (out.fields.contains(name) && !out.descending.contains(name))
            out.descending.append(name);
    }
    return out;
}

// The two builders differ only in whether the terms are turned into expressions so that no index
// is walked.
SqlClause BuildMainOrderBy(const QStringList &sortFields, const QStringList &descendingFields)
{
    return orderBy(sortFields, descendingFields, false);
}

SqlClause BuildSortedOrderBy(const QStringList &sortFields, const QStringList &descendingFields)
{
    return orderBy(sortFields, descendingFields, true);
}

// No descending field may be present. A single indexed column follows an index. For two columns,
// NAME or NAME_SORT followed by ISSUED_YEAR follows one of the compound indexes; ISSUED_YEAR
// followed by NAME does not. NAME is not mapped to NAME_SORT here, so callers pass the effective
// names.
bool OrderFollowsAnIndex(const QStringList &sortFields, const QStringList &descendingFields)
{
    QStringList names;
    for (const QString &f : sortFields) {
        const QString name = f.trimmed().toUpper();
        if (IsSortableColumn(name) && !names.contains(name))
            names.append(name);
    }
    for (const QString &d : descendingFields) {
        if (names.contains(d.trimmed().toUpper()))
            return false; // every index of the record table is ascending
    }
    if (names.size() == 1)
        return indexedText.contains(names[0]) || indexedNumbers.contains(names[0]);
    // The two compound indexes.
    return names.size() == 2 && (names[0] == QLatin1String("NAME") || names[0] == QLatin1String("NAME_SORT")) &&
           names[1] == QLatin1String("ISSUED_YEAR");
}

// "1 234,5" loses its blanks, and its single comma with one digit after it becomes a point:
// 1234.5. "1,000" gives 1000, "1,234.56" gives 1234.56, and "1,2,3" loses both commas: 123. A
// blank text, an unreadable one, or an infinite or NaN result gives nothing.
std::optional<double> ParseFilterNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    if (t.isEmpty())
        return std::nullopt;
    if (t.contains(QLatin1Char('.')))
        t.remove(QLatin1Char(','));
    else if (t.count(QLatin1Char(',')) == 1 && t.size() - t.indexOf(QLatin1Char(',')) - 1 != 3)
        t.replace(QLatin1Char(','), QLatin1Char('.')); // "12,5" is a decimal comma, "1,000" a separator
    else
        t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A caption shown as "Rarity - C2" when custom 2's caption is Rarity turns back into "Custom 2".
// An empty caption never matches. Any other name passes through unchanged.
QString FilterParameterName(const QString &shown, const QString &custom1Caption, const QString &custom2Caption,
                            const QString &custom3Caption)
{
    const QString captions[] = {custom1Caption, custom2Caption, custom3Caption};
    for (int i = 0; i < 3; ++i) {
        if (!captions[i].isEmpty() && shown == captions[i] + QStringLiteral(" - C") + QString::number(i + 1))
            return QStringLiteral("Custom ") + QString::number(i + 1);
    }
    return shown;
}

// ticked already holds the user's change. Returns false for indices out of range and when the tick
// set is left as it was. Reticking All unticks every other row and returns whether any was
// unticked. Unticking All ticks it again and returns false. Ticking another row unticks All.
// Unticking the last other row ticks All again.
bool ApplyQuickFilterTick(QVector<bool> &ticked, int allRow, int changed)
{
    if (allRow < 0 || allRow >= ticked.size() || changed < 0 || changed >= ticked.size())
        return false;
    if (changed == allRow) {
        if (!ticked[allRow]) {
            // The all row cannot be unticked by hand.
            ticked[allRow] = true;
            return false;
        }
        bool unticked = false;
        for (int i = 0; i < ticked.size(); ++i) {
            if (i != allRow && ticked[i]) {
                ticked[i] = false;
                unticked = true;
            }
        }
        return unticked;
    }
    if (ticked[changed]) {
        ticked[allRow] = false;
        return true;
    }
    bool any = false;
    for (int i = 0; i < ticked.size(); ++i)
        any = any || (i != allRow && ticked[i]);
    if (!any)
        ticked[allRow] = true;
    return true;
}

// A column view gives each record one value, so the counts of its ticked values add up to the
// filtered record count. Views where one record can carry several values, an Undefined or All
// tick, an empty tick list, or any other filter part, give nothing, and the caller must count some
// other way.
std::optional<qint64> SummedViewByCount(const CollectionFilterState &state)
{
    if (state.viewByTicks.isEmpty())
        return std::nullopt;
    switch (state.viewBy) {
    case ViewBy::Keywords:
    case ViewBy::Condition:
    case ViewBy::CertifiedBy:
    case ViewBy::Album:
    case ViewBy::Location:
    case ViewBy::PurchasedFrom:
    case ViewBy::SoldTo:
    case ViewBy::People: return std::nullopt; // one record can carry several of the values
    default: break;
    }
    qint64 sum = 0;
    for (const QuickFilterTick &t : state.viewByTicks) {
        if (t.kind != QuickFilterTick::Kind::Value)
            return std::nullopt;
        sum += t.recCount;
    }
    if (!FilterPanelCondition(state).isEmpty() || !StatusCheckCondition(state.statusCheckIds).isEmpty() ||
        !SearchCondition(state.searchText, state.searchField).isEmpty() ||
        (state.builderEnabled && !state.builderClause.text.trimmed().isEmpty()))
        return std::nullopt;
    return sum;
}

namespace {

// "SELECT COUNT(DISTINCT X.COL_ID) FROM (rows) X" restricted to the records
// that exist: the quantity, purchase, sale and keyword rows have no foreign
// key and may outlive their record.
QString countLinkedRecords(const QString &rows)
{
    // DISTINCT counts a record once, however many of its rows match.
    return QStringLiteral("SELECT COUNT(DISTINCT X.COL_ID) FROM (") + rows +
           QStringLiteral(") X WHERE EXISTS (SELECT 1 FROM BAN_COLLECTION C WHERE C.ID = X.COL_ID)");
}

// An empty tick list gives false.
bool onlyValueTicks(const QList<QuickFilterTick> &ticks)
{
    if (ticks.isEmpty())
        return false;
    for (const QuickFilterTick &t : ticks) {
        if (t.kind != QuickFilterTick::Kind::Value)
            return false;
    }
    return true;
}

} // namespace

// Gives a count statement only when exactly one of the status tree and the view-by list filters
// and no other part does. The equality test of the two emptinesses rules out both together and
// neither. Keywords with keys 3 and 5 give the linked-row count over BAN_COL_KEY_LINK WHERE KEY_ID
// IN (?,?), binding 3 and 5.
std::optional<SqlClause> LinkedRecordsCountStatement(const CollectionFilterState &state)
{
    const SqlClause status = StatusTreeCondition(state.statusTicks);
    const SqlClause viewBy = ViewByCondition(state.viewBy, state.viewByTicks);
    // Removing the ticks from a copy lets BuildMainFilter tell whether anything besides them
    // filters.
    CollectionFilterState rest = state;
    rest.statusTicks.clear();
    rest.viewByTicks.clear();
    if (!BuildMainFilter(rest).isEmpty() || status.isEmpty() == viewBy.isEmpty())
        return std::nullopt;

    QVariantList values;
    if (!status.isEmpty()) {
        if (!onlyValueTicks(state.statusTicks))
            return std::nullopt;
        for (const QuickFilterTick &t : state.statusTicks) {
            if (const auto id = intKey(t.key))
                values.append(*id);
        }
        if (values.isEmpty())
            return std::nullopt;
        // A status link always has its record (a foreign key sees to it),
        // so the links are counted alone.
        return SqlClause{QStringLiteral("SELECT COUNT(DISTINCT COL_ID) FROM BAN_COL_STA_LINK WHERE STA_ID IN (") +
                             placeholders(int(values.size())) + QStringLiteral(")"),
                         values};
    }

    if (!onlyValueTicks(state.viewByTicks))
        return std::nullopt;
    const ViewBy v = state.viewBy;
    // Country is left out here because it falls to the default case below, which gives nothing.
    const bool numericKeys = v == ViewBy::Keywords || v == ViewBy::PurchasedFrom || v == ViewBy::SoldTo || v == ViewBy::People;
    for (const QuickFilterTick &t : state.viewByTicks) {
        if (!numericKeys)
            values.append(t.key);
        else if (const auto id = intKey(t.key))
            values.append(*id);
    }
    if (values.isEmpty())
        return std::nullopt;
    const QString in = placeholders(int(values.size()));
    QString rows;
    switch (v) {
    case ViewBy::Keywords:
        rows = QStringLiteral("SELECT COL_ID FROM BAN_COL_KEY_LINK WHERE KEY_ID IN (") + in + QStringLiteral(")");
        break;
    case ViewBy::PurchasedFrom:
        rows = QStringLiteral("SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID IN (") + in + QStringLiteral(")");
        break;
    case ViewBy::SoldTo:
        rows = QStringLiteral("SELECT COL_ID FROM BAN_COLLECTION_SALES WHERE PEO_ID IN (") + in + QStringLiteral(")");
        break;
    case ViewBy::People:
        // UNION ALL may list a record twice; the DISTINCT of the count makes up for it. The values
        // are bound twice, once for each half.
        rows = QStringLiteral("SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID IN (") + in +
               QStringLiteral(") UNION ALL SELECT COL_ID FROM BAN_COLLECTION_SALES WHERE PEO_ID IN (") + in + QStringLiteral(")");
        values += values;
        break;
    case ViewBy::Condition:
    case ViewBy::CertifiedBy:
    case ViewBy::Album:
    case ViewBy::Location:
        rows = QStringLiteral("SELECT COL_ID FROM BAN_COLLECTION_QUANTITES WHERE ") + quantityViewColumn(v) + QStringLiteral(" IN (") +
               in + QStringLiteral(")");
        break;
    // Country and the other column views reach here; SummedViewByCount counts them instead.
    default:
        // The column views are counted by summing their values' counts.
        return std::nullopt;
    }
    return SqlClause{countLinkedRecords(rows), values};
}
