/*
 * Checks the collection query layer in two ways. The first set of tests feeds table rows of filter
 * states, sort lists, page windows and tick vectors to pure functions and compares exact SQL text,
 * bound parameters, windows and captions. The second set runs real reads against a Firebird file
 * that initTestCase creates and fills with four records plus their status, keyword, quantity,
 * purchase and sale links. The S builder composes a CollectionFilterState in one expression, and
 * namesFor turns a read window into record names. Qt Test runs initTestCase before any data
 * function, so the fixture IDs in m_fx and the attachment m_db are ready when fixtureRecords_data
 * and the database tests use them.
 */
#include "CollectionGenerator.h"
#include "TestFolder.h"

#include "collection/CollectionFilter.h"
#include "collection/CollectionQuery.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QtTest>

// These declarations let the three types serve as QTest data columns and be read back with QFETCH
// and QTEST.
Q_DECLARE_METATYPE(CollectionFilterState)
Q_DECLARE_METATYPE(SqlClause)
Q_DECLARE_METATYPE(PageWindow)

namespace {

using Tick = QuickFilterTick;

// Builds filter states in one expression for the tables below.
struct S
{
    // The state being built. Each setter writes only its own members, so calls chain in any order,
    // and a repeated call of the same setter overwrites the earlier one.
    CollectionFilterState s;
    // Status tree ticks. A list holding Tick::all() after a value ends the walk, so the whereText
    // rows expect no WHERE at all.
    S &status(QList<Tick> t) { s.statusTicks = std::move(t); return *this; }
    // Sets the view-by grouping and its ticks together, because a tick key only means something
    // for the chosen view, such as a country ID for Country or a series text for Series.
    S &view(ViewBy v, QList<Tick> t) { s.viewBy = v; s.viewByTicks = std::move(t); return *this; }
    // The kind picks the column. In the whereText rows, 0 gives ISSUED_YEAR, 1 gives
    // FIRST_ISSUED_YEAR and 2 gives LAST_ISSUED_YEAR. Either bound may be empty.
    S &years(int kind, std::optional<int> from, std::optional<int> to) { s.year = {kind, from, to}; return *this; }
    // Two date conditions. Conditions of one kind merge into a BETWEEN, while different kinds stay
    // two ANDed clauses, as the whereText rows show.
    S &dates(DateCondition a, DateCondition b) { s.date1 = a; s.date2 = b; return *this; }
    // The second condition defaults to an empty MoneyCondition, which the one-condition rows
    // expect to add no clause.
    S &money(MoneyCondition a, MoneyCondition b = {}) { s.money1 = a; s.money2 = b; return *this; }
    S &quantity(int kind, FilterOperator op, qint64 v) { s.quantity = {kind, op, v}; return *this; }
    // Parameter lines are keyed by line number, so a second call with the same line replaces the
    // first. An empty text with values asks for an IN list instead of a LIKE.
    S &param(int line, const QString &name, const QString &text, QVariantList values = {})
    {
        s.parameters[line] = {name, text, std::move(values)};
        return *this;
    }
    // Status IDs from the check list. These produce the same STA_LINK subquery as ticked status
    // values.
    S &statusCheck(QList<int> ids) { s.statusCheckIds = std::move(ids); return *this; }
    // The search field defaults to 0. The expected texts show field 1 searching NAME, field 6
    // WORLD_PAPER_MONEY_NUMBER and field 12 the padded auto index.
    S &search(const QString &t, int field = 0) { s.searchText = t; s.searchField = field; return *this; }
    // The builder clause is stored even when off. Only builderEnabled decides whether its text and
    // parameters join the WHERE.
    S &builder(const QString &t, QVariantList p, bool on) { s.builderClause = {t, std::move(p)}; s.builderEnabled = on; return *this; }
    // This implicit conversion lets an S chain go straight into a QList of states or into
    // request.filter.
    operator CollectionFilterState() const { return s; }
};

// Builds a value tick. The count matters only to SummedViewByCount, where the counts of the ticked
// values are added.
Tick v(const QString &key, qint64 count = 0) { return Tick::value(key, count); }

// The fixture's lookup rows and records, by what the tests call them.
struct Fixture
{
    // IDs are read from or inserted into the fixture database in initTestCase rather than assumed,
    // so the tests do not depend on how CreateDatabase numbers its seeded rows.
    int countryA = 0, countryB = 0, keyword1 = 0, keyword2 = 0, person1 = 0, person2 = 0;
    int have = 0, wish = 0, trade = 0, userStatus = 0;
    // Maps each inserted record ID to its NAME value.
    QHash<int, QString> nameById;
};

// Appends RETURNING ID so the INSERT hands back the new row's key in column 0. The sql must
// therefore be a single-row INSERT without a RETURNING of its own.
int insertReturningId(FbTransaction &tr, const QString &sql, const QVariantList &params)
{
    FbStatement st(tr, sql + QStringLiteral(" RETURNING ID"));
    st.bindAll(params);
    st.execute();
    return st.value(0).toInt();
}

} // namespace

// Runs the pure-function table tests first and the database-backed tests after them. All database
// tests share the one fixture attachment m_db, and generatedCollection also builds its own
// generated files.
class TestCollectionQuery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void whereText_data();
    void whereText();
    void orderBy_data();
    void orderBy();
    void storedSortOrder_data();
    void storedSortOrder();
    void indexOrder_data();
    void indexOrder();
    void parseNumber_data();
    void parseNumber();
    void parameterName_data();
    void parameterName();
    void windows_data();
    void windows();
    void captions_data();
    void captions();
    void tickRules_data();
    void tickRules();
    void summedCount_data();
    void summedCount();

    void fixtureRecords_data();
    void fixtureRecords();
    void countsAgreeWithRows();
    void pagingCoversEveryRecordOnce_data();
    void pagingCoversEveryRecordOnce();
    void sortedOrderMatchesIndexOrder_data();
    void sortedOrderMatchesIndexOrder();
    void listColumns();
    void refusedQueryIsReported();
    void generatedCollection();

private:
    // Reads one window with the given filter and sort and returns the NAME values in window order.
    QStringList namesFor(const CollectionFilterState &state, const QStringList &sort = {QStringLiteral("NAME")});
    // Owns the temporary folder. m_file holds the fixture path so that tests can open a second
    // attachment on it, and m_db is the attachment every database test reads through.
    TestFolder m_folder;
    QString m_file;
    Fixture m_fx;
    std::unique_ptr<FbAttachment> m_db;
};

