/*
 * Checks how the filter builder turns a tree of conditions into a SQL clause with bound values,
 * and which records that clause finds in a small Firebird file. initTestCase must run first: it
 * points the user folder at a temporary folder, creates the file with five awkward records and
 * keeps the attachment and the record count that the other slots rely on. The helpers cond, all
 * and any build trees from field captions, and namesFor runs a clause and returns the matching
 * names in ID order, which is what the data-driven expectations are written in. Further slots
 * cover the field list, operators and their negations sharing out the records, joining with the
 * list filter, and saved or named conditions.
 */
#include "TestFolder.h"

#include "collection/CollectionFilter.h"
#include "collection/FilterBuilder.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QFile>
#include <QtTest>

#include <memory>

// Needed so QTest data columns and QFETCH can carry a condition tree.
Q_DECLARE_METATYPE(FilterBuilderNode)

namespace {

using O = BuilderOperator;

// Linear search of collection 0's field list by caption; an unknown caption gives an empty
// expression, so each caption used below must match the list exactly.
QString expressionOf(const QString &caption)
{
    for (const FilterBuilderField &f : FilterBuilderFields(0)) {
        if (f.caption == caption)
            return f.expression;
    }
    return QString();
}

// Values default to none, which is what operators such as Blank take.
FilterBuilderNode cond(const QString &caption, O op, QStringList values = {})
{
    return FilterBuilderNode::condition(expressionOf(caption), op, std::move(values));
}

// A group with the flag false; the captions show its members joined by "and".
FilterBuilderNode all(QVector<FilterBuilderNode> c)
{
    return FilterBuilderNode::group(false, std::move(c));
}

// A group with the flag true; the captions show its members joined by "or", in brackets when
// nested.
FilterBuilderNode any(QVector<FilterBuilderNode> c)
{
    return FilterBuilderNode::group(true, std::move(c));
}

// The values a condition on a field of the kind is tried with when every
// field meets every operator.
QStringList sampleValues(BuilderValueKind kind, int count)
{
    // A negative count is taken as two values. For example, Number with a count of 2 gives "1000"
    // and "1950", and a count of 0 gives an empty list.
    QStringList v;
    for (int i = 0; i < (count < 0 ? 2 : count); ++i) {
        switch (kind) {
        // "A" and "P" occur in the records' text fields, and the date values match the first
        // record's issue date and the day it was added, so most operators find some records but
        // not all of them.
        case BuilderValueKind::Text: v.append(i == 0 ? QStringLiteral("A") : QStringLiteral("P")); break;
        case BuilderValueKind::Number: v.append(i == 0 ? QStringLiteral("1000") : QStringLiteral("1950")); break;
        case BuilderValueKind::Date: v.append(i == 0 ? QStringLiteral("1940-03-01") : QStringLiteral("2024-05-01")); break;
        }
    }
    return v;
}

} // namespace

// The filter builder's condition as SQL with bound values: the records each
// field and operator finds in a small file, values that look like SQL kept
// as text, and the rows the user cannot turn into a condition refused.
class TestFilterBuilder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fields();
    // Each _data slot supplies the rows for the slot of the same name without the suffix.
    void captionsAndRefusals_data();
    void captionsAndRefusals();
    void conditionFindsRecords_data();
    void conditionFindsRecords();
    void everyFieldAndOperatorSplitsTheRecords();
    void insideTheListFilter();
    void savedStateAndNamedConditions();

private:
    // Runs the clause against m_db and returns the names in COL.ID order.
    QStringList namesFor(const SqlClause &clause);
    TestFolder m_folder;
    QString m_file;
    // Opened in initTestCase and shared by every namesFor call.
    std::unique_ptr<FbAttachment> m_db;
    // The number of inserted records (5), which an operator and its negation must add up to.
    int m_total = 0;
};

