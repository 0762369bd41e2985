#include "collection/CollectionQuery.h"

#include "collection/CollectionSearchIndex.h"

#include "db/KalvorSchema.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QElapsedTimer>
#include <QHash>

#include <thread>

PageWindow FitWindow(PageWindow w, qint64 recCount, int pageSize)
{
    const int page = qBound(1, pageSize, MaxWindowRows);
    if (w.from < 0)
        w.from = 0;
    if (w.to < w.from)
        w = {w.to < 0 ? 0 : w.to, w.from};
    if (recCount <= w.from)
        w = {0, page};
    if (w.to - w.from > MaxWindowRows)
        w.to = w.from + MaxWindowRows;
    return w;
}

int RecCountInWindow(PageWindow w, qint64 recCount)
{
    return int(qMax<qint64>(0, qMin<qint64>(w.to, recCount) - w.from));
}

PageWindow NextWindow(PageWindow w, qint64 recCount, int pageSize)
{
    if (w.from > w.to || pageSize >= recCount)
        return {0, pageSize};
    if (qint64(w.from) + pageSize < recCount)
        return {w.to, w.to + pageSize};
    return w;
}

PageWindow PriorWindow(PageWindow w, qint64 recCount, int pageSize)
{
    if (w.from > w.to || pageSize >= recCount || w.from - pageSize <= 0)
        return {0, pageSize};
    return {w.from - pageSize, w.from};
}

QString ShowingRecordsCaption(qint64 recCount, int recCountView)
{
    if (recCount == recCountView && recCountView > 0)
        return QStringLiteral("Showing %1 records").arg(recCountView);
    if (recCount != recCountView && recCountView >= 0)
        return QStringLiteral("Showing %1 of %2 records").arg(recCountView).arg(recCount);
    return QString();
}

QString SelectedRecordsCaption(int selected)
{
    return selected > 1 ? QStringLiteral("%1 Selected records").arg(selected) : QString();
}

QString ItemsCountCaption(qint64 recCount)
{
    return recCount < 0 ? QString() : QStringLiteral("of %1").arg(recCount);
}

QString MainCountStatement(const SqlClause &where)
{
    return QStringLiteral("SELECT COUNT(COL.ID) AS REC_COUNT FROM BAN_COLLECTION COL ") + where.text;
}

namespace {

const QString NameYearExpression = QStringLiteral(
    "COALESCE(COL.NAME, '') || '  (' || COALESCE(CAST(COL.FIRST_ISSUED_YEAR AS VARCHAR(11)), '') || ' - ' || "
    "COALESCE(CAST(COL.LAST_ISSUED_YEAR AS VARCHAR(11)), '') || ')'");
const QString AutoIndexExpression = QStringLiteral("RIGHT('0000000' || COL.ID, 7)");

// The record's system statuses, in SYS_INDEX order, as the list shows them.
QString statusListExpression(const char *column, int length)
{
    return QStringLiteral("(SELECT CAST(LIST(SYS_STA.%1) AS VARCHAR(%2)) FROM (SELECT STA.SYS_INDEX, STA.NAME FROM BAN_COL_STA_LINK LNK "
                          "INNER JOIN BAN_STATUS STA ON (LNK.STA_ID = STA.ID) WHERE LNK.COL_ID = COL.ID AND STA.SYS = 1 "
                          "ORDER BY STA.SYS_INDEX) SYS_STA)")
        .arg(QLatin1String(column))
        .arg(length);
}

QString computedExpression(const QString &name)
{
    if (name == QLatin1String("NAME_YEAR"))
        return NameYearExpression;
    if (name == QLatin1String("INDEX_AUTO_SHOW"))
        return AutoIndexExpression;
    if (name == QLatin1String("STATUS_ID"))
        return statusListExpression("SYS_INDEX", 32);
    return statusListExpression("NAME", 700);
}

QString listColumns()
{
    static const QString columns = [] {
        QStringList out;
        for (const KalvorSchema::Column &c : KalvorSchema::TableNamed(QStringLiteral("BAN_COLLECTION")).columns) {
            // The pictures are read for the current record only.
            if (c.type.startsWith(QLatin1String("BLOB")))
                continue;
            out.append(c.name == QLatin1String("SIZE") || c.name == QLatin1String("NAME") ? QStringLiteral("COL.\"%1\"").arg(c.name)
                                                                                           : QStringLiteral("COL.") + c.name);
        }
        return out.join(QStringLiteral(", "));
    }();
    return columns;
}

} // namespace

