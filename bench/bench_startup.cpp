// Time from starting the program to its main window shown, to the first
// window of the Collection page listed, and to the page's reads in the
// background done (the quick filters, then the search index), with a
// collection of 100,000 records open; and the peak memory of the program,
// which the last of these includes. Runs the real program (offscreen).
// Usage: bench_startup [records | FILE.fdb] (default 100000 plain records;
// a file made by kalvor-generate gives the realistic case). Needs the shipped
// files (KALVOR_RESOURCE_DIR).
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbEnvironment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool givenFile = argument.endsWith(QLatin1String(".fdb"));
    const int records = (!argument.isEmpty() && !givenFile) ? argument.toInt() : 100000;
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user"));
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(user));
    FbEnvironment::prepareIn(dir.filePath(QStringLiteral("lock")), dir.filePath(QStringLiteral("tmp")));
    Settings().load();

    const QString file = givenFile ? QFileInfo(argument).absoluteFilePath() : dir.filePath(QStringLiteral("big.fdb"));
    if (!givenFile) {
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
    for (const char *flag : {"--quit-when-shown", "--quit-when-listed", "--quit-when-indexed"}) {
        for (int run = 1; run <= 3; ++run) {
            QProcess kalvor;
            kalvor.setProcessEnvironment(env);
            QElapsedTimer timer;
            timer.start();
            kalvor.start(program, {file, QLatin1String(flag)});
            if (!kalvor.waitForFinished(120000) || kalvor.exitCode() != 0) {
                std::fprintf(stderr, "the program did not start and end cleanly\n%s\n", kalvor.readAllStandardError().constData());
                return 1;
            }
            // The program reports the moment itself; the process's whole
            // life also includes waiting at exit for background reads.
            const QByteArray said = kalvor.readAllStandardOutput().trimmed();
            std::printf("run %d: %s (whole process %.3f s%s)\n", run, said.constData(), timer.nsecsElapsed() / 1e9,
                        std::strcmp(flag, "--quit-when-listed") == 0 ? "; goal: listed under 1.5 s" : "");
        }
    }
    // The largest child waited for: the program's own peak resident memory.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("peak memory of the program: %.1f MiB (goal: under 250 MiB)\n", usage.ru_maxrss / 1024.0);
    return 0;
}
