/*
 * Holds a query's rows in memory for editing and writes the edits back to one table. m_rows is the
 * storage, and m_order maps each visible row to a storage index, so sorting, inserting and
 * deleting move only indices. Deleted rows leave m_order at once but stay in storage until
 * commitUpdates or cancelUpdates. Each edited row keeps a state, a copy of its original values and
 * the order of its first change. writeChanges turns pending rows into statements, and applyUpdates
 * writes several datasets in one transaction, calling commitUpdates only after the commit.
 */
#include "platform/data/CachedDataSet.h"

#include "platform/data/DataSetSort.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbTransaction.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace {

// Identifiers are wrapped in double quotes as given; an empty name, or one that holds a quote, is
// refused with FbError instead of being built into SQL.
QString quoted(const QString &identifier)
{
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('"')))
        throw FbError(QStringLiteral("Invalid column or table name: %1").arg(identifier));
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Names the row's state in writeChanges' error text; Unchanged gives "Unmodified".
QString updateKindName(CachedDataSet::RowState state)
{
    switch (state) {
    case CachedDataSet::RowState::Inserted: return QStringLiteral("Insert");
    case CachedDataSet::RowState::Modified: return QStringLiteral("Update");
    case CachedDataSet::RowState::Deleted: return QStringLiteral("Delete");
    case CachedDataSet::RowState::Unchanged: break;
    }
    return QStringLiteral("Unmodified");
}

// Fields that change on every save or that the query derives: they alone do
// not make a row worth saving.
bool ignoredByChangeTest(const QString &name)
{
    return name == QLatin1String("RECORD_LAST_EDIT") || name == QLatin1String("STATUS_NAME")
        || name == QLatin1String("STATUS_ID");
}

} // namespace

// Null and invalid values equal each other and nothing else. If either side is a byte array, both
// compare as bytes. Two strings compare exactly, so "abc" differs from "ABC". Any other pair, a
// string against another type included, falls to QVariant's own comparison.
bool SameFieldValue(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        // Text compares exactly: a change of letter case is a change.
        if (a.typeId() == b.typeId())
            return a.toString() == b.toString();
    }
    return a == b;
}

CachedDataSet::CachedDataSet(FbAttachment *attachment, const QString &name, QObject *parent)
    : QObject(parent)
    , m_attachment(attachment)
    , m_name(name)
{
}

CachedDataSet::~CachedDataSet() = default;

// Names are uppercased; calling this before or after load gives the same writable flags, since
// both paths end in markWritable.
void CachedDataSet::setUpdateTable(const QString &table, const QString &generator, const QString &keyField)
{
    m_updateTable = table.toUpper();
    m_generator = generator.toUpper();
    m_keyField = keyField.toUpper();
    markWritable();
}

void CachedDataSet::setComputedFields(const QStringList &fields)
{
    m_computed.clear();
    for (const QString &f : fields)
        m_computed.append(f.toUpper());
    markWritable();
}

// A field is writable only when it maps to a column of the update table, is neither computed by
// the query nor named in setComputedFields, and is not of the Null kind. Only the first field
// mapped to a source column is writable, so a column selected twice is never written twice in one
// statement.
void CachedDataSet::markWritable()
{
    QStringList seen;
    for (DataField &field : m_fields) {
        field.writable = !m_updateTable.isEmpty() && !field.computed && field.sourceTable == m_updateTable
            && !field.sourceField.isEmpty() && !m_computed.contains(field.name.toUpper())
            && !seen.contains(field.sourceField) && field.kind != FbColumn::Kind::Null;
        if (field.writable)
            seen.append(field.sourceField);
    }
}

