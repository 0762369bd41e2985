/*
 * Exercises CachedDataSet against a scratch Firebird file: reading a joined query, drawing keys
 * from a generator, writing inserts, updates and deletes, cancelling, change detection, in-memory
 * sorting, the table model built on a data set, and loading rows fetched in the background by a
 * DataSetOpener. initTestCase builds the schema once, and init resets NOTE to two known rows and
 * empties QTY before every test, so each test starts from IDs 1 and 2. Most tests call
 * setUpdateTable before opening NoteQuery, which makes only NOTE's own columns writable. Results
 * are checked through count, which reads in a separate read-only transaction.
 */
#include "TestFolder.h"

#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetOpener.h"
#include "platform/data/DataSetSort.h"
#include "platform/data/DataSetTableModel.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbScript.h"
#include "platform/firebird/FbTransaction.h"

#include <QSignalSpy>
#include <QtTest>

class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fieldsFromQuery();
    void insertDrawsKeyAtOnce();
    void applyWritesAllKinds();
    void updateWritesOnlyChangedColumns();
    void failedApplyKeepsEverything();
    void cancel();
    void recordChanged_data();
    void recordChanged();
    void sortMatchesEngine();
    void sortKeysAndNulls();
    void sortKeepsEditedRowsInOrder();
    void tableModel();
    void backgroundOpener();

private:
    int count(const QString &sql);
    // m_folder supplies the paths of every file created here; m_db stays attached to dataset.fdb
    // for the whole run and is shared by all slots.
    TestFolder m_folder;
    FbAttachment m_db;
};

void TestDataSet::initTestCase()
{
    m_db.create(m_folder.dataPath(QStringLiteral("dataset.fdb")));
    // The generator starts at 1000, so keys drawn by appendRow stay clear of the fixed IDs 1 and 2
    // written by init and of the IDs from 100 used by sortMatchesEngine.
    FbScript::run(m_db, QStringLiteral(
        "CREATE TABLE COUNTRY (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50) CHARACTER SET UTF8 COLLATE UNICODE_CI);\n"
        "CREATE TABLE NOTE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI,\n"
        "  COU_ID INTEGER REFERENCES COUNTRY (ID), PRICE FLOAT, ADDED DATE, RECORD_LAST_EDIT TIMESTAMP, PIC BLOB SUB_TYPE 0,\n"
        "  \"SIZE\" VARCHAR(10) CHARACTER SET UTF8 COLLATE UNICODE_CI);\n"
        "CREATE TABLE QTY (ID INTEGER NOT NULL PRIMARY KEY, NOTE_ID INTEGER NOT NULL, HAVE INTEGER CHECK (HAVE >= 0));\n"
        "CREATE GENERATOR NOTE_ID_GEN; CREATE GENERATOR QTY_ID_GEN;\n"
        "INSERT INTO COUNTRY VALUES (1, 'Slovenia');\n"
        "SET GENERATOR NOTE_ID_GEN TO 1000;\n"));
}

void TestDataSet::init()
{
    FbTransaction tr(m_db);
    // QTY is emptied before NOTE, and both deletes and inserts commit together, so no test sees a
    // half-reset table.
    tr.execute(QStringLiteral("DELETE FROM QTY"));
    tr.execute(QStringLiteral("DELETE FROM NOTE"));
    // Row 1 carries a country, a price and a binary picture passed as a parameter; row 2 leaves
    // COU_ID and PIC null, so the left join gives it no country name.
    tr.execute(QStringLiteral("INSERT INTO NOTE (ID, NAME, COU_ID, PRICE, PIC) VALUES (1, 'Tolar', 1, 12345.67, ?)"), {QByteArray("picture")});
    tr.execute(QStringLiteral("INSERT INTO NOTE (ID, NAME, PRICE) VALUES (2, 'Lipa', 0.5)"));
    tr.commit();
}

