#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <optional>

// A piece of SQL with the values of its "?" placeholders, in order. The
// Collection page hands its WHERE and ORDER BY to exports, reports and the
// Statistics page as this one value, so text and values never part.
struct SqlClause
{
    QString text;
    QVariantList params;

    bool isEmpty() const { return text.isEmpty(); }
    bool operator==(const SqlClause &o) const { return text == o.text && params == o.params; }
};

// The entries of the "View by" choice, in the order of the choice box.
enum class ViewBy {
    Country = 0,
    Series,
    IssuedYear,
    FirstIssuedYear,
    LastIssuedYear,
    Keywords,
    Denomination,
    Currency,
    Size,
    Shape,
    Group,
    Custom3,
    Condition,
    CertifiedBy,
    Album,
    Location,
    PurchasedFrom,
    SoldTo,
    People,
};
inline constexpr int ViewByCount = 19;

// One ticked row of a quick-filter list. The two rows of the list's own are
// told apart by their kind, never by their text: a series really called
// "undefined" is an ordinary value row.
struct QuickFilterTick
{
    enum class Kind { All, Undefined, Value };
    Kind kind = Kind::Value;
    QString key; // the row's ID for value rows (a number as text for numeric views)
    qint64 recCount = 0;

    static QuickFilterTick all() { return {Kind::All, {}, 0}; }
    static QuickFilterTick undefined() { return {Kind::Undefined, {}, 0}; }
    static QuickFilterTick value(const QString &key, qint64 recCount = 0) { return {Kind::Value, key, recCount}; }
};

// The filter panel's comparison operators, in the order of the operator box.
enum class FilterOperator { Equal = 0, Greater, Less, NotEqual };

struct YearCondition
{
    int kind = 0; // 0 year of issue, 1 first year, 2 last year
    std::optional<int> from;
    std::optional<int> to;
};

struct DateCondition
{
    // 0 first issued, 1 last issued, 2 purchase, 3 sale, 4 record added, 5 last edit
    int kind = 0;
    QDate date; // null when not given
};

struct MoneyCondition
{
    int kind = 0; // 0 selling, 1 catalogue, 2 catalogue 2, 3 purchase price, 4 sold price
    FilterOperator op = FilterOperator::Equal;
    std::optional<double> value;
};

struct QuantityCondition
{
    int kind = 0; // 0 have, 1 wish, 2 trade, 3 sell
    FilterOperator op = FilterOperator::Equal;
    std::optional<qint64> value;
};

// One of the three parameter lines. `name` is the parameter's own name
// ("Country", "Custom 1", ...) after a renamed custom caption was mapped
// back by FilterParameterName. Type 1 parameters use `text`; check-list
// parameters use `values`: IDs for Country, Keyword and the people, the
// shown texts for the others.
struct ParameterLine
{
    QString name;
    QString text;
    QVariantList values;
};

// Everything the Collection page's WHERE clause depends on, read from the
// widgets by the page (and later by exports and the Statistics page).
struct CollectionFilterState
{
    // Status tree: ticked rows. Empty means only the all row is ticked.
    QList<QuickFilterTick> statusTicks; // value keys are status IDs
    // "View by" list.
    ViewBy viewBy = ViewBy::Country;
    QList<QuickFilterTick> viewByTicks; // in list order

    // Filter panel.
    YearCondition year;
    DateCondition date1;
    DateCondition date2;
    MoneyCondition money1;
    MoneyCondition money2;
    QuantityCondition quantity;
    ParameterLine parameters[3];
    QList<int> statusCheckIds;

    // Search box: text as typed (the placeholder is the page's business) and
    // the position of the field chooser.
    QString searchText;
    int searchField = 0;

    // Filter builder condition, used only while its box is ticked.
    SqlClause builderClause;
    bool builderEnabled = false;
};

// The six parts of the WHERE clause, each on its own (empty when it gives
// no condition). Exposed for the view-by list, whose counts follow the
// status tree alone.
SqlClause StatusTreeCondition(const QList<QuickFilterTick> &ticks);
SqlClause ViewByCondition(ViewBy viewBy, const QList<QuickFilterTick> &ticks);
SqlClause FilterPanelCondition(const CollectionFilterState &state);
SqlClause StatusCheckCondition(const QList<int> &statusIds);
SqlClause SearchCondition(const QString &text, int field);