void TestCollectionQuery::initTestCase()
{
    // The user folder has to be set before Settings().load() so that settings come from the test
    // folder, not the real user profile.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    // The file name holds an apostrophe and a space, so every later attach to m_file goes through
    // such a path.
    m_file = m_folder.dataPath(QStringLiteral("Fixture's coll.fdb"));
    // QVERIFY2 shows the message the silent UI last caught when creation fails.
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));

    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_file);
    // One transaction carries all fixture writes and is committed at the end, so each later
    // attachment sees the complete fixture.
    FbTransaction tr(*m_db);
    Fixture &f = m_fx;
    {
        // The two lowest country IDs among the rows the new database already holds. Each QVERIFY
        // fails the setup if fewer than two exist.
        FbStatement st(tr, QStringLiteral("SELECT FIRST 2 ID FROM BAN_COUNTRY ORDER BY ID"));
        st.open();
        QVERIFY(st.fetch());
        f.countryA = st.value(0).toInt();
        QVERIFY(st.fetch());
        f.countryB = st.value(0).toInt();
    }
    {
        FbStatement st(tr, QStringLiteral("SELECT FIRST 2 ID FROM BAN_KEYWORDS ORDER BY ID"));
        st.open();
        QVERIFY(st.fetch());
        f.keyword1 = st.value(0).toInt();
        QVERIFY(st.fetch());
        f.keyword2 = st.value(0).toInt();
    }
    // Reads the ID of the status row whose SYS_INDEX equals index. The tests then use these IDs as
    // tick keys and status-check IDs.
    const auto sys = [&](int index) { return tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = ?"), {index}).toInt(); };
    f.have = sys(1);
    f.wish = sys(2);
    f.trade = sys(3);
    // Any status that is neither a system status nor a group. The QVERIFY requires such a row to
    // exist in a fresh database.
    f.userStatus = tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS = 0 AND IS_GROUP = 0")).toInt();
    QVERIFY(f.userStatus > 0);
    // The apostrophe in the person name goes through a bound parameter, not through SQL text.
    f.person1 = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES (?)"), {QStringLiteral("Anne O'Neil")});
    f.person2 = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES (?)"), {QStringLiteral("Bo")});

    // Eleven placeholders per record. Each initializer list below must keep this column order.
    const QString record = QStringLiteral(
        "INSERT INTO BAN_COLLECTION (NAME, COU_ID, SERIES, ISSUED_YEAR, FIRST_ISSUED_YEAR, LAST_ISSUED_YEAR, DENOMINATION, CURRENCY, "
        "CUSTOM1, MINTAGE, IMAGE_FRONT_LARGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Used for the columns the filter tests expect to be NULL. For example, r3's COU_ID makes
    // "country undefined" match only elan lower.
    const QVariant null;
    // r1 has a series literally called "undefined", years 1990 issued, 1988 first and 1992 last, a
    // mintage of 250000 and a 5000-byte front picture that list reads have to leave out.
    const int r1 = insertReturningId(tr, record,
                                     {QStringLiteral("O'Brien Note"), f.countryA, QStringLiteral("undefined"), 1990, 1988, 1992,
                                      QStringLiteral("1/2"), QStringLiteral("Pound"), null, 250000, QByteArray(5000, 'x')});
    // r2 has an accented name and all year columns NULL, so the year-undefined rows match it.
    const int r2 = insertReturningId(tr, record,
                                     {QString::fromUtf8("Élan"), f.countryB, null, null, null, null, QStringLiteral("5"),
                                      QStringLiteral("Franc"), null, null, null});
    // r3 has a five-digit year 12345 in both ISSUED_YEAR and FIRST_ISSUED_YEAR, no country and a
    // NULL last year.
    const int r3 = insertReturningId(tr, record,
                                     {QStringLiteral("elan lower"), null, QStringLiteral("Xyz"), 12345, 12345, null,
                                      QStringLiteral("10"), null, null, null, null});
    // r4 has an empty series, which "series undefined and Xyz" expects to count as undefined, and
    // CUSTOM1 "50%", which the search for a literal percent must find.
    const int r4 = insertReturningId(tr, record,
                                     {QStringLiteral("Zeta"), f.countryA, QString(QLatin1String("")), 1995, null, null, null,
                                      QStringLiteral("Pound"), QStringLiteral("50%"), null, null});
    f.nameById = {{r1, QStringLiteral("O'Brien Note")}, {r2, QString::fromUtf8("Élan")}, {r3, QStringLiteral("elan lower")},
                  {r4, QStringLiteral("Zeta")}};
    // COU_NAME follows the country row, as the record editor writes it.
    tr.execute(QStringLiteral("UPDATE BAN_COLLECTION C SET COU_NAME = (SELECT NAME FROM BAN_COUNTRY WHERE ID = C.COU_ID)"));

    // Keyword links: r1 has both keywords, r2 has keyword1, r4 has keyword2 and r3 has none. This
    // gives "keywords undefined" the answer elan lower.
    const QString key = QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)");
    tr.execute(key, {r1, f.keyword1});
    tr.execute(key, {r1, f.keyword2});
    tr.execute(key, {r2, f.keyword1});
    tr.execute(key, {r4, f.keyword2});
    // Status links: r1 has trade and have, r3 has wish, r4 has the user status and r2 has none.
    // This gives "status undefined" the answer Élan.
    const QString sta = QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)");
    tr.execute(sta, {r1, f.trade});
    tr.execute(sta, {r1, f.have});
    tr.execute(sta, {r3, f.wish});
    tr.execute(sta, {r4, f.userStatus});
    // Quantity rows: r1 has one UNC row with sell value 12.34 in Album A. r2 has two rows, one
    // with a NULL condition, quantity 1 and value 0.1, and one F row with quantity 5. r3 and r4
    // have none, so both count as condition undefined.
    const QString qty = QStringLiteral(
        "INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, QUANTITY_HAVE, VALUE_SELL, LOCATION_ALBUM) VALUES (?, ?, ?, ?, ?)");
    tr.execute(qty, {r1, QStringLiteral("UNC"), 3, 12.34, QStringLiteral("Album A")});
    tr.execute(qty, {r2, null, 1, 0.1, null});
    tr.execute(qty, {r2, QStringLiteral("F"), 5, null, null});
    // Only r1 has a purchase (person1, 1234.5) and only r3 has a sale (person2), so "people
    // undefined" expects Élan and Zeta.
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID, PURCHASE_VALUE, PURCHASE_DATE) VALUES (?, ?, ?, ?)"),
               {r1, f.person1, 1234.5, QDate(2020, 5, 1)});
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, PEO_ID, SALE_VALUE, SALE_DATE) VALUES (?, ?, ?, ?)"),
               {r3, f.person2, 7.0, QDate(2021, 1, 2)});
    tr.commit();
}

