/*
 * Tests editing quantities per condition: ConditionGridTable's change tracking in memory, writing
 * the grid back into a record's detail set and saving it with SaveRecord, saving one grid row at
 * once from the page, and editing one condition across several records in one call. Each database
 * case builds a fresh file through QuantityFile and seeds BAN_COLLECTION_QUANTITES with plain SQL.
 * Results are read back with stored(), which prints rows as condition:have:wish in ID order.
 * Failures are forced with a trigger that raises an exception, and the trigger is then dropped so
 * the retry can be checked on the same file.
 */
#include "TestFolder.h"
#include "TestSql.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/QuantityEditing.h"
#include "editing/RecordEditing.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QtTest>

namespace {

// A collection file whose condition list is the shipped one: "", "Uncirculated
// (UNC)", "Extremely Fine (EF/XF)", "Fine (F)".
struct QuantityFile
{
    TestFolder folder;
    SilentDatabaseUi ui;
    // The data module is built on the silent UI declared just above it, so it relies on ui being
    // initialised first.
    TDMKalvor dm{&ui};

    bool create(const QString &name)
    {
        // The user folder is set inside the test folder ahead of Settings().load() and the
        // creation of the file.
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        const QString file = folder.dataPath(name);
        // Succeeds only if the file is both created and connected.
        return CreateDatabase(dm, file, false, ui) && dm.SetConnection(file);
    }
    FbAttachment &db() { return dm.ADConnection1; }
    void exec(const QString &sql, const QVariantList &params = {}) { ExecSql(db(), sql, params); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return ScalarSql(db(), sql, params); }

    int insertRecord(const QString &name)
    {
        exec(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES (?)"), {name});
        return scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toInt();
    }
    qint64 insertQuantity(int recordId, const QString &condition, int have, const QString &album = QString())
    {
        // An empty condition or album is written as NULL rather than as empty text; the new key is
        // read back as MAX(ID).
        exec(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, QUANTITY_HAVE, LOCATION_ALBUM) VALUES (?, ?, ?, ?)"),
             {recordId, condition.isEmpty() ? QVariant() : QVariant(condition), have, album.isEmpty() ? QVariant() : QVariant(album)});
        return scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION_QUANTITES")).toLongLong();
    }
    int rows(int recordId)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ?"), {recordId}).toInt();
    }
    QVariant column(qint64 id, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM BAN_COLLECTION_QUANTITES WHERE ID = ?").arg(QLatin1String(column)), {id});
    }
    // The stored rows of a record as "condition:have" in ID order.
    QStringList stored(int recordId)
    {
        QStringList out;
        FbTransaction tr(db(), FbTransaction::Mode::ReadOnly);
        FbStatement st(tr, QStringLiteral("SELECT CONDITION, QUANTITY_HAVE, QUANTITY_WISH FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ? ORDER BY ID"));
        st.bindAll({recordId});
        st.open();
        while (st.fetch())
            out.append(QStringLiteral("%1:%2:%3").arg(st.value(0).toString()).arg(st.value(1).toInt()).arg(st.value(2).toInt()));
        st.close();
        tr.commit();
        return out;
    }
};

// Lists each row's condition in grid order and marks with * the rows backed by a stored row, so a
// whole layout compares as one string list.
QStringList conditions(const ConditionGridTable &grid)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out.append(QStringLiteral("%1%2").arg(grid.row(r).condition, grid.isStored(r) ? QStringLiteral("*") : QString()));
    return out;
}

} // namespace

class TestQuantityEditing : public QObject
{
    Q_OBJECT
private slots:
    void changedFollowsTheLoadedValues();
    void editorWritesTheGridBack();
    void pageSavesOneRowAtOnce();
    void pageWriteRefusedKeepsTheValues();
    void multiEdit();
    void multiEditWithNothingTickedWritesNothing();
};

