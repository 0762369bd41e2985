/*
 * Checks how one collection record's details are read from a Firebird file and shown in the right
 * and bottom detail panels. initTestCase creates a new collection file in a test folder and fills
 * it with records, keywords, statuses, quantities, purchases, sales and pictures. It keeps their
 * IDs in members and leaves the attachment open in m_db for every test until cleanupTestCase. The
 * reading tests compare ReadRecordDetails and ReadLinkedSeries against those inserted values. Pure
 * helpers (condition grid, money totals, text formats, link checks) are tested from data tables.
 * The panel test then drives the widgets over the same file. Many strings contain apostrophes, so
 * quoting is exercised along every path.
 */
#include "TestFolder.h"
#include "TestSql.h"

#include "collection/CollectionDetails.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "editing/ConditionGrid.h"
#include "collection/GridViews.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/FormKalvorDlgPicture.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// These declarations let QTest::addColumn and QFETCH carry the two vector types as test data.
Q_DECLARE_METATYPE(QVector<ConditionListEntry>)
Q_DECLARE_METATYPE(QVector<QuantityRow>)

namespace {

// Builds a JPEG of a solid colour with a white frame and a caption. Each call gets its own colour
// and caption, and sizes differ, so stored bytes can be told apart and the panel test can check a
// picture's dimensions.
QByteArray makeJpeg(const QColor &colour, const QString &caption, QSize size = QSize(640, 320))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawRect(image.rect().adjusted(12, 12, -13, -13));
    QFont f = p.font();
    // The caption's pixel height is a fifth of the image height, for example 64 for a
    // 320-pixel-high image.
    f.setPixelSize(size.height() / 5);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, caption);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded into the byte array through the buffer. These bytes are what gets
    // stored and later compared with what is read back.
    image.save(&buffer, "JPG");
    return bytes;
}

// Appends RETURNING ID to an INSERT and reads the first returned column, so the target table must
// have an ID column.
qint64 insertReturningId(FbTransaction &tr, const QString &sql, const QVariantList &params)
{
    FbStatement st(tr, sql + QStringLiteral(" RETURNING ID"));
    st.bindAll(params);
    st.execute();
    return st.value(0).toLongLong();
}

// Builds a quantity row as if read from the file, with a stored ID, for feeding
// BuildConditionGrid.
QuantityRow stored(qint64 id, const QString &condition, qint64 have, std::optional<qint64> page = std::nullopt)
{
    QuantityRow r;
    r.id = id;
    r.condition = condition;
    r.quantityHave = have;
    r.locationAlbumPage = page;
    return r;
}

// Builds one purchase or sale line for ComputeMoneyTotals. Either field may be missing.
MoneyRow money(std::optional<qint64> quantity, std::optional<double> sum)
{
    MoneyRow r;
    r.quantity = quantity;
    r.sum = sum;
    return r;
}

} // namespace

// The details panels of the Collection page read one record's worth from a
// real collection file and show it.
class TestCollectionDetails : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void readsRecordDetails();
    void readsOnlyTheAskedParts();
    void missingRecordReadsNothing();
    void linkedSeries_data();
    void linkedSeries();

    void linkedSeriesKeys_data();
    void linkedSeriesKeys();
    void conditionGrid_data();
    void conditionGrid();
    void moneyTotals();
    void displayForms_data();
    void displayForms();
    void webLinks_data();
    void webLinks();
    void colnectAddress_data();
    void colnectAddress();

    void panelsShowAndClear();

private:
    // Holds the collection file. It must outlive m_db, which it does because members are destroyed
    // in reverse order.
    TestFolder m_folder;
    QString m_file;
    std::unique_ptr<FbAttachment> m_db;
    // The exact bytes written to the file, kept so reads can be compared byte for byte.
    QByteArray m_front, m_smallFront, m_picture1, m_picture2;
    QString m_countryName;
    qint64 m_country = 0, m_otherCountry = 0;
    // IDs of the inserted records, each chosen for one linked-series or details case.
    qint64 m_record = 0, m_lowDenomination = 0, m_highDenomination = 0, m_otherCountryRecord = 0, m_noSeries = 0, m_noCountry = 0;
    qint64 m_fineRow = 0, m_poorRow = 0, m_image1 = 0, m_image2 = 0;
    qint64 m_user = 0, m_have = 0;
};

