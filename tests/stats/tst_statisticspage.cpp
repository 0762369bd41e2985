/*
 * Checks the Statistics page against a small collection file built once in initTestCase: 25
 * countries, the first with three records and the rest with one, each record linked to one of two
 * statuses. init builds a fresh page for every case, gives it ribbon actions it owns, shows it and
 * waits until the page reports it is shown. cleanup destroys the page and then drops the saved
 * Statistics settings. Most cases count loads through loadCount to tell a change that queries the
 * file again from one that only rearranges what was already loaded.
 */
#include "PageFile.h"

#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "common/IniFile.h"
#include "stats/FormKalvorStatistics.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Lets QTest::addColumn and QFETCH carry ChartKind values in the data rows of eachKindRenders.
Q_DECLARE_METATYPE(ChartKind)

namespace {

// Looks only one level below each top-level group. A child matches when its caption is exactly the
// name or the name followed by two spaces and an opening bracket, such as "X  (3)" for the name
// "X". Returns nullptr when no child matches.
QTreeWidgetItem *statusRow(QTreeWidget *tree, const QString &name)
{
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = tree->topLevelItem(g);
        for (int c = 0; c < group->childCount(); ++c) {
            if (group->child(c)->text(0).startsWith(name + QLatin1String("  (")) || group->child(c)->text(0) == name)
                return group->child(c);
        }
    }
    return nullptr;
}

} // namespace

// The Statistics page on a small real file: what reloads and what only
// rearranges the chart, the status tree's caption, and the saved choices.
class TestStatisticsPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstShowLoadsTheCountries();
    void twoQuickTicksLoadOnce();
    void rearrangingQueriesNothing();
    void eachKindRenders_data();
    void eachKindRenders();
    void searchAndClearFilter();
    void choicesSurviveThePage();
    void saveChart();
    void countryCountIsTheCollections();
    void renamedCustom3ReachesViewBy();

private:
    // Holds the file and its data module, which each page is built on.
    PageFile m_file;
    // Names of the statuses with SYS_INDEX 1 and 2, read once when the file is filled.
    QString haveName, wishName;
    std::unique_ptr<TfrmKalvorStatistics> m_page;
    // init refills these pointers with actions parented to the page, so they are valid only while
    // m_page lives.
    StatisticsRibbonActions m_actions;
    QList<QAction *> m_ownActions;
};

void TestStatisticsPage::initTestCase()
{
    // The callback fills the new file inside the transaction that open supplies.
    QVERIFY(m_file.open(QStringLiteral("page.fdb"), [this](FbTransaction &tr) {
        const int have = tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = 1")).toInt();
        const int wish = tr.scalar(QStringLiteral("SELECT ID FROM BAN_STATUS WHERE SYS_INDEX = 2")).toInt();
        haveName = tr.scalar(QStringLiteral("SELECT \"NAME\" FROM BAN_STATUS WHERE ID = ?"), {have}).toString();
        wishName = tr.scalar(QStringLiteral("SELECT \"NAME\" FROM BAN_STATUS WHERE ID = ?"), {wish}).toString();
        QVector<int> countries;
        {
            FbStatement st(tr, QStringLiteral("SELECT FIRST 25 ID FROM BAN_COUNTRY ORDER BY ID"));
            st.open();
            while (st.fetch())
                countries.append(st.value(0).toInt());
        }
        // The counts below rely on exactly 25 distinct countries.
        QCOMPARE(countries.size(), 25);
        // 25 countries, the first with most records: enough to page the chart.
        for (int i = 0; i < 25; ++i) {
            // Country 0 gets three records and the other 24 get one each, which gives 27 records.
            // That is the footer and title total the later cases expect.
            for (int n = 0; n < (i == 0 ? 3 : 1); ++n) {
                FbStatement st(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME) VALUES (?, ?, ?) RETURNING ID"));
                // The zero-padded names "Land 00" to "Land 24" sort as text in the same order as
                // i.
                st.bindAll({QStringLiteral("Note %1").arg(i), countries[i], QStringLiteral("Land %1").arg(i, 2, 10, QLatin1Char('0'))});
                st.execute();
                const int id = st.value(0).toInt();
                // Even i links to the first status and odd i to the second: 13 countries (i = 0, 2
                // … 24) for the first and 12 for the second.
                tr.execute(QStringLiteral("INSERT INTO BAN_COL_STA_LINK (COL_ID, STA_ID) VALUES (?, ?)"), {id, i % 2 ? wish : have});
            }
        }
    }));
}

