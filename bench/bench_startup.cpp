// Time from starting the program to its main window shown, with a collection
// of 100,000 records open. Runs the real program (offscreen) three times.
// Usage: bench_startup [records] (default 100000). Needs the shipped files
// (KALVOR_RESOURCE_DIR).
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbEnvironment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user"));
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(user));
    FbEnvironment::prepareIn(dir.filePath(QStringLiteral("lock")), dir.filePath(QStringLiteral("tmp")));
    Settings().load();

    const QString file = dir.filePath(QStringLiteral("big.fdb"));
    {
        SilentDatabaseUi ui;
        TDMKalvor dm(&ui);
        if (!CreateDatabase(dm, file, false, ui)) {
            std::fprintf(stderr, "create failed: %s\n", qPrintable(ui.lastMessage));
            return 1;
        }
        FbAttachment db;
        db.attach(file);
        FbTransaction tr(db);
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, SERIES, ISSUED_YEAR, COU_ID, COU_NAME) VALUES (?, ?, ?, 1, 'Afghanistan')"));
        for (int i = 0; i < records; ++i) {
            insert.bindAll({QStringLiteral("Note %1").arg(i), QStringLiteral("Series %1").arg(i % 40), 1900 + i % 120});
            insert.execute();
        }
        tr.commit();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KALVOR_USER_FOLDER"), user);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.remove(QStringLiteral("FIREBIRD_TMP"));
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../kalvor");
    for (int run = 1; run <= 3; ++run) {
        QProcess kalvor;
        kalvor.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        kalvor.start(program, {file, QStringLiteral("--quit-when-shown")});
        if (!kalvor.waitForFinished(60000) || kalvor.exitCode() != 0) {
            std::fprintf(stderr, "the program did not start and end cleanly\n%s\n", kalvor.readAllStandardError().constData());
            return 1;
        }
        std::printf("run %d: start to window shown with %d records: %.3f s (goal: under 1.5 s)\n", run, records,
                    timer.nsecsElapsed() / 1e9);
    }
    return 0;
}
