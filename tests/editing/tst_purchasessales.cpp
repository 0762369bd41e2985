/*
 * Tests the purchase and sale rows: the sum rule alone, which dialog rows count as having content,
 * footer text and which groupings a write touches, and then, against a real file, page edits and a
 * row added to several records. The database cases open a PageFile, seed rows with plain SQL
 * through ExecSql and ScalarSql, and then drive a CachedDataSet through the MoneyKind helpers.
 * Each case checks both the data set and the stored table. Failures are forced by a trigger that
 * raises an exception for one record, so the failed write can be compared with a file that stayed
 * unchanged.
 */
#include "PageFile.h"
#include "TestSql.h"

#include "collection/CollectionFilter.h"
#include "editing/PurchasesSales.h"
#include "platform/data/CachedDataSet.h"

#include <QtTest>

namespace {

// Returns the new record's key as MAX(ID) after the insert, which depends on this test being the
// only writer to the fresh file.
int insertRecord(FbAttachment &db, const QString &name)
{
    ExecSql(db, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES (?)"), {name});
    return ScalarSql(db, QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toInt();
}

// Same pattern for a person; the returned key is what the tests later store in PEO_ID.
int insertPerson(FbAttachment &db, const QString &name)
{
    ExecSql(db, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES (?)"), {name});
    return ScalarSql(db, QStringLiteral("SELECT MAX(ID) FROM BAN_PEOPLE")).toInt();
}

// Every write of one kind refused for one record.
void refuseRowsOf(FbAttachment &db, const char *table, int recordId)
{
    // The exception is created in the file and is never dropped by the tests, so a second call on
    // the same file would try to create E_REFUSED again; each test calls this once and later drops
    // only the trigger.
    ExecSql(db, QStringLiteral("CREATE EXCEPTION E_REFUSED 'row refused'"));
    // The table name and record ID are formatted into the SQL text because DDL takes no
    // parameters; only rows whose COL_ID matches are refused, so writes for other records still go
    // through, and deletes are not covered by the trigger.
    ExecSql(db, QStringLiteral("CREATE TRIGGER T_REFUSE FOR %1 BEFORE INSERT OR UPDATE AS BEGIN "
                               "IF (NEW.COL_ID = %2) THEN EXCEPTION E_REFUSED; END")
                    .arg(QLatin1String(table))
                    .arg(recordId));
}

} // namespace

class TestPurchasesSales : public QObject
{
    Q_OBJECT
private slots:
    void sumRule_data();
    void sumRule();
    void dialogAcceptsOnlyARowWithContent_data();
    void dialogAcceptsOnlyARowWithContent();
    void footersAndGrouping();
    void pageWritesEachChangeAtOnce();
    void addToSeveralRecordsInOneTransaction();
};

// A missing or zero quantity counts as one and a missing, zero or negative value gives 0, so 4 ×
// 2.5 = 10, none × 2.5 = 2.5, and 4 × -3 = 0.
void TestPurchasesSales::sumRule_data()
{
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("sum");
    QTest::newRow("value times quantity") << QVariant(4) << QVariant(2.5) << 10.0;
    QTest::newRow("no quantity counts one") << QVariant() << QVariant(2.5) << 2.5;
    QTest::newRow("quantity 0 counts one") << QVariant(0) << QVariant(2.5) << 2.5;
    QTest::newRow("value 0") << QVariant(4) << QVariant(0.0) << 0.0;
    QTest::newRow("negative value") << QVariant(4) << QVariant(-3.0) << 0.0;
    QTest::newRow("no value") << QVariant(4) << QVariant() << 0.0;
}

void TestPurchasesSales::sumRule()
{
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, value);
    QFETCH(double, sum);
    QCOMPARE(MoneyRowSum(quantity, value), sum);

    // The same in a row of either kind: quantity or value changed, the sum follows.
    for (MoneyKind kind : {MoneyKind::Purchases, MoneyKind::Sales}) {
        // The set has no connection and only the three fields named by MoneyColumnsOf(kind), so
        // the same check runs under both the purchase and the sale column names.
        CachedDataSet set(nullptr, QStringLiteral("rows"));
        const MoneyColumns &c = MoneyColumnsOf(kind);
        DataField q{c.quantity, c.quantity, c.table, FbColumn::Kind::Integer};
        DataField v{c.value, c.value, c.table, FbColumn::Kind::Float};
        DataField s{c.sum, c.sum, c.table, FbColumn::Kind::Float};
        set.defineFields({q, v, s});
        set.appendRow();
        // The sum is preset to 99, which no case expects, so the first recompute must change it.
        set.setValue(0, c.sum, 99.0);
        set.setValue(0, c.quantity, quantity);
        set.setValue(0, c.value, value);
        QVERIFY(RecomputeMoneySum(set, 0, kind));
        QCOMPARE(set.value(0, c.sum).toDouble(), sum);
        // A second recompute on the same values returns false, so the result reports whether the
        // sum changed, not merely that the call ran.
        QVERIFY(!RecomputeMoneySum(set, 0, kind));
    }
}

// Only the defaults from InitMoneyRow, or a note of spaces, must be refused; one real date,
// quantity, value, person or note is enough to accept the row.
void TestPurchasesSales::dialogAcceptsOnlyARowWithContent_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a new row's 0s") << QString() << QVariant() << false;
    QTest::newRow("blank note") << QStringLiteral("NOTE") << QVariant(QStringLiteral("   ")) << false;
    QTest::newRow("date") << QStringLiteral("PURCHASE_DATE") << QVariant(QDate(2020, 2, 29)) << true;
    QTest::newRow("quantity") << QStringLiteral("PURCHASE_QUANTITY") << QVariant(3) << true;
    QTest::newRow("value") << QStringLiteral("PURCHASE_VALUE") << QVariant(0.5) << true;
    QTest::newRow("person") << QStringLiteral("PEO_ID") << QVariant(7) << true;
    QTest::newRow("note") << QStringLiteral("NOTE") << QVariant(QStringLiteral("fair")) << true;
}

void TestPurchasesSales::dialogAcceptsOnlyARowWithContent()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    PageFile f;
    QVERIFY(f.open(QStringLiteral("content.fdb"), [](FbTransaction &) {}));
    CachedDataSet set(&f.dm.ADConnection1, QStringLiteral("tabPurchases"));
    OpenMoneyTemplate(set, MoneyKind::Purchases);
    const int row = set.appendRow();
    QVERIFY(set.value(row, QStringLiteral("ID")).isNull()); // a template draws no key
    // InitMoneyRow fills the new row for record 1 before the single column is set; those defaults
    // alone must not count as content.
    InitMoneyRow(set, row, MoneyKind::Purchases, 1);
    if (!column.isEmpty())
        set.setValue(row, column, value);
    QCOMPARE(MoneyRowHasContent(set, row, MoneyKind::Purchases), accepted);
}

