/*
 * Tests how catalogue service replies are read and how its queries are built. It covers the
 * bracket-and-bar record list format and field decoding measured against Qt's own Base64 decoder.
 * It also covers text cleaning, the lookup, count and record count replies, and the main search
 * reader fed in pieces against the whole body. The last tests check query strings and when lookup
 * lists are due for refresh. Helpers in the unnamed namespace build reply text the way the service
 * writes it.
 */
#include "web/CatalogClient.h"
#include "web/CatalogLookupUpdate.h"

#include <QtTest>

namespace {

// Every field travels as Base64, so tests encode raw bytes through this one helper.
QByteArray b64(const QByteArray &latin1)
{
    return latin1.toBase64();
}

// Writes records as one list: "[[" then fields joined by ',' and records by "];[", closed by
// "];]|". Two records {a,b},{c} give "[[YQ==,Yg==];[Yw==];]|", and no records give "[[];]|".
QByteArray list(const QList<QList<QByteArray>> &records)
{
    QByteArray out = "[[";
    for (int i = 0; i < records.size(); ++i) {
        if (i > 0)
            out += "];[";
        QList<QByteArray> encoded;
        for (const QByteArray &field : records[i])
            encoded.append(b64(field));
        out += encoded.join(',');
    }
    return out + "];]|";
}

} // namespace

class TestCatalogClient : public QObject
{
    Q_OBJECT
private slots:
    void recordList_data();
    void recordList();
    void oddMarks_data();
    void oddMarks();
    void base64_data();
    void base64();
    void base64EveryByte();
    void textDecoding_data();
    void textDecoding();
    void lookupReply_data();
    void lookupReply();
    void countReplies();
    void recordCount_data();
    void recordCount();
    void packetInPieces_data();
    void packetInPieces();
    void itemRecord();
    void queries_data();
    void queries();
    void refreshDue_data();
    void refreshDue();
};

// Raw lists without Base64, checking only how marks, blanks and separators cut the text.
void TestCatalogClient::recordList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArrayList>>("records");

    const QList<QByteArrayList> two{{"a", "b"}, {"c", "d"}};
    QTest::newRow("two records") << QByteArray("[[a,b];[c,d];]|") << two;
    // A bar before the opening brackets is dropped along with them.
    QTest::newRow("leading bar") << QByteArray("|[[a,b];[c,d];]|") << two;
    // Blanks and a line end around the list are trimmed before cutting.
    QTest::newRow("blanks around") << QByteArray("  [[a,b];[c,d];]|\r\n") << two;
    QTest::newRow("one record") << QByteArray("[[a,b,c];]|") << QList<QByteArrayList>{{"a", "b", "c"}};
    // The marks alone leave nothing, which means no record at all, not one empty record.
    QTest::newRow("empty list") << QByteArray("[[];]|") << QList<QByteArrayList>{};
    QTest::newRow("nothing") << QByteArray("") << QList<QByteArrayList>{};
    // Quotes mean nothing; only ";" and "," cut.
    QTest::newRow("quotes are plain") << QByteArray("[[\"a,b\"];]|") << QList<QByteArrayList>{{"\"a", "b\""}};
    // Commas with nothing between them still give fields, so a record keeps its field count.
    QTest::newRow("empty fields kept") << QByteArray("[[a,,];]|") << QList<QByteArrayList>{{"a", "", ""}};
}

void TestCatalogClient::recordList()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArrayList>, records);
    // The reader returns vectors, turned into byte array lists here for comparison.
    const QVector<QVector<QByteArray>> read = ReadRecordList(text);
    QCOMPARE(read.size(), records.size());
    for (int i = 0; i < records.size(); ++i)
        QCOMPARE(QByteArrayList(read[i].begin(), read[i].end()), records[i]);
}

