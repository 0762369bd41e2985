/*
 * Writes one set of field values, or one keyword change, to many collection records at once.
 * MultiEditAssignments turns the ticked fields of a MultiRecordEdit into column/value pairs,
 * adding the derived sort, key, country-name, image and date columns, and EditMultiRecords joins
 * them into one UPDATE. EditMultiRecords and EditRecordKeywords both go through writeInSlices,
 * which reads the target's IDs in the writing transaction, runs the write once per slice, reports
 * progress and commits only at the end. The remaining functions tell the caller which list columns
 * and "View by" entry a change touches, and add a new value to a list in memory.
 */
#include "editing/MultiRecordEditing.h"

#include "common/QorFunctions.h"
#include "db/DerivedColumns.h"
#include "editing/DefaultValues.h"
#include "lists/IdChunks.h"
#include "lists/KalvorStatus.h"
#include "platform/data/CachedDataSet.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QSet>

#include <algorithm>

namespace {

// Upper-cases only the first character and keeps the rest as typed, so "de Gaulle" becomes "De
// Gaulle"; a text that is blank after trimming comes back unchanged.
QString capitalized(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

// A blank text clears the column; a text is never longer than its column.
QVariant textValue(const QVariant &value, int limit)
{
    const QString text = value.toString();
    if (value.isNull() || text.trimmed().isEmpty())
        return QVariant();
    // A limit of 0 or less means no cut; with limit 4, "abcdef" is stored as "abcd".
    return limit > 0 ? text.left(limit) : text;
}

// Keeps the first position of each ID and drops repeats, so [5, 2, 5, 7] gives [5, 2, 7]; the set
// makes each check cheap.
QList<int> uniqueInOrder(const QList<int> &ids)
{
    QList<int> out;
    QSet<int> seen;
    out.reserve(ids.size());
    for (int id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// The target's records, read in the transaction that writes them.
QList<int> targetIds(FbTransaction &tr, const RecordTarget &target)
{
    // Without a where clause the caller's ID list is used, deduplicated so no record is written
    // twice.
    if (!target.where)
        return uniqueInOrder(target.ids);
    // The where text follows the alias COL directly, so its conditions refer to COL; ordering by
    // ID gives the slices a fixed order.
    FbStatement st(tr, QStringLiteral("SELECT COL.ID FROM BAN_COLLECTION COL ") + target.where->text + QStringLiteral(" ORDER BY COL.ID"));
    st.bindAll(target.where->params);
    st.open();
    QList<int> ids;
    while (st.fetch())
        ids.append(st.value(0).toInt());
    st.close();
    return ids;
}

QString inList(int count)
{
    // Puts IdChunks' placeholders for `count` values in parentheses for an IN clause; the
    // parameters bound with it must be exactly `count` IDs.
    return QStringLiteral("(") + IdChunks::Placeholders(count) + QStringLiteral(")");
}

// Runs `write` on the target's records slice by slice in one transaction,
// telling `progress` before the first slice and after each; commits when all
// went through. False when stopped (nothing written); throws on failure
// (nothing written either).
bool writeInSlices(FbAttachment &db, const RecordTarget &target, const BulkProgress &progress, BulkResult &result,
                   const std::function<void(FbTransaction &, const QList<int> &slice)> &write)
{
    FbTransaction tr(db);
    const QList<int> ids = targetIds(tr, target);
    const int total = int(ids.size());
    // With no callback the run always goes on; when the callback answers false, changedIds is
    // emptied because the rollback undoes those writes.
    const auto goOn = [&](int done) {
        if (!progress || progress(done, total))
            return true;
        result.stopped = true;
        result.changedIds.clear();
        return false;
    };
    // Reporting 0 done before any slice lets the caller stop before anything is written.
    if (!goOn(0))
        return false;
    // With a slice size of 100, 250 IDs give slices of 100, 100 and 50, reported as 100, 200 and
    // 250 done.
    for (int from = 0; from < total; from += BulkSliceSize) {
        const QList<int> slice = ids.mid(from, BulkSliceSize);
        write(tr, slice);
        if (!goOn(from + int(slice.size())))
            return false; // rolled back with the transaction
    }
    // records is set only after the commit, so a stopped or failed run leaves it at its default.
    tr.commit();
    result.records = total;
    return true;
}

// Columns whose change counts as a change of catalogue data; MultiEditTouchesCatalogue checks an
// edit against them.
const char *const catalogueColumns[] = {"NAME",           "COU_ID",          "SERIES",       "FIRST_ISSUED_YEAR",
                                        "FIRST_ISSUED_DATE", "LAST_ISSUED_YEAR", "LAST_ISSUED_DATE", "DENOMINATION",
                                        "MINTAGE",        "WORLD_PAPER_MONEY_NUMBER", "CURRENCY"};

} // namespace

const QStringList &MultiEditColumns()
{
    // Built once, on first use, in DefaultValueFields' order and shared by every later call.
    static const QStringList columns = [] {
        QStringList out;
        for (const DefaultValueField &f : DefaultValueFields())
            out.append(f.column);
        return out;
    }();
    return columns;
}

bool MultiEditTouchesCatalogue(const MultiRecordEdit &edit)
{
    // The keys of edit.values are column names, so this is a plain name lookup.
    return std::any_of(std::begin(catalogueColumns), std::end(catalogueColumns),
                       [&edit](const char *c) { return edit.values.contains(QLatin1String(c)); });
}

QList<ColumnAssignment> MultiEditAssignments(const MultiRecordEdit &edit, const QDateTime &now,
                                             const std::function<QString(const QVariant &)> &countryName)
{
    QList<ColumnAssignment> out;
    const auto set = [&out](const QString &column, const QVariant &value) { out.append({column, value}); };
    // In the dialog's order, so the statement reads like the form.
    for (const QString &column : MultiEditColumns()) {
        if (!edit.values.contains(column))
            continue;
        const DefaultValueField *field = DefaultValueFieldOf(column);
        const QVariant value = edit.values.value(column);
        // NAME and SERIES are stored capitalized together with a _SORT column from GetSortName; a
        // blank text clears both, e.g. "banknote" is written as "Banknote".
        if (column == QLatin1String("NAME") || column == QLatin1String("SERIES")) {
            const QVariant text = textValue(value, field->columnLength);
            const QString shown = capitalized(text.toString());
            set(column, text.isNull() ? QVariant() : QVariant(shown));
            set(column + QStringLiteral("_SORT"), text.isNull() ? QVariant() : QVariant(capitalized(GetSortName(shown))));
        } else if (column == QLatin1String("COU_ID")) {
            // With no countryName callback, or one returning an empty name, the ID counts as
            // unknown and both COU_ID and COU_NAME are cleared.
            const bool blank = value.isNull() || value.toString().trimmed().isEmpty();
            const QString name = blank || !countryName ? QString() : countryName(value);
            // A country no longer in the list is no choice: the record is
            // left without one rather than with an ID nothing names.
            const bool known = !blank && !name.isEmpty();
            set(column, known ? QVariant(value.toInt()) : QVariant());
            set(QStringLiteral("COU_NAME"), known ? QVariant(name.left(150)) : QVariant());
        } else if (field->type == DefaultValueType::Year || field->type == DefaultValueType::WholeNumber) {
            // A blank number clears the column rather than writing 0.
            bool ok = false;
            // Text that is not a number, such as "abc", fails the conversion and clears the
            // column.
            const qlonglong number = value.toLongLong(&ok);
            set(column, value.isNull() || !ok ? QVariant() : QVariant(number));
        } else if (field->type == DefaultValueType::Date) {
            // A value that is not a valid date clears the column.
            const QDate date = value.toDate();
            set(column, date.isValid() ? QVariant(date) : QVariant());
        } else {
            // Other text columns; WORLD_PAPER_MONEY_NUMBER and DENOMINATION also write their
            // derived key or sort column, computed from the already cut text.
            const QVariant text = textValue(value, field->columnLength);
            set(column, text);
            if (column == QLatin1String("WORLD_PAPER_MONEY_NUMBER"))
                set(QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K"), WorldPaperMoneyNumberKey(text.toString(), CatalogKeyFallback::MinusOne));
            else if (column == QLatin1String("DENOMINATION"))
                set(QStringLiteral("DENOMINATION_SORT"), text.isNull() ? QVariant() : DenominationSortValue(text.toString()));
        }
    }
    // A side removed is no longer the catalogue's picture either.
    const auto removeSide = [&set](const char *side) {
        set(QStringLiteral("IMAGE_%1_SMALL").arg(QLatin1String(side)), QVariant());
        set(QStringLiteral("IMAGE_%1_LARGE").arg(QLatin1String(side)), QVariant());
        set(QStringLiteral("IMAGE_%1_ID").arg(QLatin1String(side)), QVariant());
        set(QStringLiteral("COLNECT_IMAGE_%1_EXISTS").arg(QLatin1String(side)), 0);
    };
    // Image removal comes after the fields: the three image columns become null and the exists
    // flag 0.
    if (edit.removeFront)
        removeSide("FRONT");
    if (edit.removeBack)
        removeSide("BACK");
    // Stops here when nothing is ticked; otherwise RECORD_LAST_EDIT gets today's date at midnight,
    // while the full timestamp goes into RECORD_LAST_COLNECT_DATA_EDIT only when a catalogue
    // column is among the values.
    if (!edit.anyTicked())
        return out;
    set(QStringLiteral("RECORD_LAST_EDIT"), QDateTime(now.date(), QTime(0, 0)));
    if (MultiEditTouchesCatalogue(edit))
        set(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT"), now);
    return out;
}

BulkResult EditMultiRecords(FbAttachment &db, const RecordTarget &target, const MultiRecordEdit &edit, const QDateTime &now,
                            const std::function<QString(const QVariant &)> &countryName, const BulkProgress &progress)
{
    BulkResult result;
    // Nothing ticked counts as success without opening a transaction.
    if (!edit.anyTicked()) {
        result.ok = true;
        return result;
    }
    const QList<ColumnAssignment> assignments = MultiEditAssignments(edit, now, countryName);
    QStringList sets;
    QVariantList values;
    // The values follow the same order as the "?" marks, and each slice's IDs are appended after
    // them for the IN list.
    for (const ColumnAssignment &a : assignments) {
        // Column names come from the fixed field list above, never from input.
        sets.append(a.column + QStringLiteral(" = ?"));
        values.append(a.value);
        result.columns.append(a.column);
    }
    // The statement ends with "WHERE ID IN " so each slice can add its own list of placeholders.
    const QString update = QStringLiteral("UPDATE BAN_COLLECTION SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID IN ");
    try {
        const bool written = writeInSlices(db, target, progress, result, [&](FbTransaction &tr, const QList<int> &slice) {
            const QVariantList sliceIds = IdChunks::Params(slice);
            tr.execute(update + inList(int(slice.size())), values + sliceIds);
            // Additional images of the slice's records are deleted in the same transaction, so a
            // rollback keeps them.
            if (edit.removeAdditional)
                tr.execute(QStringLiteral("DELETE FROM BAN_IMAGE WHERE COL_ID IN ") + inList(int(slice.size())), sliceIds);
            result.changedIds += slice;
        });
        // A stopped run returns with ok still false and stopped set by writeInSlices.
        if (!written)
            return result;
    } catch (const KalvorError &e) {
        // Nothing was committed, so the columns and changed records reported so far are dropped
        // with the message.
        result.message = e.message();
        result.columns.clear();
        result.changedIds.clear();
        return result;
    }
    result.ok = true;
    return result;
}

QStringList ListColumnsTouched(const QStringList &columns)
{
    // Only list-backed columns are returned, in this array's order rather than the order given.
    static const char *const listColumns[] = {"COU_ID", "SERIES", "DENOMINATION", "CURRENCY", "SIZE", "SHAPE", "GROUP_NAME", "CUSTOM3"};
    QStringList out;
    for (const char *c : listColumns) {
        if (columns.contains(QLatin1String(c)))
            out.append(QLatin1String(c));
    }
    return out;
}

bool ViewByTouched(int viewBy, const QStringList &columns)
{
    // The "View by" entries by index; Keywords (5) lives in the link table.
    static const char *const viewColumns[] = {"COU_ID",       "SERIES",   "ISSUED_YEAR", "FIRST_ISSUED_YEAR", "LAST_ISSUED_YEAR", nullptr,
                                              "DENOMINATION", "CURRENCY", "SIZE",        "SHAPE",             "GROUP_NAME",       "CUSTOM3"};
    // viewBy 1 maps to SERIES, so it is touched only when "SERIES" was written; index 5, negative
    // or too large indexes always give false.
    return viewBy >= 0 && viewBy < int(std::size(viewColumns)) && viewColumns[viewBy] && columns.contains(QLatin1String(viewColumns[viewBy]));
}

bool AddListValueInMemory(CachedDataSet &list, const QString &value)
{
    // Blank values, closed lists and lists without fields add nothing.
    if (value.trimmed().isEmpty() || !list.isOpen() || list.fieldCount() == 0)
        return false;
    for (int r = 0; r < list.rowCount(); ++r) {
        // Compares against column 0 ignoring case, so "euro" is not added when "Euro" is there.
        if (list.value(r, 0).toString().compare(value, Qt::CaseInsensitive) == 0)
            return false;
    }
    const int row = list.appendRow();
    list.setValue(row, 0, value);
    return true;
}

KeywordEdit KeywordEdit::exactly(const QList<int> &allKeywordIds, const QList<int> &ticked)
{
    KeywordEdit edit;
    const QSet<int> on(ticked.begin(), ticked.end());
    // Every known keyword gets an explicit state: ticked ones are added, all others removed, so
    // each record ends with exactly the ticked set.
    for (int id : allKeywordIds)
        edit.states.append({id, on.contains(id) ? TriAdd : TriRemove});
    return edit;
}

bool KeywordEdit::changesNothing() const
{
    return TriStatesChangeNothing(states, removeExisting);
}

KeywordRecordPlan PlanKeywords(const QSet<int> &existing, const KeywordEdit &edit)
{
    const LinkPlan plan = PlanRecordLinks(existing, edit.states, edit.removeExisting);
    KeywordRecordPlan out;
    out.insert = plan.insert;
    out.remove = plan.remove;
    out.deleteAll = plan.deleteAll;
    // Compares the planned final set with the existing one, so a plan that deletes and puts back
    // the same links counts as unchanged.
    out.changed = plan.result != existing;
    return out;
}

BulkResult EditRecordKeywords(FbAttachment &db, const RecordTarget &target, const KeywordEdit &edit, const QDateTime &now,
                              const BulkProgress &progress)
{
    BulkResult result;
    if (edit.changesNothing()) {
        result.ok = true;
        return result;
    }
    try {
        const bool written = writeInSlices(db, target, progress, result, [&](FbTransaction &tr, const QList<int> &slice) {
            // Reads the existing keyword links of this slice's records only.
            const QHash<int, QSet<int>> existing = ReadLinks(tr, LinkKind::Keyword, slice);
            QList<int> clearAll;
            QList<int> changed;
            QHash<int, QList<int>> removeByKeyword; // keyword -> records
            QList<QPair<int, int>> inserts;         // (record, keyword)
            for (int id : slice) {
                const KeywordRecordPlan plan = PlanKeywords(existing.value(id), edit);
                // Links deleted and put back as they were leave the record
                // as it was: its date stays.
                if (plan.changed)
                    changed.append(id);
                if (plan.deleteAll)
                    clearAll.append(id);
                for (int keyword : plan.remove)
                    removeByKeyword[keyword].append(id);
                for (int keyword : plan.insert)
                    inserts.append({id, keyword});
            }
            // Whole clears run before the inserts so links put back by the plan are not deleted
            // again afterwards.
            if (!clearAll.isEmpty())
                tr.execute(QStringLiteral("DELETE FROM BAN_COL_KEY_LINK WHERE COL_ID IN ") + inList(int(clearAll.size())),
                           IdChunks::Params(clearAll));
            QList<int> keywords = removeByKeyword.keys();
            // Removals are grouped per keyword, one DELETE each, and sorted so the statements run
            // in a fixed order.
            std::sort(keywords.begin(), keywords.end());
            for (int keyword : std::as_const(keywords)) {
                const QList<int> records = removeByKeyword.value(keyword);
                tr.execute(QStringLiteral("DELETE FROM BAN_COL_KEY_LINK WHERE (KEY_ID = ?) AND (COL_ID IN ") + inList(int(records.size())) +
                               QStringLiteral(")"),
                           QVariantList{keyword} + IdChunks::Params(records));
            }
            // One prepared statement is reused for every (record, keyword) pair.
            FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES(?, ?)"));
            for (const auto &[record, keyword] : std::as_const(inserts)) {
                insert.bindAll({record, keyword});
                insert.execute();
            }
            // Only records whose links really changed get the new timestamp.
            if (!changed.isEmpty())
                tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET RECORD_LAST_COLNECT_DATA_EDIT = ? WHERE ID IN ") +
                               inList(int(changed.size())),
                           QVariantList{now} + IdChunks::Params(changed));
            result.changedIds += changed;
        });
        if (!written)
            return result;
        // The date column is reported only when at least one record changed.
        if (!result.changedIds.isEmpty())
            result.columns = {QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT")};
    } catch (const KalvorError &e) {
        // columns needs no clearing here because it is set only after a successful write.
        result.message = e.message();
        result.changedIds.clear();
        return result;
    }
    result.ok = true;
    return result;
}
