/*
 * Turns chosen rows of a search result into new BAN_COLLECTION rows plus keyword links, then
 * writes them in one bulk transaction. The constructor opens both target datasets empty and, when
 * keywords are imported, loads the system keywords by their catalogue number. prepareStep feeds
 * the selected rows to prepareRow in order, filling m_collection and m_links and collecting notes
 * on cut or rejected values. writeStep or write then inserts every collection row before any link
 * and commits as a final step of its own. cancel rolls back and rewinds, so preparing can start
 * again.
 */
#include "web/CatalogImport.h"

#include "collection/CollectionSave.h"
#include "common/QorFunctions.h"
#include "db/DataModuleKalvor.h"
#include "editing/DefaultValues.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "web/CatalogResults.h"

#include <QDate>
#include <QDateTime>

#include <limits>

// Built once on first use; its order is the order the choices are shown in. Description has no
// code and is not choosable, so the user cannot switch it off through this list.
const QVector<ImportFieldInfo> &ImportFieldList()
{
    static const QVector<ImportFieldInfo> fields = {
        {ImportField::Name, QStringLiteral("01"), QStringLiteral("Name"), true},
        {ImportField::Country, QStringLiteral("02"), QStringLiteral("Country"), true},
        {ImportField::Series, QStringLiteral("03"), QStringLiteral("Series"), true},
        {ImportField::WorldPaperMoneyNo, QStringLiteral("04"), QStringLiteral("World Paper Money No."), true},
        {ImportField::IssuedYear, QStringLiteral("05"), QStringLiteral("Year of Issue"), true},
        {ImportField::IssuedDate, QStringLiteral("06"), QStringLiteral("Date of Issue"), true},
        {ImportField::LastIssuedYear, QStringLiteral("07"), QStringLiteral("Last Year of Issue"), true},
        {ImportField::LastIssuedDate, QStringLiteral("08"), QStringLiteral("Last Date of Issue"), true},
        {ImportField::Denomination, QStringLiteral("09"), QStringLiteral("Denomination"), true},
        {ImportField::Currency, QStringLiteral("10"), QStringLiteral("Currency"), true},
        {ImportField::Size, QStringLiteral("11"), QStringLiteral("Size"), true},
        {ImportField::Mintage, QStringLiteral("12"), QStringLiteral("Mintage"), true},
        {ImportField::Keywords, QStringLiteral("13"), QStringLiteral("Keyword"), true},
        {ImportField::Description, QString(), QStringLiteral("Description"), false},
    };
    return fields;
}

// Captions of the choosable fields that are switched off, joined by ", "; with Series and Size off
// this gives "Series, Size", and with all of them on an empty string.
QString ImportFieldFlags::ignoredText() const
{
    QStringList off;
    for (const ImportFieldInfo &f : ImportFieldList())
        if (f.choosable && !(*this)[f.field])
            off.append(f.caption);
    return off.join(QStringLiteral(", "));
}

// Both datasets are opened with a query for ID -1, so they start with no rows but know their
// columns; the update table and generator are set before opening.
CatalogImporter::CatalogImporter(TDMKalvor &dm, const CachedDataSet &results, const QVector<int> &rows,
                                 const ImportFieldFlags &flags, DefaultValueNotices &notices)
    : m_dm(dm)
    , m_results(results)
    , m_rows(rows)
    , m_flags(flags)
    , m_notices(notices)
    , m_collection(&dm.ADConnection1, QStringLiteral("tabCollectionList"))
    , m_links(&dm.ADConnection1, QStringLiteral("tabColKeyLink"))
{
    m_collection.setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    m_collection.open(QStringLiteral("SELECT * FROM BAN_COLLECTION WHERE ID = -1"));
    m_links.setUpdateTable(QStringLiteral("BAN_COL_KEY_LINK"), QStringLiteral("BAN_COL_KEY_LINK_ID_GEN"));
    m_links.open(QStringLiteral("SELECT * FROM BAN_COL_KEY_LINK WHERE ID = -1"));
    // The keyword map is only needed when keywords are imported; it maps the trimmed UNIQUE_NUMBER
    // text to the keyword's ID.
    if (m_flags[ImportField::Keywords]) {
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        FbStatement keywords(tr, QStringLiteral("SELECT UNIQUE_NUMBER, ID FROM BAN_KEYWORDS WHERE SYS = 1 AND UNIQUE_NUMBER IS NOT NULL"));
        keywords.open();
        while (keywords.fetch())
            m_keywords.insert(keywords.value(0).toString().trimmed(), keywords.value(1));
    }
}

