/*
 * Tests the catalogue download path in two layers. The first layer covers pure helpers that turn a
 * catalogue item into a result row, decode preview pictures, word the remaining time and build the
 * years list. The second layer runs whole downloads against a local StandInService configured with
 * option lists. Each download test wraps a TQAPISearchThread in Download, starts it and pumps the
 * event loop until it ends, so that packets queued from the worker reach
 * TDMKalvorTemp::AppendPacket on the test thread. The requests the service recorded are reduced to
 * packet numbers to show which packets were asked for. The resume test shares one TDMKalvorTemp
 * across runs, so its FQAPIPlace, rows and details count carry from one download into the next.
 */
#include "StandInService.h"

#include "web/CatalogResults.h"
#include "web/DataModuleKalvorTemp.h"
#include "web/QAPISearchThread.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Fixed installation details that Download hands to every thread before it starts.
CatalogInstallation testInstallation()
{
    return {QStringLiteral("00112233445566778899aabbccddeeff"), QStringLiteral("3"), QStringLiteral("6.1"),
            QStringLiteral("2014 ver. 1.17"), QStringLiteral("en")};
}

// Encodes a real 4×3 red image as PNG in memory, so the tests have bytes a decoder accepts. The
// picture test compares the result of two separate calls and relies on them giving equal bytes.
QByteArray tinyPng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs one download to its end and hands its packets to temp.
struct Download
{
    // Not owned, so the TDMKalvorTemp must outlive the Download. Packets and the resume place are
    // written into it.
    TDMKalvorTemp &temp;
    // Owned. Destroying the Download destroys the thread, which is why finish waits for it to end.
    std::unique_ptr<TQAPISearchThread> thread;

    // With resume, the thread gets the address of temp.FQAPIPlace and continues from the packet
    // recorded there. Without resume, it gets null and temp's import data is cleared first. Either
    // way, the thread also gets temp's current unique numbers and details count.
    Download(TDMKalvorTemp &t, const QString &host, const CatalogSearch &search, bool resume)
        : temp(t)
    {
        CatalogHeldData held;
        held.uniqueNumbers.insert(QStringLiteral("does-not-matter"));
        thread = std::make_unique<TQAPISearchThread>(search, held, resume ? &temp.FQAPIPlace : nullptr, temp.ResultUniqueNumbers(),
                                                     temp.FiQAPIDetailsCount);
        thread->setInstallation(testInstallation());
        thread->setClientFactory([host] {
            auto client = std::make_unique<CatalogClient>(host);
            client->setConnectTimeout(5s);
            client->setTotalTimeout(30s);
            return client;
        });
        // The signal is emitted on the worker thread while temp lives on the test thread. The
        // connection is therefore queued, and rows appear only while the test processes events.
        QObject::connect(thread.get(), &TQAPISearchThread::packetStored, &temp, &TDMKalvorTemp::AppendPacket);
        // A resumed run appends to the rows earlier runs left, so clearing happens only for a
        // fresh download.
        if (!resume)
            temp.ClearImportData();
    }

    void start() { thread->start(); }

    // Pumps events in 20 ms slices until FFinished is set so that queued packets are delivered. It
    // then waits for the thread with whatever time remains and flushes once more. Finally it
    // copies the thread's place into temp so a later resume Download starts from it. Returns false
    // if the thread did not end in time.
    bool finish(int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!thread->FFinished.load() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Clamped at zero: if the polling loop already used 60.3 s of a 60 s budget, the wait gets
        // 0 ms instead of a negative value.
        const bool ended = thread->wait(std::max<qint64>(0, timeoutMs - timer.elapsed()));
        QCoreApplication::processEvents(); // the last queued packets
        // Read only after the thread has ended, so the place reflects the last packet it stored.
        temp.FQAPIPlace = thread->place();
        return ended;
    }
};

// Keeps only requests whose text contains MainSearch and returns everything after the first
// "&p14=" in each, in request order. A request ending in "&p14=2" gives "2", and all other
// requests are dropped.
QStringList packetNumbers(const QStringList &requests)
{
    QStringList numbers;
    for (const QString &r : requests)
        if (r.contains(QLatin1String("MainSearch")))
            numbers.append(r.section(QStringLiteral("&p14="), 1));
    return numbers;
}

} // namespace

