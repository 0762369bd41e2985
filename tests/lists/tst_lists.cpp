/*
 * Exercises the lists layer against a live Firebird collection file: the cached value lists and
 * their change marks, the editors for countries, keywords, people, conditions and the status tree,
 * and the pure planners for positions, status codes, tri-state links and the quantity rule. Each
 * slot seeds rows through FbTransaction on the fixture's m_dm connection, drives the code under
 * check, then reads the file back with rowsOf or scalarOf and compares. Data-driven slots pair a
 * _data method that declares columns and rows with a body that QFETCHes them by the same names.
 * Editor checks follow one pattern: edits stay pending, save either writes all of them or none,
 * and a failed save keeps every edit so it can be mended and saved again.
 */
#include "ListsTestSupport.h"
#include "LegacyCollection.h"

#include "lists/DataModuleKalvorList.h"
#include "lists/KalvorStatus.h"
#include "lists/ListPositions.h"
#include "lists/LookupListEditors.h"

#include <QSignalSpy>
#include <QtTest>

using IdStates = QList<QPair<int, int>>;
// Registering the pair list as a metatype is what lets QTest::addColumn<IdStates> and QFETCH carry
// it as a column type in triStatePlans_data.
Q_DECLARE_METATYPE(IdStates)

namespace {

// Picks one column from each row and joins the texts with '|', so a whole result set compares as
// one string. For rows (1,"A") and (2,"B") with column 1 the result is "A|B". No rows give an
// empty string, and a column past the end of a row reads as an invalid QVariant, which gives an
// empty text.
QString joined(const QList<QVariantList> &rows, int column = 0)
{
    QStringList out;
    for (const QVariantList &r : rows)
        out.append(r.value(column).toString());
    return out.join(QLatin1Char('|'));
}

// Reads the field from every row of a cached list in the list's own row order and joins them with
// '|', so the order checks in listStatements depend on the order in which the list was opened.
QString listValues(CachedDataSet &ds, const QString &field)
{
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r)
        out.append(ds.value(r, field).toString());
    return out.join(QLatin1Char('|'));
}

// Turns a list into a set so order and duplicates do not matter when plans and link sets are
// compared.
QSet<int> intSet(const QList<int> &v)
{
    return QSet<int>(v.begin(), v.end());
}

} // namespace

// Each private slot runs as one test case, and each _data slot feeds rows to the slot with the
// same name; fixture members m_dm, m_lists, m_folder and m_ui come from ListsFixture.
class TestLists : public ListsFixture
{
    Q_OBJECT
private slots:
    void listStatements_data();
    void listStatements();
    void applicationStartAndChangeMarks();
    void reloadOnlyOpenLists();

    void countryEdits();
    void countryRenameReachesRecordsOnlyOnSave();
    void failedSaveWritesNothingAndKeepsEdits();
    void keywordRemovalTakesItsLinks();
    void personRemovalClearsPurchasesAndSales();

    void positions_data();
    void positions();
    void conditionList_data();
    void conditionList();

    void statusCodes_data();
    void statusCodes();
    void triStatePlans_data();
    void triStatePlans();
    void triStatesOnFile();
    void setLinkForManyRecords();
    void quantityRulePlan_data();
    void quantityRulePlan();
    void quantityRuleOnUpgradedFile();
    void statusStatements();
    void statusTreeEdits();
    void statusTreeFailedSave();

};

// Every list runs on a file holding empty texts, NULLs and duplicates: the
// value lists show each typed value once, never an empty one.
void TestLists::listStatements_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Only countries used by a record show: r3 has no country, and r1 and r4 both use Ålandia,
    // which still appears once.
    QTest::newRow("countries in collection") << "tabCountryInColl" << "NAME" << "Ålandia|O'Land";
    QTest::newRow("keywords in collection") << "tabKeywordsInColl" << "NAME" << "Polymer";
    QTest::newRow("people in collection") << "tabPeopleInColl" << "NAME" << "Ann|Bob";
    QTest::newRow("purchased from") << "tabPeoplePurchaseFromInColl" << "NAME" << "Ann";
    QTest::newRow("sold to") << "tabPeopleSoldToInColl" << "NAME" << "Bob";
    QTest::newRow("conditions") << "tabConditionInColl" << "CONDITION" << "Fine (F)";
    // r1 and r4 share O'Series and r3's empty series is left out, so two values remain; the
    // apostrophe checks that quoted text survives the list statement.
    QTest::newRow("series") << "tabSeries" << "SERIES" << "all|O'Series";
    // Ordered by DENOMINATION_SORT, not by text: the sort values 0.5, 2.0 and 10.0 give ½, 2, 10,
    // whereas text order would put 10 before 2.
    QTest::newRow("denominations by value") << "tabDenomination" << "DENOMINATION" << "½|2|10";
    // Crown appears on r1 and r2, r4's empty text and r3's NULL are both dropped, so one value
    // remains.
    QTest::newRow("currency") << "tabCurrency" << "CURRENCY" << "Crown";
    QTest::newRow("size") << "tabSize" << "SIZE" << "100 x 50";
    QTest::newRow("shape") << "tabShape" << "SHAPE" << "Round";
    // The literal text "undefined" is an ordinary value and is listed like any other.
    QTest::newRow("group") << "tabGroup" << "GROUP_NAME" << "undefined";
    QTest::newRow("custom 3") << "tabCustom3" << "CUSTOM3" << "C3";
    QTest::newRow("certified by") << "tabCertifiedBy" << "CERTIFIED_BY" << "PMG";
    QTest::newRow("album") << "tabAlbum" << "LOCATION_ALBUM" << "Blue";
    QTest::newRow("location") << "tabLocation1" << "LOCATION1" << "Shelf 1";
    // System statuses come from the file's seed rows, not from anything inserted here.
    QTest::newRow("system statuses") << "tabStatusSys" << "NAME" << "Status|Have|Wish|Trade|Sell";
    // All people are listed whether or not they are linked, even though Bob was inserted first.
    QTest::newRow("people") << "tabPeople" << "NAME" << "Ann|Bob|Cid";
}

