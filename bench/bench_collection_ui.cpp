// Times the Collection page end to end, as a user sees it: from a click or a
// key until the new rows are in the grid and the pictures of the rows on
// screen have been painted. The real main window (1400x900, the page in
// "Detail and Image", the quick filters in the navigation pane) is driven
// by input events for four actions, five times each:
//
//   Next         a click on "Next"
//   status tick  Space on "Have" in the status tree
//   view-by tick Space on the country with the most records
//   search       "Fra" typed into the search box, then Return (timed from Return)
//
// Each run is split where the time goes: the page's own delay before it
// asks for the rows (the paging or tick timer), the load (a worker attaches
// and reads; then the page takes the rows in), the picture reads (until the
// grid asks for them, then the picture worker), and painting (every paint
// of the window during the run; the last one after the last picture). Beside
// it, the same query read alone through the core reader on an attachment
// kept open, as bench_collection_query reads it, right after each run. The
// goal: end to end within the action's timer + the read alone + 0.2 s.
//
// Usage: bench_collection_ui [FILE] — without a file, 100,000 records are
// generated (seed 7) in a temporary folder first. Runs on any platform
// plugin; offscreen is chosen when QT_QPA_PLATFORM is not set.
#include "LargeCollection.h"

#include "app/FormKalvorMain.h"
#include "app/KalvorLook.h"
#include "collection/CollectionGridModel.h"
#include "collection/CollectionLoader.h"
#include "collection/CollectionPictureCache.h"
#include "collection/CollectionQuery.h"
#include "collection/CollectionSearchIndex.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "collection/GridLayouts.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaEnum>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int WindowWidth = 1400;
constexpr int WindowHeight = 900;
constexpr int Runs = 5;
constexpr int RunTimeoutMs = 60000;
// The page's own delays (FormKalvorCollection.cpp, FormKalvorCollectionFilters.cpp).
constexpr double PagingTimerMs = 500;
constexpr double TickTimerMs = 1000;
constexpr double SlackMs = 200;
// The quick filters' item data (FormKalvorCollectionFilters.cpp).
constexpr int KindRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int CountRole = Qt::UserRole + 2;
constexpr int NameRole = Qt::UserRole + 3;

double msSince(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

// What one run saw, in ms from the input.
struct Run
{
    double total = -1;    // rows in the grid and the visible pictures painted
    double askStart = -1; // the event in which the page asked for the rows began
    double askEnd = -1;
    double landStart = -1; // the loaded rows reached the UI thread
    double landEnd = -1;   // ... and the page had taken them in
    double workerRead = 0; // count + rows as the worker timed them
    double pictureAsk = -1;   // the grid's picture timer fired
    double lastPicture = -1;  // the last delivery of pictures began
    int pictureBatches = 0;
    int visibleRows = 0;
    double paintMs = 0; // every paint event of the window during the run
    int paints = 0;
    double busyMs = 0; // the UI thread handling events during the run
    double longestMs = 0;
    int longestType = 0;
    double readAlone = 0; // the same query through the core reader
    bool complete = false;
};

// Watches every event the UI thread handles while a run is timed: the
// observer learns each event's receiver, type, start and end, how deep it
// was nested, and whether it was a paint not inside another paint.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    std::function<void(QObject *, QEvent::Type, double, double, int, bool)> observer;
    QElapsedTimer clock;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!observer)
            return QApplication::notify(receiver, event);
        const int depth = m_depth++;
        const QEvent::Type type = event->type();
        const bool outerPaint = type == QEvent::Paint && m_paintDepth == 0;
        if (type == QEvent::Paint)
            ++m_paintDepth;
        const double start = msSince(clock);
        const bool done = QApplication::notify(receiver, event);
        const double end = msSince(clock);
        if (type == QEvent::Paint)
            --m_paintDepth;
        --m_depth;
        if (observer)
            observer(receiver, type, start, end, depth, outerPaint);
        return done;
    }

private:
    int m_depth = 0;
    int m_paintDepth = 0;
};

struct Bench
{
    TimingApplication &app;
    TfrmKalvorMain &window;
    TfrmKalvorCollection &page;
    FbAttachment &db;
    QString file;
    CollectionLoader *loader = nullptr;
    QTimer *pictureTimer = nullptr;

