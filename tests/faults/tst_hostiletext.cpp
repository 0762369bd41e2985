// Texts that would do harm if they were ever read as SQL or as a pattern,
// typed into every text column of a record and into every box the user
// filters with: each is stored as it stands and found as itself, and
// nothing else happens to the file.
#include "PageFile.h"

#include "collection/CollectionFilter.h"
#include "collection/CollectionSave.h"
#include "db/KalvorSchema.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbStatement.h"

#include <QtTest>

namespace {

struct Hostile
{
    const char *name;
    QString text;
};

const QVector<Hostile> &hostileTexts()
{
    static const QVector<Hostile> texts{
        {"statement end", QStringLiteral("'; DROP TABLE BAN_COLLECTION; --")},
        {"percent", QStringLiteral("%")},
        {"underscore", QStringLiteral("_")},
        {"backslash", QStringLiteral("\\")},
        {"quotes", QStringLiteral("O'Brien \"the\" `note`")},
        {"pattern and escape", QStringLiteral("50\\% off_ %_\\")},
        {"control characters", QStringLiteral("tab\there\nline\x01\x07\x1b\x7f end")},
        {"emoji", QString::fromUtf8("\xf0\x9f\x8f\xa6 Bank \xf0\x9f\x92\xb6 note \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd")},
    };
    return texts;
}

// The text columns of a record a user types into (derived and key columns
// are written by the program itself), with their lengths.
QVector<QPair<QString, int>> typedColumns()
{
    static const QStringList derived{QStringLiteral("NAME_SORT"), QStringLiteral("SERIES_SORT"), QStringLiteral("COU_NAME"),
                                     QStringLiteral("IMAGE_FRONT_ID"), QStringLiteral("IMAGE_BACK_ID")};
    QVector<QPair<QString, int>> columns;
    for (const KalvorSchema::Column &c : KalvorSchema::TableNamed(QStringLiteral("BAN_COLLECTION")).columns) {
        if (!c.text || derived.contains(c.name))
            continue;
        columns.append({c.name, c.type.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toInt()});
    }
    return columns;
}

// The records a condition matches; `where` may begin with WHERE.
QVector<int> matchingIds(FbAttachment &db, const SqlClause &where)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    const QString condition = where.text.trimmed().startsWith(QLatin1String("WHERE")) ? where.text : QStringLiteral(" WHERE ") + where.text;
    FbStatement st(tr, QStringLiteral("SELECT COL.ID FROM BAN_COLLECTION COL ") + condition + QStringLiteral(" ORDER BY COL.ID"));
    st.bindAll(where.params);
    st.open();
    QVector<int> ids;
    while (st.fetch())
        ids.append(st.value(0).toInt());
    return ids;
}

} // namespace

class TestHostileText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void storedAsItStands();
    void foundAsItself_data();
    void foundAsItself();
    void overlongTextIsRefusedAndKept();

private:
    FbAttachment &db() { return m_file.dm.ADConnection1; }
    int tableCount();

    PageFile m_file;
    std::unique_ptr<CachedDataSet> m_list;
    QHash<int, QString> m_textOf; // record ID -> the text all its columns got
    int m_tables = 0;
};

int TestHostileText::tableCount()
{
    FbTransaction tr(db(), FbTransaction::Mode::ReadOnly);
    return tr.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0")).toInt();
}

void TestHostileText::initTestCase()
{
    QVERIFY(m_file.open(QStringLiteral("hostile.fdb"), [](FbTransaction &tr) {
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, DESCRIPTION) VALUES ('Plain note', 'Nothing odd')"));
    }));
    m_tables = tableCount();
    m_list = std::make_unique<CachedDataSet>(&db(), QStringLiteral("list"));
    m_list->setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
    m_list->open(QStringLiteral("SELECT * FROM BAN_COLLECTION WHERE 1 = 0"));
    // Through the rules every writer of a record runs, one record per text,
    // the text in each typed column (cut to the column, as its box cuts it).
    RowPostRules rules;
    rules.now = QDateTime::currentDateTime();
    for (const Hostile &h : hostileTexts()) {
        const int row = m_list->appendRow();
        InitNewRecordRow(*m_list, row, QDate::currentDate());
        for (const auto &[column, length] : typedColumns())
            m_list->setValue(row, column, h.text.left(length));
        PreparePostedRow(*m_list, row, rules);
    }
    QStringList errors;
    QVERIFY2(m_list->applyUpdates(&errors), qPrintable(errors.join(QLatin1Char('\n'))));
    for (int row = 0; row < m_list->rowCount(); ++row)
        m_textOf.insert(m_list->value(row, QStringLiteral("ID")).toInt(), hostileTexts()[row].text);
}

