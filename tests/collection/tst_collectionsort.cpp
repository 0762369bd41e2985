/*
 * Tests the Collection list's sort helpers by feeding QtTest data rows to free functions and
 * comparing their results. The helpers map a field to its sort column, apply header clicks to the
 * field, ascending and descending lists, and decide whether a sort change must reload. They also
 * renumber sort window positions and convert between those rows and the lists. The last test
 * builds a Firebird database in a test folder on its first data row and keeps the attachment in
 * m_db for later rows. It then checks that rows sorted in memory come out in the same key order as
 * the engine's ORDER BY.
 */
#include "TestFolder.h"

#include "collection/CollectionFilter.h"
#include "collection/CollectionSort.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetSort.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QFile>
#include <QtTest>

#include <memory>

// Registering SortColumnOptions as a metatype lets QTest use it as a data column and read it back
// with QFETCH.
Q_DECLARE_METATYPE(SortColumnOptions)

namespace {

// Splits comma-separated text and drops empty parts, so L("") gives an empty list, which the rows
// use for "no columns", and L("NAME,,SERIES") gives two names.
QStringList L(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

// The sort of the Collection list: which column a header sorts by, what
// clicks do to the three lists, when a change reloads, the sort window's
// rows and moves, and the rows sorted in memory in the engine's order.
class TestCollectionSort : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs each slot once for every row its matching _data slot adds.
    void sortColumn_data();
    void sortColumn();
    void headerClicks_data();
    void headerClicks();
    void reloadOrResort_data();
    void reloadOrResort();
    void moveSortField_data();
    void moveSortField();
    void sortWindowRows();
    void resortEqualsEngineOrder_data();
    void resortEqualsEngineOrder();

private:
    // Supplies the paths for the user folder and the database file used by the engine comparison.
    TestFolder m_folder;
    // Stays null until the first engine comparison row builds and fills the database, so the 48
    // records are inserted only once for all rows.
    std::unique_ptr<FbAttachment> m_db;
};

void TestCollectionSort::sortColumn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<SortColumnOptions>("options");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QString>("column");
    // Option sets with all three flags off or all on; with all on NAME maps to NAME_SORT and the
    // catalogue number to its _K column, with all off both keep their names.
    const SortColumnOptions none{false, false, false};
    const SortColumnOptions allOn{true, true, true};
    QTest::newRow("plain column") << "ISSUED_YEAR" << allOn << true << "ISSUED_YEAR";
    QTest::newRow("header field trimmed, upper-cased") << " currency " << none << true << "CURRENCY";
    // An empty expected column means the header gives no sort column: the empty name, both picture
    // columns whatever their letter case, and both status columns.
    QTest::newRow("empty field") << "" << allOn << true << "";
    QTest::newRow("front picture") << "IMAGE_FRONT_SMALL" << allOn << true << "";
    QTest::newRow("large back picture") << "image_back_large" << allOn << true << "";
    QTest::newRow("status icons") << "STATUS_NAME" << allOn << true << "";
    QTest::newRow("status codes") << "STATUS_ID" << allOn << true << "";
    QTest::newRow("catalogue number as number") << "WORLD_PAPER_MONEY_NUMBER" << allOn << true << "WORLD_PAPER_MONEY_NUMBER_K";
    QTest::newRow("catalogue number as text") << "WORLD_PAPER_MONEY_NUMBER" << none << true << "WORLD_PAPER_MONEY_NUMBER";
    QTest::newRow("name sort form") << "NAME" << allOn << true << "NAME_SORT";
    QTest::newRow("name") << "NAME" << none << true << "NAME";
    QTest::newRow("series sort form") << "SERIES" << allOn << true << "SERIES_SORT";
    QTest::newRow("series") << "SERIES" << none << true << "SERIES";
    // DENOMINATION is expected to map to DENOMINATION_SORT even with every option off.
    QTest::newRow("denomination always by number") << "DENOMINATION" << none << true << "DENOMINATION_SORT";
    QTest::newRow("country by its ID") << "COU_ID" << allOn << true << "COU_ID";
    // Marking looks at the name as it is; pictures are not refused there.
    QTest::newRow("marking keeps the name") << "IMAGE_FRONT_SMALL" << allOn << false << "IMAGE_FRONT_SMALL";
}

