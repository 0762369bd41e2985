/*
 * Reads and writes the links between collection records and statuses or keywords, and edits the
 * status tree itself. Pure planners turn the inputs into lists of IDs to insert and delete plus
 * display codes: ParseStatusCodes, MakeStatusCodes, PlanQuantityRule and PlanRecordLinks. The
 * database functions run those plans inside a single FbTransaction each and commit at the end.
 * StatusTreeEditor keeps groups and statuses in two cached datasets over the same table and edits
 * names and positions only in memory. Its save deletes the links of removed statuses first and
 * then applies both datasets in one applyUpdates call.
 */
#include "lists/KalvorStatus.h"

#include "lists/IdChunks.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <algorithm>

namespace {

using IdChunks::Params;
using IdChunks::Placeholders;
using IdChunks::Split;

// Identifies a link table by its name and tag column. Both tables key the record through COL_ID,
// so the SQL here only varies these two names.
struct LinkTable
{
    QString table;
    QString tagColumn;
};

// Any kind other than LinkKind::Status maps to the keyword link table.
LinkTable linkTable(LinkKind kind)
{
    if (kind == LinkKind::Status)
        return {QStringLiteral("BAN_COL_STA_LINK"), QStringLiteral("STA_ID")};
    return {QStringLiteral("BAN_COL_KEY_LINK"), QStringLiteral("KEY_ID")};
}

// Drops repeats but keeps first-seen order: [5, 3, 5, 7] becomes [5, 3, 7]. This way one record is
// never planned or inserted twice.
QList<int> uniqueIds(const QList<int> &ids)
{
    QList<int> out;
    QSet<int> seen;
    for (int id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

} // namespace

// Any index outside the four system statuses gives an empty QString.
QString SystemStatusText(int sysIndex)
{
    switch (sysIndex) {
    case SysHave:
        return QStringLiteral("Have");
    case SysWish:
        return QStringLiteral("Wish");
    case SysTrade:
        return QStringLiteral("Trade");
    case SysSell:
        return QStringLiteral("Sell");
    default:
        return QString();
    }
}

// Splits on commas, skips empty parts, trims each part and keeps only integers from SysHave to
// SysSell. Non-numeric text and out-of-range numbers are silently dropped, and repeats collapse in
// the set.
QSet<int> ParseStatusCodes(const QString &statusId)
{
    QSet<int> out;
    for (const QString &part : statusId.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (ok && v >= SysHave && v <= SysSell)
            out.insert(v);
    }
    return out;
}

// Walks the indexes in ascending order rather than iterating the unordered set, so the same set
// always yields the same text. An empty set gives empty ids and names.
StatusCodes MakeStatusCodes(const QSet<int> &sysIndexes)
{
    QStringList ids;
    QStringList names;
    for (int i = SysHave; i <= SysSell; ++i) {
        if (sysIndexes.contains(i)) {
            ids.append(QString::number(i));
            names.append(SystemStatusText(i));
        }
    }
    return {ids.join(QLatin1Char(',')), names.join(QLatin1Char(','))};
}

// Round-trips the string through the set, so any unparsable part of statusId is also dropped from
// the result.
StatusCodes StatusCodesWith(const QString &statusId, int sysIndex, bool set)
{
    QSet<int> codes = ParseStatusCodes(statusId);
    if (set)
        codes.insert(sysIndex);
    else
        codes.remove(sysIndex);
    return MakeStatusCodes(codes);
}

StatusCodes CodesForLinks(const QSet<int> &statusIds, const QHash<int, int> &sysIndexById)
{
    QSet<int> codes;
    for (int id : statusIds) {
        const int s = sysIndexById.value(id, 0);
        if (s >= SysHave && s <= SysSell)
            codes.insert(s);
    }
    return MakeStatusCodes(codes);
}

// An index becomes due when at least one row has a positive count for it. Zero or negative counts
// never make it due.
QSet<int> DueSystemIndexes(const QVector<QuantityCounts> &rows)
{
    QSet<int> due;
    for (const QuantityCounts &r : rows) {
        if (r.have > 0)
            due.insert(SysHave);
        if (r.wish > 0)
            due.insert(SysWish);
        if (r.trade > 0)
            due.insert(SysTrade);
        if (r.sell > 0)
            due.insert(SysSell);
    }
    return due;
}

// For each system index, takes the first table row with that index. A due index is kept and
// inserted if not yet linked; an index that is not due but linked is deleted. Example: counts
// have=2 and wish=0, with both statuses linked: Have stays untouched and Wish goes into
// deleteStatusIds. codes lists only due indexes that have a status row.
QuantityRulePlan PlanQuantityRule(const QVector<QuantityCounts> &rows, const QList<StatusRef> &statusTable, const QSet<int> &linked)
{
    const QSet<int> due = DueSystemIndexes(rows);
    QuantityRulePlan plan;
    QSet<int> result;
    for (int s = SysHave; s <= SysSell; ++s) {
        const auto it = std::find_if(statusTable.begin(), statusTable.end(), [s](const StatusRef &r) { return r.sysIndex == s; });
        if (it == statusTable.end())
            continue; // a file without this system status: nothing to set
        const bool isLinked = linked.contains(it->id);
        if (due.contains(s)) {
            result.insert(s);
            if (!isLinked)
                plan.insertStatusIds.append(it->id);
        } else if (isLinked) {
            plan.deleteStatusIds.append(it->id);
        }
    }
    plan.codes = MakeStatusCodes(result);
    return plan;
}

// Cycles TriLeave to TriAdd to TriRemove to TriLeave. Any unknown value restarts at TriLeave.
int NextTriState(int state)
{
    switch (state) {
    case TriLeave:
        return TriAdd;
    case TriAdd:
        return TriRemove;
    default:
        return TriLeave;
    }
}

// Example: existing {3,4} and states [(4,Remove),(5,Add),(6,Leave)], without removeExisting, give
// remove [4], insert [5] and result {3,5}. With removeExisting, deleteAll is set, result starts
// empty and Remove entries are ignored: insert [5], result {5}. A repeated Add for one ID inserts
// it once.
LinkPlan PlanRecordLinks(const QSet<int> &existing, const QList<QPair<int, int>> &states, bool removeExisting)
{
    LinkPlan plan;
    plan.deleteAll = removeExisting && !existing.isEmpty();
    plan.result = removeExisting ? QSet<int>() : existing;
    for (const auto &[id, state] : states) {
        if (state == TriAdd) {
            if (!plan.result.contains(id)) {
                plan.insert.append(id);
                plan.result.insert(id);
            }
        } else if (state == TriRemove && !removeExisting) {
            if (plan.result.contains(id)) {
                plan.remove.append(id);
                plan.result.remove(id);
            }
        }
    }
    return plan;
}

// True only when removeExisting is off and no state is TriAdd or TriRemove. An empty states list
// counts as changing nothing.
bool TriStatesChangeNothing(const QList<QPair<int, int>> &states, bool removeExisting)
{
    if (removeExisting)
        return false;
    return std::all_of(states.begin(), states.end(), [](const auto &s) { return s.second != TriAdd && s.second != TriRemove; });
}

// For each chunk of at most IdChunks::Size tag IDs, opens a cached dataset of the matching link
// rows and marks every row deleted. Nothing reaches the database here; the caller applies the
// datasets. An empty tagIds list gives an empty vector.
std::vector<std::unique_ptr<CachedDataSet>> LinkRowsToDelete(FbAttachment &db, LinkKind kind, const QList<int> &tagIds)
{
    const LinkTable t = linkTable(kind);
    std::vector<std::unique_ptr<CachedDataSet>> out;
    for (const QList<int> &chunk : Split(tagIds)) {
        auto ds = std::make_unique<CachedDataSet>(&db, kind == LinkKind::Status ? QStringLiteral("cdsStatusLinks") : QStringLiteral("cdsKeywordLinks"));
        ds->setUpdateTable(t.table);
        ds->open(QStringLiteral("SELECT ID, COL_ID, %1 FROM %2 WHERE %1 IN (%3)").arg(t.tagColumn, t.table, Placeholders(chunk.size())),
                 Params(chunk));
        while (ds->rowCount() > 0)
            ds->deleteRow(0);
        out.push_back(std::move(ds));
    }
    return out;
}

// Records without links are absent from the hash. Callers read it with value(), which yields an
// empty set for them.
QHash<int, QSet<int>> ReadLinks(FbTransaction &tr, LinkKind kind, const QList<int> &recordIds)
{
    const LinkTable t = linkTable(kind);
    QHash<int, QSet<int>> out;
    for (const QList<int> &chunk : Split(uniqueIds(recordIds))) {
        FbStatement st(tr, QStringLiteral("SELECT    COL_ID,    %1 FROM    %2 WHERE    (COL_ID IN (%3)) ORDER BY COL_ID")
                               .arg(t.tagColumn, t.table, Placeholders(chunk.size())));
        st.bindAll(Params(chunk));
        st.open();
        while (st.fetch())
            out[st.value(0).toInt()].insert(st.value(1).toInt());
    }
    return out;
}

// Maps column 0 to column 1 of StatusSql::StatusTable. Callers use the result as status ID to
// system index.
QHash<int, int> ReadSysIndexes(FbTransaction &tr)
{
    QHash<int, int> out;
    FbStatement st(tr, QString::fromLatin1(StatusSql::StatusTable));
    st.open();
    while (st.fetch())
        out.insert(st.value(0).toInt(), st.value(1).toInt());
    return out;
}

QSet<int> ReadRecordStatuses(FbAttachment &db, int recordId)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QString::fromLatin1(StatusSql::RecordLinks));
    st.bindAll({recordId});
    st.open();
    QSet<int> out;
    while (st.fetch())
        out.insert(st.value(0).toInt());
    return out;
}