// Returns the first column of the first row as an int, in a read-only transaction of its own, so
// it sees only committed work; this is how the tests prove that a failed applyUpdates left the
// file untouched.
int TestDataSet::count(const QString &sql)
{
    FbTransaction tr(m_db, FbTransaction::Mode::ReadOnly);
    return tr.scalar(sql).toInt();
}

// Mixes NOTE's own columns with a joined column, a computed expression and a constant, so tests
// can check which fields become writable; ORDER BY N.ID keeps row 0 as ID 1 and row 1 as ID 2.
static const QString NoteQuery = QStringLiteral(
    "SELECT N.*, C.NAME AS COUNTRY_NAME, N.NAME || '!' AS SHOUT, 0 AS STATUS_ID FROM NOTE N "
    "LEFT JOIN COUNTRY C ON C.ID = N.COU_ID ORDER BY N.ID");

void TestDataSet::fieldsFromQuery()
{
    CachedDataSet ds(&m_db, QStringLiteral("tabNotes"));
    ds.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    ds.open(NoteQuery);
    QCOMPARE(ds.rowCount(), 2);
    // Looks a field up by name and reports whether the data set may write it back to the update
    // table.
    const auto writable = [&](const char *name) { return ds.field(ds.fieldIndex(QLatin1String(name))).writable; };
    QVERIFY(writable("NAME"));
    QVERIFY(writable("SIZE"));
    QVERIFY(writable("PIC"));
    QVERIFY(!writable("COUNTRY_NAME")); // joined
    QVERIFY(!writable("SHOUT"));        // computed
    QVERIFY(!writable("STATUS_ID"));
    // PRICE is a FLOAT column, yet it must read back as the decimal that init wrote.
    QCOMPARE(ds.value(0, QStringLiteral("PRICE")).toDouble(), 12345.67);
    QCOMPARE(ds.value(0, QStringLiteral("COUNTRY_NAME")).toString(), QStringLiteral("Slovenia"));
}