void TestQuantityEditing::changedFollowsTheLoadedValues()
{
    ConditionGridTable grid;
    QuantityRow stored;
    stored.id = 7;
    stored.condition = QStringLiteral("Fine (F)");
    stored.quantityHave = 2;
    // Two list conditions and one stored "Fine (F)" row: the stored row fills the matching list
    // entry and the blank entry stays unstored.
    grid.load({{1, QString()}, {2, QStringLiteral("Fine (F)")}}, {stored});
    QCOMPARE(conditions(grid), (QStringList{QString(), QStringLiteral("Fine (F)*")}));

    // Changed and changed back: nothing to write.
    QuantityRow values = grid.row(1);
    values.quantityHave = 3;
    // post returns whether the row now differs from its loaded values; going 2 → 3 → 2 ends with
    // false and NotChanged.
    QVERIFY(grid.post(1, values));
    values.quantityHave = 2;
    QVERIFY(!grid.post(1, values));
    QCOMPARE(grid.changed(1), int(ConditionGridTable::NotChanged));

    // An added row stays changed whatever it holds; deleting the first row
    // moves the others up without making them changed.
    const int added = grid.append(QuantityRow{});
    // Positions start at 1, so a row appended after two rows gets pos 3.
    QCOMPARE(grid.row(added).pos, 3);
    // Posting a row unchanged returns false, while an added row returns true even when it is
    // empty.
    QVERIFY(!grid.post(0, grid.row(0)));
    QVERIFY(grid.post(added, grid.row(added)));
    // Removing row 0 renumbers the rest 1 and 2; the stored row keeps its key 7 and stays
    // NotChanged.
    grid.remove(0);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.row(0).pos, 1);
    QCOMPARE(grid.row(1).pos, 2);
    QCOMPARE(grid.changed(0), int(ConditionGridTable::NotChanged));
    QCOMPARE(grid.changed(1), int(ConditionGridTable::Changed));
    QCOMPARE(*grid.row(0).id, qint64(7));
}

