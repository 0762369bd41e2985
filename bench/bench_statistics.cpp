// Times the Statistics page on a large collection. For each of the twenty
// views, unfiltered, with one status ticked and with a search over all
// fields: the page's path from the request to the chart's rows (the
// statement opened on a worker, the rows handed over and put in chart
// order), beside the same statement alone in a bare loop on an open
// attachment. Then the chart rebuilt from memory on the page, at 20
// categories per page and with "all" on the largest view.
// Medians of 3 runs after one warm-up run.
// Usage: bench_statistics [FILE] — without a file, 100,000 records are
// generated (seed 7) in a temporary folder first.
#include "LargeCollection.h"

#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "platform/data/DataSetOpener.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "stats/FormKalvorStatistics.h"
#include "stats/StatisticsQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Runs = 3;

double medianMs(const std::function<void()> &work)
{
    work(); // warm-up
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int pipeline(const QString &file, const SqlClause &statement)
{
    DataSetOpener opener(file, FbConnectOptions(), {{statement.text, statement.params}});
    opener.start();
    opener.wait();
    QVector<StatisticsRow> rows;
    const QVector<DataRows> results = opener.takeResults();
    if (!results.isEmpty())
        for (const QVector<QVariant> &values : results.first().rows)
            rows.append(StatisticsRowFromValues(values));
    return int(ChartOrder(rows, false).size());
}

int bare(FbAttachment &db, const SqlClause &statement)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, statement.text);
    st.bindAll(statement.params);
    st.open();
    int rows = 0;
    while (st.fetch()) {
        for (int c = 0; c < 3; ++c)
            (void)st.value(c);
        ++rows;
    }
    tr.commit();
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);
    const QString file = LargeCollectionFile(argc, argv, temp);

    FbAttachment db;
    db.attach(file);
    int status = 0;
    {
        FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
        status = tr.scalar(QStringLiteral("SELECT FIRST 1 STA_ID FROM BAN_COL_STA_LINK GROUP BY STA_ID ORDER BY COUNT(*) DESC")).toInt();
        tr.commit();
    }
    CollectionFilterState none;
    CollectionFilterState ticked;
    ticked.statusTicks = {QuickFilterTick::value(QString::number(status))};
    CollectionFilterState search;
    search.searchText = QStringLiteral("ban");
    const std::pair<const char *, CollectionFilterState *> filters[] = {{"all", &none}, {"status", &ticked}, {"search", &search}};

    const QStringList captions = StatisticsViewCaptions();
    std::printf("%-22s %-7s %7s %12s %12s\n", "view", "filter", "rows", "page ms", "bare ms");
    int largestView = 0;
    int largestRows = -1;
    for (int view = 0; view < StatisticsViewCount; ++view) {
        for (const auto &[name, state] : filters) {
            const SqlClause statement = StatisticsStatement(view, StatisticsWhere(*state));
            int rows = 0;
            const double page = medianMs([&] { rows = pipeline(file, statement); });
            const double alone = medianMs([&] { bare(db, statement); });
            std::printf("%-22s %-7s %7d %12.1f %12.1f\n", qPrintable(captions[view].trimmed()), name, rows, page, alone);
            std::fflush(stdout);
            if (state == &none && rows > largestRows) {
                largestRows = rows;
                largestView = view;
            }
        }
    }
    db.detach();

    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    if (!dm.SetConnection(file)) {
        std::printf("cannot open %s\n", qPrintable(file));
        return 1;
    }
    TfrmKalvorStatistics page(dm);
    page.resize(1200, 800);
    page.show();
    while (!page.FFormShow)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    page.viewByBox()->setCurrentIndex(largestView);
    const ChartKind kinds[] = {ChartKind::Bar, ChartKind::Column, ChartKind::Line, ChartKind::Pie};
    for (int items : {2, 0}) {
        page.itemsPerPageBox()->setCurrentIndex(items);
        for (ChartKind kind : kinds) {
            const double ms = medianMs([&] {
                page.setChartKind(kind);
                QCoreApplication::processEvents();
            });
            std::printf("chart %-22s %d rows, %-4s per page, kind %d: %.1f ms\n", qPrintable(captions[largestView].trimmed()),
                        largestRows, items == 0 ? "all" : "20", int(kind), ms);
        }
    }
    return 0;
}