// The reading steps applied literally to the whole text, to hold the
// reader's faster way against.
static QList<QByteArrayList> literalRead(QByteArray text)
{
    // The order matters: record boundaries become ';' before marks are stripped, and "|[[" goes
    // before "[[" so a leading bar leaves with its brackets. "[[a,b];[c,d];]|" becomes
    // "[[a,b;c,d];]|", then "[[a,b;c,d", then "a,b;c,d", giving {a,b} and {c,d}.
    text.replace("];[", ";");
    for (const char *mark : {"|[[", "];]|", "[[", "]]"})
        text.replace(mark, "");
    text = text.trimmed();
    QList<QByteArrayList> records;
    // Splitting empty text would yield one record with one empty field, so empty text returns no
    // records.
    if (text.isEmpty())
        return records;
    for (const QByteArray &record : text.split(';'))
        records.append(record.split(','));
    return records;
}

// Odd mixes of marks: stray bars, doubled or unbalanced brackets, lists one after another and
// empty fields, where the reader must still agree with the literal steps.
void TestCatalogClient::oddMarks_data()
{
    QTest::addColumn<QByteArray>("text");
    for (const char *text : {"|[[a];]|[[b]]", "[[a,b]];[c]", "]];[[", "a];];[b", "[[[a];]]|", "|||[[a,b];]|",
                             "[[a];]|;[[b];]|", "a|[[b", "[[a];[;[b]];]", "];]|];]|x", "[[,];[,];]|"})
        QTest::newRow(text) << QByteArray(text);
    // The length is given so the zero byte stays inside the text instead of ending the literal.
    QTest::newRow("zero byte inside") << QByteArray("[[a\0b];[c];]|", 13);
}

void TestCatalogClient::oddMarks()
{
    QFETCH(QByteArray, text);
    const QVector<QVector<QByteArray>> read = ReadRecordList(text);
    QList<QByteArrayList> flat;
    for (const QVector<QByteArray> &record : read)
        flat.append(QByteArrayList(record.begin(), record.end()));
    QCOMPARE(flat, literalRead(text));
}

// The short fields cover padded, unpadded, blank-broken, misplaced-'=' and invalid-character
// cases.
void TestCatalogClient::base64_data()
{
    QTest::addColumn<QByteArray>("field");
    for (const char *field : {"", "QQ==", "QUI=", "QUJD", "QUJDRA==", "QQ", "QUI", "Q Q==", "QUJD\r\n", "====",
                              "QQ==QUI=", "QU=D", "QUJD!", "/+/+", "AAAA"})
        QTest::newRow(field) << QByteArray(field).replace("\\r\\n", "\r\n");

    // Fields long enough for the wide decoding steps, of every length around
    // their block size, and with one bad character at places inside and
    // outside the blocks.
    QByteArray bytes;
    // Filler bytes from a fixed formula, so every run tests the same data.
    for (int i = 0; i < 400; ++i)
        bytes += char((i * 151 + 7) % 256);
    // Base64 of n bytes has 4 × ceil(n / 3) characters, so these lengths give fields from 44
    // characters (33 bytes) up to 536 (400 bytes).
    for (int length : {33, 35, 36, 37, 47, 48, 49, 50, 51, 60, 72, 95, 96, 97, 98, 99, 300, 400}) {
        const QByteArray field = bytes.left(length).toBase64();
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(length))) << field;
        // The spots are the start, just inside, on both sides of character 32, the middle and near
        // the end; for 33 bytes (44 characters) the last two are 27 and 39.
        for (qsizetype at : {qsizetype(0), qsizetype(5), qsizetype(31), qsizetype(32), field.size() / 2,
                             field.size() - 17, field.size() - 5}) {
            for (const char bad : {'=', '!', '\x80', '-', '_'}) {
                QByteArray broken = field;
                broken[at] = bad;
                // The row name gives the length, the bad character in hex and its position, so a
                // failure shows which case broke.
                QTest::newRow(qPrintable(QStringLiteral("%1 bytes, 0x%2 at %3").arg(length).arg(int(uchar(bad)), 0, 16).arg(at)))
                    << broken;
            }
        }
    }
}

void TestCatalogClient::base64()
{
    // Whatever the field, the bytes are those of the standard decoding.
    QFETCH(QByteArray, field);
    // Every field, broken or not, must decode to exactly what Qt's standard decoder gives.
    QCOMPARE(DecodeCatalogBytes(field), QByteArray::fromBase64(field));
}

