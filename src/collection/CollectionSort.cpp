/*
 * Turns header clicks and the "Select Sort Fields" window into the SortLists that order the
 * Collection list. GetSortColumn maps a grid field to the column the list actually sorts by, and
 * the other functions work on those mapped names. SortByColumn edits the lists for a click, and
 * SortMarkOf reads them back for the header shading. SortFieldRows and SortListsFromRows convert
 * between the lists and the window's rows, and MoveSortField and SortFieldMoveTarget rearrange
 * those rows' positions.
 */
#include "collection/CollectionSort.h"

#include "common/QorSettings.h"

#include <algorithm>

SortColumnOptions SortColumnOptionsFromSettings()
{
    const TSettings &s = Settings();
    return SortColumnOptions{s.FSortCatalogNoAsInteger, s.FSortName, s.FSortSeries};
}

QString GetSortColumn(const QString &field, const SortColumnOptions &options, bool headerClick)
{
    // Only header-click fields are trimmed and upper-cased. Other callers' fields come back
    // unchanged unless a rule below maps them, and the comparisons ignore case either way.
    const QString f = headerClick ? field.trimmed().toUpper() : field;
    if (headerClick) {
        static const QStringList notSortable{QStringLiteral("IMAGE_FRONT_SMALL"), QStringLiteral("IMAGE_BACK_SMALL"),
                                             QStringLiteral("IMAGE_FRONT_LARGE"), QStringLiteral("IMAGE_BACK_LARGE"),
                                             QStringLiteral("STATUS_ID"),         QStringLiteral("STATUS_NAME")};
        if (f.isEmpty() || notSortable.contains(f))
            return QString();
    }
    // Three mappings depend on the settings, while DENOMINATION always maps. For example, with
    // sortName set, a click on " name " gives NAME_SORT.
    if (options.catalogNoAsInteger && f.compare(QLatin1String("WORLD_PAPER_MONEY_NUMBER"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K");
    if (options.sortName && f.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("NAME_SORT");
    if (options.sortSeries && f.compare(QLatin1String("SERIES"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SERIES_SORT");
    if (f.compare(QLatin1String("DENOMINATION"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DENOMINATION_SORT");
    return f;
}

namespace {

bool has(const QStringList &list, const QString &name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

qsizetype indexOf(const QStringList &list, const QString &name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void drop(QStringList &list, const QString &name)
{
    list.removeIf([&](const QString &s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

void SortByColumn(SortLists &lists, const QString &f, bool shift)
{
    if (f.isEmpty())
        return;
    const bool ascending = has(lists.asc, f);
    const bool descending = has(lists.desc, f);
    // Plain click: with asc {NAME} and desc {}, a click on NAME gives asc {} and desc {NAME}. A
    // second click, with NAME now only descending, gives asc {NAME} again. A click on any other
    // column replaces all the sort fields.
    if (!shift) {
        lists.fields = {f};
        if (ascending && !descending) {
            lists.asc.clear();
            lists.desc = {f};
        } else {
            lists.asc = {f};
            lists.desc.clear();
        }
        return;
    }
    // Shift-click flips the direction but keeps the column's place in fields: ascending moves to
    // desc, descending moves to asc, and a new column is appended ascending.
    if (ascending) {
        drop(lists.asc, f);
        drop(lists.desc, f);
        lists.desc.append(f);
    } else if (descending) {
        drop(lists.desc, f);
        lists.asc.append(f);
    } else {
        lists.asc.append(f);
    }
    if (!has(lists.fields, f))
        lists.fields.append(f);
}

SortMark SortMarkOf(const SortLists &lists, const QString &sortColumn)
{
    // A column in fields but in neither list gets Sorted, which means shaded with no direction
    // mark.
    if (sortColumn.isEmpty() || !has(lists.fields, sortColumn))
        return SortMark::None;
    if (has(lists.asc, sortColumn))
        return SortMark::Ascending;
    if (has(lists.desc, sortColumn))
        return SortMark::Descending;
    return SortMark::Sorted;
}

// For example, a window [0, 100) holding 80 matches is re-sorted in memory. With 150 matches, or
// with a window starting at 100, the engine sorts again.
bool SortChangeReloads(qint64 recCount, const PageWindow &window)
{
    // A window further on holds rows chosen by the old order: re-sorting
    // them would show the wrong records, so only [0, n) with every match
    // in it is sorted in memory.
    return window.from != 0 || recCount > qint64(window.to) - qint64(window.from);
}

QVector<SortFieldRow> SortFieldRows(const QVector<std::pair<QString, QString>> &columns, const SortLists &lists,
                                    const SortColumnOptions &options)
{
    QVector<SortFieldRow> rows;
    for (const auto &[caption, field] : columns) {
        if (field == QLatin1String("STATUS_NAME") || field == QLatin1String("IMAGE_FRONT_SMALL") ||
            field == QLatin1String("IMAGE_BACK_SMALL"))
            continue;
        SortFieldRow row;
        row.caption = caption;
        row.field = field;
        const QString s = GetSortColumn(field, options, false);
        // A ticked row takes its 1-based precedence in fields as its position, and a sortOrder of
        // 2 when its column is in desc.
        const qsizetype at = indexOf(lists.fields, s);
        if (at >= 0) {
            row.selected = true;
            row.sortOrder = has(lists.desc, s) ? 2 : 1;
            row.position = int(at) + 1;
        } else {
            row.selected = false;
            row.sortOrder = -1;
            // An unticked row gets its row index plus a fixed offset. The stable sort below then
            // puts it after the ticked rows' low positions and keeps the column order among
            // unticked rows.
            row.position = int(rows.size()) + 666;
        }
        rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const SortFieldRow &a, const SortFieldRow &b) { return a.position < b.position; });
    return rows;
}

SortLists SortListsFromRows(QVector<SortFieldRow> rows, const SortColumnOptions &options)
{
    // Sorting this copy lets callers pass rows in any order. The first row by position that maps
    // to a sort column wins, and later rows mapping to the same column, or to an empty one, are
    // skipped.
    std::stable_sort(rows.begin(), rows.end(), [](const SortFieldRow &a, const SortFieldRow &b) { return a.position < b.position; });
    SortLists out;
    for (const SortFieldRow &row : rows) {
        if (!row.selected)
            continue;
        const QString s = GetSortColumn(row.field, options, false);
        if (s.isEmpty() || has(out.fields, s))
            continue;
        out.fields.append(s);
        (row.sortOrder == 2 ? out.desc : out.asc).append(s);
    }
    return out;
}

void MoveSortField(QVector<int> &positions, int p, int q)
{
    if (p == q)
        return;
    const qsizetype moved = positions.indexOf(p);
    if (moved < 0)
        return;
    // Negating the moved entry takes it out of the shift below. For example, {1,2,3,4} with p=4
    // and q=2: the moved entry becomes -4, entries 2 and 3 become 3 and 4, and the moved entry
    // then gets 2, giving {1,3,4,2}. An unknown p leaves the vector unchanged.
    positions[moved] = -p;
    for (int &pos : positions) {
        if (pos <= 0)
            continue;
        if (q < p && pos >= q && pos < p)
            ++pos;
        else if (p < q && pos > p && pos <= q)
            --pos;
    }
    positions[moved] = q;
}

int SortFieldMoveTarget(const QVector<int> &positions, int current, SortFieldMove move)
{
    // Neighbours are found in a sorted copy, so they follow position order rather than vector
    // order. For example, {3,1,2} with current 2 and Up gives 1.
    QVector<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype at = sorted.indexOf(current);
    if (at < 0 || sorted.isEmpty())
        return current;
    switch (move) {
    case SortFieldMove::First: return sorted.first();
    case SortFieldMove::Last: return sorted.last();
    case SortFieldMove::Up: return at > 0 ? sorted[at - 1] : current;
    case SortFieldMove::Down: return at + 1 < sorted.size() ? sorted[at + 1] : current;
    }
    return current;
}
