/*
 * Brings a collection file up to the current schema in version steps. Below 101, the CONDITION
 * column is widened. Below 102, extendSchema adds whatever columns, tables and seed rows are
 * missing, and moveOldValues copies each record's values from the old BAN_COLLECTION columns into
 * the quantity, purchase and people tables, then drops those columns and sets the version in the
 * same transaction. UpgradeCollectionFile does all of this on a copy beside the file while holding
 * a lock on the original, and renames the copy over it only once the engine has let go. Failed
 * rows leave the file at 101 and are reported through errors and the DatabaseUi.
 */
#include "db/DatabaseUpgrade.h"

#include "db/DatabaseUi.h"
#include "db/FileSwap.h"
#include "db/KalvorSchema.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbScript.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// The old BAN_COLLECTION columns in drop order. UNUSED is dropped, but its values are never moved.
const QStringList OldColumns{
    QStringLiteral("CONDITION"),      QStringLiteral("CERTIFIED_BY"),      QStringLiteral("UNUSED"),
    QStringLiteral("LOCATION_ALBUM"), QStringLiteral("LOCATION_ALBUM_PAGE"), QStringLiteral("LOCATION1"),
    QStringLiteral("QUANTITY"),       QStringLiteral("PURCHASE_DATE"),     QStringLiteral("PURCHASE_VALUE"),
    QStringLiteral("PURCHASE_QUANTITY"), QStringLiteral("PURCHASE_FROM"),  QStringLiteral("SELL_VALUE1"),
    QStringLiteral("SELL_VALUE2"),    QStringLiteral("SELL_VALUE3")};

// Created by extendSchema in this order when absent.
const QStringList NewTables{QStringLiteral("BAN_COLLECTION_QUANTITES"), QStringLiteral("BAN_COLLECTION_PURCHASES"),
                            QStringLiteral("BAN_COLLECTION_SALES"),     QStringLiteral("BAN_QUANTITES"),
                            QStringLiteral("BAN_PEOPLE"),               QStringLiteral("BAN_DEFAULT_VALUES")};

// Reads the highest DATABASE_VERSION; toInt gives 0 when no value comes back.
int fileVersion(FbAttachment &db)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    return tr.scalar(QStringLiteral("SELECT MAX(DATABASE_VERSION) FROM COM_DATABASE")).toInt();
}

// TRIM is needed because system-table names are blank-padded CHAR values; without it the
// contains() checks against plain names would not match.
QStringList existingColumns(FbAttachment &db, const QString &table)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?"));
    st.bind(0, table);
    st.open();
    QStringList columns;
    while (st.fetch())
        columns.append(st.value(0).toString());
    return columns;
}

bool tableExists(FbAttachment &db, const QString &table)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    return tr.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {table}).toInt() > 0;
}

// Null, invalid and blank text count as empty; a numeric 0 or a false value do not.
bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    return value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
}

// Blank text becomes an invalid QVariant, like a NULL column. Other text is trimmed, so " Mint "
// becomes "Mint" and then matches TranslateOldCondition.
QVariant cleaned(const QVariant &value)
{
    if (isEmptyValue(value))
        return QVariant();
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed();
    return value;
}