void TestCatalogClient::base64EveryByte()
{
    // Each byte value, once at the start, the middle and near the end of a
    // field long enough for the wide decoding steps, decodes (or is
    // refused and read the forgiving way) as the standard decoding does.
    QByteArray bytes;
    // 300 bytes encode to 400 characters, so the positions below are 1, 163 and 380.
    for (int i = 0; i < 300; ++i)
        bytes += char((i * 73 + 11) % 256);
    const QByteArray field = bytes.toBase64();
    // 256 values at three spots make 768 changed fields, each checked against the standard
    // decoding.
    for (int value = 0; value < 256; ++value) {
        for (const qsizetype at : {qsizetype(1), qsizetype(163), field.size() - 20}) {
            QByteArray changed = field;
            changed[at] = char(value);
            QVERIFY2(DecodeCatalogBytes(changed) == QByteArray::fromBase64(changed),
                     qPrintable(QStringLiteral("byte %1 at %2").arg(value).arg(at)));
        }
    }
}

void TestCatalogClient::textDecoding_data()
{
    // The third column shows that plain decoding reads the bytes as Latin-1 and leaves escapes as
    // written; the second column shows the cleaning on top of that.
    QTest::addColumn<QByteArray>("bytes"); // what the Base64 carries
    QTest::addColumn<QString>("text");     // decoded and cleaned
    QTest::addColumn<QString>("decoded");  // decoded only

    QTest::newRow("escape of an accent") << QByteArray("Caf\\u00e9") << QStringLiteral("Café")
                                         << QStringLiteral("Caf\\u00e9");
    QTest::newRow("escape beyond Latin-1") << QByteArray("\\u0141\\u00f3d\\u017a") << QStringLiteral("Łódź")
                                           << QStringLiteral("\\u0141\\u00f3d\\u017a");
    // Only the lower-case escape of the no-break space is removed; the upper-case one below
    // becomes a real no-break space that is kept.
    QTest::newRow("lower-case no-break space removed") << QByteArray("10\\u00a0Euro") << QStringLiteral("10Euro")
                                                       << QStringLiteral("10\\u00a0Euro");
    QTest::newRow("upper-case no-break space kept") << QByteArray("10\\u00A0Euro") << QStringLiteral("10\u00a0Euro")
                                                    << QStringLiteral("10\\u00A0Euro");
    // A leading apostrophe turns every apostrophe into a double quote, the inner one included.
    QTest::newRow("leading apostrophe") << QByteArray("'Queen's Portrait' 5 Pounds")
                                        << QStringLiteral("\"Queen\"s Portrait\" 5 Pounds")
                                        << QStringLiteral("'Queen's Portrait' 5 Pounds");
    QTest::newRow("inner apostrophe kept") << QByteArray("Banque d'Etat") << QStringLiteral("Banque d'Etat")
                                           << QStringLiteral("Banque d'Etat");
    QTest::newRow("leading tilde") << QByteArray("~Specimen~ 1 Pound") << QStringLiteral("\"Specimen\" 1 Pound")
                                   << QStringLiteral("~Specimen~ 1 Pound");
    QTest::newRow("inner tilde kept") << QByteArray("About ~5") << QStringLiteral("About ~5") << QStringLiteral("About ~5");
    QTest::newRow("escaped slash") << QByteArray("Series 1995\\/96") << QStringLiteral("Series 1995/96")
                                   << QStringLiteral("Series 1995\\/96");
    QTest::newRow("byte above 127") << QByteArray("140 \xD7 70 mm") << QStringLiteral("140 × 70 mm")
                                    << QStringLiteral("140 × 70 mm");
    QTest::newRow("byte 255") << QByteArray("\xFF") << QStringLiteral("ÿ") << QStringLiteral("ÿ");
    QTest::newRow("trimmed") << QByteArray("  20 \t") << QStringLiteral("20") << QStringLiteral("20");
    // A text that is only a removed no-break space cleans to empty.
    QTest::newRow("only a no-break space") << QByteArray("\\u00a0") << QString() << QStringLiteral("\\u00a0");
    QTest::newRow("guillemets") << QByteArray("5 Lei \\u00abPeace\\u00bb") << QStringLiteral("5 Lei \"Peace\"")
                                << QStringLiteral("5 Lei \\u00abPeace\\u00bb");
}

