/*
 * Loads, edits and saves one collection record together with its child rows in keywords, images,
 * status links, quantities, purchases and sales. RecordDetailSets opens a cached set per child
 * table for a record and rewrites those sets only in memory. SaveRecord then writes the list row
 * and every detail set through one applyUpdates call, with picture columns in the same
 * transaction. DeleteRecords and DeleteRecordRows remove records and their child rows in chunks of
 * bound IDs. GroupingTouched tells whether a save changed what the page's "View by" grouping
 * shows.
 */
#include "editing/RecordEditing.h"

#include "collection/CollectionDetails.h"
#include "common/QorFunctions.h"
#include "db/DerivedColumns.h"
#include "lists/IdChunks.h"
#include "lists/KalvorStatus.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// Computed list columns are shown, never written.
void showIfPresent(CachedDataSet &list, int row, const QString &field, const QVariant &value)
{
    // A list without the column is left as it is; the value is set without counting as a change to
    // write.
    const int index = list.fieldIndex(field);
    if (index >= 0)
        list.setStoredValue(row, index, value);
}

// The rows of one record in a child table, for a detail set.
struct DetailSource
{
    // Also names the generator: openDetail appends "_ID_GEN" to it.
    const char *table;
    const char *select; // one parameter: the record's ID
};

// The join brings KEY_NAME along, so each link row shows its keyword's name, and rows come in name
// order.
const DetailSource KeywordSource{"BAN_COL_KEY_LINK",
                                 "SELECT K_LINK.ID, K_LINK.KEY_ID, K_LINK.COL_ID, KEYW.NAME AS KEY_NAME FROM BAN_KEYWORDS KEYW "
                                 "INNER JOIN BAN_COL_KEY_LINK K_LINK ON (KEYW.ID = K_LINK.KEY_ID) WHERE (K_LINK.COL_ID = ?) "
                                 "ORDER BY KEYW.NAME"};
// Rows come in POS order, and load also sorts the set on POS so added rows keep that order.
const DetailSource ImageSource{"BAN_IMAGE", "SELECT * FROM BAN_IMAGE WHERE (COL_ID = ?) ORDER BY POS"};
const DetailSource StatusLinkSource{"BAN_COL_STA_LINK", "SELECT ID, COL_ID, STA_ID FROM BAN_COL_STA_LINK WHERE (COL_ID = ?)"};
// Quantities, purchases and sales come in ID order, the order they were stored in.
const DetailSource QuantitySource{"BAN_COLLECTION_QUANTITES", "SELECT * FROM BAN_COLLECTION_QUANTITES WHERE (COL_ID = ?) ORDER BY ID"};
const DetailSource PurchaseSource{"BAN_COLLECTION_PURCHASES", "SELECT * FROM BAN_COLLECTION_PURCHASES WHERE (COL_ID = ?) ORDER BY ID"};
const DetailSource SaleSource{"BAN_COLLECTION_SALES", "SELECT * FROM BAN_COLLECTION_SALES WHERE (COL_ID = ?) ORDER BY ID"};

// The set writes to the source's table with its generator, e.g. BAN_IMAGE with BAN_IMAGE_ID_GEN,
// and opens with the record's ID as the only parameter.
void openDetail(CachedDataSet &set, const DetailSource &source, int recordId)
{
    const QString table = QString::fromLatin1(source.table);
    set.setUpdateTable(table, table + QStringLiteral("_ID_GEN"));
    set.open(QString::fromLatin1(source.select), {recordId});
}

// The new row is tied to the record through COL_ID; the caller fills the rest through the returned
// index.
int appendChild(CachedDataSet &set, int recordId)
{
    const int row = set.appendRow();
    set.setValue(row, QStringLiteral("COL_ID"), recordId);
    return row;
}

// The child tables a record's rows live in, deleted with it.
const char *const ChildTables[] = {"BAN_IMAGE", "BAN_COL_KEY_LINK", "BAN_COL_STA_LINK", "BAN_COLLECTION_QUANTITES",
                                   "BAN_COLLECTION_PURCHASES", "BAN_COLLECTION_SALES"};

// A copy's four picture columns, copied by an UPDATE inside SaveRecord's transaction.
const char *const PictureColumns[] = {"IMAGE_FRONT_SMALL", "IMAGE_FRONT_LARGE", "IMAGE_BACK_SMALL", "IMAGE_BACK_LARGE"};

} // namespace