void TestCollectionDetails::initTestCase()
{
    // The user folder is set before the settings load, so settings are read from and written to
    // the test folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_file = m_folder.dataPath(QStringLiteral("Details' coll.fdb"));
    // The new file comes with its built-in lists (countries, statuses, conditions), which the
    // queries below rely on. On failure the UI's last message is shown.
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));

    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_file);
    FbTransaction tr(*m_db);
    {
        // The first two countries by ID: one for most records, the other for the other-country
        // case. The file must therefore hold at least two.
        FbStatement st(tr, QStringLiteral("SELECT FIRST 2 ID, \"NAME\" FROM BAN_COUNTRY ORDER BY ID"));
        st.open();
        QVERIFY(st.fetch());
        m_country = st.value(0).toLongLong();
        m_countryName = st.value(1).toString();
        QVERIFY(st.fetch());
        m_otherCountry = st.value(0).toLongLong();
    }
    m_front = makeJpeg(QColor(0x2e, 0x6b, 0x4f), QStringLiteral("FRONT"));
    m_smallFront = makeJpeg(QColor(0x8a, 0x3b, 0x2a), QStringLiteral("small"), QSize(160, 80));
    m_picture1 = makeJpeg(QColor(0x40, 0x50, 0x90), QStringLiteral("Detail 1"), QSize(400, 300));
    m_picture2 = makeJpeg(QColor(0x90, 0x60, 0x30), QStringLiteral("Detail 2"), QSize(300, 400));

    // One 19-parameter INSERT is reused for every record, with NULLs where a case needs nothing.
    const QString record = QStringLiteral(
        "INSERT INTO BAN_COLLECTION (\"NAME\", COU_ID, COU_NAME, SERIES, ISSUED_YEAR, FIRST_ISSUED_YEAR, LAST_ISSUED_YEAR, DENOMINATION, "
        "DENOMINATION_SORT, CURRENCY, MINTAGE, WORLD_PAPER_MONEY_NUMBER, CATALOG_NUMBER, CUSTOM1, NOTE, WEB_LINK1, FIRST_ISSUED_DATE, "
        "IMAGE_FRONT_LARGE, IMAGE_FRONT_SMALL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariant null;
    const QString series = QStringLiteral("Queen's 'Portrait'");
    // The main record. COU_NAME is deliberately "stale name", different from the country list. The
    // last issued year is NULL, so the name with years ends in "( - )". It has a large front
    // picture but no small one.
    m_record = insertReturningId(tr, record,
                                 {QStringLiteral("O'Brien's Note"), m_country, QStringLiteral("stale name"), series, 1991, 1990, null,
                                  QStringLiteral("10"), 10.0, QStringLiteral("Pound"), qlonglong(1234567), QStringLiteral("P-12a"),
                                  QStringLiteral("C'12"), QStringLiteral("It's mine"), null, QStringLiteral("https://example.org/notes?id=1&x='2'"),
                                  QDate(1990, 3, 4), m_front, null});
    // Same country and series as the main record, with denomination sort 20 and no pictures, so it
    // comes last among the series cards.
    m_highDenomination = insertReturningId(tr, record,
                                           {QStringLiteral("Twenty"), m_country, null, series, null, null, null, QStringLiteral("20"),
                                            20.0, QStringLiteral("Pound"), null, QStringLiteral("P-14"), null, null, null, null, null, null, null});
    // The large picture is empty but not NULL: the small one stands in.
    m_lowDenomination = insertReturningId(tr, record,
                                          {QStringLiteral("Five"), m_country, null, series, null, null, null, QStringLiteral("5"), 5.0,
                                           QStringLiteral("Pound"), null, QStringLiteral("P-11"), QStringLiteral("C-11"), null, null, null,
                                           null, QByteArray(), m_smallFront});
    // Same series text but a different country, so it shares no cards with the main record.
    m_otherCountryRecord = insertReturningId(tr, record,
                                             {QStringLiteral("Elsewhere"), m_otherCountry, null, series, null, null, null, QStringLiteral("1"),
                                              1.0, null, null, null, null, null, null, null, null, null, null});
    // The series is an empty string rather than NULL, and it still leaves the record on its own.
    m_noSeries = insertReturningId(tr, record,
                                   {QStringLiteral("No series"), m_country, null, QString(QLatin1String("")), null, 2001, 2003, QStringLiteral("2"),
                                    2.0, null, null, null, null, null, null, null, null, null, null});
    // With no country the record is alone despite sharing the series text.
    m_noCountry = insertReturningId(tr, record,
                                    {QStringLiteral("No country"), null, null, series, null, null, null, QStringLiteral("3"), 3.0, null, null,
                                     null, null, null, null, null, null, null, null});

    // Zebra is inserted before apple, yet readers are expected to list apple first. A plain
    // code-point order ('Z' before 'a') would not give that order.
    const qint64 zebra = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_KEYWORDS (\"NAME\", NAME_EN, SYS) VALUES (?, ?, 0)"),
                                           {QStringLiteral("Zebra's stripes"), QStringLiteral("Zebra's stripes")});
    const qint64 apple = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_KEYWORDS (\"NAME\", NAME_EN, SYS) VALUES (?, ?, 0)"),
                                           {QStringLiteral("apple"), QStringLiteral("apple")});
    const QString key = QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)");
    tr.execute(key, {m_record, zebra});
    tr.execute(key, {m_record, apple});
    // The high-denomination record gets only "apple", which the panel shows after switching
    // records.
    tr.execute(key, {m_highDenomination, apple});

    // Takes the first user status that is neither built in nor a group, and the built-in Have
    // status (SYS_INDEX 1). The main record gets both.
    m_user = tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS = 0 AND IS_GROUP = 0")).toLongLong();
    m_have = tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = 1")).toLongLong();
    const QString status = QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)");
    tr.execute(status, {m_record, m_user});
    tr.execute(status, {m_record, m_have});

    const QString quantity = QStringLiteral(
        "INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, CERTIFIED_BY, QUANTITY_HAVE, QUANTITY_WISH, QUANTITY_TRADE, QUANTITY_SELL, "
        "VALUE_SELL, VALUE_CATALOG, VALUE_CATALOG_2, LOCATION_ALBUM, LOCATION_ALBUM_PAGE, LOCATION1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The Fine row carries a sell value with thousands, an album page and a certifier name with an
    // apostrophe.
    m_fineRow = insertReturningId(tr, quantity,
                                  {m_record, QStringLiteral("Fine (F)"), QStringLiteral("O'Grady"), 2, 0, 1, 0, 12345.67, 3.5, null,
                                   QStringLiteral("Album 'A'"), 3, null});
    // The Poor row has a NULL sell value and a location, and its condition lies outside the
    // condition list.
    m_poorRow = insertReturningId(tr, quantity,
                                  {m_record, QStringLiteral("Poor (PR)"), null, 1, 0, 0, 0, null, null, null, null, null, QStringLiteral("Box")});

    const qint64 anne = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (\"NAME\") VALUES (?)"), {QStringLiteral("Anne O'Neil")});
    const qint64 bo = insertReturningId(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (\"NAME\") VALUES (?)"), {QStringLiteral("Bo")});
    const QString purchase = QStringLiteral(
        "INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PURCHASE_DATE, PURCHASE_QUANTITY, PURCHASE_VALUE, PURCHASE_SUM, PEO_ID, NOTE) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // The 2021 purchase is written before the 2019 one, and readers must return them by date. The
    // 2019 line has no quantity and no person.
    tr.execute(purchase, {m_record, QDate(2021, 6, 1), 2, 2.5, 5.0, anne, QStringLiteral("at the fair")});
    tr.execute(purchase, {m_record, QDate(2019, 1, 15), null, 7.25, 7.25, null, null});
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, SALE_DATE, SALE_QUANTITY, SALE_VALUE, SALE_SUM, PEO_ID, NOTE) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {m_record, QDate(2022, 2, 2), 1, 20.0, 20.0, bo, QStringLiteral("Bo's")});

    const QString image = QStringLiteral("INSERT INTO BAN_IMAGE (COL_ID, \"NAME\", NOTES, POS, IMAGE) VALUES (?, ?, ?, ?, ?)");
    // Position 2 is inserted before position 1, and pictures are expected back in POS order.
    m_image2 = insertReturningId(tr, image, {m_record, QStringLiteral("Watermark"), null, 2, m_picture2});
    m_image1 = insertReturningId(tr, image, {m_record, QStringLiteral("Serial's close-up"), QStringLiteral("under glass"), 1, m_picture1});
    // Committing makes the fixture visible to the separate reads in every test.
    tr.commit();
}

