/*
 * Tests the web import windows and the download control. fillResults writes made-up rows into a
 * TDMKalvorTemp. Each form case builds a TfrmKalvorImportDataFromWeb on that store and calls
 * PrepareShow to load it. It then changes filters, ticks, views or sort keys and reads the effect
 * back from the store, the filter proxy and the widgets. initTestCase points the user folder at a
 * TestFolder before settings load, so saved layouts land there. viewLayoutsKeptBetweenShows
 * deletes its saved layout file, so later cases start from the designed layouts.
 * closingEndsSlowDownload runs a real download against a slowed StandInService and checks that
 * closing cuts it short.
 */
#include "StandInService.h"
#include "TestFolder.h"

#include "common/IniFile.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "web/CatalogResults.h"
#include "web/FormKalvorImportDataFromWeb.h"
#include "web/FormKalvorImportDataFromWebParams.h"
#include "web/QAPIDownloadControl.h"
#include "platform/widgets/CardView.h"
#include "platform/widgets/PreviewTableView.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QTableView>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Adds nothing to SilentDatabaseUi. It gives closingEndsSlowDownload a concrete ui object for
// database creation and the download control.
class QuietUi : public SilentDatabaseUi
{
};

// Result rows: number i is in the collection when held(i), has a picture
// when pictured(i).
void fillResults(TDMKalvorTemp &temp, int count, const std::function<bool(int)> &held = {})
{
    // Holds the unique numbers already in the collection. Each number is added before its own row
    // is built, so that row sees itself as held.
    CatalogHeldData data;
    CatalogPacketRows packet;
    for (int i = 0; i < count; ++i) {
        CatalogItem item;
        // Unique numbers start at 1000, so 30 rows give 1000 to 1029, which
        // headerSortTogglesDirection relies on.
        item.uniqueNumber = QString::number(1000 + i);
        // Names cycle Note A to Note Z and repeat after 26 rows.
        item.name = QStringLiteral("Note %1").arg(QChar(u'A' + (i % 26)));
        // Odd rows get a catalog code and even rows none. Of 2n rows exactly n have one, which the
        // OnlyWithCatalogNo cases count on.
        item.catalogCodes = i % 2 ? QStringLiteral("P-%1").arg(i) : QString();
        // Both pictures are marked missing, so no row passes the images-only filter.
        item.frontMissingFlag = QStringLiteral("1");
        item.backMissingFlag = QStringLiteral("1");
        if (held && held(i))
            data.uniqueNumbers.insert(item.uniqueNumber);
        packet.rows.append(CatalogItemRow(item, data));
    }
    // Clears before appending, so a second call with a new count replaces the whole result set.
    temp.ClearImportData();
    temp.AppendPacket(packet);
}

} // namespace

class TestCatalogWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void selectYearsLimit();
    void statusColumnOnlyWithHeldItems();
    void onlyNewIsNotImported();
    void checkAllAndHeaderToggle();
    void tickRunsDisableTheFormOverAHundred_data();
    void tickRunsDisableTheFormOverAHundred();
    void cardTickRowTicksOnClick();
    void descriptionPreviewUnderEachRow();
    void viewLayoutsKeptBetweenShows();
    void headerSortTogglesDirection();
    void ignoredFields();
    void noRecordsSelectedKeepsFilters();
    void closingEndsSlowDownload();

private:
    // Lives for the whole run. The user folder set in initTestCase lies inside it.
    TestFolder m_folder;
};

void TestCatalogWindows::initTestCase()
{
    // Must come before Settings().load(), so the settings loaded here use the test folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
}

