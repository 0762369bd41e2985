/*
 * Tests the record-editing layer without widgets: SaveRecord writing a list row and its detail
 * sets, the derived columns a save fills, the hooks for new and edited rows, GroupingTouched,
 * copying a record, and DeleteRecords. Each test builds its own database file through EditFile and
 * loads records into a CachedDataSet as the collection page's list holds them. It edits that list
 * and the RecordDetailSets in memory, then checks the file with SQL. Firebird exceptions raised
 * from triggers provoke refusals, to show that a failed save or delete writes nothing and keeps
 * what was in memory.
 */
#include "TestFolder.h"
#include "TestSql.h"

#include "collection/CollectionQuery.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/RecordEditing.h"
#include "lists/IdChunks.h"
#include "lists/KalvorStatus.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QtTest>

namespace {

// A collection file of the test's own and the record list as the page holds
// it: the rows of some records with the list's computed columns.
struct EditFile
{
    TestFolder folder;
    // Declared before dm, which takes its address at construction.
    SilentDatabaseUi ui;
    TDMKalvor dm{&ui};
    // The list writes through the data module's connection, under the name given here.
    CachedDataSet list{&dm.ADConnection1, QStringLiteral("tabCollectionList")};

    // Sets the user-settings folder before Settings().load(), then creates the file and connects;
    // the && stops at the first failure and returns false.
    bool create(const QString &name)
    {
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        const QString file = folder.dataPath(name);
        return CreateDatabase(dm, file, false, ui) && dm.SetConnection(file);
    }

    void exec(const QString &sql, const QVariantList &params = {}) { ExecSql(dm.ADConnection1, sql, params); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return ScalarSql(dm.ADConnection1, sql, params); }

    int insertRecord(const QString &name)
    {
        // Every record starts with COU_ID 1 and COU_NAME 'Old name', so a save that changes COU_ID
        // must also rewrite COU_NAME.
        exec(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME) VALUES (?, 1, 'Old name')"), {name});
        // MAX(ID) is the new record's ID because the test's file has no other writer.
        return scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toInt();
    }

    void loadList(const QVector<int> &ids)
    {
        // The rows are read in a read-only transaction that is committed before the list is
        // loaded.
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        DataRows rows = ReadRowsForIds(tr, ids);
        tr.commit();
        // Names the table the list writes to and the generator for new IDs.
        list.setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
        // Adds the page's computed columns, such as NAME_YEAR, which the file does not store.
        list.setComputedFields(MainComputedColumns());
        list.load(std::move(rows));
    }

    // Maps a system status index to this file's status ID.
    int statusId(int sysIndex)
    {
        return scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = ?"), {sysIndex}).toInt();
    }

    // Builds save input with a fixed clock, so written stamps can be compared exactly. Country
    // names are made from the ID, so COU_ID 2 gives 'Country 2'. The status system indexes are
    // read from the file.
    RecordSaveInput input(const RecordChangeMarks &marks)
    {
        RecordSaveInput in;
        in.marks = marks;
        in.rules.now = QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12));
        in.rules.catalogKey = RowPostRules::CatalogKey::Null;
        in.rules.countryName = [](const QVariant &id) { return QStringLiteral("Country %1").arg(id.toInt()); };
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        in.sysIndexById = ReadSysIndexes(tr);
        tr.commit();
        return in;
    }
};

int count(EditFile &f, const char *table, int recordId)
{
    // The table name is pasted into the SQL text and the record ID is bound; every call here
    // passes a literal table name.
    return f.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COL_ID = ?").arg(QLatin1String(table)), {recordId}).toInt();
}

} // namespace

class TestRecordEditing : public QObject
{
    Q_OBJECT
private slots:
    void saveIsOneTransactionOverEverySet();
    void derivedColumns_data();
    void derivedColumns();
    void newAndEditedRowHooks();
    void rowMovedBySortKeepsItsValues();
    void groupingTouched_data();
    void groupingTouched();
    void copyTakesKeywordsAndPicturesOnly();
    void deleteTakesChildrenAlongOrNothing();
    void deleteOfManyRecordsCountsWhatItFound();
};