// Reads every row in a read-only transaction that is committed before load, so no transaction
// outlives the call; a missing connection throws.
void CachedDataSet::open(const QString &sql, const QVariantList &params)
{
    if (!m_attachment)
        throw FbError(QStringLiteral("DataSet %1 has no database connection.").arg(m_name));
    FbTransaction transaction(*m_attachment, FbTransaction::Mode::ReadOnly);
    FbStatement statement(transaction, sql);
    statement.bindAll(params);
    statement.open();
    DataRows rows = ReadAllRows(statement);
    statement.close();
    transaction.commit();
    load(std::move(rows));
}

// Sets the view to identity order over the new storage and drops every pending edit. A sort
// already set is reapplied, all between aboutToReset and reset.
void CachedDataSet::load(DataRows rows)
{
    emit aboutToReset();
    m_fields = std::move(rows.fields);
    markWritable();
    m_rows.clear();
    m_rows.reserve(size_t(rows.rows.size()));
    for (QVector<QVariant> &values : rows.rows) {
        Row row;
        row.values = std::move(values);
        m_rows.push_back(std::move(row));
    }
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_order[i] = int(i);
    m_open = true;
    if (!m_sortFields.isEmpty())
        resort();
    emit reset();
}

// Opens the dataset with these fields and no rows, usable as an in-memory table.
void CachedDataSet::defineFields(const QVector<DataField> &fields)
{
    DataRows rows;
    rows.fields = fields;
    load(std::move(rows));
}

void CachedDataSet::close()
{
    emit aboutToReset();
    m_rows.clear();
    m_order.clear();
    m_fields.clear();
    m_open = false;
    emit reset();
}

int CachedDataSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Row numbers are view positions; they map through m_order to storage, and out-of-range positions
// throw.
CachedDataSet::Row &CachedDataSet::rowAt(int row)
{
    if (row < 0 || row >= rowCount())
        throw KalvorError(QStringLiteral("DataSet %1: row %2 does not exist.").arg(m_name).arg(row));
    return m_rows[size_t(m_order[size_t(row)])];
}

const CachedDataSet::Row &CachedDataSet::rowAt(int row) const
{
    return const_cast<CachedDataSet *>(this)->rowAt(row);
}

QVariant CachedDataSet::value(int row, int field) const
{
    // A field index outside the row gives an invalid QVariant instead of throwing.
    return rowAt(row).values.value(field);
}

QVariant CachedDataSet::value(int row, const QString &fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw KalvorError(QStringLiteral("DataSet %1: field %2 not found.").arg(m_name, fieldName));
    return value(row, index);
}

QVariant CachedDataSet::oldValue(int row, int field) const
{
    const Row &r = rowAt(row);
    // An inserted row has no stored value. A row never edited returns its current value, because
    // only touch fills original.
    if (r.inserted)
        return QVariant();
    return r.original.isEmpty() ? r.values.value(field) : r.original.value(field);
}

// The first change records the row's place in the m_changeCounter sequence, which writeChanges
// replays. original is copied only on the first edit, so later edits still compare against the
// loaded values.
void CachedDataSet::touch(Row &row)
{
    if (row.changeOrder == 0)
        row.changeOrder = ++m_changeCounter;
    if (row.state == RowState::Unchanged) {
        row.original = row.values;
        row.state = RowState::Modified;
    }
}

void CachedDataSet::setValue(int row, int field, const QVariant &value)
{
    if (field < 0 || field >= m_fields.size())
        throw KalvorError(QStringLiteral("DataSet %1: field %2 does not exist.").arg(m_name).arg(field));
    Row &r = rowAt(row);
    // Equal content with a different type still counts as a change.
    if (SameFieldValue(r.values[field], value) && r.values[field].typeId() == value.typeId())
        return;
    touch(r);
    r.values[field] = value;
    emit valueChanged(row, field);
    // Changing a sort field resorts, so the edited row may then sit at another position.
    if (m_sortFields.contains(m_fields[field].name, Qt::CaseInsensitive))
        resort();
}

void CachedDataSet::setValue(int row, const QString &fieldName, const QVariant &value)
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw KalvorError(QStringLiteral("DataSet %1: field %2 not found.").arg(m_name, fieldName));
    setValue(row, index, value);
}