// Each row pairs a filter state with the exact WHERE text and parameter list. The doubled spaces
// around WHERE, AND and OR are part of the expected text.
void TestCollectionQuery::whereText_data()
{
    QTest::addColumn<CollectionFilterState>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("params");

    // The undefined-status test, shared by the rows where it stands alone and where it is ORed
    // with IDs.
    const QString noStatus = QStringLiteral("(NOT(COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK)))");
    QTest::newRow("nothing") << CollectionFilterState() << QString() << QVariantList();
    QTest::newRow("status all ends the walk") << CollectionFilterState(S().status({v("3"), Tick::all()})) << QString() << QVariantList();
    QTest::newRow("status ids") << CollectionFilterState(S().status({v("3"), v("5")}))
                                << " WHERE  (COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK WHERE STA_ID + 0 IN (?,?))) " << QVariantList{3, 5};
    // With only the undefined tick, the clause becomes the NOT IN test with no parameters.
    QTest::newRow("status undefined alone") << CollectionFilterState(S().status({Tick::undefined()})) << " WHERE  " + noStatus + " "
                                            << QVariantList();
    // The undefined tick comes first in the list, but the ID subquery is still written before the
    // OR with the NOT IN test.
    QTest::newRow("status id and undefined")
        << CollectionFilterState(S().status({Tick::undefined(), v("2")}))
        << " WHERE  ( (COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK WHERE STA_ID + 0 IN (?)))  OR " + noStatus + ") " << QVariantList{2};
    QTest::newRow("country undefined alone") << CollectionFilterState(S().view(ViewBy::Country, {Tick::undefined()}))
                                             << " WHERE  (COL.COU_ID IS NULL) " << QVariantList();
    // The null-or-empty test follows the IN list whatever the tick order, so empty-string series
    // count as undefined as well.
    QTest::newRow("series undefined then value")
        << CollectionFilterState(S().view(ViewBy::Series, {Tick::undefined(), v("Xyz")})) << " WHERE  (COL.SERIES IN (?) OR (COL.SERIES IS NULL OR COL.SERIES = '')) "
        << QVariantList{QStringLiteral("Xyz")};
    // A value whose key reads "undefined" is bound as a value and not taken for the undefined
    // tick.
    QTest::newRow("series really called undefined")
        << CollectionFilterState(S().view(ViewBy::Series, {v("undefined")})) << " WHERE  (COL.SERIES IN (?)) "
        << QVariantList{QStringLiteral("undefined")};
    // Year views bind the key as the integer 12345, not as text.
    QTest::newRow("year view compares the listed year as a number")
        << CollectionFilterState(S().view(ViewBy::LastIssuedYear, {v("12345")}))
        << " WHERE  (COL.LAST_ISSUED_YEAR IN (?)) " << QVariantList{12345};
    // SIZE is written as a quoted identifier in the clause.
    QTest::newRow("size is quoted") << CollectionFilterState(S().view(ViewBy::Size, {v("Big")}))
                                    << " WHERE  (COL.\"SIZE\" IN (?)) " << QVariantList{QStringLiteral("Big")};
    QTest::newRow("keywords undefined alone") << CollectionFilterState(S().view(ViewBy::Keywords, {Tick::undefined()}))
                                              << " WHERE  (NOT(COL.ID IN (SELECT COL_ID FROM BAN_COL_KEY_LINK))) " << QVariantList();
    // A Keywords key that is not a number is dropped entirely, which leaves no WHERE and no
    // parameters.
    QTest::newRow("keyword not a number is dropped") << CollectionFilterState(S().view(ViewBy::Keywords, {v("1 OR 1=1")})) << QString()
                                                     << QVariantList();
    // One person ID is bound twice, once for purchases and once for sales, so the two placeholders
    // get 7 and 7.
    QTest::newRow("people value")
        << CollectionFilterState(S().view(ViewBy::People, {v("7")}))
        << " WHERE  ((COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID IN (?))) OR (COL.ID IN (SELECT COL_ID FROM "
           "BAN_COLLECTION_SALES WHERE PEO_ID IN (?)))) "
        << QVariantList{7, 7};
    // Condition-undefined matches records without any quantity row whose COALESCE(CONDITION, '')
    // is non-empty. A record with a mix of NULL and set conditions therefore matches only through
    // its values.
    QTest::newRow("condition undefined with value")
        << CollectionFilterState(S().view(ViewBy::Condition, {Tick::undefined(), v("UNC")}))
        << " WHERE  ((COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_QUANTITES WHERE CONDITION IN (?))) OR (NOT(COL.ID IN (SELECT COL_ID "
           "FROM BAN_COLLECTION_QUANTITES WHERE (COALESCE(CONDITION, '') <> ''))))) "
        << QVariantList{QStringLiteral("UNC")};
    // The bounds are swapped before binding: from 2001 and to 1990 bind as 1990, 2001.
    QTest::newRow("years swapped") << CollectionFilterState(S().years(0, 2001, 1990)) << " WHERE  (COL.ISSUED_YEAR BETWEEN ? AND ?) "
                                   << QVariantList{1990, 2001};
    // Equal bounds collapse to a single = test on the kind's column, here FIRST_ISSUED_YEAR.
    QTest::newRow("years equal") << CollectionFilterState(S().years(1, 1990, 1990)) << " WHERE  (COL.FIRST_ISSUED_YEAR = ?) "
                                 << QVariantList{1990};
    // With only the second bound, that bound is used for an = test.
    QTest::newRow("only the second year") << CollectionFilterState(S().years(2, std::nullopt, 12345))
                                          << " WHERE  (COL.LAST_ISSUED_YEAR = ?) " << QVariantList{12345};
    QTest::newRow("dates of different kinds stay two")
        << CollectionFilterState(S().dates({0, QDate(2000, 1, 1)}, {4, QDate(2000, 2, 1)}))
        << " WHERE  (COL.FIRST_ISSUED_DATE = ?)  AND  (COL.RECORD_ADDED = ?) " << QVariantList{QDate(2000, 1, 1), QDate(2000, 2, 1)};
    // Two dates of the same kind (2, purchase date) merge into one BETWEEN inside the purchases
    // subquery.
    QTest::newRow("purchase date range")
        << CollectionFilterState(S().dates({2, QDate(2000, 1, 1)}, {2, QDate(2000, 2, 1)}))
        << " WHERE  (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PURCHASE_DATE BETWEEN ? AND ? )) "
        << QVariantList{QDate(2000, 1, 1), QDate(2000, 2, 1)};
    // Equal money becomes a half-open band one cent wide: 12.34 binds 12.335 and 12.345, so stored
    // values that print as 12.34 match.
    QTest::newRow("money equal is a cent band")
        << CollectionFilterState(S().money({0, FilterOperator::Equal, 12.34}))
        << " WHERE  (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_QUANTITES WHERE VALUE_SELL >= CAST(? AS DOUBLE PRECISION) AND "
           "VALUE_SELL < CAST(? AS DOUBLE PRECISION) )) "
        << QVariantList{12.34 - 0.005, 12.34 + 0.005};
    // For kind 3, purchase value, Equal 5 becomes the band [4.995, 5.005). Greater 9 becomes >=
    // 9.005, which keeps values that print as 9.00 out.
    QTest::newRow("money = and > stay two")
        << CollectionFilterState(S().money({3, FilterOperator::Equal, 5}, {3, FilterOperator::Greater, 9}))
        << " WHERE  (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE PURCHASE_VALUE >= CAST(? AS DOUBLE PRECISION) AND "
           "PURCHASE_VALUE < CAST(? AS DOUBLE PRECISION) ))  AND  (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_PURCHASES WHERE "
           "PURCHASE_VALUE >= CAST(? AS DOUBLE PRECISION) )) "
        << QVariantList{4.995, 5.005, 9.005};
    // Kind 2 compares QUANTITY_TRADE and binds the value as qint64.
    QTest::newRow("quantity")
        << CollectionFilterState(S().quantity(2, FilterOperator::NotEqual, 1000))
        << " WHERE  (COL.ID IN (SELECT COL_ID FROM BAN_COLLECTION_QUANTITES WHERE QUANTITY_TRADE <> ? )) " << QVariantList{qint64(1000)};
    QTest::newRow("catalogue number starts with")
        << CollectionFilterState(S().param(0, QStringLiteral("Catalog No."), QStringLiteral("P-1")))
        << " WHERE  (COL.CATALOG_NUMBER COLLATE UNICODE_CI LIKE CAST(? AS VARCHAR(8191) CHARACTER SET UTF8) ESCAPE '\\') " << QVariantList{QStringLiteral("P-1%")};
    QTest::newRow("name contains, apostrophe bound")
        << CollectionFilterState(S().param(1, QStringLiteral("Name"), QStringLiteral("O'B")))
        << " WHERE  (COL.NAME COLLATE UNICODE_CI LIKE CAST(? AS VARCHAR(8191) CHARACTER SET UTF8) ESCAPE '\\') " << QVariantList{QStringLiteral("%O'B%")};
    // An empty text with values produces an IN list with one placeholder per value.
    QTest::newRow("check list of a text parameter")
        << CollectionFilterState(S().param(2, QStringLiteral("Currency"), QString(), {QStringLiteral("Pound"), QStringLiteral("Franc")}))
        << " WHERE  (COL.CURRENCY IN (?,?)) " << QVariantList{QStringLiteral("Pound"), QStringLiteral("Franc")};
    // A parameter name the filter does not know produces no clause.
    QTest::newRow("unknown parameter gives nothing") << CollectionFilterState(S().param(0, QStringLiteral("Bogus"), QStringLiteral("x")))
                                                     << QString() << QVariantList();
    QTest::newRow("status check list") << CollectionFilterState(S().statusCheck({4}))
                                       << " WHERE  (COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK WHERE STA_ID + 0 IN (?))) "
                                       << QVariantList{4};
    // A search of spaces only adds nothing.
    QTest::newRow("search blank") << CollectionFilterState(S().search(QStringLiteral("   "))) << QString() << QVariantList();
    // The underscore is escaped with a backslash to match ESCAPE '\\', so it matches only a
    // literal underscore.
    QTest::newRow("search one field") << CollectionFilterState(S().search(QStringLiteral("a_b"), 6))
                                      << " WHERE  (COL.WORLD_PAPER_MONEY_NUMBER COLLATE UNICODE_CI LIKE CAST(? AS VARCHAR(8191) CHARACTER SET UTF8) ESCAPE '\\') "
                                      << QVariantList{QStringLiteral("%a\\_b%")};
    // The auto index is matched as the ID left-padded to 7 digits with a starts-with pattern.
    QTest::newRow("search auto index") << CollectionFilterState(S().search(QStringLiteral("00012"), 12))
                                       << " WHERE  ((RIGHT('0000000' || COL.ID, 7)) LIKE CAST(? AS VARCHAR(8191) CHARACTER SET UTF8) ESCAPE '\\') " << QVariantList{QStringLiteral("00012%")};
    QTest::newRow("builder only while ticked") << CollectionFilterState(S().builder(QStringLiteral("COL.ID = ?"), {1}, false)) << QString()
                                               << QVariantList();
    // The setters are called in reverse, yet the clause order is status, view-by, years, status
    // check, search and builder. The parameters follow in that same order: 8, 4, 1990, 9, "x%", 1,
    // 2.
    QTest::newRow("parts in order")
        << CollectionFilterState(S()
                                     .builder(QStringLiteral("COL.ID = ? OR COL.ID = ?"), {1, 2}, true)
                                     .search(QStringLiteral("x"), 1)
                                     .statusCheck({9})
                                     .years(0, 1990, std::nullopt)
                                     .view(ViewBy::Country, {v("4")})
                                     .status({v("8")}))
        << " WHERE  (COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK WHERE STA_ID + 0 IN (?)))  AND  (COL.COU_ID IN (?))  AND "
           " (COL.ISSUED_YEAR = ?)  AND  (COL.ID IN (SELECT COL_ID FROM BAN_COL_STA_LINK WHERE STA_ID + 0 IN (?)))  AND  (COL.NAME COLLATE "
           "UNICODE_CI LIKE CAST(? AS VARCHAR(8191) CHARACTER SET UTF8) ESCAPE '\\')  AND  (COL.ID = ? OR COL.ID = ?) "
        << QVariantList{8, 4, 1990, 9, QStringLiteral("x%"), 1, 2};
}

