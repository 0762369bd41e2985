/*
 * Tests bulk editing of collection records at two levels: the pure planners MultiEditAssignments
 * and PlanKeywords are checked against table-driven expected results, and EditMultiRecords and
 * EditRecordKeywords are run against a freshly created database file. MultiFile builds that file
 * in a test folder, seeds records, pictures and keyword links, and takes text or per-column
 * snapshots of the tables so a test can compare the state before and after. Every call gets the
 * fixed instant Now, so the date stamps it writes can be compared exactly. The failure and stop
 * tests check that an error or a stop request in a later slice leaves every table as it was.
 */
#include "TestFolder.h"
#include "TestSql.h"

#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/DerivedColumns.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/MultiRecordEditing.h"
#include "lists/KalvorStatus.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QtTest>

namespace {

// Fixed instant passed as the current time. RECORD_LAST_EDIT expectations keep only its date part
// at midnight, while RECORD_LAST_COLNECT_DATA_EDIT keeps the full time.
const QDateTime Now(QDate(2026, 3, 4), QTime(10, 20, 30));

// Turns a variant into comparable text. Null and invalid variants both become "null", and dates
// are written in ISO format so the expected strings do not depend on locale. For example,
// QDate(1950, 2, 1) gives "1950-02-01".
QString shown(const QVariant &v)
{
    // An empty QVariant is invalid, and a variant holding a null QString is null. Both must print
    // the same, because the data rows use either to mean "blank".
    if (v.isNull() || !v.isValid())
        return QStringLiteral("null");
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// Joins the assignments as COLUMN=value pairs separated by ';' in list order, so the expected
// strings also check the order in which derived and date columns follow the edited one.
QString assignmentsText(const QList<ColumnAssignment> &list)
{
    QStringList out;
    for (const ColumnAssignment &a : list)
        out.append(a.column + QLatin1Char('=') + shown(a.value));
    return out.join(QLatin1Char(';'));
}

// Country lookup handed to the edit functions. It knows only id 5. Any other id, such as 99,
// yields an empty string, and the data rows expect that to clear both COU_ID and COU_NAME.
QString countryName(const QVariant &id)
{
    return id.toInt() == 5 ? QStringLiteral("Peru") : QString();
}

// A collection file with records, further pictures and keyword links.
struct MultiFile
{
    TestFolder folder;
    SilentDatabaseUi ui;
    // Members are built in declaration order, so ui exists before dm is given its address.
    TDMKalvor dm{&ui};

    bool create()
    {
        // The user folder must be set before Settings().load() reads it, so that the settings live
        // inside the test folder and not in the real user profile.
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        const QString file = folder.dataPath(QStringLiteral("multi.fdb"));
        // The && means no connection is attempted if creating the file failed, and create() then
        // reports false.
        return CreateDatabase(dm, file, false, ui) && dm.SetConnection(file);
    }
    FbAttachment &db() { return dm.ADConnection1; }
    void exec(const QString &sql, const QVariantList &params = {}) { ExecSql(db(), sql, params); }
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return ScalarSql(db(), sql, params); }

    // `count` records named `name` with values in most columns, a front and
    // back picture and two further pictures each. Returns their IDs.
    QList<int> addRecords(int count, const QString &name)
    {
        QList<int> ids;
        // All records and pictures of one call go into one transaction, committed once after the
        // loop.
        FbTransaction tr(db());
        // Every record gets the same fixed values. Its front pictures are the blobs "fs"/"fl" and
        // its back pictures "bs"/"bl", which later checks use to tell a kept picture from a
        // removed one. RETURNING ID makes the new key readable as value 0 after execute.
        FbStatement insert(tr, QStringLiteral(
                                   "INSERT INTO BAN_COLLECTION (NAME, NAME_SORT, SERIES, ISSUED_YEAR, DENOMINATION, CURRENCY, MINTAGE, "
                                   "WORLD_PAPER_MONEY_NUMBER, WORLD_PAPER_MONEY_NUMBER_K, FIRST_ISSUED_YEAR, GROUP_NAME, CUSTOM1, NOTE, "
                                   "IMAGE_FRONT_SMALL, IMAGE_FRONT_LARGE, IMAGE_FRONT_ID, COLNECT_IMAGE_FRONT_EXISTS, IMAGE_BACK_SMALL, "
                                   "IMAGE_BACK_LARGE) VALUES (?, ?, 'Old series', 1911, '5', 'Soles', 1000, 'P-7', 7, 1910, 'G', "
                                   "'c1', 'note', ?, ?, 'F1', 1, ?, ?) RETURNING ID"));
        FbStatement picture(tr, QStringLiteral("INSERT INTO BAN_IMAGE (NAME, COL_ID, IMAGE, POS) VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < count; ++i) {
            insert.bindAll({name, name, QByteArray("fs"), QByteArray("fl"), QByteArray("bs"), QByteArray("bl")});
            insert.execute();
            const int id = insert.value(0).toInt();
            ids.append(id);
            // Two further pictures at POS 1 and 2, so pictures(id) starts at 2 for every seeded
            // record.
            for (int pos = 1; pos <= 2; ++pos) {
                picture.bindAll({QStringLiteral("p%1").arg(pos), id, QByteArray("img"), pos});
                picture.execute();
            }
        }
        tr.commit();
        return ids;
    }
    int addKeyword(const QString &name)
    {
        FbTransaction tr(db());
        // SYS is 0, so the keyword counts as a user-defined one.
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_KEYWORDS (NAME, SYS) VALUES (?, 0) RETURNING ID"));
        insert.bindAll({name});
        insert.execute();
        const int id = insert.value(0).toInt();
        tr.commit();
        return id;
    }
    void link(int record, int keyword)
    {
        exec(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)"), {record, keyword});
    }
    QSet<int> links(int record)
    {
        QSet<int> out;
        // The record ID is an int, so formatting it into the SQL text cannot change the
        // statement's shape.
        for (const QVariantList &row : RowsSql(db(), QStringLiteral("SELECT KEY_ID FROM BAN_COL_KEY_LINK WHERE COL_ID = %1").arg(record)))
            out.insert(row.value(0).toInt());
        return out;
    }
    int pictures(int record)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_IMAGE WHERE COL_ID = ?"), {record}).toInt();
    }
    // Every column of every record, by ID and column name.
    QHash<int, QVariantMap> records()
    {
        QHash<int, QVariantMap> out;
        // A read-only snapshot. Column names come from the statement's metadata, so any column
        // added to the table is compared too.
        FbTransaction tr(db(), FbTransaction::Mode::ReadOnly);
        FbStatement st(tr, QStringLiteral("SELECT * FROM BAN_COLLECTION"));
        st.open();
        while (st.fetch()) {
            QVariantMap row;
            for (int c = 0; c < st.columnCount(); ++c)
                row.insert(st.columns().at(c).name, st.value(c));
            // Rows are keyed by their ID column, which lets tests look records up by the IDs
            // addRecords returned.
            out.insert(row.value(QStringLiteral("ID")).toInt(), row);
        }
        return out;
    }
    // The rows of the tables a bulk change writes, as text, for "nothing
    // changed" checks.
    QString everything()
    {
        QStringList out;
        // ORDER BY ID keeps the text stable between two calls, so equal text means equal rows in
        // all three tables.
        for (const char *sql : {"SELECT * FROM BAN_COLLECTION ORDER BY ID", "SELECT * FROM BAN_IMAGE ORDER BY ID",
                                "SELECT * FROM BAN_COL_KEY_LINK ORDER BY ID"}) {
            for (const QVariantList &row : RowsSql(db(), QLatin1String(sql))) {
                QStringList values;
                for (const QVariant &v : row)
                    values.append(shown(v));
                out.append(values.join(QLatin1Char('|')));
            }
        }
        return out.join(QLatin1Char('\n'));
    }
    // Every update of this record fails from now on.
    void failUpdatesOf(int record)
    {
        // The trigger raises this exception only when the updated row's ID matches, so updates of
        // every other record still succeed.
        exec(QStringLiteral("CREATE EXCEPTION E_TEST_FORCED 'forced failure'"));
        exec(QStringLiteral("CREATE TRIGGER TEST_FORCED_FAILURE FOR BAN_COLLECTION BEFORE UPDATE AS BEGIN "
                            "IF (NEW.ID = %1) THEN EXCEPTION E_TEST_FORCED; END")
                 .arg(record));
    }
};

} // namespace