// values and original change together, so the field does not read as an edit and the row's state
// stays as it was.
void CachedDataSet::setStoredValue(int row, int field, const QVariant &value)
{
    if (field < 0 || field >= m_fields.size())
        throw KalvorError(QStringLiteral("DataSet %1: field %2 does not exist.").arg(m_name).arg(field));
    Row &r = rowAt(row);
    r.values[field] = value;
    if (!r.original.isEmpty())
        r.original[field] = value;
    emit valueChanged(row, field);
    if (m_sortFields.contains(m_fields[field].name, Qt::CaseInsensitive))
        resort();
}

CachedDataSet::RowState CachedDataSet::rowState(int row) const
{
    return rowAt(row).state;
}

// Searches view rows only, so deleted rows are never found; without a key field the result is -1.
int CachedDataSet::findRow(const QVariant &key) const
{
    const int keyIndex = fieldIndex(m_keyField);
    if (keyIndex < 0)
        return -1;
    for (int i = 0; i < rowCount(); ++i) {
        if (SameFieldValue(value(i, keyIndex), key))
            return i;
    }
    return -1;
}

int CachedDataSet::appendRow()
{
    return appendRows(1);
}

int CachedDataSet::appendRows(int count)
{
    if (!m_open)
        throw KalvorError(QStringLiteral("DataSet %1 is not open.").arg(m_name));
    if (count < 1)
        return -1;
    // With a generator, the new rows take key, key + 1, and so on from the returned value, for
    // example 100, 101 and 102 for three rows. Without a generator, or when the key is not
    // positive, the key field stays null.
    const int keyIndex = fieldIndex(m_keyField);
    qint64 key = 0;
    if (!m_generator.isEmpty() && m_attachment && keyIndex >= 0)
        key = m_attachment->nextGeneratorValue(m_generator, count);

    const int position = rowCount();
    for (int i = 0; i < count; ++i) {
        Row r;
        r.values = QVector<QVariant>(m_fields.size());
        r.state = RowState::Inserted;
        r.inserted = true;
        r.changeOrder = ++m_changeCounter;
        if (key > 0)
            r.values[keyIndex] = key + i;
        emit aboutToInsertRow(position + i);
        m_rows.push_back(std::move(r));
        m_order.push_back(int(m_rows.size() - 1));
        emit rowInserted(position + i);
    }
    // Unsorted, the new rows take the last view positions; sorted, the first new row's view
    // position is looked up after resort.
    if (m_sortFields.isEmpty())
        return position;
    const int firstStorage = int(m_rows.size()) - count;
    resort();
    return int(std::find(m_order.begin(), m_order.end(), firstStorage) - m_order.begin());
}

void CachedDataSet::deleteRow(int row)
{
    deleteRows({row});
}

void CachedDataSet::deleteRows(QList<int> rows)
{
    // Sorting and removing duplicates marks each row once and lets runs of neighbours be found.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Every row is marked before any leaves m_order, so the given positions still match rowAt
    // here.
    for (int row : std::as_const(rows)) {
        Row &r = rowAt(row);
        touch(r);
        r.state = RowState::Deleted;
    }
    // From the last run of neighbours to the first, so the positions of the
    // runs still to go stay as they were given.
    int end = int(rows.size());
    // For rows 2, 3 and 7, this removes 7 first, then 2 to 3; removing 2 to 3 first would move 7
    // to position 5.
    while (end > 0) {
        int begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        const int first = rows[begin];
        const int last = rows[end - 1];
        emit aboutToRemoveRows(first, last);
        m_order.erase(m_order.begin() + first, m_order.begin() + last + 1);
        emit rowsRemoved(first, last);
        end = begin;
    }
}

bool CachedDataSet::hasPendingChanges() const
{
    // A row inserted and then deleted was never written, so it does not count.
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row &r) {
        return r.state != RowState::Unchanged && !(r.state == RowState::Deleted && r.inserted);
    });
}

