/*
 * Builds a banknote catalogue in memory from two lookup files and a seed. The constructor reads
 * the country and keyword lists, indexes the countries by number and calls generate(), which draws
 * every item from the local Rng, so equal files, seed and item count give equal items. Items live
 * in one vector. m_itemIndex and m_countryIndex map catalogue numbers to positions in it, and
 * m_byCountry keeps each country's item positions in catalogue order. After construction the query
 * methods only read these containers.
 */
#include "ServiceCatalogue.h"

#include <QFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {

// Our own generator (splitmix64): the standard distributions differ between
// libraries, and the catalogue must be the same everywhere for a seed.
class Rng
{
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // The state moves on by a fixed step on every call and the result is a scrambled copy of
        // it, so the sequence depends only on the seed and on how many numbers were drawn before.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces modulo bound to 0..bound-1. A bound of zero or less returns 0 without calling
    // next(), so the sequence does not move on.
    int below(int bound) { return bound <= 0 ? 0 : int(next() % quint64(bound)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    // Keeps the top 53 bits of a draw and divides by 2^53, giving a double in [0, 1) that is never
    // exactly 1.
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    bool chance(double p) { return unit() < p; }
    template<typename T>
    const T &pick(const QVector<T> &list) { return list[below(int(list.size()))]; }

private:
    quint64 m_state;
};

// Reads UTF-8 lines of the form "number|english|german". Lines that are blank, start with '#',
// lack a second field or do not begin with an integer are skipped. A missing or empty German name
// falls back to the English one, so "12|Peru" yields {12, Peru, Peru}. Throws std::runtime_error
// when the file cannot be opened or yields no entries.
QVector<ServiceLookupName> readLookupSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString());
    QVector<ServiceLookupName> entries;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        bool ok = false;
        const int number = fields.value(0).trimmed().toInt(&ok);
        if (!ok || fields.size() < 2)
            continue;
        const QString english = fields[1].trimmed();
        const QString german = fields.value(2).trimmed();
        entries.append({number, english, german.isEmpty() ? english : german});
    }
    if (entries.isEmpty())
        throw std::runtime_error("no entries in " + path.toStdString());
    return entries;
}

const QVector<QString> kCurrencies = {
    QStringLiteral("Dollars"),  QStringLiteral("Francs"),    QStringLiteral("Pesos"),  QStringLiteral("Rupees"),
    QStringLiteral("Shillings"), QStringLiteral("Dinars"),   QStringLiteral("Kronor"), QStringLiteral("Lei"),
    QStringLiteral("Złotych"),  QStringLiteral("Córdobas"),  QStringLiteral("Dirhams"), QStringLiteral("Rials"),
    QStringLiteral("Pounds"),   QStringLiteral("Marks"),     QStringLiteral("Escudos"), QStringLiteral("Kwacha"),
    QStringLiteral("Leones"),   QStringLiteral("Forint"),    QStringLiteral("Lire"),   QStringLiteral("Kroner"),
    QStringLiteral("Colones"),  QStringLiteral("Guaraníes"), QStringLiteral("Rand"),   QStringLiteral("Đồng"),
};

const QVector<QString> kDenominations = {
    QStringLiteral("1"),    QStringLiteral("2"),      QStringLiteral("5"),       QStringLiteral("10"),
    QStringLiteral("20"),   QStringLiteral("25"),     QStringLiteral("50"),      QStringLiteral("100"),
    QStringLiteral("200"),  QStringLiteral("500"),    QStringLiteral("1000"),    QStringLiteral("5000"),
    QStringLiteral("10,000"), QStringLiteral("100,000"), QStringLiteral("½"),    QStringLiteral("0.5"),
    QStringLiteral("1,000,000"),
};

const QVector<QString> kLandmarks = {
    QStringLiteral("Château d'If"),      QStringLiteral("Palacio de Cortés"), QStringLiteral("Øresund Bridge"),
    QStringLiteral("Łańcut Castle"),     QStringLiteral("São Paulo Cathedral"), QStringLiteral("Île de Gorée"),
    QStringLiteral("Großglockner"),      QStringLiteral("Kraków Cloth Hall"), QStringLiteral("Plaza de España"),
    QStringLiteral("Banque d'État"),     QStringLiteral("Žilina Town Hall"),  QStringLiteral("Mount Kilimanjaro"),
};

