/*
 * Reads the records an output tool asks for, inside one snapshot transaction that the constructor
 * opens and keeps until the source is destroyed. The constructor runs IdsStatement once to fix the
 * ordered ID list. When more than SelectedInStatement IDs were selected, it filters that list
 * itself. nextBlock then walks the list in BlockSize slices, reading each slice's list rows and,
 * on request, keywords and child rows through IN lists built by placeholders and idParams.
 * pictures reads one record's picture pair with a statement it reuses until the size changes.
 */
#include "output/RecordSource.h"

#include "collection/CollectionQuery.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QSet>

#include <climits>

namespace {

// Up to this many selected records are named in the statement itself; more
// are picked out of the ordered IDs of every record, which keeps the
// statement within the engine's limits on list members.
constexpr int SelectedInStatement = 1000;

// Gives at least one marker even for n == 0, so a statement never holds an empty "IN ()"; n = 3
// gives "?,?,?".
QString placeholders(int n)
{
    return QStringList(qMax(1, n), QStringLiteral("?")).join(QLatin1Char(','));
}

QVariantList idParams(const QVector<int> &ids)
{
    QVariantList params;
    params.reserve(ids.size());
    for (int id : ids)
        params.append(id);
    return params;
}

// Keeps the first occurrence of each ID in input order, so [5, 3, 5] gives [5, 3]; the marker
// count and the bound values both come from this result and stay equal.
QVector<int> distinctIds(const QVector<int> &ids)
{
    QVector<int> out;
    QSet<int> seen;
    for (int id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

// Returns the first field whose name matches ignoring letter case, or -1.
int indexOf(const QVector<DataField> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

SqlClause CustomOrderBy(const QStringList &entries)
{
    QStringList fields;
    QStringList descending;
    for (const QString &entry : entries) {
        // "price  desc" becomes the words PRICE and DESC, so letter case and extra spaces do not
        // matter.
        QStringList words = entry.simplified().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        // Only a last word of DESC makes the column descending; words in between are ignored, and
        // a single word is always ascending.
        const bool desc = words.size() > 1 && words.last() == QLatin1String("DESC");
        const QString name = words.first();
        // A repeated column keeps the direction of its first entry.
        if (!IsSortableColumn(name) || fields.contains(name))
            continue;
        fields.append(name);
        if (desc)
            descending.append(name);
    }
    return BuildMainOrderBy(fields, descending);
}

int ChildRows::fieldIndex(const QString &name) const
{
    return indexOf(fields, name);
}

int RecordBlock::fieldIndex(const QString &name) const
{
    return indexOf(rows.fields, name);
}

int RecordBlock::idOf(int row) const
{
    return rows.rows[row][0].toInt(); // the list's rows start with ID
}

SqlClause RecordSource::IdsStatement(const RecordSourceRequest &request)
{
    SqlClause where;
    // For All the WHERE stays empty; for a selection too large for one list it also stays empty,
    // and the constructor filters the ordered IDs afterwards.
    if (request.records == ExportRecords::MainForm) {
        where = request.mainFilter;
    } else if (request.records == ExportRecords::Selected && !request.selectedIds.isEmpty()
               && request.selectedIds.size() <= SelectedInStatement) {
        const QVector<int> ids = distinctIds(request.selectedIds);
        where.text = QStringLiteral(" WHERE (COL.ID IN (") + placeholders(int(ids.size())) + QStringLiteral("))");
        where.params = idParams(ids);
    }
    // The page's own statement for the IDs of a window, over every record:
    // the same order, computed sort columns included.
    PageWindow all{0, INT_MAX};
    // A limit cuts the window only when the statement already picks the right records. With more
    // than SelectedInStatement selected, the first limit rows of the whole file need not be
    // selected ones, so the cut is made after filtering.
    if (request.limit >= 0 && !(request.records == ExportRecords::Selected && request.selectedIds.size() > SelectedInStatement))
        all.to = request.limit;
    return MainIdWindowStatement(where, request.orderBy, all);
}

RecordSource::RecordSource(FbAttachment &attachment, const RecordSourceRequest &request)
    : m_attachment(attachment)
    , m_request(request)
    , m_transaction(std::make_unique<FbTransaction>(attachment, FbTransaction::Mode::Snapshot))
{
    // m_ids stays empty, so count() is 0 and the first nextBlock returns false.
    if (request.records == ExportRecords::Selected && request.selectedIds.isEmpty())
        return; // nothing selected: nothing to export
    const SqlClause statement = IdsStatement(request);
    FbStatement st(*m_transaction, statement.text);
    st.bindAll(statement.params);
    st.open();
    while (st.fetch())
        m_ids.append(st.value(0).toInt());
    st.close();
    // Here the ordered list holds every record; keeping those in the chosen set preserves the
    // page's order, and each ID appears once however often it was selected. With 1500 selected and
    // limit 10, the first 10 selected IDs in page order remain.
    if (request.records == ExportRecords::Selected && request.selectedIds.size() > SelectedInStatement) {
        const QSet<int> chosen(request.selectedIds.cbegin(), request.selectedIds.cend());
        QVector<int> kept;
        for (int id : std::as_const(m_ids)) {
            if (chosen.contains(id))
                kept.append(id);
        }
        m_ids = std::move(kept);
        if (request.limit >= 0 && m_ids.size() > request.limit)
            m_ids.resize(request.limit);
    }
}

RecordSource::~RecordSource() = default;

ChildRows RecordSource::readChildren(const QString &sql, const QVector<int> &ids)
{
    ChildRows out;
    // The markers fill %1 in sql; each child row is filed under its COL_ID, in the statement's
    // order.
    FbStatement st(*m_transaction, sql.arg(placeholders(int(ids.size()))));
    st.bindAll(idParams(ids));
    st.open();
    out.fields = FieldsOf(st);
    const int colId = out.fieldIndex(QStringLiteral("COL_ID"));
    while (st.fetch())
        out.byRecord[st.value(colId).toInt()].append(st.rowValues());
    return out;
}

bool RecordSource::nextBlock(RecordBlock &block)
{
    // Cleared first, so a false return leaves an empty block.
    block = RecordBlock();
    if (m_next >= m_ids.size())
        return false;
    // With 1200 IDs, successive calls hand out 500, 500 and 200 records, then return false until
    // rewind.
    const QVector<int> ids = m_ids.mid(m_next, BlockSize);
    m_next += ids.size();
    block.rows = ReadRowsForIds(*m_transaction, ids);
    // Records with no keyword get no entry in block.keywords.
    if (m_request.keywords) {
        FbStatement st(*m_transaction, QStringLiteral("SELECT LNK.COL_ID, KEYW.NAME FROM BAN_COL_KEY_LINK LNK "
                                                      "INNER JOIN BAN_KEYWORDS KEYW ON (KEYW.ID = LNK.KEY_ID) "
                                                      "WHERE LNK.COL_ID IN (%1) ORDER BY LNK.COL_ID, KEYW.NAME")
                                           .arg(placeholders(int(ids.size()))));
        st.bindAll(idParams(ids));
        st.open();
        while (st.fetch())
            block.keywords[st.value(0).toInt()].append(st.value(1).toString().trimmed());
    }
    if (m_request.quantities)
        block.quantities =
            readChildren(QStringLiteral("SELECT * FROM BAN_COLLECTION_QUANTITES WHERE COL_ID IN (%1) ORDER BY COL_ID, ID"), ids);
    // Rows without a person are kept: the join only adds the name.
    if (m_request.purchases)
        block.purchases = readChildren(QStringLiteral("SELECT PUR.*, PEO.NAME AS PEO_NAME FROM BAN_COLLECTION_PURCHASES PUR "
                                                      "LEFT JOIN BAN_PEOPLE PEO ON (PUR.PEO_ID = PEO.ID) "
                                                      "WHERE PUR.COL_ID IN (%1) ORDER BY PUR.COL_ID, PUR.ID"),
                                       ids);
    if (m_request.sales)
        block.sales = readChildren(QStringLiteral("SELECT SAL.*, PEO.NAME AS PEO_NAME FROM BAN_COLLECTION_SALES SAL "
                                                  "LEFT JOIN BAN_PEOPLE PEO ON (SAL.PEO_ID = PEO.ID) "
                                                  "WHERE SAL.COL_ID IN (%1) ORDER BY SAL.COL_ID, SAL.ID"),
                                   ids);
    return true;
}

RecordPictures RecordSource::pictures(int id, PictureSize size)
{
    // The prepared statement is kept between calls and rebuilt only when the other size is asked
    // for; the old one is released before the new one is made.
    if (!m_pictureStatement || m_pictureSize != size) {
        m_pictureStatement.reset();
        m_pictureSize = size;
        m_pictureStatement = std::make_unique<FbStatement>(
            *m_transaction, size == PictureSize::Small
                                ? QStringLiteral("SELECT IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL FROM BAN_COLLECTION WHERE ID = ?")
                                : QStringLiteral("SELECT IMAGE_FRONT_LARGE, IMAGE_BACK_LARGE FROM BAN_COLLECTION WHERE ID = ?"));
    }
    RecordPictures out;
    FbStatement &st = *m_pictureStatement;
    st.bind(0, id);
    st.open();
    // A missing record or a NULL column leaves that optional empty, which is distinct from an
    // empty picture.
    if (st.fetch()) {
        const QVariant front = st.value(0);
        const QVariant back = st.value(1);
        if (!front.isNull())
            out.front = front.toByteArray();
        if (!back.isNull())
            out.back = back.toByteArray();
    }
    st.close();
    return out;
}

QString ExportAutoIndex(qint64 id)
{
    // 42 gives "0000042"; rightJustified pads but does not cut.
    return QString::number(id).rightJustified(7, QLatin1Char('0'));
}
