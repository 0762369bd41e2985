/*
 * Exercises the collection database layer against real files in a test folder. It covers creating
 * a collection and matching its system catalogue against KalvorSchema, seed and sample rows,
 * triggers and keys, refusing files the program does not own, upgrading version-100 files, the
 * known-files list, missing files, and backup and restore. Each test talks to the operations
 * through ScriptedUi: the test sets its answers beforehand and inspects the messages, questions
 * and statuses it recorded afterwards. initTestCase points the user folder at the test folder
 * before settings load. init resets the UI and deletes the known-files settings file, so every
 * test starts from an empty list.
 */
#include "LegacyCollection.h"
#include "TestFolder.h"
#include "TestSql.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseBackup.h"
#include "db/DatabaseUi.h"
#include "db/DerivedColumns.h"
#include "db/KalvorDataBaseManagment.h"
#include "db/KalvorSchema.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbScript.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Answers the database operations' questions as the test tells it to and
// remembers what they said.
class ScriptedUi : public DatabaseUi
{
public:
    void showMessage(MessageKind kind, const QString &text) override { messages.append({kind, text}); }
    bool confirm(const QString &text) override
    {
        questions.append(text);
        return confirmAnswer;
    }
    MissingFileChoice askMissingFile(const QString &, const QString &) override { return missingChoice; }
    QString chooseExistingFile(const QString &) override { return chosenFile; }
    QString chooseNewFile(const QString &) override { return chosenFile; }
    // Records a status only when it differs from the last one, so repeated calls for the same step
    // collapse into one entry; the counts are ignored.
    void progress(const QString &status, int, int) override
    {
        if (statuses.isEmpty() || statuses.last() != status)
            statuses.append(status);
    }

    QList<QPair<MessageKind, QString>> messages;
    QStringList questions;
    QStringList statuses;
    // The defaults answer No and Cancel, so a test that sets nothing refuses every replacement and
    // gives up on missing files.
    bool confirmAnswer = false;
    MissingFileChoice missingChoice = MissingFileChoice::Cancel;
    // The same path is returned whether an existing file or a new file is asked for.
    QString chosenFile;
};

// Reads one value in its own read-only transaction, which ends when tr leaves scope.
QVariant scalar(FbAttachment &db, const QString &sql, const QVariantList &params = {})
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    return tr.scalar(sql, params);
}

// Returns every row of the query as a list of value lists, for comparison with literal tables.
QList<QVariantList> rows(FbAttachment &db, const QString &sql)
{
    return RowsSql(db, sql);
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void derivedColumns_data();
    void derivedColumns();
    void createdFileMatchesSchema();
    void seedRows();
    void triggersAndKeys();
    void createChecks();
    void sampleData();
    void openRefusesForeignFiles_data();
    void openRefusesForeignFiles();
    void upgradeFromVersion100();
    void failedUpgradeLosesNothing();
    void knownFiles();
    void openMissingFile();
    void backupAndRestore();
    void corruptBackupLeavesFileAlone();

private:
    // Creates the collection through CreateDatabase, as the program does, and returns the path
    // even when creation failed. On failure it logs the last UI message, so a later attach failure
    // comes with its cause.
    QString createCollection(const QString &name, bool sample = false);
    TestFolder m_folder;
    ScriptedUi m_ui;
};

void TestDatabase::initTestCase()
{
    // Set before Settings().load() so the loaded paths can see it; the check only confirms that a
    // known-files settings path was derived.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    QVERIFY(!Settings().FIniDatabaseUserSettings.isEmpty());
}

void TestDatabase::init()
{
    // A fresh UI keeps answers and recordings from leaking between tests. Removing the settings
    // file empties the known-files list.
    m_ui = ScriptedUi();
    QFile::remove(Settings().FIniDatabaseUserSettings);
}

QString TestDatabase::createCollection(const QString &name, bool sample)
{
    TDMKalvor dm(&m_ui);
    const QString path = m_folder.dataPath(name);
    if (!CreateDatabase(dm, path, sample, m_ui))
        qWarning() << (m_ui.messages.isEmpty() ? QString() : m_ui.messages.last().second);
    return path;
}

// The half sign reads as .49 and the quarter sign as .24, so 3½ sorts just below 3.5, but after a
// point 1.½ becomes 1.5. A slash divides (3/4 gives 0.75). Thousands separators stay in the text
// but not in the sort value. Surrounding spaces survive in the text, and words yield no number.
void TestDatabase::derivedColumns_data()
{
    QTest::addColumn<QString>("denomination");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QVariant>("sortValue");

    QTest::newRow("half") << "½" << "0.49" << QVariant(0.49);
    QTest::newRow("quarter") << "¼" << "0.24" << QVariant(0.24);
    QTest::newRow("whole and half") << "3½" << "3.49" << QVariant(3.49);
    QTest::newRow("point half") << "1.½" << "1.5" << QVariant(1.5);
    QTest::newRow("fraction") << "3/4" << "0.75" << QVariant(0.75);
    QTest::newRow("plain") << "100" << "100" << QVariant(100.0);
    QTest::newRow("thousands") << "1,000" << "1,000" << QVariant(1000.0);
    QTest::newRow("decimal") << "0.5" << "0.5" << QVariant(0.5);
    QTest::newRow("word") << "Dinar" << "" << QVariant();
    // A zero denominator yields empty text and no sort value, not a division result.
    QTest::newRow("zero denominator") << "1/0" << "" << QVariant();
    QTest::newRow("padded") << " 20 " << " 20 " << QVariant(20.0);
    // A half sign followed by a word is not read as a number at all.
    QTest::newRow("half inside") << "½ Rupee" << "" << QVariant();
}

