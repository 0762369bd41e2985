#include "PageFile.h"

#include "collection/CollectionGridModel.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "collection/FormKalvorListFilterBuilder.h"
#include "collection/FormKalvorMultiSelectFieldsSortGrid.h"
#include "common/QorSettings.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbStatement.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// 30 records: 10 of Peru, 5 of Chile, 15 of Bolivia; names "Note 00" to
// "Note 29", series "S0" to "S2".
bool openFile(PageFile &f)
{
    return f.open(QStringLiteral("bar.fdb"), [](FbTransaction &tr) {
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_NAME, SERIES, ISSUED_YEAR) VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < 30; ++i) {
            const QString country = i < 10 ? QStringLiteral("Peru") : i < 15 ? QStringLiteral("Chile") : QStringLiteral("Bolivia");
            insert.bindAll({QStringLiteral("Note %1").arg(i, 2, 10, QLatin1Char('0')), country, QStringLiteral("S%1").arg(i % 3),
                            1900 + i});
            insert.execute();
        }
    });
}

struct Loads
{
    QSignalSpy spy;
    explicit Loads(TfrmKalvorCollection &page)
        : spy(&page, &TfrmKalvorCollection::loadFinished)
    {
    }
    // True when a load started by what just happened finishes well.
    bool waited(TfrmKalvorCollection &page)
    {
        const int before = int(spy.count());
        return page.inProgress() && QTest::qWaitFor([&] { return spy.count() > before; }, 20000) && spy.last().first().toBool();
    }
};

// A builder answered with one condition row, as a user fills it.
std::function<bool(TfrmKalvorListFilterBuilder &)> answer(const QString &field, BuilderOperator op, const QStringList &values)
{
    return [=](TfrmKalvorListFilterBuilder &d) {
        QTreeWidgetItem *root = d.rootItem();
        while (root->childCount() > 0)
            delete root->child(0);
        d.setConditionRow(d.addCondition(root), field, op, values);
        d.accept();
        return d.QDialog::result() == QDialog::Accepted;
    };
}

void clickHeader(QTableView *table, int column, bool shift)
{
    QHeaderView *h = table->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, at);
}

QStringList column(const CachedDataSet &ds, const QString &field)
{
    QStringList out;
    for (int row = 0; row < ds.rowCount(); ++row)
        out.append(ds.value(row, field).toString());
    return out;
}

} // namespace

// The filter builder's bar and the list's sort on the page, driven as the
// user does: what reloads, what only re-sorts, and what changes nothing.
class TestFilterBar : public QObject
{
    Q_OBJECT
private slots:
    void builderBar();
    void refusedRowKeepsTheDialogOpen();
    void headerClicksAndSortWindow();
    void namedConditions();
    void sortWindowMoves();
};

