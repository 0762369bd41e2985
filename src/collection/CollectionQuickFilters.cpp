#include "collection/CollectionQuickFilters.h"

#include "collection/CollectionQuery.h"
#include "platform/data/DataSetSort.h"

#include <QHash>

#include <algorithm>
#include <functional>

#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

namespace {

struct ViewParts
{
    QString id;
    QString count;
    QString name;
    QString joins;
    QString groupBy;
    QString orderBy;
};

// A text column: empty texts are counted as no value.
ViewParts textView(const QString &column)
{
    return {column, QStringLiteral("COUNT(NULLIF(") + column + QStringLiteral(", ''))"), column, QString(), column, QStringLiteral("3")};
}

// Years are listed as text (the key the WHERE builder compares) but in the
// order of the numbers, so 1995 comes before 12345. Grouped by "+ 0": the
// engine then sorts the years it reads instead of walking the year's index
// record by record, which takes twice as long on a large file.
ViewParts yearView(const QString &column)
{
    const QString year = column + QStringLiteral(" + 0");
    const QString text = QStringLiteral("CAST(") + year + QStringLiteral(" AS VARCHAR(50))");
    return {text, QStringLiteral("COUNT(") + column + QLatin1Char(')'), text, QString(), year, year};
}

// Quantity rows: a record with two rows of one value counts once.
ViewParts quantityView(const QString &column)
{
    ViewParts p = textView(QStringLiteral("QUA.") + column);
    p.joins = QStringLiteral(" INNER JOIN (SELECT COL_ID, ") + column + QStringLiteral(" FROM BAN_COLLECTION_QUANTITES GROUP BY COL_ID, ") +
              column + QStringLiteral(") QUA ON (COL.ID = QUA.COL_ID)");
    return p;
}

ViewParts peopleView(const QString &source)
{
    return {QStringLiteral("CAST(PEO.ID AS VARCHAR(10))"), QStringLiteral("COUNT(*)"), QStringLiteral("PEO.\"NAME\""),
            QStringLiteral(" INNER JOIN (SELECT COL_ID, PEO_ID FROM ") + source +
                QStringLiteral(" GROUP BY COL_ID, PEO_ID) PSN ON (COL.ID = PSN.COL_ID) INNER JOIN BAN_PEOPLE PEO ON (PSN.PEO_ID = PEO.ID)"),
            QStringLiteral("PEO.ID, PEO.\"NAME\""), QStringLiteral("3")};
}

ViewParts viewParts(ViewBy viewBy)
{
    switch (viewBy) {
    case ViewBy::Country:
        return {QStringLiteral("CAST(COL.COU_ID AS VARCHAR(10))"), QStringLiteral("COUNT(COL.COU_ID)"), QStringLiteral("COL.COU_NAME"),
                QString(), QStringLiteral("COL.COU_ID, COL.COU_NAME"), QStringLiteral("3")};
    case ViewBy::Series: return textView(QStringLiteral("COL.SERIES"));
    case ViewBy::IssuedYear: return yearView(QStringLiteral("COL.ISSUED_YEAR"));
    case ViewBy::FirstIssuedYear: return yearView(QStringLiteral("COL.FIRST_ISSUED_YEAR"));
    case ViewBy::LastIssuedYear: return yearView(QStringLiteral("COL.LAST_ISSUED_YEAR"));
    case ViewBy::Keywords:
        // Counted by record, so a keyword linked twice to one record counts once.
        return {QStringLiteral("CAST(KEW.ID AS VARCHAR(10))"), QStringLiteral("COUNT(DISTINCT COL.ID)"), QStringLiteral("KEW.\"NAME\""),
                QStringLiteral(" INNER JOIN BAN_COL_KEY_LINK LIN ON (COL.ID = LIN.COL_ID) INNER JOIN BAN_KEYWORDS KEW ON (LIN.KEY_ID = KEW.ID)"),
                QStringLiteral("KEW.ID, KEW.\"NAME\""), QStringLiteral("3")};
    case ViewBy::Denomination: {
        // "1/2" before "5" before "10": in the order of the numeric value.
        ViewParts p = textView(QStringLiteral("COL.DENOMINATION"));
        p.orderBy = QStringLiteral("MIN(COL.DENOMINATION_SORT), 3");
        return p;
    }
    case ViewBy::Currency: return textView(QStringLiteral("COL.CURRENCY"));
    case ViewBy::Size: return textView(QStringLiteral("COL.\"SIZE\""));
    case ViewBy::Shape: return textView(QStringLiteral("COL.SHAPE"));
    case ViewBy::Group: return textView(QStringLiteral("COL.GROUP_NAME"));
    case ViewBy::Custom3: return textView(QStringLiteral("COL.CUSTOM3"));
    case ViewBy::Condition: return quantityView(QStringLiteral("CONDITION"));
    case ViewBy::CertifiedBy: return quantityView(QStringLiteral("CERTIFIED_BY"));
    case ViewBy::Album: return quantityView(QStringLiteral("LOCATION_ALBUM"));
    case ViewBy::Location: return quantityView(QStringLiteral("LOCATION1"));
    case ViewBy::PurchasedFrom: return peopleView(QStringLiteral("BAN_COLLECTION_PURCHASES"));
    case ViewBy::SoldTo: return peopleView(QStringLiteral("BAN_COLLECTION_SALES"));
    case ViewBy::People:
        return peopleView(QStringLiteral("(SELECT COL_ID, PEO_ID FROM BAN_COLLECTION_PURCHASES UNION "
                                         "SELECT COL_ID, PEO_ID FROM BAN_COLLECTION_SALES) BOTH_SIDES"));
    }
    return textView(QStringLiteral("COL.SERIES"));
}

} // namespace