void TestLists::listStatements()
{
    QFETCH(QString, list);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    {
        // The seeding transaction lives in its own block and is committed before any list is
        // opened, so the lists only ever read committed rows.
        FbTransaction tr(m_dm->ADConnection1);
        const int aland = nextId(tr, "BAN_COUNTRY_ID_GEN");
        const int oland = nextId(tr, "BAN_COUNTRY_ID_GEN");
        tr.execute(QStringLiteral("INSERT INTO BAN_COUNTRY (ID, NAME, SYS) VALUES (?, ?, 0)"), {aland, QStringLiteral("Ålandia")});
        tr.execute(QStringLiteral("INSERT INTO BAN_COUNTRY (ID, NAME, SYS) VALUES (?, ?, 0)"), {oland, QStringLiteral("O'Land")});
        const QString insert = QStringLiteral(
            "INSERT INTO BAN_COLLECTION (ID, NAME, COU_ID, SERIES, DENOMINATION, DENOMINATION_SORT, CURRENCY, \"SIZE\", SHAPE, "
            "GROUP_NAME, CUSTOM3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // An invalid QVariant, bound where r3 should hold NULL columns, so the file mixes NULLs
        // with the empty texts of r2.
        const QVariant n;
        const int r1 = nextId(tr, "BAN_COLLECTION_ID_GEN");
        const int r2 = nextId(tr, "BAN_COLLECTION_ID_GEN");
        const int r3 = nextId(tr, "BAN_COLLECTION_ID_GEN");
        const int r4 = nextId(tr, "BAN_COLLECTION_ID_GEN");
        // r1 and r4 carry the same values in every list column, so each list must fold duplicates
        // into one entry.
        tr.execute(insert, {r1, "a", aland, "O'Series", "10", 10.0, "Crown", "100 x 50", "Round", "undefined", "C3"});
        tr.execute(insert, {r2, "b", oland, "all", "½", 0.5, "Crown", "", "", "", ""});
        tr.execute(insert, {r3, "c", n, "", "2", 2.0, n, n, n, n, n});
        tr.execute(insert, {r4, "d", aland, "O'Series", "10", 10.0, "", "100 x 50", "Round", "undefined", "C3"});
        const QString quantity = QStringLiteral(
            "INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, CONDITION, CERTIFIED_BY, LOCATION_ALBUM, LOCATION1) VALUES (?, ?, ?, ?, ?)");
        tr.execute(quantity, {r1, "Fine (F)", "PMG", "Blue", "Shelf 1"});
        tr.execute(quantity, {r2, "", "", "", ""});
        tr.execute(quantity, {r3, n, n, n, n});
        tr.execute(quantity, {r4, "Fine (F)", "PMG", "Blue", "Shelf 1"});
        QList<int> people;
        // Bob, Ann, Cid in that order, so people[0] is Bob and people[1] is Ann; r1 is purchased
        // from Ann and r2 sold to Bob.
        for (const char *name : {"Bob", "Ann", "Cid"}) {
            people.append(nextId(tr, "BAN_PEOPLE_ID_GEN"));
            tr.execute(QStringLiteral("INSERT INTO BAN_PEOPLE (ID, NAME) VALUES (?, ?)"), {people.last(), QString::fromUtf8(name)});
        }
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID) VALUES (?, ?)"), {r1, people[1]});
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, PEO_ID) VALUES (?, ?)"), {r2, people[0]});
        const int keyword = nextId(tr, "BAN_KEYWORDS_ID_GEN");
        tr.execute(QStringLiteral("INSERT INTO BAN_KEYWORDS (ID, NAME, SYS) VALUES (?, 'Polymer', 0)"), {keyword});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (KEY_ID, COL_ID) VALUES (?, ?)"), {keyword, r1});
        tr.commit();
    }
    CachedDataSet *ds = nullptr;
    // Looks the list up by its dataset name; if no list carries that name ds stays null and
    // QVERIFY stops the case.
    for (CachedDataSet *d : m_lists->AllLists()) {
        if (d->name() == list)
            ds = d;
    }
    QVERIFY(ds);
    // The lists that open at application start are opened first, then the requested list is opened
    // on demand whether or not it was one of them.
    m_lists->SetDataSetApplicationStart();
    m_lists->EnsureOpen(*ds);
    QVERIFY(ds->isOpen());
    QString got = listValues(*ds, field);
    // Lists without ORDER BY come in the engine's order; compare as sets then.
    if (!m_lists->Statement(*ds).contains(QLatin1String("ORDER BY"))) {
        QStringList a = got.split(QLatin1Char('|')), b = expected.split(QLatin1Char('|'));
        a.sort();
        b.sort();
        QCOMPARE(a, b);
    } else {
        QCOMPARE(got, expected);
    }
}

void TestLists::applicationStartAndChangeMarks()
{
    // The spy counts listsReloaded emissions, so a single databaseOpened must cause exactly one
    // reload, not one per list.
    QSignalSpy reloaded(m_lists.get(), &TDMKalvorList::listsReloaded);
    emit m_dm->databaseOpened();
    QCOMPARE(reloaded.count(), 1);
    // Exactly these six lists open when a file opens; every other list stays closed until it is
    // asked for.
    const QList<CachedDataSet *> atStart{&m_lists->tabCountry,    &m_lists->tabKeywords,    &m_lists->tabPeople,
                                         &m_lists->tabCountrySys, &m_lists->tabKeywordsSys, &m_lists->tabStatusSys};
    for (CachedDataSet *ds : m_lists->AllLists()) {
        QCOMPARE(ds->isOpen(), atStart.contains(ds));
        if (ds->isOpen())
            QCOMPARE(m_lists->ChangeMark(*ds), 111);
    }
    QVERIFY(m_lists->tabCountrySys.rowCount() > 0);

    // Each consumer owns one digit and sees one reload exactly once.
    QVERIFY(m_lists->TakeChangeMark(m_lists->tabCountry, 3));
    // The second take by consumer 3 fails because its digit is already cleared. Worked: 111 after
    // take 3 is 110, after take 1 is 10, so consumer 3 owns the ones digit, consumer 1 the
    // hundreds and the tens digit is still pending for consumer 2.
    QVERIFY(!m_lists->TakeChangeMark(m_lists->tabCountry, 3));
    QCOMPARE(m_lists->ChangeMark(m_lists->tabCountry), 110);
    QVERIFY(m_lists->TakeChangeMark(m_lists->tabCountry, 1));
    QCOMPARE(m_lists->ChangeMark(m_lists->tabCountry), 10);
    // Reloading the country list sets all three digits again, giving 111.
    m_lists->SetDataSetCountry(true);
    QCOMPARE(m_lists->ChangeMark(m_lists->tabCountry), 111);

    // A value list opens the first time somebody asks for it.
    QVERIFY(!m_lists->tabSeries.isOpen());
    m_lists->EnsureOpen(m_lists->tabSeries);
    QVERIFY(m_lists->tabSeries.isOpen());
    // A list opened on demand starts with the same full mark as those opened at start.
    QCOMPARE(m_lists->ChangeMark(m_lists->tabSeries), 111);

    // Without a file every list is closed.
    m_dm->Disconnect();
    m_lists->SetDataSetApplicationStart();
    for (CachedDataSet *ds : m_lists->AllLists())
        QVERIFY(!ds->isOpen());
}

