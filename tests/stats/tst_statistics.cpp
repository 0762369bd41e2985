/*
 * Runs the Statistics page's statements against a Firebird collection database created for the
 * test, with records chosen so that each expected count proves one rule. The rules cover NULLs,
 * empty text, duplicate link rows and same-named statuses. initTestCase builds the database and
 * records the generated IDs and names in member fields that the data tables and tests then read.
 * The tests also cover the pure helpers behind the page: the WHERE clause builder, chart ordering,
 * paging and labels, the reload decision and the settings stored in an INI file.
 */
#include "TestFolder.h"

#include "common/IniFile.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "stats/StatisticsQuery.h"

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Appends " RETURNING ID" to the statement, so sql must be a single INSERT and the result is the
// new row's ID from column 0.
int insertReturningId(FbTransaction &tr, const QString &sql, const QVariantList &params)
{
    FbStatement st(tr, sql + QStringLiteral(" RETURNING ID"));
    st.bindAll(params);
    st.execute();
    return st.value(0).toInt();
}

// "name=count" per row: one list shows a wrong count, a missing or extra
// row alike. Sorted unless the view has an order of its own.
QStringList shown(const QVector<StatisticsRow> &rows, bool sort = true)
{
    QStringList out;
    for (const StatisticsRow &r : rows)
        out.append(r.name + QLatin1Char('=') + QString::number(r.recCount));
    if (sort)
        std::sort(out.begin(), out.end());
    return out;
}

// Builds rows from name and count pairs. The third field is also set to the name.
QVector<StatisticsRow> rows(std::initializer_list<std::pair<const char *, int>> list)
{
    QVector<StatisticsRow> out;
    for (const auto &[name, count] : list)
        out.append({QString::fromLatin1(name), count, QString::fromLatin1(name)});
    return out;
}

QStringList names(const QVector<StatisticsRow> &rows)
{
    QStringList out;
    for (const StatisticsRow &r : rows)
        out.append(r.name);
    return out;
}

} // namespace

// The twenty statements of the Statistics page on a small real collection,
// and the rules of the page that need no file.
class TestStatistics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void views_data();
    void views();
    void everyViewRunsWithEveryFilterPart();
    void whereLeavesOutViewByAndBuilder();

    void chartOrder();
    void chartPaging();
    void reloadRule();
    void settingsRoundTrip();

private:
    // Runs one view in its own read-only transaction, with the WHERE clause built from the given
    // filter state.
    QVector<StatisticsRow> read(int view, const CollectionFilterState &state);

    TestFolder m_folder;
    QString m_file;
    std::unique_ptr<FbAttachment> m_db;
    // Names of the first two countries and first three keywords by ID in the new database. The
    // expected rows in views_data are built from them.
    QString countryA, countryB, keyword1, keyword2, keyword3;
    // IDs of the statuses with SYS_INDEX 1 and 2. views() ticks the first of these.
    int have = 0, wish = 0;
    QString haveName, wishName;
};