void TestCatalogWindows::selectYearsLimit()
{
    // Each entry is id, label and record count.
    const QVector<YearEntry> years = {{QStringLiteral("1995"), QStringLiteral("1995 (2000)"), 2000},
                                      {QStringLiteral("987"), QStringLiteral("987 (1000)"), 1000},
                                      {QStringLiteral("UnknownYear"), QStringLiteral("Unknown (1)"), 1}};
    // 3500 is the country's total, used when every year is selected.
    TfrmKalvorImportDataFromWebDownloadOptions dialog(years, 3500);
    dialog.list()->item(0)->setCheckState(Qt::Checked);
    dialog.list()->item(1)->setCheckState(Qt::Checked);
    // Two years ticked gives 2000 + 1000 = 3000, shown in the normal colour.
    QCOMPARE(dialog.FRecordCount, 3000);
    QCOMPARE(dialog.countLabel()->text(), QStringLiteral("3000 selected records"));
    QVERIFY(dialog.countLabel()->palette().color(QPalette::WindowText) != QColor(Qt::red));
    // UnknownYear adds 1, making 3001, and the label turns red.
    dialog.list()->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(dialog.FRecordCount, 3001);
    QCOMPARE(dialog.countLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Checked years are joined in list order with commas.
    QCOMPARE(YearsListOf(dialog.checkedYears()), QStringLiteral("1995,987,UnknownYear"));
    dialog.SelectAll();
    QCOMPARE(dialog.FRecordCount, 3500); // the country's total, not the sum
    dialog.ClearAll();
    QCOMPARE(dialog.FRecordCount, 0);
    // Search accepts the dialog even with nothing ticked.
    dialog.Search();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestCatalogWindows::statusColumnOnlyWithHeldItems()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 5);
    // With no held rows the in-collection column stays hidden.
    form.PrepareShow();
    QVERIFY(!form.FInCollectionFound);
    QVERIFY(form.tableView()->isColumnHidden(ResultField::IN_COLLECTION));
    fillResults(temp, 5, [](int i) { return i == 3; });
    // PrepareShow checks again on each call, so one held row among five shows the column.
    form.PrepareShow();
    QVERIFY(form.FInCollectionFound);
    QVERIFY(!form.tableView()->isColumnHidden(ResultField::IN_COLLECTION));
    // Showing only new rows hides the column again and leaves 4 of the 5 rows.
    form.SetFilter(TfrmKalvorImportDataFromWeb::ShowOnlyNew, true);
    QVERIFY(form.tableView()->isColumnHidden(ResultField::IN_COLLECTION));
    QCOMPARE(form.visibleRowCount(), 4);
}

void TestCatalogWindows::onlyNewIsNotImported()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 6, [](int i) { return i < 2; });
    form.PrepareShow();
    // All six rows are ticked, held or not.
    form.CheckAll(true);
    QCOMPARE(form.RowsToImport().size(), 6);
    form.SetFilter(TfrmKalvorImportDataFromWeb::ShowOnlyNew, true);
    // RowsToImport follows the filter. The held rows 0 and 1 drop out even though they are still
    // ticked.
    const QVector<int> rows = form.RowsToImport();
    QCOMPARE(rows.size(), 4);
    for (const int row : rows)
        QCOMPARE(temp.cdsImportBanknoteData.value(row, ResultField::IN_COLLECTION).toInt(), -1);
    form.SetFilter(TfrmKalvorImportDataFromWeb::ShowOnlyNew, false);
    form.SetFilter(TfrmKalvorImportDataFromWeb::OnlyWithCatalogNo, true);
    // With the held filter off, the codes on odd rows 1, 3 and 5 give 3 rows.
    QCOMPARE(form.RowsToImport().size(), 3);
}

