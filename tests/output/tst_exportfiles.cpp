/*
 * Exercises the text, HTML page and picture exports end to end against one fixture database. The
 * written files are read back with Python's csv module and html5lib through RunPython, so each
 * check goes through a parser separate from the exporter. initTestCase has to run first: it builds
 * the fixture and attaches m_db, and every slot shares that attachment and the one temporary
 * folder m_out. The other slots cover the pure helpers: destination checks, ini settings, field
 * choice rows, comma text and the overwrite policy. The last slot checks that a stopped or failing
 * export leaves an earlier file as it was.
 */
#include "ExportFixture.h"

#include "collection/CollectionFilter.h"
#include "common/IniFile.h"
#include "output/ExportHtml.h"
#include "output/ExportPictures.h"
#include "output/ExportText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Registers the export enums with QMetaType so QTest::addColumn and QFETCH can carry them in
// data-driven rows.
Q_DECLARE_METATYPE(ExportDelimiter)
Q_DECLARE_METATYPE(ExportQualifier)
Q_DECLARE_METATYPE(ExistingFiles)
Q_DECLARE_METATYPE(OverwriteAnswer)

namespace {

// argv[1] is the file, argv[2] the delimiter and argv[3] the quote character. Opening with
// utf-8-sig drops the byte-order mark, so the first header cell compares as plain "Name". The
// script prints every row as a JSON array of string arrays.
const char *CsvReader = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], quotechar=sys.argv[3]))))
)";

// For every record cell of the page: its text lines, or its pictures.
const char *HtmlReader = R"(
import html5lib, json, sys
doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)
out = {'fields': [], 'pictures': [], 'tables': len(doc.findall('.//table')), 'scripts': len(doc.findall('.//script'))}
for td in doc.iter('td'):
    if td.get('width') == '300':
        parts = [td.text or '']
        for child in td:
            parts.append(child.tail or '')
        out['fields'].append([p.strip() for p in parts if p.strip()])
    elif td.get('width') in ('100', '150'):
        out['pictures'].append([img.get('src') for img in td.iter('img')])
print(json.dumps(out))
)";

// Returns "MISSING" instead of empty bytes when the file cannot be opened, so a comparison with
// any expected contents, even empty ones, fails on an absent file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("MISSING");
}

// The output order comes from the NAME sort, not from the order of ids: the Selected rows in
// tst_recordsource.cpp pass ids out of order and get them back in name order, with duplicates
// dropped.
RecordSourceRequest selected(const QVector<int> &ids)
{
    RecordSourceRequest r;
    r.records = ExportRecords::Selected;
    r.selectedIds = ids;
    r.orderBy = BuildMainOrderBy({QStringLiteral("NAME")}, {});
    return r;
}

// A block of bare records for the page's pieces.
RecordBlock bareBlock(int count)
{
    RecordBlock block;
    DataField id;
    id.name = QStringLiteral("ID");
    block.rows.fields.append(id);
    // Each row holds only the ID column, with values 1..count, which is enough for pieces built
    // with fields = {"ID"}.
    for (int i = 1; i <= count; ++i)
        block.rows.rows.append({QVariant(i)});
    return block;
}

} // namespace

// The slots run in declaration order after initTestCase. readsOneSnapshot in the other file
// restores its changes, and these slots count on the same fixture data.
class TestExportFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textCellsReadBack_data();
    void textCellsReadBack();
    void textChildLines();
    void textDestination_data();
    void textDestination();
    void settingsRoundTrip();
    void fieldChoiceRows();
    void commaText_data();
    void commaText();
    void htmlCellsReadBack();
    void htmlRowEnds_data();
    void htmlRowEnds();
    void htmlTablesOfAThousand();
    void overwritePolicy_data();
    void overwritePolicy();
    void imageFiles();
    void stopOrFailureKeepsEarlierFile();

private:
    // Built by create(2500) in initTestCase; its ids (awkward, markup, pictured, bigId) name the
    // records with special contents.
    ExportFixture m_fx;
    std::unique_ptr<FbAttachment> m_db;
    // Every output file goes under this folder, and QTemporaryDir removes it with the test object.
    QTemporaryDir m_out;
};

void TestExportFiles::initTestCase()
{
    // The attachment opens the fixture's page file only after create has succeeded.
    QVERIFY(m_fx.create(2500));
    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_fx.page.file);
    QVERIFY(m_out.isValid());
}

