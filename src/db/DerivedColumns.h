#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The columns of a banknote record that are worked out from others and never
// typed by the user.

// The numeric form of a face value as text: "½" → "0.49", "2½" → "2.49",
// "1.½" → "1.5", "3/4" → "0.75", "1,000" unchanged; the empty text when it
// has none (a zero denominator included).
QString DenominationToNumber(const QString &denomination);

// DENOMINATION_SORT: the face value as a number, or NULL.
QVariant DenominationSortValue(const QString &denomination);

// What WORLD_PAPER_MONEY_NUMBER_K holds when the number has no usable digits:
// the record editor and table multi-edit leave it NULL, the other writers -1.
enum class CatalogKeyFallback { Null, MinusOne };

// WORLD_PAPER_MONEY_NUMBER_K: the first run of digits of the catalogue number
// when it has fewer than 10 digits; NULL for an empty number.
QVariant WorldPaperMoneyNumberKey(const QString &number, CatalogKeyFallback fallback);

// NAME_SORT / SERIES_SORT: the sort form (a leading omit word dropped,
// trimmed) with its first character upper-cased.
QString SortColumnValue(const QString &text, const QStringList &omitWords);

// UNIQUE_GUID: a new GUID in its braced 38-character registry form.
QString NewUniqueGuid();
