// Times the Collection grid's "Card Image" view on a large collection: the
// first window of 1000 records in a 1400x900 grid, from handing the grid its
// dataset until the cards on screen are drawn with their pictures; then a
// scroll from the first card to the last, one wheel step per frame, each
// frame drawn at once; and the peak memory of the process at the end.
//
// The scroll runs twice. Back to back, the pictures of the cards scrolled in
// are never asked for (the grid waits until scrolling pauses), so that pass
// times drawing alone. Paced like a hand on the wheel (a step every 40 ms),
// the pictures arrive between the steps, so that pass also carries their
// reading, delivery and redrawing; besides the frames it reports the
// longest single event the UI thread handled meanwhile.
//
// Usage: bench_collection_grid [FILE] — without a file, 100,000 records are
// generated (seed 7) in a temporary folder first. Runs on any platform
// plugin; offscreen is chosen when QT_QPA_PLATFORM is not set.
#include "LargeCollection.h"

#include "app/KalvorLook.h"
#include "collection/CollectionGridModel.h"
#include "collection/CollectionPictureCache.h"
#include "collection/CollectionQuery.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "common/QorSettings.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/widgets/CardView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int GridWidth = 1400;
constexpr int GridHeight = 900;
constexpr int PictureTimeoutMs = 60000;
constexpr int PacedFrameMs = 40;

constexpr double FirstScreenGoalMs = 500;
constexpr double FrameGoalMs = 50;
constexpr double MemoryGoalMiB = 400;

// Records how long the UI thread spends on each event it handles at the top
// level, so that a stall outside the timed frames (a delivery of pictures,
// the repaint it causes) shows up too.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || !m_recording)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const bool done = QApplication::notify(receiver, event);
        const double ms = t.nsecsElapsed() / 1e6;
        --m_depth;
        if (ms > m_longestMs) {
            m_longestMs = ms;
            m_longestType = int(event->type());
        }
        return done;
    }

    void startRecording()
    {
        m_recording = true;
        m_longestMs = 0;
        m_longestType = 0;
    }
    void stopRecording() { m_recording = false; }
    double longestMs() const { return m_longestMs; }
    int longestType() const { return m_longestType; }

private:
    int m_depth = 0;
    bool m_recording = false;
    double m_longestMs = 0;
    int m_longestType = 0;
};

// Counts the paint events a widget gets, to show each frame really drew.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct FrameStats
{
    int frames = 0;
    double medianMs = 0;
    double p99Ms = 0;
    double maxMs = 0;
    int over = 0; // frames over the goal
    int paints = 0;
};

FrameStats statsOf(std::vector<double> times)
{
    FrameStats s;
    s.frames = int(times.size());
    if (times.empty())
        return s;
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size() - 1) + 0.5))]; };
    s.medianMs = at(0.5);
    s.p99Ms = at(0.99);
    s.maxMs = times.back();
    s.over = int(std::count_if(times.begin(), times.end(), [](double t) { return t > FrameGoalMs; }));
    return s;
}

// A line of /proc/self/status in KiB, 0 when missing.
qint64 procStatusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QSet<int> visibleIds(const TfrmKalvorCollectionGrid &grid)
{
    QSet<int> ids;
    const auto range = grid.tvListCardPicture()->visibleRowRange();
    for (int row = range.first; row >= 0 && row <= range.second; ++row) {
        const int id = grid.model()->recordId(row);
        if (id > 0)
            ids.insert(id);
    }
    return ids;
}

// Cards on screen whose front or back picture the model can give now.
int visibleCardsWithPictures(const TfrmKalvorCollectionGrid &grid)
{
    const CollectionGridModel *model = grid.model();
    const auto range = grid.tvListCardPicture()->visibleRowRange();
    int n = 0;
    for (int row = range.first; row >= 0 && row <= range.second; ++row) {
        const bool front = !model->data(model->index(row, model->frontPictureColumn()), CollectionGridModel::PictureRole).isNull();
        const bool back = !model->data(model->index(row, model->backPictureColumn()), CollectionGridModel::PictureRole).isNull();
        if (front || back)
            ++n;
    }
    return n;
}