void TestRecordEditing::saveIsOneTransactionOverEverySet()
{
    EditFile f;
    QVERIFY(f.create(QStringLiteral("save.fdb")));
    const int id = f.insertRecord(QStringLiteral("Alpha"));
    f.loadList({id});
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(id);

    // The record and every set changed at once.
    f.list.setValue(0, QStringLiteral("NAME"), QStringLiteral("o'Brien's note"));
    // COU_ID 2 must rewrite COU_NAME through countryName as 'Country 2'.
    f.list.setValue(0, QStringLiteral("COU_ID"), 2);
    details.setKeywords({{1, QStringLiteral("Animals")}, {2, QStringLiteral("Birds")}});
    const int image = details.tabImages.appendRow();
    details.tabImages.setValue(image, QStringLiteral("COL_ID"), id);
    details.tabImages.setValue(image, QStringLiteral("NAME"), QStringLiteral("Watermark"));
    details.tabImages.setValue(image, QStringLiteral("POS"), 1);
    // Adds one row to each of these three sets, tied to the record by COL_ID.
    for (CachedDataSet *set : {&details.tabPurchases, &details.tabSales, &details.tabQuantites}) {
        const int row = set->appendRow();
        set->setValue(row, QStringLiteral("COL_ID"), id);
    }
    // Row 0 is the quantity row just appended, because the record had none.
    details.tabQuantites.setValue(0, QStringLiteral("CONDITION"), QStringLiteral("Fine (F)"));
    details.tabQuantites.setValue(0, QStringLiteral("QUANTITY_HAVE"), 2);
    details.setStatusIds({f.statusId(SysHave), f.statusId(SysTrade)});
    RecordChangeMarks marks;
    // Every mark is set, so every detail set takes part in the one save.
    marks.keywords = marks.images = marks.purchases = marks.sales = marks.status = marks.quantities = true;

    // The last table of the save refuses: nothing may be written, and every
    // edit stays for another try.
    f.exec(QStringLiteral("CREATE EXCEPTION E_REFUSED 'quantities refused'"));
    // The trigger refuses the quantity insert, which the existing comment names as the last table
    // of the save.
    f.exec(QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_COLLECTION_QUANTITES BEFORE INSERT AS BEGIN EXCEPTION E_REFUSED; END"));
    RecordSaveResult result = SaveRecord(f.list, 0, details, f.input(marks));
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QLatin1String("quantities refused")), qPrintable(result.message));
    QCOMPARE(f.scalar(QStringLiteral("SELECT NAME FROM BAN_COLLECTION WHERE ID = ?"), {id}).toString(), QStringLiteral("Alpha"));
    for (const char *table : {"BAN_COL_KEY_LINK", "BAN_IMAGE", "BAN_COLLECTION_PURCHASES", "BAN_COLLECTION_SALES", "BAN_COL_STA_LINK",
                              "BAN_COLLECTION_QUANTITES"})
        QCOMPARE(count(f, table, id), 0);
    // The list row and the detail sets still hold every edit for the retry.
    QVERIFY(f.list.hasPendingChanges());
    QVERIFY(details.hasPendingChanges());
    QCOMPARE(details.keywordIds().size(), 2);
    QCOMPARE(details.statusIds().size(), 2);

    f.exec(QStringLiteral("DROP TRIGGER T_REFUSE"));
    // The same list, sets and marks are saved again once the trigger is gone.
    result = SaveRecord(f.list, 0, details, f.input(marks));
    QVERIFY2(result.ok, qPrintable(result.message));
    QVERIFY(!f.list.hasPendingChanges());
    QVERIFY(!details.hasPendingChanges());
    FbTransaction tr(f.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT NAME, NAME_SORT, COU_NAME, RECORD_LAST_COLNECT_DATA_EDIT FROM BAN_COLLECTION WHERE ID = ?"));
    st.bindAll({id});
    st.executeSingleton();
    QCOMPARE(st.value(0).toString(), QStringLiteral("O'Brien's note"));
    QCOMPARE(st.value(1).toString(), QStringLiteral("O'Brien's note"));
    QCOMPARE(st.value(2).toString(), QStringLiteral("Country 2"));
    // Catalogue data changed, so the catalogue-edit stamp takes rules.now.
    QCOMPARE(st.value(3).toDateTime(), QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)));
    tr.commit();
    QCOMPARE(count(f, "BAN_COL_KEY_LINK", id), 2);
    QCOMPARE(count(f, "BAN_IMAGE", id), 1);
    QCOMPARE(count(f, "BAN_COLLECTION_PURCHASES", id), 1);
    QCOMPARE(count(f, "BAN_COLLECTION_SALES", id), 1);
    QCOMPARE(count(f, "BAN_COL_STA_LINK", id), 2);
    QCOMPARE(count(f, "BAN_COLLECTION_QUANTITES", id), 1);
    // The list shows what the page's query would: the statuses' codes.
    QCOMPARE(f.list.value(0, QStringLiteral("STATUS_ID")).toString(), QStringLiteral("1,3"));
    // The result names the quantity columns that changed.
    QCOMPARE(result.changes.quantityColumns.contains(QStringLiteral("CONDITION")), true);

    // Loading again shows what was written; a second change of the links
    // replaces them.
    details.load(id);
    const QList<int> keywords = details.keywordIds();
    QCOMPARE(QSet<int>(keywords.begin(), keywords.end()), (QSet<int>{1, 2}));
    details.setKeywords({{2, QStringLiteral("Birds")}});
    details.setStatusIds({f.statusId(SysWish)});
    RecordChangeMarks links;
    links.keywords = links.status = true;
    // Only the keyword and status marks are set; the old links are replaced by one keyword (2) and
    // one status.
    QVERIFY(SaveRecord(f.list, 0, details, f.input(links)).ok);
    QCOMPARE(f.scalar(QStringLiteral("SELECT KEY_ID FROM BAN_COL_KEY_LINK WHERE COL_ID = ?"), {id}).toInt(), 2);
    QCOMPARE(count(f, "BAN_COL_STA_LINK", id), 1);
    // The list's STATUS_ID follows the new link.
    QCOMPARE(f.list.value(0, QStringLiteral("STATUS_ID")).toString(), QStringLiteral("2"));
}

