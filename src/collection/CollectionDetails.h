#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <optional>

class FbAttachment;
class FbTransaction;

// What the Collection page's details panels show of the current record. Each
// reader reads one record (and, for the linked series, the records of its
// series) so that following the current row stays cheap however large the
// collection is.

// A status set on the record, with the group it belongs to.
struct DetailsStatus
{
    qint64 groupId = 0;
    QString groupName;
    qint64 statusId = 0;
    QString statusName;
};

// A further picture of the record (BAN_IMAGE).
struct DetailsPicture
{
    qint64 id = 0;
    int pos = 0;
    QString name;
    QString notes;
    QByteArray bytes; // empty when the caller asked for the list without pictures
};

// A stored quantity row, or a row of the condition grid built from them.
struct QuantityRow
{
    std::optional<qint64> id; // empty for a condition of the list that no stored row fills
    int pos = 0;
    QString condition;
    QString certifiedBy;
    qint64 quantityHave = 0;
    qint64 quantityWish = 0;
    qint64 quantityTrade = 0;
    qint64 quantitySell = 0;
    double valueSell = 0;
    double valueCatalog = 0;
    double valueCatalog2 = 0;
    QString locationAlbum;
    std::optional<qint64> locationAlbumPage;
    QString location;

    bool operator==(const QuantityRow &) const = default;
};

// One condition of the condition list (BAN_QUANTITES).
struct ConditionListEntry
{
    int pos = 0;
    QString condition;
};

// A purchase or a sale; the same shape for both.
struct MoneyRow
{
    qint64 id = 0;
    QDate date;
    std::optional<qint64> quantity;
    std::optional<double> value;
    std::optional<double> sum;
    std::optional<qint64> personId;
    QString personName;
    QString note;
};

// Which parts of the record a read fetches: the panels read only what a
// visible tab shows.
enum DetailsPart {
    DetailsRecord = 0x01,     // the fields of the details grid, NAME_YEAR and the two large pictures
    DetailsKeywords = 0x02,
    DetailsStatuses = 0x04,
    DetailsPictures = 0x08,   // the further pictures, with their bytes
    DetailsQuantities = 0x10, // the stored rows and the condition list
    DetailsPurchases = 0x20,
    DetailsSales = 0x40,
    DetailsAll = 0x7f,
};

struct RecordDetails
{
    qint64 id = -1;
    bool found = false; // false when no record has this ID
    int parts = 0;      // the DetailsPart flags that were read

    // The details grid.
    QString name;
    std::optional<qint64> countryId;
    QString countryName; // from the country list, so a renamed country shows its current name
    QString series;
    std::optional<qint64> issuedYear;
    QString denomination;
    QString currency;
    std::optional<qint64> mintage;
    QString worldPaperMoneyNumber;
    QString catalogNumber;
    QString size;
    QString shape;
    std::optional<qint64> firstIssuedYear;
    QDate firstIssuedDate;
    std::optional<qint64> lastIssuedYear;
    QDate lastIssuedDate;
    QString indexAuto; // the ID as seven digits, as the list shows it
    QString indexCustom;
    std::optional<qint64> uniqueNumber;
    QString groupName;
    QString custom1;
    QString custom2;
    QString custom3;
    QString webLink1;
    QString webLink2;
    QString description;
    QString note;

    QString nameYear;
    QByteArray imageFront; // large pictures
    QByteArray imageBack;

    QStringList keywords; // ordered by name
    QVector<DetailsStatus> statuses; // by group position, then status position
    QVector<DetailsPicture> pictures; // ordered by POS
    QVector<ConditionListEntry> conditionList; // ordered by POS
    QVector<QuantityRow> quantities; // stored rows, ordered by ID
    QVector<MoneyRow> purchases; // ordered by date
    QVector<MoneyRow> sales;
};

RecordDetails ReadRecordDetails(FbAttachment &attachment, qint64 id, int parts = DetailsAll);
RecordDetails ReadRecordDetails(FbTransaction &transaction, qint64 id, int parts = DetailsAll);

// One further picture's bytes, read when the user asks to see it large.
QByteArray ReadDetailsPictureBytes(FbAttachment &attachment, qint64 imageId);

// A record of the same country and series as the current one.
struct LinkedSeriesCard
{
    qint64 id = 0;
    QString name;
    QString denomination;
    QString currency;
    QString worldPaperMoneyNumber;
    QString catalogNumber;
    QByteArray imageFront; // large, or the small one when there is no large one
    QByteArray imageBack;
};

// What decides a record's linked series.
struct LinkedSeriesKey
{
    qint64 id = -1;
    std::optional<qint64> countryId;
    QString series;

    // Both a country and a series: the cards are the whole series, else the
    // record alone.
    bool wholeSeries() const { return countryId.has_value() && !series.trimmed().isEmpty(); }
    // True when both keys list the same cards (series compare without regard
    // to letter case, as the file compares them).
    bool sameCards(const LinkedSeriesKey &other) const;
};

// Nothing when no record has this ID.
std::optional<LinkedSeriesKey> ReadLinkedSeriesKey(FbAttachment &attachment, qint64 id);

// The records of the record's country and series by DENOMINATION_SORT; only
// the record itself when it lacks a country or a series; nothing when no
// record has this ID.
QVector<LinkedSeriesCard> ReadLinkedSeries(FbAttachment &attachment, qint64 id);
QVector<LinkedSeriesCard> ReadLinkedSeries(FbAttachment &attachment, const LinkedSeriesKey &key);

// NAME + "  (" + first year + " - " + last year + ")", a missing part empty.
QString NameYearText(const QString &name, const std::optional<qint64> &firstYear, const std::optional<qint64> &lastYear);

// The rows the condition grid shows: the list's conditions in list order, each
// filled by the first stored row of that condition that finds it still empty;
// stored rows with another condition, and further rows of a filled one,
// appended in the given (ID) order. Positions run from 1 without gaps.
QVector<QuantityRow> BuildConditionGrid(const QVector<ConditionListEntry> &conditionList, const QVector<QuantityRow> &stored);
// No quantity, no value, no page and no texts; the condition does not count.
bool IsEmptyQuantityRow(const QuantityRow &row);

struct MoneyTotals
{
    double purchaseSum = 0;
    double saleSum = 0;
    double balance = 0;         // sale sum minus purchase sum
    double purchaseAverage = 0; // sum per piece, 0 without pieces
    double saleAverage = 0;
};
MoneyTotals ComputeMoneyTotals(const QVector<MoneyRow> &purchases, const QVector<MoneyRow> &sales);

// Display forms: "1,234,567" and "1,234.50 $" (at least two, at most four
// decimals; the currency text of the settings after a blank when not empty).
QString FormatWholeNumber(qint64 value);
QString FormatMoney(double value, const QString &currency = QString());

// Where a stored web link may lead when clicked: http, https and mailto
// addresses (a bare "www." address is taken as http); anything else, a local
// file or a program included, gives an empty URL.
QUrl OpenableWebLink(const QString &text);

// Colnect's page of a banknote by its catalogue number (UNIQUE_NUMBER) in
// the catalogue language: https://colnect.com/<language>/banknotes/banknote/<number>.
// Empty for a number that is not a plain positive whole number or a
// language that is not two to three letters, so nothing else reaches the
// address.
QUrl ColnectBanknoteUrl(const QVariant &uniqueNumber, const QString &language);

