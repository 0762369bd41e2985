/*
 * Tests for the shipped data formats and files. Catalog text is escaped to ASCII, packed into a
 * 64-character alphabet and later cleaned back by CleanCatalogText. A sample record is twenty
 * fields joined by ';' and ended by a "-----" line, the last four fields holding picture bytes.
 * The tests cover the encoder's round trip and stop rules, the alphabet's fixed set, parsing and
 * writing sample files, and the error thrown for a missing resource. They also check the files in
 * ResourceFolder() for content that must hold across all three of them.
 */
#include "db/CatalogText.h"
#include "db/ShippedFiles.h"

#include <QDate>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

QString u8(const char *text) { return QString::fromUtf8(text); }

// Follows the writer's path for one text field: non-ASCII is escaped first, so the Latin-1
// conversion loses nothing (escapedTextTravels checks the escaped text is pure ASCII), and the
// bytes are then six-bit encoded.
QString encoded(const QString &text) { return EncodeSixBitText(EscapeNonAscii(text).toLatin1()); }

// The sixteen text fields of a hand-made sample record, as the encoder
// would write them, followed by four picture fields.
QStringList sampleFields()
{
    // The sixteen values are chosen for what sampleRecords expects back. The padded " 112 " must
    // come back as "112", the blank "   " and the empty strings as empty, and " 3, ,7 " as the
    // list 3 and 7, so blanks are trimmed and empty list items dropped.
    const QStringList text = {
        u8("10 C\u00f3rdobas"), QStringLiteral(" 112 "), QString(), QStringLiteral("1996"),
        QStringLiteral("10"), u8("C\u00f3rdoba"), QStringLiteral("   "), QStringLiteral("130 x 65 mm"),
        QStringLiteral("P-181"), QStringLiteral("1996"), QStringLiteral("1996-05-01"), QString(),
        QString(), QStringLiteral("4711"), QStringLiteral(" 3, ,7 "), QStringLiteral("2,5"),
    };
    QStringList fields;
    for (const QString &value : text)
        fields.append(encoded(value));
    // Picture fields are plain Base64 of raw bytes rather than six-bit text, and the reader must
    // return these bytes unchanged.
    for (const char *bytes : {"front small", "front large", "back small", "back large"})
        fields.append(QString::fromLatin1(QByteArray(bytes).toBase64()));
    return fields;
}

// Each line ends in a newline, including the last. Latin-1 is enough because every encoded field
// is ASCII.
QByteArray fileOf(const QStringList &lines) { return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1(); }

} // namespace

class TestShippedFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanCatalogText_data();
    void cleanCatalogText();
    void sixBitRoundTrip_data();
    void sixBitRoundTrip();
    void decodingStopsOutsideTheAlphabet_data();
    void decodingStopsOutsideTheAlphabet();
    void alphabetKeepsTheFileFormatsIntact();
    void alphabetIsTheOneOfTheShippedFiles();
    void escapedTextTravels_data();
    void escapedTextTravels();
    void sampleRecords_data();
    void sampleRecords();
    void writtenSampleDataReadsBack();
    void missingFile_data();
    void missingFile();
    void generatedDatabaseInfo();
    void generatedLanguages();
    void generatedSamples();
};