void TestCollectionSort::sortColumn()
{
    QFETCH(QString, field);
    QFETCH(SortColumnOptions, options);
    QFETCH(bool, header);
    QTEST(GetSortColumn(field, options, header), "column");
}

void TestCollectionSort::headerClicks_data()
{
    // Clicks are "COLUMN" or "+COLUMN" (with Shift), from the defaults.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("asc");
    QTest::addColumn<QStringList>("desc");
    // Each row starts from NAME ascending, so one NAME click gives NAME descending with an empty
    // ascending list.
    QTest::newRow("first click on the sorted column flips it") << L("NAME") << L("NAME") << L("") << L("NAME");
    // Three clicks go descending, ascending, descending, so the last state matches one click.
    QTest::newRow("three clicks") << L("NAME,NAME,NAME") << L("NAME") << L("") << L("NAME");
    QTest::newRow("another column starts ascending") << L("SERIES") << L("SERIES") << L("SERIES") << L("");
    QTest::newRow("shift adds ascending") << L("NAME,+SERIES") << L("NAME,SERIES") << L("SERIES") << L("NAME");
    QTest::newRow("shift again flips it alone") << L("NAME,+SERIES,+SERIES") << L("NAME,SERIES") << L("") << L("NAME,SERIES");
    // The first Shift click adds SERIES ascending behind NAME, the second flips it to descending,
    // the third flips it back; NAME stays ascending throughout.
    QTest::newRow("shift flips back") << L("+SERIES,+SERIES,+SERIES") << L("NAME,SERIES") << L("NAME,SERIES") << L("");
    QTest::newRow("shift on the first flips it") << L("+NAME") << L("NAME") << L("") << L("NAME");
    // A plain click drops the two columns the Shift clicks built and starts again with ISSUED_YEAR
    // ascending.
    QTest::newRow("click without shift starts over") << L("+SERIES,+COU_ID,ISSUED_YEAR") << L("ISSUED_YEAR") << L("ISSUED_YEAR")
                                                   << L("");
    QTest::newRow("three columns") << L("COU_ID,+DENOMINATION_SORT,+ISSUED_YEAR,+ISSUED_YEAR")
                                   << L("COU_ID,DENOMINATION_SORT,ISSUED_YEAR") << L("COU_ID,DENOMINATION_SORT") << L("ISSUED_YEAR");
    // The lower-case click is expected to match the stored NAME and flip it, with the lists then
    // holding the clicked spelling.
    QTest::newRow("letter case of stored names") << L("name") << L("name") << L("") << L("name");
}

void TestCollectionSort::headerClicks()
{
    QFETCH(QStringList, clicks);
    // Defaults: NAME is the only sort field, ascending, with nothing descending.
    SortLists lists{L("NAME"), L("NAME"), {}};
    for (const QString &click : clicks) {
        // A leading '+' stands for a Shift click; it is stripped before the column name is passed
        // on.
        const bool shift = click.startsWith(QLatin1Char('+'));
        SortByColumn(lists, shift ? click.mid(1) : click, shift);
    }
    QTEST(lists.fields, "fields");
    QTEST(lists.asc, "asc");
    QTEST(lists.desc, "desc");
    // Every sort column shows its direction.
    for (const QString &f : lists.fields)
        QVERIFY(SortMarkOf(lists, f) == SortMark::Ascending || SortMarkOf(lists, f) == SortMark::Descending);
    // A column absent from the lists must show no direction mark.
    QVERIFY(SortMarkOf(lists, QStringLiteral("CUSTOM1")) == SortMark::None);
}

void TestCollectionSort::reloadOrResort_data()
{
    QTest::addColumn<qint64>("recCount");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("reloads");
    // The rows expect a resort in memory only when the window starts at row 0 and holds every
    // record: 1000 records in rows 0 to 1000 fit, 1001 do not.
    QTest::newRow("all loaded") << qint64(800) << 0 << 1000 << false;
    QTest::newRow("exactly the window") << qint64(1000) << 0 << 1000 << false;
    QTest::newRow("more than the window") << qint64(1500) << 0 << 1000 << true;
    QTest::newRow("one more") << qint64(1001) << 0 << 1000 << true;
    // Rows 500 on of the old order are not rows 500 on of the new one.
    QTest::newRow("a later window") << qint64(800) << 500 << 1500 << true;
    QTest::newRow("empty list") << qint64(0) << 0 << 1000 << false;
    // 300 records do not fit a 200-row window, so the sort change reloads.
    QTest::newRow("small window") << qint64(300) << 0 << 200 << true;
}

