#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

// Text as it arrives from the shipped lookup files and from the catalogue
// service: non-ASCII characters travel as "\uXXXX" escapes, and the catalogue
// adds a few escapes and quote forms of its own that we normalise here.
// "\u00a0" (lower-case, exactly) is dropped; "\/" becomes "/"; the
// typographic quotes “ „ » « become '"'; "\t" and "\\" are removed; a leading
// apostrophe or "~" turns every apostrophe or "~" into '"'. Trimmed.
QString CleanCatalogText(const QString &text);

// The 64 characters of the shipped files' six-bit text encoding, in the order
// of their values. It holds neither "=" (which ends decoding), ";" (field
// separator of the sample file), "-" (its record separator), "|" nor any
// whitespace, so an encoded line never collides with the file formats.
QLatin1StringView SixBitAlphabet();

// Six bits per input character, eight bits per output character (code 0 to
// 255). Stops at the first character outside the alphabet; leftover bits
// are dropped.
QString DecodeSixBitText(const QString &text);

// The inverse: the last character carries the remaining bits padded with
// zeros, which the decoder drops, so every byte string round-trips.
QString EncodeSixBitText(const QByteArray &latin1Bytes);

// Every UTF-16 unit above 127 as a lower-case "\uXXXX" escape, so the text
// survives the 8-bit encoding and CleanCatalogText restores it (surrogate
// pairs come back as pairs).
QString EscapeNonAscii(const QString &text);