void TestQuantityEditing::editorWritesTheGridBack()
{
    QuantityFile f;
    QVERIFY(f.create(QStringLiteral("editor.fdb")));
    const int id = f.insertRecord(QStringLiteral("Rupee"));
    const qint64 fine1 = f.insertQuantity(id, QStringLiteral("Fine (F)"), 1);
    // A condition padded with spaces does not match "Fine (F)" and is placed after the list
    // entries.
    const qint64 fine2 = f.insertQuantity(id, QStringLiteral(" Fine (F) "), 2);
    const qint64 unc = f.insertQuantity(id, QStringLiteral("Uncirculated (UNC)"), 5);
    const qint64 odd = f.insertQuantity(id, QStringLiteral("Mint"), 4, QStringLiteral("Blue album"));

    RecordDetailSets details(f.db());
    details.load(id);
    ConditionGridTable grid;
    grid.load(ReadConditionList(f.db()), QuantityRowsOf(details.tabQuantites));
    // The list's conditions first, each filled by its first stored row; the
    // second "Fine (F)" and the condition the list lacks follow in ID order.
    QCOMPARE(conditions(grid), (QStringList{QString(), QStringLiteral("Uncirculated (UNC)*"), QStringLiteral("Extremely Fine (EF/XF)"),
                                            QStringLiteral("Fine (F)*"), QStringLiteral(" Fine (F) *"), QStringLiteral("Mint*")}));
    // Row 3 is the list's "Fine (F)", filled by fine1 because it has the lower ID; the padded
    // fine2 is row 4.
    QCOMPARE(*grid.row(3).id, fine1);
    QCOMPARE(*grid.row(4).id, fine2);

    // The first "Fine (F)" emptied, the second one edited, the unused
    // "Extremely Fine" left alone, a row added, "Mint" untouched.
    QuantityRow emptied = grid.row(3);
    emptied.quantityHave = 0;
    QVERIFY(grid.post(3, emptied));
    QuantityRow edited = grid.row(4);
    edited.quantityWish = 6;
    // A page of 0 is entered here and is expected as NULL in the file.
    edited.locationAlbumPage = 0;
    QVERIFY(grid.post(4, edited));
    QuantityRow added;
    added.condition = QStringLiteral("Very Fine (VF)");
    added.quantityTrade = 1;
    added.locationAlbumPage = 0;
    const int addedRow = grid.append(added);
    // Rows 0–5 are loaded, so added is row 6 and this empty row is row 7.
    const int emptyAdded = grid.append(QuantityRow{});
    Q_UNUSED(emptyAdded)

    WriteConditionGridBack(grid, details.tabQuantites, id);
    QCOMPARE(grid.changed(2), int(ConditionGridTable::Dropped)); // never touched, not stored
    QCOMPARE(grid.changed(3), int(ConditionGridTable::Dropped)); // emptied
    QCOMPARE(grid.changed(7), int(ConditionGridTable::Dropped)); // added, but empty
    // Row 0 is the blank list condition, never filled and not stored.
    QCOMPARE(grid.changed(0), int(ConditionGridTable::Dropped));
    // The added row received a key during the write back, before anything is saved.
    QVERIFY(grid.row(addedRow).id.has_value());
    // Untouched stored rows are not rewritten.
    QCOMPARE(details.tabQuantites.rowState(details.tabQuantites.findRow(odd)), CachedDataSet::RowState::Unchanged);
    QCOMPARE(details.tabQuantites.rowState(details.tabQuantites.findRow(unc)), CachedDataSet::RowState::Unchanged);

    RecordChangeMarks marks;
    // marks.quantities tells SaveRecord to write the quantity set; the list set holds only this
    // record's BAN_COLLECTION row.
    marks.quantities = true;
    CachedDataSet list(&f.db(), QStringLiteral("tabCollectionList"));
    list.setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    list.open(QStringLiteral("SELECT * FROM BAN_COLLECTION WHERE ID = ?"), {id});
    RecordSaveInput input;
    input.marks = marks;
    // A fixed time and a country lookup that returns an empty name keep the save independent of
    // the clock and of country data.
    input.rules.now = QDateTime(QDate(2026, 5, 4), QTime(10, 0));
    input.rules.countryName = [](const QVariant &) { return QString(); };
    const RecordSaveResult result = SaveRecord(list, 0, details, input);
    QVERIFY2(result.ok, qPrintable(result.message));

    // In ID order: fine1 deleted, fine2 now with wish 6, UNC and Mint unchanged, and the added
    // "Very Fine (VF)" last.
    QCOMPARE(f.stored(id), (QStringList{QStringLiteral(" Fine (F) :2:6"), QStringLiteral("Uncirculated (UNC):5:0"),
                                        QStringLiteral("Mint:4:0"), QStringLiteral("Very Fine (VF):0:0")}));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES WHERE ID = ?"), {fine1}).toInt(), 0);
    // A page of 0 is stored as nothing.
    QVERIFY(f.column(fine2, "LOCATION_ALBUM_PAGE").isNull());
    QVERIFY(f.column(*grid.row(addedRow).id, "LOCATION_ALBUM_PAGE").isNull());
    QCOMPARE(f.column(*grid.row(addedRow).id, "COL_ID").toInt(), id);
    // The change report names QUANTITY_WISH but not LOCATION_ALBUM, because no album text was
    // changed.
    QVERIFY(result.changes.quantityColumns.contains(QStringLiteral("QUANTITY_WISH")));
    QVERIFY(!result.changes.quantityColumns.contains(QStringLiteral("LOCATION_ALBUM")));
}

void TestQuantityEditing::pageSavesOneRowAtOnce()
{
    QuantityFile f;
    QVERIFY(f.create(QStringLiteral("page.fdb")));
    const int id = f.insertRecord(QStringLiteral("Rupee"));

    // A new row of the condition "Fine (F)", then its album changed, then
    // emptied.
    QuantityRow before;
    before.condition = QStringLiteral("Fine (F)");
    QuantityRow after = before;
    after.quantityHave = 2;
    // The first save has no key in before, so the row is inserted and saved.id receives the new
    // key.
    QuantityRowSaveResult saved = SaveQuantityRow(f.db(), id, before, after, 12);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QVERIFY(saved.id.has_value());
    QVERIFY(saved.listsToReload.isEmpty());
    QVERIFY(saved.refreshGrouping); // grouped by condition
    QCOMPARE(f.stored(id), QStringList{QStringLiteral("Fine (F):2:0")});

    before = after;
    // before takes the new key, so the next save updates that row instead of inserting another.
    before.id = saved.id;
    after = before;
    after.locationAlbum = QStringLiteral("Red album");
    saved = SaveQuantityRow(f.db(), id, before, after, 14);
    QVERIFY(saved.ok);
    QCOMPARE(saved.id, before.id);
    // A new album text asks for the LOCATION_ALBUM list to be read again.
    QCOMPARE(saved.listsToReload, QStringList{QStringLiteral("LOCATION_ALBUM")});
    QVERIFY(saved.refreshGrouping); // grouped by album
    QCOMPARE(f.column(*saved.id, "LOCATION_ALBUM").toString(), QStringLiteral("Red album"));
    // before equals after, so nothing is written and no regrouping is asked for.
    saved = SaveQuantityRow(f.db(), id, after, after, 13);
    QVERIFY(saved.ok);
    QVERIFY(!saved.refreshGrouping); // the certified-by did not change

    before = after;
    after = before;
    // Have 0 and no album leave the row with no content, so it is deleted and its key is cleared.
    after.quantityHave = 0;
    after.locationAlbum.clear();
    saved = SaveQuantityRow(f.db(), id, before, after, -1);
    QVERIFY(saved.ok);
    QVERIFY(saved.deleted);
    QVERIFY(!saved.id.has_value());
    QCOMPARE(f.rows(id), 0);
}