class TestMultiEditing : public QObject
{
    Q_OBJECT
private slots:
    // Each _data slot feeds rows to the slot of the same name without the suffix, which QtTest
    // runs once per row.
    void fieldRules_data();
    void fieldRules();
    void keywordPlan_data();
    void keywordPlan();
    void onlyTickedColumnsAndSelectedPicturesChange();
    void failureOnTheLastRecordChangesNothing_data();
    void failureOnTheLastRecordChangesNothing();
    void stopChangesNothing();
    void matchingRecordsStoreWhatChosenRecordsStore();
    void keywordsOfSeveralRecords();
    void keywordsOfOneRecord();
    void listValuesInMemory();
};

void TestMultiEditing::fieldRules_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // Columns that count as plain edits stamp only the last-edit date. Catalogue columns also
    // stamp the catalogue-data column with the full time. Which suffix each row uses records the
    // split, for example GROUP_NAME plain versus CURRENCY catalogue.
    const QString edited = QStringLiteral("RECORD_LAST_EDIT=2026-03-04T00:00:00");
    const QString catalogue = edited + QStringLiteral(";RECORD_LAST_COLNECT_DATA_EDIT=2026-03-04T10:20:30");
    const auto row = [](const char *tag, const char *column, const QVariant &value, const QString &expected) {
        QTest::newRow(tag) << QString::fromLatin1(column) << value << expected;
    };
    // Clearing a column also clears its derived sort column.
    row("name blank clears it", "NAME", QString(), QStringLiteral("NAME=null;NAME_SORT=null;") + catalogue);
    // The first letter is upper-cased and the sort key is computed from the upper-cased text. Only
    // that first character changes, as "o'Brien" becoming "O'Brien" shows.
    row("name capitalised", "NAME", QStringLiteral("peso"), QStringLiteral("NAME=Peso;NAME_SORT=") + GetSortName(QStringLiteral("Peso")) + ";" + catalogue);
    row("series capitalised", "SERIES", QStringLiteral("o'Brien"),
        QStringLiteral("SERIES=O'Brien;SERIES_SORT=") + GetSortName(QStringLiteral("O'Brien")) + ";" + catalogue);
    // Setting a country also stores its name from the lookup. A blank id and an unknown id give
    // the same result.
    row("country known", "COU_ID", 5, QStringLiteral("COU_ID=5;COU_NAME=Peru;") + catalogue);
    row("country blank", "COU_ID", QVariant(), QStringLiteral("COU_ID=null;COU_NAME=null;") + catalogue);
    row("country no longer listed", "COU_ID", 99, QStringLiteral("COU_ID=null;COU_NAME=null;") + catalogue);
    // A blank number clears the column: it does not put 0 into every record.
    row("year of issue blank", "ISSUED_YEAR", QVariant(), QStringLiteral("ISSUED_YEAR=null;") + edited);
    row("year of issue", "ISSUED_YEAR", 1950, QStringLiteral("ISSUED_YEAR=1950;") + edited);
    row("first year blank", "FIRST_ISSUED_YEAR", QVariant(), QStringLiteral("FIRST_ISSUED_YEAR=null;") + catalogue);
    row("mintage", "MINTAGE", qlonglong(123456789012LL), QStringLiteral("MINTAGE=123456789012;") + catalogue);
    row("mintage blank", "MINTAGE", QVariant(), QStringLiteral("MINTAGE=null;") + catalogue);
    row("date blank", "FIRST_ISSUED_DATE", QVariant(), QStringLiteral("FIRST_ISSUED_DATE=null;") + catalogue);
    row("date", "LAST_ISSUED_DATE", QDate(1950, 2, 1), QStringLiteral("LAST_ISSUED_DATE=1950-02-01;") + catalogue);
    // The _K column holds the number taken from the catalogue text: "P-12a" gives 12, text without
    // digits gives -1, and blank text gives null.
    row("catalogue number without digits", "WORLD_PAPER_MONEY_NUMBER", QStringLiteral("ABC"),
        QStringLiteral("WORLD_PAPER_MONEY_NUMBER=ABC;WORLD_PAPER_MONEY_NUMBER_K=-1;") + catalogue);
    row("catalogue number", "WORLD_PAPER_MONEY_NUMBER", QStringLiteral("P-12a"),
        QStringLiteral("WORLD_PAPER_MONEY_NUMBER=P-12a;WORLD_PAPER_MONEY_NUMBER_K=12;") + catalogue);
    row("catalogue number blank", "WORLD_PAPER_MONEY_NUMBER", QString(),
        QStringLiteral("WORLD_PAPER_MONEY_NUMBER=null;WORLD_PAPER_MONEY_NUMBER_K=null;") + catalogue);
    row("denomination", "DENOMINATION", QStringLiteral("1/2"),
        QStringLiteral("DENOMINATION=1/2;DENOMINATION_SORT=") + shown(DenominationSortValue(QStringLiteral("1/2"))) + ";" + catalogue);
    // A value of only spaces counts as blank.
    row("denomination blank", "DENOMINATION", QStringLiteral("  "), QStringLiteral("DENOMINATION=null;DENOMINATION_SORT=null;") + catalogue);
    row("group is no catalogue data", "GROUP_NAME", QStringLiteral("Box 1"), QStringLiteral("GROUP_NAME=Box 1;") + edited);
    row("currency", "CURRENCY", QStringLiteral("Soles"), QStringLiteral("CURRENCY=Soles;") + catalogue);
    row("description blank", "DESCRIPTION", QString(), QStringLiteral("DESCRIPTION=null;") + edited);
    // The 200-character input is cut to 150, the length the expectation gives this column.
    row("web link cut to its column", "WEB_LINK1", QString(200, QLatin1Char('w')),
        QStringLiteral("WEB_LINK1=") + QString(150, QLatin1Char('w')) + ";" + edited);
    // Text containing quotes and SQL keywords is stored exactly as typed.
    row("sql stays a value", "CUSTOM1", QStringLiteral("') OR (1=1"), QStringLiteral("CUSTOM1=') OR (1=1;") + edited);
}

