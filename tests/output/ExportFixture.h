/*
 * Builds a Firebird collection file for the export tests and records what went into it, so tests
 * can compare exports against known values. create opens the page file and runs fill inside the
 * transaction it is given. fill reads two countries, adds keywords and a person, inserts the
 * numbered records, then inserts the eight-digit record and attaches pictures, links, quantities,
 * purchases and a sale. Tests then read the public fields and use idsBy to compute expected
 * orders. RunPython lets a test read an exported file with a Python script.
 */
#pragma once

#include "PageFile.h"

#include "platform/firebird/FbStatement.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <algorithm>

// A collection for the export tests: `count` plain records ("Note 00001"
// ...), years cycling over twelve values and two countries, and at the start
// a few records with awkward texts (apostrophes, quotes, the delimiters, CR LF,
// accents, the euro sign, markup, NULLs), keywords, statuses, quantity rows,
// purchases and sales (one without a person) and pictures.
struct ExportRecord
{
    int id = 0;
    QString name;
    // Null for every 17th numbered record and for the eight-digit record; otherwise a year from
    // 1990 to 2001.
    QVariant year;
    int country = 0;
};

struct ExportFixture
{
    // Owns the database file; the dialog tests pass its file name on as the database to export
    // from.
    PageFile page;
    QVector<ExportRecord> records; // in ID order
    // The two lowest country IDs in BAN_COUNTRY, read at the start of fill.
    int countryA = 0, countryB = 0;
    QString countryAName, countryBName;
    int awkward = 0;        // ID of the record with the awkward texts
    int markup = 0;         // ID of the record whose name is markup
    int pictured = 0;       // ID of a record with a front picture only
    int bigId = 12345678;   // a record with an eight-digit ID
    QString keywordA = QStringLiteral("Alpha"), keywordB = QStringLiteral("Zulu");
    // ID of the one inserted person, who is named on one of the awkward record's two purchases.
    int person = 0;

    static QString awkwardText() { return QString::fromUtf8("O'Brien \"Big\"; a,b\r\nnext line – Élan 5 €"); }
    static QString markupName() { return QStringLiteral("<script>alert('x')</script> & <b>"); }
    // The ID suffix makes each record's picture bytes distinct, so a written file can be matched
    // to the record it came from.
    static QByteArray frontBytes(int id) { return QByteArray("JPEGFRONT") + QByteArray::number(id); }
    static QByteArray backBytes(int id) { return QByteArray("JPEGBACK") + QByteArray::number(id); }

    bool create(int count)
    {
        // fill runs inside the transaction that page.open supplies; the result is page.open's own
        // result.
        return page.open(QStringLiteral("exports.fdb"), [&](FbTransaction &tr) { fill(tr, count); });
    }

    static int insert(FbTransaction &tr, const QString &sql, const QVariantList &params)
    {
        // The caller's INSERT gets " RETURNING ID" appended, so the value read back at column 0 is
        // the new row's generated ID.
        FbStatement st(tr, sql + QStringLiteral(" RETURNING ID"));
        st.bindAll(params);
        st.execute();
        return st.value(0).toInt();
    }

