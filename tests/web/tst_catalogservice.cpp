/*
 * Tests CatalogClient against a local StandInService. Each case builds a client on the service's
 * URL and makes one or more calls. It then checks the parsed results against the service's source
 * files or against sums of the counts. It also drains the recorded request paths with takeRequests
 * to compare the exact query each call sent. initTestCase starts one service shared by the cases.
 * misbehaviour starts a service of its own for each row with fault options. Because requests pile
 * up on the shared service, a case that checks requests first takes away earlier ones.
 */
#include "StandInService.h"

#include "platform/net/HttpClient.h"
#include "web/CatalogClient.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Fixed installation fields passed to searchPacket. packets checks that they reach the query in
// this order as p1 to p4 and p10, with the spaces percent-encoded.
CatalogInstallation installation()
{
    return {QStringLiteral("5b0c6d0e9a7e4d8a8f1e2c3b4a596877"), QStringLiteral("3"), QStringLiteral("6.1.0x64"),
            QStringLiteral("2014 ver. 1.17"), QStringLiteral("en")};
}

// number -> English name, from the source the service reads.
QHash<QString, QString> sourceNames(const QString &file, int column)
{
    // KALVOR_DATA_DIR is a string literal joined to the path at compile time, so the path needs no
    // separator but the "/" added here.
    QFile source(QStringLiteral(KALVOR_DATA_DIR "/") + file);
    // A missing or unreadable file gives an empty hash. lookupLists catches that with its check
    // for more than 250 countries.
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QHash<QString, QString> names;
    // Each line is split on '|'. Lines with fewer than three fields, blank ones included, are
    // skipped, and so are lines starting with '#'. Field 0 is the key and column picks the name,
    // for example "12|Austria|Österreich" with column 2 maps "12" to "Österreich". A repeated
    // number keeps the last line's name.
    for (const QByteArray &line : source.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('|');
        if (fields.size() >= 3 && !line.startsWith('#'))
            names.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[column]).trimmed());
    }
    return names;
}

} // namespace

// QtTest runs the private slots below as separate cases in the order they are declared.
class TestCatalogService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lookupLists_data();
    void lookupLists();
    void countsAddUp();
    void packets();
    void valuesCannotSplitTheQuery();
    void misbehaviour_data();
    void misbehaviour();
    void replySizeCap();
    void commonPaths();

private:
    // Shared by every case except misbehaviour. It is created in initTestCase and lives as long as
    // the test object.
    std::unique_ptr<StandInService> m_service;
};

void TestCatalogService::initTestCase()
{
    m_service = std::make_unique<StandInService>();
    // Stops the whole run at once, showing the service's own error text, if it could not start.
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->error()));
}

void TestCatalogService::lookupLists_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("column"); // of the source files: 1 English, 2 German

    QTest::newRow("English") << "en" << 1;
    QTest::newRow("German") << "de" << 2;
    // No column exists for French, so the English column 1 is expected.
    QTest::newRow("no names of its own") << "fr" << 1;
}

void TestCatalogService::lookupLists()
{
    QFETCH(QString, language);
    QFETCH(int, column);
    CatalogClient client(m_service->url());
    const CatalogLookupLists lists = client.lookupLists(language);
    // The whole list must come from exactly one request, with the language as p1.
    QCOMPARE(m_service->takeRequests(), QStringList{QStringLiteral("/QAPI/QAPIBanknoteLookupList.php?p1=") + language});

    QVERIFY(lists.hasSeparator);
    const QHash<QString, QString> countries = sourceNames(QStringLiteral("countries.txt"), column);
    const QHash<QString, QString> keywords = sourceNames(QStringLiteral("keywords.txt"), column);
    // Without this guard, an empty or missing source file would let the two size comparisons below
    // pass on empty lists.
    QVERIFY(countries.size() > 250);
    QCOMPARE(lists.countries.size(), countries.size());
    QCOMPARE(lists.keywords.size(), keywords.size());
    // Names with letters beyond ASCII travel as escapes and arrive whole.
    for (const CatalogLookupEntry &entry : lists.countries)
        QCOMPARE(entry.name, countries.value(entry.number));
    for (const CatalogLookupEntry &entry : lists.keywords)
        QCOMPARE(entry.name, keywords.value(entry.number));
}

