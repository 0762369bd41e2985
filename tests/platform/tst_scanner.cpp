/*
 * Tests ScannerSource against the SANE "test" backend and against shell-script helpers put in its
 * place through KALVOR_SCAN_HELPER, and tests the ScanWire message format on its own. A
 * TestScanner or FakeHelper must set its environment variable before the ScannerSource is made,
 * because the source reads it when it starts its work. Requests are asynchronous: each test starts
 * one and then waits on QSignalSpy for devicesListed, optionsListed, progress, scanned, failed or
 * stopped. The wire tests check that Reader rebuilds every kind of message from a stream cut
 * anywhere, and that it refuses malformed framing or content and then stays broken.
 */
#include "platform/scan/ScannerSource.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// SANE's own virtual scanner, configured by the test: a private folder
// whose dll.conf names only the "test" backend, with its settings.
struct TestScanner
{
    QTemporaryDir dir;
    // Declared after dir, so the source is destroyed before the configuration folder it was
    // started with.
    std::unique_ptr<ScannerSource> source;

    explicit TestScanner(const QByteArray &settings = {})
    {
        const auto write = [&](const char *name, const QByteArray &content) {
            QFile f(dir.filePath(QLatin1String(name)));
            f.open(QIODevice::WriteOnly);
            f.write(content);
        };
        write("dll.conf", "test\n");
        // The extra settings come after the defaults, so each test's lines add to those values or
        // override them. number_of_devices 2 is why test:0 and test:1 are listed.
        write("test.conf", "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\ntest-picture \"Solid black\"\n"
                           "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n" + settings);
        // Read when SANE starts, on the source's own thread.
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir.path()));
        // Made only after SANE_CONFIG_DIR is set, because the source's thread reads it when SANE
        // starts.
        source = std::make_unique<ScannerSource>();
    }
};

} // namespace

class TestScanner_ : public QObject
{
    Q_OBJECT
private slots:
    void listsTheTestDevices();
    void scansInEachColourDepth_data();
    void scansInEachColourDepth();
    void jamIsReported();
    void stopEndsTheScan();
    void oversizedScanIsRefused();
    void helperFaultsAreReported_data();
    void helperFaultsAreReported();
    void stuckHelperIsKilledOnStop();
    void waitingScanIsDroppedOnStop();
    void optionsDescribeTheDevice();
    void wireCarriesEveryMessage();
    void wireRefusesNonsense_data();
    void wireRefusesNonsense();
};

void TestScanner_::listsTheTestDevices()
{
    TestScanner scanner;
    QSignalSpy listed(scanner.source.get(), &ScannerSource::devicesListed);
    scanner.source->listDevices();
    QVERIFY(listed.wait(20000));
    // devicesListed carries the device list and then an error text, which is empty on success.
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
    // Black-and-white and grey scans are both expected as 8-bit grey images, and colour scans as
    // anything else.
    QCOMPARE(image.format() == QImage::Format_Grayscale8, grey);
    // "Solid black": a set bit of a 1-bit frame is black too.
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::black));
    // Busy is allowed to clear a little after scanned is emitted, hence the polling check.
    QTRY_VERIFY(!scanner.source->isBusy());
}

void TestScanner_::jamIsReported()
{
    // The device's own option, as its settings would set it.
    TestScanner scanner;
    QSignalSpy failed(scanner.source.get(), &ScannerSource::failed);
    ScanSettings settings;
    settings.device = QStringLiteral("test:0");
    // The option goes into settings.options by name and value, and the expected text shows how the
    // source words a jam.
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
    // The first progress signal proves reading has started, so stop() interrupts a scan in flight
    // rather than one still setting up.
    QVERIFY(scanner.source->isBusy());
    scanner.source->stop();
    QVERIFY(stopped.wait(20000));
    QVERIFY(scanned.isEmpty());
    QTRY_VERIFY(!scanner.source->isBusy());
}