void TestHostileText::storedAsItStands()
{
    QCOMPARE(tableCount(), m_tables);
    FbTransaction tr(db(), FbTransaction::Mode::ReadOnly);
    QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt(), hostileTexts().size() + 1);
    for (auto it = m_textOf.cbegin(); it != m_textOf.cend(); ++it) {
        for (const auto &[column, length] : typedColumns()) {
            const QString stored = tr.scalar(QStringLiteral("SELECT \"%1\" FROM BAN_COLLECTION WHERE ID = ?").arg(column), {it.key()}).toString();
            QString expected = it.value().left(length);
            // Names and series are written starting with a capital.
            if (column == QLatin1String("NAME") || column == QLatin1String("SERIES"))
                QCOMPARE(stored.toLower(), expected.toLower());
            else
                QCOMPARE(stored, expected);
        }
    }
}

void TestHostileText::foundAsItself_data()
{
    QTest::addColumn<QString>("text");
    for (const Hostile &h : hostileTexts())
        QTest::newRow(h.name) << h.text;
}

void TestHostileText::foundAsItself()
{
    QFETCH(QString, text);
    // What the file should match: the records whose column holds the text
    // (as far as the column holds it), compared without case.
    const auto expected = [&](const QString &column, bool contains) {
        int length = 0;
        for (const auto &[name, len] : typedColumns()) {
            if (name == column)
                length = len;
        }
        QVector<int> ids;
        for (auto it = m_textOf.cbegin(); it != m_textOf.cend(); ++it) {
            const QString stored = it.value().left(length);
            if (contains ? stored.contains(text, Qt::CaseInsensitive) : stored.startsWith(text, Qt::CaseInsensitive))
                ids.append(it.key());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const auto bare = [](const char *column) { return QString::fromLatin1(column).remove(QStringLiteral("COL.")).remove(QLatin1Char('"')); };

    // The search box, in each of its fields.
    const QVector<SearchField> &fields = SearchFields();
    for (int f = 0; f < fields.size(); ++f) {
        const QString column = bare(fields[f].column);
        QVERIFY2(matchingIds(db(), SearchCondition(text, f + 1)) == expected(column, fields[f].contains), qPrintable(column));
    }
    // The filter panel's typed parameters.
    const struct
    {
        const char *name;
        const char *column;
        bool contains;
    } typed[] = {{"Name", "NAME", true},           {"Series", "SERIES", true},
                 {"Custom 1", "CUSTOM1", true},    {"Custom 2", "CUSTOM2", true},
                 {"Description", "DESCRIPTION", true}, {"Note", "NOTE", true},
                 {"World Paper Money No.", "WORLD_PAPER_MONEY_NUMBER", false}, {"Catalog No.", "CATALOG_NUMBER", false}};
    for (const auto &p : typed) {
        CollectionFilterState state;
        state.parameters[0] = {QString::fromLatin1(p.name), text, {}};
        QCOMPARE(matchingIds(db(), BuildMainFilter(state)), expected(QString::fromLatin1(p.column), p.contains));
    }
    // Check lists of values: the value itself, nothing else.
    for (const char *name : {"Currency", "Size", "Shape", "Group", "Custom 3"}) {
        CollectionFilterState state;
        state.parameters[0] = {QString::fromLatin1(name), QString(), {text}};
        const QVector<int> ids = matchingIds(db(), BuildMainFilter(state));
        QVERIFY2(ids.size() <= 1, qPrintable(QStringLiteral("%1: %2 records").arg(QLatin1String(name)).arg(ids.size())));
    }
    QCOMPARE(tableCount(), m_tables);
}

void TestHostileText::overlongTextIsRefusedAndKept()
{
    // 100 KB, far beyond every column: the write is refused with the
    // engine's reason, nothing reaches the file, the typed text stays.
    const QString huge = QString(100 * 1024, QLatin1Char('k'));
    FbTransaction count(db(), FbTransaction::Mode::ReadOnly);
    const int before = count.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt();
    count.commit();
    const int row = m_list->appendRow();
    InitNewRecordRow(*m_list, row, QDate::currentDate());
    m_list->setValue(row, QStringLiteral("DESCRIPTION"), huge);
    QStringList errors;
    QVERIFY(!m_list->applyUpdates(&errors));
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.join(QLatin1Char(' ')).contains(QLatin1String("truncation"), Qt::CaseInsensitive), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(m_list->value(row, QStringLiteral("DESCRIPTION")).toString(), huge);
    FbTransaction after(db(), FbTransaction::Mode::ReadOnly);
    QCOMPARE(after.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt(), before);
    after.commit();
    // Searching for it finds nothing and fails nowhere.
    QVERIFY(matchingIds(db(), SearchCondition(huge, 0)).isEmpty());
    m_list->cancelUpdates();
}

QTEST_GUILESS_MAIN(TestHostileText)
#include "tst_hostiletext.moc"
