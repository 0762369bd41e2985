#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The tables of a collection file at schema version 102, in the order in
// which a new file creates them. The creation script, the upgrade of older
// files and the schema tests all read this one description.
namespace KalvorSchema {

inline constexpr int CurrentVersion = 102;

struct Column
{
    QString name;
    QString type;        // as written in DDL, without character set and collation
    bool text = false;   // VARCHAR in UTF8 with UNICODE_CI
    bool notNull = false;
    QString defaultValue; // DDL default clause value, empty for none
};

struct Index
{
    QString name;
    QStringList columns;
};

struct Table
{
    QString name;
    QVector<Column> columns;
    QVector<Index> indexes;
    QString generator;
    QString trigger;
    int triggerPosition = 0;
};

const QVector<Table> &Tables();
const Table &TableNamed(const QString &name);

// "CREATE TABLE ..." for one table (without its key, indexes or trigger).
QString CreateTableStatement(const Table &table);
// The statements that give a table its primary key, indexes, generator and
// ID trigger, in that order. Triggers are written for a SET TERM ^ block.
QStringList KeyAndIndexStatements(const Table &table);
QString GeneratorStatement(const Table &table);
QString IdTriggerStatement(const Table &table);

// The whole creation script of a new file: tables, keys, indexes,
// generators, triggers, the two record-count triggers, seed rows and the
// three foreign keys. Statements are separated for FbScript (SET TERM aware).
QString CreationScript();

// The record-count triggers on BAN_COLLECTION.
QStringList RecordCountTriggers();

} // namespace KalvorSchema
