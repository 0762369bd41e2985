/*
 * Reads one collection record, and the lists that hang off it, from the Firebird database. Also
 * provides the helpers that turn those rows into what the detail panels show. ReadRecordDetails
 * picks parts by bit flags and runs each reader in one read-only transaction, stopping early when
 * the record is missing. The linked-series readers first fetch the record's country and series,
 * then every record that shares them. BuildConditionGrid merges stored quantity rows into the
 * configured condition list, and ComputeMoneyTotals sums purchases and sales. The formatting and
 * link functions give fixed-locale text and only URLs of accepted forms.
 */
#include "collection/CollectionDetails.h"

#include "common/ColnectSites.h"
#include "common/QorFunctions.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QRegularExpression>
#include <QLocale>

#include <algorithm>

namespace {

// SQL NULL and an invalid variant both become nullopt, so an empty field is told apart from a
// stored zero.
std::optional<qint64> optionalInteger(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<double> optionalDouble(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDouble();
}

// NULL reads as empty text here and as empty bytes in bytes(), so callers only test isEmpty.
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

QByteArray bytes(const QVariant &v) { return v.isNull() ? QByteArray() : v.toByteArray(); }

const QLocale &numberLocale()
{
    // One fixed form, so that a value reads the same on every machine and in
    // every export made from what the panels show.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

void readRecord(FbTransaction &tr, qint64 id, RecordDetails &out)
{
    // The LEFT JOIN with COALESCE prefers the linked country's name. It falls back to the name
    // stored on the record when no country row matches or its name is NULL.
    FbStatement st(tr, QStringLiteral(
        "SELECT COL.\"NAME\", COL.COU_ID, COALESCE(COU.\"NAME\", COL.COU_NAME), COL.SERIES, COL.ISSUED_YEAR, COL.DENOMINATION, "
        "COL.CURRENCY, COL.MINTAGE, COL.WORLD_PAPER_MONEY_NUMBER, COL.CATALOG_NUMBER, COL.\"SIZE\", COL.SHAPE, "
        "COL.FIRST_ISSUED_YEAR, COL.FIRST_ISSUED_DATE, COL.LAST_ISSUED_YEAR, COL.LAST_ISSUED_DATE, COL.INDEX_CUSTOM, "
        "COL.UNIQUE_NUMBER, COL.GROUP_NAME, COL.CUSTOM1, COL.CUSTOM2, COL.CUSTOM3, COL.WEB_LINK1, COL.WEB_LINK2, "
        "COL.DESCRIPTION, COL.NOTE, COL.IMAGE_FRONT_LARGE, COL.IMAGE_BACK_LARGE "
        "FROM BAN_COLLECTION COL LEFT OUTER JOIN BAN_COUNTRY COU ON (COU.ID = COL.COU_ID) WHERE COL.ID = ?"));
    st.bind(0, id);
    st.open();
    // No row leaves found false and every other field at its default.
    if (!st.fetch())
        return;
    out.found = true;
    // Columns are read in SELECT order with one running index, so a column added to the query must
    // be read here at the same place.
    int c = 0;
    out.name = text(st.value(c++));
    out.countryId = optionalInteger(st.value(c++));
    out.countryName = text(st.value(c++));
    out.series = text(st.value(c++));
    out.issuedYear = optionalInteger(st.value(c++));
    out.denomination = text(st.value(c++));
    out.currency = text(st.value(c++));
    out.mintage = optionalInteger(st.value(c++));
    out.worldPaperMoneyNumber = text(st.value(c++));
    out.catalogNumber = text(st.value(c++));
    out.size = text(st.value(c++));
    out.shape = text(st.value(c++));
    out.firstIssuedYear = optionalInteger(st.value(c++));
    out.firstIssuedDate = st.value(c++).toDate();
    out.lastIssuedYear = optionalInteger(st.value(c++));
    out.lastIssuedDate = st.value(c++).toDate();
    out.indexCustom = text(st.value(c++));
    out.uniqueNumber = optionalInteger(st.value(c++));
    out.groupName = text(st.value(c++));
    out.custom1 = text(st.value(c++));
    out.custom2 = text(st.value(c++));
    out.custom3 = text(st.value(c++));
    out.webLink1 = text(st.value(c++));
    out.webLink2 = text(st.value(c++));
    out.description = text(st.value(c++));
    out.note = text(st.value(c++));
    out.imageFront = bytes(st.value(c++));
    out.imageBack = bytes(st.value(c++));
    out.indexAuto = IntToZeroPadded(id, 7);
    // Built from fields read just above, so it has to come after them.
    out.nameYear = NameYearText(out.name, out.firstIssuedYear, out.lastIssuedYear);
}

void readKeywords(FbTransaction &tr, qint64 id, RecordDetails &out)
{
    // Ties on keyword name are broken by link id, so equal names keep a stable order.
    FbStatement st(tr, QStringLiteral("SELECT KEYW.\"NAME\" FROM BAN_KEYWORDS KEYW INNER JOIN BAN_COL_KEY_LINK K_LINK ON (KEYW.ID = K_LINK.KEY_ID) "
                                      "WHERE K_LINK.COL_ID = ? ORDER BY KEYW.\"NAME\", K_LINK.ID"));
    st.bind(0, id);
    st.open();
    while (st.fetch())
        out.keywords.append(text(st.value(0)));
}

void readStatuses(FbTransaction &tr, qint64 id, RecordDetails &out)
{
    // The group is LEFT JOINed, so a status with no group still appears, with group id 0 and an
    // empty group name.
    FbStatement st(tr, QStringLiteral("SELECT GRP.ID, GRP.\"NAME\", STA.ID, STA.\"NAME\" FROM BAN_COL_STA_LINK LNK "
                                      "INNER JOIN BAN_STATUS STA ON (STA.ID = LNK.STA_ID) "
                                      "LEFT OUTER JOIN BAN_STATUS GRP ON (GRP.ID = STA.GROUP_ID) "
                                      "WHERE LNK.COL_ID = ? ORDER BY GRP.POS, GRP.ID, STA.POS, STA.ID"));
    st.bind(0, id);
    st.open();
    while (st.fetch()) {
        DetailsStatus s;
        s.groupId = st.value(0).toLongLong();
        s.groupName = text(st.value(1));
        s.statusId = st.value(2).toLongLong();
        s.statusName = text(st.value(3));
        out.statuses.append(s);
    }
}

void readPictures(FbTransaction &tr, qint64 id, RecordDetails &out)
{
    // Pictures come ordered by POS, with ID breaking ties, and carry their full image bytes.
    FbStatement st(tr, QStringLiteral("SELECT ID, POS, \"NAME\", NOTES, IMAGE FROM BAN_IMAGE WHERE COL_ID = ? ORDER BY POS, ID"));
    st.bind(0, id);
    st.open();
    while (st.fetch()) {
        DetailsPicture p;
        p.id = st.value(0).toLongLong();
        p.pos = st.value(1).toInt();
        p.name = text(st.value(2));
        p.notes = text(st.value(3));
        p.bytes = bytes(st.value(4));
        out.pictures.append(std::move(p));
    }
}

void readQuantities(FbTransaction &tr, qint64 id, RecordDetails &out)
{
    {
        // The configured condition list does not depend on the record, and it is read on every
        // call so BuildConditionGrid can lay out a row for each condition.
        FbStatement st(tr, QStringLiteral("SELECT POS, CONDITION FROM BAN_QUANTITES ORDER BY POS, ID"));
        st.open();
        while (st.fetch())
            out.conditionList.append({st.value(0).toInt(), text(st.value(1))});
    }
    FbStatement st(tr, QStringLiteral("SELECT ID, CONDITION, CERTIFIED_BY, QUANTITY_HAVE, QUANTITY_WISH, QUANTITY_TRADE, QUANTITY_SELL, "
                                      "VALUE_SELL, VALUE_CATALOG, VALUE_CATALOG_2, LOCATION_ALBUM, LOCATION_ALBUM_PAGE, LOCATION1 "
                                      "FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ? ORDER BY ID"));
    st.bind(0, id);
    st.open();
    while (st.fetch()) {
        QuantityRow q;
        int c = 0;
        q.id = st.value(c++).toLongLong();
        q.condition = text(st.value(c++));
        q.certifiedBy = text(st.value(c++));
        // NULL quantities and values read as 0 here; only the album page keeps an optional empty
        // state.
        q.quantityHave = st.value(c++).toLongLong();
        q.quantityWish = st.value(c++).toLongLong();
        q.quantityTrade = st.value(c++).toLongLong();
        q.quantitySell = st.value(c++).toLongLong();
        q.valueSell = st.value(c++).toDouble();
        q.valueCatalog = st.value(c++).toDouble();
        q.valueCatalog2 = st.value(c++).toDouble();
        q.locationAlbum = text(st.value(c++));
        q.locationAlbumPage = optionalInteger(st.value(c++));
        q.location = text(st.value(c++));
        // Stored rows are numbered 1, 2, 3 in id order. BuildConditionGrid later replaces this
        // with the row's grid position.
        q.pos = int(out.quantities.size()) + 1;
        out.quantities.append(std::move(q));
    }
}

// Purchases and sales differ only in their table and column prefix, both
// taken from this fixed pair.
void readMoneyRows(FbTransaction &tr, qint64 id, bool sales, QVector<MoneyRow> &out)
{
    // Both queries return the same eight columns in the same order, so the one loop below reads
    // either.
    const QString sql = sales ? QStringLiteral("SELECT T.ID, T.SALE_DATE, T.SALE_QUANTITY, T.SALE_VALUE, T.SALE_SUM, T.PEO_ID, PEO.\"NAME\", T.NOTE "
                                               "FROM BAN_COLLECTION_SALES T LEFT OUTER JOIN BAN_PEOPLE PEO ON (PEO.ID = T.PEO_ID) "
                                               "WHERE T.COL_ID = ? ORDER BY T.SALE_DATE, T.ID")
                              : QStringLiteral("SELECT T.ID, T.PURCHASE_DATE, T.PURCHASE_QUANTITY, T.PURCHASE_VALUE, T.PURCHASE_SUM, T.PEO_ID, PEO.\"NAME\", T.NOTE "
                                               "FROM BAN_COLLECTION_PURCHASES T LEFT OUTER JOIN BAN_PEOPLE PEO ON (PEO.ID = T.PEO_ID) "
                                               "WHERE T.COL_ID = ? ORDER BY T.PURCHASE_DATE, T.ID");
    FbStatement st(tr, sql);
    st.bind(0, id);
    st.open();
    while (st.fetch()) {
        MoneyRow r;
        r.id = st.value(0).toLongLong();
        r.date = st.value(1).toDate();
        r.quantity = optionalInteger(st.value(2));
        r.value = optionalDouble(st.value(3));
        r.sum = optionalDouble(st.value(4));
        r.personId = optionalInteger(st.value(5));
        r.personName = text(st.value(6));
        r.note = text(st.value(7));
        out.append(std::move(r));
    }
}

} // namespace

RecordDetails ReadRecordDetails(FbTransaction &tr, qint64 id, int parts)
{
    RecordDetails out;
    out.id = id;
    // parts is a bit set of the Details flags. It is kept in the result so a reader knows which
    // fields were filled.
    out.parts = parts;
    // A negative id means no record: the result comes back with found false and no query is run.
    if (id < 0)
        return out;
    if (parts & DetailsRecord)
        readRecord(tr, id, out);
    else
        out.found = tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION WHERE ID = ?"), {id}).toLongLong() > 0;
    if (!out.found)
        return out;
    if (parts & DetailsKeywords)
        readKeywords(tr, id, out);
    if (parts & DetailsStatuses)
        readStatuses(tr, id, out);
    if (parts & DetailsPictures)
        readPictures(tr, id, out);
    if (parts & DetailsQuantities)
        readQuantities(tr, id, out);
    if (parts & DetailsPurchases)
        readMoneyRows(tr, id, false, out.purchases);
    if (parts & DetailsSales)
        readMoneyRows(tr, id, true, out.sales);
    return out;
}

RecordDetails ReadRecordDetails(FbAttachment &attachment, qint64 id, int parts)
{
    // Read-only: the panels only look, and a snapshot keeps the parts of one
    // read consistent with each other.
    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    RecordDetails out = ReadRecordDetails(tr, id, parts);
    tr.commit();
    return out;
}

QByteArray ReadDetailsPictureBytes(FbAttachment &attachment, qint64 imageId)
{
    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT IMAGE FROM BAN_IMAGE WHERE ID = ?"));
    st.bind(0, imageId);
    st.open();
    // An image id with no row gives empty bytes.
    QByteArray out = st.fetch() ? bytes(st.value(0)) : QByteArray();
    st.close();
    tr.commit();
    return out;
}

bool LinkedSeriesKey::sameCards(const LinkedSeriesKey &other) const
{
    // A whole-series key never matches a single-card key, even when their ids are equal.
    if (wholeSeries() != other.wholeSeries())
        return false;
    if (!wholeSeries())
        return id == other.id;
    // Series compare without case, so "Series A" and "series a" count as the same cards.
    return countryId == other.countryId && series.compare(other.series, Qt::CaseInsensitive) == 0;
}

std::optional<LinkedSeriesKey> ReadLinkedSeriesKey(FbAttachment &attachment, qint64 id)
{
    if (id < 0)
        return std::nullopt;
    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    std::optional<LinkedSeriesKey> key;
    {
        FbStatement st(tr, QStringLiteral("SELECT COU_ID, SERIES FROM BAN_COLLECTION WHERE ID = ?"));
        st.bind(0, id);
        st.open();
        // A record that does not exist leaves the key empty, and ReadLinkedSeries then returns no
        // cards.
        if (st.fetch())
            key = LinkedSeriesKey{id, optionalInteger(st.value(0)), text(st.value(1))};
    }
    tr.commit();
    return key;
}

QVector<LinkedSeriesCard> ReadLinkedSeries(FbAttachment &attachment, qint64 id)
{
    const std::optional<LinkedSeriesKey> key = ReadLinkedSeriesKey(attachment, id);
    // Two transactions in turn: the key is read and committed first, then the cards are read in a
    // second one.
    return key ? ReadLinkedSeries(attachment, *key) : QVector<LinkedSeriesCard>();
}

QVector<LinkedSeriesCard> ReadLinkedSeries(FbAttachment &attachment, const LinkedSeriesKey &key)
{
    QVector<LinkedSeriesCard> out;
    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    const QString columns = QStringLiteral("SELECT ID, \"NAME\", DENOMINATION, CURRENCY, WORLD_PAPER_MONEY_NUMBER, CATALOG_NUMBER, "
                                           "IMAGE_FRONT_LARGE, IMAGE_BACK_LARGE, IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL FROM BAN_COLLECTION ");
    const bool wholeSeries = key.wholeSeries();
    {
        // A whole series is every record with the same series text and country, sorted by
        // DENOMINATION_SORT then id. Otherwise only the record itself is returned.
        FbStatement st(tr, wholeSeries ? columns + QStringLiteral("WHERE SERIES = ? AND COU_ID = ? ORDER BY DENOMINATION_SORT, ID")
                                       : columns + QStringLiteral("WHERE ID = ?"));
        // Binding *key.countryId needs the key to carry a country whenever wholeSeries() holds.
        if (wholeSeries)
            st.bindAll({key.series, *key.countryId});
        else
            st.bind(0, key.id);
        st.open();
        while (st.fetch()) {
            LinkedSeriesCard card;
            card.id = st.value(0).toLongLong();
            card.name = text(st.value(1));
            card.denomination = text(st.value(2));
            card.currency = text(st.value(3));
            card.worldPaperMoneyNumber = text(st.value(4));
            card.catalogNumber = text(st.value(5));
            // Blobs are fetched only when asked for, so the small picture
            // costs nothing when the large one is there.
            card.imageFront = bytes(st.value(6));
            if (card.imageFront.isEmpty())
                card.imageFront = bytes(st.value(8));
            card.imageBack = bytes(st.value(7));
            if (card.imageBack.isEmpty())
                card.imageBack = bytes(st.value(9));
            out.append(std::move(card));
        }
    }
    tr.commit();
    return out;
}

QString NameYearText(const QString &name, const std::optional<qint64> &firstYear, const std::optional<qint64> &lastYear)
{
    const auto year = [](const std::optional<qint64> &y) { return y ? QString::number(*y) : QString(); };
    // For example, "Dollar" with 1990 and 1995 gives "Dollar  (1990 - 1995)", and with no last
    // year it gives "Dollar  (1990 - )".
    return name + QStringLiteral("  (") + year(firstYear) + QStringLiteral(" - ") + year(lastYear) + QLatin1Char(')');
}

bool IsEmptyQuantityRow(const QuantityRow &r)
{
    // A row is empty when every quantity and value is zero, the album page is 0 or unset, and each
    // text field is blank after trimming. The condition name is not looked at.
    return r.quantityHave == 0 && r.quantityWish == 0 && r.quantityTrade == 0 && r.quantitySell == 0 && r.valueSell == 0 &&
           r.valueCatalog == 0 && r.valueCatalog2 == 0 && r.locationAlbumPage.value_or(0) == 0 && r.certifiedBy.trimmed().isEmpty() &&
           r.locationAlbum.trimmed().isEmpty() && r.location.trimmed().isEmpty();
}

QVector<QuantityRow> BuildConditionGrid(const QVector<ConditionListEntry> &conditionList, const QVector<QuantityRow> &stored)
{
    // stable_sort keeps entries of equal pos in the order they were read, which is POS then ID.
    QVector<ConditionListEntry> list = conditionList;
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.pos < b.pos; });
    QVector<QuantityRow> grid;
    grid.reserve(list.size() + stored.size());
    for (const ConditionListEntry &c : list) {
        QuantityRow row;
        // List rows take positions 1, 2, 3 in sorted order. Stored rows that need a row of their
        // own get the next numbers.
        row.pos = int(grid.size()) + 1;
        row.condition = c.condition;
        grid.append(row);
    }
    for (const QuantityRow &s : stored) {
        // The trimmed stored condition must equal the list text exactly, case included: " Fine "
        // matches "Fine", but "fine" does not.
        const QString condition = s.condition.trimmed();
        QuantityRow *target = nullptr;
        for (QuantityRow &g : grid) {
            if (g.condition == condition) {
                target = &g;
                break;
            }
        }
        // A new row is appended when no list entry matches, or when the match already holds a
        // stored row with its id set. So two stored rows with one condition both stay. For
        // example, list [Fine] with stored ids 5 and 9, both Fine, gives Fine at pos 1 holding id
        // 5 and a second Fine at pos 2 holding id 9.
        if (!target || target->id) {
            QuantityRow row;
            row.pos = int(grid.size()) + 1;
            row.condition = s.condition;
            grid.append(row);
            target = &grid.last();
        }
        const int pos = target->pos;
        // The copy below overwrites every field, so the grid position and condition text are saved
        // first and put back. A matched row keeps the list's spelling, and an appended one keeps
        // the stored text untrimmed.
        const QString keptCondition = target->condition;
        *target = s;
        target->pos = pos;
        target->condition = keptCondition;
        // An album page of 0 becomes unset, so a stored 0 and a NULL show alike.
        if (target->locationAlbumPage.value_or(0) == 0)
            target->locationAlbumPage.reset();
    }
    return grid;
}

