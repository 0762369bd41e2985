/*
 * Builds and runs the grouped count statements behind the Statistics page and supplies the
 * arithmetic the page needs around them. A filter state becomes a WHERE clause through
 * StatisticsWhere. StatisticsStatement places that clause inside one of twenty view statements,
 * and ReadStatisticsRows runs the result on a caller's transaction to produce id/count/name rows.
 * ChartOrder, the paging helpers and ChartCategoryLabels then shape those rows for the chart,
 * while the remaining functions decide when to reload, persist the page's choices in the
 * "Statistics" section, and format totals and titles.
 */
#include "stats/StatisticsQuery.h"

#include "common/IniFile.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {

// One view's statement in three pieces, joined by StatisticsStatement with no separator added,
// which is why every piece ends with a space.
struct ViewStatement
{
    const char *select; // up to and including the FROM clause
    // The terms after GROUP BY; the Denomination view also groups by DENOMINATION_SORT so that its
    // ORDER BY on that column is allowed.
    const char *groupTerms;
    // The HAVING condition; counting the grouped column drops the NULL group, whose count is 0.
    const char *countCondition;
};

// The statements of the twenty views. What a count means follows from them:
// a record counts once in the group of its own value; once per linked status
// (grouped by name, so same-named statuses of different groups share a row)
// or keyword; once per distinct value among its quantity rows; once per
// distinct person among its purchases, sales or both. A NULL value counts 0
// and is dropped by the count condition, an empty text is a value of its own.
const ViewStatement &viewStatement(int view)
{
    // Entries are in the same order as the captions in StatisticsViewCaptions, so one index names
    // the same view in both.
    static const ViewStatement statements[StatisticsViewCount] = {
        {"SELECT   STA.NAME AS ID,   COUNT(STA.ID) AS REC_COUNT,   STA.NAME FROM   BAN_COL_STA_LINK LNK   INNER JOIN "
         "BAN_COLLECTION COL ON (LNK.COL_ID = COL.ID)   INNER JOIN BAN_STATUS STA ON (LNK.STA_ID = STA.ID) ",
         "  STA.NAME,   STA.NAME ", "  COUNT(STA.ID) > 0 "},
        {"SELECT   COU_NAME AS ID,   COUNT(COU_NAME) AS REC_COUNT,   COU_NAME AS NAME FROM   BAN_COLLECTION COL ", "  COU_NAME ",
         "  COUNT(COU_NAME) > 0 "},
        {"SELECT   SERIES AS ID,   COUNT(SERIES) AS REC_COUNT,   SERIES AS NAME FROM   BAN_COLLECTION COL ", "  SERIES ",
         "  COUNT(SERIES) > 0 "},
        {"SELECT   CAST(ISSUED_YEAR AS VARCHAR(50)) AS ID,   COUNT(ISSUED_YEAR) AS REC_COUNT,   CAST(ISSUED_YEAR AS VARCHAR(50)) AS "
         "NAME FROM   BAN_COLLECTION COL ",
         "  ISSUED_YEAR ", "  COUNT(ISSUED_YEAR) > 0 "},
        {"SELECT   CAST(FIRST_ISSUED_YEAR AS VARCHAR(50)) AS ID,   COUNT(FIRST_ISSUED_YEAR) AS REC_COUNT,   CAST(FIRST_ISSUED_YEAR AS "
         "VARCHAR(50)) AS NAME FROM   BAN_COLLECTION COL ",
         "  FIRST_ISSUED_YEAR ", "  COUNT(FIRST_ISSUED_YEAR) > 0 "},
        {"SELECT   CAST(LAST_ISSUED_YEAR AS VARCHAR(50)) AS ID,   COUNT(LAST_ISSUED_YEAR) AS REC_COUNT,   CAST(LAST_ISSUED_YEAR AS "
         "VARCHAR(50)) AS NAME FROM   BAN_COLLECTION COL ",
         "  LAST_ISSUED_YEAR ", "  COUNT(LAST_ISSUED_YEAR) > 0 "},
        {"SELECT   KEW.ID AS ID,   COUNT(KEW.NAME) AS REC_COUNT,   KEW.NAME AS NAME FROM   BAN_COLLECTION COL   INNER JOIN "
         "BAN_COL_KEY_LINK LIN ON (COL.ID = LIN.COL_ID)   INNER JOIN BAN_KEYWORDS KEW ON (LIN.KEY_ID = KEW.ID) ",
         "  KEW.ID,   KEW.NAME ", "  COUNT(KEW.NAME) > 0 "},
        {"SELECT   DENOMINATION AS ID,   COUNT(DENOMINATION) AS REC_COUNT,   DENOMINATION AS NAME FROM   BAN_COLLECTION COL ",
         "  DENOMINATION, DENOMINATION_SORT ", "  COUNT(DENOMINATION) > 0 "},
        {"SELECT   CURRENCY AS ID,   COUNT(CURRENCY) AS REC_COUNT,   CURRENCY AS NAME FROM   BAN_COLLECTION COL ", "  CURRENCY ",
         "  COUNT(CURRENCY) > 0 "},
        {"SELECT   \"SIZE\" AS ID,   COUNT(\"SIZE\") AS REC_COUNT,   \"SIZE\" AS NAME FROM   BAN_COLLECTION COL ", "  \"SIZE\" ",
         "  COUNT(\"SIZE\") > 0 "},
        {"SELECT   SHAPE AS ID,   COUNT(SHAPE) AS REC_COUNT,   SHAPE AS NAME FROM   BAN_COLLECTION COL ", "  SHAPE ",
         "  COUNT(SHAPE) > 0 "},
        {"SELECT   GROUP_NAME AS ID,   COUNT(GROUP_NAME) AS REC_COUNT,   GROUP_NAME AS NAME FROM   BAN_COLLECTION COL ",
         "  GROUP_NAME ", "  COUNT(GROUP_NAME) > 0 "},
        {"SELECT   CUSTOM3 AS ID,   COUNT(CUSTOM3) AS REC_COUNT,   CUSTOM3 AS NAME FROM   BAN_COLLECTION COL ", "  CUSTOM3 ",
         "  COUNT(CUSTOM3) > 0 "},
        {"SELECT   CONDITION AS ID,   COUNT(CONDITION) AS REC_COUNT,   CONDITION AS NAME FROM   BAN_COLLECTION COL   INNER JOIN "
         "(SELECT COL_ID, CONDITION FROM BAN_COLLECTION_QUANTITES GROUP BY COL_ID, CONDITION) QUA ON (COL.ID = QUA.COL_ID) ",
         "  CONDITION ", "  COUNT(CONDITION) > 0 "},
        {"SELECT   CERTIFIED_BY AS ID,   COUNT(CERTIFIED_BY) AS REC_COUNT,   CERTIFIED_BY AS NAME FROM   BAN_COLLECTION COL   "
         "INNER JOIN (SELECT COL_ID, CERTIFIED_BY FROM BAN_COLLECTION_QUANTITES GROUP BY COL_ID, CERTIFIED_BY) QUA ON (COL.ID = "
         "QUA.COL_ID) ",
         "  CERTIFIED_BY ", "  COUNT(CERTIFIED_BY) > 0 "},
        {"SELECT   LOCATION_ALBUM AS ID,   COUNT(LOCATION_ALBUM) AS REC_COUNT,   LOCATION_ALBUM AS NAME FROM   BAN_COLLECTION COL   "
         "INNER JOIN (SELECT COL_ID, LOCATION_ALBUM FROM BAN_COLLECTION_QUANTITES GROUP BY COL_ID, LOCATION_ALBUM) QUA ON (COL.ID = "
         "QUA.COL_ID) ",
         "  LOCATION_ALBUM ", "  COUNT(LOCATION_ALBUM) > 0 "},
        {"SELECT   LOCATION1 AS ID,   COUNT(LOCATION1) AS REC_COUNT,   LOCATION1 AS NAME FROM   BAN_COLLECTION COL   INNER JOIN "
         "(SELECT COL_ID, LOCATION1 FROM BAN_COLLECTION_QUANTITES GROUP BY COL_ID, LOCATION1) QUA ON (COL.ID = QUA.COL_ID) ",
         "  LOCATION1 ", "  COUNT(LOCATION1) > 0 "},
        {"SELECT   CAST(PEO.ID AS VARCHAR(10)) AS ID,   COUNT(PEO.NAME) AS REC_COUNT,   PEO.NAME AS NAME FROM   BAN_COLLECTION COL   "
         "INNER JOIN (SELECT COL_ID, PEO_ID FROM BAN_COLLECTION_PURCHASES GROUP BY COL_ID, PEO_ID) PUR ON (COL.ID = PUR.COL_ID)   "
         "INNER JOIN BAN_PEOPLE PEO ON (PUR.PEO_ID = PEO.ID) ",
         "  PEO.ID,   PEO.NAME ", "  COUNT(PEO.NAME) > 0 "},
        {"SELECT   CAST(PEO.ID AS VARCHAR(10)) AS ID,   COUNT(PEO.NAME) AS REC_COUNT,   PEO.NAME AS NAME FROM   BAN_COLLECTION COL   "
         "INNER JOIN (SELECT COL_ID, PEO_ID FROM BAN_COLLECTION_SALES GROUP BY COL_ID, PEO_ID) SAL ON (COL.ID = SAL.COL_ID)   "
         "INNER JOIN BAN_PEOPLE PEO ON (SAL.PEO_ID = PEO.ID) ",
         "  PEO.ID,   PEO.NAME ", "  COUNT(PEO.NAME) > 0 "},
        {"SELECT   CAST(PEO.ID AS VARCHAR(10)) AS ID,   COUNT(PEO.NAME) AS REC_COUNT,   PEO.NAME AS NAME FROM   BAN_COLLECTION COL   "
         "INNER JOIN (SELECT COL_ID, PEO_ID FROM                (SELECT COL_ID, PEO_ID FROM BAN_COLLECTION_PURCHASES                "
         "UNION                SELECT COL_ID, PEO_ID FROM BAN_COLLECTION_SALES)                GROUP BY COL_ID, PEO_ID) SAL ON "
         "(COL.ID = SAL.COL_ID)   INNER JOIN BAN_PEOPLE PEO ON (SAL.PEO_ID = PEO.ID) ",
         "  PEO.ID,   PEO.NAME ", "  COUNT(PEO.NAME) > 0 "},
    };
    // Any view number outside 0..StatisticsViewCount-1, such as -1 or 20, falls back to the
    // Country statement.
    return statements[view >= 0 && view < StatisticsViewCount ? view : StatisticsViewCountry];
}