// Each row sets one field, saves, and names the derived column to check. It also gives the value
// that column should hold, where an invalid QVariant means NULL, and whether the save counts as a
// catalogue-data change.
void TestRecordEditing::derivedColumns_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("derived");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("catalogueData");

    QTest::newRow("½") << "DENOMINATION" << QVariant(QStringLiteral("½")) << "DENOMINATION_SORT" << QVariant(0.49) << true;
    // The separator is dropped, so '1,000' sorts as 1000.
    QTest::newRow("1,000") << "DENOMINATION" << QVariant(QStringLiteral("1,000")) << "DENOMINATION_SORT" << QVariant(1000.0) << true;
    // Text with words in it gives no sort value.
    QTest::newRow("10 Cents") << "DENOMINATION" << QVariant(QStringLiteral("10 Cents")) << "DENOMINATION_SORT" << QVariant() << true;
    // The digits after the prefix give the key: 'P-123a' gives 123.
    QTest::newRow("P-123a") << "WORLD_PAPER_MONEY_NUMBER" << QVariant(QStringLiteral("P-123a")) << "WORLD_PAPER_MONEY_NUMBER_K"
                            << QVariant(123) << true;
    // An eleven-digit run gives NULL rather than a number.
    QTest::newRow("11-digit run") << "WORLD_PAPER_MONEY_NUMBER" << QVariant(QStringLiteral("P12345678901"))
                                  << "WORLD_PAPER_MONEY_NUMBER_K" << QVariant() << true;
    // NAME_YEAR joins the capitalised name with FIRST_ISSUED_YEAR, which the test sets to 1990.
    QTest::newRow("name") << "NAME" << QVariant(QStringLiteral("the rupee")) << "NAME_YEAR" << QVariant(QStringLiteral("The rupee  (1990 - )"))
                          << true;
    // SIZE is not catalogue data, so the catalogue-edit stamp stays NULL.
    QTest::newRow("size only") << "SIZE" << QVariant(QStringLiteral("150 x 70 mm")) << "RECORD_LAST_COLNECT_DATA_EDIT" << QVariant()
                               << false;
    // MINTAGE is catalogue data, so the stamp takes the fixed clock of the save input.
    QTest::newRow("mintage only") << "MINTAGE" << QVariant(5500000) << "RECORD_LAST_COLNECT_DATA_EDIT"
                                  << QVariant(QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12))) << true;
}