void TestCatalogClient::textDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    const QByteArray field = b64(bytes);
    QCOMPARE(DecodeCatalogText(field), text);
    QCOMPARE(DecodeCatalogField(field), decoded);
    // The bytes themselves come back unchanged whatever escapes they contain.
    QCOMPARE(DecodeCatalogBytes(field), bytes);
}

void TestCatalogClient::lookupReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("countries"); // "number=name"
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<bool>("hasSeparator");

    // A reply is two lists back to back: countries first, then keywords, each record a number and
    // a name with escapes resolved.
    QTest::newRow("one of each") << QByteArray(list({{"10", "\\u00d6sterreich"}}) + list({{"2", "V\\u00f6gel"}}))
                                 << QStringList{QStringLiteral("10=Österreich")} << QStringList{QStringLiteral("2=Vögel")}
                                 << true;
    // A list closed with "]]" and no bar: every record lands in the
    // second list.
    QTest::newRow("no bar") << QByteArray(QByteArray("[[") + b64("10") + ',' + b64("Austria") + "];[" + b64("2") + ','
                                              + b64("Birds") + "]]")
                            << QStringList{} << QStringList{QStringLiteral("10=Austria"), QStringLiteral("2=Birds")}
                            << false;
    // Records with one field or a blank number are dropped; extra fields after the name are
    // ignored.
    QTest::newRow("short and blank records skipped")
        << QByteArray(list({{"10"}, {"  ", "Nowhere"}, {"11", "Azerbaijan"}}) + list({{"", "x"}, {"3", "Fish", "extra"}}))
        << QStringList{QStringLiteral("11=Azerbaijan")} << QStringList{QStringLiteral("3=Fish")} << true;
}

void TestCatalogClient::lookupReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, countries);
    QFETCH(QStringList, keywords);
    QFETCH(bool, hasSeparator);
    const CatalogLookupLists lists = ReadLookupListReply(reply);
    // Entries are flattened to "number=name" so whole lists compare in one step.
    const auto flat = [](const QVector<CatalogLookupEntry> &entries) {
        QStringList out;
        for (const CatalogLookupEntry &entry : entries)
            out.append(entry.number + QLatin1Char('=') + entry.name);
        return out;
    };
    QCOMPARE(flat(lists.countries), countries);
    QCOMPARE(flat(lists.keywords), keywords);
    QCOMPARE(lists.hasSeparator, hasSeparator);
}

void TestCatalogClient::countReplies()
{
    // Country records take four fields (id, name, name with count, count); the two-field record is
    // dropped. Year records take three.
    const QByteArray countries = list({{"10", "Austria", "Austria (120)", "120"}, {"11", "Short"}});
    const QByteArray years = list({{"1995", "1995 (12)", "12"}, {"UnknownYear", "Unknown (3)", "3"}});

    // The country reader takes only the first list of the combined reply.
    const QVector<CatalogCountryCount> c = ReadCountryCountReply(QByteArray(countries + years));
    QCOMPARE(c.size(), 1);
    QCOMPARE(c[0].id, QStringLiteral("10"));
    QCOMPARE(c[0].nameCount, QStringLiteral("Austria (120)"));
    QCOMPARE(c[0].count, 120);
    // No bar: no country list at all.
    const auto barless = [](QByteArray text) { return text.replace("];]|", "]]"); };
    QVERIFY(ReadCountryCountReply(barless(countries)).isEmpty());

    // The year reader takes the second list, and a year id such as UnknownYear passes as it
    // stands.
    const QVector<CatalogYearCount> y = ReadYearCountReply(QByteArray(countries + years));
    QCOMPARE(y.size(), 2);
    QCOMPARE(y[0].id, QStringLiteral("1995"));
    QCOMPARE(y[0].count, 12);
    QCOMPARE(y[1].id, QStringLiteral("UnknownYear"));
    QCOMPARE(y[1].nameCount, QStringLiteral("Unknown (3)"));
    // No bar: the whole reply is the year list.
    QCOMPARE(ReadYearCountReply(barless(years)).size(), 2);

    // A count that is no number is an error, not a zero.
    QVERIFY_THROWS_EXCEPTION(CatalogReplyError, ReadYearCountReply(QByteArray(list({{"x"}}) + list({{"1995", "1995 (a)", "a"}}))));
}