void TestDatabase::derivedColumns()
{
    QFETCH(QString, denomination);
    QFETCH(QString, number);
    QFETCH(QVariant, sortValue);
    QCOMPARE(DenominationToNumber(denomination), number);
    const QVariant value = DenominationSortValue(denomination);
    // Validity is compared first because an invalid QVariant converts to 0.0, which would hide a
    // missing sort value.
    QCOMPARE(value.isValid(), sortValue.isValid());
    if (sortValue.isValid())
        QCOMPARE(value.toDouble(), sortValue.toDouble());

    // The catalogue number key and the GUID form ride along once.
    if (QTest::currentDataTag() == QLatin1String("half")) {
        // The key is the digits after the prefix (P-123a gives 123). An empty number is invalid
        // under either fallback. A number without digits, or ten digits, gives -1 under MinusOne
        // and an invalid value under Null.
        QCOMPARE(WorldPaperMoneyNumberKey(QStringLiteral("P-123a"), CatalogKeyFallback::Null), QVariant(123));
        QVERIFY(!WorldPaperMoneyNumberKey(QString(), CatalogKeyFallback::MinusOne).isValid());
        QCOMPARE(WorldPaperMoneyNumberKey(QStringLiteral("S/N"), CatalogKeyFallback::MinusOne), QVariant(-1));
        QVERIFY(!WorldPaperMoneyNumberKey(QStringLiteral("S/N"), CatalogKeyFallback::Null).isValid());
        QCOMPARE(WorldPaperMoneyNumberKey(QStringLiteral("1234567890"), CatalogKeyFallback::MinusOne), QVariant(-1));
        // A listed leading word is dropped and the next word gets a capital letter.
        QCOMPARE(SortColumnValue(QStringLiteral("the bank of England"), {QStringLiteral("the")}), QStringLiteral("Bank of England"));
        const QString guid = NewUniqueGuid();
        // 38 characters are two braces, 32 hex digits and 4 hyphens, and the pattern allows
        // upper-case hex only.
        QCOMPARE(guid.size(), 38);
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$")).match(guid).hasMatch());
    }
}

void TestDatabase::createdFileMatchesSchema()
{
    const QString path = createCollection(QStringLiteral("schema.fdb"));
    FbAttachment db;
    db.attach(path);
    // Page size and default character set are fixed when the file is created, so both are checked
    // once.
    QCOMPARE(db.pageSize(), 16384);
    QCOMPARE(scalar(db, QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")).toString(), QStringLiteral("UTF8"));

    // Walks every schema table, reading its columns in position order from the system tables, and
    // compares each with the schema's column at the same index.
    for (const KalvorSchema::Table &table : KalvorSchema::Tables()) {
        FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
        FbStatement columns(tr, QStringLiteral(
            "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, "
            "TRIM(CS.RDB$CHARACTER_SET_NAME), TRIM(CO.RDB$COLLATION_NAME), COALESCE(RF.RDB$NULL_FLAG, 0) "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
            "LEFT JOIN RDB$COLLATIONS CO ON CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
            "  AND CO.RDB$COLLATION_ID = COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID) "
            "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION"));
        columns.bind(0, table.name);
        columns.open();
        int i = 0;
        while (columns.fetch()) {
            // Stops before indexing table.columns when the database has more columns than the
            // schema lists.
            QVERIFY2(i < table.columns.size(), qPrintable(table.name));
            const KalvorSchema::Column &c = table.columns[i++];
            const QString where = table.name + QLatin1Char('.') + c.name;
            QCOMPARE(columns.value(0).toString(), c.name);
            const int type = columns.value(1).toInt();
            // VARCHAR columns must have code 37 and a character length that rebuilds the same
            // VARCHAR(n) text. They must use the UTF8 set, with collation UNICODE_CI for columns
            // marked text and plain UTF8 otherwise.
            if (c.type.startsWith(QLatin1String("VARCHAR"))) {
                QCOMPARE(type, 37);
                QCOMPARE(QStringLiteral("VARCHAR(%1)").arg(columns.value(3).toInt()), c.type);
                QCOMPARE(columns.value(4).toString(), QStringLiteral("UTF8"));
                QVERIFY2(columns.value(5).toString() == (c.text ? QStringLiteral("UNICODE_CI") : QStringLiteral("UTF8")), qPrintable(where));
            } else {
                // Maps the remaining schema type names to the field-type codes expected in the
                // system table; a name missing from the hash yields 0 and fails the check.
                const QHash<QString, int> types{{"INTEGER", 8}, {"SMALLINT", 7}, {"BIGINT", 16}, {"FLOAT", 10}, {"DATE", 12}, {"TIMESTAMP", 35}};
                if (c.type.startsWith(QLatin1String("BLOB"))) {
                    QCOMPARE(type, 261);
                    // Blobs must be code 261 with sub-type 0.
                    QCOMPARE(columns.value(2).toInt(), 0);
                } else {
                    QVERIFY2(type == types.value(c.type), qPrintable(where));
                }
            }
            // The query's COALESCE turns a missing null flag into 0, so only a flag of 1 counts as
            // NOT NULL.
            QCOMPARE(columns.value(6).toInt() == 1, c.notNull);
        }
        // Also fails when the database has fewer columns than the schema.
        QCOMPARE(i, table.columns.size());

        // The primary key of each table must include the ID column exactly once.
        QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS RC JOIN RDB$INDEX_SEGMENTS S "
                                          "ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME WHERE RC.RDB$RELATION_NAME = ? "
                                          "AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND S.RDB$FIELD_NAME = 'ID'"), {table.name}).toInt(), 1);
        for (const KalvorSchema::Index &index : table.indexes) {
            // Only non-unique indexes whose type is 0 or null qualify, and their segments must
            // match the schema's column list in order. An index of any other kind shows up as an
            // empty list.
            FbStatement segments(tr, QStringLiteral("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
                                                    "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$INDEX_NAME = ? "
                                                    "AND I.RDB$RELATION_NAME = ? AND COALESCE(I.RDB$UNIQUE_FLAG, 0) = 0 "
                                                    "AND COALESCE(I.RDB$INDEX_TYPE, 0) = 0 ORDER BY S.RDB$FIELD_POSITION"));
            segments.bindAll({index.name, table.name});
            segments.open();
            QStringList got;
            while (segments.fetch())
                got.append(segments.value(0).toString());
            QCOMPARE(got, index.columns);
        }
        // Each table needs its generator and an active trigger of type 1 at the schema's trigger
        // position.
        QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"), {table.generator}).toInt(), 1);
        QCOMPARE(tr.scalar(QStringLiteral("SELECT RDB$TRIGGER_SEQUENCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ? "
                                          "AND RDB$RELATION_NAME = ? AND RDB$TRIGGER_TYPE = 1 AND RDB$TRIGGER_INACTIVE = 0"),
                           {table.trigger, table.name}).toInt(), table.triggerPosition);
    }
    // Exactly these two triggers carry the BAN_COLLECTION_ prefix, both at sequence 1, with types
    // 5 and 1.
    QCOMPARE(rows(db, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE FROM RDB$TRIGGERS "
                                     "WHERE RDB$RELATION_NAME = 'BAN_COLLECTION' AND RDB$TRIGGER_NAME STARTING WITH 'BAN_COLLECTION_' "
                                     "ORDER BY 1")),
             (QList<QVariantList>{{QStringLiteral("BAN_COLLECTION_DEL"), 5, 1}, {QStringLiteral("BAN_COLLECTION_INS"), 1, 1}}));
    // The whole database holds exactly three foreign keys: one on BAN_COLLECTION and two on the
    // status link table.
    QCOMPARE(rows(db, QStringLiteral("SELECT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(RC.RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS RC "
                                     "WHERE RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' ORDER BY 1")),
             (QList<QVariantList>{{QStringLiteral("FK_BAN_COLLECTION1"), QStringLiteral("BAN_COLLECTION")},
                                  {QStringLiteral("FK_BAN_COL_STA_LINK1"), QStringLiteral("BAN_COL_STA_LINK")},
                                  {QStringLiteral("FK_BAN_COL_STA_LINK2"), QStringLiteral("BAN_COL_STA_LINK")}}));
    // NAME and SIZE are plain upper-case columns that SQL may name unquoted.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE name IS NULL AND size IS NULL")).toInt(), 0);
}

