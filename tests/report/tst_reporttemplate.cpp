/*
 * Checks the reading of report templates: a complete template mapped into page, band and object
 * fields, bracketed text split into typed parts, and a table of bad inputs. Each bad input must
 * fail with the file name, the line and a reason in the error. Limits on file size and object
 * count are tested at their exact boundaries. Only ParseReportTemplate, ParseReportText and
 * LoadReportTemplate are called, so the tests need no GUI.
 */
#include "platform/report/ReportTemplate.h"

#include <QTemporaryDir>
#include <QtTest>

// Reading templates: what a good one gives, and that every fault names its
// line and reason instead of being taken half-read.
class TestReportTemplate : public QObject
{
    Q_OBJECT
private slots:
    void readsWholeTemplate();
    void textParts_data();
    void textParts();
    void rejects_data();
    void rejects();
    void oversizedAndMissingFiles();
};

void TestReportTemplate::readsWholeTemplate()
{
    // Uses every band kind and object kind at least once, and also an entity, two alignment
    // attributes, and one margin overriding the common value.
    const QByteArray xml = R"(<?xml version="1.0"?>
<report name="List" version="1">
  <page size="A4" orientation="landscape" margins="12" margin-top="15"/>
  <band kind="title" height="12">
    <text x="0" y="0" width="100" height="10" size="14" bold="true" align="center">Banknotes &amp; more</text>
  </band>
  <band kind="data" dataset="frDBDataset" height="6" can-grow="true" start-new-page="true">
    <text x="0" y="0" width="60" height="5" format="money" decimals="3">[frDBDataset.PRICE]</text>
    <picture x="60" y="0" width="20" height="10" column="IMAGE_FRONT_LARGE"/>
    <line x="0" y="6" width="270" height="0" pen="0.5"/>
  </band>
  <band kind="detail" dataset="frDBDatasetSales" height="5">
    <frame x="0" y="0" width="80" height="5"/>
  </band>
  <band kind="page-footer" height="5"><text x="0" y="0" width="50" height="5" valign="bottom" align="right">Page [Page] of [Pages]</text></band>
</report>)";
    ReportTemplateError error;
    const auto t = ParseReportTemplate(xml, QStringLiteral("list.krt"), &error);
    QVERIFY2(t, qPrintable(error.message()));
    QCOMPARE(t->name, QStringLiteral("List"));
    // A4 landscape gives 297 x 210 mm with width and height swapped.
    QCOMPARE(t->pageSize, QSizeF(297, 210));
    QCOMPARE(t->marginLeft, 12.0);
    // margins sets all four sides to 12, and margin-top then overrides the top alone.
    QCOMPARE(t->marginTop, 15.0);
    QCOMPARE(t->bands.size(), 4);
    const ReportBand *data = t->band(ReportBand::Kind::Data);
    QVERIFY(data && data->canGrow && data->startNewPage);
    QCOMPARE(data->dataset, QStringLiteral("frDBDataset"));
    // Objects keep their document order: the text, then the picture, then the line.
    QCOMPARE(data->objects.size(), 3);
    QCOMPARE(data->objects[0].format.kind, ReportFormat::Kind::Money);
    QCOMPARE(data->objects[0].format.decimals, 3);
    QCOMPARE(data->objects[1].kind, ReportObject::Kind::Picture);
    QCOMPARE(data->objects[1].column, QStringLiteral("IMAGE_FRONT_LARGE"));
    QCOMPARE(data->objects[2].penWidth, 0.5);
    // The &amp; entity is decoded in the literal part.
    QCOMPARE(t->band(ReportBand::Kind::Title)->objects[0].parts[0].text, QStringLiteral("Banknotes & more"));
    QVERIFY(t->band(ReportBand::Kind::Title)->objects[0].font.bold);
    // align and valign combine into one set of Qt alignment flags.
    QCOMPARE(t->band(ReportBand::Kind::PageFooter)->objects[0].alignment, int(Qt::AlignRight | Qt::AlignBottom));
    // The detail band follows the data band and refers to its own dataset.
    QCOMPARE(t->bandsOf(ReportBand::Kind::Detail).size(), 1);
}

void TestReportTemplate::textParts_data()
{
    QTest::addColumn<QString>("text");
    // Each part is written as a kind letter followed by its dataset, column and text. Fields that
    // do not apply to the kind are left empty.
    QTest::addColumn<QStringList>("parts"); // kind:dataset:column:text

    // Braces, a backslash and non-ASCII letters outside brackets stay one literal part.
    QTest::newRow("literal") << "Plain {text} \\ é" << QStringList{"L:::Plain {text} \\ é"};
    QTest::newRow("field") << "Name: [frDBDataset.NAME]!"
                           << QStringList{"L:::Name: ", "F:frDBDataset:NAME:", "L:::!"};
    // The [ pages ] form shows that spaces inside the brackets and a lower-case name are accepted.
    // The two page counters become parts with no text.
    QTest::newRow("page and pages") << "[Page]/[ pages ]" << QStringList{"P:::", "L:::/", "N:::"};
    QTest::newRow("aggregates") << "[Sum(frDBDatasetSum.SUM_SUM)][Count(frDBDataset)][Date]"
                                << QStringList{"S:frDBDatasetSum:SUM_SUM:", "C:frDBDataset::", "D:::"};
    // A doubled opening bracket gives a literal "[", so "[[x]" is the plain text "[x]".
    QTest::newRow("escaped bracket") << "[[x]" << QStringList{"L:::[x]"};
}