MoneyTotals ComputeMoneyTotals(const QVector<MoneyRow> &purchases, const QVector<MoneyRow> &sales)
{
    // The sum adds each row's sum, with a missing sum counting as 0. The average divides it by the
    // pieces: sums 10 and 20 over quantities 1 and 3 give sum 30 and average 7.5. With no pieces
    // the average is 0.
    const auto total = [](const QVector<MoneyRow> &rows, double &sum, double &average) {
        qint64 pieces = 0;
        sum = 0;
        for (const MoneyRow &r : rows) {
            sum += r.sum.value_or(0);
            pieces += r.quantity.value_or(0);
        }
        average = pieces > 0 ? sum / double(pieces) : 0;
    };
    MoneyTotals t;
    total(purchases, t.purchaseSum, t.purchaseAverage);
    total(sales, t.saleSum, t.saleAverage);
    // Positive when sales brought in more than purchases cost.
    t.balance = t.saleSum - t.purchaseSum;
    return t;
}

QString FormatWholeNumber(qint64 value)
{
    return numberLocale().toString(qlonglong(value));
}

QString FormatMoney(double value, const QString &currency)
{
    // Always four decimals with group separators at first, e.g. 1234.5 gives 1,234.5000.
    QString out = numberLocale().toString(value, 'f', 4);
    // Four places are kept only where they say something: 2.5 shows 2.50,
    // 2.125 shows 2.125.
    for (int dropped = 0; dropped < 2 && out.endsWith(QLatin1Char('0')); ++dropped)
        out.chop(1);
    // A small negative rounds to -0.0000 and chops to -0.00; for example, -0.00001 ends up that
    // way. It is shown as 0.00 instead.
    if (out == QLatin1String("-0.00"))
        out = QStringLiteral("0.00");
    // A currency code follows after one space when given, e.g. 2.50 USD.
    return currency.isEmpty() ? out : out + QLatin1Char(' ') + currency;
}

QUrl ColnectBanknoteUrl(const QVariant &uniqueNumber, const QString &language)
{
    const QString number = uniqueNumber.isNull() ? QString() : uniqueNumber.toString().trimmed();
    // Only a number of 1 to 18 digits with no leading zero, and a language code of two or three
    // letters, pass. Anything else gives an empty URL, so no link is built from other text.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,17}$"));
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{2,3}$"));
    const QString lang = language.trimmed().toLower();
    if (!digits.match(number).hasMatch() || !letters.match(lang).hasMatch())
        return QUrl();
    return QUrl(QLatin1String(ColnectSites::WebSite) + QStringLiteral("/%1/banknotes/banknote/%2").arg(lang, number));
}

QUrl OpenableWebLink(const QString &link)
{
    QString t = link.trimmed();
    if (t.isEmpty())
        return {};
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        t.prepend(QLatin1String("http://"));
    // StrictMode rejects malformed text instead of repairing it.
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    // Only mailto with a non-empty address, and http or https with a host, are returned. Every
    // other scheme gives an empty URL.
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? QUrl() : url;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return {};
}

