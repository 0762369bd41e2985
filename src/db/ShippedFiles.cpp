/*
 * Reads the data files shipped with the application: the language list, the country and keyword
 * lookup lists, and the sample banknotes. It can also write the sample file back. Each reader
 * loads the whole file through readLines, which throws MissingResourceError when the file is
 * absent. Lines are decoded with DecodeSixBitText and their text is passed through
 * CleanCatalogText before rows are built. ResourceFolder locates the files, preferring
 * KALVOR_RESOURCE_DIR over the folder beside the executable.
 */
#include "db/ShippedFiles.h"

#include "db/CatalogText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// All lines of a shipped file. The files hold only ASCII (encoded text and
// Base64), so the stream's codec does not matter.
QStringList readLines(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw MissingResourceError(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw KalvorError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QStringList lines;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line);
    return lines;
}

QString decodedLine(const QString &line)
{
    // A stray leading blank would otherwise end decoding before it began.
    return DecodeSixBitText(line.trimmed());
}

// Drops empty pieces, so " 3, ,7" gives ["3", "7"] and an empty text gives an empty list.
QStringList numberList(const QString &text)
{
    QStringList numbers;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString number = part.trimmed();
        if (!number.isEmpty())
            numbers.append(number);
    }
    return numbers;
}

QByteArray pictureBytes(const QString &field)
{
    return QByteArray::fromBase64(field.trimmed().toLatin1());
}

// Requires at least 20 fields, which ReadSampleDataFile checks. Fields 0 to 15 are decoded text,
// and 14 and 15 are then split as comma lists. Fields 16 to 19 are plain Base64 pictures and are
// never six-bit decoded.
SampleNote sampleNoteFromFields(const QStringList &fields)
{
    QString text[16];
    for (int i = 0; i < 16; ++i)
        text[i] = CleanCatalogText(DecodeSixBitText(fields[i].trimmed()));

    SampleNote note;
    note.name = text[0];
    note.countryNumber = text[1];
    note.series = text[2];
    note.issuedYear = text[3];
    note.denomination = text[4];
    note.currency = text[5];
    note.mintage = text[6];
    note.size = text[7];
    note.worldPaperMoneyNumber = text[8];
    note.firstIssuedYear = text[9];
    note.firstIssuedDate = text[10];
    note.lastIssuedYear = text[11];
    note.lastIssuedDate = text[12];
    note.uniqueNumber = text[13];
    note.keywordNumbers = numberList(text[14]);
    note.statusIds = numberList(text[15]);
    note.frontSmall = pictureBytes(fields[16]);
    note.frontLarge = pictureBytes(fields[17]);
    note.backSmall = pictureBytes(fields[18]);
    note.backLarge = pictureBytes(fields[19]);
    return note;
}

} // namespace

// The message lists the absolute path, "Does not exist." and a reinstall hint on three lines;
// m_path stores the same absolute path.
MissingResourceError::MissingResourceError(const QString &path)
    : KalvorError(QFileInfo(path).absoluteFilePath() + QLatin1Char('\n') + QStringLiteral("Does not exist.")
                  + QLatin1Char('\n') + QStringLiteral("Reinstalling the application may fix this problem."))
    , m_path(QFileInfo(path).absoluteFilePath())
{
}

// Each line decodes to "id|unicode name|name". With three or more fields, nameShow is "unicode
// name - name". With fewer, name and nameShow both repeat the unicode name, and fields.value gives
// an empty string when field 1 is absent.
QVector<LanguageRow> ReadLanguageFile(const QString &path)
{
    QVector<LanguageRow> rows;
    for (const QString &line : readLines(path)) {
        const QString decoded = decodedLine(line);
        // An empty line (the end of a hand-edited file) is not a language.
        if (decoded.trimmed().isEmpty())
            continue;
        const QStringList fields = decoded.split(QLatin1Char('|'));
        LanguageRow row;
        row.id = fields[0].trimmed();
        row.nameUnicode = CleanCatalogText(fields.value(1));
        if (fields.size() >= 3) {
            row.name = CleanCatalogText(fields[2]);
            row.nameShow = row.nameUnicode + QStringLiteral(" - ") + row.name;
        } else {
            row.name = row.nameUnicode;
            row.nameShow = row.name;
        }
        rows.append(row);
    }
    return rows;
}