void TestDataSet::insertDrawsKeyAtOnce()
{
    CachedDataSet notes(&m_db, QStringLiteral("tabNotes"));
    notes.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    notes.open(NoteQuery);
    CachedDataSet quantities(&m_db, QStringLiteral("tabQuantities"));
    quantities.setUpdateTable(QStringLiteral("QTY"), QStringLiteral("QTY_ID_GEN"));
    quantities.open(QStringLiteral("SELECT * FROM QTY WHERE NOTE_ID = ?"), {-1});

    // appendRow draws the key from NOTE_ID_GEN at once, so the child QTY row can take the parent's
    // ID before anything is saved.
    const int row = notes.appendRow();
    const QVariant id = notes.value(row, QStringLiteral("ID"));
    QVERIFY(id.toLongLong() > 0);
    notes.setValue(row, QStringLiteral("NAME"), QStringLiteral("New"));
    const int child = quantities.appendRow();
    quantities.setValue(child, QStringLiteral("NOTE_ID"), id);
    quantities.setValue(child, QStringLiteral("HAVE"), 3);
    // This second append draws another key; deleting the row right away leaves a gap in the
    // sequence, which the bulk check below depends on.
    QVERIFY(notes.appendRow() != row);
    notes.deleteRow(notes.rowCount() - 1); // inserted and dropped: never written
    const int first = notes.appendRows(3); // keys reserved together, in row order
    for (int i = 0; i < 3; ++i) {
        // With the first key K, the dropped row took K+1, so every bulk key must be above K+1;
        // keys after the first must be consecutive, e.g. K+2, K+3, K+4.
        QVERIFY(notes.value(first + i, QStringLiteral("ID")).toLongLong() > id.toLongLong() + 1);
        if (i > 0)
            QCOMPARE(notes.value(first + i, QStringLiteral("ID")).toLongLong(), notes.value(first, QStringLiteral("ID")).toLongLong() + i);
        notes.setValue(first + i, QStringLiteral("NAME"), QStringLiteral("Bulk %1").arg(i));
    }

    QStringList errors;
    // The static overload saves several data sets together and fills errors on failure; joining
    // those lines gives a readable failure message.
    QVERIFY2(CachedDataSet::applyUpdates({&notes, &quantities}, &errors), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QTY Q JOIN NOTE N ON N.ID = Q.NOTE_ID WHERE N.NAME = 'New' AND Q.HAVE = 3")), 1);
    // Two seeded rows plus New plus three bulk rows make 6; the row inserted and then deleted is
    // never written.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE")), 6);
    // A successful save turns inserted rows Unchanged and leaves nothing pending.
    QCOMPARE(notes.rowState(row), CachedDataSet::RowState::Unchanged);
    QVERIFY(!notes.hasPendingChanges());
}

void TestDataSet::applyWritesAllKinds()
{
    CachedDataSet ds(&m_db, QStringLiteral("tabNotes"));
    ds.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    ds.open(NoteQuery);
    ds.setValue(0, QStringLiteral("NAME"), QStringLiteral("Tolar O'Brien"));
    ds.setValue(0, QStringLiteral("SIZE"), QStringLiteral("15x7"));
    // SHOUT is computed, so this edit stays in memory and is never sent to the table.
    ds.setValue(0, QStringLiteral("SHOUT"), QStringLiteral("never written"));
    // An invalid QVariant stores NULL.
    ds.setValue(0, QStringLiteral("PRICE"), QVariant());
    ds.deleteRow(1);
    const int row = ds.appendRow();
    ds.setValue(row, QStringLiteral("NAME"), QStringLiteral("Ägypten"));
    ds.setValue(row, QStringLiteral("ADDED"), QDate(2014, 2, 3));

    QStringList errors;
    QVERIFY2(ds.applyUpdates(&errors), qPrintable(errors.join(QLatin1Char('\n'))));
    // The upper-case literal matches through NAME's case-insensitive collation; the doubled quote
    // is SQL's escape for the apostrophe written on row 0.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE NAME = 'TOLAR O''BRIEN' AND \"SIZE\" = '15x7' AND PRICE IS NULL")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE ID = 2")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE NAME = 'Ägypten' AND ADDED = '2014-02-03'")), 1);
    // One row was deleted and one appended, so the set still holds two rows after the save.
    QCOMPARE(ds.rowCount(), 2);

    // A row deleted elsewhere in the meantime is reported, not silently lost.
    ds.setValue(0, QStringLiteral("NAME"), QStringLiteral("Changed again"));
    {
        FbTransaction tr(m_db);
        tr.execute(QStringLiteral("DELETE FROM NOTE WHERE ID = 1"));
        tr.commit();
    }
    // The update of the vanished row makes the save fail with a single error naming the data set
    // and the kind of change.
    QVERIFY(!ds.applyUpdates(&errors));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith(QLatin1String("DataSet: tabNotes, UpdateKind: Update, \nError Message: ")));
}

void TestDataSet::updateWritesOnlyChangedColumns()
{
    CachedDataSet ds(&m_db, QStringLiteral("tabNotes"));
    ds.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    ds.open(NoteQuery);
    // Somebody else changes the picture and the price after we read the row;
    // our edit of the name must not put back what we read.
    {
        FbTransaction tr(m_db);
        tr.execute(QStringLiteral("UPDATE NOTE SET PIC = ?, PRICE = 99 WHERE ID = 1"), {QByteArray("their picture")});
        tr.commit();
    }
    // Only NAME is edited, so the UPDATE must name NAME alone and leave PIC and PRICE as the other
    // transaction committed them.
    ds.setValue(0, QStringLiteral("NAME"), QStringLiteral("Mine"));
    QStringList errors;
    QVERIFY(ds.applyUpdates(&errors));
    FbTransaction tr(m_db, FbTransaction::Mode::ReadOnly);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT PIC FROM NOTE WHERE ID = 1")).toByteArray(), QByteArray("their picture"));
    QCOMPARE(tr.scalar(QStringLiteral("SELECT PRICE FROM NOTE WHERE ID = 1")).toDouble(), 99.0);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT NAME FROM NOTE WHERE ID = 1")).toString(), QStringLiteral("Mine"));
}

