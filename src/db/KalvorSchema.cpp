/*
 * Builds, once, an in-memory description of every table of a collection file and renders it as
 * Firebird DDL text. makeTables assembles the tables from small column, index and table helpers;
 * Tables caches that list in a function-local static, and TableNamed finds one entry in it. Each
 * statement builder renders one piece of one table. CreationScript strings those pieces together
 * table by table, with a COMMIT after each, then appends the seed rows and finally the foreign
 * keys.
 */
#include "db/KalvorSchema.h"

#include "platform/KalvorError.h"

namespace KalvorSchema {
namespace {

// A text column: VARCHAR of the given length, flagged as text so CreateTableStatement adds the
// UTF8 character set and UNICODE_CI collation; it is nullable and has no default.
Column text(const char *name, int length) { return {QString::fromLatin1(name), QStringLiteral("VARCHAR(%1)").arg(length), true}; }
// The type is written verbatim with the text flag off, so even a VARCHAR made here gets no
// character set or collation clause.
Column typed(const char *name, const char *type) { return {QString::fromLatin1(name), QString::fromLatin1(type)}; }
// Every table's first column: INTEGER NOT NULL, which KeyAndIndexStatements later makes the
// primary key.
Column idColumn() { return {QStringLiteral("ID"), QStringLiteral("INTEGER"), false, true}; }
Column blob(const char *name) { return typed(name, "BLOB SUB_TYPE 0 SEGMENT SIZE 1"); }

// Without explicit names, the generator and trigger names derive from the table name: BAN_PEOPLE
// gets BAN_PEOPLE_ID_GEN and BI_BAN_PEOPLE_ID. position becomes the POSITION clause of the ID
// trigger.
Table table(const char *name, QVector<Column> columns, QVector<Index> indexes = {}, const char *generator = nullptr,
            const char *trigger = nullptr, int position = 0)
{
    Table t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    t.generator = generator ? QString::fromLatin1(generator) : t.name + QStringLiteral("_ID_GEN");
    t.trigger = trigger ? QString::fromLatin1(trigger) : QStringLiteral("BI_") + t.name + QStringLiteral("_ID");
    t.triggerPosition = position;
    return t;
}

// Column names keep the order given here, and that order is the column order of the CREATE INDEX.
Index index(const char *name, std::initializer_list<const char *> columns)
{
    Index i{QString::fromLatin1(name), {}};
    for (const char *c : columns)
        i.columns.append(QString::fromLatin1(c));
    return i;
}

// The order of appends is the creation order CreationScript follows.
QVector<Table> makeTables()
{
    QVector<Table> tables;
    tables.append(table("BAN_COLLECTION",
                        {idColumn(), text("NAME", 200), text("NAME_SORT", 200), typed("COU_ID", "INTEGER"), text("COU_NAME", 150),
                         text("SERIES", 200), text("SERIES_SORT", 200), typed("ISSUED_YEAR", "INTEGER"), text("DENOMINATION", 50),
                         typed("DENOMINATION_SORT", "FLOAT"), text("CURRENCY", 150), typed("MINTAGE", "BIGINT"),
                         text("COLNECT_CATALOG_NUMBER", 200), text("WORLD_PAPER_MONEY_NUMBER", 20),
                         typed("WORLD_PAPER_MONEY_NUMBER_K", "INTEGER"), typed("FIRST_ISSUED_YEAR", "INTEGER"),
                         typed("FIRST_ISSUED_DATE", "DATE"), typed("LAST_ISSUED_YEAR", "INTEGER"), typed("LAST_ISSUED_DATE", "DATE"),
                         text("SIZE", 50), text("CATALOG_NUMBER", 20), text("SHAPE", 50), text("INDEX_CUSTOM", 30),
                         text("GROUP_NAME", 100), text("CUSTOM1", 50), text("CUSTOM2", 50), text("CUSTOM3", 150),
                         text("DESCRIPTION", 4000), text("NOTE", 4000), typed("RECORD_ADDED", "TIMESTAMP"),
                         typed("RECORD_LAST_EDIT", "TIMESTAMP"), typed("RECORD_LAST_COLNECT_DATA_EDIT", "TIMESTAMP"),
                         typed("RECORD_LAST_COLNECT_SEND", "TIMESTAMP"), text("WEB_LINK1", 150), text("WEB_LINK2", 150),
                         typed("UNIQUE_NUMBER", "INTEGER"),
                         // The one text column without UNICODE_CI: a GUID compares exactly.
                         typed("UNIQUE_GUID", "VARCHAR(40)"), typed("COLNECT_IMAGE_FRONT_EXISTS", "SMALLINT"),
                         text("IMAGE_FRONT_ID", 10), blob("IMAGE_FRONT_SMALL"), blob("IMAGE_FRONT_LARGE"),
                         typed("COLNECT_IMAGE_BACK_EXISTS", "SMALLINT"), text("IMAGE_BACK_ID", 10), blob("IMAGE_BACK_SMALL"),
                         blob("IMAGE_BACK_LARGE")},
                        {index("IDX_BAN_COLLECTION01", {"NAME"}), index("IDX_BAN_COLLECTION02", {"NAME_SORT"}),
                         index("IDX_BAN_COLLECTION03", {"SERIES"}), index("IDX_BAN_COLLECTION04", {"SERIES_SORT"}),
                         index("IDX_BAN_COLLECTION05", {"COU_NAME"}), index("IDX_BAN_COLLECTION06", {"ISSUED_YEAR"}),
                         index("IDX_BAN_COLLECTION07", {"NAME", "ISSUED_YEAR"}), index("IDX_BAN_COLLECTION08", {"NAME_SORT", "ISSUED_YEAR"}),
                         index("IDX_BAN_COLLECTION09", {"DENOMINATION_SORT"}), index("IDX_BAN_COLLECTION10", {"CURRENCY"})}));
    // Here COL_ID is declared NOT NULL through the aggregate's fourth field. In the link tables it
    // is built with typed() and stays nullable.
    tables.append(table("BAN_COLLECTION_QUANTITES",
                        {idColumn(), {QStringLiteral("COL_ID"), QStringLiteral("INTEGER"), false, true}, text("CONDITION", 50),
                         text("CERTIFIED_BY", 100), typed("QUANTITY_HAVE", "INTEGER"), typed("QUANTITY_WISH", "INTEGER"),
                         typed("QUANTITY_TRADE", "INTEGER"), typed("QUANTITY_SELL", "INTEGER"), typed("VALUE_SELL", "FLOAT"),
                         typed("VALUE_CATALOG", "FLOAT"), typed("VALUE_CATALOG_2", "FLOAT"), text("LOCATION_ALBUM", 100),
                         typed("LOCATION_ALBUM_PAGE", "INTEGER"), text("LOCATION1", 100)},
                        {index("IDX_BAN_COLLECTION_QUANTITES01", {"COL_ID"})}));
    tables.append(table("BAN_COLLECTION_PURCHASES",
                        {idColumn(), {QStringLiteral("COL_ID"), QStringLiteral("INTEGER"), false, true}, typed("PURCHASE_DATE", "DATE"),
                         typed("PURCHASE_VALUE", "FLOAT"), typed("PURCHASE_QUANTITY", "INTEGER"), typed("PURCHASE_SUM", "FLOAT"),
                         typed("PEO_ID", "INTEGER"), text("NOTE", 4000)},
                        {index("IDX_BAN_COLLECTION_PURCHASES01", {"COL_ID"})}));
    tables.append(table("BAN_COLLECTION_SALES",
                        {idColumn(), {QStringLiteral("COL_ID"), QStringLiteral("INTEGER"), false, true}, typed("SALE_DATE", "DATE"),
                         typed("SALE_VALUE", "FLOAT"), typed("SALE_QUANTITY", "INTEGER"), typed("SALE_SUM", "FLOAT"),
                         typed("PEO_ID", "INTEGER"), text("NOTE", 4000)},
                        {index("IDX_BAN_COLLECTION_SALES01", {"COL_ID"})}));
    // Copied into both lookup tables, so countries and keywords have identical columns; only
    // BAN_COUNTRY gets an index.
    const QVector<Column> lookupColumns{idColumn(), text("NAME", 150), text("NAME_EN", 150), typed("UNIQUE_NUMBER", "INTEGER"),
                                        typed("SYS", "SMALLINT")};
    tables.append(table("BAN_COUNTRY", lookupColumns, {index("IDX_BAN_COUNTRY1", {"NAME"})}));
    tables.append(table("BAN_KEYWORDS", lookupColumns));
    tables.append(table("BAN_COL_KEY_LINK", {idColumn(), typed("KEY_ID", "INTEGER"), typed("COL_ID", "INTEGER")},
                        {index("IDX_BAN_COL_KEY_LINK1", {"COL_ID"}), index("IDX_BAN_COL_KEY_LINK2", {"KEY_ID"})}));
    tables.append(table("BAN_IMAGE",
                        {idColumn(), text("NAME", 150), typed("COL_ID", "INTEGER"), text("NOTES", 500), typed("PRIMAR", "SMALLINT"),
                         blob("IMAGE"), typed("POS", "INTEGER")},
                        {index("IDX_BAN_IMAGE1", {"COL_ID"})}));
    // SYS is the only column in the schema that fills defaultValue, so it is written as "SYS
    // SMALLINT DEFAULT 0" and is not NOT NULL.
    tables.append(table("BAN_STATUS",
                        {idColumn(), text("NAME", 150), typed("GROUP_ID", "INTEGER"), typed("IS_GROUP", "SMALLINT"),
                         typed("POS", "INTEGER"), {QStringLiteral("SYS"), QStringLiteral("SMALLINT"), false, false, QStringLiteral("0")},
                         typed("SYS_INDEX", "SMALLINT"), typed("CHECKED", "SMALLINT")}));
    tables.append(table("BAN_COL_STA_LINK", {idColumn(), typed("COL_ID", "INTEGER"), typed("STA_ID", "INTEGER")},
                        {index("IDX_BAN_COL_STA_LINK1", {"COL_ID"}), index("IDX_BAN_COL_STA_LINK2", {"STA_ID"})}));
    // POS is NOT NULL here, so every quantity row needs a position.
    tables.append(table("BAN_QUANTITES", {idColumn(), {QStringLiteral("POS"), QStringLiteral("INTEGER"), false, true}, text("CONDITION", 50)}));
    tables.append(table("BAN_PEOPLE", {idColumn(), text("NAME", 200), text("ADDRESS", 4000), text("PHONE", 50), text("EMAIL", 500),
                                       text("NOTE", 4000)}));
    // Explicit generator and trigger names replace the longer derived ones,
    // BAN_CUSTOM_SETTINGS_EXPORT_ID_GEN and BI_BAN_CUSTOM_SETTINGS_EXPORT_ID.
    tables.append(table("BAN_CUSTOM_SETTINGS_EXPORT",
                        {idColumn(), text("NAME", 150), typed("EXPORT_TYPE", "SMALLINT"), text("PARAMETERS_CHECKED", 20),
                         text("DESTINATION_FILE", 4000), text("FIELDS_EXPORT", 4000), text("FIELDS_SORT", 4000)},
                        {}, "BAN_CUS_SETT_EXP_ID_GEN", "BI_BAN_CUS_SETT_EXP_ID"));
    // The only table whose ID trigger is placed at POSITION 1 instead of 0.
    tables.append(table("BAN_STATISTICS", {idColumn(), typed("REC_COUNT", "BIGINT"), typed("COUNTRY_COUNT", "INTEGER")}, {}, nullptr,
                        nullptr, 1));
    tables.append(table("BAN_DEFAULT_VALUES", {idColumn(), text("TABLE_NAME", 50), text("FIELD_NAME", 50), text("FIELD_VALUE", 4000)}));
    tables.append(table("COM_DATABASE",
                        {idColumn(), typed("DATABASE_VERSION", "INTEGER"), typed("DATABASE_LAST_BACKUP", "DATE"),
                         text("COUNTRY_LANGUAGE", 5), text("KEYWORDS_LANGUAGE", 5), typed("LOOKUP_LAST_UPDATE", "DATE")}));
    return tables;
}

// NAME and SIZE are written quoted, as upper-case identifiers.
QString columnName(const QString &name)
{
    // The match is exact, so only the upper-case spellings are quoted. The same quoting is used in
    // index column lists, so IDX_BAN_COUNTRY1 is written ON BAN_COUNTRY ("NAME").
    if (name == QLatin1String("NAME") || name == QLatin1String("SIZE"))
        return QLatin1Char('"') + name + QLatin1Char('"');
    return name;
}

} // namespace

// Built on the first call and shared after that; C++ guarantees the static is initialised only
// once, even with concurrent callers.
const QVector<Table> &Tables()
{
    static const QVector<Table> tables = makeTables();
    return tables;
}

// Linear search with a case-sensitive comparison. A name that is not in the list raises
// KalvorError instead of returning a reference.
const Table &TableNamed(const QString &name)
{
    for (const Table &t : Tables()) {
        if (t.name == name)
            return t;
    }
    throw KalvorError(QStringLiteral("Unknown table: %1").arg(name));
}

// The clauses are appended in the order Firebird's column syntax expects: character set with the
// type, then DEFAULT, NOT NULL, and COLLATE last. For example, text("NOTE", 4000) becomes "NOTE
// VARCHAR(4000) CHARACTER SET UTF8 COLLATE UNICODE_CI", and idColumn() becomes "ID INTEGER NOT
// NULL".
QString CreateTableStatement(const Table &table)
{
    QStringList columns;
    for (const Column &c : table.columns) {
        QString line = columnName(c.name) + QLatin1Char(' ') + c.type;
        if (c.text)
            line += QStringLiteral(" CHARACTER SET UTF8");
        if (!c.defaultValue.isEmpty())
            line += QStringLiteral(" DEFAULT ") + c.defaultValue;
        if (c.notNull)
            line += QStringLiteral(" NOT NULL");
        if (c.text)
            line += QStringLiteral(" COLLATE UNICODE_CI");
        columns.append(QStringLiteral("  ") + line);
    }
    // No terminator is added here; CreationScript appends the semicolon.
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)").arg(table.name, columns.join(QStringLiteral(",\n")));
}