void TestScanner_::oversizedScanIsRefused()
{
    // geometry_max raises the device's limit so the 200 mm corners are accepted. At 1200 DPI that
    // is about 9449 × 9449 pixels per page, which the source is expected to refuse.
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

namespace {

// A stand-in helper: a shell script in place of kalvor-scan, for the faults
// the real one is not made to show.
struct FakeHelper
{
    QTemporaryDir dir;
    explicit FakeHelper(const QByteArray &script)
    {
        QFile f(dir.filePath(QStringLiteral("kalvor-scan")));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + script + "\n");
        f.close();
        // The script needs the owner's execute bit to be started directly.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("KALVOR_SCAN_HELPER", QFile::encodeName(f.fileName()));
    }
    ~FakeHelper() { qputenv("KALVOR_SCAN_HELPER", original); }
    // Members are initialised before the constructor body runs, so this holds the variable's value
    // from before this helper changed it, and the destructor puts that value back.
    const QByteArray original = qgetenv("KALVOR_SCAN_HELPER");
};

// One setting of every kind.
QList<ScanOption> wireOptions()
{
    ScanOption group;
    group.type = ScanOption::Type::Group;
    group.title = QStringLiteral("Geometry");
    ScanOption range;
    range.name = QStringLiteral("br-x");
    range.title = QStringLiteral("Bottom-right x");
    // Quotes, a non-ASCII dash and an umlaut check that the text is escaped and decoded intact.
    range.description = QStringLiteral("Bottom-right \"x\" – ü");
    range.type = ScanOption::Type::Fixed;
    range.unit = QStringLiteral("mm");
    range.constraint = ScanOption::Constraint::Range;
    // A negative minimum and fractional bounds and step check that fixed-point numbers keep their
    // sign and fraction.
    range.min = -1.5;
    range.max = 200.25;
    range.step = 0.5;
    range.value = 80.5;
    range.advanced = true;
    ScanOption words;
    words.name = QStringLiteral("resolution");
    words.type = ScanOption::Type::Int;
    words.constraint = ScanOption::Constraint::WordList;
    words.words = {75, 150, 300};
    words.value = 150;
    words.count = 3;
    ScanOption strings;
    strings.name = QStringLiteral("mode");
    strings.type = ScanOption::Type::String;
    strings.constraint = ScanOption::Constraint::StringList;
    strings.strings = {QStringLiteral("Gray"), QStringLiteral("Color")};
    strings.value = QStringLiteral("Gray");
    ScanOption flag;
    flag.name = QStringLiteral("preview");
    flag.type = ScanOption::Type::Bool;
    flag.value = false;
    flag.active = false;
    ScanOption button;
    button.name = QStringLiteral("calibrate");
    button.type = ScanOption::Type::Button;
    // Covers the last type and a settable flag that is false, just as the option above covers a
    // false active flag.
    button.settable = false;
    return {group, range, words, strings, flag, button};
}

ScanSettings testDevice()
{
    ScanSettings settings;
    settings.device = QStringLiteral("test:0");
    return settings;
}

} // namespace

void TestScanner_::helperFaultsAreReported_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("message");
    // The shell kills itself with a signal, so the process ends by a crash rather than with an
    // exit code.
    QTest::newRow("crash") << QByteArray("kill -SEGV $$") << QStringLiteral("The scanner driver stopped unexpectedly.");
    QTest::newRow("silent end") << QByteArray("exit 4") << QStringLiteral("ended without an answer (exit code 4)");
    // exec sleep keeps the process running, so the failure has to come from the unreadable output
    // and not from the process ending.
    QTest::newRow("nonsense") << QByteArray("echo 'Hello from a driver that prints'; exec sleep 60")
                              << QStringLiteral("not a message");
    // The payload is 12 bytes: "9 9 grey\n" is 9 and "123" is 3, but a 9 × 9 grey picture needs 81
    // bytes of pixels.
    QTest::newRow("picture that does not add up") << QByteArray("printf 'image 12\\n9 9 grey\\n123'; exec sleep 60")
                                                  << QStringLiteral("does not add up");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("could not be started");
}

