/*
 * Tests default values for new collection records: how WriteDefaultValues stores them as text in
 * BAN_DEFAULT_VALUES, and how ReadDefaultValues and ApplyDefaultValues read older or unusable
 * texts. It also covers whether a catalogue import may use them, and what happens when a stored
 * country has been deleted. One file is opened once with a country. Before each case, init empties
 * the defaults table, builds the record list anew and clears the notices, so nothing one case
 * stores or was told reaches the next. After any change to the table, the data module rereads its
 * defaults before a new row is made.
 */
#include "PageFile.h"
#include "TestSql.h"

#include "collection/CollectionQuery.h"
#include "collection/CollectionSave.h"
#include "editing/DefaultValues.h"
#include "platform/data/CachedDataSet.h"

#include <QtTest>

#include <memory>

// One collection file for every case: each case stores its defaults and adds
// new rows to the record list as the Collection page does.
class TestDefaultValues : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void storedFormConvertsBackIntoTheColumn_data();
    void storedFormConvertsBackIntoTheColumn();
    void olderFormsAreReadLeniently_data();
    void olderFormsAreReadLeniently();
    void importUsesThemOnlyWhenAllowed_data();
    void importUsesThemOnlyWhenAllowed();
    void deletedCountryIsSkippedAndToldOnce();

private:
    // Stores FIELD_VALUE texts as a file of any version may hold them.
    void storeRaw(const QList<QPair<QString, QString>> &rows);
    // A new row of the record list with its starting values and the defaults.
    int newRow(bool catalogueImport, QStringList *messages = nullptr);
    // Reads one value through the file's connection.
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return ScalarSql(m_file.dm.ADConnection1, sql, params); }

    PageFile m_file;
    // The record list that new rows go into, replaced by init for each case.
    std::unique_ptr<CachedDataSet> m_list;
    // Remembers what the user has already been told, so ApplyDefaultValues reports an unusable
    // default only on the first new row of a case.
    DefaultValueNotices m_notices;
    // Generated ID of Ruritania, set in initTestCase.
    int m_countryId = 0;
};

void TestDefaultValues::initTestCase()
{
    // The country is inserted in the transaction that creates the file, so every case can use it.
    QVERIFY(m_file.open(QStringLiteral("defaults.fdb"), [](FbTransaction &tr) {
        tr.execute(QStringLiteral("INSERT INTO BAN_COUNTRY (NAME, SYS) VALUES ('Ruritania', 0)"));
    }));
    // Read back by name because the ID is generated.
    m_countryId = scalar(QStringLiteral("SELECT ID FROM BAN_COUNTRY WHERE NAME = 'Ruritania'")).toInt();
    QVERIFY(m_countryId > 0);
}