const QStringList &MainComputedColumns()
{
    static const QStringList names{QStringLiteral("NAME_YEAR"), QStringLiteral("INDEX_AUTO_SHOW"), QStringLiteral("STATUS_ID"),
                                   QStringLiteral("STATUS_NAME"), QStringLiteral("NEW_SORT")};
    return names;
}

SqlClause MainIdWindowStatement(const SqlClause &where, const SqlClause &orderBy, PageWindow window)
{
    QString select = QStringLiteral("SELECT FIRST ? SKIP ? COL.ID");
    // A computed sort column is computed here only when the order needs it.
    for (const QString &c : ComputedListColumns()) {
        if (orderBy.text.contains(c))
            select += QStringLiteral(", ") + computedExpression(c) + QStringLiteral(" AS ") + c;
    }
    SqlClause out;
    out.text = select + QStringLiteral(" FROM BAN_COLLECTION COL ") + where.text;
    // No ID is added to break ties: it would keep the engine from walking
    // the index of the sort column and stopping after the window, which is
    // what makes the first page of a large collection quick. Equal keys keep
    // the engine's own order, as in the single-statement form.
    out.text += orderBy.text;
    out.params << qMax(0, window.to - window.from) << window.from;
    out.params += where.params;
    out.params += orderBy.params;
    return out;
}

namespace {

QString rowsSelect()
{
    return QStringLiteral("SELECT ") + listColumns() + QStringLiteral(", ") + NameYearExpression + QStringLiteral(" AS NAME_YEAR, ") +
           AutoIndexExpression + QStringLiteral(" AS INDEX_AUTO_SHOW, ") + statusListExpression("SYS_INDEX", 32) +
           QStringLiteral(" AS STATUS_ID, ") + statusListExpression("NAME", 700) + QStringLiteral(" AS STATUS_NAME, CAST(0 AS INT) AS NEW_SORT ");
}

// Reads an opened rows statement into `out`, each row at the place of its ID.
void collectRows(FbStatement &st, const QHash<int, int> &position, DataRows &out, QVector<QVector<QVariant>> &ordered)
{
    if (out.fields.isEmpty()) {
        out.fields = FieldsOf(st);
        for (DataField &f : out.fields) {
            if (MainComputedColumns().contains(f.name)) {
                f.computed = true;
                f.sourceField.clear();
                f.sourceTable.clear();
            }
        }
    }
    while (st.fetch()) {
        const auto it = position.constFind(st.value(0).toInt());
        if (it == position.constEnd())
            continue; // added by someone else since the IDs were read
        QVector<QVariant> row;
        row.reserve(st.columnCount());
        for (int c = 0; c < st.columnCount(); ++c)
            row.append(st.value(c));
        ordered[it.value()] = std::move(row);
    }
}

DataRows finishRows(DataRows &out, QVector<QVector<QVariant>> &ordered)
{
    for (QVector<QVariant> &row : ordered) {
        if (!row.isEmpty()) // a record deleted since the IDs were read is left out
            out.rows.append(std::move(row));
    }
    return std::move(out);
}

QHash<int, int> positions(const QVector<int> &ids)
{
    QHash<int, int> position;
    position.reserve(ids.size());
    for (int i = 0; i < ids.size(); ++i)
        position.insert(ids[i], i);
    return position;
}

} // namespace

