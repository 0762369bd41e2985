#include "db/CatalogText.h"

#include <array>

namespace {

constexpr char kAlphabet[] = ".8o154qRFduLSG_2EtJDIfO9NrWkBMe6aljKHspchZgvYiPTCyzbwm7AXQn03xUV";
static_assert(sizeof(kAlphabet) == 65, "the six-bit alphabet needs 64 characters");

// Value of each ASCII character in the alphabet, -1 for the rest.
constexpr std::array<signed char, 128> makeValues()
{
    // Every entry starts at -1, so decoding stops at any character that is not in the alphabet.
    std::array<signed char, 128> values{};
    for (auto &value : values)
        value = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return values;
}

constexpr std::array<signed char, 128> kValues = makeValues();

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Step 1 of the cleaning: one pass from left to right, so an escape that
// produces a backslash does not start another escape.
QString unescapeUnicode(const QString &text)
{
    if (!text.contains(QLatin1String("\\u")))
        return text;
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        // Needs a backslash, a 'u' and four more characters. A shorter or non-hex sequence is
        // copied character by character, backslash included.
        if (text[at] == u'\\' && at + 6 <= size && text[at + 1] == u'u') {
            int code = 0;
            bool isHex = true;
            for (int i = 2; i < 6; ++i) {
                const int digit = hexValue(text[at + i]);
                if (digit < 0) {
                    isHex = false;
                    break;
                }
                code = code * 16 + digit;
            }
            if (isHex) {
                // The catalogue pads names with no-break spaces written
                // exactly this way; they are dropped rather than restored.
                if (QStringView(text).sliced(at + 2, 4) != QLatin1String("00a0"))
                    result += QChar(char16_t(code));
                at += 6;
                continue;
            }
        }
        result += text[at];
        ++at;
    }
    return result;
}

} // namespace

QLatin1StringView SixBitAlphabet()
{
    // The length of 64 leaves out the array's terminating null.
    return QLatin1StringView(kAlphabet, 64);
}

QString CleanCatalogText(const QString &text)
{
    // Unescaping comes first, so escaped typographic quotes become real characters that the
    // replacements below can catch.
    QString result = unescapeUnicode(text);
    if (result.trimmed().isEmpty())
        return QString();

    result.replace(QLatin1String("\\/"), QLatin1String("/"));
    result.replace(QChar(0x201C), QLatin1Char('"')); // “
    result.remove(QLatin1String("\\t"));
    result.remove(QLatin1String("\\\\"));
    result.replace(QChar(0x201E), QLatin1Char('"')); // „
    result.replace(QChar(0x00BB), QLatin1Char('"')); // »
    result.replace(QChar(0x00AB), QLatin1Char('"')); // «
    if (result.startsWith(QLatin1Char('\'')))
        result.replace(QLatin1Char('\''), QLatin1Char('"'));
    if (result.startsWith(QLatin1Char('~')))
        result.replace(QLatin1Char('~'), QLatin1Char('"'));
    return result.trimmed();
}

QString DecodeSixBitText(const QString &text)
{
    QString result;
    result.reserve(text.size() * 3 / 4 + 1);
    quint32 bits = 0;
    int held = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Characters at or above 128 have no entry in the table and end the decoding the same way
        // as an unknown ASCII character.
        const int value = u < 128 ? kValues[u] : -1;
        if (value < 0)
            break;
        bits = (bits << 6) | quint32(value);
        held += 6;
        // Six bits arrive per character and one output character is emitted per eight. Four
        // characters (24 bits) give three characters; three characters (18 bits) give two, and the
        // last two bits are dropped.
        if (held >= 8) {
            held -= 8;
            result += QChar(char16_t((bits >> held) & 0xFF));
            // Keeps only the bits not yet emitted, so the accumulator never exceeds 13 bits.
            bits &= (1u << held) - 1;
        }
    }
    return result;
}

QString EncodeSixBitText(const QByteArray &latin1Bytes)
{
    QString result;
    // Rounds up to whole characters: 3 bytes give 24 bits and 4 characters, while 1 byte gives 8
    // bits and 2 characters.
    result.reserve((latin1Bytes.size() * 8 + 5) / 6);
    quint32 bits = 0;
    int held = 0;
    for (const char byte : latin1Bytes) {
        bits = (bits << 8) | quint32(static_cast<unsigned char>(byte));
        held += 8;
        while (held >= 6) {
            held -= 6;
            result += QLatin1Char(kAlphabet[(bits >> held) & 0x3F]);
        }
        bits &= (1u << held) - 1;
    }
    if (held > 0)
        result += QLatin1Char(kAlphabet[(bits << (6 - held)) & 0x3F]);
    return result;
}

QString EscapeNonAscii(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            result += c;
        } else {
            result += QLatin1String("\\u");
            // Lower-case hex padded to four digits, the form unescapeUnicode reads back. A
            // character outside the BMP is written as two escapes, one per UTF-16 unit, and a
            // no-break space comes back as nothing.
            result += QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0'));
        }
    }
    return result;
}
