#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One INI file, read whole by load(), changed in memory, written whole by
// save(). The files in the user folder (General.ini, Database.ini, the grid and
// export files) are plain INI files as Windows programs write them, shared with
// earlier versions and with users who edit them by hand.
//
// Why not QSettings: its INI format is a dialect of its own. An unquoted ';'
// starts a comment there (SORT_OMIT_WORDS=the;a;an reads as "the"), an
// unquoted ',' splits the value into a list, it escapes and percent-encodes
// what it writes, writes other types as @Variant(...), drops the comments of a
// hand-edited file when it rewrites it, and caches each file per process so a
// file changed on disk is not read again.
//
// How a file is read:
//   [Section]      a heading: the line is trimmed, and the name is exactly
//                  what stands between the brackets ("[ A ]" names " A ").
//   KEY=value      key and value are trimmed; the value is everything after
//                  the first '=', taken literally, except that one pair of
//                  double quotes around the whole value is removed.
//   anything else  comments (';' or '#'), blank lines and lines without '='
//                  mean nothing here and are written back where they stood.
// Keys before the first heading belong to the section with the empty name and
// are written back before the first heading. Within a section the first of two
// equal keys wins, as on Windows; the later line is dropped on the next save.
// A heading that appears a second time continues the first section; its lines
// are written under the first heading on the next save.
// Section and key names compare case-insensitively, as on Windows, and keep
// the spelling they were first written with.
//
// How values are written: as they are, so that a person sees
// SORT_OMIT_WORDS=the;a;an and can edit it. Only a value that would not come
// back verbatim goes in double quotes: one with blanks at either end, one that
// itself begins and ends with '"', one that holds a line break. Inside those
// quotes, and only there, a line feed is written as the two characters \n, a
// carriage return as \r, and a backslash that would otherwise be taken for the
// start of one of these is doubled (\\); every other backslash stands for
// itself, so "  C:\Notes\" keeps its backslashes. Reading undoes exactly that,
// which means that in a hand-written quoted value \n, \r and \\ are escapes.
//
// Encoding: written as UTF-8 without byte order mark, with CR LF line ends.
// Read: LF or CR LF; a UTF-8 byte order mark is dropped; a file with a UTF-16
// byte order mark is read as UTF-16; a file that is not valid UTF-8 is read as
// Windows-1252 (Latin-1 plus € and the typographic quotes in 0x80..0x9F), the
// way older versions wrote it.
//
// Names must be writable: a key is not empty, has no blanks at either end, no
// '=' and no line break, and does not start with ';', '#' or '['; a section
// name has no line break. setValue() refuses any other name with a warning.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }

    // Replaces what is in memory with the file. A missing file (or an empty
    // path) reads as an empty file. False only when an existing file cannot be
    // read; the object is then empty, and saving it would lose the file.
    bool load();

    // Writes everything through a temporary file that replaces the old one
    // only when complete. False, and nothing created, when the path is empty or
    // its folder does not exist; false when writing fails.
    bool save() const;

    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    bool contains(const QString &section, const QString &key) const;
    // A new key goes after the last key of its section, a new section at the
    // end of the file after a blank line.
    void setValue(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);
    // Removes the heading and every line under it, comments included.
    void removeSection(const QString &section);

    // In file order. The empty name is listed only when keys stand before the
    // first heading.
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // The whole value, trimmed, as a decimal number; otherwise defaultValue.
    int intValue(const QString &section, const QString &key, int defaultValue) const;
    // 1/0, true/false, yes/no in any case; anything else gives defaultValue.
    bool boolValue(const QString &section, const QString &key, bool defaultValue) const;
    void setInt(const QString &section, const QString &key, int value);
    // Writes 1 or 0, as the other programs reading these files expect.
    void setBool(const QString &section, const QString &key, bool value);

private:
    struct Line
    {
        QString key; // empty for a line that is only kept
        QString value;
        QString text;          // the line as read
        bool keepText = true;  // false once the pair changed: text is rebuilt on save
    };
    struct Section
    {
        QString name;
        QString heading; // as read; empty for a new section and for the part before the first heading
        QList<Line> lines;
    };

    void parse(const QString &text);
    QByteArray serialize() const;
    qsizetype sectionIndex(const QString &name) const;
    static qsizetype keyIndex(const Section &section, const QString &key);
    static bool isBlank(const Line &line);
    const Line *find(const QString &section, const QString &key) const;

    QString m_path;
    // [0] is the part before the first heading, present even when empty.
    QList<Section> m_sections;
};
