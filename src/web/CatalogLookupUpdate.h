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