void TestDatabase::seedRows()
{
    FbAttachment db;
    db.attach(createCollection(QStringLiteral("seed.fdb")));
    // A new file starts at version 102, with English for both languages, no backup date and one
    // statistics row at zero.
    QCOMPARE(rows(db, QStringLiteral("SELECT ID, DATABASE_VERSION, COUNTRY_LANGUAGE, KEYWORDS_LANGUAGE, DATABASE_LAST_BACKUP FROM COM_DATABASE")),
             (QList<QVariantList>{{1, 102, QStringLiteral("en"), QStringLiteral("en"), QVariant()}}));
    QCOMPARE(rows(db, QStringLiteral("SELECT ID, REC_COUNT, COUNTRY_COUNT FROM BAN_STATISTICS")),
             (QList<QVariantList>{{1, qlonglong(0), 0}}));
    // Rows 1 and 6 are groups with no parent. Rows 2 to 5 are system children of 1, with SYS_INDEX
    // 1 to 4. Row 7 is a user child of 6.
    QCOMPARE(rows(db, QStringLiteral("SELECT ID, NAME, GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX FROM BAN_STATUS ORDER BY ID")),
             (QList<QVariantList>{{1, QStringLiteral("Status"), QVariant(), 1, 1, 1, 0},
                                  {2, QStringLiteral("Have"), 1, 0, 1, 1, 1},
                                  {3, QStringLiteral("Wish"), 1, 0, 2, 1, 2},
                                  {4, QStringLiteral("Trade"), 1, 0, 3, 1, 3},
                                  {5, QStringLiteral("Sell"), 1, 0, 4, 1, 4},
                                  {6, QStringLiteral("Custom Tags"), QVariant(), 1, 2, 0, QVariant()},
                                  {7, QStringLiteral("For replace"), 6, 0, 1, 0, QVariant()}}));
    // Quantity 1 has no condition; the other three name the seeded grades in order.
    QCOMPARE(rows(db, QStringLiteral("SELECT ID, POS, CONDITION FROM BAN_QUANTITES ORDER BY ID")),
             (QList<QVariantList>{{1, 1, QVariant()}, {2, 2, QStringLiteral("Uncirculated (UNC)")},
                                  {3, 3, QStringLiteral("Extremely Fine (EF/XF)")}, {4, 4, QStringLiteral("Fine (F)")}}));
    // Country and keyword seeds are checked only by lower bounds, so the seed lists may grow
    // without breaking the test.
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY WHERE SYS = 1 AND NAME = NAME_EN AND UNIQUE_NUMBER IS NOT NULL")).toInt() >= 190);
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_KEYWORDS WHERE SYS = 1 AND NAME = NAME_EN")).toInt() >= 100);
    // The lower-case literal must match exactly one row, whatever case the stored name has.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY WHERE NAME = 'yugoslavia'")).toInt(), 1);
    // Seeded country IDs start at 1.
    QCOMPARE(scalar(db, QStringLiteral("SELECT MIN(ID) FROM BAN_COUNTRY")).toInt(), 1);
}