// Each set is attached to the file under its own name; none is open until load.
RecordDetailSets::RecordDetailSets(FbAttachment &db)
    : tabKeywordsAlready(&db, QStringLiteral("tabKeywordsAlready"))
    , tabImages(&db, QStringLiteral("tabImages"))
    , tabStatusLinks(&db, QStringLiteral("tabStatusLinks"))
    , tabQuantites(&db, QStringLiteral("tabQuantites"))
    , tabPurchases(&db, QStringLiteral("tabPurchases"))
    , tabSales(&db, QStringLiteral("tabSales"))
    , m_db(db)
{
}

// Keeps the record's ID, since setKeywords and setStatusIds add their rows to the record load was
// last called for.
void RecordDetailSets::load(int recordId)
{
    m_recordId = recordId;
    openDetail(tabKeywordsAlready, KeywordSource, recordId);
    openDetail(tabImages, ImageSource, recordId);
    tabImages.setSort({QStringLiteral("POS")});
    openDetail(tabStatusLinks, StatusLinkSource, recordId);
    openDetail(tabQuantites, QuantitySource, recordId);
    openDetail(tabPurchases, PurchaseSource, recordId);
    openDetail(tabSales, SaleSource, recordId);
    pictures.load(m_db, recordId);
}

// The order applyUpdates writes the detail sets in, after the list row; cancel walks the same
// sets.
QList<CachedDataSet *> RecordDetailSets::inSaveOrder()
{
    return {&tabKeywordsAlready, &tabImages, &tabPurchases, &tabSales, &tabStatusLinks, &tabQuantites};
}

// A set that is not open counts as unchanged; the pictures are asked only when no set has pending
// changes.
bool RecordDetailSets::hasPendingChanges() const
{
    for (const CachedDataSet *set : {&tabKeywordsAlready, &tabImages, &tabStatusLinks, &tabQuantites, &tabPurchases, &tabSales}) {
        if (set->isOpen() && set->hasPendingChanges())
            return true;
    }
    return pictures.changed();
}

void RecordDetailSets::cancel()
{
    for (CachedDataSet *set : inSaveOrder()) {
        if (set->isOpen())
            set->cancelUpdates();
    }
    pictures.cancel();
}

// Empty when the set has no KEY_ID column; otherwise one ID per row, in row order.
QList<int> RecordDetailSets::keywordIds() const
{
    QList<int> ids;
    const int key = tabKeywordsAlready.fieldIndex(QStringLiteral("KEY_ID"));
    for (int row = 0; key >= 0 && row < tabKeywordsAlready.rowCount(); ++row)
        ids.append(tabKeywordsAlready.value(row, key).toInt());
    return ids;
}

// Rows are walked from the end so deleteRow does not shift rows not yet visited; of duplicate
// links the last row is kept. E.g. wanted {3, 5}, rows [3, 7, 3]: row 2 is kept, rows 1 and 0 go,
// then a row for 5 is added.
void RecordDetailSets::setKeywords(const QList<QPair<int, QString>> &keywords)
{
    QSet<int> wanted;
    for (const auto &k : keywords)
        wanted.insert(k.first);
    const int key = tabKeywordsAlready.fieldIndex(QStringLiteral("KEY_ID"));
    QSet<int> present;
    for (int row = tabKeywordsAlready.rowCount() - 1; row >= 0; --row) {
        const int id = tabKeywordsAlready.value(row, key).toInt();
        if (!wanted.contains(id) || present.contains(id))
            tabKeywordsAlready.deleteRow(row);
        else
            present.insert(id);
    }
    // Missing keywords are added in the given order; present also skips a keyword listed twice.
    // KEY_NAME comes from the join, so it is only shown.
    for (const auto &k : keywords) {
        if (present.contains(k.first))
            continue;
        present.insert(k.first);
        const int row = appendChild(tabKeywordsAlready, m_recordId);
        tabKeywordsAlready.setValue(row, key, k.first);
        tabKeywordsAlready.setStoredValue(row, tabKeywordsAlready.fieldIndex(QStringLiteral("KEY_NAME")), k.second);
    }
}

// A row out of range is ignored.
void RecordDetailSets::removeKeywordRow(int row)
{
    if (row >= 0 && row < tabKeywordsAlready.rowCount())
        tabKeywordsAlready.deleteRow(row);
}

QSet<int> RecordDetailSets::statusIds() const
{
    QSet<int> ids;
    const int sta = tabStatusLinks.fieldIndex(QStringLiteral("STA_ID"));
    for (int row = 0; sta >= 0 && row < tabStatusLinks.rowCount(); ++row)
        ids.insert(tabStatusLinks.value(row, sta).toInt());
    return ids;
}

