// Real replies of the stand-in catalogue service, damaged by a seeded loop
// in the ways a broken connection, a faulty proxy or a hostile server damage
// them, fed to every reader of the protocol. Each reader must end, with a
// result or a clear error; what survives reading must go into a real file
// as checked values, or leave the file untouched.
#include "PageFile.h"
#include "StandInService.h"

#include "editing/DefaultValues.h"
#include "platform/net/HttpClient.h"
#include "web/CatalogClient.h"
#include "web/CatalogImport.h"
#include "web/CatalogResults.h"
#include "web/DataModuleKalvorTemp.h"

#include <QLoggingCategory>
#include <QtTest>

#include <functional>
#include <random>

namespace {

// The five protocol readers under test. Each one chooses an undamaged reply in m_replies and a
// branch of read(); the data rows carry it as an int, which the test casts back.
enum class Reader { LookupList, CountryCounts, YearCounts, RecordCount, MainSearch };

// Holds one seeded Mersenne Twister, so a given seed always produces the same sequence of damaged
// replies, and a failing round can be run again from its number.
struct Mutator
{
    std::mt19937 random;

    explicit Mutator(quint32 seed) : random(seed) {}

    // An index in [0, size), for example size 10 and draw 23 give 3; an empty array gives 0, so
    // callers may truncate or insert there without a modulo by zero.
    qsizetype position(const QByteArray &bytes) { return bytes.isEmpty() ? 0 : qsizetype(random() % quint32(bytes.size())); }

    // One damage of a kind chosen at random; now and then two at once.
    QByteArray operator()(QByteArray bytes)
    {
        // One call in four draws 2, and the second damage then works on the output of the first.
        const int rounds = random() % 4 == 0 ? 2 : 1;
        for (int r = 0; r < rounds; ++r)
            bytes = damage(std::move(bytes));
        return bytes;
    }

    // Picks one of seven kinds of damage. Some kinds leave the bytes as they are when their search
    // finds nothing: no comma for kind 2, no mark for kind 4, or an empty reply for kind 1.
    QByteArray damage(QByteArray bytes)
    {
        static const QByteArray marks[] = {"|", ",", "[[", "];[", "];]", "]"};
        // Encoded with Base64 like the fields they replace, so the odd value (overflow, negative,
        // exponent, padding) is what appears after decoding.
        static const QByteArray hugeCounts[] = {QByteArray("99999999999999999999").toBase64(), QByteArray("2147483648").toBase64(),
                                                QByteArray("-1").toBase64(), QByteArray("1e308").toBase64(),
                                                QByteArray(" 12 ").toBase64()};
        static const QByteArray badBase64[] = {"!!!", "====", "A", "\xff\xfe", "%00", "\0\0", "AB=CD", "\r\n"};
        switch (random() % 7) {
        case 0: // the connection dropped
            // Keeps only a prefix; an empty reply stays empty.
            bytes.truncate(position(bytes));
            break;
        case 1: // bytes changed on the way
            // Flips 1 to 8 single bits at random positions; the loop stops at once on an empty
            // reply.
            for (int i = 0, n = 1 + int(random() % 8); i < n && !bytes.isEmpty(); ++i)
                bytes[position(bytes)] ^= char(1 << (random() % 8));
            break;
        case 2: { // a field replaced by a huge or odd number
            // Finds the first comma at or after a random point and replaces the field after it. In
            // "a,b,c]" with the comma at 1, end stops at 3 and "b" is replaced.
            const qsizetype at = bytes.indexOf(',', position(bytes));
            if (at < 0)
                break;
            qsizetype end = at + 1;
            // A last field without a closing comma or ']' runs to the end of the reply.
            while (end < bytes.size() && bytes[end] != ',' && bytes[end] != ']')
                ++end;
            bytes.replace(at + 1, end - at - 1, hugeCounts[random() % std::size(hugeCounts)]);
            break;
        }
        case 3: // a separator lost everywhere
            // Removes every occurrence of one mark; marks of more than one character go only where
            // the whole sequence appears.
            bytes.replace(marks[random() % std::size(marks)], QByteArray());
            break;
        case 4: // a separator lost once
        {
            const QByteArray &mark = marks[random() % std::size(marks)];
            const qsizetype at = bytes.indexOf(mark, position(bytes));
            if (at >= 0)
                bytes.remove(at, mark.size());
            break;
        }
        case 5: // characters Base64 does not have
            bytes.insert(position(bytes), badBase64[random() % std::size(badBase64)]);
            break;
        case 6: { // a piece repeated many times
            const qsizetype at = position(bytes);
            // mid() stops at the end, so the piece may be shorter than asked, but never empty,
            // since at is inside the reply. Up to 2000 repeats of up to 64 bytes can add about
            // 128000 bytes.
            const QByteArray piece = bytes.mid(at, 1 + random() % 64);
            bytes.insert(at, piece.repeated(1 + int(random() % 2000)));
            break;
        }
        }
        return bytes;
    }
};

// One GET through a new client; the raw reply body is kept as the undamaged sample.
QByteArray fetch(const QString &url)
{
    HttpClient http;
    return http.get(url);
}

// True when any character is in the Unicode Cc category, which includes NUL, tab and line breaks;
// readers must not let such text through.
bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

// initTestCase fetches the five undamaged replies. mutatedRepliesEndCleanly damages each one many
// times and checks it with read(), which also gathers damaged main-search items into m_survivors
// for survivorsImportAsCheckedValues. QtTest runs the slots in the order declared, and the import
// depends on that.
class TestReplyFuzz : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mutatedRepliesEndCleanly_data();
    void mutatedRepliesEndCleanly();
    void survivorsImportAsCheckedValues();

private:
    // Reads one reply; false with a message when the reader broke a rule.
    bool read(Reader reader, const QByteArray &reply, QString *why);