void TestCatalogClient::recordCount_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("packetSize"); // -1: the reply is refused
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("packets");

    // The packet count is rounded up: 120 records in packets of 50 make 50 + 50 + 20, three
    // packets; 45 in packets of 20 also make three.
    QTest::newRow("rounded up") << QByteArray("50;120") << 50 << 120 << 3;
    QTest::newRow("exact") << QByteArray("50;100") << 50 << 100 << 2;
    QTest::newRow("nothing found") << QByteArray("50;0") << 50 << 0 << 0;
    QTest::newRow("line end") << QByteArray(" 20;45\r\n") << 20 << 45 << 3;
    // Refused: counts that are words, a packet size of zero, a missing total and a negative total.
    QTest::newRow("words") << QByteArray("fifty;many") << -1 << 0 << 0;
    QTest::newRow("packet size 0") << QByteArray("0;10") << -1 << 0 << 0;
    QTest::newRow("one number") << QByteArray("50") << -1 << 0 << 0;
    QTest::newRow("negative") << QByteArray("50;-3") << -1 << 0 << 0;
}

void TestCatalogClient::recordCount()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, packetSize);
    QFETCH(int, total);
    QFETCH(int, packets);
    // A negative expected packet size marks a reply that must throw, so nothing else is checked.
    if (packetSize < 0) {
        QVERIFY_THROWS_EXCEPTION(CatalogReplyError, ReadRecordCountReply(reply));
        return;
    }
    const CatalogRecordCount count = ReadRecordCountReply(reply);
    QCOMPARE(count.packetSize, packetSize);
    QCOMPARE(count.total, total);
    QCOMPARE(count.packetCount(), packets);
}

// Four records of 25 fields, where field 17 is a long run of one high byte and field 18 a long run
// of zero bytes, so their Base64 spans many pieces.
void TestCatalogClient::packetInPieces_data()
{
    QTest::addColumn<QByteArray>("packet");

    QList<QList<QByteArray>> records;
    for (int n = 0; n < 4; ++n) {
        QList<QByteArray> fields;
        for (int i = 0; i < 25; ++i)
            fields.append(QByteArray::number(n * 100 + i));
        fields[17] = QByteArray(300 + n, char(0xD8 + n));
        fields[18] = QByteArray(1000 + 7 * n, '\0');
        records.append(fields);
    }
    const QByteArray packet = list(records);
    QTest::newRow("as the service writes it") << packet;
    QTest::newRow("leading bar") << QByteArray("|" + packet);
    QTest::newRow("blanks at the ends of the first and last record")
        << QByteArray(packet).replace("[[", "[[ \t").replace("];]|", "\r\n];]|");
    QTest::newRow("blanks around") << QByteArray(" " + packet + "\r\n");
    // A two-field record after the first boundary, too short to be an item.
    QTest::newRow("a short record between") << QByteArray(packet).insert(packet.indexOf("];[") + 3, "x,y];[");
    QTest::newRow("an empty record") << QByteArray(packet).insert(packet.indexOf("];[") + 3, "];[");
    QTest::newRow("more after the end") << QByteArray(packet + "[[a];]|");
    // Marks dropped into the middle of the packet, landing wherever half its length falls.
    QTest::newRow("odd marks inside") << QByteArray(packet).insert(packet.size() / 2, "[[|");
    QTest::newRow("closed without bar") << QByteArray(packet).replace("];]|", "]]");
    // Cut at two thirds, so the last record ends part way through.
    QTest::newRow("broken off") << packet.left(packet.size() * 2 / 3);
    QTest::newRow("empty list") << QByteArray("[[];]|");
    QTest::newRow("one record") << list({records[0]});
    QTest::newRow("nothing") << QByteArray();
}