void TestPurchasesSales::footersAndGrouping()
{
    // The sum footer groups thousands and shows two decimals, yet -2.125 is expected with three
    // decimals instead of being cut to two.
    QCOMPARE(FormatMoneyFooterSum(1234.5), QStringLiteral("1,234.50"));
    QCOMPARE(FormatMoneyFooterSum(-2.125), QStringLiteral("-2.125"));
    // The same quantity shows two decimals for purchases and none for sales.
    QCOMPARE(FormatMoneyFooterQuantity(MoneyKind::Purchases, 1234), QStringLiteral("1,234.00"));
    QCOMPARE(FormatMoneyFooterQuantity(MoneyKind::Sales, 1234), QStringLiteral("1,234"));
    // A purchase write touches the PurchasedFrom and People groupings and a sale write touches
    // SoldTo; Country and the value -1 are not touched.
    QVERIFY(MoneyGroupingTouched(MoneyKind::Purchases, int(ViewBy::PurchasedFrom)));
    QVERIFY(MoneyGroupingTouched(MoneyKind::Purchases, int(ViewBy::People)));
    QVERIFY(!MoneyGroupingTouched(MoneyKind::Purchases, int(ViewBy::SoldTo)));
    QVERIFY(MoneyGroupingTouched(MoneyKind::Sales, int(ViewBy::SoldTo)));
    QVERIFY(!MoneyGroupingTouched(MoneyKind::Sales, int(ViewBy::Country)));
    QVERIFY(!MoneyGroupingTouched(MoneyKind::Sales, -1));
}

