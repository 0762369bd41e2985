#pragma once

#include "collection/CollectionFilter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class CachedDataSet;
class FbAttachment;

// -- Many records at once -----------------------------------------------------

// The records a bulk change works on: the IDs chosen in the list, or every
// record the list's filter matches (read when the change runs, inside its
// own transaction, so the records written are exactly those matched then).
struct RecordTarget
{
    QList<int> ids;
    std::optional<SqlClause> where; // FsMainFormFilter; takes the place of `ids`

    static RecordTarget ofIds(const QList<int> &ids) { return {ids, std::nullopt}; }
    static RecordTarget matching(const SqlClause &where) { return {{}, where}; }
};

// Hears the progress of a bulk change between its slices; false stops it
// (then nothing is written). May be empty.
using BulkProgress = std::function<bool(int done, int total)>;

// Records are written in slices of this many, one statement per slice where
// the rule allows: large enough to keep the engine busy, small enough for
// the window to stay alive between them.
constexpr int BulkSliceSize = 500;

struct BulkResult
{
    bool ok = false;
    bool stopped = false;    // the user stopped it: nothing was written
    QString message;         // the engine's text on failure
    int records = 0;         // records the change went through
    QList<int> changedIds;   // records written (all of them for "Multi Edit")
    QStringList columns;     // BAN_COLLECTION columns written
};

// -- "Multi Edit": one value for chosen fields of many records ---------------

// The fields the dialog offers, each with a tick; only ticked fields are in
// `values` (a null value clears the column). Values are in the column's type:
// text, the country's ID, a whole number, a date.
struct MultiRecordEdit
{
    QHash<QString, QVariant> values;
    bool removeFront = false;
    bool removeBack = false;
    bool removeAdditional = false; // the further pictures (BAN_IMAGE rows)

    bool anyTicked() const { return !values.isEmpty() || removeFront || removeBack || removeAdditional; }
};

// The BAN_COLLECTION columns the dialog can set, in the dialog's order.
const QStringList &MultiEditColumns();
// The ticked fields that make the records' catalogue data differ from the
// catalogue: name, country, series, the first and last year and date,
// denomination, mintage, World Paper Money number, currency.
bool MultiEditTouchesCatalogue(const MultiRecordEdit &edit);

// What every record of the change gets, column by column: the ticked values
// (a blank text or number clears the column; a text longer than its column
// is cut to it), NAME and SERIES starting with a capital with their sort
// forms, COU_NAME of the chosen country, DENOMINATION_SORT, the World Paper
// Money sort key (-1 for a number without a usable digit run), the two
// cleared picture sides, the edit date and, for catalogue data, the date of
// the last catalogue change. The same for every record, so one statement
// writes a whole slice.
struct ColumnAssignment
{
    QString column;
    QVariant value;
};
QList<ColumnAssignment> MultiEditAssignments(const MultiRecordEdit &edit, const QDateTime &now,
                                             const std::function<QString(const QVariant &countryId)> &countryName);

// Writes the edit into every target record in one transaction, slice by
// slice (the further pictures of a slice deleted with it). On failure or
// Stop nothing is written. Bound IDs only.
BulkResult EditMultiRecords(FbAttachment &db, const RecordTarget &target, const MultiRecordEdit &edit, const QDateTime &now,
                            const std::function<QString(const QVariant &countryId)> &countryName, const BulkProgress &progress = {});

// The lookup lists a change of these columns makes stale, by column name
// (COU_ID, SERIES, DENOMINATION, CURRENCY, SIZE, SHAPE, GROUP_NAME, CUSTOM3),
// and whether the "View by" list with the given index shows one of them.
QStringList ListColumnsTouched(const QStringList &columns);
bool ViewByTouched(int viewBy, const QStringList &columns);

// -- The table window ----------------------------------------------------------

// A value typed into a list column of the table window is offered by that
// value list at once: added to the list's rows in memory only (the list is
// never written, and is let go of when the window closes). False for a blank
// value or one the list holds already (in any letter case).
bool AddListValueInMemory(CachedDataSet &list, const QString &value);

// -- Keyword tagging ----------------------------------------------------------

// The keyword selector's answer: (keyword ID, TriState) per keyword, and
// "Remove Existing Keywords". For one record the selector's ticks give
// every keyword 1 or 0, so the links become exactly the ticked ones.
struct KeywordEdit
{
    QList<QPair<int, int>> states;
    bool removeExisting = false;

    // Every keyword ticked (1) or not (0): the links of one record.
    static KeywordEdit exactly(const QList<int> &allKeywordIds, const QList<int> &ticked);
    bool changesNothing() const;
};

// One record's plan (PlanRecordLinks); `changed` tells whether its links
// end up other than they were (links deleted and put back are no change).
struct KeywordRecordPlan
{
    QList<int> insert;
    QList<int> remove;
    bool deleteAll = false;
    bool changed = false;
};
KeywordRecordPlan PlanKeywords(const QSet<int> &existing, const KeywordEdit &edit);

// Adds and removes links for every target record in one transaction, slice
// by slice: the links are read, planned (PlanRecordLinks) and written, and
// every record whose links changed gets RECORD_LAST_COLNECT_DATA_EDIT = now;
// records left as they were keep their dates. On failure or Stop nothing is
// written. `changedIds` are the records whose links changed.
BulkResult EditRecordKeywords(FbAttachment &db, const RecordTarget &target, const KeywordEdit &edit, const QDateTime &now,
                              const BulkProgress &progress = {});