QStringList KeyAndIndexStatements(const Table &table)
{
    // The primary key statement always comes first and always names ID. One CREATE INDEX follows
    // per index, in declaration order; a table without indexes yields only the key statement.
    QStringList statements{QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (ID)").arg(table.name)};
    for (const Index &i : table.indexes) {
        QStringList columns;
        for (const QString &c : i.columns)
            columns.append(columnName(c));
        statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(i.name, table.name, columns.join(QStringLiteral(", "))));
    }
    return statements;
}

QString GeneratorStatement(const Table &table)
{
    return QStringLiteral("CREATE GENERATOR %1").arg(table.generator);
}

QString IdTriggerStatement(const Table &table)
{
    // The trigger fills ID from the generator only when an insert leaves it null, so explicit IDs,
    // such as the BAN_STATISTICS row with ID 1, are kept. The chained arg calls fill %1 and %2,
    // then %3, then %4.
    return QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE BEFORE INSERT POSITION %3 AS\n"
                          "BEGIN\n"
                          "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(%4, 1);\n"
                          "END")
        .arg(table.trigger, table.name)
        .arg(table.triggerPosition)
        .arg(table.generator);
}

QStringList RecordCountTriggers()
{
    // The two triggers keep REC_COUNT in the BAN_STATISTICS row with ID 1 in step with inserts
    // into and deletes from BAN_COLLECTION. COALESCE counts a null as 0. If that row is missing,
    // the UPDATE touches nothing. At POSITION 1 they fire after the ID trigger at position 0.
    return {QStringLiteral("CREATE TRIGGER BAN_COLLECTION_INS FOR BAN_COLLECTION ACTIVE BEFORE INSERT POSITION 1 AS\n"
                           "BEGIN\n"
                           "  UPDATE BAN_STATISTICS SET REC_COUNT = COALESCE(REC_COUNT, 0) + 1 WHERE ID = 1;\n"
                           "END"),
            QStringLiteral("CREATE TRIGGER BAN_COLLECTION_DEL FOR BAN_COLLECTION ACTIVE BEFORE DELETE POSITION 1 AS\n"
                           "BEGIN\n"
                           "  UPDATE BAN_STATISTICS SET REC_COUNT = COALESCE(REC_COUNT, 0) - 1 WHERE ID = 1;\n"
                           "END")};
}

