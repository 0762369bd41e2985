#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <functional>

class CachedDataSet;

// What a row of the record list changed when it was written, for the lists
// that follow it.
struct EditedRowChanges
{
    QStringList columns;        // the written columns that differ from the file
    bool catalogueData = false; // a change the catalogue submission must see

    bool column(const char *name) const { return columns.contains(QLatin1String(name)); }
};

// The rules that run on a row of the record list before it is written, by
// whichever writer (record editor, grid, details panel).
struct RowPostRules
{
    QDateTime now;
    // WORLD_PAPER_MONEY_NUMBER_K for a number without a usable digit run.
    enum class CatalogKey { Null, MinusOne } catalogKey = CatalogKey::MinusOne;
    // COU_NAME for a changed COU_ID; not called when it is empty.
    std::function<QString(const QVariant &countryId)> countryName;
    // Detail changes that make a record's catalogue data differ from the
    // catalogue: keyword links, and pictures of a side not from Colnect.
    bool catalogueDetailChange = false;
};

// Brings a row to what is written: RECORD_LAST_EDIT when edited (not when
// inserted), NAME and SERIES starting with a capital and their sort columns,
// COU_NAME, DENOMINATION_SORT, WORLD_PAPER_MONEY_NUMBER_K, the date of the
// last change of catalogue data and the shown NAME_YEAR. Returns the changed
// columns; a row without changes is left alone.
EditedRowChanges PreparePostedRow(CachedDataSet &list, int row, const RowPostRules &rules);

// The values a new row of the record list starts with: RECORD_ADDED today,
// INDEX_AUTO_SHOW from its ID, NEW_SORT 0 and a fresh UNIQUE_GUID.
void InitNewRecordRow(CachedDataSet &list, int row, const QDate &today);