// First finds which of the records already carry tagId, with the chunk IDs bound first and tagId
// as the last parameter. Set inserts only for records lacking the tag; unset deletes only for
// records having it. The returned list holds just those records, in the de-duplicated input order,
// and everything commits once at the end.
QList<int> SetLinkForRecords(FbAttachment &db, LinkKind kind, const QList<int> &recordIds, int tagId, bool set)
{
    const LinkTable t = linkTable(kind);
    const QList<int> ids = uniqueIds(recordIds);
    QList<int> changed;
    FbTransaction tr(db);
    QHash<int, QSet<int>> links;
    for (const QList<int> &chunk : Split(ids)) {
        FbStatement st(tr, QStringLiteral("SELECT    COL_ID,    %1 FROM    %2 WHERE    (COL_ID IN (%3)) AND (%1 = ?) ORDER BY COL_ID")
                               .arg(t.tagColumn, t.table, Placeholders(chunk.size())));
        QVariantList params = Params(chunk);
        params.append(tagId);
        st.bindAll(params);
        st.open();
        while (st.fetch())
            links[st.value(0).toInt()].insert(tagId);
    }
    if (set) {
        FbStatement insert(tr, QStringLiteral("INSERT INTO %1 (COL_ID, %2) VALUES(?, ?)").arg(t.table, t.tagColumn));
        for (int id : ids) {
            if (links.contains(id))
                continue;
            insert.bindAll({id, tagId});
            insert.execute();
            changed.append(id);
        }
    } else {
        for (int id : ids) {
            if (links.contains(id))
                changed.append(id);
        }
        for (const QList<int> &chunk : Split(changed)) {
            QVariantList params = Params(chunk);
            params.append(tagId);
            tr.execute(QStringLiteral("DELETE FROM %1 WHERE ((COL_ID IN (%2)) AND (%3 = ?))")
                           .arg(t.table, Placeholders(chunk.size()), t.tagColumn),
                       params);
        }
    }
    tr.commit();
    return changed;
}

