#include "collection/CollectionSave.h"

#include "collection/CollectionDetails.h"
#include "common/QorFunctions.h"
#include "db/DerivedColumns.h"
#include "platform/data/CachedDataSet.h"

namespace {

bool differs(const CachedDataSet &list, int row, int field)
{
    const QVariant now = list.value(row, field);
    const QVariant before = list.oldValue(row, field);
    if (now.isNull() != before.isNull())
        return true;
    return now != before;
}

QString capitalized(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

void setIfPresent(CachedDataSet &list, int row, const QString &field, const QVariant &value)
{
    if (list.fieldIndex(field) >= 0)
        list.setValue(row, field, value);
}

} // namespace

EditedRowChanges PrepareEditedRow(CachedDataSet &list, int row, const QDateTime &now)
{
    EditedRowChanges changes;
    if (!list.isRecordChanged(row))
        return changes;
    for (int f = 0; f < list.fieldCount(); ++f) {
        if (!list.field(f).computed && differs(list, row, f))
            changes.columns.append(list.field(f).name);
    }
    const auto changed = [&changes](const char *name) { return changes.columns.contains(QLatin1String(name)); };

    setIfPresent(list, row, QStringLiteral("RECORD_LAST_EDIT"), now.date());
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
    const bool keyData = changed("COU_ID") || changed("SERIES") || changed("FIRST_ISSUED_YEAR") || changed("LAST_ISSUED_YEAR") ||
                         changed("DENOMINATION") || changed("CURRENCY");
    changes.catalogueData = keyData || changed("NAME") || changed("WORLD_PAPER_MONEY_NUMBER") || changed("FIRST_ISSUED_DATE") ||
                            changed("LAST_ISSUED_DATE") || changed("MINTAGE");
    if (changes.catalogueData)
        setIfPresent(list, row, QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT"), now);
    if (changed("DENOMINATION"))
        setIfPresent(list, row, QStringLiteral("DENOMINATION_SORT"),
                     DenominationSortValue(list.value(row, QStringLiteral("DENOMINATION")).toString()));
    if (changed("WORLD_PAPER_MONEY_NUMBER"))
        setIfPresent(list, row, QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K"),
                     WorldPaperMoneyNumberKey(list.value(row, QStringLiteral("WORLD_PAPER_MONEY_NUMBER")).toString(),
                                              CatalogKeyFallback::MinusOne));
    if (changed("NAME") || changed("FIRST_ISSUED_YEAR") || changed("LAST_ISSUED_YEAR")) {
        const int nameYear = list.fieldIndex(QStringLiteral("NAME_YEAR"));
        if (nameYear >= 0) {
            const auto year = [&](const char *f) -> std::optional<qint64> {
                const QVariant v = list.value(row, QLatin1String(f));
                return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
            };
            const QString shown = NameYearText(list.value(row, QStringLiteral("NAME")).toString(), year("FIRST_ISSUED_YEAR"),
                                               year("LAST_ISSUED_YEAR"));
            list.setStoredValue(row, nameYear, shown);
        }
    }
    return changes;
}
