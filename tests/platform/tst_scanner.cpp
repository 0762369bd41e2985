#include "platform/scan/ScannerSource.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// SANE's own virtual scanner, configured by the test: a private folder
// whose dll.conf names only the "test" backend, with its settings.
struct TestScanner
{
    QTemporaryDir dir;
    std::unique_ptr<ScannerSource> source;

    explicit TestScanner(const QByteArray &settings = {})
    {
        const auto write = [&](const char *name, const QByteArray &content) {
            QFile f(dir.filePath(QLatin1String(name)));
            f.open(QIODevice::WriteOnly);
            f.write(content);
        };
        write("dll.conf", "test\n");
        write("test.conf", "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\ntest-picture \"Solid black\"\n"
                           "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n" + settings);
        // Read when SANE starts, on the source's own thread.
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir.path()));
        source = std::make_unique<ScannerSource>();
    }
};

} // namespace

class TestScanner_ : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The test device reads in a child process that ends through a
        // broken pipe once a scan is cancelled; the test's crash handler
        // would report that as a crash.
        std::signal(SIGPIPE, SIG_IGN);
    }
    void listsTheTestDevices();
    void scansInEachColourDepth_data();
    void scansInEachColourDepth();
    void jamIsReported();
    void stopEndsTheScan();
    void oversizedScanIsRefused();
};

void TestScanner_::listsTheTestDevices()
{
    TestScanner scanner;
    QSignalSpy listed(scanner.source.get(), &ScannerSource::devicesListed);
    scanner.source->listDevices();
    QVERIFY(listed.wait(20000));
    const auto devices = listed.at(0).at(0).value<QList<ScanDevice>>();
    QCOMPARE(listed.at(0).at(1).toString(), QString());
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices.first().name, QStringLiteral("test:0"));
    QVERIFY(devices.first().label().contains(QLatin1String("test:0")));
}

void TestScanner_::scansInEachColourDepth_data()
{
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("grey");
    QTest::newRow("black and white (1 bit)") << int(ScanSettings::Colour::BlackAndWhite) << true;
    QTest::newRow("greyscale (8 bit)") << int(ScanSettings::Colour::Grey) << true;
    QTest::newRow("colour (24 bit)") << int(ScanSettings::Colour::Colour) << false;
}

void TestScanner_::scansInEachColourDepth()
{
    QFETCH(int, colour);
    QFETCH(bool, grey);
    TestScanner scanner;
    QSignalSpy scanned(scanner.source.get(), &ScannerSource::scanned);
    QSignalSpy failed(scanner.source.get(), &ScannerSource::failed);
    ScanSettings settings;
    settings.device = QStringLiteral("test:0");
    settings.colour = ScanSettings::Colour(colour);
    settings.dpi = 50;
    scanner.source->scan(settings);
    QTRY_VERIFY_WITH_TIMEOUT(!scanned.isEmpty() || !failed.isEmpty(), 20000);
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(0).toString()));
    const QImage image = scanned.at(0).at(0).value<QImage>();
    // 80 x 100 mm at 50 DPI.
    QVERIFY(qAbs(image.width() - 157) <= 1);
    QVERIFY(qAbs(image.height() - 196) <= 1);
    QCOMPARE(image.format() == QImage::Format_Grayscale8, grey);
    // "Solid black": a set bit of a 1-bit frame is black too.
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::black));
    QTRY_VERIFY(!scanner.source->isBusy());
}

void TestScanner_::jamIsReported()
{
    // The device's own option, as its settings would set it.
    TestScanner scanner;
    QSignalSpy failed(scanner.source.get(), &ScannerSource::failed);
    ScanSettings settings;
    settings.device = QStringLiteral("test:0");
    settings.options = {{QStringLiteral("read-return-value"), QStringLiteral("SANE_STATUS_JAMMED")}};
    scanner.source->scan(settings);
    QVERIFY(failed.wait(20000));
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Document feeder jammed"));
}

void TestScanner_::stopEndsTheScan()
{
    // Slow reads of a few bytes each, more than a pipe holds: the scan
    // would take minutes.
    TestScanner scanner("read-limit true\nread-limit-size 64\nread-delay true\nread-delay-duration 20000\n");
    QSignalSpy progress(scanner.source.get(), &ScannerSource::progress);
    QSignalSpy stopped(scanner.source.get(), &ScannerSource::stopped);
    QSignalSpy scanned(scanner.source.get(), &ScannerSource::scanned);
    ScanSettings settings;
    settings.device = QStringLiteral("test:0");
    settings.colour = ScanSettings::Colour::Grey;
    settings.dpi = 300;
    scanner.source->scan(settings);
    QVERIFY(progress.wait(20000));
    QVERIFY(scanner.source->isBusy());
    scanner.source->stop();
    QVERIFY(stopped.wait(20000));
    QVERIFY(scanned.isEmpty());
    QTRY_VERIFY(!scanner.source->isBusy());
}

void TestScanner_::oversizedScanIsRefused()
{
    TestScanner scanner("geometry_max 200.0\n");
    QSignalSpy failed(scanner.source.get(), &ScannerSource::failed);
    QSignalSpy progress(scanner.source.get(), &ScannerSource::progress);
    ScanSettings settings;
    settings.device = QStringLiteral("test:0");
    settings.dpi = 1200;
    settings.options = {{QStringLiteral("br-x"), 200.0}, {QStringLiteral("br-y"), 200.0}};
    scanner.source->scan(settings);
    QVERIFY(failed.wait(20000));
    QVERIFY2(failed.at(0).at(0).toString().contains(QLatin1String("too large")), qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(progress.isEmpty()); // refused before reading
}

QTEST_GUILESS_MAIN(TestScanner_)
#include "tst_scanner.moc"