void TestRecordEditing::derivedColumns()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, derived);
    QFETCH(QVariant, expected);
    QFETCH(bool, catalogueData);

    EditFile f;
    QVERIFY(f.create(QStringLiteral("derived.fdb")));
    const int id = f.insertRecord(QStringLiteral("Rupee"));
    // Gives NAME_YEAR a year to show.
    f.exec(QStringLiteral("UPDATE BAN_COLLECTION SET FIRST_ISSUED_YEAR = 1990 WHERE ID = ?"), {id});
    f.loadList({id});
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(id);
    f.list.setValue(0, field, value);
    // No marks, so only the list row is saved.
    const RecordSaveResult result = SaveRecord(f.list, 0, details, f.input({}));
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.changes.catalogueData, catalogueData);
    const QVariant shown = f.list.value(0, derived);
    // NULL is checked by isNull, doubles by value, and anything else by its text.
    if (!expected.isValid())
        QVERIFY2(shown.isNull(), qPrintable(shown.toString()));
    else if (expected.typeId() == QMetaType::Double)
        QCOMPARE(shown.toDouble(), expected.toDouble());
    else
        QCOMPARE(shown.toString(), expected.toString());
    // What the list shows is what the file holds (NAME_YEAR is the query's).
    if (derived != QLatin1String("NAME_YEAR")) {
        // Only NULL-ness is compared with the file, as the formatting may differ.
        const QVariant stored = f.scalar(QStringLiteral("SELECT %1 FROM BAN_COLLECTION WHERE ID = ?").arg(derived), {id});
        QCOMPARE(stored.isNull(), !expected.isValid());
    }
}

void TestRecordEditing::newAndEditedRowHooks()
{
    EditFile f;
    QVERIFY(f.create(QStringLiteral("hooks.fdb")));
    const int id = f.insertRecord(QStringLiteral("Old"));
    f.loadList({id});
    RecordDetailSets details(f.dm.ADConnection1);

    const int added = f.list.appendRow();
    // Fills the new row's ID, its INDEX_AUTO_SHOW, its GUID and the date it was added.
    InitNewRecordRow(f.list, added, QDate(2026, 5, 4));
    const int newId = f.list.value(added, QStringLiteral("ID")).toInt();
    QVERIFY(newId > id);
    // The ID zero-padded to seven digits: ID 3 gives '0000003'.
    QCOMPARE(f.list.value(added, QStringLiteral("INDEX_AUTO_SHOW")).toString(), QStringLiteral("%1").arg(newId, 7, 10, QLatin1Char('0')));
    // 38 characters is a GUID in braces: 36 plus two.
    QCOMPARE(f.list.value(added, QStringLiteral("UNIQUE_GUID")).toString().size(), 38);
    details.load(newId);
    f.list.setValue(added, QStringLiteral("NAME"), QStringLiteral("new"));
    QVERIFY(SaveRecord(f.list, added, details, f.input({})).ok);
    // A new record gets no last-edit stamp; RECORD_ADDED is the date passed to InitNewRecordRow.
    QVERIFY(f.scalar(QStringLiteral("SELECT RECORD_LAST_EDIT FROM BAN_COLLECTION WHERE ID = ?"), {newId}).isNull());
    QCOMPARE(f.scalar(QStringLiteral("SELECT RECORD_ADDED FROM BAN_COLLECTION WHERE ID = ?"), {newId}).toDate(), QDate(2026, 5, 4));

    const int old = f.list.findRow(id);
    details.load(id);
    f.list.setValue(old, QStringLiteral("NOTE"), QStringLiteral("edited"));
    QVERIFY(SaveRecord(f.list, old, details, f.input({})).ok);
    // An edited record gets the date of rules.now as its last edit, with the time at zero.
    QCOMPARE(f.scalar(QStringLiteral("SELECT RECORD_LAST_EDIT FROM BAN_COLLECTION WHERE ID = ?"), {id}).toDateTime(),
             QDateTime(QDate(2026, 5, 4), QTime(0, 0)));
}

