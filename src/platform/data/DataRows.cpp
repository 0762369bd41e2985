/*
 * Turns an open statement's result into plain field descriptions and value rows that outlive the
 * statement and can be passed between threads.
 */
#include "platform/data/DataRows.h"

QVector<DataField> FieldsOf(const FbStatement &statement)
{
    QVector<DataField> fields;
    fields.reserve(statement.columnCount());
    for (const FbColumn &column : statement.columns()) {
        DataField field;
        field.name = column.name;
        field.sourceField = column.field;
        field.sourceTable = column.relation;
        field.kind = column.kind;
        // A column with no source column is computed; writable stays false here.
        field.computed = !column.hasSource();
        fields.append(field);
    }
    return fields;
}

DataRows ReadAllRows(FbStatement &statement)
{
    DataRows result;
    result.fields = FieldsOf(statement);
    const int count = statement.columnCount();
    while (statement.fetch()) {
        // Each row holds exactly the statement's column count of values.
        QVector<QVariant> row(count);
        for (int i = 0; i < count; ++i)
            row[i] = statement.value(i);
        result.rows.append(std::move(row));
    }
    return result;
}
