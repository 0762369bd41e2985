#include "web/CatalogClient.h"

#include "common/QorSettings.h"
#include "db/CatalogText.h"
#include "platform/net/HttpClient.h"

#include <QVarLengthArray>

#include <array>
#include <cstring>

// --- Query strings ---------------------------------------------------------

QueryParam QueryParam::optional(const QString &name, const QString &value)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? bare(name) : valued(name, trimmed);
}

QString EncodeQueryValue(const QString &value)
{
    const QByteArray utf8 = value.trimmed().toUtf8();
    QString encoded;
    encoded.reserve(utf8.size());
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                          || c == '.' || c == '_' || c == '~' || c == ',';
        if (keep) {
            encoded += QLatin1Char(char(c));
        } else {
            encoded += QLatin1Char('%');
            encoded += QLatin1Char(hex[c >> 4]);
            encoded += QLatin1Char(hex[c & 0x0F]);
        }
    }
    return encoded;
}

QString ComposeQuery(const QVector<QueryParam> &params)
{
    QString query = QStringLiteral("?");
    for (const QueryParam &param : params) {
        query += QLatin1Char('&') + param.name;
        if (param.form != QueryParam::Form::Bare)
            query += QLatin1Char('=');
        if (param.form == QueryParam::Form::Value)
            query += EncodeQueryValue(param.value);
    }
    return query;
}

CatalogInstallation CatalogInstallation::fromSettings()
{
    const TSettings &settings = Settings();
    return {settings.FInstallationID, settings.FApplicationID, settings.FOSVersion, settings.FAppVersionShow,
            settings.FColnectLanguage};
}

QString LookupListQuery(const QString &language)
{
    // The one request that starts with "?p1=" rather than "?&".
    return QStringLiteral("?p1=") + EncodeQueryValue(language);
}

QString CountryCountQuery()
{
    return ComposeQuery({QueryParam::bare(QStringLiteral("p1")), QueryParam::bare(QStringLiteral("p2")),
                         QueryParam::valued(QStringLiteral("p3"), QStringLiteral("1"))});
}

QString YearCountQuery(const QString &countryId)
{
    return ComposeQuery({QueryParam::valued(QStringLiteral("p1"), countryId), QueryParam::bare(QStringLiteral("p2"))});
}

QString RecordCountQuery(const CatalogSearch &search)
{
    return ComposeQuery({QueryParam::optional(QStringLiteral("p1"), search.country),
                         QueryParam::optional(QStringLiteral("p2"), search.keywords),
                         QueryParam::optional(QStringLiteral("p3"), search.years)});
}

QString MainSearchQuery(const CatalogInstallation &installation, const CatalogSearch &search, int packetNumber)
{
    return ComposeQuery({
        QueryParam::valued(QStringLiteral("p1"), installation.installationId),
        QueryParam::valued(QStringLiteral("p2"), installation.applicationId),
        QueryParam::valued(QStringLiteral("p3"), installation.osVersion),
        QueryParam::valued(QStringLiteral("p4"), installation.appVersion),
        QueryParam::bare(QStringLiteral("p5")),
        QueryParam::bare(QStringLiteral("p6")),
        QueryParam::bare(QStringLiteral("p7")),
        QueryParam::bare(QStringLiteral("p8")),
        QueryParam::bare(QStringLiteral("p9")),
        QueryParam::valued(QStringLiteral("p10"), installation.language),
        QueryParam::optional(QStringLiteral("p11"), search.country),
        QueryParam::optional(QStringLiteral("p12"), search.keywords),
        QueryParam::optional(QStringLiteral("p13"), search.years),
        QueryParam::valued(QStringLiteral("p14"), QString::number(packetNumber)),
    });
}

// --- Record lists and fields -----------------------------------------------

