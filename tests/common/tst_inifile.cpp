/*
 * Exercises IniFile, which reads an INI file into sections and keys, answers lookups regardless of
 * letter case, and on save writes CR LF lines while keeping comments, blank lines and untouched
 * lines as they were. The checks cover quoting and escaping of values so they read back unchanged,
 * hand-edited files with duplicates and stray lines, how edits, new keys and removals change the
 * layout, recognised encodings, typed int and bool reads, names that cannot be written, and
 * failures of load and save. init and cleanup give each test, and each data row, its own empty
 * temporary folder, so a file written by one row is never seen by the next.
 */
#include "TestFiles.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {


// Encodes text as UTF-16 little-endian behind the FF FE byte order mark, low byte first for each
// code unit: '€' (U+20AC) becomes AC 20.
QByteArray utf16leWithMark(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A file as a person or an older version may have left it: a byte order mark,
// LF and CR LF mixed, comments, blanks around names and values, a key before
// any heading, a key given twice, a heading given twice.
const QByteArray HandWritten = "\xEF\xBB\xBF"
                               "; Kalvor, edited by hand\r\n"
                               "ORPHAN=before any heading\n"
                               "\n"
                               "  [Main]  \r\n"
                               "# folders\n"
                               "  DATABASE_FOLDER =  /home/o'brien/My Notes  \r\n"
                               "CURRENCY=€\n"
                               "SORT_OMIT_WORDS=the;a;an\n"
                               "QUOTED=\"  two spaces ; \"\n"
                               "HALF_QUOTED=\"open only\n"
                               "FORMULA=a=b=c\n"
                               "EMPTY=\n"
                               "currency=second spelling\n"
                               "just some text\n"
                               "=no key\n"
                               "; KEY=commented out\n"
                               "\n"
                               "[ Spaced ]\r\n"
                               "Width = 80\r\n"
                               "[main]\n"
                               "LATE=added later\n";

// Default for value() that no stored value here equals, so a test can tell a missing key from an
// empty one.
const QString Missing = QStringLiteral("<missing>");

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and dropped in cleanup, so each test and each data row starts from an
    // empty folder.
    std::unique_ptr<QTemporaryDir> m_temp;

    QString iniPath() const { return m_temp->filePath(QStringLiteral("General.ini")); }

private slots:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
    }

    void cleanup() { m_temp.reset(); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("line"); // what follows "K=" in the file

        // Semicolons, '#', '=' and commas need no protection: a value is everything after the
        // first '=' on its line, and comments are only whole lines.
        QTest::newRow("semicolons") << QStringLiteral("the;a;an") << QByteArray("the;a;an");
        QTest::newRow("semicolon first") << QStringLiteral("; not a comment") << QByteArray("; not a comment");
        QTest::newRow("hash first") << QStringLiteral("#not a comment") << QByteArray("#not a comment");
        QTest::newRow("equals") << QStringLiteral("a=b = c") << QByteArray("a=b = c");
        QTest::newRow("commas") << QStringLiteral("a, b,c") << QByteArray("a, b,c");
        QTest::newRow("quotes inside") << QStringLiteral("say \"hi\"") << QByteArray("say \"hi\"");
        // A value that both starts and ends with a quote is wrapped in one more pair, because
        // reading strips one outer pair; a lone quote has no pair to lose and is written bare.
        QTest::newRow("quotes at both ends") << QStringLiteral("\"quoted\"") << QByteArray("\"\"quoted\"\"");
        QTest::newRow("lone quote") << QStringLiteral("\"") << QByteArray("\"");
        QTest::newRow("two quotes") << QStringLiteral("\"\"") << QByteArray("\"\"\"\"");
        // Blanks at either end force quotes, since unquoted values are trimmed when read.
        QTest::newRow("outer spaces") << QStringLiteral("  both  ") << QByteArray("\"  both  \"");
        QTest::newRow("trailing tab") << QStringLiteral("tab\t") << QByteArray("\"tab\t\"");
        QTest::newRow("unicode") << QStringLiteral("Ünïcødé € 中文 ✓") << QByteArray("Ünïcødé € 中文 ✓");
        // An empty value gives 'K=' with nothing after it.
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("path with apostrophe and spaces")
            << QStringLiteral("/home/o'brien/My Documents/Bank notes (old).fdb")
            << QByteArray("/home/o'brien/My Documents/Bank notes (old).fdb");
        QTest::newRow("windows path") << QStringLiteral("C:\\Notes\\new.fdb") << QByteArray("C:\\Notes\\new.fdb");
        // Kept as plain text with no special meaning.
        QTest::newRow("at variant") << QStringLiteral("@Variant(x)") << QByteArray("@Variant(x)");
        QTest::newRow("line feed") << QStringLiteral("first\nsecond") << QByteArray("\"first\\nsecond\"");
        QTest::newRow("cr lf") << QStringLiteral("a\r\nb") << QByteArray("\"a\\r\\nb\"");
        // A line break forces quotes and is written as backslash-n or backslash-r. Backslashes in
        // such a value are doubled too, so the backslash-n inside 'C:\new' is not read back as a
        // line break.
        QTest::newRow("backslash n beside a line break")
            << QStringLiteral("C:\\new\nx") << QByteArray("\"C:\\\\new\\nx\"");
        QTest::newRow("backslash before a line break") << QStringLiteral("end\\\n") << QByteArray("\"end\\\\\\n\"");
        // Without a line break, backslashes are written as they are, even right before the closing
        // quote.
        QTest::newRow("spaced path ending in backslash")
            << QStringLiteral("  C:\\Notes\\") << QByteArray("\"  C:\\Notes\\\"");
        QTest::newRow("spaced double backslash")
            << QStringLiteral(" \\\\server\\share") << QByteArray("\" \\\\\\server\\share\"");
    }

    void roundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, line);

        IniFile out(iniPath());
        out.setValue(QStringLiteral("Main"), QStringLiteral("K"), value);
        // A second key after K shows where K's line ends and that keys keep the order they were
        // set in.
        out.setValue(QStringLiteral("Main"), QStringLiteral("AFTER"), QStringLiteral("x"));
        QVERIFY(out.save());
        // A new file starts with the section heading and ends every line with CR LF.
        QCOMPARE(fileContent(iniPath()), QByteArray("[Main]\r\nK=" + line + "\r\nAFTER=x\r\n"));

        IniFile in(iniPath());
        QVERIFY(in.load());
        QCOMPARE(in.value(QStringLiteral("Main"), QStringLiteral("K"), Missing), value);
        QCOMPARE(in.keys(QStringLiteral("Main")), (QStringList{QStringLiteral("K"), QStringLiteral("AFTER")}));
    }

    void handWrittenFile_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // Missing when the key must not be found

        // Keys above the first heading belong to the unnamed section, addressed with a null
        // QString.
        QTest::newRow("key before any heading") << QString() << "ORPHAN" << "before any heading";
        QTest::newRow("blanks around = and value") << "Main" << "DATABASE_FOLDER" << "/home/o'brien/My Notes";
        // Keys match regardless of case, and of two spellings of one key the first in the file
        // wins.
        QTest::newRow("duplicate: first wins") << "Main" << "Currency" << "€";
        QTest::newRow("semicolons are no comment") << "Main" << "SORT_OMIT_WORDS" << "the;a;an";
        // Only a matched pair of outer quotes is removed; what lies inside, blanks and ';'
        // included, is kept.
        QTest::newRow("outer quotes removed") << "Main" << "QUOTED" << "  two spaces ; ";
        // An opening quote without a closing one stays part of the value.
        QTest::newRow("unmatched quote kept") << "Main" << "HALF_QUOTED" << "\"open only";
        QTest::newRow("first = splits") << "Main" << "FORMULA" << "a=b=c";
        QTest::newRow("empty value") << "Main" << "EMPTY" << "";
        QTest::newRow("commented key") << "Main" << "KEY" << Missing;
        // A line with no '=' defines no key.
        QTest::newRow("line without =") << "Main" << "just some text" << Missing;
        // Blanks around the brackets are dropped, but those inside stay in the section name, so '
        // Spaced ' must be asked for with its blanks.
        QTest::newRow("heading name as written") << " Spaced " << "WIDTH" << "80";
        QTest::newRow("heading name not trimmed") << "Spaced" << "Width" << Missing;
        // A heading that repeats an earlier one in another case continues that section.
        QTest::newRow("repeated heading continues") << "Main" << "LATE" << "added later";
        QTest::newRow("key of another section") << "Main" << "Width" << Missing;
    }

    void handWrittenFile()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeFile(iniPath(), HandWritten);

        IniFile ini(iniPath());
        QVERIFY(ini.load());
        QCOMPARE(ini.value(section, key, Missing), expected);
        // contains must agree with value: true exactly when the key was found.
        QCOMPARE(ini.contains(section, key), expected != Missing);
    }

    void handWrittenFileOrder()
    {
        writeFile(iniPath(), HandWritten);
        IniFile ini(iniPath());
        QVERIFY(ini.load());
        // Sections keep the order of their first heading, the unnamed one first; the repeated
        // [main] adds none.
        QCOMPARE(ini.sections(), (QStringList{QString(), "Main", " Spaced "}));
        // Keys keep their written spelling and file order, LATE from the second heading included,
        // and the later 'currency' duplicate is not listed again.
        QCOMPARE(ini.keys("main"), (QStringList{"DATABASE_FOLDER", "CURRENCY", "SORT_OMIT_WORDS", "QUOTED",
                                                "HALF_QUOTED", "FORMULA", "EMPTY", "LATE"}));
    }

    void namesIgnoreCaseAndKeepTheirSpelling_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("rewritten");

        // Changing a value through any spelling rewrites the existing line under the file's own
        // spelling of section and key; no new line is added.
        const QByteArray mainChanged = "[Main]\r\nCurrency=new\r\n\r\n[Ürün]\r\nAd=x\r\n";
        QTest::newRow("as written") << "Main" << "Currency" << "EUR" << mainChanged;
        QTest::newRow("upper case") << "MAIN" << "CURRENCY" << "EUR" << mainChanged;
        QTest::newRow("lower case") << "main" << "currency" << "EUR" << mainChanged;
        // Case folding covers non-ASCII letters: 'ÜRÜN' finds '[Ürün]'.
        QTest::newRow("non-ASCII") << "ÜRÜN" << "AD" << "x"
                                   << QByteArray("[Main]\r\nCurrency=EUR\r\n\r\n[Ürün]\r\nAd=new\r\n");
    }

    void namesIgnoreCaseAndKeepTheirSpelling()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QByteArray, rewritten);
        writeFile(iniPath(), "[Main]\r\nCurrency=EUR\r\n\r\n[Ürün]\r\nAd=x\r\n");

        IniFile ini(iniPath());
        QVERIFY(ini.load());
        QCOMPARE(ini.value(section, key, Missing), stored);
        ini.setValue(section, key, QStringLiteral("new"));
        QVERIFY(ini.save());
        QCOMPARE(fileContent(iniPath()), rewritten);
    }

    void unchangedFileIsWrittenBackAsItWas_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Loading and saving without changes must give back the very same bytes, odd blanks,
        // quotes and lines without '=' included.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("comments only") << QByteArray("; nothing yet\r\n\r\n# really\r\n");
        QTest::newRow("hand-made layout") << QByteArray("; top\r\n"
                                                        "TOP = 1\r\n"
                                                        "  [Main]  \r\n"
                                                        "  KEY  =  spaced value  \r\n"
                                                        "QUOTED=\"x\"\r\n"
                                                        "noise\r\n"
                                                        "\r\n"
                                                        "[Other]\r\n"
                                                        "; end\r\n");
    }

    void unchangedFileIsWrittenBackAsItWas()
    {
        QFETCH(QByteArray, content);
        writeFile(iniPath(), content);
        IniFile ini(iniPath());
        QVERIFY(ini.load());
        QVERIFY(ini.save());
        QCOMPARE(fileContent(iniPath()), content);
    }

    void editsKeepCommentsAndLayout()
    {
        writeFile(iniPath(), "; Kalvor settings\n"
                             "[Main]\n"
                             "CURRENCY = EUR\n"
                             "; folders\n"
                             "DATABASE_FOLDER=/data\n"
                             "\n"
                             "[Grid]\n"
                             "; column widths\n");
        IniFile ini(iniPath());
        QVERIFY(ini.load());
        // A changed line is rewritten in the compact 'KEY=value' form, without the blanks around
        // '=', under the file's spelling of the key.
        ini.setValue("main", "currency", "CHF");
        ini.setValue("Main", "DATABASE_FOLDER", "/data"); // unchanged value: line stays as it was
        // A new key goes right after the last key of its section, ahead of the blank line before
        // the next heading.
        ini.setValue("Main", "NEW", "1");
        // In a section holding only a comment, the new key follows the comment.
        ini.setValue("Grid", "W", "5");
        // A section that does not exist yet is appended at the end, after a blank line.
        ini.setValue("Export", "X", "y");
        QVERIFY(ini.save());

        // Every line, those read with LF alone included, is written with CR LF.
        QCOMPARE(fileContent(iniPath()), QByteArray("; Kalvor settings\r\n"
                                                    "[Main]\r\n"
                                                    "CURRENCY=CHF\r\n"
                                                    "; folders\r\n"
                                                    "DATABASE_FOLDER=/data\r\n"
                                                    "NEW=1\r\n"
                                                    "\r\n"
                                                    "[Grid]\r\n"
                                                    "; column widths\r\n"
                                                    "W=5\r\n"
                                                    "\r\n"
                                                    "[Export]\r\n"
                                                    "X=y\r\n"));
    }

    void newFileLayout()
    {
        IniFile ini(iniPath());
        // Loading a file that does not exist succeeds with no content.
        QVERIFY(ini.load());
        ini.setValue("Main", "Name", "x");
        // setInt and setBool store plain text; true and false are written as 1 and 0.
        ini.setInt("Main", "Count", -3);
        ini.setBool("Main", "On", true);
        ini.setBool("Main", "Off", false);
        ini.setValue("Other", "k", "v");
        // Keys of the unnamed section come first without a heading, even when set last; named
        // sections follow, separated by a blank line.
        ini.setValue(QString(), "Top", "t");
        QVERIFY(ini.save());
        QCOMPARE(fileContent(iniPath()),
                 QByteArray("Top=t\r\n[Main]\r\nName=x\r\nCount=-3\r\nOn=1\r\nOff=0\r\n\r\n[Other]\r\nk=v\r\n"));
    }

    void removeKeysAndSections()
    {
        writeFile(iniPath(), "; top\r\n"
                             "[Main]\r\n"
                             "A=1\r\n"
                             "B=2\r\n"
                             "b=duplicate\r\n"
                             "\r\n"
                             "[Grid]\r\n"
                             "; widths\r\n"
                             "W=5\r\n"
                             "\r\n"
                             "[Export]\r\n"
                             "X=y\r\n");
        IniFile ini(iniPath());
        QVERIFY(ini.load());
        // Removing a key drops each line with that name in the section, matched regardless of
        // case, so the later duplicate 'b' goes with 'B'.
        ini.remove("main", "b");
        // Unknown keys and sections are ignored.
        ini.remove("Main", "missing");
        ini.remove("Nowhere", "A");
        // A removed section takes its heading, comments, keys and the blank lines up to the next
        // heading with it.
        ini.removeSection("GRID");
        ini.removeSection("Nowhere");
        QVERIFY(!ini.contains("Main", "B"));
        QVERIFY(ini.save());
        QCOMPARE(fileContent(iniPath()), QByteArray("; top\r\n[Main]\r\nA=1\r\n\r\n[Export]\r\nX=y\r\n"));

        // The later duplicate must not come back once the first is gone.
        IniFile again(iniPath());
        QVERIFY(again.load());
        QVERIFY(!again.contains("Main", "B"));
        QCOMPARE(again.sections(), (QStringList{"Main", "Export"}));
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("name");

        // The same text in several encodings must give the same values.
        const QString text = QStringLiteral("[Main]\r\nCURRENCY=€\r\nNAME=José\r\n");
        QTest::newRow("utf-8") << text.toUtf8() << "€" << "José";
        QTest::newRow("utf-8 with byte order mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << "€" << "José";
        // Bytes that are not valid UTF-8 are read as Windows-1252, where byte 0x80 is the euro
        // sign.
        QTest::newRow("windows-1252") << QByteArray("[Main]\r\nCURRENCY=\x80\r\nNAME=Jos\xE9\r\n") << "€"
                                      << "José";
        // From 0xA0 upward Windows-1252 agrees with Latin-1, so such files read correctly too.
        QTest::newRow("latin-1") << QByteArray("[Main]\r\nCURRENCY=\xA3\r\nNAME=M\xFCller\r\n") << "£"
                                 << "Müller";
        QTest::newRow("utf-16 with byte order mark") << utf16leWithMark(text) << "€" << "José";
    }

    void encodings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, currency);
        QFETCH(QString, name);
        writeFile(iniPath(), content);

        IniFile ini(iniPath());
        QVERIFY(ini.load());
        QCOMPARE(ini.value("Main", "CURRENCY"), currency);
        QCOMPARE(ini.value("Main", "NAME"), name);
        QCOMPARE(ini.sections(), QStringList{"Main"});

        // Whatever it was read as, it is written back as UTF-8 without a mark.
        QVERIFY(ini.save());
        QCOMPARE(fileContent(iniPath()), QString("[Main]\r\nCURRENCY=" + currency + "\r\nNAME=" + name + "\r\n").toUtf8());
    }

    void typedValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("number");      // default 42
        QTest::addColumn<bool>("flagOrFalse"); // default false
        QTest::addColumn<bool>("flagOrTrue");  // default true

        // The whole text must be an integer, or intValue returns the default, as for 'TRUE' or
        // '12abc'.
        QTest::newRow("1") << QByteArray("1") << 1 << true << true;
        QTest::newRow("0") << QByteArray("0") << 0 << false << false;
        // boolValue knows only 1, true, yes, 0, false and no, in any case; any other number or
        // text, empty included, yields the default.
        QTest::newRow("negative") << QByteArray("-12") << -12 << false << true;
        QTest::newRow("2") << QByteArray("2") << 2 << false << true;
        QTest::newRow("TRUE") << QByteArray("TRUE") << 42 << true << true;
        QTest::newRow("False") << QByteArray("False") << 42 << false << false;
        QTest::newRow("yes") << QByteArray("yes") << 42 << true << true;
        QTest::newRow("No") << QByteArray("No") << 42 << false << false;
        QTest::newRow("empty") << QByteArray() << 42 << false << true;
        QTest::newRow("number and text") << QByteArray("12abc") << 42 << false << true;
        // Outer quotes are removed and the blanks inside trimmed before a number or flag is read,
        // so a quoted ' 7 ' gives 7.
        QTest::newRow("quoted with blanks") << QByteArray("\" 7 \"") << 7 << false << true;
        QTest::newRow("quoted one with blanks") << QByteArray("\" 1 \"") << 1 << true << true;
    }

    void typedValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, number);
        QFETCH(bool, flagOrFalse);
        QFETCH(bool, flagOrTrue);
        writeFile(iniPath(), "[S]\r\nK=" + text + "\r\n");

        IniFile ini(iniPath());
        QVERIFY(ini.load());
        QCOMPARE(ini.intValue("S", "K", 42), number);
        QCOMPARE(ini.boolValue("S", "K", false), flagOrFalse);
        QCOMPARE(ini.boolValue("S", "K", true), flagOrTrue);
    }

    void missingKeysGiveDefaults()
    {
        IniFile ini(iniPath());
        QVERIFY(ini.load());
        // A missing key gives each accessor its default, and a missing section has no keys.
        QCOMPARE(ini.value("Main", "K", "fallback"), QStringLiteral("fallback"));
        QCOMPARE(ini.intValue("Main", "K", 7), 7);
        QCOMPARE(ini.boolValue("Main", "K", true), true);
        QVERIFY(ini.keys("Main").isEmpty());
    }

    void unwritableNamesAreRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");

        // Refused names: '=' or a line break in a key, a key starting with ';', '#' or '[', an
        // empty key, a leading blank, or a line break in a section name.
        QTest::newRow("= in key") << "Main" << "A=B";
        QTest::newRow("line break in key") << "Main" << "A\nB";
        QTest::newRow("key starts with ;") << "Main" << ";A";
        QTest::newRow("key starts with #") << "Main" << "#A";
        QTest::newRow("key starts with [") << "Main" << "[A]";
        QTest::newRow("empty key") << "Main" << "";
        QTest::newRow("blank before key") << "Main" << " A";
        QTest::newRow("line break in section") << "Ma\r\nin" << "A";
    }

    void unwritableNamesAreRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);

        IniFile ini(iniPath());
        // The refusal must log a warning containing this text; QtTest fails the test if no such
        // message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be written")));
        ini.setValue(section, key, QStringLiteral("v"));
        // Nothing is stored, not even an empty section, so the saved file is empty.
        QVERIFY(ini.sections().isEmpty());
        QVERIFY(ini.save());
        QCOMPARE(fileContent(iniPath()), QByteArray());
    }

    void load_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readable");
        // A missing or empty file loads as an empty file; only a folder in its place makes load
        // fail.
        QTest::newRow("missing file") << "missing" << true;
        QTest::newRow("empty file") << "empty" << true;
        QTest::newRow("folder in place of the file") << "folder" << false;
    }

    void load()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readable);
        if (kind == QLatin1String("empty"))
            writeFile(iniPath(), QByteArray());
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(iniPath()));

        IniFile ini(iniPath());
        // Set before loading so the test can see that load discards it.
        ini.setValue("Main", "Stale", "1");
        QCOMPARE(ini.load(), readable);
        // What was in memory before is gone either way.
        QVERIFY(ini.sections().isEmpty());
        QVERIFY(!ini.contains("Main", "Stale"));
    }

    void saveFailsCleanly_data()
    {
        QTest::addColumn<QString>("relativePath"); // empty for an empty path
        QTest::newRow("empty path") << QString();
        QTest::newRow("folder does not exist") << "missing/deeper/General.ini";
        QTest::newRow("folder in place of the file") << "General.ini";
    }

    void saveFailsCleanly()
    {
        QFETCH(QString, relativePath);
        if (relativePath == QLatin1String("General.ini"))
            QVERIFY(QDir().mkpath(iniPath()));
        const QDir temp(m_temp->path());
        // The listings before and after must match, so a failed save leaves no temporary or
        // partial file behind.
        const QStringList before = temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        // An empty relative path gives a null file name.
        IniFile ini(relativePath.isEmpty() ? QString() : temp.filePath(relativePath));
        ini.setValue("Main", "A", "1");
        QVERIFY(!ini.save());

        QCOMPARE(temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        // The folder standing in the file's place must still be there and stay empty.
        if (relativePath == QLatin1String("General.ini")) {
            QVERIFY(QFileInfo(iniPath()).isDir());
            QVERIFY(QDir(iniPath()).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