void TestShippedFiles::cleanCatalogText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("escaped accents") << QStringLiteral("\\u00e9t\\u00e9") << u8("\u00e9t\u00e9");
    QTest::newRow("upper-case hex digits") << QStringLiteral("Cura\\u00E7ao") << u8("Cura\u00e7ao");
    QTest::newRow("no-break space removed") << QStringLiteral("10\\u00a0Euro") << QStringLiteral("10Euro");
    QTest::newRow("upper-case no-break space kept") << QStringLiteral("10\\u00A0Euro") << u8("10\u00a0Euro");
    QTest::newRow("surrogate pair") << QStringLiteral("\\ud83d\\udcb5 note") << u8("\U0001F4B5 note");
    QTest::newRow("escape yielding a backslash is not read again") << QStringLiteral("\\u005cu00e9")
                                                                    << QStringLiteral("\\u00e9");
    QTest::newRow("short escape left alone") << QStringLiteral("A\\u00e") << QStringLiteral("A\\u00e");
    QTest::newRow("escaped slash") << QStringLiteral("Rhodesia\\/Zimbabwe") << QStringLiteral("Rhodesia/Zimbabwe");
    QTest::newRow("curly quotes") << u8("\u201cPula\u201e") << QStringLiteral("\"Pula\"");
    QTest::newRow("escaped curly quote") << QStringLiteral("\\u201cPula") << QStringLiteral("\"Pula");
    QTest::newRow("angle quotes") << u8("\u00bbKruger\u00ab") << QStringLiteral("\"Kruger\"");
    QTest::newRow("escaped tab removed") << QStringLiteral("A\\tB") << QStringLiteral("AB");
    QTest::newRow("double backslash removed") << QStringLiteral("A\\\\B") << QStringLiteral("AB");
    // The tab escape is removed first, leaving one backslash from "\\" followed by B. If the
    // double backslash went first, "AtB" would result instead.
    QTest::newRow("tab escape goes before double backslash") << QStringLiteral("A\\\\tB") << QStringLiteral("A\\B");
    QTest::newRow("leading apostrophe turns all") << QStringLiteral("'Big' Note's") << QStringLiteral("\"Big\" Note\"s");
    QTest::newRow("apostrophe inside kept") << QStringLiteral("C\\u00f4te d'Ivoire") << u8("C\u00f4te d'Ivoire");
    QTest::newRow("escaped leading apostrophe") << QStringLiteral("\\u0027Hi\\u0027") << QStringLiteral("\"Hi\"");
    QTest::newRow("leading tilde turns all") << QStringLiteral("~Queen~ ~") << QStringLiteral("\"Queen\" \"");
    QTest::newRow("tilde inside kept") << QStringLiteral("A~B") << QStringLiteral("A~B");
    // The leading check looks at the text before trimming, so a blank in front keeps the
    // apostrophe. The blank is trimmed afterwards.
    QTest::newRow("apostrophe after leading blank kept") << QStringLiteral(" 'A'") << QStringLiteral("'A'");
    QTest::newRow("trimmed") << QStringLiteral("  Malta \t") << QStringLiteral("Malta");
    // Trimming happens after unescaping, so an escaped space at the start is trimmed too.
    QTest::newRow("escaped space trimmed") << QStringLiteral("\\u0020Malta") << QStringLiteral("Malta");
    QTest::newRow("blank") << QStringLiteral("   ") << QString();
    QTest::newRow("only a no-break space") << QStringLiteral("\\u00a0") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestShippedFiles::cleanCatalogText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CleanCatalogText(text), expected);
}

void TestShippedFiles::sixBitRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // One array holding every byte value from 0 to 255 in order.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // Three bytes fill four characters exactly, so the lengths 0 to 5 cover
    // every remainder of bits, and the offsets put each byte value at each
    // position within a group.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("1 byte") << QByteArray("A");
    QTest::newRow("2 bytes") << QByteArray("AB");
    QTest::newRow("3 bytes") << QByteArray("ABC");
    QTest::newRow("4 bytes") << QByteArray("ABCD");
    QTest::newRow("5 bytes") << QByteArray("ABCDE");
    QTest::newRow("high bits") << QByteArray("\xff\x80\x7f\x01\xfe");
    QTest::newRow("all byte values") << all;
    QTest::newRow("all byte values after one") << QByteArray("x") + all;
    QTest::newRow("all byte values after two") << QByteArray("xy") + all;
}

void TestShippedFiles::sixBitRoundTrip()
{
    QFETCH(QByteArray, bytes);
    const QString text = EncodeSixBitText(bytes);
    // The decoder returns a QString with one character per decoded byte, so the Latin-1 form of
    // the input is what must come back.
    QCOMPARE(DecodeSixBitText(text), QString::fromLatin1(bytes));
}