    // Owned by the test object, so the service runs until the test object is destroyed.
    std::unique_ptr<StandInService> m_service;
    QHash<Reader, QByteArray> m_replies;
    QVector<CatalogItem> m_survivors; // damaged items read from damaged packets
    // Catalogue numbers already kept, so each number goes into the import at most once.
    QSet<QString> m_survivorNumbers;
    // Joined text fields of the undamaged items; an item whose joined text matches one of these
    // was not damaged and is not kept.
    QSet<QString> m_originalShapes;
};

void TestReplyFuzz::initTestCase()
{
    // Damaged pictures are expected here by the thousand.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    // 40 items in packets of 8 make the record count and the main search span several packets.
    m_service = std::make_unique<StandInService>(QStringList{QStringLiteral("--items"), QStringLiteral("40"),
                                                             QStringLiteral("--packet-size"), QStringLiteral("8")},
                                                 false);
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->error()));
    CatalogClient client(m_service->url());
    m_replies[Reader::LookupList] = fetch(client.url(CatalogPath::LookupList, LookupListQuery(QStringLiteral("en"))));
    m_replies[Reader::CountryCounts] = fetch(client.url(CatalogPath::SearchParamsCountList, CountryCountQuery()));
    // The country with the most items is chosen, so the year counts and the search select
    // something that is not empty.
    const QVector<CatalogCountryCount> countries = ReadCountryCountReply(m_replies[Reader::CountryCounts]);
    QVERIFY(!countries.isEmpty());
    // Ties go to the first country found, because max_element keeps the earlier element when
    // neither compares less.
    auto fullest = std::max_element(countries.begin(), countries.end(),
                                    [](const CatalogCountryCount &a, const CatalogCountryCount &b) { return a.count < b.count; });
    m_replies[Reader::YearCounts] = fetch(client.url(CatalogPath::SearchParamsCountList, YearCountQuery(fullest->id)));
    const CatalogSearch search{fullest->id.trimmed(), {}, {}};
    m_replies[Reader::RecordCount] = fetch(client.url(CatalogPath::SearchRecCount, RecordCountQuery(search)));
    const CatalogInstallation who{QStringLiteral("00112233445566778899aabbccddeeff"), QStringLiteral("3"), QStringLiteral("6.1"),
                                  QStringLiteral("2014 ver. 1.17"), QStringLiteral("en")};
    m_replies[Reader::MainSearch] = fetch(client.url(CatalogPath::MainSearch, MainSearchQuery(who, search, 1)));
    // The undamaged replies read as they should, so the loop below damages
    // something real.
    QVERIFY(!ReadLookupListReply(m_replies[Reader::LookupList]).countries.isEmpty());
    QVERIFY(!ReadYearCountReply(m_replies[Reader::YearCounts]).isEmpty());
    QVERIFY(ReadRecordCountReply(m_replies[Reader::RecordCount]).total > 0);
    const QVector<CatalogItem> items = ReadMainSearchReply(m_replies[Reader::MainSearch]);
    QVERIFY(!items.isEmpty());
    // Stores the joined fields of each undamaged item, against which damaged items are told apart
    // in read().
    for (const CatalogItem &item : items)
        m_originalShapes.insert(item.name + item.firstIssuedDate + item.firstIssuedYear + item.mintage + item.denomination
                                + item.countryNumber + item.worldPaperMoneyNumber);
}