// Only writable, non-blob fields outside the ignored names are compared, so a row whose edits were
// all undone by hand reads as unchanged.
bool CachedDataSet::isRecordChanged(int row) const
{
    const Row &r = rowAt(row);
    if (r.state == RowState::Inserted)
        return true;
    if (r.state == RowState::Unchanged)
        return false;
    for (int i = 0; i < m_fields.size(); ++i) {
        const DataField &f = m_fields[i];
        if (!f.writable || f.isBinaryBlob() || ignoredByChangeTest(f.name.toUpper()))
            continue;
        if (!SameFieldValue(r.values[i], r.original[i]))
            return true;
    }
    return false;
}

void CachedDataSet::cancelRow(int row)
{
    Row &r = rowAt(row);
    // The inserted row leaves the view but stays in storage, marked Deleted with inserted still
    // set, which hasPendingChanges and writeChanges both skip; commitUpdates or cancelUpdates drop
    // it.
    if (r.state == RowState::Inserted) {
        emit aboutToRemoveRows(row, row);
        const int storage = m_order[size_t(row)];
        m_order.erase(m_order.begin() + row);
        m_rows[size_t(storage)].state = RowState::Deleted;
        emit rowsRemoved(row, row);
        return;
    }
    if (r.state == RowState::Modified) {
        r.values = r.original;
        r.original.clear();
        r.state = RowState::Unchanged;
        r.changeOrder = 0;
        for (int i = 0; i < m_fields.size(); ++i)
            emit valueChanged(row, i);
        if (!m_sortFields.isEmpty())
            resort();
    }
}

// Inserted rows are dropped and edited or deleted ones get their original values back. The view is
// rebuilt in storage order, so deleted rows reappear.
void CachedDataSet::cancelUpdates()
{
    emit aboutToReset();
    std::vector<Row> kept;
    kept.reserve(m_rows.size());
    for (Row &r : m_rows) {
        if (r.inserted)
            continue;
        if (!r.original.isEmpty())
            r.values = r.original;
        r.original.clear();
        r.state = RowState::Unchanged;
        r.changeOrder = 0;
        kept.push_back(std::move(r));
    }
    m_rows = std::move(kept);
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_order[i] = int(i);
    if (!m_sortFields.isEmpty())
        resort();
    emit reset();
}

void CachedDataSet::commitUpdates()
{
    // Rows leave storage here, so the view order is rebuilt from scratch.
    std::vector<int> newIndex(m_rows.size(), -1);
    std::vector<Row> kept;
    kept.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &r = m_rows[i];
        if (r.state == RowState::Deleted)
            continue;
        r.original.clear();
        r.state = RowState::Unchanged;
        r.inserted = false;
        r.changeOrder = 0;
        newIndex[i] = int(kept.size());
        kept.push_back(std::move(r));
    }
    m_rows = std::move(kept);
    // Deleted rows are never in m_order, so each remaining index maps to a kept row; view
    // positions do not move, so no signal is emitted.
    for (int &index : m_order)
        index = newIndex[size_t(index)];
}

// Sort names the dataset lacks are dropped; descending names are kept as given and matter only
// when they are also sort fields.
void CachedDataSet::setSort(const QStringList &fields, const QStringList &descendingFields)
{
    m_sortFields.clear();
    for (const QString &f : fields) {
        if (fieldIndex(f) >= 0)
            m_sortFields.append(f.toUpper());
    }
    m_sortDescending.clear();
    for (const QString &f : descendingFields)
        m_sortDescending.append(f.toUpper());
    resort();
}

void CachedDataSet::clearSort()
{
    // The current row order is kept, not reset to storage order.
    m_sortFields.clear();
    m_sortDescending.clear();
}