// Typed text made part of a LIKE pattern that is read with ESCAPE '\':
// "%", "_" and "\" then match themselves, never any text.
QString LikeLiteral(const QString &text);
// The placeholder of such a pattern. Its own type, not the column's: the
// engine would refuse a pattern longer than the column with an error, where
// it simply matches nothing.
inline constexpr int LikePatternLength = 8191;
QString LikePattern();

// The columns the search box looks in, at the positions of the field
// chooser (position 1 is the first); the last position, the automatic index,
// is not a column and comes after these. Text columns compare
// case-insensitively from their start, or anywhere when `contains` is set.
struct SearchField
{
    const char *column;
    bool contains;
};
const QVector<SearchField> &SearchFields();
// Whether the search covers every field or one: `field` 0 (or any position
// outside the chooser) searches all.
bool SearchesAllFields(int field);
// The automatic index as the search compares it: the last seven digits of
// the record ID, zero-padded.
QString AutoIndexText(qint64 id);

// " WHERE " + the non-empty parts joined by " AND ", or empty.
SqlClause BuildMainFilter(const CollectionFilterState &state);

// True when the filter panel or the search box holds a filter.
bool MainFilterActive(const CollectionFilterState &state);
// True when a quick-filter list holds a filter (a row other than "all").
bool QuickFilterActive(const CollectionFilterState &state);
// True when the ticks of one quick-filter list filter: some are set and
// "all" is not among them.
bool TicksFilter(const QList<QuickFilterTick> &ticks);

// The computed columns of the list that sort without the "COL." prefix.
const QStringList &ComputedListColumns();
// True for a name the list can be sorted on: a non-picture column of the
// record table or a computed column. Names from settings files are checked
// against this before they reach SQL.
bool IsSortableColumn(const QString &name);

// The list's sort as stored with the page settings, made fit for use: names
// trimmed and upper-cased, unknown and repeated ones dropped, NAME read as
// NAME_SORT while the "sort by the sort form of the name" setting is on, and
// ID when nothing is left. Descending names not among the
// sort names are dropped.
struct SortOrder
{
    QStringList fields;
    QStringList descending;
};
SortOrder EffectiveSortOrder(const QStringList &storedFields, const QStringList &storedDescending, bool sortByNameSort);

// " ORDER BY " + the terms, or empty. Names are trimmed and upper-cased;
// unknown names are dropped. A name in `descendingFields` sorts descending.
SqlClause BuildMainOrderBy(const QStringList &sortFields, const QStringList &descendingFields);
// The same order, written so that the engine sorts the matching records
// instead of walking a column's index: quicker when few records match, since
// the walk visits every record in index order to find them.
SqlClause BuildSortedOrderBy(const QStringList &sortFields, const QStringList &descendingFields);
// True when the engine can read the records in this order along an index of
// the record table (all of them ascending), so the first rows come without a
// sort.
bool OrderFollowsAnIndex(const QStringList &sortFields, const QStringList &descendingFields);

// Reads a money or quantity box's text as a number: thousands separators
// and blanks are dropped, a decimal comma is accepted when no point is
// present. Nothing for text that is not a number.
std::optional<double> ParseFilterNumber(const QString &text);

// Maps a renamed custom caption followed by " - C1", " - C2" or " - C3" back
// to "Custom 1", "Custom 2" or "Custom 3"; other names stay as they are.
QString FilterParameterName(const QString &shown, const QString &custom1Caption, const QString &custom2Caption,
                            const QString &custom3Caption);

// The rule both quick-filter lists follow when a tick changes. `ticked` holds
// every row's tick with the change already made; `allRow` is the position of
// the all row and `changed` the row the user clicked. The ticks are put right
// and the result says whether the main list must be reloaded.
bool ApplyQuickFilterTick(QVector<bool> &ticked, int allRow, int changed);

// When only value rows of the view-by list are ticked, the sum of their
// counts is the number of matching records — but only when nothing else
// filters and one record carries at most one value of the view. Returns the
// sum in that case.
std::optional<qint64> SummedViewByCount(const CollectionFilterState &state);

// When the only filter is a set of ticked statuses, or ticked values of a
// view that lives in rows of its own (keywords, quantities, purchases,
// sales), the matching records are counted from those rows through their
// index instead of by testing every record. Nothing for other filters.
std::optional<SqlClause> LinkedRecordsCountStatement(const CollectionFilterState &state);
