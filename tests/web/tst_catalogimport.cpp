/*
 * Tests CatalogImporter, which writes ticked result rows from TDMKalvorTemp into a PageFile's
 * BAN_COLLECTION and BAN_COL_KEY_LINK tables. Each test opens a new file seeded with country
 * 990001 and keywords 880001 and 880002. results() builds rows from items 9001 onward through
 * CatalogItemRow and loads them as one packet. import() runs prepareStep to completion and then
 * write. The checks cover which columns ImportFieldFlags let through, derived columns, notes on
 * bad values, that a refused or cancelled import leaves the file as it was, and when default
 * values apply.
 */
#include "PageFile.h"

#include "editing/DefaultValues.h"
#include "platform/firebird/FbStatement.h"
#include "web/CatalogImport.h"
#include "web/CatalogResults.h"
#include "web/DataModuleKalvorTemp.h"

#include <QtTest>

namespace {

// The length is 3000 plus the seed, and each byte is (i*31 + seed*7) & 0xff, so each seed gives a
// distinct length and content. Seed 9001, for example, gives 12001 bytes. Exact comparison then
// shows the import stored the bytes unchanged.
QByteArray pictureBytes(int seed)
{
    // Any bytes: the import keeps them as they are.
    QByteArray bytes(3000 + seed, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 31 + seed * 7) & 0xff);
    return bytes;
}

// The country 990001 matches the row seeded in init. The paper money number uses number % 1000, so
// item 9001 gives "P-1a" and the key 1, while the catalogue codes keep the full "P-9001a". The
// back is flagged missing and has no pictures.
CatalogItem item(int number)
{
    CatalogItem i;
    i.uniqueNumber = QString::number(number);
    i.name = QStringLiteral("the note %1").arg(number);
    i.countryNumber = QStringLiteral("990001");
    i.series = QStringLiteral("series one");
    i.catalogCodes = QStringLiteral("P-%1a").arg(number);
    i.worldPaperMoneyNumber = QStringLiteral("P-%1a").arg(number % 1000);
    i.firstIssuedYear = QStringLiteral("1995");
    i.firstIssuedDate = QStringLiteral("1995-03-01");
    i.lastIssuedYear = QStringLiteral("1996");
    i.mintage = QStringLiteral("250000");
    i.currency = QStringLiteral("-Dollar");
    i.denomination = QStringLiteral("1,000");
    i.size = QStringLiteral("140 x 70 mm");
    i.frontMissingFlag = QStringLiteral("0");
    i.frontSmall = pictureBytes(number);
    i.frontLarge = pictureBytes(number + 1);
    i.backMissingFlag = QStringLiteral("1");
    return i;
}

// Opens a read-only transaction per query, so each count sees what earlier transactions committed.
QVariant scalar(FbAttachment &db, const QString &sql, const QVariantList &params = {})
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    return tr.scalar(sql, params);
}

} // namespace

class TestCatalogImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyFlagOffKeepsNumberCodesAndPictures();
    void everyFlagOnWritesDerivedColumnsAndLinks();
    void badValuesAreCheckedAndListed();
    void refusedRowLeavesFileUnchanged();
    void defaultsOnlyWhenAllowed_data();
    void defaultsOnlyWhenAllowed();

private:
    // Fills the result set with items 9001.. and returns their rows.
    QVector<int> results(int count, const std::function<void(int, CatalogItem &)> &change = {});
    // Replaces any earlier importer and calls prepareStep(7) until it reports done, then writes.
    // Errors go to the caller's list, or to a local list when none is given.
    bool import(const QVector<int> &rows, const ImportFieldFlags &flags, QStringList *errors = nullptr);
    FbAttachment &db() { return m_file->dm.ADConnection1; }
    int collectionCount() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt(); }

    std::unique_ptr<PageFile> m_file;
    std::unique_ptr<TDMKalvorTemp> m_temp;
    DefaultValueNotices m_notices;
    std::unique_ptr<CatalogImporter> m_importer;
};

