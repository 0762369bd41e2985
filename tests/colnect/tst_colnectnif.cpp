// The New Items Form: its cell rules and the files it makes.

#include "TestFolder.h"

#include "common/QorSettings.h"
#include "output/ColnectArchive.h"
#include "output/ColnectNif.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <zip.h>

namespace {

// Returns "<missing>" when the file cannot be opened, so a comparison fails visibly rather than
// matching empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

ColnectRecord record(int id, const QString &country, const QString &currency, const QString &name)
{
    ColnectRecord r;
    r.id = id;
    r.country = country;
    r.currency = currency;
    r.name = name;
    return r;
}

// The header block as it must stand for a country and currency.
QByteArray header(const QByteArray &country, const QByteArray &currency)
{
    // Lines end in CRLF and fields are separated by semicolons. Country and currency are spliced
    // in as the writer prints them. The submitter line matches the padded name and address given
    // in filesPerCountryAndCurrency, with the name trimmed.
    return "Colnect New Items Form (NIF) : Banknotes;\r\n\r\n\r\n"
           "Thank you for submitting new information to our database. Your help is most appreciated :);\r\n"
           "Please follow the guidelines:;;;" + QByteArray(ColnectSites::Guidelines) + ";\r\n"
           "When finished editing, please rename and email us at:;;;" + QByteArray(ColnectSites::SubmissionMail) + ";\r\n"
           "Please make sure you're using the latest version of this form, found at: ;;;" +
           QByteArray(ColnectSites::FormDownload) + ";\r\n"
           "This is version; Kalvor 2014 ver. 1.17\r\n\r\n"
           "PART I : General Information;\r\n"
           "Submitted By;;Ann O'Neil;ann@example.org;\r\n"
           "Country Name;;" + country + ";\r\n"
           "Catalog Name;;World Paper Money [361];\r\n"
           "Denomination Currency;;" + currency + ";\r\n\r\n"
           "NOTE: Items from different countries / currencies should be submitted using different files.\r\n\r\n\r\n"
           "PART II : The Items;\r\n"
           "Please fill the following information carefully and review before submitting.;\r\n"
           "Note each column has a hint on the expected input.;\r\n\r\n"
           "Series;Catalog Code;Value;Subject;Date Issued;Last Issue Date;Obverse picture file name;"
           "Reverse picture file name;Width in mm;Height in mm;Mintage;Comments;Colnect number;\r\n";
}

} // namespace

// The _data/slot pairs drive the cell and name helpers row by row. The later slots run
// ColnectNifWriter and PackColnectArchive against fresh temporary folders.
class TestColnectNif : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void issueDates_data();
    void issueDates();
    void currencyNames_data();
    void currencyNames();
    void pictures_data();
    void pictures();
    void quoting_data();
    void quoting();
    void safeFileNames_data();
    void safeFileNames();
    void encoding();

    void filesPerCountryAndCurrency();
    void picturesWrittenBesideTheFiles();
    void fileThatCannotBeCreated();
    void archiveHoldsTheFilesFlat();
    void archiveCancelled();
};

// The size is split at "x", "X" or "×". Without a separator, all the digits and the comma go to
// the width and the height stays empty. A third figure is ignored, and decimal commas and points
// are kept.
void TestColnectNif::sizes_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("spaced") << "155 x 75 mm" << "155" << "75";
    QTest::newRow("tight") << "155x75" << "155" << "75";
    QTest::newRow("capital X") << "155X75" << "155" << "75";
    QTest::newRow("multiplication sign") << QString::fromUtf8("155 × 75") << "155" << "75";
    QTest::newRow("decimals") << "155,5 x 75.2" << "155,5" << "75.2";
    QTest::newRow("no separator") << "155 mm, 75" << "155,75" << "";
    QTest::newRow("third figure stops the height") << "155 x 75 x 0.1" << "155" << "75";
    QTest::newRow("empty") << "" << "" << "";
}

void TestColnectNif::sizes()
{
    QFETCH(QString, size);
    QFETCH(QString, width);
    QFETCH(QString, height);
    const ColnectSize s = ColnectSizeMm(size);
    QCOMPARE(s.width, width);
    QCOMPARE(s.height, height);
}