void TestStatisticsPage::init()
{
    m_page = std::make_unique<TfrmKalvorStatistics>(m_file.dm);
    // Each action is parented to the page, so m_page.reset() deletes all six.
    QAction **targets[] = {&m_actions.viewBar, &m_actions.viewColumn, &m_actions.viewLine, &m_actions.viewPie, &m_actions.advancedFilter,
                         &m_actions.clearFilter};
    for (QAction **slot : targets) {
        *slot = new QAction(m_page.get());
    }
    m_page->setRibbonActions(m_actions);
    m_page->resize(900, 600);
    m_page->show();
    // Polls until the page's show handling has run.
    QTRY_VERIFY(m_page->FFormShow);
}

void TestStatisticsPage::cleanup()
{
    // The page goes first because its destruction writes the Statistics choices; clearing the
    // section before that would leave them saved for the next case.
    m_page.reset();
    // Each case starts from the page's own defaults.
    IniFile ini(Settings().FIniGeneralUserSettings);
    // When load fails there is nothing saved to remove.
    if (ini.load()) {
        ini.removeSection(QStringLiteral("Statistics"));
        ini.save();
    }
}

void TestStatisticsPage::firstShowLoadsTheCountries()
{
    // Showing the page loads exactly once, with Country as the view.
    QCOMPARE(m_page->loadCount(), 1);
    QCOMPARE(m_page->viewByBox()->currentText(), QStringLiteral("Country"));
    QCOMPARE(m_page->rows().size(), 25);
    // 27 is 3 + 24 records.
    QCOMPARE(m_page->footerLabel()->text(), QStringLiteral("27"));
    QCOMPARE(m_page->table()->model()->rowCount(), 25);
    QCOMPARE(m_page->table()->model()->index(0, 0).data().toString(), QStringLiteral("Land 00"));
    QCOMPARE(m_page->FDatabaseName, m_file.dm.currentFile());
    QCOMPARE(m_page->filterPanel()->searchBox()->placeholderText(), QStringLiteral("Filter Records"));
    QCOMPARE(m_page->filterPanel()->searchFieldBox()->itemText(0), QStringLiteral("Filter By All Fields"));
    // Another view is one more load.
    m_page->viewByBox()->setCurrentIndex(StatisticsViewStatus);
    QCOMPARE(m_page->loadCount(), 2);
    QCOMPARE(m_page->rows().size(), 2);
    // Activation without a reason loads nothing; a forced one does.
    m_page->FormActivate(false);
    QCOMPARE(m_page->loadCount(), 2);
    m_page->FormActivate(true);
    QCOMPARE(m_page->loadCount(), 3);
}

void TestStatisticsPage::twoQuickTicksLoadOnce()
{
    QTreeWidget *tree = m_page->statusFilters()->statusTree();
    QTreeWidgetItem *have = statusRow(tree, haveName);
    QTreeWidgetItem *wish = statusRow(tree, wishName);
    QVERIFY(have && wish);
    const int before = m_page->loadCount();
    have->setCheckState(0, Qt::Checked);
    wish->setCheckState(0, Qt::Checked);
    // Two ticks in a row are gathered into one load, which may come late, so the check polls for
    // up to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->loadCount(), before + 1, 5000);
    // Waiting past the gathering delay proves no second load follows.
    QTest::qWait(1200);
    QCOMPARE(m_page->loadCount(), before + 1);
    QLabel *caption = m_page->filterPanel()->filterCaption();
    QCOMPARE(caption->text(), QStringLiteral("Status: ") + haveName + QStringLiteral(", ") + wishName);
    QVERIFY(m_page->FQuickFilterActive);

    // "Clear Filter" puts the tree back to "all", loads once and hides the caption.
    wish->setCheckState(0, Qt::Unchecked);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->loadCount(), before + 2, 5000);
    // With only the first status ticked, the 13 even-indexed countries remain.
    QCOMPARE(m_page->rows().size(), 13);
    m_actions.clearFilter->trigger();
    // Clear Filter loads at once, without the delay the ticks go through.
    QCOMPARE(m_page->loadCount(), before + 3);
    QVERIFY(caption->isHidden());
    QVERIFY(!m_page->FQuickFilterActive);
    QCOMPARE(m_page->rows().size(), 25);
    // Nothing left to clear: no load.
    m_actions.clearFilter->trigger();
    QCOMPARE(m_page->loadCount(), before + 3);
}

