/*
 * Reads, edits and writes one INI file while keeping every line it does not interpret. load()
 * decodes the bytes and parse() splits the text into sections of Line records, each keeping its
 * original text. setValue() and remove() change those records in memory. serialize() writes
 * untouched lines back verbatim and rebuilds only changed pairs through writtenValue(), the
 * inverse of readValue(). Lookups go through sectionIndex() and keyIndex(), which are
 * case-insensitive first-match scans, so the first of two equal names wins everywhere.
 * m_sections[0] always exists and holds the lines before the first heading.
 */
#include "common/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Every written line ends with CR LF, the last one included, so parse() must drop the empty piece
// that follows the final line end.
const QLatin1String LineEnd("\r\n");

// Names match regardless of case, so "Grid" and "GRID" find the same section or key.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Two characters are needed, so a lone '"' counts as unquoted while "" counts as quoted with an
// empty inside.
bool isQuoted(QStringView text)
{
    return text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"');
}

// Rejects any key that parse() would not read back as the same key. Blanks at either end would be
// trimmed away, an '=' would split the line earlier, and a leading ';', '#' or '[' could make the
// line a comment or a heading.
bool isWritableKey(const QString &key)
{
    return !key.isEmpty() && key.trimmed().size() == key.size() && !key.contains(u'=') && !hasLineBreak(key)
           && !key.startsWith(u';') && !key.startsWith(u'#') && !key.startsWith(u'[');
}

// A section name only has to stay on one line. Brackets and blanks inside it survive, because the
// heading keeps everything between the outer brackets.
bool isWritableSection(const QString &name)
{
    return !hasLineBreak(name);
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F, where Latin-1 has
// control characters that no text file holds. The five bytes Windows leaves
// unassigned keep their Latin-1 meaning.
const char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte becomes exactly one character, so the text is as long as the data. Only bytes
// 0x80..0x9F go through the table; every other byte keeps its Latin-1 code.
QString fromWindows1252(const QByteArray &data)
{
    QString text(data.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : data) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = (code >= 0x80 && code < 0xA0) ? QChar(Windows1252High[code - 0x80]) : QChar(code);
    }
    return text;
}

// A UTF-8 mark is cut first. A recognised encoding other than UTF-8 then decides the decoding.
// Otherwise strict UTF-8 is tried, and a single decoding error anywhere sends the whole file
// through fromWindows1252().
QString decode(QByteArray data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(data);
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        return decoder(data);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(data);
    return utf8.hasError() ? fromWindows1252(data) : text;
}

// The value part of a line, already trimmed.
QString readValue(const QString &text)
{
    // An unquoted text is returned unchanged, backslashes included. For a quoted text, only the
    // inside is unescaped, so blanks inside the quotes survive the trimming that parse() did.
    if (!isQuoted(text))
        return text;
    const QStringView inner = QStringView(text).mid(1, text.size() - 2);
    QString value;
    value.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // A backslash followed by anything other than n, r or a backslash, or one that ends the
        // value, stays as it is. This is how the single backslashes writtenValue leaves in paths
        // come back.
        if (c == u'\\' && i + 1 < inner.size()) {
            const QChar next = inner[i + 1];
            if (next == u'n' || next == u'r' || next == u'\\') {
                value += next == u'n' ? u'\n' : next == u'r' ? u'\r' : u'\\';
                ++i;
                continue;
            }
        }
        value += c;
    }
    return value;
}

QString writtenValue(const QString &value)
{
    // Quotes are needed only where reading would change the value: parse() trims after '=', strips
    // one pair of surrounding quotes and ends at a line break. Example: the;a;an is written bare,
    // while "  x" (with two leading blanks) is written inside quotes.
    const bool verbatim = value.trimmed().size() == value.size() && !isQuoted(value) && !hasLineBreak(value);
    if (verbatim)
        return value;

    QString text;
    text.reserve(value.size() + 2);
    text += u'"';
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\n') {
            text += QLatin1String("\\n");
        } else if (c == u'\r') {
            text += QLatin1String("\\r");
        } else if (c == u'\\') {
            // Doubled only where the reader would take it for an escape, so
            // that paths stay readable.
            const QChar next = i + 1 < value.size() ? value[i + 1] : QChar();
            // Example: in C:\notes the backslash is doubled, because readValue would turn \n into
            // a line feed, while C:\Data keeps a single backslash. A backslash before a real line
            // break is doubled too, because that break is written as \n right after it.
            const bool ambiguous =
                next == u'n' || next == u'r' || next == u'\\' || next == u'\n' || next == u'\r';
            text += ambiguous ? QLatin1String("\\\\") : QLatin1String("\\");
        } else {
            text += c;
        }
    }
    text += u'"';
    return text;
}

} // namespace