// The schema of version 102 without touching what is there already, so that
// a file whose earlier attempt stopped half-way is completed.
void extendSchema(FbAttachment &db)
{
    // The script holds only what is missing, so running it again on a complete file adds nothing.
    QString script;
    const QStringList collectionColumns = existingColumns(db, QStringLiteral("BAN_COLLECTION"));
    if (!collectionColumns.contains(QStringLiteral("RECORD_LAST_COLNECT_SEND")))
        script += QStringLiteral("ALTER TABLE BAN_COLLECTION ADD RECORD_LAST_COLNECT_SEND TIMESTAMP;\n");
    if (!collectionColumns.contains(QStringLiteral("CUSTOM3")))
        script += QStringLiteral("ALTER TABLE BAN_COLLECTION ADD CUSTOM3 VARCHAR(150) CHARACTER SET UTF8 COLLATE UNICODE_CI;\n");
    for (const QString &name : NewTables) {
        if (tableExists(db, name))
            continue;
        // The definition comes from the current schema; only the local copy for
        // BAN_COLLECTION_QUANTITES has CERTIFIED_BY widened.
        KalvorSchema::Table table = KalvorSchema::TableNamed(name);
        // Upgraded files have always had the wider certification column.
        for (KalvorSchema::Column &c : table.columns) {
            if (name == QLatin1String("BAN_COLLECTION_QUANTITES") && c.name == QLatin1String("CERTIFIED_BY"))
                c.type = QStringLiteral("VARCHAR(150)");
        }
        script += KalvorSchema::CreateTableStatement(table) + QStringLiteral(";\n");
        for (const QString &s : KalvorSchema::KeyAndIndexStatements(table))
            script += s + QStringLiteral(";\n");
        script += KalvorSchema::GeneratorStatement(table) + QStringLiteral(";\n");
        // The ID trigger is wrapped in SET TERM so that the semicolons in its body do not end the
        // statement inside the script.
        script += QStringLiteral("SET TERM ^ ;\n") + KalvorSchema::IdTriggerStatement(table) + QStringLiteral("^\nSET TERM ; ^\n");
        // The four condition positions are seeded only when the table is created here, so a rerun
        // does not add them twice.
        if (name == QLatin1String("BAN_QUANTITES")) {
            script += QStringLiteral("INSERT INTO BAN_QUANTITES (POS, CONDITION) VALUES (1, NULL);\n"
                                     "INSERT INTO BAN_QUANTITES (POS, CONDITION) VALUES (2, 'Uncirculated (UNC)');\n"
                                     "INSERT INTO BAN_QUANTITES (POS, CONDITION) VALUES (3, 'Extremely Fine (EF/XF)');\n"
                                     "INSERT INTO BAN_QUANTITES (POS, CONDITION) VALUES (4, 'Fine (F)');\n");
        }
    }
    {
        FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
        // The "Sell" status with SYS_INDEX 4 is added only when no row has that index.
        if (tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_STATUS WHERE SYS_INDEX = 4")).toInt() == 0)
            script += QStringLiteral("INSERT INTO BAN_STATUS (\"NAME\", GROUP_ID, IS_GROUP, POS, SYS, SYS_INDEX) VALUES ('Sell', 1, 0, 4, 1, 4);\n");
    }
    // When nothing is missing, no DDL runs at all.
    if (!script.isEmpty())
        FbScript::run(db, script);
}

QString insertError(const QString &dataset, const QString &message)
{
    return QStringLiteral("DataSet: ") + dataset + QStringLiteral(", UpdateKind: Insert, \nError Message: ") + message;
}

// Moves the old values into the new tables, drops the old columns and sets
// the version, all in one transaction. Returns false when any row failed;
// nothing is then written.
bool moveOldValues(FbAttachment &db, const QStringList &oldColumns, DatabaseUi *ui, QStringList *errors)
{
    const auto has = [&](const char *column) { return oldColumns.contains(QLatin1String(column)); };
    // These are the columns whose values move; UNUSED is left out because it is only dropped.
    QStringList valueColumns;
    for (const QString &c : OldColumns) {
        if (c != QLatin1String("UNUSED") && oldColumns.contains(c))
            valueColumns.append(c);
    }

    FbTransaction tr(db);
    QStringList failures;
    if (!valueColumns.isEmpty()) {
        QStringList conditions;
        for (const QString &c : valueColumns) {
            // Text columns count as empty when blank, the others when NULL.
            conditions.append(QStringLiteral("(%1 IS NOT NULL AND TRIM(CAST(%1 AS VARCHAR(4000))) <> '')").arg(c));
        }
        // Only records that hold at least one value are read. total counts them up front for the
        // progress bar.
        const QString where = conditions.join(QStringLiteral(" OR "));
        const int total = tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE ") + where).toInt();
        if (ui)
            ui->progress(QStringLiteral("Updating Records..."), total, 0);

        FbStatement rows(tr, QStringLiteral("SELECT ID, %1 FROM BAN_COLLECTION WHERE %2 ORDER BY ID").arg(valueColumns.join(QStringLiteral(", ")), where));
        FbStatement insertQuantity(tr, QStringLiteral(
            "INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, CERTIFIED_BY, QUANTITY_HAVE, VALUE_SELL, LOCATION_ALBUM, "
            "LOCATION_ALBUM_PAGE, LOCATION1) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        FbStatement insertPurchase(tr, QStringLiteral(
            "INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PURCHASE_DATE, PURCHASE_VALUE, PURCHASE_QUANTITY, PURCHASE_SUM, PEO_ID) "
            "VALUES (?, ?, ?, ?, ?, ?)"));
        FbStatement insertPerson(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (ID, \"NAME\") VALUES (?, ?)"));
        // Names match exactly after trimming, so "Shop" and "shop" become two people.
        QHash<QString, qint64> people; // exact names, as the old column held them

        // A failing insert is recorded and the loop goes on, so one pass collects every bad row
        // instead of stopping at the first.
        const auto run = [&](FbStatement &statement, const QVariantList &values, const char *dataset) {
            try {
                statement.bindAll(values);
                statement.execute();
            } catch (const KalvorError &e) {
                failures.append(insertError(QString::fromLatin1(dataset), e.message()));
            }
        };

        rows.open();
        int done = 0;
        while (rows.fetch()) {
            // Column 0 is ID, so value column i is read at i + 1.
            const QVariant id = rows.value(0);
            QHash<QString, QVariant> v;
            for (int i = 0; i < valueColumns.size(); ++i)
                v.insert(valueColumns[i], cleaned(rows.value(i + 1)));
            const auto value = [&](const char *column) { return v.value(QLatin1String(column)); };
            const auto present = [&](const char *column) { return !isEmptyValue(value(column)); };

            // Any quantity-side value gives one quantity row carrying SELL_VALUE1. SELL_VALUE2 and
            // SELL_VALUE3 each add a row with the same condition and certification and only that
            // price. For example, CONDITION "Mint", SELL_VALUE1 5 and SELL_VALUE3 8 give two
            // "Uncirculated (UNC)" rows, worth 5 and 8.
            if (present("CONDITION") || present("CERTIFIED_BY") || present("LOCATION_ALBUM") || present("LOCATION_ALBUM_PAGE")
                || present("LOCATION1") || present("QUANTITY") || present("SELL_VALUE1") || present("SELL_VALUE2")
                || present("SELL_VALUE3")) {
                const QVariant condition = present("CONDITION") ? QVariant(TranslateOldCondition(value("CONDITION").toString())) : QVariant();
                run(insertQuantity, {id, condition, value("CERTIFIED_BY"), value("QUANTITY"), value("SELL_VALUE1"),
                                     value("LOCATION_ALBUM"), value("LOCATION_ALBUM_PAGE"), value("LOCATION1")},
                    "tabTemp2");
                for (const char *extra : {"SELL_VALUE2", "SELL_VALUE3"}) {
                    if (present(extra))
                        run(insertQuantity, {id, condition, value("CERTIFIED_BY"), QVariant(), value(extra), QVariant(), QVariant(), QVariant()},
                            "tabTemp2");
                }
            }
            if (present("PURCHASE_DATE") || present("PURCHASE_VALUE") || present("PURCHASE_QUANTITY") || present("PURCHASE_FROM")) {
                // The sum is price times quantity, or the price alone when quantity is below 1; no
                // price, or a price of 0, leaves it NULL. For example, 2.5 at quantity 4 gives 10,
                // and 2.5 with no quantity gives 2.5.
                const double price = present("PURCHASE_VALUE") ? value("PURCHASE_VALUE").toDouble() : 0.0;
                const int quantity = present("PURCHASE_QUANTITY") ? value("PURCHASE_QUANTITY").toInt() : 0;
                QVariant sum;
                if (price > 0)
                    sum = quantity < 1 ? price : price * quantity;
                QVariant person;
                // Each distinct seller gets one BAN_PEOPLE row with a generator ID, reused for
                // later purchases from the same name.
                if (present("PURCHASE_FROM")) {
                    const QString name = value("PURCHASE_FROM").toString();
                    auto found = people.find(name);
                    if (found == people.end()) {
                        const qint64 personId = db.nextGeneratorValue(QStringLiteral("BAN_PEOPLE_ID_GEN"));
                        run(insertPerson, {personId, name}, "tabTemp4");
                        found = people.insert(name, personId);
                    }
                    person = found.value();
                }
                run(insertPurchase, {id, value("PURCHASE_DATE"), price, quantity, sum, person}, "tabTemp3");
            }
            ++done;
            // Progress is reported every 15 records and at the last one, so the box does not
            // redraw for every row.
            if (ui && (done % 15 == 0 || done == total))
                ui->progress(QStringLiteral("Updating Records..."), total, done);
        }
        rows.close();
    }
    // Any failed row returns before the drops and the version update, without committing.
    if (!failures.isEmpty()) {
        if (errors)
            errors->append(failures);
        return false;
    }
    if (ui)
        ui->progress(QStringLiteral("Updating Database..."), -1, 0);
    QStringList drops;
    for (const QString &c : OldColumns) {
        if (oldColumns.contains(c))
            drops.append(QStringLiteral("DROP ") + c);
    }
    // Every old column that exists is dropped in a single ALTER, UNUSED included.
    if (!drops.isEmpty())
        tr.execute(QStringLiteral("ALTER TABLE BAN_COLLECTION ") + drops.join(QStringLiteral(", ")));
    // Set in the same transaction as the moved values, so a file reaches the current version only
    // together with them.
    tr.execute(QStringLiteral("UPDATE COM_DATABASE SET DATABASE_VERSION = ?"), {KalvorSchema::CurrentVersion});
    tr.commit();
    return true;
}

} // namespace

