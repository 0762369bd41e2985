/*
 * Checks TStopWatch in two ways. A data table feeds millisecond counts to the static FormatElapsed
 * and compares the text it returns. A timing test drives one watch through Start, Stop and a
 * second Start, using real sleeps in between.
 */
#include "common/StopWatch.h"

#include <QThread>
#include <QtTest>

class TestStopWatch : public QObject
{
    Q_OBJECT
private slots:
    void elapsedText_data();
    void elapsedText();
    void measures();
};

// Expected format is whole days, then zero-padded hours, minutes and seconds, then the millisecond
// remainder with no leading zeros, so 5 ms reads .5 while 1500 ms reads 01.500.
void TestStopWatch::elapsedText_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << qint64(0) << "0 days, 00:00:00.0";
    QTest::newRow("milliseconds unpadded") << qint64(5) << "0 days, 00:00:00.5";
    QTest::newRow("half a second") << qint64(1500) << "0 days, 00:00:01.500";
    QTest::newRow("minute") << qint64(61001) << "0 days, 00:01:01.1";
    QTest::newRow("hours") << qint64(3723004) << "0 days, 01:02:03.4";
    QTest::newRow("last moment of a day") << qint64(86399999) << "0 days, 23:59:59.999";
    QTest::newRow("whole day") << qint64(86400000) << "1 days, 00:00:00.0";
    // 3661005 ms is 1 h, 1 min, 1 s and 5 ms, so two days plus that reads 2 days, 01:01:01.5.
    QTest::newRow("days and more") << qint64(2 * 86400000LL + 3661005) << "2 days, 01:01:01.5";
    // A negative count is expected to read as zero.
    QTest::newRow("negative reads as nothing") << qint64(-20) << "0 days, 00:00:00.0";
}

void TestStopWatch::elapsedText()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    QCOMPARE(TStopWatch::FormatElapsed(milliseconds), text);
}

void TestStopWatch::measures()
{
    // A watch that was never started reports zero.
    TStopWatch idle;
    QCOMPARE(idle.ElapsedMilliseconds(), qint64(0));

    TStopWatch watch;
    watch.Start();
    QThread::msleep(30);
    // A sleep only guarantees a lower bound, so only >= can be checked.
    QVERIFY(watch.ElapsedMilliseconds() >= 30);
    watch.Stop();
    const qint64 frozen = watch.ElapsedMilliseconds();
    // Once stopped, the reading must stay fixed while time passes.
    QThread::msleep(20);
    QCOMPARE(watch.ElapsedMilliseconds(), frozen);
    QVERIFY(watch.ElapsedText().startsWith(QLatin1String("0 days, 00:00:00.")));

    // Starting again measures from the new start.
    watch.Start();
    // Right after the restart almost no time has passed, so the reading falls below the frozen
    // value of at least 30 ms.
    QVERIFY(watch.ElapsedMilliseconds() < frozen);
}

QTEST_GUILESS_MAIN(TestStopWatch)
#include "tst_stopwatch.moc"