void TestStatistics::initTestCase()
{
    // The user folder must be set before the settings load and the database is created, so that
    // both use the test's own folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_file = m_folder.dataPath(QStringLiteral("statistics.fdb"));
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));

    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_file);
    FbTransaction tr(*m_db);
    // Reads the first n rows of a table by ID. The QCOMPAREs below check that the created database
    // holds enough rows to use.
    const auto firstNames = [&](const QString &table, int n, QVector<int> &ids, QStringList &found) {
        FbStatement st(tr, QStringLiteral("SELECT FIRST %1 ID, \"NAME\" FROM ").arg(n) + table + QStringLiteral(" ORDER BY ID"));
        st.open();
        while (st.fetch()) {
            ids.append(st.value(0).toInt());
            found.append(st.value(1).toString());
        }
    };
    QVector<int> countries, keywords;
    QStringList countryNames, keywordNames;
    firstNames(QStringLiteral("BAN_COUNTRY"), 2, countries, countryNames);
    firstNames(QStringLiteral("BAN_KEYWORDS"), 3, keywords, keywordNames);
    QCOMPARE(countries.size(), 2);
    QCOMPARE(keywords.size(), 3);
    countryA = countryNames[0];
    countryB = countryNames[1];
    keyword1 = keywordNames[0];
    keyword2 = keywordNames[1];
    keyword3 = keywordNames[2];
    const auto sys = [&](int index) { return tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = ?"), {index}).toInt(); };
    have = sys(1);
    wish = sys(2);
    haveName = tr.scalar(QStringLiteral("SELECT \"NAME\" FROM BAN_STATUS WHERE ID = ?"), {have}).toString();
    wishName = tr.scalar(QStringLiteral("SELECT \"NAME\" FROM BAN_STATUS WHERE ID = ?"), {wish}).toString();
    // A status of the same name as "have" in a group of its own.
    const int group = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_STATUS (NAME, IS_GROUP, POS) VALUES (?, 1, 90)"),
                                        {QStringLiteral("Second group")});
    const int haveTwin = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_STATUS (NAME, GROUP_ID, IS_GROUP, POS) VALUES (?, ?, 0, 91)"),
                                           {haveName, group});
    const int anne = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES (?)"), {QStringLiteral("Anne")});
    const int bo = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES (?)"), {QStringLiteral("Bo")});

    const QString record = QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, SERIES, ISSUED_YEAR, DENOMINATION, DENOMINATION_SORT, "
                                          "CURRENCY, \"SIZE\", CUSTOM3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A null QVariant binds SQL NULL, and empty binds a zero-length string. The views treat the
    // two differently.
    const QVariant null;
    const QString empty(QLatin1String(""));
    // One: country A, series Portraits, year 1990, 10 Pound, size 140x70.
    const int r1 = insertReturningId(tr, record, {QStringLiteral("One"), countries[0], QStringLiteral("Portraits"), 1990,
                                                  QStringLiteral("10"), 10.0, QStringLiteral("Pound"), QStringLiteral("140x70"), null});
    // Two: country B, empty series, 1990, denomination 1/2 with sort value 0.5, Franc, custom3
    // "box 1".
    const int r2 = insertReturningId(tr, record, {QStringLiteral("Two"), countries[1], empty, 1990, QStringLiteral("1/2"), 0.5,
                                                  QStringLiteral("Franc"), null, QStringLiteral("box 1")});
    // Three: no country, series Portraits, five-digit year 12345, denomination 5, no currency.
    const int r3 = insertReturningId(tr, record, {QStringLiteral("Three"), null, QStringLiteral("Portraits"), 12345, QStringLiteral("5"),
                                                  5.0, null, null, null});
    // Four: country A, no series, no year, 10 Pound. It makes the counts of 2 for 10 and for
    // country A.
    const int r4 = insertReturningId(tr, record, {QStringLiteral("Four"), countries[0], null, null, QStringLiteral("10"), 10.0,
                                                  QStringLiteral("Pound"), null, null});
    // COU_NAME is copied from the country table, and the country view groups on it. Three stays
    // NULL.
    tr.execute(QStringLiteral("UPDATE BAN_COLLECTION C SET COU_NAME = (SELECT \"NAME\" FROM BAN_COUNTRY WHERE ID = C.COU_ID)"));

    const QString key = QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)");
    // All three keywords go on One and the first keyword also on Two, so keyword1 counts 2.
    tr.execute(key, {r1, keywords[0]});
    tr.execute(key, {r1, keywords[1]});
    tr.execute(key, {r1, keywords[2]});
    tr.execute(key, {r2, keywords[0]});
    const QString sta = QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)");
    tr.execute(sta, {r1, have});
    // Two carries the same-named twin, so the status view shows "have" on One, Two and Four.
    tr.execute(sta, {r2, haveTwin});
    tr.execute(sta, {r3, wish});
    tr.execute(sta, {r4, have});
    const QString qty = QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, LOCATION_ALBUM) VALUES (?, ?, ?)");
    // One has two UNC rows and two albums, Two has F in Album A, and Three has a quantity row with
    // only NULLs.
    tr.execute(qty, {r1, QStringLiteral("UNC"), QStringLiteral("Album A")});
    tr.execute(qty, {r1, QStringLiteral("UNC"), QStringLiteral("Album B")});
    tr.execute(qty, {r2, QStringLiteral("F"), QStringLiteral("Album A")});
    tr.execute(qty, {r3, null, null});
    // Anne is linked twice as seller of One, which must still count once. The sale rows put Anne
    // on One and Bo on Three.
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID) VALUES (?, ?)"), {r1, anne});
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID) VALUES (?, ?)"), {r1, anne});
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, PEO_ID) VALUES (?, ?)"), {r1, anne});
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, PEO_ID) VALUES (?, ?)"), {r3, bo});
    tr.commit();
}