void TestRecordEditing::rowMovedBySortKeepsItsValues()
{
    // The list is sorted by NAME_SORT: the save's own NAME_SORT moves the
    // row, and what it sets afterwards must still reach the same record.
    EditFile f;
    QVERIFY(f.create(QStringLiteral("sorted.fdb")));
    const int beta = f.insertRecord(QStringLiteral("Beta"));
    const int delta = f.insertRecord(QStringLiteral("Delta"));
    // Fills NAME_SORT so the sort has keys to work with.
    f.exec(QStringLiteral("UPDATE BAN_COLLECTION SET NAME_SORT = NAME"));
    f.loadList({beta, delta});
    f.list.setSort({QStringLiteral("NAME_SORT")});
    QCOMPARE(f.list.findRow(beta), 0);
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(beta);
    // Once capitalised, 'Zulu' sorts after 'Delta', so the save moves the row from 0 to 1 while
    // the denomination is still to be written.
    f.list.setValue(0, QStringLiteral("NAME"), QStringLiteral("zulu"));
    f.list.setValue(0, QStringLiteral("DENOMINATION"), QStringLiteral("5"));
    QVERIFY(SaveRecord(f.list, 0, details, f.input({})).ok);
    QCOMPARE(f.list.findRow(beta), 1);
    QCOMPARE(f.scalar(QStringLiteral("SELECT NAME_SORT FROM BAN_COLLECTION WHERE ID = ?"), {beta}).toString(), QStringLiteral("Zulu"));
    // DENOMINATION_SORT 5 reached Beta, which is now at row 1.
    QCOMPARE(f.scalar(QStringLiteral("SELECT DENOMINATION_SORT FROM BAN_COLLECTION WHERE ID = ?"), {beta}).toDouble(), 5.0);
    // Delta, now at row 0, got neither a sort value nor a last-edit stamp.
    QVERIFY(f.scalar(QStringLiteral("SELECT DENOMINATION_SORT FROM BAN_COLLECTION WHERE ID = ?"), {delta}).isNull());
    QVERIFY(f.scalar(QStringLiteral("SELECT RECORD_LAST_EDIT FROM BAN_COLLECTION WHERE ID = ?"), {delta}).isNull());
}

void TestRecordEditing::groupingTouched_data()
{
    // viewBy values are used as they stand, with -1 meaning no grouping. column names a changed
    // list column, or a quantity column when the mark is 'quantities', and mark names the one
    // detail set that changed.
    QTest::addColumn<int>("viewBy");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("touched");

    QTest::newRow("size under country") << 0 << "SIZE" << "" << false;
    QTest::newRow("size under size") << 8 << "SIZE" << "" << true;
    QTest::newRow("country") << 0 << "COU_ID" << "" << true;
    QTest::newRow("custom 3") << 11 << "CUSTOM3" << "" << true;
    QTest::newRow("keywords") << 5 << "" << "keywords" << true;
    QTest::newRow("keywords under series") << 1 << "" << "keywords" << false;
    QTest::newRow("condition") << 12 << "" << "quantities" << true;
    QTest::newRow("album") << 14 << "LOCATION_ALBUM" << "quantities" << true;
    // Same grouping as the row above but a different quantity column, which leaves the grouping
    // untouched.
    QTest::newRow("location under album") << 14 << "LOCATION1" << "quantities" << false;
    QTest::newRow("people by sales") << 18 << "" << "sales" << true;
    QTest::newRow("sold to by purchases") << 17 << "" << "purchases" << false;
    QTest::newRow("no grouping") << -1 << "COU_ID" << "" << false;
}

