/*
 * Reads the Home page's data from the open database inside a transaction the caller supplies, and
 * formats it as text. ReadLatestAdded turns each fetched row into a card whose caption is built by
 * NameYearText. ReadHomeFacts fills the counts and the backup day from two single-row queries, and
 * keeps the defaults when a row is missing. The two caption helpers only format values and do not
 * touch the database.
 */
#include "app/HomeData.h"

#include "collection/CollectionDetails.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QLocale>

namespace {

// A null year column becomes nullopt rather than 0, so NameYearText can tell a missing year from
// year zero.
std::optional<qint64> yearOf(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

} // namespace

QVector<LatestAddedCard> ReadLatestAdded(FbTransaction &transaction)
{
    // The limit is formatted into the SQL text with arg, and rows without a small front image are
    // left out.
    FbStatement st(transaction, QStringLiteral("SELECT FIRST %1 COL.ID, COL.NAME, COL.FIRST_ISSUED_YEAR, COL.LAST_ISSUED_YEAR "
                                               "FROM BAN_COLLECTION AS COL WHERE NOT(COL.IMAGE_FRONT_SMALL IS NULL) "
                                               "ORDER BY COL.ID DESC")
                                    .arg(LatestAddedLimit));
    st.open();
    QVector<LatestAddedCard> cards;
    while (st.fetch()) {
        cards.append({st.value(0).toLongLong(),
                      NameYearText(st.value(1).toString(), yearOf(st.value(2)), yearOf(st.value(3)))});
    }
    return cards;
}

HomeFacts ReadHomeFacts(FbTransaction &transaction)
{
    HomeFacts facts;
    {
        // The block ends the first statement's lifetime, so the name st can be reused for the
        // second query.
        FbStatement st(transaction, QStringLiteral("SELECT REC_COUNT, COUNTRY_COUNT FROM BAN_STATISTICS WHERE ID = 1"));
        st.open();
        if (st.fetch()) {
            facts.recCount = st.value(0).toLongLong();
            facts.countryCount = st.value(1).toLongLong();
        }
    }
    // With no COM_DATABASE row or a null column, lastBackup stays an invalid QDate, which
    // LastBackupText shows as Never.
    FbStatement st(transaction, QStringLiteral("SELECT FIRST 1 DATABASE_LAST_BACKUP FROM COM_DATABASE"));
    st.open();
    if (st.fetch())
        facts.lastBackup = st.value(0).toDate();
    return facts;
}

QString HomeCountsCaption(qint64 records, qint64 countries)
{
    return QString::number(records) + QLatin1Char(' ') + QStringLiteral("records") + QLatin1Char(' ') + QStringLiteral("from") +
           QLatin1Char(' ') + QString::number(countries) + QLatin1Char(' ') + QStringLiteral("Countries");
}

QString LastBackupText(const QDate &day)
{
    return day.isValid() ? QLocale().toString(day, QLocale::ShortFormat) : QStringLiteral("Never");
}