class TestCatalogDownload : public QObject
{
    Q_OBJECT
private slots:
    void itemRow_data();
    void itemRow();
    void pictures();
    void remainingTime_data();
    void remainingTime();
    void yearsList();
    void packetsOfTwenty();
    void emptySearchSendsNoItemRequest();
    void cutThenResumeGivesEachItemOnce();
    void stopEndsSlowDownloadQuickly();
    void badItemsComplete();
};

// Each row names the field of a base item to overwrite, the input, the column of the built row to
// read, and the expected value. A null QVariant means the column must be null. For example, "the
// bank" with omit word "The" gives the sort form "Bank", and "P-12a" gives the key 12.
void TestCatalogDownload::itemRow_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("lower-case initial") << "name" << "dollar note" << int(ResultField::NAME) << QVariant("Dollar note");
    QTest::newRow("accented initial kept") << "name" << "écu" << int(ResultField::NAME) << QVariant("écu");
    QTest::newRow("sort form without article") << "name" << "the bank" << int(ResultField::NAME_SORT) << QVariant("Bank");
    QTest::newRow("catalogue key") << "wpm" << "P-12a" << int(ResultField::WORLD_PAPER_MONEY_NUMBER_K) << QVariant(12);
    QTest::newRow("catalogue key without digits") << "wpm" << "P-a" << int(ResultField::WORLD_PAPER_MONEY_NUMBER_K) << QVariant(-1);
    QTest::newRow("full date") << "date" << "1995-03-01" << int(ResultField::FIRST_ISSUED_DATE) << QVariant("1995-03-01");
    QTest::newRow("full date shown") << "date" << "1995-03-01" << int(ResultField::FIRST_ISSUED_DATE_SHOW) << QVariant("1995-03-01");
    QTest::newRow("year only: no date") << "date" << "1995" << int(ResultField::FIRST_ISSUED_DATE) << QVariant();
    QTest::newRow("year only shown") << "date" << "1995" << int(ResultField::FIRST_ISSUED_DATE_SHOW) << QVariant("1995");
    QTest::newRow("currency dash") << "currency" << "-Dollar" << int(ResultField::CURRENCY) << QVariant("Dollar");
    // The base item's denomination "5" is joined with the currency after its leading dash is
    // dropped.
    QTest::newRow("denomination shown with currency") << "currency" << "-Dollar" << int(ResultField::DENOMINATION_SHOW)
                                                      << QVariant("5 Dollar");
    QTest::newRow("unknown country") << "country" << "777" << int(ResultField::COU_ID) << QVariant(-1);
    // Country "12" is in the held countries with id 40, while "777" is not and gives -1.
    QTest::newRow("system country") << "country" << "12" << int(ResultField::COU_ID) << QVariant(40);
    QTest::newRow("mintage") << "mintage" << "1200000" << int(ResultField::MINTAGE) << QVariant(qlonglong(1200000));
    QTest::newRow("bad mintage left empty") << "mintage" << "about 2 million" << int(ResultField::MINTAGE) << QVariant();
    // "5001" is among the held unique numbers, so it is marked held (1). "5002" is not, so it
    // gives -1.
    QTest::newRow("held number") << "number" << "5001" << int(ResultField::IN_COLLECTION) << QVariant(1);
    QTest::newRow("new number") << "number" << "5002" << int(ResultField::IN_COLLECTION) << QVariant(-1);
    // The years come from the base item's first (1990) and last (1995) issued years.
    QTest::newRow("name with years") << "name" << "dollar note" << int(ResultField::NAME_YEAR) << QVariant("Dollar note  (1990 - 1995)");
}