void TestCatalogClient::packetInPieces()
{
    // However the body is cut into pieces, the items are those of the
    // whole body read at once.
    QFETCH(QByteArray, packet);
    // The body read in one call is the reference for every piece size.
    const QVector<CatalogItem> whole = ReadMainSearchReply(packet);
    // The comparison covers the number, name, mintage, size, front flag and the four pictures.
    const auto same = [](const CatalogItem &a, const CatalogItem &b) {
        return a.uniqueNumber == b.uniqueNumber && a.name == b.name && a.mintage == b.mintage && a.size == b.size
               && a.frontMissingFlag == b.frontMissingFlag && a.frontSmall == b.frontSmall
               && a.frontLarge == b.frontLarge && a.backSmall == b.backSmall && a.backLarge == b.backLarge;
    };
    // One reader serves all piece sizes; start() resets it before each pass.
    MainSearchReader reader;
    for (const qsizetype pieceSize : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5), qsizetype(64),
                                      qsizetype(1000), qsizetype(1 << 20)}) {
        reader.start();
        // The last piece is whatever is left: a 10-byte body in pieces of 3 goes in as 3, 3, 3 and
        // 1.
        for (qsizetype at = 0; at < packet.size(); at += pieceSize)
            reader.feed(QByteArrayView(packet).sliced(at, std::min(pieceSize, packet.size() - at)));
        const QVector<CatalogItem> read = reader.finish();
        QCOMPARE(read.size(), whole.size());
        for (qsizetype i = 0; i < read.size(); ++i)
            QVERIFY2(same(read[i], whole[i]), qPrintable(QStringLiteral("item %1, pieces of %2").arg(i).arg(pieceSize)));
    }
}

void TestCatalogClient::itemRecord()
{
    QList<QByteArray> fields;
    // 25 empty fields, the count an item record needs; only the fields checked below are filled.
    for (int i = 0; i < 25; ++i)
        fields.append(QByteArray());
    fields[0] = "12345";
    // The name has a leading apostrophe and a trailing lower-case no-break space escape, both
    // changed by cleaning.
    fields[1] = "'Lion's Gate' 5 Pounds\\u00a0";
    fields[11] = "-Pounds";
    fields[13] = "140 \xD7 70 mm";
    fields[15] = " 0 ";
    fields[16] = "http:\\/\\/host\\/Pictures\\/12345_front_large.jpg";
    // The length is given so the zero byte and the bytes after it belong to the picture.
    fields[17] = QByteArray("\xFF\xD8\xFF\x00 small \x80", 12);
    fields[18] = QByteArray("\xFF\xD8 large ", 9);
    fields[19] = "1";
    // 24 fields are one too few, so this record yields no item and only one item comes back.
    const QList<QByteArray> shortRecord(24, QByteArray("x"));
    const QVector<CatalogItem> items = ReadMainSearchReply(list({fields, shortRecord}));

    QCOMPARE(items.size(), 1);
    const CatalogItem &item = items[0];
    QCOMPARE(item.uniqueNumber, QStringLiteral("12345"));
    QCOMPARE(item.name, QStringLiteral("\"Lion\"s Gate\" 5 Pounds"));
    QCOMPARE(item.currency, QStringLiteral("-Pounds"));
    QCOMPARE(item.size, QStringLiteral("140 × 70 mm"));
    QCOMPARE(item.frontMissingFlag, QStringLiteral("0"));
    QCOMPARE(item.frontUrl, QStringLiteral("http://host/Pictures/12345_front_large.jpg"));
    // Pictures byte for byte, blanks and zero bytes included.
    QCOMPARE(item.frontSmall, fields[17]);
    QCOMPARE(item.frontLarge, fields[18]);
    QCOMPARE(item.backMissingFlag, QStringLiteral("1"));
    QVERIFY(item.backLarge.isEmpty());
}

