/*
 * Drives the collection page TfrmKalvorCollection against small Firebird files that PageFile
 * creates, each case seeding BAN_COLLECTION inside the transaction callback it passes to open().
 * Loads run on a worker, so every case starts one through FormActivate, SetDataSetMain,
 * ApplySearch or the search box, and then waits on the loadFinished signal or on inProgress()
 * before reading mainDataSet(). The cases cover paging windows, search and clear, in-place edits
 * and their derived columns, the debug tab with a sample-data round trip, stored sort order, a
 * restore during a load, "Go to Banknote", the hand-over to output tools and records added by an
 * import. Several cases set fields through Settings() or save TCollectionPageSettings before
 * building a page; only the debug flag is put back, by a scope guard.
 */
#include "PageFile.h"
#include "TestSql.h"

#include "collection/CollectionGridModel.h"
#include "collection/CollectionSearchIndex.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "collection/GridLayouts.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/DatabaseBackup.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QSignalSpy>
#include <QtTest>

// The page as the user drives it: it lists, pages, searches and clears, with
// every load running on a worker.
class TestCollectionPage : public QObject
{
    Q_OBJECT
private slots:
    void filtersPagesAndClears();
    void editInPlaceIsSaved();
    void debugTabTimesAndExports();
    void storedSortOrderAndEditsKeepTheirPlace();
    void rowsReadBeforeARestoreNeverShow();
    void goToBanknoteOutsideTheWindow();
    void handOverIsTheListOnScreen();
    void importedRecordsFollowTheList();
};

// 2500 rows are larger than one window of 1000, so the list takes three windows: 0-999, 1000-1999
// and 2000-2499.
void TestCollectionPage::filtersPagesAndClears()
{
    PageFile f;
    QVERIFY(f.open(QStringLiteral("page.fdb"), [](FbTransaction &tr) {
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, ISSUED_YEAR) VALUES (?, ?)"));
        // Names run "Note 0" to "Note 2499", and ISSUED_YEAR cycles through 1900-1999.
        for (int i = 0; i < 2500; ++i) {
            insert.bindAll({QStringLiteral("Note %1").arg(i), 1900 + i % 100});
            insert.execute();
        }
    }));
    TDMKalvor &dm = f.dm;

    TfrmKalvorCollection page(dm);
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    // Takes the signal count at the moment of the call and waits up to 20 s for one more emission.
    // A load that ends with false as its first argument also fails the check.
    const auto waitForLoad = [&] {
        const int before = int(loads.count());
        return QTest::qWaitFor([&] { return loads.count() > before; }, 20000) && loads.last().first().toBool();
    };

    page.FormActivate(true);
    QVERIFY(waitForLoad());
    QCOMPARE(page.recordCount(), 2500);
    QCOMPARE(page.mainDataSet().rowCount(), 1000);
    QCOMPARE(page.mainDataSet().value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Note 0"));
    QVERIFY(page.mainDataSet().fieldIndex(QStringLiteral("IMAGE_FRONT_LARGE")) < 0); // the list never reads pictures
    // Kept to show later that a window starting at 100 begins with the same record.
    const QString row100 = page.mainDataSet().value(100, QStringLiteral("NAME")).toString();

    page.showNextWindow();
    QVERIFY(waitForLoad());
    QCOMPARE(page.window().from, 1000);
    QCOMPARE(page.mainDataSet().rowCount(), 1000);
    page.showNextWindow();
    QVERIFY(waitForLoad());
    // The last window holds 2500 - 2000 = 500 rows.
    QCOMPARE(page.mainDataSet().rowCount(), 500);

    // Typing alone loads nothing; Enter applies the search.
    page.searchBox()->setText(QStringLiteral("Note 12"));
    // The count is still the unfiltered 2500, because setting the text alone starts no load.
    QCOMPARE(page.recordCount(), 2500);
    QTest::keyClick(page.searchBox(), Qt::Key_Return);
    QVERIFY(waitForLoad());
    QCOMPARE(page.recordCount(), 111); // Note 12, 120-129, 1200-1299
    QCOMPARE(page.window().from, 0);   // the window beyond the matches starts again
    QVERIFY(page.mainFilterActive());

    // "Clear Filter" empties the search and shows everything again.
    page.clearFilterAction()->trigger();
    QVERIFY(waitForLoad());
    QCOMPARE(page.recordCount(), 2500);
    QVERIFY(page.searchBox()->text().isEmpty());
    QVERIFY(!page.mainFilterActive());
    QCOMPARE(page.window().from, 0);

    // A window typed into the spin boxes counts from the next load on,
    // whatever starts it.
    auto *from = page.findChild<QSpinBox *>(QStringLiteral("dbeParItemsFrom"));
    auto *to = page.findChild<QSpinBox *>(QStringLiteral("dbeParItemsTo"));
    QVERIFY(from && to);
    // The end of the range is exclusive: from 100 to 300 gives 300 - 100 = 200 rows.
    from->setValue(100);
    to->setValue(300);
    page.SetDataSetMain(false);
    QVERIFY(waitForLoad());
    QCOMPARE(page.window().from, 100);
    QCOMPARE(page.mainDataSet().rowCount(), 200);
    // The first row matches the one read at index 100 of the first window, so the order is the
    // same across both loads.
    QCOMPARE(page.mainDataSet().value(0, QStringLiteral("NAME")).toString(), row100);
}

