/*
 * Manages the list of known collection databases kept in a user INI file, and the user-facing
 * steps of opening and creating one. KnownDatabases stores one main path plus numbered sections,
 * read from 1 up to the first empty one. Every method reloads the file, so nothing is cached
 * between calls. OpenDatabase and CreateDatabase ask the user through DatabaseUi, drive the data
 * module or a fresh FbAttachment, and record the result in the list. InsertSampleData and
 * ReadSampleNotes move banknotes between a database and the SampleNote form, matching countries
 * and keywords by their unique numbers rather than their IDs.
 */
#include "db/KalvorDataBaseManagment.h"

#include "common/IniFile.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseDialogRules.h"
#include "db/DatabaseUi.h"
#include "db/DerivedColumns.h"
#include "db/KalvorSchema.h"
#include "db/ShippedFiles.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbScript.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

const QString MainSection = QStringLiteral("DatabaseMain");
const QString PathKey = QStringLiteral("DatabaseName");

QString numbered(int n) { return QStringLiteral("Database%1").arg(n); }

// Paths compare by their canonical form, which resolves links but is empty for a file that does
// not exist. Such a path falls back to its cleaned absolute form, so a missing file still matches
// its own entry.
QString comparable(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QFileInfo info(trimmed);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}


} // namespace

KnownDatabases::KnownDatabases(const QString &iniPath)
    : m_iniPath(iniPath)
{
}

bool KnownDatabases::SamePath(const QString &a, const QString &b)
{
    const QString ca = comparable(a);
    // An empty path never matches anything, not even another empty one.
    return !ca.isEmpty() && ca == comparable(b);
}

QString KnownDatabases::EntryCaption(const QString &path)
{
    const QString trimmed = path.trimmed();
    // For example, "/data/notes.fdb" gives "notes.fdb - '/data/notes.fdb'".
    return QFileInfo(trimmed).fileName() + QStringLiteral(" - ") + QLatin1Char('\'') + trimmed + QLatin1Char('\'');
}

QString KnownDatabases::mainEntry() const
{
    // Without an INI path, every list operation does nothing or returns empty.
    if (m_iniPath.isEmpty())
        return QString();
    IniFile ini(m_iniPath);
    ini.load();
    return ini.value(MainSection, PathKey).trimmed();
}

QStringList KnownDatabases::numberedEntries() const
{
    QStringList paths;
    if (m_iniPath.isEmpty())
        return paths;
    IniFile ini(m_iniPath);
    ini.load();
    // Reading stops at the first section without a path, so entries after a gap are no longer
    // seen. RemoveDatabaseFromList renumbers the sections so that no gap is left.
    for (int n = 1;; ++n) {
        const QString path = ini.value(numbered(n), PathKey).trimmed();
        if (path.isEmpty())
            break;
        paths.append(path);
    }
    return paths;
}

void KnownDatabases::AddDatabaseToList(const QString &path, bool makeMain)
{
    if (m_iniPath.isEmpty() || path.trimmed().isEmpty())
        return;
    IniFile ini(m_iniPath);
    ini.load();
    const QStringList entries = numberedEntries();
    // A path already in the numbered list is not added again, but makeMain still makes it the main
    // entry.
    const bool listed = std::any_of(entries.begin(), entries.end(), [&](const QString &p) { return SamePath(p, path); });
    if (!listed)
        ini.setValue(numbered(int(entries.size()) + 1), PathKey, path.trimmed());
    if (makeMain)
        ini.setValue(MainSection, PathKey, path.trimmed());
    ini.save();
}

QVector<KnownDatabases::Entry> KnownDatabases::FillDatabaseList() const
{
    QVector<Entry> list;
    QStringList seen;
    const auto add = [&](const QString &path) {
        if (path.isEmpty())
            return;
        for (const QString &s : seen) {
            if (SamePath(s, path) || s == path)
                return;
        }
        seen.append(path);
        list.append({path, EntryCaption(path)});
    };
    // The main entry goes first. A numbered entry for the same file is then skipped by the check
    // above, so each file shows once.
    add(mainEntry());
    for (const QString &path : numberedEntries())
        add(path);
    return list;
}