// A real date is preferred over the year. QDate(1899, 12, 31) counts as no date, so the year is
// used. With neither, the cell is an empty quoted field. ColnectCell always appends the ';'.
void TestColnectNif::issueDates_data()
{
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QVariant>("year");
    QTest::addColumn<QString>("cell");
    QTest::newRow("date wins") << QVariant(QDate(1944, 3, 7)) << QVariant(1950) << "\"1944-03-07\";";
    QTest::newRow("year alone") << QVariant() << QVariant(1950) << "\"1950\";";
    QTest::newRow("no-date value is no date") << QVariant(QDate(1899, 12, 31)) << QVariant(1950) << "\"1950\";";
    QTest::newRow("neither") << QVariant() << QVariant() << "\"\";";
}

void TestColnectNif::issueDates()
{
    QFETCH(QVariant, date);
    QFETCH(QVariant, year);
    QFETCH(QString, cell);
    QCOMPARE(ColnectCell(ColnectIssueDate(date, year)), cell);
}

// The result is the trimmed text after the first " - ", so "XOF - CFA - Franc" keeps "CFA -
// Franc". Without a hyphen the whole trimmed text is returned.
void TestColnectNif::currencyNames_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("name");
    QTest::newRow("code and name") << "USD - Dollar" << "Dollar";
    QTest::newRow("no hyphen") << " Dollar " << "Dollar";
    QTest::newRow("first hyphen only") << "XOF - CFA - Franc" << "CFA - Franc";
    QTest::newRow("empty") << "" << "";
}

void TestColnectNif::currencyNames()
{
    QFETCH(QString, currency);
    QFETCH(QString, name);
    QCOMPARE(ColnectCurrencyName(currency), name);
}

// A picture is sent when images are on and the bytes are non-empty. It is held back only when the
// catalogue flag is 1 and the record has a unique number. Flag 0, meaning the picture was
// replaced, or a missing unique number lets it through.
void TestColnectNif::pictures_data()
{
    QTest::addColumn<bool>("includeImages");
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QVariant>("fromCatalogue");
    QTest::addColumn<QVariant>("uniqueNumber");
    QTest::addColumn<bool>("sent");
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 picture");
    QTest::newRow("own record, own picture") << true << jpeg << QVariant() << QVariant() << true;
    QTest::newRow("catalogue record, catalogue picture") << true << jpeg << QVariant(1) << QVariant(4711) << false;
    QTest::newRow("catalogue record, picture replaced") << true << jpeg << QVariant(0) << QVariant(4711) << true;
    QTest::newRow("flag without a catalogue number") << true << jpeg << QVariant(1) << QVariant() << true;
    QTest::newRow("images off") << false << jpeg << QVariant() << QVariant() << false;
    QTest::newRow("no picture") << true << QByteArray() << QVariant() << QVariant() << false;
}

void TestColnectNif::pictures()
{
    QFETCH(bool, includeImages);
    QFETCH(QByteArray, picture);
    QFETCH(QVariant, fromCatalogue);
    QFETCH(QVariant, uniqueNumber);
    QFETCH(bool, sent);
    QCOMPARE(ColnectSendsPicture(includeImages, picture, fromCatalogue, uniqueNumber), sent);
}

// ColnectCell always quotes, trims and doubles inner quotes. ColnectHeaderValue leaves plain text
// untouched, surrounding spaces included, and quotes only text containing a quote, a semicolon or
// a line break.
void TestColnectNif::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("headerValue");
    QTest::newRow("plain") << "  Queen  " << "\"Queen\";" << "  Queen  ";
    QTest::newRow("quote") << "5 \"big\"" << "\"5 \"\"big\"\"\";" << "\"5 \"\"big\"\"\"";
    QTest::newRow("semicolon") << "a;b" << "\"a;b\";" << "\"a;b\"";
    QTest::newRow("line break") << "a\r\nb" << "\"a\r\nb\";" << "\"a\r\nb\"";
    QTest::newRow("empty") << "" << "\"\";" << "";
}

