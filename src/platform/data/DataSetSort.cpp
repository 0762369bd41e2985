#include "platform/data/DataSetSort.h"

#include "platform/data/CachedDataSet.h"

#include <QCollator>
#include <QDateTime>

int CompareUnicodeCi(const QString &a, const QString &b)
{
    // The engine's UNICODE_CI is the root Unicode collation at secondary
    // strength: case-blind, accent-aware. QCollator on ICU gives the same.
    thread_local QCollator collator = [] {
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator.compare(a, b);
}

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Bool: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Texts the case-blind collation finds equal, told apart by their case at
// the first letter that differs: lower case first.
int compareCase(const QString &a, const QString &b)
{
    thread_local QCollator collator = [] {
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator.compare(a, b);
}

template<typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareFieldValues(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double || a.typeId() == QMetaType::Float
            || b.typeId() == QMetaType::Float)
            return threeWay(a.toDouble(), b.toDouble());
        return threeWay(a.toLongLong(), b.toLongLong());
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return threeWay(a.toDate(), b.toDate());
    if ((a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate)
        && (b.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDate))
        return threeWay(a.toDateTime(), b.toDateTime());
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return threeWay(a.toByteArray(), b.toByteArray());
    // The engine sorts texts that its collation calls equal by letter case
    // (lower case first) before it looks at the next sort column; the rows
    // sorted here follow it, so a second column orders within the same
    // spelling only.
    const QString as = a.toString();
    const QString bs = b.toString();
    const int c = CompareUnicodeCi(as, bs);
    return c != 0 ? c : compareCase(as, bs);
}

void SetDataSetSort(CachedDataSet &dataset, const QStringList &sortFields, const QStringList &descendingFields,
                    bool newFirst, bool force)
{
    if (sortFields.isEmpty() && !force) {
        dataset.clearSort();
        return;
    }
    QStringList fields = sortFields;
    if (newFirst && force && !dataset.isInMemory() && dataset.fieldIndex(QStringLiteral("NEW_SORT")) >= 0)
        fields.prepend(QStringLiteral("NEW_SORT"));
    dataset.setSort(fields, descendingFields);
}

void ClearDataSetSort(CachedDataSet &dataset)
{
    if (dataset.isOpen())
        dataset.clearSort();
}

bool IsRecordChanged(const CachedDataSet &dataset, int row)
{
    return dataset.isRecordChanged(row);
}