// Seeds one system country and two system keywords. The number 987654321 used in results() has no
// keyword row.
void TestCatalogImport::init()
{
    m_file = std::make_unique<PageFile>();
    m_temp = std::make_unique<TDMKalvorTemp>();
    QVERIFY(m_file->open(QStringLiteral("import.fdb"), [](FbTransaction &tr) {
        tr.execute(QStringLiteral("INSERT INTO BAN_COUNTRY (\"NAME\", UNIQUE_NUMBER, SYS) VALUES ('Ruritania', 990001, 1)"));
        tr.execute(QStringLiteral("INSERT INTO BAN_KEYWORDS (\"NAME\", UNIQUE_NUMBER, SYS) VALUES ('Ships', 880001, 1)"));
        tr.execute(QStringLiteral("INSERT INTO BAN_KEYWORDS (\"NAME\", UNIQUE_NUMBER, SYS) VALUES ('Birds', 880002, 1)"));
    }));
}

// The importer was given the file's data module and the temp's result set, so it is destroyed
// first. The temp goes next, then the file.
void TestCatalogImport::cleanup()
{
    m_importer.reset();
    m_temp.reset();
    m_file.reset();
}

// Held data is read from the open file, so held numbers and countries come from the database.
// Every row is ticked and given a description and three keyword numbers, of which only 880001 and
// 880002 exist. The temp is cleared and filled with one packet, and the row indices returned are 0
// to count-1.
QVector<int> TestCatalogImport::results(int count, const std::function<void(int, CatalogItem &)> &change)
{
    const CatalogHeldData held = ReadCatalogHeldData(m_file->dm);
    CatalogPacketRows packet;
    for (int i = 0; i < count; ++i) {
        CatalogItem it = item(9001 + i);
        if (change)
            change(i, it);
        QVector<QVariant> row = CatalogItemRow(it, held);
        row[ResultField::CHECKED] = true;
        row[ResultField::KEYWORDS_ID] = QStringLiteral("880001|987654321|880002");
        row[ResultField::DESCRIPTION] = QStringLiteral("From the catalogue");
        packet.rows.append(row);
    }
    m_temp->ClearImportData();
    m_temp->AppendPacket(packet);
    QVector<int> rows;
    for (int i = 0; i < count; ++i)
        rows.append(i);
    return rows;
}

bool TestCatalogImport::import(const QVector<int> &rows, const ImportFieldFlags &flags, QStringList *errors)
{
    m_importer = std::make_unique<CatalogImporter>(m_file->dm, m_temp->cdsImportBanknoteData, rows, flags, m_notices);
    while (!m_importer->prepareStep(7)) {
    }
    QStringList own;
    return m_importer->write(errors ? errors : &own);
}

// With every flag off, the ignored-field text holds 12 comma separators. The unique number,
// catalogue codes, both front pictures and the existence flags are still written. Name, country,
// mintage and denomination stay null, RECORD_ADDED is set, and no keyword link is made.
void TestCatalogImport::everyFlagOffKeepsNumberCodesAndPictures()
{
    const QVector<int> rows = results(2);
    ImportFieldFlags flags;
    for (const ImportFieldInfo &f : ImportFieldList())
        flags.set(f.field, false);
    QCOMPARE(flags.ignoredText().count(QStringLiteral(", ")), 12);
    QVERIFY(import(rows, flags));
    QCOMPARE(collectionCount(), 2);
    FbTransaction tr(db(), FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT UNIQUE_NUMBER, COLNECT_CATALOG_NUMBER, IMAGE_FRONT_SMALL, IMAGE_FRONT_LARGE, "
                                      "COLNECT_IMAGE_FRONT_EXISTS, COLNECT_IMAGE_BACK_EXISTS, \"NAME\", COU_ID, MINTAGE, "
                                      "DENOMINATION, RECORD_ADDED, UNIQUE_GUID FROM BAN_COLLECTION ORDER BY UNIQUE_NUMBER"));
    st.open();
    for (int i = 0; i < 2; ++i) {
        QVERIFY(st.fetch());
        QCOMPARE(st.value(0).toInt(), 9001 + i);
        QCOMPARE(st.value(1).toString(), QStringLiteral("P-%1a").arg(9001 + i));
        QCOMPARE(st.value(2).toByteArray(), pictureBytes(9001 + i));
        QCOMPARE(st.value(3).toByteArray(), pictureBytes(9002 + i));
        QCOMPARE(st.value(4).toInt(), 1);
        QCOMPARE(st.value(5).toInt(), 0);
        for (int c = 6; c <= 9; ++c)
            QVERIFY(st.value(c).isNull());
        QVERIFY(!st.value(10).isNull());
        // 38 characters is the length of a GUID written in braces.
        QCOMPARE(st.value(11).toString().size(), 38);
    }
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK")).toInt(), 0);
}

