#pragma once

#include "platform/data/DataRows.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

class FbAttachment;
class FbTransaction;

// Rows of a query held in memory with cached updates: each row keeps its
// original and current values and a state; nothing reaches the file until
// applyUpdates() writes the changes of one or more datasets in a single
// transaction. A failed apply rolls everything back and keeps every edit in
// memory, so the user loses nothing.
//
// A dataset without an attachment is an in-memory table: its fields are
// defined in code and it is never written.
class CachedDataSet : public QObject
{
    Q_OBJECT
public:
    enum class RowState { Unchanged, Inserted, Modified, Deleted };

    CachedDataSet(FbAttachment *attachment, const QString &name, QObject *parent = nullptr);
    ~CachedDataSet() override;

    QString name() const { return m_name; }
    FbAttachment *attachment() const { return m_attachment; }
    void setAttachment(FbAttachment *attachment) { m_attachment = attachment; }
    bool isInMemory() const { return m_attachment == nullptr; }

    // The table that inserts, updates and deletes go to, its key field and
    // the generator that gives new rows their key at once.
    void setUpdateTable(const QString &table, const QString &generator = QString(), const QString &keyField = QStringLiteral("ID"));
    QString updateTable() const { return m_updateTable; }
    QString keyField() const { return m_keyField; }
    // Columns of the update table that the query computes in its own way and
    // that must therefore never be written.
    void setComputedFields(const QStringList &fields);

    // Reads all rows of the query in a read-only transaction of its own.
    void open(const QString &sql, const QVariantList &params = {});
    // Takes rows read elsewhere (a background opener).
    void load(DataRows rows);
    // An empty in-memory table with the given fields.
    void defineFields(const QVector<DataField> &fields);
    void close();
    bool isOpen() const { return m_open; }

    int rowCount() const { return int(m_order.size()); }
    int fieldCount() const { return int(m_fields.size()); }
    const DataField &field(int index) const { return m_fields[index]; }
    const QVector<DataField> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;

    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &fieldName) const;
    QVariant oldValue(int row, int field) const;
    void setValue(int row, int field, const QVariant &value);
    void setValue(int row, const QString &fieldName, const QVariant &value);
    // Puts a value the file already holds (written by other means) into a
    // row: current and original value change together, so the row's state
    // and its pending changes stay as they were.
    void setStoredValue(int row, int field, const QVariant &value);
    RowState rowState(int row) const;
    // The row's position for a key value, or -1.
    int findRow(const QVariant &key) const;

    // Adds a row; with a generator its key is drawn now, so child rows can
    // carry it before anything is written. Returns the row's position.
    int appendRow();
    // Adds several rows whose keys are drawn in one go (consecutive, in the
    // order of the rows). Returns the position of the first when unsorted.
    int appendRows(int count);
    void deleteRow(int row);
    // Deletes several rows (positions of now, in any order); neighbouring
    // rows leave in one step, so views follow a long selection at once
    // instead of row by row.
    void deleteRows(QList<int> rows);

    bool hasPendingChanges() const;
    // True for an inserted row, or when a written field other than the edit
    // stamp and the status columns differs from its original value (binary
    // blobs are left out of this test).
    bool isRecordChanged(int row) const;
    // Puts one row back as it was read.
    void cancelRow(int row);
    // Drops every cached change.
    void cancelUpdates();
    // Accepts the cache as written: current values become the originals.
    void commitUpdates();

    // Writes the changes of several datasets in one transaction on the first
    // one's attachment. On failure the transaction is rolled back, nothing is
    // written, every edit stays cached and `errors` holds one entry per row
    // that failed ("DataSet: ..., UpdateKind: ..., \nError Message: ...").
    static bool applyUpdates(const QList<CachedDataSet *> &datasets, QStringList *errors);
    bool applyUpdates(QStringList *errors) { return applyUpdates({this}, errors); }
    // The same, with statements of the caller's run in the same transaction
    // after the datasets are written (a KalvorError from them fails it all).
    static bool applyUpdates(const QList<CachedDataSet *> &datasets, QStringList *errors,
                             const std::function<void(FbTransaction &)> &alsoWrite);

    // Orders the rows in memory by several fields; text compares as the
    // engine's UNICODE_CI collation does. Stays in force for rows edited or
    // added later until cleared.
    void setSort(const QStringList &fields, const QStringList &descendingFields = {});
    void clearSort();
    QStringList sortFields() const { return m_sortFields; }
    QStringList sortDescendingFields() const { return m_sortDescending; }

signals:
    void aboutToReset();
    void reset();
    void aboutToReorder();
    // The rows were sorted again: the row at position p before is now at
    // movedTo[p], so views can keep their place on the same records.
    void reordered(const QVector<int> &movedTo);
    void valueChanged(int row, int field);
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    // Rows first..last leave the order (and views) together.
    void aboutToRemoveRows(int first, int last);
    void rowsRemoved(int first, int last);

private:
    struct Row
    {
        QVector<QVariant> values;
        QVector<QVariant> original; // empty until the row is first changed
        RowState state = RowState::Unchanged;
        bool inserted = false;      // inserted in this cache (also once deleted)
        quint64 changeOrder = 0;    // when the row first changed, for writing in order
    };

    void markWritable();
    Row &rowAt(int row);
    const Row &rowAt(int row) const;
    void touch(Row &row);
    void resort();
    bool writeChanges(FbTransaction &transaction, QStringList *errors);

    FbAttachment *m_attachment;
    QString m_name;
    QString m_updateTable;
    QString m_generator;
    QString m_keyField = QStringLiteral("ID");
    QStringList m_computed;
    QVector<DataField> m_fields;
    std::vector<Row> m_rows;      // storage, stable positions
    std::vector<int> m_order;     // visible rows (not deleted), in view order
    QStringList m_sortFields;
    QStringList m_sortDescending;
    quint64 m_changeCounter = 0;
    bool m_open = false;
};

// True when two field values are the same for the purpose of writing.
bool SameFieldValue(const QVariant &a, const QVariant &b);