void TestCatalogService::countsAddUp()
{
    CatalogClient client(m_service->url());
    const QVector<CatalogCountryCount> countries = client.countryCounts();
    int total = 0;
    const CatalogCountryCount *largest = nullptr;
    int above3000 = 0;
    for (const CatalogCountryCount &country : countries) {
        total += country.count;
        // nameCount ends with the count in parentheses, e.g. a count of 42 needs a name ending in
        // " (42)".
        QVERIFY(country.nameCount.endsWith(QStringLiteral(" (%1)").arg(country.count)));
        if (country.count > 3000)
            ++above3000;
        // On a tie the first country seen is kept, since only a strictly larger count replaces
        // largest.
        if (!largest || country.count > largest->count)
            largest = &country;
    }
    // An empty list fails here and leaves the case, so largest is never null below.
    QVERIFY(total >= 20000);
    QVERIFY(above3000 >= 2);

    // largest points into countries, which outlives every use of it in this function.
    const QVector<CatalogYearCount> years = client.yearCounts(largest->id);
    int yearTotal = 0;
    QStringList chosen;
    int chosenCount = 0;
    bool unknown = false;
    for (const CatalogYearCount &year : years) {
        yearTotal += year.count;
        unknown = unknown || year.id == QLatin1String("UnknownYear");
        // Picks the first three years plus UnknownYear wherever it falls. Each year is visited
        // once, so a year is never added twice. E.g. 1990 (5), 1991 (7), 1992 (3), 1993 (9),
        // UnknownYear (2) gives "1990,1991,1992,UnknownYear" with chosenCount 17.
        if (chosen.size() < 3 || year.id == QLatin1String("UnknownYear")) {
            chosen.append(year.id);
            chosenCount += year.count;
        }
    }
    QVERIFY(unknown);
    QCOMPARE(yearTotal, largest->count);

    // An empty year list means all years, so the total must equal the country's count.
    const CatalogRecordCount all = client.recordCount({largest->id, {}, {}});
    QCOMPARE(all.total, largest->count);
    const CatalogRecordCount some = client.recordCount({largest->id, {}, chosen.join(QLatin1Char(','))});
    QCOMPARE(some.total, chosenCount);
    QVERIFY(some.packetSize > 0);

    const QStringList requests = m_service->takeRequests();
    // Four requests were made: country counts, year counts, then two record counts. The unfiltered
    // count, requests[2], is not compared.
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[0], QStringLiteral("/QAPI/QAPIBanknoteSearchParamsCountList.php?&p1&p2&p3=1"));
    QCOMPARE(requests[1], QStringLiteral("/QAPI/QAPIBanknoteSearchParamsCountList.php?&p1=%1&p2").arg(largest->id));
    QCOMPARE(requests[3], QStringLiteral("/QAPI/QAPIBanknoteSearchRecCount.php?&p1=%1&p2&p3=%2")
                              .arg(largest->id, chosen.join(QLatin1Char(','))));
}

void TestCatalogService::packets()
{
    CatalogClient client(m_service->url());
    // A small country, downloaded whole: every packet, no item twice.
    const QVector<CatalogCountryCount> countries = client.countryCounts();
    const CatalogCountryCount *small = nullptr;
    for (const CatalogCountryCount &country : countries)
        if (country.count > 60 && country.count < 150 && !small)
            small = &country;
    QVERIFY(small);
    const CatalogSearch search{small->id, {}, {}};
    const CatalogRecordCount count = client.recordCount(search);
    QCOMPARE(count.total, small->count);
    // Drops the country and count requests so that only packet requests are counted after the
    // loop.
    m_service->takeRequests();

    QSet<QString> numbers;
    int withApostrophe = 0;
    for (int packet = 1; packet <= count.packetCount(); ++packet) {
        const QVector<CatalogItem> items = client.searchPacket(installation(), search, packet);
        // Every packet is full except the last, which holds the rest. E.g. total 130 with
        // packetSize 50 gives 50, 50, then 130 - 2 * 50 = 30.
        QCOMPARE(items.size(), std::min(count.packetSize, count.total - (packet - 1) * count.packetSize));
        for (const CatalogItem &item : items) {
            QVERIFY(!numbers.contains(item.uniqueNumber));
            numbers.insert(item.uniqueNumber);
            // The item's country number must match the id with padding trimmed.
            QCOMPARE(item.countryNumber, small->id.trimmed());
            QVERIFY2(!item.name.contains(QLatin1String("\\u")), qPrintable(item.name));
            QVERIFY(!item.name.isEmpty());
            // Counts names with quotes to show such characters survive the reply format.
            withApostrophe += item.name.contains(QLatin1Char('\'')) || item.name.contains(QLatin1Char('"'));
            // A flag of "1" marks a missing front picture. Otherwise the small picture must start
            // with the JPEG start marker, and the large one must decode and be more than twice as
            // wide.
            if (item.frontMissingFlag != QLatin1String("1")) {
                QVERIFY(item.frontSmall.startsWith("\xFF\xD8"));
                QImage large;
                QVERIFY(large.loadFromData(item.frontLarge, "JPG"));
                QVERIFY(large.width() > 2 * QImage::fromData(item.frontSmall, "JPG").width());
                QVERIFY(item.frontUrl.startsWith(QLatin1String("http://")));
            }
            // A date must begin with its year, e.g. a date starting "1995" needs firstIssuedYear
            // "1995".
            if (!item.firstIssuedDate.isEmpty())
                QCOMPARE(item.firstIssuedDate.left(4), item.firstIssuedYear);
        }
    }
    // Duplicates failed above, so a set as large as the total shows that every item arrived.
    QCOMPARE(numbers.size(), count.total);
    QVERIFY(withApostrophe > 0);

    const QStringList requests = m_service->takeRequests();
    QCOMPARE(requests.size(), count.packetCount());
    // The last request carries the country as p11 and the packet number as p14.
    QCOMPARE(requests.last(), QStringLiteral("/QAPI/QAPIBanknoteMainSearch.php?&p1=5b0c6d0e9a7e4d8a8f1e2c3b4a596877"
                                             "&p2=3&p3=6.1.0x64&p4=2014%20ver.%201.17&p5&p6&p7&p8&p9&p10=en&p11=%1"
                                             "&p12&p13&p14=%2")
                                  .arg(small->id)
                                  .arg(count.packetCount()));
    // After the last packet there is nothing more.
    QVERIFY(client.searchPacket(installation(), search, count.packetCount() + 1).isEmpty());
}

