#pragma once

// What the catalogue benchmarks share: the installation they ask as, and
// the search they measure on the stand-in service.

#include "web/CatalogClient.h"

inline CatalogInstallation benchInstallation()
{
    return {QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("3"), QStringLiteral("6.1.0x64"),
            QStringLiteral("2014 ver. 1.17"), QStringLiteral("en")};
}

// The country whose items come closest to 3000 without passing it.
inline CatalogCountryCount NearestCountryTo3000(CatalogClient &client)
{
    CatalogCountryCount chosen;
    for (const CatalogCountryCount &country : client.countryCounts())
        if (country.count <= 3000 && country.count > chosen.count)
            chosen = country;
    return chosen;
}
