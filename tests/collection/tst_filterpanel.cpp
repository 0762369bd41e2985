/*
 * Tests the Collection page's filter panel, from its pure helper functions up to the live page on
 * a small Firebird file. initTestCase builds that file once in m_folder and fills it with five
 * records. PageFixture opens the file for the page tests: it connects a data module, loads the
 * lookup lists, builds the page and counts its loadFinished signals. chooserRule, shortText and
 * checkListKeys need no file, and emptyBoxesGiveNoCondition uses a panel whose data module is
 * never connected. Settings are global, so emptyBoxesGiveNoCondition clears the custom rename it
 * sets, and tests run after it see the default captions.
 */
#include "TestFolder.h"

#include "collection/CollectionFilter.h"
#include "collection/FilterParameters.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"
#include "platform/widgets/CheckComboBox.h"
#include "platform/widgets/NullableDateEdit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QAbstractItemView>
#include <QtTest>

#include <algorithm>

// The filter panel of the Collection page: which parameters its choosers
// offer, how check-list entries are shortened, and the panel driving the
// page on a small real collection.
class TestFilterPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void chooserRule_data();
    void chooserRule();
    void shortText_data();
    void shortText();
    void checkListValues();
    void checkListKeys_data();
    void checkListKeys();

    void emptyBoxesGiveNoCondition();
    void openingClickTicksNothing();
    void returnInNumberBoxesApplies();
    void panelFiltersAndClears();
    void moneyTextNeverReachesSql();

private:
    // Holds the fixture database and the user settings folder for the whole run.
    TestFolder m_folder;
    // Path of the fixture database, set in initTestCase and opened again by every test that needs
    // rows.
    QString m_file;
    // Names of the first two countries by ID; countryA belongs to One, Two and Four, countryB to
    // Three. The names are read back from whatever list CreateDatabase installs, not written out
    // here.
    QString countryA, countryB;
};

namespace {

// Appends RETURNING ID so executing the insert yields the new key in value(0); nothing is
// committed here, which leaves that to the caller's transaction.
int insertReturningId(FbTransaction &tr, const QString &sql, const QVariantList &params)
{
    FbStatement st(tr, sql + QStringLiteral(" RETURNING ID"));
    st.bindAll(params);
    st.execute();
    return st.value(0).toInt();
}

// A page on the fixture, with the lookup lists and a way to wait for loads.
struct PageFixture
{
    // Members are built in declaration order, so dm gets a ui that already exists and lists gets a
    // built dm; they are destroyed in reverse, so the spy and the page go before the modules they
    // use.
    SilentDatabaseUi ui;
    TDMKalvor dm{&ui};
    TDMKalvorList lists{dm};
    std::unique_ptr<TfrmKalvorCollection> page;
    // Created only after the page exists, because it needs the page as its sender.
    std::unique_ptr<QSignalSpy> loads;

    bool open(const QString &file)
    {
        // Returns false when the file cannot be connected, before anything is built on it.
        if (!dm.SetConnection(file))
            return false;
        lists.SetDataSetApplicationStart();
        page = std::make_unique<TfrmKalvorCollection>(dm);
        page->setListModule(&lists);
        // Attached before FormActivate so that the first load's signal is counted.
        loads = std::make_unique<QSignalSpy>(page.get(), &TfrmKalvorCollection::loadFinished);
        page->FormActivate(true);
        return waitForLoad();
    }
    // Counts only emissions after the call, so the load it waits for must finish after it is
    // entered; it fails after 20 seconds, or when the signal's first argument is false.
    bool waitForLoad()
    {
        const int before = int(loads->count());
        return QTest::qWaitFor([&] { return loads->count() > before; }, 20000) && loads->last().first().toBool();
    }
    // Reads NAME from every row of the main data set and sorts it, so comparisons do not depend on
    // row order.
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < page->mainDataSet().rowCount(); ++r)
            out.append(page->mainDataSet().value(r, QStringLiteral("NAME")).toString());
        out.sort();
        return out;
    }
};

} // namespace

