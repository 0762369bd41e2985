#pragma once

#include "platform/data/CachedDataSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <memory>

class DefaultValueNotices;
class FbStatement;
class FbTransaction;
class TDMKalvor;

// Which fields of a catalogue item an import takes over. The catalogue
// number, the catalogue codes and the pictures always go along.
enum class ImportField {
    Name, Country, Series, WorldPaperMoneyNo, IssuedYear, IssuedDate, LastIssuedYear, LastIssuedDate, Denomination,
    Currency, Size, Mintage, Keywords, Description, Count
};

struct ImportFieldInfo
{
    ImportField field;
    QString fieldIndex; // "01".."13"
    QString caption;    // as the field chooser lists it
    bool choosable;     // the description always goes along
};
// The fields in their fixed order.
const QVector<ImportFieldInfo> &ImportFieldList();

struct ImportFieldFlags
{
    std::array<bool, size_t(ImportField::Count)> on;
    ImportFieldFlags() { on.fill(true); }
    bool operator[](ImportField f) const { return on[size_t(f)]; }
    void set(ImportField f, bool value) { on[size_t(f)] = value; }
    // "Size, Keyword": the captions of the fields left out, in list order;
    // empty when none is.
    QString ignoredText() const;
};

// What the check of an item changed before it was written.
struct ImportNote
{
    QString uniqueNumber;
    QString name;
    QStringList problems; // "Date of Issue \"2001-13-45\" is no date and was left empty"
};

// Inserts ticked result rows into BAN_COLLECTION with their keyword links,
// through datasets of its own, in one transaction. The rows are prepared in
// steps (the window repaints and may stop between them); nothing reaches the
// file before write(), and a failed write leaves the file as it was. Each
// value is checked first: a date, year or number the column cannot hold is
// left empty and a text too long for it is cut, and the item is noted, so
// one bad item never costs the others.
class CatalogImporter
{
public:
    CatalogImporter(TDMKalvor &dm, const CachedDataSet &results, const QVector<int> &rows, const ImportFieldFlags &flags,
                    DefaultValueNotices &notices);
    ~CatalogImporter();

    int total() const { return int(m_rows.size()); }
    int prepared() const { return m_next; }
    // Prepares up to count more rows; true once every row is prepared.
    bool prepareStep(int count);
    // Writes every prepared row and link in one transaction; false with the
    // write errors when it failed (then nothing was written).
    bool write(QStringList *errors);
    // The same in steps, so that the window stays alive while pictures are
    // written: the transaction stays open between steps; the step after the
    // last row commits it. A failure rolls it back and nothing was written.
    enum class WriteState { Running, Done, Failed };
    WriteState writeStep(int count, QStringList *errors);
    int written() const { return m_written; }
    // Every row and link is written; the next step commits.
    bool allWritten() const { return m_transaction && m_written >= m_collection.rowCount() && m_linksWritten >= m_links.rowCount(); }
    // Drops whatever was prepared, and what was written of it.
    void cancel();

    QVariant firstNewId() const { return m_firstId; }
    // The IDs of the records prepared, in the order they were prepared.
    QVector<int> newIds() const;
    const QVector<ImportNote> &notes() const { return m_notes; }
    // Messages about stored default values that could not be used.
    const QStringList &defaultValueMessages() const { return m_defaultMessages; }
    QString collectionName() const { return m_collection.name(); }
    QString linkName() const { return m_links.name(); }

private:
    void prepareRow(int resultRow);
    void beginWrite();
    struct Insert;

    std::unique_ptr<FbTransaction> m_transaction;
    std::unique_ptr<Insert> m_insertRow;
    std::unique_ptr<Insert> m_insertLink;
    int m_written = 0;     // collection rows, then links
    int m_linksWritten = 0;

    TDMKalvor &m_dm;
    const CachedDataSet &m_results;
    QVector<int> m_rows;
    ImportFieldFlags m_flags;
    DefaultValueNotices &m_notices;
    CachedDataSet m_collection;
    CachedDataSet m_links;
    QHash<QString, QVariant> m_keywords; // system keyword number -> ID
    int m_next = 0;
    QVariant m_firstId;
    QVector<ImportNote> m_notes;
    QStringList m_defaultMessages;
};
