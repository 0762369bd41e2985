/*
 * Tests the quick filters of the Collection page on a real Firebird database that initTestCase
 * creates and fills once. The four records include NULLs, empty strings, a keyword linked twice
 * and a purchase entered twice, so the counts show whether each record is counted once per value.
 * Most tests read the "View by" lists and the status tree directly and compare them as
 * "name=count" strings; others check status ticks, the split reading against the single statement,
 * and each count against the records its filter matches. The last test drives the real page and
 * waits for its load signal after each tick. All tests share m_db and the IDs and names that
 * initTestCase reads, so it must run first.
 */
#include "TestFolder.h"

#include "collection/CollectionQuery.h"
#include "collection/CollectionQuickFilters.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

// Lets ViewBy and lists of ticks be QTest data columns.
Q_DECLARE_METATYPE(ViewBy)
Q_DECLARE_METATYPE(QList<QuickFilterTick>)

namespace {

// Adds RETURNING ID so that running the INSERT yields the new row's ID in the first column. The
// sql must be a single INSERT with no RETURNING of its own.
int insertReturningId(FbTransaction &tr, const QString &sql, const QVariantList &params)
{
    FbStatement st(tr, sql + QStringLiteral(" RETURNING ID"));
    st.bindAll(params);
    st.execute();
    return st.value(0).toInt();
}

// "name=count" per row, in list order: one string shows a wrong count, a
// missing or extra row and a wrong order alike.
QStringList shown(const QVector<ViewByRow> &rows)
{
    QStringList out;
    for (const ViewByRow &r : rows)
        out.append(r.name + QLatin1Char('=') + QString::number(r.recCount));
    return out;
}

// Country and keyword names are read from the database, so their order is not known in advance.
// They are sorted without case, which is the order the expected lists assume.
QStringList sortedNoCase(QStringList list)
{
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return list;
}

} // namespace

// The statements behind the status tree and the "View by" list on a small
// real collection, and the lists driving the Collection page.
class TestQuickFilters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void viewByRows_data();
    void viewByRows();
    void viewByCountsFollowStatusTree_data();
    void viewByCountsFollowStatusTree();
    void listsInHalvesAreTheSame();
    void everyRowCountMatchesItsFilter_data();
    void everyRowCountMatchesItsFilter();
    void statusTree();
    void tickingAValueFiltersThePage();

private:
    TestFolder m_folder;
    QString m_file;
    // One attachment stays open for all the tests that read through their own read-only
    // transactions.
    std::unique_ptr<FbAttachment> m_db;
    // Names of the first two countries and the first two keywords, by ID.
    QString countryA, countryB, keyword1, keyword2;
    // IDs of the statuses with SYS_INDEX 1, 2 and 3.
    int have = 0, wish = 0, trade = 0;
    QString haveName;
};