// Only a line without a key can be blank; a key line with an empty value is not.
bool IniFile::isBlank(const Line &line)
{
    return line.key.isEmpty() && line.text.trimmed().isEmpty();
}

// m_sections starts with the empty leading section, so m_sections[0] exists even before load().
IniFile::IniFile(const QString &path)
    : m_path(path)
    , m_sections(1)
{
}

bool IniFile::load()
{
    // Resetting first means a failed read leaves an empty object rather than stale content.
    m_sections = QList<Section>(1);
    if (m_path.isEmpty() || !QFile::exists(m_path))
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    parse(decode(data));
    return true;
}

void IniFile::parse(const QString &text)
{
    // Splitting on LF alone handles both LF and CR LF files; the CR is chopped from each line
    // below.
    QStringList lines = text.split(u'\n');
    // The line end of the last line opens no further line.
    if (lines.last().isEmpty())
        lines.removeLast();

    // Lines belong to section 0 until the first heading appears.
    qsizetype current = 0;
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();

        // A heading whose name is already known continues that section and keeps its first heading
        // text. Only a new name appends a Section whose heading is the raw line.
        if (trimmed.size() >= 2 && trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2);
            current = sectionIndex(name);
            if (current < 0) {
                m_sections.append(Section{name, line, {}});
                current = m_sections.size() - 1;
            }
            continue;
        }

        Section &section = m_sections[current];
        Line entry;
        entry.text = line;
        const qsizetype equals = trimmed.indexOf(u'=');
        // The line is trimmed, so a '=' past its first character has a key before it.
        if (equals > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            const QString key = trimmed.left(equals).trimmed();
            // A later duplicate of a key is dropped entirely, not kept as text, so it vanishes on
            // the next save.
            if (keyIndex(section, key) >= 0)
                continue;
            entry.key = key;
            entry.value = readValue(trimmed.mid(equals + 1).trimmed());
        }
        // Comments, blank lines and lines without a key are stored with keepText true, so they are
        // written back exactly as read.
        section.lines.append(entry);
    }
}

QByteArray IniFile::serialize() const
{
    QString text;
    // Section 0 writes no heading. A section added by setValue() has an empty heading, so one is
    // built from its name.
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections.at(s);
        if (s > 0) {
            if (section.heading.isEmpty())
                text += u'[' + section.name + u']';
            else
                text += section.heading;
            text += LineEnd;
        }
        for (const Line &line : section.lines) {
            // Read lines keep their text until setValue() changes the value. New and changed pairs
            // are rebuilt as key=value, with quotes only where needed.
            if (line.keepText)
                text += line.text;
            else
                text += line.key + u'=' + writtenValue(line.value);
            text += LineEnd;
        }
    }
    // The output is always UTF-8 without a mark, whatever encoding the file was read in.
    return text.toUtf8();
}

bool IniFile::save() const
{
    if (m_path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file that only commit() puts in place. A short write is
    // therefore cancelled and leaves the old file intact.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = serialize();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

qsizetype IniFile::sectionIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (sameName(m_sections.at(i).name, name))
            return i;
    }
    return -1;
}

qsizetype IniFile::keyIndex(const Section &section, const QString &key)
{
    // An empty key never matches, so the keyless kept lines are never found as keys.
    if (key.isEmpty())
        return -1;
    for (qsizetype i = 0; i < section.lines.size(); ++i) {
        if (sameName(section.lines.at(i).key, key))
            return i;
    }
    return -1;
}