void TestFilterBuilder::initTestCase()
{
    // Set before Settings().load() so that the settings and named-condition files live in the
    // temporary folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_file = m_folder.dataPath(QStringLiteral("builder.fdb"));
    // The message shown on failure is whatever the silent UI recorded.
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));
    m_db = std::make_unique<FbAttachment>();
    m_db->attach(m_file);
    FbTransaction tr(*m_db);
    FbStatement insert(tr, QStringLiteral(
                               "INSERT INTO BAN_COLLECTION (NAME, COU_NAME, SERIES, ISSUED_YEAR, DENOMINATION, MINTAGE, CATALOG_NUMBER, "
                               "FIRST_ISSUED_DATE, RECORD_ADDED, \"SIZE\", CUSTOM1, UNIQUE_NUMBER) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Binds as SQL NULL. The rows mix NULL with empty strings so that Blank can be seen to take
    // both: Catalog No. is NULL for O'Brien and empty for a_b.
    const QVariant null;
    // Timestamps carry a time of day, so the day-based date tests show that the time is ignored;
    // for example, 2024-05-01 10:30 counts as 2024-05-01.
    const auto ts = [](int y, int m, int d, int h, int min) { return QVariant(QDateTime(QDate(y, m, d), QTime(h, min))); };
    // Values follow the INSERT's column order. The names hold an apostrophe, SQL-like text, an
    // underscore and a percent sign, and the countries differ only in case or accent.
    const QList<QVariantList> rows{
        {QStringLiteral("O'Brien"), QStringLiteral("Peru"), QStringLiteral("A"), 1940, QStringLiteral("5"), 1000, null,
         QDate(1940, 3, 1), ts(2024, 5, 1, 10, 30), QStringLiteral("M"), QStringLiteral("x"), 11},
        {QStringLiteral("') OR (1=1"), QStringLiteral("Chile"), QStringLiteral("B"), 1960, QStringLiteral("10"), 2000,
         QStringLiteral("P-1"), QDate(1960, 1, 1), ts(2024, 5, 2, 0, 0), QStringLiteral("L"), null, 12},
        {QStringLiteral("a_b"), QStringLiteral("peru"), null, 1949, QStringLiteral("1/2"), null, QString(), null,
         ts(2024, 4, 30, 23, 59), null, QString(), null},
        {QStringLiteral("axb"), QStringLiteral("P\u00e9rou"), QStringLiteral("A"), null, QStringLiteral("20"), 500,
         QStringLiteral("P-2"), QDate(1999, 12, 31), ts(2023, 1, 1, 12, 0), QStringLiteral("m"), QStringLiteral("y"), 13},
        {QStringLiteral("100%"), null, QStringLiteral("C"), 1900, null, 3000, QStringLiteral("P-10"), QDate(1900, 6, 15),
         null, QStringLiteral("S"), QStringLiteral("x"), 14},
    };
    for (const QVariantList &r : rows) {
        insert.bindAll(r);
        insert.execute();
    }
    // Committed so that the read-only transactions in namesFor see the rows.
    tr.commit();
    m_total = int(rows.size());
}

QStringList TestFilterBuilder::namesFor(const SqlClause &clause)
{
    FbTransaction tr(*m_db, FbTransaction::Mode::ReadOnly);
    // WHERE is added only for a non-empty clause, so an empty clause returns every record; ORDER
    // BY COL.ID keeps the names in insert order.
    FbStatement st(tr, QStringLiteral("SELECT COL.NAME FROM BAN_COLLECTION COL") +
                           (clause.isEmpty() ? QString() : QStringLiteral(" WHERE ") + clause.text) + QStringLiteral(" ORDER BY COL.ID"));
    // Parameters are bound in the order of the clause's ? placeholders.
    st.bindAll(clause.params);
    st.open();
    QStringList names;
    while (st.fetch())
        names.append(st.value(0).toString());
    tr.commit();
    return names;
}

void TestFilterBuilder::fields()
{
    const QVector<FilterBuilderField> f = FilterBuilderFields(0);
    // 24 fields for collection 0; collection 1 has none.
    QCOMPARE(f.size(), 24);
    QCOMPARE(f.first().caption, QStringLiteral("Auto Index"));
    QCOMPARE(f.first().expression, QStringLiteral("RIGHT('0000000' || COL.ID, 7)"));
    QCOMPARE(f.last().caption, QStringLiteral("Unique Number"));
    QVERIFY(FilterBuilderFields(1).isEmpty());
    // Text fields offer the patterns; number and date fields do not.
    QVERIFY(BuilderOperatorsFor(BuilderValueKind::Text).contains(O::Like));
    QVERIFY(!BuilderOperatorsFor(BuilderValueKind::Number).contains(O::Contains));
    QVERIFY(BuilderOperatorsFor(BuilderValueKind::Date).contains(O::Between));
}

void TestFilterBuilder::captionsAndRefusals_data()
{
    QTest::addColumn<FilterBuilderNode>("tree");
    QTest::addColumn<QString>("caption");
    // Each row either expects a caption or expects part of an error message.
    QTest::addColumn<QString>("error"); // a part of the message; empty when accepted

    QTest::newRow("empty") << all({}) << QString() << QString();
    // Groups with nothing in them add nothing: empty caption, empty clause, still accepted.
    QTest::newRow("empty groups only") << all({any({}), all({any({})})}) << QString() << QString();
    QTest::newRow("one row") << all({cond("Country", O::Equal, {"Peru"})}) << "Country equals \"Peru\"" << QString();
    QTest::newRow("nested")
        << all({any({cond("Country", O::Equal, {"Peru"}), cond("Country", O::Equal, {"Chile"})}),
                cond("Year of Issue", O::Less, {"1950"}), cond("Catalog No.", O::Blank)})
        << "(Country equals \"Peru\" or Country equals \"Chile\") and Year of Issue is less than 1950 and Catalog No. is blank"
        << QString();
    // Between values come out in order and "2,000" reads as 2000, hence "between 10 and 2000".
    QTest::newRow("between and list") << any({cond("Mintage", O::Between, {"2,000", "10"}), cond("Name", O::AnyOf, {"a", "b"})})
                                      << "Mintage is between 10 and 2000 or Name is any of (\"a\", \"b\")" << QString();
    // Spaces around a date are trimmed before it is parsed.
    QTest::newRow("date") << all({cond("Record Added", O::GreaterOrEqual, {" 2024-05-01 "})})
                          << "Record Added is greater than or equal to 2024-05-01" << QString();
    QTest::newRow("number refuses text") << all({cond("Year of Issue", O::Equal, {"1950 or 1=1"})}) << QString() << "not a whole number";
    QTest::newRow("number refuses a fraction") << all({cond("Mintage", O::Equal, {"12.5"})}) << QString() << "not a whole number";
    QTest::newRow("date refuses text") << all({cond("Record Added", O::Equal, {"yesterday"})}) << QString() << "not a date";
    QTest::newRow("value missing") << all({cond("Name", O::Contains, {""})}) << QString() << "Enter a value";
    QTest::newRow("second value missing") << all({cond("Year of Issue", O::Between, {"1900"})}) << QString() << "Enter a value";
    // 4001 characters, one more than the limit.
    QTest::newRow("value too long") << all({cond("Name", O::Equal, {QString(4001, QLatin1Char('x'))})}) << QString()
                                    << "longer than 4000";
    QTest::newRow("pattern on a number") << all({cond("Mintage", O::Like, {"1%"})}) << QString() << "cannot be compared";
    // An expression that is not in the field list is refused, so only listed expressions reach the
    // statement text.
    QTest::newRow("unknown field") << all({FilterBuilderNode::condition("COL.NOTE); DROP TABLE X; --", O::Equal, {"a"})})
                                   << QString() << "cannot be filtered on";
}

void TestFilterBuilder::captionsAndRefusals()
{
    QFETCH(FilterBuilderNode, tree);
    QFETCH(QString, caption);
    QFETCH(QString, error);
    const FilterBuilderResult r = BuildFilterBuilderClause(tree, FilterBuilderFields(0));
    // A refused tree must also leave the clause empty, so nothing half-built can be run.
    if (!error.isEmpty()) {
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QVERIFY(r.clause.isEmpty());
        return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.caption, caption);
    QCOMPARE(r.clause.text.isEmpty(), caption.isEmpty());
    // Nothing typed reaches the statement's text.
    QVERIFY(!r.clause.text.contains(QLatin1String("Peru")));
    // One placeholder per bound value shows that every value is bound, not written into the text.
    QCOMPARE(r.clause.text.count(QLatin1Char('?')), r.clause.params.size());
}

void TestFilterBuilder::conditionFindsRecords_data()
{
    QTest::addColumn<FilterBuilderNode>("tree");
    QTest::addColumn<QStringList>("names");
    const QString obrien = QStringLiteral("O'Brien"), inject = QStringLiteral("') OR (1=1"), ab = QStringLiteral("a_b"),
                  axb = QStringLiteral("axb"), pct = QStringLiteral("100%");

    // Each expected list is in COL.ID order, matching namesFor.
    QTest::newRow("apostrophe kept") << all({cond("Name", O::Equal, {obrien})}) << QStringList{obrien};
    QTest::newRow("injection is a value") << all({cond("Name", O::Equal, {inject})}) << QStringList{inject};
    QTest::newRow("injection finds nothing else") << all({cond("Name", O::Contains, {"') OR ('1'='1"})}) << QStringList{};
    // Like treats "_" literally, but "%" (next row) still matches any text.
    QTest::newRow("underscore is itself") << all({cond("Name", O::Like, {"a_b"})}) << QStringList{ab};
    QTest::newRow("percent is any text") << all({cond("Name", O::Like, {"a%b"})}) << QStringList{ab, axb};
    QTest::newRow("contains underscore") << all({cond("Name", O::Contains, {"_"})}) << QStringList{ab};
    QTest::newRow("contains percent") << all({cond("Name", O::Contains, {"%"})}) << QStringList{pct};
    QTest::newRow("begins, any case") << all({cond("Name", O::BeginsWith, {"o'b"})}) << QStringList{obrien};
    QTest::newRow("ends with") << all({cond("Name", O::EndsWith, {"B"})}) << QStringList{ab, axb};
    // "PERU" matches Peru and peru but not the accented spelling.
    QTest::newRow("equal ignores case, not accents") << all({cond("Country", O::Equal, {"PERU"})}) << QStringList{obrien, ab};
    // The record with a NULL country (100%) is included, so NotEqual also keeps blanks.
    QTest::newRow("not equal keeps blanks") << all({cond("Country", O::NotEqual, {"peru"})}) << QStringList{inject, axb, pct};
    QTest::newRow("any of") << all({cond("Country", O::AnyOf, {"Chile", "P\u00e9rou"})}) << QStringList{inject, axb};
    QTest::newRow("none of") << all({cond("Series", O::NoneOf, {"A", "B"})}) << QStringList{ab, pct};
    QTest::newRow("text blank is null or empty") << all({cond("Catalog No.", O::Blank)}) << QStringList{obrien, ab};
    QTest::newRow("text not blank") << all({cond("Catalog No.", O::NotBlank)}) << QStringList{inject, axb, pct};
    // Compared as text: "P-10" sorts before "P-2".
    QTest::newRow("text compares as text") << all({cond("Catalog No.", O::Less, {"P-2"})}) << QStringList{inject, ab, pct};
    // A value longer than the column finds nothing instead of making the statement fail.
    QTest::newRow("value longer than the column") << all({cond("Catalog No.", O::Contains, {"abcdefghijklmnopqrstuvwxyz0123"})})
                                                  << QStringList{};
    QTest::newRow("number less") << all({cond("Year of Issue", O::Less, {"1950"})}) << QStringList{obrien, ab, pct};
    // Between accepts its bounds in either order.
    QTest::newRow("number between either way") << all({cond("Year of Issue", O::Between, {"1960", "1940"})})
                                               << QStringList{obrien, inject, ab};
    // axb has no year and is still returned.
    QTest::newRow("number not between keeps blanks") << all({cond("Year of Issue", O::NotBetween, {"1940", "1960"})})
                                                     << QStringList{axb, pct};
    QTest::newRow("number blank") << all({cond("Year of Issue", O::Blank)}) << QStringList{axb};
    // "2,000" reads as 2000, so mintages 2000 and 3000 match.
    QTest::newRow("big number") << all({cond("Mintage", O::GreaterOrEqual, {"2,000"})}) << QStringList{inject, pct};
    QTest::newRow("number list") << all({cond("Unique Number", O::AnyOf, {"11", " 14"})}) << QStringList{obrien, pct};
    QTest::newRow("timestamp matches its day") << all({cond("Record Added", O::Equal, {"2024-05-01"})}) << QStringList{obrien};
    // The whole day counts: 2024-05-01 10:30 is included.
    QTest::newRow("timestamp up to a day") << all({cond("Record Added", O::LessOrEqual, {"2024-05-01"})})
                                           << QStringList{obrien, ab, axb};
    QTest::newRow("timestamp after a day") << all({cond("Record Added", O::Greater, {"2024-05-01"})}) << QStringList{inject};
    // The whole day is left out, and the NULL timestamp of 100% is kept.
    QTest::newRow("timestamp not on a day") << all({cond("Record Added", O::NotEqual, {"2024-05-01"})})
                                            << QStringList{inject, ab, axb, pct};
    QTest::newRow("date between") << all({cond("First Date of Issue", O::Between, {"1999-12-31", "1940-03-01"})})
                                  << QStringList{obrien, inject, axb};
    QTest::newRow("date any of") << all({cond("First Date of Issue", O::AnyOf, {"1900-06-15", "1960-01-01"})})
                                 << QStringList{inject, pct};
    QTest::newRow("size") << all({cond("Size", O::Equal, {"m"})}) << QStringList{obrien, axb};
    QTest::newRow("custom blank") << all({cond("Custom 1", O::Blank)}) << QStringList{inject, ab};
    QTest::newRow("auto index") << all({cond("Auto Index", O::BeginsWith, {"000000"})}) << QStringList{obrien, inject, ab, axb, pct};
    QTest::newRow("groups") << all({any({cond("Country", O::Equal, {"Peru"}), cond("Country", O::Equal, {"Chile"})}),
                                    cond("Year of Issue", O::Less, {"1950"}), cond("Catalog No.", O::Blank)})
                            << QStringList{obrien, ab};
    // axb is series A with mintage 500; O'Brien is series A but has 1000, so only the name branch
    // adds 100%.
    QTest::newRow("or of ands") << any({all({cond("Series", O::Equal, {"A"}), cond("Mintage", O::Less, {"600"})}),
                                        cond("Name", O::Equal, {pct})})
                                << QStringList{axb, pct};
}

void TestFilterBuilder::conditionFindsRecords()
{
    QFETCH(FilterBuilderNode, tree);
    QFETCH(QStringList, names);
    const FilterBuilderResult r = BuildFilterBuilderClause(tree, FilterBuilderFields(0));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(namesFor(r.clause), names);
}

void TestFilterBuilder::everyFieldAndOperatorSplitsTheRecords()
{
    // Every field with every operator makes a statement the engine takes,
    // and an operator and its negation share the records out between them.
    const QVector<FilterBuilderField> fields = FilterBuilderFields(0);
    const std::pair<O, O> pairs[] = {{O::Equal, O::NotEqual}, {O::Between, O::NotBetween}, {O::AnyOf, O::NoneOf},
                                     {O::Like, O::NotLike},   {O::Contains, O::NotContains}, {O::Blank, O::NotBlank}};
    int checked = 0;
    for (const FilterBuilderField &f : fields) {
        const QVector<O> ops = BuilderOperatorsFor(f.kind);
        for (O op : ops) {
            const FilterBuilderNode tree = all({FilterBuilderNode::condition(f.expression, op, sampleValues(f.kind, BuilderOperatorValueCount(op)))});
            const FilterBuilderResult r = BuildFilterBuilderClause(tree, fields);
            QVERIFY2(r.ok(), qPrintable(f.caption + QLatin1Char(' ') + r.error));
            QStringList found;
            // namesFor lets a KalvorError through when the engine rejects a statement; it is
            // caught so the failure names the field and the operator.
            try {
                found = namesFor(r.clause);
            } catch (const KalvorError &e) {
                QFAIL(qPrintable(f.caption + QLatin1Char(' ') + BuilderOperatorCaption(op) + QStringLiteral(": ") + e.message()));
            }
            // Only the positive side of each pair is checked, so each pair is counted once per
            // field.
            for (const auto &[positive, negative] : pairs) {
                if (op != positive)
                    continue;
                // The negation gets the same number of values as the positive operator, so both
                // test the same values.
                const FilterBuilderNode negated = all({FilterBuilderNode::condition(f.expression, negative, sampleValues(f.kind, BuilderOperatorValueCount(op)))});
                const QStringList rest = namesFor(BuildFilterBuilderClause(negated, fields).clause);
                // Together with the check below, the two results must split all five records with
                // none in both, including records where the field is NULL.
                QVERIFY2(found.size() + rest.size() == m_total, qPrintable(f.caption + QLatin1Char(' ') + BuilderOperatorCaption(op)));
                for (const QString &n : found)
                    QVERIFY(!rest.contains(n));
                ++checked;
            }
        }
    }
    // 24 × 4 + 15 × 2 = 126: Equal, Between, AnyOf and Blank apply to every field, and Like and
    // Contains apply only to text.
    QCOMPARE(checked, 24 * 4 + 15 * 2); // four pairs for every field, two more for the 15 text fields
}

void TestFilterBuilder::insideTheListFilter()
{
    // The builder's OR stays inside its brackets when the list's other
    // parts are joined to it.
    CollectionFilterState state;
    // Searching Name for "a" finds a_b and axb. The builder's OR (Chile, or series A) finds the
    // SQL-like name, O'Brien and axb, so together only axb is left. If the OR escaped its
    // brackets, series A alone would let O'Brien through.
    state.searchText = QStringLiteral("a");
    state.searchField = 1; // Name
    state.builderClause = BuildFilterBuilderClause(any({cond("Country", O::Equal, {"Chile"}), cond("Series", O::Equal, {"A"})}),
                                                   FilterBuilderFields(0))
                              .clause;
    state.builderEnabled = true;
    SqlClause where = BuildMainFilter(state);
    where.text.remove(0, QStringLiteral(" WHERE ").size());
    QCOMPARE(namesFor(where), QStringList{QStringLiteral("axb")});
    // With the builder unticked, its clause is kept in the state but left out of the filter.
    state.builderEnabled = false;
    where = BuildMainFilter(state);
    where.text.remove(0, QStringLiteral(" WHERE ").size());
    QCOMPARE(namesFor(where), (QStringList{QStringLiteral("a_b"), QStringLiteral("axb")}));
}

void TestFilterBuilder::savedStateAndNamedConditions()
{
    const FilterBuilderNode tree = all({any({cond("Country", O::Equal, {"Peru"}), cond("Name", O::Between, {"a", "b"})}),
                                        cond("Record Added", O::Blank), cond("Unique Number", O::AnyOf, {"1", "2", "3"})});
    // Saving and loading must give back an equal tree, nesting and values included.
    const std::optional<FilterBuilderNode> back = LoadFilterBuilderState(SaveFilterBuilderState(tree));
    QVERIFY(back);
    QCOMPARE(*back, tree);
    QVERIFY(!LoadFilterBuilderState("not a tree"));
    // An object for a single row is not accepted as a whole tree.
    QVERIFY(!LoadFilterBuilderState(R"({"field":"COL.NAME","op":"Equal"})")); // a row alone is no tree

    const QString path = NamedFilterConditionsPath(m_folder.dataPath(QStringLiteral("named")));
    QVERIFY(ReadNamedFilterConditions(path).isEmpty());
    QMap<QString, FilterBuilderNode> named{{QStringLiteral("Peru before 1950"), tree},
                                           {QStringLiteral("Empty"), all({})}};
    QString error;
    QVERIFY2(WriteNamedFilterConditions(path, named, &error), qPrintable(error));
    QCOMPARE(ReadNamedFilterConditions(path), named);
    // No temporary file is left beside it.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});

    // A write that cannot happen leaves the last good file.
    QFile::setPermissions(QFileInfo(path).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
    const bool refused = !WriteNamedFilterConditions(path, {}, &error);
    // Write permission is restored so the later write and the folder's cleanup can work.
    QFile::setPermissions(QFileInfo(path).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (refused)
        QCOMPARE(ReadNamedFilterConditions(path), named);
    // A damaged file reads as no conditions.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Cut-off JSON, which must read as an empty set rather than an error.
        f.write("{\"conditions\": [ {\"name\": 3");
    }
    QVERIFY(ReadNamedFilterConditions(path).isEmpty());
}

// Runs without widgets: nothing here needs a GUI application.
QTEST_GUILESS_MAIN(TestFilterBuilder)
#include "tst_filterbuilder.moc"
