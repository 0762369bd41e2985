#pragma once

#include "collection/CollectionFilter.h"
#include "platform/data/DataRows.h"
#include "platform/firebird/FbAttachment.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

class FbStatement;
class FbTransaction;

// Which records an output tool works on: those the Collection page shows
// (its filter), every record of the file, or the rows selected in the list.
enum class ExportRecords { MainForm = 1, All = 2, Selected = 3 };

// What a tool asks the record source for. The filter and order come from
// the page as SQL with bound values (see CollectionHandOver); a custom order
// is made with CustomOrderBy so only sortable column names reach SQL.
struct RecordSourceRequest
{
    ExportRecords records = ExportRecords::MainForm;
    SqlClause mainFilter;    // the page's WHERE, used for MainForm
    QVector<int> selectedIds; // used for Selected; none selects nothing
    SqlClause orderBy;       // " ORDER BY ..." or empty (the file's own order)
    int limit = -1;          // the first `limit` records only (a preview); -1 all

    bool keywords = false;   // each record's keyword names
    bool quantities = false; // child rows, read with each block
    bool purchases = false;
    bool sales = false;
};

// The ORDER BY of a custom sort list: entries are column names, each
// optionally followed by DESC. Names the list cannot sort on (pictures,
// KEYWORDS, unknown text) are left out, so nothing but known names reach SQL.
SqlClause CustomOrderBy(const QStringList &entries);

// The child rows of one kind for the records of a block, by record ID, in
// the order they were entered.
struct ChildRows
{
    QVector<DataField> fields;
    QHash<int, QVector<QVector<QVariant>>> byRecord;
    int fieldIndex(const QString &name) const;
};

// One block of records in export order: the list's columns (those of the
// Collection page, computed ones included), and what was asked for with them.
struct RecordBlock
{
    DataRows rows;
    QHash<int, QStringList> keywords; // trimmed names in name order; absent: none
    ChildRows quantities;
    ChildRows purchases; // PEO_NAME added (NULL when the row names no person)
    ChildRows sales;
    int fieldIndex(const QString &name) const;
    int idOf(int row) const;
};

enum class PictureSize { Small, Large };

struct RecordPictures
{
    std::optional<QByteArray> front; // nothing when the column is NULL
    std::optional<QByteArray> back;
};

// Reads the records of a request for an output tool, on an attachment of the
// caller's thread, in one read-only snapshot: the ordered IDs once (so no
// record is read twice or missed however the order ties), then the rows in
// blocks of IDs. Pictures are read one record at a time, only when asked.
// Throws FbError for what the engine refuses.
class RecordSource
{
public:
    static constexpr int BlockSize = 500;

    RecordSource(FbAttachment &attachment, const RecordSourceRequest &request);
    ~RecordSource();
    RecordSource(const RecordSource &) = delete;
    RecordSource &operator=(const RecordSource &) = delete;

    const QVector<int> &ids() const { return m_ids; }
    qsizetype count() const { return m_ids.size(); }
    // The next block, or false when every record was handed out.
    bool nextBlock(RecordBlock &block);
    // Starts again at the first record.
    void rewind() { m_next = 0; }
    RecordPictures pictures(int id, PictureSize size);

    // The statement that reads the ordered IDs (tests look at its text).
    static SqlClause IdsStatement(const RecordSourceRequest &request);

private:
    ChildRows readChildren(const QString &sql, const QVector<int> &ids);

    FbAttachment &m_attachment;
    RecordSourceRequest m_request;
    std::unique_ptr<FbTransaction> m_transaction;
    std::unique_ptr<FbStatement> m_pictureStatement;
    PictureSize m_pictureSize = PictureSize::Small;
    QVector<int> m_ids;
    qsizetype m_next = 0;
};

// The records' IDs as they name files: seven digits with leading zeros, and
// every digit of a longer ID.
QString ExportAutoIndex(qint64 id);