void TestDefaultValues::init()
{
    // Cases store their own defaults, so each starts with none.
    ExecSql(m_file.dm.ADConnection1, QStringLiteral("DELETE FROM BAN_DEFAULT_VALUES"));
    m_file.dm.SetDataSetDefaultValues();
    FbTransaction tr(m_file.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    DataRows rows = ReadRowsForIds(tr, {});
    tr.commit();
    // BAN_COLLECTION and its ID generator are set so applyUpdates can write appended rows; the
    // computed columns are those of the main list.
    m_list = std::make_unique<CachedDataSet>(&m_file.dm.ADConnection1, QStringLiteral("tabCollectionList"));
    m_list->setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    m_list->setComputedFields(MainComputedColumns());
    m_list->load(std::move(rows));
    // Sorted by name, as the page may be: a default name moves the new row.
    m_list->setSort({QStringLiteral("NAME")});
    // Cleared so a message told in one case is told again in the next.
    m_notices = DefaultValueNotices();
}

void TestDefaultValues::storeRaw(const QList<QPair<QString, QString>> &rows)
{
    for (const auto &[field, value] : rows)
        ExecSql(m_file.dm.ADConnection1,
                QStringLiteral("INSERT INTO BAN_DEFAULT_VALUES (TABLE_NAME, FIELD_NAME, FIELD_VALUE) VALUES ('BAN_COLLECTION', ?, ?)"),
                {field, value});
    // Reread so the next new row uses what was just stored.
    m_file.dm.SetDataSetDefaultValues();
}

int TestDefaultValues::newRow(bool catalogueImport, QStringList *messages)
{
    const int row = m_list->appendRow();
    // The ID is kept because the row index can change: with the list sorted by NAME, a default
    // name moves the row, so both ApplyDefaultValues and the caller get the index looked up
    // afresh.
    const QVariant id = m_list->value(row, QStringLiteral("ID"));
    // Starting values come first, with today's date, and the defaults go on top of them.
    InitNewRecordRow(*m_list, row, QDate::currentDate());
    const QStringList said = ApplyDefaultValues(*m_list, m_list->findRow(id), catalogueImport, m_file.dm, m_notices);
    // Callers that pass no list ignore the messages.
    if (messages)
        *messages = said;
    return m_list->findRow(id);
}

// Each row gives a column, the value typed into the dialog, the text it must be stored as, and the
// value it must read back as and be written into the record as. Names and series get a leading
// capital and lose outer blanks, currency keeps its case, a mintage above 32 bits stays a
// qlonglong, and a date is stored as year-month-day.
void TestDefaultValues::storedFormConvertsBackIntoTheColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("value"); // as it comes back, and as the file holds it

    QTest::newRow("name, capitalised and trimmed") << "NAME" << QVariant(QStringLiteral("  o'Brien's ½ note ")) << "O'Brien's ½ note"
                                                   << QVariant(QStringLiteral("O'Brien's ½ note"));
    QTest::newRow("series") << "SERIES" << QVariant(QStringLiteral("série 1")) << "Série 1" << QVariant(QStringLiteral("Série 1"));
    QTest::newRow("currency as typed") << "CURRENCY" << QVariant(QStringLiteral("złoty")) << "złoty" << QVariant(QStringLiteral("złoty"));
    QTest::newRow("year") << "ISSUED_YEAR" << QVariant(1990) << "1990" << QVariant(1990);
    QTest::newRow("mintage beyond 32 bits") << "MINTAGE" << QVariant(qlonglong(5500000000LL)) << "5500000000"
                                            << QVariant(qlonglong(5500000000LL));
    QTest::newRow("date") << "LAST_ISSUED_DATE" << QVariant(QDate(1923, 4, 5)) << "1923-04-05" << QVariant(QDate(1923, 4, 5));
    QTest::newRow("multi-line text") << "NOTE" << QVariant(QStringLiteral("first line\nsecond \"line\"")) << "first line\nsecond \"line\""
                                     << QVariant(QStringLiteral("first line\nsecond \"line\""));
    QTest::newRow("country") << "COU_ID" << QVariant() << QString() << QVariant(); // the test's own country
}

void TestDefaultValues::storedFormConvertsBackIntoTheColumn()
{
    QFETCH(QString, column);
    QFETCH(QVariant, typed);
    QFETCH(QString, stored);
    QFETCH(QVariant, value);
    // The generated Ruritania ID replaces the empty placeholders as typed value, stored text and
    // read value.
    if (column == QLatin1String("COU_ID")) {
        typed = value = m_countryId;
        stored = QString::number(m_countryId);
    }

    DefaultValues defaults;
    defaults.values.insert(column, typed);
    // Use in import adds its own row, stored as -1.
    defaults.useInAutomaticImport = true;
    QStringList errors;
    QVERIFY2(WriteDefaultValues(m_file.dm, defaults, &errors), qPrintable(errors.join(QLatin1Char('\n'))));
    // Exactly the filled field and the import row.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_DEFAULT_VALUES")).toInt(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT FIELD_VALUE FROM BAN_DEFAULT_VALUES WHERE FIELD_NAME = ?"), {column}).toString(), stored);
    QCOMPARE(scalar(QStringLiteral("SELECT FIELD_VALUE FROM BAN_DEFAULT_VALUES WHERE FIELD_NAME = 'USE_IN_AUTOMATIC_IMPORT'")).toString(),
             QStringLiteral("-1"));

    // The module rereads the defaults just written before they are read and applied.
    m_file.dm.SetDataSetDefaultValues();
    QStringList unreadable;
    const DefaultValues read = ReadDefaultValues(m_file.dm, &unreadable);
    QVERIFY(unreadable.isEmpty());
    QVERIFY(read.useInAutomaticImport);
    // Only the one column comes back; the import flag is not among the values.
    QCOMPARE(read.values.keys(), QStringList{column});
    QCOMPARE(read.values.value(column), value);

    // A new record written with it holds exactly that value.
    QStringList messages;
    const int row = newRow(false, &messages);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    const QVariant id = m_list->value(row, QStringLiteral("ID"));
    // The new row gets a UNIQUE_GUID whatever defaults apply.
    QVERIFY(!m_list->value(row, QStringLiteral("UNIQUE_GUID")).isNull());
    // Writes the new row to the file, so the check reads what the column holds rather than the
    // list's copy.
    QVERIFY(m_list->applyUpdates(&errors));
    const QVariant written = scalar(QStringLiteral("SELECT %1 FROM BAN_COLLECTION WHERE ID = ?").arg(column), {id});
    // Dates are compared as QDate, every other value by its text form.
    if (value.typeId() == QMetaType::QDate)
        QCOMPARE(written.toDate(), value.toDate());
    else
        QCOMPARE(written.toString(), value.toString());
    // COU_NAME is filled only when the default was the country, and then with its name.
    const QVariant countryName = scalar(QStringLiteral("SELECT COU_NAME FROM BAN_COLLECTION WHERE ID = ?"), {id});
    QCOMPARE(countryName.toString(), column == QLatin1String("COU_ID") ? QStringLiteral("Ruritania") : QString());
}