void TestFilterPanel::initTestCase()
{
    // Set before Settings().load() so settings are read from and written to the test folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_file = m_folder.dataPath(QStringLiteral("filter panel.fdb"));
    // On failure the silent UI's last message is shown as the reason.
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));

    FbAttachment db;
    db.attach(m_file);
    FbTransaction tr(db);
    QVector<int> countries;
    {
        FbStatement st(tr, QStringLiteral("SELECT FIRST 2 ID, \"NAME\" FROM BAN_COUNTRY ORDER BY ID"));
        st.open();
        while (st.fetch()) {
            countries.append(st.value(0).toInt());
            (countryA.isEmpty() ? countryA : countryB) = st.value(1).toString();
        }
    }
    // The fixture needs two countries so that a country filter can leave a record out.
    QCOMPARE(countries.size(), 2);
    const QString record = QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, ISSUED_YEAR) VALUES (?, ?, ?)");
    const QString qty = QStringLiteral("INSERT INTO BAN_COLLECTION_QUANTITES (COL_ID, VALUE_SELL) VALUES (?, ?)");
    const QVariant null;
    const int one = insertReturningId(tr, record, {QStringLiteral("One"), countries[0], 1990});
    const int two = insertReturningId(tr, record, {QStringLiteral("Two"), countries[0], 1995});
    const int three = insertReturningId(tr, record, {QStringLiteral("Three"), countries[1], 1992});
    const int four = insertReturningId(tr, record, {QStringLiteral("Four"), countries[0], 2005});
    // The fifth record has a NULL country and no quantities row, so it has no selling value
    // either.
    insertReturningId(tr, record, {QStringLiteral("O'Five"), null, 1991});
    // Selling values: One, Three and Four get 1234.5, Two gets 50.
    tr.execute(qty, {one, 1234.5});
    tr.execute(qty, {two, 50.0});
    tr.execute(qty, {three, 1234.5});
    tr.execute(qty, {four, 1234.5});
    // Copies each record's country name from BAN_COUNTRY; O'Five's NULL COU_ID leaves its name
    // NULL.
    tr.execute(QStringLiteral("UPDATE BAN_COLLECTION C SET COU_NAME = (SELECT \"NAME\" FROM BAN_COUNTRY WHERE ID = C.COU_ID)"));
    tr.commit();
}

void TestFilterPanel::chooserRule_data()
{
    // Per row: the parameters chosen on the other lines, the three custom captions (empty means
    // not renamed), and shown texts that must or must not be offered.
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("notOffered");

    QTest::newRow("the other lines' choices are left out")
        << QStringList{QStringLiteral("Denomination"), QStringLiteral("Currency")} << QStringList{QString(), QString(), QString()}
        << QStringList{QStringLiteral("Country"), QStringLiteral("Custom 1"), QStringLiteral("Keyword")}
        << QStringList{QStringLiteral("Denomination"), QStringLiteral("Currency")};
    // A renamed field is offered as caption plus " - C" and its number, and its bare name
    // disappears; unrenamed Custom 2 keeps its own name.
    QTest::newRow("renamed captions are shown with their field")
        << QStringList() << QStringList{QStringLiteral("Box"), QString(), QStringLiteral("Grade")}
        << QStringList{QStringLiteral("Box - C1"), QStringLiteral("Custom 2"), QStringLiteral("Grade - C3")}
        << QStringList{QStringLiteral("Custom 1"), QStringLiteral("Custom 3")};
    // Others are given as shown texts, so "Box - C1" chosen elsewhere removes Custom 1 in either
    // form.
    QTest::newRow("a renamed caption chosen elsewhere is not offered twice")
        << QStringList{QStringLiteral("Box - C1"), QStringLiteral("Custom 3")} << QStringList{QStringLiteral("Box"), QString(), QString()}
        << QStringList{QStringLiteral("Custom 2")} << QStringList{QStringLiteral("Box - C1"), QStringLiteral("Custom 1"), QStringLiteral("Custom 3")};
    QTest::newRow("nothing chosen elsewhere")
        << QStringList() << QStringList{QString(), QString(), QString()}
        << QStringList{QStringLiteral("Album"), QStringLiteral("Name"), QStringLiteral("Note")} << QStringList();
}

