#pragma once

#include "lists/ListPositions.h"
#include "platform/data/CachedDataSet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class FbAttachment;
class FbTransaction;

// The statements of the status model. Values that older versions spliced into
// the text are bound parameters ("?").
namespace StatusSql {
// Groups that hold at least one status (record editor, status selector).
inline const char *const GroupsWithStatuses =
    "SELECT    STAT.* FROM    BAN_STATUS AS STAT WHERE    (STAT.IS_GROUP = 1) AND    (STAT.ID IN (SELECT GROUP_ID FROM BAN_STATUS "
    "WHERE (IS_GROUP = 0) GROUP BY BAN_STATUS.GROUP_ID)) ORDER BY    STAT.POS ";
// Every group ("Edit Statuses", Collection page).
inline const char *const AllGroups = "SELECT    STAT.* FROM    BAN_STATUS AS STAT WHERE    (STAT.IS_GROUP = 1)ORDER BY    STAT.POS ";
inline const char *const Statuses =
    "SELECT    STAT.* FROM    BAN_STATUS AS STAT WHERE    (STAT.IS_GROUP = 0)ORDER BY    STAT.GROUP_ID, STAT.POS ";
// The ticks of one record.
inline const char *const RecordLinks = "SELECT   STA_ID FROM   BAN_COL_STA_LINK WHERE   (COL_ID = ?)";
// The linked system statuses of one record (quantity rule).
inline const char *const LinkedSystemStatuses =
    "SELECT    STAT.ID,    STAT.NAME,    STAT.SYS_INDEX FROM    BAN_COL_STA_LINK LNK LEFT OUTER JOIN    BAN_STATUS STAT ON (STAT.ID = "
    "LNK.STA_ID) WHERE    (STAT.SYS = 1) AND (LNK.COL_ID = ?) ";
inline const char *const StatusTable = "SELECT    ID,    SYS_INDEX FROM    BAN_STATUS ";
} // namespace StatusSql

// System statuses are found by SYS_INDEX only, never by name or ID: an
// upgraded file gives "Sell" whatever ID came next.
enum SystemStatusIndex { SysHave = 1, SysWish = 2, SysTrade = 3, SysSell = 4 };
QString SystemStatusText(int sysIndex);

// The two list columns a record's system statuses show in: STATUS_ID ("1,3")
// and STATUS_NAME ("Have,Trade"), always in the order 1, 2, 3, 4.
struct StatusCodes
{
    QString statusId;
    QString statusName;
    bool operator==(const StatusCodes &o) const { return statusId == o.statusId && statusName == o.statusName; }
};
QSet<int> ParseStatusCodes(const QString &statusId);
StatusCodes MakeStatusCodes(const QSet<int> &sysIndexes);
// The codes after one system status was set or cleared.
StatusCodes StatusCodesWith(const QString &statusId, int sysIndex, bool set);
// The codes of a set of linked statuses, given SYS_INDEX by status ID (user
// statuses have none).
StatusCodes CodesForLinks(const QSet<int> &statusIds, const QHash<int, int> &sysIndexById);

// Quantity rule: which system statuses the quantity rows of a record call for.
struct QuantityCounts
{
    int have = 0;
    int wish = 0;
    int trade = 0;
    int sell = 0;
};
QSet<int> DueSystemIndexes(const QVector<QuantityCounts> &rows);

struct StatusRef
{
    int id = 0;
    int sysIndex = 0; // 0 for a user status or a group
};
struct QuantityRulePlan
{
    QList<int> insertStatusIds;
    QList<int> deleteStatusIds;
    StatusCodes codes;
};
// Sets each existing system status to exactly what is due; statuses without a
// SYS_INDEX 1..4 are never in the plan. `linked` holds every linked status ID
// of the record (user statuses may be among them).
QuantityRulePlan PlanQuantityRule(const QVector<QuantityCounts> &rows, const QList<StatusRef> &statusTable, const QSet<int> &linked);

// Three-state ticks of the selectors for several records.
enum TriState { TriLeave = -1, TriRemove = 0, TriAdd = 1 };
// -1 -> 1 -> 0 -> -1, the order a click walks through.
int NextTriState(int state);
struct LinkPlan
{
    bool deleteAll = false;
    QList<int> insert;
    QList<int> remove;
    QSet<int> result;
    bool changes() const { return deleteAll || !insert.isEmpty() || !remove.isEmpty(); }
};
// What one record's links become: with `removeExisting` every link goes and
// only the rows ticked 1 come back; otherwise 1 adds what is missing and 0
// takes away what is there. `states` holds (ID, state) in tree order.
LinkPlan PlanRecordLinks(const QSet<int> &existing, const QList<QPair<int, int>> &states, bool removeExisting);
// True when the selector has nothing to do (every row grey, no removal).
bool TriStatesChangeNothing(const QList<QPair<int, int>> &states, bool removeExisting);