// All flags are on, and the third item's country 424242 has no row in BAN_COUNTRY. The name gets a
// capital initial, the sort form drops "The", and "1,000" sorts as 1000. The currency loses its
// dash, and "P-1a" gives the key 1.
void TestCatalogImport::everyFlagOnWritesDerivedColumnsAndLinks()
{
    const QVector<int> rows = results(3, [](int i, CatalogItem &it) {
        if (i == 2)
            it.countryNumber = QStringLiteral("424242"); // no system row
    });
    QVERIFY(import(rows, ImportFieldFlags()));
    QCOMPARE(collectionCount(), 3);
    FbTransaction tr(db(), FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT \"NAME\", NAME_SORT, SERIES_SORT, COU_NAME, DENOMINATION_SORT, CURRENCY, "
                                      "WORLD_PAPER_MONEY_NUMBER_K, ISSUED_YEAR, FIRST_ISSUED_YEAR, FIRST_ISSUED_DATE, "
                                      "LAST_ISSUED_YEAR, MINTAGE, DESCRIPTION, ID FROM BAN_COLLECTION ORDER BY UNIQUE_NUMBER"));
    st.open();
    QVERIFY(st.fetch());
    QCOMPARE(st.value(0).toString(), QStringLiteral("The note 9001"));
    QCOMPARE(st.value(1).toString(), QStringLiteral("Note 9001"));
    QCOMPARE(st.value(2).toString(), QStringLiteral("Series one"));
    QCOMPARE(st.value(3).toString(), QStringLiteral("Ruritania"));
    QCOMPARE(st.value(4).toDouble(), 1000.0);
    QCOMPARE(st.value(5).toString(), QStringLiteral("Dollar"));
    QCOMPARE(st.value(6).toInt(), 1);
    QCOMPARE(st.value(7).toInt(), 1995);
    QCOMPARE(st.value(8).toInt(), 1995);
    QCOMPARE(st.value(9).toDate(), QDate(1995, 3, 1));
    QCOMPARE(st.value(10).toInt(), 1996);
    QCOMPARE(st.value(11).toLongLong(), 250000);
    QCOMPARE(st.value(12).toString(), QStringLiteral("From the catalogue"));
    const QVariant firstId = st.value(13);
    // The first row written, ordered by unique number, holds the id the importer reports as its
    // first new one.
    QCOMPARE(m_importer->firstNewId(), firstId);
    QVERIFY(st.fetch());
    QVERIFY(st.fetch());
    QVERIFY(st.value(3).isNull()); // the country without a system row
    // Two known keywords per record; the unknown number is left out.
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK")).toInt(), 6);
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK WHERE COL_ID = ?"), {firstId}).toInt(), 2);
}

// Only the second item gets bad values. The import still succeeds and lists one note with 4
// problems, keyed by that item's unique number. The stored row has a null UNIQUE_NUMBER, its
// denomination is cut from 60 to 50 characters, and its date is left null.
void TestCatalogImport::badValuesAreCheckedAndListed()
{
    const QVector<int> rows = results(3, [](int i, CatalogItem &it) {
        if (i != 1)
            return;
        it.firstIssuedYear = QStringLiteral("19x5");
        it.firstIssuedDate = QStringLiteral("2001-13-45");
        it.denomination = QString(60, QLatin1Char('5'));
        it.uniqueNumber = QStringLiteral("99999999999");
    });
    QStringList errors;
    QVERIFY2(import(rows, ImportFieldFlags(), &errors), qPrintable(errors.join('\n')));
    QCOMPARE(collectionCount(), 3);
    QCOMPARE(m_importer->notes().size(), 1);
    const ImportNote &note = m_importer->notes().first();
    QCOMPARE(note.uniqueNumber, QStringLiteral("99999999999"));
    QCOMPARE(note.problems.size(), 4);
    QCOMPARE(scalar(db(), QStringLiteral("SELECT CHAR_LENGTH(DENOMINATION) FROM BAN_COLLECTION WHERE UNIQUE_NUMBER IS NULL")).toInt(), 50);
    QVERIFY(scalar(db(), QStringLiteral("SELECT FIRST_ISSUED_DATE FROM BAN_COLLECTION WHERE UNIQUE_NUMBER IS NULL")).isNull());
}

