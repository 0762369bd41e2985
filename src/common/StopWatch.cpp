/*
 * Times spans with a monotonic QElapsedTimer and can freeze a span with Stop; FormatElapsed
 * renders a span as days plus clock time.
 */
#include "common/StopWatch.h"

TStopWatch::TStopWatch(bool startNow)
{
    if (startNow)
        Start();
}

void TStopWatch::Start()
{
    FTimer.start();
    // A restart discards any span frozen by an earlier Stop.
    FStopped = 0;
    FRunning = true;
}

void TStopWatch::Stop()
{
    // Stopping twice keeps the span from the first Stop.
    if (!FRunning)
        return;
    FStopped = FTimer.elapsed();
    FRunning = false;
}

qint64 TStopWatch::ElapsedMilliseconds() const
{
    return FRunning ? FTimer.elapsed() : FStopped;
}

QString TStopWatch::FormatElapsed(qint64 milliseconds)
{
    // Negative input is clamped to zero. For example, 90061007 ms splits into 1 day, 01 hour, 01
    // minute, 01 second and 7 ms.
    const qint64 ms = qMax<qint64>(0, milliseconds);
    constexpr qint64 day = 24 * 60 * 60 * 1000;
    const qint64 days = ms / day;
    qint64 rest = ms % day;
    const int hours = int(rest / 3600000);
    rest %= 3600000;
    const int minutes = int(rest / 60000);
    rest %= 60000;
    const int seconds = int(rest / 1000);
    const int millis = int(rest % 1000);
    return QStringLiteral("%1 days, %2:%3:%4.%5")
        .arg(days)
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis);
}