void TestRecordEditing::groupingTouched()
{
    QFETCH(int, viewBy);
    QFETCH(QString, column);
    QFETCH(QString, mark);
    QFETCH(bool, touched);
    RecordSaveChanges changes;
    // At most one of these marks is set for each data row.
    changes.marks.keywords = mark == QLatin1String("keywords");
    changes.marks.quantities = mark == QLatin1String("quantities");
    changes.marks.sales = mark == QLatin1String("sales");
    changes.marks.purchases = mark == QLatin1String("purchases");
    if (!column.isEmpty())
        (changes.marks.quantities ? changes.quantityColumns : changes.columns).append(column);
    QCOMPARE(GroupingTouched(viewBy, changes), touched);
}

void TestRecordEditing::copyTakesKeywordsAndPicturesOnly()
{
    EditFile f;
    QVERIFY(f.create(QStringLiteral("copy.fdb")));
    const int source = f.insertRecord(QStringLiteral("Source"));
    // The source gets identity fields and stamps that the copy must not take, along with a series
    // and front picture that it must take.
    f.exec(QStringLiteral("UPDATE BAN_COLLECTION SET UNIQUE_NUMBER = 77, UNIQUE_GUID = '{SOURCE}', RECORD_LAST_EDIT = '2020-01-01', "
                          "RECORD_LAST_COLNECT_SEND = '2020-01-02', IMAGE_FRONT_LARGE = ?, SERIES = 'Birds' WHERE ID = ?"),
           {QByteArray("front picture"), source});
    // One keyword, one extra image, one status and one quantity row for the source; the copy
    // should take only the first two.
    f.exec(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (KEY_ID, COL_ID) VALUES (3, ?)"), {source});
    f.exec(QStringLiteral("INSERT INTO BAN_IMAGE (COL_ID, NAME, POS, PRIMAR, IMAGE) VALUES (?, 'Back detail', 1, 0, ?)"),
           {source, QByteArray("extra")});
    f.exec(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {source, f.statusId(SysHave)});
    f.exec(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, QUANTITY_HAVE) VALUES (?, 'Fine (F)', 1)"), {source});
    f.loadList({source});

    const int row = f.list.appendRow();
    // The current date, because RECORD_ADDED is compared with it at the end.
    InitNewRecordRow(f.list, row, QDate::currentDate());
    const int copyId = f.list.value(row, QStringLiteral("ID")).toInt();
    // Fills the new row from the source record in the file.
    CopyRecordInto(f.dm.ADConnection1, source, f.list, row);
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(copyId);
    // Copies the source's keyword links and image rows into the copy's detail sets.
    details.copyKeywordsAndImagesFrom(source);
    RecordChangeMarks marks;
    marks.keywords = marks.images = true;
    RecordSaveInput in = f.input(marks);
    // With pictureSourceId set, the save copies the source's picture columns, as IMAGE_FRONT_LARGE
    // shows below.
    in.pictureSourceId = source;
    const RecordSaveResult result = SaveRecord(f.list, row, details, in);
    QVERIFY2(result.ok, qPrintable(result.message));

    FbTransaction tr(f.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT NAME, SERIES, UNIQUE_NUMBER, UNIQUE_GUID, RECORD_LAST_EDIT, RECORD_LAST_COLNECT_SEND, "
                                      "IMAGE_FRONT_LARGE, RECORD_ADDED FROM BAN_COLLECTION WHERE ID = ?"));
    st.bindAll({copyId});
    st.executeSingleton();
    QCOMPARE(st.value(0).toString(), QStringLiteral("Source"));
    QCOMPARE(st.value(1).toString(), QStringLiteral("Birds"));
    // Unique number, last edit and last send stamps are left empty, and the GUID differs from the
    // source's.
    QVERIFY(st.value(2).isNull());
    QVERIFY(st.value(3).toString() != QLatin1String("{SOURCE}"));
    QVERIFY(st.value(4).isNull());
    QVERIFY(st.value(5).isNull());
    QCOMPARE(st.value(6).toByteArray(), QByteArray("front picture"));
    QCOMPARE(st.value(7).toDate(), QDate::currentDate());
    tr.commit();
    QCOMPARE(f.scalar(QStringLiteral("SELECT KEY_ID FROM BAN_COL_KEY_LINK WHERE COL_ID = ?"), {copyId}).toInt(), 3);
    QCOMPARE(f.scalar(QStringLiteral("SELECT IMAGE FROM BAN_IMAGE WHERE COL_ID = ?"), {copyId}).toByteArray(), QByteArray("extra"));
    QCOMPARE(count(f, "BAN_COL_STA_LINK", copyId), 0);
    QCOMPARE(count(f, "BAN_COLLECTION_QUANTITES", copyId), 0);
    // The source keeps what it had.
    QCOMPARE(count(f, "BAN_COL_KEY_LINK", source), 1);
    QCOMPARE(count(f, "BAN_IMAGE", source), 1);
}