// Compares the built clause with the row's text and parameters.
void TestCollectionQuery::whereText()
{
    QFETCH(CollectionFilterState, state);
    QFETCH(QString, text);
    QFETCH(QVariantList, params);
    const SqlClause where = BuildMainFilter(state);
    QCOMPARE(where.text, text);
    QCOMPARE(where.params.size(), params.size());
    for (int i = 0; i < params.size(); ++i) {
        // Double parameters are compared within 1e-9, because values such as 12.34 - 0.005 are not
        // exact in binary.
        if (params[i].typeId() == QMetaType::Double)
            QVERIFY2(qAbs(where.params[i].toDouble() - params[i].toDouble()) < 1e-9, qPrintable(QString::number(i)));
        else
            QCOMPARE(where.params[i], params[i]);
    }
    // Each placeholder needs one parameter. This check catches a clause and a parameter list that
    // drift apart.
    QCOMPARE(where.text.count(QLatin1Char('?')), where.params.size());
}

// Field names are trimmed and matched without regard to case, and so is the descending list.
// Computed columns stay unprefixed. Unknown names, picture columns and repeats are left out, and a
// DESC is followed by a space.
void TestCollectionQuery::orderBy_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("descending");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QStringList() << QStringList() << QString();
    QTest::newRow("name") << QStringList{QStringLiteral(" name ")} << QStringList() << " ORDER BY COL.NAME";
    QTest::newRow("computed and descending") << QStringList{QStringLiteral("STATUS_ID"), QStringLiteral("ISSUED_YEAR")}
                                             << QStringList{QStringLiteral("issued_year")} << " ORDER BY STATUS_ID,COL.ISSUED_YEAR DESC ";
    QTest::newRow("unknown and picture names dropped")
        << QStringList{QStringLiteral("NAME; DELETE FROM BAN_COLLECTION"), QStringLiteral("IMAGE_FRONT_LARGE"), QStringLiteral("SIZE")}
        << QStringList() << " ORDER BY COL.\"SIZE\"";
    QTest::newRow("repeated name once") << QStringList{QStringLiteral("NAME"), QStringLiteral("NAME")} << QStringList()
                                        << " ORDER BY COL.NAME";
}

void TestCollectionQuery::orderBy()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, descending);
    QFETCH(QString, text);
    QCOMPARE(BuildMainOrderBy(fields, descending).text, text);
}

// Each row is stored sort fields, stored descending fields and the name-sort flag, mapped to the
// effective fields and descending list. Nothing usable falls back to ID, names are upper-cased,
// NAME becomes NAME_SORT in both lists when the flag is set, and descending names not among the
// fields are dropped.
void TestCollectionQuery::storedSortOrder_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("storedDescending");
    QTest::addColumn<bool>("sortByNameSort");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("descending");
    const QStringList name{QStringLiteral("NAME")};
    const QStringList id{QStringLiteral("ID")};
    QTest::newRow("nothing stored") << QStringList() << QStringList() << false << id << QStringList();
    QTest::newRow("nothing stored, sort form") << QStringList() << QStringList() << true << id << QStringList();
    QTest::newRow("as stored") << QStringList{QStringLiteral(" cou_name"), QStringLiteral("ISSUED_YEAR")}
                               << QStringList{QStringLiteral("issued_year")} << false
                               << QStringList{QStringLiteral("COU_NAME"), QStringLiteral("ISSUED_YEAR")}
                               << QStringList{QStringLiteral("ISSUED_YEAR")};
    QTest::newRow("name read as its sort form") << QStringList{QStringLiteral("NAME"), QStringLiteral("SERIES")} << name << true
                                                << QStringList{QStringLiteral("NAME_SORT"), QStringLiteral("SERIES")}
                                                << QStringList{QStringLiteral("NAME_SORT")};
    QTest::newRow("only unknown names") << QStringList{QStringLiteral("NAME; DROP TABLE X"), QStringLiteral("IMAGE_BACK_LARGE")}
                                        << QStringList{QStringLiteral("NAME; DROP TABLE X")} << false << id << QStringList();
    QTest::newRow("repeats once, descending only among the fields")
        << QStringList{QStringLiteral("NAME_YEAR"), QStringLiteral("name_year"), QStringLiteral("ID")}
        << QStringList{QStringLiteral("CURRENCY"), QStringLiteral("ID")} << false
        << QStringList{QStringLiteral("NAME_YEAR"), QStringLiteral("ID")} << QStringList{QStringLiteral("ID")};
}

void TestCollectionQuery::storedSortOrder()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, storedDescending);
    QFETCH(bool, sortByNameSort);
    // The result is what the list sorts by once stored settings are read back.
    const SortOrder order = EffectiveSortOrder(stored, storedDescending, sortByNameSort);
    QTEST(order.fields, "fields");
    QTEST(order.descending, "descending");
}

// The rows expect true for ascending NAME alone or NAME followed by ISSUED_YEAR. Descending NAME,
// a different leading field, an unindexed column and a computed column each give false.
void TestCollectionQuery::indexOrder_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("descending");
    QTest::addColumn<bool>("follows");
    QTest::newRow("name") << QStringList{QStringLiteral("name")} << QStringList() << true;
    QTest::newRow("name descending") << QStringList{QStringLiteral("NAME")} << QStringList{QStringLiteral("NAME")} << false;
    QTest::newRow("name and year") << QStringList{QStringLiteral("NAME"), QStringLiteral("ISSUED_YEAR")} << QStringList() << true;
    QTest::newRow("year and name") << QStringList{QStringLiteral("ISSUED_YEAR"), QStringLiteral("NAME")} << QStringList() << false;
    QTest::newRow("unindexed") << QStringList{QStringLiteral("CATALOG_NUMBER")} << QStringList() << false;
    QTest::newRow("computed") << QStringList{QStringLiteral("NAME_YEAR")} << QStringList() << false;
}

void TestCollectionQuery::indexOrder()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, descending);
    QFETCH(bool, follows);
    QCOMPARE(OrderFollowsAnIndex(fields, descending), follows);
}