void TestCollectionPage::editInPlaceIsSaved()
{
    // A double-click starts grid edit mode; moving to another record writes
    // what was typed, with the columns that follow from it.
    PageFile f;
    QVERIFY(f.open(QStringLiteral("edit.fdb"), [](FbTransaction &tr) {
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, FIRST_ISSUED_YEAR, DENOMINATION) VALUES ('Alpha', 1990, '5')"));
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, FIRST_ISSUED_YEAR, DENOMINATION) VALUES ('Beta', 1991, '10')"));
    }));
    TDMKalvor &dm = f.dm;
    const QString &file = f.file;
    // With this setting a double-click in the details table starts grid edit mode, which the
    // mouseDClick below depends on.
    Settings().FMainDataSetDblClickTableEdit = true;

    TfrmKalvorCollection page(dm);
    page.setListModule(nullptr);
    page.resize(1200, 800);
    page.show();
    // The double-click is sent to real viewport coordinates, so the window must be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    // Once the list is shown the page reads its search index.
    QTRY_VERIFY(page.searchIndexer()->current(file));
    page.grid()->setView(GridView::tvListDetails);
    QTableView *table = page.grid()->tvListDetails();
    CollectionGridModel *model = page.grid()->model();
    const QModelIndex name = model->index(0, model->columnOf(QStringLiteral("NAME")));
    QCOMPARE(name.data().toString(), QStringLiteral("Alpha"));
    const QModelIndex denomination = name.siblingAtColumn(model->columnOf(QStringLiteral("DENOMINATION")));
    // Scrolling first keeps visualRect inside the viewport, so the click lands on the cell.
    table->scrollTo(name);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(name).center());
    QVERIFY(page.gridEditMode());
    // The lower-case input is stored as "Albatross", as the read-back below shows.
    QVERIFY(model->setData(name, QStringLiteral("albatross")));
    // The text "1,000" is kept as typed in DENOMINATION, while DENOMINATION_SORT gets the number
    // 1000.0.
    QVERIFY(model->setData(denomination, QStringLiteral("1,000")));
    // Moving to another row ends edit mode, and that is what writes the row; the retry waits for
    // it.
    page.grid()->setCurrentRow(1);
    QTRY_VERIFY(!page.gridEditMode());

    // A separate read-only transaction on the same connection sees only what the page committed.
    FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT NAME, NAME_SORT, DENOMINATION_SORT, RECORD_LAST_EDIT FROM BAN_COLLECTION WHERE DENOMINATION = ?"));
    st.bindAll({QStringLiteral("1,000")});
    st.executeSingleton();
    QCOMPARE(st.value(0).toString(), QStringLiteral("Albatross"));
    QCOMPARE(st.value(1).toString(), QStringLiteral("Albatross"));
    QCOMPARE(st.value(2).toDouble(), 1000.0);
    // RECORD_LAST_EDIT is set to the day of the save.
    QCOMPARE(st.value(3).toDate(), QDate::currentDate());
    tr.rollback();
    // NAME_YEAR is rebuilt in the cached row from the new name and FIRST_ISSUED_YEAR 1990:
    // "Albatross", two spaces, then "(1990 - )".
    QCOMPARE(page.mainDataSet().value(0, QStringLiteral("NAME_YEAR")).toString(), QStringLiteral("Albatross  (1990 - )"));
    // After the write the cached data set holds no unsaved edits.
    QVERIFY(!page.mainDataSet().hasPendingChanges());

    // The index read before the edit knows the old name only: a search for
    // the new one must still find the record.
    QTRY_VERIFY(!page.inProgress());
    const int before = int(loads.count());
    page.searchBox()->setText(QStringLiteral("albat"));
    QTest::keyClick(page.searchBox(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > before; }, 20000));
    // Exactly one record matches "albat", even though the index still holds the old name "Alpha".
    QCOMPARE(page.recordCount(), qint64(1));
    QCOMPARE(page.mainDataSet().value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Albatross"));
    // Meanwhile the index is read again, and the next search uses it.
    QTRY_VERIFY(page.searchIndexer()->current(file));

    // The main window's advanced-search request opens the filter panel.
    QVERIFY(!page.filterPanel()->isExpanded());
    // The request flag is read by FormActivate, which expands the panel and then resets the flag.
    page.bCollectionAdvancedSearch = true;
    page.FormActivate(false);
    QTRY_VERIFY(page.filterPanel()->isExpanded());
    QVERIFY(!page.bCollectionAdvancedSearch);
}