// A valid value is what the stored text must read as; an invalid one means the text cannot be
// used, no value is set and one message is given. Commas, dots and spaces between digit groups are
// dropped, so "5.500.000" reads as 5500000, but "1,5" has a decimal part and is refused. In the
// slash form "5/4/1923" reads month first as 4 May, while in "25/12/1923" 25 cannot be a month, so
// the day comes first.
void TestDefaultValues::olderFormsAreReadLeniently_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("value"); // invalid: no value, and the user is told

    QTest::newRow("mintage with commas") << "MINTAGE" << "5,500,000" << QVariant(qlonglong(5500000));
    QTest::newRow("mintage with dots") << "MINTAGE" << "5.500.000" << QVariant(qlonglong(5500000));
    QTest::newRow("mintage with spaces") << "MINTAGE" << "12 000" << QVariant(qlonglong(12000));
    QTest::newRow("mintage with a decimal part") << "MINTAGE" << "1,5" << QVariant();
    QTest::newRow("mintage of 19 digits") << "MINTAGE" << "1234567890123456789" << QVariant();
    // Blanks around a year are trimmed, but five digits or letters make it unusable.
    QTest::newRow("year with blanks") << "FIRST_ISSUED_YEAR" << " 1990 " << QVariant(1990);
    QTest::newRow("year of five digits") << "FIRST_ISSUED_YEAR" << "19900" << QVariant();
    QTest::newRow("year with letters") << "ISSUED_YEAR" << "1990s" << QVariant();
    QTest::newRow("date with time") << "FIRST_ISSUED_DATE" << "1923-05-04 00:00:00" << QVariant(QDate(1923, 5, 4));
    QTest::newRow("date day.month.year") << "FIRST_ISSUED_DATE" << "04.05.1923" << QVariant(QDate(1923, 5, 4));
    QTest::newRow("date month/day/year") << "FIRST_ISSUED_DATE" << "5/4/1923" << QVariant(QDate(1923, 5, 4));
    QTest::newRow("date day/month/year") << "FIRST_ISSUED_DATE" << "25/12/1923" << QVariant(QDate(1923, 12, 25));
    // Dates that do not exist, such as 31 February, are refused.
    QTest::newRow("no such day") << "FIRST_ISSUED_DATE" << "31.02.1923" << QVariant();
    QTest::newRow("no date at all") << "LAST_ISSUED_DATE" << "soon" << QVariant();
    // 21 characters are more than CATALOG_NUMBER takes, so the text is refused.
    QTest::newRow("text longer than the column") << "CATALOG_NUMBER" << QString(21, QLatin1Char('x')) << QVariant();
}

void TestDefaultValues::olderFormsAreReadLeniently()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QVariant, value);
    // A good CURRENCY is stored beside the tested field to show that one unusable value does not
    // stop the others.
    storeRaw({{column, stored}, {QStringLiteral("CURRENCY"), QStringLiteral("Krone")}});

    QStringList unreadable;
    const DefaultValues read = ReadDefaultValues(m_file.dm, &unreadable);
    QCOMPARE(read.values.value(QStringLiteral("CURRENCY")).toString(), QStringLiteral("Krone"));
    QCOMPARE(read.values.value(column), value);
    // ReadDefaultValues lists each unusable value once.
    QCOMPARE(unreadable.size(), value.isValid() ? 0 : 1);

    // The other defaults still apply; an unusable one is told once.
    for (int insert = 0; insert < 2; ++insert) {
        QStringList messages;
        const int row = newRow(false, &messages);
        QCOMPARE(m_list->value(row, QStringLiteral("CURRENCY")).toString(), QStringLiteral("Krone"));
        if (value.isValid())
            QCOMPARE(m_list->value(row, column), value);
        else
            QVERIFY(m_list->value(row, column).isNull());
        QCOMPARE(messages.size(), !value.isValid() && insert == 0 ? 1 : 0);
        if (!messages.isEmpty())
            QVERIFY2(messages.first().contains(stored.trimmed()), qPrintable(messages.first()));
    }
}