KnownDatabases::RemoveResult KnownDatabases::RemoveDatabaseFromList(const QString &path)
{
    if (m_iniPath.isEmpty())
        return RemoveResult::NotFound;
    // The main entry, which is the open database, is never removed. It is matched by path or by
    // its exact trimmed text.
    if (SamePath(mainEntry(), path) || mainEntry() == path.trimmed())
        return RemoveResult::IsMain;
    const QStringList entries = numberedEntries();
    int found = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (SamePath(entries[i], path) || entries[i] == path.trimmed()) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return RemoveResult::NotFound;
    IniFile ini(m_iniPath);
    ini.load();
    // The sections from the found one to the end are removed, and the later paths are written back
    // one number lower. With A, B, C, D in Database1 to Database4 and B removed, Database2 to
    // Database4 are dropped, then Database2 becomes C and Database3 becomes D.
    for (int i = found; i < entries.size(); ++i)
        ini.removeSection(numbered(i + 1));
    for (int i = found + 1; i < entries.size(); ++i)
        ini.setValue(numbered(i), PathKey, entries[i]);
    ini.save();
    return RemoveResult::Removed;
}

void KnownDatabases::ReplaceDatabaseInList(const QString &oldPath, const QString &newPath)
{
    if (m_iniPath.isEmpty())
        return;
    const QStringList entries = numberedEntries();
    // When the new path is already listed, the old entry is removed rather than renamed, so no
    // file is listed twice. If the old path is the main entry, the list stays as it is.
    if (std::any_of(entries.begin(), entries.end(), [&](const QString &p) { return SamePath(p, newPath); })) {
        RemoveDatabaseFromList(oldPath);
        return;
    }
    // The old entry keeps its number and only its path changes. An old path not in the list leaves
    // the list unchanged and the new path unrecorded.
    for (int i = 0; i < entries.size(); ++i) {
        if (SamePath(entries[i], oldPath) || entries[i] == oldPath.trimmed()) {
            IniFile ini(m_iniPath);
            ini.load();
            ini.setValue(numbered(i + 1), PathKey, newPath.trimmed());
            ini.save();
            return;
        }
    }
}

QString DefaultDatabaseFolder()
{
    return GetDocumentsFolder() + QStringLiteral("/Kalvor Database");
}

bool OpenDatabase(TDMKalvor &dm, const QString &givenPath, DatabaseUi &ui)
{
    KnownDatabases known(Settings().FIniDatabaseUserSettings);
    // File dialogs start in the folder of the open database, or in the default folder when none is
    // open.
    const QString initialFolder = dm.isConnected() ? QFileInfo(dm.currentFile()).absolutePath() : DefaultDatabaseFolder();
    QString path = givenPath.trimmed();

    // A path that is given but names no existing file makes the user choose: search for the file,
    // drop it from the list, or cancel.
    if (!path.isEmpty() && !QFileInfo(path).isFile()) {
        const QFileInfo info(path);
        switch (ui.askMissingFile(info.fileName(), QDir::toNativeSeparators(info.absolutePath()))) {
        case DatabaseUi::MissingFileChoice::Search: {
            const QString chosen = ui.chooseExistingFile(initialFolder);
            if (chosen.isEmpty())
                return false;
            // The list entry is pointed at the chosen file before opening, so it stays updated
            // even if the open then fails.
            known.ReplaceDatabaseInList(path, chosen);
            path = chosen;
            break;
        }
        case DatabaseUi::MissingFileChoice::Remove:
            // Removal never opens anything, and every outcome returns false.
            switch (known.RemoveDatabaseFromList(path)) {
            case KnownDatabases::RemoveResult::Removed:
                ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Database successfully removed."));
                return false;
            case KnownDatabases::RemoveResult::IsMain:
                ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("You cannot remove an opened database."));
                return false;
            case KnownDatabases::RemoveResult::NotFound:
                return false;
            }
            return false;
        case DatabaseUi::MissingFileChoice::Cancel:
            return false;
        }
    }
    // With no path given, the user picks one, and cancelling returns false.
    if (path.isEmpty()) {
        path = ui.chooseExistingFile(initialFolder);
        if (path.isEmpty())
            return false;
    }

    ui.busyBegin(QStringLiteral("Opening Database..."));
    const bool opened = dm.SetConnection(path);
    ui.busyEnd();
    if (opened) {
        // Only a successful open is announced and made the main entry. The module's own current
        // file is recorded, not the given text.
        emit dm.databaseOpened();
        known.AddDatabaseToList(dm.currentFile(), true);
    }
    return opened;
}