namespace {

// The view's statement; `part`, when given, is one more condition (a half
// of the records) with its own parameter after the others.
SqlClause viewByStatement(ViewBy viewBy, const QList<QuickFilterTick> &statusTicks, const QString &part = QString())
{
    const ViewParts p = viewParts(viewBy);
    const SqlClause status = StatusTreeCondition(statusTicks);
    QString text = QStringLiteral("SELECT ") + p.id + QStringLiteral(" AS ID, ") + p.count + QStringLiteral(" AS REC_COUNT, ") + p.name +
                   QStringLiteral(" AS NAME FROM BAN_COLLECTION COL") + p.joins;
    QStringList conditions;
    if (!status.isEmpty())
        conditions.append(status.text);
    if (!part.isEmpty())
        conditions.append(part);
    if (!conditions.isEmpty())
        text += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    text += QStringLiteral(" GROUP BY ") + p.groupBy + QStringLiteral(" HAVING ") + p.count + QStringLiteral(" > 0 ORDER BY ") + p.orderBy;
    return {text, status.params};
}

QVector<ViewByRow> readRows(FbStatement &st)
{
    QVector<ViewByRow> rows;
    while (st.fetch())
        rows.append({st.value(0).toString(), st.value(2).toString(), st.value(1).toLongLong()});
    return rows;
}

// Views whose rows are keyed by a number (a lookup row's ID or a year), so
// the counts of two halves add up by key exactly, and each record falls in
// one half only.
bool keyedByNumber(ViewBy viewBy)
{
    switch (viewBy) {
    case ViewBy::IssuedYear:
    case ViewBy::FirstIssuedYear:
    case ViewBy::LastIssuedYear:
    case ViewBy::Keywords:
    case ViewBy::PurchasedFrom:
    case ViewBy::SoldTo:
    case ViewBy::People:
        return true;
    default:
        return false;
    }
}

bool isYearView(ViewBy viewBy)
{
    return viewBy == ViewBy::IssuedYear || viewBy == ViewBy::FirstIssuedYear || viewBy == ViewBy::LastIssuedYear;
}

// Rows in the order the list shows them: years by number, the rest by name
// as the file's collation orders text, equal names by key.
void sortRows(QVector<ViewByRow> &rows, bool byNumber)
{
    std::sort(rows.begin(), rows.end(), [byNumber](const ViewByRow &a, const ViewByRow &b) {
        if (byNumber)
            return a.id.toLongLong() < b.id.toLongLong();
        const int byName = CompareFieldValues(a.name.isNull() ? QVariant() : QVariant(a.name), b.name.isNull() ? QVariant() : QVariant(b.name));
        return byName != 0 ? byName < 0 : a.id.toLongLong() < b.id.toLongLong();
    });
}

} // namespace

SqlClause ViewByListStatement(ViewBy viewBy, const QList<QuickFilterTick> &statusTicks)
{
    return viewByStatement(viewBy, statusTicks);
}

QVector<ViewByRow> ReadViewByRows(FbTransaction &transaction, ViewBy viewBy, const QList<QuickFilterTick> &statusTicks)
{
    const SqlClause statement = ViewByListStatement(viewBy, statusTicks);
    FbStatement st(transaction, statement.text);
    st.bindAll(statement.params);
    st.open();
    return readRows(st);
}