const QVector<QString> kNicknames = {
    QStringLiteral("Queen's Portrait"), QStringLiteral("Lion's Gate"), QStringLiteral("Farmer's Harvest"),
    QStringLiteral("Sailor's Return"),
};

const QVector<QString> kThemes = {
    QStringLiteral("Centenary"), QStringLiteral("Independence"), QStringLiteral("Millennium"), QStringLiteral("Peace"),
};

// "portrait" is listed twice, so a uniform pick gives it to about half of the fronts.
const QVector<QString> kFrontMotifs = {QStringLiteral("portrait"), QStringLiteral("portrait"), QStringLiteral("emblem"),
                                       QStringLiteral("building")};
const QVector<QString> kBackMotifs = {QStringLiteral("building"), QStringLiteral("bridge"), QStringLiteral("landscape"),
                                      QStringLiteral("emblem")};

// Pads to four, two and two digits: isoDate(987, 3, 5) gives "0987-03-05".
QString isoDate(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// One draw of below(100) chooses the form by cumulative thresholds: 45 plain, 25 with a landmark
// in parentheses, 10 with a quoted theme, 7 with a nickname in front, 5 in guillemets, 3 as a
// specimen and 5 in low-high quotes. A draw of 72 gives, for example, 10 Pesos "Peace". Only the
// decorated forms draw a second number.
QString title(Rng &rng, const QString &denomination, const QString &currency)
{
    const QString plain = denomination + QLatin1Char(' ') + currency;
    const int kind = rng.below(100);
    if (kind < 45)
        return plain;
    if (kind < 70)
        return plain + QStringLiteral(" (") + rng.pick(kLandmarks) + QLatin1Char(')');
    if (kind < 80)
        return plain + QStringLiteral(" \"") + rng.pick(kThemes) + QLatin1Char('"');
    if (kind < 87)
        return QLatin1Char('\'') + rng.pick(kNicknames) + QStringLiteral("' ") + plain;
    if (kind < 92)
        return plain + QStringLiteral(" «") + rng.pick(kThemes) + QStringLiteral("»");
    if (kind < 95)
        return QStringLiteral("~Specimen~ ") + plain;
    return plain + QStringLiteral(" „") + rng.pick(kThemes) + QStringLiteral("“");
}

} // namespace

// Both files are read before anything is generated, so a read error throws first. If a country
// number appears twice, QHash::insert keeps the later position, and country() then returns the
// last entry.
ServiceCatalogue::ServiceCatalogue(const QString &dataFolder, quint64 seed, int itemCount)
{
    m_countries = readLookupSource(dataFolder + QStringLiteral("/countries.txt"));
    m_keywords = readLookupSource(dataFolder + QStringLiteral("/keywords.txt"));
    for (int i = 0; i < m_countries.size(); ++i)
        m_countryIndex.insert(m_countries[i].number, i);
    generate(seed, itemCount);
}

// Returns a pointer into m_countries, or null for a number not in the file. Nothing changes the
// vector after construction, so the pointer stays good while the catalogue lives.
const ServiceLookupName *ServiceCatalogue::country(int number) const
{
    const auto it = m_countryIndex.constFind(number);
    return it == m_countryIndex.cend() ? nullptr : &m_countries[*it];
}

const ServiceItem *ServiceCatalogue::item(int number) const
{
    const auto it = m_itemIndex.constFind(number);
    return it == m_itemIndex.cend() ? nullptr : &m_items[*it];
}

// Only a case-insensitive "de" selects German; every other code, the empty one included, gets
// English.
QString ServiceCatalogue::nameIn(const ServiceLookupName &entry, const QString &language)
{
    return language.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0 ? entry.german : entry.english;
}

