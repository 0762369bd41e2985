/*
 * Exercises the Firebird wrapper directly: parameters and results for each column type of table T,
 * engine errors with their SQL codes and states, transactions that roll back unless committed,
 * generator values, files at awkward paths, detaching, splitting and running SQL scripts, and the
 * backup and restore services, including stopping them half-way. initTestCase creates types.fdb
 * with T and two rows, IDs 900 and 901; later slots add rows to that shared file in ID ranges of
 * their own, so it keeps growing across the run. A custom main shuts the engine environment down
 * after the test object is gone.
 */
#include "TestFolder.h"

#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbEnvironment.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbScript.h"
#include "platform/firebird/FbServices.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QProcess>
#include <QtTest>

#include <random>

class TestFirebird : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void largeBlobRoundTrip();
    void engineErrors_data();
    void engineErrors();
    void rollsBackUnlessCommitted();
    void generatorValue();
    void awkwardPath();
    void detachClosesOpenStatements();
    void reopenWhileAChildProcessRuns();
    void splitScript_data();
    void splitScript();
    void runScript();
    void backupAndRestore();
    void restoreOfCorruptBackupFails();
    void stopBackup();

private:
    // Shared by initTestCase and backupAndRestore, so both files get the same table T and
    // generator.
    void makeTable(FbAttachment &db);
    TestFolder m_folder;
    FbAttachment m_db;
};

void TestFirebird::initTestCase()
{
    m_db.create(m_folder.dataPath(QStringLiteral("types.fdb")));
    makeTable(m_db);
    FbTransaction tr(m_db);
    // ID 900 is the key the duplicate-key case in engineErrors collides with.
    tr.execute(QStringLiteral("INSERT INTO T (ID, V) VALUES (900, 'first')"));
    tr.execute(QStringLiteral("INSERT INTO T (ID, V) VALUES (901, 'second')"));
    tr.commit();
}

void TestFirebird::makeTable(FbAttachment &db)
{
    FbTransaction tr(db);
    // V is VARCHAR(20) in UTF8, the length the full-length and too-long cases measure against; BL
    // is a binary blob and TX a text blob.
    tr.execute(QStringLiteral(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, S SMALLINT, B BIGINT, F FLOAT, "
        "D DOUBLE PRECISION, DT DATE, TS TIMESTAMP, V VARCHAR(20) CHARACTER SET UTF8 COLLATE UNICODE_CI, "
        "BL BLOB SUB_TYPE 0 SEGMENT SIZE 1, TX BLOB SUB_TYPE TEXT CHARACTER SET UTF8)"));
    tr.execute(QStringLiteral("CREATE GENERATOR T_ID_GEN"));
    tr.commit();
}