void InsertSampleData(FbAttachment &db)
{
    // Nothing is written until every row of every set has been built.
    const QVector<SampleNote> notes = ReadSampleDataFile(ResourceFolder() + QStringLiteral("/SampleData.dat"));

    // Written together at the end; each draws its keys as rows are added.
    const auto openEmpty = [&](CachedDataSet &dataset, const char *table) {
        dataset.setUpdateTable(QLatin1String(table), QLatin1String(table) + QStringLiteral("_ID_GEN"));
        // The query is meant to return no rows, so each set starts empty but knows the table's
        // columns for the rows appended below.
        dataset.open(QStringLiteral("SELECT * FROM %1 WHERE ID = -1").arg(QLatin1String(table)));
    };
    CachedDataSet collection(&db, QStringLiteral("tabTemp"));
    openEmpty(collection, "BAN_COLLECTION");
    CachedDataSet keywordLinks(&db, QStringLiteral("tabTemp2"));
    openEmpty(keywordLinks, "BAN_COL_KEY_LINK");
    CachedDataSet statusLinks(&db, QStringLiteral("tabTemp3"));
    openEmpty(statusLinks, "BAN_COL_STA_LINK");
    CachedDataSet statistics(&db, QStringLiteral("tabTemp4"));
    statistics.setUpdateTable(QStringLiteral("BAN_STATISTICS"), QStringLiteral("BAN_STATISTICS_ID_GEN"));
    statistics.open(QStringLiteral("SELECT ID, COUNTRY_COUNT FROM BAN_STATISTICS WHERE ID = 1"));
    // Only the country count: the record count belongs to the triggers.
    if (statistics.rowCount() > 0)
        statistics.setValue(0, QStringLiteral("COUNTRY_COUNT"), 8);

    QHash<QString, QPair<QVariant, QVariant>> countries; // number → (ID, NAME)
    QHash<QString, QVariant> keywords;                   // number → ID
    {
        // The lookups use a read-only transaction that closes at the end of this block, before any
        // rows are written.
        FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
        FbStatement c(tr, QStringLiteral("SELECT UNIQUE_NUMBER, ID, \"NAME\" FROM BAN_COUNTRY WHERE UNIQUE_NUMBER IS NOT NULL"));
        c.open();
        while (c.fetch())
            countries.insert(c.value(0).toString(), {c.value(1), c.value(2)});
        FbStatement k(tr, QStringLiteral("SELECT UNIQUE_NUMBER, ID FROM BAN_KEYWORDS WHERE UNIQUE_NUMBER IS NOT NULL"));
        k.open();
        while (k.fetch())
            keywords.insert(k.value(0).toString(), k.value(1));
    }

    // These helpers turn the file's texts into column values. Blank text, a number or date that
    // does not parse, and an empty image all become NULL. Dates are accepted only in ISO form,
    // such as "1998-03-15".
    const auto text = [](const QString &s) { return s.trimmed().isEmpty() ? QVariant() : QVariant(s.trimmed()); };
    const auto integer = [](const QString &s) {
        bool ok = false;
        const qlonglong n = s.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    };
    const auto date = [](const QString &s) {
        const QDate d = QDate::fromString(s.trimmed(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    };
    const auto blob = [](const QByteArray &b) { return b.isEmpty() ? QVariant() : QVariant(b); };

    // RECORD_ADDED gets today's date at midnight, the same for every note.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    for (const SampleNote &note : notes) {
        const int row = collection.appendRow();
        // The ID is read back from the new row so the link rows below can point at it.
        const QVariant id = collection.value(row, QStringLiteral("ID"));
        const auto set = [&](const char *field, const QVariant &value) { collection.setValue(row, QLatin1String(field), value); };
        // NAME_SORT here only drops a leading "The ", so "The Rose" sorts as "Rose". It does not
        // go through SortColumnValue.
        const QString name = note.name.trimmed();
        set("NAME", text(name));
        set("NAME_SORT", text(name.startsWith(QLatin1String("The ")) ? name.mid(4) : name));
        // A country number not found in this database leaves COU_ID and COU_NAME unset.
        const auto country = countries.constFind(note.countryNumber.trimmed());
        if (country != countries.constEnd()) {
            set("COU_ID", country->first);
            set("COU_NAME", country->second);
        }
        set("SERIES", text(note.series));
        set("ISSUED_YEAR", integer(note.issuedYear));
        set("DENOMINATION", text(note.denomination));
        set("DENOMINATION_SORT", DenominationSortValue(note.denomination));
        set("CURRENCY", text(note.currency));
        set("MINTAGE", integer(note.mintage));
        set("SIZE", text(note.size));
        set("WORLD_PAPER_MONEY_NUMBER", text(note.worldPaperMoneyNumber));
        set("WORLD_PAPER_MONEY_NUMBER_K", WorldPaperMoneyNumberKey(note.worldPaperMoneyNumber, CatalogKeyFallback::Null));
        set("FIRST_ISSUED_YEAR", integer(note.firstIssuedYear));
        set("FIRST_ISSUED_DATE", date(note.firstIssuedDate));
        set("LAST_ISSUED_YEAR", integer(note.lastIssuedYear));
        set("LAST_ISSUED_DATE", date(note.lastIssuedDate));
        set("UNIQUE_NUMBER", integer(note.uniqueNumber));
        set("IMAGE_FRONT_SMALL", blob(note.frontSmall));
        set("IMAGE_FRONT_LARGE", blob(note.frontLarge));
        set("IMAGE_BACK_SMALL", blob(note.backSmall));
        set("IMAGE_BACK_LARGE", blob(note.backLarge));
        // Each image-exists flag is set when either size of that side is present, so a large front
        // image alone still sets the front flag.
        if (!note.frontSmall.isEmpty() || !note.frontLarge.isEmpty())
            set("COLNECT_IMAGE_FRONT_EXISTS", 1);
        if (!note.backSmall.isEmpty() || !note.backLarge.isEmpty())
            set("COLNECT_IMAGE_BACK_EXISTS", 1);
        set("UNIQUE_GUID", NewUniqueGuid());
        set("RECORD_ADDED", today);

        // Keyword numbers unknown to this database are skipped, so a note keeps only the keywords
        // that exist here.
        for (const QString &number : note.keywordNumbers) {
            const auto keyword = keywords.constFind(number.trimmed());
            if (keyword == keywords.constEnd())
                continue;
            const int link = keywordLinks.appendRow();
            keywordLinks.setValue(link, QStringLiteral("KEY_ID"), keyword.value());
            keywordLinks.setValue(link, QStringLiteral("COL_ID"), id);
        }
        // Status texts that are not integers are skipped. The others are used as STA_ID values
        // directly, without a lookup.
        for (const QString &status : note.statusIds) {
            const QVariant statusId = integer(status);
            if (!statusId.isValid())
                continue;
            const int link = statusLinks.appendRow();
            statusLinks.setValue(link, QStringLiteral("STA_ID"), statusId);
            statusLinks.setValue(link, QStringLiteral("COL_ID"), id);
        }
    }

    QStringList errors;
    // All four sets are applied in one call. Any failure throws with every error line joined under
    // a heading.
    if (!CachedDataSet::applyUpdates({&collection, &keywordLinks, &statusLinks, &statistics}, &errors))
        throw KalvorError(QStringLiteral("Error at Applying Data.\nInserting Sample Data\n") + errors.join(QLatin1Char('\n')));
}

bool CreateDatabase(TDMKalvor &dm, const QString &givenPath, bool sampleData, DatabaseUi &ui)
{
    const QString infoFile = ResourceFolder() + QStringLiteral("/DatabaseInfo.dat");
    // The info file holds the country and keyword lists for a new database, so its absence stops
    // creation before any file is touched.
    if (!QFileInfo::exists(infoFile)) {
        ui.showMessage(DatabaseUi::MessageKind::Information, MissingResourceMessage(infoFile));
        return false;
    }

    QString target;
    if (!givenPath.trimmed().isEmpty()) {
        const QFileInfo info(givenPath.trimmed());
        // A path without a file name, such as one ending in a separator, is refused.
        if (info.fileName().isEmpty() || info.path().isEmpty()) {
            ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("The specified path is not valid."));
            return false;
        }
        const QDir folder = info.absoluteDir();
        // QDir::mkdir creates only the last folder, so a path whose parent folder is also missing
        // is refused.
        if (!folder.exists() && !QDir().mkdir(folder.absolutePath())) {
            ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("The specified path is not valid."));
            return false;
        }
        target = WithDatabaseExtension(info.absoluteFilePath());
    } else {
        const QString initialFolder = dm.isConnected() ? QFileInfo(dm.currentFile()).absolutePath() : DefaultDatabaseFolder();
        const QString chosen = ui.chooseNewFile(initialFolder);
        if (chosen.isEmpty())
            return false;
        target = WithDatabaseExtension(QFileInfo(chosen).absoluteFilePath());
    }

    if (QFileInfo::exists(target)) {
        // The file the data module has open cannot be deleted and replaced, so that case is
        // refused before the user is asked.
        if (dm.isConnected() && KnownDatabases::SamePath(dm.currentFile(), target)) {
            ui.showMessage(DatabaseUi::MessageKind::Information,
                           QStringLiteral("The database is open now and cannot be replaced.\nTry with a different database name."));
            return false;
        }
        if (!ui.confirm(QStringLiteral("File ") + QDir::toNativeSeparators(target) + QStringLiteral(" already exists.\nDo you want to replace it?")))
            return false;
        // The old file is deleted before creation starts, so if creation fails, neither the old
        // file nor a new one remains.
        if (!QFile::remove(target)) {
            ui.showMessage(DatabaseUi::MessageKind::Information,
                           QStringLiteral("The file cannot be replaced!\nTry with a different database name."));
            return false;
        }
    }

    ui.busyBegin(QStringLiteral("Creating Database..."));
    bool created = false;
    try {
        const DatabaseInfoFile info = ReadDatabaseInfoFile(infoFile);
        FbAttachment db;
        db.create(target, dm.connectOptions());
        // This is set only after the engine has made the file, so the handler below deletes only a
        // file this call created.
        created = true;
        FbScript::run(db, KalvorSchema::CreationScript(), {}, false);
        {
            FbTransaction tr(db);
            // Countries and keywords from the info file are inserted as system rows, with the one
            // name in both NAME and NAME_EN. They are committed together before any sample data is
            // added.
            FbStatement country(tr, QStringLiteral("INSERT INTO BAN_COUNTRY (SYS, UNIQUE_NUMBER, \"NAME\", NAME_EN) VALUES (1, ?, ?, ?)"));
            for (const LookupEntry &e : info.countries) {
                country.bindAll({e.number, e.name, e.name});
                country.execute();
            }
            FbStatement keyword(tr, QStringLiteral("INSERT INTO BAN_KEYWORDS (SYS, UNIQUE_NUMBER, \"NAME\", NAME_EN) VALUES (1, ?, ?, ?)"));
            for (const LookupEntry &e : info.keywords) {
                keyword.bindAll({e.number, e.name, e.name});
                keyword.execute();
            }
            tr.commit();
        }
        if (sampleData)
            InsertSampleData(db);
        // The attachment is closed before the file is added to the list.
        db.detach();
    } catch (const KalvorError &e) {
        // The busy indicator is ended before the error message is shown.
        ui.busyEnd();
        // A half-made file is of no use to anybody.
        if (created)
            QFile::remove(target);
        ui.showMessage(DatabaseUi::MessageKind::Error, QStringLiteral("Error at Creating Database.\nError Message: ") + e.message());
        return false;
    }
    ui.busyEnd();
    // The new file joins the list but does not become the main entry.
    KnownDatabases(Settings().FIniDatabaseUserSettings).AddDatabaseToList(target, false);
    return true;
}

