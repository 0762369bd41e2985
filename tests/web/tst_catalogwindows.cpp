#include "StandInService.h"
#include "TestFolder.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "web/CatalogResults.h"
#include "web/FormKalvorImportDataFromWeb.h"
#include "web/FormKalvorImportDataFromWebParams.h"
#include "web/QAPIDownloadControl.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QTableView>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

class QuietUi : public SilentDatabaseUi
{
};

// Result rows: number i is in the collection when held(i), has a picture
// when pictured(i).
void fillResults(TDMKalvorTemp &temp, int count, const std::function<bool(int)> &held = {})
{
    CatalogHeldData data;
    CatalogPacketRows packet;
    for (int i = 0; i < count; ++i) {
        CatalogItem item;
        item.uniqueNumber = QString::number(1000 + i);
        item.name = QStringLiteral("Note %1").arg(QChar(u'A' + (i % 26)));
        item.catalogCodes = i % 2 ? QStringLiteral("P-%1").arg(i) : QString();
        item.frontMissingFlag = QStringLiteral("1");
        item.backMissingFlag = QStringLiteral("1");
        if (held && held(i))
            data.uniqueNumbers.insert(item.uniqueNumber);
        packet.rows.append(CatalogItemRow(item, data));
    }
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
    void headerSortTogglesDirection();
    void ignoredFields();
    void noRecordsSelectedKeepsFilters();
    void closingEndsSlowDownload();

private:
    TestFolder m_folder;
};

void TestCatalogWindows::initTestCase()
{
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
}

void TestCatalogWindows::selectYearsLimit()
{
    const QVector<YearEntry> years = {{QStringLiteral("1995"), QStringLiteral("1995 (2000)"), 2000},
                                      {QStringLiteral("987"), QStringLiteral("987 (1000)"), 1000},
                                      {QStringLiteral("UnknownYear"), QStringLiteral("Unknown (1)"), 1}};
    TfrmKalvorImportDataFromWebDownloadOptions dialog(years, 3500);
    dialog.list()->item(0)->setCheckState(Qt::Checked);
    dialog.list()->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(dialog.FRecordCount, 3000);
    QCOMPARE(dialog.countLabel()->text(), QStringLiteral("3000 selected records"));
    QVERIFY(dialog.countLabel()->palette().color(QPalette::WindowText) != QColor(Qt::red));
    dialog.list()->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(dialog.FRecordCount, 3001);
    QCOMPARE(dialog.countLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(YearsListOf(dialog.checkedYears()), QStringLiteral("1995,987,UnknownYear"));
    dialog.SelectAll();
    QCOMPARE(dialog.FRecordCount, 3500); // the country's total, not the sum
    dialog.ClearAll();
    QCOMPARE(dialog.FRecordCount, 0);
    dialog.Search();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestCatalogWindows::statusColumnOnlyWithHeldItems()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 5);
    form.PrepareShow();
    QVERIFY(!form.FInCollectionFound);
    QVERIFY(form.tableView()->isColumnHidden(ResultField::IN_COLLECTION));
    fillResults(temp, 5, [](int i) { return i == 3; });
    form.PrepareShow();
    QVERIFY(form.FInCollectionFound);
    QVERIFY(!form.tableView()->isColumnHidden(ResultField::IN_COLLECTION));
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
    form.CheckAll(true);
    QCOMPARE(form.RowsToImport().size(), 6);
    form.SetFilter(TfrmKalvorImportDataFromWeb::ShowOnlyNew, true);
    const QVector<int> rows = form.RowsToImport();
    QCOMPARE(rows.size(), 4);
    for (const int row : rows)
        QCOMPARE(temp.cdsImportBanknoteData.value(row, ResultField::IN_COLLECTION).toInt(), -1);
    form.SetFilter(TfrmKalvorImportDataFromWeb::ShowOnlyNew, false);
    form.SetFilter(TfrmKalvorImportDataFromWeb::OnlyWithCatalogNo, true);
    QCOMPARE(form.RowsToImport().size(), 3);
}