void TestScanner_::helperFaultsAreReported()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, message);
    FakeHelper helper(script);
    // Points the variable at a file that does not exist. The destructor still restores the saved
    // value, because that was captured before either qputenv call.
    if (script.isEmpty())
        qputenv("KALVOR_SCAN_HELPER", QFile::encodeName(helper.dir.filePath(QStringLiteral("no-such-helper"))));
    ScannerSource source;
    QSignalSpy failed(&source, &ScannerSource::failed);
    QSignalSpy listed(&source, &ScannerSource::devicesListed);
    source.scan(testDevice());
    source.listDevices(); // queued behind the scan, and told the same
    // Waiting for the later request is enough, because the scan's failure is reported before it.
    // Exactly one failure and one empty device list with the same message show that both requests
    // were answered once.
    QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 20000);
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(message), qPrintable(failed.at(0).at(0).toString()));
    QVERIFY(listed.at(0).at(0).value<QList<ScanDevice>>().isEmpty());
    QVERIFY(listed.at(0).at(1).toString().contains(message));
    QVERIFY(!source.isBusy());
}

void TestScanner_::stuckHelperIsKilledOnStop()
{
    // A driver that hangs in a read and never sees the request to stop.
    FakeHelper helper("trap '' TERM; printf 'progress 1\\n5'; exec sleep 600");
    ScannerSource source;
    QSignalSpy progress(&source, &ScannerSource::progress);
    QSignalSpy stopped(&source, &ScannerSource::stopped);
    QSignalSpy failed(&source, &ScannerSource::failed);
    source.scan(testDevice());
    QVERIFY(progress.wait(20000));
    // The helper wrote a progress message with the one-byte payload "5".
    QCOMPARE(progress.at(0).at(0).toInt(), 5);
    source.stop();
    QVERIFY(stopped.wait(20000));
    QVERIFY(failed.isEmpty());
    QVERIFY(!source.isBusy());
}

namespace {

// The pointer refers into `options` and is valid only while that list lives. A missing name gives
// nullptr.
const ScanOption *findOption(const QList<ScanOption> &options, const char *name)
{
    for (const ScanOption &o : options) {
        if (o.name == QLatin1String(name))
            return &o;
    }
    return nullptr;
}

} // namespace