void TestDatabase::triggersAndKeys()
{
    FbAttachment db;
    db.attach(createCollection(QStringLiteral("triggers.fdb")));
    FbTransaction tr(db);
    // The first row gets ID 1 from the generator, and 500 is kept as given. The third row gets 2,
    // which shows that an explicit ID does not advance the generator.
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('First')"));
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (ID, NAME) VALUES (500, 'Explicit')"));
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID) VALUES ('Third', 1)"));
    QCOMPARE(tr.scalar(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM BAN_COLLECTION ORDER BY ID)")).toString(),
             QStringLiteral("1,2,500"));
    // REC_COUNT follows the table: three inserts give 3 and one delete brings it back to 2.
    QCOMPARE(tr.scalar(QStringLiteral("SELECT REC_COUNT FROM BAN_STATISTICS WHERE ID = 1")).toInt(), 3);
    tr.execute(QStringLiteral("DELETE FROM BAN_COLLECTION WHERE ID = 500"));
    QCOMPARE(tr.scalar(QStringLiteral("SELECT REC_COUNT FROM BAN_STATISTICS WHERE ID = 1")).toInt(), 2);

    // A status link blocks the delete; other child rows do not.
    tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (1, 2)"));
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, QUANTITY_HAVE) VALUES (2, 1)"));
    QVERIFY_THROWS_EXCEPTION(FbError, tr.execute(QStringLiteral("DELETE FROM BAN_COLLECTION WHERE ID = 1")));
    tr.execute(QStringLiteral("DELETE FROM BAN_COLLECTION WHERE ID = 2"));
    // 99999 names no country, so the foreign key rejects the insert.
    QVERIFY_THROWS_EXCEPTION(FbError, tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID) VALUES ('x', 99999)")));

    // Text compares and sorts without regard to letter case.
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('apple')"));
    tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Banana')"));
    QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY WHERE NAME = ?"), {QStringLiteral("sLOVENIA")}).toInt(), 1);
    // Case-blind ordering puts apple before Banana; a binary order would put both upper-case names
    // first.
    QCOMPARE(tr.scalar(QStringLiteral("SELECT LIST(NAME, ',') FROM (SELECT NAME FROM BAN_COLLECTION ORDER BY NAME)")).toString(),
             QStringLiteral("apple,Banana,First"));
    // The GUID column compares exactly.
    tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET UNIQUE_GUID = '{ABC}' WHERE ID = 1"));
    QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE UNIQUE_GUID = '{abc}'")).toInt(), 0);
}

void TestDatabase::createChecks()
{
    TDMKalvor dm(&m_ui);
    const QString current = createCollection(QStringLiteral("current.fdb"));
    // The current file is opened first, so later steps can show that creating other files leaves
    // this connection alone.
    QVERIFY(dm.SetConnection(current));

    // The extension becomes .fdb, the file is listed, the open file stays open.
    QVERIFY(CreateDatabase(dm, m_folder.dataPath(QStringLiteral("New/Coll.txt")), false, m_ui));
    // The .txt extension given above is replaced with .fdb.
    const QString made = m_folder.dataPath(QStringLiteral("New/Coll.fdb"));
    QVERIFY(QFileInfo::exists(made));
    QVERIFY(KnownDatabases::SamePath(dm.currentFile(), current));
    // The new file is also added to the numbered known-files list.
    QVERIFY(KnownDatabases(Settings().FIniDatabaseUserSettings).numberedEntries().contains(made));

    // The open file is never replaced.
    m_ui.confirmAnswer = true;
    // Creating over the open file fails even with a Yes ready, and no question is asked at all.
    QVERIFY(!CreateDatabase(dm, current, false, m_ui));
    QVERIFY(dm.isConnected());
    QVERIFY(m_ui.questions.isEmpty());

    // Another existing file is replaced only after a Yes.
    m_ui.confirmAnswer = false;
    // With No as the answer, the call fails after exactly one question whose text ends with the
    // replace prompt.
    QVERIFY(!CreateDatabase(dm, made, false, m_ui));
    QCOMPARE(m_ui.questions.size(), 1);
    QVERIFY(m_ui.questions.first().endsWith(QLatin1String("already exists.\nDo you want to replace it?")));
    m_ui.confirmAnswer = true;
    QVERIFY(CreateDatabase(dm, made, false, m_ui));

    // A name with an apostrophe is no problem.
    QVERIFY(CreateDatabase(dm, m_folder.dataPath(QStringLiteral("O'Brien's notes.fdb")), false, m_ui));
    // Opening the file and reading version 102 shows it was really built despite the quotes in its
    // name.
    QVERIFY(dm.SetConnection(m_folder.dataPath(QStringLiteral("O'Brien's notes.fdb"))));
    QCOMPARE(dm.DatabaseVersion(), 102);
}