void TestCatalogWindows::checkAllAndHeaderToggle()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 150);
    form.PrepareShow();
    QCOMPARE(form.statusLabel()->text(), QStringLiteral("150 records"));
    // The tick column's header ticks all, then unticks all, its picture
    // telling which comes next.
    const auto headerPicture = [&form] {
        return form.model()->headerData(ResultField::CHECKED, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().toImage();
    };
    // Each PrepareShow starts with the header set to tick all.
    QVERIFY(form.model()->headerTicksAll());
    const QImage ticksAll = headerPicture();
    QVERIFY(!ticksAll.isNull());
    // Emits the header's own click signal for the tick column, standing in for a mouse click.
    emit form.tableView()->horizontalHeader()->sectionClicked(ResultField::CHECKED);
    QVERIFY(!form.model()->headerTicksAll());
    QVERIFY(headerPicture() != ticksAll);
    // The store's running counter and its counted value must agree.
    QCOMPARE(temp.FCheckedCount, 150);
    QCOMPARE(temp.CheckedCount(), 150);
    QCOMPARE(form.statusLabel()->text(), QStringLiteral("150 records  /  150 Selected records"));
    emit form.tableView()->horizontalHeader()->sectionClicked(ResultField::CHECKED);
    QCOMPARE(temp.CheckedCount(), 0);
    QCOMPARE(form.statusLabel()->text(), QStringLiteral("150 records"));
    QCOMPARE(headerPicture(), ticksAll);
    // A third click ticks all again and leaves the header on untick-all. PrepareShow must then
    // reset the header.
    emit form.tableView()->horizontalHeader()->sectionClicked(ResultField::CHECKED);
    form.PrepareShow(); // every showing starts with the tick-all picture
    QVERIFY(form.model()->headerTicksAll());
    form.CheckAll(false);
    // A tick through the view's model counts at once.
    QVERIFY(form.filter()->setData(form.filter()->index(3, ResultField::CHECKED), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(temp.FCheckedCount, 1);
}

void TestCatalogWindows::tickRunsDisableTheFormOverAHundred_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("disabled");
    // Check All must disable the form above 100 shown rows, and Check Selected above 101 selected
    // rows, so the two limits differ by one.
    QTest::newRow("Check All, 100 shown") << false << 100 << false;
    QTest::newRow("Check All, 101 shown") << false << 101 << true;
    QTest::newRow("Check Selected, 101 selected") << true << 101 << false;
    QTest::newRow("Check Selected, 102 selected") << true << 102 << true;
}

void TestCatalogWindows::tickRunsDisableTheFormOverAHundred()
{
    QFETCH(bool, selected);
    QFETCH(int, rows);
    QFETCH(bool, disabled);
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 150);
    form.PrepareShow();
    // View 0 is the table, whose selection model the Check Selected rows use.
    form.SetView(0);
    if (selected) {
        QTableView *table = form.tableView();
        // Selects proxy rows 0 to rows - 1 as whole rows.
        table->selectionModel()->select(QItemSelection(form.filter()->index(0, 0), form.filter()->index(rows - 1, 0)),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // The filter leaves `rows` items shown (every second one has a code).
        fillResults(temp, rows * 2);
        form.PrepareShow();
        form.SetFilter(TfrmKalvorImportDataFromWeb::OnlyWithCatalogNo, true);
        QCOMPARE(form.visibleRowCount(), rows);
    }
    // What the form's controls were while the bar moved.
    QList<bool> enabled;
    // On each progress step, records whether the ribbon and the table were both enabled.
    connect(form.progressBar(), &QProgressBar::valueChanged, this, [&] {
        enabled.append(form.ribbon()->isEnabled() && form.tableView()->isEnabled());
    });
    if (selected)
        form.CheckSelected(true);
    else
        form.CheckAll(true);
    QVERIFY(!enabled.isEmpty());
    // Every step must be disabled or every step enabled, as the row expects. The bar must have
    // moved at least once.
    QVERIFY(enabled.contains(false) == disabled);
    QVERIFY(enabled.contains(true) == !disabled);
    QCOMPARE(temp.FCheckedCount, rows);
    // Afterwards the form must be enabled again either way.
    QVERIFY(form.ribbon()->isEnabled() && form.tableView()->isEnabled());
}

void TestCatalogWindows::cardTickRowTicksOnClick()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 3);
    // A real size and an exposed window make visualRect give on-screen positions for the clicks.
    form.resize(1000, 600);
    form.PrepareShow();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Views 1 and 2 are the two card views.
    for (int view : {1, 2}) {
        form.SetView(view);
        CardView *cards = form.cardView(view);
        QVERIFY(cards->isVisible());
        const QModelIndex tick = form.filter()->index(1, ResultField::CHECKED);
        // Clicks the centre of card 1's tick row.
        const QPoint at = cards->visualRect(tick).center();
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(temp.CheckedCount(), 1);
        QVERIFY(temp.cdsImportBanknoteData.value(form.filter()->mapToSource(tick).row(), ResultField::CHECKED).toBool());
        QCOMPARE(temp.FCheckedCount, 1);
        // A second click on the same spot unticks the row.
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(temp.CheckedCount(), 0);
        // A click elsewhere on the card only selects it.
        const QModelIndex title = form.filter()->index(1, ResultField::NAME_YEAR);
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(title).center());
        QCOMPARE(temp.CheckedCount(), 0);
        QCOMPARE(cards->currentIndex().row(), 1);
    }
}

