// Faults a collection file must survive: a process killed in the middle of
// a write, a disk that fills up, damaged files. Every case runs the real
// program parts as separate processes on real files and then looks at the
// file itself: it opens, the engine's validation finds nothing, and it holds
// wholly the state before or wholly the state after.
#include "LegacyCollection.h"
#include "TestFolder.h"
#include "TestSql.h"

#include "platform/firebird/FbAttachment.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

struct Outcome
{
    int exitCode = -1;
    bool crashed = false;
    QString output; // standard output and error together
};

// Runs a program to its end.
Outcome runToEnd(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    Outcome o;
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        o.output = QStringLiteral("(did not end in 3 minutes)");
        return o;
    }
    o.exitCode = p.exitCode();
    o.crashed = p.exitStatus() == QProcess::CrashExit;
    o.output = QString::fromUtf8(p.readAll());
    return o;
}

// Starts a program, waits for `cue` in its output (for the moment its write
// begins), then kills it with SIGKILL after `delayMs`. Returns how long the
// program ran after the cue, or -1 when it ended on its own first.
qint64 killDuring(const QString &program, const QStringList &arguments, const QByteArray &cue, qint64 delayMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted())
        return -1;
    QByteArray output;
    QElapsedTimer sinceCue;
    while (!cue.isEmpty() && !output.contains(cue)) {
        if (!p.waitForReadyRead(60000))
            return -1;
        output += p.readAll();
    }
    sinceCue.start();
    if (delayMs > 0 && p.waitForFinished(int(delayMs)))
        return -1;
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    return sinceCue.elapsed();
}

// How long a program runs after its cue, when left alone.
qint64 durationAfterCue(const QString &program, const QStringList &arguments, const QByteArray &cue)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    QByteArray output;
    while (!cue.isEmpty() && !output.contains(cue) && p.waitForReadyRead(60000))
        output += p.readAll();
    QElapsedTimer t;
    t.start();
    p.waitForFinished(180000);
    return t.elapsed();
}

QString admin()
{
    return QStringLiteral(KALVOR_ADMIN);
}

// The engine's own validation of every page and record; empty when clean.
// Warnings are allowed: they count pages a killed process had taken but not
// yet used, which the file keeps as free space.
QString validationErrors(const QString &file)
{
    const Outcome o = runToEnd(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), file});
    if (o.exitCode != 0 || o.crashed)
        return QStringLiteral("gfix failed: ") + o.output;
    for (const QString &line : o.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString l = line.trimmed();
        if (l != QLatin1String("Summary of validation errors") && !l.contains(QLatin1String("warnings")) && !l.startsWith(QLatin1String("QStandardPaths")))
            return o.output;
    }
    return QString();
}

QList<QVariantList> rows(const QString &file, const QString &sql)
{
    FbAttachment db;
    db.attach(file);
    return RowsSql(db, sql);
}

