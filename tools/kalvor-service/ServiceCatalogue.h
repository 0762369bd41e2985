#pragma once

#include <QColor>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// The stand-in service's catalogue: the countries and keywords of the
// program's own lookup sources, and a generated set of banknotes that is the
// same for the same seed on every machine. Built once at start and only read
// afterwards, so the request threads share it without locks.

struct ServiceLookupName
{
    int number = 0;
    QString english;
    QString german;
};

struct ServiceItem
{
    int number = 0;        // the catalogue number, unique
    int country = 0;       // catalogue number of the country
    int firstYear = 0;     // 0: the catalogue does not know it
    int lastYear = 0;
    QString firstDate;     // "yyyy-mm-dd", or empty
    QString lastDate;
    QString title;         // as the catalogue writes it (plain Unicode)
    QString series;
    QString catalogCodes;
    QString worldPaperMoneyNumber;
    QString mintage;       // decimal, or empty
    QString currency;      // may start with "-", as the catalogue sends it
    QString denomination;
    QString size;          // "140 × 70 mm"
    QString frontMotif;
    QString backMotif;
    QColor colour;
    QVector<int> keywords; // catalogue numbers
    bool noFront = false;
    bool noBack = false;
};

class ServiceCatalogue
{
public:
    // Reads dataFolder/countries.txt and dataFolder/keywords.txt (throws
    // std::runtime_error when they cannot be read) and generates itemCount
    // banknotes from seed.
    ServiceCatalogue(const QString &dataFolder, quint64 seed, int itemCount);

    const QVector<ServiceLookupName> &countries() const { return m_countries; }
    const QVector<ServiceLookupName> &keywords() const { return m_keywords; }
    const ServiceLookupName *country(int number) const;
    const QVector<ServiceItem> &items() const { return m_items; }
    const ServiceItem *item(int number) const;

    // Item indexes of a country (0: every country), in catalogue order (by
    // year, unknown years last, then number).
    QVector<int> itemsOf(int country) const;
    // Items of a country per year of issue; year 0 holds the unknown ones.
    QMap<int, int> yearCounts(int country) const;
    // The items a search finds. years: "1990,1991,UnknownYear" or one year
    // id; empty for all years. keyword 0: any.
    QVector<int> search(int country, int keyword, const QString &years) const;

    // The name of a lookup entry in a catalogue language; languages without
    // names of their own get the English ones.
    static QString nameIn(const ServiceLookupName &entry, const QString &language);

private:
    void generate(quint64 seed, int itemCount);

    QVector<ServiceLookupName> m_countries;
    QVector<ServiceLookupName> m_keywords;
    QHash<int, int> m_countryIndex;
    QVector<ServiceItem> m_items;
    QHash<int, int> m_itemIndex;
    QHash<int, QVector<int>> m_byCountry;
};