void TestCatalogService::valuesCannotSplitTheQuery()
{
    CatalogClient client(m_service->url());
    m_service->takeRequests();
    // The service checks the query's shape: a value that split it would be
    // refused with HTTP 400.
    const CatalogRecordCount count = client.recordCount({QStringLiteral("10&p4=1"), QStringLiteral("#"), QStringLiteral("1990 ,UnknownYear")});
    // A total of zero, with no HttpError thrown, shows the service accepted the query's shape.
    QCOMPARE(count.total, 0);
    // The '&', '=', '#' and the space are percent-encoded. The comma between years stays as it is.
    QCOMPARE(m_service->takeRequests(),
             QStringList{QStringLiteral("/QAPI/QAPIBanknoteSearchRecCount.php?&p1=10%26p4%3D1&p2=%23&p3=1990%20,UnknownYear")});
}

void TestCatalogService::misbehaviour_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("request"); // lookup, countries, years, count, packet
    QTest::addColumn<QString>("outcome"); // httpError:<status>, replyError, timeout, broken, noBar

    // Limits the fault to the packet path. Rows without it fault every path.
    const QStringList packetFault{QStringLiteral("--fault-path"), QStringLiteral("MainSearch")};
    // The 3000 ms delay is well past the 700 ms total timeout that misbehaviour sets.
    QTest::newRow("slow lookup") << QStringList{QStringLiteral("--slow"), QStringLiteral("3000")} << "lookup" << "timeout";
    QTest::newRow("slow packet") << QStringList{QStringLiteral("--slow"), QStringLiteral("3000")} << "packet" << "timeout";
    QTest::newRow("packet broken off") << QStringList{QStringLiteral("--cut")} + packetFault << "packet" << "broken";
    QTest::newRow("count broken off") << QStringList{QStringLiteral("--cut")} << "count" << "broken";
    QTest::newRow("lookup without bar") << QStringList{QStringLiteral("--no-bar")} << "lookup" << "noBar";
    QTest::newRow("countries without bar") << QStringList{QStringLiteral("--no-bar")} << "countries" << "noBar";
    // A count that is not a number must come out as CatalogReplyError, not HttpError.
    QTest::newRow("count not a number") << QStringList{QStringLiteral("--bad-count")} << "count" << "replyError";
    QTest::newRow("year count not a number") << QStringList{QStringLiteral("--bad-count")} << "years" << "replyError";
    QTest::newRow("country count not a number") << QStringList{QStringLiteral("--bad-count")} << "countries" << "replyError";
    QTest::newRow("server error") << QStringList{QStringLiteral("--http-error"), QStringLiteral("500")} << "packet" << "httpError:500";
    QTest::newRow("not found") << QStringList{QStringLiteral("--http-error"), QStringLiteral("404")} << "lookup" << "httpError:404";
    // Faults on one path leave the others alone.
    QTest::newRow("fault elsewhere") << QStringList{QStringLiteral("--http-error"), QStringLiteral("500")} + packetFault
                                     << "count" << "fine";
}

