/*
 * Turns catalogue items fetched from the web service into rows of the result grid, and supplies
 * small helpers for the download window. ReadCatalogHeldData gathers, in one read-only
 * transaction, what CatalogItemRow needs from the open collection: the catalogue numbers already
 * held, the system countries and the sort omit words. CatalogItemRow then fills one row per item,
 * in the column order that CatalogResultFields defines. The remaining functions decode preview
 * pictures, estimate and format the remaining time, and join the chosen years into a list.
 */
#include "web/CatalogResults.h"

#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DerivedColumns.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QBuffer>
#include <QImageReader>
#include <QUuid>

#include <cmath>

QVector<DataField> CatalogResultFields()
{
    using K = FbColumn::Kind;
    const std::pair<const char *, K> fields[] = {
        {"CHECKED", K::Boolean}, {"ID", K::Text}, {"UNIQUE_NUMBER", K::Text}, {"NAME", K::Text}, {"NAME_SORT", K::Text},
        {"NAME_YEAR", K::Text}, {"COU_UNIQUE_NUMBER", K::Text}, {"COU_ID", K::Integer}, {"COU_NAME", K::Text},
        {"SERIES", K::Text}, {"SERIES_SORT", K::Text}, {"CATALOG_CODES", K::Text}, {"WORLD_PAPER_MONEY_NUMBER", K::Text},
        {"WORLD_PAPER_MONEY_NUMBER_K", K::Integer}, {"FIRST_ISSUED_DATE", K::Text}, {"FIRST_ISSUED_YEAR", K::Text},
        {"FIRST_ISSUED_DATE_SHOW", K::Text}, {"LAST_ISSUED_DATE", K::Text}, {"LAST_ISSUED_YEAR", K::Text},
        {"LAST_ISSUED_DATE_SHOW", K::Text}, {"MINTAGE", K::BigInt}, {"DENOMINATION", K::Text},
        {"DENOMINATION_SORT", K::Double}, {"DENOMINATION_SHOW", K::Text}, {"CURRENCY", K::Text}, {"SIZE", K::Text},
        {"DESCRIPTION", K::Text}, {"IN_COLLECTION", K::Integer}, {"IMAGE_FRONT_EXISTS", K::Boolean},
        {"IMAGE_FRONT_URL", K::Text}, {"IMAGE_FRONT_SMALL", K::Blob}, {"IMAGE_FRONT_LARGE", K::Blob},
        {"IMAGE_BACK_EXISTS", K::Boolean}, {"IMAGE_BACK_URL", K::Text}, {"IMAGE_BACK_SMALL", K::Blob},
        {"IMAGE_BACK_LARGE", K::Blob}, {"KEYWORDS_ID", K::Text}, {"KEYWORDS", K::Text}, {"NAME_EN", K::Text},
    };
    // Each position in this list is the column index that a ResultField constant names. The list
    // must therefore keep exactly one entry per constant, in the same order.
    static_assert(std::size(fields) == ResultField::Count);
    QVector<DataField> result;
    for (const auto &[name, kind] : fields) {
        DataField f;
        f.name = QLatin1String(name);
        f.kind = kind;
        result.append(f);
    }
    return result;
}

CatalogHeldData ReadCatalogHeldData(TDMKalvor &dm)
{
    CatalogHeldData held;
    FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    FbStatement numbers(tr, QStringLiteral("SELECT UNIQUE_NUMBER FROM BAN_COLLECTION WHERE UNIQUE_NUMBER IS NOT NULL"));
    numbers.open();
    while (numbers.fetch())
        held.uniqueNumbers.insert(numbers.value(0).toString());
    FbStatement countries(tr, QStringLiteral("SELECT UNIQUE_NUMBER, ID, \"NAME\" FROM BAN_COUNTRY "
                                             "WHERE SYS = 1 AND UNIQUE_NUMBER IS NOT NULL"));
    countries.open();
    while (countries.fetch())
        held.countries.insert(countries.value(0).toString().trimmed(), {countries.value(1).toInt(), countries.value(2).toString()});
    held.omitWords = Settings().FSortOmitWord;
    return held;
}