struct FirstScreen
{
    double ms = 0;
    double picturesMs = 0; // until the cache had reported every card on screen
    bool complete = false;
    int cards = 0;
    int withPictures = 0;
};

// From handing over the dataset until every card on screen has been
// reported by the cache and the view has been drawn again.
FirstScreen timeFirstScreen(TfrmKalvorCollectionGrid &grid, CollectionPictureCache &cache, CachedDataSet &dataset)
{
    FirstScreen out;
    QSet<int> reported;
    QSet<int> wanted;
    QEventLoop loop;
    const auto connection = QObject::connect(&cache, &CollectionPictureCache::picturesReady, &loop, [&](const QVector<int> &ids) {
        for (int id : ids)
            reported.insert(id);
        if (!wanted.isEmpty() && reported.contains(wanted))
            loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);

    QElapsedTimer t;
    t.start();
    grid.setDataSet(&dataset);
    wanted = visibleIds(grid);
    if (!reported.contains(wanted)) {
        timeout.start(PictureTimeoutMs);
        loop.exec();
    }
    out.picturesMs = t.nsecsElapsed() / 1e6;
    grid.tvListCardPicture()->viewport()->repaint();
    out.ms = t.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    out.complete = reported.contains(wanted);
    out.cards = int(wanted.size());
    out.withPictures = visibleCardsWithPictures(grid);
    return out;
}

// From the top of the window to its bottom, one wheel step per frame; each
// frame moves, draws at once and handles what it queued. pacedMs > 0 lets
// the event loop run until that much time has passed since the frame began.
std::vector<double> scrollThrough(QApplication &app, TfrmKalvorCollectionGrid &grid, int pacedMs)
{
    CardView *cards = grid.tvListCardPicture();
    QScrollBar *bar = cards->verticalScrollBar();
    bar->setValue(0);
    cards->viewport()->repaint();
    app.processEvents();
    const int step = std::max(1, QApplication::wheelScrollLines() * bar->singleStep());
    std::vector<double> times;
    QElapsedTimer frame;
    while (bar->value() < bar->maximum()) {
        frame.start();
        bar->setValue(std::min(bar->value() + step, bar->maximum()));
        cards->viewport()->repaint();
        app.processEvents();
        times.push_back(frame.nsecsElapsed() / 1e6);
        if (pacedMs > 0) {
            while (frame.elapsed() < pacedMs) {
                app.processEvents(QEventLoop::AllEvents, int(pacedMs - frame.elapsed()));
                QThread::usleep(500);
            }
        }
    }
    return times;
}

void printFrames(const char *name, const FrameStats &s)
{
    std::printf("%-34s %7d %9.1f %9.1f %9.1f %9d %8d\n", name, s.frames, s.medianMs, s.p99Ms, s.maxMs, s.over, s.paints);
}

const char *verdict(bool ok)
{
    return ok ? "met" : "MISSED";
}

} // namespace