void TestCatalogImport::refusedRowLeavesFileUnchanged()
{
    {
        FbTransaction tr(db());
        // Item 9020 is the 20th of 30, so the check constraint refuses a row in the middle of the
        // write.
        tr.execute(QStringLiteral("ALTER TABLE BAN_COLLECTION ADD CONSTRAINT CHK_TEST_REFUSE CHECK (UNIQUE_NUMBER IS NULL OR UNIQUE_NUMBER <> 9020)"));
        tr.commit();
    }
    const QVector<int> rows = results(30);
    const int before = collectionCount();
    QStringList errors;
    // The refused row fails the whole import: no collection rows or links remain, and the result
    // rows and their ticks are untouched.
    QVERIFY(!import(rows, ImportFieldFlags(), &errors));
    QVERIFY(!errors.isEmpty());
    QCOMPARE(collectionCount(), before);
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK")).toInt(), 0);
    // The results and their ticks are as they were.
    QCOMPARE(m_temp->cdsImportBanknoteData.rowCount(), 30);
    QCOMPARE(m_temp->CheckedCount(), 30);

    // An import stopped while preparing, or halfway through writing, wrote
    // nothing either.
    m_importer = std::make_unique<CatalogImporter>(m_file->dm, m_temp->cdsImportBanknoteData, rows, ImportFieldFlags(), m_notices);
    // A single step of 10 over 30 rows does not finish preparing before cancel.
    m_importer->prepareStep(10);
    m_importer->cancel();
    m_importer.reset();
    QCOMPARE(collectionCount(), before);
    const QVector<int> firstTen = rows.mid(0, 10);
    m_importer = std::make_unique<CatalogImporter>(m_file->dm, m_temp->cdsImportBanknoteData, firstTen, ImportFieldFlags(), m_notices);
    // With 10 rows, one step of 10 finishes preparing. Writing 5 of them reports Running, and
    // cancelling there still leaves the count unchanged.
    QVERIFY(m_importer->prepareStep(10));
    QCOMPARE(m_importer->writeStep(5, &errors), CatalogImporter::WriteState::Running);
    QCOMPARE(m_importer->written(), 5);
    m_importer->cancel();
    m_importer.reset();
    QCOMPARE(collectionCount(), before);
}

// The USE_IN_AUTOMATIC_IMPORT row holds "-1" when defaults may be applied during import and "0"
// when not.
void TestCatalogImport::defaultsOnlyWhenAllowed_data()
{
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<bool>("applied");
    QTest::newRow("allowed") << "-1" << true;
    QTest::newRow("not allowed") << "0" << false;
}

void TestCatalogImport::defaultsOnlyWhenAllowed()
{
    QFETCH(QString, allowed);
    QFETCH(bool, applied);
    {
        FbTransaction tr(db());
        const QString insert = QStringLiteral("INSERT INTO BAN_DEFAULT_VALUES (TABLE_NAME, FIELD_NAME, FIELD_VALUE) VALUES ('BAN_COLLECTION', ?, ?)");
        tr.execute(insert, {QStringLiteral("SHAPE"), QStringLiteral("Oblong")});
        tr.execute(insert, {QStringLiteral("SIZE"), QStringLiteral("Huge")});
        tr.execute(insert, {QStringLiteral("USE_IN_AUTOMATIC_IMPORT"), allowed});
        tr.commit();
    }
    m_file->dm.tabDefaultValues.close();
    const QVector<int> rows = results(1);
    QVERIFY(import(rows, ImportFieldFlags()));
    FbTransaction tr(db(), FbTransaction::Mode::ReadOnly);
    // SHAPE has no catalogue value, so it takes the default "Oblong" only when allowed. Otherwise
    // it stays empty.
    QCOMPARE(tr.scalar(QStringLiteral("SELECT SHAPE FROM BAN_COLLECTION")).toString(), applied ? QStringLiteral("Oblong") : QString());
    // The catalogue's own value wins over a default.
    QCOMPARE(tr.scalar(QStringLiteral("SELECT \"SIZE\" FROM BAN_COLLECTION")).toString(), QStringLiteral("140 x 70 mm"));
}

QTEST_GUILESS_MAIN(TestCatalogImport)
#include "tst_catalogimport.moc"