void TestCollectionDetails::cleanupTestCase()
{
    // Closes the attachment after the last test, before the test folder is torn down.
    m_db.reset();
}

void TestCollectionDetails::readsRecordDetails()
{
    // The parts argument is left out here, which, as the checks show, reads every part.
    const RecordDetails d = ReadRecordDetails(*m_db, m_record);
    QVERIFY(d.found);
    QCOMPARE(d.name, QStringLiteral("O'Brien's Note"));
    // The name with years is built from the first and last issued years. The missing last year
    // leaves nothing after the dash.
    QCOMPARE(d.nameYear, QStringLiteral("O'Brien's Note  (1990 - )"));
    QCOMPARE(d.countryName, m_countryName); // the country list's name, not the stale copy
    QCOMPARE(d.series, QStringLiteral("Queen's 'Portrait'"));
    QCOMPARE(d.issuedYear, std::optional<qint64>(1991));
    QCOMPARE(d.lastIssuedYear, std::nullopt);
    QCOMPARE(d.mintage, std::optional<qint64>(1234567));
    QCOMPARE(d.catalogNumber, QStringLiteral("C'12"));
    QCOMPARE(d.firstIssuedDate, QDate(1990, 3, 4));
    QVERIFY(!d.lastIssuedDate.isValid());
    QVERIFY(d.note.isEmpty());
    // The automatic index is the record ID zero-padded to seven digits, for example ID 42 gives
    // "0000042".
    QCOMPARE(d.indexAuto, QStringLiteral("%1").arg(m_record, 7, 10, QLatin1Char('0')));
    QCOMPARE(d.uniqueNumber, std::nullopt);
    QCOMPARE(d.webLink1, QStringLiteral("https://example.org/notes?id=1&x='2'"));
    QCOMPARE(d.imageFront, m_front);
    QVERIFY(d.imageBack.isEmpty());

    QCOMPARE(d.keywords, (QStringList{QStringLiteral("apple"), QStringLiteral("Zebra's stripes")}));

    // The built-in group comes first by its position.
    QCOMPARE(d.statuses.size(), 2);
    // Have, the built-in status, comes first, ahead of the user status inserted alongside it.
    QCOMPARE(d.statuses[0].statusId, m_have);
    QCOMPARE(d.statuses[0].groupName, QStringLiteral("Status"));
    QCOMPARE(d.statuses[0].statusName, QStringLiteral("Have"));
    QCOMPARE(d.statuses[1].statusId, m_user);
    QVERIFY(d.statuses[1].groupId != d.statuses[0].groupId);

    // Pictures come back in POS order, so image 1 is first although it was inserted second.
    QCOMPARE(d.pictures.size(), 2);
    QCOMPARE(d.pictures[0].id, m_image1);
    QCOMPARE(d.pictures[0].name, QStringLiteral("Serial's close-up"));
    QCOMPARE(d.pictures[0].notes, QStringLiteral("under glass"));
    QCOMPARE(d.pictures[0].bytes, m_picture1);
    QCOMPARE(d.pictures[1].id, m_image2);
    QCOMPARE(d.pictures[1].bytes, m_picture2);
    // A single picture can also be fetched by its own ID, giving the same bytes.
    QCOMPARE(ReadDetailsPictureBytes(*m_db, m_image2), m_picture2);

    QCOMPARE(d.quantities.size(), 2);
    QCOMPARE(d.quantities[0].id, std::optional<qint64>(m_fineRow));
    QCOMPARE(d.quantities[0].certifiedBy, QStringLiteral("O'Grady"));
    QCOMPARE(d.quantities[0].valueSell, 12345.67);
    QCOMPARE(d.quantities[0].locationAlbumPage, std::optional<qint64>(3));
    QCOMPARE(d.quantities[1].id, std::optional<qint64>(m_poorRow));
    // The Poor row's NULL sell value reads as 0.0.
    QCOMPARE(d.quantities[1].valueSell, 0.0);
    QCOMPARE(d.quantities[1].location, QStringLiteral("Box"));
    // The condition list read from the file has four entries, the first with an empty condition.
    QCOMPARE(d.conditionList.size(), 4);
    QVERIFY(d.conditionList[0].condition.isEmpty());

    // Purchases by date, whatever order they were written in.
    QCOMPARE(d.purchases.size(), 2);
    QCOMPARE(d.purchases[0].date, QDate(2019, 1, 15));
    // A NULL purchase quantity stays unset instead of becoming 0.
    QCOMPARE(d.purchases[0].quantity, std::nullopt);
    QVERIFY(d.purchases[0].personName.isEmpty());
    QCOMPARE(d.purchases[1].personName, QStringLiteral("Anne O'Neil"));
    QCOMPARE(d.purchases[1].sum, std::optional<double>(5.0));
    QCOMPARE(d.purchases[1].note, QStringLiteral("at the fair"));
    QCOMPARE(d.sales.size(), 1);
    QCOMPARE(d.sales[0].personName, QStringLiteral("Bo"));
    QCOMPARE(d.sales[0].value, std::optional<double>(20.0));
}