void TestFilterBar::builderBar()
{
    PageFile f;
    QVERIFY(openFile(f));
    TfrmKalvorCollection page(f.dm);
    Loads loads(page);
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.spy.count() > 0; }, 20000));
    QCOMPARE(page.recordCount(), 30);
    QVERIFY(!page.filterBuilderBarShown());
    auto *check = page.findChild<QCheckBox *>(QStringLiteral("chkFilterBuilderEnabled"));
    auto *close = page.findChild<QToolButton *>(QStringLiteral("imgFilterBuilderClose"));
    QVERIFY(check && close);

    // A condition shows the bar, ticked, with its caption, and loads.
    page.execFilterBuilderDialog = answer(QStringLiteral("Country"), BuilderOperator::Equal, {QStringLiteral("Peru")});
    page.filterBuilderAction()->trigger();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 10);
    QVERIFY(page.filterBuilderBarShown());
    QVERIFY(check->isChecked());
    QCOMPARE(page.filterBuilderCaption(), QStringLiteral("Country equals \"Peru\""));

    // The dialog reopens with the condition; confirming it unchanged loads nothing.
    page.execFilterBuilderDialog = [](TfrmKalvorListFilterBuilder &d) {
        const FilterBuilderNode kept = d.condition();
        if (kept.children.size() != 1 || kept.children[0].values != QStringList{QStringLiteral("Peru")})
            return false;
        d.accept();
        return true;
    };
    const int before = int(loads.spy.count());
    page.filterBuilderAction()->trigger();
    QVERIFY(!page.inProgress());
    QCOMPARE(int(loads.spy.count()), before);

    // The same condition with another value is another condition.
    page.execFilterBuilderDialog = answer(QStringLiteral("Country"), BuilderOperator::Equal, {QStringLiteral("Chile")});
    page.filterBuilderAction()->trigger();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 5);

    // Unticked: the condition is left out but kept; ticked again, it is back.
    check->click();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 30);
    QVERIFY(page.filterBuilderBarShown());
    check->click();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 5);

    // The close image takes the condition away and loads.
    close->click();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 30);
    QVERIFY(!page.filterBuilderBarShown());
    QVERIFY(page.filterBuilderCaption().isEmpty());

    // Closed while unticked, nothing changes in the list: no load.
    page.execFilterBuilderDialog = answer(QStringLiteral("Year of Issue"), BuilderOperator::Less, {QStringLiteral("1905")});
    page.filterBuilderAction()->trigger();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 5);
    check->click();
    QVERIFY(loads.waited(page));
    close->click();
    QVERIFY(!page.inProgress());
    QVERIFY(!page.filterBuilderBarShown());

    // "Clear Filter" counts the bar as a filter and takes it away.
    page.execFilterBuilderDialog = answer(QStringLiteral("Name"), BuilderOperator::EndsWith, {QStringLiteral("7")});
    page.filterBuilderAction()->trigger();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 3);
    page.clearFilterAction()->trigger();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 30);
    QVERIFY(!page.filterBuilderBarShown());
    // ... and the builder starts empty again.
    bool startedEmpty = false;
    page.execFilterBuilderDialog = [&](TfrmKalvorListFilterBuilder &d) {
        startedEmpty = FilterBuilderEmpty(d.condition());
        return false;
    };
    page.filterBuilderAction()->trigger();
    QVERIFY(startedEmpty);
    QVERIFY(!page.inProgress());

    // "Clear" in the dialog and OK: the bar with an empty caption, and the
    // list without a condition.
    page.execFilterBuilderDialog = answer(QStringLiteral("Country"), BuilderOperator::Equal, {QStringLiteral("Peru")});
    page.filterBuilderAction()->trigger();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 10);
    page.execFilterBuilderDialog = [](TfrmKalvorListFilterBuilder &d) {
        d.Clear();
        d.accept();
        return d.QDialog::result() == QDialog::Accepted;
    };
    page.filterBuilderAction()->trigger();
    QVERIFY(loads.waited(page));
    QCOMPARE(page.recordCount(), 30);
    QVERIFY(page.filterBuilderBarShown());
    QVERIFY(page.filterBuilderCaption().isEmpty());
    // With no condition, ticking the box has nothing to load.
    check->click();
    QVERIFY(!page.inProgress());
}

void TestFilterBar::refusedRowKeepsTheDialogOpen()
{
    PageFile f;
    QVERIFY(openFile(f));
    TfrmKalvorCollection page(f.dm);
    Loads loads(page);
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.spy.count() > 0; }, 20000));
    bool stayedOpen = false;
    page.execFilterBuilderDialog = [&](TfrmKalvorListFilterBuilder &d) {
        d.setConditionRow(d.addCondition(d.rootItem()), QStringLiteral("Year of Issue"), BuilderOperator::Equal,
                          {QStringLiteral("1950' OR '1'='1")});
        d.accept();
        // Still open, the row as typed, the reason told.
        stayedOpen = d.QDialog::result() != QDialog::Accepted && d.condition().children.size() == 1 &&
                     d.condition().children[0].values == QStringList{QStringLiteral("1950' OR '1'='1")} &&
                     f.ui.lastMessage.contains(QLatin1String("not a whole number"));
        return false;
    };
    page.filterBuilderAction()->trigger();
    QVERIFY(stayedOpen);
    QVERIFY(!page.inProgress());
    QVERIFY(!page.filterBuilderBarShown());
}