// Names compare without regard to case first, so "euro" does not sort after
// every capital; equal ones fall back to the exact text for a fixed order.
bool nameLess(const QString &a, const QString &b)
{
    // Example: "Dollar" sorts before "euro" because d < e ignoring case; "Euro" and "euro" tie
    // ignoring case, so the exact comparison puts "Euro" first.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// Keys inside the section named by StatisticsSettingsSection.
const QString SortKey = QStringLiteral("SORT");
const QString ItemsKey = QStringLiteral("ITEMS");
const QString ViewKey = QStringLiteral("VIEW");

// Keeps value only within 0..last; for example, 7 with last 5 gives the fallback.
int inRange(int value, int last, int fallback)
{
    return value >= 0 && value <= last ? value : fallback;
}

} // namespace

// Indexed by view number; a blank or whitespace-only custom caption keeps "Custom 3".
QStringList StatisticsViewCaptions(const QString &custom3Caption)
{
    QStringList captions{
        QStringLiteral("Status"),       QStringLiteral("Country"),       QStringLiteral("Series"),
        QStringLiteral("Year of Issue"), QStringLiteral("First Year of Issue"), QStringLiteral("Last Year of Issue"),
        QStringLiteral("Keywords"),     QStringLiteral("Denomination"),  QStringLiteral("Currency"),
        QStringLiteral("Size"),         QStringLiteral("Shape"),         QStringLiteral("Group"),
        QStringLiteral("Custom 3"),     QStringLiteral("Condition"),     QStringLiteral("Certified By"),
        QStringLiteral("Album"),        QStringLiteral("Location"),      QStringLiteral("Purchased From"),
        QStringLiteral("Sold To "),     QStringLiteral("People"),
    };
    if (!custom3Caption.trimmed().isEmpty())
        captions[StatisticsViewCustom3] = custom3Caption;
    return captions;
}