namespace {

// Upper-cases a first letter a to z; an accented initial stays as it is.
QString upperInitial(const QString &text)
{
    if (!text.isEmpty() && text.at(0) >= QLatin1Char('a') && text.at(0) <= QLatin1Char('z'))
        return text.at(0).toUpper() + text.mid(1);
    return text;
}

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// "1995-03-01" -> "1995-03-01"; a text of four characters or less, or one
// whose parts are missing, gives no date.
QString datePart(const QString &text)
{
    // Fixed positions are assumed. For example, "2001-7" passes the length check and gives year
    // "2001" and month "7", but an empty day, so it yields no date.
    if (text.size() <= 4)
        return {};
    const QString year = text.mid(0, 4).trimmed();
    const QString month = text.mid(5, 2).trimmed();
    const QString day = text.mid(8, 2).trimmed();
    if (year.isEmpty() || month.isEmpty() || day.isEmpty())
        return {};
    return year + QLatin1Char('-') + month + QLatin1Char('-') + day;
}

} // namespace

QVector<QVariant> CatalogItemRow(const CatalogItem &item, const CatalogHeldData &held)
{
    using namespace ResultField;
    QVector<QVariant> row(Count);
    row[CHECKED] = false;
    // Each row gets a fresh braced, upper-case UUID as its key in the grid.
    row[ID] = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // Blank values are not stored, so the field stays a null QVariant. Later steps test isNull()
    // to tell that a field is empty.
    const auto set = [&row](int field, const QString &value) {
        if (!blank(value))
            row[field] = value;
    };
    set(UNIQUE_NUMBER, item.uniqueNumber);
    if (!blank(item.name)) {
        row[NAME] = upperInitial(item.name).trimmed();
        row[NAME_SORT] = upperInitial(GetSortName(item.name, held.omitWords)).trimmed();
    }
    // -1 means no matching system country. It stays -1 when the item's country number is not among
    // the held countries.
    row[COU_ID] = -1;
    if (!blank(item.countryNumber)) {
        row[COU_UNIQUE_NUMBER] = item.countryNumber;
        const auto country = held.countries.constFind(item.countryNumber.trimmed());
        if (country != held.countries.constEnd()) {
            row[COU_ID] = country->first;
            row[COU_NAME] = country->second;
        }
    }
    if (!blank(item.series)) {
        row[SERIES] = upperInitial(item.series).trimmed();
        row[SERIES_SORT] = upperInitial(GetSortName(item.series, held.omitWords)).trimmed();
    }
    set(CATALOG_CODES, item.catalogCodes);
    if (!blank(item.worldPaperMoneyNumber)) {
        row[WORLD_PAPER_MONEY_NUMBER] = item.worldPaperMoneyNumber;
        row[WORLD_PAPER_MONEY_NUMBER_K] = WorldPaperMoneyNumberKey(item.worldPaperMoneyNumber, CatalogKeyFallback::MinusOne);
    }
    // The show field takes the year first and is overwritten by the full date text when one is
    // given. The date field only receives a text that datePart could split. For example, year
    // "1995" with date "1995-03-01" shows "1995-03-01".
    const auto dates = [&](const QString &year, const QString &date, int yearField, int dateField, int showField) {
        if (!blank(year)) {
            row[yearField] = year;
            row[showField] = year;
        }
        if (!blank(date)) {
            row[showField] = date;
            const QString d = datePart(date);
            if (!d.isEmpty())
                row[dateField] = d;
        }
    };
    dates(item.firstIssuedYear, item.firstIssuedDate, FIRST_ISSUED_YEAR, FIRST_ISSUED_DATE, FIRST_ISSUED_DATE_SHOW);
    dates(item.lastIssuedYear, item.lastIssuedDate, LAST_ISSUED_YEAR, LAST_ISSUED_DATE, LAST_ISSUED_DATE_SHOW);
    if (!blank(item.mintage)) {
        // A mintage the catalogue got wrong is left out rather than ending
        // the whole download.
        bool ok = false;
        // " 5000 " becomes 5000, while a text such as "ca. 5000" fails to parse and leaves MINTAGE
        // null.
        const qlonglong mintage = item.mintage.trimmed().toLongLong(&ok);
        if (ok)
            row[MINTAGE] = mintage;
    }
    if (!blank(item.currency)) {
        QString currency = item.currency;
        // Only one leading minus is dropped, so "-Euro" becomes "Euro".
        if (currency.startsWith(QLatin1Char('-')))
            currency.remove(0, 1);
        row[CURRENCY] = currency.trimmed();
    }
    if (!blank(item.denomination)) {
        row[DENOMINATION] = item.denomination;
        row[DENOMINATION_SORT] = DenominationSortValue(item.denomination);
    }
    set(SIZE, item.size);
    const auto picture = [&](const QString &missing, const QString &url, const QByteArray &small, const QByteArray &large,
                             int exists, int urlField, int smallField, int largeField) {
        if (missing == QLatin1String("1")) {
            row[exists] = false;
            return;
        }
        // A picture counts as present only when both sizes arrived. Its URL is kept even when the
        // picture is then marked absent.
        row[exists] = true;
        set(urlField, url);
        if (!small.isEmpty() && !large.isEmpty()) {
            row[smallField] = small;
            row[largeField] = large;
        } else {
            row[exists] = false;
        }
    };
    picture(item.frontMissingFlag, item.frontUrl, item.frontSmall, item.frontLarge, IMAGE_FRONT_EXISTS, IMAGE_FRONT_URL,
            IMAGE_FRONT_SMALL, IMAGE_FRONT_LARGE);
    picture(item.backMissingFlag, item.backUrl, item.backSmall, item.backLarge, IMAGE_BACK_EXISTS, IMAGE_BACK_URL,
            IMAGE_BACK_SMALL, IMAGE_BACK_LARGE);
    // Missing years leave their places empty. For example, "Krone" with only a first year of 1995
    // gives "Krone  (1995 - )".
    if (!row[NAME].isNull())
        row[NAME_YEAR] = QString(row[NAME].toString() + QStringLiteral("  (") + row[FIRST_ISSUED_YEAR].toString() + QStringLiteral(" - ")
                                 + row[LAST_ISSUED_YEAR].toString() + QLatin1Char(')'));
    if (!row[DENOMINATION].isNull())
        row[DENOMINATION_SHOW] = row[DENOMINATION].toString().trimmed();
    // The currency is appended to the trimmed denomination: "100 " and "Dollars" give "100
    // Dollars". With no denomination, the text trims down to just the currency.
    if (!row[CURRENCY].isNull())
        row[DENOMINATION_SHOW] = QString(row[DENOMINATION_SHOW].toString() + QLatin1Char(' ') + row[CURRENCY].toString()).trimmed();
    // 1 marks an item whose catalogue number the collection already holds; -1 marks one it does
    // not.
    row[IN_COLLECTION] = held.uniqueNumbers.contains(item.uniqueNumber.trimmed()) ? 1 : -1;
    return row;
}

