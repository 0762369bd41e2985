// Downloads every packet of a 3000-item catalogue search from the stand-in
// service on loopback, once through CatalogClient (request, reading and
// decoding of every item) and once with curl on the command line (the same
// bytes, thrown away), and prints both rates and their ratio.
//
//   bench_catalogue_download [rounds]

#include "CatalogueBench.h"
#include "StandInService.h"

#include "web/CatalogClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// Seconds curl needs for all urls in one run (one connection, as curl
// keeps it open between them); negative when curl failed.
double curlSeconds(const QStringList &urls)
{
    QTemporaryFile config;
    if (!config.open())
        return -1;
    for (const QString &url : urls)
        config.write("url = \"" + url.toUtf8() + "\"\noutput = \"/dev/null\"\n");
    config.flush();
    QProcess curl;
    QElapsedTimer timer;
    timer.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-K"), config.fileName()});
    if (!curl.waitForFinished(-1) || curl.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    StandInService service({}, false);
    if (!service.isRunning()) {
        std::fprintf(stderr, "cannot start kalvor-service: %s\n", qPrintable(service.error()));
        return 1;
    }
    CatalogClient client(service.url());

    const CatalogCountryCount chosen = NearestCountryTo3000(client);
    const CatalogSearch search{chosen.id, {}, {}};
    const CatalogRecordCount count = client.recordCount(search);
    const CatalogInstallation who = benchInstallation();
    QStringList urls;
    for (int packet = 1; packet <= count.packetCount(); ++packet)
        urls.append(client.url(CatalogPath::MainSearch, MainSearchQuery(who, search, packet)));
    std::printf("search: country %s, %d items in %d packets of %d\n", qPrintable(chosen.id), count.total,
                count.packetCount(), count.packetSize);

    // The service draws every picture once; that is not what is measured.
    QElapsedTimer warm;
    warm.start();
    if (curlSeconds(urls) < 0) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }
    std::printf("warm-up (service draws the pictures): %.1f s\n", warm.nsecsElapsed() / 1e9);

    double bestClient = 1e9;
    double bestCurl = 1e9;
    qint64 pictureBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        int items = 0;
        pictureBytes = 0;
        for (int packet = 1; packet <= count.packetCount(); ++packet) {
            for (const CatalogItem &item : client.searchPacket(who, search, packet)) {
                ++items;
                pictureBytes += item.frontSmall.size() + item.frontLarge.size() + item.backSmall.size() + item.backLarge.size();
            }
        }
        const double clientSeconds = timer.nsecsElapsed() / 1e9;
        if (items != count.total) {
            std::fprintf(stderr, "the client read %d items of %d\n", items, count.total);
            return 1;
        }
        const double curl = curlSeconds(urls);
        std::printf("round %d: client %.3f s, curl %.3f s\n", round + 1, clientSeconds, curl);
        bestClient = std::min(bestClient, clientSeconds);
        if (curl > 0)
            bestCurl = std::min(bestCurl, curl);
    }

    const double clientRate = count.total / bestClient;
    const double curlRate = count.total / bestCurl;
    std::printf("pictures: %.1f MB decoded\n", pictureBytes / 1e6);
    std::printf("client: %.0f items/s   curl: %.0f items/s   ratio: %.2f (goal >= 0.80)\n", clientRate, curlRate,
                clientRate / curlRate);
    return 0;
}