void TestCollectionDetails::readsOnlyTheAskedParts()
{
    // With only keywords and sales requested, found is still set while the other parts stay empty.
    const RecordDetails d = ReadRecordDetails(*m_db, m_record, DetailsKeywords | DetailsSales);
    QVERIFY(d.found);
    QVERIFY(d.name.isEmpty());
    QVERIFY(d.imageFront.isEmpty());
    QCOMPARE(d.keywords.size(), 2);
    QCOMPARE(d.sales.size(), 1);
    QVERIFY(d.pictures.isEmpty());
    QVERIFY(d.purchases.isEmpty());
    QVERIFY(d.statuses.isEmpty());
}

void TestCollectionDetails::missingRecordReadsNothing()
{
    // An unknown ID reads nothing both with all parts and with one part. The same holds for linked
    // series and for ID -1.
    for (const int parts : {int(DetailsAll), int(DetailsKeywords)}) {
        const RecordDetails d = ReadRecordDetails(*m_db, 987654, parts);
        QVERIFY(!d.found);
        QVERIFY(d.keywords.isEmpty());
    }
    QVERIFY(ReadLinkedSeries(*m_db, 987654).isEmpty());
    QVERIFY(!ReadRecordDetails(*m_db, -1).found);
}

void TestCollectionDetails::linkedSeries_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("names");
    // The three records of one country and series, ordered by denomination sort (5, 10, 20). The
    // record itself is included.
    QTest::newRow("series by denomination") << 0 << QStringList{QStringLiteral("Five"), QStringLiteral("O'Brien's Note"), QStringLiteral("Twenty")};
    QTest::newRow("another country") << 1 << QStringList{QStringLiteral("Elsewhere")};
    QTest::newRow("empty series") << 2 << QStringList{QStringLiteral("No series")};
    QTest::newRow("no country") << 3 << QStringList{QStringLiteral("No country")};
}