// Spaces are trimmed. A comma before a three-digit group reads as a thousands separator ("1,000"
// gives 1000, "1,000,000" gives 1000000), while "12,5" reads as a decimal comma. Trailing text or
// an empty string gives no value.
void TestCollectionQuery::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "12.5" << true << 12.5;
    QTest::newRow("thousands") << " 1,234.50 " << true << 1234.5;
    QTest::newRow("thousands without decimals") << "1,000" << true << 1000.0;
    QTest::newRow("decimal comma") << "12,5" << true << 12.5;
    QTest::newRow("millions") << "1,000,000" << true << 1000000.0;
    QTest::newRow("text") << "12 OR 1=1" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

// Compares the value only when the row expects a valid parse.
void TestCollectionQuery::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const auto parsed = ParseFilterNumber(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

// The call below passes "Box" as the custom 1 name, an empty custom 2 name and "Grade" as a
// prefix. "Grade - C3" maps to "Custom 3", while "Grade - C1" is returned unchanged.
void TestCollectionQuery::parameterName_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("name");
    QTest::newRow("renamed custom 3") << "Grade - C3" << "Custom 3";
    QTest::newRow("renamed custom 1") << "Grade - C1" << "Grade - C1"; // custom 1 is called "Box"
    QTest::newRow("ordinary") << "Country" << "Country";
}

void TestCollectionQuery::parameterName()
{
    QFETCH(QString, shown);
    QFETCH(QString, name);
    QCOMPARE(FilterParameterName(shown, QStringLiteral("Box"), QString(), QStringLiteral("Grade")), name);
}

// Windows are [from, to) record ranges with a page size of 1000, and inWindow is how many records
// fall inside. Fitting [2000, 3000) to 2500 records keeps it and holds 500. Fitting it to 1500
// goes back to [0, 1000). A reversed [300, 100) becomes [100, 300) with 200 records, and [0,
// 50000) is cut to one page.
void TestCollectionQuery::windows_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<PageWindow>("window");
    QTest::addColumn<qint64>("recCount");
    QTest::addColumn<PageWindow>("expected");
    QTest::addColumn<int>("inWindow");
    const int P = 1000;
    Q_UNUSED(P)
    QTest::newRow("fit: empty collection") << "fit" << PageWindow{0, 1000} << qint64(0) << PageWindow{0, 1000} << 0;
    QTest::newRow("fit: last page") << "fit" << PageWindow{2000, 3000} << qint64(2500) << PageWindow{2000, 3000} << 500;
    QTest::newRow("fit: beyond after a narrower filter") << "fit" << PageWindow{2000, 3000} << qint64(1500) << PageWindow{0, 1000}
                                                         << 1000;
    QTest::newRow("fit: starts exactly at the count") << "fit" << PageWindow{1000, 2000} << qint64(1000) << PageWindow{0, 1000} << 1000;
    QTest::newRow("fit: typed upside down") << "fit" << PageWindow{300, 100} << qint64(5000) << PageWindow{100, 300} << 200;
    QTest::newRow("fit: too wide") << "fit" << PageWindow{0, 50000} << qint64(90000) << PageWindow{0, 1000} << 1000;
    QTest::newRow("next") << "next" << PageWindow{0, 1000} << qint64(2500) << PageWindow{1000, 2000} << 1000;
    // On the last page NextWindow returns the window unchanged, and PriorWindow does the same on
    // the first. The loop in generatedCollection relies on this to stop.
    QTest::newRow("next on the last page") << "next" << PageWindow{2000, 3000} << qint64(2500) << PageWindow{2000, 3000} << 500;
    QTest::newRow("next with one page") << "next" << PageWindow{0, 1000} << qint64(1000) << PageWindow{0, 1000} << 1000;
    QTest::newRow("prior") << "prior" << PageWindow{2000, 3000} << qint64(2500) << PageWindow{1000, 2000} << 1000;
    QTest::newRow("prior on the first page") << "prior" << PageWindow{0, 1000} << qint64(2500) << PageWindow{0, 1000} << 1000;
    QTest::newRow("prior to the first page") << "prior" << PageWindow{1000, 2000} << qint64(2500) << PageWindow{0, 1000} << 1000;
}

// The op column picks which window function runs. Each result is then checked for its bounds and
// its record count.
void TestCollectionQuery::windows()
{
    QFETCH(QString, op);
    QFETCH(PageWindow, window);
    QFETCH(qint64, recCount);
    QFETCH(PageWindow, expected);
    QFETCH(int, inWindow);
    const PageWindow got = op == QLatin1String("fit")    ? FitWindow(window, recCount, 1000)
                           : op == QLatin1String("next") ? NextWindow(window, recCount, 1000)
                                                         : PriorWindow(window, recCount, 1000);
    QCOMPARE(got.from, expected.from);
    QCOMPARE(got.to, expected.to);
    QCOMPARE(RecCountInWindow(got, recCount), inWindow);
}

// No "Showing" text is expected when the collection is empty, and only "Showing N records" when
// every record is in view. No selection text is expected for a single selected record.
void TestCollectionQuery::captions_data()
{
    QTest::addColumn<qint64>("recCount");
    QTest::addColumn<int>("inWindow");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("showing");
    QTest::addColumn<QString>("selectedText");
    QTest::addColumn<QString>("itemsCount");
    QTest::newRow("empty") << qint64(0) << 0 << 0 << QString() << QString() << "of 0";
    QTest::newRow("all shown") << qint64(10) << 10 << 1 << "Showing 10 records" << QString() << "of 10";
    QTest::newRow("a window") << qint64(2500) << 1000 << 3 << "Showing 1000 of 2500 records" << "3 Selected records" << "of 2500";
}

void TestCollectionQuery::captions()
{
    QFETCH(qint64, recCount);
    QFETCH(int, inWindow);
    QFETCH(int, selected);
    QFETCH(QString, showing);
    QFETCH(QString, selectedText);
    QFETCH(QString, itemsCount);
    QCOMPARE(ShowingRecordsCaption(recCount, inWindow), showing);
    QCOMPARE(SelectedRecordsCaption(selected), selectedText);
    QCOMPARE(ItemsCountCaption(recCount), itemsCount);
}

// Each row gives the tick vector before the change, the row just changed, the vector afterwards
// and whether the list must reload. Unticking "all" with nothing else ticked re-ticks it without a
// reload, ticking "all" clears the values and reloads only if something was cleared, ticking a
// value clears "all", and unticking the last value re-ticks "all".
void TestCollectionQuery::tickRules_data()
{
    // Row 0 is the all row.
    QTest::addColumn<QVector<bool>>("before");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QVector<bool>>("after");
    QTest::addColumn<bool>("reload");
    QTest::newRow("untick all is refused") << QVector<bool>{false, false, false} << 0 << QVector<bool>{true, false, false} << false;
    QTest::newRow("tick all alone") << QVector<bool>{true, false, false} << 0 << QVector<bool>{true, false, false} << false;
    QTest::newRow("tick all clears the rest") << QVector<bool>{true, true, true} << 0 << QVector<bool>{true, false, false} << true;
    QTest::newRow("tick a value") << QVector<bool>{true, true, false} << 1 << QVector<bool>{false, true, false} << true;
    QTest::newRow("untick one of two") << QVector<bool>{false, false, true} << 1 << QVector<bool>{false, false, true} << true;
    QTest::newRow("untick the last") << QVector<bool>{false, false, false} << 2 << QVector<bool>{true, false, false} << true;
}

void TestCollectionQuery::tickRules()
{
    QFETCH(QVector<bool>, before);
    QFETCH(int, changed);
    QFETCH(QVector<bool>, after);
    QFETCH(bool, reload);
    // The call changes before in place and returns the reload flag. The next line checks the
    // changed vector.
    QCOMPARE(ApplyQuickFilterTick(before, 0, changed), reload);
    QCOMPARE(before, after);
}