// Same pass as setKeywords; the wanted IDs are sorted so added rows come in ascending ID order
// whatever order the set iterates in.
void RecordDetailSets::setStatusIds(const QSet<int> &ids)
{
    const int sta = tabStatusLinks.fieldIndex(QStringLiteral("STA_ID"));
    QSet<int> present;
    for (int row = tabStatusLinks.rowCount() - 1; row >= 0; --row) {
        const int id = tabStatusLinks.value(row, sta).toInt();
        if (!ids.contains(id) || present.contains(id))
            tabStatusLinks.deleteRow(row);
        else
            present.insert(id);
    }
    QList<int> added(ids.begin(), ids.end());
    std::sort(added.begin(), added.end());
    for (int id : added) {
        if (present.contains(id))
            continue;
        const int row = appendChild(tabStatusLinks, m_recordId);
        tabStatusLinks.setValue(row, sta, id);
    }
}

// A temporary RecordDetailSets opens only the source's keyword and image sets; every row becomes a
// new row of this record. ID and COL_ID are skipped, fields the target lacks are skipped, and
// computed fields are only shown.
void RecordDetailSets::copyKeywordsAndImagesFrom(int sourceId)
{
    RecordDetailSets source(m_db);
    openDetail(source.tabKeywordsAlready, KeywordSource, sourceId);
    openDetail(source.tabImages, ImageSource, sourceId);
    pictures.copyFrom(m_db, sourceId);
    for (auto [from, to] : {std::pair{&source.tabKeywordsAlready, &tabKeywordsAlready}, std::pair{&source.tabImages, &tabImages}}) {
        for (int row = 0; row < from->rowCount(); ++row) {
            const int copy = appendChild(*to, m_recordId);
            for (int f = 0; f < from->fieldCount(); ++f) {
                const QString name = from->field(f).name;
                if (name == QLatin1String("ID") || name == QLatin1String("COL_ID"))
                    continue;
                const int target = to->fieldIndex(name);
                if (target < 0)
                    continue;
                if (to->field(target).computed)
                    to->setStoredValue(copy, target, from->value(row, f));
                else
                    to->setValue(copy, target, from->value(row, f));
            }
        }
    }
}

// Maps the page's "View by" index (0 to 18) to the change that would alter its grouping; any other
// index gives false. E.g. 14 is true only when quantities were saved and some quantity row's
// LOCATION_ALBUM changed.
bool GroupingTouched(int viewBy, const RecordSaveChanges &changes)
{
    // A quantity column counts only when the quantities were marked as changed.
    const auto quantity = [&](const char *column) { return changes.marks.quantities && changes.quantityColumns.contains(QLatin1String(column)); };
    switch (viewBy) {
    case 0: return changes.column("COU_ID");
    case 1: return changes.column("SERIES");
    case 2: return changes.column("ISSUED_YEAR");
    case 3: return changes.column("FIRST_ISSUED_YEAR");
    case 4: return changes.column("LAST_ISSUED_YEAR");
    case 5: return changes.marks.keywords;
    case 6: return changes.column("DENOMINATION");
    case 7: return changes.column("CURRENCY");
    case 8: return changes.column("SIZE");
    case 9: return changes.column("SHAPE");
    case 10: return changes.column("GROUP_NAME");
    case 11: return changes.column("CUSTOM3");
    case 12: return changes.marks.quantities;
    case 13: return quantity("CERTIFIED_BY");
    case 14: return quantity("LOCATION_ALBUM");
    case 15: return quantity("LOCATION1");
    case 16: return changes.marks.purchases;
    case 17: return changes.marks.sales;
    case 18: return changes.marks.purchases || changes.marks.sales;
    default: return false;
    }
}