void CachedDataSet::resort()
{
    if (m_sortFields.isEmpty())
        return;
    struct Key
    {
        int field;
        bool descending;
    };
    std::vector<Key> keys;
    for (const QString &f : m_sortFields) {
        const int field = fieldIndex(f);
        if (field >= 0) // a name this dataset lacks orders nothing
            keys.push_back({field, m_sortDescending.contains(f, Qt::CaseInsensitive)});
    }
    emit aboutToReorder();
    const std::vector<int> before = m_order;
    // The stable sort keeps the previous order among rows that tie on every key.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const Row &ra = m_rows[size_t(a)];
        const Row &rb = m_rows[size_t(b)];
        for (const Key &k : keys) {
            const int c = CompareFieldValues(ra.values[k.field], rb.values[k.field]);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
    // movedTo[old position] is the new position: if view A, B, C (storage 0, 1, 2) becomes C, A,
    // B, movedTo is [1, 2, 0].
    QVector<int> rowOfStorage(qsizetype(m_rows.size()), -1);
    for (size_t row = 0; row < m_order.size(); ++row)
        rowOfStorage[m_order[row]] = int(row);
    QVector<int> movedTo(qsizetype(before.size()));
    for (size_t row = 0; row < before.size(); ++row)
        movedTo[qsizetype(row)] = rowOfStorage[before[row]];
    emit reordered(movedTo);
}

bool CachedDataSet::writeChanges(FbTransaction &transaction, QStringList *errors)
{
    std::vector<const Row *> pending;
    for (const Row &r : m_rows) {
        // Rows inserted and deleted again were never written, so they are left out.
        if (r.state == RowState::Unchanged || (r.state == RowState::Deleted && r.inserted))
            continue;
        pending.push_back(&r);
    }
    if (pending.empty())
        return true;
    // These throws leave writeChanges; applyUpdates catches them as a failure of the whole save.
    if (m_updateTable.isEmpty())
        throw FbError(QStringLiteral("DataSet %1 has changes but no table to write them to.").arg(m_name));
    const int keyIndex = fieldIndex(m_keyField);
    if (keyIndex < 0)
        throw FbError(QStringLiteral("DataSet %1 has no key field %2.").arg(m_name, m_keyField));
    // Rows are written in the order of their first change, so a row deleted before another was
    // inserted is deleted first.
    std::stable_sort(pending.begin(), pending.end(), [](const Row *a, const Row *b) { return a->changeOrder < b->changeOrder; });

    // One prepared statement per distinct text: a bulk insert of rows with the
    // same filled columns prepares once.
    QHash<QString, std::shared_ptr<FbStatement>> statements;
    const auto statementFor = [&](const QString &sql) {
        auto &slot = statements[sql];
        if (!slot)
            slot = std::make_shared<FbStatement>(transaction, sql);
        return slot;
    };
    const QString table = quoted(m_updateTable);
    const QString keyColumn = quoted(m_fields[keyIndex].sourceField.isEmpty() ? m_keyField : m_fields[keyIndex].sourceField);

    bool ok = true;
    for (const Row *r : pending) {
        try {
            QStringList columns;
            QVariantList params;
            QString sql;
            if (r->state == RowState::Inserted) {
                for (int i = 0; i < m_fields.size(); ++i) {
                    // Only writable, non-null values are inserted, so omitted columns take the
                    // table's defaults; with none left, the row uses DEFAULT VALUES.
                    if (!m_fields[i].writable || !r->values[i].isValid() || r->values[i].isNull())
                        continue;
                    columns.append(quoted(m_fields[i].sourceField));
                    params.append(r->values[i]);
                }
                if (columns.isEmpty())
                    sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
                else
                    sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(QLatin1Char(',')),
                                   QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
            } else if (r->state == RowState::Modified) {
                for (int i = 0; i < m_fields.size(); ++i) {
                    // Unchanged columns, pictures above all, are not written again.
                    if (!m_fields[i].writable || SameFieldValue(r->values[i], r->original[i]))
                        continue;
                    columns.append(quoted(m_fields[i].sourceField) + QStringLiteral("=?"));
                    params.append(r->values[i]);
                }
                // A modified row with no changed writable column sends no statement.
                if (columns.isEmpty())
                    continue;
                // The key comes from original, so a row whose key was edited is still found under
                // its old key.
                params.append(r->original[keyIndex]);
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3=?").arg(table, columns.join(QLatin1Char(',')), keyColumn);
            } else {
                params.append(r->original.isEmpty() ? r->values[keyIndex] : r->original[keyIndex]);
                sql = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, keyColumn);
            }
            const auto statement = statementFor(sql);
            statement->bindAll(params);
            statement->execute();
            // An update or delete that touches no row, or more than one, is reported as a failure
            // of that row.
            if (r->state != RowState::Inserted && statement->affectedRows() != 1) {
                throw FbError(QStringLiteral("The row with %1 %2 was not found in %3; it may have been changed or deleted elsewhere.")
                                  .arg(m_keyField, params.last().toString(), m_updateTable));
            }
        } catch (const KalvorError &e) {
            // A failing row is recorded and the loop goes on, so one save reports every failing
            // row and returns false.
            ok = false;
            if (errors) {
                errors->append(QStringLiteral("DataSet: ") + m_name + QStringLiteral(", ") + QStringLiteral("UpdateKind: ")
                               + updateKindName(r->state) + QStringLiteral(", ") + QLatin1Char('\n')
                               + QStringLiteral("Error Message: ") + e.message());
            }
        }
    }
    return ok;
}