void TestCatalogWindows::descriptionPreviewUnderEachRow()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 2);
    // Only row 0 gets a description. Twenty wide letters leave plenty of ink to count.
    temp.cdsImportBanknoteData.setStoredValue(0, ResultField::DESCRIPTION, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    form.resize(1000, 600);
    form.PrepareShow();
    form.SetView(0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *table = static_cast<PreviewTableView *>(form.tableView());
    QCOMPARE(table->previewColumn(), int(ResultField::DESCRIPTION));
    QVERIFY(table->previewHeight() > 0);
    QCOMPARE(table->rowHeight(0), 65 + table->previewHeight()); // small pictures
    // The description is painted in the band under its row, the row without
    // one leaves its band blank.
    const QImage shot = table->viewport()->grab().toImage();
    // Counts pixels in a row's band that differ from the colour one pixel in from the band's
    // top-left. The band is trimmed by one pixel at the top and two at the bottom, and x stops
    // before 300.
    const auto inked = [&](int row) {
        const QRect band = table->previewRect(row).adjusted(0, 1, 0, -2);
        const QColor base = shot.pixelColor(band.topLeft() + QPoint(1, 0));
        int count = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x < std::min(band.right(), 300); ++x)
                count += shot.pixelColor(x, y) != base;
        return count;
    };
    // The proxy may order rows differently, so source row 0 is mapped to find where it is shown.
    // The other row is then 1 - first.
    const int first = form.filter()->mapFromSource(form.model()->index(0, 0)).row();
    QVERIFY(inked(first) > 50);
    QCOMPARE(inked(1 - first), 0);
    // The tick box sits above the band: a click on it ticks the row.
    const QModelIndex tick = form.filter()->index(first, ResultField::CHECKED);
    QStyleOptionViewItem option;
    option.initFrom(table);
    // The cell minus its preview band, so the style places the tick box where the row itself is
    // painted.
    option.rect = table->visualRect(tick).adjusted(0, 0, 0, -table->previewHeight());
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(temp.CheckedCount(), 1);
}

