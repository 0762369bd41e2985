#pragma once

#include "platform/firebird/FbStatement.h"

#include <QString>
#include <QVariant>
#include <QVector>

// One field of a dataset: what the query calls it, where it comes from and
// whether the dataset may write it back.
struct DataField
{
    QString name;          // the query's name for the column
    QString sourceField;   // the table column it reads; empty when computed
    QString sourceTable;   // the table it reads; empty when computed
    FbColumn::Kind kind = FbColumn::Kind::Null;
    bool writable = false; // set by the dataset from its update table
    bool computed = false; // computed or joined: never written

    bool isBlob() const { return kind == FbColumn::Kind::Blob || kind == FbColumn::Kind::TextBlob; }
    bool isBinaryBlob() const { return kind == FbColumn::Kind::Blob; }
    bool isText() const { return kind == FbColumn::Kind::Text || kind == FbColumn::Kind::TextBlob; }
};

// Plain rows read from a query: what a worker thread hands to the UI thread.
struct DataRows
{
    QVector<DataField> fields;
    QVector<QVector<QVariant>> rows;
};

// The fields of an open statement's result.
QVector<DataField> FieldsOf(const FbStatement &statement);

// Reads every row of an opened statement.
DataRows ReadAllRows(FbStatement &statement);