void TestCollectionSort::reloadOrResort()
{
    QFETCH(qint64, recCount);
    QFETCH(int, from);
    QFETCH(int, to);
    QTEST(SortChangeReloads(recCount, PageWindow{from, to}), "reloads");
}

void TestCollectionSort::moveSortField_data()
{
    QTest::addColumn<QVector<int>>("positions");
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("q");
    QTest::addColumn<QVector<int>>("expected");
    // Positions 1 to 5 belong to sorted fields and 672 and 673 to unselected ones; a move
    // renumbers every entry between the source and the target by one.
    const QVector<int> five{1, 2, 3, 4, 5, 672, 673};
    // Moving 5 to 1 pushes 1 to 4 down to 2 to 5 and gives the moved entry 1.
    QTest::newRow("fifth to first") << five << 5 << 1 << QVector<int>{2, 3, 4, 5, 1, 672, 673};
    QTest::newRow("first to third") << five << 1 << 3 << QVector<int>{3, 1, 2, 4, 5, 672, 673};
    QTest::newRow("up one") << five << 3 << 2 << QVector<int>{1, 3, 2, 4, 5, 672, 673};
    QTest::newRow("same place") << five << 4 << 4 << five;
    // Moving 673 to 1 shifts 1 to 5 and 672 up by one, so 672 becomes 673 and the moved entry
    // becomes 1.
    QTest::newRow("unselected to first") << five << 673 << 1 << QVector<int>{2, 3, 4, 5, 6, 673, 1};
    // Moving 2 to 673 shifts 3 to 5 and 672 to 673 down by one, and the moved entry takes 673.
    QTest::newRow("to last") << five << 2 << 673 << QVector<int>{1, 673, 2, 3, 4, 671, 672};
    // A source position that no entry holds leaves the vector unchanged.
    QTest::newRow("not there") << five << 9 << 1 << five;
    // Moving 3 to 1 shifts only 1 and 2; 0 lies outside that range and keeps its value.
    QTest::newRow("rows at zero stay") << QVector<int>{0, 1, 2, 3} << 3 << 1 << QVector<int>{0, 2, 3, 1};
}

void TestCollectionSort::moveSortField()
{
    QFETCH(QVector<int>, positions);
    QFETCH(int, p);
    QFETCH(int, q);
    MoveSortField(positions, p, q);
    QTEST(positions, "expected");
}