void TestCatalogWindows::viewLayoutsKeptBetweenShows()
{
    TDMKalvorTemp temp;
    fillResults(temp, 4);
    // setFieldVisible takes field names, so they are looked up from the column numbers.
    const QString unique = temp.cdsImportBanknoteData.field(ResultField::UNIQUE_NUMBER).name;
    const QString series = temp.cdsImportBanknoteData.field(ResultField::SERIES).name;
    const QString checked = temp.cdsImportBanknoteData.field(ResultField::CHECKED).name;
    {
        // The first form lives only in this block. Its layouts must be saved by the time it is
        // gone, because the second form reads them back.
        TfrmKalvorImportDataFromWeb form(temp);
        form.PrepareShow();
        form.SetView(0);
        form.tableView()->setColumnWidth(ResultField::NAME_YEAR, 333);
        // Hidden while the table is shown, so only the table layout changes.
        form.setFieldVisible(unique, false);
        form.SetView(1);
        form.setFieldVisible(series, false);
        form.setFieldVisible(checked, false); // the tick row always stays
        // Card view 1 loses only SERIES, one row fewer than designed, because the tick row refused
        // to hide.
        QCOMPARE(form.cardView(1)->rows().size(), form.designedLayout(1).size() - 1);
        QMetaObject::invokeMethod(&form, "reject");
    }
    // A new form on the same store restores the column width, the hidden column and the last view
    // chosen.
    TfrmKalvorImportDataFromWeb form(temp);
    form.PrepareShow();
    QVERIFY(form.tableView()->isColumnHidden(ResultField::UNIQUE_NUMBER));
    QCOMPARE(form.tableView()->columnWidth(ResultField::NAME_YEAR), 333);
    QCOMPARE(form.currentView(), 1);
    QVector<int> shown;
    for (const CardView::Row &row : form.cardView(1)->rows())
        shown.append(row.column);
    QVERIFY(!shown.contains(ResultField::SERIES));
    QVERIFY(shown.contains(ResultField::CHECKED));
    QVERIFY(shown.contains(ResultField::UNIQUE_NUMBER)); // the table's choice is its own
    // The designed layouts are kept beside the user's.
    IniFile defaults(Settings().FIniGridUserSettingsDefault);
    QVERIFY(defaults.load());
    QVERIFY(defaults.sections().contains(TfrmKalvorImportDataFromWeb::layoutName(2)));
    // The other cases start from the designed layouts again.
    QVERIFY(QFile::remove(Settings().FIniGridUserSettings));
}

void TestCatalogWindows::headerSortTogglesDirection()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 30);
    form.PrepareShow();
    // Starts from one ascending key on UNIQUE_NUMBER.
    form.FSortFields = {QStringLiteral("UNIQUE_NUMBER")};
    form.FSortAscFields = {QStringLiteral("UNIQUE_NUMBER")};
    form.FSortDescFields.clear();
    // Without Shift, clicking the current key turns its direction and sorts the store again. Row 0
    // then holds 1029, the largest of 1000 to 1029.
    form.SortByField(QStringLiteral("UNIQUE_NUMBER"), false);
    QCOMPARE(form.FSortDescFields, QStringList{QStringLiteral("UNIQUE_NUMBER")});
    QCOMPARE(temp.cdsImportBanknoteData.value(0, ResultField::UNIQUE_NUMBER).toString(), QStringLiteral("1029"));
    // Another click turns it back to ascending, with 1000 first.
    form.SortByField(QStringLiteral("UNIQUE_NUMBER"), false);
    QCOMPARE(form.FSortAscFields, QStringList{QStringLiteral("UNIQUE_NUMBER")});
    QCOMPARE(temp.cdsImportBanknoteData.value(0, ResultField::UNIQUE_NUMBER).toString(), QStringLiteral("1000"));
    // With Shift a second key is added, ascending, then turned.
    form.SortByField(QStringLiteral("NAME_YEAR"), true);
    QCOMPARE(form.FSortFields, QStringList({QStringLiteral("UNIQUE_NUMBER"), QStringLiteral("NAME_YEAR")}));
    form.SortByField(QStringLiteral("NAME_YEAR"), true);
    QCOMPARE(form.FSortDescFields, QStringList{QStringLiteral("NAME_YEAR")});
    // The tick and picture columns do not sort.
    form.SortByField(QStringLiteral("CHECKED"), false);
    // Clicking CHECKED leaves the two keys as they were.
    QCOMPARE(form.FSortFields.size(), 2);
}

