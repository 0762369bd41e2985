/*
 * Checks that the collection search index, read from a freshly created Firebird database, narrows
 * the records a search could match without dropping any that the file's own SQL search condition
 * finds. initTestCase creates the database, inserts spellings that differ in case, accent form and
 * letter length, and reads the index into m_index. Each data-driven case compares the SQL matches
 * with the index's candidates, then with the candidates' own filter test and the windowed list
 * load. The remaining cases check that a committed write makes an index stale and that the
 * background indexer hands out only current indexes. writesMakeTheIndexStale undoes its rename and
 * rereads m_index, because the indexer case compares record counts against it.
 */
#include "TestFolder.h"

#include "collection/CollectionFilter.h"
#include "collection/CollectionQuery.h"
#include "collection/CollectionSearchIndex.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QtTest>

#include <algorithm>

// The search index may name records the file does not match, never fewer:
// the cases below hold the spellings where upper case, accents written one
// way or another, and letters that change length differ between the two.
class TestSearchIndex : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void neverMissesWhatTheFileMatches_data();
    void neverMissesWhatTheFileMatches();
    void leavesUnfoldableTextToTheFile_data();
    void leavesUnfoldableTextToTheFile();
    void writesMakeTheIndexStale();
    void indexerFollowsTheFile();

private:
    // The reference result: runs the SQL search condition in a read-only transaction and returns
    // the IDs in ascending order, so sorted results from other paths can be compared with it
    // directly.
    QVector<int> fileMatches(const QString &text, int field);
    // Takes the first column of each loaded row, keeping the window's own row order.
    QVector<int> ids(const CollectionWindow &window);
    // Each call of the returned factory opens a new attachment to m_file. This lets the code under
    // test work on a second connection.
    AttachmentFactory second();

    TestFolder m_folder;
    QString m_file;
    std::unique_ptr<FbAttachment> m_db;
    std::shared_ptr<const CollectionSearchIndex> m_index;
};

void TestSearchIndex::initTestCase()
{
    // Points the user folder into the test folder before Settings().load(), so settings are read
    // from and kept there.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_file = m_folder.dataPath(QStringLiteral("search.fdb"));
    // If creation fails, the failure message carries ui.lastMessage.
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));
    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_file);

    // A null QVariant binds SQL NULL to every column a record leaves empty.
    const QVariant null;
    // NAME, COU_NAME, CURRENCY, CATALOG_NUMBER (searched anywhere), CUSTOM2.
    const QList<QVariantList> records{
        {QString::fromUtf8("Straße"), null, null, null, null},
        {QStringLiteral("STRASSE"), null, null, null, null},
        {QString::fromUtf8("ıstanbul"), null, null, null, null},
        {QString::fromUtf8("İzmir"), null, null, null, null},
        {QString::fromUtf8("ﬁnance"), null, null, null, null},
        {QString::fromUtf8("écu"), null, null, null, null},                      // one accented letter
        {QString::fromUtf8("e\u0301cu"), null, null, null, null},               // a letter and an accent
        {QString::fromUtf8("a\u00ADb"), null, null, null, null},                // soft hyphen
        {QString::fromUtf8("ΣΊΣΥΦΟΣ"), null, null, null, null},
        {QString::fromUtf8("σίσυφος"), null, null, null, null},
        {QString::fromUtf8("ǆungla"), null, null, null, null},
        {QString::fromUtf8("ſtar"), null, null, null, null},                    // long s
        {QString::fromUtf8("\u2126mega"), null, null, null, null},              // ohm sign
        {QString::fromUtf8("ᾳlpha"), null, null, null, null},                   // iota subscript
        {QString::fromUtf8("😀 Smile"), null, null, null, null},
        {QString::fromUtf8("한국은행"), null, null, null, null},
        {QStringLiteral("O'Brien"), QString::fromUtf8("Ägypten"), QStringLiteral("Pound"), null, null},
        {null, null, QString::fromUtf8("Złoty"), QStringLiteral("P-12a"), QStringLiteral("box 7")},
        {QStringLiteral("plain"), QStringLiteral("Egypt"), QStringLiteral("pound"), QStringLiteral("X12A"), null},
        {QStringLiteral("50% off_sale"), null, QStringLiteral("back\\slash"), QStringLiteral("p%d_1"), QStringLiteral("'; DROP TABLE BAN_COLLECTION; --")},
    };
    // All twenty inserts share one transaction. It is committed before Read, so the index sees
    // every row.
    FbTransaction tr(*m_db);
    FbStatement st(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_NAME, CURRENCY, CATALOG_NUMBER, CUSTOM2) VALUES (?, ?, ?, ?, ?)"));
    for (const QVariantList &r : records) {
        st.bindAll(r);
        st.execute();
    }
    tr.commit();
    m_index = CollectionSearchIndex::Read(*m_db);
    QVERIFY(m_index);
    // The index must hold one entry per inserted record, 20 in all.
    QCOMPARE(m_index->recordCount(), int(records.size()));
}