// Reads the source record in a read-only transaction and copies its columns into the list row,
// skipping computed fields and columns the list lacks; a source that no longer exists throws
// KalvorError.
void CopyRecordInto(FbAttachment &db, int sourceId, CachedDataSet &list, int row)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT * FROM BAN_COLLECTION WHERE ID = ?"));
    st.bindAll({sourceId});
    st.open();
    if (!st.fetch())
        throw KalvorError(QStringLiteral("The record %1 no longer exists.").arg(sourceId));
    // Identity and bookkeeping columns keep the target row's own values.
    static const QStringList notCopied{QStringLiteral("ID"),          QStringLiteral("INDEX_AUTO_SHOW"),
                                       QStringLiteral("UNIQUE_NUMBER"), QStringLiteral("UNIQUE_GUID"),
                                       QStringLiteral("RECORD_ADDED"),  QStringLiteral("RECORD_LAST_EDIT"),
                                       QStringLiteral("RECORD_LAST_COLNECT_SEND")};
    for (int c = 0; c < st.columnCount(); ++c) {
        const QString name = st.columns()[c].name;
        if (notCopied.contains(name))
            continue;
        const int field = list.fieldIndex(name);
        if (field < 0 || list.field(field).computed)
            continue;
        list.setValue(row, field, st.value(c));
    }
    st.close();
    tr.commit();
    // The list's computed column the copy shows at once.
    const QVariant first = list.value(row, QStringLiteral("FIRST_ISSUED_YEAR"));
    const QVariant last = list.value(row, QStringLiteral("LAST_ISSUED_YEAR"));
    showIfPresent(list, row, QStringLiteral("NAME_YEAR"),
                  NameYearText(list.value(row, QStringLiteral("NAME")).toString(),
                               first.isNull() ? std::nullopt : std::optional<qint64>(first.toLongLong()),
                               last.isNull() ? std::nullopt : std::optional<qint64>(last.toLongLong())));
}

RecordSaveResult SaveRecord(CachedDataSet &list, int row, RecordDetailSets &details, const RecordSaveInput &input)
{
    RecordSaveResult result;
    const int recordId = list.value(row, QStringLiteral("ID")).toInt();
    RowPostRules rules = input.rules;
    // Keywords, or pictures that matter to the catalogue, count as a catalogue change even when no
    // record column changed.
    rules.catalogueDetailChange = rules.catalogueDetailChange || input.marks.keywords
                                  || (input.marks.images && details.pictures.catalogueRelevant());
    if (rules.catalogueDetailChange && !list.isRecordChanged(row)) {
        // Keywords or pictures alone changed: the record's catalogue data
        // differ all the same, and the row is written for the date.
        if (const int field = list.fieldIndex(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")); field >= 0) {
            // Setting the date can move the row in a sorted list, hence the lookup by ID after it.
            list.setValue(row, field, rules.now);
            row = list.findRow(recordId);
        }
    }
    static_cast<EditedRowChanges &>(result.changes) = PreparePostedRow(list, row, rules);
    result.changes.marks = input.marks;
    row = list.findRow(recordId); // a sorted list may have moved it

    if (input.marks.status) {
        const StatusCodes codes = CodesForLinks(details.statusIds(), input.sysIndexById);
        showIfPresent(list, row, QStringLiteral("STATUS_ID"), codes.statusId.isEmpty() ? QVariant() : QVariant(codes.statusId));
        showIfPresent(list, row, QStringLiteral("STATUS_NAME"), codes.statusName.isEmpty() ? QVariant() : QVariant(codes.statusName));
    }
    // Collects each quantity column whose value differs from its old value in any row, each name
    // once; GroupingTouched reads this list.
    if (input.marks.quantities) {
        const CachedDataSet &q = details.tabQuantites;
        for (int r = 0; r < q.rowCount(); ++r) {
            for (int f = 0; f < q.fieldCount(); ++f) {
                const QString name = q.field(f).name;
                if (!result.changes.quantityColumns.contains(name) && !SameFieldValue(q.value(r, f), q.oldValue(r, f)))
                    result.changes.quantityColumns.append(name);
            }
        }
    }

    // The list row first, then the detail sets in inSaveOrder, all in the one transaction
    // applyUpdates opens.
    QList<CachedDataSet *> sets{&list};
    sets += details.inSaveOrder();
    QStringList errors;
    bool ok = false;
    try {
        ok = CachedDataSet::applyUpdates(sets, &errors, [&](FbTransaction &tr) {
            if (input.pictureSourceId > 0) {
                // A copy's pictures are copied inside the file: the list never
                // holds the picture columns.
                QStringList assignments;
                for (const char *column : PictureColumns)
                    assignments.append(QStringLiteral("%1 = (SELECT S.%1 FROM BAN_COLLECTION S WHERE S.ID = ?)").arg(QLatin1String(column)));
                // Four copies of the source's ID for the four subselects, then the record's ID for
                // the WHERE.
                QVariantList params;
                for (int i = 0; i < int(std::size(PictureColumns)); ++i)
                    params.append(input.pictureSourceId);
                params.append(recordId);
                tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET ") + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID = ?"),
                           params);
            }
            // The sides the user changed: their four columns only.
            details.pictures.write(tr, recordId);
        });
    } catch (const KalvorError &e) {
        errors = QStringList{e.message()};
    }
    if (!ok) {
        // A single error not prefixed "DataSet: " is shown as it is; anything else is joined under
        // the form's heading.
        result.message = errors.size() == 1 && !errors.first().startsWith(QLatin1String("DataSet: "))
                             ? errors.first()
                             : QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollectionAddSingle\n") + errors.join(QLatin1Char('\n'));
        return result;
    }
    // The list shows where a changed side now comes from; the file holds it
    // already.
    row = list.findRow(recordId);
    // For each side the user changed, the list row shows its Colnect flag and image ID; a row no
    // longer in the list is skipped.
    for (const auto &[side, exists, imageId] : {std::tuple{PictureSide::Front, "COLNECT_IMAGE_FRONT_EXISTS", "IMAGE_FRONT_ID"},
                                                std::tuple{PictureSide::Back, "COLNECT_IMAGE_BACK_EXISTS", "IMAGE_BACK_ID"}}) {
        if (row < 0 || !details.pictures.sideChanged(side))
            continue;
        const SidePicture &p = details.pictures.side(side);
        if (const int field = list.fieldIndex(QLatin1String(exists)); field >= 0)
            list.setStoredValue(row, field, p.colnectExists);
        if (const int field = list.fieldIndex(QLatin1String(imageId)); field >= 0)
            list.setStoredValue(row, field, p.imageId);
    }
    // Only after a successful commit do the pictures take their current state as stored.
    details.pictures.commit();
    result.ok = true;
    return result;
}