void TestCollectionPage::debugTabTimesAndExports()
{
    // With a debugger attached the page times its loads in the "D" tab, and
    // "Export" writes the window's records in the sample-data form, which a
    // new file then takes in as its sample banknotes.
    PageFile f;
    QVERIFY(f.open(QStringLiteral("debug.fdb"), [](FbTransaction &tr) {
        // Picks the first country and keyword that carry a UNIQUE_NUMBER, plus the system status
        // with SYS_INDEX 1, so the export has links to write.
        const QVariant country = tr.scalar(QStringLiteral("SELECT FIRST 1 ID FROM BAN_COUNTRY WHERE UNIQUE_NUMBER IS NOT NULL ORDER BY ID"));
        const QVariant keyword = tr.scalar(QStringLiteral("SELECT FIRST 1 ID FROM BAN_KEYWORDS WHERE UNIQUE_NUMBER IS NOT NULL ORDER BY ID"));
        const QVariant have = tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS = 1 AND SYS_INDEX = 1"));
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, FIRST_ISSUED_DATE, IMAGE_FRONT_SMALL) "
                                              "VALUES (?, ?, ?, ?) RETURNING ID"));
        // The name holds a semicolon and double quotes, and the image is binary, so the sample
        // format has to keep separators, quotes and raw bytes. The length 10 is passed explicitly,
        // and the comparison on the copy uses the same bytes.
        insert.bindAll({QString::fromUtf8("Złoty; \"quoted\""), country, QDate(1996, 5, 1), QByteArray("\x89PNG front", 10)});
        insert.execute();
        const QVariant id = insert.value(0);
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)"), {id, keyword});
        tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {id, have});
        // A second record with no links, so the copy must end up with 2 records.
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Plain')"));
    }));
    SilentDatabaseUi &ui = f.ui;
    TDMKalvor &dm = f.dm;
    TestFolder &folder = f.folder;
    Settings().FIsDebugged = true;
    // Resets the debug flag when the case returns, so later cases run without the "D" tab timing.
    const auto notDebugged = qScopeGuard([] { Settings().FIsDebugged = false; });

    TfrmKalvorCollection page(dm);
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    QPlainTextEdit *log = page.detailsRight()->debugLog();
    QVERIFY(log);
    QCOMPARE(page.detailsRight()->pageControl()->tabText(TfrmKalvorCollectionDetailsRight::TabDebug), QStringLiteral("D"));
    // The log is split into lines to check the order of its timing entries.
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    // The refresh rebuilds the "View by" list, then loads after a blank line.
    QVERIFY(lines.value(0).startsWith(QLatin1String("SetDataSetFilteredBy: ")));
    const qsizetype load = lines.indexOf(QString());
    QVERIFY(load > 0);
    QVERIFY(lines.value(load + 1).startsWith(QLatin1String("Record Count: ")));
    QVERIFY(lines.value(load + 2).startsWith(QLatin1String("Main DataSet: ")));
    QVERIFY(lines.value(load + 3).startsWith(QLatin1String("SetDataSetMain: ")));
    // Appends the window and screen geometry to the same log.
    page.DebugWindowPosition();
    QVERIFY(log->toPlainText().contains(QLatin1String("\nScreen Height: ")));

    const QString exports = folder.dataPath(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(exports));
    QVERIFY(page.ExportSampleData(exports));
    // Writing into a folder that does not exist fails, and the message goes through the silent UI,
    // where it is read back below.
    QVERIFY(!page.ExportSampleData(folder.dataPath(QStringLiteral("no such folder"))));
    QCOMPARE(ui.lastMessage, QStringLiteral("Could not create file: SampleData.dat"));

    const QString copy = folder.dataPath(QStringLiteral("copy.fdb"));
    // A fresh file is created to take in the exported sample data.
    QVERIFY(CreateDatabase(dm, copy, false, ui));
    FbAttachment db;
    db.attach(copy);
    // The old value is saved, the variable is pointed at the export folder so InsertSampleData
    // reads the SampleData.dat written there, and then the old value is put back.
    const QByteArray resources = qgetenv("KALVOR_RESOURCE_DIR");
    qputenv("KALVOR_RESOURCE_DIR", QFile::encodeName(exports));
    InsertSampleData(db);
    qputenv("KALVOR_RESOURCE_DIR", resources);
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    // Both exported records arrive, the linked one and "Plain".
    QCOMPARE(tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toInt(), 2);
    FbStatement st(tr, QStringLiteral(
        "SELECT C.COU_NAME, C.FIRST_ISSUED_DATE, C.IMAGE_FRONT_SMALL, (SELECT COUNT(*) FROM BAN_COL_KEY_LINK L WHERE L.COL_ID = C.ID), "
        "(SELECT COUNT(*) FROM BAN_COL_STA_LINK L WHERE L.COL_ID = C.ID) FROM BAN_COLLECTION C WHERE C.NAME STARTING WITH ?"));
    st.bindAll({QString::fromUtf8("Złoty; \"quoted\"")});
    st.executeSingleton();
    // The country link survived the trip, since the joined country name is not empty.
    QVERIFY(!st.value(0).toString().isEmpty());
    QCOMPARE(st.value(1).toDate(), QDate(1996, 5, 1));
    QCOMPARE(st.value(2).toByteArray(), QByteArray("\x89PNG front", 10));
    // One keyword link and one status link, as seeded.
    QCOMPARE(st.value(3).toInt(), 1);
    QCOMPARE(st.value(4).toInt(), 1);
}

