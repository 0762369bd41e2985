/*
 * Builds the text of Colnect's banknote form and writes it, with its pictures, into a folder. Free
 * functions turn single values into cells, header values, dates, sizes, currency names and file or
 * picture names, and ColnectHeader and ColnectRecordLine put them together into CR LF terminated
 * lines. ColnectNifWriter takes records in country-and-currency order. add() starts a new file
 * whenever the trimmed country or currency changes; it writes pictures at once but keeps the form
 * text in memory. closeFile() then encodes that text and appends it to the file, and finish() must
 * follow the last add() to write the final file.
 */
#include "output/ColnectNif.h"

#include "common/QorFunctions.h"
#include "common/QorSettings.h"

#include <QDir>
#include <QFile>

namespace {

// Every header line and record line ends with this CR LF pair.
const QString CrLf = QStringLiteral("\r\n");

// A NULL becomes an empty string; any other value is converted to text and trimmed.
QString trimmedText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString().trimmed();
}

bool isSizeSeparator(QChar c)
{
    // "x" as the form asks, and the capital and the multiplication sign that
    // people type just as often.
    return c == QLatin1Char('x') || c == QLatin1Char('X') || c == QChar(0x00D7);
}

// Digits plus the comma and the point, so decimal sizes such as "75,5" or "75.5" keep their
// separator.
bool isSizeCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') || c == QLatin1Char('.');
}

// Keeps only size characters and drops spaces, units and any other text, so " 155 mm" gives "155".
QString sizeCharacters(QStringView text)
{
    QString out;
    for (QChar c : text) {
        if (isSizeCharacter(c))
            out += c;
    }
    return out;
}

// Code points 0x80 to 0x9F of Windows-1252; 0 where the code page has none.
constexpr char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// For example, a "b" becomes "a ""b""";. Every cell carries its own trailing ";", so a record line
// is just its cells strung together.
QString ColnectCell(const QString &value)
{
    QString text = value.trimmed();
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1String("\";");
}

// One special character is enough to quote the whole value. "Euro" comes back untouched, while A;B
// becomes "A;B" with the quotes. Unlike ColnectCell, nothing is trimmed here.
QString ColnectHeaderValue(const QString &value)
{
    static const QString special = QStringLiteral(";\"\r\n");
    for (QChar c : value) {
        if (special.contains(c)) {
            QString text = value;
            text.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + text + QLatin1Char('"');
        }
    }
    return value;
}

// The date is used only when it is set, is a valid QDate and is not the value IsNoDate flags.
// Otherwise the year column is used, trimmed, and a NULL year gives an empty cell.
QString ColnectIssueDate(const QVariant &date, const QVariant &year)
{
    if (!date.isNull() && date.toDate().isValid() && !IsNoDate(date.toDate()))
        return DateToIsoText(date.toDate());
    return trimmedText(year);
}

// Trace of "155 x 75 mm": the first separator is at index 4 and no second one follows, so the
// width comes from "155 " and the height from " 75 mm", giving "155" and "75". With "10x20x30"
// only 10 and 20 are kept. With no separator at all, every size character goes to the width and
// the height stays empty.
ColnectSize ColnectSizeMm(const QString &size)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < size.size() && first < 0; ++i) {
        if (isSizeSeparator(size[i]))
            first = i;
    }
    if (first < 0)
        return {sizeCharacters(size), QString()};
    qsizetype second = size.size();
    for (qsizetype i = first + 1; i < size.size(); ++i) {
        if (isSizeSeparator(size[i])) {
            second = i;
            break;
        }
    }
    return {sizeCharacters(QStringView(size).left(first)), sizeCharacters(QStringView(size).mid(first + 1, second - first - 1))};
}

// "EUR - Euro" gives "Euro". Only the first dash splits, so "A-B-C" gives "B-C".
QString ColnectCurrencyName(const QString &currency)
{
    const QString text = currency.trimmed();
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? text : text.mid(dash + 1).trimmed();
}

// Control characters, DEL and the reserved characters each become "_". Then any leading dots
// become "_", so "..a/b" gives "__a_b". The 60 limit counts UTF-16 units, not bytes, and a blank
// country gives "_".
QString ColnectSafeFileName(const QString &country)
{
    static const QString reserved = QStringLiteral("/\\<>:\"|?*");
    QString out = country.trimmed();
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || reserved.contains(c))
            c = QLatin1Char('_');
    }
    for (QChar &c : out) {
        if (c != QLatin1Char('.'))
            break;
        c = QLatin1Char('_');
    }
    // File names are limited to 255 bytes; a country of many letters of
    // several bytes each stays well below that.
    if (out.size() > 60)
        out.truncate(60);
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// k numbers the files started for the same safe country name: k of 1 adds no suffix, and k of 3
// adds "_3" before ".csv".
QString ColnectFileName(const QDate &day, const QString &country, int k)
{
    QString name = DateToCompactText(day) + QStringLiteral("-BN-") + ColnectSafeFileName(country);
    if (k >= 2)
        name += QLatin1Char('_') + QString::number(k);
    return name + QStringLiteral(".csv");
}