// Deletes every link of the record and then inserts tagIds in ascending order, so an empty set
// clears the record. Status codes are read inside the same transaction before the commit. Keywords
// get a default StatusCodes.
StatusCodes ReplaceRecordLinks(FbAttachment &db, LinkKind kind, int recordId, const QSet<int> &tagIds)
{
    const LinkTable t = linkTable(kind);
    FbTransaction tr(db);
    tr.execute(QStringLiteral("DELETE FROM %1 WHERE COL_ID = ?").arg(t.table), {recordId});
    QList<int> sorted(tagIds.begin(), tagIds.end());
    std::sort(sorted.begin(), sorted.end());
    FbStatement insert(tr, QStringLiteral("INSERT INTO %1 (COL_ID, %2) VALUES(?, ?)").arg(t.table, t.tagColumn));
    for (int id : sorted) {
        insert.bindAll({recordId, id});
        insert.execute();
    }
    StatusCodes codes;
    if (kind == LinkKind::Status)
        codes = CodesForLinks(tagIds, ReadSysIndexes(tr));
    tr.commit();
    return codes;
}

// Returns an empty hash without opening a transaction when nothing would change. Otherwise it
// prepares the three statements once and rebinds them for each record. The per-record order is
// delete all, then single removals, then inserts, all in one transaction.
QHash<int, StatusCodes> ApplyTriStates(FbAttachment &db, LinkKind kind, const QList<int> &recordIds, const QList<QPair<int, int>> &states,
                                       bool removeExisting)
{
    QHash<int, StatusCodes> out;
    if (TriStatesChangeNothing(states, removeExisting))
        return out;
    const LinkTable t = linkTable(kind);
    const QList<int> ids = uniqueIds(recordIds);
    FbTransaction tr(db);
    const QHash<int, QSet<int>> existing = ReadLinks(tr, kind, ids);
    const QHash<int, int> sysIndexes = kind == LinkKind::Status ? ReadSysIndexes(tr) : QHash<int, int>();
    FbStatement deleteAll(tr, QStringLiteral("DELETE FROM %1 WHERE COL_ID = ?").arg(t.table));
    FbStatement deleteOne(tr, QStringLiteral("DELETE FROM %1 WHERE (COL_ID = ?) AND (%2 = ?) ").arg(t.table, t.tagColumn));
    FbStatement insert(tr, QStringLiteral("INSERT INTO %1 (COL_ID, %2) VALUES(?, ?)").arg(t.table, t.tagColumn));
    for (int id : ids) {
        const LinkPlan plan = PlanRecordLinks(existing.value(id), states, removeExisting);
        if (plan.deleteAll) {
            deleteAll.bindAll({id});
            deleteAll.execute();
        }
        for (int tag : plan.remove) {
            deleteOne.bindAll({id, tag});
            deleteOne.execute();
        }
        for (int tag : plan.insert) {
            insert.bindAll({id, tag});
            insert.execute();
        }
        // Each record gets its new codes from plan.result. Keyword records get a default
        // StatusCodes so that every processed record still has an entry.
        out.insert(id, kind == LinkKind::Status ? CodesForLinks(plan.result, sysIndexes) : StatusCodes());
    }
    tr.commit();
    return out;
}