void TestCatalogClient::queries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");

    // A search by country "10" and three years, with an empty middle part.
    CatalogSearch search{QStringLiteral("10"), QString(), QStringLiteral("1990,1991,UnknownYear")};
    const CatalogInstallation who{QStringLiteral("0f3a"), QStringLiteral("3"), QStringLiteral("6.1.0x64"),
                                  QStringLiteral("2014 ver. 1.17"), QStringLiteral("de")};

    QTest::newRow("lookup") << LookupListQuery(QStringLiteral("de")) << QStringLiteral("?p1=de");
    // Some parameters are written bare when empty ("&p2") and others always keep "=" ("p1=" in the
    // rows below); the two blank rows show which.
    QTest::newRow("country counts") << CountryCountQuery() << QStringLiteral("?&p1&p2&p3=1");
    // The id is trimmed, so " 10 " is sent as "10".
    QTest::newRow("year counts") << YearCountQuery(QStringLiteral(" 10 ")) << QStringLiteral("?&p1=10&p2");
    QTest::newRow("year counts, empty id") << YearCountQuery(QString()) << QStringLiteral("?&p1=&p2");
    QTest::newRow("record count") << RecordCountQuery(search) << QStringLiteral("?&p1=10&p2&p3=1990,1991,UnknownYear");
    QTest::newRow("record count, all blank") << RecordCountQuery({}) << QStringLiteral("?&p1&p2&p3");
    // Blanks in a value become %20 here, not '+'.
    QTest::newRow("main search") << MainSearchQuery(who, search, 3)
                                 << QStringLiteral("?&p1=0f3a&p2=3&p3=6.1.0x64&p4=2014%20ver.%201.17&p5&p6&p7&p8&p9"
                                                   "&p10=de&p11=10&p12&p13=1990,1991,UnknownYear&p14=3");
    QTest::newRow("main search, blanks") << MainSearchQuery({}, {}, 1)
                                         << QStringLiteral("?&p1=&p2=&p3=&p4=&p5&p6&p7&p8&p9&p10=&p11&p12&p13&p14=1");
    // Values can never split the query or add a parameter.
    QTest::newRow("ampersand and equals") << YearCountQuery(QStringLiteral("10&p3=1")) << QStringLiteral("?&p1=10%26p3%3D1&p2");
    QTest::newRow("hash, plus, percent") << RecordCountQuery({QStringLiteral("#1+2%"), {}, {}})
                                         << QStringLiteral("?&p1=%231%2B2%25&p2&p3");
    // Non-ASCII letters are sent as UTF-8 escapes: ö becomes %C3%B4.
    QTest::newRow("non-ASCII as UTF-8") << LookupListQuery(QStringLiteral("ö")) << QStringLiteral("?p1=%C3%B6");
}

void TestCatalogClient::queries()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    QCOMPARE(query, expected);
}

// A refresh is due when the stored language differs from the current one (case counts), nothing is
// stored, there was never a refresh, or six or more days have passed.
void TestCatalogClient::refreshDue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("daysAgo"); // -1: never refreshed
    QTest::addColumn<bool>("due");

    QTest::newRow("today") << "en" << "en" << 0 << false;
    QTest::newRow("five days") << "en" << "en" << 5 << false;
    QTest::newRow("six days") << "en" << "en" << 6 << true;
    QTest::newRow("never") << "en" << "en" << -1 << true;
    QTest::newRow("language changed today") << "en" << "de" << 0 << true;
    QTest::newRow("case differs") << "EN" << "en" << 0 << true;
    QTest::newRow("nothing stored") << "" << "en" << 0 << true;
}

void TestCatalogClient::refreshDue()
{
    QFETCH(QString, stored);
    QFETCH(QString, language);
    QFETCH(int, daysAgo);
    QFETCH(bool, due);
    // The base day sits just after a month end, so counting back days crosses the month boundary.
    const QDate today(2026, 3, 1); // across the end of February
    // A null date stands for never refreshed.
    const QDate last = daysAgo < 0 ? QDate() : today.addDays(-daysAgo);
    QCOMPARE(IsLookupRefreshDue(stored, language, last, today), due);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCatalogClient)
#include "tst_catalogclient.moc"
