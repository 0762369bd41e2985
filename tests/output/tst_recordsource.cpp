/*
 * Checks RecordSource against the shared fixture: which ids a request yields and in what order,
 * that blocks stay within BlockSize, that sort entries are checked, that reads come from one
 * snapshot, and that child rows, keywords and pictures are loaded. initTestCase builds the fixture
 * and attaches m_db, which every slot shares.
 */
#include "ExportFixture.h"

#include "TestSql.h"
#include "collection/CollectionFilter.h"
#include "output/RecordSource.h"

#include <QtTest>

// Lets whole requests travel as QTest data columns.
Q_DECLARE_METATYPE(RecordSourceRequest)

// The record source gives the records of the page, of the file or of the
// selection, each once, in the order asked for, across block boundaries,
// from one snapshot of the file.
class TestRecordSource : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordsInOrder_data();
    void recordsInOrder();
    void sortEntriesAreChecked_data();
    void sortEntriesAreChecked();
    void readsOneSnapshot();
    void childRowsKeywordsAndPictures();

private:
    ExportFixture m_fx;
    std::unique_ptr<FbAttachment> m_db;
};

void TestRecordSource::initTestCase()
{
    QVERIFY(m_fx.create(2500));
    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_fx.page.file);
}

void TestRecordSource::recordsInOrder_data()
{
    QTest::addColumn<RecordSourceRequest>("request");
    QTest::addColumn<QVector<int>>("expected");

    const ExportFixture &fx = m_fx;
    const SqlClause byName = BuildMainOrderBy({QStringLiteral("NAME")}, {});
    // Two records with the same year fall back to the fixture's name order.
    const auto yearDescThenName = [](const ExportRecord &a, const ExportRecord &b) {
        // NULL years sort last when descending, as the engine puts them.
        const int ya = a.year.isNull() ? INT_MIN : a.year.toInt();
        const int yb = b.year.isNull() ? INT_MIN : b.year.toInt();
        if (ya != yb)
            return ya > yb;
        return ExportFixture::byName(a, b);
    };

    RecordSourceRequest all;
    all.records = ExportRecords::All;
    all.orderBy = byName;
    all.mainFilter = {QStringLiteral(" WHERE (COL.COU_ID = ?)"), {fx.countryB}}; // ignored for All
    QTest::newRow("all, page sort") << all << fx.idsBy(ExportFixture::byName);

    RecordSourceRequest main = all;
    // MainForm applies the main filter that All ignores, so only country B records are expected.
    main.records = ExportRecords::MainForm;
    const int countryB = fx.countryB;
    QTest::newRow("main form, page sort")
        << main << fx.idsBy(ExportFixture::byName, [countryB](const ExportRecord &r) { return r.country == countryB; });

    RecordSourceRequest custom = all;
    custom.orderBy = CustomOrderBy({QStringLiteral("ISSUED_YEAR DESC "), QStringLiteral("NAME")});
    QTest::newRow("all, custom sort") << custom << fx.idsBy(yearDescThenName);

    RecordSourceRequest selected = all;
    selected.records = ExportRecords::Selected;
    // records[5] appears twice but is read once, and the ids come back in name order, not in the
    // order given.
    selected.selectedIds = {fx.records[2000].id, fx.records[5].id, fx.records[900].id, fx.records[5].id};
    QTest::newRow("selected, page sort") << selected << QVector<int>{fx.records[5].id, fx.records[900].id, fx.records[2000].id};

    RecordSourceRequest many = selected;
    many.selectedIds.clear();
    QVector<int> everyOther;
    // Takes every second record counting down from the end, so the selection is large and given in
    // reverse; the expected ids are the same set in name order.
    for (int i = fx.records.size() - 1; i >= 0; i -= 2)
        many.selectedIds.append(fx.records[i].id);
    const QSet<int> chosen(many.selectedIds.cbegin(), many.selectedIds.cend());
    QTest::newRow("selected beyond a statement's list, page sort")
        << many << fx.idsBy(ExportFixture::byName, [chosen](const ExportRecord &r) { return chosen.contains(r.id); });

    RecordSourceRequest none = selected;
    none.selectedIds.clear();
    // An empty selection yields no records at all, not every record.
    QTest::newRow("selected, nothing selected") << none << QVector<int>();

    RecordSourceRequest preview = custom;
    // limit keeps the first 15 records of the custom order.
    preview.limit = 15;
    QTest::newRow("first 15") << preview << fx.idsBy(yearDescThenName).mid(0, 15);
}

void TestRecordSource::recordsInOrder()
{
    QFETCH(RecordSourceRequest, request);
    QFETCH(QVector<int>, expected);

    RecordSource source(*m_db, request);
    // The full id list is known before any block is read.
    QCOMPARE(source.ids(), expected);
    QVector<int> read;
    QHash<int, QString> names;
    for (const ExportRecord &r : m_fx.records)
        names.insert(r.id, r.name);
    RecordBlock block;
    int blocks = 0;
    while (source.nextBlock(block)) {
        ++blocks;
        QVERIFY(block.rows.rows.size() <= RecordSource::BlockSize);
        const int name = block.fieldIndex(QStringLiteral("NAME"));
        QVERIFY(name >= 0);
        // Every block also carries NAME_YEAR.
        QVERIFY(block.fieldIndex(QStringLiteral("NAME_YEAR")) >= 0);
        for (int r = 0; r < block.rows.rows.size(); ++r) {
            read.append(block.idOf(r));
            QCOMPARE(block.rows.rows[r][name].toString(), names.value(block.idOf(r)));
        }
    }
    QCOMPARE(read, expected);
    // The block count is the id count divided by BlockSize, rounded up: BlockSize + 1 ids take two
    // blocks, and no ids take none, so nextBlock is false at once.
    QCOMPARE(blocks, int((expected.size() + RecordSource::BlockSize - 1) / RecordSource::BlockSize));
}