// The two link tables a record's tags live in; their names come only from here.
enum class LinkKind { Status, Keyword };

// Datasets that delete every link to the given tags when applied, one per
// chunk of IDs, to be applied with the other changes of a save.
std::vector<std::unique_ptr<CachedDataSet>> LinkRowsToDelete(FbAttachment &db, LinkKind kind, const QList<int> &tagIds);

// Links per record, read in chunks of IDs.
QHash<int, QSet<int>> ReadLinks(FbTransaction &tr, LinkKind kind, const QList<int> &recordIds);
// SYS_INDEX by status ID, for every status and group.
QHash<int, int> ReadSysIndexes(FbTransaction &tr);
// Ticks of one record.
QSet<int> ReadRecordStatuses(FbAttachment &db, int recordId);

// Sets or clears one tag on many records in one transaction: a set inserts
// only the missing links, a clear deletes with chunked ID lists. Returns the
// records whose links changed.
QList<int> SetLinkForRecords(FbAttachment &db, LinkKind kind, const QList<int> &recordIds, int tagId, bool set);
// One record, two-state selector: its links become exactly `tagIds`.
StatusCodes ReplaceRecordLinks(FbAttachment &db, LinkKind kind, int recordId, const QSet<int> &tagIds);
// Several records, three-state selector, one transaction. Returns the new
// status codes per record (empty codes for keywords).
QHash<int, StatusCodes> ApplyTriStates(FbAttachment &db, LinkKind kind, const QList<int> &recordIds, const QList<QPair<int, int>> &states,
                                       bool removeExisting);

// Quantity rule on a record in the file: reads its linked system statuses and
// the status table, writes the difference, returns the record's new codes.
StatusCodes ApplyQuantityRule(FbAttachment &db, int recordId, const QVector<QuantityCounts> &rows);
QVector<QuantityCounts> ReadQuantityCounts(FbAttachment &db, int recordId);

// The groups and statuses of "Edit Statuses" with their edits kept in memory
// until save().
class StatusTreeEditor
{
public:
    explicit StatusTreeEditor(FbAttachment &db);
    ~StatusTreeEditor();

    void load();

    CachedDataSet cdsGroups;
    CachedDataSet cdsStatuses;

    struct Node
    {
        int id = 0;
        QString name;
        bool isGroup = false;
        int groupId = 0;
        int pos = 0;
        bool sys = false;
        int sysIndex = 0;
    };
    QVector<Node> groups() const;                 // by position
    QVector<Node> statusesOf(int groupId) const;  // by position
    Node node(int id) const;                      // id 0 when unknown
    // Whether a group (groupId 0) or a status of the group already bears
    // this name, other than the row exceptId; trimmed, without regard to case.
    bool nameTaken(int groupId, const QString &name, int exceptId = 0) const;

    int addGroup(const QString &name);
    int insertGroup(int beforeGroupId, const QString &name);
    int addStatus(int groupId, const QString &name);
    int insertStatus(int beforeStatusId, const QString &name);

    enum class Refusal { None, SystemStatus, SystemGroup, Unknown };
    Refusal rename(int id, const QString &name);
    // Why a row cannot be removed (the built-in group and the system
    // statuses stay), or None.
    Refusal canRemove(int id) const;
    Refusal remove(int id);
    // Moves a group among the groups, a status within its group.
    void move(int id, int targetPosition);
    int lastPosition(int id) const;

    QList<int> removedStatusIds() const { return m_removed; }
    bool hasPendingChanges() const;
    // One transaction: links of removed statuses, then groups, then statuses.
    // On failure nothing is written and every edit stays.
    bool save(QStringList *errors);
    void cancel();

private:
    CachedDataSet &datasetOf(int id, int *row);
    int newRow(CachedDataSet &ds, const QString &name, bool group, int groupId, int pos);
    void applyPositions(CachedDataSet &ds, const QList<PositionChange> &changes);
    ListPositions positionsOf(const CachedDataSet &ds, int groupId) const;

    FbAttachment &m_db;
    QList<int> m_removed;
};