void TestExportFiles::textCellsReadBack_data()
{
    QTest::addColumn<ExportDelimiter>("delimiter");
    QTest::addColumn<ExportQualifier>("qualifier");
    const std::pair<const char *, ExportDelimiter> delimiters[] = {{"semicolon", ExportDelimiter::Semicolon},
                                                                   {"comma", ExportDelimiter::Comma},
                                                                   {"tab", ExportDelimiter::Tab},
                                                                   {"space", ExportDelimiter::Space}};
    const std::pair<const char *, ExportQualifier> qualifiers[] = {{"double quote", ExportQualifier::DoubleQuote},
                                                                   {"single quote", ExportQualifier::SingleQuote},
                                                                   {"none", ExportQualifier::None}};
    // Four delimiters times three qualifiers gives twelve rows.
    for (const auto &d : delimiters) {
        for (const auto &q : qualifiers)
            QTest::addRow("%s, %s", d.first, q.first) << d.second << q.second;
    }
}

void TestExportFiles::textCellsReadBack()
{
    QFETCH(ExportDelimiter, delimiter);
    QFETCH(ExportQualifier, qualifier);
    TextExportOptions options;
    options.delimiter = delimiter;
    options.qualifier = qualifier;
    // Nine fields are asked for but the header expected below has eight cells: IMAGE_FRONT_SMALL
    // produces no text column.
    options.mainFields = {QStringLiteral("NAME"), QStringLiteral("IMAGE_FRONT_SMALL"), QStringLiteral("DESCRIPTION"),
                          QStringLiteral("COU_ID"), QStringLiteral("KEYWORDS"), QStringLiteral("ISSUED_YEAR"),
                          QStringLiteral("SERIES"), QStringLiteral("STATUS_NAME"), QStringLiteral("INDEX_AUTO_SHOW")};
    const QString path = m_out.filePath(QStringLiteral("cells.txt"));
    qint64 records = 0;
    QCOMPARE(RunTextExport(*m_db, selected({m_fx.markup, m_fx.awkward, m_fx.bigId}), options, path, {}, &records),
             ExportOutcome::Done);
    QCOMPARE(records, 3);
    // The file starts with the UTF-8 byte-order mark EF BB BF.
    QVERIFY(fileBytes(path).startsWith("\xEF\xBB\xBF"));

    // Only SingleQuote reads with an apostrophe; DoubleQuote and None both read with a double
    // quote, because Python's csv reader needs some quote character.
    const QChar q = qualifier == ExportQualifier::SingleQuote ? QLatin1Char('\'') : QLatin1Char('"');
    const QJsonArray rows =
        QJsonDocument::fromJson(RunPython(QLatin1String(CsvReader), {path, QString(DelimiterChar(delimiter)), QString(q)})).array();
    // One header row plus one row for each of the three records.
    QCOMPARE(rows.size(), 4);
    const auto cells = [&](int row) {
        QStringList out;
        for (const QJsonValue &v : rows[row].toArray())
            out.append(v.toString());
        return out;
    };
    QCOMPARE(cells(0), (QStringList{QStringLiteral("Name"), QStringLiteral("Description"), QStringLiteral("Country"),
                                    QStringLiteral("Keywords"), QStringLiteral("Issued Year"), QStringLiteral("Series"),
                                    QStringLiteral("Status"), QStringLiteral("Auto Index")}));
    QStringList first = cells(1);
    QCOMPARE(first.size(), 8);
    QStringList statuses = first[6].split(QLatin1Char('/'));
    statuses.sort();
    first[6] = statuses.join(QLatin1Char('/')); // the engine lists a record's statuses in no fixed order
    // The awkward record carries an apostrophe, keywords joined by '|' and a series with quotes
    // and an accent. Each must survive every delimiter and qualifier pair.
    QCOMPARE(first, (QStringList{QStringLiteral("Note 00001 O'Brien"), ExportFixture::awkwardText(), m_fx.countryAName,
                                 QStringLiteral("Alpha|Zulu"), QStringLiteral("1991"), QString::fromUtf8("Série \"A\""),
                                 QStringLiteral("Have/Trade"), ExportAutoIndex(m_fx.awkward)}));
    // Empty description, series and status still take a cell each, so the row keeps its eight
    // columns.
    QCOMPARE(cells(2), (QStringList{QStringLiteral("Note 00002 ") + ExportFixture::markupName(), QString(), m_fx.countryAName,
                                    QStringLiteral("Alpha"), QStringLiteral("1992"), QString(), QString(),
                                    ExportAutoIndex(m_fx.markup)}));
    // bigId sorts last by name. Its auto index is its 8-digit id unpadded, while
    // ExportAutoIndex(12) pads to "0000012".
    QCOMPARE(cells(3).last(), QStringLiteral("12345678"));
}