void TestCollectionSort::sortWindowRows()
{
    const QVector<std::pair<QString, QString>> columns{
        {QStringLiteral("Picture"), QStringLiteral("IMAGE_FRONT_SMALL")}, {QStringLiteral("Name"), QStringLiteral("NAME")},
        {QStringLiteral("Country"), QStringLiteral("COU_ID")},            {QStringLiteral("Status"), QStringLiteral("STATUS_NAME")},
        {QStringLiteral("Series"), QStringLiteral("SERIES")},             {QStringLiteral("Denomination"), QStringLiteral("DENOMINATION")},
        {QStringLiteral("World Paper Money No."), QStringLiteral("WORLD_PAPER_MONEY_NUMBER")}};
    // With only the first option on, the catalogue number later maps to its _K column while NAME
    // stays NAME.
    const SortColumnOptions options{true, false, false};
    // The stored lists use sort column names and a lower-case name, yet the rows are expected to
    // match them to the DENOMINATION and NAME header fields.
    const SortLists lists{L("DENOMINATION_SORT,name"), L("name"), L("DENOMINATION_SORT")};
    // The seven columns are expected to give five rows; the picture and status columns, which have
    // no sort column, get none.
    QVector<SortFieldRow> rows = SortFieldRows(columns, lists, options);
    QCOMPARE(rows.size(), 5);
    // The sorted columns first, in their precedence; the rest in column order.
    QCOMPARE(rows[0].field, QStringLiteral("DENOMINATION"));
    QCOMPARE(rows[0].position, 1);
    QCOMPARE(rows[0].sortOrder, 2);
    QCOMPARE(rows[1].field, QStringLiteral("NAME"));
    QCOMPARE(rows[1].sortOrder, 1);
    QVERIFY(rows[1].selected);
    QCOMPARE(rows[2].field, QStringLiteral("COU_ID"));
    QVERIFY(!rows[2].selected);
    // sortOrder carries the direction in these rows: 1 ascending, 2 descending, -1 not selected.
    QCOMPARE(rows[2].sortOrder, -1);
    QCOMPARE(rows[2].position, 1 + 666); // the second column: one row before it
    QCOMPARE(rows[4].field, QStringLiteral("WORLD_PAPER_MONEY_NUMBER"));

    // The lists come back as they were (names as the sort columns give them).
    SortLists back = SortListsFromRows(rows, options);
    QCOMPARE(back.fields, L("DENOMINATION_SORT,NAME"));
    QCOMPARE(back.desc, L("DENOMINATION_SORT"));

    // The catalogue number ticked, descending, moved to the first place.
    QVector<int> positions;
    for (const SortFieldRow &r : rows)
        positions.append(r.position);
    // SortFieldMoveTarget gives the position for a First move, and MoveSortField renumbers all
    // positions so that the catalogue number ends up at 1.
    MoveSortField(positions, rows[4].position, SortFieldMoveTarget(positions, rows[4].position, SortFieldMove::First));
    // The positions were collected in row order, so index i of the vector belongs to rows[i].
    for (int i = 0; i < rows.size(); ++i)
        rows[i].position = positions[i];
    rows[4].selected = true;
    // Order 2 marks the newly ticked catalogue number as descending, which places it in the desc
    // list below.
    rows[4].sortOrder = 2;
    back = SortListsFromRows(rows, options);
    // Fields follow the new positions, and the catalogue number appears as its _K sort column
    // under these options.
    QCOMPARE(back.fields, L("WORLD_PAPER_MONEY_NUMBER_K,DENOMINATION_SORT,NAME"));
    QCOMPARE(back.asc, L("NAME"));
    QCOMPARE(back.desc, L("WORLD_PAPER_MONEY_NUMBER_K,DENOMINATION_SORT"));
    // Moving up from position 1 returns the same position, so the row stays first.
    QCOMPARE(SortFieldMoveTarget(positions, positions[4], SortFieldMove::Up), positions[4]); // already first
    // Moving down from position 1 targets position 2.
    QCOMPARE(SortFieldMoveTarget(positions, positions[4], SortFieldMove::Down), 2);

    // Nothing ticked: no sort column; the list then runs in record order.
    for (SortFieldRow &r : rows)
        r.selected = false;
    back = SortListsFromRows(rows, options);
    QVERIFY(back.fields.isEmpty() && back.asc.isEmpty() && back.desc.isEmpty());
    // With no sort fields the effective order falls back to ID, which the main query orders under
    // the COL alias.
    QCOMPARE(EffectiveSortOrder(back.fields, back.desc, false).fields, L("ID"));
    QCOMPARE(BuildMainOrderBy(L("ID"), {}).text, QStringLiteral(" ORDER BY COL.ID"));
}

void TestCollectionSort::resortEqualsEngineOrder_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("desc");
    QTest::newRow("name") << L("NAME") << L("");
    QTest::newRow("name descending") << L("NAME") << L("NAME");
    QTest::newRow("series then name descending") << L("SERIES,NAME") << L("NAME");
    QTest::newRow("year descending then name") << L("ISSUED_YEAR,NAME") << L("ISSUED_YEAR");
    // ID after the denomination breaks ties between equal denominations.
    QTest::newRow("denomination") << L("DENOMINATION_SORT,ID") << L("");
    QTest::newRow("country then denomination descending") << L("COU_NAME,DENOMINATION_SORT") << L("DENOMINATION_SORT");
    QTest::newRow("three columns") << L("SERIES,ISSUED_YEAR,NAME") << L("SERIES,NAME");
}