// The state is taken by value, so clearing it here leaves the caller's copy alone. The view-by
// ticks and the advanced builder clause do not narrow the statistics; the rest of the filter goes
// through BuildMainFilter.
SqlClause StatisticsWhere(CollectionFilterState state)
{
    state.viewByTicks.clear();
    state.builderEnabled = false;
    state.builderClause = SqlClause();
    return BuildMainFilter(state);
}

// Example with an empty where for Country: "SELECT ... FROM BAN_COLLECTION COL GROUP BY COU_NAME
// HAVING COUNT(COU_NAME) > 0". The where text sits right after FROM and its joins, and its
// parameters are passed on unchanged. Only Denomination gets an ORDER BY; every other view returns
// rows in whatever order the database gives.
SqlClause StatisticsStatement(int view, const SqlClause &where)
{
    const ViewStatement &s = viewStatement(view);
    SqlClause statement;
    statement.text = QLatin1String(s.select) + where.text + QStringLiteral("GROUP BY ") + QLatin1String(s.groupTerms) +
                     QStringLiteral("HAVING ") + QLatin1String(s.countCondition);
    if (view == StatisticsViewDenomination)
        statement.text += QStringLiteral("ORDER BY   DENOMINATION_SORT ");
    statement.params = where.params;
    return statement;
}

