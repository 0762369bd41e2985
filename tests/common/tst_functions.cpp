/*
 * Exercises the free helper functions under test: text cleanup and parsing, ISO dates and file
 * sizes, picture detection, loading and JPEG conversion, starting programs, colour lightness,
 * guarded folder deletion and parsing of a web service reply. Most checks are data-driven: each
 * slot ending in _data fills a table, and QtTest feeds its rows one by one to the slot of the same
 * name. Pictures are drawn in memory by testPicture and turned into file bytes by encoded, which
 * writes GIF itself and uses Qt's image writers for every other format. initTestCase points HOME
 * at a folder inside a temporary directory before any test runs, and cleanupTestCase restores it,
 * so the deletion and protected-path checks only touch throw-away files.
 */
#include "common/QorFunctions.h"

#include "common/QorSettings.h"
#include "platform/KalvorError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// Lets GraphicClass values travel inside QVariant, which QTest::addColumn and QFETCH need for the
// detectGraphicClass table.
Q_DECLARE_METATYPE(GraphicClass)

namespace {

// Draws a picture with a red top-left quarter and a green bottom-right quarter on a dark blue
// background, or on a fully transparent one when withAlpha is set. For 40×30 the red block covers
// x 0–19 and y 0–14, which is why later checks sample pixel (5, 5) as red.
QImage testPicture(int width, int height, bool withAlpha = false)
{
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(withAlpha ? Qt::transparent : Qt::darkBlue);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, height / 2, width / 2, height / 2, Qt::green);
    return image;
}

// Qt reads GIF but cannot write it, so the tests make their own: 8-bit
// codes with a clear code before the table would outgrow them.
QByteArray gifOf(const QImage &image)
{
    // The first four entries are black plus the three colours testPicture draws; Qt::darkBlue is
    // (0, 0, 128), so it lands on index 3. The other 124 table slots are written as black.
    const QList<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 128)};
    // Writes a 16-bit value low byte first, as GIF stores its sizes; 300 becomes the bytes 0x2C,
    // 0x01.
    const auto le16 = [](int value) -> QByteArray { return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF); };
    QByteArray gif = "GIF89a" + le16(image.width()) + le16(image.height());
    gif += char(0xF6); // global table of 128 colours
    // Background colour index and pixel aspect ratio, both left at zero.
    gif += '\0';
    gif += '\0';
    for (int i = 0; i < 128; ++i) {
        const QRgb colour = palette.value(i, qRgb(0, 0, 0));
        gif += char(qRed(colour));
        gif += char(qGreen(colour));
        gif += char(qBlue(colour));
    }
    // Image descriptor: ',' then left and top at 0, the full width and height, and a zero flags
    // byte, so there is no local colour table and no interlacing.
    gif += ',' + le16(0) + le16(0) + le16(image.width()) + le16(image.height()) + '\0';
    gif += char(7); // minimum code size: codes are 8 bits, clear 128, end 129

    QByteArray codes;
    // Starting at 100 forces a clear code before the very first pixel. After a clear, each further
    // code adds one table entry from 130 upward, so 100 codes leave the next free code at most 229
    // and the code width never has to grow past 8 bits.
    int sinceClear = 100;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (sinceClear == 100) {
                codes += char(128);
                sinceClear = 0;
            }
            // Each pixel becomes one literal code, its palette index, with no compression. Forcing
            // full alpha lets the lookup match the opaque palette entries; a colour missing from
            // the palette gives -1 from indexOf and is clamped to 0, black.
            codes += char(std::max<qsizetype>(0, palette.indexOf(image.pixel(x, y) | 0xFF000000)));
            ++sinceClear;
        }
    }
    // End-of-information code; the decoder reads no codes after it.
    codes += char(129);
    // The code stream goes out in sub-blocks of at most 255 bytes, each led by its length byte;
    // the zero byte after the loop ends the image data and ';' is the GIF trailer.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size()) + block;
    }
    gif += '\0';
    gif += ';';
    return gif;
}