// A record may have zero or several quantity rows. Each row becomes have, wish, trade and sell, in
// that column order.
QVector<QuantityCounts> ReadQuantityCounts(FbAttachment &db, int recordId)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT QUANTITY_HAVE, QUANTITY_WISH, QUANTITY_TRADE, QUANTITY_SELL FROM BAN_COLLECTION_QUANTITES "
                                      "WHERE COL_ID = ?"));
    st.bindAll({recordId});
    st.open();
    QVector<QuantityCounts> rows;
    while (st.fetch())
        rows.append({st.value(0).toInt(), st.value(1).toInt(), st.value(2).toInt(), st.value(3).toInt()});
    return rows;
}

// Reads the record's linked system statuses and the status table in one write transaction. It then
// lets PlanQuantityRule decide and runs the deletes before the inserts, committing once.
StatusCodes ApplyQuantityRule(FbAttachment &db, int recordId, const QVector<QuantityCounts> &rows)
{
    FbTransaction tr(db);
    QSet<int> linked;
    {
        FbStatement st(tr, QString::fromLatin1(StatusSql::LinkedSystemStatuses));
        st.bindAll({recordId});
        st.open();
        while (st.fetch())
            linked.insert(st.value(0).toInt());
    }
    QList<StatusRef> table;
    const QHash<int, int> sysIndexes = ReadSysIndexes(tr);
    for (auto it = sysIndexes.cbegin(); it != sysIndexes.cend(); ++it)
        table.append({it.key(), it.value()});
    // The lowest ID first, so a file with two rows of one index behaves the
    // same on every run.
    std::sort(table.begin(), table.end(), [](const StatusRef &a, const StatusRef &b) { return a.id < b.id; });
    const QuantityRulePlan plan = PlanQuantityRule(rows, table, linked);
    for (int staId : plan.deleteStatusIds)
        tr.execute(QStringLiteral("DELETE FROM BAN_COL_STA_LINK WHERE ((COL_ID IN (?)) AND (STA_ID = ?))"), {recordId, staId});
    for (int staId : plan.insertStatusIds)
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES(?, ?)"), {recordId, staId});
    tr.commit();
    return plan.codes;
}