namespace {

using FieldViews = QVarLengthArray<QByteArrayView, 32>;

// The characters the list marks are made of; none of them occurs in Base64
// or in the "," between fields.
constexpr bool isListMark(unsigned char c)
{
    return c == '[' || c == ']' || c == ';' || c == '|';
}

// The brackets stripped in the order the lists are read: "];[" becomes ";",
// then "|[[", "];]|", "[[" and "]]" go. Every one of these is made of list
// marks only, and so is what replaces it, so no match can reach beyond a run
// of marks: applying the steps to each run on its own gives the same text as
// applying them to the whole, and the megabytes of Base64 between the runs
// are searched once (strcspn) instead of five times. Runs only shrink, so
// the text is rewritten in place.
QByteArray stripBrackets(QByteArrayView text)
{
    static constexpr char marks[] = "[];|";
    QByteArray out(text.data(), text.size()); // ends with a NUL, as strcspn needs
    char *const base = out.data();
    const qsizetype size = out.size();
    qsizetype read = 0;
    qsizetype write = 0;
    while (read < size) {
        qsizetype next = read + qsizetype(std::strcspn(base + read, marks));
        while (next < size && base[next] == '\0') // a NUL inside the text is plain content
            next += 1 + qsizetype(std::strcspn(base + next + 1, marks));
        if (write != read)
            std::memmove(base + write, base + read, size_t(next - read));
        write += next - read;
        if (next >= size)
            break;
        qsizetype runEnd = next;
        while (runEnd < size && isListMark(static_cast<unsigned char>(base[runEnd])))
            ++runEnd;
        QByteArray run(base + next, runEnd - next);
        run.replace("];[", ";");
        run.replace("|[[", "");
        run.replace("];]|", "");
        run.replace("[[", "");
        run.replace("]]", "");
        std::memcpy(base + write, run.constData(), size_t(run.size()));
        write += run.size();
        read = runEnd;
    }
    out.truncate(write);
    return out;
}

bool isBlankByte(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

QByteArrayView trimmedView(QByteArrayView view)
{
    qsizetype from = 0;
    qsizetype to = view.size();
    while (from < to && isBlankByte(view[from]))
        ++from;
    while (to > from && isBlankByte(view[to - 1]))
        --to;
    return view.sliced(from, to - from);
}

// Calls handle(fields) for each record, with views into one cleaned copy of
// the text; a packet of several megabytes is cut up without copying it again.
template<typename Handler>
void forEachRecord(QByteArrayView text, Handler &&handle)
{
    const QByteArray cleaned = stripBrackets(text);
    const QByteArrayView all = trimmedView(cleaned);
    if (all.isEmpty())
        return;
    FieldViews fields;
    qsizetype recordStart = 0;
    while (recordStart <= all.size()) {
        qsizetype recordEnd = all.indexOf(';', recordStart);
        if (recordEnd < 0)
            recordEnd = all.size();
        const QByteArrayView record = all.sliced(recordStart, recordEnd - recordStart);
        fields.clear();
        qsizetype fieldStart = 0;
        while (true) {
            qsizetype fieldEnd = record.indexOf(',', fieldStart);
            if (fieldEnd < 0) {
                fields.append(record.sliced(fieldStart));
                break;
            }
            fields.append(record.sliced(fieldStart, fieldEnd - fieldStart));
            fieldStart = fieldEnd + 1;
        }
        handle(fields);
        recordStart = recordEnd + 1;
    }
}

QString trimControl(const QString &text)
{
    // Trimming here means characters up to the blank; a no-break space is
    // content.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from].unicode() <= u' ')
        ++from;
    while (to > from && text[to - 1].unicode() <= u' ')
        --to;
    return text.mid(from, to - from);
}

int decimalField(QByteArrayView field, const char *what)
{
    const QString text = DecodeCatalogField(field);
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        throw CatalogReplyError(QStringLiteral("The catalogue service sent %1 that is not a number: \"%2\"")
                                    .arg(QLatin1String(what), text.left(40)));
    return value;
}

} // namespace

QVector<QVector<QByteArray>> ReadRecordList(QByteArrayView text)
{
    QVector<QVector<QByteArray>> records;
    forEachRecord(text, [&records](const FieldViews &fields) {
        QVector<QByteArray> record;
        record.reserve(fields.size());
        for (const QByteArrayView field : fields)
            record.append(field.toByteArray());
        records.append(std::move(record));
    });
    return records;
}

SplitReply SplitAtFirstBar(QByteArrayView reply)
{
    SplitReply split;
    const qsizetype bar = reply.indexOf('|');
    if (bar < 0) {
        split.second = reply;
        return split;
    }
    split.hasSeparator = true;
    split.first = reply.first(bar + 1);
    split.second = reply.sliced(bar);
    return split;
}

namespace {

constexpr std::array<signed char, 256> makeBase64Values()
{
    std::array<signed char, 256> values{};
    for (auto &value : values)
        value = -1;
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}

constexpr std::array<signed char, 256> kBase64Values = makeBase64Values();

// Standard Base64 in whole groups of four with "=" padding only at the end:
// what the service sends, decoded at table speed. False for anything else.
bool decodeStrictBase64(QByteArrayView in, QByteArray &out)
{
    const qsizetype size = in.size();
    if (size % 4 != 0)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const int padding = size == 0 ? 0 : (p[size - 1] == '=') + (size > 1 && p[size - 2] == '=');
    out.resize(size / 4 * 3 - padding);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    const qsizetype groups = size / 4;
    for (qsizetype g = 0; g < groups; ++g, p += 4) {
        const bool last = g == groups - 1;
        const int a = kBase64Values[p[0]];
        const int b = kBase64Values[p[1]];
        const int c = last && padding == 2 ? 0 : kBase64Values[p[2]];
        const int d = last && padding >= 1 ? 0 : kBase64Values[p[3]];
        if ((a | b | c | d) < 0)
            return false;
        const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        *o++ = static_cast<unsigned char>(bits >> 16);
        if (last && padding == 2)
            break;
        *o++ = static_cast<unsigned char>(bits >> 8);
        if (last && padding == 1)
            break;
        *o++ = static_cast<unsigned char>(bits);
    }
    return true;
}

} // namespace

QByteArray DecodeCatalogBytes(QByteArrayView field)
{
    QByteArray bytes;
    if (decodeStrictBase64(field, bytes))
        return bytes;
    // Anything unusual (line breaks, missing padding, stray characters) is
    // read the forgiving way; fromRawData reads it where it lies.
    return QByteArray::fromBase64(QByteArray::fromRawData(field.data(), field.size()));
}

QString DecodeCatalogFieldRaw(QByteArrayView field)
{
    return QString::fromLatin1(DecodeCatalogBytes(field));
}

QString DecodeCatalogField(QByteArrayView field)
{
    return trimControl(DecodeCatalogFieldRaw(field));
}

QString DecodeCatalogText(QByteArrayView field)
{
    return CleanCatalogText(DecodeCatalogFieldRaw(field));
}

// --- Replies ---------------------------------------------------------------

namespace {

QVector<CatalogLookupEntry> readLookupList(QByteArrayView list)
{
    QVector<CatalogLookupEntry> entries;
    forEachRecord(list, [&entries](const FieldViews &fields) {
        if (fields.size() < 2)
            return;
        CatalogLookupEntry entry{DecodeCatalogField(fields[0]), DecodeCatalogText(fields[1])};
        if (!entry.number.isEmpty())
            entries.append(std::move(entry));
    });
    return entries;
}

} // namespace

CatalogLookupLists ReadLookupListReply(QByteArrayView reply)
{
    const SplitReply split = SplitAtFirstBar(reply);
    CatalogLookupLists lists;
    lists.hasSeparator = split.hasSeparator;
    lists.countries = readLookupList(split.first);
    lists.keywords = readLookupList(split.second);
    return lists;
}

QVector<CatalogCountryCount> ReadCountryCountReply(QByteArrayView reply)
{
    QVector<CatalogCountryCount> countries;
    forEachRecord(SplitAtFirstBar(reply).first, [&countries](const FieldViews &fields) {
        if (fields.size() < 4)
            return;
        CatalogCountryCount country;
        country.id = DecodeCatalogFieldRaw(fields[0]);
        if (trimControl(country.id).isEmpty())
            return;
        country.name = DecodeCatalogText(fields[1]);
        country.nameCount = DecodeCatalogText(fields[2]);
        country.count = decimalField(fields[3], "a country count");
        countries.append(std::move(country));
    });
    return countries;
}

QVector<CatalogYearCount> ReadYearCountReply(QByteArrayView reply)
{
    QVector<CatalogYearCount> years;
    forEachRecord(SplitAtFirstBar(reply).second, [&years](const FieldViews &fields) {
        if (fields.size() < 3)
            return;
        CatalogYearCount year;
        year.id = DecodeCatalogField(fields[0]);
        if (year.id.isEmpty())
            return;
        year.name = DecodeCatalogText(fields[0]);
        year.nameCount = DecodeCatalogText(fields[1]);
        year.count = decimalField(fields[2], "a year count");
        years.append(std::move(year));
    });
    return years;
}

CatalogRecordCount ReadRecordCountReply(QByteArrayView reply)
{
    const QString text = QString::fromUtf8(reply).trimmed();
    const QStringList parts = text.split(QLatin1Char(';'));
    const auto number = [&](int index, const char *what) {
        const QString part = parts.value(index).trimmed();
        bool ok = !part.isEmpty();
        for (const QChar c : part)
            ok = ok && c >= u'0' && c <= u'9';
        const int value = ok ? part.toInt(&ok) : 0;
        if (!ok)
            throw CatalogReplyError(QStringLiteral("The catalogue service sent %1 that is not a number: \"%2\"")
                                        .arg(QLatin1String(what), text.left(40)));
        return value;
    };
    CatalogRecordCount count;
    count.packetSize = number(0, "a packet size");
    count.total = number(1, "a total");
    if (count.packetSize <= 0)
        throw CatalogReplyError(QStringLiteral("The catalogue service sent a packet size of 0."));
    return count;
}

QVector<CatalogItem> ReadMainSearchReply(QByteArrayView reply)
{
    QVector<CatalogItem> items;
    forEachRecord(reply, [&items](const FieldViews &f) {
        if (f.size() < 25)
            return;
        CatalogItem item;
        item.uniqueNumber = DecodeCatalogText(f[0]);
        item.name = DecodeCatalogText(f[1]);
        item.countryNumber = DecodeCatalogText(f[2]);
        item.series = DecodeCatalogText(f[3]);
        item.catalogCodes = DecodeCatalogText(f[4]);
        item.worldPaperMoneyNumber = DecodeCatalogText(f[5]);
        item.firstIssuedYear = DecodeCatalogText(f[6]);
        item.firstIssuedDate = DecodeCatalogText(f[7]);
        item.lastIssuedYear = DecodeCatalogText(f[8]);
        item.lastIssuedDate = DecodeCatalogText(f[9]);
        item.mintage = DecodeCatalogText(f[10]);
        item.currency = DecodeCatalogText(f[11]);
        item.denomination = DecodeCatalogText(f[12]);
        item.size = DecodeCatalogText(f[13]);
        item.frontMissingFlag = DecodeCatalogField(f[15]);
        item.frontUrl = DecodeCatalogText(f[16]);
        item.frontSmall = DecodeCatalogBytes(f[17]);
        item.frontLarge = DecodeCatalogBytes(f[18]);
        item.backMissingFlag = DecodeCatalogField(f[19]);
        item.backUrl = DecodeCatalogText(f[20]);
        item.backSmall = DecodeCatalogBytes(f[21]);
        item.backLarge = DecodeCatalogBytes(f[22]);
        items.append(std::move(item));
    });
    return items;
}

// --- The client ------------------------------------------------------------

CatalogClient::CatalogClient() : CatalogClient(Settings().FWebServiceHost) {}

CatalogClient::CatalogClient(const QString &host) : m_host(host.trimmed())
{
    while (m_host.endsWith(QLatin1Char('/')))
        m_host.chop(1);
}

QString CatalogClient::url(const char *path, const QString &query) const
{
    return m_host + QLatin1String(path) + query;
}

QByteArray CatalogClient::fetch(const char *path, const QString &query)
{
    HttpClient http;
    http.setConnectTimeout(m_connectTimeout);
    http.setTotalTimeout(m_totalTimeout);
    http.setMaxReplySize(m_maxReplySize);
    http.setCancelFlag(m_cancel);
    return http.get(url(path, query));
}

CatalogLookupLists CatalogClient::lookupLists(const QString &language)
{
    return ReadLookupListReply(fetch(CatalogPath::LookupList, LookupListQuery(language)));
}

QVector<CatalogCountryCount> CatalogClient::countryCounts()
{
    return ReadCountryCountReply(fetch(CatalogPath::SearchParamsCountList, CountryCountQuery()));
}

QVector<CatalogYearCount> CatalogClient::yearCounts(const QString &countryId)
{
    return ReadYearCountReply(fetch(CatalogPath::SearchParamsCountList, YearCountQuery(countryId)));
}

CatalogRecordCount CatalogClient::recordCount(const CatalogSearch &search)
{
    return ReadRecordCountReply(fetch(CatalogPath::SearchRecCount, RecordCountQuery(search)));
}

QVector<CatalogItem> CatalogClient::searchPacket(const CatalogInstallation &installation,
                                                 const CatalogSearch &search, int packetNumber)
{
    return ReadMainSearchReply(fetch(CatalogPath::MainSearch, MainSearchQuery(installation, search, packetNumber)));
}
