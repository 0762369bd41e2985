/*
 * Implements three editors of lookup tables plus two helpers for their dialogs. LookupListEditor
 * keeps country and keyword edits in the module's cached dataset and records renamed and removed
 * IDs; save() turns these into extra datasets that one applyUpdates call writes in the order
 * links, list, record copies. PeopleEditor and ConditionListEditor write each change at once and
 * discard the cache's pending changes when the write fails. ConditionListEditor rebuilds a
 * ListPositions from the cached POS values for every operation and writes the changes it returns
 * back into POS.
 */
#include "lists/LookupListEditors.h"

#include "db/DataModuleKalvor.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/IdChunks.h"
#include "lists/KalvorStatus.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbTransaction.h"

namespace {

using IdChunks::Params;
using IdChunks::Placeholders;
using IdChunks::Split;

// Runs one scalar query in a read-only transaction of its own and returns it as an int, so each
// count is a separate read.
int countOf(FbAttachment &db, const QString &sql, int id)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    return tr.scalar(sql, {id}).toInt();
}

} // namespace

// ---------------------------------------------------------------------------

LookupListEditor::LookupListEditor(TDMKalvorList &lists, Kind kind)
    : m_lists(lists)
    , m_kind(kind)
    , m_list(kind == Kind::Country ? &lists.tabCountry : &lists.tabKeywords)
{
    // Only a list that is not yet open is set up through the module; an open one is used as it
    // stands.
    if (!m_list->isOpen()) {
        if (kind == Kind::Country)
            lists.SetDataSetCountry(true);
        else
            lists.SetDataSetKeywords(true);
    }
    // Added and renamed rows take their place among the others at once.
    m_list->setSort({QStringLiteral("NAME")});
}

// Scans the cached rows in order and returns the ID of the first trimmed, case-insensitive match.
// For example, " germany " finds "Germany".
int LookupListEditor::findName(const QString &text) const
{
    const QString wanted = text.trimmed();
    for (int r = 0; r < m_list->rowCount(); ++r) {
        if (QString::compare(m_list->value(r, QStringLiteral("NAME")).toString().trimmed(), wanted, Qt::CaseInsensitive) == 0)
            return m_list->value(r, QStringLiteral("ID")).toInt();
    }
    return 0;
}

// An unknown ID gives an empty string.
QString LookupListEditor::name(int id) const
{
    const int row = m_list->findRow(id);
    return row < 0 ? QString() : m_list->value(row, QStringLiteral("NAME")).toString();
}

// A row counts as system only when SYS is 1; an unknown ID is never system.
bool LookupListEditor::isSystem(int id) const
{
    const int row = m_list->findRow(id);
    return row >= 0 && m_list->value(row, QStringLiteral("SYS")).toInt() == 1;
}

LookupListEditor::AddResult LookupListEditor::add(const QString &text, int *newId)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return AddResult::Empty;
    if (findName(name) != 0)
        return AddResult::Exists;
    // The ID comes from the freshly appended row, then SYS 0 marks it as a user row.
    const int row = m_list->appendRow();
    const int id = m_list->value(row, QStringLiteral("ID")).toInt();
    // The row is found again by ID for each write: the list is sorted by NAME, so a write can move
    // the row to another index.
    m_list->setValue(m_list->findRow(id), QStringLiteral("SYS"), 0);
    m_list->setValue(m_list->findRow(id), QStringLiteral("NAME"), name);
    // newId is written only when a row was added.
    if (newId)
        *newId = id;
    return AddResult::Added;
}