// ---------------------------------------------------------------------------

StatusTreeEditor::StatusTreeEditor(FbAttachment &db)
    : cdsGroups(&db, QStringLiteral("cdsGroups"))
    , cdsStatuses(&db, QStringLiteral("cdsStatuses"))
    , m_db(db)
{
    // Groups and statuses are rows of the same BAN_STATUS table. Both datasets therefore write
    // there and take new IDs through the same generator.
    for (CachedDataSet *ds : {&cdsGroups, &cdsStatuses}) {
        ds->setUpdateTable(QStringLiteral("BAN_STATUS"), QStringLiteral("BAN_STATUS_ID_GEN"));
        // The tick is drawn on screen only; writing it would mark every status.
        ds->setComputedFields({QStringLiteral("CHECKED")});
    }
}

StatusTreeEditor::~StatusTreeEditor() = default;

// Clears m_removed as well, so the removals of an earlier session are not deleted again on the
// next save.
void StatusTreeEditor::load()
{
    m_removed.clear();
    cdsGroups.open(QString::fromLatin1(StatusSql::AllGroups));
    cdsStatuses.open(QString::fromLatin1(StatusSql::Statuses));
    cdsGroups.setSort({QStringLiteral("POS")});
    cdsStatuses.setSort({QStringLiteral("GROUP_ID"), QStringLiteral("POS")});
}

namespace {

// IS_GROUP and SYS count as true only when they are exactly 1. A null GROUP_ID or SYS_INDEX reads
// as 0.
StatusTreeEditor::Node nodeAt(const CachedDataSet &ds, int row)
{
    StatusTreeEditor::Node n;
    n.id = ds.value(row, QStringLiteral("ID")).toInt();
    n.name = ds.value(row, QStringLiteral("NAME")).toString();
    n.isGroup = ds.value(row, QStringLiteral("IS_GROUP")).toInt() == 1;
    n.groupId = ds.value(row, QStringLiteral("GROUP_ID")).toInt();
    n.pos = ds.value(row, QStringLiteral("POS")).toInt();
    n.sys = ds.value(row, QStringLiteral("SYS")).toInt() == 1;
    n.sysIndex = ds.value(row, QStringLiteral("SYS_INDEX")).toInt();
    return n;
}

// A stable sort keeps dataset order among equal POS values, so ties always list the same way.
void sortByPos(QVector<StatusTreeEditor::Node> &nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const auto &a, const auto &b) { return a.pos < b.pos; });
}

} // namespace

QVector<StatusTreeEditor::Node> StatusTreeEditor::groups() const
{
    QVector<Node> out;
    for (int r = 0; r < cdsGroups.rowCount(); ++r)
        out.append(nodeAt(cdsGroups, r));
    sortByPos(out);
    return out;
}

QVector<StatusTreeEditor::Node> StatusTreeEditor::statusesOf(int groupId) const
{
    QVector<Node> out;
    for (int r = 0; r < cdsStatuses.rowCount(); ++r) {
        const Node n = nodeAt(cdsStatuses, r);
        if (n.groupId == groupId)
            out.append(n);
    }
    sortByPos(out);
    return out;
}