void TestCollectionDetails::linkedSeries()
{
    QFETCH(int, which);
    QFETCH(QStringList, names);
    // The row's index chooses among the main record and the three records that stand alone.
    const qint64 id = QList<qint64>{m_record, m_otherCountryRecord, m_noSeries, m_noCountry}.at(which);
    const QVector<LinkedSeriesCard> cards = ReadLinkedSeries(*m_db, id);
    QStringList got;
    for (const LinkedSeriesCard &c : cards)
        got.append(c.name);
    QCOMPARE(got, names);
    if (which == 0) {
        QCOMPARE(cards[0].id, m_lowDenomination);
        // The low denomination's large picture is empty, so its small one is returned instead.
        QCOMPARE(cards[0].imageFront, m_smallFront); // empty large picture: the small one
        QCOMPARE(cards[0].catalogNumber, QStringLiteral("C-11"));
        QCOMPARE(cards[1].imageFront, m_front);
        QCOMPARE(cards[1].worldPaperMoneyNumber, QStringLiteral("P-12a"));
        // Twenty stored no picture at all, so its card has none.
        QVERIFY(cards[2].imageFront.isEmpty());
    }
}

void TestCollectionDetails::linkedSeriesKeys_data()
{
    QTest::addColumn<int>("country1");
    QTest::addColumn<QString>("series1");
    QTest::addColumn<int>("country2");
    QTest::addColumn<QString>("series2");
    QTest::addColumn<bool>("same");
    // Country 0 stands for none; the records are always 1 and 2.
    QTest::newRow("series in other letter case") << 5 << QStringLiteral("Queen's") << 5 << QStringLiteral("QUEEN'S") << true;
    QTest::newRow("other country") << 5 << QStringLiteral("Queen's") << 6 << QStringLiteral("Queen's") << false;
    QTest::newRow("other series") << 5 << QStringLiteral("A") << 5 << QStringLiteral("B") << false;
    // Both keys lack a series, an empty or blank series counts as none, and a missing country also
    // counts as no match. Each of these yields no shared cards.
    QTest::newRow("records without series") << 5 << QString() << 5 << QString() << false;
    QTest::newRow("blank series is none") << 5 << QStringLiteral("  ") << 5 << QStringLiteral("  ") << false;
    QTest::newRow("records without country") << 0 << QStringLiteral("A") << 0 << QStringLiteral("A") << false;
    QTest::newRow("series and record alone") << 5 << QStringLiteral("A") << 0 << QStringLiteral("A") << false;
}

void TestCollectionDetails::linkedSeriesKeys()
{
    QFETCH(int, country1);
    QFETCH(QString, series1);
    QFETCH(int, country2);
    QFETCH(QString, series2);
    QFETCH(bool, same);
    const auto country = [](int c) { return c ? std::optional<qint64>(c) : std::nullopt; };
    const LinkedSeriesKey a{1, country(country1), series1};
    const LinkedSeriesKey b{2, country(country2), series2};
    QCOMPARE(a.sameCards(b), same);
    // A key always matches itself, even when it would match nothing else, for example a record
    // without a series.
    QVERIFY(a.sameCards(a));
}

void TestCollectionDetails::conditionGrid_data()
{
    QTest::addColumn<QVector<ConditionListEntry>>("list");
    QTest::addColumn<QVector<QuantityRow>>("rows");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QList<qint64>>("ids"); // 0 for a row without a stored row

    // The grid follows each entry's first field (1, 2, 3) rather than the vector's order, which
    // gives the order empty, Uncirculated, Fine seen in listOrder.
    const QVector<ConditionListEntry> list{{1, QString()}, {3, QStringLiteral("Fine (F)")}, {2, QStringLiteral("Uncirculated (UNC)")}};
    const QStringList listOrder{QString(), QStringLiteral("Uncirculated (UNC)"), QStringLiteral("Fine (F)")};
    QTest::newRow("nothing stored") << list << QVector<QuantityRow>{} << listOrder << QList<qint64>{0, 0, 0};
    // The first stored Fine row (7) fills the Fine slot, and the second (9) is appended after the
    // list.
    QTest::newRow("second of a condition appended")
        << list << QVector<QuantityRow>{stored(7, QStringLiteral("Fine (F)"), 1), stored(9, QStringLiteral("Fine (F)"), 2)}
        << (listOrder + QStringList{QStringLiteral("Fine (F)")}) << QList<qint64>{0, 0, 7, 9};
    // The stored condition is trimmed before matching, so " Uncirculated (UNC) " fills that slot
    // with 5. Poor matches nothing and is appended with 4.
    QTest::newRow("condition outside the list, blanks trimmed")
        << list << QVector<QuantityRow>{stored(4, QStringLiteral("Poor (PR)"), 1), stored(5, QStringLiteral(" Uncirculated (UNC) "), 1)}
        << (listOrder + QStringList{QStringLiteral("Poor (PR)")}) << QList<qint64>{0, 5, 0, 4};
    // A stored row without a condition takes the list's empty-condition slot.
    QTest::newRow("no condition fills the empty one") << list << QVector<QuantityRow>{stored(3, QString(), 1)} << listOrder
                                                      << QList<qint64>{3, 0, 0};
}