// Decoding stops at the first character outside the alphabet and keeps the bytes completed before
// it. Text after the stop is dropped, and a stop at the very start gives an empty string.
void TestShippedFiles::decodingStopsOutsideTheAlphabet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString ab = EncodeSixBitText("ab");
    const QString cd = EncodeSixBitText("cd");
    QTest::newRow("padding") << ab + QStringLiteral("=") + cd << QStringLiteral("ab");
    // Three bytes fill four characters exactly, so nothing is lost before the padding begins.
    QTest::newRow("double padding") << EncodeSixBitText("abc") + QStringLiteral("==") << QStringLiteral("abc");
    QTest::newRow("padding first") << QStringLiteral("=") + ab << QString();
    QTest::newRow("blank") << ab + QStringLiteral(" ") + cd << QStringLiteral("ab");
    QTest::newRow("carriage return") << ab + QStringLiteral("\r") << QStringLiteral("ab");
    QTest::newRow("non-ASCII") << ab + u8("\u00e9") + cd << QStringLiteral("ab");
    QTest::newRow("empty line") << QString() << QString();
}

void TestShippedFiles::decodingStopsOutsideTheAlphabet()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DecodeSixBitText(text), expected);
}

void TestShippedFiles::alphabetKeepsTheFileFormatsIntact()
{
    // The alphabet must be 64 distinct printable ASCII characters. None may be '=', ';', '|' or
    // '-', which the file formats use themselves, for instance ';' between fields and '-' in the
    // "-----" record separator.
    const QLatin1StringView alphabet = SixBitAlphabet();
    QCOMPARE(alphabet.size(), 64);
    QSet<QChar> seen;
    for (const QChar c : alphabet) {
        QVERIFY2(c.unicode() > 32 && c.unicode() < 127, "printable ASCII only");
        QVERIFY2(!QStringLiteral("=;|-").contains(c), qPrintable(QStringLiteral("'%1' belongs to the file formats").arg(c)));
        seen.insert(c);
    }
    QCOMPARE(seen.size(), 64);
}

// Files written with an earlier build must stay readable: the alphabet is
// part of the file format.
void TestShippedFiles::alphabetIsTheOneOfTheShippedFiles()
{
    // A fixed encoded value pins the alphabet's order. Any change to the alphabet would make files
    // written earlier decode differently.
    QCOMPARE(EncodeSixBitText("COUNTRY"), QStringLiteral("EwxfDstJOE"));
    QCOMPARE(DecodeSixBitText(QStringLiteral("EwxfDstJOE")), QStringLiteral("COUNTRY"));
}

// Each row runs one text field through the whole write-and-read path: escaping, six-bit encoding,
// decoding and cleaning.
void TestShippedFiles::escapedTextTravels_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QStringLiteral("Soviet Union");
    QTest::newRow("accents") << u8("S\u00e3o Tom\u00e9 and Pr\u00edncipe");
    QTest::newRow("apostrophe inside") << u8("C\u00f4te d'Ivoire");
    QTest::newRow("cyrillic") << u8("\u0420\u0443\u0441\u0441\u043a\u0438\u0439");
    QTest::newRow("chinese") << u8("\u4e2d\u6587");
    QTest::newRow("outside the basic plane") << u8("\U0001F4B5 note");
}

void TestShippedFiles::escapedTextTravels()
{
    QFETCH(QString, text);
    const QString escaped = EscapeNonAscii(text);
    for (const QChar c : escaped)
        QVERIFY(c.unicode() < 128);
    QCOMPARE(CleanCatalogText(DecodeSixBitText(EncodeSixBitText(escaped.toLatin1()))), text);
}

void TestShippedFiles::sampleRecords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expectedCount");

    const QStringList fields = sampleFields();
    const QString record = fields.join(QLatin1Char(';'));
    const QString separator = QStringLiteral("-----");

    // A record needs at least twenty fields. Fewer are skipped without stopping the read, and
    // extra fields are accepted.
    QTest::newRow("20 fields") << fileOf({record, separator}) << 1;
    QTest::newRow("19 fields skipped") << fileOf({fields.mid(0, 19).join(QLatin1Char(';')), separator}) << 0;
    QTest::newRow("21 fields") << fileOf({record + QStringLiteral(";extra"), separator}) << 1;
    QTest::newRow("short record between two good ones")
        << fileOf({record, separator, fields.mid(0, 19).join(QLatin1Char(';')), separator, record, separator}) << 2;
    // Only text closed by a separator line counts as a record. Trailing text, or a file with no
    // separator at all, gives nothing.
    QTest::newRow("text after the last separator ignored") << fileOf({record, separator, record}) << 1;
    QTest::newRow("no separator at all") << fileOf({record}) << 0;

    // The reader joins lines without a separator, so a record may be broken
    // anywhere, even inside a field.
    QStringList broken;
    // Cuts the record into seven-character lines, so some cuts fall inside fields and next to ';'.
    for (qsizetype at = 0; at < record.size(); at += 7)
        broken.append(record.mid(at, 7));
    broken.append(separator);
    QTest::newRow("record broken across lines") << fileOf(broken) << 1;
}