void TestPurchasesSales::pageWritesEachChangeAtOnce()
{
    PageFile f;
    QVERIFY(f.open(QStringLiteral("page.fdb"), [](FbTransaction &) {}));
    FbAttachment &db = f.dm.ADConnection1;
    const int record = insertRecord(db, QStringLiteral("Alpha"));
    const int other = insertRecord(db, QStringLiteral("Beta"));
    const int anne = insertPerson(db, QStringLiteral("Anne O'Neil"));
    // Two sales of record, dated 2022 and 2020, and one of other, so the opened set must keep only
    // record's rows, ordered by date.
    ExecSql(db, QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, SALE_DATE, SALE_QUANTITY, SALE_VALUE, SALE_SUM) VALUES (?, ?, 1, 3, 3)"),
            {record, QDate(2022, 1, 1)});
    ExecSql(db, QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, SALE_DATE, SALE_QUANTITY, SALE_VALUE, SALE_SUM) VALUES (?, ?, 2, 1, 2)"),
            {record, QDate(2020, 1, 1)});
    ExecSql(db, QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, SALE_QUANTITY) VALUES (?, 5)"), {other});

    CachedDataSet sales(&db, QStringLiteral("tabSales"));
    OpenMoneyRows(sales, MoneyKind::Sales, record);
    QCOMPARE(sales.rowCount(), 2); // the record's own, by date
    QCOMPARE(sales.value(0, QStringLiteral("SALE_DATE")).toDate(), QDate(2020, 1, 1));
    // Sum 3 + 2 = 5 and quantity 1 + 2 = 3; the quantity 5 of other is not counted.
    const MoneyColumnTotals totals = MoneyColumnTotalsOf(sales, MoneyKind::Sales);
    QCOMPARE(totals.sum, 5.0);
    QCOMPARE(totals.quantity, qint64(3));

    // A new row with a person: written at once, the people list is stale and
    // the grouping by people with it.
    int row = sales.appendRow();
    // Unlike the template set in the dialog test, a set opened for a record draws a key on
    // appendRow, so the row can be found again by ID after it moves.
    const QVariant newId = sales.value(row, QStringLiteral("ID"));
    QVERIFY(!newId.isNull());
    InitMoneyRow(sales, row, MoneyKind::Sales, record);
    sales.setValue(row, QStringLiteral("SALE_QUANTITY"), 4);
    sales.setValue(row, QStringLiteral("SALE_VALUE"), 2.5);
    sales.setValue(row, QStringLiteral("SALE_DATE"), QDate(2021, 6, 1)); // the row moves to its date
    // The index is looked up again because setting the date reorders the rows.
    row = sales.findRow(newId);
    // 4 × 2.5 = 10, which is checked in the file after the write.
    RecomputeMoneySum(sales, row, MoneyKind::Sales);
    sales.setValue(row, QStringLiteral("PEO_ID"), anne);
    // With a person set and the People grouping, both refreshGrouping and reloadPeople are
    // expected.
    MoneyWriteResult written = WriteMoneyRows(sales, MoneyKind::Sales, int(ViewBy::People), QStringLiteral("frmKalvorCollection"));
    QVERIFY2(written.ok, qPrintable(written.message));
    QVERIFY(written.refreshGrouping);
    QVERIFY(written.reloadPeople);
    QVERIFY(!sales.hasPendingChanges());
    QCOMPARE(ScalarSql(db, QStringLiteral("SELECT SALE_SUM FROM BAN_COLLECTION_SALES WHERE ID = ?"), {newId}).toDouble(), 10.0);
    QCOMPARE(sales.findRow(newId), 1); // between the two older rows

    // A note changed alone: no person changed, no grouping by country.
    sales.setValue(0, QStringLiteral("NOTE"), QStringLiteral("it's sold"));
    written = WriteMoneyRows(sales, MoneyKind::Sales, int(ViewBy::Country), QStringLiteral("frmKalvorCollection"));
    QVERIFY(written.ok);
    QVERIFY(!written.refreshGrouping);
    QVERIFY(!written.reloadPeople);

    // A refused write leaves the file as it was and the user's values in the rows.
    refuseRowsOf(db, "BAN_COLLECTION_SALES", record);
    // Row 0 is the 2020 sale, whose stored value is 1; the pending 8 is the value the trigger will
    // refuse.
    sales.setValue(0, QStringLiteral("SALE_VALUE"), 8.0);
    written = WriteMoneyRows(sales, MoneyKind::Sales, int(ViewBy::SoldTo), QStringLiteral("frmKalvorCollection"));
    QVERIFY(!written.ok);
    QVERIFY2(written.message.contains(QLatin1String("row refused")), qPrintable(written.message));
    QVERIFY(written.message.startsWith(QLatin1String("Error at Applying Data.\nForm: frmKalvorCollection\n")));
    QVERIFY(!written.refreshGrouping);
    QCOMPARE(sales.value(0, QStringLiteral("SALE_VALUE")).toDouble(), 8.0);
    QVERIFY(sales.hasPendingChanges());
    // The stored values 3 + 1 + 2.5 = 6.5 show that row 0 still holds 1, not 8.
    QCOMPARE(ScalarSql(db, QStringLiteral("SELECT SUM(SALE_VALUE) FROM BAN_COLLECTION_SALES WHERE COL_ID = ?"), {record}).toDouble(), 6.5);

    // Deleting is a write like any other.
    ExecSql(db, QStringLiteral("DROP TRIGGER T_REFUSE"));
    // Drops the pending 8 so that the next write carries only the delete.
    sales.cancelUpdates();
    sales.deleteRow(sales.findRow(newId));
    written = WriteMoneyRows(sales, MoneyKind::Sales, int(ViewBy::SoldTo), QStringLiteral("frmKalvorCollection"));
    QVERIFY(written.ok);
    QVERIFY(written.refreshGrouping);
    // The record keeps its two seeded rows and other keeps its one.
    QCOMPARE(ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_SALES WHERE COL_ID = ?"), {record}).toInt(), 2);
    QCOMPARE(ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_SALES WHERE COL_ID = ?"), {other}).toInt(), 1);
}

void TestPurchasesSales::addToSeveralRecordsInOneTransaction()
{
    PageFile f;
    QVERIFY(f.open(QStringLiteral("multi.fdb"), [](FbTransaction &) {}));
    FbAttachment &db = f.dm.ADConnection1;
    const int first = insertRecord(db, QStringLiteral("Alpha"));
    const int second = insertRecord(db, QStringLiteral("Beta"));
    const int anne = insertPerson(db, QStringLiteral("Anne"));

    CachedDataSet templateSet(&db, QStringLiteral("tabTemplate"));
    // Opens the purchase template with no record, and InitMoneyRow gets -1 as the record, so this
    // one row serves only as the values to copy.
    OpenMoneyTemplate(templateSet, MoneyKind::Purchases);
    const int row = templateSet.appendRow();
    InitMoneyRow(templateSet, row, MoneyKind::Purchases, -1);
    templateSet.setValue(row, QStringLiteral("PURCHASE_DATE"), QDate(2024, 3, 9));
    templateSet.setValue(row, QStringLiteral("PURCHASE_QUANTITY"), 2);
    templateSet.setValue(row, QStringLiteral("PURCHASE_VALUE"), 1.25);
    // 2 × 1.25 = 2.5 is computed once in the template and expected in every copied row.
    RecomputeMoneySum(templateSet, row, MoneyKind::Purchases);
    templateSet.setValue(row, QStringLiteral("PEO_ID"), anne);
    templateSet.setValue(row, QStringLiteral("NOTE"), QStringLiteral("O'Hara's shop"));

    // The second record refuses: neither gets the row.
    refuseRowsOf(db, "BAN_COLLECTION_PURCHASES", second);
    // Only second is refused, yet the whole table is empty afterwards, so the insert for first
    // must be undone with it.
    MoneyWriteResult result =
        AddMoneyRowToRecords(db, MoneyKind::Purchases, templateSet, row, {first, second}, int(ViewBy::PurchasedFrom), QStringLiteral("frmKalvorCollection"));
    QVERIFY(!result.ok);
    QVERIFY(result.message.contains(QLatin1String("row refused")));
    QCOMPARE(ScalarSql(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_PURCHASES")).toInt(), 0);
    // The template row keeps what was entered, ready for another try.
    QCOMPARE(templateSet.value(row, QStringLiteral("NOTE")).toString(), QStringLiteral("O'Hara's shop"));

    ExecSql(db, QStringLiteral("DROP TRIGGER T_REFUSE"));
    // Records are passed as {second, first}; the key check at the end depends on this order.
    result = AddMoneyRowToRecords(db, MoneyKind::Purchases, templateSet, row, {second, first}, int(ViewBy::PurchasedFrom),
                                  QStringLiteral("frmKalvorCollection"));
    QVERIFY2(result.ok, qPrintable(result.message));
    QVERIFY(result.refreshGrouping);
    QVERIFY(result.reloadPeople);
    for (int record : {first, second}) {
        FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
        FbStatement st(tr, QStringLiteral("SELECT PURCHASE_DATE, PURCHASE_QUANTITY, PURCHASE_VALUE, PURCHASE_SUM, PEO_ID, NOTE, ID "
                                          "FROM BAN_COLLECTION_PURCHASES WHERE COL_ID = ?"));
        st.bindAll({record});
        st.open();
        // Each record holds exactly one copy with all template values; the final fetch returning
        // false shows the failed attempt left no second row.
        QVERIFY(st.fetch());
        QCOMPARE(st.value(0).toDate(), QDate(2024, 3, 9));
        QCOMPARE(st.value(1).toInt(), 2);
        QCOMPARE(st.value(2).toDouble(), 1.25);
        QCOMPARE(st.value(3).toDouble(), 2.5);
        QCOMPARE(st.value(4).toInt(), anne);
        QCOMPARE(st.value(5).toString(), QStringLiteral("O'Hara's shop"));
        QVERIFY(!st.fetch());
        st.close();
        tr.commit();
    }
    // Keys drawn together, in selection order.
    const int idSecond = ScalarSql(db, QStringLiteral("SELECT ID FROM BAN_COLLECTION_PURCHASES WHERE COL_ID = ?"), {second}).toInt();
    const int idFirst = ScalarSql(db, QStringLiteral("SELECT ID FROM BAN_COLLECTION_PURCHASES WHERE COL_ID = ?"), {first}).toInt();
    // second was listed first, so its key is one below that of first.
    QCOMPARE(idFirst, idSecond + 1);
}

QTEST_GUILESS_MAIN(TestPurchasesSales)
#include "tst_purchasessales.moc"
