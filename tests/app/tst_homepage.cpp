/*
 * Checks the Home page against one small database file filled once in initTestCase. It covers the
 * latest-added cards from ReadLatestAdded, the facts from ReadHomeFacts with their caption
 * helpers, and the TfrmKalvorHome widget, whose test also toggles the start-home box and reads the
 * settings file after the page is gone. Every test reads the same rows, so each expected count
 * follows from the inserts below.
 */
#include "PageFile.h"

#include "app/FormKalvorHome.h"
#include "app/HomeData.h"
#include "common/IniFile.h"
#include "platform/widgets/CardView.h"

#include <QCheckBox>
#include <QLabel>
#include <QtTest>

// The Home page's card list and facts on a small real file, and the start
// setting its box writes.
class TestHomePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void latestAdded();
    void facts();
    void page();

private:
    // Opened once in initTestCase and shared by every test; its dm supplies the connection each
    // test reads through.
    PageFile m_file;
};

void TestHomePage::initTestCase()
{
    QVERIFY(m_file.open(QStringLiteral("home.fdb"), [](FbTransaction &tr) {
        // Only rows with a non-null small front image become cards, so these bytes need only be
        // non-null.
        const QByteArray picture("not really a picture, but not NULL");
        const QString insert = QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, FIRST_ISSUED_YEAR, LAST_ISSUED_YEAR, IMAGE_FRONT_SMALL) "
                                              "VALUES (?, ?, ?, ?)");
        // 30 pictured records between unpictured ones: the newest 25 count.
        for (int i = 1; i <= 30; ++i) {
            // Note i gets first year 1900 + i and no last year, hence captions like "Note 30
            // (1930 - )".
            tr.execute(insert, {QStringLiteral("Note %1").arg(i), 1900 + i, QVariant(), picture});
            tr.execute(insert, {QStringLiteral("Bare %1").arg(i), QVariant(), QVariant(), QVariant()});
        }
        // The newest: no name, no years; and one with a five-digit year.
        tr.execute(insert, {QStringLiteral("Future"), 12345, 12346, picture});
        tr.execute(insert, {QVariant(), QVariant(), QVariant(), picture});
        // The newest row has no picture, so cards[0] is the nameless row above it.
        tr.execute(insert, {QStringLiteral("Newest bare"), QVariant(), QVariant(), QVariant()});
    }));
}

void TestHomePage::latestAdded()
{
    FbTransaction tr(m_file.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    const QVector<LatestAddedCard> cards = ReadLatestAdded(tr);
    // The 25 cards are the nameless row, Future, then 23 notes counting down from Note 30, which
    // ends at Note 8.
    QCOMPARE(cards.size(), LatestAddedLimit);
    QCOMPARE(cards[0].nameYear, QStringLiteral("  ( - )"));
    QCOMPARE(cards[1].nameYear, QStringLiteral("Future  (12345 - 12346)"));
    QCOMPARE(cards[2].nameYear, QStringLiteral("Note 30  (1930 - )"));
    QCOMPARE(cards.last().nameYear, QStringLiteral("Note 8  (1908 - )"));
    // Ids fall strictly, so the list runs newest first.
    for (int i = 1; i < cards.size(); ++i)
        QVERIFY(cards[i].id < cards[i - 1].id);
    for (const LatestAddedCard &c : cards)
        QVERIFY(!c.nameYear.startsWith(QLatin1String("Bare")) && !c.nameYear.startsWith(QLatin1String("Newest")));
}

void TestHomePage::facts()
{
    FbTransaction tr(m_file.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    const HomeFacts facts = ReadHomeFacts(tr);
    // 63 rows: 30 Notes, 30 Bare ones and the three newest.
    QCOMPARE(facts.recCount, qint64(63));
    QVERIFY(!facts.lastBackup.isValid());
    QCOMPARE(LastBackupText(facts.lastBackup), QStringLiteral("Never"));
    QCOMPARE(HomeCountsCaption(63, 2), QStringLiteral("63 records from 2 Countries"));
    QVERIFY(LastBackupText(QDate(2024, 5, 6)) != QStringLiteral("Never"));
}

void TestHomePage::page()
{
    bool refreshDue = true;
    {
        TfrmKalvorHome home(m_file.dm);
        // The page reads and clears this flag through the pointer, so refreshDue is declared
        // outside the block to outlive the page.
        home.FbHomeLatestAddedRefresh = &refreshDue;
        home.resize(1000, 700);
        home.show();
        QTRY_VERIFY(home.FFormShow);
        QCOMPARE(home.cards().size(), LatestAddedLimit);
        QCOMPARE(home.cardView()->model()->rowCount(), LatestAddedLimit);
        // None of the inserted rows sets a country, so the page shows 0, while facts() passes 2 to
        // the helper directly.
        QCOMPARE(home.countsLabel()->text(), QStringLiteral("63 records from 0 Countries"));
        QCOMPARE(home.lastBackupLabel()->text(), QStringLiteral("Never"));
        QVERIFY(!home.sizeLabel()->text().isEmpty());
        QVERIFY(!refreshDue);
        const int loads = home.loadCount();
        // Nothing changed: the cards stay; a flagged change reloads them.
        home.FormActivate(false);
        // A short wait lets any queued reload run, so an unchanged count means none was scheduled.
        QTest::qWait(20);
        QCOMPARE(home.loadCount(), loads);
        refreshDue = true;
        home.FormActivate(false);
        QTRY_COMPARE(home.loadCount(), loads + 1);
        QVERIFY(!refreshDue);

        // The start setting is written when ticked, not when the page goes.
        QVERIFY(!Settings().FStartHomeModule);
        home.startHomeBox()->setChecked(true);
        // The settings dialog turned it off and back on: the box follows.
        SettingsChange change;
        change.startHome = false;
        home.SettingsChanged(change);
        QVERIFY(!home.startHomeBox()->isChecked());
        change.startHome = true;
        home.SettingsChanged(change);
        QVERIFY(home.startHomeBox()->isChecked());
    }
    // The page is destroyed by now; reading the file, then reloading Settings over a false value,
    // shows the tick reached the file.
    IniFile ini(Settings().FIniGeneralUserSettings);
    QVERIFY(ini.load());
    QVERIFY(ini.boolValue(QStringLiteral("Main"), QStringLiteral("START_HOME"), false));
    Settings().FStartHomeModule = false;
    Settings().load();
    QVERIFY(Settings().FStartHomeModule);
}

QTEST_MAIN(TestHomePage)
#include "tst_homepage.moc"