void ServiceCatalogue::generate(quint64 seed, int itemCount)
{
    Rng rng(seed);

    // How many items each country has: four large ones (the largest three
    // above the 3000 that the search dialog lets through at once, the fourth
    // exactly at it), then a long tail that thins out to nothing.
    QVector<int> order(m_countries.size());
    // A Fisher–Yates shuffle of the country positions, so the seed decides which countries get the
    // large shares and where each one falls in the tail.
    std::iota(order.begin(), order.end(), 0);
    for (int i = int(order.size()) - 1; i > 0; --i)
        std::swap(order[i], order[rng.below(i + 1)]);
    QVector<int> counts(m_countries.size(), 0);
    // For itemCount 24000 these are 4200, 3600, 3100 and 3000 items, which leaves 10100 for the
    // tail.
    const int large[] = {itemCount * 7 / 40, itemCount * 3 / 20, itemCount * 31 / 240, itemCount / 8};
    int remaining = itemCount;
    for (int rank = 0; rank < 4 && rank < order.size(); ++rank) {
        counts[order[rank]] = large[rank];
        remaining -= large[rank];
    }
    double weightSum = 0;
    // Tail weight falls as 1/(rank-3)^0.9: rank 4 weighs 1, rank 5 about 0.54 and rank 13 about
    // 0.13.
    for (int rank = 4; rank < order.size(); ++rank)
        weightSum += 1.0 / std::pow(rank - 3, 0.9);
    int given = 0;
    for (int rank = 4; rank < order.size(); ++rank) {
        // Truncation lets the thin end of the tail get 0 items, and the generating loop skips
        // those countries.
        const int count = int(remaining * (1.0 / std::pow(rank - 3, 0.9)) / weightSum);
        counts[order[rank]] = count;
        given += count;
    }
    // The items lost to truncation go to the first tail country, so with more than four countries
    // the counts add up to itemCount exactly.
    if (order.size() > 4)
        counts[order[4]] += remaining - given;

    // serial runs across all countries, so item numbers rise strictly in generation order and
    // never repeat: serial 5 gives 10015, 10016 or 10017.
    int serial = 0;
    for (int rank = 0; rank < order.size(); ++rank) {
        const int countryIndex = order[rank];
        const ServiceLookupName &country = m_countries[countryIndex];
        const int count = counts[countryIndex];
        if (count <= 0)
            continue;

        // Each country gets its own span of issue years: a first year from 1850 to 1960 and a last
        // year 30 to 150 years later, capped at 2024.
        const int firstYear = 1850 + rng.below(111);
        const int lastYear = std::min(2024, firstYear + 30 + rng.below(121));
        const int hue = rng.below(360);
        const QString currency = rng.pick(kCurrencies);
        const QString code = country.english.left(2).toUpper();
        int pick = 0;
        for (int n = 0; n < count; ++n) {
            ServiceItem item;
            item.number = 10000 + 3 * serial + rng.below(3);
            ++serial;
            item.country = country.number;
            // About 4% of items skip this block and keep firstYear 0 and no dates, which later
            // gives them the series "ND".
            if (!rng.chance(0.04)) {
                // Raising unit() to the power 0.6 favours later years: over 1900–1959 a draw of
                // 0.5 becomes 0.66, which gives 1939.
                item.firstYear = firstYear + int((lastYear - firstYear + 1) * std::pow(rng.unit(), 0.6));
                item.firstYear = std::min(item.firstYear, lastYear);
                // Half the items have a single year; the rest end up to six years later, never
                // after the country's last year.
                item.lastYear = rng.chance(0.5) ? item.firstYear : std::min(lastYear, item.firstYear + rng.below(7));
                if (rng.chance(0.6))
                    item.firstDate = isoDate(item.firstYear, rng.between(1, 12), rng.between(1, 28));
                if (rng.chance(0.4))
                    item.lastDate = isoDate(item.lastYear, rng.between(1, 12), rng.between(1, 28));
            }
            item.denomination = rng.pick(kDenominations);
            // About 5% of currencies get a leading '-', while the title always uses the plain
            // currency.
            item.currency = rng.chance(0.05) ? QLatin1Char('-') + currency : currency;
            item.title = title(rng, item.denomination, currency);
            if (item.firstYear > 0) {
                const int kind = rng.below(4);
                if (kind == 0)
                    item.series = QString::number(item.firstYear) + QStringLiteral(" Issue");
                else if (kind == 1)
                    item.series = QStringLiteral("Series %1/%2").arg(item.firstYear).arg((item.firstYear + 1) % 100, 2, 10, QLatin1Char('0'));
                else if (kind == 2)
                    item.series = QStringLiteral("Série %1").arg(item.firstYear);
            } else {
                item.series = QStringLiteral("ND");
            }
            // pick numbers the items of one country from 1, so the P-numbers start again in each
            // country.
            ++pick;
            // The letter is drawn for every item even when it is unused, so each item takes the
            // same draws at this point.
            const QString letter = QString(QChar(u'a' + rng.below(4)));
            item.worldPaperMoneyNumber = QStringLiteral("P-%1%2").arg(pick).arg(rng.chance(0.3) ? letter : QString());
            // mid(2) drops the "P-": pick 7 with letter b for Peru gives "P# 7b, PE-7".
            item.catalogCodes = QStringLiteral("P# %1, %2-%3").arg(item.worldPaperMoneyNumber.mid(2), code).arg(pick);
            if (rng.chance(0.4))
                item.mintage = QString::number(qint64(rng.between(100, 99999)) * 1000);
            if (!rng.chance(0.1))
                item.size = QStringLiteral("%1 × %2 mm").arg(rng.between(110, 170)).arg(rng.between(55, 85));
            item.frontMotif = rng.pick(kFrontMotifs);
            item.backMotif = rng.pick(kBackMotifs);
            // The hue stays within 60 degrees above the country's hue and wraps at 360: a country
            // hue of 340 and an offset of 30 give 10.
            item.colour = QColor::fromHsv((hue + rng.below(60)) % 360, rng.between(110, 190), rng.between(110, 170));
            // Zero to two keywords, drawn independently, so one keyword can appear twice on an
            // item.
            const int keywordCount = rng.below(3);
            for (int k = 0; k < keywordCount; ++k)
                item.keywords.append(rng.pick(m_keywords).number);
            item.noFront = rng.chance(0.03);
            item.noBack = rng.chance(0.06);
            m_itemIndex.insert(item.number, int(m_items.size()));
            m_byCountry[item.country].append(int(m_items.size()));
            m_items.append(std::move(item));
        }
    }

    // Unknown years (0) sort as 9999, after every real year. Equal years fall back to the unique
    // number, so no two items tie.
    const auto catalogueOrder = [this](int a, int b) {
        const ServiceItem &x = m_items[a];
        const ServiceItem &y = m_items[b];
        const int xYear = x.firstYear == 0 ? 9999 : x.firstYear;
        const int yYear = y.firstYear == 0 ? 9999 : y.firstYear;
        return xYear != yYear ? xYear < yYear : x.number < y.number;
    };
    for (QVector<int> &list : m_byCountry)
        std::sort(list.begin(), list.end(), catalogueOrder);
}

