#pragma once

#include "web/CatalogClient.h"

#include <QDate>
#include <QString>

class TDMKalvor;

// Whether the system countries and keywords are to be refreshed from the
// catalogue: always after the catalogue language changed (exact comparison),
// otherwise when the last refresh plus five days lies before today. A
// missing date counts as long ago; so a refresh of five days ago is not
// repeated and one of six days ago is.
bool IsLookupRefreshDue(const QString &storedLanguage, const QString &catalogueLanguage, const QDate &lastUpdate,
                        const QDate &today);

// What a lookup refresh did, so the caller knows which lists to reload.
struct LookupRefreshResult
{
    bool reachable = false;  // the service answered the connection check
    bool requested = false;  // the lookup lists were asked for
    bool malformed = false;  // the reply had no "|" and was not used
    int countriesInserted = 0;
    int keywordsInserted = 0;
};

// Keeps the system rows (SYS = 1) of BAN_COUNTRY and BAN_KEYWORDS of the
// open collection complete: asks the service for its lookup lists in the
// catalogue language of the settings (when due, or always when forcedUpdate)
// and inserts the catalogue numbers that are missing. Existing rows keep
// their names. Returns quietly when the service does not answer; a failing
// request or write throws (HttpError, KalvorError). The client given carries
// host and time-outs; by default the host of the settings, 5 s to connect and
// 20 s for the whole reply.
LookupRefreshResult QAPIUpdateLookupData(TDMKalvor &dm, bool forcedUpdate);
LookupRefreshResult QAPIUpdateLookupData(TDMKalvor &dm, bool forcedUpdate, CatalogClient &client);

// The three steps of a refresh, so that the network part can run on a worker
// while the collection file is only touched on the window's thread.
//
// True when the open collection is due for a refresh in the catalogue
// language of the settings (reads the file's info row only).
bool LookupRefreshDue(const TDMKalvor &dm);
// The network part: asks whether the service answers, then for its lookup
// lists. Touches no collection file; safe on any thread. A failing request
// throws (HttpError, CatalogReplyError).
struct LookupFetch
{
    LookupRefreshResult result;
    QString language;
    CatalogLookupLists lists;
};
LookupFetch FetchLookupData(CatalogClient &client, const QString &language);
// Writes what a fetch brought into the open collection: the missing system
// countries and keywords, the language and the date of the refresh. Fills in
// the counts of fetched.result and returns it.
LookupRefreshResult StoreLookupData(TDMKalvor &dm, const LookupFetch &fetched);