QVector<int> TestSearchIndex::fileMatches(const QString &text, int field)
{
    // The search text reaches the query only through where.params, which are bound after the
    // statement is prepared.
    const SqlClause where = SearchCondition(text, field);
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT COL.ID FROM BAN_COLLECTION COL WHERE ") + where.text + QStringLiteral(" ORDER BY COL.ID"));
    st.bindAll(where.params);
    st.open();
    QVector<int> out;
    while (st.fetch())
        out.append(st.value(0).toInt());
    return out;
}

QVector<int> TestSearchIndex::ids(const CollectionWindow &window)
{
    QVector<int> out;
    for (const auto &row : window.rows.rows)
        out.append(row[0].toInt());
    return out;
}

AttachmentFactory TestSearchIndex::second()
{
    return [this] {
        auto db = std::make_unique<FbAttachment>();
        db->attach(m_file);
        return db;
    };
}

void TestSearchIndex::neverMissesWhatTheFileMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("field");
    // Each row is tagged "<text> in <field>" so the tags stay distinct. The field defaults to 0.
    const auto row = [](const char *text, int field = 0) {
        QTest::newRow(qPrintable(QStringLiteral("%1 in %2").arg(QString::fromUtf8(text)).arg(field))) << QString::fromUtf8(text) << field;
    };
    // These texts differ from the stored spellings by case, ß against ss, dotted and dotless i, a
    // ligature, composed against decomposed accents, a soft hyphen, final sigma, a digraph, long
    // s, the ohm sign and iota subscript. The list also has SQL LIKE wildcards, a backslash and a
    // quote.
    for (const char *text : {"strasse", "STRAß", "straẞ", "istanbul", "İZ", "izmir", "fin", "ﬁ", "ÉCU", "e\u0301cu", "ecu", "ab",
                             "σίσυφος", "ΣΊΣΥΦΟΣ", "ǅ", "star", "ωmega", "\u2126", "ΑΙ", "ᾳ", "😀", "한국", "o'b", "äg", "12a", "zł",
                             "000001", "pound", "%", "_", "\\", "50%", "f_s", "'; drop", "p%d"})
        row(text);
    // The same check with a nonzero field, passed unchanged to both SearchCondition and
    // Candidates.
    row("12a", 7);
    row("strasse", 1);
    row("pou", 5);
    row("box", 10);
    row("0000001", 12);
}

void TestSearchIndex::neverMissesWhatTheFileMatches()
{
    QFETCH(QString, text);
    QFETCH(int, field);
    const QVector<int> matched = fileMatches(text, field);
    // An empty optional would mean the index declines the text. Every text listed here must get a
    // candidate list.
    const std::optional<QVector<int>> candidates = m_index->Candidates(text, field);
    QVERIFY(candidates);
    // The index may over-report, but every ID the file matches must be among the candidates.
    for (int id : matched)
        QVERIFY2(candidates->contains(id), qPrintable(QStringLiteral("record %1 matched by the file is not a candidate").arg(id)));
    // Strictly fewer than all 20 records, so each listed text must exclude at least one record.
    QVERIFY(candidates->size() < m_index->recordCount()); // it narrows

    // Through the list's load and the candidates' own test, with and without
    // a second attachment: exactly the file's records.
    CollectionFilterState state;
    state.searchText = text;
    state.searchField = field;
    {
        FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
        // The filter is tested only among the candidates. Once sorted, the result must equal the
        // file's matches exactly, not merely contain them.
        QVector<int> tested = MatchingIdsAmong(tr, BuildMainFilter(state), *candidates, second(), 1);
        std::sort(tested.begin(), tested.end());
        QCOMPARE(tested, matched);
    }
    CollectionLoadRequest request;
    request.filter.searchText = text;
    request.filter.searchField = field;
    request.sortFields = {QStringLiteral("NAME")};
    // The same request is loaded without and then with the index. The sort by NAME fixes the row
    // order, so both loads must list the same IDs in the same order.
    const CollectionWindow plain = ReadCollectionWindow(*m_db, request, second());
    request.searchIndex = m_index;
    const CollectionWindow indexed = ReadCollectionWindow(*m_db, request, second());
    // With the index, the reported total must still equal the file's match count.
    QCOMPARE(indexed.recCount, qint64(matched.size()));
    QCOMPARE(ids(indexed), ids(plain));
}

void TestSearchIndex::leavesUnfoldableTextToTheFile_data()
{
    QTest::addColumn<QString>("text");
    // A lone combining accent and a blank string leave nothing for the index to work on.
    QTest::newRow("only an accent") << QString::fromUtf8("\u0301");
    QTest::newRow("blank") << QStringLiteral("  ");
}