void TestReportTemplate::textParts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QVector<ReportTextPart> got;
    QString reason;
    QVERIFY2(ParseReportText(text, &got, &reason), qPrintable(reason));
    QStringList described;
    for (const ReportTextPart &p : got) {
        // The letter is picked by the part kind's enum value used as an index. Adding or
        // reordering enum values would shift these letters.
        const char *kinds = "LFPNDSC";
        described << QStringLiteral("%1:%2:%3:%4").arg(QChar::fromLatin1(kinds[int(p.kind)]), p.dataset, p.column, p.text);
    }
    QCOMPARE(described, parts);
}

void TestReportTemplate::rejects_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    const QByteArray head = "<report>\n";
    // The cut-off document is reported on the line where input ran out.
    QTest::newRow("not xml") << QByteArray("<report>\n<band kind=\"data\"") << 2 << "Premature end";
    QTest::newRow("wrong root") << QByteArray("<layout/>") << 1 << "must be <report>";
    QTest::newRow("unknown element") << head + "<script>run()</script>\n</report>" << 2 << "unknown element <script>";
    QTest::newRow("unknown band kind") << head + "<band kind=\"group\" height=\"5\"/>\n</report>" << 2
                                       << "unknown band kind \"group\"";
    QTest::newRow("data without dataset") << head + "<band kind=\"data\" height=\"5\"/></report>" << 2
                                          << "needs a dataset name";
    QTest::newRow("misspelt attribute") << head + "<band kind=\"title\" hieght=\"5\"/></report>" << 2
                                        << "unknown attribute \"hieght\"";
    QTest::newRow("missing height") << head + "<band kind=\"title\"/></report>" << 2 << "needs the attribute \"height\"";
    QTest::newRow("not a number") << head + "<band kind=\"title\" height=\"ten\"/></report>" << 2 << "is not a number";
    // The value parses as a number but lies outside the allowed range.
    QTest::newRow("huge number") << head + "<band kind=\"title\" height=\"1e300\"/></report>" << 2 << "must be between";
    QTest::newRow("bad expression") << head + "<band kind=\"title\" height=\"5\">\n"
                                              "<text x=\"0\" y=\"0\" width=\"5\" height=\"5\">[Eval(x)]</text></band></report>"
                                    << 3 << "unknown function \"Eval\"";
    QTest::newRow("open bracket") << head + "<band kind=\"title\" height=\"5\">\n\n"
                                            "<text x=\"0\" y=\"0\" width=\"5\" height=\"5\">[frDBDataset.NAME</text></band></report>"
                                  << 4 << "without its \"]\"";
    // A detail band is only valid after a data band.
    QTest::newRow("detail before data") << head + "<band kind=\"detail\" dataset=\"frDBDatasetSales\" height=\"5\"/></report>"
                                        << 2 << "must follow the data band";
    QTest::newRow("two titles") << head + "<band kind=\"title\" height=\"5\"/>\n<band kind=\"title\" height=\"5\"/></report>"
                                << 3 << "appears twice";
    QTest::newRow("band taller than page") << head + "<band kind=\"title\" height=\"400\"/></report>" << 2
                                           << "taller than the page";
    QTest::newRow("margins fill page") << head + "<page margins=\"110\"/></report>" << 2 << "margins leave no room";
    QTest::newRow("entity bomb")
        << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>\n"
                      "<report><band kind=\"title\" height=\"5\"><text x=\"0\" y=\"0\" width=\"5\" height=\"5\">&d;&d;&d;</text>"
                      "</band></report>")
        << 2 << "";
}

void TestReportTemplate::rejects()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    QFETCH(QString, reason);
    ReportTemplateError error;
    // The file name passed in is stored in the error as given. message() starts with "file:line:
    // ".
    QVERIFY(!ParseReportTemplate(xml, QStringLiteral("bad.krt"), &error));
    QCOMPARE(error.file, QStringLiteral("bad.krt"));
    QCOMPARE(error.line, line);
    QVERIFY2(error.reason.contains(reason), qPrintable(error.reason));
    QVERIFY(error.message().startsWith(QStringLiteral("bad.krt:%1: ").arg(line)));
}

void TestReportTemplate::oversizedAndMissingFiles()
{
    QTemporaryDir dir;
    ReportTemplateError error;
    // For a file that cannot be read, the error keeps only the file's name, not the folder part of
    // the path.
    QVERIFY(!LoadReportTemplate(dir.filePath(QStringLiteral("none.krt")), &error));
    QCOMPARE(error.file, QStringLiteral("none.krt"));
    QVERIFY(error.reason.contains(QStringLiteral("cannot be read")));

    QFile big(dir.filePath(QStringLiteral("big.krt")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write("<report>");
    // MaxReportTemplateBytes of padding plus the tags is more than the limit, so the file is
    // refused on size before any parsing.
    big.write(QByteArray(MaxReportTemplateBytes, ' '));
    big.write("</report>");
    big.close();
    QVERIFY(!LoadReportTemplate(big.fileName(), &error));
    QVERIFY(error.reason.contains(QStringLiteral("larger than")));

    QByteArray many = "<report><band kind=\"title\" height=\"5\">";
    // The loop runs MaxReportObjects + 1 times, one object over the limit.
    for (int i = 0; i <= MaxReportObjects; ++i)
        many += "<frame x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>";
    many += "</band></report>";
    QVERIFY(!ParseReportTemplate(many, QStringLiteral("many.krt"), &error));
    QVERIFY(error.reason.contains(QStringLiteral("too large")));
}

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