QString MainRowsStatement(int idCount)
{
    return rowsSelect() + QStringLiteral("FROM BAN_COLLECTION COL WHERE COL.ID IN (") +
           QStringList(qMax(1, idCount), QStringLiteral("?")).join(QLatin1Char(',')) + QStringLiteral(")");
}

SqlClause MainWindowRowsStatement(const SqlClause &idWindow)
{
    // The window's IDs drive a key lookup per row; the engine never sorts or
    // skips the long rows themselves.
    return {rowsSelect() + QStringLiteral("FROM (") + idWindow.text +
                QStringLiteral(") WIN INNER JOIN BAN_COLLECTION COL ON (COL.ID = WIN.ID)"),
            idWindow.params};
}

bool SortsMatchingRecords(qint64 recCount, PageWindow window)
{
    return recCount <= qint64(FewMatchesFactor) * qMax(1, window.to);
}

CountSource ChooseCountSource(const SqlClause &where, const std::optional<qint64> &knownCount)
{
    if (knownCount && *knownCount >= 0)
        return CountSource::Known;
    return where.isEmpty() ? CountSource::Statistics : CountSource::CountQuery;
}

qint64 CountMatchingRecords(FbTransaction &transaction, const SqlClause &where)
{
    if (where.isEmpty())
        return transaction.scalar(QLatin1String(StatisticsCountStatement)).toLongLong();
    return transaction.scalar(MainCountStatement(where), where.params).toLongLong();
}

QVector<int> ReadWindowIds(FbTransaction &transaction, const SqlClause &where, const SqlClause &orderBy, PageWindow window)
{
    const SqlClause statement = MainIdWindowStatement(where, orderBy, window);
    FbStatement st(transaction, statement.text);
    st.bindAll(statement.params);
    st.open();
    QVector<int> ids;
    while (st.fetch())
        ids.append(st.value(0).toInt());
    return ids;
}

DataRows ReadRowsForIds(FbTransaction &transaction, const QVector<int> &ids)
{
    // IN lists stay well below the engine's limit on list members.
    constexpr int Chunk = 500;
    DataRows out;
    const QHash<int, int> position = positions(ids);
    QVector<QVector<QVariant>> ordered(ids.size());
    int start = 0;
    do {
        const int n = int(qMin<qsizetype>(Chunk, ids.size() - start));
        FbStatement st(transaction, MainRowsStatement(qMax(1, n)));
        QVariantList params;
        for (int i = 0; i < n; ++i)
            params.append(ids[start + i]);
        if (n == 0)
            params.append(QVariant()); // no IDs: the statement only describes the columns
        st.bindAll(params);
        st.open();
        collectRows(st, position, out, ordered);
        start += Chunk;
    } while (start < ids.size());
    return finishRows(out, ordered);
}

DataRows ReadWindowRows(FbTransaction &transaction, const SqlClause &idWindow, const QVector<int> &ids)
{
    DataRows out;
    QVector<QVector<QVariant>> ordered(ids.size());
    const SqlClause statement = MainWindowRowsStatement(idWindow);
    FbStatement st(transaction, statement.text);
    st.bindAll(statement.params);
    st.open();
    collectRows(st, positions(ids), out, ordered);
    return finishRows(out, ordered);
}

CollectionWindow ReadCollectionWindow(FbAttachment &attachment, const CollectionLoadRequest &request)
{
    return ReadCollectionWindow(attachment, request, AttachmentFactory());
}

SqlClause SplitIdsStatement(const SqlClause &where, bool upperHalf)
{
    SqlClause out = where;
    out.text = QStringLiteral("SELECT COL.ID FROM BAN_COLLECTION COL ") + where.text +
               (upperHalf ? QStringLiteral(" AND (COL.ID > ?)") : QStringLiteral(" AND (COL.ID <= ?)"));
    return out;
}