void TestStatisticsPage::rearrangingQueriesNothing()
{
    const int before = m_page->loadCount();
    // "20" per page of 25 countries: the chart pages with a scroll bar.
    QCOMPARE(m_page->chartShown(), 20);
    QVERIFY(m_page->chartScrollBar()->isVisible());
    QCOMPARE(m_page->chartRows().first().name, QStringLiteral("Land 24"));

    // Changing the sort reorders only the chart rows; the table order is checked apart at the end.
    m_page->sortByBox()->setCurrentIndex(1);
    QCOMPARE(m_page->chartRows().first().name, QStringLiteral("Land 00"));
    m_page->sortByBox()->setCurrentIndex(0);
    QCOMPARE(m_page->chartRows().first().name, QStringLiteral("Land 24"));

    // The wheel moves the chart by one category.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_page->chartView(), &wheel);
    QCOMPARE(m_page->chartFirst(), 1);

    // Showing all 25 also resets the first shown category to 0 and hides the scroll bar.
    m_page->itemsPerPageBox()->setCurrentIndex(0); // "all"
    QCOMPARE(m_page->chartShown(), 25);
    QCOMPARE(m_page->chartFirst(), 0);
    QVERIFY(!m_page->chartScrollBar()->isVisible());

    m_actions.viewPie->trigger();
    QCOMPARE(m_page->chartKind(), ChartKind::Pie);
    QVERIFY(m_actions.viewPie->isChecked());
    QVERIFY(!m_actions.viewBar->isChecked());
    // Sort, paging, wheel and chart kind together caused no load.
    QCOMPARE(m_page->loadCount(), before);
    // The table keeps its own sort.
    QCOMPARE(m_page->table()->model()->index(0, 0).data().toString(), QStringLiteral("Land 00"));
}

void TestStatisticsPage::eachKindRenders_data()
{
    QTest::addColumn<ChartKind>("kind");
    QTest::addColumn<int>("seriesType");
    QTest::addColumn<bool>("legend");
    // Bar maps to the horizontal bar series and Column to the vertical one; only Pie shows a
    // legend.
    QTest::newRow("bar") << ChartKind::Bar << int(QAbstractSeries::SeriesTypeHorizontalBar) << false;
    QTest::newRow("column") << ChartKind::Column << int(QAbstractSeries::SeriesTypeBar) << false;
    QTest::newRow("line") << ChartKind::Line << int(QAbstractSeries::SeriesTypeLine) << false;
    QTest::newRow("pie") << ChartKind::Pie << int(QAbstractSeries::SeriesTypePie) << true;
}

void TestStatisticsPage::eachKindRenders()
{
    QFETCH(ChartKind, kind);
    QFETCH(int, seriesType);
    QFETCH(bool, legend);
    m_page->setChartKind(kind);
    auto *view = qobject_cast<QChartView *>(m_page->chartView());
    QVERIFY(view && view->chart());
    QCOMPARE(view->chart()->series().size(), 1);
    QCOMPARE(int(view->chart()->series().first()->type()), seriesType);
    QCOMPARE(view->chart()->legend()->isVisible(), legend);
    if (legend)
        QCOMPARE(view->chart()->legend()->alignment(), Qt::AlignRight);
    // Renders the view into an image to prove it draws.
    const QImage image = view->grab().toImage();
    QVERIFY(!image.isNull());
    // Something besides the white background was drawn.
    bool coloured = false;
    // Samples every fourth pixel in each direction and stops at the first one that is not white.
    for (int y = 0; y < image.height() && !coloured; y += 4)
        for (int x = 0; x < image.width() && !coloured; x += 4)
            coloured = image.pixelColor(x, y) != QColor(Qt::white);
    QVERIFY(coloured);
    // The bar diagram pages along its side, the others along the bottom.
    QCOMPARE(m_page->chartScrollBar()->orientation(), kind == ChartKind::Bar ? Qt::Vertical : Qt::Horizontal);
}

void TestStatisticsPage::searchAndClearFilter()
{
    const int before = m_page->loadCount();
    QLineEdit *box = m_page->filterPanel()->searchBox();
    box->setText(QStringLiteral("Note 1"));
    // Return applies the search, and the load happens before keyClick returns.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(m_page->loadCount(), before + 1);
    QVERIFY(m_page->FMainFilterActive);
    // "Note 1", "Note 10" .. "Note 19": eleven records in eleven countries.
    QCOMPARE(m_page->rows().size(), 11);
    m_actions.clearFilter->trigger();
    QCOMPARE(m_page->loadCount(), before + 2);
    QVERIFY(!m_page->FMainFilterActive);
    QCOMPARE(m_page->rows().size(), 25);
    // Clearing also empties the search text.
    QVERIFY(box->text().isEmpty());
}