void TestFirebird::roundTrip_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("out");

    QTest::newRow("integer") << "I" << QVariant(-2147483647) << QVariant(-2147483647);
    QTest::newRow("smallint") << "S" << QVariant(1) << QVariant(1);
    QTest::newRow("bigint") << "B" << QVariant(qlonglong(9007199254740993LL)) << QVariant(qlonglong(9007199254740993LL));
    // Money is FLOAT: it must read back as the decimal that was written.
    QTest::newRow("float money") << "F" << QVariant(12345.67) << QVariant(12345.67);
    // 0.1 has no exact binary form, so the FLOAT must read back as the decimal written rather than
    // a nearby float.
    QTest::newRow("float small") << "F" << QVariant(0.1) << QVariant(0.1);
    // Text is converted on the way in: the string 2.5 reads back as a double.
    QTest::newRow("float text") << "F" << QVariant(QStringLiteral("2.5")) << QVariant(2.5);
    QTest::newRow("double") << "D" << QVariant(1.0 / 3.0) << QVariant(1.0 / 3.0);
    QTest::newRow("date") << "DT" << QVariant(QDate(1899, 12, 31)) << QVariant(QDate(1899, 12, 31));
    QTest::newRow("date from text") << "DT" << QVariant(QStringLiteral("2014-02-03")) << QVariant(QDate(2014, 2, 3));
    QTest::newRow("timestamp") << "TS" << QVariant(QDateTime(QDate(2014, 5, 6), QTime(7, 8, 9, 123)))
                               << QVariant(QDateTime(QDate(2014, 5, 6), QTime(7, 8, 9, 123)));
    // A date written into a timestamp reads back at midnight.
    QTest::newRow("timestamp from date") << "TS" << QVariant(QDate(2014, 5, 6)) << QVariant(QDateTime(QDate(2014, 5, 6), QTime(0, 0)));
    QTest::newRow("varchar unicode") << "V" << QVariant(QStringLiteral("Éire ½ 中国 'x' \"y\""))
                                     << QVariant(QStringLiteral("Éire ½ 中国 'x' \"y\""));
    // Nineteen é and one € are 20 characters, exactly VARCHAR(20), though they take more than 20
    // bytes in UTF8.
    QTest::newRow("varchar full length") << "V" << QVariant(QStringLiteral("ééééééééééééééééééé€"))
                                         << QVariant(QStringLiteral("ééééééééééééééééééé€"));
    // The emoji is one character but two UTF-16 units, so 19 + 1 = 20 characters still fits.
    QTest::newRow("varchar full length, emoji last") << "V" << QVariant(QString(QString(19, QLatin1Char('x')) + QStringLiteral("\U0001F600")))
                                                     << QVariant(QString(QString(19, QLatin1Char('x')) + QStringLiteral("\U0001F600")));
    QTest::newRow("varchar empty") << "V" << QVariant(QString(QLatin1String(""))) << QVariant(QString(QLatin1String("")));
    // The number is stored as text and reads back as the string 42.
    QTest::newRow("integer into varchar") << "V" << QVariant(42) << QVariant(QStringLiteral("42"));
    QTest::newRow("text blob") << "TX" << QVariant(QStringLiteral("line 1\nÅngström")) << QVariant(QStringLiteral("line 1\nÅngström"));
    QTest::newRow("binary blob") << "BL" << QVariant(QByteArray("\x00\x01\xff\xfe", 4)) << QVariant(QByteArray("\x00\x01\xff\xfe", 4));
    // Each column also round-trips NULL, which must read back as an invalid QVariant.
    for (const char *column : {"I", "S", "B", "F", "D", "DT", "TS", "V", "BL", "TX"})
        QTest::newRow(qPrintable(QStringLiteral("null %1").arg(QLatin1String(column)))) << QString::fromLatin1(column) << QVariant() << QVariant();
}

void TestFirebird::roundTrip()
{
    QFETCH(QString, column);
    QFETCH(QVariant, in);
    QFETCH(QVariant, out);

    // A static counter gives every data row its own ID, 1, 2, 3 and so on, in the order the rows
    // run; the update case in engineErrors targets ID 1, written by the first of them.
    static int id = 0;
    ++id;
    FbTransaction tr(m_db);
    tr.execute(QStringLiteral("INSERT INTO T (ID, %1) VALUES (?, ?)").arg(column), {id, in});
    tr.commit();

    FbTransaction reader(m_db, FbTransaction::Mode::ReadOnly);
    const QVariant read = reader.scalar(QStringLiteral("SELECT %1 FROM T WHERE ID = ?").arg(column), {id});
    if (!out.isValid()) {
        QVERIFY(!read.isValid());
        return;
    }
    // The type is compared before the value, so a result that compares equal but under another
    // QVariant type still fails.
    QCOMPARE(read.typeId(), out.typeId());
    QCOMPARE(read, out);
}

void TestFirebird::largeBlobRoundTrip()
{
    // An odd size past 6 MiB, filled from a fixed seed so each run writes the same bytes.
    QByteArray picture(6 * 1024 * 1024 + 17, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char &c : picture)
        c = char(random());
    FbTransaction tr(m_db);
    tr.execute(QStringLiteral("INSERT INTO T (ID, BL) VALUES (1000, ?)"), {picture});
    // Read back inside the same uncommitted transaction, which sees its own insert.
    QCOMPARE(tr.scalar(QStringLiteral("SELECT BL FROM T WHERE ID = 1000")).toByteArray(), picture);
    tr.commit();
}