int main(int argc, char *argv[])
{
    PrepareGeneratorProcess();
    TimingApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);
    ApplyKalvorLook(1);

    try {
        const QString file = LargeCollectionFile(argc, argv, temp);

        FbAttachment db;
        db.attach(file);
        QElapsedTimer readTimer;
        readTimer.start();
        const CollectionWindow window = ReadCollectionWindow(db, CollectionLoadRequest{});
        const double readMs = readTimer.nsecsElapsed() / 1e6;
        CachedDataSet tabMain(&db, QStringLiteral("tabMain"));
        tabMain.setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
        tabMain.setComputedFields(MainComputedColumns());
        tabMain.load(window.rows);

        CollectionPictureCache cache;
        cache.setDatabase(file, {});
        TfrmKalvorCollectionGrid grid;
        grid.resize(GridWidth, GridHeight);
        grid.setPictureSource(&cache);
        grid.setView(GridView::tvListCardPicture);
        grid.show();
        app.processEvents();

        // Cold: the cache's worker attaches to the file on its first read.
        const FirstScreen cold = timeFirstScreen(grid, cache, tabMain);
        const qint64 readsCold = cache.readCount();
        // Again with the worker attached and the engine's pages warm, as
        // after "Refresh".
        grid.setDataSet(nullptr);
        cache.clear();
        app.processEvents();
        const FirstScreen warm = timeFirstScreen(grid, cache, tabMain);

        PaintCounter counter;
        grid.tvListCardPicture()->viewport()->installEventFilter(&counter);
        const std::vector<double> fast = scrollThrough(app, grid, 0);
        const int fastPaints = counter.paints;
        app.startRecording();
        const std::vector<double> paced = scrollThrough(app, grid, PacedFrameMs);
        // The pictures asked for at the bottom arrive after the last step.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1000)
            app.processEvents(QEventLoop::AllEvents, 50);
        app.stopRecording();
        const int pacedPaints = counter.paints - fastPaints;
        grid.tvListCardPicture()->viewport()->removeEventFilter(&counter);

        const CardView *cards = grid.tvListCardPicture();
        const double peakMiB = procStatusKiB("VmHWM") / 1024.0;
        FrameStats fastStats = statsOf(fast);
        fastStats.paints = fastPaints;
        FrameStats pacedStats = statsOf(paced);
        pacedStats.paints = pacedPaints;

        std::printf("file %s: %lld records, window rows %d, read %.1f ms\n", qPrintable(file),
                    static_cast<long long>(window.recCount), tabMain.rowCount(), readMs);
        std::printf("grid %dx%d \"Card Image\": card %dx%d, %d per line, scroll range %d px, wheel step %d px, platform %s\n",
                    GridWidth, GridHeight, cards->cardSize().width(), cards->cardSize().height(), cards->cardsPerRow(),
                    cards->verticalScrollBar()->maximum(), QApplication::wheelScrollLines() * cards->verticalScrollBar()->singleStep(),
                    qPrintable(QGuiApplication::platformName()));
        std::printf("\n%-34s %9s %11s %8s %14s %10s\n", "first screen", "ms", "pictures ms", "cards", "with picture",
                    "complete");
        std::printf("%-34s %9.1f %11.1f %8d %14d %10s\n", "cold (worker attaches)", cold.ms, cold.picturesMs, cold.cards,
                    cold.withPictures, cold.complete ? "yes" : "NO");
        std::printf("%-34s %9.1f %11.1f %8d %14d %10s\n", "warm (after clear)", warm.ms, warm.picturesMs, warm.cards,
                    warm.withPictures, warm.complete ? "yes" : "NO");
        std::printf("\n%-34s %7s %9s %9s %9s %9s %8s\n", "scroll first->last card", "frames", "median", "p99", "max", ">50ms", "paints");
        printFrames("back to back (no pictures asked)", fastStats);
        printFrames("paced 40 ms (pictures arrive)", pacedStats);
        std::printf("longest UI-thread event during the paced pass: %.1f ms (%s)\n", app.longestMs(),
                    QMetaEnum::fromType<QEvent::Type>().valueToKey(app.longestType()));
        std::printf("picture batches read: %lld cold, %d in all; cached %.1f MiB of %.1f MiB\n",
                    static_cast<long long>(readsCold), cache.readCount(), cache.cachedBytes() / 1048576.0,
                    cache.byteLimit() / 1048576.0);
        std::printf("\npeak memory (VmHWM) %.1f MiB, now (VmRSS) %.1f MiB\n", peakMiB, procStatusKiB("VmRSS") / 1024.0);

        const double worstFirst = std::max(cold.ms, warm.ms);
        const double worstFrame = std::max({fastStats.maxMs, pacedStats.maxMs, app.longestMs()});
        std::printf("\ngoals\n");
        std::printf("  first screen under %.0f ms: %s (cold %.1f ms, warm %.1f ms)\n", FirstScreenGoalMs,
                    verdict(worstFirst < FirstScreenGoalMs && cold.complete && warm.complete), cold.ms, warm.ms);
        std::printf("  no frame over %.0f ms:       %s (worst %.1f ms)\n", FrameGoalMs,
                    verdict(worstFrame <= FrameGoalMs), worstFrame);
        std::printf("  peak memory under %.0f MiB: %s (%.1f MiB)\n", MemoryGoalMiB, verdict(peakMiB < MemoryGoalMiB), peakMiB);
        grid.setDataSet(nullptr);
        grid.setPictureSource(nullptr);
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "bench_collection_grid: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