// True when the reader returned results that keep the rules, or threw a KalvorError with a
// non-blank message. Other exception types are not caught here and leave the function.
bool TestReplyFuzz::read(Reader reader, const QByteArray &reply, QString *why)
{
    try {
        switch (reader) {
        case Reader::LookupList: {
            const CatalogLookupLists lists = ReadLookupListReply(reply);
            // Both lists are checked; an entry with an empty number counts as broken, like text
            // holding control characters.
            for (const auto *list : {&lists.countries, &lists.keywords}) {
                for (const CatalogLookupEntry &e : *list) {
                    if (hasControlCharacters(e.name) || e.number.isEmpty()) {
                        *why = QStringLiteral("lookup entry \"%1\" / \"%2\"").arg(e.number, e.name);
                        return false;
                    }
                }
            }
            break;
        }
        case Reader::CountryCounts:
            // After damage such as "-1", no count may come out negative.
            for (const CatalogCountryCount &c : ReadCountryCountReply(reply)) {
                if (c.count < 0 || hasControlCharacters(c.name)) {
                    *why = QStringLiteral("country count %1 \"%2\"").arg(c.count).arg(c.name);
                    return false;
                }
            }
            break;
        case Reader::YearCounts:
            for (const CatalogYearCount &y : ReadYearCountReply(reply)) {
                if (y.count < 0 || hasControlCharacters(y.name)) {
                    *why = QStringLiteral("year count %1 \"%2\"").arg(y.count).arg(y.name);
                    return false;
                }
            }
            break;
        case Reader::RecordCount: {
            const CatalogRecordCount count = ReadRecordCountReply(reply);
            // packetCount() is checked as well, because the huge totals from the damage reach it
            // too.
            if (count.packetSize <= 0 || count.total < 0 || count.packetCount() < 0) {
                *why = QStringLiteral("record count %1 in packets of %2").arg(count.total).arg(count.packetSize);
                return false;
            }
            break;
        }
        case Reader::MainSearch: {
            const QVector<CatalogItem> whole = ReadMainSearchReply(reply);
            // Read while arriving, in pieces of any size, it gives the same.
            MainSearchReader stream;
            stream.start();
            // Seeded with the reply size, so a given reply is cut into the same pieces of 1 to
            // 4096 bytes on every run.
            std::mt19937 cuts(quint32(reply.size()));
            for (qsizetype at = 0; at < reply.size();) {
                const qsizetype n = 1 + qsizetype(cuts() % 4096);
                // The last piece is clipped to the bytes left; at may then pass the end, which
                // ends the loop.
                stream.feed(QByteArrayView(reply).sliced(at, std::min(n, reply.size() - at)));
                at += n;
            }
            const QVector<CatalogItem> streamed = stream.finish();
            // Reading in pieces and reading the whole reply must give the same number of items and
            // the same key fields.
            if (streamed.size() != whole.size()) {
                *why = QStringLiteral("%1 items read whole, %2 read while arriving").arg(whole.size()).arg(streamed.size());
                return false;
            }
            for (qsizetype i = 0; i < whole.size(); ++i) {
                if (streamed[i].uniqueNumber != whole[i].uniqueNumber || streamed[i].name != whole[i].name
                    || streamed[i].frontLarge != whole[i].frontLarge) {
                    *why = QStringLiteral("item %1 differs when read while arriving").arg(i);
                    return false;
                }
                if (hasControlCharacters(whole[i].name) || hasControlCharacters(whole[i].denomination)) {
                    *why = QStringLiteral("item text \"%1\"").arg(whole[i].name);
                    return false;
                }
                // A picture that does not decode costs only its preview.
                DecodePreviewPicture(whole[i].frontLarge);
                DecodePreviewPicture(whole[i].backLarge);
                // Damaged items, one per catalogue number, for the import.
                const CatalogItem &item = whole[i];
                const QString shape = item.name + item.firstIssuedDate + item.firstIssuedYear + item.mintage + item.denomination
                                      + item.countryNumber + item.worldPaperMoneyNumber;
                // At most 400 items are kept: only damaged ones, and only one per catalogue
                // number.
                if (m_survivors.size() < 400 && !m_originalShapes.contains(shape) && !m_survivorNumbers.contains(item.uniqueNumber)) {
                    m_survivorNumbers.insert(item.uniqueNumber);
                    m_survivors.append(item);
                }
            }
            break;
        }
        }
    } catch (const KalvorError &e) {
        // A KalvorError is a clean ending only when it carries a message that is not blank.
        if (e.message().trimmed().isEmpty()) {
            *why = QStringLiteral("an error without a message");
            return false;
        }
    }
    return true;
}