void TestScanner_::optionsDescribeTheDevice()
{
    TestScanner scanner;
    QSignalSpy listed(scanner.source.get(), &ScannerSource::optionsListed);
    scanner.source->listOptions(QStringLiteral("test:0"));
    QVERIFY(listed.wait(20000));
    QCOMPARE(listed.at(0).at(0).toString(), QStringLiteral("test:0"));
    // optionsListed carries the device, the option list and an error text, in that order.
    QCOMPARE(listed.at(0).at(2).toString(), QString());
    const auto options = listed.at(0).at(1).value<QList<ScanOption>>();

    // A list of texts, with the value the configuration gave it.
    const ScanOption *picture = findOption(options, "test-picture");
    QVERIFY(picture);
    QCOMPARE(picture->type, ScanOption::Type::String);
    QCOMPARE(picture->constraint, ScanOption::Constraint::StringList);
    QVERIFY(picture->strings.contains(QStringLiteral("Solid white")));
    QCOMPARE(picture->value.toString(), QStringLiteral("Solid black"));
    QVERIFY(picture->active && picture->settable);
    // A range of fractions in millimetres.
    const ScanOption *right = findOption(options, "br-x");
    QVERIFY(right);
    QCOMPARE(right->type, ScanOption::Type::Fixed);
    QCOMPARE(right->constraint, ScanOption::Constraint::Range);
    QCOMPARE(right->unit, QStringLiteral("mm"));
    QVERIFY(right->min < right->max);
    QCOMPARE(right->value.toDouble(), 80.0);
    // Groups head their settings; a group has no name.
    QVERIFY(std::any_of(options.cbegin(), options.cend(), [](const ScanOption &o) {
        return o.type == ScanOption::Type::Group && o.name.isEmpty() && !o.title.isEmpty();
    }));
    const ScanOption *testOnly = findOption(options, "bool-soft-select-soft-detect");
    QVERIFY(testOnly);
    QVERIFY(!testOnly->active);

    // What a setting allows follows the others: the test options come
    // alive once they are enabled, and the device's mode follows the colour.
    ScanSettings applied;
    applied.device = QStringLiteral("test:0");
    applied.colour = ScanSettings::Colour::Colour;
    applied.options = {{QStringLiteral("enable-test-options"), true}};
    // This overload applies the given settings first and then lists the options, so the list shows
    // their effect.
    scanner.source->listOptions(applied);
    QVERIFY(listed.wait(20000));
    // The spy now holds two emissions, and the second is the answer to the applied settings.
    const auto after = listed.at(1).at(1).value<QList<ScanOption>>();
    QVERIFY(findOption(after, "bool-soft-select-soft-detect")->active);
    QCOMPARE(findOption(after, "mode")->value.toString(), QStringLiteral("Color"));
    QCOMPARE(findOption(after, "enable-test-options")->value.toBool(), true);

    // A device that is not there.
    scanner.source->listOptions(QStringLiteral("test:99"));
    QVERIFY(listed.wait(20000));
    // An unknown device gives an empty list with a non-empty error text instead of a failed
    // signal.
    QVERIFY(listed.at(2).at(1).value<QList<ScanOption>>().isEmpty());
    QVERIFY(!listed.at(2).at(2).toString().isEmpty());
    QTRY_VERIFY(!scanner.source->isBusy());
}

void TestScanner_::waitingScanIsDroppedOnStop()
{
    // The settings take their time; the scan asked for meanwhile waits.
    FakeHelper helper("case \"$1\" in options) exec sleep 60;; esac; exit 4");
    ScannerSource source;
    QSignalSpy stopped(&source, &ScannerSource::stopped);
    QSignalSpy failed(&source, &ScannerSource::failed);
    QSignalSpy listed(&source, &ScannerSource::optionsListed);
    source.listOptions(QStringLiteral("test:0"));
    source.scan(testDevice());
    source.stop();
    // Not waited for: stop() drops the queued scan and reports stopped before it returns.
    QCOMPARE(stopped.size(), 1);
    QVERIFY(source.isBusy()); // the settings are still asked for
    QVERIFY(failed.isEmpty());
    QVERIFY(listed.isEmpty());
}