void TestMultiEditing::fieldRules()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    MultiRecordEdit edit;
    edit.values.insert(column, value);
    // The edit holds the single column from the data row. Derived and date assignments must come
    // out in the expected order.
    QCOMPARE(assignmentsText(MultiEditAssignments(edit, Now, countryName)), expected);

    // The picture boxes write no field of their own.
    MultiRecordEdit pictures;
    // Removing the front picture clears all four front-picture columns. Removing the further
    // pictures adds no assignment, because it works on BAN_IMAGE rows and not on record columns.
    pictures.removeFront = true;
    pictures.removeAdditional = true;
    QCOMPARE(assignmentsText(MultiEditAssignments(pictures, Now, countryName)),
             QStringLiteral("IMAGE_FRONT_SMALL=null;IMAGE_FRONT_LARGE=null;IMAGE_FRONT_ID=null;COLNECT_IMAGE_FRONT_EXISTS=0;"
                            "RECORD_LAST_EDIT=2026-03-04T00:00:00"));
    // An edit with nothing chosen yields no assignments at all, not even date stamps.
    QVERIFY(MultiEditAssignments(MultiRecordEdit{}, Now, countryName).isEmpty());
}

void TestMultiEditing::keywordPlan_data()
{
    QTest::addColumn<QList<int>>("existing");
    // States as the rows use them: 1 adds the keyword, 0 removes it, and -1 leaves it as it is.
    QTest::addColumn<QList<int>>("states"); // keyword 1, 2, 3 in turn
    QTest::addColumn<bool>("removeExisting");
    QTest::addColumn<QList<int>>("inserts");
    QTest::addColumn<QList<int>>("deletes");
    QTest::addColumn<bool>("deleteAll");
    QTest::addColumn<bool>("changed");

    using L = QList<int>;
    // Only keyword 2 is inserted because keyword 1 is already linked. Keyword 3 is left alone.
    QTest::newRow("add missing only") << L{1} << L{1, 1, -1} << false << L{2} << L{} << false << true;
    QTest::newRow("add what is there") << L{1, 2} << L{1, 1, -1} << false << L{} << L{} << false << false;
    QTest::newRow("remove linked") << L{1, 3} << L{-1, -1, 0} << false << L{} << L{3} << false << true;
    QTest::newRow("remove unlinked") << L{1} << L{-1, 0, 0} << false << L{} << L{} << false << false;
    QTest::newRow("add two remove one") << L{3} << L{1, 1, 0} << false << L{1, 2} << L{3} << false << true;
    QTest::newRow("remove existing, nothing ticked") << L{1, 2} << L{-1, -1, -1} << true << L{} << L{} << true << true;
    // deleteAll is set only when links exist, so a record without keywords needs no work.
    QTest::newRow("remove existing, none there") << L{} << L{-1, -1, -1} << true << L{} << L{} << false << false;
    // Removal ignores the 0 state: everything goes anyway.
    QTest::newRow("remove existing, put back") << L{1, 2} << L{1, 1, 0} << true << L{1, 2} << L{} << true << false;
    QTest::newRow("one record, exact ticks") << L{1, 3} << L{1, 0, 0} << false << L{} << L{3} << false << true;
}