void TestShippedFiles::sampleRecords()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expectedCount);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("SampleData.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // Each row writes its own file first, since the reader takes a path rather than bytes.
    const QVector<SampleNote> notes = ReadSampleDataFile(path);
    QCOMPARE(notes.size(), expectedCount);
    // Every record built from sampleFields must parse to the same values, so one set of checks
    // serves rows with one or two records.
    for (const SampleNote &note : notes) {
        QCOMPARE(note.name, u8("10 C\u00f3rdobas"));
        QCOMPARE(note.countryNumber, QStringLiteral("112"));
        QVERIFY(note.series.isEmpty());
        QCOMPARE(note.issuedYear, QStringLiteral("1996"));
        QCOMPARE(note.currency, u8("C\u00f3rdoba"));
        QVERIFY(note.mintage.isEmpty());
        QCOMPARE(note.size, QStringLiteral("130 x 65 mm"));
        QCOMPARE(note.worldPaperMoneyNumber, QStringLiteral("P-181"));
        QCOMPARE(note.firstIssuedDate, QStringLiteral("1996-05-01"));
        QVERIFY(note.lastIssuedYear.isEmpty());
        QCOMPARE(note.uniqueNumber, QStringLiteral("4711"));
        QCOMPARE(note.keywordNumbers, QStringList({QStringLiteral("3"), QStringLiteral("7")}));
        QCOMPARE(note.statusIds, QStringList({QStringLiteral("2"), QStringLiteral("5")}));
        QCOMPARE(note.frontSmall, QByteArray("front small"));
        QCOMPARE(note.frontLarge, QByteArray("front large"));
        QCOMPARE(note.backSmall, QByteArray("back small"));
        QCOMPARE(note.backLarge, QByteArray("back large"));
    }
}

void TestShippedFiles::writtenSampleDataReadsBack()
{
    // Text that would break the record apart or the encoding if written
    // as it stands: the field separator, the record separator, characters
    // outside Latin-1 and outside the basic plane, and empty fields.
    SampleNote a;
    // The name holds the field separator, Cyrillic text and a character outside the basic plane,
    // and the series equals the record separator.
    a.name = u8("10 C\u00f3rdobas; \u0417\u043b\u043e\u0442\u044b\u0439 \U0001F4B5");
    a.countryNumber = QStringLiteral("112");
    a.series = QStringLiteral("-----");
    a.issuedYear = QStringLiteral("1996");
    a.denomination = QStringLiteral("1/2");
    a.mintage = QStringLiteral("250000");
    a.firstIssuedDate = QStringLiteral("1996-05-01");
    a.uniqueNumber = QStringLiteral("4711");
    a.keywordNumbers = {QStringLiteral("3"), QStringLiteral("7")};
    a.statusIds = {QStringLiteral("2")};
    // The length is given explicitly so the leading NUL byte does not end the array. The bytes
    // also hold ';', a newline and the separator.
    a.frontSmall = QByteArray("\x00\xff;\n-----", 10);
    // A large picture field to check that size alone does not break the round trip.
    a.backLarge = QByteArray(70000, 'x');
    // Only the name is set, so every other field of this record travels empty. Unset fields of a,
    // such as currency and frontLarge, must come back empty too.
    SampleNote b;
    b.name = QStringLiteral("Second");

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SampleData.dat"));
    WriteSampleDataFile(path, {a, b});
    const QVector<SampleNote> notes = ReadSampleDataFile(path);
    QCOMPARE(notes.size(), 2);
    const SampleNote &r = notes[0];
    QCOMPARE(r.name, a.name);
    QCOMPARE(r.countryNumber, a.countryNumber);
    QCOMPARE(r.series, a.series);
    QCOMPARE(r.issuedYear, a.issuedYear);
    QCOMPARE(r.denomination, a.denomination);
    QVERIFY(r.currency.isEmpty());
    QCOMPARE(r.mintage, a.mintage);
    QCOMPARE(r.firstIssuedDate, a.firstIssuedDate);
    QCOMPARE(r.uniqueNumber, a.uniqueNumber);
    QCOMPARE(r.keywordNumbers, a.keywordNumbers);
    QCOMPARE(r.statusIds, a.statusIds);
    QCOMPARE(r.frontSmall, a.frontSmall);
    QVERIFY(r.frontLarge.isEmpty());
    QCOMPARE(r.backLarge, a.backLarge);
    QCOMPARE(notes[1].name, b.name);

    // A folder that is not there cannot take the file.
    QVERIFY_THROWS_EXCEPTION(KalvorError, WriteSampleDataFile(folder.filePath(QStringLiteral("no/such/SampleData.dat")), {a}));
}

