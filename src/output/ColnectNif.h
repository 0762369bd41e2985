#pragma once

#include "common/ColnectSites.h"
#include "platform/KalvorError.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Colnect's "New Items Form": semicolon-separated text files, one per run of
// records of the same country and currency, with the front and back pictures
// beside them.

// One record as the form writes it. Columns that may be NULL keep QVariant.
struct ColnectRecord
{
    int id = 0;
    QVariant uniqueNumber; // the catalogue's number; NULL for the user's own records
    QString country;
    QVariant countryNumber;
    QString currency;
    QString series;
    QString catalogCode;
    QString denomination;
    QString name;
    QVariant firstIssuedYear;
    QVariant firstIssuedDate;
    QVariant lastIssuedYear;
    QVariant lastIssuedDate;
    QVariant frontFromCatalogue; // COLNECT_IMAGE_FRONT_EXISTS
    QByteArray front;
    QVariant backFromCatalogue;
    QByteArray back;
    QString size;
    QVariant mintage;
    QString description;
};

struct ColnectSubmitter
{
    QString name;
    QString email;
};

// A value as one cell: trimmed, in double quotes with quotes doubled, and ";".
QString ColnectCell(const QString &value);
// A header value: as it is, unless a ";", a quote or a line break would
// break the line; then quoted like a cell (without the ";").
QString ColnectHeaderValue(const QString &value);
// "yyyy-mm-dd" of the date when set, else the year when set, else empty.
QString ColnectIssueDate(const QVariant &date, const QVariant &year);
// Width and height in mm from a size text such as "155 x 75 mm".
struct ColnectSize
{
    QString width;
    QString height;
};
ColnectSize ColnectSizeMm(const QString &size);
// The currency's name: the text after the first "-" (the whole currency when
// it holds none), trimmed.
QString ColnectCurrencyName(const QString &currency);
// The country as a part of a file name: characters no file system takes, or
// that would make a hidden file or a path, become "_".
QString ColnectSafeFileName(const QString &country);
// D-BN-country.csv for the first file of a country, D-BN-country_k.csv for
// the k-th.
QString ColnectFileName(const QDate &day, const QString &country, int k);
// "000042_F.jpg" or "000042_B.jpg".
QString ColnectPictureName(int id, bool front);
// Whether a picture goes along: images wanted, the record has one, and it
// is not a catalogue picture of a catalogue record.
bool ColnectSendsPicture(bool includeImages, const QByteArray &picture, const QVariant &fromCatalogue,
                         const QVariant &uniqueNumber);
// The header block of a file, CR LF after each line.
QString ColnectHeader(const ColnectSubmitter &submitter, const QString &country, const QVariant &countryNumber,
                      const QString &currency);
// The record's line; the picture cells hold the names given (or empty).
QString ColnectRecordLine(const ColnectRecord &record, const QString &frontName, const QString &backName);

// The text in Windows-1252, or nothing when a character has no place there.
std::optional<QByteArray> ToWindows1252(const QString &text);
// The bytes of a file: Windows-1252 when every character fits, otherwise
// UTF-8 with a byte order mark, so no letter is lost.
QByteArray ColnectFileBytes(const QString &text);

// A file of the form that could not be made or written.
class ColnectFileError : public KalvorError
{
public:
    ColnectFileError(QString message, QString path) : KalvorError(std::move(message)), m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// Writes the records, in the order given (sorted by country and currency),
// into files of the form in a folder. A file's text is kept until the file
// ends, so its encoding can fit the whole text; files are created new and
// never overwrite one that is there.
class ColnectNifWriter
{
public:
    ColnectNifWriter(QString folder, QDate day, ColnectSubmitter submitter, bool includeImages);
    ~ColnectNifWriter();

    // Throws ColnectFileError when a file or picture cannot be written.
    void add(const ColnectRecord &record);
    // Writes the last file. Throws like add().
    void finish();
    // The names (without folder) of every file written, in order.
    const QStringList &files() const { return m_files; }

private:
    void closeFile();
    void writePicture(const QString &name, const QByteArray &bytes);

    QString m_folder;
    QDate m_day;
    ColnectSubmitter m_submitter;
    bool m_includeImages = true;
    bool m_open = false;
    QString m_country;  // of the current run, trimmed
    QString m_currency; // of the current run, trimmed
    QString m_fileName;
    QString m_text;
    QHash<QString, int> m_filesPerName; // by the file name's country part, without case
    QStringList m_files;
};