// Reads the given records into the form InsertSampleData writes, so notes taken from one database
// can be inserted into another.
QVector<SampleNote> ReadSampleNotes(FbTransaction &transaction, const QVector<int> &ids)
{
    // Column 1 is the country's unique number. The outer join leaves it NULL, read as empty text,
    // for a record without a country.
    FbStatement record(transaction, QStringLiteral(
        "SELECT C.\"NAME\", CO.UNIQUE_NUMBER, C.SERIES, C.ISSUED_YEAR, C.DENOMINATION, C.CURRENCY, C.MINTAGE, C.\"SIZE\", "
        "C.WORLD_PAPER_MONEY_NUMBER, C.FIRST_ISSUED_YEAR, C.FIRST_ISSUED_DATE, C.LAST_ISSUED_YEAR, C.LAST_ISSUED_DATE, "
        "C.UNIQUE_NUMBER, C.IMAGE_FRONT_SMALL, C.IMAGE_FRONT_LARGE, C.IMAGE_BACK_SMALL, C.IMAGE_BACK_LARGE "
        "FROM BAN_COLLECTION C LEFT OUTER JOIN BAN_COUNTRY CO ON (CO.ID = C.COU_ID) WHERE C.ID = ?"));
    // Only keywords with a unique number are read, since only those can be matched on insert. Both
    // link lists are ordered, so the same record always gives the same output.
    FbStatement keywords(transaction, QStringLiteral("SELECT K.UNIQUE_NUMBER FROM BAN_COL_KEY_LINK L INNER JOIN BAN_KEYWORDS K "
                                                     "ON (K.ID = L.KEY_ID) WHERE L.COL_ID = ? AND K.UNIQUE_NUMBER IS NOT NULL "
                                                     "ORDER BY K.UNIQUE_NUMBER"));
    FbStatement statuses(transaction, QStringLiteral("SELECT STA_ID FROM BAN_COL_STA_LINK WHERE COL_ID = ? ORDER BY STA_ID"));
    const auto text = [&record](int column) {
        const QVariant v = record.value(column);
        if (v.isNull())
            return QString();
        // Dates become ISO text, the form that the date helper in InsertSampleData reads back.
        if (v.typeId() == QMetaType::QDate)
            return DateToIsoText(v.toDate());
        return v.toString();
    };
    // Runs a one-parameter statement for one record and collects its first column. It closes the
    // statement so it can be bound again for the next ID.
    const auto column = [](FbStatement &st, int id) {
        st.bindAll({id});
        st.open();
        QStringList values;
        while (st.fetch())
            values.append(st.value(0).toString());
        st.close();
        return values;
    };
    QVector<SampleNote> notes;
    for (int id : ids) {
        record.bindAll({id});
        record.open();
        // An ID with no record is skipped, so the result may be shorter than ids.
        if (!record.fetch()) {
            record.close();
            continue;
        }
        SampleNote n;
        // The order of these fields must match the first 14 columns of the record query. Columns
        // 14 to 17 are the images.
        QString *const texts[] = {&n.name, &n.countryNumber, &n.series, &n.issuedYear, &n.denomination, &n.currency, &n.mintage,
                                  &n.size, &n.worldPaperMoneyNumber, &n.firstIssuedYear, &n.firstIssuedDate, &n.lastIssuedYear,
                                  &n.lastIssuedDate, &n.uniqueNumber};
        for (int c = 0; c < 14; ++c)
            *texts[c] = text(c);
        n.frontSmall = record.value(14).toByteArray();
        n.frontLarge = record.value(15).toByteArray();
        n.backSmall = record.value(16).toByteArray();
        n.backLarge = record.value(17).toByteArray();
        record.close();
        n.keywordNumbers = column(keywords, id);
        n.statusIds = column(statuses, id);
        notes.append(std::move(n));
    }
    return notes;
}