// One prepared INSERT of every written column of a dataset.
struct CatalogImporter::Insert
{
    // Indexes of the dataset's columns in the order of the column list, so write binds each value
    // to its own placeholder.
    QVector<int> fields;
    std::unique_ptr<FbStatement> statement;

    // Columns that are not writable or are computed are left out; with three writable columns A,
    // B, C the text is INSERT INTO T ("A","B","C") VALUES (?,?,?).
    Insert(FbTransaction &transaction, const CachedDataSet &data)
    {
        QStringList columns, marks;
        for (int f = 0; f < data.fieldCount(); ++f) {
            if (!data.field(f).writable || data.field(f).computed)
                continue;
            fields.append(f);
            columns.append(QLatin1Char('"') + data.field(f).name + QLatin1Char('"'));
            marks.append(QStringLiteral("?"));
        }
        statement = std::make_unique<FbStatement>(transaction, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                                   .arg(data.updateTable(), columns.join(QLatin1Char(',')),
                                                                        marks.join(QLatin1Char(','))));
    }

    // Binds the row's values in the order of fields and runs the prepared statement once for that
    // row.
    void write(const CachedDataSet &data, int row)
    {
        QVariantList values;
        for (const int f : std::as_const(fields))
            values.append(data.value(row, f));
        statement->bindAll(values);
        statement->execute();
    }
};

CatalogImporter::~CatalogImporter()
{
    // Statements go before their transaction, which rolls back unless the
    // write was committed.
    m_insertRow.reset();
    m_insertLink.reset();
    m_transaction.reset();
}

// Called lazily by the first writeStep, and again after a failure, since the counters restart at
// zero with each new transaction.
void CatalogImporter::beginWrite()
{
    // Without an undo log a Stop or a refused row ends the transaction at
    // once, however much was written already.
    m_transaction = std::make_unique<FbTransaction>(m_dm.ADConnection1, FbTransaction::Mode::BulkWrite);
    m_insertRow = std::make_unique<Insert>(*m_transaction, m_collection);
    m_insertLink = std::make_unique<Insert>(*m_transaction, m_links);
    m_written = 0;
    m_linksWritten = 0;
}

// Writes up to count rows, all collection rows before any link, because each link refers to a
// collection row's ID. Example: 3 rows and 2 links with count 500: the first call writes all 5 and
// returns Running, the second commits and returns Done. With nothing to write, the first call
// commits at once.
CatalogImporter::WriteState CatalogImporter::writeStep(int count, QStringList *errors)
{
    // Tracks which dataset was being written, so an error message names the right one.
    const CachedDataSet *current = &m_collection;
    try {
        if (!m_transaction)
            beginWrite();
        // Taken before the loop, so the step that writes the last row still returns Running and
        // the commit comes on the next call.
        const bool allWritten = m_written >= m_collection.rowCount() && m_linksWritten >= m_links.rowCount();
        for (int i = 0; i < count && !allWritten; ++i) {
            if (m_written < m_collection.rowCount()) {
                current = &m_collection;
                m_insertRow->write(m_collection, m_written++);
            } else if (m_linksWritten < m_links.rowCount()) {
                current = &m_links;
                m_insertLink->write(m_links, m_linksWritten++);
            } else {
                break;
            }
        }
        // The commit, which flushes what the engine still holds, is a step
        // of its own.
        if (!allWritten)
            return WriteState::Running;
        m_insertRow.reset();
        m_insertLink.reset();
        m_transaction->commit();
        m_transaction.reset();
    } catch (const KalvorError &e) {
        m_insertRow.reset();
        m_insertLink.reset();
        m_transaction.reset(); // rolls back
        if (errors)
            errors->append(QStringLiteral("DataSet: %1, UpdateKind: Insert, \nError Message: %2").arg(current->name(), e.message()));
        return WriteState::Failed;
    }
    // Only after the commit succeeded are the appended rows marked as saved in both datasets.
    m_collection.commitUpdates();
    m_links.commitUpdates();
    return WriteState::Done;
}

// Prepares up to count selected rows from where the last call stopped; true once all are prepared,
// at once for an empty selection.
bool CatalogImporter::prepareStep(int count)
{
    for (int i = 0; i < count && m_next < m_rows.size(); ++i)
        prepareRow(m_rows[m_next++]);
    return m_next >= m_rows.size();
}