void TestCollectionDetails::conditionGrid()
{
    QFETCH(QVector<ConditionListEntry>, list);
    QFETCH(QVector<QuantityRow>, rows);
    QFETCH(QStringList, conditions);
    QFETCH(QList<qint64>, ids);
    const QVector<QuantityRow> grid = BuildConditionGrid(list, rows);
    QStringList gotConditions;
    QList<qint64> gotIds;
    for (int i = 0; i < grid.size(); ++i) {
        // Positions run from 1 without gaps, across list rows and appended rows alike.
        QCOMPARE(grid[i].pos, i + 1);
        gotConditions.append(grid[i].condition);
        gotIds.append(grid[i].id.value_or(0));
        // A row backed by a stored row keeps that row's quantity, and a row without one must be
        // completely blank.
        if (grid[i].id)
            QCOMPARE(grid[i].quantityHave, std::find_if(rows.begin(), rows.end(), [&](const QuantityRow &r) { return r.id == grid[i].id; })->quantityHave);
        else
            QVERIFY(IsEmptyQuantityRow(grid[i]));
    }
    QCOMPARE(gotConditions, conditions);
    QCOMPARE(gotIds, ids);
}

void TestCollectionDetails::moneyTotals()
{
    // Sums come from the stored rows; pieces without a quantity count none.
    const MoneyTotals t = ComputeMoneyTotals({money(2, 5.0), money(std::nullopt, 7.25)}, {money(1, 20.0)});
    // Sums add every line: purchases 5.0 + 7.25 = 12.25. The balance is sales minus purchases, 20
    // - 12.25 = 7.75.
    QCOMPARE(t.purchaseSum, 12.25);
    QCOMPARE(t.saleSum, 20.0);
    QCOMPARE(t.balance, 7.75);
    // The average divides by pieces, and a missing quantity adds none: 12.25 / 2 = 6.125.
    QCOMPARE(t.purchaseAverage, 6.125);
    QCOMPARE(t.saleAverage, 20.0);
    const MoneyTotals none = ComputeMoneyTotals({money(0, 4.0)}, {});
    // With zero pieces the average is 0 instead of a division by zero. With no sales the balance
    // is 0 - 4 = -4.
    QCOMPARE(none.purchaseAverage, 0.0);
    QCOMPARE(none.saleSum, 0.0);
    QCOMPARE(none.balance, -4.0);
}

void TestCollectionDetails::displayForms_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    // Money uses comma thousands and at least two decimals, with any currency after a space. A
    // third decimal is kept, and values round at four places, so 0.00001 gives 0.00.
    QTest::newRow("money with thousands") << FormatMoney(12345.67, QStringLiteral("$")) << QStringLiteral("12,345.67 $");
    QTest::newRow("money two places") << FormatMoney(2.5) << QStringLiteral("2.50");
    QTest::newRow("money keeps a third place") << FormatMoney(2.125, QStringLiteral("EUR")) << QStringLiteral("2.125 EUR");
    QTest::newRow("money negative") << FormatMoney(-1000) << QStringLiteral("-1,000.00");
    QTest::newRow("money rounds at four places") << FormatMoney(0.00001) << QStringLiteral("0.00");
    QTest::newRow("mintage") << FormatWholeNumber(1234567) << QStringLiteral("1,234,567");
    QTest::newRow("negative whole") << FormatWholeNumber(-4200) << QStringLiteral("-4,200");
    QTest::newRow("name and years") << NameYearText(QStringLiteral("A"), 1990, 1995) << QStringLiteral("A  (1990 - 1995)");
    // Without name or years only the two spaces and the bracketed dash remain.
    QTest::newRow("name without years") << NameYearText(QString(), std::nullopt, std::nullopt) << QStringLiteral("  ( - )");
    // A rename is trimmed. A blank rename falls back to "Custom" plus the field number.
    QTest::newRow("renamed custom") << CustomFieldCaption(1, CustomFieldNames{QStringLiteral("  Grade "), {}, {}}) << QStringLiteral("Grade");
    QTest::newRow("blank rename") << CustomFieldCaption(2, CustomFieldNames{{}, QStringLiteral("   "), {}}) << QStringLiteral("Custom 2");
}

void TestCollectionDetails::displayForms()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