void TestDataSet::failedApplyKeepsEverything()
{
    CachedDataSet notes(&m_db, QStringLiteral("tabNotes"));
    notes.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    notes.open(NoteQuery);
    CachedDataSet quantities(&m_db, QStringLiteral("tabQuantities"));
    quantities.setUpdateTable(QStringLiteral("QTY"), QStringLiteral("QTY_ID_GEN"));
    quantities.open(QStringLiteral("SELECT * FROM QTY"));

    notes.setValue(0, QStringLiteral("NAME"), QStringLiteral("Edited"));
    notes.deleteRow(1);
    const int note = notes.appendRow();
    notes.setValue(note, QStringLiteral("NAME"), QStringLiteral("Inserted"));
    const int q1 = quantities.appendRow();
    quantities.setValue(q1, QStringLiteral("NOTE_ID"), notes.value(note, QStringLiteral("ID")));
    // The other QTY row is valid; only this one trips the check, which lets the test show that one
    // bad row holds back everything.
    quantities.setValue(q1, QStringLiteral("HAVE"), -1); // breaks the check
    const int q2 = quantities.appendRow();
    quantities.setValue(q2, QStringLiteral("NOTE_ID"), 1);
    quantities.setValue(q2, QStringLiteral("HAVE"), 1);

    QStringList errors;
    // Both data sets are written in one transaction: the bad QTY insert rolls back the note edit,
    // the delete and the note insert as well.
    QVERIFY(!CachedDataSet::applyUpdates({&notes, &quantities}, &errors));
    // One error comes back, for the QTY insert, carrying the engine's CHECK message.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QLatin1String("DataSet: tabQuantities, UpdateKind: Insert, \nError Message: ")), qPrintable(errors.first()));
    QVERIFY(errors.first().contains(QLatin1String("CHECK")));

    // Nothing reached the file...
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE NAME IN ('Edited', 'Inserted')")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE ID = 2")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM QTY")), 0);
    // ...and nothing of the edits is lost: mend the value and save again.
    QCOMPARE(notes.rowCount(), 2);
    // The edit, the deletion and the insert all stay pending with their row states, so the same
    // call can simply be repeated.
    QCOMPARE(notes.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Edited"));
    QCOMPARE(notes.rowState(note), CachedDataSet::RowState::Inserted);
    QCOMPARE(quantities.rowCount(), 2);
    // HAVE = 2 satisfies the check; the retry then writes everything, and 2 + 1 gives the sum of 3
    // below.
    quantities.setValue(q1, QStringLiteral("HAVE"), 2);
    QVERIFY2(CachedDataSet::applyUpdates({&notes, &quantities}, &errors), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE NAME IN ('Edited', 'Inserted')")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE ID = 2")), 0);
    QCOMPARE(count(QStringLiteral("SELECT SUM(HAVE) FROM QTY")), 3);
}