void TestLists::reloadOnlyOpenLists()
{
    // The series list is opened while no record holds a series, so it starts with no rows.
    m_lists->EnsureOpen(m_lists->tabSeries);
    QCOMPARE(m_lists->tabSeries.rowCount(), 0);
    {
        FbTransaction tr(m_dm->ADConnection1);
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, SERIES, CURRENCY) VALUES ('x', 'New', 'Crown')"));
        tr.commit();
    }
    // The tag reload refreshes the series list, which is open, and picks up the new value, but
    // leaves the currency list closed even though the record also carries a currency.
    m_lists->SetDataSetTagsDoDefault();
    QCOMPARE(listValues(m_lists->tabSeries, QStringLiteral("SERIES")), QStringLiteral("New"));
    QVERIFY(!m_lists->tabCurrency.isOpen());
}

void TestLists::countryEdits()
{
    // The editor works on the country table; add returns the new row's id through the optional
    // pointer.
    LookupListEditor editor(*m_lists, LookupListEditor::Kind::Country);
    // Takes any one system country so the rules for system rows can be checked without naming a
    // specific country.
    const QVariantList sys = rowsOf(m_dm->ADConnection1, QStringLiteral("SELECT FIRST 1 ID, NAME FROM BAN_COUNTRY WHERE SYS = 1")).first();
    const int sysId = sys[0].toInt();
    int added = 0;
    // Input made only of spaces counts as empty and is refused before an id is handed out.
    QCOMPARE(editor.add(QStringLiteral("  "), &added), LookupListEditor::AddResult::Empty);
    // Leading and trailing spaces are trimmed before the name is stored, as name(added) shows.
    QCOMPARE(editor.add(QStringLiteral("  O'Land "), &added), LookupListEditor::AddResult::Added);
    QCOMPARE(editor.name(added), QStringLiteral("O'Land"));
    // Letter case does not make a new name, and system rows count too.
    QCOMPARE(editor.add(QStringLiteral("o'LAND")), LookupListEditor::AddResult::Exists);
    QCOMPARE(editor.add(sys[1].toString().toUpper()), LookupListEditor::AddResult::Exists);

    // System rows can be neither removed nor renamed.
    QCOMPARE(editor.remove(sysId), LookupListEditor::RemoveResult::System);
    QCOMPARE(editor.rename(sysId, QStringLiteral("Other")), LookupListEditor::RenameResult::System);
    // A rename to a name already in the list is refused; a rename that trims to the current name
    // reports Same rather than Renamed.
    QCOMPARE(editor.rename(added, sys[1].toString()), LookupListEditor::RenameResult::Exists);
    QCOMPARE(editor.rename(added, QStringLiteral(" O'Land")), LookupListEditor::RenameResult::Same);
    QCOMPARE(editor.rename(added, QStringLiteral("")), LookupListEditor::RenameResult::Empty);
    QVERIFY(editor.save(nullptr));
    // Rows added through the editor are saved as user rows with SYS = 0.
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT SYS FROM BAN_COUNTRY WHERE NAME = ?"), {"O'Land"}).toInt(), 0);

    // A country in use is refused before anything else is lost.
    {
        FbTransaction tr(m_dm->ADConnection1);
        // Links a record to the new country both by id and by stored name.
        insertRecord(tr, QStringLiteral("note"), added, QStringLiteral("O'Land"));
        tr.commit();
    }
    QCOMPARE(editor.remove(added), LookupListEditor::RemoveResult::InUse);
    // For countries the second argument does not override the refusal, unlike keywords, where it
    // forces the removal.
    QCOMPARE(editor.remove(added, true), LookupListEditor::RemoveResult::InUse);
    int unused = 0;
    // A row added and removed before any save cancels out, so the editor ends with no pending
    // changes.
    QCOMPARE(editor.add(QStringLiteral("Gone"), &unused), LookupListEditor::AddResult::Added);
    QCOMPARE(editor.remove(unused), LookupListEditor::RemoveResult::Removed);
    QVERIFY(!editor.hasPendingChanges());
}

void TestLists::countryRenameReachesRecordsOnlyOnSave()
{
    int id = 0;
    {
        LookupListEditor editor(*m_lists, LookupListEditor::Kind::Country);
        // The country is added and saved in its own scope so the later editors start from the
        // file, not from leftover editor state.
        QCOMPARE(editor.add(QStringLiteral("Olden"), &id), LookupListEditor::AddResult::Added);
        QVERIFY(editor.save(nullptr));
    }
    int other = 0;
    {
        FbTransaction tr(m_dm->ADConnection1);
        insertRecord(tr, QStringLiteral("a"), id, QStringLiteral("Olden"));
        insertRecord(tr, QStringLiteral("b"), id, QStringLiteral("Olden"));
        // A record with no country, kept to show that renames leave records without the country
        // untouched.
        other = insertRecord(tr, QStringLiteral("c"), QVariant(), QVariant());
        tr.commit();
    }
    // COALESCE turns the missing country into '-' so every record shows up in the joined text, in
    // ID order.
    const QString names = QStringLiteral("SELECT COALESCE(COU_NAME, '-') FROM BAN_COLLECTION ORDER BY ID");
    {
        LookupListEditor editor(*m_lists, LookupListEditor::Kind::Country);
        // The rename is only pending: bRename reports it while the records still hold the old
        // name.
        QCOMPARE(editor.rename(id, QStringLiteral("Newer")), LookupListEditor::RenameResult::Renamed);
        QVERIFY(editor.bRename());
        QCOMPARE(joined(rowsOf(m_dm->ADConnection1, names)), QStringLiteral("Olden|Olden|-"));
        // Cancel drops the pending rename, and the country row in the file still has its old name.
        editor.cancel();
        QVERIFY(!editor.bRename());
    }
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT NAME FROM BAN_COUNTRY WHERE ID = ?"), {id}).toString(),
             QStringLiteral("Olden"));
    LookupListEditor editor(*m_lists, LookupListEditor::Kind::Country);
    QCOMPARE(editor.rename(id, QStringLiteral("New O'Den")), LookupListEditor::RenameResult::Renamed);
    // Only at save does the new name reach every record that refers to the country; the record
    // without a country keeps '-'.
    QVERIFY(editor.save(nullptr));
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, names)), QStringLiteral("New O'Den|New O'Den|-"));
    Q_UNUSED(other)
}