void TestCollectionDetails::webLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("url");
    // Surrounding blanks are trimmed, the scheme is lowercased, and a bare www address gets http.
    // Every other form listed here, including empty text, yields an empty result.
    QTest::newRow("https") << QStringLiteral(" https://example.org/a?b=1 ") << QStringLiteral("https://example.org/a?b=1");
    QTest::newRow("http upper-case scheme") << QStringLiteral("HTTP://example.org") << QStringLiteral("http://example.org");
    QTest::newRow("mail") << QStringLiteral("mailto:o'neil@example.org") << QStringLiteral("mailto:o'neil@example.org");
    QTest::newRow("bare www") << QStringLiteral("www.example.org/x") << QStringLiteral("http://www.example.org/x");
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << QString();
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << QString();
    QTest::newRow("program path") << QStringLiteral("/usr/bin/xterm") << QString();
    QTest::newRow("characters no address holds") << QStringLiteral("https://example.org/<b>") << QString();
    QTest::newRow("no host") << QStringLiteral("http://") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestCollectionDetails::webLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, url);
    // An empty or invalid QUrl converts to empty text, so the rejected rows compare equal to an
    // empty string.
    QCOMPARE(OpenableWebLink(link).toString(), url);
}

void TestCollectionDetails::colnectAddress_data()
{
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("url");
    // The number may be an integer or text with blanks, and the language is lowercased. A missing
    // or zero number, or a path or query slipping into either part, yields no address.
    QTest::newRow("number") << QVariant(123456) << "en" << "https://colnect.com/en/banknotes/banknote/123456";
    QTest::newRow("number as text, language in capitals") << QVariant(QStringLiteral(" 77 ")) << "DE"
                                                         << "https://colnect.com/de/banknotes/banknote/77";
    QTest::newRow("none") << QVariant() << "en" << QString();
    QTest::newRow("zero") << QVariant(0) << "en" << QString();
    QTest::newRow("path in the number") << QVariant(QStringLiteral("1/../../x")) << "en" << QString();
    QTest::newRow("query in the language") << QVariant(5) << "en?x=1" << QString();
}

void TestCollectionDetails::colnectAddress()
{
    QFETCH(QVariant, number);
    QFETCH(QString, language);
    QFETCH(QString, url);
    QCOMPARE(ColnectBanknoteUrl(number, language).toString(), url);
}

