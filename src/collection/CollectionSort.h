#pragma once

#include "collection/CollectionQuery.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The sort order of the Collection list as the user sets it: header clicks
// of the two tables and the "Select Sort Fields" window. Names compare
// without regard to letter case.

// The settings that turn a grid column into a different sort column.
struct SortColumnOptions
{
    bool catalogNoAsInteger = true; // WORLD_PAPER_MONEY_NUMBER sorts by its number
    bool sortName = false;          // NAME sorts by its sort form
    bool sortSeries = false;        // SERIES sorts by its sort form
};
SortColumnOptions SortColumnOptionsFromSettings();

// The column the list sorts by for a grid column's field; empty when the
// column cannot be sorted by (only for header clicks: pictures, statuses, a
// column without a field). The Country column's field is COU_ID, so it sorts
// by the country's ID.
QString GetSortColumn(const QString &field, const SortColumnOptions &options, bool headerClick);

struct SortLists
{
    QStringList fields; // in order of precedence
    QStringList asc;
    QStringList desc; // a sort column in neither runs ascending
};

// A header click on a column sorting by `sortColumn`. Without Shift the
// column becomes the only sort column, ascending, or flipped when it was
// already ascending; with Shift it is appended (or flipped where it is).
void SortByColumn(SortLists &lists, const QString &sortColumn, bool shift);

// How a sort column is marked: not at all, shaded without a direction
// mark, or shaded with its direction.
enum class SortMark { None, Sorted, Ascending, Descending };
SortMark SortMarkOf(const SortLists &lists, const QString &sortColumn);

// After the sort changed: true when the engine must sort again, false when
// every matching record is in memory and the rows there can be re-sorted.
// That is so only for a window from the first record that holds them all.
bool SortChangeReloads(qint64 recCount, const PageWindow &window);

// -- "Select Sort Fields" --------------------------------------------------

struct SortFieldRow
{
    bool selected = false;
    QString caption;   // ParameterName
    QString field;     // ParameterFieldName
    int sortOrder = -1; // 1 ascending, 2 descending, -1 not selected
    int position = 0;
};

// The window's rows from the columns (caption, field) in their order,
// leaving out the picture and status columns: the sorted columns first in
// their precedence, the others after them in column order.
QVector<SortFieldRow> SortFieldRows(const QVector<std::pair<QString, QString>> &columns, const SortLists &lists,
                                    const SortColumnOptions &options);
// The lists the ticked rows give, in position order.
SortLists SortListsFromRows(QVector<SortFieldRow> rows, const SortColumnOptions &options);

// Moves the row at position p to position q, the rows between closing up
// (rows with positions of zero or less stay where they are).
void MoveSortField(QVector<int> &positions, int p, int q);

enum class SortFieldMove { First, Last, Up, Down };
// The position a row at `current` goes to: that of the first, last, previous
// or next row in position order (the same position when there is none).
int SortFieldMoveTarget(const QVector<int> &positions, int current, SortFieldMove move);