void TestScanner_::wireCarriesEveryMessage()
{
    QImage grey(3, 2, QImage::Format_Grayscale8);
    grey.fill(7);
    // One pixel differs from the rest, so a swap of rows and columns or a shifted row fails the
    // image comparison.
    grey.setPixel(2, 1, 200);
    QImage colour(2, 2, QImage::Format_RGB32);
    colour.fill(qRgb(1, 2, 3));
    const QList<ScanDevice> devices{{QStringLiteral("test:0"), QStringLiteral("Noname"), QStringLiteral("frontend-tester"), QStringLiteral("virtual device")}};
    const QByteArray stream = ScanWire::ProgressMessage(40) + ScanWire::DevicesMessage(devices, QStringLiteral("half"))
                              + ScanWire::FailedMessage(QStringLiteral("Papier gestaut – ü")) + ScanWire::StoppedMessage()
                              + ScanWire::ImageMessage(grey) + ScanWire::ImageMessage(colour)
                              + ScanWire::OptionsMessage(wireOptions(), QStringLiteral("partly"));
    // Byte by byte: a message may arrive in any number of pieces.
    ScanWire::Reader reader;
    QList<ScanWire::Message> messages;
    // After each byte, every complete message is drained, so a message must come out as soon as
    // its last byte arrives and not before.
    for (char c : stream) {
        reader.feed(QByteArray(1, c));
        ScanWire::Message m;
        while (reader.next(&m))
            messages.append(m);
    }
    QVERIFY(!reader.broken());
    QCOMPARE(messages.size(), 7);
    using Kind = ScanWire::Message::Kind;
    QCOMPARE(messages[0].kind, Kind::Progress);
    QCOMPARE(messages[0].percent, 40);
    QCOMPARE(messages[1].kind, Kind::Devices);
    QCOMPARE(messages[1].devices.size(), 1);
    QCOMPARE(messages[1].devices[0].model, QStringLiteral("frontend-tester"));
    QCOMPARE(messages[1].text, QStringLiteral("half"));
    QCOMPARE(messages[2].text, QStringLiteral("Papier gestaut – ü"));
    QCOMPARE(messages[3].kind, Kind::Stopped);
    QCOMPARE(messages[4].image, grey);
    QCOMPARE(messages[5].image, colour);
    QCOMPARE(messages[6].kind, Kind::Options);
    QCOMPARE(messages[6].text, QStringLiteral("partly"));
    const QList<ScanOption> sent = wireOptions();
    QCOMPARE(messages[6].options.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        const ScanOption &a = messages[6].options[i];
        const ScanOption &b = sent[i];
        QCOMPARE(a.name, b.name);
        QCOMPARE(a.title, b.title);
        QCOMPARE(a.description, b.description);
        QCOMPARE(a.type, b.type);
        QCOMPARE(a.unit, b.unit);
        QCOMPARE(a.constraint, b.constraint);
        QCOMPARE(a.min, b.min);
        QCOMPARE(a.max, b.max);
        QCOMPARE(a.step, b.step);
        QCOMPARE(a.words, b.words);
        QCOMPARE(a.strings, b.strings);
        QCOMPARE(a.value, b.value);
        QCOMPARE(a.count, b.count);
        QCOMPARE(a.active, b.active);
        QCOMPARE(a.settable, b.settable);
        QCOMPARE(a.advanced, b.advanced);
    }

    ScanSettings settings = testDevice();
    settings.colour = ScanSettings::Colour::BlackAndWhite;
    settings.dpi = 600;
    settings.options = {{QStringLiteral("br-x"), 80.5}, {QStringLiteral("mode"), QStringLiteral("Gray")}};
    ScanSettings back;
    QString error;
    QVERIFY(ScanWire::DecodeSettings(ScanWire::EncodeSettings(settings), &back, &error));
    QCOMPARE(back.device, settings.device);
    QCOMPARE(back.colour, settings.colour);
    QCOMPARE(back.dpi, 600);
    QCOMPARE(back.options, settings.options);
    // An unknown colour name makes decoding fail, with error naming the value. That is checked at
    // the end of the test, since the ChooseScanOption calls do not take error.
    QVERIFY(!ScanWire::DecodeSettings("{\"device\":\"test:0\",\"colour\":\"sepia\",\"dpi\":100}", &back, &error));

    // A setting chosen again goes last: it is applied after the others.
    QList<QPair<QString, QVariant>> chosen;
    ChooseScanOption(chosen, QStringLiteral("mode"), QStringLiteral("Gray"));
    ChooseScanOption(chosen, QStringLiteral("depth"), 16);
    ChooseScanOption(chosen, QStringLiteral("mode"), QStringLiteral("Color"));
    // Choosing "mode" again removes its earlier entry and appends the new value after "depth".
    QCOMPARE(chosen, (QList<QPair<QString, QVariant>>{{QStringLiteral("depth"), 16}, {QStringLiteral("mode"), QStringLiteral("Color")}}));
    QVERIFY(error.contains(QLatin1String("sepia")));
}