void TestFilterPanel::chooserRule()
{
    QFETCH(QStringList, others);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, notOffered);
    const CustomCaptions custom{captions[0], captions[1], captions[2]};
    const QStringList choices = FilterParameterChoices(others, custom);

    for (const QString &name : offered)
        QVERIFY2(choices.contains(name), qPrintable(name));
    for (const QString &name : notOffered)
        QVERIFY2(!choices.contains(name), qPrintable(name));

    // Every offer is a parameter of its own, never a date, and each is
    // offered once; with the others' choices that covers every non-date one.
    QStringList names;
    for (const QString &shown : choices) {
        // Maps the shown text back to the parameter name, so "Box - C1" becomes "Custom 1".
        const QString name = FilterParameterNameOf(shown, custom);
        const FilterParameter *p = FindFilterParameter(name);
        QVERIFY2(p, qPrintable(shown));
        QVERIFY2(p->type != FilterParameterType::Date, qPrintable(shown));
        names.append(name);
    }
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    // Sorting is checked on the underlying names, case-insensitively, not on the shown texts.
    QVERIFY(std::is_sorted(names.cbegin(), names.cend(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
    const auto dates = std::count_if(FilterParameters().cbegin(), FilterParameters().cend(),
                                     [](const FilterParameter &p) { return p.type == FilterParameterType::Date; });
    // In the first row: all non-date parameters, less the two chosen elsewhere, must equal the
    // offers.
    QCOMPARE(names.size() + others.size(), FilterParameters().size() - int(dates));
}

void TestFilterPanel::shortText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("short") << QStringLiteral("Have") << QStringLiteral("Have");
    // The limit is 13 characters: longer text keeps its first 10 and adds "...", so "Fourteen
    // chars" becomes "Fourteen c...", again 13 long.
    QTest::newRow("13 characters stay") << QStringLiteral("Thirteen char") << QStringLiteral("Thirteen char");
    QTest::newRow("14 characters are cut") << QStringLiteral("Fourteen chars") << QStringLiteral("Fourteen c...");
    QTest::newRow("long") << QStringLiteral("Central African Republic") << QStringLiteral("Central Af...");
    QTest::newRow("empty") << QString() << QString();
}

void TestFilterPanel::shortText()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(CheckListShortText(name), shown);
}

void TestFilterPanel::checkListValues()
{
    // The WHERE builder wants IDs for countries and the texts for the value
    // lists; a tick whose text is gone from the list gives nothing.
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    QVERIFY(dm.SetConnection(m_file));
    TDMKalvorList lists(dm);
    lists.SetDataSetApplicationStart();

    const FilterCheckListSource country = FilterCheckListSourceOf(lists, QStringLiteral("Country"));
    // Countries come from the list of countries used in the collection, so only countryA and
    // countryB appear.
    QCOMPARE(country.list, &lists.tabCountryInColl);
    QVERIFY(country.valuesAreIds);
    // The list must be open before its rows can be looked up.
    lists.EnsureOpen(*country.list);
    // "Atlantis" is in no row, so only countryB's ID comes back.
    const QVariantList ids = FilterCheckListValues(*country.list, country.shownColumn, true, {countryB, QStringLiteral("Atlantis")});
    QCOMPARE(ids.size(), 1);
    // A read-only transaction on the module's own connection, used only to look up the expected
    // ID.
    FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    QCOMPARE(ids[0].toLongLong(), tr.scalar(QStringLiteral("SELECT ID FROM BAN_COUNTRY WHERE \"NAME\" = ?"), {countryB}).toLongLong());

    const FilterCheckListSource group = FilterCheckListSourceOf(lists, QStringLiteral("Custom 3"));
    QCOMPARE(group.list, &lists.tabCustom3);
    QVERIFY(!group.valuesAreIds);
    // Name is typed, not ticked, so it has no check-list source.
    QVERIFY(!FilterCheckListSourceOf(lists, QStringLiteral("Name")).list);
}

