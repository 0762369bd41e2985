#pragma once

#include <QElapsedTimer>
#include <QString>

// Measures short spans: the debug timings of the collection queries and the
// pace of the busy box's spinner. A monotonic clock, so a change of the
// system time never gives a negative span.
class TStopWatch
{
public:
    // With startNow the watch runs from its creation.
    explicit TStopWatch(bool startNow = false);

    void Start();
    // Freezes the span at the current moment; a watch never started or
    // stopped reads as zero.
    void Stop();
    bool IsRunning() const { return FRunning; }

    // The span from Start to Stop, or to now while the watch runs.
    qint64 ElapsedMilliseconds() const;
    QString ElapsedText() const { return FormatElapsed(ElapsedMilliseconds()); }

    // Whole days, then the rest of the day as "hh:nn:ss.z" (milliseconds
    // without leading zeros): "1 days, 02:03:04.5".
    static QString FormatElapsed(qint64 milliseconds);

private:
    QElapsedTimer FTimer;
    qint64 FStopped = 0;
    bool FRunning = false;
};