const IniFile::Line *IniFile::find(const QString &section, const QString &key) const
{
    const qsizetype s = sectionIndex(section);
    if (s < 0)
        return nullptr;
    const Section &found = m_sections.at(s);
    const qsizetype k = keyIndex(found, key);
    // The returned pointer points into m_sections and stays valid only until the next change.
    return k < 0 ? nullptr : &found.lines.at(k);
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *line = find(section, key);
    return line ? line->value : defaultValue;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    if (!isWritableSection(section) || !isWritableKey(key)) {
        qWarning("IniFile: [%s] %s cannot be written to %s", qUtf8Printable(section), qUtf8Printable(key),
                 qUtf8Printable(m_path));
        return;
    }

    qsizetype s = sectionIndex(section);
    if (s < 0) {
        // Keep sections apart by a blank line, as people lay these files out.
        Section &last = m_sections.last();
        // A file that is still completely empty gets no blank line. Otherwise one blank line is
        // added, unless the last section already ends with one.
        const bool fileEmpty = m_sections.size() == 1 && last.lines.isEmpty();
        if (!fileEmpty && (last.lines.isEmpty() || !isBlank(last.lines.last())))
            last.lines.append(Line{});
        // The heading stays empty, so serialize() builds "[name]" for it.
        m_sections.append(Section{section, QString(), {}});
        s = m_sections.size() - 1;
    }

    Section &target = m_sections[s];
    const qsizetype k = keyIndex(target, key);
    if (k >= 0) {
        Line &line = target.lines[k];
        // Setting an unchanged value leaves keepText set, so the line keeps its original spacing
        // or quotes.
        if (line.value != value) {
            line.value = value;
            line.keepText = false;
        }
        return;
    }

    // After the last key; in a section without keys, after its last comment.
    // Either way trailing blank lines keep separating it from the next heading.
    qsizetype afterLastKey = -1;
    qsizetype afterLastText = 0;
    // The loop scans from the end and stops at the first key it meets; on the way, afterLastText
    // records the position after the last non-blank line. Example: with lines a=1, ;c and a blank
    // line, afterLastKey is 1, so the new key goes between a=1 and ;c. With only ;c and a blank
    // line, the new key goes after ;c. An empty section gets it at 0.
    for (qsizetype i = target.lines.size() - 1; i >= 0 && afterLastKey < 0; --i) {
        const Line &line = target.lines.at(i);
        if (!line.key.isEmpty())
            afterLastKey = i + 1;
        else if (afterLastText == 0 && !isBlank(line))
            afterLastText = i + 1;
    }
    // keepText is false, so serialize() writes this line from its key and value.
    target.lines.insert(afterLastKey >= 0 ? afterLastKey : afterLastText, Line{key, value, QString(), false});
}

void IniFile::remove(const QString &section, const QString &key)
{
    const qsizetype s = sectionIndex(section);
    if (s < 0)
        return;
    const qsizetype k = keyIndex(m_sections.at(s), key);
    if (k >= 0)
        m_sections[s].lines.removeAt(k);
}

void IniFile::removeSection(const QString &section)
{
    const qsizetype s = sectionIndex(section);
    // The leading section is only emptied, never removed, because m_sections[0] must always exist.
    if (s == 0)
        m_sections[0].lines.clear();
    else if (s > 0)
        m_sections.removeAt(s);
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (qsizetype s = 0; s < m_sections.size(); ++s) {
        const Section &section = m_sections.at(s);
        // Comments alone do not make section 0 listed; it needs at least one key.
        const bool hasKeys = std::any_of(section.lines.cbegin(), section.lines.cend(),
                                         [](const Line &line) { return !line.key.isEmpty(); });
        if (s > 0 || hasKeys)
            names.append(section.name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    const qsizetype s = sectionIndex(section);
    if (s < 0)
        return names;
    for (const Line &line : m_sections.at(s).lines) {
        if (!line.key.isEmpty())
            names.append(line.key);
    }
    return names;
}

int IniFile::intValue(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // A missing key reads as an empty text, which fails toInt and gives defaultValue; "12abc" does
    // the same.
    const int number = value(section, key).trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

bool IniFile::boolValue(const QString &section, const QString &key, bool defaultValue) const
{
    // A missing key gives an empty text, which matches neither list and so gives defaultValue.
    const QString text = value(section, key).trimmed();
    for (const char *yes : {"1", "true", "yes"}) {
        if (text.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char *no : {"0", "false", "no"}) {
        if (text.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    }
    return defaultValue;
}

void IniFile::setInt(const QString &section, const QString &key, int value)
{
    setValue(section, key, QString::number(value));
}

void IniFile::setBool(const QString &section, const QString &key, bool value)
{
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