void TestQuickFilters::initTestCase()
{
    // Points the user folder into the test folder before the settings are loaded, so the settings
    // and the database come from there.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_file = m_folder.dataPath(QStringLiteral("quick filters.fdb"));
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));

    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_file);
    // All inserts share one transaction, committed at the end, so the other tests see all the data
    // or none of it.
    FbTransaction tr(*m_db);
    // The first two rows of a lookup table: their IDs and names.
    const auto firstTwo = [&](const QString &table, QVector<int> &ids, QString &first, QString &second) {
        FbStatement st(tr, QStringLiteral("SELECT FIRST 2 ID, \"NAME\" FROM ") + table + QStringLiteral(" ORDER BY ID"));
        st.open();
        QStringList names;
        while (st.fetch()) {
            ids.append(st.value(0).toInt());
            names.append(st.value(1).toString());
        }
        QCOMPARE(names.size(), 2);
        first = names[0];
        second = names[1];
    };
    QVector<int> countries, keywords;
    firstTwo(QStringLiteral("BAN_COUNTRY"), countries, countryA, countryB);
    firstTwo(QStringLiteral("BAN_KEYWORDS"), keywords, keyword1, keyword2);
    QVERIFY(countries.size() == 2 && keywords.size() == 2);
    const auto sys = [&](int index) { return tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = ?"), {index}).toInt(); };
    have = sys(1);
    wish = sys(2);
    trade = sys(3);
    haveName = tr.scalar(QStringLiteral("SELECT \"NAME\" FROM BAN_STATUS WHERE ID = ?"), {have}).toString();
    const int anne = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES (?)"), {QStringLiteral("Anne")});
    const int bo = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES (?)"), {QStringLiteral("Bo")});

    // The records are: One (country A, series "undefined", 1990, 1/2, Pound), Two (country B, 5,
    // Franc), Three (no country, series xyz, 12345, 10, no currency) and Four (country A, empty
    // series, 1995, Pound).
    const QString record = QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, SERIES, ISSUED_YEAR, DENOMINATION, DENOMINATION_SORT, "
                                          "CURRENCY) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QVariant null;
    // A series really called "undefined" is a value like any other.
    const int r1 = insertReturningId(tr, record, {QStringLiteral("One"), countries[0], QStringLiteral("undefined"), 1990, QStringLiteral("1/2"),
                                                  0.5, QStringLiteral("Pound")});
    const int r2 = insertReturningId(tr, record, {QStringLiteral("Two"), countries[1], null, null, QStringLiteral("5"), 5.0, QStringLiteral("Franc")});
    const int r3 = insertReturningId(tr, record, {QStringLiteral("Three"), null, QStringLiteral("xyz"), 12345, QStringLiteral("10"), 10.0, null});
    // An empty series is no series: it belongs to the undefined row.
    const int r4 = insertReturningId(tr, record, {QStringLiteral("Four"), countries[0], QString(QLatin1String("")), 1995, null, null,
                                                  QStringLiteral("Pound")});
    // COU_NAME is copied from the country table after the inserts. Three has no country, so its
    // name stays NULL.
    tr.execute(QStringLiteral("UPDATE BAN_COLLECTION C SET COU_NAME = (SELECT \"NAME\" FROM BAN_COUNTRY WHERE ID = C.COU_ID)"));

    const QString key = QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)");
    tr.execute(key, {r1, keywords[0]});
    tr.execute(key, {r1, keywords[0]}); // linked twice: still one record
    tr.execute(key, {r1, keywords[1]});
    tr.execute(key, {r2, keywords[0]});
    // So keyword 1 counts One and Two, and keyword 2 counts One and Four: two records each.
    tr.execute(key, {r4, keywords[1]});
    const QString sta = QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)");
    tr.execute(sta, {r1, have});
    tr.execute(sta, {r1, trade});
    tr.execute(sta, {r3, wish});
    // Two has no status, Three is only "wish", and One and Four are "have".
    tr.execute(sta, {r4, have});
    const QString qty = QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, LOCATION_ALBUM) VALUES (?, ?, ?)");
    tr.execute(qty, {r1, QStringLiteral("UNC"), QStringLiteral("Album A")});
    tr.execute(qty, {r1, QStringLiteral("UNC"), QStringLiteral("Album B")});
    tr.execute(qty, {r2, QStringLiteral("F"), QStringLiteral("Album A")});
    tr.execute(qty, {r2, null, null});
    // One is UNC in two albums, which is still one UNC record. Two has a row with neither
    // condition nor album. Three has an empty condition.
    tr.execute(qty, {r3, QString(QLatin1String("")), null});
    const QString purchase = QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID) VALUES (?, ?)");
    tr.execute(purchase, {r1, anne});
    // The same purchase twice: Anne still counts one record.
    tr.execute(purchase, {r1, anne});
    const QString sale = QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, PEO_ID) VALUES (?, ?)");
    tr.execute(sale, {r1, anne});
    tr.execute(sale, {r3, bo});
    tr.commit();
}