// Returns the file bytes of image in the named format. A format Qt cannot write, for example when
// an image plugin is absent, ends the whole run through qFatal, so empty bytes never reach a
// detection or loading check.
QByteArray encoded(const QImage &image, const char *format)
{
    if (qstrcmp(format, "gif") == 0)
        return gifOf(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        qFatal("cannot write a %s test picture", format);
    return bytes;
}

// Smallest enhanced-metafile header the detector accepts: 44 bytes, record type 1 in the first
// byte, the ' EMF' signature at offset 40, every other byte zero.
QByteArray metafileHeader()
{
    QByteArray bytes(44, '\0');
    bytes[0] = 1; // record type of the EMF header
    bytes.replace(40, 4, " EMF");
    return bytes;
}

// Pads a short signature with zero bytes to 64 in total, so the buffer is long enough to classify
// and only its leading bytes decide the class.
QByteArray withZeros(QByteArray head, int size = 64)
{
    head.append(QByteArray(size - head.size(), '\0'));
    return head;
}

// The QtTest checks here return from this helper only: a failure is still recorded against the
// running test, but the caller carries on after it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

// QtTest runs every private slot as a test; initTestCase and cleanupTestCase run once around all
// of them.
class TestFunctions : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests create and is deleted with its contents when the test object is
    // destroyed.
    QTemporaryDir m_temp;
    // HOME as it was before initTestCase, written back by cleanupTestCase.
    QByteArray m_realHome;
    // Home folder the tests run under, three levels down in m_temp, so its parent and grandparent
    // are throw-away folders as well for the protected-path rows.
    QString m_fakeHome;

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        // Every test here sees a home folder inside the temporary folder, so a
        // fault in the deletion guard can only ever reach throw-away files.
        m_realHome = qgetenv("HOME");
        m_fakeHome = m_temp.filePath(QStringLiteral("outer/inner/home"));
        QVERIFY(QDir().mkpath(m_fakeHome));
        // The sentinel lets deleteFolderSilentlyRefusesHome prove that a refused deletion left the
        // home folder's contents in place.
        writeFile(m_fakeHome + QStringLiteral("/sentinel.txt"), "keep me");
        qputenv("HOME", m_fakeHome.toUtf8());
        // QDir::homePath reads HOME here; a failure in initTestCase makes QtTest skip every test,
        // so no deletion check runs unless HOME really was redirected.
        QCOMPARE(QDir::homePath(), m_fakeHome);
    }

    void cleanupTestCase() { qputenv("HOME", m_realHome); }

    // --- Text -------------------------------------------------------------

    void getSortName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("article") << "The Bank" << "Bank";
        QTest::newRow("lower case") << "the bank" << "bank";
        QTest::newRow("upper case") << "THE Bank" << "Bank";
        // Matching ignores case for non-ASCII letters too: 'ÜBER' matches the lower-case 'über' in
        // the omit list.
        QTest::newRow("non-ASCII article") << QStringLiteral("ÜBER Geld") << "Geld";
        // Only a whole word is dropped: 'Theatre' starts with 'the' yet stays.
        QTest::newRow("word starting like one") << "Theatre notes" << "Theatre notes";
        // A lone article is kept rather than leaving an empty sort name.
        QTest::newRow("article alone") << "The" << "The";
        QTest::newRow("only one article dropped") << "The The Bank" << "The Bank";
        QTest::newRow("spaces after article") << "Der   Schein " << "Schein";
        QTest::newRow("article at the end") << "Bank The" << "Bank The";
        // The article counts only at the very start: after a leading blank nothing is dropped and
        // the text is merely trimmed, so neither the blank nor the empty list entry acts as an
        // article.
        QTest::newRow("leading space") << " The Bank" << "The Bank";
        QTest::newRow("trimmed") << "  Bank  " << "Bank";
        QTest::newRow("empty") << "" << "";
    }

    void getSortName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The empty entry comes from a trailing ';' in the stored list.
        const QStringList omit = {"the", "der", QStringLiteral("über"), ""};
        // The two-argument form takes the omit list directly, so these rows do not depend on the
        // stored settings.
        QCOMPARE(GetSortName(text, omit), expected);
    }

    void getSortNameUsesSettings()
    {
        // The one-argument form reads Settings().FSortOmitWord; the list is saved first and put
        // back at the end so later tests see the original words.
        const QStringList saved = Settings().FSortOmitWord;
        Settings().FSortOmitWord = {QStringLiteral("le")};
        QCOMPARE(GetSortName(QStringLiteral("Le Franc")), QStringLiteral("Franc"));
        // 'the' is no longer in the list, so nothing is dropped.
        QCOMPARE(GetSortName(QStringLiteral("The Franc")), QStringLiteral("The Franc"));
        Settings().FSortOmitWord = saved;
    }

    void extractDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("firstRun");
        QTest::newRow("none") << "abc" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
        // With the second argument true only the first run of digits comes back: 'a12b34' gives
        // '12', while false joins all runs into '1234'.
        QTest::newRow("two runs") << "a12b34" << "1234" << "12";
        // Leading zeros stay, since the result is text rather than a number.
        QTest::newRow("leading zeros") << "No. 0045-7" << "00457" << "0045";
        QTest::newRow("digits only") << "987" << "987" << "987";
        // Only ASCII '0'–'9' count: the two non-ASCII digits are skipped, leaving '3' for both
        // calls.
        QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661\u0662 3") << "3" << "3";
    }

    void extractDigits()
    {
        QFETCH(QString, text);
        QFETCH(QString, all);
        QFETCH(QString, firstRun);
        QCOMPARE(ExtractDigits(text, false), all);
        QCOMPARE(ExtractDigits(text, true), firstRun);
    }

    void digitAndNumberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("digitsOnly");
        QTest::addColumn<bool>("numberText");
        // Empty text is neither digits-only nor number text.
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("digits") << "0123456789" << true << true;
        // IsNumberText also allows a decimal point or comma among the digits; a sign, a blank or
        // an exponent makes it false.
        QTest::newRow("decimal point") << "1.5" << false << true;
        QTest::newRow("decimal comma") << "1,5" << false << true;
        QTest::newRow("minus") << "-1" << false << false;
        QTest::newRow("space") << " 1" << false << false;
        QTest::newRow("exponent") << "1e3" << false << false;
        QTest::newRow("non-ASCII digit") << QStringLiteral("\u0663") << false << false;
    }

    void digitAndNumberText()
    {
        QFETCH(QString, text);
        QFETCH(bool, digitsOnly);
        QFETCH(bool, numberText);
        QCOMPARE(IsDigitsOnly(text), digitsOnly);
        QCOMPARE(IsNumberText(text), numberText);
    }

    void intToZeroPadded_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("padded") << qint64(7) << 7 << "0000007";
        QTest::newRow("zero") << qint64(0) << 3 << "000";
        // The width is a minimum: a value with more digits comes back whole, and width 0 adds no
        // zeros.
        QTest::newRow("wider than width") << qint64(1234567) << 3 << "1234567";
        QTest::newRow("no width") << qint64(42) << 0 << "42";
    }

    void intToZeroPadded()
    {
        QFETCH(qint64, value);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(IntToZeroPadded(value, width), expected);
    }

    void trimmedLeft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // Count -1 means the whole text. Otherwise the first count characters are taken and then
        // trimmed: the first four of '  abc  ' are '  ab', which trims to 'ab'; a count past the
        // end takes everything.
        QTest::newRow("whole text") << "  abc  " << -1 << "abc";
        QTest::newRow("first four") << "  abc  " << 4 << "ab";
        QTest::newRow("count beyond") << "abc " << 10 << "abc";
        QTest::newRow("none") << "abc" << 0 << "";
    }

    void trimmedLeft()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(TrimmedLeft(text, count), expected);
    }

    void base64ToText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ASCII") << "SGVsbG8=" << "Hello";
        QTest::newRow("empty") << "" << "";
        // E9 FF 80 00 41: every byte becomes the character of the same code.
        QString high;
        for (int code : {0xE9, 0xFF, 0x80, 0x00, 0x41})
            high.append(QChar(code));
        // Each decoded byte maps to one character, the zero byte included, so the result has five
        // characters and does not stop at the zero.
        QTest::newRow("bytes above 127") << "6f+AAEE=" << high;
    }

    void base64ToText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Base64ToText(text), expected);
    }

    // --- Dates and sizes ----------------------------------------------------

    void isoTextToDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        // The first ten characters must be four digits, a separator, two digits, a separator and
        // two digits, and must form a real date; anything after them, such as a time, is ignored.
        QTest::newRow("date") << "2014-02-03" << QDate(2014, 2, 3);
        QTest::newRow("time after it") << "2014-12-31 23:59" << QDate(2014, 12, 31);
        QTest::newRow("leap day") << "2012-02-29" << QDate(2012, 2, 29);
        QTest::newRow("other separators") << "2014/02/03" << QDate(2014, 2, 3);
        QTest::newRow("30 February") << "2014-02-30" << NoDate();
        QTest::newRow("month 13") << "2014-13-01" << NoDate();
        // Month and day need two digits each.
        QTest::newRow("short") << "2014-2-3" << NoDate();
        QTest::newRow("cut off") << "2014-02-0" << NoDate();
        QTest::newRow("empty") << "" << NoDate();
        QTest::newRow("garbage") << "yesterday!" << NoDate();
        QTest::newRow("letter in day") << "2014-02-0x" << NoDate();
        QTest::newRow("locale format") << "03.02.2014" << NoDate();
    }

    void isoTextToDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const QDate date = IsoTextToDate(text);
        QCOMPARE(date, expected);
        // Each valid date must print back as the first ten input characters with '-' separators;
        // '2014/02/03' comes back as '2014-02-03'.
        if (!IsNoDate(expected)) {
            QCOMPARE(DateToIsoText(date), text.left(10).replace(QLatin1Char('/'), QLatin1Char('-')));
            QCOMPARE(DateToCompactText(date), date.toString(QStringLiteral("yyyyMMdd")));
        }
    }

    void noDate()
    {
        // NoDate is the fixed date 1899-12-31 and IsNoDate tests for exactly that value; the next
        // day already counts as a real date.
        QCOMPARE(NoDate(), QDate(1899, 12, 31));
        QVERIFY(IsNoDate(QDate(1899, 12, 31)));
        QVERIFY(!IsNoDate(QDate(1900, 1, 1)));
        QCOMPARE(DateToCompactText(QDate(2014, 2, 3)), QStringLiteral("20140203"));
    }

    void formatFileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        const qint64 kb = 1024;
        // Up to 1000 bytes stay in bytes; above that the value is divided by 1024 until it is 1000
        // or less, shown with two decimals and a '.': 1001 / 1024 = 0.977 gives '0.98 kb', 1500 /
        // 1024 = 1.465 gives '1.46 kb'.
        QTest::newRow("0") << qint64(0) << "0.00 bytes";
        QTest::newRow("999") << qint64(999) << "999.00 bytes";
        QTest::newRow("1000") << qint64(1000) << "1000.00 bytes";
        QTest::newRow("1001") << qint64(1001) << "0.98 kb";
        QTest::newRow("1500") << qint64(1500) << "1.46 kb";
        QTest::newRow("5 MB") << 5 * kb * kb << "5.00 MB";
        QTest::newRow("3 GB") << 3 * kb * kb * kb << "3.00 GB";
        QTest::newRow("2 TB") << 2 * kb * kb * kb * kb << "2.00 TB";
        QTest::newRow("1000 TB") << 1000 * kb * kb * kb * kb << "1000.00 TB";
        // Past 1000 TB there is no larger unit, and the result is empty text.
        QTest::newRow("beyond TB") << 1001 * kb * kb * kb * kb << "";
    }

    void formatFileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        // A comma-decimal locale must not change the text.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = FormatFileSize(bytes);
        // The default locale is restored before comparing, because a failing QCOMPARE returns at
        // once and would otherwise leave the comma locale in place for every later test.
        QLocale::setDefault(saved);
        QCOMPARE(text, expected);
    }

    void fileSizeOf()
    {
        const QString path = m_temp.filePath(QStringLiteral("sized.bin"));
        writeFile(path, QByteArray(1234, 'x'));
        QCOMPARE(FileSizeOf(path), qint64(1234));
        // -1 marks both a path that does not exist and a path that is a folder.
        QCOMPARE(FileSizeOf(m_temp.filePath(QStringLiteral("missing.bin"))), qint64(-1));
        QCOMPARE(FileSizeOf(m_temp.path()), qint64(-1));
    }

    // --- Pictures -----------------------------------------------------------

    void detectGraphicClass_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<GraphicClass>("expected");
        const QImage picture = testPicture(32, 32);
        // Every row encodes the same 32×32 picture, so only the format differs.
        QTest::newRow("png") << encoded(picture, "png") << GraphicClass::Png;
        QTest::newRow("jpeg") << encoded(picture, "jpeg") << GraphicClass::Jpeg;
        QTest::newRow("gif") << encoded(picture, "gif") << GraphicClass::Gif;
        QTest::newRow("tiff") << encoded(picture, "tiff") << GraphicClass::Tiff;
        QTest::newRow("ico") << encoded(picture, "ico") << GraphicClass::Icon;
        // BMP bytes are valid yet classed None: BMP is not among the recognised classes.
        QTest::newRow("bmp") << encoded(picture, "bmp") << GraphicClass::None;
        // Only the leading bytes of these rows carry a signature; withZeros supplies the rest.
        QTest::newRow("big-endian tiff") << withZeros(QByteArray("MM\x00\x2A", 4)) << GraphicClass::Tiff;
        // The 'II' byte-order mark alone is not enough: the 16-bit value after it must be 42, and
        // here it is 43.
        QTest::newRow("II without 42") << withZeros(QByteArray("II\x2B\x00", 4)) << GraphicClass::None;
        QTest::newRow("placeable metafile") << withZeros(QByteArray("\xD7\xCD\xC6\x9A", 4)) << GraphicClass::Metafile;
        QTest::newRow("enhanced metafile") << metafileHeader() << GraphicClass::Metafile;
        // 4 + 30 bytes put ' EMF' at offset 34 rather than 40, so this buffer is not taken for a
        // metafile header.
        QTest::newRow("EMF mark elsewhere") << withZeros(QByteArray("\x01\x00\x00\x00", 4) + QByteArray(30, '\0') + " EMF")
                                            << GraphicClass::None;
        // A real PNG start still gives None in a buffer of 43 bytes, while the classified metafile
        // header has 44.
        QTest::newRow("43 bytes of png") << encoded(picture, "png").left(43) << GraphicClass::None;
        QTest::newRow("zeros") << QByteArray(100, '\0') << GraphicClass::None;
    }

    void detectGraphicClass()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(GraphicClass, expected);
        QCOMPARE(DetectGraphicClass(bytes), expected);
    }

    void loadPictureFromBlob_data()
    {
        QTest::addColumn<QByteArray>("format");
        // The lossless flag decides whether the loaded picture must equal the original pixel for
        // pixel; every row checks size and the red corner.
        QTest::addColumn<bool>("lossless");
        QTest::newRow("png") << QByteArray("png") << true;
        QTest::newRow("tiff") << QByteArray("tiff") << true;
        QTest::newRow("gif") << QByteArray("gif") << false;
        QTest::newRow("jpeg") << QByteArray("jpeg") << false;
        QTest::newRow("ico") << QByteArray("ico") << true;
    }

    void loadPictureFromBlob()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, lossless);
        const QImage original = testPicture(40, 30);
        QImage picture;
        LoadPictureFromBlob(encoded(original, format.constData()), picture);
        QCOMPARE(picture.size(), original.size());
        if (lossless)
            QCOMPARE(picture.convertToFormat(QImage::Format_RGB32), original);
        // Pixel (5, 5) lies in the red quarter of the 40×30 picture, so even the lossy formats
        // must keep it clearly red.
        QCOMPARE(QColor(picture.pixel(5, 5)).red() > 200, true);
    }

    void loadPictureFromBlobFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("garbage") << QByteArray(100, 'x') << "Invalid image";
        QTest::newRow("broken png") << encoded(testPicture(32, 32), "png").left(60) << "Invalid image";
        // Qt can read BMP, yet the loader rejects it as an invalid image because it is not a
        // recognised class.
        QTest::newRow("bmp") << encoded(testPicture(32, 32), "bmp") << "Invalid image";
        // A metafile is recognised but not loaded, and the message says so.
        QTest::newRow("metafile") << metafileHeader() << "metafile";
    }

    void loadPictureFromBlobFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, messagePart);
        // The picture starts non-empty; only the thrown message is checked, not what is left in
        // it.
        QImage picture = testPicture(8, 8);
        try {
            LoadPictureFromBlob(bytes, picture);
            // Reached only when no exception was thrown.
            QFAIL("no exception");
        } catch (const KalvorError &error) {
            // The full message is printed when the expected part is missing from it.
            QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
        }
    }

    void emptyBlobClearsPicture()
    {
        QImage picture = testPicture(8, 8);
        // An empty blob is no error: both loaders return without throwing and leave a null
        // picture, even when it held one before.
        LoadPictureFromBlob(QByteArray(), picture);
        QVERIFY(picture.isNull());
        picture = testPicture(8, 8);
        LoadPictureScaled(QByteArray(), QSize(4, 4), picture);
        QVERIFY(picture.isNull());
    }

    void loadPictureScaled_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("maxSize");
        QTest::addColumn<QSize>("expected");
        // The picture is shrunk to fit maxSize with its proportions kept: 400×200 into 100×100
        // uses min(100/400, 100/200) = 0.25, giving 100×50; 300×300 into 120×60 uses 0.2, giving
        // 60×60.
        QTest::newRow("wide jpeg") << QByteArray("jpeg") << QSize(400, 200) << QSize(100, 100) << QSize(100, 50);
        QTest::newRow("tall png") << QByteArray("png") << QSize(200, 400) << QSize(100, 100) << QSize(50, 100);
        QTest::newRow("tiff") << QByteArray("tiff") << QSize(300, 300) << QSize(120, 60) << QSize(60, 60);
        // A picture already inside the limit is not enlarged.
        QTest::newRow("small stays") << QByteArray("png") << QSize(40, 30) << QSize(100, 100) << QSize(40, 30);
    }

    void loadPictureScaled()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, original);
        QFETCH(QSize, maxSize);
        QFETCH(QSize, expected);
        QImage picture;
        LoadPictureScaled(encoded(testPicture(original.width(), original.height()), format.constData()), maxSize, picture);
        QCOMPARE(picture.size(), expected);
    }

    void loadImageFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("keptAsIs");
        // LoadImageFile always yields JPEG bytes. JPEG files come back byte for byte whatever the
        // case of the extension; other pictures are re-encoded, so only their class and size are
        // checked.
        QTest::newRow("bmp") << "note.bmp" << QByteArray("bmp") << false;
        QTest::newRow("PNG upper case") << "note.PNG" << QByteArray("png") << false;
        QTest::newRow("gif") << "note.gif" << QByteArray("gif") << false;
        QTest::newRow("jpg") << "note.jpg" << QByteArray("jpeg") << true;
        QTest::newRow("JPEG") << "note.JPEG" << QByteArray("jpeg") << true;
        // A PNG named .bmp still loads and converts, so a wrong non-JPEG extension does not stop
        // it.
        QTest::newRow("png named bmp") << "real png.bmp" << QByteArray("png") << false;
    }

    void loadImageFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, format);
        QFETCH(bool, keptAsIs);
        const QString path = m_temp.filePath(fileName);
        const QByteArray content = encoded(testPicture(48, 32), format.constData());
        writeFile(path, content);

        QByteArray jpeg;
        QVERIFY(LoadImageFile(path, jpeg));
        QCOMPARE(DetectGraphicClass(jpeg), GraphicClass::Jpeg);
        if (keptAsIs)
            QCOMPARE(jpeg, content);
        QImage decoded;
        // The output must decode as JPEG at the original 48×32 size.
        QVERIFY(decoded.loadFromData(jpeg, "JPEG"));
        QCOMPARE(decoded.size(), QSize(48, 32));
    }

    void loadImageFileFlattensTransparencyOnWhite()
    {
        const QString path = m_temp.filePath(QStringLiteral("clear.png"));
        writeFile(path, encoded(testPicture(32, 32, true), "png"));
        QByteArray jpeg;
        QVERIFY(LoadImageFile(path, jpeg));
        QImage decoded;
        QVERIFY(decoded.loadFromData(jpeg, "JPEG"));
        // Pixel (28, 3) lies in the top-right quarter, which testPicture leaves transparent; after
        // conversion it must be close to white, not black. Pixel (4, 4) sits in the red quarter.
        const QColor transparentPart = decoded.pixelColor(28, 3);
        QVERIFY2(transparentPart.lightness() > 240, qPrintable(transparentPart.name()));
        QVERIFY(decoded.pixelColor(4, 4).red() > 200); // drawn parts stay
    }

    void loadImageFileRefusals()
    {
        const QString tiff = m_temp.filePath(QStringLiteral("note.tif"));
        writeFile(tiff, encoded(testPicture(16, 16), "tiff"));
        QByteArray output("untouched");
        // A TIFF file is turned down with false rather than an exception, and output keeps its old
        // content.
        QVERIFY(!LoadImageFile(tiff, output));
        QCOMPARE(output, QByteArray("untouched"));

        const QString fakeJpeg = m_temp.filePath(QStringLiteral("fake.jpg"));
        writeFile(fakeJpeg, encoded(testPicture(16, 16), "png"));
        // A .jpg file holding PNG bytes throws instead of being re-encoded, and so does a missing
        // file; output stays untouched in both cases.
        QVERIFY_THROWS_EXCEPTION(KalvorError, LoadImageFile(fakeJpeg, output));
        QVERIFY_THROWS_EXCEPTION(KalvorError, LoadImageFile(m_temp.filePath(QStringLiteral("missing.png")), output));
        QCOMPARE(output, QByteArray("untouched"));
    }

    // --- Shell ----------------------------------------------------------------

    void runShell_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("expected");
        // With RunShellWait the result is the program's exit code.
        QTest::newRow("exit code") << "/bin/sh" << QStringList{"-c", "exit 3"} << int(RunShellWait) << 3;
        // A bare program name is looked up on PATH.
        QTest::newRow("found on PATH") << "sh" << QStringList{"-c", "exit 0"} << int(RunShellWait) << 0;
        // One argument stays one argument: no shell splits or expands it.
        QTest::newRow("argument with spaces") << "/bin/sh" << QStringList{"-c", "test \"$0\" = 'a b;*'", "a b;*"}
                                              << int(RunShellWait | RunShellHide) << 0;
        // -1 reports that the program or document could not be opened, whether or not the call
        // waits.
        QTest::newRow("missing program") << "/nonexistent/program" << QStringList{} << int(RunShellWait) << -1;
        QTest::newRow("missing document") << m_temp.filePath("missing.pdf") << QStringList{} << 0 << -1;
        // Without RunShellWait the result is 0 once the program has started, not its exit code.
        QTest::newRow("not waiting") << "/bin/true" << QStringList{} << 0 << 0;
    }

    void runShell()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, arguments);
        QFETCH(int, flags);
        QFETCH(int, expected);
        QCOMPARE(RunShell(file, arguments, flags), expected);
    }

    void isLightColor_data()
    {
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<bool>("light");
        // Greys switch from dark to light between 128 and 129; pure red counts as dark, yet
        // raising green and blue to 3 already makes it light.
        QTest::newRow("white") << qRgb(255, 255, 255) << true;
        QTest::newRow("black") << qRgb(0, 0, 0) << false;
        QTest::newRow("grey 128") << qRgb(128, 128, 128) << false;
        QTest::newRow("grey 129") << qRgb(129, 129, 129) << true;
        QTest::newRow("pure red") << qRgb(255, 0, 0) << false;
        QTest::newRow("light red") << qRgb(255, 3, 3) << true;
        QTest::newRow("pale blue") << qRgb(200, 220, 255) << true;
    }

    void isLightColor()
    {
        QFETCH(QRgb, color);
        QFETCH(bool, light);
        QCOMPARE(IsLightColor(color), light);
    }

    // --- Deleting -------------------------------------------------------------

    void isProtectedPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isProtected");
        const QString home = m_fakeHome;
        const QString outer = m_temp.filePath(QStringLiteral("outer"));
        // Protected: empty or blank text, the root in any spelling, the home folder reached by any
        // route or link, and the folders above it. Folders inside home or apart from it may be
        // deleted.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank") << "  " << true;
        QTest::newRow("root") << "/" << true;
        QTest::newRow("root doubled") << "//" << true;
        QTest::newRow("root dotted") << "/./" << true;
        QTest::newRow("home") << home << true;
        QTest::newRow("home with slash") << home + "/" << true;
        QTest::newRow("home roundabout") << home + "/../home" << true;
        QTest::newRow("parent of home") << outer + "/inner" << true;
        QTest::newRow("grandparent of home") << outer << true;
        QTest::newRow("temporary folder") << m_temp.path() << true;
        QTest::newRow("link to home") << m_temp.filePath("link-to-home") << true;
        QTest::newRow("inside home") << home + "/Documents/old" << false;
        // 'homework' starts with the text 'home' but is another folder, so a shared text prefix
        // does not protect a path.
        QTest::newRow("sibling of home") << outer + "/inner/homework" << false;
        QTest::newRow("elsewhere") << m_temp.filePath("scratch") << false;
    }

    void isProtectedPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, isProtected);
        // Creates the link that the 'link to home' row needs; on every row after the first the
        // link already exists, the call returns false and its result is ignored.
        QFile::link(m_fakeHome, m_temp.filePath(QStringLiteral("link-to-home")));
        QCOMPARE(IsProtectedPath(path), isProtected);
    }

    void deleteFolderSilentlyRefusesHome()
    {
        // A refused deletion returns false and removes nothing, as the sentinel file shows.
        QVERIFY(!DeleteFolderSilently(m_fakeHome));
        QVERIFY(!DeleteFolderSilently(m_temp.filePath(QStringLiteral("outer"))));
        QVERIFY(!DeleteFolderSilently(QString()));
        QVERIFY(QFile::exists(m_fakeHome + QStringLiteral("/sentinel.txt")));
    }

    void deleteFolderSilentlyDeletesTree()
    {
        const QString keep = m_temp.filePath(QStringLiteral("keep"));
        QVERIFY(QDir().mkpath(keep));
        writeFile(keep + QStringLiteral("/kept.txt"), "outside the tree");

        const QString tree = m_temp.filePath(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/a/b/c")));
        writeFile(tree + QStringLiteral("/a/b/c/deep.txt"), "x");
        writeFile(tree + QStringLiteral("/.hidden"), "x");
        // The link inside the tree points at a folder outside it; deleting the tree must drop the
        // link without entering it.
        QVERIFY(QFile::link(keep, tree + QStringLiteral("/a/link-out")));

        QVERIFY(DeleteFolderSilently(tree));
        QVERIFY(!QFileInfo::exists(tree));
        QVERIFY(QFile::exists(keep + QStringLiteral("/kept.txt")));

        // A link to a folder goes; the folder it points to stays whole.
        const QString link = m_temp.filePath(QStringLiteral("link-to-keep"));
        QVERIFY(QFile::link(keep, link));
        QVERIFY(DeleteFolderSilently(link));
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(QFile::exists(keep + QStringLiteral("/kept.txt")));

        const QString single = m_temp.filePath(QStringLiteral("single.txt"));
        writeFile(single, "x");
        // A plain file is deleted too.
        QVERIFY(DeleteFolderSilently(single));
        QVERIFY(!QFile::exists(single));
        // A path that does not exist gives true, as there is nothing left to remove.
        QVERIFY(DeleteFolderSilently(m_temp.filePath(QStringLiteral("never-existed"))));
    }

    // --- Web service reply ----------------------------------------------------

    void decideClientMessage_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("canProceed");
        QTest::addColumn<QString>("message");
        // A reply without a recognised verdict lets the client go on.
        QTest::newRow("empty") << QByteArray() << true << "";
        QTest::newRow("unrelated text") << QByteArray("OK") << true << "";
        QTest::newRow("may proceed") << QByteArray("CanProceed1") << true << "";
        QTest::newRow("must stop") << QByteArray("CanProceed0") << false << "";
        // 'Msg:' at the start carries the text up to the ';' before the verdict.
        QTest::newRow("message and stop") << QByteArray("Msg:Please update;CanProceed0") << false << "Please update";
        QTest::newRow("message and go") << QByteArray("Msg:Hello;CanProceed1") << true << "Hello";
        // '//' in the message stands for a line break.
        QTest::newRow("message only") << QByteArray("Msg:Hello//World") << true << "Hello\nWorld";
        // Without a verdict after it, a ';' belongs to the message.
        QTest::newRow("semicolon kept without verdict") << QByteArray("Msg:a;b") << true << "a;b";
        // A CR LF after the verdict is ignored.
        QTest::newRow("line end after verdict") << QByteArray("CanProceed0\r\n") << false << "";
        // The verdict counts only at the very end of the reply; here it comes first, so the client
        // may proceed, and without 'Msg:' at the start there is no message.
        QTest::newRow("verdict is the last character") << QByteArray("CanProceed0;Msg:v1") << true << "";
        // The reply is read as UTF-8, and tags pass through unchanged.
        QTest::newRow("UTF-8") << QByteArray("Msg:Z\xC3\xBCrich <b>x</b>") << true << QStringLiteral("Zürich <b>x</b>");
    }

    void decideClientMessage()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, canProceed);
        QFETCH(QString, message);
        const ClientMessageDecision decision = DecideClientMessage(reply);
        QCOMPARE(decision.canProceed, canProceed);
        QCOMPARE(decision.message, message);
    }
};

// Builds main around a QCoreApplication; the test class is declared in this .cpp, so its moc
// output is included right after.
QTEST_GUILESS_MAIN(TestFunctions)
#include "tst_functions.moc"