void TestSearchIndex::leavesUnfoldableTextToTheFile()
{
    QFETCH(QString, text);
    // The index declines, and SearchCandidates gives no list even though the request carries an
    // index.
    QVERIFY(!m_index->Candidates(text, 0));
    CollectionLoadRequest request;
    request.filter.searchText = text;
    request.searchIndex = m_index;
    QVERIFY(!SearchCandidates(request));
    const CollectionWindow indexed = ReadCollectionWindow(*m_db, request, second());
    // Blank text filters nothing, so every record loads. The accent-only text must load as many
    // rows as the SQL condition finds.
    QCOMPARE(ids(indexed).size(), text.trimmed().isEmpty() ? m_index->recordCount() : fileMatches(text, 0).size());
}

void TestSearchIndex::writesMakeTheIndexStale()
{
    FbAttachment db;
    db.attach(m_file);
    // The index is read on its own attachment, separate from m_db, which makes the writes.
    const std::shared_ptr<const CollectionSearchIndex> index = CollectionSearchIndex::Read(db);
    QVERIFY(index->isCurrent());
    {
        // A read-only transaction that commits must not mark the index stale.
        FbTransaction reading(db, FbTransaction::Mode::ReadOnly);
        reading.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION"));
        reading.commit();
    }
    QVERIFY(index->isCurrent());

    CollectionLoadRequest request;
    request.filter.searchText = QStringLiteral("Renamed");
    request.searchIndex = index;
    // Before the rename no record contains "Renamed", so the indexed load finds 0.
    QCOMPARE(ReadCollectionWindow(db, request, second()).recCount, qint64(0));
    {
        // Written on another attachment, as the page's edits are.
        FbTransaction tr(*m_db);
        // The write is committed on m_db, a different attachment from the one the index was read
        // on.
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET NAME = 'Renamed plain' WHERE NAME = 'plain'"));
        tr.commit();
    }
    QVERIFY(!index->isCurrent());
    // Once stale, the index gives no candidates, and the load falls back to the file, which finds
    // the renamed record.
    QVERIFY(!SearchCandidates(request));
    const CollectionWindow after = ReadCollectionWindow(db, request, second());
    QCOMPARE(after.recCount, qint64(1));
    QCOMPARE(after.rows.rows.size(), 1);
    {
        FbTransaction tr(*m_db);
        // Restores the name and rereads m_index, because indexerFollowsTheFile compares its record
        // count with this one.
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET NAME = 'plain' WHERE NAME = 'Renamed plain'"));
        tr.commit();
    }
    m_index = CollectionSearchIndex::Read(*m_db);
}

void TestSearchIndex::indexerFollowsTheFile()
{
    CollectionSearchIndexer indexer;
    QSignalSpy ready(&indexer, &CollectionSearchIndexer::ready);
    indexer.refresh(m_file, {});
    // hasIndexOf is already true right after refresh, before the read has finished.
    QVERIFY(indexer.hasIndexOf(m_file));
    indexer.waitForIdle();
    // waitForIdle returns only after the read, which emitted ready exactly once.
    QCOMPARE(ready.count(), 1);
    const std::shared_ptr<const CollectionSearchIndex> index = indexer.current(m_file);
    QVERIFY(index);
    QCOMPARE(index->recordCount(), m_index->recordCount());
    QVERIFY(!indexer.current(m_folder.dataPath(QStringLiteral("other.fdb"))));
    // Up to date: asking again reads nothing.
    indexer.refresh(m_file, {});
    QVERIFY(!indexer.isReading());

    // After a write the old index is no longer handed out, and a refresh
    // reads a new one.
    {
        FbTransaction tr(*m_db);
        // A committed write to a column the search never uses is still enough to make the index
        // stale.
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET CUSTOM3 = 'x' WHERE NAME = 'plain'"));
        tr.commit();
    }
    // The stale index stays known (hasIndexOf) but current returns nothing until a refresh reads a
    // new one.
    QVERIFY(!indexer.current(m_file));
    QVERIFY(indexer.hasIndexOf(m_file));
    indexer.refresh(m_file, {});
    QVERIFY(indexer.isReading());
    indexer.waitForIdle();
    QVERIFY(indexer.current(m_file));

    // Another file, or the same path after a restore, starts from nothing;
    // a file that cannot be read leaves no index and no error behind.
    indexer.reset();
    QVERIFY(!indexer.hasIndexOf(m_file));
    indexer.refresh(m_folder.dataPath(QStringLiteral("missing.fdb")), {});
    indexer.waitForIdle();
    QVERIFY(!indexer.current(m_folder.dataPath(QStringLiteral("missing.fdb"))));
    // ready fired once for the first read and once for the reread. The unreadable file adds no
    // further signal.
    QCOMPARE(ready.count(), 2);
}

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