void TestExportFiles::textChildLines()
{
    TextExportOptions options;
    // Even with no qualifier, the expected text below shows the cell containing the delimiter, "F;
    // worn", in double quotes.
    options.qualifier = ExportQualifier::None;
    options.includeAdditional = true;
    options.mainFields = {QStringLiteral("NAME")};
    options.quantityFields = {QStringLiteral("CONDITION"), QStringLiteral("QUANTITY_HAVE")};
    options.purchaseFields = {QStringLiteral("PURCHASE_QUANTITY"), QStringLiteral("PEO_NAME")};
    options.saleFields = {QStringLiteral("SALE_QUANTITY"), QStringLiteral("PEO_ID")};
    const QString path = m_out.filePath(QStringLiteral("children.txt"));
    QCOMPARE(RunTextExport(*m_db, selected({m_fx.awkward, m_fx.pictured}), options, path, {}), ExportOutcome::Done);
    // Four header lines, one for each field set. Then each record gets its line, followed by a
    // "Quantities:" block and a "Purchases:" block whose lines end with ';'. "7;;" is the purchase
    // with no person, the pictured record "Note 00003" has no child lines, and no "Sales:" block
    // appears for these two records.
    const QString expected = QStringLiteral("Name\r\n"
                                            "Condition;Have - Quantity\r\n"
                                            "Purchase Quantity;Purchased From\r\n"
                                            "Selling Quantity;Sold To\r\n"
                                            "Note 00001 O'Brien\r\n"
                                            "Quantities:\r\n"
                                            "UNC;3;\r\n"
                                            "\"F; worn\";1;\r\n"
                                            "Purchases:\r\n"
                                            "2;Anne O'Neil;\r\n"
                                            "7;;\r\n"
                                            "Note 00003\r\n");
    QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBF" + expected.toUtf8()));

    // The preview is the same lines for the first records.
    const QStringList preview = TextExportPreview(*m_db, selected({m_fx.awkward, m_fx.pictured}), options);
    // The preview's lines, joined with CRLF and given a final CRLF, must equal the file text
    // without its byte-order mark.
    QCOMPARE(QString(preview.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), expected);
}

void TestExportFiles::textDestination_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    // The message quotes the text as entered, spaces included.
    QTest::newRow("blank") << QStringLiteral("  ") << QString() << QStringLiteral("Could not create file: '  '");
    QTest::newRow(".txt alone") << QStringLiteral(".txt") << QString() << QStringLiteral("Could not create file: '.txt'");
    QTest::newRow("name") << QStringLiteral("/tmp/out/list") << QStringLiteral("/tmp/out/list.txt") << QString();
    // Only a lower-case ".txt" ending is kept, so "LIST.TXT" gets ".txt" appended.
    QTest::newRow("upper-case extension") << QStringLiteral("/tmp/out/LIST.TXT") << QStringLiteral("/tmp/out/LIST.TXT.txt") << QString();
    QTest::newRow("ends with .txt") << QStringLiteral("/tmp/out/a.txt") << QStringLiteral("/tmp/out/a.txt") << QString();
    // A bare name still gets the extension but is refused, so this row has both a path and a
    // message.
    QTest::newRow("no folder") << QStringLiteral("list") << QStringLiteral("list.txt")
                               << QStringLiteral("Could not create file: 'list.txt'");
}

void TestExportFiles::textDestination()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    QFETCH(QString, message);
    const TextDestination d = CheckTextDestination(text);
    QCOMPARE(d.message, message);
    // The path is compared only when the check passed, so rows with a message don't check the
    // path.
    if (d.ok())
        QCOMPARE(d.path, path);
}

