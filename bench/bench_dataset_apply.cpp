// Inserts the same rows into a 15-column table twice, through the cached
// dataset's apply and through a bare prepared-statement loop, and prints both
// times and their ratio. Usage: bench_dataset_apply [rows] (default 100000).
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbEnvironment.h"
#include "platform/firebird/FbScript.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const char *Schema =
    "CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(200) CHARACTER SET UTF8 COLLATE UNICODE_CI,"
    " SERIES VARCHAR(200) CHARACTER SET UTF8 COLLATE UNICODE_CI, COU_ID INTEGER, ISSUED_YEAR INTEGER,"
    " DENOMINATION VARCHAR(50) CHARACTER SET UTF8 COLLATE UNICODE_CI, DENOMINATION_SORT FLOAT,"
    " CURRENCY VARCHAR(150) CHARACTER SET UTF8 COLLATE UNICODE_CI, MINTAGE BIGINT, FIRST_ISSUED_DATE DATE,"
    " RECORD_ADDED TIMESTAMP, UNIQUE_NUMBER INTEGER, COLNECT_IMAGE_FRONT_EXISTS SMALLINT,"
    " DESCRIPTION VARCHAR(4000) CHARACTER SET UTF8 COLLATE UNICODE_CI, PRICE FLOAT);\n"
    "CREATE GENERATOR ITEM_ID_GEN;\n";

const QStringList Columns{"NAME", "SERIES", "COU_ID", "ISSUED_YEAR", "DENOMINATION", "DENOMINATION_SORT", "CURRENCY",
                          "MINTAGE", "FIRST_ISSUED_DATE", "RECORD_ADDED", "UNIQUE_NUMBER", "COLNECT_IMAGE_FRONT_EXISTS",
                          "DESCRIPTION", "PRICE"};

QVariantList rowValues(int i)
{
    return {QStringLiteral("Banknote %1 Éire").arg(i), QStringLiteral("Series %1").arg(i % 37), i % 250, 1900 + i % 120,
            QString::number(i % 1000), double(i % 1000), QStringLiteral("Dinar"), qlonglong(i) * 1000,
            QDate(1950, 1, 1).addDays(i % 20000), QDateTime(QDate(2014, 1, 1), QTime(0, 0)), i, i % 2,
            QStringLiteral("A description of item %1 with some words in it.").arg(i), 12345.67 + i % 100};
}

// With `bulk` the rows are added in one call that draws all their keys at
// once (how an import adds many rows); otherwise one row, one key at a time.
double viaDataSet(FbAttachment &db, int rows, bool bulk)
{
    CachedDataSet ds(&db, QStringLiteral("tabItems"));
    ds.setUpdateTable(QStringLiteral("ITEM"), QStringLiteral("ITEM_ID_GEN"));
    QElapsedTimer timer;
    timer.start();
    ds.open(QStringLiteral("SELECT * FROM ITEM WHERE ID = -1"));
    QVector<int> fields;
    for (const QString &c : Columns)
        fields.append(ds.fieldIndex(c));
    const int first = bulk ? ds.appendRows(rows) : 0;
    for (int i = 0; i < rows; ++i) {
        const int row = bulk ? first + i : ds.appendRow();
        const QVariantList values = rowValues(i);
        for (int f = 0; f < fields.size(); ++f)
            ds.setValue(row, fields[f], values[f]);
    }
    const double filled = timer.nsecsElapsed() / 1e9;
    QStringList errors;
    if (!ds.applyUpdates(&errors)) {
        std::fprintf(stderr, "apply failed: %s\n", qPrintable(errors.join(QLatin1Char('\n'))));
        std::exit(1);
    }
    const double total = timer.nsecsElapsed() / 1e9;
    std::printf("  dataset%s: rows added with their keys in %.3f s, apply in %.3f s\n", bulk ? " (keys drawn at once)" : "", filled, total - filled);
    return total;
}

double viaStatement(FbAttachment &db, int rows, int firstId)
{
    QElapsedTimer timer;
    timer.start();
    FbTransaction tr(db);
    FbStatement insert(tr, QStringLiteral("INSERT INTO ITEM (ID,%1) VALUES (?%2)")
                               .arg(Columns.join(QLatin1Char(',')), QString(QStringLiteral(",?")).repeated(Columns.size())));
    for (int i = 0; i < rows; ++i) {
        QVariantList values = rowValues(i);
        values.prepend(firstId + i);
        insert.bindAll(values);
        insert.execute();
    }
    tr.commit();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    FbEnvironment::prepareIn(dir.filePath(QStringLiteral("lock")), dir.filePath(QStringLiteral("tmp")));

    // Separate files so that neither run finds the other's pages warm.
    FbAttachment a;
    a.create(dir.filePath(QStringLiteral("dataset.fdb")));
    FbScript::run(a, QString::fromLatin1(Schema));
    FbAttachment b;
    b.create(dir.filePath(QStringLiteral("statement.fdb")));
    FbScript::run(b, QString::fromLatin1(Schema));

    QElapsedTimer generatorTimer;
    generatorTimer.start();
    for (int i = 0; i < 20000; ++i)
        b.nextGeneratorValue(QStringLiteral("ITEM_ID_GEN"));
    std::printf("  one generator draw: %.1f us\n", generatorTimer.nsecsElapsed() / 1e3 / 20000);

    const double bare = viaStatement(b, rows, 1);
    const double cached = viaDataSet(a, rows, false);
    FbAttachment c;
    c.create(dir.filePath(QStringLiteral("bulk.fdb")));
    FbScript::run(c, QString::fromLatin1(Schema));
    const double bulk = viaDataSet(c, rows, true);
    std::printf("rows: %d\nbare prepared statement:              %.3f s\n"
                "cached dataset, a key per added row:  %.3f s  ratio %.2f\n"
                "cached dataset, keys drawn at once:   %.3f s  ratio %.2f (goal: at most 1.30)\n",
                rows, bare, cached, cached / bare, bulk, bulk / bare);
    return 0;
}
