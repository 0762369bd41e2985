/*
 * Tests the handling of sort omit words in three parts: which words differ between two lists, how
 * a typed word is added to a list, and SortOmitWordsRewrite, which brings the NAME_SORT and
 * SERIES_SORT columns of BAN_COLLECTION into line with a new list. Each rewrite case first fills a
 * file with rows whose sort columns were computed with the old list. It then constructs the
 * rewrite, calls step until it returns true, commits, and compares every row with what
 * SortColumnValue gives for the new list. An engine error or a stop before commit must leave every
 * row as it was.
 */
#include "PageFile.h"
#include "TestSql.h"

#include "db/DerivedColumns.h"
#include "db/SortOmitWords.h"
#include "platform/firebird/FbError.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Awkward names: the word in capitals, a word that only starts with the
// omit word, the omit word alone, one in SERIES only, an apostrophe.
const QList<QPair<QString, QString>> fixtureRows = {
    {QStringLiteral("Bank of England"), QStringLiteral("Bank series")},
    {QStringLiteral("BANK OF ENGLAND"), QString()},
    {QStringLiteral("Bankside"), QStringLiteral("Bankside issue")},
    {QStringLiteral("Bank"), QStringLiteral("Bank")},
    {QStringLiteral("Reserve Bank"), QStringLiteral("bank of the north")},
    {QStringLiteral("The Bank of Scotland"), QStringLiteral("The Queen's series")},
    {QStringLiteral("Die"), QStringLiteral("Die Bank")},
    {QStringLiteral("A note"), QStringLiteral("an issue")},
    {QStringLiteral("Banco de Mexico"), QString()},
};

