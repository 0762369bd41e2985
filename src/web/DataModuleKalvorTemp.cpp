/*
 * Builds and fills the two in-memory tables. The result set takes the catalogue result fields and
 * grows packet by packet as a download arrives. The field list is filled once from the choosable
 * import fields and kept sorted by caption. ClearImportData redefines the result fields and zeroes
 * the counters and the resume place before a new search. AppendPacket then adds rows and keeps
 * FiQAPIDetailsCount equal to the row count. The two counting methods scan every row on each call.
 */
#include "web/DataModuleKalvorTemp.h"

#include "web/CatalogImport.h"

TDMKalvorTemp::TDMKalvorTemp(QObject *parent)
    : QObject(parent)
    , cdsImportBanknoteData(nullptr, QStringLiteral("cdsImportBanknoteData"))
    , cdsImportBanknoteFields(nullptr, QStringLiteral("cdsImportBanknoteFields"))
{
    cdsImportBanknoteData.defineFields(CatalogResultFields());
    DataField name;
    name.name = QStringLiteral("ParameterName");
    name.kind = FbColumn::Kind::Text;
    // The index column copies the name field, Text kind included, so field indexes are stored as
    // text; the Select Fields dialog reads them back with toString.
    DataField index = name;
    index.name = QStringLiteral("ParameterFieldIndex");
    cdsImportBanknoteFields.defineFields({name, index});
    const QVector<ImportFieldInfo> &fields = ImportFieldList();
    for (const ImportFieldInfo &f : fields) {
        if (!f.choosable)
            continue;
        const int row = cdsImportBanknoteFields.appendRow();
        cdsImportBanknoteFields.setValue(row, 0, f.caption);
        cdsImportBanknoteFields.setValue(row, 1, f.fieldIndex);
    }
    cdsImportBanknoteFields.setSort({QStringLiteral("ParameterName")});
}

void TDMKalvorTemp::ClearImportData()
{
    cdsImportBanknoteData.defineFields(CatalogResultFields());
    FiQAPIDetailsCount = 0;
    FCheckedCount = 0;
    FQAPIPlace = {};
}

void TDMKalvorTemp::AppendPacket(const CatalogPacketRows &packet)
{
    if (packet.rows.isEmpty())
        return;
    // Rows are placed in arrival order; the results window sorts them.
    cdsImportBanknoteData.clearSort();
    // appendRows returns the first new row, which the loop then advances once per packet row.
    int row = cdsImportBanknoteData.appendRows(int(packet.rows.size()));
    for (const QVector<QVariant> &values : packet.rows) {
        // Null values are not stored, so those fields keep what appendRows gave the new rows.
        for (int f = 0; f < values.size(); ++f)
            if (!values[f].isNull())
                cdsImportBanknoteData.setStoredValue(row, f, values[f]);
        ++row;
    }
    FiQAPIDetailsCount = cdsImportBanknoteData.rowCount();
}

QSet<QString> TDMKalvorTemp::ResultUniqueNumbers() const
{
    QSet<QString> numbers;
    for (int row = 0; row < cdsImportBanknoteData.rowCount(); ++row)
        numbers.insert(cdsImportBanknoteData.value(row, ResultField::UNIQUE_NUMBER).toString().trimmed());
    return numbers;
}

int TDMKalvorTemp::CheckedCount() const
{
    int count = 0;
    for (int row = 0; row < cdsImportBanknoteData.rowCount(); ++row)
        count += cdsImportBanknoteData.value(row, ResultField::CHECKED).toBool() ? 1 : 0;
    return count;
}
