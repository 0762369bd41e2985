#pragma once

#include "platform/firebird/FbStatement.h"

#include <QStringList>
#include <QVariant>

class CachedDataSet;

// Compares two texts as the engine's UNICODE_CI collation orders them:
// letter case is ignored, accents are not.
int CompareUnicodeCi(const QString &a, const QString &b);

// Orders two field values: NULL before everything, numbers as numbers,
// dates as dates, text as the engine sorts a UNICODE_CI column (texts the
// collation calls equal ordered by case, lower case first).
int CompareFieldValues(const QVariant &a, const QVariant &b);

// Puts an in-memory sort on a dataset. With both newFirst and force set,
// NEW_SORT goes ahead of the sort fields, ascending: the list's own rows (0)
// keep their order and rows flagged 1 (freshly imported) follow them, sorted
// among themselves; in-memory tables ignore that prefix. Without sort fields
// and without force the sort is cleared.
void SetDataSetSort(CachedDataSet &dataset, const QStringList &sortFields, const QStringList &descendingFields,
                    bool newFirst, bool force);
void ClearDataSetSort(CachedDataSet &dataset);

// Whether the row needs saving (see CachedDataSet::isRecordChanged).
bool IsRecordChanged(const CachedDataSet &dataset, int row);
