/*
 * Brings a row of the record list to the form it is written in, and gives a new row its starting
 * values. PreparePostedRow first collects the written columns whose value differs from the old
 * one, then derives the columns that depend on them: NAME and SERIES with a capital first letter
 * and their sort keys, COU_NAME, DENOMINATION_SORT, WORLD_PAPER_MONEY_NUMBER_K, the edit dates and
 * the shown NAME_YEAR. Each helper writes a column only when the list has it, so a list without a
 * derived column is left as it is. Computed columns go through setStoredValue rather than
 * setValue.
 */
#include "collection/CollectionSave.h"

#include "collection/CollectionDetails.h"
#include "common/QorFunctions.h"
#include "db/DerivedColumns.h"
#include "platform/data/CachedDataSet.h"

#include <QScopeGuard>

#include <optional>

namespace {

bool differs(const CachedDataSet &list, int row, int field)
{
    return !SameFieldValue(list.value(row, field), list.oldValue(row, field));
}

// Upper-cases the first character only and keeps the rest as typed, so "van Gogh" gives "Van
// Gogh". A blank text comes back unchanged, and " abc" stays " abc" because its first character is
// the space.
QString capitalized(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

// A negative fieldIndex means the list has no such column, and the value is then dropped without
// an error.
void setIfPresent(CachedDataSet &list, int row, const QString &field, const QVariant &value)
{
    if (list.fieldIndex(field) >= 0)
        list.setValue(row, field, value);
}

// Computed list columns are shown, never written.
void showIfPresent(CachedDataSet &list, int row, const QString &field, const QVariant &value)
{
    const int index = list.fieldIndex(field);
    if (index >= 0)
        list.setStoredValue(row, index, value);
}

} // namespace

EditedRowChanges PreparePostedRow(CachedDataSet &list, int row, const RowPostRules &rules)
{
    EditedRowChanges changes;
    // A row the list reports as unchanged gets an empty result and no edit date.
    if (!list.isRecordChanged(row))
        return changes;
    // Computed columns are skipped, so the result lists only columns that are written.
    for (int f = 0; f < list.fieldCount(); ++f) {
        if (!list.field(f).computed && differs(list, row, f))
            changes.columns.append(list.field(f).name);
    }
    // Tests the list gathered above, before any rule ran, so a column set below, such as
    // NAME_SORT, never counts as changed.
    const auto changed = [&changes](const char *name) { return changes.column(name); };
    // A sorted list moves a row as soon as one of its sort fields is set:
    // the row is followed to its new place.
    const QMetaObject::Connection follow = QObject::connect(&list, &CachedDataSet::reordered, &list,
                                                            [&row](const QVector<int> &movedTo) { row = movedTo.value(row, row); });
    // The guard disconnects on every return, so the slot holding a reference to row never outlives
    // this call. movedTo maps old row positions to new ones, and value(row, row) keeps the row
    // where it is when the map has no entry for it.
    const auto stopFollowing = qScopeGuard([follow] { QObject::disconnect(follow); });

    // Only a Modified row gets RECORD_LAST_EDIT, so an inserted row gets none. The time is
    // midnight of the day of rules.now.
    if (list.rowState(row) == CachedDataSet::RowState::Modified)
        setIfPresent(list, row, QStringLiteral("RECORD_LAST_EDIT"), QDateTime(rules.now.date(), QTime(0, 0)));
    // An empty result is stored as null rather than as empty text. The sort column is built from
    // the capitalised name.
    if (changed("NAME")) {
        const QString name = capitalized(list.value(row, QStringLiteral("NAME")).toString());
        list.setValue(row, QStringLiteral("NAME"), name.isEmpty() ? QVariant() : QVariant(name));
        setIfPresent(list, row, QStringLiteral("NAME_SORT"), capitalized(GetSortName(name)));
    }
    if (changed("SERIES")) {
        const QString series = capitalized(list.value(row, QStringLiteral("SERIES")).toString());
        list.setValue(row, QStringLiteral("SERIES"), series.isEmpty() ? QVariant() : QVariant(series));
        setIfPresent(list, row, QStringLiteral("SERIES_SORT"), capitalized(GetSortName(series)));
    }
    // Skipped when no lookup is given. A null COU_ID, or a name that comes back empty, stores a
    // null COU_NAME.
    if (changed("COU_ID") && rules.countryName) {
        const QVariant id = list.value(row, QStringLiteral("COU_ID"));
        const QString name = id.isNull() ? QString() : rules.countryName(id);
        setIfPresent(list, row, QStringLiteral("COU_NAME"), name.isEmpty() ? QVariant() : QVariant(name));
    }
    // The detail flag counts even when none of these columns changed, but only for a row the list
    // reports as changed.
    changes.catalogueData = changed("COU_ID") || changed("SERIES") || changed("FIRST_ISSUED_YEAR") || changed("LAST_ISSUED_YEAR")
                            || changed("DENOMINATION") || changed("CURRENCY") || changed("NAME") || changed("WORLD_PAPER_MONEY_NUMBER")
                            || changed("FIRST_ISSUED_DATE") || changed("LAST_ISSUED_DATE") || changed("MINTAGE")
                            || rules.catalogueDetailChange;
    // Gets the full timestamp, unlike RECORD_LAST_EDIT, which keeps only the day.
    if (changes.catalogueData)
        setIfPresent(list, row, QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT"), rules.now);
    if (changed("DENOMINATION"))
        setIfPresent(list, row, QStringLiteral("DENOMINATION_SORT"),
                     DenominationSortValue(list.value(row, QStringLiteral("DENOMINATION")).toString()));
    // Recomputed for every changed row, whether or not the number itself changed. The rule's
    // CatalogKey chooses the null or the minus-one fallback.
    if (list.fieldIndex(QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K")) >= 0) {
        const QVariant key = WorldPaperMoneyNumberKey(list.value(row, QStringLiteral("WORLD_PAPER_MONEY_NUMBER")).toString(),
                                                      rules.catalogKey == RowPostRules::CatalogKey::Null ? CatalogKeyFallback::Null
                                                                                                         : CatalogKeyFallback::MinusOne);
        // Written only when it differs, so an untouched column stays so.
        if (!SameFieldValue(key, list.value(row, QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K"))))
            list.setValue(row, QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K"), key);
    }
    if (changed("NAME") || changed("FIRST_ISSUED_YEAR") || changed("LAST_ISSUED_YEAR")) {
        // A null year is passed on as no value rather than as 0.
        const auto year = [&](const char *f) -> std::optional<qint64> {
            const QVariant v = list.value(row, QLatin1String(f));
            return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
        };
        showIfPresent(list, row, QStringLiteral("NAME_YEAR"),
                      NameYearText(list.value(row, QStringLiteral("NAME")).toString(), year("FIRST_ISSUED_YEAR"), year("LAST_ISSUED_YEAR")));
    }
    return changes;
}

void InitNewRecordRow(CachedDataSet &list, int row, const QDate &today)
{
    // INDEX_AUTO_SHOW is built from this ID padded to seven places. RECORD_ADDED is midnight of
    // the given day.
    const qint64 id = list.value(row, QStringLiteral("ID")).toLongLong();
    setIfPresent(list, row, QStringLiteral("RECORD_ADDED"), QDateTime(today, QTime(0, 0)));
    showIfPresent(list, row, QStringLiteral("INDEX_AUTO_SHOW"), IntToZeroPadded(id, 7));
    showIfPresent(list, row, QStringLiteral("NEW_SORT"), 0);
    setIfPresent(list, row, QStringLiteral("UNIQUE_GUID"), NewUniqueGuid());
}
