// Times the life of a collection file: creating one (with and without the
// sample banknotes), opening one of 100,000 records, and upgrading a
// version-100 file of 100,000 records with old quantity and purchase values.
// Usage: bench_collection_files [records] (default 100000). Needs the shipped
// files (KALVOR_RESOURCE_DIR or Resource/ beside the program).
#include "LegacyCollection.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbEnvironment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Counts real advances of progress, so the upgrade report shows whether progress moved, not how
// often it was called.
class CountingUi : public SilentDatabaseUi
{
public:
    void progress(const QString &, int maximum, int position) override
    {
        // Reports without a maximum and positions not above the last one are ignored. With maximum
        // 10, the positions 0, 5, 5, 3, 8 give two moves. lastPosition is never reset, so a later
        // stage counts only once it passes 8. The count also includes the CreateDatabase calls
        // made with the same ui.
        if (maximum > 0 && position > lastPosition) {
            ++moves;
            lastPosition = position;
        }
    }
    int moves = 0;
    int lastPosition = 0;
};

double seconds(QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// All records go through one prepared statement in one transaction with a single commit. legacy
// adds the old quantity, sale and purchase columns.
void fill(FbAttachment &db, int records, bool legacy)
{
    FbTransaction tr(db);
    FbStatement insert(tr, legacy ? QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, SERIES, ISSUED_YEAR, DENOMINATION, CURRENCY, "
                                                   "CONDITION, QUANTITY, SELL_VALUE1, SELL_VALUE2, PURCHASE_DATE, PURCHASE_VALUE, "
                                                   "PURCHASE_QUANTITY, PURCHASE_FROM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                  : QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, SERIES, ISSUED_YEAR, DENOMINATION, CURRENCY) "
                                                   "VALUES (?, ?, ?, ?, ?)"));
    // The empty entry makes every fourth record's condition NULL.
    const QStringList conditions{QStringLiteral("Mint"), QStringLiteral("Good"), QStringLiteral("Poor"), QString()};
    for (int i = 0; i < records; ++i) {
        // For i = 123 this gives "Note 123", "Series 3", year 1903 and denomination "124".
        QVariantList values{QStringLiteral("Note %1").arg(i), QStringLiteral("Series %1").arg(i % 40), 1900 + i % 120,
                            QString::number(1 + i % 500), QStringLiteral("Dinar")};
        if (legacy) {
            // Order matches the 13 placeholders. For i = 10 this gives "Poor", quantity 2, sell
            // values 5.5 and 9.75 (i % 5 == 0), 11 Jan 2000, purchase value 1.25, purchase
            // quantity 2 and "Dealer 10".
            values << (conditions[i % 4].isEmpty() ? QVariant() : QVariant(conditions[i % 4])) << 1 + i % 3 << 2.5 + i % 7
                   << (i % 5 == 0 ? QVariant(9.75) : QVariant()) << QDate(2000, 1, 1).addDays(i % 5000) << 1.25 * (i % 9)
                   << i % 4 << QStringLiteral("Dealer %1").arg(i % 60);
        }
        insert.bindAll(values);
        insert.execute();
    }
    tr.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives toInt() 0, and then fill inserts no records.
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    // Lock and temporary folders go inside the temporary folder, as does the user folder below.
    FbEnvironment::prepareIn(dir.filePath(QStringLiteral("lock")), dir.filePath(QStringLiteral("tmp")));
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(dir.filePath(QStringLiteral("user"))));
    Settings().load();
    CountingUi ui;
    TDMKalvor dm(&ui);
    QElapsedTimer t;

    t.start();
    if (!CreateDatabase(dm, dir.filePath(QStringLiteral("empty.fdb")), false, ui)) {
        std::fprintf(stderr, "create failed: %s\n", qPrintable(ui.lastMessage));
        return 1;
    }
    std::printf("create:                    %.3f s (goal: under 1 s)\n", seconds(t));
    t.start();
    // Unlike the first create, the results of this create and the one for big.fdb go unchecked.
    CreateDatabase(dm, dir.filePath(QStringLiteral("sample.fdb")), true, ui);
    std::printf("create with sample data:   %.3f s (goal: under 1 s)\n", seconds(t));

    const QString big = dir.filePath(QStringLiteral("big.fdb"));
    CreateDatabase(dm, big, false, ui);
    {
        FbAttachment db;
        db.attach(big);
        fill(db, records, false);
    }
    t.start();
    dm.SetConnection(big);
    std::printf("open, %d records:      %.3f s (goal: under 0.5 s)\n", records, seconds(t));
    dm.Disconnect();

    const QString old = dir.filePath(QStringLiteral("old.fdb"));
    {
        FbAttachment db;
        // Builds an old-layout file that the timed SetConnection below must upgrade.
        CreateVersion100Collection(db, old);
        fill(db, records, true);
    }
    t.start();
    dm.SetConnection(old);
    std::printf("upgrade, %d records:   %.3f s (goal: under 30 s), version %d, progress moved %d times\n", records, seconds(t),
                dm.DatabaseVersion(), ui.moves);
    return 0;
}