void TestCollectionPage::storedSortOrderAndEditsKeepTheirPlace()
{
    // The list follows the sort stored with the page settings; a name
    // edited in place moves its row to its sorted place, and the current row
    // goes with it.
    PageFile f;
    QVERIFY(f.open(QStringLiteral("sorted.fdb"), [](FbTransaction &tr) {
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, ISSUED_YEAR) VALUES ('Alpha', 1990)"));
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, ISSUED_YEAR) VALUES ('Beta', 1992)"));
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, ISSUED_YEAR) VALUES ('Gamma', 1991)"));
    }));
    TDMKalvor &dm = f.dm;
    Settings().FMainDataSetDblClickTableEdit = true;
    // Reads NAME of every cached row in list order.
    const auto names = [](TfrmKalvorCollection &page) {
        QStringList out;
        for (int row = 0; row < page.mainDataSet().rowCount(); ++row)
            out.append(page.mainDataSet().value(row, QStringLiteral("NAME")).toString());
        return out;
    };
    // The spy exists before FormActivate, so the emission of this page's first load is counted.
    const auto loaded = [](TfrmKalvorCollection &page) {
        QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
        page.FormActivate(true);
        return QTest::qWaitFor([&] { return loads.count() > 0; }, 20000);
    };

    TCollectionPageSettings stored;
    // An unknown column sits in the stored sort. The expected order by ISSUED_YEAR descending,
    // Beta 1992, Gamma 1991, Alpha 1990, shows that the unknown column is skipped and does not
    // stop the load.
    stored.sortFields = {QStringLiteral("ISSUED_YEAR"), QStringLiteral("NO_SUCH_COLUMN")};
    stored.sortDescFields = {QStringLiteral("ISSUED_YEAR")};
    QVERIFY(stored.save(Settings().FIniGeneralUserSettings));
    {
        // Scoped so this page is destroyed before the second page reads the new settings.
        TfrmKalvorCollection page(dm);
        QVERIFY(loaded(page));
        QCOMPARE(names(page), QStringList({QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Alpha")}));
    }

    // Ascending by NAME: Alpha, Beta, Gamma.
    stored.sortFields = {QStringLiteral("NAME")};
    stored.sortDescFields.clear();
    QVERIFY(stored.save(Settings().FIniGeneralUserSettings));
    TfrmKalvorCollection page(dm);
    page.resize(1200, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(loaded(page));
    QCOMPARE(names(page), QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    page.grid()->setView(GridView::tvListDetails);
    QTableView *table = page.grid()->tvListDetails();
    CollectionGridModel *model = page.grid()->model();
    const QModelIndex name = model->index(0, model->columnOf(QStringLiteral("NAME")));
    // Row 0 is made current before the edit, so the check below can follow it.
    table->setCurrentIndex(name);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(name).center());
    QVERIFY(page.gridEditMode());
    // "Zulu" sorts last, so the row moves from index 0 to index 2, and the current row moves with
    // it.
    QVERIFY(model->setData(name, QStringLiteral("Zulu")));
    QCOMPARE(names(page), QStringList({QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("Zulu")}));
    QCOMPARE(page.grid()->currentRow(), 2);
    QCOMPARE(table->currentIndex().data().toString(), QStringLiteral("Zulu"));
}

void TestCollectionPage::rowsReadBeforeARestoreNeverShow()
{
    // A load of the file's old content is under way when a restore puts
    // other content at the same path: what the page shows at the end is the
    // restored content, also when nobody asks the page to refresh.
    PageFile f;
    QVERIFY(f.open(QStringLiteral("restored.fdb"), [](FbTransaction &tr) {
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Before the restore')"));
    }));
    // A second file, made with its own data module and UI, holds the content that will be restored
    // over the first.
    const QString other = f.folder.dataPath(QStringLiteral("backup-content.fdb"));
    {
        SilentDatabaseUi ui;
        TDMKalvor dm(&ui);
        QVERIFY(CreateDatabase(dm, other, false, ui));
        QVERIFY(dm.SetConnection(other));
        FbTransaction tr(dm.ADConnection1);
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Restored one')"));
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Restored two')"));
        // Committed inside the scope, so the helper module is gone before the restore copies the
        // file.
        tr.commit();
    }
    TfrmKalvorCollection page(f.dm);
    page.setListModule(nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.FormActivate(true);
    // The first file holds one row; waits up to 20 s for that load to finish.
    QTRY_VERIFY_WITH_TIMEOUT(!page.inProgress() && page.mainDataSet().rowCount() == 1, 20000);

    // Starts a load of the old content and checks that it is still running when the restore
    // happens.
    page.SetDataSetMain(true);
    QVERIFY(page.inProgress());
    // Puts the other file's content at the path the page reads, while the load above is under way.
    QVERIFY(InstallRestoredDatabase(f.dm, other, f.file));
    QTRY_VERIFY_WITH_TIMEOUT(!page.inProgress(), 20000);
    // Only the restored content shows, with its 2 rows, even though no refresh was asked for after
    // the restore.
    QCOMPARE(page.mainDataSet().rowCount(), 2);
    QCOMPARE(page.mainDataSet().value(0, QStringLiteral("NAME")).toString().left(8), QStringLiteral("Restored"));
    page.close();
}

// "Go to Banknote" on a record the list does not show: the other filters go,
// the series is searched in the series field, and the window holding the
// record is loaded even when the series is longer than a window.
void TestCollectionPage::goToBanknoteOutsideTheWindow()
{
    PageFile f;
    QVERIFY(f.open(QStringLiteral("goto.fdb"), [](FbTransaction &tr) {
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, SERIES) VALUES (?, ?)"));
        for (int i = 0; i < 2500; ++i) {
            // Zero-padded names like "Note 0042" make the exact match on "Note 1499" possible and
            // keep name order numeric. The first 1500 records share a series that holds a percent
            // sign.
            insert.bindAll({QStringLiteral("Note %1").arg(i, 4, 10, QLatin1Char('0')),
                            i < 1500 ? QStringLiteral("Long 100% Series") : QStringLiteral("Other")});
            insert.execute();
        }
    }));
    // "Note 1499" is the last record of the long series, so it lies outside the first window of
    // that series.
    const qint64 target = ScalarSql(f.dm.ADConnection1, QStringLiteral("SELECT ID FROM BAN_COLLECTION WHERE NAME = 'Note 1499'")).toLongLong();
    TfrmKalvorCollection page(f.dm);
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    page.searchBox()->setText(QStringLiteral("Other"));
    page.ApplySearch(false);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 1; }, 20000));
    // "Other" matches only records 1500-2499, which is 1000 records; the target is not among them.
    QCOMPARE(page.recordCount(), 1000);

    page.GotoLinkedBanknote(target);
    QVERIFY(QTest::qWaitFor([&] { return page.currentRecordId() == target; }, 20000));
    QCOMPARE(page.searchBox()->text(), QStringLiteral("Long 100% Series"));
    QCOMPARE(page.filterPanel()->searchFieldBox()->currentText(), QStringLiteral("Series"));
    // The series search finds exactly the 1500 records despite the percent sign. The target at
    // index 1499 lies in the window starting at 1000.
    QCOMPARE(page.recordCount(), 1500);
    QCOMPARE(page.window().from, 1000);
    QVERIFY(f.ui.lastMessage.isEmpty());

    // A record deleted meanwhile is said to be gone, not silently skipped.
    const qint64 gone = ScalarSql(f.dm.ADConnection1, QStringLiteral("SELECT ID FROM BAN_COLLECTION WHERE NAME = 'Note 0000'")).toLongLong();
    // Deletes "Note 0000" behind the page's back, so the go-to asks for a record that no longer
    // exists.
    ExecSql(f.dm.ADConnection1, QStringLiteral("DELETE FROM BAN_COLLECTION WHERE ID = ?"), {gone});
    page.GotoLinkedBanknote(gone);
    QCOMPARE(f.ui.lastMessage, QStringLiteral("The banknote is no longer in the collection."));
    // The failed go-to leaves the current record unchanged.
    QCOMPARE(page.currentRecordId(), target);
}