// Drops the open write, which rolls it back, discards all appended rows and rewinds, so
// prepareStep starts again from the first selected row.
void CatalogImporter::cancel()
{
    m_insertRow.reset();
    m_insertLink.reset();
    m_transaction.reset(); // rolls back what was written
    m_collection.cancelUpdates();
    m_links.cancelUpdates();
    m_next = 0;
    m_firstId = QVariant();
    m_notes.clear();
}

// The ID each appended row received, in the order the rows were prepared.
QVector<int> CatalogImporter::newIds() const
{
    QVector<int> ids;
    const int id = m_collection.fieldIndex(QStringLiteral("ID"));
    ids.reserve(m_collection.rowCount());
    for (int row = 0; row < m_collection.rowCount(); ++row)
        ids.append(m_collection.value(row, id).toInt());
    return ids;
}

// Runs the write in steps of 500 rows until it ends; true only when it was committed, and on
// failure the message is added to errors.
bool CatalogImporter::write(QStringList *errors)
{
    for (;;) {
        const WriteState state = writeStep(500, errors);
        if (state != WriteState::Running)
            return state == WriteState::Done;
    }
}

// Appends one collection row for a result row, fills its defaults, then copies each chosen field,
// noting every value that was cut or left empty.
void CatalogImporter::prepareRow(int resultRow)
{
    using namespace ResultField;
    const auto source = [&](int field) { return m_results.value(resultRow, field); };
    const auto text = [&](int field) { return source(field).toString().trimmed(); };

    const int row = m_collection.appendRow();
    // The ID is read straight after appending; it becomes COL_ID of the keyword links and finds
    // the row again for PreparePostedRow.
    const QVariant id = m_collection.value(row, QStringLiteral("ID"));
    if (m_firstId.isNull())
        m_firstId = id;
    // Defaults come first, so the catalogue values set below overwrite them.
    InitNewRecordRow(m_collection, row, QDate::currentDate());
    m_defaultMessages += ApplyDefaultValues(m_collection, row, true, m_dm, m_notices);

    ImportNote note{text(UNIQUE_NUMBER), text(NAME), {}};
    const auto set = [&](const char *column, const QVariant &value) { m_collection.setValue(row, QLatin1String(column), value); };
    // Texts longer than their column are cut, so the row can be written.
    const auto setText = [&](const char *column, int field, int length, const QString &caption) {
        // An empty text leaves the column untouched; a 25-character World Paper Money No. is cut
        // to 20, trimmed and noted.
        QString value = text(field);
        if (value.isEmpty())
            return;
        if (value.size() > length) {
            note.problems.append(QStringLiteral("%1 was cut to %2 characters").arg(caption).arg(length));
            value = value.left(length).trimmed();
        }
        set(column, value);
    };
    // Null for an empty value; "1995" gives 1995, while "1995a" or a number outside low..high is
    // noted and gives null.
    const auto wholeNumber = [&](int field, qint64 low, qint64 high, const QString &caption) -> QVariant {
        const QString value = text(field);
        if (value.isEmpty())
            return {};
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (!ok || n < low || n > high) {
            note.problems.append(QStringLiteral("%1 \"%2\" is no valid number and was left empty").arg(caption, value));
            return {};
        }
        return n;
    };
    const auto year = [&](int field, const QString &caption) { return wholeNumber(field, 0, 9999, caption); };
    // Values of four characters or fewer, such as a bare year or nothing, are ignored without a
    // note; "1995-03-01" becomes a date, "1995-3-1" is noted.
    const auto date = [&](int field, const QString &caption) -> QVariant {
        const QString value = text(field);
        if (value.size() <= 4)
            return {};
        const QDate d = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid()) {
            note.problems.append(QStringLiteral("%1 \"%2\" is no date and was left empty").arg(caption, value));
            return {};
        }
        return d;
    };

    // Cut to 200 characters without a note, unlike the setText fields.
    if (m_flags[ImportField::Name] && !text(NAME).isEmpty())
        set("NAME", text(NAME).left(200).trimmed());
    {
        // Written whatever the flags say, limited to the range of a 32-bit integer.
        const QVariant number = wholeNumber(UNIQUE_NUMBER, 0, std::numeric_limits<qint32>::max(), QStringLiteral("Catalogue number"));
        if (!number.isNull())
            set("UNIQUE_NUMBER", number);
    }
    // A country is only set when the result carries one and its id is not -1.
    if (m_flags[ImportField::Country] && !source(COU_ID).isNull() && source(COU_ID).toInt() != -1) {
        set("COU_ID", source(COU_ID).toInt());
        set("COU_NAME", text(COU_NAME).left(150));
    }
    if (m_flags[ImportField::Series])
        setText("SERIES", SERIES, 200, QStringLiteral("Series"));
    // Catalogue codes have no flag and are always copied when not empty.
    setText("COLNECT_CATALOG_NUMBER", CATALOG_CODES, 200, QStringLiteral("Catalog Codes"));
    if (m_flags[ImportField::WorldPaperMoneyNo])
        setText("WORLD_PAPER_MONEY_NUMBER", WORLD_PAPER_MONEY_NUMBER, 20, QStringLiteral("World Paper Money No."));
    if (m_flags[ImportField::IssuedYear]) {
        const QVariant y = year(FIRST_ISSUED_YEAR, QStringLiteral("Year of Issue"));
        if (!y.isNull()) {
            set("ISSUED_YEAR", y);
            set("FIRST_ISSUED_YEAR", y);
        }
    }
    if (m_flags[ImportField::IssuedDate]) {
        const QVariant d = date(FIRST_ISSUED_DATE, QStringLiteral("Date of Issue"));
        if (!d.isNull())
            set("FIRST_ISSUED_DATE", d);
    }
    if (m_flags[ImportField::LastIssuedYear]) {
        const QVariant y = year(LAST_ISSUED_YEAR, QStringLiteral("Last Year of Issue"));
        if (!y.isNull())
            set("LAST_ISSUED_YEAR", y);
    }
    if (m_flags[ImportField::LastIssuedDate]) {
        const QVariant d = date(LAST_ISSUED_DATE, QStringLiteral("Last Date of Issue"));
        if (!d.isNull())
            set("LAST_ISSUED_DATE", d);
    }
    if (m_flags[ImportField::Currency])
        setText("CURRENCY", CURRENCY, 150, QStringLiteral("Currency"));
    if (m_flags[ImportField::Denomination])
        setText("DENOMINATION", DENOMINATION, 50, QStringLiteral("Denomination"));
    if (m_flags[ImportField::Size])
        setText("SIZE", SIZE, 50, QStringLiteral("Size"));
    // Converted straight to a 64-bit number, without the checks and notes of wholeNumber.
    if (m_flags[ImportField::Mintage] && !source(MINTAGE).isNull())
        set("MINTAGE", source(MINTAGE).toLongLong());
    if (m_flags[ImportField::Description])
        setText("DESCRIPTION", DESCRIPTION, 4000, QStringLiteral("Description"));
    if (m_flags[ImportField::Keywords] && !text(KEYWORDS_ID).isEmpty()) {
        // Each "|"-separated id that matches a known keyword adds one link row; ids with no match
        // are skipped.
        for (const QString &part : text(KEYWORDS_ID).split(QLatin1Char('|'))) {
            const auto keyword = m_keywords.constFind(part.trimmed());
            if (keyword == m_keywords.constEnd())
                continue;
            const int link = m_links.appendRow();
            m_links.setValue(link, QStringLiteral("COL_ID"), id);
            m_links.setValue(link, QStringLiteral("KEY_ID"), *keyword);
        }
    }
    // A true exists field sets the flag to 1 and copies both picture bytes; otherwise the flag is
    // 0 and the picture columns keep what they held.
    const auto pictures = [&](int exists, int small, int large, const char *flag, const char *smallColumn, const char *largeColumn) {
        if (source(exists).toBool()) {
            set(flag, 1);
            set(smallColumn, source(small).toByteArray());
            set(largeColumn, source(large).toByteArray());
        } else {
            set(flag, 0);
        }
    };
    pictures(IMAGE_FRONT_EXISTS, IMAGE_FRONT_SMALL, IMAGE_FRONT_LARGE, "COLNECT_IMAGE_FRONT_EXISTS", "IMAGE_FRONT_SMALL",
             "IMAGE_FRONT_LARGE");
    pictures(IMAGE_BACK_EXISTS, IMAGE_BACK_SMALL, IMAGE_BACK_LARGE, "COLNECT_IMAGE_BACK_EXISTS", "IMAGE_BACK_SMALL",
             "IMAGE_BACK_LARGE");

    // The same rules every writer of a record runs before it is written.
    RowPostRules rules;
    rules.now = QDateTime::currentDateTime();
    rules.catalogKey = RowPostRules::CatalogKey::MinusOne;
    PreparePostedRow(m_collection, m_collection.findRow(id), rules);
    // Only rows that had a problem get a note.
    if (!note.problems.isEmpty())
        m_notes.append(note);
}