// A sum is expected only when one-value view ticks stand alone or with the status tree: 3 + 4 = 7.
// An undefined tick, keywords (a record can hold several) or any further filter needs a real
// count.
void TestCollectionQuery::summedCount_data()
{
    QTest::addColumn<CollectionFilterState>("state");
    QTest::addColumn<qint64>("sum"); // -1: a count query is needed
    QTest::newRow("values of a one-value view") << CollectionFilterState(S().view(ViewBy::Currency, {v("A", 3), v("B", 4)})) << qint64(7);
    QTest::newRow("with the status tree") << CollectionFilterState(S().status({v("2")}).view(ViewBy::Currency, {v("A", 3)})) << qint64(3);
    QTest::newRow("undefined ticked") << CollectionFilterState(S().view(ViewBy::Currency, {Tick::undefined(), v("A", 3)})) << qint64(-1);
    QTest::newRow("keywords overlap") << CollectionFilterState(S().view(ViewBy::Keywords, {v("1", 3), v("2", 4)})) << qint64(-1);
    QTest::newRow("another filter") << CollectionFilterState(S().view(ViewBy::Currency, {v("A", 3)}).search(QStringLiteral("x")))
                                    << qint64(-1);
}

void TestCollectionQuery::summedCount()
{
    QFETCH(CollectionFilterState, state);
    QFETCH(qint64, sum);
    const auto got = SummedViewByCount(state);
    // A missing sum is mapped to -1 so that it compares with the table's sentinel.
    QCOMPARE(got ? *got : qint64(-1), sum);
}

QStringList TestCollectionQuery::namesFor(const CollectionFilterState &state, const QStringList &sort)
{
    CollectionLoadRequest request;
    request.filter = state;
    request.sortFields = sort;
    const CollectionWindow w = ReadCollectionWindow(*m_db, request);
    QStringList names;
    // The NAME column is found by field name, because the row layout is not fixed by this test.
    const int nameColumn = [&] {
        for (int i = 0; i < w.rows.fields.size(); ++i) {
            if (w.rows.fields[i].name == QLatin1String("NAME"))
                return i;
        }
        return -1;
    }();
    for (const auto &row : w.rows.rows)
        names.append(row[nameColumn].toString());
    return names;
}

// This data function reads m_fx, so it depends on initTestCase having run first. Each row lists
// the fixture records the filter must return, in any order.
void TestCollectionQuery::fixtureRecords_data()
{
    QTest::addColumn<CollectionFilterState>("state");
    QTest::addColumn<QStringList>("names");
    const Fixture &f = m_fx;
    const QString obrien = QStringLiteral("O'Brien Note"), elan = QString::fromUtf8("Élan"), lower = QStringLiteral("elan lower"),
                  zeta = QStringLiteral("Zeta");
    const QString n = QString::number(0);
    Q_UNUSED(n)
    const auto id = [](int i) { return QString::number(i); };

    QTest::newRow("everything") << CollectionFilterState() << QStringList{obrien, elan, lower, zeta};
    QTest::newRow("status have") << CollectionFilterState(S().status({v(id(f.have))})) << QStringList{obrien};
    QTest::newRow("status undefined") << CollectionFilterState(S().status({Tick::undefined()})) << QStringList{elan};
    // The undefined tick is ORed with the have ID, which adds Élan (no status) to O'Brien Note.
    QTest::newRow("status have or undefined") << CollectionFilterState(S().status({Tick::undefined(), v(id(f.have))}))
                                              << QStringList{obrien, elan};
    QTest::newRow("user status") << CollectionFilterState(S().status({v(id(f.userStatus))})) << QStringList{zeta};
    QTest::newRow("country undefined") << CollectionFilterState(S().view(ViewBy::Country, {Tick::undefined()})) << QStringList{lower};
    QTest::newRow("country A") << CollectionFilterState(S().view(ViewBy::Country, {v(id(f.countryA))})) << QStringList{obrien, zeta};
    QTest::newRow("series undefined and Xyz") << CollectionFilterState(S().view(ViewBy::Series, {Tick::undefined(), v("Xyz")}))
                                              << QStringList{elan, lower, zeta};
    QTest::newRow("series called undefined") << CollectionFilterState(S().view(ViewBy::Series, {v("undefined")})) << QStringList{obrien};
    QTest::newRow("five-digit year") << CollectionFilterState(S().view(ViewBy::IssuedYear, {v("12345")})) << QStringList{lower};
    QTest::newRow("year undefined") << CollectionFilterState(S().view(ViewBy::LastIssuedYear, {Tick::undefined()}))
                                    << QStringList{elan, lower, zeta};
    QTest::newRow("keywords undefined") << CollectionFilterState(S().view(ViewBy::Keywords, {Tick::undefined()})) << QStringList{lower};
    // Keyword2 gives O'Brien Note and Zeta, and undefined adds elan lower, which has no keywords.
    QTest::newRow("keyword 2 or none") << CollectionFilterState(S().view(ViewBy::Keywords, {Tick::undefined(), v(id(f.keyword2))}))
                                       << QStringList{obrien, lower, zeta};
    // Élan has two quantity rows, but only its F row matches, and the record must still appear
    // once.
    QTest::newRow("two conditions, each record once")
        << CollectionFilterState(S().view(ViewBy::Condition, {v("UNC"), v("F")})) << QStringList{obrien, elan};
    QTest::newRow("condition undefined") << CollectionFilterState(S().view(ViewBy::Condition, {Tick::undefined()}))
                                         << QStringList{lower, zeta};
    QTest::newRow("people person 1") << CollectionFilterState(S().view(ViewBy::People, {v(id(f.person1))})) << QStringList{obrien};
    QTest::newRow("people undefined") << CollectionFilterState(S().view(ViewBy::People, {Tick::undefined()})) << QStringList{elan, zeta};
    QTest::newRow("years swapped") << CollectionFilterState(S().years(0, 1995, 1990)) << QStringList{obrien, zeta};
    QTest::newRow("year 12345") << CollectionFilterState(S().years(1, 12345, std::nullopt)) << QStringList{lower};
    // The cent band lets the stored 12.34 match, and Greater compares above the band, so it finds
    // nothing.
    QTest::newRow("money equal to the cent") << CollectionFilterState(S().money({0, FilterOperator::Equal, 12.34})) << QStringList{obrien};
    QTest::newRow("money greater than what is shown") << CollectionFilterState(S().money({0, FilterOperator::Greater, 12.34}))
                                                      << QStringList();
    QTest::newRow("money less") << CollectionFilterState(S().money({0, FilterOperator::Less, 12.34})) << QStringList{elan};
    // NotEqual 12.34 keeps only Élan's 0.1 row. Records without sell values do not match.
    QTest::newRow("money not equal") << CollectionFilterState(S().money({0, FilterOperator::NotEqual, 12.34})) << QStringList{elan};
    // Two Equal conditions of one kind match both values, 0.1 and 12.34.
    QTest::newRow("money range") << CollectionFilterState(S().money({0, FilterOperator::Equal, 0.1}, {0, FilterOperator::Equal, 12.34}))
                                 << QStringList{obrien, elan};
    // "1,234.50" parses to 1234.5, which is r1's purchase value.
    QTest::newRow("purchase price typed with separators")
        << CollectionFilterState(S().money({3, FilterOperator::Equal, *ParseFilterNumber(QStringLiteral("1,234.50"))}))
        << QStringList{obrien};
    QTest::newRow("quantity over two") << CollectionFilterState(S().quantity(0, FilterOperator::Greater, 2)) << QStringList{obrien, elan};
    QTest::newRow("quantity one") << CollectionFilterState(S().quantity(0, FilterOperator::Equal, 1)) << QStringList{elan};
    QTest::newRow("sale date") << CollectionFilterState(S().dates({3, QDate(2021, 1, 2)}, {})) << QStringList{lower};
    QTest::newRow("name with apostrophe") << CollectionFilterState(S().param(0, QStringLiteral("Name"), QStringLiteral("'bri")))
                                          << QStringList{obrien};
    // Parameter lines are ANDed: keyword1 gives O'Brien Note and Élan, a name containing "lan"
    // gives Élan and elan lower, so only Élan remains.
    QTest::newRow("keyword 1 and name") << CollectionFilterState(S()
                                                                     .param(0, QStringLiteral("Keyword"), QString(), {f.keyword1})
                                                                     .param(1, QStringLiteral("Name"), QStringLiteral("lan")))
                                        << QStringList{elan};
    QTest::newRow("country parameter") << CollectionFilterState(S().param(2, QStringLiteral("Country"), QString(), {f.countryB}))
                                       << QStringList{elan};
    // "album a" matches "Album A", so text parameters compare without regard to case.
    QTest::newRow("album parameter") << CollectionFilterState(S().param(2, QStringLiteral("Album"), QString(), {QStringLiteral("album a")}))
                                     << QStringList{obrien};
    // A mintage of 250000 matches the text "500", so the number is searched as contained text.
    QTest::newRow("mintage as text") << CollectionFilterState(S().param(0, QStringLiteral("Mintage"), QStringLiteral("500")))
                                     << QStringList{obrien};
    QTest::newRow("status check list") << CollectionFilterState(S().statusCheck({f.wish})) << QStringList{lower};
    QTest::newRow("search apostrophe") << CollectionFilterState(S().search(QStringLiteral("o'b"))) << QStringList{obrien};
    // The match ignores case but not accents: "éLAN" finds Élan, while "ELAN" on field 1 finds
    // only elan lower.
    QTest::newRow("search keeps accents apart") << CollectionFilterState(S().search(QString::fromUtf8("éLAN"))) << QStringList{elan};
    QTest::newRow("search without accent") << CollectionFilterState(S().search(QStringLiteral("ELAN"), 1)) << QStringList{lower};
    // The percent sign is taken literally, so only CUSTOM1 "50%" on field 9 matches.
    QTest::newRow("search percent in custom 1") << CollectionFilterState(S().search(QStringLiteral("50%"), 9)) << QStringList{zeta};
    QTest::newRow("search currency") << CollectionFilterState(S().search(QStringLiteral("pou"), 5)) << QStringList{obrien, zeta};
    QTest::newRow("builder") << CollectionFilterState(S().builder(QStringLiteral("COL.CURRENCY = ? OR COL.CURRENCY = ?"),
                                                                  {QStringLiteral("Franc"), QStringLiteral("none")}, true))
                             << QStringList{elan};
    // Have or wish gives O'Brien Note and elan lower, and the search for "el" then keeps only elan
    // lower.
    QTest::newRow("status and search") << CollectionFilterState(S().status({v(id(f.have)), v(id(f.wish))}).search(QStringLiteral("el")))
                                       << QStringList{lower};
}

