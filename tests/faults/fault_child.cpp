// A child process for the fault tests: it does one write to a collection
// file and can be killed at any moment of it by the test.
//
//   fault_child apply FILE N   N new records through one cached apply
//
// It says "writing" on the standard output just before the write starts.
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbEnvironment.h"
#include "platform/KalvorError.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 || args[0] != QLatin1String("apply")) {
        std::fprintf(stderr, "usage: fault_child apply FILE N\n");
        return 2;
    }
    try {
        FbAttachment db;
        db.attach(args[1]);
        CachedDataSet list(&db, QStringLiteral("tabCollection"));
        list.setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
        list.open(QStringLiteral("SELECT ID, NAME, COU_NAME, DENOMINATION, WORLD_PAPER_MONEY_NUMBER, NOTE FROM BAN_COLLECTION WHERE 1 = 0"));
        const int count = args[2].toInt();
        const int first = list.appendRows(count);
        for (int i = 0; i < count; ++i) {
            list.setValue(first + i, QStringLiteral("COU_NAME"), QStringLiteral("Faultland"));
            list.setValue(first + i, QStringLiteral("NAME"), QStringLiteral("Fault note %1").arg(i));
            list.setValue(first + i, QStringLiteral("DENOMINATION"), QStringLiteral("%1 Units").arg(i));
            list.setValue(first + i, QStringLiteral("WORLD_PAPER_MONEY_NUMBER"), QStringLiteral("F-%1").arg(i));
            list.setValue(first + i, QStringLiteral("NOTE"), QString(200, QLatin1Char('x')));
        }
        std::printf("writing\n");
        std::fflush(stdout);
        QStringList errors;
        if (!list.applyUpdates(&errors)) {
            std::fprintf(stderr, "%s\n", qPrintable(errors.join(QLatin1Char('\n'))));
            return 1;
        }
        std::printf("written\n");
        return 0;
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    FbEnvironment::prepare();
    const int result = run(argc, argv);
    FbEnvironment::shutdown();
    return result;
}