QVector<StatisticsRow> TestStatistics::read(int view, const CollectionFilterState &state)
{
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    QVector<StatisticsRow> out = ReadStatisticsRows(tr, view, StatisticsWhere(state));
    tr.commit();
    return out;
}

// QtTest runs initTestCase before every data function, so the names and IDs read there can be used
// in these rows.
void TestStatistics::views_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("filter"); // 0 none, 1 status "have" ticked, 2 search "Portraits" in Series
    QTest::addColumn<QStringList>("expected");

    const auto row = [](const QString &name, int count) -> QString { return name + QLatin1Char('=') + QString::number(count); };
    // have = One, Four and Two through the same-named twin, giving 3. wish = Three.
    QTest::newRow("status: same names share a row") << 0 << 0 << QStringList{row(haveName, 3), row(wishName, 1)};
    QTest::newRow("country: no NULL row") << 1 << 0 << QStringList{row(countryA, 2), row(countryB, 1)};
    // Two's empty series is a row with an empty name, while Four's NULL series gives none.
    QTest::newRow("series: an empty text is a row") << 2 << 0 << QStringList{QStringLiteral("=1"), row(QStringLiteral("Portraits"), 2)};
    // Four has no year and so no row.
    QTest::newRow("year of issue, five digits") << 3 << 0 << QStringList{QStringLiteral("12345=1"), QStringLiteral("1990=2")};
    // The records have no first-year values, so this view returns no rows.
    QTest::newRow("first years: none") << 4 << 0 << QStringList();
    QTest::newRow("keywords: three on one record")
        << 6 << 0 << QStringList{row(keyword1, 2), row(keyword2, 1), row(keyword3, 1)};
    QTest::newRow("size") << 9 << 0 << QStringList{QStringLiteral("140x70=1")};
    QTest::newRow("custom 3") << 12 << 0 << QStringList{QStringLiteral("box 1=1")};
    // One's two UNC rows count once, and Three's NULL condition gives no row.
    QTest::newRow("condition: two rows of one condition once") << 13 << 0 << QStringList{QStringLiteral("F=1"), QStringLiteral("UNC=1")};
    QTest::newRow("album") << 15 << 0 << QStringList{QStringLiteral("Album A=2"), QStringLiteral("Album B=1")};
    QTest::newRow("purchased from: once per record") << 17 << 0 << QStringList{QStringLiteral("Anne=1")};
    QTest::newRow("sold to") << 18 << 0 << QStringList{QStringLiteral("Anne=1"), QStringLiteral("Bo=1")};
    // Anne appears as both seller and buyer of One but counts once.
    QTest::newRow("people: both sides once") << 19 << 0 << QStringList{QStringLiteral("Anne=1"), QStringLiteral("Bo=1")};

    // Only the status ticked in the tree, not its same-named twin.
    QTest::newRow("status tick: status view") << 0 << 1 << QStringList{row(haveName, 2)};
    // The tick on "have" leaves One and Four, both in country A.
    QTest::newRow("status tick: country") << 1 << 1 << QStringList{row(countryA, 2)};
    QTest::newRow("status tick: keywords") << 6 << 1 << QStringList{row(keyword1, 1), row(keyword2, 1), row(keyword3, 1)};
    // A case-insensitive substring search on Series finds One and Three. Only One has a currency.
    QTest::newRow("search: currency") << 8 << 2 << QStringList{QStringLiteral("Pound=1")};
    // Anne comes from One and Bo from Three's sale.
    QTest::newRow("search: people") << 19 << 2 << QStringList{QStringLiteral("Anne=1"), QStringLiteral("Bo=1")};
    QTest::newRow("search: years") << 3 << 2 << QStringList{QStringLiteral("12345=1"), QStringLiteral("1990=1")};
}

