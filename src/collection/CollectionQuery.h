#pragma once

#include "collection/CollectionFilter.h"
#include "platform/data/DataRows.h"
#include "platform/firebird/FbAttachment.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class CollectionSearchIndex;
class FbTransaction;

// The rows of the list that one load shows: [from, to) of the matching
// records in sort order.
struct PageWindow
{
    int from = 0;
    int to = 1000;
    bool operator==(const PageWindow &o) const { return from == o.from && to == o.to; }
};

// No load reads more rows than this, whatever the spin boxes say.
inline constexpr int MaxWindowRows = 1000;

// The window a load uses: reset to [0, page size) when it starts at or
// beyond the last matching record (a narrower filter), turned around when
// typed upside down, and cut to MaxWindowRows.
PageWindow FitWindow(PageWindow window, qint64 recCount, int pageSize);
// The number of matching records inside the window.
int RecCountInWindow(PageWindow window, qint64 recCount);
// "Next" and "Prior". The result equals the window when nothing changes.
PageWindow NextWindow(PageWindow window, qint64 recCount, int pageSize);
PageWindow PriorWindow(PageWindow window, qint64 recCount, int pageSize);

// The status bar's first panel ("Showing 10 records", "Showing 10 of 25
// records", empty for an empty list), its second panel ("3 Selected records"
// when more than one row is selected) and the caption beside the window
// ("of 25", empty when the count is unknown).
QString ShowingRecordsCaption(qint64 recCount, int recCountView);
QString SelectedRecordsCaption(int selected);
QString ItemsCountCaption(qint64 recCount);

// The statements of one load.
QString MainCountStatement(const SqlClause &where);
inline constexpr const char *StatisticsCountStatement = "SELECT REC_COUNT FROM BAN_STATISTICS WHERE ID = 1";
// First stage: the IDs of the window, sorted and skipped without reading the
// records' long columns. Parameters: window size, skip, then the WHERE's.
SqlClause MainIdWindowStatement(const SqlClause &where, const SqlClause &orderBy, PageWindow window);
// Second stage: the list's rows for `idCount` IDs (bound in that order):
// every column of the record table except the pictures, and the computed
// columns NAME_YEAR, INDEX_AUTO_SHOW, STATUS_ID, STATUS_NAME and NEW_SORT.
QString MainRowsStatement(int idCount);
// The same columns for the records of a first-stage statement, joined by key.
SqlClause MainWindowRowsStatement(const SqlClause &idWindow);
// The computed columns of the list; never written back.
const QStringList &MainComputedColumns();

// How the number of matching records is found.
enum class CountSource { Statistics, CountQuery, Known };
// The statistics row when nothing filters, the known (summed) count when the
// caller has an exact one, else a COUNT query.
CountSource ChooseCountSource(const SqlClause &where, const std::optional<qint64> &knownCount);

qint64 CountMatchingRecords(FbTransaction &transaction, const SqlClause &where);
QVector<int> ReadWindowIds(FbTransaction &transaction, const SqlClause &where, const SqlClause &orderBy, PageWindow window);
// The rows for the IDs, in the order of the IDs (rows refreshed after edits).
DataRows ReadRowsForIds(FbTransaction &transaction, const QVector<int> &ids);
// The rows of a window whose IDs were read by ReadWindowIds, in their order.
DataRows ReadWindowRows(FbTransaction &transaction, const SqlClause &idWindow, const QVector<int> &ids);

// One load of the list. A statement the engine refuses throws FbError with
// the engine's message; nothing is turned into an empty list.
struct CollectionWindow
{
    qint64 recCount = 0;
    int recCountView = 0;
    PageWindow window;
    DataRows rows;
    // How long finding the count and reading the window's rows took.
    qint64 countMilliseconds = 0;
    qint64 rowsMilliseconds = 0;
};

struct CollectionLoadRequest
{
    CollectionFilterState filter;
    QStringList sortFields{QStringLiteral("NAME")};
    QStringList sortDescendingFields;
    PageWindow window;
    int pageSize = 1000;
    // Recount unless set (paging passes the count it has, a view-by tick the
    // summed count when SummedViewByCount gives one).
    std::optional<qint64> knownCount;
    // The open file's search index, when the page has an up-to-date one: a
    // search then tests only the records it names.
    std::shared_ptr<const CollectionSearchIndex> searchIndex;
};

// Walking the sort column's index finds the window after reading about
// to / recCount of the records, in index order; sorting reads every record
// once, in file order. The walk pays only when many more records match than
// the window reaches.
inline constexpr int FewMatchesFactor = 4;
bool SortsMatchingRecords(qint64 recCount, PageWindow window);

CollectionWindow ReadCollectionWindow(FbAttachment &attachment, const CollectionLoadRequest &request);

// The same with a second attachment to the same file, opened on demand: a
// count that has to test every record reads the matching IDs in two halves
// by ID, one on a thread of its own, so both processor cores share the work;
// when few records match, the window is then sorted from their IDs alone.
CollectionWindow ReadCollectionWindow(FbAttachment &attachment, const CollectionLoadRequest &request,
                                      const AttachmentFactory &second);

// Runs `work` for the lower half of the records here and for the upper half
// on a second attachment, on a thread of its own, so both processor cores
// share it; an error of either half is thrown here once both have ended.
void RunInHalves(FbTransaction &transaction, const AttachmentFactory &second,
                 const std::function<void(FbTransaction &, bool upperHalf)> &work);
// The record ID that parts the records into those two halves.
qint64 HalvesSplitId(FbTransaction &transaction);

// The IDs a filter matches among the records with ID <= split, or above it
// (the split is the last parameter).
SqlClause SplitIdsStatement(const SqlClause &where, bool upperHalf);

// The IDs a filter matches among a few named records: the WHERE, then
// `CandidatesPerStatement` IDs (absent ones bound as NULL). Short lists,
// because the engine compares every record it reads with every listed value.
inline constexpr int CandidatesPerStatement = 16;
SqlClause CandidateIdsStatement(const SqlClause &where);

// Of the candidates, the IDs the filter really matches. From
// `worthSplitting` candidates on, each half is tested on an attachment of
// its own; a second attachment costs more than it saves on fewer.
inline constexpr qsizetype CandidatesWorthSplitting = 2000;
QVector<int> MatchingIdsAmong(FbTransaction &transaction, const SqlClause &where, const QVector<int> &candidates,
                              const AttachmentFactory &second, qsizetype worthSplitting = CandidatesWorthSplitting);

// The records the search index names for the request's search, when there
// is an up-to-date index and it narrows the search enough to pay: testing a
// named record costs about twice as much as testing one in a full pass.
std::optional<QVector<int>> SearchCandidates(const CollectionLoadRequest &request);