void TestReplyFuzz::mutatedRepliesEndCleanly_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<int>("rounds");
    // 2000 damaged rounds for each reader.
    QTest::newRow("lookup list") << int(Reader::LookupList) << 2000;
    QTest::newRow("country counts") << int(Reader::CountryCounts) << 2000;
    QTest::newRow("year counts") << int(Reader::YearCounts) << 2000;
    QTest::newRow("record count") << int(Reader::RecordCount) << 2000;
    QTest::newRow("main search") << int(Reader::MainSearch) << 2000;
}

void TestReplyFuzz::mutatedRepliesEndCleanly()
{
    QFETCH(int, reader);
    QFETCH(int, rounds);
    const QByteArray original = m_replies.value(Reader(reader));
    // The seed differs for each reader, so each reader gets its own sequence, and that sequence is
    // the same on every run.
    Mutator mutate(quint32(20261214 + reader));
    for (int round = 0; round < rounds; ++round) {
        // Each round damages a fresh copy of the original, so damage does not build up from round
        // to round.
        const QByteArray reply = mutate(original);
        QString why;
        // The message gives the round and the first 80 bytes of the damaged reply in hex, enough
        // to find the case again.
        QVERIFY2(read(Reader(reader), reply, &why),
                 qPrintable(QStringLiteral("round %1: %2; reply begins %3").arg(round).arg(why, QString::fromLatin1(reply.left(80).toHex()))));
    }
}

void TestReplyFuzz::survivorsImportAsCheckedValues()
{
    // Relies on the main-search row of mutatedRepliesEndCleanly having run earlier in this
    // process.
    QVERIFY2(!m_survivors.isEmpty(), "no item survived the damaged packets");
    PageFile file;
    QVERIFY(file.open(QStringLiteral("fuzz.fdb"), [](FbTransaction &) {}));
    TDMKalvorTemp temp;
    const CatalogHeldData held = ReadCatalogHeldData(file.dm);
    CatalogPacketRows packet;
    for (const CatalogItem &item : std::as_const(m_survivors)) {
        QVector<QVariant> row = CatalogItemRow(item, held);
        // Each row is ticked, so the importer takes every survivor.
        row[ResultField::CHECKED] = true;
        packet.rows.append(row);
    }
    temp.AppendPacket(packet);
    QVector<int> rows;
    // Row indexes 0 to n-1, which covers every row of the appended packet.
    for (int i = 0; i < packet.rows.size(); ++i)
        rows.append(i);

    DefaultValueNotices notices;
    CatalogImporter importer(file.dm, temp.cdsImportBanknoteData, rows, ImportFieldFlags(), notices);
    // Prepares 50 rows per step until prepareStep reports that it is done; the loop body is empty
    // on purpose.
    while (!importer.prepareStep(50)) {
    }
    QStringList errors;
    const bool written = importer.write(&errors);
    // Counts the rows in a separate read-only transaction after the write has ended.
    FbTransaction tr(file.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    const int stored = tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt();
    const int links = tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK")).toInt();
    tr.commit();
    // Either every row is stored, or none are, together with no keyword links and a non-blank
    // error.
    if (written) {
        // Every item is in, each value checked (a damaged one left empty or cut).
        QCOMPARE(stored, int(rows.size()));
    } else {
        // Or nothing is.
        QVERIFY2(!errors.isEmpty() && !errors.first().trimmed().isEmpty(), "a failed import without a message");
        QCOMPARE(stored, 0);
        QCOMPARE(links, 0);
    }
}

QTEST_GUILESS_MAIN(TestReplyFuzz)
#include "tst_replyfuzz.moc"