// Columns are read by position (0 ID, 1 REC_COUNT, 2 NAME); a missing position yields an empty
// text or 0 rather than failing.
StatisticsRow StatisticsRowFromValues(const QVector<QVariant> &values)
{
    StatisticsRow row;
    row.id = values.value(0).toString();
    row.recCount = values.value(1).toLongLong();
    row.name = values.value(2).toString();
    return row;
}

// All rows are read into memory at once. The transaction belongs to the caller, who opens and ends
// it.
QVector<StatisticsRow> ReadStatisticsRows(FbTransaction &transaction, int view, const SqlClause &where)
{
    const SqlClause statement = StatisticsStatement(view, where);
    FbStatement st(transaction, statement.text);
    st.bindAll(statement.params);
    st.open();
    QVector<StatisticsRow> rows;
    while (st.fetch())
        rows.append(StatisticsRowFromValues(st.rowValues()));
    return rows;
}

// The rows are taken by value, so the caller's order is kept. With byCount, higher counts come
// first; equal counts, and every pair when byCount is false, go in descending name order. Example:
// (a,5),(b,5),(c,3) becomes b, a, c. The sort is stable, so rows whose names are exactly equal
// keep their order.
QVector<StatisticsRow> ChartOrder(QVector<StatisticsRow> rows, bool byCount)
{
    std::stable_sort(rows.begin(), rows.end(), [byCount](const StatisticsRow &a, const StatisticsRow &b) {
        if (byCount && a.recCount != b.recCount)
            return a.recCount > b.recCount;
        return nameLess(b.name, a.name);
    });
    return rows;
}