QString ColnectPictureName(int id, bool front)
{
    return IntToZeroPadded(id, 6) + (front ? QStringLiteral("_F.jpg") : QStringLiteral("_B.jpg"));
}

// The catalogue flag counts only when it equals 1. A flagged picture is left out only for a record
// that has a unique number, so a user's own record sends its picture even when it is flagged. Any
// picture is left out when images are off or its bytes are empty.
bool ColnectSendsPicture(bool includeImages, const QByteArray &picture, const QVariant &fromCatalogue,
                         const QVariant &uniqueNumber)
{
    if (!includeImages || picture.isEmpty())
        return false;
    const bool cataloguePicture = !fromCatalogue.isNull() && fromCatalogue.toInt() == 1;
    return !(cataloguePicture && !trimmedText(uniqueNumber).isEmpty());
}

// The country shows its catalogue number in brackets: "Peru" with 12 gives "Peru [12]", and a NULL
// number leaves "Peru []". Values typed by the user go through ColnectHeaderValue, so a ";" cannot
// shift the columns. The last line names the thirteen columns that ColnectRecordLine fills, in the
// same order.
QString ColnectHeader(const ColnectSubmitter &submitter, const QString &country, const QVariant &countryNumber,
                      const QString &currency)
{
    const QStringList lines{
        QStringLiteral("Colnect New Items Form (NIF) : Banknotes;"),
        QString(),
        QString(),
        QStringLiteral("Thank you for submitting new information to our database. Your help is most appreciated :);"),
        QStringLiteral("Please follow the guidelines:;;;") + QLatin1String(ColnectSites::Guidelines) + QLatin1Char(';'),
        QStringLiteral("When finished editing, please rename and email us at:;;;") + QLatin1String(ColnectSites::SubmissionMail) +
            QLatin1Char(';'),
        QStringLiteral("Please make sure you're using the latest version of this form, found at: ;;;") +
            QLatin1String(ColnectSites::FormDownload) + QLatin1Char(';'),
        QStringLiteral("This is version; Kalvor ") + Settings().FAppVersionShow,
        QString(),
        QStringLiteral("PART I : General Information;"),
        QStringLiteral("Submitted By;;") + ColnectHeaderValue(submitter.name.trimmed()) + QLatin1Char(';') +
            ColnectHeaderValue(submitter.email.trimmed()) + QLatin1Char(';'),
        QStringLiteral("Country Name;;") +
            ColnectHeaderValue(country.trimmed() + QStringLiteral(" [") + trimmedText(countryNumber) + QLatin1Char(']')) +
            QLatin1Char(';'),
        QStringLiteral("Catalog Name;;World Paper Money [361];"),
        QStringLiteral("Denomination Currency;;") + ColnectHeaderValue(ColnectCurrencyName(currency)) + QLatin1Char(';'),
        QString(),
        QStringLiteral("NOTE: Items from different countries / currencies should be submitted using different files."),
        QString(),
        QString(),
        QStringLiteral("PART II : The Items;"),
        QStringLiteral("Please fill the following information carefully and review before submitting.;"),
        QStringLiteral("Note each column has a hint on the expected input.;"),
        QString(),
        QStringLiteral("Series;Catalog Code;Value;Subject;Date Issued;Last Issue Date;Obverse picture file name;"
                       "Reverse picture file name;Width in mm;Height in mm;Mintage;Comments;Colnect number;"),
    };
    // join() leaves no break after the column line, so one more CR LF lets the first record start
    // on its own line.
    return lines.join(CrLf) + CrLf;
}

// Each of the thirteen cells ends in ";", so the line ends in ";" followed by CR LF. A NULL
// mintage or unique number gives an empty cell.
QString ColnectRecordLine(const ColnectRecord &r, const QString &frontName, const QString &backName)
{
    const ColnectSize size = ColnectSizeMm(r.size);
    return ColnectCell(r.series) + ColnectCell(r.catalogCode) + ColnectCell(r.denomination) + ColnectCell(r.name) +
           ColnectCell(ColnectIssueDate(r.firstIssuedDate, r.firstIssuedYear)) +
           ColnectCell(ColnectIssueDate(r.lastIssuedDate, r.lastIssuedYear)) + ColnectCell(frontName) + ColnectCell(backName) +
           ColnectCell(size.width) + ColnectCell(size.height) + ColnectCell(trimmedText(r.mintage)) +
           ColnectCell(r.description) + ColnectCell(trimmedText(r.uniqueNumber)) + CrLf;
}

