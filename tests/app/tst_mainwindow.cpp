#include "TestFolder.h"

#include "app/FormKalvorMain.h"
#include "app/MainWindowPlacement.h"
#include "app/SingleInstance.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"

#include <QAction>
#include <QComboBox>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

class AnsweringUi : public SilentDatabaseUi
{
public:
    bool confirm(const QString &text) override
    {
        questions.append(text);
        return answer;
    }
    QStringList questions;
    bool answer = false;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void switchFilesFromTheList();
    void closeConfirmation();
    void gridButtonsFollowTheView();
    void secondStartHandsOver();

private:
    TestFolder m_folder;
};

void TestMainWindow::initTestCase()
{
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    Settings().FFirstRun = false;
}

void TestMainWindow::placement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("expectMaximized");

    const QSize fullHd(1920, 1080);
    QTest::newRow("stored rectangle kept") << fullHd << false << QRect(50, 50, 1100, 700) << QRect(50, 50, 1100, 700) << false;
    QTest::newRow("too narrow: default centred") << fullHd << false << QRect(50, 50, 900, 700) << QRect(210, 70, 1500, 940) << false;
    QTest::newRow("too low: default centred") << fullHd << false << QRect(50, 50, 1100, 600) << QRect(210, 70, 1500, 940) << false;
    QTest::newRow("past the desktop") << fullHd << false << QRect(900, 50, 1100, 700) << QRect(210, 70, 1500, 940) << false;
    QTest::newRow("at the origin: centred") << fullHd << false << QRect(0, 0, 1100, 700) << QRect(410, 190, 1100, 700) << false;
    QTest::newRow("nothing stored, smaller screen") << QSize(1600, 900) << false << QRect() << QRect(200, 65, 1200, 770) << false;
    QTest::newRow("small screen maximised") << QSize(1280, 800) << false << QRect() << QRect(7, 7, 1265, 785) << true;
    QTest::newRow("stored maximised") << fullHd << true << QRect(50, 50, 1100, 700) << QRect(210, 70, 1500, 940) << true;
}

void TestMainWindow::placement()
{
    QFETCH(QSize, screen);
    QFETCH(bool, maximized);
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    QFETCH(bool, expectMaximized);
    const WindowPlacement placement{maximized, stored.left(), stored.top(), stored.height(), stored.width()};
    const MainWindowGeometry result = PlaceMainWindow(screen, screen, placement);
    QCOMPARE(result.geometry, expected);
    QCOMPARE(result.maximized, expectMaximized);
}

void TestMainWindow::switchFilesFromTheList()
{
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    const QString first = m_folder.dataPath(QStringLiteral("First.fdb"));
    const QString second = m_folder.dataPath(QStringLiteral("O'Brien's notes.fdb"));
    QVERIFY(CreateDatabase(dm, first, false, ui));
    QVERIFY(CreateDatabase(dm, second, false, ui));
    QVERIFY(OpenDatabase(dm, first, ui));

    TfrmKalvorMain window(dm, ui);
    QComboBox *list = window.databaseList();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemData(0).toString(), first); // the open file comes first
    const int other = list->findData(second);
    QVERIFY(other > 0);
    QCOMPARE(list->itemText(other), QStringLiteral("O'Brien's notes.fdb - '%1'").arg(second));

    list->setCurrentIndex(other);
    emit list->activated(other);
    QVERIFY2(KnownDatabases::SamePath(dm.currentFile(), second), qPrintable(ui.lastMessage));
    QCOMPARE(list->itemData(0).toString(), second);
    QCOMPARE(KnownDatabases(Settings().FIniDatabaseUserSettings).mainEntry(), second);
}

void TestMainWindow::gridButtonsFollowTheView()
{
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    const QString file = m_folder.dataPath(QStringLiteral("Grid.fdb"));
    QVERIFY(CreateDatabase(dm, file, false, ui));
    QVERIFY(OpenDatabase(dm, file, ui));
    TfrmKalvorMain window(dm, ui);
    window.activateModule(TfrmKalvorMain::ModuleCollection);
    auto *page = qobject_cast<TfrmKalvorCollection *>(window.page(TfrmKalvorMain::ModuleCollection));
    QVERIFY(page);
    const auto act = [&](const char *name) { return window.action(QLatin1String(name)); };

    act("acnViewDetail")->trigger();
    QCOMPARE(page->grid()->view(), GridView::tvListDetails);
    QVERIFY(act("acnViewDetail")->isChecked());
    QVERIFY(!act("acnGridPictureSmall")->isEnabled()); // "Detail" shows no pictures
    QVERIFY(!act("acnAutoWidth")->isEnabled());
    QVERIFY(act("acnShowIndicator")->isEnabled());

    act("acnViewCardPicture")->trigger();
    QCOMPARE(page->grid()->view(), GridView::tvListCardPicture);
    QVERIFY(act("acnGridPictureSmall")->isEnabled());
    QVERIFY(act("acnAutoWidth")->isEnabled());
    QVERIFY(!act("acnShowIndicator")->isEnabled());
    act("acnGridPictureLarge")->trigger();
    QCOMPARE(page->grid()->pictureSize(GridView::tvListCardPicture), 2);
    QVERIFY(act("acnGridPictureLarge")->isChecked());
    act("acnAutoWidth")->trigger();
    QVERIFY(page->grid()->autoWidth(GridView::tvListCardPicture));
    QVERIFY(act("acnAutoWidth")->isChecked());
}

void TestMainWindow::closeConfirmation()
{
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    TfrmKalvorMain window(dm, ui);
    window.show();

    Settings().FConformationCloseApplication = false;
    QVERIFY(window.close());
    QVERIFY(ui.questions.isEmpty());

    window.show();
    Settings().FConformationCloseApplication = true;
    ui.answer = false;
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(ui.questions, QStringList{QStringLiteral("Are you sure that you want to close Kalvor 2014?")});
    ui.answer = true;
    QVERIFY(window.close());
    Settings().FConformationCloseApplication = false;
}

void TestMainWindow::secondStartHandsOver()
{
    // This process plays the running copy; the real program is started a
    // second time and must hand its file over and end.
    SingleInstance running;
    QVERIFY(running.claim({}));
    QSignalSpy activation(&running, &SingleInstance::activationRequested);

    QProcess second;
    second.start(QStringLiteral(KALVOR_BINARY), {QStringLiteral("some file.fdb")});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(activation.wait(5000) || activation.count() == 1);
    const QStringList arguments = activation.first().first().toStringList();
    QCOMPARE(arguments.size(), 1);
    QVERIFY(arguments.first().endsWith(QLatin1String("/some file.fdb")));
    QVERIFY(QFileInfo(arguments.first()).isAbsolute());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