// The output tools get the list the user sees: its filter and order with
// their values, the count and window, and the records chosen.
void TestCollectionPage::handOverIsTheListOnScreen()
{
    PageFile f;
    QVERIFY(f.open(QStringLiteral("handover.fdb"), [](FbTransaction &tr) {
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES (?)"));
        // The names contain an apostrophe, and three of the four match "O'Brien".
        for (const char *name : {"O'Brien 1", "O'Brien 2", "Other", "O'Brien 3"}) {
            insert.bindAll({QString::fromLatin1(name)});
            insert.execute();
        }
    }));
    TfrmKalvorCollection page(f.dm);
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    page.searchBox()->setText(QStringLiteral("O'Brien"));
    page.ApplySearch(false);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 1; }, 20000));
    QCOMPARE(page.recordCount(), 3);

    page.grid()->setCurrentRow(0);
    // With only the current row chosen, the hand-over carries that one record id and the full
    // count of 3.
    CollectionHandOver one = page.handOver();
    QCOMPARE(one.recCount, 3);
    QCOMPARE(one.selectedIds.size(), 1);
    QCOMPARE(one.selectedIds.first(), int(page.currentRecordId()));
    // The clause reads the same records as the page shows, with the text
    // as a bound value.
    QVERIFY(!one.where.text.contains(QLatin1String("O'Brien")));
    QVERIFY(!one.where.params.isEmpty());
    FbTransaction tr(f.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    // Reading window 0-10 with the handed-over clause and order must give the page's three rows in
    // the page's order.
    const QVector<int> ids = ReadWindowIds(tr, one.where, one.orderBy, PageWindow{0, 10});
    tr.commit();
    QCOMPARE(ids.size(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(ids[row], page.mainDataSet().value(row, QStringLiteral("ID")).toInt());

    // Adds row 2 to the selection that already holds the current row 0, so the ids follow list
    // order: rows 0 and 2.
    page.grid()->selectionModel()->select(page.grid()->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const CollectionHandOver two = page.handOver();
    QCOMPARE(two.selectedIds, (QVector<int>{ids[0], ids[2]}));
}

void TestCollectionPage::importedRecordsFollowTheList()
{
    // Records a catalogue import wrote join the list shown after its own
    // rows, sorted among themselves, the first written one current; a load
    // asked for while the import runs waits for its end.
    PageFile f;
    QVERIFY(f.open(QStringLiteral("imported.fdb"), [](FbTransaction &tr) {
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Beta')"));
        tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES ('Delta')"));
    }));
    TCollectionPageSettings stored; // sorted by NAME
    QVERIFY(stored.save(Settings().FIniGeneralUserSettings));
    Settings().FSortName = false;
    TfrmKalvorCollection page(f.dm);
    QSignalSpy loads(&page, &TfrmKalvorCollection::loadFinished);
    page.FormActivate(true);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    // The two seeded rows.
    const qint64 countBefore = page.recordCount();

    QVector<int> ids;
    {
        FbTransaction tr(f.dm.ADConnection1);
        // Written in the order Gamma, then Alpha, so ids[0] is Gamma's id.
        FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME) VALUES (?) RETURNING ID"));
        for (const char *name : {"Gamma", "Alpha"}) {
            insert.bindAll({QLatin1String(name)});
            insert.execute();
            ids.append(insert.value(0).toInt());
        }
        // The statement is closed before the commit that ends its transaction.
        insert.close();
        tr.commit();
    }
    // Marks an import as running. The load asked for next is held back, so inProgress() stays
    // false.
    page.SetMultiInsert(true);
    page.SetDataSetMain(true);
    QVERIFY(!page.inProgress()); // waits for the import's end
    // Appended rows carry NEW_SORT 1 and sort among themselves (Alpha, Gamma) after the shown
    // rows, which carry NEW_SORT 0.
    page.AppendImportedRecords(ids);
    const CachedDataSet &list = page.mainDataSet();
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names.append(list.value(row, QStringLiteral("NAME")).toString() + list.value(row, QStringLiteral("NEW_SORT")).toString());
    QCOMPARE(names, QStringList({QStringLiteral("Beta0"), QStringLiteral("Delta0"), QStringLiteral("Alpha1"), QStringLiteral("Gamma1")}));
    // The current record is Gamma, the first one written, even though Alpha sorts ahead of it.
    QCOMPARE(page.currentRecordId(), qint64(ids.first()));
    QCOMPARE(page.recordCount(), countBefore + 2);

    // The import ends: the waiting load reads the list in its own order.
    loads.clear();
    // Ending the import releases the waiting load, which reads all 4 records in plain NAME order.
    page.SetMultiInsert(false);
    QVERIFY(QTest::qWaitFor([&] { return loads.count() > 0; }, 20000));
    names.clear();
    for (int row = 0; row < list.rowCount(); ++row)
        names.append(list.value(row, QStringLiteral("NAME")).toString());
    QCOMPARE(names, QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Gamma")}));
    QCOMPARE(page.recordCount(), 4);
}

// Builds the application object that the widgets need and runs the private slots in the order they
// are declared.
QTEST_MAIN(TestCollectionPage)
#include "tst_collectionpage.moc"