void TestLists::failedSaveWritesNothingAndKeepsEdits()
{
    int id = 0;
    {
        LookupListEditor editor(*m_lists, LookupListEditor::Kind::Country);
        QCOMPARE(editor.add(QStringLiteral("Olden"), &id), LookupListEditor::AddResult::Added);
        QVERIFY(editor.save(nullptr));
        FbTransaction tr(m_dm->ADConnection1);
        insertRecord(tr, QStringLiteral("a"), id, QStringLiteral("Olden"));
        tr.commit();
    }
    const QString countries = QStringLiteral("SELECT COUNT(*) FROM BAN_COUNTRY");
    // The country count before the edits, used to show that a failed save adds no rows at all.
    const int before = scalarOf(m_dm->ADConnection1, countries).toInt();
    LookupListEditor editor(*m_lists, LookupListEditor::Kind::Country);
    QCOMPARE(editor.rename(id, QStringLiteral("Renamed")), LookupListEditor::RenameResult::Renamed);
    // A valid addition next to an invalid one, so the failed save must hold back good rows as
    // well.
    QCOMPARE(editor.add(QStringLiteral("Fine")), LookupListEditor::AddResult::Added);
    // Longer than the column: the engine refuses this row at save.
    QCOMPARE(editor.add(QString(151, QLatin1Char('x'))), LookupListEditor::AddResult::Added);
    QStringList errors;
    // save returns false and fills the error list; the rename, the good add and the bad add are
    // all absent from the file afterwards.
    QVERIFY(!editor.save(&errors));
    QVERIFY(!errors.isEmpty());
    QCOMPARE(scalarOf(m_dm->ADConnection1, countries).toInt(), before);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COU_NAME FROM BAN_COLLECTION")).toString(), QStringLiteral("Olden"));
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT NAME FROM BAN_COUNTRY WHERE ID = ?"), {id}).toString(),
             QStringLiteral("Olden"));
    // Every edit is still there; mending the one bad row lets the save through.
    QCOMPARE(editor.name(id), QStringLiteral("Renamed"));
    QVERIFY(editor.findName(QStringLiteral("Fine")) != 0);
    // findName gives the id of the pending bad row, which can be removed like any other pending
    // row.
    QCOMPARE(editor.remove(editor.findName(QString(151, QLatin1Char('x')))), LookupListEditor::RemoveResult::Removed);
    QVERIFY(editor.save(&errors));
    // After the mended save only the good row is new and the rename has reached the record.
    QCOMPARE(scalarOf(m_dm->ADConnection1, countries).toInt(), before + 1);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COU_NAME FROM BAN_COLLECTION")).toString(), QStringLiteral("Renamed"));
}

void TestLists::keywordRemovalTakesItsLinks()
{
    LookupListEditor editor(*m_lists, LookupListEditor::Kind::Keyword);
    int used = 0;
    int spare = 0;
    QCOMPARE(editor.add(QStringLiteral("Used"), &used), LookupListEditor::AddResult::Added);
    QCOMPARE(editor.add(QStringLiteral("Spare"), &spare), LookupListEditor::AddResult::Added);
    QVERIFY(editor.save(nullptr));
    {
        FbTransaction tr(m_dm->ADConnection1);
        // Two records, both linked to Used and one also linked to Spare, giving three links in
        // all.
        const int a = insertRecord(tr, QStringLiteral("a"));
        const int b = insertRecord(tr, QStringLiteral("b"));
        for (int rec : {a, b})
            tr.execute(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (KEY_ID, COL_ID) VALUES (?, ?)"), {used, rec});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (KEY_ID, COL_ID) VALUES (?, ?)"), {spare, a});
        tr.commit();
    }
    // usageCount counts the records linked to the keyword, two here.
    QCOMPARE(editor.usageCount(used), 2);
    QCOMPARE(editor.remove(used), LookupListEditor::RemoveResult::InUse);
    // With the second argument true a keyword in use is removed anyway, but only in the editor:
    // the file still holds all three links until save.
    QCOMPARE(editor.remove(used, true), LookupListEditor::RemoveResult::Removed);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK")).toInt(), 3);
    QVERIFY(editor.save(nullptr));
    // Saving deletes the removed keyword together with its links, leaving only Spare's single
    // link.
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QStringLiteral("SELECT KEY_ID FROM BAN_COL_KEY_LINK"))), QString::number(spare));
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_KEYWORDS WHERE ID = ?"), {used}).toInt(), 0);
}

void TestLists::personRemovalClearsPurchasesAndSales()
{
    PeopleEditor editor(*m_lists);
    int ann = 0;
    int bob = 0;
    QStringList errors;
    // The name is given with surrounding spaces and the address with a line break.
    QVERIFY(editor.add({QStringLiteral(" Ann O'Neil "), QStringLiteral("Street 1\nTown"), {}, QStringLiteral("ann@example.org"), {}},
                       &errors, &ann));
    QVERIFY(editor.add({QStringLiteral("Bob"), {}, {}, {}, {}}, &errors, &bob));
    // The stored name is trimmed, while the address keeps its line break.
    QCOMPARE(editor.values(ann).name, QStringLiteral("Ann O'Neil"));
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT ADDRESS FROM BAN_PEOPLE WHERE ID = ?"), {ann}).toString(),
             QStringLiteral("Street 1\nTown"));
    {
        FbTransaction tr(m_dm->ADConnection1);
        const int rec = insertRecord(tr, QStringLiteral("a"));
        // Ann is both buyer and seller of the record, Bob only a buyer.
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID) VALUES (?, ?)"), {rec, ann});
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_PURCHASES (COL_ID, PEO_ID) VALUES (?, ?)"), {rec, bob});
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_SALES (COL_ID, PEO_ID) VALUES (?, ?)"), {rec, ann});
        tr.commit();
    }
    // usage reports purchases and sales separately, one each for Ann.
    QCOMPARE(editor.usage(ann).purchases, 1);
    QCOMPARE(editor.usage(ann).sales, 1);
    // A failed edit is discarded and leaves the file as it was.
    QVERIFY(!editor.edit(bob, {QString(201, QLatin1Char('b')), {}, {}, {}, {}}, &errors));
    QCOMPARE(editor.values(bob).name, QStringLiteral("Bob"));
    // Removing a person keeps the purchase and sale rows and only clears their person: Ann's
    // purchase reads 0 through COALESCE, Bob's keeps his id and one sale is left with a NULL
    // person.
    QVERIFY(editor.remove(ann, &errors));
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QStringLiteral("SELECT COALESCE(PEO_ID, 0) FROM BAN_COLLECTION_PURCHASES ORDER BY ID"))),
             QStringLiteral("0|%1").arg(bob));
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION_SALES WHERE PEO_ID IS NULL")).toInt(), 1);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_PEOPLE WHERE ID = ?"), {ann}).toInt(), 0);
}

