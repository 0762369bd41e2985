/*
 * Maps a QuantityRow to and from the columns of BAN_COLLECTION_QUANTITES by column index, and
 * keeps the in-memory condition grid, where each entry holds its values, a reference copy and a
 * change state. Three write paths share copyInto: WriteConditionGridBack stages the whole grid
 * into a set that is already open, SaveQuantityRow writes one row at once, and EditMultiQuantities
 * sets the ticked columns on many records in one apply. The two direct writes report which
 * editable lists and which View by grouping may now be stale.
 */
#include "editing/QuantityEditing.h"

#include "platform/KalvorError.h"
#include "lists/IdChunks.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QHash>
#include <QSet>

namespace {

// The order must follow the column indexes used by QuantityValue and SetQuantityValue, since
// QuantityColumnName looks names up by index.
const char *const ColumnNames[QuantityColumnCount] = {"CONDITION",     "CERTIFIED_BY",   "QUANTITY_HAVE",   "QUANTITY_WISH",
                                                      "QUANTITY_TRADE", "QUANTITY_SELL", "VALUE_SELL",      "VALUE_CATALOG",
                                                      "VALUE_CATALOG_2", "LOCATION_ALBUM", "LOCATION_ALBUM_PAGE", "LOCATION1"};

const char *const QuantityTable = "BAN_COLLECTION_QUANTITES";
const char *const QuantityGenerator = "BAN_COLLECTION_QUANTITES_ID_GEN";

// The "View by" groupings that show quantity rows.
enum QuantityGrouping { ViewByCondition = 12, ViewByCertifiedBy = 13, ViewByAlbum = 14, ViewByLocation = 15 };

QString text(const QVariant &v)
{
    // A null value reads as an empty string.
    return v.isNull() ? QString() : v.toString();
}

// What a row writes into the file: blank texts as NULL, a page of 0 as NULL.
QVariant fileValue(const QuantityRow &row, int column)
{
    // QuantityValue has already turned a page of 0 into null; here an empty string becomes null
    // too.
    const QVariant v = QuantityValue(row, column);
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant();
    return v;
}

// Sets a field only when it differs, so an unchanged row stays unchanged.
void setIfDifferent(CachedDataSet &set, int row, const QString &field, const QVariant &value)
{
    const int index = set.fieldIndex(field);
    // A field the set does not have is skipped, and an equal value is not written, so the row's
    // state stays Unchanged.
    if (index >= 0 && !SameFieldValue(set.value(row, index), value))
        set.setValue(row, index, value);
}

void copyInto(CachedDataSet &set, int row, const QuantityRow &values)
{
    for (int c = 0; c < QuantityColumnCount; ++c)
        setIfDifferent(set, row, QuantityColumnName(c), fileValue(values, c));
}

QString applyMessage(const QStringList &errors, const QString &form)
{
    // A single error that is not a "DataSet: " one is shown as it stands; otherwise all errors
    // follow a heading naming the form.
    if (errors.size() == 1 && !errors.first().startsWith(QLatin1String("DataSet: ")))
        return errors.first();
    return QStringLiteral("Error at Applying Data.\nForm: ") + form + QLatin1Char('\n') + errors.join(QLatin1Char('\n'));
}

int groupingOfList(const QString &column)
{
    // Any column other than CERTIFIED_BY and LOCATION_ALBUM is taken as the location list,
    // LOCATION1.
    if (column == QLatin1String("CERTIFIED_BY"))
        return ViewByCertifiedBy;
    if (column == QLatin1String("LOCATION_ALBUM"))
        return ViewByAlbum;
    return ViewByLocation;
}

} // namespace

QString QuantityColumnName(int column)
{
    // An index outside the table gives an empty QString.
    return column >= 0 && column < QuantityColumnCount ? QLatin1String(ColumnNames[column]) : QString();
}

bool IsQuantityNumberColumn(int column)
{
    // Relies on the enum's order: Have through Sell lie next to each other, as do the three value
    // columns.
    return (column >= QtyHave && column <= QtySell) || column == QtyAlbumPage;
}

bool IsQuantityMoneyColumn(int column)
{
    return column >= QtyValueSell && column <= QtyValueCatalog2;
}

int QuantityTextLimit(int column)
{
    // Condition text may take 50 characters; every other text column may take 100.
    return column == QtyCondition ? 50 : 100;
}