// The base item is number 5000, named "Note", issued 1990 to 1995, denomination "5". The held data
// holds number 5001, country 12 mapped to id 40, and the omit word "The".
void TestCatalogDownload::itemRow()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(int, column);
    QFETCH(QVariant, expected);

    CatalogHeldData held;
    held.uniqueNumbers.insert(QStringLiteral("5001"));
    held.countries.insert(QStringLiteral("12"), {40, QStringLiteral("Austria")});
    held.omitWords = {QStringLiteral("The")};
    CatalogItem item;
    item.uniqueNumber = QStringLiteral("5000");
    item.name = QStringLiteral("Note");
    item.firstIssuedYear = QStringLiteral("1990");
    item.lastIssuedYear = QStringLiteral("1995");
    item.denomination = QStringLiteral("5");
    if (field == QLatin1String("name"))
        item.name = input;
    else if (field == QLatin1String("wpm"))
        item.worldPaperMoneyNumber = input;
    else if (field == QLatin1String("date"))
        item.firstIssuedDate = input;
    else if (field == QLatin1String("currency"))
        item.currency = input;
    else if (field == QLatin1String("country"))
        item.countryNumber = input;
    else if (field == QLatin1String("mintage"))
        item.mintage = input;
    else if (field == QLatin1String("number"))
        item.uniqueNumber = input;
    const QVector<QVariant> row = CatalogItemRow(item, held);
    QCOMPARE(row.size(), int(ResultField::Count));
    // A null expectation prints the actual value on failure. Other values are compared as text, so
    // numbers and strings are checked the same way.
    if (expected.isNull())
        QVERIFY2(row[column].isNull(), qPrintable(row[column].toString()));
    else
        QCOMPARE(row[column].toString(), expected.toString());
    // Every built row starts unticked, whatever the field under test.
    QCOMPARE(row[ResultField::CHECKED].toBool(), false);
}

// The front has flag "0" and both sizes, so it exists. The back has flag "0" but only a small
// picture, and is reported as not existing. Setting the front flag to "1" turns the front off even
// though its pictures are still there.
void TestCatalogDownload::pictures()
{
    CatalogItem item;
    item.uniqueNumber = QStringLiteral("1");
    item.frontMissingFlag = QStringLiteral("0");
    item.frontSmall = tinyPng();
    item.frontLarge = tinyPng();
    item.backMissingFlag = QStringLiteral("0");
    item.backSmall = tinyPng(); // no large back picture
    QVector<QVariant> row = CatalogItemRow(item, {});
    QCOMPARE(row[ResultField::IMAGE_FRONT_EXISTS].toBool(), true);
    QCOMPARE(row[ResultField::IMAGE_FRONT_LARGE].toByteArray(), tinyPng());
    QCOMPARE(row[ResultField::IMAGE_BACK_EXISTS].toBool(), false);
    item.frontMissingFlag = QStringLiteral("1");
    row = CatalogItemRow(item, {});
    QCOMPARE(row[ResultField::IMAGE_FRONT_EXISTS].toBool(), false);

    // Only the preview of a picture that is none is lost.
    QVERIFY(!DecodePreviewPicture(tinyPng()).isNull());
    // Bytes that are no image, and empty input, both decode to a null preview.
    QVERIFY(DecodePreviewPicture("this is not a picture").isNull());
    QVERIFY(DecodePreviewPicture({}).isNull());
}

// 3725 s splits into 1 h, 2 min and 5 s. The hours part disappears when it is zero, units take the
// singular for 1, and negative input reads as zero.
void TestCatalogDownload::remainingTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("hours") << qint64(3725) << "Remaining Time: About 1 Hour, 2 Minutes and 5 Seconds";
    QTest::newRow("one and one") << qint64(61) << "Remaining Time: About 1 Minute and 1 Second";
    QTest::newRow("two hours") << qint64(7200) << "Remaining Time: About 2 Hours, 0 Minutes and 0 Seconds";
    QTest::newRow("nothing left") << qint64(0) << "Remaining Time: About 0 Minutes and 0 Seconds";
    QTest::newRow("never negative") << qint64(-40) << "Remaining Time: About 0 Minutes and 0 Seconds";
}

void TestCatalogDownload::remainingTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(RemainingTimeText(seconds), text);
    // 20 of 100 items in 10 s: 40 s to go; halves round to even.
    QCOMPARE(RemainingSeconds(100, 20, 10.0), qint64(40));
    QCOMPARE(RemainingSeconds(3, 2, 1.0), qint64(0)); // 0.5 -> 0
    QCOMPARE(RemainingSeconds(5, 2, 1.0), qint64(2)); // 1.5 -> 2
    // More items done than expected gives 0, never a negative time.
    QCOMPARE(RemainingSeconds(20, 40, 10.0), qint64(0));
}