// Operations: "a" append, "i<p>" insert before position p, "d<p>" delete the
// row at p, "m<p>><t>" move the row at p to t. New rows are keyed 100, 101, ...
void TestLists::positions_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("append to empty") << 0 << "a" << QList<int>{100};
    QTest::newRow("insert before first") << 3 << "i1" << QList<int>{100, 1, 2, 3};
    QTest::newRow("insert in the middle") << 3 << "i2" << QList<int>{1, 100, 2, 3};
    QTest::newRow("delete first closes the gap") << 3 << "d1" << QList<int>{2, 3};
    QTest::newRow("delete last") << 3 << "d3" << QList<int>{1, 2};
    QTest::newRow("move to first") << 4 << "m3>1" << QList<int>{3, 1, 2, 4};
    QTest::newRow("move to last") << 4 << "m1>4" << QList<int>{2, 3, 4, 1};
    QTest::newRow("move up") << 4 << "m3>2" << QList<int>{1, 3, 2, 4};
    // A target past the last row leaves the order as it was.
    QTest::newRow("move down at the bottom stays") << 3 << "m3>4" << QList<int>{1, 2, 3};
    QTest::newRow("move onto itself") << 3 << "m2>2" << QList<int>{1, 2, 3};
    // Worked: 1,2,3,4; d2 gives 1,3,4; i1 gives 100,1,3,4; a gives 100,1,3,4,101; m5>2 moves 101
    // to give 100,101,1,3,4; d1 gives 101,1,3,4; m1>4 gives 1,3,4,101.
    QTest::newRow("mixed sequence") << 4 << "d2,i1,a,m5>2,d1,m1>4" << QList<int>{1, 3, 4, 101};
    // Deleting the first row twice empties the list; the two appends then take keys 100 and 101.
    QTest::newRow("delete everything then add") << 2 << "d1,d1,a,a" << QList<int>{100, 101};
}

void TestLists::positions()
{
    QFETCH(int, rows);
    QFETCH(QString, ops);
    QFETCH(QList<int>, expected);
    // Start rows have key equal to position, 1 to n.
    QList<QPair<int, int>> start;
    for (int i = 1; i <= rows; ++i)
        start.append({i, i});
    ListPositions list(start);
    // pos holds the positions as a caller would store them and is changed only by the returned
    // changes, so the final check shows those changes alone keep the caller in step.
    QMap<int, int> pos;
    for (const auto &r : start)
        pos[r.first] = r.second;
    // Keys for new rows start at 100 and rise by one per append or insert.
    int next = 100;
    // Maps a 1-based position to the key found there; a position outside the list yields 0 through
    // value().
    const auto keyAt = [&](int p) { return list.keysInOrder().value(p - 1); };
    for (const QString &op : ops.split(QLatin1Char(','))) {
        QList<PositionChange> changes;
        if (op == QLatin1String("a")) {
            // The list has no append operation, so the new row is given appendPosition() and the
            // list is rebuilt from pos plus that row; the lambda runs before the assignment, so
            // appendPosition() is still read from the old list.
            changes = {{next, list.appendPosition()}};
            list = ListPositions([&] {
                QList<QPair<int, int>> r;
                for (auto it = pos.begin(); it != pos.end(); ++it)
                    r.append({it.key(), it.value()});
                r.append({next, list.appendPosition()});
                return r;
            }());
            ++next;
        } else if (op.startsWith(QLatin1Char('i'))) {
            // Inserts the next key before the given position, shifting the rows from there on.
            changes = list.insertAt(op.mid(1).toInt(), next++);
        } else if (op.startsWith(QLatin1Char('d'))) {
            // The key is resolved before removal and dropped from pos, so a deleted row is not
            // part of the final numbering.
            const int key = keyAt(op.mid(1).toInt());
            pos.remove(key);
            changes = list.remove(key);
        } else {
            const QStringList parts = op.mid(1).split(QLatin1Char('>'));
            // parts[0] is the current position of the row to move and parts[1] its target.
            changes = list.move(keyAt(parts[0].toInt()), parts[1].toInt());
        }
        // Replaying the changes in order never puts two rows on one position.
        for (const PositionChange &c : changes) {
            // Each change is applied in the order returned.
            pos[c.key] = c.pos;
            QMap<int, int> seen;
            for (auto it = pos.begin(); it != pos.end(); ++it)
                QVERIFY2(!seen.contains(it.value()) || it.value() <= 0, qPrintable(op));
            for (auto it = pos.begin(); it != pos.end(); ++it)
                seen[it.value()] = it.key();
        }
    }
    QCOMPARE(list.keysInOrder(), expected);
    // The stored positions of the surviving keys, taken in list order, must be exactly 1, 2, ...,
    // n with no gaps or repeats.
    QList<int> numbers;
    for (int key : expected)
        numbers.append(pos.value(key));
    QList<int> oneToN;
    for (int i = 1; i <= expected.size(); ++i)
        oneToN.append(i);
    QCOMPARE(numbers, oneToN);
}

// The same kind of sequences on the condition list, read back from the file.
// The seed list is (empty), UNC, EF/XF, F.
void TestLists::conditionList_data()
{
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("expected");

    QTest::newRow("insert before first") << "i1:Poor (PR)" << "Poor (PR)||Uncirculated (UNC)|Extremely Fine (EF/XF)|Fine (F)";
    // Good is added at position 5 and moved up five times; the last move is made at the top and
    // changes nothing.
    QTest::newRow("add then move it to the top") << "a:Good (G),u5,u4,u3,u2,u1"
                                                  << "Good (G)||Uncirculated (UNC)|Extremely Fine (EF/XF)|Fine (F)";
    QTest::newRow("delete in the middle") << "d2" << "|Extremely Fine (EF/XF)|Fine (F)";
    QTest::newRow("down at the bottom does nothing") << "n4" << "|Uncirculated (UNC)|Extremely Fine (EF/XF)|Fine (F)";
    // e2 with empty text leaves row 2 as it was, whereas a: with empty text adds an empty
    // condition.
    QTest::newRow("edit with empty keeps the name") << "e2:,e3:Very Fine (VF)" << "|Uncirculated (UNC)|Very Fine (VF)|Fine (F)";
    // Worked: n1 gives UNC,(empty),EF,F; d4 gives UNC,(empty),EF; i2 gives UNC,Fair,(empty),EF; a:
    // appends an empty row; u5 lifts it above EF.
    QTest::newRow("mixed") << "n1,d4,i2:Fair (FR),a:,u5" << "Uncirculated (UNC)|Fair (FR)|||Extremely Fine (EF/XF)";
}

void TestLists::conditionList()
{
    QFETCH(QString, ops);
    QFETCH(QString, expected);
    ConditionListEditor editor(m_dm->ADConnection1);
    editor.load();
    for (const QString &op : ops.split(QLatin1Char(','))) {
        const QChar kind = op.at(0);
        // The text after the first ':'; ops without ':' get an empty text.
        const QString text = op.section(QLatin1Char(':'), 1);
        // The number between the kind letter and ':'; for "a:" it is 0, so the id below is 0 and
        // unused.
        const int p = op.mid(1).section(QLatin1Char(':'), 0, 0).toInt();
        // The id is taken from the order as it stands before this op, so later ops see the effect
        // of earlier ones.
        const int id = editor.idsInOrder().value(p - 1);
        QStringList errors;
        bool ok = true;
        if (kind == QLatin1Char('a'))
            ok = editor.add(text, &errors);
        else if (kind == QLatin1Char('i'))
            ok = editor.insert(id, text, &errors);
        else if (kind == QLatin1Char('d'))
            ok = editor.remove(id, &errors);
        else if (kind == QLatin1Char('u'))
            ok = editor.moveUp(id, &errors);
        else if (kind == QLatin1Char('n'))
            ok = editor.moveDown(id, &errors);
        else if (kind == QLatin1Char('e'))
            ok = editor.edit(id, text, &errors);
        QVERIFY2(ok, qPrintable(errors.join(QLatin1Char('\n'))));
        // Each op is written to the file at once, so the quantity dataset never holds pending
        // changes between ops.
        QVERIFY(!editor.cdsQuantity.hasPendingChanges());
    }
    // Read back from the file by POS, so the order reflects what was stored, not the editor's
    // memory.
    const QList<QVariantList> rows = rowsOf(m_dm->ADConnection1, QStringLiteral("SELECT POS, CONDITION FROM BAN_QUANTITES ORDER BY POS"));
    QCOMPARE(joined(rows, 1), expected);
    // POS values must run 1 to n with no gaps after every sequence.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i][0].toInt(), i + 1);
}