void TestDefaultValues::importUsesThemOnlyWhenAllowed_data()
{
    // USE_IN_AUTOMATIC_IMPORT holds -1 to allow use in a catalogue import and 0 to forbid it; rows
    // made by hand always get the defaults, an import only with -1, and a missing import row
    // forbids it.
    QTest::addColumn<QString>("flag"); // empty: no import row at all
    QTest::addColumn<bool>("catalogueImport");
    QTest::addColumn<bool>("applied");

    QTest::newRow("by hand, import not allowed") << "0" << false << true;
    QTest::newRow("by hand, no import row") << "" << false << true;
    QTest::newRow("import allowed") << "-1" << true << true;
    QTest::newRow("import not allowed") << "0" << true << false;
    QTest::newRow("import, no import row") << "" << true << false;
}

void TestDefaultValues::importUsesThemOnlyWhenAllowed()
{
    QFETCH(QString, flag);
    QFETCH(bool, catalogueImport);
    QFETCH(bool, applied);
    QList<QPair<QString, QString>> rows{{QStringLiteral("GROUP_NAME"), QStringLiteral("Album A")}};
    if (!flag.isEmpty())
        rows.append({QStringLiteral("USE_IN_AUTOMATIC_IMPORT"), flag});
    storeRaw(rows);

    const int row = newRow(catalogueImport);
    QCOMPARE(m_list->value(row, QStringLiteral("GROUP_NAME")).toString(), applied ? QStringLiteral("Album A") : QString());
    // UNIQUE_GUID is set even when the defaults are withheld.
    QVERIFY(!m_list->value(row, QStringLiteral("UNIQUE_GUID")).isNull());
}

void TestDefaultValues::deletedCountryIsSkippedAndToldOnce()
{
    ExecSql(m_file.dm.ADConnection1, QStringLiteral("INSERT INTO BAN_COUNTRY (NAME, SYS) VALUES ('Atlantis', 0)"));
    const int atlantis = scalar(QStringLiteral("SELECT ID FROM BAN_COUNTRY WHERE NAME = 'Atlantis'")).toInt();
    storeRaw({{QStringLiteral("COU_ID"), QString::number(atlantis)}, {QStringLiteral("NAME"), QStringLiteral("Drachma")}});
    // Deleted after being stored as the default country, leaving an ID that names no country.
    ExecSql(m_file.dm.ADConnection1, QStringLiteral("DELETE FROM BAN_COUNTRY WHERE ID = ?"), {atlantis});

    QStringList messages;
    // The first row is told once, naming the missing ID, gets neither COU_ID nor COU_NAME, and
    // still takes the NAME default.
    const int first = newRow(false, &messages);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QString::number(atlantis)), qPrintable(messages.first()));
    QVERIFY(m_list->value(first, QStringLiteral("COU_ID")).isNull());
    QVERIFY(m_list->value(first, QStringLiteral("COU_NAME")).isNull());
    QCOMPARE(m_list->value(first, QStringLiteral("NAME")).toString(), QStringLiteral("Drachma"));

    // newRow overwrites messages, so empty here means the second row was told nothing.
    const int second = newRow(false, &messages);
    QVERIFY(messages.isEmpty());
    QCOMPARE(m_list->value(second, QStringLiteral("NAME")).toString(), QStringLiteral("Drachma"));

    // The dialog shows no country and says why.
    QStringList unreadable;
    // ReadDefaultValues does not use m_notices: it still leaves the country out and lists it as
    // unusable.
    QVERIFY(!ReadDefaultValues(m_file.dm, &unreadable).values.contains(QStringLiteral("COU_ID")));
    QCOMPARE(unreadable.size(), 1);
}

QTEST_GUILESS_MAIN(TestDefaultValues)
#include "tst_defaultvalues.moc"