void TestDataSet::cancel()
{
    CachedDataSet ds(&m_db, QStringLiteral("tabNotes"));
    ds.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    ds.open(NoteQuery);
    ds.setValue(0, QStringLiteral("NAME"), QStringLiteral("Edited"));
    ds.deleteRow(1);
    ds.appendRow();
    // cancelUpdates drops every pending change at once: the edit reverts, the deleted row returns
    // and the appended one disappears.
    ds.cancelUpdates();
    QCOMPARE(ds.rowCount(), 2);
    QCOMPARE(ds.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Tolar"));
    QCOMPARE(ds.value(1, QStringLiteral("NAME")).toString(), QStringLiteral("Lipa"));
    QVERIFY(!ds.hasPendingChanges());

    ds.setValue(1, QStringLiteral("NAME"), QStringLiteral("Edited"));
    // cancelRow puts back the values read for one edited row.
    ds.cancelRow(1);
    QCOMPARE(ds.value(1, QStringLiteral("NAME")).toString(), QStringLiteral("Lipa"));
    const int row = ds.appendRow();
    // Cancelling an appended row removes it, so the count is back to 2 and nothing is pending.
    ds.cancelRow(row);
    QCOMPARE(ds.rowCount(), 2);
    QVERIFY(!ds.hasPendingChanges());
}

void TestDataSet::recordChanged_data()
{
    // Each data row sets one field of row 0 (ID 1: name Tolar, price 12345.67) and states whether
    // IsRecordChanged must then report a change.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("changed");

    QTest::newRow("name") << "NAME" << QVariant(QStringLiteral("Other")) << true;
    // Case alone counts as a change even though NAME's collation ignores case.
    QTest::newRow("name case") << "NAME" << QVariant(QStringLiteral("TOLAR")) << true;
    QTest::newRow("name same") << "NAME" << QVariant(QStringLiteral("Tolar")) << false;
    QTest::newRow("price to null") << "PRICE" << QVariant() << true;
    // Setting the value just read is not a change.
    QTest::newRow("price same as read") << "PRICE" << QVariant(12345.67) << false;
    // For the last-edit stamp, the constant STATUS_ID column, the joined column and the binary
    // blob, setting these values does not count as a change.
    QTest::newRow("last edit stamp") << "RECORD_LAST_EDIT" << QVariant(QDateTime::currentDateTime()) << false;
    QTest::newRow("status column") << "STATUS_ID" << QVariant(QStringLiteral("1,2")) << false;
    QTest::newRow("joined column") << "COUNTRY_NAME" << QVariant(QStringLiteral("X")) << false;
    QTest::newRow("binary blob") << "PIC" << QVariant(QByteArray("other")) << false;
}

void TestDataSet::recordChanged()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, changed);
    CachedDataSet ds(&m_db, QStringLiteral("tabNotes"));
    ds.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    ds.open(NoteQuery);
    ds.setValue(0, field, value);
    QCOMPARE(IsRecordChanged(ds, 0), changed);
    // A freshly appended row counts as changed even with no values set.
    QVERIFY(IsRecordChanged(ds, ds.appendRow()));
}