// The lines "COUNTRY" and "KEYWORDS" switch which list receives the following rows, so either
// section may come first or appear twice.
DatabaseInfoFile ReadDatabaseInfoFile(const QString &path)
{
    DatabaseInfoFile info;
    QVector<LookupEntry> *section = nullptr;
    for (const QString &line : readLines(path)) {
        const QString decoded = decodedLine(line);
        const QString marker = decoded.trimmed();
        if (marker == QLatin1String("COUNTRY")) {
            section = &info.countries;
            continue;
        }
        if (marker == QLatin1String("KEYWORDS")) {
            section = &info.keywords;
            continue;
        }
        // Lines before the first marker are a header; blank lines and lines
        // without a name would only give broken rows.
        if (!section || marker.isEmpty())
            continue;
        // Only the first two fields are used, as id and cleaned name; any later fields are
        // ignored.
        const QStringList fields = decoded.split(QLatin1Char('|'));
        if (fields.size() < 2)
            continue;
        section->append({fields[0].trimmed(), CleanCatalogText(fields[1])});
    }
    return info;
}

// A record may span several lines. Its lines are joined without a separator until a "-----" line,
// then split on ";". Records with fewer than 20 fields are skipped, and text after the last
// "-----" line does not become a note.
QVector<SampleNote> ReadSampleDataFile(const QString &path)
{
    QVector<SampleNote> notes;
    QString record;
    for (const QString &line : readLines(path)) {
        if (line != QLatin1String("-----")) {
            record += line;
            continue;
        }
        const QStringList fields = record.split(QLatin1Char(';'));
        record.clear();
        if (fields.size() >= 20)
            notes.append(sampleNoteFromFields(fields));
    }
    return notes;
}

// Writes the layout ReadSampleDataFile parses: each note's 20 fields on one ";"-joined line
// followed by "-----". Text is escaped to ASCII before six-bit encoding, and pictures are written
// as Base64.
void WriteSampleDataFile(const QString &path, const QVector<SampleNote> &notes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw KalvorError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    const auto text = [](const QString &value) { return EncodeSixBitText(EscapeNonAscii(value).toLatin1()); };
    const auto picture = [](const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); };
    QTextStream out(&file);
    for (const SampleNote &n : notes) {
        const QStringList fields{text(n.name), text(n.countryNumber), text(n.series), text(n.issuedYear), text(n.denomination),
                                 text(n.currency), text(n.mintage), text(n.size), text(n.worldPaperMoneyNumber),
                                 text(n.firstIssuedYear), text(n.firstIssuedDate), text(n.lastIssuedYear), text(n.lastIssuedDate),
                                 text(n.uniqueNumber), text(n.keywordNumbers.join(QLatin1Char(','))),
                                 text(n.statusIds.join(QLatin1Char(','))), picture(n.frontSmall), picture(n.frontLarge),
                                 picture(n.backSmall), picture(n.backLarge)};
        out << fields.join(QLatin1Char(';')) << "\n-----\n";
    }
    out.flush();
    // A stream error or a failed flush raises KalvorError, so a partly written file is reported as
    // a failure.
    if (out.status() != QTextStream::Ok || !file.flush())
        throw KalvorError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QString UserGuidePath()
{
    return ResourceFolder() + QStringLiteral("/Help/index.html");
}

QString ResourceFolder()
{
    // A non-empty override is returned as given; the code does not check that the folder exists.
    const QString overridden = qEnvironmentVariable("KALVOR_RESOURCE_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Resource");
}
