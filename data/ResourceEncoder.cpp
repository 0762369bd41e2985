// kalvor-resources: turns the readable sources in data/ into the files the
// program ships in its Resource folder (Language.dat, DatabaseInfo.dat,
// SampleData.dat). Run by the build; also handy by hand:
//   kalvor-resources --data data --out build/Resource [--pictures DIR]

#include "NotePainter.h"

#include "db/CatalogText.h"
#include "platform/KalvorError.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QSaveFile>
#include <QSet>
#include <QStringConverter>
#include <QTextStream>

#include <cstdio>

namespace {

// Keeps the source line number with the fields so errors can point into the file.
struct SourceLine
{
    int lineNumber = 0;
    QStringList fields;
};

QString located(const QString &path, int lineNumber, const QString &problem)
{
    // Builds "path:line: problem", the form the thrown errors use.
    return QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(problem);
}

// The lines of a UTF-8 source with their numbers, comments starting with "#"
// and blank lines left out.
QVector<std::pair<int, QString>> sourceLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw KalvorError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    QVector<std::pair<int, QString>> lines;
    // Counts every line, including skipped comments and blanks, so the numbers match the file. The
    // stored line is not trimmed.
    int lineNumber = 0;
    QString line;
    while (stream.readLineInto(&line)) {
        ++lineNumber;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        lines.append({lineNumber, line});
    }
    return lines;
}

// Text must come back unchanged through escaping, encoding and the
// cleaning the program applies when it reads the files; a backslash or a
// leading apostrophe, for instance, would not.
void checkTravels(const QString &text, const QString &path, int lineNumber)
{
    // Applies the same chain the shipped data goes through: escape, encode, decode, then clean.
    // The result must equal the trimmed text, or the build stops and shows what the program would
    // see.
    const QString back = CleanCatalogText(DecodeSixBitText(EncodeSixBitText(EscapeNonAscii(text).toLatin1())));
    if (back != text.trimmed())
        throw KalvorError(located(path, lineNumber, QStringLiteral("\"%1\" would be read back as \"%2\"").arg(text, back)));
}

// A "|" table: every line has exactly fieldCount fields, none blank.
QVector<SourceLine> readTable(const QString &path, int fieldCount)
{
    QVector<SourceLine> rows;
    for (const auto &[lineNumber, line] : sourceLines(path)) {
        // split keeps empty parts. "a||b" therefore has three fields and fails on the blank one,
        // and a trailing "|" adds an extra field.
        QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() != fieldCount)
            throw KalvorError(located(path, lineNumber, QStringLiteral("expected %1 fields separated by |").arg(fieldCount)));
        for (QString &field : fields) {
            field = field.trimmed();
            if (field.isEmpty())
                throw KalvorError(located(path, lineNumber, QStringLiteral("blank field")));
            checkTravels(field, path, lineNumber);
        }
        rows.append({lineNumber, fields});
    }
    return rows;
}

// Numbered lookup entries: number|English|German. Returns number -> English.
QHash<QString, QString> readNumbered(const QString &path, QVector<SourceLine> &rows)
{
    // The rows are handed back through 'rows' so the caller can still use the German column.
    // Duplicates are checked on the text of the number, so "7" and "07" count as different keys.
    rows = readTable(path, 3);
    QHash<QString, QString> names;
    for (const SourceLine &row : rows) {
        bool isNumber = false;
        const int number = row.fields[0].toInt(&isNumber);
        if (!isNumber || number <= 0)
            throw KalvorError(located(path, row.lineNumber, QStringLiteral("the number must be a positive integer")));
        if (names.contains(row.fields[0]))
            throw KalvorError(located(path, row.lineNumber, QStringLiteral("number %1 is used twice").arg(number)));
        names.insert(row.fields[0], row.fields[1]);
    }
    return names;
}

QString encodedLine(const QString &text)
{
    // Same escape and encode step that checkTravels tests.
    return EncodeSixBitText(EscapeNonAscii(text).toLatin1());
}

void writeFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
    // write leaves any earlier file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw KalvorError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