void TestShippedFiles::missingFile_data()
{
    QTest::addColumn<QString>("fileName");
    // Each row carries its reader as a callable, so one test body can check all three file kinds.
    QTest::addColumn<std::function<void(const QString &)>>("read");

    QTest::newRow("Language.dat") << QStringLiteral("Language.dat")
                                  << std::function<void(const QString &)>([](const QString &path) { ReadLanguageFile(path); });
    QTest::newRow("DatabaseInfo.dat") << QStringLiteral("DatabaseInfo.dat")
                                      << std::function<void(const QString &)>([](const QString &path) { ReadDatabaseInfoFile(path); });
    QTest::newRow("SampleData.dat") << QStringLiteral("SampleData.dat")
                                    << std::function<void(const QString &)>([](const QString &path) { ReadSampleDataFile(path); });
}

void TestShippedFiles::missingFile()
{
    QFETCH(QString, fileName);
    QFETCH(std::function<void(const QString &)>, read);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(fileName);
    // The readers report a missing file by throwing MissingResourceError. Its message is the path
    // followed by fixed text, and QFAIL catches the case where nothing is thrown.
    try {
        read(path);
        QFAIL("no exception for a missing file");
    } catch (const MissingResourceError &error) {
        QCOMPARE(error.message(), path + QStringLiteral("\nDoes not exist.\nReinstalling the application may fix this problem."));
    }
}

// Reads the shipped DatabaseInfo.dat and checks its size and content. Both lists must reach a
// minimum count. Every number must be an integer and unique within its own list, and every name
// must be present. Country names with accents and apostrophes must survive the encoding.
void TestShippedFiles::generatedDatabaseInfo()
{
    const DatabaseInfoFile info = ReadDatabaseInfoFile(ResourceFolder() + QStringLiteral("/DatabaseInfo.dat"));
    QVERIFY2(info.countries.size() >= 190, qPrintable(QString::number(info.countries.size())));
    QVERIFY2(info.keywords.size() >= 120, qPrintable(QString::number(info.keywords.size())));

    QSet<QString> names;
    // Numbers are only required to be unique within each list, so a country and a keyword may
    // share one. Names are gathered from countries only.
    for (const QVector<LookupEntry> *list : {&info.countries, &info.keywords}) {
        QSet<QString> numbers;
        for (const LookupEntry &entry : *list) {
            bool isNumber = false;
            entry.number.toInt(&isNumber);
            QVERIFY2(isNumber, qPrintable(entry.number));
            QVERIFY2(!numbers.contains(entry.number), qPrintable(entry.number + QStringLiteral(" twice")));
            numbers.insert(entry.number);
            QVERIFY2(!entry.name.isEmpty(), qPrintable(entry.number));
            if (list == &info.countries)
                names.insert(entry.name);
        }
    }
    for (const QString &name : {QStringLiteral("Yugoslavia"), QStringLiteral("European Union"),
                                u8("C\u00f4te d'Ivoire"), u8("Cura\u00e7ao"), u8("S\u00e3o Tom\u00e9 and Pr\u00edncipe")})
        QVERIFY2(names.contains(name), qPrintable(name));
}