SqlClause CandidateIdsStatement(const SqlClause &where)
{
    SqlClause out = where;
    out.text = QStringLiteral("SELECT COL.ID FROM BAN_COLLECTION COL ") + where.text +
               (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + QStringLiteral("COL.ID IN (") +
               QStringList(CandidatesPerStatement, QStringLiteral("?")).join(QLatin1Char(',')) + QStringLiteral(")");
    return out;
}

std::optional<QVector<int>> SearchCandidates(const CollectionLoadRequest &request)
{
    const CollectionSearchIndex *index = request.searchIndex.get();
    if (!index || request.filter.searchText.trimmed().isEmpty() || !index->isCurrent())
        return std::nullopt;
    std::optional<QVector<int>> candidates = index->Candidates(request.filter.searchText, request.filter.searchField);
    if (candidates && candidates->size() > index->recordCount() / 4)
        return std::nullopt;
    return candidates;
}

void RunInHalves(FbTransaction &transaction, const AttachmentFactory &second,
                 const std::function<void(FbTransaction &, bool upperHalf)> &work)
{
    QString upperError;
    std::thread other([&] {
        try {
            std::unique_ptr<FbAttachment> db = second();
            FbTransaction tr(*db, FbTransaction::Mode::ReadOnly);
            work(tr, true);
            tr.commit();
        } catch (const KalvorError &e) {
            upperError = e.message();
        }
    });
    try {
        work(transaction, false);
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (!upperError.isEmpty())
        throw KalvorError(upperError);
}

qint64 HalvesSplitId(FbTransaction &transaction)
{
    return transaction.scalar(QStringLiteral("SELECT GEN_ID(BAN_COLLECTION_ID_GEN, 0) FROM RDB$DATABASE")).toLongLong() / 2;
}

namespace {

// The IDs of the records a filter matches, each half of the records tested
// on an attachment of its own. Their number is the count; when there are
// few, they also spare the window a second pass over every record.
QVector<int> matchingIdsInHalves(FbTransaction &transaction, const SqlClause &where, const AttachmentFactory &second)
{
    const qint64 split = HalvesSplitId(transaction);
    QVector<int> halves[2];
    RunInHalves(transaction, second, [&](FbTransaction &tr, bool upper) {
        const SqlClause statement = SplitIdsStatement(where, upper);
        FbStatement st(tr, statement.text);
        st.bindAll(statement.params + QVariantList{split});
        st.open();
        while (st.fetch())
            halves[upper].append(st.value(0).toInt());
    });
    return halves[0] + halves[1];
}

QVector<int> matchingCandidates(FbTransaction &tr, const SqlClause &where, const int *ids, qsizetype count)
{
    QVector<int> out;
    if (count == 0)
        return out;
    const SqlClause statement = CandidateIdsStatement(where);
    FbStatement st(tr, statement.text);
    for (qsizetype start = 0; start < count; start += CandidatesPerStatement) {
        QVariantList params = statement.params;
        for (qsizetype i = start; i < start + CandidatesPerStatement; ++i)
            params.append(i < count ? QVariant(ids[i]) : QVariant());
        st.bindAll(params);
        st.open();
        while (st.fetch())
            out.append(st.value(0).toInt());
        st.close();
    }
    return out;
}

// Few enough IDs to hand to the engine as a list of values.
constexpr int MaxListedIds = 3000;

// The records of the IDs, joined to the record table after its FROM: a
// union of short ID lists. The engine compares every record a list finds
// with every value of that list, so one long list costs the square of its
// length; lists of 100 keep it small, and the join by key tests each record
// once.
SqlClause idListJoin(const QVector<int> &ids)
{
    constexpr int PerList = 100;
    QStringList lists;
    QVariantList params;
    for (int start = 0; start < ids.size(); start += PerList) {
        const int n = int(qMin<qsizetype>(PerList, ids.size() - start));
        lists.append(QStringLiteral("SELECT ID FROM BAN_COLLECTION WHERE ID IN (") + QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')) +
                     QLatin1Char(')'));
        for (int i = 0; i < n; ++i)
            params.append(ids[start + i]);
    }
    return {QStringLiteral(" INNER JOIN (") + lists.join(QStringLiteral(" UNION ALL ")) +
                QStringLiteral(") MATCHING ON (MATCHING.ID = COL.ID) "),
            params};
}

} // namespace

QVector<int> MatchingIdsAmong(FbTransaction &transaction, const SqlClause &where, const QVector<int> &candidates,
                              const AttachmentFactory &second, qsizetype worthSplitting)
{
    if (!second || candidates.size() < qMax<qsizetype>(2, worthSplitting))
        return matchingCandidates(transaction, where, candidates.constData(), candidates.size());
    const qsizetype lower = candidates.size() / 2;
    QVector<int> halves[2];
    RunInHalves(transaction, second, [&](FbTransaction &tr, bool upper) {
        halves[upper] = upper ? matchingCandidates(tr, where, candidates.constData() + lower, candidates.size() - lower)
                              : matchingCandidates(tr, where, candidates.constData(), lower);
    });
    return halves[0] + halves[1];
}

CollectionWindow ReadCollectionWindow(FbAttachment &attachment, const CollectionLoadRequest &request,
                                      const AttachmentFactory &second)
{
    CollectionWindow out;
    QElapsedTimer watch;
    watch.start();
    const SqlClause where = BuildMainFilter(request.filter);
    // One read-only transaction: the count and both stages see the same data.
    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    const CountSource source = ChooseCountSource(where, request.knownCount);
    const std::optional<SqlClause> linkCount =
        source == CountSource::CountQuery ? LinkedRecordsCountStatement(request.filter) : std::nullopt;
    if (source == CountSource::Known)
        out.recCount = *request.knownCount;
    else if (linkCount)
        out.recCount = tr.scalar(linkCount->text, linkCount->params).toLongLong();
    std::optional<QVector<int>> matching;
    const bool testsRecords = source == CountSource::CountQuery && !linkCount && !where.isEmpty();
    const std::optional<QVector<int>> candidates = testsRecords ? SearchCandidates(request) : std::nullopt;
    if (candidates)
        matching = MatchingIdsAmong(tr, where, *candidates, second);
    else if (testsRecords && second)
        matching = matchingIdsInHalves(tr, where, second);
    if (matching) {
        out.recCount = matching->size();
    } else if (source != CountSource::Known && !linkCount) {
        out.recCount = CountMatchingRecords(tr, where); // the statistics row when nothing filters
    }
    out.countMilliseconds = watch.restart();
    out.window = FitWindow(request.window, out.recCount, request.pageSize);
    const bool sorts = SortsMatchingRecords(out.recCount, out.window);
    const SqlClause orderBy = sorts ? BuildSortedOrderBy(request.sortFields, request.sortDescendingFields)
                                    : BuildMainOrderBy(request.sortFields, request.sortDescendingFields);
    out.recCountView = RecCountInWindow(out.window, out.recCount);
    QVector<int> ids;
    if (matching && matching->isEmpty()) {
        // Nothing matches: no window to read.
    } else if (matching && sorts && matching->size() <= MaxListedIds) {
        // The matching records are known: the engine only sorts them, by key,
        // instead of testing every record a second time.
        ids = ReadWindowIds(tr, idListJoin(*matching), orderBy, out.window);
    } else {
        ids = ReadWindowIds(tr, where, orderBy, out.window);
    }
    // When the IDs came straight along an index, reading them again inside a
    // join is cheaper than a long IN list; after a sort or a filtered walk,
    // the IN list is cheaper than doing that work twice. Either way the IDs
    // give the order.
    if (where.isEmpty() && OrderFollowsAnIndex(request.sortFields, request.sortDescendingFields))
        out.rows = ReadWindowRows(tr, MainIdWindowStatement(where, orderBy, out.window), ids);
    else
        out.rows = ReadRowsForIds(tr, ids);
    tr.commit();
    out.rowsMilliseconds = watch.elapsed();
    return out;
}