void TestFirebird::engineErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sqlCode");
    QTest::addColumn<QString>("sqlState");

    QTest::newRow("text into integer") << "INSERT INTO T (ID, I) VALUES (2000, ?)" << QVariantList{QStringLiteral("abc")}
                                       << "conversion error from string \"abc\"" << -303 << "22018";
    // 21 characters against VARCHAR(20).
    QTest::newRow("text too long") << "INSERT INTO T (ID, V) VALUES (2001, ?)" << QVariantList{QString(21, QLatin1Char('x'))}
                                   << "string right truncation" << -802 << "22001";
    // The engine itself would cut these to the column's length silently.
    QTest::newRow("text too long, update") << "UPDATE T SET V = ? WHERE ID = 1" << QVariantList{QString(60, QLatin1Char('9'))}
                                           << "string right truncation" << -802 << "22001";
    // Twenty x plus an emoji is 21 characters; the message gives both lengths, counting the emoji
    // as one.
    QTest::newRow("emoji past the length") << "INSERT INTO T (ID, V) VALUES (2003, ?)"
                                           << QVariantList{QString(QString(20, QLatin1Char('x')) + QStringLiteral("\U0001F600"))}
                                           << "expected length 20, actual 21" << -802 << "22001";
    QTest::newRow("duplicate key") << "INSERT INTO T (ID) VALUES (?)" << QVariantList{900}
                                   << "violation of PRIMARY or UNIQUE KEY constraint" << -803 << "23000";
    // 100000 is out of range for SMALLINT.
    QTest::newRow("smallint overflow") << "INSERT INTO T (ID, S) VALUES (2002, ?)" << QVariantList{100000}
                                       << "numeric overflow" << -303 << "22003";
    QTest::newRow("unknown table") << "SELECT * FROM NO_SUCH_TABLE" << QVariantList{}
                                   << "Table unknown" << -204 << "42S02";
}

void TestFirebird::engineErrors()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QString, text);
    QFETCH(int, sqlCode);
    QFETCH(QString, sqlState);

    // The transaction is never committed, so its destructor rolls back anything a statement did if
    // the engine accepted it.
    FbTransaction tr(m_db);
    try {
        tr.execute(sql, params);
        QFAIL("the engine accepted the statement");
    } catch (const FbError &e) {
        // The message is matched as a case-insensitive fragment; the SQL code and state must match
        // exactly.
        QVERIFY2(e.message().contains(text, Qt::CaseInsensitive), qPrintable(e.message()));
        QCOMPARE(e.sqlCode(), sqlCode);
        QCOMPARE(e.sqlState(), sqlState);
    }
}