void TestRecordSource::sortEntriesAreChecked_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("orderBy");
    // Entries are trimmed and upper-cased, prefixed with "COL." and joined by commas; "DESC "
    // keeps its trailing space.
    QTest::newRow("desc and plain") << QStringList{QStringLiteral("issued_year DESC "), QStringLiteral(" NAME")}
                                    << QStringLiteral(" ORDER BY COL.ISSUED_YEAR DESC ,COL.NAME");
    // Keywords, picture columns and entries that are not plain names are left out, keeping only
    // COU_ID.
    QTest::newRow("keywords, pictures and injections dropped")
        << QStringList{QStringLiteral("KEYWORDS"), QStringLiteral("IMAGE_FRONT_SMALL"), QStringLiteral("NAME; DROP TABLE X"),
                       QStringLiteral("COU_ID")}
        << QStringLiteral(" ORDER BY COL.COU_ID");
    // No entries give empty text with no " ORDER BY".
    QTest::newRow("empty") << QStringList() << QString();
}

void TestRecordSource::sortEntriesAreChecked()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, orderBy);
    QCOMPARE(CustomOrderBy(entries).text, orderBy);
}

void TestRecordSource::readsOneSnapshot()
{
    RecordSourceRequest request;
    request.records = ExportRecords::All;
    request.orderBy = BuildMainOrderBy({QStringLiteral("NAME")}, {});
    RecordSource source(*m_db, request);
    // The ids are taken before another attachment commits its changes.
    const QVector<int> ids = source.ids();
    // Another attachment changes the file while the export reads.
    FbAttachment other;
    other.attach(m_fx.page.file);
    const int last = ids.last();
    {
        FbTransaction tr(other);
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET NAME = 'changed' WHERE ID = ?"), {last});
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('added')"));
        tr.commit();
    }
    QVector<int> read;
    QString lastName;
    RecordBlock block;
    while (source.nextBlock(block)) {
        for (int r = 0; r < block.rows.rows.size(); ++r) {
            read.append(block.idOf(r));
            lastName = block.rows.rows[r][block.fieldIndex(QStringLiteral("NAME"))].toString();
        }
    }
    // The added record does not appear, and the renamed record still reads with its old name.
    QCOMPARE(read, ids);
    QCOMPARE(lastName, QStringLiteral("Zz big"));
    // Restores the name and removes the added row, because the fixture stays in use for the rest
    // of the run.
    ExecSql(other, QStringLiteral("UPDATE BAN_COLLECTION SET NAME = 'Zz big' WHERE ID = ?"), {last});
    ExecSql(other, QStringLiteral("DELETE FROM BAN_COLLECTION WHERE NAME = 'added'"));
}

void TestRecordSource::childRowsKeywordsAndPictures()
{
    RecordSourceRequest request;
    request.records = ExportRecords::Selected;
    request.selectedIds = {m_fx.awkward, m_fx.markup, m_fx.pictured};
    request.orderBy = BuildMainOrderBy({QStringLiteral("NAME")}, {});
    // Asks for keywords and for all three kinds of child rows in the same blocks.
    request.keywords = request.quantities = request.purchases = request.sales = true;
    RecordSource source(*m_db, request);
    RecordBlock block;
    QVERIFY(source.nextBlock(block));
    QCOMPARE(block.rows.rows.size(), 3);
    QCOMPARE(block.keywords.value(m_fx.awkward), (QStringList{m_fx.keywordA, m_fx.keywordB}));
    QCOMPARE(block.keywords.value(m_fx.markup), QStringList{m_fx.keywordA});
    // A record with no keywords has no entry in the map.
    QVERIFY(!block.keywords.contains(m_fx.pictured));
    QCOMPARE(block.quantities.byRecord.value(m_fx.awkward).size(), 2);
    // The purchase without a person is kept, with an empty name.
    const QVector<QVector<QVariant>> purchases = block.purchases.byRecord.value(m_fx.awkward);
    QCOMPARE(purchases.size(), 2);
    const int peo = block.purchases.fieldIndex(QStringLiteral("PEO_NAME"));
    QCOMPARE(purchases[0][peo].toString(), QStringLiteral("Anne O'Neil"));
    QVERIFY(purchases[1][peo].isNull());
    QCOMPARE(block.sales.byRecord.value(m_fx.markup).size(), 1);
    // Three records fit in one block, so the next call reports the end.
    QVERIFY(!source.nextBlock(block));

    const RecordPictures front = source.pictures(m_fx.pictured, PictureSize::Small);
    // A missing picture is an empty optional, as for pictured's back.
    QCOMPARE(front.front.value_or(QByteArray()), ExportFixture::frontBytes(m_fx.pictured));
    QVERIFY(!front.back);
    const RecordPictures large = source.pictures(m_fx.bigId, PictureSize::Large);
    // The fixture's large front for bigId is "LARGE" followed by its small front bytes.
    QCOMPARE(large.front.value_or(QByteArray()), QByteArray(QByteArray("LARGE") + ExportFixture::frontBytes(m_fx.bigId)));
    QVERIFY(!large.back);
    // Auto indexes are padded to seven digits; a longer id stays as it is.
    QCOMPARE(ExportAutoIndex(12), QStringLiteral("0000012"));
    QCOMPARE(ExportAutoIndex(m_fx.bigId), QStringLiteral("12345678"));
}

QTEST_GUILESS_MAIN(TestRecordSource)
#include "tst_recordsource.moc"