void writeLines(const QString &path, const QStringList &lines)
{
    // Every line, the last included, ends in '\n'.
    writeFile(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
}

void writeLanguageFile(const QString &dataFolder, const QString &outFolder)
{
    const QString source = dataFolder + QStringLiteral("/languages.txt");
    QStringList lines;
    for (const SourceLine &row : readTable(source, 3)) {
        // Where both names agree, one is enough: the program then shows it
        // alone instead of "English - English".
        const QStringList fields = row.fields[1] == row.fields[2] ? row.fields.mid(0, 2) : row.fields;
        lines.append(encodedLine(fields.join(QLatin1Char('|'))));
    }
    writeLines(outFolder + QStringLiteral("/Language.dat"), lines);
}

// --- Sample notes -----------------------------------------------------------

// The keys of a sample block that become the sixteen text fields, in order.
const QStringList &recordKeys()
{
    // The order here is the order of the text fields in each SampleData.dat record.
    static const QStringList keys = {
        QStringLiteral("name"), QStringLiteral("country"), QStringLiteral("series"), QStringLiteral("issued year"),
        QStringLiteral("denomination"), QStringLiteral("currency"), QStringLiteral("mintage"), QStringLiteral("size"),
        QStringLiteral("world paper money number"), QStringLiteral("first issued year"),
        QStringLiteral("first issued date"), QStringLiteral("last issued year"), QStringLiteral("last issued date"),
        QStringLiteral("unique number"), QStringLiteral("keywords"), QStringLiteral("statuses"),
    };
    return keys;
}

const QStringList &pictureKeys()
{
    // These keys feed the painter. They are not written as text fields.
    static const QStringList keys = {QStringLiteral("colour"), QStringLiteral("front"), QStringLiteral("back")};
    return keys;
}

struct SampleSource
{
    int lineNumber = 0;
    QHash<QString, QString> values;
};

QVector<SampleSource> readSampleBlocks(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw KalvorError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);

    QVector<SampleSource> blocks;
    SampleSource current;
    int lineNumber = 0;
    QString line;
    // Adds the block only if it gathered a key, so runs of blank lines make no empty records. It
    // then starts a fresh block.
    const auto finish = [&] {
        if (!current.values.isEmpty())
            blocks.append(current);
        current = SampleSource();
    };
    while (stream.readLineInto(&line)) {
        ++lineNumber;
        const QString trimmed = line.trimmed();
        // A comment line is skipped without ending the block. Only a blank line separates blocks.
        if (trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.isEmpty()) {
            finish();
            continue;
        }
        // Splits at the first colon, so a value may contain more colons. With no colon, left(-1)
        // returns the whole line, and the check below rejects it.
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        const QString key = trimmed.left(colon).trimmed();
        if (colon < 0 || (!recordKeys().contains(key) && !pictureKeys().contains(key)))
            throw KalvorError(located(path, lineNumber, QStringLiteral("unknown line \"%1\"").arg(trimmed)));
        if (current.values.contains(key))
            throw KalvorError(located(path, lineNumber, QStringLiteral("\"%1\" given twice").arg(key)));
        // The block's line number is that of its first key, which is used in every error about the
        // block.
        if (current.values.isEmpty())
            current.lineNumber = lineNumber;
        current.values.insert(key, trimmed.mid(colon + 1).trimmed());
    }
    finish();
    return blocks;
}

QStringList numberList(const QString &text)
{
    QStringList numbers;
    // "3,,5" gives "3" and "5", and an empty text gives an empty list.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers.append(part.trimmed());
    return numbers;
}

// Checks a block against the lookup tables so that a slip in the sources
// fails the build instead of giving a sample without country or keywords.
void checkSample(const SampleSource &block, const QString &path, const QHash<QString, QString> &countries,
                 const QHash<QString, QString> &keywords)
{
    // fail always throws, so each check stops at the first problem found.
    const auto fail = [&](const QString &problem) { throw KalvorError(located(path, block.lineNumber, problem)); };
    for (const QString &key : recordKeys() + pictureKeys()) {
        if (!block.values.contains(key))
            fail(QStringLiteral("\"%1\" is missing").arg(key));
    }
    // Only these five must have text. The other keys must be present but may be blank.
    for (const QString &key : {QStringLiteral("name"), QStringLiteral("country"), QStringLiteral("denomination"),
                               QStringLiteral("unique number"), QStringLiteral("colour")}) {
        if (block.values.value(key).isEmpty())
            fail(QStringLiteral("\"%1\" is blank").arg(key));
    }
    if (!countries.contains(block.values.value(QStringLiteral("country"))))
        fail(QStringLiteral("no country with number %1").arg(block.values.value(QStringLiteral("country"))));
    for (const QString &number : numberList(block.values.value(QStringLiteral("keywords")))) {
        if (!keywords.contains(number))
            fail(QStringLiteral("no keyword with number %1").arg(number));
    }
    for (const QString &status : numberList(block.values.value(QStringLiteral("statuses")))) {
        const int id = status.toInt();
        // toInt returns 0 for non-numbers, so those fail the range check as well.
        if (id < 2 || id > 5)
            fail(QStringLiteral("status %1 is not a system status (2 to 5)").arg(status));
    }
    for (const QString &key : {QStringLiteral("first issued date"), QStringLiteral("last issued date")}) {
        const QString date = block.values.value(key);
        // A blank date is accepted. A filled one must be a valid yyyy-mm-dd.
        if (!date.isEmpty() && !QDate::fromString(date, Qt::ISODate).isValid())
            fail(QStringLiteral("\"%1\" is not a date yyyy-mm-dd").arg(date));
    }
    // Accepts anything QColor can parse, such as a colour name or a #-hex value.
    if (!QColor(block.values.value(QStringLiteral("colour"))).isValid())
        fail(QStringLiteral("\"%1\" is not a colour").arg(block.values.value(QStringLiteral("colour"))));
    // Only the record keys are round-tripped, since only they are written as text.
    for (const QString &key : recordKeys())
        checkTravels(block.values.value(key), path, block.lineNumber);
}

QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 85. It fails when no JPEG writer is available.
    if (!image.save(&buffer, "JPG", 85))
        throw KalvorError(QStringLiteral("Cannot encode a picture as JPEG (is Qt's JPEG plugin installed?)"));
    return bytes;
}

// Base64 broken into lines of 76; the reader joins a record's lines
// without a separator, so the breaks cost nothing.
QStringList wrappedBase64(const QByteArray &bytes)
{
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    QStringList lines;
    // A 200-character string becomes lines of 76, 76 and 48.
    for (qsizetype at = 0; at < base64.size(); at += 76)
        lines.append(base64.mid(at, 76));
    // Empty data still yields one empty line, so the caller's last() and ';' have a line to use.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

struct NotePictures
{
    QByteArray frontSmall, frontLarge, backSmall, backLarge;
};

NotePictures paintPictures(const SampleSource &block, const QHash<QString, QString> &countries)
{
    const auto value = [&](const char *key) { return block.values.value(QLatin1String(key)); };
    NoteDesign design;
    design.country = countries.value(value("country"));
    design.denomination = value("denomination");
    design.title = value("name");
    design.series = value("series");
    // Appends the issued year unless the series already contains it. "Harbour" with 1998 becomes
    // "Harbour 1998", and a blank series becomes just "1998" after trimming.
    if (!design.series.contains(value("issued year")))
        design.series = QString(design.series + QLatin1Char(' ') + value("issued year")).trimmed();
    design.colour = QColor(value("colour"));
    design.frontMotif = value("front");
    design.backMotif = value("back");
    // A unique number that is not an unsigned integer gives seed 0.
    design.seed = value("unique number").toUInt();

    const QSize large(800, 400);
    const QSize small(200, 100);
    // Each side is painted once at 800 x 400. The small pictures are scaled down from it rather
    // than painted again.
    const QImage front = PaintNoteFront(design, large);
    const QImage back = PaintNoteBack(design, large);
    NotePictures pictures;
    pictures.frontLarge = jpegOf(front);
    pictures.backLarge = jpegOf(back);
    pictures.frontSmall = jpegOf(front.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pictures.backSmall = jpegOf(back.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return pictures;
}

void savePreview(const QString &folder, const QString &name, const QByteArray &jpeg)
{
    QImage picture;
    // The preview decodes the shipped JPEG, so it shows the compression as well. It is saved as
    // PNG.
    if (!picture.loadFromData(jpeg, "JPG") || !picture.save(folder + QLatin1Char('/') + name, "PNG"))
        throw KalvorError(QStringLiteral("Cannot write the preview %1/%2").arg(folder, name));
}

void writeSampleFile(const QString &dataFolder, const QString &outFolder, const QString &previewFolder,
                     const QHash<QString, QString> &countries, const QHash<QString, QString> &keywords)
{
    const QString source = dataFolder + QStringLiteral("/samples/samples.txt");
    const QVector<SampleSource> blocks = readSampleBlocks(source);
    QStringList lines;
    QSet<QString> uniqueNumbers;
    for (const SampleSource &block : blocks) {
        checkSample(block, source, countries, keywords);
        const QString uniqueNumber = block.values.value(QStringLiteral("unique number"));
        // Checked after checkSample, so a duplicate is reported only for an otherwise valid block.
        if (uniqueNumbers.contains(uniqueNumber))
            throw KalvorError(located(source, block.lineNumber, QStringLiteral("unique number used twice")));
        uniqueNumbers.insert(uniqueNumber);

        // One field a line, each but the last ending in ";".
        for (const QString &key : recordKeys()) {
            QString text = block.values.value(key);
            if (key == QLatin1String("keywords") || key == QLatin1String("statuses"))
                text = numberList(text).join(QLatin1Char(','));
            lines.append(encodedLine(text) + QLatin1Char(';'));
        }
        const NotePictures pictures = paintPictures(block, countries);
        const QByteArray *const fields[] = {&pictures.frontSmall, &pictures.frontLarge, &pictures.backSmall,
                                            &pictures.backLarge};
        // Then come four base64 fields: small front, large front, small back, large back. Only the
        // last line of the first three gets ';'. "-----" ends the record.
        for (int i = 0; i < 4; ++i) {
            QStringList chunk = wrappedBase64(*fields[i]);
            if (i < 3)
                chunk.last() += QLatin1Char(';');
            lines += chunk;
        }
        lines.append(QStringLiteral("-----"));

        // Previews are written only when a folder was given. The small back picture is not saved.
        if (!previewFolder.isEmpty()) {
            savePreview(previewFolder, uniqueNumber + QStringLiteral("-front.png"), pictures.frontLarge);
            savePreview(previewFolder, uniqueNumber + QStringLiteral("-back.png"), pictures.backLarge);
            savePreview(previewFolder, uniqueNumber + QStringLiteral("-front-small.png"), pictures.frontSmall);
        }
    }
    writeLines(outFolder + QStringLiteral("/SampleData.dat"), lines);
}

void run(const QString &dataFolder, const QString &outFolder, const QString &previewFolder)
{
    // mkpath creates missing parent folders and also succeeds when the folder exists.
    if (!QDir().mkpath(outFolder))
        throw KalvorError(QStringLiteral("Cannot create %1").arg(outFolder));
    if (!previewFolder.isEmpty() && !QDir().mkpath(previewFolder))
        throw KalvorError(QStringLiteral("Cannot create %1").arg(previewFolder));

    // Files are written one after another. A failure later on leaves the earlier .dat files
    // already written.
    writeLanguageFile(dataFolder, outFolder);

    QVector<SourceLine> countryRows;
    QVector<SourceLine> keywordRows;
    // Both tables are read before the samples because checkSample and the painted country names
    // depend on them.
    const QHash<QString, QString> countries = readNumbered(dataFolder + QStringLiteral("/countries.txt"), countryRows);
    const QHash<QString, QString> keywords = readNumbered(dataFolder + QStringLiteral("/keywords.txt"), keywordRows);

    // New files get the English names; the German ones serve the stand-in
    // catalogue service.
    QStringList lines;
    // Each section starts with an encoded header line followed by its number|English lines.
    lines.append(encodedLine(QStringLiteral("COUNTRY")));
    for (const SourceLine &row : countryRows)
        lines.append(encodedLine(row.fields[0] + QLatin1Char('|') + row.fields[1]));
    lines.append(encodedLine(QStringLiteral("KEYWORDS")));
    for (const SourceLine &row : keywordRows)
        lines.append(encodedLine(row.fields[0] + QLatin1Char('|') + row.fields[1]));
    writeLines(outFolder + QStringLiteral("/DatabaseInfo.dat"), lines);

    writeSampleFile(dataFolder, outFolder, previewFolder, countries, keywords);
}

} // namespace

int main(int argc, char *argv[])
{
    // Painting text needs a GUI application, never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the platform variable is set, so that setting takes effect. An explicit
    // QT_QPA_PLATFORM is left as it is.
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the shipped resource files from their readable sources."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the sources."),
                                        QStringLiteral("folder"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the .dat files."),
                                       QStringLiteral("folder"));
    const QCommandLineOption picturesOption(QStringLiteral("pictures"),
                                            QStringLiteral("Also save the sample pictures as PNG here."),
                                            QStringLiteral("folder"));
    parser.addOptions({dataOption, outOption, picturesOption});
    // process() handles --help itself and reports unknown options.
    parser.process(app);
    // Exit code 2 for missing options, 1 for a reported KalvorError and 0 for success.
    if (!parser.isSet(dataOption) || !parser.isSet(outOption)) {
        std::fputs("kalvor-resources: --data and --out are required\n", stderr);
        return 2;
    }

    try {
        // Without --pictures the value is empty, which turns the previews off.
        run(parser.value(dataOption), parser.value(outOption), parser.value(picturesOption));
    } catch (const KalvorError &error) {
        std::fprintf(stderr, "kalvor-resources: %s\n", error.what());
        return 1;
    }
    return 0;
}
