#pragma once

#include "platform/data/DataRows.h"
#include "web/CatalogClient.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class CachedDataSet;
class TDMKalvor;

// The rows of a catalogue search as the results window shows them and the
// import reads them: one row per downloaded item, built from the item by the
// rules below, never touching the collection file.

// The fields of the result set, in order.
namespace ResultField {
enum : int {
    CHECKED, ID, UNIQUE_NUMBER, NAME, NAME_SORT, NAME_YEAR, COU_UNIQUE_NUMBER, COU_ID, COU_NAME, SERIES, SERIES_SORT,
    CATALOG_CODES, WORLD_PAPER_MONEY_NUMBER, WORLD_PAPER_MONEY_NUMBER_K, FIRST_ISSUED_DATE, FIRST_ISSUED_YEAR,
    FIRST_ISSUED_DATE_SHOW, LAST_ISSUED_DATE, LAST_ISSUED_YEAR, LAST_ISSUED_DATE_SHOW, MINTAGE, DENOMINATION,
    DENOMINATION_SORT, DENOMINATION_SHOW, CURRENCY, SIZE, DESCRIPTION, IN_COLLECTION, IMAGE_FRONT_EXISTS,
    IMAGE_FRONT_URL, IMAGE_FRONT_SMALL, IMAGE_FRONT_LARGE, IMAGE_BACK_EXISTS, IMAGE_BACK_URL, IMAGE_BACK_SMALL,
    IMAGE_BACK_LARGE, KEYWORDS_ID, KEYWORDS, NAME_EN, Count
};
}
QVector<DataField> CatalogResultFields();

// What the download needs to know of the open collection, read on the
// window's thread before the worker starts, so the worker never touches the
// file or the lookup lists.
struct CatalogHeldData
{
    QSet<QString> uniqueNumbers;                     // catalogue numbers the collection holds
    QHash<QString, QPair<int, QString>> countries;   // system country number -> (ID, NAME)
    QStringList omitWords;                           // words left out of sort forms
};
CatalogHeldData ReadCatalogHeldData(TDMKalvor &dm);

// One item made into a result row (all fields, in order). A mintage that is
// no whole number is stored empty; pictures are kept byte for byte.
QVector<QVariant> CatalogItemRow(const CatalogItem &item, const CatalogHeldData &held);

// The large front and back pictures of a row for the download's preview.
// A picture that cannot be decoded, or whose decoding would need more than
// the allocation limit, gives a null image: only the preview is lost.
struct CatalogPreview
{
    QString name;
    QImage front;
    QImage back;
};
QImage DecodePreviewPicture(const QByteArray &bytes);

// "Remaining Time: About 1 Hour, 2 Minutes and 5 Seconds".
QString RemainingTimeText(qint64 seconds);
// Seconds still to go at the pace so far, rounded half to even; never
// below 0 (more items stored than expected).
qint64 RemainingSeconds(int total, int done, double elapsedSeconds);

// The years list of a search from the entries checked in "Select Years"
// (their texts, in list order): "UnknownYear" for an entry holding the word
// "Unknown", otherwise the year's id (so a three-digit year goes out as
// itself, never padded from the shown text).
struct YearEntry
{
    QString id;        // as the service sent it
    QString nameCount; // "1995 (12)"
    int count = 0;
};
QString YearsListOf(const QVector<YearEntry> &checked);

// Searches of more items than this must be narrowed down by years.
inline constexpr int CatalogSearchLimit = 3000;