void TestStatistics::views()
{
    QFETCH(int, view);
    QFETCH(int, filter);
    QFETCH(QStringList, expected);
    CollectionFilterState state;
    if (filter == 1)
        state.statusTicks = {QuickFilterTick::value(QString::number(have))};
    if (filter == 2) {
        state.searchText = QStringLiteral("portr");
        state.searchField = 3; // Series
    }
    // shown() sorts by default, so the expected list is sorted the same way before comparing.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(shown(read(view, state)), expected);
}

void TestStatistics::everyViewRunsWithEveryFilterPart()
{
    // Each part of the clause on every statement: the engine must accept
    // the combination (no ambiguous column) and bind every value. The
    // denominations come in their value order.
    CollectionFilterState state;
    state.statusTicks = {QuickFilterTick::value(QString::number(have)), QuickFilterTick::undefined()};
    state.year.from = 1900;
    state.year.to = 2000;
    state.quantity.value = 0;
    state.quantity.op = FilterOperator::Greater;
    state.statusCheckIds = {have, wish};
    state.parameters[0] = {QStringLiteral("Name"), QStringLiteral("O"), {}};
    state.searchText = QStringLiteral("o");
    // Every view runs with every filter part at once. A KalvorError is turned into a failure
    // naming the view, so the other views' errors are not hidden.
    for (int view = 0; view < StatisticsViewCount; ++view) {
        try {
            read(view, state);
        } catch (const KalvorError &e) {
            QFAIL(qPrintable(QStringLiteral("view %1: %2").arg(view).arg(e.message())));
        }
    }
    // Without sorting, rows come in order of the denomination sort value (0.5, 5, 10), not of the
    // text, where "10" would come before "5".
    QCOMPARE(shown(read(StatisticsViewDenomination, CollectionFilterState()), false),
             (QStringList{QStringLiteral("1/2=1"), QStringLiteral("5=1"), QStringLiteral("10=2")}));
}