    void fill(FbTransaction &tr, int count)
    {
        {
            // Both countries are read unconditionally, so the table needs at least two rows for
            // countryB to be set.
            FbStatement st(tr, QStringLiteral("SELECT FIRST 2 ID, NAME FROM BAN_COUNTRY ORDER BY ID"));
            st.open();
            st.fetch();
            countryA = st.value(0).toInt();
            countryAName = st.value(1).toString();
            st.fetch();
            countryB = st.value(0).toInt();
            countryBName = st.value(1).toString();
        }
        const int keyA = insert(tr, QStringLiteral("INSERT INTO BAN_KEYWORDS (NAME, SYS) VALUES (?, 0)"), {keywordA});
        const int keyB = insert(tr, QStringLiteral("INSERT INTO BAN_KEYWORDS (NAME, SYS) VALUES (?, 0)"), {keywordB});
        person = insert(tr, QStringLiteral("INSERT INTO BAN_PEOPLE (NAME) VALUES (?)"), {QStringLiteral("Anne O'Neil")});
        // Prepared once and re-bound on each pass of the loop; RETURNING ID supplies each record's
        // ID.
        FbStatement st(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME, ISSUED_YEAR, DESCRIPTION, SERIES) "
                                          "VALUES (?, ?, ?, ?, ?, ?) RETURNING ID"));
        for (int i = 1; i <= count; ++i) {
            ExportRecord r;
            // Zero-padded to five digits so names sort numerically, e.g. i = 7 gives "Note 00007".
            r.name = QStringLiteral("Note %1").arg(i, 5, 10, QLatin1Char('0'));
            // Every third record goes to country B; with 40 records that is 3, 6, …, 39, thirteen
            // records.
            r.country = i % 3 == 0 ? countryB : countryA;
            // i = 3 gives 1993 and i = 12 gives 1990; i = 17 and i = 34 get a NULL year.
            r.year = i % 17 == 0 ? QVariant() : QVariant(1990 + i % 12);
            QVariant description;
            if (i == 1) {
                r.name += QStringLiteral(" O'Brien");
                description = awkwardText();
            } else if (i == 2) {
                r.name = QStringLiteral("Note 00002 ") + markupName();
            }
            // The country name is stored alongside its ID. Only the first record gets a series,
            // and that series contains quotes.
            st.bindAll({r.name, r.country, r.country == countryA ? countryAName : countryBName, r.year, description,
                        i == 1 ? QVariant(QStringLiteral("Série \"A\"")) : QVariant()});
            st.execute();
            r.id = st.value(0).toInt();
            records.append(r);
        }
        // The first three records take fixed roles, so count must be at least 3 for records[2] to
        // exist.
        awkward = records[0].id;
        markup = records[1].id;
        pictured = records[2].id;
        // One record far beyond the others, so its file names need eight digits.
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (ID, NAME, COU_ID, COU_NAME, IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL, "
                                  "IMAGE_FRONT_LARGE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {bigId, QStringLiteral("Zz big"), countryA, countryAName, frontBytes(bigId), backBytes(bigId),
                    QByteArray(QByteArray("LARGE") + frontBytes(bigId))});
        // Appended after the loop's records with no year, mirroring the row just inserted.
        records.append({bigId, QStringLiteral("Zz big"), QVariant(), countryA});
        // The pictured record gets only a small front image, unlike the awkward record, which gets
        // both sides.
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET IMAGE_FRONT_SMALL = ? WHERE ID = ?"), {frontBytes(pictured), pictured});
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET IMAGE_FRONT_SMALL = ?, IMAGE_BACK_SMALL = ? WHERE ID = ?"),
                   {frontBytes(awkward), backBytes(awkward), awkward});
        const QString link = QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)");
        // Zulu is linked before Alpha, so the link order differs from the keywords' name order.
        tr.execute(link, {awkward, keyB});
        tr.execute(link, {awkward, keyA});
        tr.execute(link, {markup, keyA});
        // Looks up a status by its SYS_INDEX, so the fixture does not depend on the status table's
        // IDs.
        const auto sys = [&](int index) { return tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = ?"), {index}); };
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {awkward, sys(1)});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {awkward, sys(3)});
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, QUANTITY_HAVE) VALUES (?, ?, ?)"),
                   {awkward, QStringLiteral("UNC"), 3});
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, QUANTITY_HAVE) VALUES (?, ?, ?)"),
                   {awkward, QStringLiteral("F; worn"), 1});
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID, PURCHASE_QUANTITY) VALUES (?, ?, ?)"),
                   {awkward, person, 2});
        // A purchase nobody is named for.
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID, PURCHASE_QUANTITY) VALUES (?, NULL, ?)"),
                   {awkward, 7});
        // The only sale, with no person, belongs to the markup record rather than the awkward one.
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, PEO_ID, SALE_QUANTITY) VALUES (?, NULL, ?)"),
                   {markup, 4});
    }

    // The IDs in the order of a sort, computed here.
    QVector<int> idsBy(const std::function<bool(const ExportRecord &, const ExportRecord &)> &less,
                       const std::function<bool(const ExportRecord &)> &keep = {}) const
    {
        QVector<ExportRecord> rs;
        for (const ExportRecord &r : records) {
            // An empty keep function keeps every record.
            if (!keep || keep(r))
                rs.append(r);
        }
        // Stable, so records that compare equal stay in ID order.
        std::stable_sort(rs.begin(), rs.end(), less);
        QVector<int> out;
        for (const ExportRecord &r : rs)
            out.append(r.id);
        return out;
    }
    // Case is ignored, e.g. "Note …" and "note …" compare equal and then keep their ID order under
    // idsBy.
    static bool byName(const ExportRecord &a, const ExportRecord &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; }
};

// Runs a Python reader over a file; its standard output, or a failed test.
inline QByteArray RunPython(const QString &script, const QStringList &args)
{
    QProcess p;
    // The script is passed with -c, so the extra arguments reach it as sys.argv[1:].
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // A start failure, a run longer than 60 seconds or a nonzero exit all end here. Standard error
    // goes to the test log.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning().noquote() << p.readAllStandardError();
        // A fixed marker instead of output, so any comparison against expected text fails.
        return QByteArray("PYTHON FAILED");
    }
    return p.readAllStandardOutput();
}