// Country A holds One and Four, and Three, with no country, is in no row. Years and denominations
// are in numeric order, not text order, where "12345" and "10" would sort early. An empty or NULL
// value gets no row of its own.
void TestQuickFilters::viewByRows_data()
{
    QTest::addColumn<ViewBy>("view");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("country") << ViewBy::Country
                             << sortedNoCase({countryA + QStringLiteral("=2"), countryB + QStringLiteral("=1")});
    QTest::newRow("series called undefined is a value")
        << ViewBy::Series << QStringList{QStringLiteral("undefined=1"), QStringLiteral("xyz=1")};
    QTest::newRow("years in number order")
        << ViewBy::IssuedYear << QStringList{QStringLiteral("1990=1"), QStringLiteral("1995=1"), QStringLiteral("12345=1")};
    QTest::newRow("no first years") << ViewBy::FirstIssuedYear << QStringList();
    QTest::newRow("keywords by record")
        << ViewBy::Keywords << sortedNoCase({keyword1 + QStringLiteral("=2"), keyword2 + QStringLiteral("=2")});
    QTest::newRow("denominations by value")
        << ViewBy::Denomination << QStringList{QStringLiteral("1/2=1"), QStringLiteral("5=1"), QStringLiteral("10=1")};
    QTest::newRow("currency") << ViewBy::Currency << QStringList{QStringLiteral("Franc=1"), QStringLiteral("Pound=2")};
    QTest::newRow("empty shape column") << ViewBy::Shape << QStringList();
    QTest::newRow("condition once per record") << ViewBy::Condition << QStringList{QStringLiteral("F=1"), QStringLiteral("UNC=1")};
    QTest::newRow("album") << ViewBy::Album << QStringList{QStringLiteral("Album A=2"), QStringLiteral("Album B=1")};
    QTest::newRow("purchased from once per record") << ViewBy::PurchasedFrom << QStringList{QStringLiteral("Anne=1")};
    QTest::newRow("sold to") << ViewBy::SoldTo << QStringList{QStringLiteral("Anne=1"), QStringLiteral("Bo=1")};
    QTest::newRow("people of both sides once") << ViewBy::People << QStringList{QStringLiteral("Anne=1"), QStringLiteral("Bo=1")};
}

void TestQuickFilters::viewByRows()
{
    QFETCH(ViewBy, view);
    QFETCH(QStringList, rows);
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    // An empty tick list means no status narrowing.
    QCOMPARE(shown(ReadViewByRows(tr, view, {})), rows);
}

// Currency counts under each status tick: "have" is One and Four (both Pound), "trade" is One, no
// status is Two (Franc), and "wish" is Three, which has no currency.
void TestQuickFilters::viewByCountsFollowStatusTree_data()
{
    QTest::addColumn<QList<QuickFilterTick>>("status");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("all") << QList<QuickFilterTick>{QuickFilterTick::all()}
                         << QStringList{QStringLiteral("Franc=1"), QStringLiteral("Pound=2")};
    QTest::newRow("have") << QList<QuickFilterTick>{QuickFilterTick::value(QString::number(have))} << QStringList{QStringLiteral("Pound=2")};
    QTest::newRow("trade") << QList<QuickFilterTick>{QuickFilterTick::value(QString::number(trade))} << QStringList{QStringLiteral("Pound=1")};
    QTest::newRow("no status") << QList<QuickFilterTick>{QuickFilterTick::undefined()} << QStringList{QStringLiteral("Franc=1")};
    QTest::newRow("wish has no currency") << QList<QuickFilterTick>{QuickFilterTick::value(QString::number(wish))} << QStringList();
}

void TestQuickFilters::viewByCountsFollowStatusTree()
{
    QFETCH(QList<QuickFilterTick>, status);
    QFETCH(QStringList, rows);
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    QCOMPARE(shown(ReadViewByRows(tr, ViewBy::Currency, status)), rows);
}