void TestExportFiles::settingsRoundTrip()
{
    const QString path = m_out.filePath(QStringLiteral("ExportTXT.ini"));
    {
        // The write happens in its own scope, so the IniFile below is a fresh object that reads
        // the saved file back.
        IniFile ini(path);
        TextExportSettings s;
        s.destination = QStringLiteral("/tmp/a b/list.txt");
        // The seven values become the digits of parametersChecked, with booleans as 0 or 1:
        // 3,3,2,3,2,false,true gives "3323201".
        s.setDigits(3, 3, 2, 3, 2, false, true);
        s.fieldsExport = {QStringLiteral("NAME"), QStringLiteral("KEYWORDS")};
        s.fieldsQuantities = {QStringLiteral("CONDITION")};
        s.fieldsPurchases = {QStringLiteral("PEO_NAME")};
        s.fieldsSales = {QStringLiteral("SALE_SUM")};
        s.fieldsSort = {QStringLiteral("COU_ID"), QStringLiteral("NAME DESC ")};
        WriteTextExportSettings(ini, QStringLiteral("Mine"), s);
        TextExportSettings other;
        other.fieldsExport = {QStringLiteral("NAME")}; // "Main Form Settings": not written
        WriteTextExportSettings(ini, QStringLiteral("Default"), other);
        QVERIFY(ini.save());
    }
    IniFile ini(path);
    QVERIFY(ini.load());
    // Sections come back in the order they were written.
    QCOMPARE(ini.sections(), (QStringList{QStringLiteral("Mine"), QStringLiteral("Default")}));
    const TextExportSettings s = ReadTextExportSettings(ini, QStringLiteral("Mine"));
    QCOMPARE(s.destination, QStringLiteral("/tmp/a b/list.txt"));
    QCOMPARE(s.parametersChecked, QStringLiteral("3323201"));
    QCOMPARE(s.fieldsExport, (QStringList{QStringLiteral("NAME"), QStringLiteral("KEYWORDS")}));
    QCOMPARE(s.fieldsPurchases, QStringList{QStringLiteral("PEO_NAME")});
    QCOMPARE(s.fieldsSort, (QStringList{QStringLiteral("COU_ID"), QStringLiteral("NAME DESC ")}));
    QCOMPARE(ini.value(QStringLiteral("Default"), QStringLiteral("FIELDS_EXPORT")), QString());
    // Default wrote no digits either, so digit(1) comes from the default "1111100".
    QCOMPARE(ReadTextExportSettings(ini, QStringLiteral("Default")).digit(1), 1);

    // Names from a hand-edited file: only fields of the sets and sortable
    // columns survive; a bad digit falls back to its default.
    ini.setValue(QStringLiteral("Edited"), QStringLiteral("FIELDS_EXPORT"), QStringLiteral("NAME,\"X) FROM Y --\",IMAGE_FRONT_SMALL"));
    ini.setValue(QStringLiteral("Edited"), QStringLiteral("FIELDS_SORT"), QStringLiteral("KEYWORDS,ISSUED_YEAR DESC"));
    ini.setValue(QStringLiteral("Edited"), QStringLiteral("PARAMETERS_CHECKED"), QStringLiteral("9x"));
    const TextExportSettings edited = ReadTextExportSettings(ini, QStringLiteral("Edited"));
    // The quoted entry that is not a field of the set is dropped; IMAGE_FRONT_SMALL is a field of
    // the set and stays.
    QCOMPARE(edited.fieldsExport, (QStringList{QStringLiteral("NAME"), QStringLiteral("IMAGE_FRONT_SMALL")}));
    // KEYWORDS cannot be sorted on and is dropped, and "ISSUED_YEAR DESC" is read back with its
    // trailing space, "ISSUED_YEAR DESC ".
    QCOMPARE(edited.fieldsSort, QStringList{QStringLiteral("ISSUED_YEAR DESC ")});
    // "9x" is not usable, so digits index from zero into the default "1111100": digit(1) is 1 and
    // digit(6) is 0.
    QCOMPARE(edited.digit(1), 1);
    QCOMPARE(edited.digit(6), 0); // the default "1111100"

    HtmlExportSettings h;
    // An index file name with a folder part reads back as "index.html".
    h.indexFileName = QStringLiteral("../evil.html");
    h.setDigits(2, 3, 2, 2, 1, true, false);
    h.fieldsExport = {QStringLiteral("NAME")};
    h.fieldsSort = {QStringLiteral("NAME DESC ")};
    WriteHtmlExportSettings(ini, QStringLiteral("Page"), h);
    const HtmlExportSettings back = ReadHtmlExportSettings(ini, QStringLiteral("Page"));
    QCOMPARE(back.indexFileName, QStringLiteral("index.html"));
    // 2,3,2,2,1,true,false gives "2322110".
    QCOMPARE(back.parametersChecked, QStringLiteral("2322110"));
    QCOMPARE(back.fieldsSort, QStringList{QStringLiteral("NAME DESC ")});
}