void TestFilterBar::headerClicksAndSortWindow()
{
    PageFile f;
    QVERIFY(openFile(f));
    Settings().FSortName = false;
    Settings().FSortSeries = false;
    TfrmKalvorCollection page(f.dm);
    page.setSortLists(SortLists{{QStringLiteral("NAME")}, {QStringLiteral("NAME")}, {}});
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    Loads loads(page);
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.spy.count() > 0; }, 20000));
    page.setGridView(GridView::tvListDetails);
    QTableView *table = page.grid()->tvListDetails();
    CollectionGridModel *model = page.grid()->model();
    const int name = model->columnOf(QStringLiteral("NAME"));
    const int series = model->columnOf(QStringLiteral("SERIES"));
    const int status = model->columnOf(QStringLiteral("STATUS_NAME"));
    QVERIFY(name >= 0 && series >= 0);
    QCOMPARE(page.mainDataSet().value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Note 00"));

    // Every record is loaded: a click re-sorts the rows without a load.
    clickHeader(table, name, false);
    QVERIFY(!page.inProgress());
    QCOMPARE(page.sortLists().desc, QStringList{QStringLiteral("NAME")});
    QCOMPARE(page.mainDataSet().value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Note 29"));
    // Shift adds the series ascending, behind the name.
    clickHeader(table, series, true);
    QVERIFY(!page.inProgress());
    QCOMPARE(page.sortLists().fields, (QStringList{QStringLiteral("NAME"), QStringLiteral("SERIES")}));
    QCOMPARE(page.sortLists().asc, QStringList{QStringLiteral("SERIES")});
    // A click without Shift starts over: series alone, then name within it
    // as the rows came (the engine's order of equal keys is not promised).
    clickHeader(table, series, false);
    QCOMPARE(page.sortLists().fields, QStringList{QStringLiteral("SERIES")});
    QCOMPARE(page.sortLists().desc, QStringList{QStringLiteral("SERIES")});
    QCOMPARE(page.mainDataSet().value(0, QStringLiteral("SERIES")).toString(), QStringLiteral("S2"));
    QVERIFY(!page.inProgress());
    // The status column does not sort.
    if (status >= 0 && !table->isColumnHidden(status)) {
        clickHeader(table, status, false);
        QCOMPARE(page.sortLists().fields, QStringList{QStringLiteral("SERIES")});
    }

    // The sort window: name ticked and moved before the series, descending.
    page.execSortDialog = [](TfrmKalvorMultiSelectFieldsSortGrid &d) {
        int nameRow = -1;
        for (int r = 0; r < d.rows().size(); ++r) {
            if (d.rows()[r].field == QLatin1String("NAME"))
                nameRow = r;
        }
        if (nameRow < 0)
            return false;
        d.setSelected(nameRow, true);
        for (int r = 0; r < d.rows().size(); ++r) {
            if (d.rows()[r].field == QLatin1String("NAME")) {
                d.toggleSortOrder(r);
                d.setCurrentRow(r);
            }
        }
        d.moveCurrent(SortFieldMove::First);
        return true;
    };
    page.advancedSortAction()->trigger();
    QCOMPARE(page.sortLists().fields, (QStringList{QStringLiteral("NAME"), QStringLiteral("SERIES")}));
    QCOMPARE(page.sortLists().desc, (QStringList{QStringLiteral("NAME"), QStringLiteral("SERIES")}));
    QCOMPARE(column(page.mainDataSet(), QStringLiteral("NAME")).first(), QStringLiteral("Note 29"));

    // A window that does not hold every record: the engine sorts again.
    auto *from = page.findChild<QSpinBox *>(QStringLiteral("dbeParItemsFrom"));
    auto *to = page.findChild<QSpinBox *>(QStringLiteral("dbeParItemsTo"));
    QVERIFY(from && to);
    from->setValue(0);
    to->setValue(10);
    page.SetDataSetMain(false);
    QVERIFY(QTest::qWaitFor([&] { return !page.inProgress(); }, 20000));
    QCOMPARE(page.mainDataSet().rowCount(), 10);
    clickHeader(table, name, false);
    QVERIFY(loads.waited(page));
    QCOMPARE(page.sortLists().asc, QStringList{QStringLiteral("NAME")});
    QCOMPARE(column(page.mainDataSet(), QStringLiteral("NAME")).first(), QStringLiteral("Note 00"));
    QCOMPARE(column(page.mainDataSet(), QStringLiteral("NAME")).last(), QStringLiteral("Note 09"));
}

void TestFilterBar::namedConditions()
{
    // A condition kept under a name is offered by the next builder and
    // loads with its rows.
    TestFolder folder;
    const QString path = NamedFilterConditionsPath(folder.path());
    SilentDatabaseUi ui;
    {
        TfrmKalvorListFilterBuilder d(0, &ui, path);
        d.setConditionRow(d.addCondition(d.rootItem()), QStringLiteral("Country"), BuilderOperator::AnyOf,
                          {QStringLiteral("Peru"), QStringLiteral("Chile")});
        QTreeWidgetItem *group = d.addGroup(d.rootItem());
        d.setConditionRow(d.addCondition(group), QStringLiteral("Record Added"), BuilderOperator::Between,
                          {QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
        d.askConditionName = [] { return QStringLiteral("Andes 2024"); };
        d.findChild<QPushButton *>(QStringLiteral("btnSaveCondition"))->click();
        QVERIFY(QFileInfo::exists(path));
        // A condition that cannot be made is not kept.
        d.setConditionRow(d.addCondition(d.rootItem()), QStringLiteral("Mintage"), BuilderOperator::Equal, {QStringLiteral("many")});
        d.askConditionName = [] { return QStringLiteral("Broken"); };
        d.findChild<QPushButton *>(QStringLiteral("btnSaveCondition"))->click();
        QVERIFY(ui.lastMessage.contains(QLatin1String("not a whole number")));
        QCOMPARE(ReadNamedFilterConditions(path).keys(), QStringList{QStringLiteral("Andes 2024")});
    }
    TfrmKalvorListFilterBuilder d(0, &ui, path);
    auto *saved = d.findChild<QComboBox *>(QStringLiteral("cbxSaved"));
    QVERIFY(saved);
    QCOMPARE(saved->count(), 1);
    saved->setCurrentIndex(0);
    emit saved->activated(0);
    const FilterBuilderResult r = BuildFilterBuilderClause(d.condition(), FilterBuilderFields(0));
    QCOMPARE(r.caption, QStringLiteral("Country is any of (\"Peru\", \"Chile\") and Record Added is between 2024-01-01 and 2024-12-31"));
    d.findChild<QPushButton *>(QStringLiteral("btnDeleteCondition"))->click();
    QCOMPARE(saved->count(), 0);
    QVERIFY(ReadNamedFilterConditions(path).isEmpty());
}

void TestFilterBar::sortWindowMoves()
{
    // The buttons and a drop move rows by the positions' rule; the arrow
    // flips only a ticked row; OK's lists follow the order shown.
    const QVector<std::pair<QString, QString>> columns{{QStringLiteral("Name"), QStringLiteral("NAME")},
                                                       {QStringLiteral("Country"), QStringLiteral("COU_ID")},
                                                       {QStringLiteral("Series"), QStringLiteral("SERIES")},
                                                       {QStringLiteral("Year of Issue"), QStringLiteral("ISSUED_YEAR")}};
    TfrmKalvorMultiSelectFieldsSortGrid d(columns, SortLists{{QStringLiteral("SERIES"), QStringLiteral("NAME")}, {QStringLiteral("SERIES")},
                                                             {QStringLiteral("NAME")}},
                                          SortColumnOptions{true, false, false});
    const auto fields = [&d] {
        QStringList out;
        for (const SortFieldRow &r : d.rows())
            out.append(r.field);
        return out;
    };
    QCOMPARE(fields(), (QStringList{QStringLiteral("SERIES"), QStringLiteral("NAME"), QStringLiteral("COU_ID"), QStringLiteral("ISSUED_YEAR")}));
    d.toggleSortOrder(2); // not ticked: stays
    QCOMPARE(d.rows()[2].sortOrder, -1);
    d.moveRow(3, 0); // the year dropped on the first row
    QCOMPARE(fields(), (QStringList{QStringLiteral("ISSUED_YEAR"), QStringLiteral("SERIES"), QStringLiteral("NAME"), QStringLiteral("COU_ID")}));
    d.setCurrentRow(0);
    d.moveCurrent(SortFieldMove::Down);
    QCOMPARE(fields(), (QStringList{QStringLiteral("SERIES"), QStringLiteral("ISSUED_YEAR"), QStringLiteral("NAME"), QStringLiteral("COU_ID")}));
    QCOMPARE(d.currentRow(), 1); // the moved row stays current
    d.setSelected(1, true);
    d.toggleSortOrder(1);
    d.findChild<QToolButton *>(QStringLiteral("btnMoveLast"))->click();
    const SortLists lists = d.sortLists();
    QCOMPARE(lists.fields, (QStringList{QStringLiteral("SERIES"), QStringLiteral("NAME"), QStringLiteral("ISSUED_YEAR")}));
    QCOMPARE(lists.desc, (QStringList{QStringLiteral("NAME"), QStringLiteral("ISSUED_YEAR")}));
}

QTEST_MAIN(TestFilterBar)
#include "tst_filterbar.moc"