    QTableView *table() const { return page.grid()->tvListDetailsPicture(); }

    // IDs of the rows on screen whose pictures the cache does not hold yet.
    int missingPictures(int *visible = nullptr) const
    {
        const CollectionGridModel *model = page.grid()->model();
        QTableView *view = table();
        const int rows = model->rowCount();
        int first = view->rowAt(0);
        int last = view->rowAt(view->viewport()->height() - 1);
        if (first < 0 || rows == 0) {
            if (visible)
                *visible = 0;
            return 0;
        }
        if (last < 0)
            last = rows - 1;
        int missing = 0;
        for (int row = first; row <= last; ++row) {
            const int id = model->recordId(row);
            if (id > 0 && !page.pictureCache()->contains(id, model->largePictures(), model->pictureSize()))
                ++missing;
        }
        if (visible)
            *visible = last - first + 1;
        return missing;
    }

    bool quiet() const
    {
        const TfrmKalvorCollectionFilters *filters = page.quickFilters();
        return !page.inProgress() && !loader->isLoading() && !filters->isFilling() && !filters->isRefillingViewBy() &&
               !page.searchIndexer()->isReading() && missingPictures() == 0;
    }

    // Until the page and its workers have been idle for a while (longer than
    // the tick timer, so a pending tick would have fired).
    void settle()
    {
        QElapsedTimer idle;
        idle.start();
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < RunTimeoutMs) {
            app.processEvents(QEventLoop::WaitForMoreEvents);
            if (!quiet())
                idle.restart();
            else if (idle.elapsed() > TickTimerMs + 300)
                return;
        }
        std::fprintf(stderr, "the page did not settle\n");
    }

    // Gives the input, then handles events until the run is complete.
    Run time(const std::function<void()> &input)
    {
        Run run;
        bool painted = false;
        bool wasInProgress = page.inProgress();
        QWidget *viewport = table()->viewport();
        QObject *cache = page.pictureCache();
        const auto connection = QObject::connect(loader, &CollectionLoader::loaded, &app, [&](const CollectionWindow &w) {
            run.workerRead = double(w.countMilliseconds + w.rowsMilliseconds);
        });

        app.observer = [&](QObject *receiver, QEvent::Type type, double start, double end, int depth, bool outerPaint) {
            if (outerPaint) {
                run.paintMs += end - start;
                ++run.paints;
            }
            // The grid asks for the pictures of new rows at once (a queued
            // call), for scrolled-in rows after a short delay (its timer).
            if (((receiver == pictureTimer && type == QEvent::Timer) || (receiver == page.grid() && type == QEvent::MetaCall)) &&
                run.landEnd >= 0 && run.pictureAsk < 0)
                run.pictureAsk = start;
            if (receiver == cache && type == QEvent::MetaCall && run.landEnd >= 0 && run.total < 0) {
                run.lastPicture = start;
                ++run.pictureBatches;
            }
            // A paint of the grid after the rows landed, with every picture
            // on screen in the cache, has drawn them all.
            // The run ends with the event that held that paint, which also
            // hands the window's picture to the screen.
            if (receiver == viewport && type == QEvent::Paint && run.landEnd >= 0 && !painted && !page.inProgress() &&
                missingPictures(&run.visibleRows) == 0)
                painted = true;
            if (depth != 0)
                return;
            if (painted && run.total < 0)
                run.total = end;
            run.busyMs += end - start;
            if (end - start > run.longestMs) {
                run.longestMs = end - start;
                run.longestType = int(type);
            }
            const bool inProgress = page.inProgress();
            if (!wasInProgress && inProgress && run.askStart < 0) {
                run.askStart = start;
                run.askEnd = end;
            }
            if (wasInProgress && !inProgress && run.askStart >= 0) {
                run.landStart = start;
                run.landEnd = end;
            }
            wasInProgress = inProgress;
        };

        app.clock.start();
        input();
        while (run.total < 0 && app.clock.elapsed() < RunTimeoutMs)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        app.observer = nullptr;
        QObject::disconnect(connection);
        run.complete = run.total >= 0;
        return run;
    }

    // The request the page made for what it shows now, read again through
    // the core reader as bench_collection_query reads it.
    double readAlone(bool knownCount)
    {
        TCollectionPageSettings pageSettings;
        pageSettings.load(Settings().FIniGeneralUserSettings);
        const SortOrder sort = EffectiveSortOrder(pageSettings.sortFields, pageSettings.sortDescFields, Settings().FSortName);
        CollectionLoadRequest request;
        request.filter = page.filterState();
        request.sortFields = sort.fields;
        request.sortDescendingFields = sort.descending;
        request.window = page.window();
        request.pageSize = Settings().FPageSize;
        request.searchIndex = page.searchIndexer()->current(file);
        if (knownCount)
            request.knownCount = page.recordCount();
        else if (const std::optional<qint64> summed = SummedViewByCount(request.filter))
            request.knownCount = *summed;
        QElapsedTimer t;
        t.start();
        const CollectionWindow w = ReadCollectionWindow(db, request, [this] {
            auto second = std::make_unique<FbAttachment>();
            second->attach(file);
            return second;
        });
        const double ms = msSince(t);
        if (w.recCount != page.recordCount() || int(w.rows.rows.size()) != page.mainDataSet().rowCount())
            std::fprintf(stderr, "the read alone differs from the page: %lld/%lld records, %d/%d rows\n",
                         static_cast<long long>(w.recCount), static_cast<long long>(page.recordCount()), int(w.rows.rows.size()),
                         page.mainDataSet().rowCount());
        return ms;
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const char *eventName(int type)
{
    const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name ? name : "?";
}

struct Action
{
    const char *name;
    double timerMs;
    std::vector<Run> runs;
};

void printHeader()
{
    std::printf("  %-5s %8s %7s %7s %7s %6s %7s %7s %8s %6s %6s %7s %6s  %9s %6s\n", "", "total", "timer", "load", "worker", "land",
                "picwait", "picread", "lastpnt", "paint", "paints", "busy", "worst", "batch/rows", "read");
}

void printRun(int index, const Run &r)
{
    const double load = r.landStart - r.askEnd;
    const double land = r.landEnd - r.landStart;
    const double picWait = r.pictureAsk >= 0 ? r.pictureAsk - r.landEnd : 0;
    const double picRead = r.lastPicture >= 0 && r.pictureAsk >= 0 ? r.lastPicture - r.pictureAsk : 0;
    const double lastPaint = r.total - std::max({r.landEnd, r.lastPicture});
    std::printf("  run %d %8.0f %7.0f %7.0f %7.0f %6.0f %7.0f %7.0f %8.0f %6.0f %6d %7.0f %6.0f  %5d/%-3d %6.0f %s%s\n", index,
                r.total, r.askStart, load, r.workerRead, land, picWait, picRead, lastPaint, r.paintMs, r.paints, r.busyMs,
                r.longestMs, r.pictureBatches, r.visibleRows, r.readAlone, eventName(r.longestType),
                r.complete ? "" : "  INCOMPLETE");
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen, a screen larger than the window (the plugin's own is
    // 800x800, and the window would shrink to it).
    QTemporaryDir screenDir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = screenDir.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    PrepareGeneratorProcess();
    TimingApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);
    // No welcome dialog over the window; the Collection page first.
    Settings().FFirstRun = false;
    Settings().FStartHomeModule = false;
    Settings().FStartModule = 1;
    Settings().FAppPositionMaximized = false;
    Settings().FAppPositionLeft = 0;
    Settings().FAppPositionTop = 0;
    Settings().FAppPositionWidth = WindowWidth;
    Settings().FAppPositionHeight = WindowHeight;
    ApplyKalvorLook(Settings().FColorScheme);

    try {
        const QString file = LargeCollectionFile(argc, argv, temp);

        SilentDatabaseUi ui;
        TDMKalvor dm(&ui);
        if (!OpenDatabase(dm, file, ui)) {
            std::fprintf(stderr, "bench_collection_ui: the file did not open: %s\n", qPrintable(ui.lastMessage));
            return 1;
        }
        TDMKalvorList lists(dm);
        lists.SetDataSetApplicationStart();
        TfrmKalvorMain window(dm, ui);
        window.setListModule(&lists);
        window.resize(WindowWidth, WindowHeight);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "bench_collection_ui: the window was not shown\n");
            return 1;
        }
        auto *page = qobject_cast<TfrmKalvorCollection *>(window.page(TfrmKalvorMain::ModuleCollection));
        if (!page) {
            std::fprintf(stderr, "bench_collection_ui: no Collection page\n");
            return 1;
        }
        page->setGridView(GridView::tvListDetailsPicture);

        FbAttachment db;
        db.attach(file);
        // Wakes the waiting loops now and then; waiting never spins, so the
        // workers have the processor.
        QTimer wake;
        wake.start(25);
        Bench bench{app, window, *page, db, file};
        bench.loader = page->findChild<CollectionLoader *>();
        for (QTimer *timer : page->grid()->findChildren<QTimer *>(Qt::FindDirectChildrenOnly)) {
            if (timer->isSingleShot() && timer->interval() < 100)
                bench.pictureTimer = timer;
        }
        if (!bench.loader || !bench.pictureTimer) {
            std::fprintf(stderr, "bench_collection_ui: the page's loader or picture timer was not found\n");
            return 1;
        }
        auto *nextButton = page->findChild<QToolButton *>(QStringLiteral("btnNext"));
        auto *priorButton = page->findChild<QToolButton *>(QStringLiteral("btnPrior"));
        // Next as soon as the first window is listed, while the page reads
        // its quick filters and search index in the background: once, and
        // apart from the goal, since those reads share the processor.
        QElapsedTimer opening;
        opening.start();
        while (opening.elapsed() < RunTimeoutMs && (page->recordCount() == 0 || page->inProgress()))
            app.processEvents(QEventLoop::WaitForMoreEvents);
        const Run opened = bench.time([&] { QTest::mouseClick(nextButton, Qt::LeftButton); });
        // The first window, the quick filters and the search index, read
        // in the background after the page opens.
        while (opening.elapsed() < RunTimeoutMs && !(page->recordCount() > 0 && page->searchIndexer()->current(file) &&
                                                     page->quickFilters()->statusTree()->topLevelItemCount() > 1))
            app.processEvents(QEventLoop::WaitForMoreEvents);
        bench.settle();
        QTest::mouseClick(priorButton, Qt::LeftButton);
        bench.settle();
        std::printf("file %s: %lld records; window %dx%d, grid %dx%d \"Detail and Image\", row height %d; platform %s\n",
                    qPrintable(file), static_cast<long long>(page->recordCount()), window.frameGeometry().width(),
                    window.frameGeometry().height(),
                    bench.table()->viewport()->width(), bench.table()->viewport()->height(),
                    bench.table()->verticalHeader()->defaultSectionSize(), qPrintable(QGuiApplication::platformName()));

        // The lists are rebuilt as counts change: their rows are looked up
        // afresh before each input.
        {
            // The machine's load beside the figures: they move with it.
            QFile loadavg(QStringLiteral("/proc/loadavg"));
            if (loadavg.open(QIODevice::ReadOnly))
                std::printf("load average %s\n", loadavg.readAll().trimmed().constData());
        }
        TfrmKalvorCollectionFilters *filters = page->quickFilters();
        QTreeWidget *statusTree = filters->statusTree();
        const auto statusRow = [statusTree](bool all) -> QTreeWidgetItem * {
            for (int g = 0; g < statusTree->topLevelItemCount(); ++g) {
                QTreeWidgetItem *group = statusTree->topLevelItem(g);
                for (int c = 0; c < group->childCount(); ++c) {
                    QTreeWidgetItem *item = group->child(c);
                    if (all ? item->data(0, KindRole).toInt() == int(QuickFilterTick::Kind::All)
                            : item->data(0, NameRole).toString() == QLatin1String("Have"))
                        return item;
                }
            }
            return nullptr;
        };
        QListWidget *viewByList = filters->viewByList();
        QString countryKey;
        {
            qint64 most = -1;
            for (int i = 0; i < viewByList->count(); ++i) {
                QListWidgetItem *item = viewByList->item(i);
                if (item->data(KindRole).toInt() == int(QuickFilterTick::Kind::Value) && item->data(CountRole).toLongLong() > most) {
                    most = item->data(CountRole).toLongLong();
                    countryKey = item->data(KeyRole).toString();
                }
            }
        }
        const auto viewByRow = [viewByList, &countryKey](bool all) -> QListWidgetItem * {
            for (int i = 0; i < viewByList->count(); ++i) {
                QListWidgetItem *item = viewByList->item(i);
                if (all ? item->data(KindRole).toInt() == int(QuickFilterTick::Kind::All)
                        : item->data(KindRole).toInt() == int(QuickFilterTick::Kind::Value) && item->data(KeyRole).toString() == countryKey)
                    return item;
            }
            return nullptr;
        };
        if (!statusRow(true) || !statusRow(false) || !viewByRow(true) || !viewByRow(false)) {
            std::fprintf(stderr, "bench_collection_ui: the quick filters lack \"Have\" or a country\n");
            return 1;
        }
        const auto spaceOn = [](QAbstractItemView *view, const QModelIndex &index) {
            view->setFocus();
            view->setCurrentIndex(index);
            QTest::keyClick(view, Qt::Key_Space);
        };
        const auto tickStatus = [&](bool all) { spaceOn(statusTree, statusTree->indexFromItem(statusRow(all))); };
        const auto tickValue = [&](bool all) { spaceOn(viewByList, viewByList->indexFromItem(viewByRow(all))); };

        // Each action five times; `undo` brings the page back between runs.
        std::vector<Action> actions;
        const auto measure = [&](const char *name, double timerMs, bool knownCount, const std::function<void()> &prepare,
                                 const std::function<void()> &input, const std::function<void()> &undo) {
            Action action{name, timerMs, {}};
            for (int i = 0; i < Runs; ++i) {
                if (prepare)
                    prepare();
                Run r = bench.time(input);
                bench.settle();
                r.readAlone = bench.readAlone(knownCount);
                action.runs.push_back(r);
                if (undo) {
                    undo();
                    bench.settle();
                }
            }
            actions.push_back(action);
        };
        measure("status tick", TickTimerMs, false, {}, [&] { tickStatus(false); }, [&] { tickStatus(true); });
        measure("view-by tick", TickTimerMs, false, {}, [&] { tickValue(false); }, [&] { tickValue(true); });
        QLineEdit *box = page->searchBox();
        measure(
            "search", 0, false,
            [&] {
                box->setFocus();
                QTest::keyClicks(box, QStringLiteral("Fra"));
            },
            [&] { QTest::keyClick(box, Qt::Key_Return); }, [&] { page->clearFilterAction()->trigger(); });
        measure("Next", PagingTimerMs, true, {}, [&] { QTest::mouseClick(nextButton, Qt::LeftButton); }, {});

        std::printf("\nms from the input; timer = until the page asked for the rows, load = until they reached the UI\n"
                    "thread (worker = its own count + rows), land = the page taking them in, pic wait = until the grid\n"
                    "asked for pictures, pic read = until the last picture batch arrived, last paint = from then until\n"
                    "painted; paint = every paint of the window in the run; busy = the UI thread handling events\n");
        for (const Action &a : actions) {
            std::printf("\n%s (timer %.0f ms)\n", a.name, a.timerMs);
            printHeader();
            int index = 1;
            for (const Run &r : a.runs)
                printRun(index++, r);
        }

        std::printf("\nNext just after opening (background reads running), not in the goal\n");
        printHeader();
        printRun(1, opened);

        std::printf("\n%-14s %10s %10s %10s %12s %12s %8s\n", "median of 5", "end-to-end", "timer", "read alone", "goal", "over goal",
                    "");
        bool allMet = true;
        for (const Action &a : actions) {
            std::vector<double> totals, reads;
            bool complete = true;
            for (const Run &r : a.runs) {
                totals.push_back(r.total);
                reads.push_back(r.readAlone);
                complete = complete && r.complete;
            }
            const double total = median(totals);
            const double read = median(reads);
            const double goal = a.timerMs + read + SlackMs;
            const bool met = complete && total <= goal;
            allMet = allMet && met;
            std::printf("%-14s %10.0f %10.0f %10.0f %12.0f %+12.0f %8s\n", a.name, total, a.timerMs, read, goal, total - goal,
                        met ? "met" : "MISSED");
        }
        std::printf("\ngoal: end-to-end <= timer + read alone + %.0f ms: %s\n", SlackMs, allMet ? "met" : "MISSED");
        window.FForceClose = true;
        window.close();
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "bench_collection_ui: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