void TestQuickFilters::listsInHalvesAreTheSame()
{
    // Counted in two halves that share values (the split falls between the
    // records of country A, of keyword 1 and of Anne), with and without a
    // status tick, every view gives the rows of the single statement.
    const QList<QList<QuickFilterTick>> statusTicks{
        {},
        {QuickFilterTick::value(QString::number(have))},
        {QuickFilterTick::undefined()},
        {QuickFilterTick::value(QString::number(wish))},
    };
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    for (int view = 0; view < ViewByCount; ++view) {
        for (const QList<QuickFilterTick> &status : statusTicks) {
            const QVector<ViewByRow> single = ReadViewByRows(tr, ViewBy(view), status);
            // The fourth argument makes the lists be read in two halves over the file, and the
            // result must equal the single-statement result for every view and status set.
            const QVector<ViewByRow> halves = ReadViewByRows(tr, ViewBy(view), status, AttachmentsTo(m_file));
            QVERIFY2(halves == single, qPrintable(ViewByCaptions().at(view)));
        }
    }
    // Makes sure the split reading returned rows at all, so the comparisons above were not between
    // empty lists.
    QVERIFY(!ReadViewByRows(tr, ViewBy::Country, {}, AttachmentsTo(m_file)).isEmpty());
}

void TestQuickFilters::everyRowCountMatchesItsFilter_data()
{
    QTest::addColumn<ViewBy>("view");
    for (int v = 0; v < ViewByCount; ++v)
        QTest::newRow(qPrintable(ViewByCaptions().at(v))) << ViewBy(v);
}

// The number beside a value is the number of records its tick shows, and in
// one-value views the undefined row takes the rest.
void TestQuickFilters::everyRowCountMatchesItsFilter()
{
    // Filters by each listed value alone and counts the matching records, which must equal the
    // number shown beside the value.
    QFETCH(ViewBy, view);
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    const QVector<ViewByRow> rows = ReadViewByRows(tr, view, {});
    qint64 sum = 0;
    for (const ViewByRow &r : rows) {
        CollectionFilterState state;
        state.viewBy = view;
        state.viewByTicks = {QuickFilterTick::value(r.id, r.recCount)};
        QCOMPARE(CountMatchingRecords(tr, BuildMainFilter(state)), r.recCount);
        sum += r.recCount;
    }
    CollectionFilterState undefined;
    undefined.viewBy = view;
    undefined.viewByTicks = {QuickFilterTick::undefined()};
    const qint64 undefinedCount = CountMatchingRecords(tr, BuildMainFilter(undefined));
    CollectionFilterState oneValue;
    oneValue.viewBy = view;
    oneValue.viewByTicks = {QuickFilterTick::value(QStringLiteral("x"))};
    // The tick value "x" only probes whether this view sums its counts. When it does, the value
    // rows and the undefined row together cover all four records exactly once.
    if (SummedViewByCount(oneValue)) // one value per record at most
        QCOMPARE(sum + undefinedCount, 4);
    else
        QVERIFY(undefinedCount <= 4);
}

void TestQuickFilters::statusTree()
{
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    const StatusTreeRows tree = ReadStatusTreeRows(tr);
    QHash<int, qint64> counts;
    QSet<int> groupIds;
    for (const StatusTreeGroup &g : tree.groups)
        groupIds.insert(g.id);
    for (const StatusTreeRow &s : tree.statuses) {
        counts.insert(s.id, s.recCount);
        QVERIFY2(groupIds.contains(s.groupId), qPrintable(s.name)); // every status under a listed group
    }
    // Statuses in use only, counted over the whole collection.
    const QHash<int, qint64> expected{{have, 2}, {trade, 1}, {wish, 1}};
    QCOMPARE(counts, expected);
}