void TestColnectNif::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, cell);
    QFETCH(QString, headerValue);
    QCOMPARE(ColnectCell(value), cell);
    QCOMPARE(ColnectHeaderValue(value), headerValue);
}

// The name is the date as yyyyMMdd, then "-BN-", then the trimmed country. Slashes, reserved
// characters, control characters and each leading dot become '_', while inner dots and accented
// letters stay, so "..x.y" gives "__x.y".
void TestColnectNif::safeFileNames_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << " Peru " << "20240102-BN-Peru.csv";
    QTest::newRow("slashes") << "A/B\\C" << "20240102-BN-A_B_C.csv";
    QTest::newRow("reserved") << "a<b>c:d\"e|f?g*h" << "20240102-BN-a_b_c_d_e_f_g_h.csv";
    QTest::newRow("control") << QStringLiteral("a\tb\x01") << "20240102-BN-a_b_.csv";
    QTest::newRow("leading dots") << "..x.y" << "20240102-BN-__x.y.csv";
    QTest::newRow("accents kept") << QString::fromUtf8("Curaçao") << QString::fromUtf8("20240102-BN-Curaçao.csv");
}

void TestColnectNif::safeFileNames()
{
    QFETCH(QString, country);
    QFETCH(QString, name);
    QCOMPARE(ColnectFileName(QDate(2024, 1, 2), country, 1), name);
    // chopped(4) drops ".csv": the second file of a day and country gets "_2" before the
    // extension, the first gets no suffix.
    QCOMPARE(ColnectFileName(QDate(2024, 1, 2), country, 2), name.chopped(4) + QStringLiteral("_2.csv"));
}

void TestColnectNif::encoding()
{
    // Western letters and the typographic signs of the code page fit.
    QCOMPARE(ColnectFileBytes(QString::fromUtf8("Curaçao € – “x”")), QByteArray("Cura\xE7" "ao \x80 \x96 \x93x\x94"));
    // A letter outside it: the whole file in UTF-8 with a byte order mark.
    const QString greek = QString::fromUtf8("Ελλάδα €");
    QCOMPARE(ColnectFileBytes(greek), QByteArray("\xEF\xBB\xBF") + greek.toUtf8());
    // U+0081 has no place in Windows-1252, so the conversion reports failure. That failure is what
    // sends a file to UTF-8.
    QVERIFY(!ToWindows1252(QString(QChar(0x81))));
}

