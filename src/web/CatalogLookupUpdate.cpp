#include "web/CatalogLookupUpdate.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/net/HttpClient.h"

#include <QSet>

#include <algorithm>

using namespace std::chrono_literals;

bool IsLookupRefreshDue(const QString &storedLanguage, const QString &catalogueLanguage, const QDate &lastUpdate,
                        const QDate &today)
{
    if (storedLanguage != catalogueLanguage)
        return true;
    if (!lastUpdate.isValid())
        return true;
    return lastUpdate.addDays(5) < today;
}

namespace {

// The tables this refresh writes; names come from here only.
struct LookupTable
{
    const char *table;
    const char *generator;
};
constexpr LookupTable CountryTable{"BAN_COUNTRY", "BAN_COUNTRY_ID_GEN"};
constexpr LookupTable KeywordTable{"BAN_KEYWORDS", "BAN_KEYWORDS_ID_GEN"};

// The column is INTEGER; anything but a plain number of up to nine digits
// could not be stored and is left out instead of failing the whole list.
bool isStorableNumber(const QString &number)
{
    if (number.isEmpty() || number.size() > 9)
        return false;
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Inserts the entries whose catalogue number has no system row yet, in one
// transaction. Existing rows are not touched, whatever name they carry.
int insertMissing(FbAttachment &db, const LookupTable &target, const QVector<CatalogLookupEntry> &entries)
{
    FbTransaction tr(db);
    QSet<qint64> present;
    {
        FbStatement existing(tr, QStringLiteral("SELECT UNIQUE_NUMBER FROM %1 WHERE SYS = 1 AND UNIQUE_NUMBER IS NOT NULL")
                                     .arg(QLatin1String(target.table)));
        existing.open();
        while (existing.fetch())
            present.insert(existing.value(0).toLongLong());
    }

    FbStatement insert(tr, QStringLiteral("INSERT INTO %1 (ID, SYS, UNIQUE_NUMBER, \"NAME\", NAME_EN) "
                                          "VALUES (NEXT VALUE FOR %2, 1, ?, ?, ?)")
                               .arg(QLatin1String(target.table), QLatin1String(target.generator)));
    int inserted = 0;
    for (const CatalogLookupEntry &entry : entries) {
        if (!isStorableNumber(entry.number))
            continue;
        const qint64 number = entry.number.toLongLong();
        if (present.contains(number))
            continue;
        // NAME holds at most 150 characters; a longer name is cut rather
        // than losing the entry.
        const QString name = entry.name.left(150);
        insert.bindAll({number, name, name});
        insert.execute();
        present.insert(number);
        ++inserted;
    }
    if (inserted > 0)
        tr.commit();
    return inserted;
}

bool serviceAnswers(const CatalogClient &client)
{
    // Only whether the service answers matters; a short wait keeps the
    // question cheap when it is away.
    HttpClient http;
    http.setConnectTimeout(5s);
    http.setTotalTimeout(10s);
    http.setMaxReplySize(64 * 1024);
    try {
        http.get(client.url("/Common/IsInternetConnection.php", QString()));
        return true;
    } catch (const KalvorError &) {
        return false;
    }
}

} // namespace

LookupRefreshResult QAPIUpdateLookupData(TDMKalvor &dm, bool forcedUpdate)
{
    // It runs right after a file was opened, on the window's thread: a
    // service that hangs must not hold the window long.
    CatalogClient client;
    client.setConnectTimeout(5s);
    client.setTotalTimeout(20s);
    return QAPIUpdateLookupData(dm, forcedUpdate, client);
}

bool LookupRefreshDue(const TDMKalvor &dm)
{
    const CachedDataSet &info = dm.tabDatabaseInfo;
    const bool hasRow = info.isOpen() && info.rowCount() > 0;
    const QString stored = hasRow ? info.value(0, QStringLiteral("COUNTRY_LANGUAGE")).toString() : QString();
    const QDate last = hasRow ? info.value(0, QStringLiteral("LOOKUP_LAST_UPDATE")).toDate() : QDate();
    return IsLookupRefreshDue(stored, Settings().FColnectLanguage, last, QDate::currentDate());
}

LookupFetch FetchLookupData(CatalogClient &client, const QString &language)
{
    LookupFetch fetched;
    fetched.language = language;
    fetched.result.reachable = serviceAnswers(client);
    if (!fetched.result.reachable)
        return fetched;
    fetched.result.requested = true;
    fetched.lists = client.lookupLists(language);
    // Without the "|" the reply would be read as one long keyword list made
    // of countries; nothing of it is trusted, and the next open tries again.
    fetched.result.malformed = !fetched.lists.hasSeparator;
    return fetched;
}

LookupRefreshResult StoreLookupData(TDMKalvor &dm, const LookupFetch &fetched)
{
    LookupRefreshResult result = fetched.result;
    if (!dm.isConnected() || !result.requested || result.malformed)
        return result;
    result.countriesInserted = insertMissing(dm.ADConnection1, CountryTable, fetched.lists.countries);
    dm.InsertCountryLanguage(fetched.language);
    result.keywordsInserted = insertMissing(dm.ADConnection1, KeywordTable, fetched.lists.keywords);
    dm.InsertKeywordsLanguage(fetched.language);
    dm.InsertLookupLastUpdate();
    return result;
}

LookupRefreshResult QAPIUpdateLookupData(TDMKalvor &dm, bool forcedUpdate, CatalogClient &client)
{
    if (!dm.isConnected())
        return {};
    if (!forcedUpdate && !LookupRefreshDue(dm)) {
        LookupRefreshResult result;
        result.reachable = serviceAnswers(client);
        return result;
    }
    return StoreLookupData(dm, FetchLookupData(client, Settings().FColnectLanguage));
}