// The shipped language list must start with English and hold unique ids of one to five characters.
// For Russian, nameShow must be the native name followed by " - Russian".
void TestShippedFiles::generatedLanguages()
{
    const QVector<LanguageRow> languages = ReadLanguageFile(ResourceFolder() + QStringLiteral("/Language.dat"));
    QVERIFY(languages.size() >= 14);
    QCOMPARE(languages.first().id, QStringLiteral("en"));
    QCOMPARE(languages.first().nameShow, QStringLiteral("English"));

    QSet<QString> ids;
    for (const LanguageRow &language : languages) {
        QVERIFY2(!language.id.isEmpty() && language.id.size() <= 5, qPrintable(language.id));
        QVERIFY2(!ids.contains(language.id), qPrintable(language.id));
        ids.insert(language.id);
        QVERIFY(!language.name.isEmpty());
        QVERIFY(!language.nameUnicode.isEmpty());
        if (language.id == QLatin1String("ru")) {
            QCOMPARE(language.nameUnicode, u8("\u0420\u0443\u0441\u0441\u043a\u0438\u0439"));
            QCOMPARE(language.nameShow, u8("\u0420\u0443\u0441\u0441\u043a\u0438\u0439 - Russian"));
        }
    }
    QVERIFY(ids.contains(QStringLiteral("ru")));
}

// Cross-checks the shipped samples against DatabaseInfo.dat. Every country number and keyword of a
// note must appear there, statuses must lie between 2 and 5, and unique numbers must not repeat.
// Dates must be empty or ISO, each of the four pictures must be a JPEG of the expected size, and
// the large front and back pictures must differ.
void TestShippedFiles::generatedSamples()
{
    const DatabaseInfoFile info = ReadDatabaseInfoFile(ResourceFolder() + QStringLiteral("/DatabaseInfo.dat"));
    QSet<QString> countries;
    for (const LookupEntry &entry : info.countries)
        countries.insert(entry.number);
    QSet<QString> keywords;
    for (const LookupEntry &entry : info.keywords)
        keywords.insert(entry.number);

    const QVector<SampleNote> notes = ReadSampleDataFile(ResourceFolder() + QStringLiteral("/SampleData.dat"));
    QVERIFY2(notes.size() >= 8, qPrintable(QString::number(notes.size())));

    QSet<QString> uniqueNumbers;
    for (const SampleNote &note : notes) {
        const QByteArray which = note.name.toUtf8();
        QVERIFY2(!note.name.isEmpty() && !note.denomination.isEmpty() && !note.currency.isEmpty(), which);
        QVERIFY2(countries.contains(note.countryNumber), which);
        QVERIFY2(!note.keywordNumbers.isEmpty(), which);
        for (const QString &keyword : note.keywordNumbers)
            QVERIFY2(keywords.contains(keyword), qPrintable(note.name + QStringLiteral(": keyword ") + keyword));
        QVERIFY2(!note.statusIds.isEmpty(), which);
        for (const QString &status : note.statusIds)
            QVERIFY2(status.toInt() >= 2 && status.toInt() <= 5, which);
        QVERIFY2(!uniqueNumbers.contains(note.uniqueNumber), which);
        uniqueNumbers.insert(note.uniqueNumber);
        for (const QString &date : {note.firstIssuedDate, note.lastIssuedDate})
            QVERIFY2(date.isEmpty() || QDate::fromString(date, Qt::ISODate).isValid(), which);

        // Pairs each picture with its required pixel size: 200 by 100 for small pictures and 800
        // by 400 for large ones.
        const struct
        {
            const QByteArray *bytes;
            QSize size;
        } pictures[] = {{&note.frontSmall, {200, 100}}, {&note.frontLarge, {800, 400}},
                        {&note.backSmall, {200, 100}}, {&note.backLarge, {800, 400}}};
        for (const auto &picture : pictures) {
            // JPEG data begins with the bytes FF D8 FF, so this catches non-JPEG data before the
            // image is decoded.
            QVERIFY2(picture.bytes->startsWith("\xff\xd8\xff"), which);
            QImage image;
            QVERIFY2(image.loadFromData(*picture.bytes, "JPG"), which);
            QCOMPARE(image.size(), picture.size);
        }
        QVERIFY2(note.frontLarge != note.backLarge, which);
    }
}

QTEST_GUILESS_MAIN(TestShippedFiles)
#include "tst_shippedfiles.moc"