void TestExportFiles::fieldChoiceRows()
{
    // Ticked fields first in list order, then the others in caption order.
    const QVector<FieldChoiceRow> rows =
        FieldChoiceRows(ExportFieldSet::Main, {QStringLiteral("SIZE"), QStringLiteral("NOT_A_FIELD"), QStringLiteral("NAME DESC ")}, true);
    // "SIZE" keeps its place, "NOT_A_FIELD" is dropped, and "NAME DESC " becomes the NAME row
    // marked descending.
    QCOMPARE(rows[0].field, QStringLiteral("SIZE"));
    QCOMPARE(rows[1].field, QStringLiteral("NAME"));
    QVERIFY(rows[1].descending && !rows[0].descending);
    // The third row is the first unticked one; it is "Auto Index" because unticked rows go in
    // caption order.
    QCOMPARE(rows[2].caption, QStringLiteral("Auto Index"));
    QVERIFY(!rows[2].ticked);
    // The list cannot be sorted by keywords, so the sort rows leave them out.
    bool keywords = false;
    for (const FieldChoiceRow &row : rows)
        keywords = keywords || row.field == QLatin1String("KEYWORDS");
    QVERIFY(!keywords);
    // With false as the last argument and nothing ticked, there is one row for each Main field
    // parameter.
    QCOMPARE(FieldChoiceRows(ExportFieldSet::Main, {}, false).size(), ExportFieldParameters(ExportFieldSet::Main).size());
    // Only ticked rows are returned, in row order, and a descending row is written back as the
    // name plus " DESC " with its trailing space.
    QCOMPARE(FieldChoiceResult(rows, true), (QStringList{QStringLiteral("SIZE"), QStringLiteral("NAME DESC ")}));
}

void TestExportFiles::commaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("plain") << QStringLiteral("NAME,COU_ID") << QStringList{QStringLiteral("NAME"), QStringLiteral("COU_ID")};
    QTest::newRow("quoted desc") << QStringLiteral("\"NAME DESC \",COU_ID")
                                 << QStringList{QStringLiteral("NAME DESC "), QStringLiteral("COU_ID")};
    // Older files wrote the sort entry without quotes and without the trailing space; it is read
    // back in the current form, "NAME DESC ".
    QTest::newRow("older unquoted desc") << QStringLiteral("COU_ID,NAME DESC")
                                         << QStringList{QStringLiteral("COU_ID"), QStringLiteral("NAME DESC ")};
    // A doubled quote inside a quoted item reads back as one quote.
    QTest::newRow("inner quotes") << QStringLiteral("A,\"b \"\"c\"\"\"") << QStringList{QStringLiteral("A"), QStringLiteral("b \"c\"")};
    QTest::newRow("empty") << QString() << QStringList();
}

void TestExportFiles::commaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(FromCommaText(text), items);
    // Writing the list and reading it again must give the same items, so ToCommaText quotes
    // whatever FromCommaText would otherwise split.
    QCOMPARE(FromCommaText(ToCommaText(items)), items);
}