// Sorting and dropping duplicates means each ID is deleted once; e.g. [5, 3, 5] becomes [3, 5],
// one chunk, seven statements with two marks each. Returns the number of BAN_COLLECTION rows
// deleted; child rows are not counted.
qint64 DeleteRecordRows(FbTransaction &transaction, QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Whole IN lists of bound IDs, one statement per table and piece: the
    // engine finds the rows of each list through the table's index in one
    // go, where a statement per ID and table costs a round trip each.
    QStringList statements;
    for (const char *table : ChildTables)
        statements.append(QStringLiteral("DELETE FROM %1 WHERE COL_ID IN (%2)").arg(QLatin1String(table)));
    statements.append(QStringLiteral("DELETE FROM BAN_COLLECTION WHERE ID IN (%1)"));
    qint64 deleted = 0;
    for (const QList<int> &chunk : IdChunks::Split(ids)) {
        const QString marks = IdChunks::Placeholders(int(chunk.size()));
        const QVariantList params = IdChunks::Params(chunk);
        // The records last: what they held has gone before them, for the
        // foreign keys of the links.
        for (int i = 0; i < statements.size(); ++i) {
            FbStatement st(transaction, statements[i].arg(marks));
            st.bindAll(params);
            st.execute();
            if (i == statements.size() - 1)
                deleted += st.affectedRows();
        }
    }
    return deleted;
}

// Returns the number of records deleted from the file, or -1 with errors filled on failure, when
// the list is left as it was. Rows out of range and duplicates are dropped first; e.g. rows [2, 2,
// 9] in a five-row list become [2].
int DeleteRecords(CachedDataSet &list, const QList<int> &rows, QStringList *errors)
{
    const int idField = list.fieldIndex(QStringLiteral("ID"));
    QList<int> ordered;
    for (int row : rows) {
        if (row >= 0 && row < list.rowCount())
            ordered.append(row);
    }
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    QList<int> ids;
    for (int row : std::as_const(ordered)) {
        // A row inserted but never written has no record in the file to delete.
        if (list.rowState(row) != CachedDataSet::RowState::Inserted)
            ids.append(list.value(row, idField).toInt());
    }
    qint64 deleted = 0;
    bool ok = true;
    // With no IDs no transaction is opened, ok stays true, and the rows simply leave the list.
    if (!ids.isEmpty()) {
        // The records and everything that belongs to them go in one
        // transaction; the list lets go of its rows only once it is
        // committed.
        try {
            ok = CachedDataSet::applyUpdates({&list}, errors, [&](FbTransaction &tr) { deleted = DeleteRecordRows(tr, ids); });
        } catch (const KalvorError &e) {
            ok = false;
            if (errors)
                *errors = QStringList{e.message()};
        }
    }
    if (!ok)
        return -1;
    // Gone from the file (also a record someone else deleted already, which
    // the counts do not take twice), or never written: gone from the list,
    // with nothing left to write.
    list.deleteRows(ordered);
    list.commitUpdates();
    return int(deleted);
}