void TestStatistics::whereLeavesOutViewByAndBuilder()
{
    CollectionFilterState state;
    state.viewBy = ViewBy::Series;
    state.viewByTicks = {QuickFilterTick::value(QStringLiteral("Portraits"))};
    state.builderClause = {QStringLiteral("COL.ID = ?"), {1}};
    state.builderEnabled = true;
    // The view-by ticks and the builder clause add nothing to this clause, so with no other part
    // set it is empty.
    QVERIFY(StatisticsWhere(state).isEmpty());
    state.searchText = QStringLiteral("x'); DROP TABLE BAN_COLLECTION; --");
    const SqlClause where = StatisticsWhere(state);
    QVERIFY(where.text.startsWith(QStringLiteral(" WHERE ")));
    // The search text is bound as a parameter and never pasted into the SQL. The quote and the
    // DROP therefore stay out of the clause text.
    QVERIFY(!where.text.contains(QStringLiteral("DROP")));
    const SqlClause statement = StatisticsStatement(1, where);
    // The statement uses the WHERE clause's parameters unchanged. For the country view the clause
    // comes just before its GROUP BY and HAVING.
    QCOMPARE(statement.params, where.params);
    QVERIFY(statement.text.contains(where.text + QStringLiteral("GROUP BY   COU_NAME HAVING   COUNT(COU_NAME) > 0 ")));
    // Out-of-range views fall back to the countries rather than reading
    // outside the table.
    QCOMPARE(StatisticsStatement(20, {}).text, StatisticsStatement(1, {}).text);
    QCOMPARE(StatisticsStatement(-1, {}).text, StatisticsStatement(1, {}).text);
    QCOMPARE(StatisticsViewCaptions().size(), StatisticsViewCount);
    QCOMPARE(StatisticsViewCaptions().at(0), QStringLiteral("Status"));
    // Index 12 takes the caption passed in. A blank caption falls back to "Custom 3".
    QCOMPARE(StatisticsViewCaptions(QStringLiteral("Box")).at(12), QStringLiteral("Box"));
    QCOMPARE(StatisticsViewCaptions(QStringLiteral("  ")).at(12), QStringLiteral("Custom 3"));
}

void TestStatistics::chartOrder()
{
    const QVector<StatisticsRow> data = rows({{"b", 3}, {"A", 1}, {"c", 3}, {"", 2}});
    // Traced from the data: with false the rows come by name in reverse order, so the empty name
    // is last. With true they come by count from high to low, and the tie between c and b keeps c
    // first.
    QCOMPARE(names(ChartOrder(data, false)), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("A"), QString()}));
    QCOMPARE(names(ChartOrder(data, true)), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QString(), QStringLiteral("A")}));
    QVERIFY(ChartOrder({}, true).isEmpty());
    // The total is the sum of the counts: 3 + 1 + 3 + 2 = 9.
    QCOMPARE(StatisticsTotal(data), qint64(9));
    QCOMPARE(FormatStatisticsCount(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(FormatStatisticsCount(-1234), QStringLiteral("-1,234"));
    QCOMPARE(FormatStatisticsCount(0), QStringLiteral("0"));
    // The caption's trailing space is trimmed and the empty second part is left out. The database
    // is shown by file name only, and the parts are joined with em dashes.
    QCOMPARE(StatisticsChartTitle(QStringLiteral("Sold To "), QString(), QStringLiteral("/x/My Notes.fdb"), 1234),
             QStringLiteral("Sold To \u2014 My Notes.fdb \u2014 Total: 1,234"));
    QCOMPARE(StatisticsChartTitle(QStringLiteral("Country"), QStringLiteral("Status: Have"), QString(), 0),
             QStringLiteral("Country \u2014 Status: Have \u2014 Total: 0"));
}

void TestStatistics::chartPaging()
{
    QCOMPARE(ItemsPerPageCaptions().size(), 6);
    // Index 0 means no limit (0). An index past the list also gives 0.
    QCOMPARE(ItemsPerPageValue(0), 0);
    QCOMPARE(ItemsPerPageValue(2), 20);
    QCOMPARE(ItemsPerPageValue(5), 50);
    QCOMPARE(ItemsPerPageValue(9), 0);
    // Pages round up: 45 rows at 20 a page make 3 pages. No limit, or no rows, still makes 1 page.
    QCOMPARE(ChartPageCount(45, 20), 3);
    QCOMPARE(ChartPageCount(40, 20), 2);
    QCOMPARE(ChartPageCount(45, 0), 1);
    QCOMPARE(ChartPageCount(0, 10), 1);
    // Scrolling stays inside the categories; the last page is full.
    QCOMPARE(ChartScrollTo(45, 20, 0, 1), 1);
    QCOMPARE(ChartScrollTo(45, 20, 24, 1), 25);
    QCOMPARE(ChartScrollTo(45, 20, 25, 1), 25);
    QCOMPARE(ChartScrollTo(45, 20, 30, 0), 25);
    QCOMPARE(ChartScrollTo(45, 20, 25, -1), 24);
    QCOMPARE(ChartScrollTo(45, 20, 0, -1), 0);
    // With no page limit, or with fewer rows than a page (15 < 20), the position is always 0.
    QCOMPARE(ChartScrollTo(45, 0, 10, 1), 0);
    QCOMPARE(ChartScrollTo(15, 20, 0, 1), 0);
    // Every row keeps a category of its own, the empty one too.
    const QStringList labels = ChartCategoryLabels(rows({{"Anne", 1}, {"", 2}, {"Anne", 3}, {"", 1}}));
    QCOMPARE(labels.size(), 4);
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), 4);
    QCOMPARE(labels[0], QStringLiteral("Anne"));
    // A repeated name keeps its text at the start but is made distinct.
    QCOMPARE(labels[2].left(4), QStringLiteral("Anne"));
    // The empty name becomes a label that is not empty but is blank once spaces and zero-width
    // spaces are removed.
    QVERIFY(!labels[1].isEmpty() && labels[1].trimmed().remove(QChar(0x200B)).isEmpty());
}