// Drives the real Collection page: the first load, switching to the Currency view, ticking values,
// "undefined" and "all", and a status tick that narrows the view's counts.
void TestQuickFilters::tickingAValueFiltersThePage()
{
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    QVERIFY(dm.SetConnection(m_file));
    TfrmKalvorCollection page(dm);
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    // Takes the signal count first, so only a new loadFinished counts. It waits up to 20 seconds
    // and requires the first argument of the signal to be true.
    const auto waitForLoad = [&] {
        const int before = int(loads.count());
        return QTest::qWaitFor([&] { return loads.count() > before; }, 20000) && loads.last().first().toBool();
    };
    const auto names = [&] {
        QStringList out;
        for (int r = 0; r < page.mainDataSet().rowCount(); ++r)
            out.append(page.mainDataSet().value(r, QStringLiteral("NAME")).toString());
        out.sort();
        return out;
    };
    page.FormActivate(true);
    QVERIFY(waitForLoad());
    QCOMPARE(page.recordCount(), 4);

    TfrmKalvorCollectionFilters *filters = page.quickFilters();
    QVERIFY(filters);
    // The first child of the first group in the status tree is the "all" tick, ticked after the
    // first load.
    QCOMPARE(filters->statusTree()->topLevelItem(0)->child(0)->checkState(0), Qt::Checked); // "all"
    // The Country view's values are the countries of the collection; the
    // statistics row keeps their number.
    QCOMPARE(filters->viewBy(), ViewBy::Country);
    QVERIFY(filters->viewByList()->count() > 2);
    {
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        // The Country list holds (all) and (undefined) ahead of its values, so its count less two
        // must equal the statistics row's country count.
        QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNTRY_COUNT FROM BAN_STATISTICS WHERE ID = 1")).toInt(),
                 filters->viewByList()->count() - 2);
    }
    // The combo box index follows the ViewBy values, so this index selects the Currency view.
    filters->viewByBox()->setCurrentIndex(int(ViewBy::Currency));
    QListWidget *list = filters->viewByList();
    QTRY_VERIFY(!filters->isRefillingViewBy()); // the list is read on a worker
    QCOMPARE(list->count(), 4);                 // (all), (undefined), Franc, Pound
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);

    // Unticking "all" by hand is refused.
    list->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);

    QListWidgetItem *pound = list->item(3);
    // The count follows the name after two blanks.
    QCOMPARE(pound->text(), QStringLiteral("Pound  (2)"));
    // Ticking a value unticks "all" and starts a new load with the currency filter.
    pound->setCheckState(Qt::Checked);
    QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
    QVERIFY(waitForLoad());
    QCOMPARE(page.recordCount(), 2);
    QCOMPARE(names(), (QStringList{QStringLiteral("Four"), QStringLiteral("One")}));
    QCOMPARE(filters->QuickFilterCaption(), QStringLiteral("Currency: Pound"));

    // The undefined row adds the record without a currency.
    list->item(1)->setCheckState(Qt::Checked);
    QVERIFY(waitForLoad());
    QCOMPARE(names(), (QStringList{QStringLiteral("Four"), QStringLiteral("One"), QStringLiteral("Three")}));

    // Ticking "all" unticks the rest and shows everything again.
    list->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(list->item(3)->checkState(), Qt::Unchecked);
    QVERIFY(waitForLoad());
    QCOMPARE(page.recordCount(), 4);

    // A status tick filters the page and narrows the counts of the view.
    QTreeWidgetItem *haveItem = nullptr;
    for (int g = 0; g < filters->statusTree()->topLevelItemCount(); ++g)
        for (int c = 0; c < filters->statusTree()->topLevelItem(g)->childCount(); ++c)
            if (filters->statusTree()->topLevelItem(g)->child(c)->text(0) == haveName + QStringLiteral("  (2)"))
                haveItem = filters->statusTree()->topLevelItem(g)->child(c);
    QVERIFY(haveItem);
    // Ticking "have" unticks the tree's "all" and limits the page to One and Four.
    haveItem->setCheckState(0, Qt::Checked);
    QCOMPARE(filters->statusTree()->topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);
    QVERIFY(waitForLoad());
    QCOMPARE(names(), (QStringList{QStringLiteral("Four"), QStringLiteral("One")}));
    // Nothing of the view filtered, so the list came first and the view's
    // counts follow it.
    QTRY_COMPARE(list->count(), 3); // (all), (undefined), Pound
    QCOMPARE(list->item(2)->text(), QStringLiteral("Pound  (2)"));
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
}

QTEST_MAIN(TestQuickFilters)
#include "tst_quickfilters.moc"