void TestCollectionQuery::fixtureRecords()
{
    QFETCH(CollectionFilterState, state);
    QFETCH(QStringList, names);
    // Both lists are sorted, so only membership is compared, not the read order.
    QStringList got = namesFor(state);
    got.sort();
    names.sort();
    QCOMPARE(got, names);
}

// Each state is read with the default request. The filters cover the whole list, conditions,
// undefined status, search and single linked values.
void TestCollectionQuery::countsAgreeWithRows()
{
    // Every count source must give the number of rows the list shows.
    const QList<CollectionFilterState> states{
        CollectionFilterState(),
        S().view(ViewBy::Condition, {v("UNC"), v("F")}),
        S().status({Tick::undefined()}),
        S().search(QStringLiteral("e")),
        // Counted from their own rows.
        S().status({v(QString::number(m_fx.have))}),
        S().view(ViewBy::Keywords, {v(QString::number(m_fx.keyword2))}),
        S().view(ViewBy::Condition, {v("UNC")}),
    };
    for (const CollectionFilterState &state : states) {
        CollectionLoadRequest request;
        request.filter = state;
        const CollectionWindow w = ReadCollectionWindow(*m_db, request);
        // recCount must equal the rows returned, because the four fixture records fit in one
        // window.
        QCOMPARE(w.recCount, qint64(w.rows.rows.size()));
        QCOMPARE(w.recCountView, int(w.rows.rows.size()));
        // Counted in two halves on two attachments, as the page loads, the
        // window then sorted from the matching IDs: the same rows in the
        // same order, ties included.
        for (const QString &sort : {QStringLiteral("NAME"), QStringLiteral("CURRENCY")}) {
            request.sortFields = {sort};
            const CollectionWindow plain = ReadCollectionWindow(*m_db, request);
            // The factory opens a fresh attachment on m_file for each call, so that half of the
            // count runs outside m_db.
            const CollectionWindow split = ReadCollectionWindow(*m_db, request, [this] {
                auto second = std::make_unique<FbAttachment>();
                second->attach(m_file);
                return second;
            });
            QCOMPARE(split.recCount, plain.recCount);
            QVector<QVariant> plainIds, splitIds;
            // Column 0 is read as the record ID. The split read must give the same IDs in the same
            // order as the plain read, including the CURRENCY ties.
            for (const auto &row : plain.rows.rows)
                plainIds.append(row[0]);
            for (const auto &row : split.rows.rows)
                splitIds.append(row[0]);
            QCOMPARE(splitIds, plainIds);
        }
    }
    // With a further filter the records are counted the ordinary way.
    QVERIFY(!LinkedRecordsCountStatement(S().status({v("1")}).search(QStringLiteral("e"))));
    QVERIFY(!LinkedRecordsCountStatement(S().status({Tick::undefined(), v("1")})));
}

// Each sort, including computed columns and the auto index, has to page without gaps or repeats.
void TestCollectionQuery::pagingCoversEveryRecordOnce_data()
{
    QTest::addColumn<QStringList>("sort");
    QTest::addColumn<QStringList>("descending");
    QTest::newRow("name") << QStringList{QStringLiteral("NAME")} << QStringList();
    QTest::newRow("currency with ties") << QStringList{QStringLiteral("CURRENCY")} << QStringList{QStringLiteral("CURRENCY")};
    QTest::newRow("status codes") << QStringList{QStringLiteral("STATUS_ID")} << QStringList();
    QTest::newRow("name and years") << QStringList{QStringLiteral("NAME_YEAR")} << QStringList{QStringLiteral("NAME_YEAR")};
    QTest::newRow("auto index") << QStringList{QStringLiteral("INDEX_AUTO_SHOW")} << QStringList{QStringLiteral("INDEX_AUTO_SHOW")};
}

void TestCollectionQuery::pagingCoversEveryRecordOnce()
{
    QFETCH(QStringList, sort);
    QFETCH(QStringList, descending);
    CollectionLoadRequest request;
    request.sortFields = sort;
    request.sortDescendingFields = descending;
    request.pageSize = 1000;
    // One read with a page of 1000 takes all four records and gives the reference order.
    const CollectionWindow whole = ReadCollectionWindow(*m_db, request);
    QCOMPARE(whole.rows.rows.size(), 4);

    QVector<QVariant> paged;
    request.pageSize = 3;
    // Pages of 3 over 4 records give two windows, [0, 3) and [3, 6), holding 3 and 1 records.
    request.window = {0, 3};
    // The count from the whole read is passed on with each page request.
    request.knownCount = whole.recCount;
    for (int page = 0; page < 2; ++page) {
        const CollectionWindow w = ReadCollectionWindow(*m_db, request);
        QCOMPARE(w.recCountView, page == 0 ? 3 : 1);
        for (const auto &row : w.rows.rows)
            paged.append(row[0]);
        // Advances the window using the count the page read returned.
        request.window = NextWindow(w.window, w.recCount, 3);
    }
    QVector<QVariant> all;
    for (const auto &row : whole.rows.rows)
        all.append(row[0]);
    // The paged IDs, joined in order, must equal the single read, so no record is lost or repeated
    // at the page edge.
    QCOMPARE(paged, all);
}