void TestLists::statusCodes_data()
{
    // start is a comma list of system indexes; sysIndex is set or cleared; the results are the
    // sorted index list and the names for indexes 1 to 4, Have, Wish, Trade and Sell.
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("sysIndex");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("statusId");
    QTest::addColumn<QString>("statusName");

    QTest::newRow("first on empty") << "" << 3 << true << "3" << "Trade";
    // Order in the input does not matter: 4,1 plus 2 gives 1,2,4.
    QTest::newRow("kept in order 1..4") << "4,1" << 2 << true << "1,2,4" << "Have,Wish,Sell";
    QTest::newRow("set twice") << "1,3" << 3 << true << "1,3" << "Have,Trade";
    QTest::newRow("clear") << "1,2,3,4" << 2 << false << "1,3,4" << "Have,Trade,Sell";
    // Clearing the only index leaves both strings empty.
    QTest::newRow("clear the last") << "4" << 4 << false << "" << "";
    // Empty items, non-numbers and the out-of-range 9 are dropped; 1 and the added 4 remain.
    QTest::newRow("rubbish is dropped") << "1,,x,9" << 4 << true << "1,4" << "Have,Sell";
}

void TestLists::statusCodes()
{
    QFETCH(QString, start);
    QFETCH(int, sysIndex);
    QFETCH(bool, set);
    QFETCH(QString, statusId);
    QFETCH(QString, statusName);
    const StatusCodes codes = StatusCodesWith(start, sysIndex, set);
    QCOMPARE(codes.statusId, statusId);
    QCOMPARE(codes.statusName, statusName);
}

void TestLists::triStatePlans_data()
{
    // links are the record's current ids; ticks pair an id with a state, -1 leaving it, 1 adding
    // and 0 removing; with removeExisting the current links are dropped first.
    QTest::addColumn<QList<int>>("links");
    QTest::addColumn<IdStates>("ticks");
    QTest::addColumn<bool>("removeExisting");
    QTest::addColumn<QList<int>>("result");
    QTest::addColumn<bool>("changes");

    QTest::newRow("all grey") << QList<int>{1, 2} << IdStates{{1, -1}, {2, -1}, {3, -1}} << false << QList<int>{1, 2} << false;
    QTest::newRow("add missing only") << QList<int>{1} << IdStates{{1, 1}, {3, 1}} << false << QList<int>{1, 3} << true;
    QTest::newRow("add present changes nothing") << QList<int>{1} << IdStates{{1, 1}} << false << QList<int>{1} << false;
    QTest::newRow("remove present") << QList<int>{1, 2} << IdStates{{2, 0}, {3, 0}} << false << QList<int>{1} << true;
    QTest::newRow("remove absent changes nothing") << QList<int>{1} << IdStates{{2, 0}} << false << QList<int>{1} << false;
    // Worked: links 1,2,5 are dropped, 2 and 7 are added and 5 stays removed, giving 2,7.
    QTest::newRow("remove existing keeps only adds") << QList<int>{1, 2, 5} << IdStates{{2, 1}, {5, 0}, {7, 1}} << true
                                                     << QList<int>{2, 7} << true;
    QTest::newRow("remove existing with all grey clears") << QList<int>{1, 2} << IdStates{{1, -1}} << true << QList<int>{} << true;
    // Dropping links from a record that has none changes nothing.
    QTest::newRow("remove existing on a bare record") << QList<int>{} << IdStates{{4, -1}} << true << QList<int>{} << false;
}

void TestLists::triStatePlans()
{
    QFETCH(QList<int>, links);
    QFETCH(IdStates, ticks);
    QFETCH(bool, removeExisting);
    QFETCH(QList<int>, result);
    QFETCH(bool, changes);
    const LinkPlan plan = PlanRecordLinks(intSet(links), ticks, removeExisting);
    QCOMPARE(plan.result, intSet(result));
    QCOMPARE(plan.changes(), changes);
    // Replaying the plan on the links gives the result.
    QSet<int> replay = plan.deleteAll ? QSet<int>() : intSet(links);
    for (int id : plan.remove)
        QVERIFY(replay.remove(id));
    for (int id : plan.insert) {
        QVERIFY(!replay.contains(id));
        replay.insert(id);
    }
    QCOMPARE(replay, intSet(result));
    // The tick state cycles with period three, and from TriLeave the next state is TriAdd.
    QCOMPARE(NextTriState(NextTriState(NextTriState(TriLeave))), int(TriLeave));
    QCOMPARE(NextTriState(TriLeave), int(TriAdd));
}

void TestLists::triStatesOnFile()
{
    QList<int> recs;
    {
        FbTransaction tr(m_dm->ADConnection1);
        for (int i = 0; i < 3; ++i)
            recs.append(insertRecord(tr, QStringLiteral("r%1").arg(i)));
        // Record 0: Have (2) and "For replace" (7); record 1: Wish (3).
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, 2)"), {recs[0]});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, 7)"), {recs[0]});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, 3)"), {recs[1]});
        tr.commit();
    }
    // Sell added everywhere, Have taken away, the rest left alone.
    QHash<int, StatusCodes> codes = ApplyTriStates(m_dm->ADConnection1, LinkKind::Status, recs, {{5, 1}, {2, 0}, {7, -1}}, false);
    // Record 0 ends with 5 and 7; only Sell is a system status, so its code is "4", and user
    // status 7 never appears in the codes.
    QCOMPARE(codes.value(recs[0]).statusId, QStringLiteral("4"));
    QCOMPARE(codes.value(recs[1]).statusId, QStringLiteral("2,4"));
    QCOMPARE(codes.value(recs[1]).statusName, QStringLiteral("Wish,Sell"));
    QCOMPARE(codes.value(recs[2]).statusId, QStringLiteral("4"));
    const QString links = QStringLiteral("SELECT COL_ID || ':' || STA_ID FROM BAN_COL_STA_LINK ORDER BY COL_ID, STA_ID");
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, links)),
             QStringLiteral("%1:5|%1:7|%2:3|%2:5|%3:5").arg(recs[0]).arg(recs[1]).arg(recs[2]));
    // Nothing ticked and no removal: the file is not touched at all.
    QVERIFY(ApplyTriStates(m_dm->ADConnection1, LinkKind::Status, recs, {{5, -1}}, false).isEmpty());
    // removeExisting on record 0 alone drops its links 5 and 7 and adds 3, so Wish's index 2 is
    // its only code.
    codes = ApplyTriStates(m_dm->ADConnection1, LinkKind::Status, recs.mid(0, 1), {{3, 1}}, true);
    QCOMPARE(codes.value(recs[0]).statusId, QStringLiteral("2"));
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QStringLiteral("SELECT STA_ID FROM BAN_COL_STA_LINK WHERE COL_ID = ?"), {recs[0]})),
             QStringLiteral("3"));

    // One record, two-state: the links become exactly the ticks.
    StatusCodes one = ReplaceRecordLinks(m_dm->ADConnection1, LinkKind::Status, recs[1], {7, 2, 5});
    QCOMPARE(one.statusId, QStringLiteral("1,4"));
    QCOMPARE(ReadRecordStatuses(m_dm->ADConnection1, recs[1]), (QSet<int>{2, 5, 7}));

    // Keywords go through the same plan on their own table.
    const int keyword = scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT MIN(ID) FROM BAN_KEYWORDS")).toInt();
    ApplyTriStates(m_dm->ADConnection1, LinkKind::Keyword, recs, {{keyword, 1}}, false);
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK WHERE KEY_ID = ?"), {keyword}).toInt(), 3);
}