void TestCatalogWindows::ignoredFields()
{
    ImportFieldFlags flags;
    // Every field starts included, so nothing is listed.
    QCOMPARE(flags.ignoredText(), QString());
    flags.set(ImportField::Size, false);
    flags.set(ImportField::Keywords, false);
    // Left-out fields are listed by caption, separated by commas. Keywords shows as "Keyword".
    QCOMPARE(flags.ignoredText(), QStringLiteral("Size, Keyword"));
    TDMKalvorTemp temp;
    // The store offers 13 importable fields.
    QCOMPARE(temp.cdsImportBanknoteFields.rowCount(), 13);
    QCOMPARE(temp.cdsImportBanknoteFields.value(0, 0).toString(), QStringLiteral("Country")); // sorted by caption
}

void TestCatalogWindows::noRecordsSelectedKeepsFilters()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    QStringList said;
    // Replacing inform and makeImporter captures the message and shows whether an importer was
    // asked for.
    form.inform = [&said](const QString &text) { said.append(text); };
    bool made = false;
    form.makeImporter = [&made](const QVector<int> &, const ImportFieldFlags &) {
        made = true;
        return std::unique_ptr<CatalogImporter>();
    };
    fillResults(temp, 4, [](int i) { return i == 0; });
    form.PrepareShow();
    form.CheckAll(true);
    form.SetFilter(TfrmKalvorImportDataFromWeb::OnlyWithImages, true); // none has a picture
    // No ticked row is visible, so saving stops with a message before any importer is made.
    form.SaveAndClose();
    QCOMPARE(said, QStringList{QStringLiteral("No Records Selected.")});
    QVERIFY(!made);
    QCOMPARE(form.visibleRowCount(), 0); // the filter stays
    // The ticks stay on all four rows.
    QCOMPARE(temp.CheckedCount(), 4);
}

void TestCatalogWindows::closingEndsSlowDownload()
{
    // Only the MainSearch path is slowed, by 20000 ms, so the requests before the packet download
    // answer at once.
    StandInService service({QStringLiteral("--items"), QStringLiteral("45"), QStringLiteral("--packet-size"), QStringLiteral("20"),
                            QStringLiteral("--slow"), QStringLiteral("20000"), QStringLiteral("--fault-path"),
                            QStringLiteral("MainSearch")});
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    TestFolder folder;
    QuietUi ui;
    TDMKalvor dm(&ui);
    // A fresh database in the test folder, created and then connected.
    QVERIFY(CreateDatabase(dm, folder.dataPath(QStringLiteral("w.fdb")), false, ui));
    QVERIFY(dm.SetConnection(folder.dataPath(QStringLiteral("w.fdb"))));
    QMainWindow window;
    QAPIDownloadControl control(dm, ui, &window);
    const QString host = service.url();
    // Every client the control makes points at the local service, with a 5 s connect timeout.
    control.setClientFactory([host] {
        auto client = std::make_unique<CatalogClient>(host);
        client->setConnectTimeout(5s);
        return client;
    });
    // The installation id is set in the shared settings before the search starts.
    Settings().FInstallationID = QStringLiteral("test-installation");
    QVERIFY(!control.Downloading());
    // The search runs on a thread of its own, which thread() returns while it runs.
    control.StartQAPISearch(false);
    QVERIFY(control.thread());
    QStringList requests;
    // Polls for up to 10 s, collecting requests, until a MainSearch request shows the packet
    // download has begun. Only then is there a hanging request for closing to cancel.
    QTRY_VERIFY_WITH_TIMEOUT((requests += service.takeRequests(), requests.join(' ').contains(QLatin1String("MainSearch"))), 10000);
    QElapsedTimer timer;
    timer.start();
    control.EndForClose();
    // The server answers only after 20 s: ending long before shows the
    // request was cancelled rather than waited for.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // No thread is left once EndForClose returns.
    QVERIFY(!control.thread());
}

QTEST_MAIN(TestCatalogWindows)
#include "tst_catalogwindows.moc"