void TestMultiEditing::keywordPlan()
{
    QFETCH(QList<int>, existing);
    QFETCH(QList<int>, states);
    QFETCH(bool, removeExisting);
    KeywordEdit edit;
    edit.removeExisting = removeExisting;
    for (int i = 0; i < states.size(); ++i)
        edit.states.append({i + 1, states.at(i)});
    const KeywordRecordPlan plan = PlanKeywords(QSet<int>(existing.begin(), existing.end()), edit);
    QTEST(plan.insert, "inserts");
    QTEST(plan.remove, "deletes");
    QTEST(plan.deleteAll, "deleteAll");
    QTEST(plan.changed, "changed");
}

void TestMultiEditing::onlyTickedColumnsAndSelectedPicturesChange()
{
    MultiFile f;
    QVERIFY(f.create());
    const QList<int> ids = f.addRecords(3, QStringLiteral("Sol"));
    const QHash<int, QVariantMap> before = f.records();

    MultiRecordEdit edit;
    edit.values.insert(QStringLiteral("GROUP_NAME"), QStringLiteral("Box 7"));
    edit.values.insert(QStringLiteral("MINTAGE"), QVariant());
    edit.values.insert(QStringLiteral("WORLD_PAPER_MONEY_NUMBER"), QStringLiteral("ABC"));
    edit.removeFront = true;
    edit.removeAdditional = true;
    QList<int> heard;
    // ids[0] is passed twice but counted once. The callback gets the number of records done and is
    // asked to return true to go on.
    const BulkResult result = EditMultiRecords(f.db(), RecordTarget::ofIds({ids[0], ids[2], ids[0]}), edit, Now, countryName,
                                               [&heard](int done, int) {
                                                   heard.append(done);
                                                   return true;
                                               });
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.records, 2);
    // Progress is reported as 0 before any work and 2 once both distinct records are done.
    QCOMPARE(heard, (QList<int>{0, 2}));

    const QHash<int, QVariantMap> after = f.records();
    // Every column the edit may write, including derived columns and date stamps. All other
    // columns must be unchanged.
    const QSet<QString> written{QStringLiteral("GROUP_NAME"), QStringLiteral("MINTAGE"), QStringLiteral("WORLD_PAPER_MONEY_NUMBER"),
                                QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K"), QStringLiteral("IMAGE_FRONT_SMALL"),
                                QStringLiteral("IMAGE_FRONT_LARGE"), QStringLiteral("IMAGE_FRONT_ID"),
                                QStringLiteral("COLNECT_IMAGE_FRONT_EXISTS"), QStringLiteral("RECORD_LAST_EDIT"),
                                QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")};
    for (int id : {ids[0], ids[2]}) {
        for (auto it = before[id].cbegin(); it != before[id].cend(); ++it) {
            if (!written.contains(it.key()))
                QVERIFY2(after[id].value(it.key()) == it.value(), qPrintable(it.key()));
        }
        QCOMPARE(after[id].value(QStringLiteral("GROUP_NAME")).toString(), QStringLiteral("Box 7"));
        QVERIFY(after[id].value(QStringLiteral("MINTAGE")).isNull());
        QCOMPARE(after[id].value(QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K")).toInt(), -1);
        QVERIFY(after[id].value(QStringLiteral("IMAGE_FRONT_LARGE")).isNull());
        // The back picture stays because removeBack was not set.
        QCOMPARE(after[id].value(QStringLiteral("IMAGE_BACK_LARGE")).toByteArray(), QByteArray("bl"));
        QCOMPARE(after[id].value(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")).toDateTime(), Now);
        // removeAdditional deleted both BAN_IMAGE rows of each chosen record.
        QCOMPARE(f.pictures(id), 0);
    }
    // The record not chosen keeps everything, its further pictures too.
    QCOMPARE(after[ids[1]], before[ids[1]]);
    QCOMPARE(f.pictures(ids[1]), 2);
}

void TestMultiEditing::failureOnTheLastRecordChangesNothing_data()
{
    QTest::addColumn<bool>("keywords");
    QTest::newRow("multi edit") << false;
    QTest::newRow("keywords") << true;
}

void TestMultiEditing::failureOnTheLastRecordChangesNothing()
{
    QFETCH(bool, keywords);
    MultiFile f;
    QVERIFY(f.create());
    // More than one slice, so the first is written before the last fails.
    const QList<int> ids = f.addRecords(BulkSliceSize + 20, QStringLiteral("Sol"));
    const int keyword = f.addKeyword(QStringLiteral("Red"));
    f.link(ids.first(), keyword);
    // The trigger targets the last record, so the failure comes in the final slice, after the
    // first slice has been written.
    f.failUpdatesOf(ids.last());
    const QString before = f.everything();

    BulkResult result;
    if (keywords) {
        KeywordEdit edit;
        // Adding a keyword updates each record it changes, so the last record's update hits the
        // trigger. The first record, already linked, needs no change.
        edit.states = {{keyword, TriAdd}};
        result = EditRecordKeywords(f.db(), RecordTarget::ofIds(ids), edit, Now);
    } else {
        MultiRecordEdit edit;
        edit.values.insert(QStringLiteral("NAME"), QStringLiteral("changed"));
        edit.removeBack = true;
        edit.removeAdditional = true;
        result = EditMultiRecords(f.db(), RecordTarget::ofIds(ids), edit, Now, countryName);
    }
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QStringLiteral("forced failure")), qPrintable(result.message));
    // No IDs are reported as changed, and the table text is unchanged, so the writes of the
    // earlier slice were undone as well.
    QVERIFY(result.changedIds.isEmpty());
    QCOMPARE(f.everything(), before);
}

void TestMultiEditing::stopChangesNothing()
{
    MultiFile f;
    QVERIFY(f.create());
    // One record more than a slice, so there are two slices.
    const QList<int> ids = f.addRecords(BulkSliceSize + 1, QStringLiteral("Sol"));
    const QString before = f.everything();
    MultiRecordEdit edit;
    edit.values.insert(QStringLiteral("CUSTOM2"), QStringLiteral("x"));
    edit.removeAdditional = true;
    // Stopped after the first slice was written.
    const BulkResult result = EditMultiRecords(f.db(), RecordTarget::ofIds(ids), edit, Now, countryName,
                                               [](int done, int) { return done == 0; });
    QVERIFY(!result.ok);
    QVERIFY(result.stopped);
    QCOMPARE(f.everything(), before);

    KeywordEdit tags;
    tags.removeExisting = true;
    // The seeded records have no links, yet the run still reports that it stopped, so stop
    // requests are honoured even when a slice has nothing to change.
    const BulkResult stoppedTags = EditRecordKeywords(f.db(), RecordTarget::ofIds(ids), tags, Now, [](int done, int) { return done == 0; });
    QVERIFY(stoppedTags.stopped);
    QCOMPARE(f.everything(), before);
}

void TestMultiEditing::matchingRecordsStoreWhatChosenRecordsStore()
{
    MultiFile f;
    QVERIFY(f.create());
    const QList<int> chosen = f.addRecords(3, QStringLiteral("a"));
    const QList<int> matched = f.addRecords(3, QStringLiteral("b"));
    MultiRecordEdit edit;
    edit.values.insert(QStringLiteral("SERIES"), QStringLiteral("new series"));
    edit.values.insert(QStringLiteral("COU_ID"), 5);
    edit.values.insert(QStringLiteral("ISSUED_YEAR"), QVariant());
    edit.values.insert(QStringLiteral("FIRST_ISSUED_DATE"), QDate(1921, 1, 2));
    edit.removeBack = true;
    edit.removeAdditional = true;
    // Records named "a" are edited by ID, and then the same edit is applied through a filter to
    // the records named "b". The two routes must store equal rows.
    QVERIFY(EditMultiRecords(f.db(), RecordTarget::ofIds(chosen), edit, Now, countryName).ok);

    // A value that looks like SQL matches nothing and writes nothing.
    const QString before = f.everything();
    // The filter keeps its ? placeholder and the text is bound as a parameter, so it is compared
    // as a name and matches no record.
    const BulkResult none = EditMultiRecords(f.db(), RecordTarget::matching({QStringLiteral("WHERE (COL.NAME = ?)"), {QStringLiteral("') OR (1=1")}}),
                                             edit, Now, countryName);
    QVERIFY(none.ok);
    QCOMPARE(none.records, 0);
    QCOMPARE(f.everything(), before);

    const BulkResult result =
        EditMultiRecords(f.db(), RecordTarget::matching({QStringLiteral("WHERE (COL.NAME = ?)"), {QStringLiteral("b")}}), edit, Now, countryName);
    QVERIFY2(result.ok, qPrintable(result.message));
    // changedIds lists the matched records in the same order as they were inserted.
    QCOMPARE(result.changedIds, matched);
    const QHash<int, QVariantMap> rows = f.records();
    for (int i = 0; i < 3; ++i) {
        QVariantMap a = rows[chosen[i]];
        QVariantMap b = rows[matched[i]];
        // These columns differ between any two seeded records whatever the edit does, so they are
        // left out of the comparison.
        for (const char *differs : {"ID", "NAME", "NAME_SORT", "UNIQUE_GUID"}) {
            a.remove(QLatin1String(differs));
            b.remove(QLatin1String(differs));
        }
        QCOMPARE(b, a);
        QCOMPARE(f.pictures(matched[i]), 0);
    }
    QCOMPARE(rows[matched[0]].value(QStringLiteral("COU_NAME")).toString(), QStringLiteral("Peru"));
    // The stored series is capitalised, as in the field rules.
    QCOMPARE(rows[matched[0]].value(QStringLiteral("SERIES")).toString(), QStringLiteral("New series"));
}

void TestMultiEditing::keywordsOfSeveralRecords()
{
    MultiFile f;
    QVERIFY(f.create());
    const QList<int> ids = f.addRecords(4, QStringLiteral("k"));
    const int red = f.addKeyword(QStringLiteral("Red"));
    const int blue = f.addKeyword(QStringLiteral("Blue"));
    const int old = f.addKeyword(QStringLiteral("Old"));
    f.link(ids[0], old);
    f.link(ids[1], red);
    f.link(ids[1], blue);
    f.link(ids[3], old);

    // Add two, remove one, on the first three records.
    KeywordEdit edit;
    edit.states = {{red, TriAdd}, {blue, TriAdd}, {old, TriRemove}};
    const BulkResult result = EditRecordKeywords(f.db(), RecordTarget::ofIds(ids.mid(0, 3)), edit, Now);
    QVERIFY2(result.ok, qPrintable(result.message));
    // ids[1] already had red and blue and not old, so it needs no change and is left out of
    // changedIds. ids[3] was not targeted.
    QCOMPARE(result.changedIds, (QList<int>{ids[0], ids[2]}));
    QCOMPARE(f.links(ids[0]), (QSet<int>{red, blue}));
    QCOMPARE(f.links(ids[1]), (QSet<int>{red, blue}));
    QCOMPARE(f.links(ids[2]), (QSet<int>{red, blue}));
    QCOMPARE(f.links(ids[3]), QSet<int>{old});
    const QHash<int, QVariantMap> rows = f.records();
    QCOMPARE(rows[ids[0]].value(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")).toDateTime(), Now);
    // Already as asked: the record keeps its date.
    QVERIFY(rows[ids[1]].value(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")).isNull());
    QVERIFY(rows[ids[3]].value(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")).isNull());

    // "Remove Existing Keywords" with nothing ticked: every record chosen
    // loses all its keywords.
    KeywordEdit removeAll;
    removeAll.removeExisting = true;
    removeAll.states = {{red, TriLeave}, {blue, TriLeave}, {old, TriLeave}};
    // All boxes are grey, but removeExisting alone is enough work for changesNothing to be false.
    QVERIFY(!removeAll.changesNothing());
    // The filter selects the records named "k" except ids[3], which therefore keeps its link.
    QVERIFY(EditRecordKeywords(f.db(), RecordTarget::matching({QStringLiteral("WHERE (COL.NAME = ?) AND (COL.ID <> ?)"),
                                                               {QStringLiteral("k"), ids[3]}}),
                               removeAll, Now)
                .ok);
    for (int i = 0; i < 3; ++i)
        QVERIFY(f.links(ids[i]).isEmpty());
    QCOMPARE(f.links(ids[3]), QSet<int>{old});

    // Every box grey and no removal: nothing to do.
    KeywordEdit grey;
    grey.states = {{red, TriLeave}};
    QVERIFY(grey.changesNothing());
}

void TestMultiEditing::keywordsOfOneRecord()
{
    MultiFile f;
    QVERIFY(f.create());
    const QList<int> ids = f.addRecords(1, QStringLiteral("one"));
    const int red = f.addKeyword(QStringLiteral("Red"));
    const int blue = f.addKeyword(QStringLiteral("Blue"));
    f.link(ids[0], red);

    // The same ticks again: no change and no new date.
    BulkResult same = EditRecordKeywords(f.db(), RecordTarget::ofIds(ids), KeywordEdit::exactly({red, blue}, {red}), Now);
    QVERIFY(same.ok);
    QVERIFY(same.changedIds.isEmpty());
    QVERIFY(f.records()[ids[0]].value(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")).isNull());

    // Red is unlinked and blue linked, so the record is reported as changed and gets the
    // catalogue-data date.
    const BulkResult changed = EditRecordKeywords(f.db(), RecordTarget::ofIds(ids), KeywordEdit::exactly({red, blue}, {blue}), Now);
    QVERIFY(changed.ok);
    QCOMPARE(changed.changedIds, ids);
    QCOMPARE(f.links(ids[0]), QSet<int>{blue});
    QCOMPARE(f.records()[ids[0]].value(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")).toDateTime(), Now);
}

void TestMultiEditing::listValuesInMemory()
{
    // A list held only in memory, with one text column, to which values are added without a
    // database.
    CachedDataSet list(nullptr, QStringLiteral("tabDenomination"));
    DataField field;
    field.name = QStringLiteral("DENOMINATION");
    field.kind = FbColumn::Kind::Text;
    list.defineFields({field});
    QVERIFY(AddListValueInMemory(list, QStringLiteral("5 Soles")));
    // Adding returns false for a value that differs from a present one only in letter case, and
    // for a value of only spaces. Neither adds a row.
    QVERIFY(!AddListValueInMemory(list, QStringLiteral("5 SOLES")));
    QVERIFY(!AddListValueInMemory(list, QStringLiteral("  ")));
    QVERIFY(AddListValueInMemory(list, QStringLiteral("O'Brien")));
    QCOMPARE(list.rowCount(), 2);
    // The text with an apostrophe is kept exactly, so two rows remain.
    QCOMPARE(list.value(1, 0).toString(), QStringLiteral("O'Brien"));
}

// Supplies a main() that runs every private slot with no GUI. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMultiEditing)
#include "tst_multiediting.moc"