void TestDataSet::sortMatchesEngine()
{
    // Letter case is ignored, accents are not: the engine's index order.
    const QStringList names{"ZAIRE", "ostrava", "Ísland", "Zambia", "Éire", "algeria", "Ägypten", "Österreich",
                            "island", "Ångström", "eire", "Brasil", "zaire 2", "Abc", "abd", "ABE",
                            "a-b", "a b", "ab", "10", "9", "(x)", "Œuvre", "ß", "ss", "½"};
    FbTransaction tr(m_db);
    tr.execute(QStringLiteral("DELETE FROM NOTE"));
    // IDs from 100 make the insertion order differ from name order; the delete above removed the
    // seeded rows, and init restores them for the next test.
    int id = 100;
    for (const QString &name : names)
        tr.execute(QStringLiteral("INSERT INTO NOTE (ID, NAME) VALUES (?, ?)"), {id++, name});
    tr.commit();

    CachedDataSet engineOrder(&m_db, QStringLiteral("engine"));
    engineOrder.open(QStringLiteral("SELECT NAME FROM NOTE ORDER BY NAME"));
    CachedDataSet memoryOrder(&m_db, QStringLiteral("memory"));
    memoryOrder.open(QStringLiteral("SELECT NAME FROM NOTE ORDER BY ID"));
    // The in-memory sort by NAME must give exactly the order the engine's ORDER BY gives on the
    // UNICODE_CI column, compared below as one joined string.
    SetDataSetSort(memoryOrder, {QStringLiteral("NAME")}, {}, false, true);
    QStringList expected, got;
    for (int i = 0; i < engineOrder.rowCount(); ++i) {
        expected.append(engineOrder.value(i, 0).toString());
        got.append(memoryOrder.value(i, 0).toString());
    }
    QCOMPARE(got.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
}

void TestDataSet::sortKeysAndNulls()
{
    // With no attachment and fields defined by hand, the data set works purely in memory.
    CachedDataSet table(nullptr, QStringLiteral("cdsTest"));
    DataField a{QStringLiteral("A"), {}, {}, FbColumn::Kind::Integer};
    DataField b{QStringLiteral("B"), {}, {}, FbColumn::Kind::Text};
    table.defineFields({a, b});
    const QList<QPair<QVariant, QVariant>> rows{{2, "x"}, {1, "b"}, {QVariant(), "n"}, {2, "a"}, {10, "c"}, {1, QVariant()}};
    for (const auto &r : rows) {
        const int i = table.appendRow();
        table.setValue(i, 0, r.first);
        table.setValue(i, 1, r.second);
    }
    const auto order = [&] {
        QStringList out;
        for (int i = 0; i < table.rowCount(); ++i)
            out.append(table.value(i, 0).toString() + QLatin1Char(':') + table.value(i, 1).toString());
        return out;
    };
    SetDataSetSort(table, {QStringLiteral("A"), QStringLiteral("B")}, {}, false, true);
    // Ascending, NULL sorts first in both keys, and A compares as integers, so 10 comes after 2;
    // ties on A fall to B, where a NULL B precedes b.
    QCOMPARE(order(), (QStringList{":n", "1:", "1:b", "2:a", "2:x", "10:c"}));
    // Naming A in the descending list reverses A only: the NULL A now comes last, while B stays
    // ascending within the ties on 2 and on 1, its NULL still first.
    SetDataSetSort(table, {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("A")}, false, true);
    QCOMPARE(order(), (QStringList{"10:c", "2:a", "2:x", "1:", "1:b", ":n"}));
}

void TestDataSet::sortKeepsEditedRowsInOrder()
{
    CachedDataSet ds(&m_db, QStringLiteral("tabNotes"));
    ds.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    ds.open(NoteQuery);
    SetDataSetSort(ds, {QStringLiteral("NAME")}, {}, false, true);
    // Sorted by NAME, Lipa precedes Tolar.
    QCOMPARE(ds.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Lipa"));
    ds.setValue(0, QStringLiteral("NAME"), QStringLiteral("Zlot"));
    // Editing a sort key moves the row at once: Zlot now follows Tolar at row 1.
    QCOMPARE(ds.value(1, QStringLiteral("NAME")).toString(), QStringLiteral("Zlot"));
    const int row = ds.appendRow();
    QCOMPARE(row, 0); // no name yet: NULL sorts first
    ds.setValue(row, QStringLiteral("NAME"), QStringLiteral("Mark"));
    // Once named, the row is placed again; Mark still sorts before Tolar and Zlot, so it stays at
    // row 0.
    QCOMPARE(ds.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Mark"));
    // Without a sort, edits leave rows where they are, so row 0 keeps its place under the new
    // name.
    ClearDataSetSort(ds);
    ds.setValue(0, QStringLiteral("NAME"), QStringLiteral("Zzz"));
    QCOMPARE(ds.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Zzz"));
}

void TestDataSet::tableModel()
{
    CachedDataSet ds(&m_db, QStringLiteral("tabNotes"));
    ds.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    ds.open(NoteQuery);
    DataSetTableModel model(&ds);
    model.setCaption(QStringLiteral("NAME"), QStringLiteral("Name"));
    QCOMPARE(model.rowCount(), 2);
    // The model shows every field as a column, with column numbers equal to field indexes, which
    // is why the field index serves as column below.
    QCOMPARE(model.columnCount(), ds.fieldCount());
    const int name = ds.fieldIndex(QStringLiteral("NAME"));
    QCOMPARE(model.headerData(name, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Editable flags follow the field's writable flag: NAME is editable, the computed SHOUT is
    // not.
    QVERIFY(model.flags(model.index(0, name)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.index(0, ds.fieldIndex(QStringLiteral("SHOUT")))) & Qt::ItemIsEditable));
    // The binary PIC column gives no display value.
    QVERIFY(!model.data(model.index(0, ds.fieldIndex(QStringLiteral("PIC")))).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // setData writes through to the data set and emits a single dataChanged.
    QVERIFY(model.setData(model.index(1, name), QStringLiteral("Renamed")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ds.value(1, name).toString(), QStringLiteral("Renamed"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Rows appended on the data set reach the model as rowsInserted.
    ds.appendRow();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 3);

    // Several rows deleted at once leave the model a run of neighbours at a
    // time, given in any order and with repeats.
    for (int i = 0; i < 4; ++i)
        ds.setValue(ds.appendRow(), name, QStringLiteral("Extra %1").arg(i));
    QCOMPARE(model.rowCount(), 7);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // The list 5, 2, 1, 6, 2 collapses to rows 1, 2, 5 and 6, forming the runs 5 to 6 and 1 to 2;
    // removing the later run first keeps the earlier run's row numbers valid for the second
    // signal.
    ds.deleteRows({5, 2, 1, 6, 2});
    QCOMPARE(removed.count(), 2);
    // Each rowsRemoved argument list holds parent, first and last.
    QCOMPARE(removed.at(0).at(1).toInt(), 5); // the later run first
    QCOMPARE(removed.at(0).at(2).toInt(), 6);
    QCOMPARE(removed.at(1).at(1).toInt(), 1);
    QCOMPARE(removed.at(1).at(2).toInt(), 2);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(ds.value(0, name).toString(), QStringLiteral("Tolar"));
    QCOMPARE(ds.value(1, name).toString(), QStringLiteral("Extra 0"));
    QCOMPARE(ds.value(2, name).toString(), QStringLiteral("Extra 1"));
    // Row 1 is now the first extra row, still waiting to be inserted.
    QCOMPARE(ds.rowState(1), CachedDataSet::RowState::Inserted);
    QStringList errors;
    // The save deletes the renamed Lipa row, inserts Extra 0 and Extra 1 and skips the appended
    // rows deleted before saving: Tolar plus two extras make 3.
    QVERIFY2(ds.applyUpdates(&errors), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE")), 3);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE NAME = 'Renamed'")), 0);
}

void TestDataSet::backgroundOpener()
{
    // The opener takes the file path rather than m_db and a list of queries with their parameters;
    // its results come back in the same order as the queries.
    DataSetOpener opener(m_db.path(), {}, {{NoteQuery, {}}, {QStringLiteral("SELECT COUNT(*) FROM NOTE WHERE ID > ?"), {0}}});
    QSignalSpy finished(&opener, &DataSetOpener::finished);
    opener.start();
    QVERIFY(finished.wait(10000));
    QVERIFY(opener.isFinished());
    QVERIFY2(!opener.hasError(), qPrintable(opener.errorText()));
    QVector<DataRows> results = opener.takeResults();
    QCOMPARE(results.size(), 2);
    // The second query counts the two seeded rows, both with ID above 0.
    QCOMPARE(results[1].rows.first().first().toInt(), 2);

    CachedDataSet ds(&m_db, QStringLiteral("tabNotes"));
    ds.setUpdateTable(QStringLiteral("NOTE"), QStringLiteral("NOTE_ID_GEN"));
    // Rows fetched in the background are loaded without a new query; with the update table set
    // beforehand, NAME is writable and the edit saves as for a data set opened directly.
    ds.load(std::move(results[0]));
    QCOMPARE(ds.rowCount(), 2);
    QVERIFY(ds.field(ds.fieldIndex(QStringLiteral("NAME"))).writable);
    ds.setValue(0, QStringLiteral("NAME"), QStringLiteral("From worker rows"));
    QStringList errors;
    QVERIFY(ds.applyUpdates(&errors));

    // A failing query ends the opener with the engine's message naming the table, and leaves no
    // results to take.
    DataSetOpener failing(m_db.path(), {}, {{QStringLiteral("SELECT * FROM NO_SUCH_TABLE"), {}}});
    failing.start();
    failing.wait();
    QVERIFY(failing.isFinished());
    QVERIFY(failing.errorText().contains(QLatin1String("NO_SUCH_TABLE")));
    QVERIFY(failing.takeResults().isEmpty());
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
