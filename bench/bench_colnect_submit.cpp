// "Submit to Colnect" on a large collection: the count of every choice, the
// export, the packing against plain zlib, the upload against curl -T to the
// same local FTP server, how soon Cancel is honoured in each step, and the
// peak memory. Usage: bench_colnect_submit [FILE.fdb]; without a file,
// 100,000 records are generated (20,000 with pictures) and given change
// marks, catalogue numbers and catalogue-picture flags.

#include "LargeCollection.h"

#include "output/ColnectSelection.h"
#include "output/ColnectSubmission.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>

namespace {

struct FtpServer
{
    QProcess process;
    int port = 0;
    FtpServer(const QString &root, const QStringList &options = {})
    {
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(KALVOR_FTP_STAND_IN), QStringLiteral("--watch-stdin"), QStringLiteral("--root"), root} +
                          options);
        QByteArray out;
        while (process.waitForStarted() && !out.contains('\n') && process.waitForReadyRead(60000))
            out += process.readAllStandardOutput();
        port = out.trimmed().toInt();
    }
    ~FtpServer()
    {
        process.kill();
        process.waitForFinished();
    }
};

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char *argv[])
{
    PrepareGeneratorProcess();
    QGuiApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);
    const bool generated = argc < 2;
    const QString file = LargeCollectionFile(argc, argv, temp);
    if (generated) {
        FbAttachment db;
        db.attach(file);
        FbTransaction tr(db);
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET RECORD_LAST_COLNECT_DATA_EDIT = CURRENT_TIMESTAMP WHERE MOD(ID, 2) = 0"));
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET UNIQUE_NUMBER = ID WHERE MOD(ID, 3) = 0"));
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET COLNECT_IMAGE_FRONT_EXISTS = 1 WHERE MOD(ID, 6) = 0"));
        tr.commit();
    }
    std::printf("(figures taken while other builds shared the machine)\n");

    // The count of every choice.
    {
        FbAttachment db;
        db.attach(file);
        double worst = 0;
        for (int r : {0, 1})
            for (int k : {0, 1, 2})
                for (int s : {0, 1, 2}) {
                    ColnectChoices c;
                    c.records = ColnectRecords(r);
                    c.kinds = ColnectKinds(k);
                    c.sent = ColnectSent(s);
                    const SqlClause where = ColnectSelection(
                        c, r == 0 ? SqlClause{QStringLiteral(" WHERE COL.COU_NAME STARTING WITH ?"), {QStringLiteral("B")}} : SqlClause(),
                        {});
                    QElapsedTimer t;
                    t.start();
                    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
                    CountColnectRecords(tr, where);
                    worst = qMax(worst, seconds(t));
                }
        std::printf("count, slowest of 18 choices: %.3f s (goal < 0.5 s)\n", worst);
    }

    QTemporaryDir ftpRoot;
    FtpServer ftp(ftpRoot.path());
    if (!ftp.port) {
        std::printf("no FTP stand-in\n");
        return 1;
    }
    auto baseJob = [&](bool images) {
        ColnectJob job;
        job.databasePath = file;
        ColnectChoices c;
        c.records = ColnectRecords::All;
        c.sent = ColnectSent::IncludeAll;
        c.includeImages = images;
        job.where = ColnectSelection(c, {}, {});
        job.includeImages = images;
        job.userFolder = Settings().FUserStuffPath;
        job.target = {QStringLiteral("127.0.0.1"), ftp.port, QStringLiteral("kalvor"), QStringLiteral("vorpal9")};
        job.serviceHost = QStringLiteral("http://127.0.0.1:1");
        return job;
    };

    // A whole run with pictures: each step's time; the files and archive are
    // kept aside for the comparisons.
    for (bool images : {false, true}) {
        ColnectJob job = baseJob(images);
        QElapsedTimer step;
        step.start();
        ColnectStep current = ColnectStep::Exporting;
        double times[6] = {};
        QByteArray plain;
        QString archiveCopy = temp.filePath(QStringLiteral("copy.zip"));
        QString folder;
        ColnectEvents events;
        events.connectionCheck = [] { return true; };
        events.folderMade = [&](const QString &f) { folder = f; };
        events.step = [&](ColnectStep s) {
            times[int(current)] = seconds(step);
            if (s == ColnectStep::Deleting) {
                const QDir dir(folder);
                for (const QString &n : dir.entryList(QDir::Files)) {
                    QFile f(dir.filePath(n));
                    if (n.endsWith(QLatin1String(".zip"))) {
                        QFile::remove(archiveCopy);
                        f.copy(archiveCopy);
                    } else if (f.open(QIODevice::ReadOnly)) {
                        plain += f.readAll();
                    }
                }
            }
            current = s;
            step.restart();
        };
        std::atomic<bool> cancel{false};
        const ColnectResult result = RunColnectSubmission(job, events, cancel);
        std::printf("%s: %lld records, outcome %d\n", images ? "with pictures" : "without pictures",
                    qint64(result.ids.size()), int(result.outcome));
        std::printf("  export %.2f s (%.0f records/s; goal >= 5000 without pictures)\n", times[1],
                    result.ids.size() / qMax(1e-9, times[1]));
        QElapsedTimer z;
        z.start();
        uLongf size = compressBound(uLong(plain.size()));
        QByteArray out(qsizetype(size), '\0');
        compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
                  uLong(plain.size()), 6);
        const double zlibTime = seconds(z);
        std::printf("  packing %.2f s, zlib level 6 on the same %lld bytes %.2f s: %.2fx (goal <= 1.2x)\n", times[2],
                    qint64(plain.size()), zlibTime, times[2] / qMax(1e-9, zlibTime));
        QElapsedTimer c;
        c.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-T"), archiveCopy,
                                            QStringLiteral("ftp://kalvor:vorpal9@127.0.0.1:%1/curl.zip").arg(ftp.port)});
        curl.waitForFinished(-1);
        const double curlTime = seconds(c);
        std::printf("  upload %.2f s, curl -T %.2f s: %.2f of curl's speed (goal >= 0.8)\n", times[3], curlTime,
                    curlTime / qMax(1e-9, times[3]));
    }

    // Cancel in each step: from the press to the step that clears up.
    for (ColnectStep target : {ColnectStep::Exporting, ColnectStep::Compressing, ColnectStep::Uploading}) {
        ColnectJob job = baseJob(true);
        ColnectStep current = ColnectStep::Exporting;
        QElapsedTimer inStep;
        QElapsedTimer pressed;
        double lastBar = 0;
        QElapsedTimer barTimer;
        barTimer.start();
        ColnectEvents events;
        events.connectionCheck = [] { return true; };
        events.step = [&](ColnectStep s) {
            current = s;
            inStep.start();
            barTimer.restart();
        };
        std::atomic<bool> cancel{false};
        events.progress = [&](qint64, qint64) {
            lastBar = qMax(lastBar, seconds(barTimer));
            barTimer.restart();
            if (current == target && !cancel && inStep.elapsed() > 200) {
                cancel = true;
                pressed.start();
            }
        };
        events.step = [&, old = events.step](ColnectStep s) {
            if (s == ColnectStep::Deleting && pressed.isValid())
                std::printf("cancel in step %d honoured after %.3f s (goal < 0.5 s); longest bar pause %.3f s\n", int(target),
                            seconds(pressed), lastBar);
            old(s);
        };
        RunColnectSubmission(job, events, cancel);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %.0f MiB (goal < 300 MiB)\n", usage.ru_maxrss / 1024.0);
    return 0;
}