bool CachedDataSet::applyUpdates(const QList<CachedDataSet *> &datasets, QStringList *errors)
{
    return applyUpdates(datasets, errors, {});
}

bool CachedDataSet::applyUpdates(const QList<CachedDataSet *> &datasets, QStringList *errors,
                                 const std::function<void(FbTransaction &)> &alsoWrite)
{
    if (datasets.isEmpty() && !alsoWrite)
        return true;
    FbAttachment *attachment = nullptr;
    // Only datasets with pending changes must share a connection; an in-memory dataset with
    // changes cannot be saved.
    for (CachedDataSet *ds : datasets) {
        if (!ds->hasPendingChanges())
            continue;
        if (!ds->m_attachment)
            throw KalvorError(QStringLiteral("DataSet %1 is an in-memory table and cannot be written.").arg(ds->m_name));
        if (attachment && ds->m_attachment != attachment)
            throw KalvorError(QStringLiteral("DataSets written together must share one connection."));
        attachment = ds->m_attachment;
    }
    // Statements alone still need the datasets' connection.
    for (CachedDataSet *ds : datasets) {
        if (!attachment && alsoWrite && ds->m_attachment)
            attachment = ds->m_attachment;
    }
    // With no connection found, nothing is written and alsoWrite is not called.
    if (!attachment)
        return true;

    QStringList collected;
    bool ok = true;
    {
        FbTransaction transaction(*attachment);
        try {
            for (CachedDataSet *ds : datasets)
                ok = ds->writeChanges(transaction, &collected) && ok;
            // alsoWrite runs only when every dataset wrote cleanly, inside the same transaction.
            if (ok && alsoWrite)
                alsoWrite(transaction);
        } catch (const KalvorError &e) {
            ok = false;
            collected.append(QStringLiteral("Error Message: ") + e.message());
        }
        if (ok) {
            try {
                transaction.commit();
            } catch (const KalvorError &e) {
                ok = false;
                collected.append(QStringLiteral("Error Message: ") + e.message());
            }
        }
        // Not committed: the transaction rolls back as it goes out of scope.
    }
    // errors is replaced, not appended to.
    if (errors)
        *errors = collected;
    if (!ok)
        return false;
    // Pending state is cleared only after a successful commit, so a failed save leaves every edit
    // in place to try again.
    for (CachedDataSet *ds : datasets)
        ds->commitUpdates();
    return true;
}