void TestFilterPanel::emptyBoxesGiveNoCondition()
{
    // No file needed: what the boxes hold, read the way every load reads it.
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    // Built on a data module that was never connected.
    TfrmKalvorCollectionFilterPanel panel(dm);
    CollectionFilterState state;
    panel.readInto(state);
    QVERIFY(FilterPanelCondition(state).isEmpty());
    // Returns whether any filter is set; this also decides the panel colour.
    QVERIFY(!panel.UpdateMainFilterState());
    // The three parameter lines start as Country, Denomination and Currency.
    QCOMPARE(state.parameters[0].name, QStringLiteral("Country"));
    QCOMPARE(state.parameters[1].name, QStringLiteral("Denomination"));
    QCOMPARE(state.parameters[2].name, QStringLiteral("Currency"));

    NullableDateEdit *date = panel.dateBox(1);
    QVERIFY(date->isNull());
    panel.dateKindBox(1)->setCurrentIndex(4); // Records Added
    date->setNullableDate(QDate(2024, 2, 29));
    // Only the upper year is set, so year.from stays empty.
    panel.yearToBox()->setText(QStringLiteral("1921"));
    panel.readInto(state);
    QCOMPARE(state.date2.kind, 4);
    QCOMPARE(state.date2.date, QDate(2024, 2, 29));
    QVERIFY(!state.year.from);
    QCOMPARE(state.year.to, std::optional<int>(1921));
    // Either the date alone or the year alone is enough to count as a filter.
    QVERIFY(panel.UpdateMainFilterState());

    // Delete empties a date box; the year box takes digits only.
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Delete);
    QVERIFY(date->isNull());
    panel.yearToBox()->clear();
    // Letters are dropped as typed, so "19x2l" leaves "192".
    QTest::keyClicks(panel.yearToBox(), QStringLiteral("19x2l"));
    QCOMPARE(panel.yearToBox()->text(), QStringLiteral("192"));
    panel.yearToBox()->clear();
    panel.readInto(state);
    QVERIFY(!state.date2.date.isValid());
    QVERIFY(FilterPanelCondition(state).isEmpty());
    QVERIFY(!panel.UpdateMainFilterState());
    QCOMPARE(panel.backgroundColor(), QColor(Qt::white));

    // A renamed custom field is chosen by its caption and filters as itself;
    // the other choosers no longer offer it.
    Settings().FRenameCustom1 = QStringLiteral("Box");
    panel.SetFilterOptions();
    QComboBox *third = panel.parameterBox(2);
    const int box = third->findText(QStringLiteral("Box - C1"));
    QVERIFY(box >= 0);
    third->setCurrentIndex(box);
    // setCurrentIndex does not emit activated, so the test emits it to run the panel's handler.
    emit third->activated(box);
    // Custom 1 is typed text, so the text box is shown and the check list is hidden.
    QVERIFY(!panel.parameterTextBox(2)->isHidden());
    QVERIFY(panel.parameterCheckBox(2)->isHidden());
    panel.parameterTextBox(2)->setText(QStringLiteral("x"));
    panel.readInto(state);
    QCOMPARE(state.parameters[2].name, QStringLiteral("Custom 1"));
    QCOMPARE(state.parameters[2].text, QStringLiteral("x"));
    QCOMPARE(panel.parameterBox(0)->findText(QStringLiteral("Box - C1")), -1);
    // The third line had held Currency, so choosing Box there makes Currency available to the
    // first line.
    QVERIFY(panel.parameterBox(0)->findText(QStringLiteral("Currency")) >= 0); // freed by the third line
    // The search field list also shows the caption instead of the field name.
    QCOMPARE(panel.searchFieldBox()->itemText(9), QStringLiteral("Box"));
    Settings().FRenameCustom1.clear();
}

void TestFilterPanel::checkListKeys_data()
{
    QTest::addColumn<int>("key");
    // Whether the key clears all ticks.
    QTest::addColumn<bool>("empties");

    QTest::newRow("Delete") << int(Qt::Key_Delete) << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << true;
    QTest::newRow("a letter") << int(Qt::Key_A) << false;
}