// The "0" entry, shown as All, is left out. The other keys are joined by commas in their given
// order, including the non-numeric "UnknownYear". An empty list gives an empty string.
void TestCatalogDownload::yearsList()
{
    const QVector<YearEntry> entries = {{QStringLiteral("1995"), QStringLiteral("1995 (12)"), 12},
                                        {QStringLiteral("987"), QStringLiteral("987 (3)"), 3},
                                        {QStringLiteral("UnknownYear"), QStringLiteral("Unknown (4)"), 4},
                                        {QStringLiteral("0"), QStringLiteral("All (19)"), 19}};
    QCOMPARE(YearsListOf(entries), QStringLiteral("1995,987,UnknownYear"));
    QCOMPARE(YearsListOf({}), QString());
}

// 45 items in packets of 20 arrive as 20, 20 and 5, so three MainSearch requests are sent,
// numbered 1 to 3. All 45 rows must arrive with distinct unique numbers.
void TestCatalogDownload::packetsOfTwenty()
{
    StandInService service({QStringLiteral("--items"), QStringLiteral("45"), QStringLiteral("--packet-size"), QStringLiteral("20")});
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    TDMKalvorTemp temp;
    Download download(temp, service.url(), {}, false);
    download.start();
    QVERIFY(download.finish());
    QVERIFY2(!download.thread->FError.load(), qPrintable(download.thread->errorText()));
    QCOMPARE(packetNumbers(service.takeRequests()), QStringList({"1", "2", "3"}));
    QCOMPARE(temp.cdsImportBanknoteData.rowCount(), 45);
    QCOMPARE(temp.FiQAPIDetailsCount, 45);
    const TQAPISearchThread::Snapshot state = download.thread->snapshot();
    QCOMPARE(state.banknoteCount, 45);
    QCOMPARE(state.packetCount, 3);
    QCOMPARE(state.packetNoProgress, 3);
    QCOMPARE(state.progress, QStringLiteral("45 records found"));
    QVERIFY(state.remainingTimeCaption.startsWith(QLatin1String("Remaining Time: About ")));
    QVERIFY(temp.ResultUniqueNumbers().size() == 45);
}

// With this search the thread ends without error, yet no MainSearch request is sent and no row
// arrives.
void TestCatalogDownload::emptySearchSendsNoItemRequest()
{
    StandInService service({QStringLiteral("--items"), QStringLiteral("45")});
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    TDMKalvorTemp temp;
    Download download(temp, service.url(), {QStringLiteral("999999"), {}, {}}, false);
    download.start();
    QVERIFY(download.finish());
    QVERIFY(!download.thread->FError.load());
    QVERIFY(packetNumbers(service.takeRequests()).isEmpty());
    QCOMPARE(temp.cdsImportBanknoteData.rowCount(), 0);
}

// The first service cuts MainSearch from the second packet on. That run ends in error with only
// packet 1 stored. A fresh service then lets the resume fetch just packets 2 and 3, giving 45 rows
// with no duplicates.
void TestCatalogDownload::cutThenResumeGivesEachItemOnce()
{
    const QStringList base = {QStringLiteral("--items"), QStringLiteral("45"), QStringLiteral("--packet-size"), QStringLiteral("20")};
    TDMKalvorTemp temp;
    {
        StandInService cutting(base + QStringList{QStringLiteral("--cut"), QStringLiteral("--fault-path"), QStringLiteral("MainSearch"),
                                                  QStringLiteral("--fault-from"), QStringLiteral("2")});
        QVERIFY2(cutting.isRunning(), qPrintable(cutting.error()));
        Download download(temp, cutting.url(), {}, false);
        download.start();
        QVERIFY(download.finish());
        QVERIFY(download.thread->FError.load());
        QCOMPARE(temp.cdsImportBanknoteData.rowCount(), 20); // the cut packet left nothing behind
        QCOMPARE(temp.FQAPIPlace.packetsDone, 1);
    }
    // Created after the cutting service's scope has closed, so the resume talks to a new service
    // with the same items but no faults.
    StandInService service(base);
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    {
        Download resume(temp, service.url(), {}, true);
        resume.start();
        QVERIFY(resume.finish());
        QVERIFY2(!resume.thread->FError.load(), qPrintable(resume.thread->errorText()));
        QCOMPARE(packetNumbers(service.takeRequests()), QStringList({"2", "3"}));
    }
    QCOMPARE(temp.cdsImportBanknoteData.rowCount(), 45);
    QCOMPARE(temp.ResultUniqueNumbers().size(), 45);

    // When the service cuts the search differently now, the resume starts
    // again and skips what is held.
    temp.FQAPIPlace.packetSize = 10;
    temp.FQAPIPlace.packetsDone = 1;
    // Drop the last 5 rows, as if they had never arrived.
    for (int i = 0; i < 5; ++i)
        temp.cdsImportBanknoteData.deleteRow(temp.cdsImportBanknoteData.rowCount() - 1);
    // Kept equal to the 40 rows left. The recorded packet size of 10 no longer matches the
    // service's 20, so the resume starts again at packet 1. It then adds only the 5 dropped items,
    // leaving 45 unique rows.
    temp.FiQAPIDetailsCount = 40;
    {
        Download resume(temp, service.url(), {}, true);
        resume.start();
        QVERIFY(resume.finish());
        QVERIFY(!resume.thread->FError.load());
        QCOMPARE(packetNumbers(service.takeRequests()), QStringList({"1", "2", "3"}));
    }
    QCOMPARE(temp.cdsImportBanknoteData.rowCount(), 45);
    QCOMPARE(temp.ResultUniqueNumbers().size(), 45);
}