void TestStatisticsPage::choicesSurviveThePage()
{
    m_page->sortByBox()->setCurrentIndex(1);
    m_page->itemsPerPageBox()->setCurrentIndex(5);
    m_actions.viewLine->trigger();
    // Destroying the page writes the choices, so the file can be read right after.
    m_page.reset();

    IniFile ini(Settings().FIniGeneralUserSettings);
    QVERIFY(ini.load());
    QCOMPARE(ini.intValue(QStringLiteral("Statistics"), QStringLiteral("SORT"), -1), 1);
    QCOMPARE(ini.intValue(QStringLiteral("Statistics"), QStringLiteral("ITEMS"), -1), 5);
    // Line is stored as view 2.
    QCOMPARE(ini.intValue(QStringLiteral("Statistics"), QStringLiteral("VIEW"), -1), 2);

    // A second page built on the same settings must come back with the same choices; cleanup still
    // removes them afterwards.
    init();
    QCOMPARE(m_page->sortByBox()->currentIndex(), 1);
    QCOMPARE(m_page->itemsPerPageBox()->currentIndex(), 5);
    QCOMPARE(m_page->chartKind(), ChartKind::Line);
    QVERIFY(m_actions.viewLine->isChecked());
}

void TestStatisticsPage::saveChart()
{
    const QString png = m_file.folder.dataPath(QStringLiteral("chart.png"));
    const QString svg = m_file.folder.dataPath(QStringLiteral("chart.svg"));
    QVERIFY(m_page->saveChart(png));
    QImage image(png);
    QVERIFY(!image.isNull());
    // The saved image is at least 800 pixels wide.
    QVERIFY(image.width() >= 800);
    QVERIFY(m_page->saveChart(svg));
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The title names the view, the file and the total.
    QVERIFY(text.contains("Country"));
    QVERIFY(text.contains("page.fdb"));
    QVERIFY(text.contains("Total: 27"));
    // A target that cannot be written leaves nothing behind.
    const QString missing = m_file.folder.dataPath(QStringLiteral("no such folder/chart.png"));
    // Saving into a folder that does not exist fails and leaves no file behind.
    QVERIFY(!m_page->saveChart(missing));
    QVERIFY(!QFile::exists(missing));
    // The chart on screen keeps no title.
    QVERIFY(qobject_cast<QChartView *>(m_page->chartView())->chart()->title().isEmpty());
}

void TestStatisticsPage::countryCountIsTheCollections()
{
    // The Home page shows the stored number of countries: a count narrowed
    // by ticked statuses must not replace the collection's.
    const auto stored = [this] {
        // Reads the stored country count in a read-only transaction of its own.
        FbTransaction tr(m_file.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        return tr.scalar(QStringLiteral("SELECT COUNTRY_COUNT FROM BAN_STATISTICS WHERE ID = 1")).toInt();
    };
    // Uses a filter set apart from m_page, so only the explicit calls below load.
    TfrmKalvorCollectionFilters filters(m_file.dm);
    filters.SetViewByStatusGrid(false);
    QTreeWidget *tree = filters.statusTree();
    {
        // Blocking the tree's signals keeps the ticks from starting a load of their own before
        // SetDataSetFilteredBy runs.
        const QSignalBlocker blocker(tree);
        statusRow(tree, haveName)->setCheckState(0, Qt::Checked);
        // Unticking "all" leaves only the first status in force.
        statusRow(tree, QStringLiteral("all"))->setCheckState(0, Qt::Unchecked);
    }
    const int before = stored();
    filters.SetDataSetFilteredBy(false);
    // With the first status alone, the list less two entries gives the 13 countries.
    QCOMPARE(filters.viewByList()->count() - 2, 13);
    // A count narrowed by status leaves the stored count as it was.
    QCOMPARE(stored(), before);
    filters.ResetQuickFilter();
    filters.SetDataSetFilteredBy(false);
    QCOMPARE(filters.viewByList()->count() - 2, 25);
    // An unfiltered load writes the full 25.
    QCOMPARE(stored(), 25);
}

void TestStatisticsPage::renamedCustom3ReachesViewBy()
{
    const QString before = Settings().FRenameCustom3;
    // The guard puts the caption back even when a QCOMPARE below returns early.
    const auto restore = qScopeGuard([&] { Settings().FRenameCustom3 = before; });
    Settings().FRenameCustom3 = QStringLiteral("Grade");
    SettingsChange change;
    // Only the custom-caption flag is raised, so the page has just its captions to refresh.
    change.customCaptions = true;
    m_page->SettingsChanged(change);
    QCOMPARE(m_page->viewByBox()->itemText(StatisticsViewCustom3), QStringLiteral("Grade"));
}

// Generates main(), which creates the application object these widgets need and runs every private
// slot in order.
QTEST_MAIN(TestStatisticsPage)
#include "tst_statisticspage.moc"