void TestLists::setLinkForManyRecords()
{
    QList<int> recs;
    {
        FbTransaction tr(m_dm->ADConnection1);
        // One prepared statement is bound and executed for each of the 1203 records.
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (ID, NAME) VALUES (?, 'n')"));
        for (int i = 0; i < 1203; ++i) {
            recs.append(nextId(tr, "BAN_COLLECTION_ID_GEN"));
            insert.bindAll({recs.last()});
            insert.execute();
        }
        // Every third record, i = 0, 3, ..., 1200, gets Trade, which is 401 records.
        for (int i = 0; i < 1203; i += 3)
            tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, 4)"), {recs[i]});
        tr.commit();
    }
    const QString count = QStringLiteral("SELECT COUNT(*) FROM BAN_COL_STA_LINK WHERE STA_ID = 4");
    // Spread over several chunks; only the records without Trade get a link.
    QList<int> changed = SetLinkForRecords(m_dm->ADConnection2, LinkKind::Status, recs, 4, true);
    // Only records that actually changed are returned: 1203 - 401 = 802, and record 0 already had
    // Trade.
    QCOMPARE(changed.size(), 1203 - 401);
    QVERIFY(!changed.contains(recs[0]));
    QCOMPARE(scalarOf(m_dm->ADConnection1, count).toInt(), 1203);
    // Clearing on the first 1001 records changes all of them, since every record now has Trade;
    // 1203 - 1001 = 202 links are left.
    changed = SetLinkForRecords(m_dm->ADConnection2, LinkKind::Status, recs.mid(0, 1001), 4, false);
    QCOMPARE(changed.size(), 1001);
    QCOMPARE(scalarOf(m_dm->ADConnection1, count).toInt(), 202);
}

void TestLists::quantityRulePlan_data()
{
    QTest::addColumn<QVector<QuantityCounts>>("rows");
    QTest::addColumn<QList<int>>("linked");
    QTest::addColumn<QList<int>>("inserts");
    QTest::addColumn<QList<int>>("deletes");
    QTest::addColumn<QString>("statusId");

    // Status table: Have 2, Wish 3, Trade 4, Sell 5, user status 7.
    QTest::newRow("no rows clears every system status") << QVector<QuantityCounts>{} << QList<int>{2, 5, 7} << QList<int>{}
                                                        << QList<int>{2, 5} << "";
    // All counts zero: Have is deleted, user status 7 stays linked and the code list is empty.
    QTest::newRow("only positive quantity set to zero") << QVector<QuantityCounts>{{0, 0, 0, 0}} << QList<int>{2, 7} << QList<int>{}
                                                        << QList<int>{2} << "";
    // A status is due if any row has a positive count for it: Have from row 1 and Sell from row 2,
    // so both are inserted and the codes are 1 and 4.
    QTest::newRow("spread over rows") << QVector<QuantityCounts>{{1, 0, 0, 0}, {0, 0, 0, 2}} << QList<int>{} << QList<int>{2, 5}
                                      << QList<int>{} << "1,4";
    QTest::newRow("already right") << QVector<QuantityCounts>{{1, 1, 0, 0}} << QList<int>{2, 3, 7} << QList<int>{} << QList<int>{}
                                   << "1,2";
    // Have's count of -1 does not make it due, so Have is deleted while Trade with 3 is inserted.
    QTest::newRow("negative counts are not due") << QVector<QuantityCounts>{{-1, 0, 3, 0}} << QList<int>{2} << QList<int>{4}
                                                 << QList<int>{2} << "3";
}

void TestLists::quantityRulePlan()
{
    QFETCH(QVector<QuantityCounts>, rows);
    QFETCH(QList<int>, linked);
    QFETCH(QList<int>, inserts);
    QFETCH(QList<int>, deletes);
    QFETCH(QString, statusId);
    // Pairs of status id and system index; ids 1, 6 and 7 carry index 0.
    const QList<StatusRef> table{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}, {7, 0}};
    const QuantityRulePlan plan = PlanQuantityRule(rows, table, intSet(linked));
    QCOMPARE(plan.insertStatusIds, inserts);
    QCOMPARE(plan.deleteStatusIds, deletes);
    QCOMPARE(plan.codes.statusId, statusId);
    // A status with index 0 is never inserted or deleted by the rule, whatever is linked.
    QVERIFY(!plan.insertStatusIds.contains(7) && !plan.deleteStatusIds.contains(7));
}