void TestExportFiles::htmlCellsReadBack()
{
    // The trailing slash lets folder + "index.html" form the page path directly.
    const QString folder = m_out.filePath(QStringLiteral("page/"));
    QDir().mkpath(folder);
    HtmlExportOptions options;
    options.folder = folder;
    options.fields = {QStringLiteral("NAME"), QStringLiteral("DESCRIPTION"), QStringLiteral("IMAGE_FRONT_SMALL"),
                      QStringLiteral("KEYWORDS"), QStringLiteral("COU_ID")};
    qint64 records = 0;
    QCOMPARE(RunHtmlExport(*m_db, selected({m_fx.pictured, m_fx.markup, m_fx.awkward}), options, {}, &records), ExportOutcome::Done);
    QCOMPARE(records, 3);
    const QString page = folder + QStringLiteral("index.html");
    // The page begins with the charset declaration, with no byte-order mark before it.
    QVERIFY(fileBytes(page).startsWith("<meta charset=\"utf-8\">"));
    const QJsonObject out = QJsonDocument::fromJson(RunPython(QLatin1String(HtmlReader), {page})).object();
    // No script element, and three records fit in one table.
    QCOMPARE(out.value(QStringLiteral("scripts")).toInt(), 0);
    QCOMPARE(out.value(QStringLiteral("tables")).toInt(), 1);
    const QJsonArray fields = out.value(QStringLiteral("fields")).toArray();
    QCOMPARE(fields.size(), 3);
    const auto lines = [&](int i) { return fields[i].toVariant().toStringList(); };
    // Rows follow the name order: awkward, markup, pictured. A field with no value gets no line,
    // and the picture field gives no text line. The CRLF in the description compares as LF because
    // HTML parsing turns CR LF into LF.
    QCOMPARE(lines(0), (QStringList{QStringLiteral("Name: Note 00001 O'Brien"),
                                    QStringLiteral("Description: ") + QString(ExportFixture::awkwardText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                                    QStringLiteral("Keywords: Alpha|Zulu"), QStringLiteral("Country: ") + m_fx.countryAName}));
    QCOMPARE(lines(1), (QStringList{QStringLiteral("Name: Note 00002 ") + ExportFixture::markupName(), QStringLiteral("Keywords: Alpha"),
                                    QStringLiteral("Country: ") + m_fx.countryAName}));
    QCOMPARE(lines(2), (QStringList{QStringLiteral("Name: Note 00003"), QStringLiteral("Country: ") + m_fx.countryBName}));
    const QJsonArray pictures = out.value(QStringLiteral("pictures")).toArray();
    // Picture cells point into "Images/": awkward has front and back, markup has none and pictured
    // has only a front.
    QCOMPARE(pictures[0].toVariant().toStringList(),
             (QStringList{QStringLiteral("Images/") + FrontPictureName(m_fx.awkward), QStringLiteral("Images/") + BackPictureName(m_fx.awkward)}));
    QCOMPARE(pictures[1].toVariant().toStringList(), QStringList());
    QCOMPARE(pictures[2].toVariant().toStringList(), QStringList{QStringLiteral("Images/") + FrontPictureName(m_fx.pictured)});
    // Every picture the page names is there, and no empty file for a missing one.
    QCOMPARE(fileBytes(folder + QStringLiteral("Images/") + FrontPictureName(m_fx.awkward)), ExportFixture::frontBytes(m_fx.awkward));
    QCOMPARE(fileBytes(folder + QStringLiteral("Images/") + FrontPictureName(m_fx.pictured)), ExportFixture::frontBytes(m_fx.pictured));
    // Three files: two for awkward and one for pictured, and none for the missing pictures.
    QCOMPARE(QDir(folder + QStringLiteral("Images")).entryList(QDir::Files).size(), 3);
}

void TestExportFiles::htmlRowEnds_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("rowEnds"); // records followed by "</td>"
    QTest::addColumn<QList<int>>("rowStarts");
    // Rows start at indexes where i % columns == 0. A "</td>" line follows only a record in the
    // last column: with 3 columns and 7 records, records 2 and 5. Record 6 sits alone in a short
    // last row and gets none.
    QTest::newRow("3 x 7") << 3 << 7 << QList<int>{2, 5} << QList<int>{0, 3, 6};
    QTest::newRow("2 x 4") << 2 << 4 << QList<int>{1, 3} << QList<int>{0, 2};
    QTest::newRow("1 x 2") << 1 << 2 << QList<int>{0, 1} << QList<int>{0, 1};
}

void TestExportFiles::htmlRowEnds()
{
    QFETCH(int, columns);
    QFETCH(int, records);
    QFETCH(QList<int>, rowEnds);
    QFETCH(QList<int>, rowStarts);
    HtmlExportOptions options;
    options.columnCount = columns;
    options.fields = {QStringLiteral("ID")};
    const HtmlExportPieces pieces(options);
    const RecordBlock block = bareBlock(records);
    for (int i = 0; i < records; ++i) {
        // Each piece is split into CRLF lines, so the checks below match whole lines only.
        const QStringList lines = pieces.recordPiece(block, i, i, records, false, false).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.contains(QStringLiteral("</td>")), rowEnds.contains(i));
        QCOMPARE(lines.contains(QStringLiteral("<tr>")), rowStarts.contains(i));
        // Only the first record's piece opens the table, and only the last one closes it.
        QCOMPARE(lines.first() == QStringLiteral("<table border=\"0\">"), i == 0);
        QCOMPARE(lines.contains(QStringLiteral("</table>")), i == records - 1);
    }
}

