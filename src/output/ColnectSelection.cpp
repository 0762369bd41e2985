/*
 * Builds the WHERE clause that picks the records for a Colnect submission, and runs the queries
 * that use it. ColnectSelection combines the page filter or the chosen IDs with the kind and the
 * sent conditions into one SqlClause of text and positional parameters. CountColnectRecords and
 * ReadColnectIds run that clause, and MarkColnectSent stamps the records afterwards.
 */
#include "output/ColnectSelection.h"

#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

namespace {

// The first part opens with " WHERE " and later ones with " AND ". Parameters are appended in the
// same order as their "?" marks.
void addPart(SqlClause &where, const QString &text, const QVariantList &params = {})
{
    where.text += where.text.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    where.text += QLatin1Char('(') + text + QLatin1Char(')');
    where.params += params;
}

// The engine takes at most 1500 members in one IN list.
constexpr int IdsPerList = 1000;

// 2500 IDs give three lists of 1000, 1000 and 500 joined by OR, with 2500 parameters in ID order.
// An empty vector gives empty text.
SqlClause idListCondition(const QVector<int> &ids)
{
    SqlClause out;
    for (int start = 0; start < ids.size(); start += IdsPerList) {
        const int count = int(qMin<qsizetype>(IdsPerList, ids.size() - start));
        if (!out.text.isEmpty())
            out.text += QStringLiteral(" OR ");
        QString marks;
        marks.reserve(count * 2);
        for (int i = 0; i < count; ++i) {
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            out.params.append(ids[start + i]);
        }
        out.text += QStringLiteral("COL.ID IN (") + marks + QLatin1Char(')');
    }
    return out;
}

// COALESCE puts a fixed early timestamp in place of NULL, so a record never edited or never sent
// still compares instead of yielding NULL.
const QString EditMark = QStringLiteral("COALESCE(COL.RECORD_LAST_COLNECT_DATA_EDIT, TIMESTAMP '2000-01-01')");
const QString SendMark = QStringLiteral("COALESCE(COL.RECORD_LAST_COLNECT_SEND, TIMESTAMP '2000-01-01')");

} // namespace

SqlClause ColnectSelection(const ColnectChoices &choices, const SqlClause &mainFilter, const QVector<int> &selectedIds)
{
    SqlClause where;
    switch (choices.records) {
    case ColnectRecords::MainForm: {
        // " WHERE a = 1" becomes "a = 1" before it is bracketed.
        QString text = mainFilter.text.trimmed();
        if (text.startsWith(QLatin1String("WHERE "), Qt::CaseInsensitive))
            text = text.mid(6).trimmed();
        if (!text.isEmpty())
            addPart(where, text, mainFilter.params);
        break;
    }
    case ColnectRecords::All:
        break;
    case ColnectRecords::Selected:
        // An empty selection adds no condition, so the other parts alone decide.
        if (!selectedIds.isEmpty()) {
            const SqlClause ids = idListCondition(selectedIds);
            addPart(where, ids.text, ids.params);
        }
        break;
    }
    // UNIQUE_NUMBER is a number: the catalogue's own records carry one.
    if (choices.kinds == ColnectKinds::NewOnly)
        addPart(where, QStringLiteral("COL.UNIQUE_NUMBER IS NULL"));
    else if (choices.kinds == ColnectKinds::ChangedOnly)
        addPart(where, QStringLiteral("COL.UNIQUE_NUMBER IS NOT NULL"));
    switch (choices.sent) {
    case ColnectSent::DontInclude:
        // A record with an edit but no send qualifies, because its NULL send stands for the early
        // timestamp. A record with neither does not, since equal times fail ">".
        addPart(where, EditMark + QStringLiteral(" > ") + SendMark);
        break;
    case ColnectSent::IncludeAll:
        addPart(where, QStringLiteral("COL.RECORD_LAST_COLNECT_DATA_EDIT IS NOT NULL"));
        break;
    case ColnectSent::SubmittedDaysAgo:
        // Also resends records whose edit falls within "days" before their last send. Sent on day
        // 100 and edited on day 95 with days 30 gives 95 > 70, so the record is included. Negative
        // days count as 0.
        addPart(where, QStringLiteral("COL.RECORD_LAST_COLNECT_DATA_EDIT IS NOT NULL AND ") + EditMark + QStringLiteral(" > ") +
                           SendMark + QStringLiteral(" - CAST(? AS INTEGER)"),
                {qMax(0, choices.days)});
        break;
    }
    addPart(where, QStringLiteral("COALESCE(COL.COU_NAME, '') <> ''"));
    return where;
}

QString ColnectCountStatement(const SqlClause &where)
{
    return QStringLiteral("SELECT COUNT(COL.ID) AS REC_COUNT FROM BAN_COLLECTION COL") + where.text;
}

qint64 CountColnectRecords(FbTransaction &transaction, const SqlClause &where)
{
    return transaction.scalar(ColnectCountStatement(where), where.params).toLongLong();
}

QVector<int> ReadColnectIds(FbTransaction &transaction, const SqlClause &where)
{
    FbStatement st(transaction, QStringLiteral("SELECT COL.ID FROM BAN_COLLECTION COL") + where.text +
                                    QLatin1String(ColnectOrderBy));
    st.bindAll(where.params);
    st.open();
    QVector<int> ids;
    while (st.fetch())
        ids.append(st.value(0).toInt());
    return ids;
}

void MarkColnectSent(FbTransaction &transaction, const QVector<int> &ids)
{
    // Each slice of at most 1000 IDs gets its own UPDATE, so every statement holds a single IN
    // list.
    for (int start = 0; start < ids.size(); start += IdsPerList) {
        const SqlClause list = idListCondition(ids.mid(start, IdsPerList));
        transaction.execute(QStringLiteral("UPDATE BAN_COLLECTION COL SET COL.RECORD_LAST_COLNECT_SEND = 'NOW' WHERE ") + list.text,
                            list.params);
    }
}