// The match is exact and case-sensitive: "Mint" gives "Uncirculated (UNC)", while "mint" comes
// back unchanged.
QString TranslateOldCondition(const QString &oldCondition)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("Mint"), QStringLiteral("Uncirculated (UNC)")},
        {QStringLiteral("Excellent"), QStringLiteral("Extremely Fine (EF/XF)")},
        {QStringLiteral("Very good"), QStringLiteral("Very Good (VG)")},
        {QStringLiteral("Good"), QStringLiteral("Good (G)")},
        {QStringLiteral("Average"), QStringLiteral("Fair (FR)")},
        {QStringLiteral("Poor"), QStringLiteral("Poor (PR)")},
    };
    // A value outside the old list is the user's own text: keep it.
    return names.value(oldCondition, oldCondition);
}

// Each step rereads the version, so a file at 101 goes straight to the 102 step, and a current
// file returns without opening the progress box. A failed record move is reported rather than
// thrown; any other error closes the progress box and propagates.
void UpgradeDatabase(FbAttachment &db, DatabaseUi *ui, QStringList *errors)
{
    int version = fileVersion(db);
    if (version >= KalvorSchema::CurrentVersion)
        return;
    try {
        if (version < 101) {
            if (ui)
                ui->progress(QStringLiteral("Updating Database..."), -1, 0);
            QString script;
            // Widened only when present, since the ALTER would fail on a file that lacks the
            // column.
            if (existingColumns(db, QStringLiteral("BAN_COLLECTION")).contains(QStringLiteral("CONDITION")))
                script += QStringLiteral("ALTER TABLE BAN_COLLECTION ALTER COLUMN CONDITION TYPE VARCHAR(50);\n");
            script += QStringLiteral("UPDATE COM_DATABASE SET DATABASE_VERSION = 101;\n");
            FbScript::run(db, script);
            // Reread so that the next step sees the version this script wrote.
            version = fileVersion(db);
        }
        if (version < 102) {
            if (ui)
                ui->progress(QStringLiteral("Updating Database..."), -1, 0);
            extendSchema(db);
            // Read after extendSchema, which may already have changed the table.
            const QStringList columns = existingColumns(db, QStringLiteral("BAN_COLLECTION"));
            QStringList oldColumns;
            for (const QString &c : OldColumns) {
                if (columns.contains(c))
                    oldColumns.append(c);
            }
            QStringList failures;
            if (!moveOldValues(db, oldColumns, ui, &failures)) {
                if (errors)
                    errors->append(failures);
                if (ui)
                    ui->showMessage(DatabaseUi::MessageKind::Error,
                                    QStringLiteral("Error at Applying Data.\nDatabase Update - Records Update\n") + failures.join(QLatin1Char('\n')));
            }
        }
    } catch (...) {
        if (ui)
            ui->progressEnd();
        throw;
    }
    if (ui)
        ui->progressEnd();
}

