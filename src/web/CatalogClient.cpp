#include "web/CatalogClient.h"

#include "common/QorSettings.h"
#include "db/CatalogText.h"
#include "platform/net/HttpClient.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KALVOR_X86_AVX2 1
#endif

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

void splitFields(QByteArrayView record, FieldViews &fields)
{
    fields.clear();
    qsizetype fieldStart = 0;
    while (true) {
        const qsizetype fieldEnd = record.indexOf(',', fieldStart);
        if (fieldEnd < 0) {
            fields.append(record.sliced(fieldStart));
            return;
        }
        fields.append(record.sliced(fieldStart, fieldEnd - fieldStart));
        fieldStart = fieldEnd + 1;
    }
}

// Calls handle(fields) for each record, with views into one cleaned copy of
// the text; a packet of several megabytes is cut up without copying it again.
// trimFront false: text continues a list after one of its ";", so its start
// is inside the list and not trimmed.
template<typename Handler>
void forEachRecord(QByteArrayView text, Handler &&handle, bool trimFront = true)
{
    const QByteArray cleaned = stripBrackets(text);
    QByteArrayView all = cleaned;
    if (trimFront) {
        all = trimmedView(all);
    } else {
        while (!all.isEmpty() && isBlankByte(all.back()))
            all.chop(1);
    }
    if (all.isEmpty())
        return;
    FieldViews fields;
    qsizetype recordStart = 0;
    while (recordStart <= all.size()) {
        qsizetype recordEnd = all.indexOf(';', recordStart);
        if (recordEnd < 0)
            recordEnd = all.size();
        splitFields(all.sliced(recordStart, recordEnd - recordStart), fields);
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

// The value of a character already in its place among the 24 bits of a
// group (index: position in the group); kBase64Bad for anything else.
constexpr quint32 kBase64Bad = 0x80000000u;
constexpr std::array<std::array<quint32, 256>, 4> makeBase64Shifted()
{
    std::array<std::array<quint32, 256>, 4> tables{};
    for (int position = 0; position < 4; ++position)
        for (int c = 0; c < 256; ++c)
            tables[position][c] = kBase64Values[c] < 0 ? kBase64Bad
                                                       : quint32(kBase64Values[c]) << (18 - 6 * position);
    return tables;
}

constexpr std::array<std::array<quint32, 256>, 4> kBase64Shifted = makeBase64Shifted();

#if defined(KALVOR_X86_AVX2)
// Decodes blocks of 32 characters into 24 bytes each, 32 characters at a
// time: the pictures are most of a packet. Each block's store reaches 8
// bytes beyond its 24, so the caller leaves room behind the last one. False
// when a character is not one of the 64 (the caller then reads the field
// the forgiving way, as without this step).
__attribute__((target("avx2"))) bool decodeBase64BlocksAvx2(const unsigned char *in, qsizetype blocks,
                                                            unsigned char *out)
{
    // A character is told by its two halves. The high half gives its class
    // (one bit), the low half the classes in which it is no Base64
    // character: "+" and "/" (0x2B, 0x2F), digits (0x30-0x39), letters
    // (0x41-0x5A, 0x61-0x7A), and a class for everything else.
    const __m256i badLow = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                            0x1B, 0x1B, 0x1B, 0x1A, //
                                            0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                            0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i classOfHigh = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                                 0x10, 0x10, 0x10, 0x10, //
                                                 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                                 0x10, 0x10, 0x10, 0x10);
    // What turns a character into its value, by high half: "/" (moved to
    // index 1) +16, "+" +19, digits +4, A-Z -65, a-z -71.
    const __m256i shiftOfHigh = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, //
                                                 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slashChar = _mm256_set1_epi8('/');
    // Bytes 2, 1, 0 of each 32-bit group hold the three bytes in order.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, //
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    __m256i invalid = _mm256_setzero_si256();
    for (qsizetype b = 0; b < blocks; ++b, in += 32, out += 24) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(v, 4), nibble);
        const __m256i low = _mm256_and_si256(v, nibble);
        invalid = _mm256_or_si256(invalid, _mm256_and_si256(_mm256_shuffle_epi8(badLow, low),
                                                            _mm256_shuffle_epi8(classOfHigh, high)));
        const __m256i shiftIndex = _mm256_add_epi8(high, _mm256_cmpeq_epi8(v, slashChar));
        const __m256i values = _mm256_add_epi8(v, _mm256_shuffle_epi8(shiftOfHigh, shiftIndex));
        // Pairs of 6 bits to 12 (first * 64 + second), pairs of those to 24.
        const __m256i twelve = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i bits = _mm256_madd_epi16(twelve, _mm256_set1_epi32(0x00011000));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bits, order), together);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), bytes);
    }
    return _mm256_testz_si256(invalid, invalid) != 0;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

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
    // Every group but the last has no padding: four table look-ups give its
    // 24 bits, and a bad character sets a bit above them that is checked
    // once at the end. Each group stores four bytes, the fourth being
    // overwritten by the next group; the last group, decoded below, always
    // gives at least one byte, so the store stays inside out.
    qsizetype g = 0;
