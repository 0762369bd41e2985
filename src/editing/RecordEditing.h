#pragma once

#include "collection/CollectionSave.h"
#include "editing/PictureSet.h"
#include "platform/data/CachedDataSet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class FbAttachment;
class FbTransaction;

// What the record editor works on besides the record's own row: the detail
// sets of one record, each a cached dataset on the collection's connection.
// Nothing reaches the file before SaveRecord writes them all in one
// transaction.
class RecordDetailSets
{
public:
    explicit RecordDetailSets(FbAttachment &db);

    // Reads every set for the record (a record not yet written gets empty
    // sets with their fields).
    void load(int recordId);
    int recordId() const { return m_recordId; }

    // The sets in the order a save writes them, after the record itself.
    QList<CachedDataSet *> inSaveOrder();
    bool hasPendingChanges() const;
    // Drops every cached change of every set.
    void cancel();

    // Keyword links, by keyword ID (in list order).
    QList<int> keywordIds() const;
    // "Tag Keywords": the links become exactly the given keywords, each
    // (ID, name); links already there are kept as they are.
    void setKeywords(const QList<QPair<int, QString>> &keywords);
    void removeKeywordRow(int row);

    // Status links, by status ID.
    QSet<int> statusIds() const;
    void setStatusIds(const QSet<int> &ids);

    // A copy's keywords and pictures: new rows of the current record
    // carrying every column of the source's rows but their keys, and the
    // source's front and back pictures as pending changes.
    void copyKeywordsAndImagesFrom(int sourceId);

    CachedDataSet tabKeywordsAlready;
    CachedDataSet tabImages;
    CachedDataSet tabStatusLinks;
    CachedDataSet tabQuantites;
    CachedDataSet tabPurchases;
    CachedDataSet tabSales;
    // The front and back pictures with tabImages, the list of further ones.
    PictureSet pictures{tabImages};

private:
    FbAttachment &m_db;
    int m_recordId = -1;
};

// Which detail sets the user changed since the last save.
struct RecordChangeMarks
{
    bool images = false;
    bool keywords = false;
    bool status = false;
    bool quantities = false;
    bool purchases = false;
    bool sales = false;

    bool any() const { return images || keywords || status || quantities || purchases || sales; }
};

// What a save changed, for the lists and the grouping that show it.
struct RecordSaveChanges : EditedRowChanges
{
    RecordChangeMarks marks;      // the detail sets written
    QStringList quantityColumns;  // columns changed in any quantity row
};

// Whether a save touches the "View by" grouping with the given index (-1:
// none), so the page must read that list again.
bool GroupingTouched(int viewBy, const RecordSaveChanges &changes);

// The row becomes a copy of the source record: every column but the keys
// and Colnect's number; it keeps its own GUID and added date and carries no
// edit or submission dates (a copy is a new item for the catalogue). The
// pictures are copied when the row is saved (SaveRecord's pictureSourceId).
void CopyRecordInto(FbAttachment &db, int sourceId, CachedDataSet &list, int row);

struct RecordSaveInput
{
    RecordChangeMarks marks;
    RowPostRules rules;
    // STATUS_ID / STATUS_NAME of the ticked statuses: SYS_INDEX by status ID.
    QHash<int, int> sysIndexById;
    // A copy takes the four picture columns of this record (0: none).
    int pictureSourceId = 0;
};

struct RecordSaveResult
{
    bool ok = false;
    QString message; // the user's message on failure
    RecordSaveChanges changes;
};

// Writes the record row and every changed detail set in one transaction, in
// the order record, keyword links, pictures, purchases, sales, status links,
// quantities. On failure nothing is written and every edit stays in memory
// (the row and the sets keep their pending changes).
RecordSaveResult SaveRecord(CachedDataSet &list, int row, RecordDetailSets &details, const RecordSaveInput &input);

// Deletes the records of the list's rows with everything that belongs to
// them (pictures, keyword and status links, quantities, purchases, sales) in
// one transaction; rows not yet written are only dropped. Returns the number
// of records deleted from the file (a record already gone from it is not
// counted), or -1 on failure: then nothing was deleted, the rows are back in
// the list and `errors` says why.
int DeleteRecords(CachedDataSet &list, const QList<int> &rows, QStringList *errors);

// The statements of that delete, inside the caller's transaction: the child
// rows of these records, then the records, a few hundred IDs at a time.
// Returns the number of records the file held.
qint64 DeleteRecordRows(FbTransaction &transaction, QList<int> ids);