void TestFilterPanel::checkListKeys()
{
    QFETCH(int, key);
    QFETCH(bool, empties);
    CheckComboBox box;
    box.addEntry(QStringLiteral("Central African Republic"), 1, CheckListShortText(QStringLiteral("Central African Republic")));
    box.addEntry(QStringLiteral("Chad"), 2);
    box.setTicked(0, true);
    box.setTicked(1, true);
    // The check list shows entries by their short text and joins them with ", ".
    QCOMPARE(box.checkedText(), QStringLiteral("Central Af..., Chad"));
    QCOMPARE(box.tickedData(), (QVariantList{1, 2}));
    QSignalSpy fills(&box, &CheckComboBox::fillRequested);
    QTest::keyClick(&box, Qt::Key(key));
    // Emptying needs no entries; any other key may need them first.
    QCOMPARE(fills.count(), empties ? 0 : 1);
    QCOMPARE(box.hasTicks(), !empties);
}

void TestFilterPanel::openingClickTicksNothing()
{
    // The press on the box opens the list under the pointer; its release
    // lands on the first entry and must not tick it. A click inside the
    // open list does.
    CheckComboBox box;
    box.addEntry(QStringLiteral("Have"), 1);
    box.addEntry(QStringLiteral("Wish"), 2);
    box.resize(200, 24);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    QWidget *list = box.view()->viewport();
    QTRY_VERIFY(list->isVisible());
    const QPoint first = box.view()->visualRect(box.view()->model()->index(0, 0)).center();
    // A release alone stands for the end of the press that opened the list.
    QTest::mouseRelease(list, Qt::LeftButton, {}, first);
    QVERIFY(!box.hasTicks());
    QTest::mouseClick(list, Qt::LeftButton, {}, first);
    // A full click inside the list ticks entry 0, whose data is 1.
    QCOMPARE(box.tickedData(), QVariantList{1});
    QVERIFY(list->isVisible()); // open for more
    box.hidePopup();
}

void TestFilterPanel::returnInNumberBoxesApplies()
{
    PageFixture f;
    QVERIFY(f.open(m_file));
    TfrmKalvorCollectionFilterPanel *panel = f.page->filterPanel();
    QSignalSpy searches(panel, &TfrmKalvorCollectionFilterPanel::searchRequested);
    // Each box is emptied after its Return, so no filter carries over to the next box; four
    // searches means one per box.
    for (QLineEdit *box : {panel->yearFromBox(), panel->yearToBox(), panel->moneyBox(0), panel->moneyBox(1)}) {
        box->setText(QStringLiteral("1990"));
        QTest::keyClick(box, Qt::Key_Return);
        box->clear();
    }
    QCOMPARE(searches.count(), 4);
}