void TestCollectionDetails::panelsShowAndClear()
{
    // The custom field rename is set before the panel reads settings, and it is cleared at the end
    // so later tests see the default.
    Settings().FRenameCustom1 = QStringLiteral("Grade");
    TfrmKalvorCollectionDetailsRight right;
    right.resize(TfrmKalvorCollectionDetailsRight::PanelWidth, 700);
    right.showRecord(*m_db, m_record);
    QCOMPARE(right.nameYearLabel()->text(), QStringLiteral("O'Brien's Note  (1990 - )"));
    QCOMPARE(right.detailsValue(QStringLiteral("MINTAGE")), QStringLiteral("1,234,567"));
    // The country field shows the country list's name, not the stale copy stored on the record.
    QCOMPARE(right.detailsValue(QStringLiteral("COU_ID")), m_countryName);
    QCOMPARE(right.detailsValue(QStringLiteral("WEB_LINK1")), QStringLiteral("https://example.org/notes?id=1&x='2'"));
    QCOMPARE(right.detailsCaption(QStringLiteral("CUSTOM1")), QStringLiteral("Grade"));
    QCOMPARE(right.detailsCaption(QStringLiteral("CUSTOM2")), QStringLiteral("Custom 2"));
    // Hidden tabs are read when they are shown.
    QVERIFY(right.keywordsLabel()->text().isEmpty());
    // Switching to the keywords tab is what triggers its read.
    right.pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsRight::TabKeywordsStatus);
    QCOMPARE(right.keywordsLabel()->text(), QStringLiteral("apple, Zebra's stripes"));
    QCOMPARE(right.keywordsLabel()->toolTip(), right.keywordsLabel()->text());
    // Every group of the file, the record's statuses ticked.
    QCOMPARE(right.statusTree()->topLevelItemCount(),
             ScalarSql(*m_db, QStringLiteral("SELECT COUNT(*) FROM BAN_STATUS WHERE IS_GROUP = 1")).toInt());
    // The first group's first status is Have, which is ticked for the main record. Its sibling is
    // not ticked.
    QCOMPARE(right.statusTree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("Have"));
    QCOMPARE(right.statusTree()->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
    QCOMPARE(right.statusTree()->topLevelItem(0)->child(1)->checkState(0), Qt::Unchecked);
    right.pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsRight::TabImages);
    QCOMPARE(right.imagesView()->count(), 2);
    QCOMPARE(right.imagesView()->item(0)->text(), QStringLiteral("Serial's close-up"));

    // Double-clicking the second item, the 300 by 400 Watermark picture, opens one dialog as a
    // child of the panel, titled with the record's name and years.
    right.imagesView()->itemDoubleClicked(right.imagesView()->item(1));
    const QList<QDialog *> windows = right.findChildren<QDialog *>();
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first()->windowTitle(), QStringLiteral("O'Brien's Note  (1990 - )"));
    const PictureCanvas *shown = windows.first()->findChild<PictureCanvas *>();
    QVERIFY(shown && !shown->image().isNull());
    QCOMPARE(shown->image().size(), QSize(300, 400)); // small enough to show as it is
    windows.first()->close();

    // Another record while a detail tab is showing reads that tab at once.
    right.showRecord(*m_db, m_highDenomination);
    // The images tab is still current, so showing a record without pictures refreshes it at once
    // to no items.
    QCOMPARE(right.imagesView()->count(), 0);
    right.pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsRight::TabKeywordsStatus);
    QCOMPARE(right.keywordsLabel()->text(), QStringLiteral("apple"));

    TfrmKalvorCollectionDetailsBottom bottom;
    // The spy records goToRecord emissions and their record ID.
    QSignalSpy goTo(&bottom, &TfrmKalvorCollectionDetailsBottom::goToRecord);
    bottom.resize(1000, TfrmKalvorCollectionDetailsBottom::OpenHeight);
    bottom.showRecord(*m_db, m_record);
    // The three series cards are shown, and the labels describe the first card, Five: name,
    // denomination, currency and both numbers.
    QCOMPARE(bottom.linkedSeriesView()->count(), 3);
    QCOMPARE(bottom.linkedLabelTexts(), (QStringList{QStringLiteral("Five"), QStringLiteral("5"), QStringLiteral("Pound"), QStringLiteral("P-11"),
                                                     QStringLiteral("C-11")}));
    // Clicking the button emits the focused card's record, here the low denomination.
    bottom.goToBanknoteButton()->click();
    QCOMPARE(goTo.count(), 1);
    QCOMPARE(goTo.first().first().toLongLong(), m_lowDenomination);
    bottom.linkedSeriesView()->setCurrentRow(1); // the record itself: nowhere to go
    QVERIFY(!bottom.goToBanknoteButton()->isEnabled());
    // Within the series the cards and their focus stay; from the newly current
    // record the focused card is another one.
    bottom.showRecord(*m_db, m_highDenomination);
    QCOMPARE(bottom.linkedSeriesView()->count(), 3);
    QCOMPARE(bottom.linkedSeriesView()->currentRow(), 1);
    // Now the shown record is Twenty, so card 1 (the main record) is another record and the button
    // is enabled.
    QVERIFY(bottom.goToBanknoteButton()->isEnabled());
    bottom.showRecord(*m_db, m_record);
    // After returning to the main record and refreshing, focus is on card 0.
    bottom.refresh();
    QCOMPARE(bottom.linkedSeriesView()->currentRow(), 0);

    bottom.pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsBottom::TabQuantities);
    QCOMPARE(bottom.quantitiesGrid()->model()->rowCount(), 5); // four conditions of the list, one stored outside it
    // The only sell value, 12345.67 on the Fine row, appears in column 6 of grid row 3, formatted
    // with thousands and the currency from the settings.
    QCOMPARE(bottom.quantitiesGrid()->model()->index(3, 6).data().toString(), QStringLiteral("12,345.67 ") + Settings().FCurrency);
    // Hiding empty rows leaves just the two stored quantity rows.
    bottom.setHideEmptyQuantities(true);
    QCOMPARE(bottom.quantitiesGrid()->model()->rowCount(), 2);
    // Without the page's lists the purchases and sales tabs hold no grids
    // (tst_moneygrids shows them with the lists).
    bottom.pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsBottom::TabPurchases);
    // The purchases tab creates no money page without the page's lists.
    QVERIFY(!bottom.moneyPage(MoneyKind::Purchases));

    // Folded, the panel reads nothing; opening it reads the tab it shows.
    bottom.setFolded(true);
    // Folding sets the panel's height to FoldedHeight.
    QCOMPARE(bottom.height(), int(TfrmKalvorCollectionDetailsBottom::FoldedHeight));
    bottom.showRecord(*m_db, m_noSeries);
    // Choosing a tab while folded unfolds the panel and reads that tab: the no-series record is
    // its own single card.
    bottom.pageControl()->setCurrentIndex(TfrmKalvorCollectionDetailsBottom::TabLinkedSeries);
    QVERIFY(!bottom.isFolded());
    QCOMPARE(bottom.linkedSeriesView()->count(), 1);

    // ID -1 matches no record, so both panels clear every field, list and grid.
    right.showRecord(*m_db, -1);
    bottom.showRecord(*m_db, -1);
    QVERIFY(right.nameYearLabel()->text().isEmpty());
    QVERIFY(right.keywordsLabel()->text().isEmpty());
    QCOMPARE(right.statusTree()->topLevelItemCount(), 0);
    QVERIFY(right.detailsValue(QStringLiteral("NAME")).isEmpty());
    QCOMPARE(bottom.linkedSeriesView()->count(), 0);
    QCOMPARE(bottom.quantitiesGrid()->model()->rowCount(), 0);
    QVERIFY(bottom.linkedLabelTexts().join(QString()).isEmpty());
    // Restores the rename so the shared settings are left as they were found.
    Settings().FRenameCustom1.clear();
}

// QTEST_MAIN provides main() and runs initTestCase, each test slot, then cleanupTestCase in that
// order.
QTEST_MAIN(TestCollectionDetails)
#include "tst_collectiondetails.moc"
