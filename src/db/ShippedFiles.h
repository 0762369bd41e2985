#pragma once

#include "platform/KalvorError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Readers of the files shipped in the program's Resource folder. They return
// plain values; putting them into a collection file is the caller's business.

// A shipped file is not there. The message is the one shown to the user.
class MissingResourceError : public KalvorError
{
public:
    explicit MissingResourceError(const QString &path);
    const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

// One language offered for country and keyword names (Language.dat).
struct LanguageRow
{
    QString id;          // language code, e.g. "en"
    QString name;        // English name, or the only name given
    QString nameUnicode; // name in its own language
    QString nameShow;    // "Deutsch - German", or the one name
};

struct LookupEntry
{
    QString number; // catalogue number, trimmed, as written
    QString name;   // cleaned
};

// The countries and keywords put into every new collection file.
struct DatabaseInfoFile
{
    QVector<LookupEntry> countries;
    QVector<LookupEntry> keywords;
};

// One record of SampleData.dat, fields 1 to 20 in order. Text is decoded and
// cleaned; a blank field is empty.
struct SampleNote
{
    QString name, countryNumber, series, issuedYear, denomination, currency, mintage, size,
        worldPaperMoneyNumber, firstIssuedYear, firstIssuedDate, lastIssuedYear, lastIssuedDate,
        uniqueNumber;
    QStringList keywordNumbers, statusIds; // trimmed, blanks dropped
    QByteArray frontSmall, frontLarge, backSmall, backLarge; // picture file bytes
};

// Each reader throws MissingResourceError when the file does not exist and
// KalvorError when it cannot be read.
QVector<LanguageRow> ReadLanguageFile(const QString &path);
DatabaseInfoFile ReadDatabaseInfoFile(const QString &path);
// Records with fewer than 20 fields are skipped, as is text after the last
// "-----" line.
QVector<SampleNote> ReadSampleDataFile(const QString &path);
// Writes records in the same form, one line each and "-----" after every
// one. Text goes through the reader's cleaning on the way back, so quotes
// and no-break spaces come back as that cleaning makes them. Throws
// KalvorError when the file cannot be written.
void WriteSampleDataFile(const QString &path, const QVector<SampleNote> &notes);

// The folder "Resource" beside the program; KALVOR_RESOURCE_DIR, when set,
// points elsewhere (tests use the files the build generated).
QString ResourceFolder();
// The user guide, Help/index.html in that folder (whether it exists or not).
QString UserGuidePath();