namespace {

const QString UpgradeCopySuffix = QStringLiteral(".upgrade.fdb");

// Copies left by an upgrade that was killed; one still being written is held
// by the engine that writes it and stays.
void removeAbandonedCopies(const QString &file)
{
    const QFileInfo info(file);
    const QDir folder = info.absoluteDir();
    // For coins.fdb this matches hidden names such as ".coins.fdb.*.upgrade.fdb".
    const QString pattern = QLatin1Char('.') + info.fileName() + QStringLiteral(".*") + UpgradeCopySuffix;
    const QStringList names = folder.entryList({pattern}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        // A copy that is still locked belongs to a running upgrade and is left alone.
        if (FileInUseLock::isFree(path))
            QFile::remove(path);
    }
}

} // namespace

// Returns the copy's version after the upgrade. It can be below the current version when the
// record move failed; the copy then still replaces the original.
int UpgradeCollectionFile(const QString &file, const FbConnectOptions &options, DatabaseUi *ui, QStringList *errors)
{
    const QString target = QFileInfo(file).absoluteFilePath();
    // Held to the end: nobody opens the file while its copy is upgraded, so
    // nothing written to it meanwhile could be lost by the swap.
    FileInUseLock lock;
    // Waits up to 10 seconds for the lock before refusing.
    if (!lock.acquire(target, 10000))
        throw KalvorError(QStringLiteral("The collection %1 needs an update, but it is open in another program. "
                                         "Close it there and open it here again.")
                              .arg(QDir::toNativeSeparators(target)));
    removeAbandonedCopies(target);
    const QString copy = TemporaryNameBeside(target, UpgradeCopySuffix);
    int version = 0;
    try {
        // Until the final rename the original is only read, so any failure leaves it as it was and
        // deletes the copy.
        CopyFileContents(target, copy);
        {
            FbAttachment db;
            db.attach(copy, options);
            UpgradeDatabase(db, ui, errors);
            // Read before detaching, on the copy that is about to become the file.
            version = fileVersion(db);
            db.detach();
        }
        // The engine may go on holding the copy for a moment after the last
        // attachment has gone.
        FileInUseLock copyLock;
        if (!copyLock.acquire(copy, 10000))
            throw KalvorError(QStringLiteral("The updated copy of %1 is still in use.").arg(QDir::toNativeSeparators(target)));
        // Flushed before the rename, so that the file put in place is complete on disk.
        FlushToDisk(copy);
        RenameOver(copy, target);
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
    return version;
}