void TestStatistics::reloadRule()
{
    const QString a = QStringLiteral("/x/a.fdb");
    const QString b = QStringLiteral("/x/b.fdb");
    // With both flags true and the same file, a reload happens only when the last flag is set. A
    // false first flag or a different file also makes a reload due.
    QVERIFY(!StatisticsReloadDue(true, true, a, a, false));
    QVERIFY(StatisticsReloadDue(true, true, a, a, true));
    QVERIFY(StatisticsReloadDue(false, true, a, a, false));
    QVERIFY(StatisticsReloadDue(true, true, b, a, false));
    // Nothing open: the figures stay; there is nothing to load them from.
    QVERIFY(!StatisticsReloadDue(false, false, QString(), a, false));
}

void TestStatistics::settingsRoundTrip()
{
    const QString path = m_folder.dataPath(QStringLiteral("General.ini"));
    StatisticsSettings fresh;
    // Loading from a missing file gives the defaults: sort 0, items 2, view 0.
    fresh.load(path); // no file: the defaults
    QCOMPARE(fresh.sort, 0);
    QCOMPARE(fresh.items, 2);
    QCOMPARE(fresh.view, 0);

    StatisticsSettings chosen;
    chosen.sort = 1;
    chosen.items = 5;
    chosen.view = 3;
    QVERIFY(chosen.save(path));
    StatisticsSettings back;
    back.load(path);
    QCOMPARE(back.sort, 1);
    QCOMPARE(back.items, 5);
    QCOMPARE(back.view, 3);

    IniFile ini(path);
    QVERIFY(ini.load());
    ini.setValue(QStringLiteral("Main"), QStringLiteral("OTHER"), QStringLiteral("kept"));
    // Values written straight into the INI file: sort 2, items -1 and a non-number view. The load
    // that follows shows each one replaced by its default.
    ini.setValue(StatisticsSettingsSection(), QStringLiteral("SORT"), QStringLiteral("2"));
    ini.setValue(StatisticsSettingsSection(), QStringLiteral("ITEMS"), QStringLiteral("-1"));
    ini.setValue(StatisticsSettingsSection(), QStringLiteral("VIEW"), QStringLiteral("pie"));
    QVERIFY(ini.save());
    StatisticsSettings bad;
    bad.load(path);
    QCOMPARE(bad.sort, 0);
    QCOMPARE(bad.items, 2);
    QCOMPARE(bad.view, 0);
    // Saving the settings rewrites only their own keys. The key in the Main section is kept.
    QVERIFY(bad.save(path));
    IniFile after(path);
    QVERIFY(after.load());
    QCOMPARE(after.value(QStringLiteral("Main"), QStringLiteral("OTHER")), QStringLiteral("kept"));
}

QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
