#pragma once

#include "collection/CollectionDetails.h"
#include "lists/KalvorStatus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

class CachedDataSet;
class FbAttachment;

// -- The columns of a quantity row -------------------------------------------

// The twelve columns a quantity row carries besides its keys, in the order
// the condition grid shows them.
enum QuantityColumn {
    QtyCondition,
    QtyCertifiedBy,
    QtyHave,
    QtyWish,
    QtyTrade,
    QtySell,
    QtyValueSell,
    QtyValueCatalog,
    QtyValueCatalog2,
    QtyAlbum,
    QtyAlbumPage,
    QtyLocation,
    QuantityColumnCount
};

// BAN_COLLECTION_QUANTITES' name of the column.
QString QuantityColumnName(int column);
bool IsQuantityNumberColumn(int column); // the four quantities and the page
bool IsQuantityMoneyColumn(int column);  // the three values
// The texts' longest length in the file.
int QuantityTextLimit(int column);

// A column's value: texts as they are, numbers as numbers; the page is null
// when it is 0 or missing.
QVariant QuantityValue(const QuantityRow &row, int column);
void SetQuantityValue(QuantityRow &row, int column, const QVariant &value);
// The twelve columns hold the same values (keys and position aside).
bool SameQuantityValues(const QuantityRow &a, const QuantityRow &b);

// The lookup lists a quantity row's texts come from: the column names of the
// certified-by, album and location lists whose value differs between the two.
QStringList ChangedQuantityLists(const QuantityRow &before, const QuantityRow &after);

// The condition list (BAN_QUANTITES) by position.
QVector<ConditionListEntry> ReadConditionList(FbAttachment &db);
// A row of a set over BAN_COLLECTION_QUANTITES.
QuantityRow QuantityRowOf(const CachedDataSet &set, int row);
QVector<QuantityRow> QuantityRowsOf(const CachedDataSet &set);
QVector<QuantityCounts> QuantityCountsOf(const QVector<QuantityRow> &rows);

// -- The condition grid ------------------------------------------------------

// The quantities of one record as the record editor and the Collection page
// show them (cdsQuantitesShow): the conditions of the condition list first,
// then the stored rows the list does not place. Rows are always in position
// order, positions run from 1 without gaps, so a row's index is its
// position - 1.
//
// Each row remembers the values it was loaded with; a post compares against
// them so the save can pass over rows the user left alone.
class ConditionGridTable
{
public:
    // CHANGED: what the save does with a row.
    enum Changed { NotChanged = 0, Changed = 1, Dropped = 2 };

    void load(const QVector<ConditionListEntry> &conditionList, const QVector<QuantityRow> &stored);
    void clear() { m_rows.clear(); }

    int rowCount() const { return int(m_rows.size()); }
    const QuantityRow &row(int r) const { return m_rows.at(r).values; }
    QVector<QuantityRow> rows() const;
    int changed(int r) const { return m_rows.at(r).changed; }
    // The row holds a stored row (it has an ID).
    bool isStored(int r) const { return m_rows.at(r).values.id.has_value(); }

    // Posts new values into a row (its ID and position stay). A row added in
    // this session, or one whose twelve columns differ from the values it
    // was loaded with, becomes CHANGED 1, any other CHANGED 0. Returns true
    // for CHANGED 1.
    bool post(int r, const QuantityRow &values);
    // A new row at the end (position = rows + 1), CHANGED 1. Returns its index.
    int append(const QuantityRow &values);
    // Takes the row out; every later row moves up one position (each such
    // move is a post).
    void remove(int r);
    void setId(int r, std::optional<qint64> id);
    void setChanged(int r, int changed) { m_rows[r].changed = changed; }
    // The row becomes what is stored: what it holds now is its new reference.
    void markStored(int r);

    QVector<QuantityCounts> counts() const;

private:
    struct Entry
    {
        QuantityRow values;
        std::optional<QuantityRow> reference; // none for a row added here
        int changed = NotChanged;
    };
    void recompute(Entry &e);

    QVector<Entry> m_rows;
};

// -- Record editor: the grid written back into its detail set ----------------

// The record editor's save writes the grid into tabQuantites (a set over the
// record's BAN_COLLECTION_QUANTITES rows with its generator): a row the user
// never touched that is not stored, and every empty row, are dropped
// (CHANGED 2); every other row is edited into its stored row or inserted (and
// the grid row takes the new ID); stored rows that no grid row keeps any more
// are deleted. Rows whose values did not change are not touched, so the save
// writes nothing for them. Nothing is written to the file here.
void WriteConditionGridBack(ConditionGridTable &grid, CachedDataSet &tabQuantites, int recordId);

// -- Collection page: one row written at once ---------------------------------

struct QuantityRowSaveResult
{
    bool ok = false;
    QString message;              // the user's message on failure
    std::optional<qint64> id;     // the row's ID now (none: not stored or deleted)
    bool deleted = false;         // the stored row went because the row is empty
    QStringList listsToReload;    // CERTIFIED_BY, LOCATION_ALBUM, LOCATION1 whose value changed
    bool refreshGrouping = false; // the page's "View by" list shows what changed
};

// Writes one row of the page's condition grid in a transaction of its own:
// an empty row deletes its stored row, any other edits its stored row (found
// by `before`'s ID) or inserts one for the record. `before` holds the row's
// values before the edit. On failure nothing is written and the message says
// why; the caller keeps the user's values.
QuantityRowSaveResult SaveQuantityRow(FbAttachment &db, int recordId, const QuantityRow &before, const QuantityRow &after, int viewBy);

// Deletes one stored row in a transaction of its own; false with the message
// on failure.
bool DeleteQuantityRow(FbAttachment &db, qint64 id, QString *message);

// -- Edit Multi Quantities ----------------------------------------------------

// What the multi-record quantity dialog asks for: the chosen condition and
// the fields whose boxes are ticked (an empty optional is left alone).
struct MultiQuantityEdit
{
    bool addNew = false; // "Add new record in quantities"; else edit existing ones
    QString condition;
    std::optional<qint64> have, wish, trade, sell;
    std::optional<double> valueSell, valueCatalog, valueCatalog2;
    std::optional<QString> album, location, certifiedBy;
    std::optional<qint64> page; // 0 is stored as 0

    bool anyTicked() const;
};

struct MultiQuantityResult
{
    bool ok = false;
    bool written = false; // false also when nothing was ticked
    QString message;
    int edited = 0;
    int inserted = 0;
    int deleted = 0;
    QStringList listsToReload;
    bool refreshGrouping = false;
};

// For each record in the given order: the first stored row of the chosen
// condition is edited (with "edit existing"), otherwise a row of that
// condition is added; the ticked fields take the dialog's values; a row left
// empty is deleted (or not added). Everything in one transaction: on failure
// nothing is written. Record IDs are bound in chunks. `progress` (may be
// empty) hears each record done.
MultiQuantityResult EditMultiQuantities(FbAttachment &db, const QList<int> &recordIds, const MultiQuantityEdit &edit, int viewBy,
                                        const std::function<void(int done, int total)> &progress = {});