void TestScanner_::wireRefusesNonsense_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("unknown kind") << QByteArray("hello 0\n");
    // Every message needs a kind, a space and a payload length on its header line, so a bare kind
    // breaks the stream.
    QTest::newRow("no length") << QByteArray("stopped\n");
    QTest::newRow("negative length") << QByteArray("failed -3\n");
    QTest::newRow("huge length") << QByteArray("image 99999999999\n");
    // 200 bytes with no line break must break the reader instead of leaving it waiting for a
    // header without end.
    QTest::newRow("endless header") << QByteArray(200, 'x');
    QTest::newRow("progress not a number") << QByteArray("progress 2\nab");
    // "2 2 grey\n" is 9 bytes, so the 12-byte payload carries 3 pixel bytes where a 2 × 2 grey
    // picture needs 4. The next row has 5.
    QTest::newRow("picture too short") << QByteArray("image 12\n2 2 grey\n123");
    QTest::newRow("picture too long") << QByteArray("image 14\n2 2 grey\n12345");
    QTest::newRow("picture of no size") << QByteArray("image 9\n0 0 grey\n");
    QTest::newRow("picture of a strange kind") << QByteArray("image 13\n1 1 cmyk\n1234");
    // The header line "99999 99999 grey\n" is exactly 17 bytes, so only the declared size can be
    // refused.
    QTest::newRow("picture beyond the limit") << QByteArray("image 17\n99999 99999 grey\n");
    // Wraps one option in a well-formed options message, so each row below tests the option's
    // content and not its framing.
    const auto options = [](const QByteArray &option) -> QByteArray {
        const QByteArray payload = "{\"error\":\"\",\"options\":[" + option + "]}";
        return "options " + QByteArray::number(payload.size()) + '\n' + payload;
    };
    const QByteArray flags = "\"count\":1,\"active\":true,\"settable\":true,\"advanced\":false";
    QTest::newRow("settings not JSON") << QByteArray("options 3\n{x}");
    // {"error":""} is exactly 12 bytes, so the JSON itself is whole and only the missing options
    // list is wrong.
    QTest::newRow("settings without their list") << QByteArray("options 12\n{\"error\":\"\"}");
    QTest::newRow("setting of an unknown type") << options("{\"name\":\"a\",\"type\":\"colour\",\"constraint\":\"none\"," + flags + "}");
    QTest::newRow("setting without a name") << options("{\"name\":\"\",\"type\":\"int\",\"constraint\":\"none\"," + flags + "}");
    QTest::newRow("range upside down") << options("{\"name\":\"a\",\"type\":\"int\",\"constraint\":\"range\",\"range\":[5,1,0]," + flags + "}");
    QTest::newRow("range of a text") << options("{\"name\":\"a\",\"type\":\"string\",\"constraint\":\"range\",\"range\":[1,5,0]," + flags + "}");
    QTest::newRow("list of words holding a text") << options("{\"name\":\"a\",\"type\":\"int\",\"constraint\":\"words\",\"words\":[1,\"x\"]," + flags + "}");
    QTest::newRow("value that does not fit") << options("{\"name\":\"a\",\"type\":\"bool\",\"constraint\":\"none\",\"value\":\"yes\"," + flags + "}");
    QTest::newRow("flags missing") << options("{\"name\":\"a\",\"type\":\"bool\",\"constraint\":\"none\",\"count\":1}");
}

void TestScanner_::wireRefusesNonsense()
{
    QFETCH(QByteArray, stream);
    ScanWire::Reader reader;
    reader.feed(stream);
    ScanWire::Message m;
    QVERIFY(!reader.next(&m));
    QVERIFY(reader.broken());
    // Nothing after it is read either.
    reader.feed(ScanWire::StoppedMessage());
    QVERIFY(!reader.next(&m));
}

QTEST_GUILESS_MAIN(TestScanner_)
#include "tst_scanner.moc"