// A groupId of 0 checks group names; any other value checks that group's statuses. Names compare
// trimmed and case-insensitively, and exceptId lets a renamed node keep its own name.
bool StatusTreeEditor::nameTaken(int groupId, const QString &name, int exceptId) const
{
    const QString wanted = name.trimmed();
    for (const Node &n : groupId == 0 ? groups() : statusesOf(groupId)) {
        if (n.id != exceptId && n.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Groups are searched before statuses. An unknown ID returns a default Node, which callers detect
// by id == 0.
StatusTreeEditor::Node StatusTreeEditor::node(int id) const
{
    int row = cdsGroups.findRow(id);
    if (row >= 0)
        return nodeAt(cdsGroups, row);
    row = cdsStatuses.findRow(id);
    if (row >= 0)
        return nodeAt(cdsStatuses, row);
    return {};
}

// When the ID is in neither dataset, this still returns cdsStatuses, with *row set to whatever
// findRow gave for the miss.
CachedDataSet &StatusTreeEditor::datasetOf(int id, int *row)
{
    *row = cdsGroups.findRow(id);
    if (*row >= 0)
        return cdsGroups;
    *row = cdsStatuses.findRow(id);
    return cdsStatuses;
}

// At group level groupId is ignored and every row is included; for statuses only rows of that
// group are included.
ListPositions StatusTreeEditor::positionsOf(const CachedDataSet &ds, int groupId) const
{
    QList<QPair<int, int>> rows;
    const bool groupsLevel = &ds == &cdsGroups;
    for (int r = 0; r < ds.rowCount(); ++r) {
        const Node n = nodeAt(ds, r);
        if (groupsLevel || n.groupId == groupId)
            rows.append({n.id, n.pos});
    }
    return ListPositions(rows);
}

// Changes whose key is not found in the dataset are skipped.
void StatusTreeEditor::applyPositions(CachedDataSet &ds, const QList<PositionChange> &changes)
{
    for (const PositionChange &c : changes) {
        const int row = ds.findRow(c.key);
        if (row >= 0)
            ds.setValue(row, QStringLiteral("POS"), c.pos);
    }
}

// Each field is written through findRow(id) rather than the first row index, so every write
// reaches the new record even if a change moves its row. SYS is 0 and SYS_INDEX is null, so a new
// row is never a system status.
int StatusTreeEditor::newRow(CachedDataSet &ds, const QString &name, bool group, int groupId, int pos)
{
    const int row = ds.appendRow();
    const int id = ds.value(row, QStringLiteral("ID")).toInt();
    const auto set = [&](const char *field, const QVariant &v) { ds.setValue(ds.findRow(id), QString::fromLatin1(field), v); };
    set("NAME", name.trimmed());
    set("IS_GROUP", group ? 1 : 0);
    set("GROUP_ID", group ? QVariant() : QVariant(groupId));
    set("SYS", 0);
    set("SYS_INDEX", QVariant());
    set("POS", pos);
    return id;
}

int StatusTreeEditor::addGroup(const QString &name)
{
    return newRow(cdsGroups, name, true, 0, positionsOf(cdsGroups, 0).appendPosition());
}

// A position of 0 or less for beforeGroupId falls back to appending. The new row starts at POS 0
// and insertAt then sets its place and shifts the rows after it.
int StatusTreeEditor::insertGroup(int beforeGroupId, const QString &name)
{
    ListPositions positions = positionsOf(cdsGroups, 0);
    const int p = positions.positionOf(beforeGroupId);
    if (p <= 0)
        return addGroup(name);
    const int id = newRow(cdsGroups, name, true, 0, 0);
    applyPositions(cdsGroups, positions.insertAt(p, id));
    return id;
}

int StatusTreeEditor::addStatus(int groupId, const QString &name)
{
    return newRow(cdsStatuses, name, false, groupId, positionsOf(cdsStatuses, groupId).appendPosition());
}

// Returns 0 without adding anything when the target is unknown or is a group. The new status takes
// the target's stored POS within the target's group.
int StatusTreeEditor::insertStatus(int beforeStatusId, const QString &name)
{
    const Node before = node(beforeStatusId);
    if (before.id == 0 || before.isGroup)
        return 0;
    ListPositions positions = positionsOf(cdsStatuses, before.groupId);
    const int id = newRow(cdsStatuses, name, false, before.groupId, 0);
    applyPositions(cdsStatuses, positions.insertAt(before.pos, id));
    return id;
}

// A system status keeps its name, but a system group may be renamed. No duplicate check happens
// here.
StatusTreeEditor::Refusal StatusTreeEditor::rename(int id, const QString &name)
{
    const Node n = node(id);
    if (n.id == 0)
        return Refusal::Unknown;
    if (!n.isGroup && n.sys)
        return Refusal::SystemStatus;
    int row = -1;
    CachedDataSet &ds = datasetOf(id, &row);
    ds.setValue(row, QStringLiteral("NAME"), name.trimmed());
    return Refusal::None;
}

// Returns SystemGroup for the built-in group and for any group that holds a system status.
// Ordinary groups and statuses can be removed.
StatusTreeEditor::Refusal StatusTreeEditor::canRemove(int id) const
{
    const Node n = node(id);
    if (n.id == 0)
        return Refusal::Unknown;
    if (n.isGroup) {
        // The built-in group holds the statuses the quantity rule and the grid
        // icons rely on; it stays, and so does any group holding one of them.
        const QVector<Node> members = statusesOf(id);
        if (n.sys || std::any_of(members.begin(), members.end(), [](const Node &m) { return m.sys; }))
            return Refusal::SystemGroup;
        return Refusal::None;
    }
    return n.sys ? Refusal::SystemStatus : Refusal::None;
}

StatusTreeEditor::Refusal StatusTreeEditor::remove(int id)
{
    const Refusal refusal = canRemove(id);
    if (refusal != Refusal::None)
        return refusal;
    const Node n = node(id);
    // A group's statuses are deleted with it, and their IDs go into m_removed so that save also
    // deletes their links.
    if (n.isGroup) {
        for (const Node &m : statusesOf(id)) {
            m_removed.append(m.id);
            cdsStatuses.deleteRow(cdsStatuses.findRow(m.id));
        }
        // Positions are captured before the row is deleted so that remove() can close the gap it
        // leaves.
        ListPositions positions = positionsOf(cdsGroups, 0);
        cdsGroups.deleteRow(cdsGroups.findRow(id));
        applyPositions(cdsGroups, positions.remove(id));
        return Refusal::None;
    }
    m_removed.append(id);
    ListPositions positions = positionsOf(cdsStatuses, n.groupId);
    cdsStatuses.deleteRow(cdsStatuses.findRow(id));
    applyPositions(cdsStatuses, positions.remove(id));
    return Refusal::None;
}

// Returns 0 for an unknown ID; otherwise the last position on the node's own level.
int StatusTreeEditor::lastPosition(int id) const
{
    const Node n = node(id);
    if (n.id == 0)
        return 0;
    return n.isGroup ? positionsOf(cdsGroups, 0).lastPosition() : positionsOf(cdsStatuses, n.groupId).lastPosition();
}

void StatusTreeEditor::move(int id, int targetPosition)
{
    const Node n = node(id);
    if (n.id == 0)
        return;
    CachedDataSet &ds = n.isGroup ? cdsGroups : cdsStatuses;
    // For a group, n.groupId is 0 and positionsOf ignores it at group level.
    ListPositions positions = positionsOf(ds, n.groupId);
    applyPositions(ds, positions.move(id, targetPosition));
}

bool StatusTreeEditor::hasPendingChanges() const
{
    return cdsGroups.hasPendingChanges() || cdsStatuses.hasPendingChanges();
}

bool StatusTreeEditor::save(QStringList *errors)
{
    // The links of removed statuses go first: their foreign key would refuse
    // the status deletion otherwise. Each chunk is a dataset of its own so the
    // whole save stays one transaction.
    std::vector<std::unique_ptr<CachedDataSet>> links;
    try {
        links = LinkRowsToDelete(m_db, LinkKind::Status, uniqueIds(m_removed));
    } catch (const KalvorError &e) {
        if (errors)
            *errors = QStringList{QStringLiteral("Error Message: ") + e.message()};
        // When reading the links fails, nothing is written and m_removed is kept, so a later save
        // tries again.
        return false;
    }
    // The link deletions come first, then groups, then statuses. A new group's row therefore
    // exists before statuses that point at it are written.
    QList<CachedDataSet *> order;
    for (const auto &ds : links)
        order.append(ds.get());
    order.append(&cdsGroups);
    order.append(&cdsStatuses);
    if (!CachedDataSet::applyUpdates(order, errors))
        return false;
    // m_removed is cleared only after success; after a failure the same links are deleted again on
    // the next attempt.
    m_removed.clear();
    return true;
}

// Drops every pending change in both datasets and forgets the removed IDs, so nothing of this
// session reaches the database.
void StatusTreeEditor::cancel()
{
    cdsGroups.cancelUpdates();
    cdsStatuses.cancelUpdates();
    m_removed.clear();
}
