/*
 * Builds a collection file in the old layout for upgrade tests. It walks the current schema's
 * tables, skips those listed as later additions and turns BAN_COLLECTION back into its older
 * column set. Each table's create statement, keys and indexes, generator and ID trigger go into
 * one SQL script, followed by seed rows and foreign keys. The file is created on the attachment
 * only after the whole script is built, and then the script is run on it.
 */
#include "LegacyCollection.h"

#include "db/KalvorSchema.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbScript.h"

void CreateVersion100Collection(FbAttachment &db, const QString &path)
{
    using namespace KalvorSchema;
    // These tables are skipped outright, so the file gets no create statement, key, generator or
    // trigger for any of them.
    const QStringList laterTables{"BAN_COLLECTION_QUANTITES", "BAN_COLLECTION_PURCHASES", "BAN_COLLECTION_SALES",
                                  "BAN_QUANTITES",            "BAN_PEOPLE",               "BAN_DEFAULT_VALUES"};
    QString script;
    // The loop variable is a copy, so rewriting its columns below changes only what goes into this
    // script.
    for (Table table : Tables()) {
        if (laterTables.contains(table.name))
            continue;
        // The current columns are kept except two newer ones, and the old per-record quantity,
        // purchase and sale columns are appended after them in this order.
        if (table.name == QLatin1String("BAN_COLLECTION")) {
            QVector<Column> columns;
            for (const Column &c : table.columns) {
                if (c.name != QLatin1String("CUSTOM3") && c.name != QLatin1String("RECORD_LAST_COLNECT_SEND"))
                    columns.append(c);
            }
            // Small builders for the appended columns: text gives a VARCHAR of the given length,
            // typed takes the SQL type as written.
            const auto text = [](const char *name, int length) { return Column{QString::fromLatin1(name), QStringLiteral("VARCHAR(%1)").arg(length), true}; };
            const auto typed = [](const char *name, const char *type) { return Column{QString::fromLatin1(name), QString::fromLatin1(type)}; };
            columns << text("CONDITION", 20) << text("CERTIFIED_BY", 150) << text("UNUSED", 50) << text("LOCATION_ALBUM", 100)
                    << typed("LOCATION_ALBUM_PAGE", "INTEGER") << text("LOCATION1", 100) << typed("QUANTITY", "INTEGER")
                    << typed("PURCHASE_DATE", "DATE") << typed("PURCHASE_VALUE", "FLOAT") << typed("PURCHASE_QUANTITY", "INTEGER")
                    << text("PURCHASE_FROM", 200) << typed("SELL_VALUE1", "FLOAT") << typed("SELL_VALUE2", "FLOAT")
                    << typed("SELL_VALUE3", "FLOAT");
            table.columns = columns;
        }
        script += CreateTableStatement(table) + QStringLiteral(";\n");
        for (const QString &s : KeyAndIndexStatements(table))
            script += s + QStringLiteral(";\n");
        script += GeneratorStatement(table) + QStringLiteral(";\n");
        // The terminator is switched to ^ around each trigger so the semicolons inside its body do
        // not end the statement early, then set back to ;.
        script += QStringLiteral("SET TERM ^ ;\n") + IdTriggerStatement(table) + QStringLiteral("^\nSET TERM ; ^\n");
        // The record count triggers come right after BAN_STATISTICS has been created.
        if (table.name == QLatin1String("BAN_STATISTICS")) {
            for (const QString &t : RecordCountTriggers())
                script += QStringLiteral("SET TERM ^ ;\n") + t + QStringLiteral("^\nSET TERM ; ^\n");
        }
    }
    // Seed rows mark the file as version 100 and fill the statistics row, the status tree and one
    // country; they are committed before the foreign keys are added.
    script += QStringLiteral(
        "INSERT INTO COM_DATABASE (DATABASE_VERSION, COUNTRY_LANGUAGE, KEYWORDS_LANGUAGE) VALUES (100, 'en', 'en');\n"
        "INSERT INTO BAN_STATISTICS (ID, REC_COUNT, COUNTRY_COUNT) VALUES (1, 0, 0);\n"
        "INSERT INTO BAN_STATUS (\"NAME\", GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX) VALUES ('Status', NULL, 1, 1, 1, 0);\n"
        "INSERT INTO BAN_STATUS (\"NAME\", GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX) VALUES ('Have', 1, 0, 1, 1, 1);\n"
        "INSERT INTO BAN_STATUS (\"NAME\", GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX) VALUES ('Wish', 1, 0, 2, 1, 2);\n"
        "INSERT INTO BAN_STATUS (\"NAME\", GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX) VALUES ('Trade', 1, 0, 3, 1, 3);\n"
        "INSERT INTO BAN_STATUS (\"NAME\", GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX) VALUES ('My group', NULL, 1, 2, 0, NULL);\n"
        "INSERT INTO BAN_STATUS (\"NAME\", GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX) VALUES ('Lent out', 5, 0, 1, 0, NULL);\n"
        "INSERT INTO BAN_COUNTRY (\"NAME\", NAME_EN, UNIQUE_NUMBER, SYS) VALUES ('Slovenia', 'Slovenia', 1, 1);\n"
        "COMMIT;\n"
        "ALTER TABLE BAN_COLLECTION ADD CONSTRAINT FK_BAN_COLLECTION1 FOREIGN KEY (COU_ID) REFERENCES BAN_COUNTRY (ID);\n"
        "ALTER TABLE BAN_COL_STA_LINK ADD CONSTRAINT FK_BAN_COL_STA_LINK1 FOREIGN KEY (COL_ID) REFERENCES BAN_COLLECTION (ID);\n"
        "ALTER TABLE BAN_COL_STA_LINK ADD CONSTRAINT FK_BAN_COL_STA_LINK2 FOREIGN KEY (STA_ID) REFERENCES BAN_STATUS (ID);\n");
    // The script is complete before the file exists, so creation and the run happen back to back
    // on the same attachment.
    db.create(path);
    FbScript::run(db, script);
}