QVariant QuantityValue(const QuantityRow &r, int column)
{
    switch (column) {
    case QtyCondition: return r.condition;
    case QtyCertifiedBy: return r.certifiedBy;
    case QtyHave: return r.quantityHave;
    case QtyWish: return r.quantityWish;
    case QtyTrade: return r.quantityTrade;
    case QtySell: return r.quantitySell;
    case QtyValueSell: return r.valueSell;
    case QtyValueCatalog: return r.valueCatalog;
    case QtyValueCatalog2: return r.valueCatalog2;
    case QtyAlbum: return r.locationAlbum;
    // An unset page and a page of 0 both read as null, so they compare equal and are written the
    // same way.
    case QtyAlbumPage: return r.locationAlbumPage.value_or(0) == 0 ? QVariant() : QVariant(*r.locationAlbumPage);
    case QtyLocation: return r.location;
    default: return QVariant();
    }
}

void SetQuantityValue(QuantityRow &r, int column, const QVariant &value)
{
    // Null reads as 0 for counts and values; only the page keeps null apart, as unset.
    const auto whole = [&value] { return value.isNull() ? 0 : value.toLongLong(); };
    const auto money = [&value] { return value.isNull() ? 0.0 : value.toDouble(); };
    switch (column) {
    case QtyCondition: r.condition = text(value); break;
    case QtyCertifiedBy: r.certifiedBy = text(value); break;
    case QtyHave: r.quantityHave = whole(); break;
    case QtyWish: r.quantityWish = whole(); break;
    case QtyTrade: r.quantityTrade = whole(); break;
    case QtySell: r.quantitySell = whole(); break;
    case QtyValueSell: r.valueSell = money(); break;
    case QtyValueCatalog: r.valueCatalog = money(); break;
    case QtyValueCatalog2: r.valueCatalog2 = money(); break;
    case QtyAlbum: r.locationAlbum = text(value); break;
    case QtyAlbumPage:
        if (value.isNull())
            r.locationAlbumPage.reset();
        else
            r.locationAlbumPage = value.toLongLong();
        break;
    case QtyLocation: r.location = text(value); break;
    default: break;
    }
}

bool SameQuantityValues(const QuantityRow &a, const QuantityRow &b)
{
    // Compares column values only; id and pos take no part.
    for (int c = 0; c < QuantityColumnCount; ++c) {
        if (!SameFieldValue(QuantityValue(a, c), QuantityValue(b, c)))
            return false;
    }
    return true;
}

QStringList ChangedQuantityLists(const QuantityRow &before, const QuantityRow &after)
{
    QStringList out;
    // Only the three list columns are compared, as text, so null and an empty string count as the
    // same.
    for (int c : {int(QtyCertifiedBy), int(QtyAlbum), int(QtyLocation)}) {
        if (QuantityValue(before, c).toString() != QuantityValue(after, c).toString())
            out.append(QuantityColumnName(c));
    }
    return out;
}

QVector<ConditionListEntry> ReadConditionList(FbAttachment &db)
{
    QVector<ConditionListEntry> out;
    // A read-only transaction, committed once the statement is closed.
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    {
        // Ordered by POS, then ID, so entries with the same position keep a fixed order.
        FbStatement st(tr, QStringLiteral("SELECT POS, CONDITION FROM BAN_QUANTITES ORDER BY POS, ID"));
        st.open();
        while (st.fetch())
            out.append({st.value(0).toInt(), text(st.value(1))});
        st.close();
    }
    tr.commit();
    return out;
}

QuantityRow QuantityRowOf(const CachedDataSet &set, int row)
{
    QuantityRow q;
    const QVariant id = set.value(row, QStringLiteral("ID"));
    // A row without an ID leaves id unset.
    if (!id.isNull())
        q.id = id.toLongLong();
    for (int c = 0; c < QuantityColumnCount; ++c)
        SetQuantityValue(q, c, set.value(row, QuantityColumnName(c)));
    return q;
}

QVector<QuantityRow> QuantityRowsOf(const CachedDataSet &set)
{
    QVector<QuantityRow> out;
    out.reserve(set.rowCount());
    for (int r = 0; r < set.rowCount(); ++r) {
        out.append(QuantityRowOf(set, r));
        // pos is the 1-based row order of the set.
        out.last().pos = r + 1;
    }
    return out;
}