void TestLists::quantityRuleOnUpgradedFile()
{
    // The fixture's lists and data module are released, lists first, so this case works only on
    // its own file through dm.
    m_lists.reset();
    m_dm.reset();
    const QString path = m_folder.dataPath(QStringLiteral("v100-rule.fdb"));
    {
        // The attachment used to create the file is closed at the end of the block, before dm
        // connects to it.
        FbAttachment db;
        CreateVersion100Collection(db, path);
    }
    TDMKalvor dm(&m_ui);
    QVERIFY(dm.SetConnection(path));
    // Status ids are looked up by system index rather than assumed, since on this file Sell has
    // the highest id.
    const int sell = scalarOf(dm.ADConnection1, QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = 4")).toInt();
    const int have = scalarOf(dm.ADConnection1, QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = 1")).toInt();
    QCOMPARE(sell, scalarOf(dm.ADConnection1, QStringLiteral("SELECT MAX(ID) FROM BAN_STATUS")).toInt());
    // The lowest user status that is not a group, linked to check that the rule leaves it alone.
    const int user = scalarOf(dm.ADConnection1, QStringLiteral("SELECT MIN(ID) FROM BAN_STATUS WHERE IS_GROUP = 0 AND SYS = 0")).toInt();
    QVERIFY(user > 0);
    int rec = 0;
    {
        FbTransaction tr(dm.ADConnection1);
        rec = insertRecord(tr, QStringLiteral("r"));
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {rec, have});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {rec, user});
        // Have quantity 0 and Sell quantity 2, so Have should go and Sell should come.
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, QUANTITY_HAVE, QUANTITY_SELL) VALUES (?, 0, 2)"), {rec});
        tr.commit();
    }
    // Counts are read on one connection and the rule is applied on the other; the result is Sell's
    // code alone, with the user status still linked.
    const StatusCodes codes = ApplyQuantityRule(dm.ADConnection2, rec, ReadQuantityCounts(dm.ADConnection1, rec));
    QCOMPARE(codes.statusId, QStringLiteral("4"));
    QCOMPARE(codes.statusName, QStringLiteral("Sell"));
    QCOMPARE(ReadRecordStatuses(dm.ADConnection1, rec), (QSet<int>{sell, user}));
}

void TestLists::statusStatements()
{
    // Group 6 ("Custom Tags") holds "For replace"; an empty group shows only
    // where all groups are listed.
    {
        FbTransaction tr(m_dm->ADConnection1);
        // A user group at POS 3 with no statuses in it.
        tr.execute(QStringLiteral("INSERT INTO BAN_STATUS (NAME, IS_GROUP, POS, SYS) VALUES ('Empty', 1, 3, 0)"));
        tr.commit();
    }
    // GroupsWithStatuses skips the empty group while AllGroups includes it.
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QString::fromLatin1(StatusSql::GroupsWithStatuses)), 1), QStringLiteral("Status|Custom Tags"));
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QString::fromLatin1(StatusSql::AllGroups)), 1),
             QStringLiteral("Status|Custom Tags|Empty"));
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QString::fromLatin1(StatusSql::Statuses)), 1),
             QStringLiteral("Have|Wish|Trade|Sell|For replace"));
    int rec = 0;
    {
        FbTransaction tr(m_dm->ADConnection1);
        rec = insertRecord(tr, QStringLiteral("r"));
        for (int sta : {7, 3})
            tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {rec, sta});
        tr.commit();
    }
    QCOMPARE(ReadRecordStatuses(m_dm->ADConnection1, rec), (QSet<int>{3, 7}));
    // Only system statuses are listed: Wish is shown, user status 7 is not.
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QString::fromLatin1(StatusSql::LinkedSystemStatuses), {rec}), 1), QStringLiteral("Wish"));
    // The seven seed rows plus the empty group added above.
    QCOMPARE(rowsOf(m_dm->ADConnection1, QString::fromLatin1(StatusSql::StatusTable)).size(), 8);
}

void TestLists::statusTreeEdits()
{
    int rec = 0;
    {
        FbTransaction tr(m_dm->ADConnection1);
        rec = insertRecord(tr, QStringLiteral("r"));
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, 7)"), {rec});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, 2)"), {rec});
        tr.commit();
    }
    StatusTreeEditor editor(m_dm->ADConnection1);
    editor.load();
    // Id 1 is a system group and id 2 a system status; neither can be removed.
    QCOMPARE(editor.remove(1), StatusTreeEditor::Refusal::SystemGroup);
    QCOMPARE(editor.remove(2), StatusTreeEditor::Refusal::SystemStatus);
    QCOMPARE(editor.rename(2, QStringLiteral("Got")), StatusTreeEditor::Refusal::SystemStatus);
    // A system group may be renamed, unlike a system status.
    QCOMPARE(editor.rename(1, QStringLiteral("Basics")), StatusTreeEditor::Refusal::None);

    // Inserting before the first status of a group takes position 1.
    const int first = editor.insertStatus(7, QStringLiteral("Swap"));
    QCOMPARE(editor.node(first).pos, 1);
    QCOMPARE(editor.node(7).pos, 2);
    // The new group goes before group 6 and gets one status; move then puts it first.
    const int group = editor.insertGroup(6, QStringLiteral("Mine"));
    const int mine = editor.addStatus(group, QStringLiteral("Gift"));
    editor.move(group, 1);
    QCOMPARE(editor.groups().first().id, group);
    // Removing group 6 also removes its statuses, 7 and the new Swap.
    QCOMPARE(editor.remove(6), StatusTreeEditor::Refusal::None);
    QCOMPARE(intSet(editor.removedStatusIds()), (QSet<int>{7, first}));
    QVERIFY(editor.save(nullptr));

    // After save Mine comes first and group 1 shows its new name, with group positions renumbered
    // 1 and 2.
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QString::fromLatin1(StatusSql::AllGroups)), 1), QStringLiteral("Mine|Basics"));
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QStringLiteral("SELECT POS FROM BAN_STATUS WHERE IS_GROUP = 1 ORDER BY POS"))),
             QStringLiteral("1|2"));
    // The ids the editor handed out are the ones found in the file after save.
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT GROUP_ID FROM BAN_STATUS WHERE ID = ?"), {mine}).toInt(), group);
    // The links of the removed status went in the same save; Have's stayed.
    QCOMPARE(ReadRecordStatuses(m_dm->ADConnection1, rec), (QSet<int>{2}));
}

void TestLists::statusTreeFailedSave()
{
    StatusTreeEditor editor(m_dm->ADConnection1);
    editor.load();
    // Status 7 is removed, a group with an over-long name is added and a good status is put into
    // group 6, all pending.
    QCOMPARE(editor.remove(7), StatusTreeEditor::Refusal::None);
    const int group = editor.addGroup(QString(151, QLatin1Char('g')));
    editor.addStatus(6, QStringLiteral("Fine"));
    QStringList errors;
    QVERIFY(!editor.save(&errors));
    // The failed save leaves the table at its seven seed rows, with the removal not applied
    // either.
    QCOMPARE(scalarOf(m_dm->ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_STATUS")).toInt(), 7);
    QVERIFY(editor.hasPendingChanges());
    // The edits are still pending: status 7 still reads as removed in the editor, with node id 0.
    QCOMPARE(editor.node(7).id, 0);
    // Shortening the bad group's name is enough for the same pending edits to save.
    QCOMPARE(editor.rename(group, QStringLiteral("Short")), StatusTreeEditor::Refusal::None);
    QVERIFY(editor.save(&errors));
    // After save For replace is gone and Fine is the only status listed after the system ones.
    QCOMPARE(joined(rowsOf(m_dm->ADConnection1, QString::fromLatin1(StatusSql::Statuses)), 1), QStringLiteral("Have|Wish|Trade|Sell|Fine"));
}

// Runs the slots without a GUI application object; the moc include below is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
