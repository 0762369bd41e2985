/*
 * Builds a new collection file full of made-up banknote records for trials and timing. The file is
 * made by the program's own creation code and then attached directly. The lookup rows already in
 * it (countries, keywords, statuses) are read, and 60 people and 6 picture sets are made. Each
 * record then gets its collection row plus optional keyword links, quantity rows, status links, a
 * purchase and a sale, all in one transaction committed at the end. Every random choice comes from
 * one Dice seeded from the options, so a seed gives the same records only while the draws happen
 * in the same order: adding, removing or moving a draw shifts every record after it.
 */
#include "CollectionGenerator.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/DerivedColumns.h"
#include "db/KalvorDataBaseManagment.h"
#include "lists/KalvorStatus.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbEnvironment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <random>

namespace {

// The seed's own stream of numbers; only the engine (mt19937_64) is taken
// from the library, every mapping to a range is ours, so the records do not
// change with the standard library.
class Dice
{
public:
    // The engine is seeded once and each draw advances it, so two Dice with the same seed give the
    // same stream.
    explicit Dice(quint64 seed)
        : m_engine(seed)
    {
    }
    quint64 next() { return m_engine(); }
    // Maps a draw to 0..n-1 by remainder; n of 0 or less gives 0 without drawing. Example: a draw
    // of 1,234 with n = 100 gives 34.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // below(100) gives 0..99, so percent(30) holds for 0..29; p of 0 is never true and p of 100
    // always is.
    bool percent(int p) { return below(100) < p; }
    // Uses one draw; the list must not be empty.
    template<typename T>
    const T &pick(const QVector<T> &list) { return list[below(int(list.size()))]; }

private:
    std::mt19937_64 m_engine;
};

// The word lists include accents, apostrophes, fractions and separators, so generated values are
// not only plain ASCII words and digits.
const QVector<QString> Currencies{QStringLiteral("Dollar"), QStringLiteral("Pound"), QStringLiteral("Franc"), QStringLiteral("Mark"),
                                  QStringLiteral("Lira"),   QStringLiteral("Peso"),  QStringLiteral("Rupee"), QStringLiteral("Krone"),
                                  QStringLiteral("Dinar"),  QStringLiteral("Złoty"), QStringLiteral("Forint"), QStringLiteral("Escudo")};
// Denominations come in several number styles ("1,000", "1/2", "½", "0.5"), and each is passed
// through DenominationSortValue below.
const QVector<QString> Denominations{QStringLiteral("1"),    QStringLiteral("2"),     QStringLiteral("5"),   QStringLiteral("10"),
                                     QStringLiteral("20"),   QStringLiteral("50"),    QStringLiteral("100"), QStringLiteral("500"),
                                     QStringLiteral("1,000"), QStringLiteral("10000"), QStringLiteral("1/2"), QStringLiteral("½"),
                                     QStringLiteral("2½"),   QStringLiteral("3/4"),   QStringLiteral("0.5"), QStringLiteral("1.½")};
const QVector<QString> SeriesWords{QStringLiteral("Portrait"), QStringLiteral("Heritage"), QStringLiteral("Birds"),
                                   QStringLiteral("Commemorative"), QStringLiteral("Provisional"), QStringLiteral("Reform"),
                                   QStringLiteral("Colonial"), QStringLiteral("Independence"), QStringLiteral("O'Higgins"),
                                   QStringLiteral("undefined")};
const QVector<QString> Sizes{QStringLiteral("140 x 70 mm"), QStringLiteral("150 x 75 mm"), QStringLiteral("160 x 80 mm"),
                             QStringLiteral("120 x 60 mm")};
const QVector<QString> Shapes{QStringLiteral("Rectangular"), QStringLiteral("Square"), QStringLiteral("Vertical")};
const QVector<QString> Groups{QStringLiteral("Europe"), QStringLiteral("Asia"), QStringLiteral("Africa"), QStringLiteral("Americas"),
                              QStringLiteral("Oceania")};
const QVector<QString> Conditions{QStringLiteral("Uncirculated (UNC)"), QStringLiteral("Extremely Fine (EF/XF)"), QStringLiteral("Fine (F)"),
                                  QStringLiteral("Very Fine (VF)"), QStringLiteral("Good (G)")};
const QVector<QString> Certifiers{QStringLiteral("PMG"), QStringLiteral("PCGS"), QStringLiteral("Hand-checked")};
const QVector<QString> FirstNames{QStringLiteral("Anna"), QStringLiteral("Bruno"), QStringLiteral("Chloé"), QStringLiteral("Dmitri"),
                                  QStringLiteral("Eoin"), QStringLiteral("Fatima"), QStringLiteral("Gustav"), QStringLiteral("Hana")};
const QVector<QString> LastNames{QStringLiteral("O'Connor"), QStringLiteral("Müller"), QStringLiteral("Rossi"), QStringLiteral("Tanaka"),
                                 QStringLiteral("Novák"), QStringLiteral("Smith"), QStringLiteral("García")};

// Encodes the image as JPEG into memory at the given quality; the bytes are bound straight to
// picture columns.
QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// A note-like picture drawn from a few shapes; no text, so no fonts are
// needed and drawing stays quick.
QImage drawNote(int width, int height, int variant, bool back)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The hue steps 47 degrees per variant, wrapping at 360, so variants 0..5 get hues 0, 47, 94,
    // 141, 188 and 235; backs are paler through their lower saturation.
    const QColor base = QColor::fromHsv((variant * 47) % 360, back ? 60 : 90, 230);
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen width scales with the picture: 2 pixels at 200 wide, 8 at 800, and qMax keeps it at
    // least 1.
    p.setPen(QPen(base.darker(180), qMax(1, width / 100)));
    p.drawRect(QRectF(width * 0.03, height * 0.06, width * 0.94, height * 0.88));
    p.setBrush(base.darker(130));
    // The circle sits on the left of a front and on the right of a back.
    p.drawEllipse(QPointF(back ? width * 0.7 : width * 0.3, height * 0.5), height * 0.3, height * 0.3);
    p.setBrush(base.lighter(120));
    // The four bar heights cycle with variant + i, so each variant gets its own pattern.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(width * (0.55 + 0.08 * i), height * 0.15, width * 0.05, height * (0.2 + 0.1 * ((variant + i) % 4))));
    QPainterPath wave;
    wave.moveTo(0, height * 0.8);
    // The wave steps every width/20 pixels (10 at 200 wide) and alternates between 80 and 85
    // percent of the height.
    for (int x = 0; x <= width; x += qMax(1, width / 20))
        wave.lineTo(x, height * (0.8 + 0.05 * (((x / qMax(1, width / 20)) + variant) % 2)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return image;
}

// Encoded JPEG bytes for the front and back; the generator fills them at 200x100 and 800x400.
struct Pictures
{
    QByteArray frontSmall, frontLarge, backSmall, backLarge;
};

// Returns the first column of every row as an int, in the query's order.
QVector<int> readIds(FbTransaction &tr, const QString &sql)
{
    FbStatement st(tr, sql);
    st.open();
    QVector<int> ids;
    while (st.fetch())
        ids.append(st.value(0).toInt());
    return ids;
}

// Uses exactly two draws: 32 uppercase hex digits from two zero-padded 64-bit numbers, split
// 8-4-4-4-12 inside braces.
QString guidFrom(Dice &dice)
{
    const quint64 a = dice.next(), b = dice.next();
    const QString hex = QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("{%1-%2-%3-%4-%5}").arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

} // namespace

// The offscreen platform is set only when none is given, so a platform already chosen in the
// environment is kept.
void PrepareGeneratorProcess()
{
    FbEnvironment::prepare();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int GenerateCollection(const QString &path, const GeneratorOptions &options)
{
    // An existing file is refused before anything is written.
    const QString file = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(file))
        throw KalvorError(QStringLiteral("The file %1 exists already.").arg(file));
    {
        SilentDatabaseUi ui;
        TDMKalvor dm(&ui);
        if (!CreateDatabase(dm, file, false, ui))
            throw KalvorError(ui.lastMessage.isEmpty() ? QStringLiteral("The collection file could not be created.") : ui.lastMessage);
    }

    // The dice are seeded only after creation, so creation itself takes no draws.
    Dice dice(options.seed);
    FbAttachment db;
    db.attach(file);
    FbTransaction tr(db);

    // Lookup rows come from the file itself: whatever countries and keywords
    // the shipped lists gave it.
    struct Country
    {
        int id;
        QString name;
    };
    QVector<Country> countries;
    {
        // Rows are read in ID order, so the same file gives the same list and the same picks for a
        // seed.
        FbStatement st(tr, QStringLiteral("SELECT ID, NAME FROM BAN_COUNTRY ORDER BY ID"));
        st.open();
        while (st.fetch())
            countries.append({st.value(0).toInt(), st.value(1).toString()});
    }
    const QVector<int> keywords = readIds(tr, QStringLiteral("SELECT ID FROM BAN_KEYWORDS ORDER BY ID"));
    // Every record needs a country; an empty keyword or status list is only skipped later.
    if (countries.isEmpty())
        throw KalvorError(QStringLiteral("The new file has no countries."));
    QHash<int, int> statusBySysIndex;
    {
        // Maps system status index 1..4 to its row ID; an index the file lacks is simply absent
        // from the map.
        FbStatement st(tr, QStringLiteral("SELECT ID, SYS_INDEX FROM BAN_STATUS WHERE SYS = 1 AND SYS_INDEX BETWEEN 1 AND 4"));
        st.open();
        while (st.fetch())
            statusBySysIndex.insert(st.value(1).toInt(), st.value(0).toInt());
    }
    // User-made statuses that are not groups, kept for the occasional extra link.
    const QVector<int> userStatuses = readIds(tr, QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS = 0 AND IS_GROUP = 0 ORDER BY ID"));

    QVector<int> people;
    {
        FbStatement st(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME, EMAIL) VALUES (?, ?) RETURNING ID"));
        // Each of the 60 people has a running number in name and address, so no two are equal;
        // RETURNING makes the new ID readable after each execute.
        for (int i = 0; i < 60; ++i) {
            const QString name = dice.pick(FirstNames) + QLatin1Char(' ') + dice.pick(LastNames) + QStringLiteral(" %1").arg(i + 1);
            st.bindAll({name, QStringLiteral("person%1@example.org").arg(i + 1)});
            st.execute();
            people.append(st.value(0).toInt());
        }
    }

    // A few pictures, reused across records.
    QVector<Pictures> pictures;
    // Six picture sets are drawn once and shared by all records, so the drawing work stays the
    // same however many records are made.
    for (int i = 0; i < 6; ++i) {
        pictures.append({jpeg(drawNote(200, 100, i, false), 75), jpeg(drawNote(800, 400, i, false), 70),
                         jpeg(drawNote(200, 100, i, true), 75), jpeg(drawNote(800, 400, i, true), 70)});
    }

    // Each statement is prepared once and rebound for every row.
    FbStatement record(tr, QStringLiteral(
        "INSERT INTO BAN_COLLECTION (ID, NAME, NAME_SORT, COU_ID, COU_NAME, SERIES, SERIES_SORT, ISSUED_YEAR, DENOMINATION, "
        "DENOMINATION_SORT, CURRENCY, MINTAGE, WORLD_PAPER_MONEY_NUMBER, WORLD_PAPER_MONEY_NUMBER_K, FIRST_ISSUED_YEAR, "
        "LAST_ISSUED_YEAR, \"SIZE\", CATALOG_NUMBER, SHAPE, INDEX_CUSTOM, GROUP_NAME, CUSTOM1, CUSTOM2, CUSTOM3, DESCRIPTION, "
        "RECORD_ADDED, RECORD_LAST_EDIT, UNIQUE_GUID, IMAGE_FRONT_SMALL, IMAGE_FRONT_LARGE, IMAGE_BACK_SMALL, IMAGE_BACK_LARGE) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    FbStatement keywordLink(tr, QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)"));
    FbStatement statusLink(tr, QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"));
    FbStatement quantity(tr, QStringLiteral(
        "INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, CERTIFIED_BY, QUANTITY_HAVE, QUANTITY_WISH, QUANTITY_TRADE, "
        "QUANTITY_SELL, VALUE_SELL, VALUE_CATALOG, VALUE_CATALOG_2, LOCATION_ALBUM, LOCATION_ALBUM_PAGE, LOCATION1) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    FbStatement purchase(tr, QStringLiteral(
        "INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PURCHASE_DATE, PURCHASE_VALUE, PURCHASE_QUANTITY, PURCHASE_SUM, PEO_ID) "
        "VALUES (?, ?, ?, ?, ?, ?)"));
    FbStatement sale(tr, QStringLiteral(
        "INSERT INTO BAN_COLLECTION_SALES (COL_ID, SALE_DATE, SALE_VALUE, SALE_QUANTITY, SALE_SUM, PEO_ID) VALUES (?, ?, ?, ?, ?, ?)"));

    // A negative record count becomes 0, which also skips the generator call.
    const int count = qMax(0, options.records);
    // The record IDs are drawn as one block, as a bulk insert of the program does.
    const qint64 firstId = count > 0 ? db.nextGeneratorValue(QStringLiteral("BAN_COLLECTION_ID_GEN"), count) : 0;
    // Sort columns use the options' omit words when set, otherwise the settings' list.
    const QStringList omitWords = options.sortOmitWordsSet ? options.sortOmitWords : Settings().FSortOmitWord;
    static const QStringList articles = {QStringLiteral("The"), QStringLiteral("La"), QStringLiteral("Le"), QStringLiteral("Die"),
                                         QStringLiteral("Der"), QStringLiteral("El"), QStringLiteral("De"), QStringLiteral("Il")};
    // With omitWordPercent at 0 or empty text, no draw is taken, so the default leaves the dice
    // stream, and so the records, as before. Otherwise one text in a hundred gets "Bank ", and
    // each of the rest gets a random article with omitWordPercent percent chance.
    const auto withArticle = [&](const QString &text) {
        if (options.omitWordPercent <= 0 || text.isEmpty())
            return text;
        if (dice.percent(1))
            return QString(QStringLiteral("Bank ") + text);
        return dice.percent(options.omitWordPercent) ? QString(dice.pick(articles) + QLatin1Char(' ') + text) : text;
    };
    // Added times fall up to 3000 days after this point: below(259,200,000) seconds.
    const QDateTime epoch(QDate(2015, 1, 1), QTime(9, 0));
    // An invalid QVariant, bound for every column a record leaves out.
    const QVariant null;

    for (int i = 0; i < count; ++i) {
        // IDs come from the reserved block in order: firstId, firstId + 1, and so on.
        const int id = int(firstId + i);
        const Country &country = countries[dice.below(int(countries.size()))];
        const QString denomination = dice.pick(Denominations);
        const QString currency = dice.pick(Currencies);
        const bool yearKnown = !dice.percent(12);
        // A year (1850..2024) is drawn even when it stays unknown, so the number of draws does not
        // depend on that choice.
        const int year = 1850 + dice.below(175);
        // 30 percent of records get no series, and withArticle leaves an empty series alone
        // without drawing.
        const QString series = withArticle(dice.percent(30) ? QString() : dice.pick(SeriesWords));
        const QString name = withArticle(country.name + QLatin1Char(' ') + denomination + QLatin1Char(' ') + currency +
                                         (yearKnown ? QStringLiteral(" %1").arg(year) : QString()));
        // 80 percent get a number "P-" plus 1..999, and 30 percent of those end in "a", e.g.
        // "P-417a".
        const QString wpm = dice.percent(80) ? QStringLiteral("P-%1%2").arg(1 + dice.below(999)).arg(dice.percent(30) ? QStringLiteral("a") : QString())
                                             : QString();
        // The picture set is drawn even for records without pictures.
        const bool withPictures = dice.percent(options.picturePercent);
        const Pictures &pic = pictures[dice.below(int(pictures.size()))];
        const QDateTime added = epoch.addSecs(qint64(dice.below(3600 * 24 * 3000)));

        // Elements of a braced list are evaluated left to right, so the draws inside happen in the
        // column order written here, and reordering columns changes what a seed gives. Each
        // optional column is filled with the percent shown and otherwise left out. The last issued
        // year is 0 to 19 years after the first and only for known years. The last edit is 0 to
        // 399 days after the added time.
        record.bindAll({id,
                        name,
                        SortColumnValue(name, omitWords),
                        country.id,
                        country.name,
                        series.isEmpty() ? null : series,
                        series.isEmpty() ? null : QVariant(SortColumnValue(series, omitWords)),
                        yearKnown ? QVariant(year) : null,
                        denomination,
                        DenominationSortValue(denomination),
                        currency,
                        dice.percent(40) ? QVariant(qint64(1000) * (1 + dice.below(50000))) : null,
                        wpm.isEmpty() ? null : wpm,
                        WorldPaperMoneyNumberKey(wpm, CatalogKeyFallback::MinusOne),
                        yearKnown ? QVariant(year) : null,
                        yearKnown && dice.percent(50) ? QVariant(year + dice.below(20)) : null,
                        dice.percent(50) ? QVariant(dice.pick(Sizes)) : null,
                        dice.percent(30) ? QVariant(QStringLiteral("KM-%1").arg(dice.below(5000))) : null,
                        dice.percent(60) ? QVariant(dice.pick(Shapes)) : null,
                        dice.percent(20) ? QVariant(QStringLiteral("IX-%1").arg(i % 997)) : null,
                        dice.percent(70) ? QVariant(dice.pick(Groups)) : null,
                        dice.percent(10) ? QVariant(QStringLiteral("Box %1").arg(dice.below(40))) : null,
                        dice.percent(5) ? QVariant(QStringLiteral("50% off")) : null,
                        dice.percent(15) ? QVariant(QStringLiteral("Tag %1").arg(dice.below(12))) : null,
                        dice.percent(25) ? QVariant(QStringLiteral("Watermark, security thread. Signed by %1.").arg(dice.pick(LastNames)))
                                         : null,
                        added,
                        added.addDays(dice.below(400)),
                        guidFrom(dice),
                        withPictures ? QVariant(pic.frontSmall) : null,
                        withPictures ? QVariant(pic.frontLarge) : null,
                        withPictures ? QVariant(pic.backSmall) : null,
                        withPictures ? QVariant(pic.backLarge) : null});
        record.execute();

        // Up to three tries pick among the first 40 keywords; a repeat is skipped, not redrawn.
        // Example: n = 3 drawing keys 5, 5, 9 links only 5 and 9.
        if (!keywords.isEmpty()) {
            const int n = dice.below(4);
            QSet<int> used;
            for (int k = 0; k < n; ++k) {
                const int key = keywords[dice.below(int(qMin<qsizetype>(keywords.size(), 40)))];
                if (used.contains(key))
                    continue;
                used.insert(key);
                keywordLink.bindAll({id, key});
                keywordLink.execute();
            }
        }

        // Quantity rows first; the system statuses follow from them by the
        // program's own quantity rule.
        QVector<QuantityCounts> counts;
        // Zero to two tries at a condition, skipping a repeat, so each condition appears at most
        // once per record.
        const int rows = dice.below(3);
        QSet<int> usedConditions;
        for (int q = 0; q < rows; ++q) {
            const int c = dice.below(int(Conditions.size()));
            if (usedConditions.contains(c))
                continue;
            usedConditions.insert(c);
            QuantityCounts qc;
            qc.have = dice.percent(70) ? 1 + dice.below(5) : 0;
            qc.wish = dice.percent(15) ? 1 : 0;
            qc.trade = dice.percent(10) ? 1 + dice.below(2) : 0;
            qc.sell = dice.percent(10) ? 1 : 0;
            counts.append(qc);
            // The value runs from 0.01 to 500.00 in cent steps; the two catalog values, when
            // present, are 1.2 and 0.9 times it.
            const double value = (1 + dice.below(50000)) / 100.0;
            quantity.bindAll({id, Conditions[c], dice.percent(10) ? QVariant(dice.pick(Certifiers)) : null, qc.have, qc.wish, qc.trade, qc.sell,
                              value, dice.percent(60) ? QVariant(value * 1.2) : null, dice.percent(10) ? QVariant(value * 0.9) : null,
                              dice.percent(50) ? QVariant(QStringLiteral("Album %1").arg(1 + dice.below(12))) : null,
                              dice.percent(50) ? QVariant(1 + dice.below(60)) : null,
                              dice.percent(30) ? QVariant(QStringLiteral("Shelf %1").arg(QChar(u'A' + dice.below(6)))) : null});
            quantity.execute();
        }
        // System statuses 1 to 4 are linked only where the quantity rule asks for them and the
        // file has that status.
        const QSet<int> due = DueSystemIndexes(counts);
        for (int sysIndex = 1; sysIndex <= 4; ++sysIndex) {
            if (due.contains(sysIndex) && statusBySysIndex.contains(sysIndex)) {
                statusLink.bindAll({id, statusBySysIndex.value(sysIndex)});
                statusLink.execute();
            }
        }
        // One record in twenty also gets a random user status.
        if (!userStatuses.isEmpty() && dice.percent(5)) {
            statusLink.bindAll({id, dice.pick(userStatuses)});
            statusLink.execute();
        }

        // 35 percent get a purchase of 1 to 3 notes, dated up to 199 days before the record was
        // added, with sum = price × quantity, e.g. 12.50 × 3 = 37.50.
        if (dice.percent(35)) {
            const int qty = 1 + dice.below(3);
            const double price = (50 + dice.below(20000)) / 100.0;
            purchase.bindAll({id, added.date().addDays(-dice.below(200)), price, qty, price * qty, dice.pick(people)});
            purchase.execute();
        }
        // 8 percent get a single-note sale, dated up to 499 days after the record was added.
        if (dice.percent(8)) {
            const double price = (100 + dice.below(30000)) / 100.0;
            sale.bindAll({id, added.date().addDays(dice.below(500)), price, 1, price, dice.pick(people)});
            sale.execute();
        }
    }
    // One commit at the end covers every row written above; the clamped count is returned.
    tr.commit();
    db.detach();
    return count;
}