// Records are grouped by country and currency, compared after trimming and ignoring case. Each
// group gets one file, in order of first appearance. The header takes its country number and
// spelling from the group's first record, which is why 'PERU ' still shows "Peru [77]".
void TestColnectNif::filesPerCountryAndCurrency()
{
    TestFolder folder;
    // The last argument switches images on. The padded submitter name appears trimmed in the
    // header.
    ColnectNifWriter writer(folder.path(), QDate(2024, 1, 2), {QStringLiteral(" Ann O'Neil "), QStringLiteral("ann@example.org")},
                            true);
    ColnectRecord a1 = record(7, QStringLiteral("Aland"), QStringLiteral("EUR - Euro"), QStringLiteral("Lighthouse"));
    a1.countryNumber = 12;
    a1.series = QStringLiteral("1999 \"Sea\"");
    a1.catalogCode = QStringLiteral("P1a");
    a1.denomination = QStringLiteral("5");
    a1.firstIssuedDate = QDate(1999, 5, 1);
    a1.lastIssuedYear = 2001;
    a1.size = QStringLiteral("155 x 75 mm");
    a1.mintage = qint64(1000000);
    a1.description = QStringLiteral("Blue; faded");
    ColnectRecord b1 = record(8, QStringLiteral("Peru"), QStringLiteral("PEN - Sol"), QStringLiteral("Condor"));
    b1.countryNumber = 77;
    b1.uniqueNumber = 4711;
    ColnectRecord b2 = record(9, QStringLiteral("PERU "), QStringLiteral("pen - sol"), QStringLiteral("Llama"));
    ColnectRecord b3 = record(10, QStringLiteral("Peru"), QStringLiteral("PEI - Inti"), QStringLiteral("Inca"));
    b3.countryNumber = 77;
    for (const ColnectRecord &r : {a1, b1, b2, b3})
        writer.add(r);
    writer.finish();

    QCOMPARE(writer.files(), (QStringList{QStringLiteral("20240102-BN-Aland.csv"), QStringLiteral("20240102-BN-Peru.csv"),
                                          QStringLiteral("20240102-BN-Peru_2.csv")}));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 3);
    // The row follows the header's column order. The size is split into width 155 and height 75.
    // The Colnect number cell is empty here and holds 4711 for Condor, the record with a unique
    // number.
    const QByteArray aland = header("Aland [12]", "Euro") +
                             "\"1999 \"\"Sea\"\"\";\"P1a\";\"5\";\"Lighthouse\";\"1999-05-01\";\"2001\";\"\";\"\";\"155\";\"75\";"
                             "\"1000000\";\"Blue; faded\";\"\";\r\n";
    QCOMPARE(readAll(folder.path() + QStringLiteral("/20240102-BN-Aland.csv")), aland);
    // "PERU " and "pen - sol" sort with "Peru" and "PEN - Sol": one file.
    const QByteArray peru = header("Peru [77]", "Sol") +
                            "\"\";\"\";\"\";\"Condor\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"4711\";\r\n"
                            "\"\";\"\";\"\";\"Llama\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\r\n";
    QCOMPARE(readAll(folder.path() + QStringLiteral("/20240102-BN-Peru.csv")), peru);
    const QByteArray inti = header("Peru [77]", "Inti") +
                            "\"\";\"\";\"\";\"Inca\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\"\";\r\n";
    QCOMPARE(readAll(folder.path() + QStringLiteral("/20240102-BN-Peru_2.csv")), inti);
}

// Pictures are named with the record id padded to six digits plus _F or _B. files() lists the csv
// first, then the pictures in the order they were added. The catalogue front (flag 1, unique
// number 99) is left out.
void TestColnectNif::picturesWrittenBesideTheFiles()
{
    TestFolder folder;
    // The explicit length keeps the zero byte and everything after it, which checks that picture
    // bytes are copied whole.
    const QByteArray front("\xFF\xD8\xFF\xE0 front \x00 bytes", 20);
    const QByteArray back("\xFF\xD8\xFF\xE0 back");
    ColnectRecord own = record(42, QStringLiteral("Chile"), QStringLiteral("Peso"), QStringLiteral("Own"));
    own.front = front;
    own.back = back;
    ColnectRecord catalogue = record(43, QStringLiteral("Chile"), QStringLiteral("Peso"), QStringLiteral("Catalogue"));
    catalogue.uniqueNumber = 99;
    catalogue.front = front;
    catalogue.frontFromCatalogue = 1;
    catalogue.back = back;
    catalogue.backFromCatalogue = 0; // replaced by the user: sent
    {
        // The writer lives in this block, so it is destroyed before the files are read back.
        ColnectNifWriter writer(folder.path(), QDate(2024, 1, 2), {}, true);
        writer.add(own);
        writer.add(catalogue);
        writer.finish();
        QCOMPARE(writer.files(), (QStringList{QStringLiteral("20240102-BN-Chile.csv"), QStringLiteral("000042_F.jpg"),
                                              QStringLiteral("000042_B.jpg"), QStringLiteral("000043_B.jpg")}));
    }
    QCOMPARE(readAll(folder.path() + QStringLiteral("/000042_F.jpg")), front);
    QCOMPARE(readAll(folder.path() + QStringLiteral("/000043_B.jpg")), back);
    const QByteArray text = readAll(folder.path() + QStringLiteral("/20240102-BN-Chile.csv"));
    QVERIFY(text.contains("\"Own\";\"\";\"\";\"000042_F.jpg\";\"000042_B.jpg\";"));
    QVERIFY(text.contains("\"Catalogue\";\"\";\"\";\"\";\"000043_B.jpg\";"));

    TestFolder noImages;
    // With images off, no picture files are written and both picture cells stay empty.
    ColnectNifWriter writer(noImages.path(), QDate(2024, 1, 2), {}, false);
    writer.add(own);
    writer.finish();
    QCOMPARE(writer.files(), QStringList{QStringLiteral("20240102-BN-Chile.csv")});
    QVERIFY(readAll(noImages.path() + QStringLiteral("/20240102-BN-Chile.csv")).contains("\"Own\";\"\";\"\";\"\";\"\";"));
}