void TestCatalogWindows::checkAllAndHeaderToggle()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 150);
    form.PrepareShow();
    QCOMPARE(form.statusLabel()->text(), QStringLiteral("150 records"));
    // The tick column's header ticks all, then unticks all.
    emit form.tableView()->horizontalHeader()->sectionClicked(ResultField::CHECKED);
    QCOMPARE(temp.FCheckedCount, 150);
    QCOMPARE(temp.CheckedCount(), 150);
    QCOMPARE(form.statusLabel()->text(), QStringLiteral("150 records  /  150 Selected records"));
    emit form.tableView()->horizontalHeader()->sectionClicked(ResultField::CHECKED);
    QCOMPARE(temp.CheckedCount(), 0);
    QCOMPARE(form.statusLabel()->text(), QStringLiteral("150 records"));
    // A tick through the view's model counts at once.
    QVERIFY(form.filter()->setData(form.filter()->index(3, ResultField::CHECKED), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(temp.FCheckedCount, 1);
}

void TestCatalogWindows::headerSortTogglesDirection()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    fillResults(temp, 30);
    form.PrepareShow();
    form.FSortFields = {QStringLiteral("UNIQUE_NUMBER")};
    form.FSortAscFields = {QStringLiteral("UNIQUE_NUMBER")};
    form.FSortDescFields.clear();
    form.SortByField(QStringLiteral("UNIQUE_NUMBER"), false);
    QCOMPARE(form.FSortDescFields, QStringList{QStringLiteral("UNIQUE_NUMBER")});
    QCOMPARE(temp.cdsImportBanknoteData.value(0, ResultField::UNIQUE_NUMBER).toString(), QStringLiteral("1029"));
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
    QCOMPARE(form.FSortFields.size(), 2);
}

void TestCatalogWindows::ignoredFields()
{
    ImportFieldFlags flags;
    QCOMPARE(flags.ignoredText(), QString());
    flags.set(ImportField::Size, false);
    flags.set(ImportField::Keywords, false);
    QCOMPARE(flags.ignoredText(), QStringLiteral("Size, Keyword"));
    TDMKalvorTemp temp;
    QCOMPARE(temp.cdsImportBanknoteFields.rowCount(), 13);
    QCOMPARE(temp.cdsImportBanknoteFields.value(0, 0).toString(), QStringLiteral("Country")); // sorted by caption
}

void TestCatalogWindows::noRecordsSelectedKeepsFilters()
{
    TDMKalvorTemp temp;
    TfrmKalvorImportDataFromWeb form(temp);
    QStringList said;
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
    form.SaveAndClose();
    QCOMPARE(said, QStringList{QStringLiteral("No Records Selected.")});
    QVERIFY(!made);
    QCOMPARE(form.visibleRowCount(), 0); // the filter stays
    QCOMPARE(temp.CheckedCount(), 4);
}

void TestCatalogWindows::closingEndsSlowDownload()
{
    StandInService service({QStringLiteral("--items"), QStringLiteral("45"), QStringLiteral("--packet-size"), QStringLiteral("20"),
                            QStringLiteral("--slow"), QStringLiteral("20000"), QStringLiteral("--fault-path"),
                            QStringLiteral("MainSearch")});
    QVERIFY2(service.isRunning(), qPrintable(service.error()));
    TestFolder folder;
    QuietUi ui;
    TDMKalvor dm(&ui);
    QVERIFY(CreateDatabase(dm, folder.dataPath(QStringLiteral("w.fdb")), false, ui));
    QVERIFY(dm.SetConnection(folder.dataPath(QStringLiteral("w.fdb"))));
    QMainWindow window;
    QAPIDownloadControl control(dm, ui, &window);
    const QString host = service.url();
    control.setClientFactory([host] {
        auto client = std::make_unique<CatalogClient>(host);
        client->setConnectTimeout(5s);
        return client;
    });
    Settings().FInstallationID = QStringLiteral("test-installation");
    QVERIFY(!control.Downloading());
    control.StartQAPISearch(false);
    QVERIFY(control.thread());
    QStringList requests;
    QTRY_VERIFY_WITH_TIMEOUT((requests += service.takeRequests(), requests.join(' ').contains(QLatin1String("MainSearch"))), 10000);
    QElapsedTimer timer;
    timer.start();
    control.EndForClose();
    // The server answers only after 20 s: ending long before shows the
    // request was cancelled rather than waited for.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!control.thread());
}

QTEST_MAIN(TestCatalogWindows)
#include "tst_catalogwindows.moc"