void TestCollectionSort::resortEqualsEngineOrder()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, desc);
    if (!m_db) {
        // The variable is set before Settings().load() so that the load sees it.
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        SilentDatabaseUi ui;
        TDMKalvor dm(&ui);
        const QString file = m_folder.dataPath(QStringLiteral("sort.fdb"));
        // On failure QVERIFY2 returns before m_db is set, so the next data row tries to build the
        // database again.
        QVERIFY2(CreateDatabase(dm, file, false, ui), qPrintable(ui.lastMessage));
        m_db = std::make_unique<FbAttachment>();
        m_db->attach(file);
        // All inserts share one transaction, committed once after the last row.
        FbTransaction tr(*m_db);
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, SERIES, ISSUED_YEAR, DENOMINATION_SORT, COU_NAME) "
                                              "VALUES (?, ?, ?, ?, ?)"));
        // Letter case, accents, blanks and repeats in every column.
        const QStringList names{QStringLiteral("apple"), QStringLiteral("Apple"), QStringLiteral("\u00c9clair"), QStringLiteral("eclair"),
                                QStringLiteral("Zebra"), QString(), QStringLiteral("zoo"), QStringLiteral("\u00e1bc"),
                                QStringLiteral("abc"), QStringLiteral("b"), QStringLiteral("\u00d1and\u00fa"), QStringLiteral("nandu"),
                                QStringLiteral("ABC"), QStringLiteral("10 Pesos"), QStringLiteral("2 Pesos"), QStringLiteral(" lead")};
        const QStringList series{QStringLiteral("A"), QStringLiteral("a"), QString(), QStringLiteral("\u00c0"), QStringLiteral("B")};
        const QStringList countries{QStringLiteral("Peru"), QStringLiteral("per\u00fa"), QString(), QStringLiteral("Chile")};
        // Strides 7 over 16 names and 3 over 5 series share no factor, so the 48 rows visit each
        // value repeatedly, and 5 over 4 countries steps one by one; for i = 1 the row takes
        // names[7], series[3], countries[1], year 1900 + 13 % 7 = 1906 and denomination 0.5 * (11
        // % 9) = 1.0.
        for (int i = 0; i < 48; ++i) {
            const QString name = names[(i * 7) % names.size()];
            const QString s = series[(i * 3) % series.size()];
            const QString c = countries[(i * 5) % countries.size()];
            // Null texts are bound as empty QVariant values, the form the year uses on every sixth
            // row and the denomination on every fifth.
            insert.bindAll({name.isNull() ? QVariant() : QVariant(name), s.isNull() ? QVariant() : QVariant(s),
                            i % 6 == 0 ? QVariant() : QVariant(1900 + (i * 13) % 7), i % 5 == 0 ? QVariant() : QVariant(0.5 * ((i * 11) % 9)),
                            c.isNull() ? QVariant() : QVariant(c)});
            insert.execute();
        }
        tr.commit();
    }
    const QString select = QStringLiteral("SELECT COL.ID, COL.NAME, COL.SERIES, COL.ISSUED_YEAR, COL.DENOMINATION_SORT, COL.COU_NAME "
                                          "FROM BAN_COLLECTION COL");
    // Builds one key per row from the sort fields only, joined by '|', so rows that tie on every
    // key compare equal whichever order they come in.
    const auto keys = [&fields](const CachedDataSet &ds) {
        QStringList out;
        for (int row = 0; row < ds.rowCount(); ++row) {
            QStringList key;
            for (const QString &f : fields) {
                const QVariant v = ds.value(row, f);
                // Spelled as stored: the engine orders texts its collation
                // calls equal by their case, and so must the rows here.
                key.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            out.append(key.join(QLatin1Char('|')));
        }
        return out;
    };
    CachedDataSet engine(m_db.get(), QStringLiteral("engine"));
    engine.open(select + BuildMainOrderBy(fields, desc).text);
    CachedDataSet memory(m_db.get(), QStringLiteral("memory"));
    // The in-memory set starts in descending ID order, so it only matches the engine after
    // SetDataSetSort reorders it.
    memory.open(select + QStringLiteral(" ORDER BY COL.ID DESC"));
    SetDataSetSort(memory, fields, desc, false, true);
    // All 48 inserted records must survive the resort.
    QCOMPARE(memory.rowCount(), 48);
    QCOMPARE(keys(memory), keys(engine));
    // The same through the list's other order form (engine sort, no index walk).
    CachedDataSet sorted(m_db.get(), QStringLiteral("sorted"));
    // The second ORDER BY form must give the same key sequence as the main one.
    sorted.open(select + BuildSortedOrderBy(fields, desc).text);
    QCOMPARE(keys(sorted), keys(engine));
}

// Generates a main() that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestCollectionSort)
#include "tst_collectionsort.moc"