QVariant scalar(const QString &file, const QString &sql)
{
    const QList<QVariantList> r = rows(file, sql);
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

QByteArray hashOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Files beside `file` that the given operation may have left under a
// temporary name.
QStringList leftovers(const QString &folder, const QStringList &known)
{
    QStringList found = QDir(folder).entryList(QDir::Files);
    for (const QString &k : known)
        found.removeAll(k);
    return found;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedApplyLeavesBeforeOrAfter_data() { killMoments(); }
    void killedApplyLeavesBeforeOrAfter();
    void killedUpgradeIsCompletedLater_data() { killMoments(); }
    void killedUpgradeIsCompletedLater();
    void killedBackupKeepsTheOldBackup_data() { killMoments(); }
    void killedBackupKeepsTheOldBackup();
    void killedRestoreLeavesOldOrNew_data() { killMoments(); }
    void killedRestoreLeavesOldOrNew();
    void fullDiskFailsCleanly_data();
    void fullDiskFailsCleanly();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();

private:
    // The moments of a kill, as parts of the time the write takes alone.
    static void killMoments();
    QString freshCopy(const QString &name);

    TestFolder m_folder;
    QString m_collection; // a collection of sample records
    QString m_v100;       // a version-100 file with old-style values
    QString m_upgraded;   // the same, upgraded without interruption
    QString m_backup;     // a backup of m_collection
};

void TestFaults::killMoments()
{
    QTest::addColumn<double>("moment");
    for (double m : {0.0, 0.2, 0.5, 0.8, 0.97})
        QTest::addRow("at %d%%", int(m * 100)) << m;
}

QString TestFaults::freshCopy(const QString &name)
{
    const QString path = m_folder.dataPath(name);
    QDir(QFileInfo(path).path()).mkpath(QStringLiteral("."));
    return path;
}

void TestFaults::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_collection = m_folder.dataPath(QStringLiteral("collection.fdb"));
    const Outcome created = runToEnd(admin(), {QStringLiteral("create"), m_collection, QStringLiteral("--sample-data")});
    QVERIFY2(created.exitCode == 0, qPrintable(created.output));
    m_backup = m_folder.dataPath(QStringLiteral("collection.fbk"));
    const Outcome backedUp = runToEnd(admin(), {QStringLiteral("backup"), m_collection, m_backup});
    QVERIFY2(backedUp.exitCode == 0, qPrintable(backedUp.output));

    // Enough old-style rows for the upgrade to take a moment.
    m_v100 = m_folder.dataPath(QStringLiteral("v100.fdb"));
    {
        FbAttachment db;
        CreateVersion100Collection(db, m_v100);
        FbTransaction tr(db);
        const QString insert = QStringLiteral(
            "INSERT INTO BAN_COLLECTION (ID, NAME, CONDITION, CERTIFIED_BY, QUANTITY, PURCHASE_DATE, PURCHASE_VALUE, "
            "PURCHASE_QUANTITY, PURCHASE_FROM, SELL_VALUE1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 1; i <= 3000; ++i)
            tr.execute(insert, {i, QStringLiteral("Old note %1").arg(i), i % 3 ? QStringLiteral("Mint") : QStringLiteral("Fine"),
                                QStringLiteral("PMG"), i % 5, QDate(2000, 1, 1).addDays(i), 1.5 * i, 1 + i % 4,
                                QStringLiteral("Dealer %1").arg(i % 20), 2.0 * i});
        tr.commit();
    }
    m_upgraded = m_folder.dataPath(QStringLiteral("v100-upgraded.fdb"));
    QVERIFY(copyFile(m_v100, m_upgraded));
    const Outcome upgraded = runToEnd(admin(), {QStringLiteral("upgrade"), m_upgraded});
    QVERIFY2(upgraded.exitCode == 0 && upgraded.output.contains(QLatin1String("version: 102")), qPrintable(upgraded.output));
    for (const QString &file : {m_collection, m_v100, m_upgraded})
        QCOMPARE(validationErrors(file), QString());
}

void TestFaults::killedApplyLeavesBeforeOrAfter()
{
    QFETCH(double, moment);
    const QString file = m_folder.dataPath(QStringLiteral("apply.fdb"));
    const QString child = QStringLiteral(FAULT_CHILD);
    const QStringList args{QStringLiteral("apply"), file, QStringLiteral("10000")};
    QVERIFY(copyFile(m_collection, file));
    const qint64 alone = durationAfterCue(child, args, "writing");
    QVERIFY(copyFile(m_collection, file));
    const qint64 before = scalar(file, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toLongLong();

    killDuring(child, args, "writing", qint64(alone * moment));

    QCOMPARE(validationErrors(file), QString());
    const QList<QVariantList> counts = rows(file, QStringLiteral(
        "SELECT COUNT(*), COUNT(CASE WHEN COU_NAME = 'Faultland' THEN 1 END) FROM BAN_COLLECTION"));
    const qint64 total = counts[0][0].toLongLong();
    const qint64 added = counts[0][1].toLongLong();
    QVERIFY2((total == before && added == 0) || (total == before + 10000 && added == 10000),
             qPrintable(QStringLiteral("%1 records, %2 of them new").arg(total).arg(added)));
}

void TestFaults::killedUpgradeIsCompletedLater()
{
    // An upgrade done in place and killed half-way left tables without their
    // key triggers, which no later upgrade completed, and pages the engine
    // reported damaged. It now works on a copy that replaces the file whole.
    QFETCH(double, moment);
    const QString file = m_folder.dataPath(QStringLiteral("upgrade.fdb"));
    const QStringList args{QStringLiteral("upgrade"), file};
    QVERIFY(copyFile(m_v100, file));
    const qint64 alone = durationAfterCue(admin(), args, QByteArray());
    QVERIFY(copyFile(m_v100, file));

    killDuring(admin(), args, QByteArray(), qint64(alone * moment));

    QCOMPARE(validationErrors(file), QString());
    const int version = scalar(file, QStringLiteral("SELECT MAX(DATABASE_VERSION) FROM COM_DATABASE")).toInt();
    QVERIFY2(version == 100 || version == 102, qPrintable(QString::number(version)));
    // The next open completes what was begun; the result is the same as that
    // of an upgrade never interrupted.
    const Outcome again = runToEnd(admin(), args);
    QVERIFY2(again.exitCode == 0 && again.output.contains(QLatin1String("version: 102")), qPrintable(again.output));
    for (const QString &sql : {QStringLiteral("SELECT COL_ID, CONDITION, CERTIFIED_BY, QUANTITY_HAVE, VALUE_SELL FROM BAN_COLLECTION_QUANTITES "
                                              "ORDER BY COL_ID, VALUE_SELL"),
                               QStringLiteral("SELECT P.COL_ID, P.PURCHASE_DATE, P.PURCHASE_VALUE, P.PURCHASE_QUANTITY, PE.NAME "
                                              "FROM BAN_COLLECTION_PURCHASES P LEFT JOIN BAN_PEOPLE PE ON PE.ID = P.PEO_ID ORDER BY P.COL_ID"),
                               QStringLiteral("SELECT NAME, SYS_INDEX FROM BAN_STATUS ORDER BY ID")}) {
        QCOMPARE(rows(file, sql), rows(m_upgraded, sql));
    }
    // The copy a kill left behind is gone.
    QCOMPARE(QDir(QFileInfo(file).path()).entryList({QStringLiteral(".upgrade.fdb.*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestFaults::killedBackupKeepsTheOldBackup()
{
    QFETCH(double, moment);
    QTemporaryDir dir(m_folder.path() + QStringLiteral("/backup-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("collection.fdb"));
    const QString target = dir.filePath(QStringLiteral("collection.fbk"));
    const QStringList args{QStringLiteral("backup"), file, target};
    QVERIFY(copyFile(m_collection, file));
    QVERIFY(copyFile(m_backup, target));
    const QByteArray oldBackup = hashOf(target);
    const qint64 alone = durationAfterCue(admin(), args, QByteArray());
    QVERIFY(copyFile(m_backup, target));
    const QByteArray collection = hashOf(file);

    killDuring(admin(), args, QByteArray(), qint64(alone * moment));

    QCOMPARE(validationErrors(file), QString());
    QCOMPARE(scalar(file, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")),
             scalar(m_collection, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")));
    // The backup is the old one, or a new one that restores.
    if (hashOf(target) != oldBackup) {
        const QString check = dir.filePath(QStringLiteral("check.fdb"));
        const Outcome restored = runToEnd(admin(), {QStringLiteral("restore"), target, check});
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.output));
        QCOMPARE(validationErrors(check), QString());
    }
    Q_UNUSED(collection)
}

void TestFaults::killedRestoreLeavesOldOrNew()
{
    QFETCH(double, moment);
    QTemporaryDir dir(m_folder.path() + QStringLiteral("/restore-XXXXXX"));
    const QString target = dir.filePath(QStringLiteral("target.fdb"));
    const QStringList args{QStringLiteral("restore"), m_backup, target};
    // The target holds other records than the backup: the v100 file upgraded.
    QVERIFY(copyFile(m_upgraded, target));
    const qint64 alone = durationAfterCue(admin(), args, QByteArray());
    QVERIFY(copyFile(m_upgraded, target));
    const QVariant oldCount = scalar(m_upgraded, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION"));
    const QVariant newCount = scalar(m_collection, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION"));

    killDuring(admin(), args, QByteArray(), qint64(alone * moment));

    QVERIFY(QFileInfo::exists(target));
    QCOMPARE(validationErrors(target), QString());
    const QVariant count = scalar(target, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION"));
    QVERIFY2(count == oldCount || count == newCount, qPrintable(count.toString()));
}

void TestFaults::fullDiskFailsCleanly_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("backup") << QStringLiteral("backup");
    QTest::newRow("restore") << QStringLiteral("restore");
    QTest::newRow("upgrade") << QStringLiteral("upgrade");
}

void TestFaults::fullDiskFailsCleanly()
{
    // A small filesystem of its own for the folder written to, mounted in a
    // private namespace of the child: the disk fills up as a real one does,
    // while the engine's own files elsewhere are not limited.
    if (runToEnd(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}).exitCode != 0)
        QSKIP("This machine lets no process mount a filesystem of its own (unshare -rm).");
    QFETCH(QString, operation);
    QTemporaryDir dir(m_folder.path() + QStringLiteral("/full-XXXXXX"));
    const bool backup = operation == QLatin1String("backup");
    const bool upgrade = operation == QLatin1String("upgrade");
    // The full folder holds what may be replaced there, and room for a part
    // of what the operation writes.
    const QString kept = backup ? m_backup : upgrade ? m_v100 : m_collection;
    const QString keptName = backup ? QStringLiteral("collection.fbk") : QStringLiteral("collection.fdb");
    const qint64 written = backup ? QFileInfo(m_backup).size() : QFileInfo(kept).size();
    const qint64 room = QFileInfo(kept).size() + written / 3;
    const QString command = backup    ? QStringLiteral("\"$3\" backup \"$4\" \"$1/$5\"")
                            : upgrade ? QStringLiteral("\"$3\" upgrade \"$1/$5\"")
                                      : QStringLiteral("\"$3\" restore \"$4\" \"$1/$5\"");
    // The file as the operation left it, copied out of the private mount.
    const QString after = m_folder.dataPath(QStringLiteral("full-%1-after").arg(operation));
    QFile::remove(after);
    const QString script = QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\" && cp \"$2\" \"$1/$5\" || exit 99\n"
                                          "%2\necho \"exit $?\"\nls -A \"$1\"\ncp \"$1/$5\" \"$6\"\nsha256sum \"$1/$5\"\n")
                               .arg(room / 1024 + 64)
                               .arg(command);
    const Outcome o = runToEnd(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                           QStringLiteral("sh"), dir.path(), kept, admin(),
                                                           backup ? m_collection : m_backup, keptName, after});
    QVERIFY2(o.exitCode == 0, qPrintable(o.output));
    const QStringList lines = o.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype end = lines.indexOf(QRegularExpression(QStringLiteral("^exit \\d+$")));
    QVERIFY2(end > 0, qPrintable(o.output));
    QVERIFY2(lines[end] == QLatin1String("exit 1"), qPrintable(o.output));   // failed, and not by a crash
    QVERIFY2(lines.mid(0, end).join(QLatin1Char('\n')).contains(QLatin1String("kalvor-admin:")), qPrintable(o.output));
    QCOMPARE(lines.mid(end + 1, lines.size() - end - 2), QStringList{keptName}); // nothing half-written beside it
    if (upgrade) {
        // Opening the file to read its version touches the engine's header
        // page: the upgrade's file is compared by what it holds.
        QCOMPARE(validationErrors(after), QString());
        const QString version = QStringLiteral("SELECT MAX(DATABASE_VERSION) FROM COM_DATABASE");
        QCOMPARE(scalar(after, version).toInt(), 100);
        const QString records = QStringLiteral("SELECT ID, NAME, CONDITION, QUANTITY, PURCHASE_VALUE FROM BAN_COLLECTION ORDER BY ID");
        QCOMPARE(rows(after, records), rows(m_v100, records));
    } else {
        QCOMPARE(lines.last().section(QLatin1Char(' '), 0, 0).toLatin1(), hashOf(kept).toHex());
    }
    QCOMPARE(validationErrors(m_collection), QString());
}

void TestFaults::damagedFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");   // fdb or fbk
    QTest::addColumn<QString>("damage");
    for (const char *kind : {"fdb", "fbk"}) {
        for (const char *damage : {"empty", "truncated", "flipped header", "text"})
            QTest::addRow("%s %s", kind, damage) << QString::fromLatin1(kind) << QString::fromLatin1(damage);
    }
}

void TestFaults::damagedFilesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, damage);
    QTemporaryDir dir(m_folder.path() + QStringLiteral("/damaged-XXXXXX"));
    const QString damaged = dir.filePath(QStringLiteral("damaged.") + kind);
    QVERIFY(copyFile(kind == QLatin1String("fdb") ? m_collection : m_backup, damaged));
    {
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (damage == QLatin1String("empty")) {
            f.resize(0);
        } else if (damage == QLatin1String("truncated")) {
            f.resize(f.size() / 2);
        } else if (damage == QLatin1String("flipped header")) {
            QByteArray head = f.read(64);
            for (int i = 0; i < head.size(); ++i)
                head[i] = char(head[i] ^ 0x5A);
            f.seek(0);
            f.write(head);
        } else {
            f.resize(0);
            f.write("This is a shopping list, not a collection.\nMilk\nBread\n");
        }
    }
    const QString current = dir.filePath(QStringLiteral("current.fdb"));
    QVERIFY(copyFile(m_collection, current));
    const QByteArray currentBefore = hashOf(current);

    const Outcome o = kind == QLatin1String("fdb") ? runToEnd(admin(), {QStringLiteral("info"), damaged})
                                                   : runToEnd(admin(), {QStringLiteral("restore"), damaged, current});
    QVERIFY2(!o.crashed, qPrintable(o.output));
    if (kind == QLatin1String("fdb") && damage == QLatin1String("truncated") && o.exitCode == 0)
        return; // the first half may hold every page this question reads
    QVERIFY2(o.exitCode == 1, qPrintable(o.output));
    QVERIFY2(o.output.contains(QLatin1String("kalvor-admin:")), qPrintable(o.output));
    QCOMPARE(hashOf(current), currentBefore);
    QCOMPARE(leftovers(dir.path(), {QStringLiteral("damaged.") + kind, QStringLiteral("current.fdb")}), QStringList());
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