// Country 0 joins each country's sorted list in countries.txt order, so the result is sorted
// within each country but not overall. An unknown country gives an empty vector.
QVector<int> ServiceCatalogue::itemsOf(int country) const
{
    if (country != 0)
        return m_byCountry.value(country);
    QVector<int> all;
    all.reserve(m_items.size());
    for (const ServiceLookupName &entry : m_countries)
        all += m_byCountry.value(entry.number);
    return all;
}

// Keys come out by ascending year, with 0 first. Unlike in itemsOf, 0 here looks up the country
// numbered 0, not every country.
QMap<int, int> ServiceCatalogue::yearCounts(int country) const
{
    QMap<int, int> counts;
    for (const int index : m_byCountry.value(country))
        ++counts[m_items[index].firstYear];
    return counts;
}

// Builds the wanted years from comma-separated tokens. "UnknownYear" adds 0, while blank tokens
// and "0" are ignored, so "1990, UnknownYear" keeps 1990 and the unknown-year items, and "0" alone
// keeps every year. A nonzero keyword keeps only the items that carry it.
QVector<int> ServiceCatalogue::search(int country, int keyword, const QString &years) const
{
    QSet<int> wanted;
    for (const QString &token : years.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString year = token.trimmed();
        if (year.compare(QLatin1String("UnknownYear"), Qt::CaseInsensitive) == 0)
            wanted.insert(0);
        else if (!year.isEmpty() && year != QLatin1String("0"))
            wanted.insert(year.toInt());
    }
    QVector<int> found;
    for (const int index : itemsOf(country)) {
        const ServiceItem &item = m_items[index];
        if (!wanted.isEmpty() && !wanted.contains(item.firstYear))
            continue;
        if (keyword != 0 && !item.keywords.contains(keyword))
            continue;
        found.append(index);
    }
    return found;
}
