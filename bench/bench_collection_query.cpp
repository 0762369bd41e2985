// Times the Collection page's loads on a large collection: the counts and the
// first window, the next window, a search over all fields, a "View by" tick
// and a status tick. Each is timed three ways: through ReadCollectionWindow,
// through the same statements run in a bare loop (what our layer costs on
// top), and as the one-statement form that reads every column with
// FIRST/SKIP and groups all status links (what the two-stage read saves).
// Searches use the search index, as the page does once it has read it; the
// time to read the index is shown first, and one search is also timed
// without it.
// Then the sorts a header click asks for (every sortable column of the
// "Detail" table, both ways, and a three-column sort) and filter builder
// conditions, each as the page loads after the change (with its count),
// against the same statements in a bare loop.
// Usage: bench_collection_query [FILE] — without a file, 100,000 records are
// generated (seed 7) in a temporary folder first.
#include "LargeCollection.h"

#include "collection/CollectionFilter.h"
#include "collection/CollectionQuery.h"
#include "collection/CollectionQuickFilters.h"
#include "collection/CollectionSearchIndex.h"
#include "collection/CollectionSort.h"
#include "collection/FilterBuilder.h"
#include "collection/GridViews.h"
#include "common/QorSettings.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Runs = 3;

double medianMs(const std::function<void()> &work)
{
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

int drain(FbStatement &st)
{
    int rows = 0;
    while (st.fetch()) {
        for (int c = 0; c < st.columnCount(); ++c)
            (void)st.value(c);
        ++rows;
    }
    return rows;
}

// The same statements as ReadCollectionWindow, without building rows.
void bareLoad(FbAttachment &db, const CollectionLoadRequest &r)
{
    const SqlClause where = BuildMainFilter(r.filter);
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    const qint64 count = r.knownCount ? *r.knownCount : CountMatchingRecords(tr, where);
    const PageWindow w = FitWindow(r.window, count, r.pageSize);
    const SqlClause order = SortsMatchingRecords(count, w) ? BuildSortedOrderBy(r.sortFields, r.sortDescendingFields)
                                                           : BuildMainOrderBy(r.sortFields, r.sortDescendingFields);
    const SqlClause ids = MainIdWindowStatement(where, order, w);
    FbStatement idSt(tr, ids.text);
    idSt.bindAll(ids.params);
    idSt.open();
    QVariantList idList;
    while (idSt.fetch())
        idList.append(idSt.value(0));
    if (where.isEmpty() && OrderFollowsAnIndex(r.sortFields, r.sortDescendingFields)) {
        const SqlClause rowsStatement = MainWindowRowsStatement(ids);
        FbStatement rows(tr, rowsStatement.text);
        rows.bindAll(rowsStatement.params);
        rows.open();
        drain(rows);
        return;
    }
    for (int start = 0; start < idList.size(); start += 500) {
        const QVariantList chunk = idList.mid(start, 500);
        FbStatement rows(tr, MainRowsStatement(int(chunk.size())));
        rows.bindAll(chunk);
        rows.open();
        drain(rows);
    }
}

// The one-statement form: every column, all status links grouped, FIRST/SKIP
// on the full rows.
void oneStatementLoad(FbAttachment &db, const CollectionLoadRequest &r)
{
    const SqlClause where = BuildMainFilter(r.filter);
    const SqlClause order = BuildMainOrderBy(r.sortFields, r.sortDescendingFields);
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    const qint64 count = r.knownCount ? *r.knownCount : CountMatchingRecords(tr, where);
    const PageWindow w = FitWindow(r.window, count, r.pageSize);
    const QString sql =
        QStringLiteral("SELECT FIRST %1 SKIP %2 COL.*, COALESCE(COL.NAME, '') || '  (' || COALESCE(CAST(COL.FIRST_ISSUED_YEAR AS "
                       "VARCHAR(11)), '') || ' - ' || COALESCE(CAST(COL.LAST_ISSUED_YEAR AS VARCHAR(11)), '') || ')' AS NAME_YEAR, "
                       "RIGHT('0000000' || COL.ID, 7) AS INDEX_AUTO_SHOW, STA.STA_ID AS STATUS_ID, STA.STA_NAME AS STATUS_NAME, "
                       "CAST(0 AS INT) AS NEW_SORT FROM BAN_COLLECTION COL LEFT OUTER JOIN (SELECT LNK.COL_ID, LIST(STA.SYS_INDEX) AS "
                       "STA_ID, LIST(STA.NAME) AS STA_NAME FROM BAN_COL_STA_LINK LNK INNER JOIN (SELECT ID, SYS_INDEX, NAME FROM "
                       "BAN_STATUS WHERE SYS = 1) STA ON (LNK.STA_ID = STA.ID) GROUP BY LNK.COL_ID) AS STA ON (STA.COL_ID = COL.ID) ")
            .arg(w.to - w.from)
            .arg(w.from) +
        where.text + QLatin1Char(' ') + order.text;
    FbStatement st(tr, sql);
    st.bindAll(where.params);
    st.open();
    drain(st);
}

} // namespace