void TestDatabase::sampleData()
{
    FbAttachment db;
    db.attach(createCollection(QStringLiteral("sample.fdb"), true));
    const int notes = scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt();
    QVERIFY(notes >= 8);
    QCOMPARE(rows(db, QStringLiteral("SELECT REC_COUNT, COUNTRY_COUNT FROM BAN_STATISTICS")), (QList<QVariantList>{{qlonglong(notes), 8}}));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE COU_ID IS NULL OR COU_NAME IS NULL "
                                       "OR IMAGE_FRONT_SMALL IS NULL OR COLNECT_IMAGE_BACK_EXISTS IS DISTINCT FROM 1 "
                                       "OR CHAR_LENGTH(UNIQUE_GUID) <> 38 OR RECORD_ADDED IS NULL")).toInt(), 0);
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK L JOIN BAN_KEYWORDS K ON K.ID = L.KEY_ID")).toInt() >= notes);
    QVERIFY(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK")).toInt() >= notes);
}

// Two files the program must refuse: a bare database without COM_DATABASE, and a real collection
// stamped with a version above 102.
void TestDatabase::openRefusesForeignFiles_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("no COM_DATABASE") << "CREATE TABLE OTHER (X INTEGER)";
    QTest::newRow("newer version") << "UPDATE COM_DATABASE SET DATABASE_VERSION = 103";
}

void TestDatabase::openRefusesForeignFiles()
{
    QFETCH(QString, setup);
    // The data tag names the file, with spaces turned into dashes.
    const QString path = m_folder.dataPath(QStringLiteral("foreign-%1.fdb").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    {
        FbAttachment db;
        // The UPDATE case needs a full collection to change; the other starts from an empty
        // database.
        if (setup.startsWith(QLatin1String("UPDATE"))) {
            db.attach(createCollection(QFileInfo(path).fileName()));
        } else {
            db.create(path);
        }
        // Runs inside the block, so this attachment is gone before the data module tries the file.
        FbScript::run(db, setup + QLatin1Char(';'));
    }
    const QDateTime before = QFileInfo(path).lastModified();
    TDMKalvor dm(&m_ui);
    QVERIFY(!dm.SetConnection(path));
    QVERIFY(!dm.isConnected());
    // Exactly one message is expected, and it carries the opening-error prefix.
    QCOMPARE(m_ui.messages.size(), 1);
    QVERIFY(m_ui.messages.first().second.startsWith(QLatin1String("Error at Opening Database.\nError Message: ")));
    FbAttachment db;
    db.attach(path);
    // BAN_COLLECTION_SALES exists only in the real collection, so the refused open must not have
    // created it in the bare file.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'BAN_COLLECTION_SALES'")).toInt(),
             setup.startsWith(QLatin1String("UPDATE")) ? 1 : 0);
    Q_UNUSED(before)
}