QVector<QuantityCounts> QuantityCountsOf(const QVector<QuantityRow> &rows)
{
    QVector<QuantityCounts> out;
    out.reserve(rows.size());
    // The rule only asks whether a count is above 0; counts beyond an int
    // cannot be typed (nine digits) but are clamped all the same.
    const auto clamp = [](qint64 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    for (const QuantityRow &r : rows) {
        QuantityCounts c;
        c.have = clamp(r.quantityHave);
        c.wish = clamp(r.quantityWish);
        c.trade = clamp(r.quantityTrade);
        c.sell = clamp(r.quantitySell);
        out.append(c);
    }
    return out;
}

// ---------------------------------------------------------------------------

void ConditionGridTable::load(const QVector<ConditionListEntry> &conditionList, const QVector<QuantityRow> &stored)
{
    m_rows.clear();
    const QVector<QuantityRow> grid = BuildConditionGrid(conditionList, stored);
    m_rows.reserve(grid.size());
    for (const QuantityRow &row : grid)
        m_rows.append({row, row, NotChanged});
}

QVector<QuantityRow> ConditionGridTable::rows() const
{
    QVector<QuantityRow> out;
    out.reserve(m_rows.size());
    for (const Entry &e : m_rows)
        out.append(e.values);
    return out;
}

void ConditionGridTable::recompute(Entry &e)
{
    // An entry without a reference, such as one just appended, is always Changed.
    e.changed = !e.reference || !SameQuantityValues(e.values, *e.reference) ? Changed : NotChanged;
}

bool ConditionGridTable::post(int r, const QuantityRow &values)
{
    Entry &e = m_rows[r];
    // The row's own id and pos are kept, so posted values cannot move it or change its key: values
    // with id 9 posted to the row with id 4 keep id 4.
    const std::optional<qint64> id = e.values.id;
    const int pos = e.values.pos;
    e.values = values;
    e.values.id = id;
    e.values.pos = pos;
    recompute(e);
    return e.changed == Changed;
}

int ConditionGridTable::append(const QuantityRow &values)
{
    Entry e;
    e.values = values;
    // A new entry has no id and no reference, so it stays Changed until markStored.
    e.values.id.reset();
    e.values.pos = rowCount() + 1;
    e.changed = Changed;
    m_rows.append(e);
    return rowCount() - 1;
}

void ConditionGridTable::remove(int r)
{
    m_rows.removeAt(r);
    // Positions after r close the gap: removing row 3 of 5 turns positions 4 and 5 into 3 and 4;
    // pos is not compared, so recompute keeps each state.
    for (int i = r; i < rowCount(); ++i) {
        m_rows[i].values.pos = i + 1;
        recompute(m_rows[i]);
    }
}

void ConditionGridTable::setId(int r, std::optional<qint64> id)
{
    m_rows[r].values.id = id;
}

void ConditionGridTable::markStored(int r)
{
    // The current values become the reference, so later posts are compared with what was written.
    m_rows[r].reference = m_rows[r].values;
    m_rows[r].changed = NotChanged;
}

QVector<QuantityCounts> ConditionGridTable::counts() const
{
    return QuantityCountsOf(rows());
}

// ---------------------------------------------------------------------------

void WriteConditionGridBack(ConditionGridTable &grid, CachedDataSet &tabQuantites, int recordId)
{
    // kept collects the IDs of set rows that must stay; every other row of the set is deleted at
    // the end.
    QSet<qint64> kept;
    for (int r = 0; r < grid.rowCount(); ++r) {
        const QuantityRow &row = grid.row(r);
        // A row with no id that is not Changed has nothing stored and nothing typed, so it is
        // dropped.
        if (grid.changed(r) != ConditionGridTable::Changed && !row.id) {
            grid.setChanged(r, ConditionGridTable::Dropped);
            continue;
        }
        // Empty rows are dropped; an empty row with an id stays out of kept, so its stored row is
        // deleted below.
        if (IsEmptyQuantityRow(row)) {
            grid.setChanged(r, ConditionGridTable::Dropped);
            continue;
        }
        int target = row.id ? tabQuantites.findRow(*row.id) : -1;
        // A stored row the user has not changed is kept without writing.
        if (target >= 0 && grid.changed(r) == ConditionGridTable::NotChanged) {
            kept.insert(*row.id); // left alone: nothing to write
            continue;
        }
        // No id, or an id the set does not hold, adds a new row tied to the record.
        if (target < 0) {
            target = tabQuantites.appendRow();
            tabQuantites.setValue(target, QStringLiteral("COL_ID"), recordId);
        }
        copyInto(tabQuantites, target, row);
        // The ID is read back after copying, and only a row that had no id takes it into the grid.
        const qint64 id = tabQuantites.value(target, QStringLiteral("ID")).toLongLong();
        // The set may have moved the row; the key finds it again.
        if (!row.id)
            grid.setId(r, id);
        kept.insert(id);
    }
    // Walks backwards so a deletion does not shift rows not yet visited.
    for (int t = tabQuantites.rowCount() - 1; t >= 0; --t) {
        if (!kept.contains(tabQuantites.value(t, QStringLiteral("ID")).toLongLong()))
            tabQuantites.deleteRow(t);
    }
}

// ---------------------------------------------------------------------------

QuantityRowSaveResult SaveQuantityRow(FbAttachment &db, int recordId, const QuantityRow &before, const QuantityRow &after, int viewBy)
{
    QuantityRowSaveResult result;
    result.id = before.id;
    CachedDataSet set(&db, QStringLiteral("cdsQuantitesShow"));
    const bool empty = IsEmptyQuantityRow(after);
    QStringList errors;
    try {
        set.setUpdateTable(QLatin1String(QuantityTable), QLatin1String(QuantityGenerator));
        // Binds -1 when the row was never stored, so the set holds only what this save adds.
        set.open(QStringLiteral("SELECT * FROM BAN_COLLECTION_QUANTITES WHERE ID = ?"), {before.id.value_or(-1)});
        int row = before.id ? set.findRow(*before.id) : -1;
        // An empty row means deletion: a stored row is removed, and an unstored one writes
        // nothing.
        if (empty) {
            if (row >= 0)
                set.deleteRow(row);
        } else {
            if (row < 0) {
                row = set.appendRow();
                set.setValue(row, QStringLiteral("COL_ID"), recordId);
            }
            copyInto(set, row, after);
        }
        // applyUpdates can fail by return or by throwing; both leave ok false with only a message.
        if (!set.applyUpdates(&errors)) {
            result.message = applyMessage(errors, QStringLiteral("frmKalvorCollection"));
            return result;
        }
        if (empty) {
            // deleted is true only when a stored row was removed.
            result.deleted = before.id.has_value();
            result.id.reset();
        } else {
            // The ID is read after applying, when the new row holds its key.
            result.id = set.value(row, QStringLiteral("ID")).toLongLong();
        }
    } catch (const KalvorError &e) {
        result.message = e.message();
        return result;
    }
    result.ok = true;
    result.listsToReload = ChangedQuantityLists(before, after);
    // Under View by Condition every save refreshes the grouping; the other groupings only when
    // their own list column changed.
    if (viewBy == ViewByCondition)
        result.refreshGrouping = true;
    for (const QString &column : std::as_const(result.listsToReload)) {
        if (viewBy == groupingOfList(column))
            result.refreshGrouping = true;
    }
    return result;
}

bool DeleteQuantityRow(FbAttachment &db, qint64 id, QString *message)
{
    try {
        FbTransaction tr(db);
        tr.execute(QStringLiteral("DELETE FROM BAN_COLLECTION_QUANTITES WHERE ID = ?"), {id});
        tr.commit();
        return true;
    } catch (const KalvorError &e) {
        // message may be null when the caller needs no text.
        if (message)
            *message = e.message();
        return false;
    }
}

// ---------------------------------------------------------------------------

bool MultiQuantityEdit::anyTicked() const
{
    return have || wish || trade || sell || valueSell || valueCatalog || valueCatalog2 || album || location || certifiedBy || page;
}

MultiQuantityResult EditMultiQuantities(FbAttachment &db, const QList<int> &recordIds, const MultiQuantityEdit &edit, int viewBy,
                                        const std::function<void(int, int)> &progress)
{
    MultiQuantityResult result;
    // Nothing ticked or no records: ok is true with zero counts and written false, and the
    // database is not touched.
    if (!edit.anyTicked() || recordIds.isEmpty()) {
        result.ok = true;
        return result;
    }
    // Compared with trimmed stored conditions when looking for each record's row.
    const QString condition = edit.condition.trimmed();
    CachedDataSet set(&db, QStringLiteral("tabQuantitesEdit"));
    set.setUpdateTable(QLatin1String(QuantityTable), QLatin1String(QuantityGenerator));
    QStringList errors;
    try {
        // The records' stored rows, read in chunks of bound IDs.
        DataRows all;
        {
            // One read-only transaction for all chunks; the fields come from the first chunk and
            // the rows of every chunk are joined.
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            for (const QList<int> &chunk : IdChunks::Split(recordIds)) {
                FbStatement st(tr, QStringLiteral("SELECT * FROM BAN_COLLECTION_QUANTITES WHERE (COL_ID IN (%1)) ORDER BY ID")
                                       .arg(IdChunks::Placeholders(int(chunk.size()))));
                st.bindAll(IdChunks::Params(chunk));
                st.open();
                DataRows rows = ReadAllRows(st);
                st.close();
                if (all.fields.isEmpty())
                    all.fields = rows.fields;
                all.rows += rows.rows;
            }
            tr.commit();
        }
        set.load(std::move(all));

        // The first row of the condition per record, found once.
        QHash<int, qint64> firstOfCondition;
        const int colField = set.fieldIndex(QStringLiteral("COL_ID"));
        const int conditionField = set.fieldIndex(QStringLiteral("CONDITION"));
        const int idField = set.fieldIndex(QStringLiteral("ID"));
        // With addNew every record gets a new row, so no lookup is needed.
        if (!edit.addNew) {
            for (int r = 0; r < set.rowCount(); ++r) {
                const int record = set.value(r, colField).toInt();
                // Rows are read in ID order and contains() skips later matches, so each record's
                // lowest ID with the condition wins.
                if (!firstOfCondition.contains(record) && text(set.value(r, conditionField)).trimmed() == condition)
                    firstOfCondition.insert(record, set.value(r, idField).toLongLong());
            }
        }

        int done = 0;
        for (int record : recordIds) {
            int row = -1;
            if (!edit.addNew && firstOfCondition.contains(record))
                row = set.findRow(firstOfCondition.value(record));
            const bool inserting = row < 0;
            // Only the ticked columns are set: the others stay as stored.
            const auto put = [&](int column, const QVariant &value) {
                QuantityRow typed;
                SetQuantityValue(typed, column, value);
                setIfDifferent(set, row, QuantityColumnName(column), fileValue(typed, column));
            };
            if (inserting) {
                row = set.appendRow();
                set.setValue(row, colField, record);
                put(QtyCondition, edit.condition);
                // Stored so that a record listed twice edits the row just added instead of adding
                // a second one.
                if (!edit.addNew)
                    firstOfCondition.insert(record, set.value(row, idField).toLongLong());
            }
            if (edit.have) put(QtyHave, *edit.have);
            if (edit.wish) put(QtyWish, *edit.wish);
            if (edit.trade) put(QtyTrade, *edit.trade);
            if (edit.sell) put(QtySell, *edit.sell);
            if (edit.valueSell) put(QtyValueSell, *edit.valueSell);
            if (edit.valueCatalog) put(QtyValueCatalog, *edit.valueCatalog);
            if (edit.valueCatalog2) put(QtyValueCatalog2, *edit.valueCatalog2);
            if (edit.album) put(QtyAlbum, *edit.album);
            if (edit.location) put(QtyLocation, *edit.location);
            if (edit.certifiedBy) put(QtyCertifiedBy, *edit.certifiedBy);
            // A page typed as 0 is kept as 0 here, not emptied.
            if (edit.page)
                setIfDifferent(set, row, QStringLiteral("LOCATION_ALBUM_PAGE"), *edit.page);
            // A row left with nothing is removed: a new one never reaches the file, and an
            // existing one counts as deleted.
            if (IsEmptyQuantityRow(QuantityRowOf(set, row))) {
                // Forgetting the new row lets a later repeat of the record start a new row.
                if (inserting)
                    firstOfCondition.remove(record);
                else
                    ++result.deleted;
                set.deleteRow(row);
            } else if (inserting) {
                ++result.inserted;
            } else if (set.rowState(row) != CachedDataSet::RowState::Unchanged) {
                ++result.edited;
            }
            if (progress)
                progress(++done, int(recordIds.size()));
        }
        if (!set.applyUpdates(&errors)) {
            result.message = applyMessage(errors, QStringLiteral("frmKalvorCollection"));
            // Nothing was written, so the counts are reset.
            result.edited = result.inserted = result.deleted = 0;
            return result;
        }
    } catch (const KalvorError &e) {
        result.message = e.message();
        result.edited = result.inserted = result.deleted = 0;
        return result;
    }
    result.ok = true;
    result.written = true;
    const std::pair<const std::optional<QString> *, const char *> texts[] = {
        {&edit.certifiedBy, "CERTIFIED_BY"}, {&edit.album, "LOCATION_ALBUM"}, {&edit.location, "LOCATION1"}};
    for (const auto &[value, column] : texts) {
        // A list is reported only when its text column was ticked with non-blank text, and the
        // matching grouping is refreshed.
        if (*value && !(*value)->trimmed().isEmpty()) {
            result.listsToReload.append(QLatin1String(column));
            if (viewBy == groupingOfList(QLatin1String(column)))
                result.refreshGrouping = true;
        }
    }
    // A non-blank condition may bring a new group under View by Condition.
    if (viewBy == ViewByCondition && !condition.isEmpty())
        result.refreshGrouping = true;
    return result;
}