// The sorted form adds COLLATE UNICODE_CI to text columns and + 0 to ISSUED_YEAR, and puts DESC
// followed by a space.
void TestCollectionQuery::sortedOrderMatchesIndexOrder_data()
{
    QTest::addColumn<QStringList>("sort");
    QTest::addColumn<QStringList>("descending");
    QTest::addColumn<QString>("sortedText");
    QTest::newRow("name") << QStringList{QStringLiteral("NAME")} << QStringList() << " ORDER BY COL.NAME COLLATE UNICODE_CI";
    QTest::newRow("year down, then name") << QStringList{QStringLiteral("ISSUED_YEAR"), QStringLiteral("NAME")}
                                          << QStringList{QStringLiteral("ISSUED_YEAR")}
                                          << " ORDER BY COL.ISSUED_YEAR + 0 DESC ,COL.NAME COLLATE UNICODE_CI";
    QTest::newRow("country name down") << QStringList{QStringLiteral("COU_NAME"), QStringLiteral("NAME")}
                                       << QStringList{QStringLiteral("COU_NAME"), QStringLiteral("NAME")}
                                       << " ORDER BY COL.COU_NAME COLLATE UNICODE_CI DESC ,COL.NAME COLLATE UNICODE_CI DESC ";
}

void TestCollectionQuery::sortedOrderMatchesIndexOrder()
{
    // Both forms must give one order, or a page would change with the
    // number of matching records.
    QFETCH(QStringList, sort);
    QFETCH(QStringList, descending);
    QFETCH(QString, sortedText);
    const SqlClause sorted = BuildSortedOrderBy(sort, descending);
    QCOMPARE(sorted.text, sortedText);
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    // The window [0, 10) covers all four records, so the two orders are compared over the whole
    // fixture.
    QCOMPARE(ReadWindowIds(tr, {}, sorted, {0, 10}), ReadWindowIds(tr, {}, BuildMainOrderBy(sort, descending), {0, 10}));
}

void TestCollectionQuery::listColumns()
{
    CollectionLoadRequest request;
    // Ticking years 1990 and 12345 selects O'Brien Note and elan lower.
    request.filter = S().view(ViewBy::IssuedYear, {v("1990"), v("12345")});
    const CollectionWindow w = ReadCollectionWindow(*m_db, request);
    QCOMPARE(w.rows.rows.size(), 2);
    QHash<QString, int> col;
    for (int i = 0; i < w.rows.fields.size(); ++i)
        col.insert(w.rows.fields[i].name, i);
    // The pictures are never part of the list.
    QVERIFY(!col.contains(QStringLiteral("IMAGE_FRONT_LARGE")));
    QVERIFY(!col.contains(QStringLiteral("IMAGE_BACK_SMALL")));
    // Each computed column must be in the list and marked as computed, while NAME is a stored
    // column.
    for (const QString &c : MainComputedColumns()) {
        QVERIFY2(col.contains(c), qPrintable(c));
        QVERIFY(w.rows.fields[col[c]].computed);
    }
    QVERIFY(!w.rows.fields[col[QStringLiteral("NAME")]].computed);

    QHash<QString, QVector<QVariant>> byName;
    for (const auto &row : w.rows.rows)
        byName.insert(row[col[QStringLiteral("NAME")]].toString(), row);
    const auto &obrien = byName[QStringLiteral("O'Brien Note")];
    // NAME_YEAR is the name, two spaces and "(first - last)", so 1988 and 1992 give "(1988 -
    // 1992)", and elan lower's NULL last year leaves "(12345 - )".
    QCOMPARE(obrien[col[QStringLiteral("NAME_YEAR")]].toString(), QStringLiteral("O'Brien Note  (1988 - 1992)"));
    // STATUS_ID and STATUS_NAME list a record's statuses joined by commas.
    QCOMPARE(obrien[col[QStringLiteral("STATUS_ID")]].toString(), QStringLiteral("1,3"));
    QCOMPARE(obrien[col[QStringLiteral("STATUS_NAME")]].toString(), QStringLiteral("Have,Trade"));
    QCOMPARE(obrien[col[QStringLiteral("INDEX_AUTO_SHOW")]].toString().size(), 7);
    QCOMPARE(obrien[col[QStringLiteral("NEW_SORT")]].toInt(), 0);
    const auto &lower = byName[QStringLiteral("elan lower")];
    QCOMPARE(lower[col[QStringLiteral("NAME_YEAR")]].toString(), QStringLiteral("elan lower  (12345 - )"));
    QCOMPARE(lower[col[QStringLiteral("STATUS_ID")]].toString(), QStringLiteral("2"));

    // Rows asked for by ID come back in the order asked, gone ones left out.
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    const int idObrien = obrien[0].toInt(), idLower = lower[0].toInt();
    // ID 999999 is not in the fixture, so two rows come back, in the order the IDs were asked.
    const DataRows some = ReadRowsForIds(tr, {idLower, 999999, idObrien});
    QCOMPARE(some.rows.size(), 2);
    QCOMPARE(some.rows[0][0].toInt(), idLower);
    QCOMPARE(some.rows[1][0].toInt(), idObrien);
    QCOMPARE(some.fields.size(), w.rows.fields.size());
    // Even an empty ID list returns the full field list.
    QCOMPARE(ReadRowsForIds(tr, {}).fields.size(), w.rows.fields.size());
}

void TestCollectionQuery::refusedQueryIsReported()
{
    CollectionLoadRequest request;
    // The builder text names a column the table lacks, so the database refuses the statement.
    request.filter = S().builder(QStringLiteral("COL.NO_SUCH_COLUMN = ?"), {1}, true);
    // The FbError has to reach the caller with the column in its message. A normal return fails
    // the test.
    try {
        ReadCollectionWindow(*m_db, request);
        QFAIL("a refused statement must not read as an empty list");
    } catch (const FbError &e) {
        QVERIFY(e.message().contains(QLatin1String("NO_SUCH_COLUMN")));
    }
}

void TestCollectionQuery::generatedCollection()
{
    GeneratorOptions options;
    // 2500 records with seed 11 are written into two separate files.
    options.records = 2500;
    options.seed = 11;
    const QString a = m_folder.dataPath(QStringLiteral("gen-a.fdb"));
    const QString b = m_folder.dataPath(QStringLiteral("gen-b.fdb"));
    QCOMPARE(GenerateCollection(a, options), 2500);
    QCOMPARE(GenerateCollection(b, options), 2500);
    // Generating into a file that already exists throws KalvorError.
    QVERIFY_THROWS_EXCEPTION(KalvorError, GenerateCollection(b, options));

    FbAttachment dbA, dbB;
    dbA.attach(a);
    dbB.attach(b);
    CollectionLoadRequest whole;
    whole.pageSize = 1000;
    // The first 1000 records by name from both files must match row for row.
    whole.window = {0, 1000};
    whole.sortFields = {QStringLiteral("NAME")};
    // The same seed gives the same records.
    const CollectionWindow wa = ReadCollectionWindow(dbA, whole);
    const CollectionWindow wb = ReadCollectionWindow(dbB, whole);
    QCOMPARE(wa.recCount, qint64(2500));
    QCOMPARE(wa.rows.rows, wb.rows.rows);

    // Paging through names with repeats, along the index (everything) and
    // sorted (few matches), shows every matching record exactly once.
    const auto pagesCover = [&](const CollectionFilterState &filter) {
        FbTransaction tr(dbA, FbTransaction::Mode::ReadOnly);
        const SqlClause where = BuildMainFilter(filter);
        const qint64 count = CountMatchingRecords(tr, where);
        // The count's transaction is committed before the page reads, which run through
        // ReadCollectionWindow on the same attachment.
        tr.commit();
        CollectionLoadRequest r;
        r.filter = filter;
        r.pageSize = 100;
        r.window = {0, 100};
        r.knownCount = count;
        QSet<int> seen;
        int rows = 0;
        for (;;) {
            const CollectionWindow w = ReadCollectionWindow(dbA, r);
            for (const auto &row : w.rows.rows)
                seen.insert(row[0].toInt());
            rows += int(w.rows.rows.size());
            const PageWindow next = NextWindow(w.window, count, 100);
            // NextWindow leaves the last page unchanged, so equal windows end the loop.
            if (next == w.window)
                break;
            r.window = next;
        }
        return rows == count && seen.size() == count;
    };
    QVERIFY(pagesCover(CollectionFilterState()));
    QVERIFY(pagesCover(S().search(QStringLiteral("C"), 1)));
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCollectionQuery)
#include "tst_collectionquery.moc"