void TestFilterPanel::panelFiltersAndClears()
{
    PageFixture f;
    QVERIFY(f.open(m_file));
    QCOMPARE(f.page->recordCount(), 5);
    TfrmKalvorCollectionFilterPanel *panel = f.page->filterPanel();
    QVERIFY(!f.page->mainFilterActive());
    QCOMPARE(panel->backgroundColor(), QColor(Qt::white));
    QCOMPARE(panel->parameterName(0), QStringLiteral("Country"));

    f.page->advancedFilterAction()->trigger();
    QVERIFY(panel->isExpanded());
    // The expanded panel is 145 pixels tall.
    QCOMPARE(panel->height(), 145);

    // Years typed upside down, a selling value with a thousands separator
    // and one ticked country.
    panel->yearFromBox()->setText(QStringLiteral("1995"));
    panel->yearToBox()->setText(QStringLiteral("1990"));
    panel->moneyBox(0)->setText(QStringLiteral("1,234.50"));
    CheckComboBox *countries = panel->parameterCheckBox(0);
    QCOMPARE(countries->entryCount(), 0); // filled when first dropped down
    // Emitted directly, standing in for the first drop-down.
    emit countries->fillRequested();
    // Two entries: the two countries in the collection; O'Five adds none.
    QCOMPARE(countries->entryCount(), 2);
    // The entry order is not assumed.
    const int a = countries->entryText(0) == countryA ? 0 : 1;
    countries->setTicked(a, true);
    QCOMPARE(countries->checkedText(), CheckListShortText(countryA));
    QVERIFY(countries->toolTip().contains(CheckListShortText(countryA).toHtmlEscaped())); // the hint is the text shown

    QTest::keyClick(panel->searchBox(), Qt::Key_Return);
    QVERIFY(f.waitForLoad());
    QCOMPARE(f.page->recordCount(), 1);
    QCOMPARE(f.names(), QStringList{QStringLiteral("One")});
    QVERIFY(f.page->mainFilterActive());
    QCOMPARE(panel->backgroundColor(), QColor(250, 222, 112)); // BGR 7397114
    // An active filter also turns the caption red.
    QCOMPARE(panel->filterCaption()->palette().color(QPalette::WindowText), QColor(Qt::red));

    // Widening the money condition takes effect at the next load, whatever
    // starts it: here the search of a name.
    panel->moneyOperatorBox(0)->setCurrentIndex(int(FilterOperator::Greater));
    panel->moneyBox(0)->setText(QStringLiteral("10"));
    panel->searchBox()->setText(QStringLiteral("t"));
    panel->searchFieldBox()->setCurrentIndex(1); // Name
    QTest::keyClick(panel->searchBox(), Qt::Key_Return);
    QVERIFY(f.waitForLoad());
    QCOMPARE(f.names(), QStringList{QStringLiteral("Two")});

    // Clearing must reset every box, including the operator, the search field and its placeholder.
    f.page->clearFilterAction()->trigger();
    QVERIFY(f.waitForLoad());
    QCOMPARE(f.page->recordCount(), 5);
    QVERIFY(!f.page->mainFilterActive());
    QVERIFY(!panel->showsFilterColors());
    QCOMPARE(panel->backgroundColor(), QColor(Qt::white));
    QVERIFY(panel->yearFromBox()->text().isEmpty());
    QVERIFY(panel->moneyBox(0)->text().isEmpty());
    // The operator text has two leading spaces.
    QCOMPARE(panel->moneyOperatorBox(0)->currentText(), QStringLiteral("  ="));
    QVERIFY(!countries->hasTicks());
    QVERIFY(panel->searchText().isEmpty());
    QCOMPARE(panel->searchFieldBox()->currentIndex(), 0);
    QCOMPARE(panel->searchBox()->placeholderText(), QStringLiteral("Search Records"));
}

void TestFilterPanel::moneyTextNeverReachesSql()
{
    PageFixture f;
    QVERIFY(f.open(m_file));
    TfrmKalvorCollectionFilterPanel *panel = f.page->filterPanel();
    // The box refuses letters as typed; text set another way is still checked.
    panel->moneyBox(0)->setText(QStringLiteral("abc"));
    panel->moneyBox(1)->setText(QStringLiteral("50"));

    CollectionFilterState state;
    panel->readInto(state);
    // The bad text leaves the first value unset instead of passing it on.
    QVERIFY(!state.money1.value);
    QCOMPARE(state.money2.value, std::optional<double>(50.0));
    const SqlClause where = BuildMainFilter(state);
    for (const QVariant &p : where.params)
        QVERIFY2(!p.toString().contains(QStringLiteral("abc")), qPrintable(p.toString()));
    QVERIFY(!where.text.contains(QStringLiteral("abc")));
    // The rejected box is reported once.
    QCOMPARE(panel->invalidNumbers().size(), 1);

    // On the page the load runs with the number alone and says why the
    // other box was left out.
    QTest::keyClick(panel->searchBox(), Qt::Key_Return);
    QVERIFY(f.waitForLoad());
    QCOMPARE(f.names(), QStringList{QStringLiteral("Two")});
    QVERIFY(f.page->findChild<QLabel *>(QStringLiteral("labFilterWarning"))->text().contains(QStringLiteral("abc")));
}

QTEST_MAIN(TestFilterPanel)
#include "tst_filterpanel.moc"