// Position 0 means all; positions 1..5 match ItemsPerPageValue.
QStringList ItemsPerPageCaptions()
{
    return {QStringLiteral("all"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"),
            QStringLiteral("50")};
}

// Example: position 3 gives 30; 0 or anything outside 1..5 gives 0, meaning every category on one
// page.
int ItemsPerPageValue(int position)
{
    return position >= 1 && position <= 5 ? position * 10 : 0;
}

// Example: 45 categories at 20 per page gives (45+19)/20 = 3. No categories, or all on one page,
// gives 1.
int ChartPageCount(int categoryCount, int itemsPerPage)
{
    if (categoryCount <= 0)
        return 1;
    if (itemsPerPage <= 0)
        return 1;
    return (categoryCount + itemsPerPage - 1) / itemsPerPage;
}

// Returns the first shown index, kept so that a full page stays visible. Example: 45 categories,
// 20 per page, first 20, steps +10 gives clamp(30, 0, 25) = 25. When everything fits, the result
// is 0.
int ChartScrollTo(int categoryCount, int itemsPerPage, int first, int steps)
{
    if (itemsPerPage <= 0 || categoryCount <= itemsPerPage)
        return 0;
    return std::clamp(first + steps, 0, categoryCount - itemsPerPage);
}

// Chart categories need distinct labels, but names can repeat, for example people or keywords with
// different IDs. Each repeat gets more zero-width spaces, so "A","A","A" becomes "A", "A"+1, "A"+2
// while all look alike. An empty name shows as a single space, and a real " " name after it is
// also made distinct.
QStringList ChartCategoryLabels(const QVector<StatisticsRow> &rows)
{
    QStringList labels;
    QSet<QString> used;
    for (const StatisticsRow &r : rows) {
        QString label = r.name.isEmpty() ? QStringLiteral(" ") : r.name;
        while (used.contains(label))
            label += QChar(0x200B); // zero-width space
        used.insert(label);
        labels.append(label);
    }
    return labels;
}

// Reload when forced, when connected with nothing loaded yet, or when connected to a file other
// than the one last loaded. Without a connection only forceRefresh reloads.
bool StatisticsReloadDue(bool queryOpen, bool connected, const QString &openFile, const QString &loadedFile, bool forceRefresh)
{
    if (forceRefresh)
        return true;
    if (!queryOpen && connected)
        return true;
    return connected && openFile != loadedFile;
}

QString StatisticsSettingsSection()
{
    return QStringLiteral("Statistics");
}

// Each stored value is kept only in its range (sort 0..1, items 0..5, view 0..3). A missing or
// out-of-range value takes the default.
void StatisticsSettings::read(const IniFile &ini)
{
    const QString section = StatisticsSettingsSection();
    const StatisticsSettings defaults;
    sort = inRange(ini.intValue(section, SortKey, defaults.sort), 1, defaults.sort);
    items = inRange(ini.intValue(section, ItemsKey, defaults.items), 5, defaults.items);
    view = inRange(ini.intValue(section, ViewKey, defaults.view), 3, defaults.view);
}

void StatisticsSettings::write(IniFile &ini) const
{
    const QString section = StatisticsSettingsSection();
    ini.setInt(section, SortKey, sort);
    ini.setInt(section, ItemsKey, items);
    ini.setInt(section, ViewKey, view);
}

// An unreadable file leaves the current values as they are.
void StatisticsSettings::load(const QString &generalIniPath)
{
    IniFile ini(generalIniPath);
    if (ini.load())
        read(ini);
}

// The file is loaded first so that its other sections survive the save.
bool StatisticsSettings::save(const QString &generalIniPath) const
{
    IniFile ini(generalIniPath);
    if (!ini.load())
        return false; // a file that cannot be read is not overwritten
    write(ini);
    return ini.save();
}

// Views that count a record in several rows (statuses, keywords, quantities, people) can give a
// total larger than the number of records.
qint64 StatisticsTotal(const QVector<StatisticsRow> &rows)
{
    qint64 total = 0;
    for (const StatisticsRow &r : rows)
        total += r.recCount;
    return total;
}

// A fixed US English locale gives the same separators on every system, for example 12345 becomes
// "12,345". Negatives get "-" before the formatted magnitude.
QString FormatStatisticsCount(qint64 count)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return count < 0 ? QStringLiteral("-") + english.toString(-count) : english.toString(count);
}

// Empty parts are left out, and only the file name of the database is used. Example: "Country", no
// filter, "lists/main.fdb" and 1234 give "Country — main.fdb — Total: 1,234".
QString StatisticsChartTitle(const QString &viewCaption, const QString &filterCaption, const QString &databaseFile, qint64 total)
{
    QStringList parts{viewCaption.trimmed()};
    if (!filterCaption.isEmpty())
        parts.append(filterCaption);
    if (!databaseFile.isEmpty())
        parts.append(QFileInfo(databaseFile).fileName());
    parts.append(QStringLiteral("Total: ") + FormatStatisticsCount(total));
    return parts.join(QStringLiteral(" \u2014 "));
}