int LookupListEditor::usageCount(int id) const
{
    const int row = m_list->findRow(id);
    // A row that exists only in the cache cannot be used by any stored record, so the database is
    // not asked; an unknown ID also gives 0.
    if (row < 0 || m_list->rowState(row) == CachedDataSet::RowState::Inserted)
        return 0;
    if (m_kind == Kind::Country)
        return countOf(*m_list->attachment(), QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE COU_ID = ?"), id);
    // DISTINCT counts a record once even when it is linked to the keyword more than once.
    return countOf(*m_list->attachment(), QStringLiteral("SELECT COUNT(DISTINCT COL_ID) FROM BAN_COL_KEY_LINK WHERE KEY_ID = ?"), id);
}

LookupListEditor::RemoveResult LookupListEditor::remove(int id, bool removeUsed)
{
    const int row = m_list->findRow(id);
    if (row < 0)
        return RemoveResult::Unknown;
    if (isSystem(id))
        return RemoveResult::System;
    const bool inserted = m_list->rowState(row) == CachedDataSet::RowState::Inserted;
    // Usage is queried only for stored rows. A keyword used by 3 records is refused unless
    // removeUsed is set; a country in use is refused either way.
    if (!inserted && usageCount(id) > 0 && (m_kind == Kind::Country || !removeUsed))
        return RemoveResult::InUse;
    m_list->deleteRow(row);
    // The ID leaves m_renamed so save() does not copy a name for a row that is gone.
    m_renamed.removeAll(id);
    // Only rows already in the database are remembered; a row added in this session just vanishes
    // from the cache.
    if (!inserted)
        m_removed.append(id);
    return RemoveResult::Removed;
}

LookupListEditor::RenameResult LookupListEditor::rename(int id, const QString &text)
{
    const int row = m_list->findRow(id);
    if (row < 0)
        return RenameResult::Unknown;
    if (isSystem(id))
        return RenameResult::System;
    const QString name = text.trimmed();
    if (name.isEmpty())
        return RenameResult::Empty;
    const int match = findName(name);
    if (match != 0 && match != id)
        return RenameResult::Exists;
    // Same needs both the match to be this row and an exactly equal stored name, so "france" to
    // "France" passes on as a rename.
    if (match == id && m_list->value(row, QStringLiteral("NAME")).toString() == name)
        return RenameResult::Same;
    // A change of letter case alone is still a rename: the records' copy of
    // the name has to follow it.
    m_list->setValue(row, QStringLiteral("NAME"), name);
    // Each ID is kept once however often the row is renamed.
    if (!m_renamed.contains(id))
        m_renamed.append(id);
    return RenameResult::Renamed;
}

// The datasets built here are owned by `extra` and live until the end, since applyUpdates only
// gets raw pointers to them.
bool LookupListEditor::save(QStringList *errors)
{
    FbAttachment *db = m_list->attachment();
    std::vector<std::unique_ptr<CachedDataSet>> extra;
    QList<CachedDataSet *> before;
    QList<CachedDataSet *> after;
    try {
        // Only one branch runs: a keyword save deletes links but copies no names, a country save
        // copies names but deletes no links.
        if (m_kind == Kind::Keyword) {
            // These link rows go before the list, so a keyword's links are gone before the keyword
            // row is deleted.
            extra = LinkRowsToDelete(*db, LinkKind::Keyword, m_removed);
            for (const auto &ds : extra)
                before.append(ds.get());
        } else {
            QList<int> renamed;
            for (int id : m_renamed) {
                const int row = m_list->findRow(id);
                // Renamed rows added in this session are skipped, since no record can carry their
                // name yet.
                if (row >= 0 && m_list->rowState(row) != CachedDataSet::RowState::Inserted)
                    renamed.append(id);
            }
            // Split breaks the IDs into chunks; each chunk gives one query with as many
            // placeholders as IDs.
            for (const QList<int> &chunk : Split(renamed)) {
                auto ds = std::make_unique<CachedDataSet>(db, QStringLiteral("cdsCollectionCountry"));
                ds->setUpdateTable(QStringLiteral("BAN_COLLECTION"));
                ds->open(QStringLiteral("SELECT ID, COU_ID, COU_NAME FROM BAN_COLLECTION WHERE COU_ID IN (%1)").arg(Placeholders(chunk.size())),
                         Params(chunk));
                for (int r = 0; r < ds->rowCount(); ++r)
                    ds->setValue(r, QStringLiteral("COU_NAME"), name(ds->value(r, QStringLiteral("COU_ID")).toInt()));
                after.append(ds.get());
                extra.push_back(std::move(ds));
            }
        }
    } catch (const KalvorError &e) {
        if (errors)
            *errors = QStringList{QStringLiteral("Error Message: ") + e.message()};
        return false;
    }
    QList<CachedDataSet *> order = before;
    order.append(m_list);
    order.append(after);
    // On failure m_removed is kept, so a later save deletes the same links again.
    if (!CachedDataSet::applyUpdates(order, errors))
        return false;
    m_removed.clear();
    // bRename stays true after the save: the caller reads it to refresh.
    return true;
}

// Drops every pending edit of the list and both ID lists, so a later save has nothing left over.
void LookupListEditor::cancel()
{
    m_list->cancelUpdates();
    m_removed.clear();
    m_renamed.clear();
}

// ---------------------------------------------------------------------------

PeopleEditor::PeopleEditor(TDMKalvorList &lists)
    : m_lists(lists)
{
    // As with the lookup lists, an open people list is used as it stands; sorting by NAME places
    // added and renamed people at once.
    if (!lists.tabPeople.isOpen())
        lists.SetDataSetPeople(true);
    lists.tabPeople.setSort({QStringLiteral("NAME")});
}

CachedDataSet &PeopleEditor::list() const
{
    return m_lists.tabPeople;
}

PersonValues PeopleEditor::values(int id) const
{
    const CachedDataSet &ds = list();
    const int row = ds.findRow(id);
    // An unknown ID gives a PersonValues with every field empty.
    if (row < 0)
        return {};
    return {ds.value(row, QStringLiteral("NAME")).toString(), ds.value(row, QStringLiteral("ADDRESS")).toString(),
            ds.value(row, QStringLiteral("PHONE")).toString(), ds.value(row, QStringLiteral("EMAIL")).toString(),
            ds.value(row, QStringLiteral("NOTE")).toString()};
}

namespace {

// The row is found again by ID for each field because the NAME sort can move it. The name is
// stored trimmed even when empty; address and note are stored untrimmed.
void writePerson(CachedDataSet &ds, int id, const PersonValues &v)
{
    // Empty fields are stored as NULL, as the rest of the file does.
    const auto text = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    ds.setValue(ds.findRow(id), QStringLiteral("NAME"), v.name.trimmed());
    ds.setValue(ds.findRow(id), QStringLiteral("ADDRESS"), text(v.address));
    ds.setValue(ds.findRow(id), QStringLiteral("PHONE"), text(v.phone.trimmed()));
    ds.setValue(ds.findRow(id), QStringLiteral("EMAIL"), text(v.email.trimmed()));
    ds.setValue(ds.findRow(id), QStringLiteral("NOTE"), text(v.note));
}

} // namespace

// On failure only the people list's pending changes are discarded; the purchase and sale sets that
// remove() passes are local to it and end with it.
bool PeopleEditor::apply(const QList<CachedDataSet *> &datasets, QStringList *errors)
{
    if (CachedDataSet::applyUpdates(datasets, errors))
        return true;
    list().cancelUpdates();
    return false;
}

bool PeopleEditor::add(const PersonValues &v, QStringList *errors, int *newId)
{
    CachedDataSet &ds = list();
    // The ID is read from the appended row before any write, since the NAME sort can move it
    // afterwards.
    const int id = ds.value(ds.appendRow(), QStringLiteral("ID")).toInt();
    writePerson(ds, id, v);
    // A failed write also discards the appended row through apply().
    if (!apply({&ds}, errors))
        return false;
    if (newId)
        *newId = id;
    return true;
}

bool PeopleEditor::edit(int id, const PersonValues &v, QStringList *errors)
{
    CachedDataSet &ds = list();
    // An unknown ID returns false without touching errors.
    if (ds.findRow(id) < 0)
        return false;
    writePerson(ds, id, v);
    return apply({&ds}, errors);
}

PeopleEditor::Usage PeopleEditor::usage(int id) const
{
    FbAttachment &db = *list().attachment();
    return {countOf(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID = ?"), id),
            countOf(db, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_SALES WHERE PEO_ID = ?"), id)};
}

// The purchases and sales naming the person are read first, PEO_ID is set to NULL in each, and the
// person row is listed last in the write, so no reference remains when it is deleted.
bool PeopleEditor::remove(int id, QStringList *errors)
{
    CachedDataSet &ds = list();
    const int row = ds.findRow(id);
    if (row < 0)
        return false;
    FbAttachment *db = ds.attachment();
    CachedDataSet purchases(db, QStringLiteral("cdsPurchasesPerson"));
    CachedDataSet sales(db, QStringLiteral("cdsSalesPerson"));
    try {
        purchases.setUpdateTable(QStringLiteral("BAN_COLLECTION_PURCHASES"));
        purchases.open(QStringLiteral("SELECT ID, PEO_ID FROM BAN_COLLECTION_PURCHASES WHERE PEO_ID = ?"), {id});
        sales.setUpdateTable(QStringLiteral("BAN_COLLECTION_SALES"));
        sales.open(QStringLiteral("SELECT ID, PEO_ID FROM BAN_COLLECTION_SALES WHERE PEO_ID = ?"), {id});
    } catch (const KalvorError &e) {
        if (errors)
            *errors = QStringList{QStringLiteral("Error Message: ") + e.message()};
        return false;
    }
    for (CachedDataSet *d : {&purchases, &sales}) {
        for (int r = 0; r < d->rowCount(); ++r)
            d->setValue(r, QStringLiteral("PEO_ID"), QVariant());
    }
    ds.deleteRow(row);
    return apply({&purchases, &sales, &ds}, errors);
}

// ---------------------------------------------------------------------------

QStringList ConditionChoices()
{
    return {QString(),
            QStringLiteral("Uncirculated (UNC)"),
            QStringLiteral("About Uncirculated (AU)"),
            QStringLiteral("Extremely Fine (EF/XF)"),
            QStringLiteral("Very Fine (VF)"),
            QStringLiteral("Fine (F)"),
            QStringLiteral("Very Good (VG)"),
            QStringLiteral("Good (G)"),
            QStringLiteral("Fair (FR)"),
            QStringLiteral("Poor (PR)")};
}

ConditionListEditor::ConditionListEditor(FbAttachment &db)
    : cdsQuantity(&db, QStringLiteral("tabQuantity"))
{
    cdsQuantity.setUpdateTable(QStringLiteral("BAN_QUANTITES"), QStringLiteral("BAN_QUANTITES_ID_GEN"));
}

// Reads every row and sorts the cache by POS.
void ConditionListEditor::load()
{
    cdsQuantity.open(QStringLiteral("SELECT   * FROM   BAN_QUANTITES "));
    cdsQuantity.setSort({QStringLiteral("POS")});
}

// Built fresh from the cached rows on each call, so unsaved rows and earlier position writes count
// too.
ListPositions ConditionListEditor::positions() const
{
    QList<QPair<int, int>> rows;
    for (int r = 0; r < cdsQuantity.rowCount(); ++r)
        rows.append({cdsQuantity.value(r, QStringLiteral("ID")).toInt(), cdsQuantity.value(r, QStringLiteral("POS")).toInt()});
    return ListPositions(rows);
}

QList<int> ConditionListEditor::idsInOrder() const
{
    return positions().keysInOrder();
}

QString ConditionListEditor::condition(int id) const
{
    const int row = cdsQuantity.findRow(id);
    return row < 0 ? QString() : cdsQuantity.value(row, QStringLiteral("CONDITION")).toString();
}

bool ConditionListEditor::conditionTaken(const QString &condition, int exceptId) const
{
    const QString wanted = condition.trimmed();
    if (wanted.isEmpty())
        return false;
    for (int id : idsInOrder()) {
        if (id != exceptId && this->condition(id).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int ConditionListEditor::position(int id) const
{
    return positions().positionOf(id);
}

// Writes the new positions in the order ListPositions returned them; a key with no cached row,
// such as one just deleted, is skipped.
void ConditionListEditor::applyPositions(const QList<PositionChange> &changes)
{
    for (const PositionChange &c : changes) {
        const int row = cdsQuantity.findRow(c.key);
        if (row >= 0)
            cdsQuantity.setValue(row, QStringLiteral("POS"), c.pos);
    }
}

// Returns the appended row's ID; a blank condition is stored as NULL. POS is left to the caller.
int ConditionListEditor::newRow(const QString &condition)
{
    const int id = cdsQuantity.value(cdsQuantity.appendRow(), QStringLiteral("ID")).toInt();
    const QString text = condition.trimmed();
    cdsQuantity.setValue(cdsQuantity.findRow(id), QStringLiteral("CONDITION"), text.isEmpty() ? QVariant() : QVariant(text));
    return id;
}

// On failure every pending change of the list is cancelled, so the cache matches the database
// again.
bool ConditionListEditor::apply(QStringList *errors)
{
    if (cdsQuantity.applyUpdates(errors))
        return true;
    cdsQuantity.cancelUpdates();
    return false;
}

bool ConditionListEditor::add(const QString &condition, QStringList *errors, int *newId)
{
    // The position is taken before the row is appended, so the new row is not counted. With
    // positions 1..4 it gets 5; on an empty list 1.
    const int pos = positions().appendPosition();
    const int id = newRow(condition);
    cdsQuantity.setValue(cdsQuantity.findRow(id), QStringLiteral("POS"), pos);
    if (!apply(errors))
        return false;
    if (newId)
        *newId = id;
    return true;
}

bool ConditionListEditor::insert(int beforeId, const QString &condition, QStringList *errors, int *newId)
{
    ListPositions p = positions();
    const int at = p.positionOf(beforeId);
    // A beforeId with no position falls back to appending at the end.
    if (at <= 0)
        return add(condition, errors, newId);
    const int id = newRow(condition);
    // With rows at 1, 2 and 3, inserting before the row at 2 moves the rows at 2 and 3 to 3 and 4.
    applyPositions(p.insertAt(at, id));
    if (!apply(errors))
        return false;
    if (newId)
        *newId = id;
    return true;
}

bool ConditionListEditor::edit(int id, const QString &condition, QStringList *errors)
{
    const int row = cdsQuantity.findRow(id);
    const QString text = condition.trimmed();
    // An unknown ID or a blank text writes nothing and still counts as success.
    if (row < 0 || text.isEmpty())
        return true;
    cdsQuantity.setValue(row, QStringLiteral("CONDITION"), text);
    return apply(errors);
}

bool ConditionListEditor::remove(int id, QStringList *errors)
{
    const int row = cdsQuantity.findRow(id);
    if (row < 0)
        return true;
    // The positions are taken before the delete, so they still know the removed row's place.
    // Removing position 2 of 1..4 moves 3 and 4 to 2 and 3.
    ListPositions p = positions();
    cdsQuantity.deleteRow(row);
    applyPositions(p.remove(id));
    return apply(errors);
}

bool ConditionListEditor::moveUp(int id, QStringList *errors)
{
    ListPositions p = positions();
    const int b = p.positionOf(id);
    // A first row (1) or an unknown one (0) stays where it is and reports success. A row at 3 goes
    // to 2, and the row at 2 to 3.
    if (b <= 1)
        return true;
    applyPositions(p.move(id, b - 1));
    return apply(errors);
}

bool ConditionListEditor::moveDown(int id, QStringList *errors)
{
    ListPositions p = positions();
    const int b = p.positionOf(id);
    // An unknown row or the last one stays where it is.
    if (b <= 0 || b >= p.lastPosition())
        return true;
    applyPositions(p.move(id, b + 1));
    return apply(errors);
}

// Lines starting "DataSet: " are refused rows; the rest lose an "Error Message: " prefix, so
// "Error Message: lock conflict" becomes "lock conflict". When any row was refused, the other
// lines are dropped.
QString ApplyingErrorMessage(const QString &formName, const QStringList &errors)
{
    QStringList rows;
    QStringList own;
    for (const QString &e : errors) {
        if (e.startsWith(QLatin1String("DataSet: ")))
            rows.append(e);
        else
            own.append(e.startsWith(QLatin1String("Error Message: ")) ? e.mid(15) : e);
    }
    if (rows.isEmpty())
        return own.join(QStringLiteral("\r\n"));
    return QStringLiteral("Error at Applying Data.\r\nForm: ") + formName + QStringLiteral("\r\n") + rows.join(QStringLiteral("\r\n"));
}

// A row's pos is its index in `given`, or 6666 when absent; an ID in `given` with no row is
// ignored, and a repeated ID counts at its first index. For given {7, 3}, row 7 gets 0 and row 3
// gets 1, and the rest follow by name; the stable sort keeps the input order among equal names.
QVector<SelectableTag> OrderSelectable(QVector<SelectableTag> rows, const QList<int> &given, int initialState)
{
    for (SelectableTag &r : rows) {
        const int index = given.indexOf(r.id);
        r.pos = index >= 0 ? index : 6666;
        r.selected = index >= 0 ? 1 : initialState;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const SelectableTag &a, const SelectableTag &b) {
        if (a.pos != b.pos)
            return a.pos < b.pos;
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return rows;
}