// Builds a list from Latin-1 text split on semicolons, dropping empty parts, so words("a;;b")
// gives two entries and words("") none.
QStringList words(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// A null QString becomes an invalid QVariant, the same form the SERIES_SORT value takes when there
// is no series, so both columns of such a row are bound alike.
QVariant orNull(const QString &text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

// Every row's sort columns, as they stand in the file.
QList<QVariantList> sortColumns(FbAttachment &db)
{
    // Ordered by ID, so the rewrite cases can compare NAME_SORT position by position with their
    // expected lists, which follow the order of fixtureRows.
    return RowsSql(db, QStringLiteral("SELECT NAME, NAME_SORT, SERIES, SERIES_SORT FROM BAN_COLLECTION ORDER BY ID"));
}

// Fails the test unless every row's sort columns are what a save with this
// list writes.
void verifyConsistent(FbAttachment &db, const QStringList &list)
{
    // Columns are NAME, NAME_SORT, SERIES and SERIES_SORT; a row without a series has no
    // SERIES_SORT to check.
    for (const QVariantList &row : sortColumns(db)) {
        QCOMPARE(row[1].toString(), SortColumnValue(row[0].toString(), list));
        if (!row[2].isNull())
            QCOMPARE(row[3].toString(), SortColumnValue(row[2].toString(), list));
    }
}
} // namespace

class TestSortOmitWords : public QObject
{
    Q_OBJECT

    bool openFile(PageFile &file, const QStringList &list, int extraBankRows = 0)
    {
        // Creates the file and fills it in its opening transaction, each row carrying the sort
        // columns SortColumnValue gives for list, as if saved with that list. The extra rows are
        // named "Bank note 0" upward and have no series, so every one of them changes when Bank is
        // added; with 60 of them the failure test meets "Bank note 30" partway through.
        return file.open(QStringLiteral("omit.fdb"), [&](FbTransaction &tr) {
            FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, NAME_SORT, SERIES, SERIES_SORT) VALUES (?, ?, ?, ?)"));
            // fixtureRows is const, so the extra rows go onto a copy.
            auto rows = fixtureRows;
            for (int i = 0; i < extraBankRows; ++i)
                rows.append({QStringLiteral("Bank note %1").arg(i), QString()});
            for (const auto &[name, series] : rows) {
                insert.bindAll({name, SortColumnValue(name, list), orNull(series),
                                series.isNull() ? QVariant() : QVariant(SortColumnValue(series, list))});
                insert.execute();
            }
        });
    }

    // step returns true once the rewrite is finished; each false return ends one slice given a 50
    // ms budget, and those slices are counted.
    static int runToEnd(SortOmitWordsRewrite &rewrite)
    {
        int slices = 0;
        while (!rewrite.step(50ms))
            ++slices;
        return slices;
    }

private slots:
    void changedWords_data()
    {
        QTest::addColumn<QStringList>("oldList");
        QTest::addColumn<QStringList>("newList");
        QTest::addColumn<QStringList>("changed");
        // Distinct words are compared without case: a word counts only when no copy of it remains
        // on the other side, and removed words come before added ones, as in "both ways" where de
        // is listed before Bank.
        QTest::newRow("added") << words("the;a") << words("the;a;Bank") << words("Bank");
        QTest::newRow("removed") << words("the;a;Bank") << words("the;a") << words("Bank");
        QTest::newRow("removed then added") << words("the;Bank;a") << words("the;a;Bank") << QStringList();
        QTest::newRow("one of a repeated word removed") << words("the;a;an;a") << words("the;an;a") << QStringList();
        QTest::newRow("every copy of a repeated word removed") << words("the;a;an;a") << words("the;an") << words("a");
        QTest::newRow("case only") << words("bank") << words("BANK") << QStringList();
        QTest::newRow("both ways") << words("the;de") << words("the;Bank") << words("de;Bank");
        // Against an empty list every default word is a change, returned in the default list's
        // order.
        QTest::newRow("default list against none") << QStringList() << TSettings::defaultSortOmitWords().split(QLatin1Char(';'))
                                                   << words("the;a;an;de;het;een;die;der;das;des;dem;ein;eines;einer;einen;la;le;les;"
                                                            "un;une;el;las;los;una;unos;unas;o;os;as;um;uma;uns;umas;en;et;il;lo;"
                                                            "uno;gli");
    }
    void changedWords()
    {
        QFETCH(QStringList, oldList);
        QFETCH(QStringList, newList);
        QFETCH(QStringList, changed);
        QCOMPARE(SortOmitWords::ChangedWords(oldList, newList), changed);
    }

    void addWord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("after");
        // Add trims the typed text and refuses blank text, a word already present in any case, and
        // anything holding whitespace or the ; separator; whenever it refuses, the list is left
        // untouched.
        QTest::newRow("trimmed") << QStringLiteral("  Bank ") << int(SortOmitWords::AddResult::Added) << words("the;a;Bank");
        QTest::newRow("empty") << QStringLiteral("   ") << int(SortOmitWords::AddResult::Empty) << words("the;a");
        QTest::newRow("duplicate without case") << QStringLiteral("THE") << int(SortOmitWords::AddResult::Duplicate) << words("the;a");
        QTest::newRow("blank inside") << QStringLiteral("van der") << int(SortOmitWords::AddResult::Invalid) << words("the;a");
        QTest::newRow("list separator") << QStringLiteral("x;y") << int(SortOmitWords::AddResult::Invalid) << words("the;a");
        QTest::newRow("tab inside") << QStringLiteral("x\ty") << int(SortOmitWords::AddResult::Invalid) << words("the;a");
        // Built directly because words() reads its text as Latin-1.
        QTest::newRow("accented") << QStringLiteral("Été") << int(SortOmitWords::AddResult::Added) << QStringList{"the", "a", "Été"};
    }
    void addWord()
    {
        QFETCH(QString, typed);
        QFETCH(int, result);
        QFETCH(QStringList, after);
        QStringList list = words("the;a");
        QCOMPARE(int(SortOmitWords::Add(list, typed)), result);
        QCOMPARE(list, after);
    }

    void rewrite_data()
    {
        QTest::addColumn<QStringList>("oldList");
        QTest::addColumn<QStringList>("newList");
        QTest::addColumn<int>("written");
        QTest::addColumn<QStringList>("nameSorts"); // expected NAME_SORT in row order
        // NAME_SORT under the;a: only the leading The of row 6 and A of row 8 go, and the
        // remainder gets a capital, giving "Bank of Scotland" and "Note".
        const QStringList plain = {"Bank of England", "BANK OF ENGLAND", "Bankside", "Bank", "Reserve Bank", "Bank of Scotland", "Die",
                                   "Note", "Banco de Mexico"};
        // Rows 1 and 2 (NAME), 1 and 5 (SERIES) start with "Bank ", in any case.
        QTest::newRow("add") << words("the;a") << words("the;a;Bank") << 3
                             << QStringList{"Of England", "OF ENGLAND", "Bankside", "Bank", "Reserve Bank", "Bank of Scotland", "Die",
                                            "Note", "Banco de Mexico"};
        // Adding Bank writes rows 1, 2 and 5. Row 1 changes both NAME_SORT, to "Of England", and
        // SERIES_SORT, yet counts once, since rowsWritten counts rows. Bank alone, Bankside,
        // Reserve Bank and The Bank of Scotland, whose The is taken first, keep their values.
        // Removing Bank undoes the same three rows.
        QTest::newRow("remove") << words("the;a;Bank") << words("the;a") << 3 << plain;
        // ChangedWords finds nothing here, so no row is written although the list's order differs.
        QTest::newRow("remove then add") << words("the;Bank;a") << words("the;a;Bank") << 0
                                         << QStringList{"Of England", "OF ENGLAND", "Bankside", "Bank", "Reserve Bank", "Bank of Scotland",
                                                        "Die", "Note", "Banco de Mexico"};
        QTest::newRow("repeated a, one removed") << words("the;a;an;a") << words("the;an;a") << 0 << plain;
        // With every a gone only row 8 changes, back to "A note"; its series "an issue" keeps its
        // value because an stays.
        QTest::newRow("repeated a, all removed") << words("the;a;an;a") << words("the;an") << 1
                                                 << QStringList{"Bank of England", "BANK OF ENGLAND", "Bankside", "Bank", "Reserve Bank",
                                                                "Bank of Scotland", "Die", "A note", "Banco de Mexico"};
        // Row 6 gets its The back in both columns, and row 7's series "Die Bank" becomes "Bank",
        // while its name Die, the omit word alone, stays: two rows written.
        QTest::newRow("the removed, die added") << words("the;a") << words("a;die") << 2
                                                << QStringList{"Bank of England", "BANK OF ENGLAND", "Bankside", "Bank", "Reserve Bank",
                                                               "The Bank of Scotland", "Die", "Note", "Banco de Mexico"};
    }
    void rewrite()
    {
        QFETCH(QStringList, oldList);
        QFETCH(QStringList, newList);
        QFETCH(int, written);
        QFETCH(QStringList, nameSorts);
        PageFile file;
        QVERIFY(openFile(file, oldList));
        FbAttachment &db = file.dm.ADConnection1;

        SortOmitWordsRewrite rewrite(db, oldList, newList);
        runToEnd(rewrite);
        // Commit follows the step that returned true; done then equals total.
        rewrite.commit();
        QCOMPARE(rewrite.rowsWritten(), written);
        QCOMPARE(rewrite.done(), rewrite.total());

        QStringList stored;
        for (const QVariantList &row : sortColumns(db))
            stored.append(row[1].toString());
        QCOMPARE(stored, nameSorts);
        // verifyConsistent also covers SERIES_SORT, which nameSorts does not.
        verifyConsistent(db, newList);
    }

    // A write refused midway, or Stop, leaves every row as it was.
    void failureAndStopChangeNothing_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("engine error") << true;
        QTest::newRow("stop") << false;
    }
    void failureAndStopChangeNothing()
    {
        QFETCH(bool, failing);
        const QStringList oldList = words("the;a");
        PageFile file;
        // 60 extra rows put the refused row well inside the run and make a zero-budget slice stop
        // short of the end.
        QVERIFY(openFile(file, oldList, 60));
        FbAttachment &db = file.dm.ADConnection1;
        // The trigger refuses the update of "Bank note 30", a row the rewrite must change, so the
        // engine error comes after earlier rows have already been updated.
        if (failing) {
            ExecSql(db, QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'refused by the test'"));
            ExecSql(db, QStringLiteral("CREATE TRIGGER T_TEST_REFUSE FOR BAN_COLLECTION BEFORE UPDATE AS BEGIN "
                                       "IF (NEW.NAME = 'Bank note 30') THEN EXCEPTION E_TEST_REFUSED; END"));
        }
        const QList<QVariantList> before = sortColumns(db);

        {
            // Scoped so the rewrite is destroyed at the closing brace, before the rows are read
            // back.
            SortOmitWordsRewrite rewrite(db, oldList, words("the;a;Bank"));
            if (failing) {
                // The FbError raised by the engine comes out of step.
                QVERIFY_THROWS_EXCEPTION(FbError, runToEnd(rewrite));
            } else {
                // Even a zero budget does some work: one slice ends with some rows done but not
                // all, and stop is called instead of commit.
                QVERIFY(!rewrite.step(0ms));
                QVERIFY(rewrite.done() > 0);
                QVERIFY(rewrite.done() < rewrite.total());
                rewrite.stop();
            }
        }
        // Compared after the rewrite is gone, against the rows read before it began.
        QCOMPARE(sortColumns(db), before);
        // The file takes a later rewrite as if nothing had happened.
        if (failing)
            ExecSql(db, QStringLiteral("DROP TRIGGER T_TEST_REFUSE"));
        // A new rewrite from the same old list must find every row unchanged and finish normally.
        SortOmitWordsRewrite again(db, oldList, words("the;a;Bank"));
        runToEnd(again);
        again.commit();
        verifyConsistent(db, words("the;a;Bank"));
    }

    void slicesEndNearTheirBudget()
    {
        PageFile file;
        // 200 extra rows give many slices at a zero budget.
        QVERIFY(openFile(file, words("the;a"), 200));
        SortOmitWordsRewrite rewrite(file.dm.ADConnection1, words("the;a"), words("the;a;Bank"));
        QVERIFY(rewrite.isNeeded());
        int previous = 0;
        // Each zero-budget slice must still advance done, or this loop would never end.
        while (!rewrite.step(0ms)) {
            QVERIFY(rewrite.done() > previous);
            previous = rewrite.done();
        }
        rewrite.commit();
        QCOMPARE(rewrite.done(), rewrite.total());
        verifyConsistent(file.dm.ADConnection1, words("the;a;Bank"));
        // Lists that differ only in order and case change no word, so no rewrite is needed.
        QVERIFY(!SortOmitWordsRewrite(file.dm.ADConnection1, words("a;the"), words("THE;A")).isNeeded());
    }
};

// Runs without a GUI application, as no widgets are involved.
QTEST_GUILESS_MAIN(TestSortOmitWords)
#include "tst_sortomitwords.moc"
