// The whole road of a catalogue import on loopback: the country nearest
// 3000 items on the warmed stand-in service is downloaded by the search
// worker, shown in the results window, ticked, sorted, filtered and imported
// by the window's importer into a collection of 100,000 records. Prints each
// step's time, the longest stretch the window went without events during
// the import, the time a Stop needs, and the peak memory.
//
//   bench_catalogue_import [collection.fdb]

#include "CatalogueBench.h"
#include "LargeCollection.h"
#include "StandInService.h"

#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/DefaultValues.h"
#include "platform/firebird/FbTransaction.h"
#include "web/DataModuleKalvorTemp.h"
#include "web/FormKalvorImportDataFromWeb.h"
#include "web/QAPISearchThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

// Downloads the search into temp; returns seconds.
double download(TDMKalvorTemp &temp, const QString &host, const CatalogSearch &search, bool stopEarly, double *stopSeconds)
{
    // Each of main's three downloads begins from cleared results in the same temp, so the count
    // printed after a download covers only that run's packets.
    temp.ClearImportData();
    TQAPISearchThread thread(search, {}, nullptr, {}, 0);
    thread.setInstallation(benchInstallation());
    thread.setClientFactory([host] { return std::make_unique<CatalogClient>(host); });
    // The thread object lives in the main thread while the signal comes from the worker, so the
    // connection is queued. Packets reach temp only when the loop below runs events.
    QObject::connect(&thread, &TQAPISearchThread::packetStored, &temp, &TDMKalvorTemp::AppendPacket);
    QElapsedTimer t;
    t.start();
    thread.start();
    // Events run in slices of at most 20 ms while the worker runs, so packets are stored as they
    // arrive rather than all at the end.
    while (!thread.FFinished.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // FiQAPIDetailsCount above zero means a packet has been stored, so the Stop hits a
        // download that is surely under way.
        if (stopEarly && temp.FiQAPIDetailsCount > 0) {
            QElapsedTimer s;
            s.start();
            thread.FStop.store(true);
            thread.forceStop();
            // The time covers setting the flag, forceStop and the wait for the thread to end.
            // stopSeconds is written only on this path.
            thread.wait();
            *stopSeconds = seconds(s);
            break;
        }
    }
    // This wait is needed once FFinished is set. The processEvents after it delivers packets still
    // queued when the loop ended.
    thread.wait();
    QCoreApplication::processEvents();
    return seconds(t);
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen lets the window be shown without a display; a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);
    const QString file = LargeCollectionFile(argc, argv, temp);

    StandInService service({}, false);
    if (!service.isRunning()) {
        std::fprintf(stderr, "cannot start kalvor-service: %s\n", qPrintable(service.error()));
        return 1;
    }
    CatalogClient client(service.url());
    const CatalogCountryCount chosen = NearestCountryTo3000(client);
    const CatalogSearch search{chosen.id, {}, {}};
    std::printf("search: country %s, %d items\n", qPrintable(chosen.id), chosen.count);

    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    if (!dm.SetConnection(file)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        return 1;
    }
    TDMKalvorTemp results;
    double stop = 0;
    // This run's results are discarded by the next call's ClearImportData; only its effect on the
    // service matters.
    download(results, service.url(), search, false, &stop); // warms the service's pictures
    // Only the Stop time of this run is used; its partial results are cleared by the timed
    // download that follows.
    download(results, service.url(), search, true, &stop);
    std::printf("stop of a running download: %.3f s\n", stop);

    QElapsedTimer total;
    total.start();
    const double downloadSeconds = download(results, service.url(), search, false, &stop);
    std::printf("download: %.2f s (%d items)\n", downloadSeconds, results.FiQAPIDetailsCount);

    TfrmKalvorImportDataFromWeb form(results);
    DefaultValueNotices notices;
    // The lambda captures by reference: the importer writes into dm from the downloaded rows the
    // form passes in.
    form.makeImporter = [&](const QVector<int> &rows, const ImportFieldFlags &flags) {
        return std::make_unique<CatalogImporter>(dm, results.cdsImportBanknoteData, rows, flags, notices);
    };
    form.inform = [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    // Every question is answered yes, so no dialog blocks the run.
    form.confirm = [](const QString &) { return true; };
    QElapsedTimer t;
    t.start();
    form.PrepareShow();
    form.show();
    QCoreApplication::processEvents();
    std::printf("open results: %.3f s\n", seconds(t));
    t.restart();
    // Each step is followed by processEvents, so the repaints it queued count in its time.
    form.CheckAll(true);
    QCoreApplication::processEvents();
    std::printf("Check All: %.3f s\n", seconds(t));
    t.restart();
    form.SortByField(QStringLiteral("DENOMINATION"), false);
    QCoreApplication::processEvents();
    std::printf("sort: %.3f s\n", seconds(t));
    t.restart();
    form.SetFilter(TfrmKalvorImportDataFromWeb::OnlyWithCatalogNo, true);
    // The filter is switched on and off again, so all rows are left for the import.
    form.SetFilter(TfrmKalvorImportDataFromWeb::OnlyWithCatalogNo, false);
    QCoreApplication::processEvents();
    std::printf("filter on and off: %.3f s\n", seconds(t));

    // A Stop during the import.
    form.SaveAndClose();
    QElapsedTimer s;
    s.start();
    // Stopped while writing: the transaction is rolled back.
    while (form.progressBar()->value() < form.FInsertedRecordCount + 200 && form.importRunning())
        QCoreApplication::processEvents();
    // The wait above lets the import get 200 records past FInsertedRecordCount, or end by itself.
    // Only the Stop is timed from here.
    s.restart();
    form.StopImport();
    std::printf("stop of a running import (while writing): %.3f s\n", seconds(s));

    // The import itself, with the longest stretch between two events.
    qint64 longest = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer probe;
    // A zero-interval timer fires once per pass of the event loop. The gap between two timeouts is
    // therefore the longest time the loop was blocked.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.elapsed());
        gap.restart();
    });
    probe.start();
    t.restart();
    // The second SaveAndClose runs the import to its end after the stopped one.
    form.SaveAndClose();
    while (form.importRunning())
        QCoreApplication::processEvents();
    probe.stop();
    const double importSeconds = seconds(t);
    std::printf("import of %d records: %.2f s, longest stretch without events %lld ms\n", form.FInsertedRecordCount,
                importSeconds, longest);
    std::printf("total from download to import: %.2f s\n", seconds(total));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB.
    std::printf("peak memory: %ld MiB\n", usage.ru_maxrss / 1024);
    // The exit status is 0 only when the dialog ended accepted.
    return form.result() == QDialog::Accepted ? 0 : 1;
}