#if defined(KALVOR_X86_AVX2)
    // At least 16 characters stay for the steps below: the last group is
    // theirs, and the output they write is room for the blocks' long stores.
    if (size >= 48 && haveAvx2()) {
        const qsizetype blocks = (size - 16) / 32;
        if (!decodeBase64BlocksAvx2(p, blocks, o))
            return false;
        p += blocks * 32;
        o += blocks * 24;
        g = blocks * 8;
    }
#endif
    quint32 bad = 0;
    for (; g + 1 < groups; ++g, p += 4, o += 3) {
        const quint32 bits = kBase64Shifted[0][p[0]] | kBase64Shifted[1][p[1]] | kBase64Shifted[2][p[2]]
                             | kBase64Shifted[3][p[3]];
        bad |= bits;
        const quint32 bytes = qToBigEndian(bits << 8);
        std::memcpy(o, &bytes, 4);
    }
    if (bad & kBase64Bad)
        return false;
    for (g = groups > 0 ? groups - 1 : 0; g < groups; ++g, p += 4) {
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
    QString text = CleanCatalogText(DecodeCatalogFieldRaw(field));
    // A control character (sent escaped, or a byte damaged on the way) is no
    // part of a name; left in, it would break lines in lists and exports.
    // Line breaks and tabs part words; they become blanks.
    const auto isControl = [](QChar c) { return c.category() == QChar::Other_Control; };
    if (std::any_of(text.cbegin(), text.cend(), isControl)) {
        for (QChar &c : text) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        text.removeIf(isControl);
        text = text.trimmed();
    }
    return text;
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

namespace {

CatalogItem itemOf(const FieldViews &f)
{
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
    return item;
}

constexpr qsizetype kItemFields = 25;

#if defined(KALVOR_X86_AVX2)
__attribute__((target("avx2"))) const char *skipToListMarkAvx2(const char *from, const char *to)
{
    const __m256i open = _mm256_set1_epi8('[');
    const __m256i close = _mm256_set1_epi8(']');
    const __m256i semicolon = _mm256_set1_epi8(';');
    const __m256i bar = _mm256_set1_epi8('|');
    while (to - from >= 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
        const __m256i hits = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(block, open), _mm256_cmpeq_epi8(block, close)),
            _mm256_or_si256(_mm256_cmpeq_epi8(block, semicolon), _mm256_cmpeq_epi8(block, bar)));
        const unsigned mask = unsigned(_mm256_movemask_epi8(hits));
        if (mask != 0)
            return from + __builtin_ctz(mask);
        from += 32;
    }
    return from;
}
#endif

// The first list mark in [from, to), or to. The marks stand only between
// records, so where the processor can, the megabytes of Base64 are passed 32
// bytes at a time.
const char *findListMark(const char *from, const char *to)
{
#if defined(KALVOR_X86_AVX2)
    if (haveAvx2())
        from = skipToListMarkAvx2(from, to);
#endif
    while (from < to && !isListMark(static_cast<unsigned char>(*from)))
        ++from;
    return from;
}

// An empty record, which is all an empty continuation could add, has too
// few fields to be an item, so a continuation reads like the whole.
void readItems(QByteArrayView text, bool trimFront, QVector<CatalogItem> &items)
{
    forEachRecord(
        text,
        [&items](const FieldViews &f) {
            if (f.size() >= kItemFields)
                items.append(itemOf(f));
        },
        trimFront);
}

} // namespace

QVector<CatalogItem> ReadMainSearchReply(QByteArrayView reply)
{
    QVector<CatalogItem> items;
    readItems(reply, true, items);
    return items;
}

void MainSearchReader::start()
{
    m_pending.resize(0); // keeps the capacity for the next packet
    m_items.clear();
    m_state = State::Opening;
    m_scanned = 0;
    m_recordStart = 0;
    m_lastEnd = 0;
    m_first = true;
}

void MainSearchReader::feed(QByteArrayView piece)
{
    if (m_state == State::InRecord && !m_pending.isEmpty()) {
        // The record begun in an earlier piece gets the bytes up to just
        // past the first mark of this one: enough to see how it ends.
        const qsizetype before = m_pending.size();
        const qsizetype mark = findListMark(piece.data(), piece.data() + piece.size()) - piece.data();
        const qsizetype taken = std::min(piece.size(), mark + 5);
        m_pending.append(piece.data(), taken);
        readRecords(m_pending.constData(), m_pending.size());
        if (m_state == State::InRecord && m_recordStart >= before) {
            // The next record starts in this piece: read on there.
            m_recordStart -= before;
            m_scanned -= before;
            m_pending.resize(0);
        } else {
            m_pending.append(piece.data() + taken, piece.size() - taken);
            readRecords(m_pending.constData(), m_pending.size());
            return;
        }
    } else if (m_state != State::InRecord) {
        m_pending.append(piece.data(), piece.size());
        readRecords(m_pending.constData(), m_pending.size());
        if (m_state != State::InRecord)
            return;
        // Opened: the records are read where they lie from the next piece on.
        keepFrom(m_pending);
        return;
    } else {
        m_recordStart = m_scanned = 0;
    }
    // Nothing half-read before this piece: the records wholly inside it are
    // read where they lie, and only the rest is kept for the next piece.
    readRecords(piece.data(), piece.size());
    keepFrom(piece);
}