QString CreationScript()
{
    QString script;
    // Ordinary statements end with ";".
    const auto statement = [&](const QString &sql) { script += sql + QStringLiteral(";\n"); };
    // SET TERM switches the terminator to "^" so the semicolons inside a trigger body do not split
    // it, then restores ";".
    const auto trigger = [&](const QString &sql) {
        script += QStringLiteral("SET TERM ^ ;\n") + sql + QStringLiteral("^\nSET TERM ; ^\n");
    };
    for (const Table &t : Tables()) {
        statement(CreateTableStatement(t));
        for (const QString &s : KeyAndIndexStatements(t))
            statement(s);
        statement(GeneratorStatement(t));
        trigger(IdTriggerStatement(t));
        // Emitted only after BAN_STATISTICS exists, because the triggers update it. BAN_COLLECTION
        // comes earlier in the list, so they cannot be emitted with that table's own ID trigger.
        if (t.name == QLatin1String("BAN_STATISTICS")) {
            for (const QString &s : RecordCountTriggers())
                trigger(s);
        }
        // Commits each table's DDL before the next table's statements run.
        statement(QStringLiteral("COMMIT"));
    }

    statement(QStringLiteral("INSERT INTO COM_DATABASE (DATABASE_VERSION, COUNTRY_LANGUAGE, KEYWORDS_LANGUAGE) VALUES (%1, 'en', 'en')")
                  .arg(CurrentVersion));
    // The single statistics row gets an explicit ID 1 because the record-count triggers update
    // exactly that row; its counts start at 0.
    statement(QStringLiteral("INSERT INTO BAN_STATISTICS (ID, REC_COUNT, COUNTRY_COUNT) VALUES (1, 0, 0)"));
    // Each string is the VALUES list for NAME, GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX. On a new
    // file the ID trigger numbers the rows in insert order, so 'Status' gets ID 1 and 'Custom
    // Tags' gets ID 6. That is why the children name GROUP_ID 1 or 6.
    const char *statuses[] = {
        "'Status', NULL, 1, 1, 1, 0",     "'Have', 1, 0, 1, 1, 1",           "'Wish', 1, 0, 2, 1, 2",
        "'Trade', 1, 0, 3, 1, 3",         "'Sell', 1, 0, 4, 1, 4",           "'Custom Tags', NULL, 1, 2, 0, NULL",
        "'For replace', 6, 0, 1, 0, NULL",
    };
    for (const char *values : statuses)
        statement(QStringLiteral("INSERT INTO BAN_STATUS (\"NAME\", GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX) VALUES (%1)")
                      .arg(QLatin1String(values)));
    // Condition positions 1 to 4; position 1 has a null condition.
    statement(QStringLiteral("INSERT INTO BAN_QUANTITES (POS, CONDITION) VALUES (1, NULL)"));
    statement(QStringLiteral("INSERT INTO BAN_QUANTITES (POS, CONDITION) VALUES (2, 'Uncirculated (UNC)')"));
    statement(QStringLiteral("INSERT INTO BAN_QUANTITES (POS, CONDITION) VALUES (3, 'Extremely Fine (EF/XF)')"));
    statement(QStringLiteral("INSERT INTO BAN_QUANTITES (POS, CONDITION) VALUES (4, 'Fine (F)')"));
    // The seed rows are committed before the constraints are added.
    statement(QStringLiteral("COMMIT"));
    // The foreign keys come last, once every referenced table exists.
    statement(QStringLiteral("ALTER TABLE BAN_COLLECTION ADD CONSTRAINT FK_BAN_COLLECTION1 FOREIGN KEY (COU_ID) REFERENCES BAN_COUNTRY (ID)"));
    statement(QStringLiteral("ALTER TABLE BAN_COL_STA_LINK ADD CONSTRAINT FK_BAN_COL_STA_LINK1 FOREIGN KEY (COL_ID) REFERENCES BAN_COLLECTION (ID)"));
    statement(QStringLiteral("ALTER TABLE BAN_COL_STA_LINK ADD CONSTRAINT FK_BAN_COL_STA_LINK2 FOREIGN KEY (STA_ID) REFERENCES BAN_STATUS (ID)"));
    return script;
}

} // namespace KalvorSchema
