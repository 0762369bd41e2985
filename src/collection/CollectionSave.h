#pragma once

#include <QDateTime>
#include <QStringList>

class CachedDataSet;

// What a list row edited in place changed, for the lists that follow it.
struct EditedRowChanges
{
    QStringList columns;        // the written columns that differ from the file
    bool catalogueData = false; // a change the catalogue submission must see
};

// Brings a list row edited in place to what the record editor would write:
// the edit date, NAME and SERIES starting with a capital and their sort
// columns, the denomination's and catalogue number's sort keys, the date of
// the last change of catalogue data and the shown NAME_YEAR. Returns the
// changed columns; nothing is touched when the row has no change.
EditedRowChanges PrepareEditedRow(CachedDataSet &list, int row, const QDateTime &now);
