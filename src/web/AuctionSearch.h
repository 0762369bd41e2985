#pragma once

#include <QString>
#include <QUrl>

// Looking a banknote up on outside auction sites: the search keyword built
// from the record, and the address of each site's search page for it.

struct AuctionKeywordParts
{
    QString country;
    QString year;
    QString worldPaperMoneyNumber;
    bool useCountry = true;
    bool useYear = true;
    bool useWorldPaperMoneyNumber = false;
};

// The ticked parts that are not blank, each trimmed, joined by one blank.
QString AuctionSearchKeyword(const AuctionKeywordParts &parts);

enum class AuctionSite { Ebay, BidStart, Delcampe };

// The site's search page for the keyword, or an empty URL for a blank one.
// The keyword's blanks become "+"; every other character that could end the
// value or start another parameter is percent-encoded, so a keyword never
// changes what is asked beyond the search text.
QUrl AuctionSearchUrl(AuctionSite site, const QString &keyword);