int main(int argc, char *argv[])
{
    PrepareGeneratorProcess();
    QGuiApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);

    try {
        const QString file = LargeCollectionFile(argc, argv, temp);

        FbAttachment db;
        db.attach(file);
        int haveId = 0;
        QString countryKey;
        qint64 countryCount = 0;
        {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            haveId = tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS = 1 AND SYS_INDEX = 1")).toInt();
            FbStatement st(tr, QStringLiteral("SELECT FIRST 1 COU_ID, COUNT(*) FROM BAN_COLLECTION GROUP BY COU_ID ORDER BY 2 DESC"));
            st.open();
            if (st.fetch()) {
                countryKey = st.value(0).toString();
                countryCount = st.value(1).toLongLong();
            }
        }

        QElapsedTimer indexTimer;
        indexTimer.start();
        const std::shared_ptr<const CollectionSearchIndex> index = CollectionSearchIndex::Read(db);
        std::printf("search index: %d records read in %lld ms, %.1f MiB\n", index->recordCount(),
                    static_cast<long long>(indexTimer.elapsed()), index->byteSize() / 1048576.0);

        struct Case
        {
            const char *name;
            CollectionLoadRequest request;
        };
        QVector<Case> cases;
        CollectionLoadRequest first;
        cases.append({"counts + first window", first});
        CollectionLoadRequest next = first;
        next.window = {1000, 2000};
        {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            next.knownCount = CountMatchingRecords(tr, {});
        }
        cases.append({"next window", next});
        CollectionLoadRequest search;
        search.filter.searchText = QStringLiteral("Fra");
        cases.append({"search all fields, no index", search});
        search.searchIndex = index;
        cases.append({"search all fields", search});
        CollectionLoadRequest rare;
        rare.filter.searchText = QStringLiteral("Yug");
        rare.searchIndex = index;
        cases.append({"search, few matches", rare});
        // A search whose matches are just few enough for the window to be
        // sorted from their IDs: the costliest case of that path.
        CollectionLoadRequest middle;
        middle.searchIndex = index;
        {
            qsizetype best = 0;
            for (const QString &letters : {QStringLiteral("Ba"), QStringLiteral("Ma"), QStringLiteral("Ca"), QStringLiteral("Sa"),
                                           QStringLiteral("Co"), QStringLiteral("Ge"), QStringLiteral("Ar"), QStringLiteral("Pe")}) {
                const qsizetype n = index->Candidates(letters, 0)->size();
                if (n <= 3000 && n > best) {
                    best = n;
                    middle.filter.searchText = letters;
                }
            }
        }
        if (!middle.filter.searchText.isEmpty())
            cases.append({"search, up to 3,000 matches", middle});
        CollectionLoadRequest name;
        name.filter.searchText = QStringLiteral("b");
        name.filter.searchField = 1;
        name.searchIndex = index;
        cases.append({"search names, many matches", name});
        CollectionLoadRequest viewBy;
        viewBy.filter.viewBy = ViewBy::Country;
        viewBy.filter.viewByTicks = {QuickFilterTick::value(countryKey, countryCount)};
        viewBy.knownCount = SummedViewByCount(viewBy.filter);
        cases.append({"view-by tick (summed count)", viewBy});
        CollectionLoadRequest unindexed;
        unindexed.sortFields = {QStringLiteral("CATALOG_NUMBER"), QStringLiteral("NAME_YEAR")};
        unindexed.sortDescendingFields = {QStringLiteral("NAME_YEAR")};
        cases.append({"sort on unindexed columns", unindexed});
        CollectionLoadRequest status;
        status.filter.statusTicks = {QuickFilterTick::value(QString::number(haveId))};
        cases.append({"status tick", status});

        // The two quick-filter lists the page fills when it opens, beside the
        // first window (on a worker of their own, after the list is shown):
        // ours counts the country list in two halves; "bare" is the plain
        // grouping statement alone.
        const double lists = medianMs([&] {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            ReadStatusTreeRows(tr);
            ReadViewByRows(tr, ViewBy::Country, {}, AttachmentsTo(file));
            tr.commit();
        });
        const double listsBare = medianMs([&] {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            for (const QString &sql : {QString::fromLatin1(StatusTreeGroupsStatement), QString::fromLatin1(StatusTreeStatusesStatement)}) {
                FbStatement st(tr, sql);
                st.open();
                drain(st);
            }
            const SqlClause viewBy = ViewByListStatement(ViewBy::Country, {});
            FbStatement st(tr, viewBy.text);
            st.bindAll(viewBy.params);
            st.open();
            drain(st);
        });
        std::printf("%-30s %12.1f %12.1f\n", "status tree + country list", lists, listsBare);
        // Other lists the user may pick: in halves where their keys allow.
        for (const ViewBy view : {ViewBy::IssuedYear, ViewBy::Keywords, ViewBy::People, ViewBy::Series}) {
            const double halves = medianMs([&] {
                FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
                ReadViewByRows(tr, view, {}, AttachmentsTo(file));
            });
            const double single = medianMs([&] {
                FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
                ReadViewByRows(tr, view, {});
            });
            std::printf("%-30s %12.1f %12.1f\n", qPrintable(ViewByCaptions().at(int(view)) + QStringLiteral(" list")), halves, single);
        }
        {
            // The country list after a status tick, as the page rebuilds it
            // once the list (the "status tick" load below) is shown.
            const QList<QuickFilterTick> have{QuickFilterTick::value(QString::number(haveId))};
            const double ticked = medianMs([&] {
                FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
                ReadViewByRows(tr, ViewBy::Country, have, AttachmentsTo(file));
            });
            const double tickedBare = medianMs([&] {
                FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
                ReadViewByRows(tr, ViewBy::Country, have);
            });
            std::printf("%-30s %12.1f %12.1f\n", "country list after status tick", ticked, tickedBare);

        }

        std::printf("%-30s %12s %12s %14s %8s %8s\n", "load", "ours ms", "bare ms", "one-stmt ms", "count", "rows");
        for (const Case &c : cases) {
            CollectionWindow result;
            // As the page loads: a second attachment shares a full count.
            const double ours = medianMs([&] {
                result = ReadCollectionWindow(db, c.request, [&file] {
                    auto second = std::make_unique<FbAttachment>();
                    second->attach(file);
                    return second;
                });
            });
            const double bare = medianMs([&] { bareLoad(db, c.request); });
            const double one = medianMs([&] { oneStatementLoad(db, c.request); });
            std::printf("%-30s %12.1f %12.1f %14.1f %8lld %8lld\n", c.name, ours, bare, one, static_cast<long long>(result.recCount),
                        static_cast<long long>(result.rows.rows.size()));
        }

        // Sorts and builder conditions: ours against the engine alone.
        QVector<Case> sorts;
        QStringList sortColumns;
        for (const GridField &f : DesignedGridFields(GridView::tvListDetails)) {
            const QString column = GetSortColumn(f.name, SortColumnOptions{}, true);
            if (!column.isEmpty() && !sortColumns.contains(column))
                sortColumns.append(column);
        }
        QVector<QByteArray> names; // the cases' names live as long as the cases
        names.reserve(sortColumns.size() * 2 + 1);
        for (const QString &column : sortColumns) {
            for (const bool descending : {false, true}) {
                CollectionLoadRequest r;
                r.sortFields = {column};
                if (descending)
                    r.sortDescendingFields = {column};
                names.append(QStringLiteral("sort %1%2").arg(column, descending ? QStringLiteral(" desc") : QString()).toUtf8());
                sorts.append({names.last().constData(), r});
            }
        }
        {
            CollectionLoadRequest three;
            three.sortFields = {QStringLiteral("COU_ID"), QStringLiteral("DENOMINATION_SORT"), QStringLiteral("ISSUED_YEAR")};
            three.sortDescendingFields = {QStringLiteral("DENOMINATION_SORT")};
            sorts.append({"sort country, denom desc, year", three});
        }
        QString countryName;
        {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            countryName = tr.scalar(QStringLiteral("SELECT FIRST 1 COU_NAME FROM BAN_COLLECTION WHERE COU_NAME IS NOT NULL "
                                                   "GROUP BY COU_NAME ORDER BY COUNT(*) DESC")).toString();
        }
        const QVector<FilterBuilderField> fields = FilterBuilderFields(0);
        const auto builder = [&](const FilterBuilderNode &tree, const QVector<FilterBuilderField> &with) {
            CollectionLoadRequest r;
            const FilterBuilderResult built = BuildFilterBuilderClause(tree, with);
            if (!built.ok())
                throw KalvorError(built.error);
            r.filter.builderClause = built.clause;
            r.filter.builderEnabled = true;
            return r;
        };
        const auto field = [&](const char *caption) {
            for (const FilterBuilderField &f : fields) {
                if (f.caption == QLatin1String(caption))
                    return f.expression;
            }
            return QString();
        };
        sorts.append({"builder: country equals",
                      builder(FilterBuilderNode::group(false, {FilterBuilderNode::condition(field("Country"), BuilderOperator::Equal,
                                                                                            {countryName})}),
                              fields)});
        sorts.append({"builder: country, year < 1950",
                      builder(FilterBuilderNode::group(false, {FilterBuilderNode::condition(field("Country"), BuilderOperator::Equal,
                                                                                            {countryName}),
                                                               FilterBuilderNode::condition(field("Year of Issue"), BuilderOperator::Less,
                                                                                            {QStringLiteral("1950")})}),
                              fields)});
        // "contains" on the description, a field of the builder's kind that
        // no index helps.
        const QVector<FilterBuilderField> description{{QStringLiteral("COL.DESCRIPTION"), QStringLiteral("Description"),
                                                       BuilderValueKind::Text}};
        sorts.append({"builder: description contains",
                      builder(FilterBuilderNode::group(false, {FilterBuilderNode::condition(QStringLiteral("COL.DESCRIPTION"),
                                                                                            BuilderOperator::Contains,
                                                                                            {QStringLiteral("note")})}),
                              description)});
        std::printf("\n%-40s %10s %10s %7s %8s\n", "sort / builder load", "ours ms", "engine ms", "ratio", "count");
        double worst = 0, worstRatio = 0;
        for (const Case &c : sorts) {
            CollectionWindow result;
            const double ours = medianMs([&] { result = ReadCollectionWindow(db, c.request); });
            const double bare = medianMs([&] { bareLoad(db, c.request); });
            worst = std::max(worst, ours);
            worstRatio = std::max(worstRatio, bare > 0 ? ours / bare : 0);
            std::printf("%-40s %10.1f %10.1f %7.2f %8lld\n", c.name, ours, bare, bare > 0 ? ours / bare : 0.0,
                        static_cast<long long>(result.recCount));
        }
        std::printf("slowest %.1f ms (goal under 500), highest ratio %.2f (goal at most 1.5)\n", worst, worstRatio);
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "bench_collection_query: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