void TestQuantityEditing::pageWriteRefusedKeepsTheValues()
{
    QuantityFile f;
    QVERIFY(f.create(QStringLiteral("refused.fdb")));
    const int id = f.insertRecord(QStringLiteral("Rupee"));
    const qint64 stored = f.insertQuantity(id, QStringLiteral("Fine (F)"), 1);
    ConditionGridTable grid;
    QVector<QuantityRow> rows;
    {
        RecordDetailSets details(f.db());
        details.load(id);
        rows = QuantityRowsOf(details.tabQuantites);
    }
    grid.load(ReadConditionList(f.db()), rows);
    const QuantityRow before = grid.row(3);
    QCOMPARE(*before.id, stored);

    f.exec(QStringLiteral("CREATE EXCEPTION E_REFUSED 'row refused'"));
    // This trigger refuses every update, whatever the record.
    f.exec(QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_COLLECTION_QUANTITES BEFORE UPDATE AS BEGIN EXCEPTION E_REFUSED; END"));
    QuantityRow typed = before;
    typed.quantityHave = 9;
    typed.certifiedBy = QStringLiteral("PMG");
    grid.post(3, typed);
    // The save reads the typed values from the grid; on failure the file still holds 1.
    const QuantityRowSaveResult saved = SaveQuantityRow(f.db(), id, before, grid.row(3), 13);
    QVERIFY(!saved.ok);
    QVERIFY2(saved.message.contains(QLatin1String("row refused")), qPrintable(saved.message));
    QVERIFY(!saved.refreshGrouping);
    QCOMPARE(f.column(stored, "QUANTITY_HAVE").toInt(), 1);
    // What the user typed is still in the grid for another try.
    QCOMPARE(grid.row(3).quantityHave, qint64(9));
    QCOMPARE(grid.row(3).certifiedBy, QStringLiteral("PMG"));

    f.exec(QStringLiteral("DROP TRIGGER T_REFUSE"));
    // The same before and grid row succeed once the trigger is dropped, and the file then holds 9.
    QVERIFY(SaveQuantityRow(f.db(), id, before, grid.row(3), 13).ok);
    QCOMPARE(f.column(stored, "QUANTITY_HAVE").toInt(), 9);
}

void TestQuantityEditing::multiEdit()
{
    QuantityFile f;
    QVERIFY(f.create(QStringLiteral("multi.fdb")));
    const int a = f.insertRecord(QStringLiteral("A"));
    const int b = f.insertRecord(QStringLiteral("B"));
    const int c = f.insertRecord(QStringLiteral("C"));
    const int untouched = f.insertRecord(QStringLiteral("D"));
    f.insertQuantity(a, QStringLiteral("Fine (F)"), 3);                   // Have only: goes with Have 0
    f.exec(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, QUANTITY_HAVE, QUANTITY_WISH) VALUES (?, 'Fine (F)', 1, 2)"),
           {b});                                                            // Wish stays: edited
    f.insertQuantity(b, QStringLiteral("Fine (F)"), 7);                   // a second "Fine": left alone
    f.insertQuantity(c, QStringLiteral("Uncirculated (UNC)"), 4);         // no "Fine": one is added
    f.insertQuantity(untouched, QStringLiteral("Fine (F)"), 3);

    MultiQuantityEdit edit;
    edit.condition = QStringLiteral("Fine (F)");
    edit.have = 0;
    // Have 0 for "Fine (F)" on a and b: a's row held only Have and is deleted, b's first row keeps
    // Wish 2 and is edited, and untouched is not in the list.
    MultiQuantityResult result = EditMultiQuantities(f.db(), {a, b}, edit, 12);
    QVERIFY2(result.ok, qPrintable(result.message));
    QVERIFY(result.written);
    QCOMPARE(result.deleted, 1);
    QCOMPARE(result.edited, 1);
    QCOMPARE(result.inserted, 0);
    QVERIFY(result.refreshGrouping);
    QVERIFY(f.stored(a).isEmpty());
    QCOMPARE(f.stored(b), (QStringList{QStringLiteral("Fine (F):0:2"), QStringLiteral("Fine (F):7:0")}));
    QCOMPARE(f.stored(untouched), QStringList{QStringLiteral("Fine (F):3:0")});

    // "Edit existing quantities" on a record without the condition adds a
    // row of it; texts name the lists to read again, a blank one does not.
    MultiQuantityEdit wishes;
    wishes.condition = QStringLiteral("Fine (F)");
    wishes.wish = 1;
    wishes.certifiedBy = QStringLiteral("PMG");
    // The album is ticked but blank, so only CERTIFIED_BY is listed for reloading.
    wishes.album = QString(); // ticked but blank
    result = EditMultiQuantities(f.db(), {b, c}, wishes, 13);
    QVERIFY(result.ok);
    QCOMPARE(result.edited, 1);
    QCOMPARE(result.inserted, 1);
    QCOMPARE(result.listsToReload, QStringList{QStringLiteral("CERTIFIED_BY")});
    QVERIFY(result.refreshGrouping);
    QCOMPARE(f.stored(b), (QStringList{QStringLiteral("Fine (F):0:1"), QStringLiteral("Fine (F):7:0")}));
    // c had no "Fine (F)", so one is inserted with wish 1 after its UNC row.
    QCOMPARE(f.stored(c), (QStringList{QStringLiteral("Uncirculated (UNC):4:0"), QStringLiteral("Fine (F):0:1")}));

    // "Add new record in quantities" adds beside an existing row.
    wishes.addNew = true;
    result = EditMultiQuantities(f.db(), {b}, wishes, -1);
    QVERIFY(result.ok);
    QCOMPARE(result.inserted, 1);
    QVERIFY(!result.refreshGrouping);
    QCOMPARE(f.rows(b), 3);

    // A refusal leaves every record as it was.
    f.exec(QStringLiteral("CREATE EXCEPTION E_REFUSED 'refused'"));
    f.exec(QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_COLLECTION_QUANTITES BEFORE INSERT AS BEGIN EXCEPTION E_REFUSED; END"));
    MultiQuantityEdit wish;
    wish.condition = QStringLiteral("Poor (PR)");
    wish.wish = 5;
    // Neither a nor untouched has "Poor (PR)", so both need an insert; the trigger refuses inserts
    // and neither record gains a row.
    result = EditMultiQuantities(f.db(), {a, untouched}, wish, -1);
    QVERIFY(!result.ok);
    QVERIFY(result.message.contains(QLatin1String("refused")));
    QVERIFY(f.stored(a).isEmpty());
    QCOMPARE(f.stored(untouched), QStringList{QStringLiteral("Fine (F):3:0")});
}

void TestQuantityEditing::multiEditWithNothingTickedWritesNothing()
{
    QuantityFile f;
    QVERIFY(f.create(QStringLiteral("nothing.fdb")));
    const int a = f.insertRecord(QStringLiteral("A"));
    MultiQuantityEdit edit;
    edit.condition = QStringLiteral("Fine (F)");
    // Only the condition is set and no value is ticked, so nothing is written and no row appears.
    const MultiQuantityResult result = EditMultiQuantities(f.db(), {a}, edit, 12);
    QVERIFY(result.ok);
    QVERIFY(!result.written);
    QVERIFY(!result.refreshGrouping);
    QCOMPARE(f.rows(a), 0);
}

QTEST_GUILESS_MAIN(TestQuantityEditing)
#include "tst_quantityediting.moc"