QImage DecodePreviewPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A picture claiming huge dimensions is refused, not allocated.
    reader.setAllocationLimit(64);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

qint64 RemainingSeconds(int total, int done, double elapsedSeconds)
{
    if (done <= 0 || total <= done || elapsedSeconds <= 0)
        return 0;
    // The estimate extrapolates the pace so far: 25 of 100 done in 30 s leaves 75 × 30 / 25 = 90
    // s. When nothing is done, nothing is left or no time has elapsed, it gives 0.
    return qint64(std::nearbyint(double(total - done) * elapsedSeconds / double(done)));
}

QString RemainingTimeText(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    QString text = QStringLiteral("Remaining Time: About ");
    // Hours appear only when there are any, while minutes and seconds always appear. For example,
    // 3725 s reads "About 1 Hour, 2 Minutes and 5 Seconds".
    if (h > 0)
        text += QString::number(h) + QStringLiteral(" Hour") + (h == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(", ");
    text += QString::number(m) + QStringLiteral(" Minute") + (m == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" and ")
            + QString::number(s) + QStringLiteral(" Second") + (s == 1 ? QString() : QStringLiteral("s"));
    return text;
}

QString YearsListOf(const QVector<YearEntry> &checked)
{
    QStringList years;
    for (const YearEntry &entry : checked) {
        // An unknown-year entry is sent as "UnknownYear", blank ids and "0" are skipped, and
        // duplicates are kept. For example, ids " 1995", "0" and "UnknownYear" give
        // "1995,UnknownYear".
        if (entry.nameCount.contains(QLatin1String("Unknown")) || entry.id == QLatin1String("UnknownYear"))
            years.append(QStringLiteral("UnknownYear"));
        else if (!entry.id.trimmed().isEmpty() && entry.id.trimmed() != QLatin1String("0"))
            years.append(entry.id.trimmed());
    }
    return years.join(QLatin1Char(','));
}