// Characters below 0x80, and those from 0xA0 to 0xFF, have the same code in Windows-1252 and are
// copied as one byte. Every other character is looked up in Cp1252High, and its index plus 0x80
// becomes the byte. The zero entries never match, because u is never 0 at that point. The first
// character found nowhere makes the whole result empty; examples are a Cyrillic letter or a code
// point from 0x80 to 0x9F itself.
std::optional<QByteArray> ToWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32 && found < 0; ++i) {
            if (Cp1252High[i] == u && u != 0)
                found = i;
        }
        if (found < 0)
            return std::nullopt;
        out.append(char(0x80 + found));
    }
    return out;
}

// The choice is all or nothing: one unmappable character switches the whole file to UTF-8 with the
// byte order mark in front, so a file never mixes encodings.
QByteArray ColnectFileBytes(const QString &text)
{
    if (std::optional<QByteArray> bytes = ToWindows1252(text))
        return *bytes;
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

ColnectNifWriter::ColnectNifWriter(QString folder, QDate day, ColnectSubmitter submitter, bool includeImages)
    : m_folder(std::move(folder)), m_day(day), m_submitter(std::move(submitter)), m_includeImages(includeImages)
{
}

ColnectNifWriter::~ColnectNifWriter() = default;

// Records must arrive grouped by country and currency. A country that comes back later, or the
// same country with another currency, starts a further file. For example, Peru/PEN followed by
// Peru/USD gives files with k of 1 and 2, and the second one ends in "_2.csv".
void ColnectNifWriter::add(const ColnectRecord &r)
{
    const QString country = r.country.trimmed();
    const QString currency = r.currency.trimmed();
    // Compared as the engine sorts them, without case, so that "Peru" and
    // "PERU" next to each other share one file.
    const bool sameRun = m_open && country.compare(m_country, Qt::CaseInsensitive) == 0 &&
                         currency.compare(m_currency, Qt::CaseInsensitive) == 0;
    if (!sameRun) {
        closeFile();
        // The counter is kept by the sanitised, case-folded name, because that name decides the
        // file name. So "A/B" and "A_B" share one counter and get different suffixes.
        const QString key = ColnectSafeFileName(country).toCaseFolded();
        const int k = ++m_filesPerName[key];
        m_fileName = ColnectFileName(m_day, country, k);
        // Created new, so that two countries whose names end up alike in a
        // file name can never overwrite each other's file.
        QFile file(QDir(m_folder).filePath(m_fileName));
        // The file is only created here, and left empty; closeFile() appends its text once the run
        // ends.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw ColnectFileError(QStringLiteral("Could not create file: '%1'").arg(m_fileName), file.fileName());
        m_open = true;
        m_country = country;
        m_currency = currency;
        // The header takes the country number of the run's first record; later records of the run
        // do not change it.
        m_text = ColnectHeader(m_submitter, country, r.countryNumber, currency);
        m_files.append(m_fileName);
    }
    QString frontName;
    QString backName;
    // Pictures go to disk at once and are not kept, so only the form text grows in memory. Their
    // names follow the CSV file's name in m_files.
    if (ColnectSendsPicture(m_includeImages, r.front, r.frontFromCatalogue, r.uniqueNumber)) {
        frontName = ColnectPictureName(r.id, true);
        writePicture(frontName, r.front);
    }
    if (ColnectSendsPicture(m_includeImages, r.back, r.backFromCatalogue, r.uniqueNumber)) {
        backName = ColnectPictureName(r.id, false);
        writePicture(backName, r.back);
    }
    m_text += ColnectRecordLine(r, frontName, backName);
}

void ColnectNifWriter::writePicture(const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(m_folder).filePath(name));
    // NewOnly makes a second picture with the same name fail instead of replacing the first. A
    // short write or a failed flush throws as well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw ColnectFileError(QStringLiteral("Could not create file: '%1'").arg(name), file.fileName());
    m_files.append(name);
}

// m_open is cleared and the text is dropped before writing. So after a failed write the writer
// holds no open run, and a later finish() does nothing more for this file.
void ColnectNifWriter::closeFile()
{
    if (!m_open)
        return;
    m_open = false;
    QFile file(QDir(m_folder).filePath(m_fileName));
    // The encoding is chosen here, for the run's whole text, which is why add() only collects that
    // text.
    const QByteArray bytes = ColnectFileBytes(m_text);
    m_text.clear();
    // Append writes into the empty file that add() created, so that file is not opened as new a
    // second time.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() || !file.flush())
        throw ColnectFileError(QStringLiteral("Could not create file: '%1'").arg(m_fileName), file.fileName());
}

// Must follow the last add(); without it, the last run's file stays empty on disk.
void ColnectNifWriter::finish()
{
    closeFile();
}