// Keeps the text of buffer from the record being received on, with the
// positions made relative to the kept text.
void MainSearchReader::keepFrom(QByteArrayView buffer)
{
    const qsizetype from = m_recordStart;
    const QByteArrayView rest = buffer.sliced(from);
    if (rest.data() == m_pending.constData() + from) {
        std::memmove(m_pending.data(), rest.data(), size_t(rest.size()));
        m_pending.resize(rest.size());
    } else {
        m_pending.resize(0);
        m_pending.append(rest.data(), rest.size());
    }
    m_recordStart = 0;
    m_scanned -= from;
    if (m_state == State::AfterLast)
        m_lastEnd -= from;
}

// The form read piece by piece: "[[" or "|[[", records without marks cut by
// "];[", and "];]|" at the very end. Each of these runs of marks is one the
// reading rules turn into nothing or into ";" whatever the rest of the text
// is, so a record that ends in "];[" is final as soon as it is in, and the
// text after it reads on its own as the rest of the list. Whatever else
// turns up (other marks, an empty record, anything after the end) leaves the
// rest of the text to the reading of the whole (State::Rest).
void MainSearchReader::readRecords(const char *base, qsizetype size)
{
    if (m_state == State::Opening) {
        if (size < 4)
            return;
        if (base[0] == '[' && base[1] == '[' && !isListMark(static_cast<unsigned char>(base[2])))
            m_recordStart = 2;
        else if (base[0] == '|' && base[1] == '[' && base[2] == '[' && !isListMark(static_cast<unsigned char>(base[3])))
            m_recordStart = 3;
        else
            m_state = State::Rest; // from m_recordStart, the very beginning
        if (m_state == State::Rest)
            return;
        m_state = State::InRecord;
        m_scanned = m_recordStart;
    }
    if (m_state == State::AfterLast && size > m_scanned)
        m_state = State::Rest;
    while (m_state == State::InRecord) {
        const qsizetype mark = findListMark(base + m_scanned, base + size) - base;
        if (size - mark < 4) {
            m_scanned = mark; // the run is not all in yet
            return;
        }
        if (base[mark] != ']' || base[mark + 1] != ';') {
            m_state = State::Rest;
        } else if (base[mark + 2] == '[' && !isListMark(static_cast<unsigned char>(base[mark + 3]))) {
            takeRecord(QByteArrayView(base + m_recordStart, mark - m_recordStart), false);
            m_recordStart = m_scanned = mark + 3;
        } else if (base[mark + 2] == ']' && base[mark + 3] == '|') {
            m_lastEnd = mark;
            m_scanned = mark + 4;
            m_state = size > m_scanned ? State::Rest : State::AfterLast;
        } else {
            m_state = State::Rest;
        }
    }
}

void MainSearchReader::takeRecord(QByteArrayView record, bool last)
{
    if (m_first) {
        while (!record.isEmpty() && isBlankByte(record.front()))
            record = record.sliced(1);
    }
    if (last) {
        while (!record.isEmpty() && isBlankByte(record.back()))
            record.chop(1);
    }
    m_first = false;
    FieldViews fields;
    splitFields(record, fields);
    if (fields.size() >= kItemFields)
        m_items.append(itemOf(fields));
}

QVector<CatalogItem> MainSearchReader::finish()
{
    if (m_state == State::AfterLast && m_scanned == m_pending.size()) {
        takeRecord(QByteArrayView(m_pending).sliced(m_recordStart, m_lastEnd - m_recordStart), true);
    } else {
        // The records before m_recordStart stand; the rest is read the way
        // the whole reply would be, trimmed at its start only when nothing
        // came before it.
        readItems(QByteArrayView(m_pending).sliced(m_recordStart), m_first, m_items);
    }
    QVector<CatalogItem> items = std::move(m_items);
    m_items = {};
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
    HttpClient &http = m_packetHttp;
    http.setKeepConnection(true);
    http.setConnectTimeout(m_connectTimeout);
    http.setTotalTimeout(m_totalTimeout);
    http.setMaxReplySize(m_maxReplySize);
    http.setCancelFlag(m_cancel);
    m_packetReader.start();
    http.get(url(CatalogPath::MainSearch, MainSearchQuery(installation, search, packetNumber)),
             [this](QByteArrayView piece) { m_packetReader.feed(piece); });
    return m_packetReader.finish();
}