void TestFirebird::rollsBackUnlessCommitted()
{
    {
        // Leaving scope without commit rolls this insert back.
        FbTransaction tr(m_db);
        tr.execute(QStringLiteral("INSERT INTO T (ID, I) VALUES (3000, 1)"));
    }
    {
        FbTransaction tr(m_db);
        tr.execute(QStringLiteral("INSERT INTO T (ID, I) VALUES (3001, 1)"));
        tr.rollback();
    }
    FbTransaction reader(m_db, FbTransaction::Mode::ReadOnly);
    // Neither insert is visible to a later transaction.
    QCOMPARE(reader.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID IN (3000, 3001)")).toInt(), 0);
}

void TestFirebird::generatorValue()
{
    const qint64 first = m_db.nextGeneratorValue(QStringLiteral("T_ID_GEN"));
    // Successive calls advance the generator by one.
    QCOMPARE(m_db.nextGeneratorValue(QStringLiteral("T_ID_GEN")), first + 1);
    // A name carrying SQL text must raise FbError instead of being run as part of a query.
    QVERIFY_THROWS_EXCEPTION(FbError, m_db.nextGeneratorValue(QStringLiteral("T_ID_GEN, 1) FROM RDB$DATABASE; --")));
}

void TestFirebird::awkwardPath()
{
    // The directory name holds an apostrophe, a space and a non-ASCII letter.
    QDir(m_folder.dataPath(QString())).mkpath(QStringLiteral("O'Brien ü"));
    const QString path = m_folder.dataPath(QStringLiteral("O'Brien ü/My Notes.fdb"));
    {
        FbAttachment db;
        db.create(path);
        // A new file gets 16384-byte pages, UTF8 as its default character set and SQL dialect 3.
        QCOMPARE(db.pageSize(), 16384);
        FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
        QCOMPARE(tr.scalar(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")).toString(), QStringLiteral("UTF8"));
        QCOMPARE(tr.scalar(QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")).toInt(), 3);
    }
    QVERIFY(QFileInfo::exists(path));
    FbAttachment again;
    again.attach(path);
    QVERIFY(again.isAttached());
    FbAttachment existing;
    // create refuses a path that already exists.
    QVERIFY_THROWS_EXCEPTION(FbError, existing.create(path));
}

void TestFirebird::detachClosesOpenStatements()
{
    FbAttachment db;
    db.attach(m_folder.dataPath(QStringLiteral("types.fdb")));
    // The transaction lives on the heap so it can be deleted while the statement still exists.
    auto *tr = new FbTransaction(db, FbTransaction::Mode::ReadOnly);
    FbStatement statement(*tr, QStringLiteral("SELECT ID FROM T"));
    statement.open();
    QVERIFY(statement.fetch());
    tr->commit();
    delete tr;
    db.detach();
    QVERIFY(!db.isAttached());
    // With the attachment gone, reopening the orphaned statement throws FbError.
    QVERIFY_THROWS_EXCEPTION(FbError, statement.open());
}

void TestFirebird::reopenWhileAChildProcessRuns()
{
    // A program started while a file is open (a browser, a helper) must not
    // keep it locked once we let go of it.
    const QString path = m_folder.dataPath(QStringLiteral("child.fdb"));
    const QString other = m_folder.dataPath(QStringLiteral("child-other.fdb"));
    FbAttachment db;
    db.create(path);
    db.detach();
    // A second file gives db somewhere to switch to and back from.
    FbAttachment().create(other);
    db.attach(path);
    QProcess child;
    // The child starts while path is attached.
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(child.waitForStarted());
    // Attaching the other file lets go of path; attaching path again must then succeed while the
    // child still runs.
    db.attach(other);
    db.attach(path);
    QVERIFY(db.isAttached());
    db.detach();
    // Ends the child so the test does not wait out its 30 seconds.
    child.kill();
    child.waitForFinished();
}

void TestFirebird::splitScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("plain") << "SELECT 1 FROM RDB$DATABASE;\n  SELECT 2 FROM RDB$DATABASE ;"
                           << QStringList{"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE"};
    // The last statement needs no terminator.
    QTest::newRow("no final terminator") << "A;B" << QStringList{"A", "B"};
    QTest::newRow("semicolon in string") << "INSERT INTO X VALUES ('a;b', 'it''s; ok');"
                                         << QStringList{"INSERT INTO X VALUES ('a;b', 'it''s; ok')"};
    QTest::newRow("semicolon in quoted name") << "CREATE TABLE \"A;B\" (X INTEGER);" << QStringList{"CREATE TABLE \"A;B\" (X INTEGER)"};
    // Comments are dropped, including any ';' inside them, leaving A   B, which compares as A B.
    QTest::newRow("comments") << "-- note; here\nA /* one; two */ B;\n/* ; */ C; -- tail ;"
                              << QStringList{"A   B", "C"};
    QTest::newRow("comment marks inside string") << "INSERT INTO X VALUES ('--not', '/*no*/');"
                                                 << QStringList{"INSERT INTO X VALUES ('--not', '/*no*/')"};
    // SET TERM switches the terminator to ^ around the trigger body and back again; the SET TERM
    // lines themselves yield no statement.
    QTest::newRow("set term") << "SET TERM ^ ;\nCREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = 1; NEW.B = ';'; END^\nSET TERM ; ^\nA;"
                              << QStringList{"CREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = 1; NEW.B = ';'; END", "A"};
    // A q-literal may hold quotes and ';' without ending the statement.
    QTest::newRow("q literal") << "SELECT q'{it's; fine}' FROM RDB$DATABASE;" << QStringList{"SELECT q'{it's; fine}' FROM RDB$DATABASE"};
    // Empty statements yield nothing.
    QTest::newRow("empty statements") << ";;  ;\n" << QStringList{};
}

void TestFirebird::splitScript()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QStringList got;
    for (const FbScriptStatement &s : FbScript::split(script))
        got.append(s.sql.simplified());
    QStringList expected;
    for (const QString &s : statements)
        expected.append(s.simplified());
    QCOMPARE(got, expected);
}

void TestFirebird::runScript()
{
    FbAttachment db;
    db.create(m_folder.dataPath(QStringLiteral("script.fdb")));
    const QString script = QStringLiteral(
        "SET SQL DIALECT 3;\n"
        "CREATE TABLE P (ID INTEGER NOT NULL, NAME VARCHAR(50), NOTE VARCHAR(50));\n"
        "ALTER TABLE P ADD PRIMARY KEY (ID);\n"
        "CREATE GENERATOR P_ID_GEN;\n"
        "SET TERM ^ ;\n"
        "/* the key comes from the generator; a ';' here is fine */\n"
        "CREATE TRIGGER BI_P_ID FOR P ACTIVE BEFORE INSERT POSITION 0 AS\n"
        "BEGIN\n"
        "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(P_ID_GEN, 1);\n"
        "  NEW.NOTE = 'set; by trigger';\n"
        "END^\n"
        "SET TERM ; ^\n"
        "INSERT INTO P (NAME) VALUES ('O''Brien; Ltd'); -- two rows\n"
        "INSERT INTO P (NAME) VALUES ('Ägypten');\n");
    int lastDone = -1;
    // Only the callback's first argument is recorded; after the run it must have risen above zero.
    FbScript::run(db, script, [&](int done, int) { lastDone = done; });
    QVERIFY(lastDone > 0);
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT ID, NAME, NOTE FROM P ORDER BY ID"));
    st.open();
    QVERIFY(st.fetch());
    // The trigger drew ID 1 from the generator and filled NOTE, and the ';' inside the literals
    // split neither insert.
    QCOMPARE(st.rowValues(), (QVariantList{1, QStringLiteral("O'Brien; Ltd"), QStringLiteral("set; by trigger")}));
    QVERIFY(st.fetch());
    QCOMPARE(st.value(1).toString(), QStringLiteral("Ägypten"));
    QVERIFY(!st.fetch());
    st.close();
    tr.commit();

    // A failing statement names its line and leaves the work before it undone.
    try {
        FbScript::run(db, QStringLiteral("INSERT INTO P (NAME) VALUES ('x');\n\nINSERT INTO NOPE VALUES (1);"));
        QFAIL("the script ran");
    } catch (const FbError &e) {
        QVERIFY2(e.message().contains(QLatin1String("line 3")), qPrintable(e.message()));
    }
    FbTransaction check(db, FbTransaction::Mode::ReadOnly);
    // The row inserted by the failed script is gone, so the count is still the 2 earlier rows.
    QCOMPARE(check.scalar(QStringLiteral("SELECT COUNT(*) FROM P")).toInt(), 2);
}

void TestFirebird::backupAndRestore()
{
    const QString source = m_folder.dataPath(QStringLiteral("backup-source.fdb"));
    const QString backupFile = m_folder.dataPath(QStringLiteral("backup.fbk"));
    const QString target = m_folder.dataPath(QStringLiteral("restored.fdb"));
    // 300000 bytes whose values follow i * 7 cut to char.
    QByteArray picture(300000, Qt::Uninitialized);
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    {
        FbAttachment db;
        db.create(source);
        makeTable(db);
        FbTransaction tr(db);
        for (int i = 1; i <= 50; ++i)
            tr.execute(QStringLiteral("INSERT INTO T (ID, V, F, BL) VALUES (?, ?, ?, ?)"),
                       {i, QStringLiteral("Name %1 é").arg(i), 0.25 * i, i == 7 ? QVariant(picture) : QVariant()});
        tr.commit();

        // The backup runs while the file is open in this process.
        QStringList lines;
        FbServices::Job job;
        job.onLine = [&](const QString &line) { lines.append(line); };
        FbServices::backup(source, backupFile, job);
        // The service reports progress line by line through onLine.
        QVERIFY(lines.size() > 5);
        // A backup larger than the picture shows that the blob went in.
        QVERIFY(QFileInfo(backupFile).size() > picture.size());
    }
    QStringList restoreLines;
    FbServices::Job job;
    job.onLine = [&](const QString &line) { restoreLines.append(line); };
    // Restores into a new file with 16384-byte pages, checked after attaching.
    FbServices::restore(backupFile, target, FbServices::RestoreMode::CreateNew, 16384, job);
    QVERIFY(!restoreLines.isEmpty());

    FbAttachment restored;
    restored.attach(target);
    QCOMPARE(restored.pageSize(), 16384);
    FbTransaction tr(restored, FbTransaction::Mode::ReadOnly);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 50);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT V FROM T WHERE ID = 50")).toString(), QStringLiteral("Name 50 é"));
    QCOMPARE(tr.scalar(QStringLiteral("SELECT F FROM T WHERE ID = 3")).toDouble(), 0.75);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT BL FROM T WHERE ID = 7")).toByteArray(), picture);

    // Restoring over an existing file needs the replace mode.
    QVERIFY_THROWS_EXCEPTION(FbError, FbServices::restore(backupFile, target, FbServices::RestoreMode::CreateNew));
}

void TestFirebird::restoreOfCorruptBackupFails()
{
    const QString corrupt = m_folder.dataPath(QStringLiteral("corrupt.fbk"));
    QFile file(corrupt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of x, which no restore can read.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const QString target = m_folder.dataPath(QStringLiteral("from-corrupt.fdb"));
    try {
        FbServices::restore(corrupt, target, FbServices::RestoreMode::CreateNew);
        QFAIL("a corrupt backup was restored");
    } catch (const FbError &e) {
        // Only a non-empty message is required.
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(!FbAttachment().isAttached());
}

void TestFirebird::stopBackup()
{
    // Enough data that the backup is still running when it is told to stop.
    {
        FbTransaction tr(m_db);
        FbStatement insert(tr, QStringLiteral("INSERT INTO T (ID, BL) VALUES (?, ?)"));
        // 300 rows of 200000 bytes each, 60,000,000 bytes of pictures in all.
        const QByteArray picture(200000, 'p');
        for (int id = 10000; id < 10300; ++id) {
            insert.bindAll({id, picture});
            insert.execute();
        }
        tr.commit();
    }
    const QString target = m_folder.dataPath(QStringLiteral("stopped.fbk"));
    // job.stop points at this flag, which the line callback sets on the third line.
    std::atomic<bool> stop{false};
    int lines = 0;
    FbServices::Job job;
    job.stop = &stop;
    job.onLine = [&](const QString &) {
        if (++lines == 3)
            stop = true;
    };
    // The engine's backup is not interrupted: a stop ends the lines and
    // returns once the engine has let go of its output, which the caller
    // removes.
    QVERIFY_THROWS_EXCEPTION(FbStopped, FbServices::backup(m_folder.dataPath(QStringLiteral("types.fdb")), target, job));
    // Exactly three lines: none reach the callback after the stop.
    QCOMPARE(lines, 3);
    // The stopped output may or may not exist; either way it must be removable.
    QVERIFY(QFile::remove(target) || !QFileInfo::exists(target));

    // The file and the engine are fine afterwards, and a backup runs again.
    FbTransaction tr(m_db, FbTransaction::Mode::ReadOnly);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID >= 10000")).toInt(), 300);
    // A backup without a job runs to the end and must exceed the 60,000,000 bytes of pictures.
    FbServices::backup(m_folder.dataPath(QStringLiteral("types.fdb")), target);
    QVERIFY(QFileInfo(target).size() > 300 * 200000);

    // A stopped restore returns only once the engine has let go of the file,
    // so the caller can remove it.
    const QString restored = m_folder.dataPath(QStringLiteral("stopped-restore.fdb"));
    // The same job is reused: its callback counts into lines and its stop points at stop, so both
    // are reset first.
    lines = 0;
    stop = false;
    QVERIFY_THROWS_EXCEPTION(FbStopped, FbServices::restore(target, restored, FbServices::RestoreMode::CreateNew, 16384, job));
    QCOMPARE(lines, 3);
    QVERIFY(QFile::remove(restored) || !QFileInfo::exists(restored));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int result = 0;
    {
        // Kept in its own scope so the test object and its attachment are destroyed before
        // FbEnvironment::shutdown runs.
        TestFirebird test;
        result = QTest::qExec(&test, argc, argv);
    }
    // The services tests stop a backup and a restore half-way; the engine is
    // told to finish within a bounded time rather than at exit.
    FbEnvironment::shutdown();
    return result;
}
#include "tst_firebird.moc"