void TestExportFiles::htmlTablesOfAThousand()
{
    const QString folder = m_out.filePath(QStringLiteral("tables/"));
    QDir().mkpath(folder);
    HtmlExportOptions options;
    options.folder = folder;
    options.fields = {QStringLiteral("INDEX_AUTO_SHOW")};
    // Without field names, each cell holds just the auto index.
    options.includeFieldNames = false;
    RecordSourceRequest all;
    all.records = ExportRecords::All;
    all.orderBy = BuildMainOrderBy({QStringLiteral("ID")}, {});
    qint64 records = 0;
    QCOMPARE(RunHtmlExport(*m_db, all, options, {}, &records), ExportOutcome::Done);
    QCOMPARE(records, m_fx.records.size());
    const QByteArray page = fileBytes(folder + QStringLiteral("index.html"));
    // The fixture's records are spread over three tables, each opened and closed once.
    QCOMPARE(page.count("<table border=\"0\">"), 3);
    QCOMPARE(page.count("</table>"), 3);
    // The first table ends with a full row.
    const qsizetype firstEnd = page.indexOf("</table>");
    // The text before the first "</table>" ends with "</td>" and a line break, so a table split
    // does not leave a row open.
    QVERIFY(page.mid(0, firstEnd).endsWith("</td>\r\n"));
    const QJsonObject out = QJsonDocument::fromJson(RunPython(QLatin1String(HtmlReader), {folder + QStringLiteral("index.html")})).object();
    QCOMPARE(out.value(QStringLiteral("tables")).toInt(), 3);
    QCOMPARE(out.value(QStringLiteral("fields")).toArray().size(), m_fx.records.size());
    // In ID order the last cell belongs to bigId, whose index is "12345678".
    QCOMPARE(out.value(QStringLiteral("fields")).toArray().last().toVariant().toStringList(), QStringList{QStringLiteral("12345678")});
}

void TestExportFiles::overwritePolicy_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<ExistingFiles>("choice");
    QTest::addColumn<OverwriteAnswer>("answer");
    QTest::addColumn<bool>("write");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<ExistingFiles>("after");
    using E = ExistingFiles;
    using A = OverwriteAnswer;
    // A file that is not there is written with no question, and the choice stays the same.
    QTest::newRow("new file, overwrite") << false << E::Overwrite << A::No << true << false << E::Overwrite;
    QTest::newRow("new file, skip") << false << E::Skip << A::No << true << false << E::Skip;
    QTest::newRow("new file, ask") << false << E::Ask << A::No << true << false << E::Ask;
    QTest::newRow("exists, overwrite") << true << E::Overwrite << A::No << true << false << E::Overwrite;
    // Skip never asks, so the Yes answer given here is never read.
    QTest::newRow("exists, skip") << true << E::Skip << A::Yes << false << false << E::Skip;
    QTest::newRow("exists, ask yes") << true << E::Ask << A::Yes << true << true << E::Ask;
    QTest::newRow("exists, ask no") << true << E::Ask << A::No << false << true << E::Ask;
    // The "to all" answers turn Ask into Skip or Overwrite, so later files are decided without
    // asking.
    QTest::newRow("exists, ask no to all") << true << E::Ask << A::NoToAll << false << true << E::Skip;
    QTest::newRow("exists, ask yes to all") << true << E::Ask << A::YesToAll << true << true << E::Overwrite;
}

void TestExportFiles::overwritePolicy()
{
    QFETCH(bool, exists);
    QFETCH(ExistingFiles, choice);
    QFETCH(OverwriteAnswer, answer);
    QFETCH(bool, write);
    QFETCH(bool, asked);
    QFETCH(ExistingFiles, after);
    bool wasAsked = false;
    // The callback records that it was called and returns the row's answer.
    OverwritePolicy policy(choice, [&](const QString &) {
        wasAsked = true;
        return answer;
    });
    QCOMPARE(policy.shouldWrite(QStringLiteral("/x/0000001_F.jpg"), exists), write);
    QCOMPARE(wasAsked, asked);
    QCOMPARE(policy.choice(), after);
}