void TestRecordEditing::deleteTakesChildrenAlongOrNothing()
{
    EditFile f;
    QVERIFY(f.create(QStringLiteral("delete.fdb")));
    QVector<int> ids;
    // Three records, each with one row in each of four child tables.
    for (const char *name : {"One", "Two", "Three"}) {
        const int id = f.insertRecord(QLatin1String(name));
        ids.append(id);
        f.exec(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (KEY_ID, COL_ID) VALUES (1, ?)"), {id});
        f.exec(QStringLiteral("INSERT INTO BAN_IMAGE (COL_ID, POS, PRIMAR) VALUES (?, 1, 0)"), {id});
        f.exec(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, SALE_VALUE) VALUES (?, 5)"), {id});
        // Status links refer to their record by a foreign key.
        f.exec(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) SELECT ?, ID FROM BAN_STATUS WHERE SYS_INDEX = 1"), {id});
    }
    f.loadList(ids);

    // A refusal anywhere deletes nothing and puts the rows back.
    f.exec(QStringLiteral("CREATE EXCEPTION E_KEEP 'sales are kept'"));
    f.exec(QStringLiteral("CREATE TRIGGER T_KEEP FOR BAN_COLLECTION_SALES BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END"));
    QStringList errors;
    // Rows 0 and 2 are One and Three; -1 means the whole delete failed, with the messages in
    // errors.
    QCOMPARE(DeleteRecords(f.list, {0, 2}, &errors), -1);
    QVERIFY2(errors.join(QLatin1Char('\n')).contains(QLatin1String("sales are kept")), qPrintable(errors.join(QLatin1Char('\n'))));
    // The list and file both still hold all three records and their children.
    QCOMPARE(f.list.rowCount(), 3);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt(), 3);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_IMAGE")).toInt(), 3);

    f.exec(QStringLiteral("DROP TRIGGER T_KEEP"));
    errors.clear();
    // Returns the number of records deleted.
    QCOMPARE(DeleteRecords(f.list, {0, 2}, &errors), 2);
    QCOMPARE(f.list.rowCount(), 1);
    QCOMPARE(f.list.value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Two"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt(), 1);
    for (const char *table : {"BAN_COL_KEY_LINK", "BAN_IMAGE", "BAN_COLLECTION_SALES", "BAN_COL_STA_LINK"}) {
        // Each child table keeps exactly one row, which is Two's.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 1);
        QCOMPARE(count(f, table, ids[1]), 1);
    }

    // A row not yet written is only dropped.
    const int added = f.list.appendRow();
    // The unwritten row is removed from the list and nothing is deleted from the file, so the
    // count is 0 and no change is left pending.
    QCOMPARE(DeleteRecords(f.list, {added}, &errors), 0);
    QCOMPARE(f.list.rowCount(), 1);
    QVERIFY(!f.list.hasPendingChanges());
}

void TestRecordEditing::deleteOfManyRecordsCountsWhatItFound()
{
    EditFile f;
    QVERIFY(f.create(QStringLiteral("many.fdb")));
    // More records than one IN list takes, each with a row in every child table.
    constexpr int Records = IdChunks::Size + 100;
    // One EXECUTE BLOCK inserts every record with one row in each child table; RETURNING ID gives
    // each record's ID to its children.
    f.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE C INTEGER; BEGIN "
                          "WHILE (I < %1) DO BEGIN "
                          "INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME) VALUES ('Note ' || :I, 1, 'A') RETURNING ID INTO :C; "
                          "INSERT INTO BAN_COL_KEY_LINK (KEY_ID, COL_ID) VALUES (1, :C); "
                          "INSERT INTO BAN_IMAGE (COL_ID, POS, PRIMAR) VALUES (:C, 1, 0); "
                          "INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) SELECT :C, ID FROM BAN_STATUS WHERE SYS_INDEX = 1; "
                          "INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, QUANTITY_HAVE) VALUES (:C, 1); "
                          "INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PURCHASE_VALUE) VALUES (:C, 2); "
                          "INSERT INTO BAN_COLLECTION_SALES (COL_ID, SALE_VALUE) VALUES (:C, 3); "
                          "I = I + 1; END END")
               .arg(Records));
    QVector<int> ids;
    for (const QVariantList &row : RowsSql(f.dm.ADConnection1, QStringLiteral("SELECT ID FROM BAN_COLLECTION ORDER BY ID")))
        ids.append(row.value(0).toInt());
    QCOMPARE(ids.size(), Records);
    f.loadList(ids);
    QList<int> rows;
    for (int row = 0; row < Records; ++row)
        rows.append(row);
    const char *const tables[] = {"BAN_COLLECTION",           "BAN_COL_KEY_LINK",         "BAN_IMAGE",           "BAN_COL_STA_LINK",
                                  "BAN_COLLECTION_QUANTITES", "BAN_COLLECTION_PURCHASES", "BAN_COLLECTION_SALES"};
    // Checks that every table holds the expected number of rows, and that REC_COUNT in
    // BAN_STATISTICS agrees.
    const auto expectRows = [&](int expected) {
        for (const char *table : tables)
            QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), expected);
        QCOMPARE(f.scalar(QStringLiteral("SELECT REC_COUNT FROM BAN_STATISTICS WHERE ID = 1")).toInt(), expected);
    };

    // Refused in the last piece: the pieces before it are undone as well.
    f.exec(QStringLiteral("CREATE EXCEPTION E_KEEP_QUANTITY 'quantity kept'"));
    // Only the last record's quantity row is refused, so the delete gets through everything else
    // before it fails.
    f.exec(QStringLiteral("CREATE TRIGGER T_KEEP_QUANTITY FOR BAN_COLLECTION_QUANTITES BEFORE DELETE AS BEGIN "
                          "IF (OLD.COL_ID = %1) THEN EXCEPTION E_KEEP_QUANTITY; END")
               .arg(ids.last()));
    QStringList errors;
    // -1 and a full rollback: the list keeps every row and the tables and REC_COUNT are as they
    // were.
    QCOMPARE(DeleteRecords(f.list, rows, &errors), -1);
    QVERIFY2(errors.join(QLatin1Char('\n')).contains(QLatin1String("quantity kept")), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(f.list.rowCount(), Records);
    QVERIFY(!f.list.hasPendingChanges());
    expectRows(Records);

    // One record went elsewhere meanwhile: it leaves the list, but the
    // count is of the records this delete found.
    f.exec(QStringLiteral("DROP TRIGGER T_KEEP_QUANTITY"));
    // Deletes children before the record, walking the table list backwards; index 0 is
    // BAN_COLLECTION, which is keyed by ID rather than COL_ID.
    for (int t = int(std::size(tables)) - 1; t >= 0; --t) {
        const QString key = t == 0 ? QStringLiteral("ID") : QStringLiteral("COL_ID");
        f.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(tables[t]), key), {ids[7]});
    }
    // Rows named twice are deleted once.
    rows.append(3);
    errors.clear();
    // Records - 1: ids[7] was already gone from the file, and row 3 is counted once.
    QCOMPARE(DeleteRecords(f.list, rows, &errors), Records - 1);
    QVERIFY(errors.isEmpty());
    QCOMPARE(f.list.rowCount(), 0);
    QVERIFY(!f.list.hasPendingChanges());
    // Every table is empty and REC_COUNT is back to 0.
    expectRows(0);
}

// No widgets here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRecordEditing)
#include "tst_recordediting.moc"