namespace {

// Each half of the records read by its own statement (`statementFor` gets
// the half's condition, whose parameter follows the others), on two
// attachments at once; rows of both halves with the same key add up.
QVector<ViewByRow> rowsInHalvesByKey(FbTransaction &transaction, const AttachmentFactory &second,
                                     const std::function<SqlClause(const QString &half)> &statementFor)
{
    const qint64 split = HalvesSplitId(transaction);
    QVector<ViewByRow> halves[2];
    RunInHalves(transaction, second, [&](FbTransaction &tr, bool upper) {
        const SqlClause statement = statementFor(upper ? QStringLiteral("COL.ID > ?") : QStringLiteral("COL.ID <= ?"));
        FbStatement st(tr, statement.text);
        st.bindAll(statement.params + QVariantList{split});
        st.open();
        halves[upper] = readRows(st);
    });
    QVector<ViewByRow> rows = halves[0];
    QHash<QString, int> position;
    for (int i = 0; i < rows.size(); ++i)
        position.insert(rows[i].id, i);
    for (const ViewByRow &r : halves[1]) {
        const auto it = position.constFind(r.id);
        if (it == position.constEnd())
            rows.append(r);
        else
            rows[it.value()].recCount += r.recCount;
    }
    return rows;
}

} // namespace

QVector<ViewByRow> ReadViewByRows(FbTransaction &transaction, ViewBy viewBy, const QList<QuickFilterTick> &statusTicks,
                                  const AttachmentFactory &second)
{
    if (!second || (viewBy != ViewBy::Country && !keyedByNumber(viewBy)))
        return ReadViewByRows(transaction, viewBy, statusTicks);
    if (viewBy != ViewBy::Country) {
        QVector<ViewByRow> rows = rowsInHalvesByKey(transaction, second, [&](const QString &half) {
            return viewByStatement(viewBy, statusTicks, half);
        });
        sortRows(rows, isYearView(viewBy));
        return rows;
    }

    // Countries are counted by key alone ("+ 0": the engine sorts the half
    // it reads rather than walking the key's index record by record); their
    // names are looked up afterwards, one record each.
    const SqlClause status = StatusTreeCondition(statusTicks);
    QVector<ViewByRow> rows = rowsInHalvesByKey(transaction, second, [&status](const QString &half) {
        QString text = QStringLiteral("SELECT COL.COU_ID + 0, COUNT(*), CAST(NULL AS VARCHAR(1)) FROM BAN_COLLECTION COL "
                                      "WHERE COL.COU_ID IS NOT NULL");
        if (!status.isEmpty())
            text += QStringLiteral(" AND ") + status.text;
        return SqlClause{text + QStringLiteral(" AND ") + half + QStringLiteral(" GROUP BY 1"), status.params};
    });
    FbStatement name(transaction, QStringLiteral("SELECT FIRST 1 COL.COU_NAME FROM BAN_COLLECTION COL WHERE COL.COU_ID = ?"));
    for (ViewByRow &row : rows) {
        name.bindAll({row.id.toLongLong()});
        name.open();
        row.name = name.fetch() ? name.value(0).toString() : QString();
        name.close();
    }
    sortRows(rows, false);
    return rows;
}

StatusTreeRows ReadStatusTreeRows(FbTransaction &transaction)
{
    StatusTreeRows result;
    {
        FbStatement st(transaction, QLatin1String(StatusTreeGroupsStatement));
        st.open();
        while (st.fetch())
            result.groups.append({st.value(0).toInt(), st.value(1).toString()});
    }
    FbStatement st(transaction, QLatin1String(StatusTreeStatusesStatement));
    st.open();
    while (st.fetch())
        result.statuses.append({st.value(0).toInt(), st.value(2).toInt(), st.value(1).toString(), st.value(3).toLongLong()});
    return result;
}

QStringList ViewByCaptions(const QString &custom3Caption)
{
    QStringList captions{QStringLiteral("Country"),        QStringLiteral("Series"),       QStringLiteral("Year of Issue"),
                         QStringLiteral("First Year of Issue"), QStringLiteral("Last Year of Issue"), QStringLiteral("Keywords"),
                         QStringLiteral("Denomination"),   QStringLiteral("Currency"),     QStringLiteral("Size"),
                         QStringLiteral("Shape"),          QStringLiteral("Group"),        QStringLiteral("Custom 3"),
                         QStringLiteral("Condition"),      QStringLiteral("Certified By"), QStringLiteral("Album"),
                         QStringLiteral("Location"),       QStringLiteral("Purchased From"), QStringLiteral("Sold To"),
                         QStringLiteral("People")};
    if (!custom3Caption.trimmed().isEmpty())
        captions[int(ViewBy::Custom3)] = custom3Caption.trimmed();
    return captions;
}

QString QuickFilterRowText(const QString &name, qint64 recCount)
{
    return recCount > 0 ? name + QStringLiteral("  (") + QString::number(recCount) + QLatin1Char(')') : name;
}