void TestDatabase::upgradeFromVersion100()
{
    const QString path = m_folder.dataPath(QStringLiteral("v100.fdb"));
    {
        FbAttachment db;
        CreateVersion100Collection(db, path);
        FbTransaction tr(db);
        // The insert uses the version-100 layout, with condition, quantity, purchase and sell
        // columns still on BAN_COLLECTION.
        const QString insert = QStringLiteral(
            "INSERT INTO BAN_COLLECTION (ID, NAME, CONDITION, CERTIFIED_BY, LOCATION_ALBUM, LOCATION_ALBUM_PAGE, LOCATION1, QUANTITY, "
            "PURCHASE_DATE, PURCHASE_VALUE, PURCHASE_QUANTITY, PURCHASE_FROM, SELL_VALUE1, SELL_VALUE2, SELL_VALUE3) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const QVariant n;
        // Row 1 has only two sell values and row 2 fills every old column. Row 3 has only a
        // purchase, row 4 a grade outside the list, row 5 a blank condition, and row 6 only a
        // purchase date.
        tr.execute(insert, {1, "Mint with two prices", "Mint", n, n, n, n, n, n, n, n, n, 10.0, 20.0, n});
        tr.execute(insert, {2, "O'Brien's note", "Excellent", "PMG", "Album 'A'", 3, "Box", 2, QDate(2010, 5, 6), 5.0, 0, "Jürgen", n, n, n});
        tr.execute(insert, {3, "Bought three", n, n, n, n, n, n, n, 5.0, 3, "Jürgen", n, n, n});
        tr.execute(insert, {4, "Own grade", "Slightly foxed", n, n, n, n, n, n, n, n, "jürgen", n, n, n});
        tr.execute(insert, {5, "Nothing old", "  ", n, n, n, n, n, n, n, n, n, n, n, n});
        tr.execute(insert, {6, "No price", n, n, n, n, n, n, QDate(2001, 1, 1), n, n, n, n, n, n});
        tr.commit();
    }
    // A grid settings file is written, so the upgrade can be seen to delete it.
    QFile grid(Settings().FIniGridUserSettings);
    QVERIFY(grid.open(QIODevice::WriteOnly));
    grid.write("[Detail]\n");
    grid.close();

    TDMKalvor dm(&m_ui);
    QVERIFY2(dm.SetConnection(path), qPrintable(m_ui.messages.isEmpty() ? QString() : m_ui.messages.first().second));
    QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.messages.isEmpty() ? QString() : m_ui.messages.first().second));
    QCOMPARE(dm.DatabaseVersion(), 102);
    // This status shows that the record move step ran.
    QVERIFY(m_ui.statuses.contains(QStringLiteral("Updating Records...")));
    QVERIFY(!QFileInfo::exists(Settings().FIniGridUserSettings));

    FbAttachment &db = dm.ADConnection1;
    // Each sell value becomes its own quantity row, so row 1 yields two, at 10 and 20. Mint maps
    // to Uncirculated and Excellent to Extremely Fine, while an unknown grade is kept as written.
    // Rows 3, 5 and 6 hold no quantity data and get no row, because a blank condition counts as
    // nothing.
    QCOMPARE(rows(db, QStringLiteral("SELECT COL_ID, CONDITION, CERTIFIED_BY, QUANTITY_HAVE, VALUE_SELL, LOCATION_ALBUM, LOCATION_ALBUM_PAGE, "
                                     "LOCATION1 FROM BAN_COLLECTION_QUANTITES ORDER BY COL_ID, VALUE_SELL")),
             (QList<QVariantList>{{1, QStringLiteral("Uncirculated (UNC)"), QVariant(), QVariant(), 10.0, QVariant(), QVariant(), QVariant()},
                                  {1, QStringLiteral("Uncirculated (UNC)"), QVariant(), QVariant(), 20.0, QVariant(), QVariant(), QVariant()},
                                  {2, QStringLiteral("Extremely Fine (EF/XF)"), QStringLiteral("PMG"), 2, QVariant(), QStringLiteral("Album 'A'"), 3, QStringLiteral("Box")},
                                  {4, QStringLiteral("Slightly foxed"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}}));
    // The sum is value times quantity (5 × 3 = 15 for row 3), but quantity 0 gives a sum equal to
    // the value (5.0 for row 2). Rows with only a seller or a date get value 0.0, quantity 0 and a
    // null sum. Sellers become BAN_PEOPLE rows.
    QCOMPARE(rows(db, QStringLiteral("SELECT P.COL_ID, P.PURCHASE_DATE, P.PURCHASE_VALUE, P.PURCHASE_QUANTITY, P.PURCHASE_SUM, PE.NAME "
                                     "FROM BAN_COLLECTION_PURCHASES P LEFT JOIN BAN_PEOPLE PE ON PE.ID = P.PEO_ID ORDER BY P.COL_ID")),
             (QList<QVariantList>{{2, QDate(2010, 5, 6), 5.0, 0, 5.0, QStringLiteral("Jürgen")},
                                  {3, QVariant(), 5.0, 3, 15.0, QStringLiteral("Jürgen")},
                                  {4, QVariant(), 0.0, 0, QVariant(), QStringLiteral("jürgen")},
                                  {6, QDate(2001, 1, 1), 0.0, 0, QVariant(), QVariant()}}));
    // Jürgen and jürgen remain two separate people.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_PEOPLE")).toInt(), 2);
    // The old columns are dropped and the new ones added.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'BAN_COLLECTION' "
                                       "AND RDB$FIELD_NAME IN ('CONDITION', 'QUANTITY', 'SELL_VALUE1', 'PURCHASE_FROM', 'UNUSED')")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'BAN_COLLECTION' "
                                       "AND RDB$FIELD_NAME IN ('CUSTOM3', 'RECORD_LAST_COLNECT_SEND')")).toInt(), 2);
    // After the upgrade the Sell status (SYS_INDEX 4) has ID 7, not the ID 5 of a newly created
    // file.
    QCOMPARE(rows(db, QStringLiteral("SELECT ID, NAME, POS FROM BAN_STATUS WHERE SYS_INDEX = 4")),
             (QList<QVariantList>{{7, QStringLiteral("Sell"), 4}}));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_QUANTITES")).toInt(), 4);

    // A second open finds nothing to do.
    m_ui.statuses.clear();
    // A second open must report no status at all and leave the four quantity rows as they were,
    // without duplicates.
    QVERIFY(dm.SetConnection(path));
    QVERIFY(m_ui.statuses.isEmpty());
    QCOMPARE(scalar(dm.ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES")).toInt(), 4);
}

void TestDatabase::failedUpgradeLosesNothing()
{
    const QString path = m_folder.dataPath(QStringLiteral("v100-fails.fdb"));
    {
        FbAttachment db;
        // Builds a version-100 file whose early purchase table rejects row 2's quantity of 5000,
        // so the move fails part way.
        CreateVersion100Collection(db, path);
        // A purchase table made ahead of the upgrade that refuses one of the
        // old values stands in for any write that fails half-way.
        FbScript::run(db, KalvorSchema::CreateTableStatement(KalvorSchema::TableNamed(QStringLiteral("BAN_COLLECTION_PURCHASES")))
                              + QStringLiteral(";\nALTER TABLE BAN_COLLECTION_PURCHASES ADD CONSTRAINT SMALL_ORDERS CHECK (PURCHASE_QUANTITY < 1000);\n"
                                               "CREATE GENERATOR BAN_COLLECTION_PURCHASES_ID_GEN;\n"
                                               "SET TERM ^ ;\n")
                              + KalvorSchema::IdTriggerStatement(KalvorSchema::TableNamed(QStringLiteral("BAN_COLLECTION_PURCHASES")))
                              + QStringLiteral("^\nSET TERM ; ^\n"
                                               "INSERT INTO BAN_COLLECTION (ID, NAME, CONDITION, QUANTITY) VALUES (1, 'Kept', 'Mint', 4);\n"
                                               "INSERT INTO BAN_COLLECTION (ID, NAME, PURCHASE_VALUE, PURCHASE_QUANTITY) VALUES (2, 'Big', 1, 5000);\n"));
    }
    TDMKalvor dm(&m_ui);
    // The return value is not checked; the outcome is judged from the message and the version.
    dm.SetConnection(path);
    QVERIFY(!m_ui.messages.isEmpty());
    // The error names the step and the dataset, and includes the violated constraint name.
    QVERIFY(m_ui.messages.last().second.startsWith(QLatin1String("Error at Applying Data.\nDatabase Update - Records Update\nDataSet: ")));
    QVERIFY(m_ui.messages.last().second.contains(QLatin1String("SMALL_ORDERS")));
    // The version stays below 102, so the next open tries again.
    QVERIFY(dm.DatabaseVersion() < 102);
    FbAttachment &db = dm.ADConnection1;
    // The old columns still hold their values and no quantity rows remain, so the whole move was
    // undone, not just the failing part.
    QCOMPARE(rows(db, QStringLiteral("SELECT ID, CONDITION, QUANTITY, PURCHASE_QUANTITY FROM BAN_COLLECTION ORDER BY ID")),
             (QList<QVariantList>{{1, QStringLiteral("Mint"), 4, QVariant()}, {2, QVariant(), QVariant(), 5000}}));
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_QUANTITES")).toInt(), 0);

    // Once the cause is gone the next open completes the move.
    {
        FbTransaction tr(db);
        // 500 passes the check constraint, which removes the cause.
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET PURCHASE_QUANTITY = 500 WHERE ID = 2"));
        tr.commit();
    }
    m_ui.messages.clear();
    QVERIFY(dm.SetConnection(path));
    QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.messages.value(0).second));
    QCOMPARE(dm.DatabaseVersion(), 102);
    // Row 1's quantity of 4 and row 2's purchase quantity of 500 both arrive in the new tables.
    QCOMPARE(rows(dm.ADConnection1, QStringLiteral("SELECT COL_ID, QUANTITY_HAVE FROM BAN_COLLECTION_QUANTITES")), (QList<QVariantList>{{1, 4}}));
    QCOMPARE(rows(dm.ADConnection1, QStringLiteral("SELECT COL_ID, PURCHASE_QUANTITY FROM BAN_COLLECTION_PURCHASES")), (QList<QVariantList>{{2, 500}}));
}