void TestColnectNif::fileThatCannotBeCreated()
{
    TestFolder folder;
    // Something already stands where the file would go: it is neither
    // overwritten nor written into.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("20240102-BN-Chile.csv")));
    ColnectNifWriter writer(folder.path(), QDate(2024, 1, 2), {}, true);
    // The error comes from add() for the group's first record, so the file is created as soon as
    // its group appears, not in finish().
    try {
        writer.add(record(1, QStringLiteral("Chile"), QStringLiteral("Peso"), QStringLiteral("x")));
        QFAIL("no error");
    } catch (const ColnectFileError &e) {
        QCOMPARE(e.message(), QStringLiteral("Could not create file: '20240102-BN-Chile.csv'"));
    }
}

void TestColnectNif::archiveHoldsTheFilesFlat()
{
    TestFolder folder;
    // The working folder also receives the archive, whose name is in the list passed in.
    // PackColnectArchive must skip it.
    const QString dir = folder.path() + QStringLiteral("/Temp_x");
    QVERIFY(QDir().mkpath(dir));
    QByteArray big;
    // About 20000 repeated lines compress well below a third of their size, which proves that
    // deflate was really applied.
    for (int i = 0; i < 20000; ++i)
        big += "line of text " + QByteArray::number(i) + "\r\n";
    const QStringList names{QStringLiteral("a.csv"), QStringLiteral("000001_F.jpg")};
    for (const QString &n : names) {
        QFile f(dir + QLatin1Char('/') + n);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each file starts with its own name, so a swapped entry would fail the content check.
        f.write(n.toUtf8() + big);
    }
    const QString archive = dir + QStringLiteral("/Banknote_X.zip");
    QList<int> percents;
    PackColnectArchive(dir, names + QStringList{QStringLiteral("Banknote_X.zip")}, archive,
                       [&](int p) { percents.append(p); });
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last(), 100);

    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    QVERIFY(z);
    QCOMPARE(zip_get_num_entries(z, 0), zip_int64_t(2)); // never itself
    for (const QString &n : names) {
        zip_stat_t st;
        QCOMPARE(zip_stat(z, n.toUtf8().constData(), 0, &st), 0);
        QCOMPARE(st.comp_method, zip_uint16_t(ZIP_CM_DEFLATE));
        QVERIFY(st.comp_size < st.size / 3);
        QByteArray content(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen(z, n.toUtf8().constData(), 0);
        QVERIFY(f);
        QCOMPARE(zip_fread(f, content.data(), st.size), zip_int64_t(st.size));
        zip_fclose(f);
        QCOMPARE(content, n.toUtf8() + big);
    }
    zip_close(z);
}

void TestColnectNif::archiveCancelled()
{
    TestFolder folder;
    QFile f(folder.path() + QStringLiteral("/a.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4 << 20 is 4194304 bytes, large enough that packing does not finish before the flag is
    // looked at.
    f.write(QByteArray(4 << 20, 'x'));
    f.close();
    // With the flag already set, packing throws ColnectCancelled and must remove the partial
    // archive.
    std::atomic<bool> cancel{true};
    const QString archive = folder.path() + QStringLiteral("/B.zip");
    QVERIFY_THROWS_EXCEPTION(ColnectCancelled,
                             PackColnectArchive(folder.path(), {QStringLiteral("a.csv")}, archive, {}, &cancel));
    QVERIFY(!QFile::exists(archive));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.csv")}); // no temporary left
}

QTEST_GUILESS_MAIN(TestColnectNif)
#include "tst_colnectnif.moc"
