#include "web/AuctionSearch.h"

#include <QStringList>

QString AuctionSearchKeyword(const AuctionKeywordParts &parts)
{
    QStringList words;
    const auto add = [&](bool use, const QString &text) {
        if (use && !text.trimmed().isEmpty())
            words.append(text.trimmed());
    };
    add(parts.useCountry, parts.country);
    add(parts.useYear, parts.year);
    add(parts.useWorldPaperMoneyNumber, parts.worldPaperMoneyNumber);
    return words.join(QLatin1Char(' ')).trimmed();
}

QUrl AuctionSearchUrl(AuctionSite site, const QString &keyword)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    // Each blank becomes "+" as the sites expect; the rest of the text is
    // encoded so that "&", "#" or "=" in it stay part of the search.
    QStringList pieces;
    for (const QString &piece : trimmed.split(QLatin1Char(' ')))
        pieces.append(QString::fromLatin1(QUrl::toPercentEncoding(piece)));
    const QString k = pieces.join(QLatin1Char('+'));
    // Each site's search page: the address up to the keyword, and what follows it.
    struct SitePage
    {
        AuctionSite site;
        const char *before;
        const char *after;
    };
    static const SitePage pages[] = {
        {AuctionSite::Ebay, "https://www.ebay.com/sch/Coins-Paper-Money-/11116/i.html?_nkw=", ""},
        {AuctionSite::BidStart, "https://www.bidstart.com/search_results.php?keywords=", "&category=2"},
        {AuctionSite::Delcampe, "https://www.delcampe.net/items?language=E&searchString=", "&catLists%5B%5D=-3"},
    };
    for (const SitePage &page : pages) {
        if (page.site == site)
            return QUrl(QLatin1String(page.before) + k + QLatin1String(page.after), QUrl::StrictMode);
    }
    return QUrl();
}