void TestDatabase::knownFiles()
{
    KnownDatabases known(Settings().FIniDatabaseUserSettings);
    const QStringList paths{m_folder.dataPath(QStringLiteral("a.fdb")), m_folder.dataPath(QStringLiteral("b.fdb")),
                            m_folder.dataPath(QStringLiteral("c'd.fdb")), m_folder.dataPath(QStringLiteral("e f.fdb"))};
    for (const QString &p : paths)
        known.AddDatabaseToList(p, false);
    // Adding a listed path again leaves one entry in its place. Adding paths[0] with true also
    // makes it the main entry.
    known.AddDatabaseToList(paths[1], false);
    known.AddDatabaseToList(paths[0], true);
    // The list keeps the order of first addition.
    QCOMPARE(known.numberedEntries(), paths);
    QCOMPARE(known.mainEntry(), paths[0]);

    const QVector<KnownDatabases::Entry> list = known.FillDatabaseList();
    QCOMPARE(list.size(), 4);
    // The caption is the file name, a dash, and the full path in single quotes, with the
    // apostrophe left as it is.
    QCOMPARE(list[2].caption, QStringLiteral("c'd.fdb - '%1'").arg(paths[2]));
    QCOMPARE(list[2].path, paths[2]);

    // The main entry cannot be removed. A second removal of the same path reports NotFound.
    QCOMPARE(known.RemoveDatabaseFromList(paths[0]), KnownDatabases::RemoveResult::IsMain);
    QCOMPARE(known.RemoveDatabaseFromList(paths[1]), KnownDatabases::RemoveResult::Removed);
    QCOMPARE(known.numberedEntries(), (QStringList{paths[0], paths[2], paths[3]}));
    QCOMPARE(known.RemoveDatabaseFromList(paths[1]), KnownDatabases::RemoveResult::NotFound);

    const QString moved = m_folder.dataPath(QStringLiteral("moved.fdb"));
    // The replacement takes the old entry's position.
    known.ReplaceDatabaseInList(paths[2], moved);
    QCOMPARE(known.numberedEntries(), (QStringList{paths[0], moved, paths[3]}));
    known.ReplaceDatabaseInList(paths[3], moved); // already listed: the old one goes
    QCOMPARE(known.numberedEntries(), (QStringList{paths[0], moved}));
    // Letter case is part of a path here.
    QVERIFY(!KnownDatabases::SamePath(paths[0], paths[0].toUpper()));
}

void TestDatabase::openMissingFile()
{
    TDMKalvor dm(&m_ui);
    const QString existing = createCollection(QStringLiteral("found.fdb"));
    const QString missing = m_folder.dataPath(QStringLiteral("gone.fdb"));
    KnownDatabases known(Settings().FIniDatabaseUserSettings);
    // The missing path is listed first, so the test can see each choice take it out of the list.
    known.AddDatabaseToList(missing, false);

    m_ui.missingChoice = DatabaseUi::MissingFileChoice::Cancel;
    // Cancel makes the open fail.
    QVERIFY(!OpenDatabase(dm, missing, m_ui));
    m_ui.missingChoice = DatabaseUi::MissingFileChoice::Search;
    // Search opens the chosen file instead and emits databaseOpened once. It also drops the
    // missing path from the list and makes the chosen file the main entry.
    m_ui.chosenFile = existing;
    QSignalSpy opened(&dm, &TDMKalvor::databaseOpened);
    QVERIFY(OpenDatabase(dm, missing, m_ui));
    QCOMPARE(opened.count(), 1);
    QVERIFY(KnownDatabases::SamePath(dm.currentFile(), existing));
    QVERIFY(!known.numberedEntries().contains(missing));
    QCOMPARE(known.mainEntry(), existing);

    known.AddDatabaseToList(missing, false);
    m_ui.missingChoice = DatabaseUi::MissingFileChoice::Remove;
    // Remove also fails the open, but reports that the entry was removed and takes the path out of
    // the list.
    QVERIFY(!OpenDatabase(dm, missing, m_ui));
    QCOMPARE(m_ui.messages.last().second, QStringLiteral("Database successfully removed."));
    QVERIFY(!known.numberedEntries().contains(missing));
}