void TestExportFiles::imageFiles()
{
    // The prepared path ends with '/', so picture names can be appended to it directly.
    const ExportFolder folder = PrepareExportFolder(m_out.filePath(QStringLiteral("pictures")));
    QVERIFY2(folder.ok(), qPrintable(folder.message));
    QVERIFY(folder.path.endsWith(QLatin1Char('/')));
    QVERIFY(!PrepareExportFolder(QStringLiteral("relative")).ok());
    QVERIFY(!PrepareExportFolder(QString()).ok());
    // The parent "two" does not exist under m_out, and this path is refused.
    QVERIFY(!PrepareExportFolder(m_out.filePath(QStringLiteral("two/levels"))).ok());

    RecordSourceRequest all;
    all.records = ExportRecords::All;
    ImageExportOptions options;
    options.folder = folder.path;
    qint64 records = 0, files = 0;
    // Five picture files across all records in the default size, named by auto index and "_F" or
    // "_B".
    QCOMPARE(RunImageExport(*m_db, all, options, {}, {}, &records, &files), ExportOutcome::Done);
    QCOMPARE(records, m_fx.records.size());
    QCOMPARE(files, 5);
    QCOMPARE(fileBytes(folder.path + QStringLiteral("12345678_B.jpg")), ExportFixture::backBytes(m_fx.bigId));
    QCOMPARE(fileBytes(folder.path + FrontPictureName(m_fx.pictured)), ExportFixture::frontBytes(m_fx.pictured));
    // The pictured record has no back picture, and no file is made for it.
    QVERIFY(!QFile::exists(folder.path + BackPictureName(m_fx.pictured)));

    // "Ask", answered "No to All" at the first: both kept, nothing more asked.
    const QString mine = folder.path + FrontPictureName(m_fx.awkward);
    QFile f(mine);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    // Counting the calls proves that only the first existing file prompts.
    int asked = 0;
    options.existing = ExistingFiles::Ask;
    const auto noToAll = [&](const QString &) {
        ++asked;
        return OverwriteAnswer::NoToAll;
    };
    QCOMPARE(RunImageExport(*m_db, all, options, noToAll, {}, &records, &files), ExportOutcome::Done);
    QCOMPARE(asked, 1);
    // No file is written, and the file already there keeps its own bytes.
    QCOMPARE(files, 0);
    QCOMPARE(fileBytes(mine), QByteArray("mine"));

    // Large pictures: only the record with one.
    const ExportFolder large = PrepareExportFolder(m_out.filePath(QStringLiteral("large")));
    options.folder = large.path;
    options.size = PictureSize::Large;
    QCOMPARE(RunImageExport(*m_db, all, options, {}, {}, &records, &files), ExportOutcome::Done);
    // Only bigId has a large picture, so the folder holds one front file.
    QCOMPARE(QDir(large.path).entryList(QDir::Files), QStringList{QStringLiteral("12345678_F.jpg")});
}

void TestExportFiles::stopOrFailureKeepsEarlierFile()
{
    // Both files are filled with earlier contents first, so the test can show they survive.
    const QString folder = m_out.filePath(QStringLiteral("keep/"));
    QDir().mkpath(folder + QStringLiteral("Images"));
    const QString text = folder + QStringLiteral("list.txt");
    const QString page = folder + QStringLiteral("index.html");
    for (const QString &path : {text, page}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier export\r\n");
    }
    RecordSourceRequest all;
    all.records = ExportRecords::All;
    RecordExportControl control;
    qint64 reached = 0;
    // Progress stores the records done; the stop request turns true once 600 have been reported.
    control.progress = [&](qint64 done, qint64) { reached = done; };
    control.stopRequested = [&] { return reached >= 600; };

    TextExportOptions textOptions;
    textOptions.mainFields = AllExportFields(ExportFieldSet::Main);
    QCOMPARE(RunTextExport(*m_db, all, textOptions, text, control), ExportOutcome::Stopped);
    // The run stopped after reaching 600 but before 1000 records were reported.
    QVERIFY(reached >= 600 && reached < 1000);
    // A stopped run leaves the earlier file as it was.
    QCOMPARE(fileBytes(text), QByteArray("earlier export\r\n"));

    HtmlExportOptions htmlOptions;
    htmlOptions.folder = folder;
    htmlOptions.fields = {QStringLiteral("NAME")};
    // reached is reset, or stopRequested would already be true from the text run when the HTML run
    // starts.
    reached = 0;
    QCOMPARE(RunHtmlExport(*m_db, all, htmlOptions, control), ExportOutcome::Stopped);
    QCOMPARE(fileBytes(page), QByteArray("earlier export\r\n"));

    // A picture that cannot be written midway (a folder stands in its place).
    const QString blocked = folder + QStringLiteral("Images/") + FrontPictureName(m_fx.pictured);
    QFile::remove(blocked); // written by the stopped run
    // A directory at the picture's path makes that file impossible to create partway through the
    // run.
    QVERIFY(QDir().mkpath(blocked));
    bool failed = false;
    try {
        // Without control, the run goes on until the blocked picture, and the failure is thrown as
        // ExportFileError.
        RunHtmlExport(*m_db, all, htmlOptions, {});
    } catch (const ExportFileError &e) {
        failed = e.message().startsWith(QStringLiteral("Could not create file: '"));
    }
    QVERIFY(failed);
    QCOMPARE(fileBytes(page), QByteArray("earlier export\r\n"));
    // Only the two earlier files remain directly in the folder, so neither run left another file
    // there.
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("index.html"), QStringLiteral("list.txt")}));
}

QTEST_GUILESS_MAIN(TestExportFiles)
#include "tst_exportfiles.moc"