// The service delays MainSearch answers by 20 s. The test stops the thread while the first packet
// request is pending and expects it to end within 10 s, without error and without rows.
void TestCatalogDownload::stopEndsSlowDownloadQuickly()
{
    StandInService service({QStringLiteral("--items"), QStringLiteral("45"), QStringLiteral("--packet-size"), QStringLiteral("20"),
                            QStringLiteral("--slow"), QStringLiteral("20000"), QStringLiteral("--fault-path"),
                            QStringLiteral("MainSearch")});
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    TDMKalvorTemp temp;
    Download download(temp, service.url(), {}, false);
    download.start();
    QStringList requests;
    // Each poll appends the newly taken requests, so a request seen on an earlier poll still
    // counts. Polling ends once one packet request is recorded or 10 s pass.
    QTRY_VERIFY_WITH_TIMEOUT((requests += service.takeRequests(), packetNumbers(requests).size() == 1), 10000);
    // The request is waiting for the slow server: the forced stop cancels it.
    QElapsedTimer timer;
    timer.start();
    // The stop flag is set before forceStop, so the worker treats the cancelled request as a stop
    // rather than a failure.
    download.thread->FStop.store(true);
    download.thread->forceStop();
    // The server answers only after 20 s: ending long before shows the
    // request was cancelled rather than waited for.
    QVERIFY(download.thread->wait(10000));
    QVERIFY2(timer.elapsed() < 10000, "the worker waited for the server");
    QVERIFY(download.thread->FFinished.load());
    QVERIFY(!download.thread->FError.load()); // a forced stop is no error
    QCOMPARE(temp.cdsImportBanknoteData.rowCount(), 0);
}

// Of 30 items, the first 3 carry bad values: the mintage arrives null, while the 60-character
// denomination and the impossible date "2001-13-45" are kept as text. The download still ends
// without error with all 30 rows.
void TestCatalogDownload::badItemsComplete()
{
    StandInService service({QStringLiteral("--items"), QStringLiteral("30"), QStringLiteral("--packet-size"), QStringLiteral("20"),
                            QStringLiteral("--bad-items"), QStringLiteral("3")});
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    TDMKalvorTemp temp;
    Download download(temp, service.url(), {}, false);
    download.start();
    QVERIFY(download.finish());
    QVERIFY2(!download.thread->FError.load(), qPrintable(download.thread->errorText()));
    QCOMPARE(temp.cdsImportBanknoteData.rowCount(), 30);
    for (int row = 0; row < 3; ++row) {
        QVERIFY(temp.cdsImportBanknoteData.value(row, ResultField::MINTAGE).isNull());
        QCOMPARE(temp.cdsImportBanknoteData.value(row, ResultField::DENOMINATION).toString().size(), 60);
        QCOMPARE(temp.cdsImportBanknoteData.value(row, ResultField::FIRST_ISSUED_DATE).toString(), QStringLiteral("2001-13-45"));
    }
}

QTEST_GUILESS_MAIN(TestCatalogDownload)
#include "tst_catalogdownload.moc"