void TestDatabase::backupAndRestore()
{
    TDMKalvor dm(&m_ui);
    const QString path = createCollection(QStringLiteral("backup.fdb"), true);
    QVERIFY(dm.SetConnection(path));
    const int notes = scalar(dm.ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt();
    // An image blob is kept so the restore can be shown to return blob data unchanged.
    const QByteArray picture = scalar(dm.ADConnection1, QStringLiteral("SELECT IMAGE_FRONT_LARGE FROM BAN_COLLECTION WHERE ID = 1")).toByteArray();
    const QString fbk = m_folder.dataPath(QStringLiteral("backup.fbk"));

    QStringList lines;
    FbServices::Job job;
    // Collects the backup's output lines, and at least one must arrive.
    job.onLine = [&](const QString &line) { lines.append(line); };
    BackupCurrentDatabase(dm, fbk, job);
    QVERIFY(!lines.isEmpty());
    // A backup stamps today's date in the first database info row.
    QCOMPARE(dm.tabDatabaseInfo.value(0, QStringLiteral("DATABASE_LAST_BACKUP")).toDate(), QDate::currentDate());
    // No hidden temporary files may remain in the folder afterwards.
    QCOMPARE(QDir(m_folder.dataPath(QString())).entryList({QStringLiteral(".*tmp")}, QDir::Files | QDir::Hidden), QStringList());

    // Change the open file, then restore over it: the backup's rows return.
    {
        FbTransaction tr(dm.ADConnection1);
        tr.execute(QStringLiteral("DELETE FROM BAN_COL_STA_LINK"));
        tr.execute(QStringLiteral("DELETE FROM BAN_COLLECTION"));
        tr.commit();
    }
    // The restore writes a temporary file first. Installing it replaces the open file, deletes the
    // temporary and reconnects to the same path.
    const QString restored = RestoreToTemporaryFile(fbk, path, job);
    QVERIFY(QFileInfo::exists(restored));
    QVERIFY(InstallRestoredDatabase(dm, restored, path));
    QVERIFY(!QFileInfo::exists(restored));
    QVERIFY(KnownDatabases::SamePath(dm.currentFile(), path));
    QCOMPARE(scalar(dm.ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt(), notes);
    QCOMPARE(scalar(dm.ADConnection1, QStringLiteral("SELECT IMAGE_FRONT_LARGE FROM BAN_COLLECTION WHERE ID = 1")).toByteArray(), picture);
    // Statistics come back with the rows.
    QCOMPARE(scalar(dm.ADConnection1, QStringLiteral("SELECT REC_COUNT FROM BAN_STATISTICS")).toInt(), notes);

    // A version-100 collection that went through a backup ends at 102 once opened.
    const QString old = m_folder.dataPath(QStringLiteral("old-for-backup.fdb"));
    {
        FbAttachment db;
        CreateVersion100Collection(db, old);
    }
    // These calls run without a job. The old file reaches 102 only on the SetConnection after the
    // install.
    BackupCollection(old, m_folder.dataPath(QStringLiteral("old.fbk")));
    const QString target = m_folder.dataPath(QStringLiteral("old-restored.fdb"));
    const QString temporary = RestoreToTemporaryFile(m_folder.dataPath(QStringLiteral("old.fbk")), target);
    QVERIFY(InstallRestoredDatabase(dm, temporary, target));
    QVERIFY(dm.SetConnection(target));
    QCOMPARE(dm.DatabaseVersion(), 102);
}

void TestDatabase::corruptBackupLeavesFileAlone()
{
    TDMKalvor dm(&m_ui);
    const QString path = createCollection(QStringLiteral("keep.fdb"), true);
    QVERIFY(dm.SetConnection(path));
    const QString fbk = m_folder.dataPath(QStringLiteral("corrupt.fbk"));
    // Damages the backup by overwriting 4096 bytes in the middle and cutting the file to two
    // thirds of its length.
    BackupCollection(path, fbk);
    QFile file(fbk);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(file.size() / 2);
    file.write(QByteArray(4096, '\x5a'));
    file.resize(file.size() * 2 / 3);
    file.close();

    // The failed restore throws KalvorError, leaves the open file connected with its sample rows,
    // and leaves no hidden file named after keep.fdb.
    QVERIFY_THROWS_EXCEPTION(KalvorError, RestoreToTemporaryFile(fbk, path));
    QVERIFY(dm.isConnected());
    QVERIFY(scalar(dm.ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt() >= 8);
    QCOMPARE(QDir(m_folder.dataPath(QString())).entryList({QStringLiteral(".keep.fdb.*")}, QDir::Files | QDir::Hidden), QStringList());

    // A stopped restore leaves nothing either.
    std::atomic<bool> stop{true};
    FbServices::Job job;
    job.stop = &stop;
    // A fresh, undamaged backup, so that the stop ends the restore rather than corruption.
    BackupCollection(path, fbk);
    QVERIFY_THROWS_EXCEPTION(FbStopped, RestoreToTemporaryFile(fbk, path, job));
    QCOMPARE(QDir(m_folder.dataPath(QString())).entryList({QStringLiteral(".keep.fdb.*")}, QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