void TestCatalogService::misbehaviour()
{
    QFETCH(QStringList, options);
    QFETCH(QString, request);
    QFETCH(QString, outcome);

    // A service of its own for each row, so its fault options end with the row and never reach
    // m_service.
    StandInService service(options);
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    CatalogClient client(service.url());
    // The timeout message checked below quotes this 700 ms.
    client.setTotalTimeout(700ms);
    const CatalogSearch search{QStringLiteral("10"), {}, {}};

    const std::function<void()> run = [&] {
        if (request == QLatin1String("lookup")) {
            const CatalogLookupLists lists = client.lookupLists(QStringLiteral("en"));
            if (outcome == QLatin1String("noBar")) {
                QVERIFY(!lists.hasSeparator);
                QVERIFY(lists.countries.isEmpty());
            }
        } else if (request == QLatin1String("countries")) {
            const QVector<CatalogCountryCount> countries = client.countryCounts();
            if (outcome == QLatin1String("noBar"))
                QVERIFY(countries.isEmpty());
        } else if (request == QLatin1String("years")) {
            client.yearCounts(search.country);
        } else if (request == QLatin1String("count")) {
            // In the "fine" row this shows the count path still answers while the packet path
            // fails with 500.
            QVERIFY(client.recordCount(search).packetSize > 0);
        } else {
            client.searchPacket(installation(), search, 1);
        }
    };

    // These outcomes must not throw. An exception would escape and fail the row.
    if (outcome == QLatin1String("fine") || outcome == QLatin1String("noBar")) {
        run();
        return;
    }
    // The row fails unless run throws CatalogReplyError.
    if (outcome == QLatin1String("replyError")) {
        QVERIFY_THROWS_EXCEPTION(CatalogReplyError, run());
        return;
    }
    // Every other outcome must come out as HttpError. An exception of another type escapes the
    // catch and fails the row.
    try {
        run();
        QFAIL("the request should have failed");
    } catch (const HttpError &error) {
        // Each HttpError message names the URL it tried on the local service.
        QVERIFY2(error.message().startsWith(QLatin1String("Cannot open URL http://127.0.0.1:")), qPrintable(error.message()));
        // For "httpError:500", section 1 is "500". Timeouts and broken replies must carry status
        // 0.
        if (outcome.startsWith(QLatin1String("httpError:")))
            QCOMPARE(error.status(), outcome.section(QLatin1Char(':'), 1).toInt());
        else
            QCOMPARE(error.status(), 0);
        if (outcome == QLatin1String("timeout"))
            QVERIFY2(error.message().contains(QLatin1String("no complete reply within 700 ms")), qPrintable(error.message()));
    }
}

void TestCatalogService::replySizeCap()
{
    CatalogClient client(m_service->url());
    // 64 * 1024 = 65536, the byte figure the error message must quote.
    client.setMaxReplySize(64 * 1024);
    try {
        // A first packet from the shared service, pictures included, must be larger than the cap.
        client.searchPacket(installation(), {QStringLiteral("10"), {}, {}}, 1);
        QFAIL("a packet larger than the cap was accepted");
    } catch (const HttpError &error) {
        QVERIFY2(error.message().contains(QLatin1String("larger than 65536 bytes")), qPrintable(error.message()));
    }
}

void TestCatalogService::commonPaths()
{
    // A plain HttpClient with no catalog parsing, so these replies are compared byte for byte.
    HttpClient http;
    const QString host = m_service->url();
    QCOMPARE(http.get(host + QStringLiteral("/Common/IsInternetConnection.php")), QByteArray("1"));
    QCOMPARE(http.get(host + QStringLiteral("/Common/MessageForClient.php?p1=3&p2=1171")), QByteArray("CanProceed1"));
    QCOMPARE(http.get(host + QStringLiteral("/Common/CheckUpdate_GetLatestVersion.php?p1=3&p2=1171")), QByteArray("1171"));
    // Only the first ';'-separated entry is split into its '|' fields.
    const QList<QByteArray> entry = http.get(host + QStringLiteral("/Common/CheckUpdate.php?p1=3&p2=1171")).split(';').first().split('|');
    // Four fields as ever, then the installer's SHA-256 (older readers ignore it).
    QCOMPARE(entry.size(), 5);
    QCOMPARE(entry[2], QByteArray("2014"));
    // 64 characters, the length of a SHA-256 digest written in hex.
    QCOMPARE(entry[4].size(), 64);
    QVERIFY(http.get(host + QStringLiteral("/Get/product/kalvor_2014")).size() > 1000);
    QCOMPARE(http.get(host + QStringLiteral("/Common/MoveUploadedFile.php?&p1=Kalvor_20260101.zip")), QByteArray("OK"));
    try {
        // An unknown product must throw HttpError with status 404, not return an empty body.
        http.get(host + QStringLiteral("/Get/product/kalvor_1999"));
        QFAIL("an unknown product was served");
    } catch (const HttpError &error) {
        QCOMPARE(error.status(), 404);
    }
}

QTEST_GUILESS_MAIN(TestCatalogService)
#include "tst_catalogservice.moc"
