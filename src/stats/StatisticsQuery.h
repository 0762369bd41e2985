#pragma once

#include "collection/CollectionFilter.h"

#include <QString>
#include <QStringList>
#include <QVector>

class FbTransaction;
class IniFile;

// The Statistics page counts the filtered records grouped by one property.
// Its views are numbered in the order of its own "View by" box, which starts
// with "Status" and so differs from the Collection page's ViewBy.
inline constexpr int StatisticsViewCount = 20;
inline constexpr int StatisticsViewStatus = 0;
inline constexpr int StatisticsViewCountry = 1;
inline constexpr int StatisticsViewDenomination = 7;
inline constexpr int StatisticsViewCustom3 = 12;

// The captions of the page's "View by" box; entry 12 shows the renamed third
// custom caption when one is set.
QStringList StatisticsViewCaptions(const QString &custom3Caption = QString());

// The WHERE clause of the page: the Collection page's builder over the
// status tree, the filter panel and the search box, never the view-by ticks
// or the filter builder, whatever the state holds.
SqlClause StatisticsWhere(CollectionFilterState state);

// One statement for a view: its SELECT, the WHERE clause, the grouping and
// the count condition (denominations in their value order). The clause's
// values stay bound. An index outside 0..19 is read as the country view.
SqlClause StatisticsStatement(int view, const SqlClause &where);

// One row of the result: the group's key, its count and its shown value.
struct StatisticsRow
{
    QString id;
    qint64 recCount = 0;
    QString name;

    bool operator==(const StatisticsRow &o) const { return id == o.id && recCount == o.recCount && name == o.name; }
};

QVector<StatisticsRow> ReadStatisticsRows(FbTransaction &transaction, int view, const SqlClause &where);
// Rows from a query's plain values (ID, REC_COUNT, NAME), as a worker hands
// them over.
StatisticsRow StatisticsRowFromValues(const QVector<QVariant> &values);

// The chart's order of rows: by name descending, or by count descending
// (equal counts then by name descending, so the order does not depend on
// how the engine returned them).
QVector<StatisticsRow> ChartOrder(QVector<StatisticsRow> rows, bool byCount);

// "Max Items per Page:": the entries and the number of categories each
// shows at a time (0 for "all").
QStringList ItemsPerPageCaptions();
int ItemsPerPageValue(int position);

// The pages of the chart for `itemsPerPage` (0: everything on one page).
int ChartPageCount(int categoryCount, int itemsPerPage);
// The first category shown after moving the chart by `steps` categories
// (negative towards the start); the last page stays full. 0 while every
// category fits.
int ChartScrollTo(int categoryCount, int itemsPerPage, int first, int steps);
// The chart's category labels for the rows in chart order. A category axis
// keeps one of two equal labels only, and would drop an empty one; each
// label is made distinct with invisible marks so that every row keeps its
// bar (an empty value shows as a blank).
QStringList ChartCategoryLabels(const QVector<StatisticsRow> &rows);

// Whether an activation must load the figures again: the query is closed
// while a file is open, another file is open than the one the figures came
// from, or a refresh was asked for.
bool StatisticsReloadDue(bool queryOpen, bool connected, const QString &openFile, const QString &loadedFile, bool forceRefresh);

// The diagram kinds, in the order of the ribbon buttons and the "VIEW" key.
enum class ChartKind { Bar = 0, Column, Line, Pie };

// Section "Statistics" of General.ini. Values out of range read as the
// defaults.
struct StatisticsSettings
{
    int sort = 0;  // SORT: 0 by name, 1 by count
    int items = 2; // ITEMS: position of "Max Items per Page:"
    int view = 0;  // VIEW: ChartKind

    void read(const IniFile &ini);
    void write(IniFile &ini) const;
    void load(const QString &generalIniPath);
    bool save(const QString &generalIniPath) const;
};

QString StatisticsSettingsSection(); // "Statistics"

// The sum of the counts, the table's footer.
qint64 StatisticsTotal(const QVector<StatisticsRow> &rows);
// A count as the table shows it: thousands separated, negative with "-".
QString FormatStatisticsCount(qint64 count);

// The title written into a saved chart: the view, the quick-filter caption
// when one is set, the file's name and the total of the counts.
QString StatisticsChartTitle(const QString &viewCaption, const QString &filterCaption, const QString &databaseFile, qint64 total);
