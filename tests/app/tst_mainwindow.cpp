/*
 * Drives the main window over real database files created in a temporary folder, covering
 * placement arithmetic, switching files from the list, the backstage, the close question, posting
 * a pending grid edit on each way out, shortcuts, the keyboard after a dialog, the help guide and
 * the hand-over to a running copy. AnsweringUi records every confirmation question and answers
 * with a preset value, so tests can steer the window and count its prompts. GridEditScene builds a
 * one-record file, shows the Collection page in detail view and leaves a typed value pending in
 * the grid. Its stored() reads the committed value back through an attachment of its own.
 */
#include "TestFolder.h"

#include "app/FormKalvorMain.h"
#include "app/MainWindowPlacement.h"
#include "app/SingleInstance.h"
#include "collection/CollectionGridModel.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/ShippedFiles.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbTransaction.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QProcess>
#include <QSignalSpy>
#include <QLineEdit>
#include <QTableView>
#include <QDesktopServices>
#include <QtTest>

namespace {

// Records each confirmation question in order and answers all of them with answer, which starts as
// false, so a test can both steer and count prompts.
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
    void escapeLeavesTheBackstage();
    void closeConfirmation();
    void gridEditPostedOnEveryWayOut_data();
    void gridEditPostedOnEveryWayOut();
    void refusedGridEditKeptUntilDiscarded();
    void gridButtonsFollowTheView();
    void noShortcutIsAmbiguous();
    void keyboardComesBackAfterADialog();
    void helpOpensTheGuide();
    void secondStartHandsOver();

private:
    // One temporary folder holds every test's files and the user settings, so each test picks its
    // own file names.
    TestFolder m_folder;
};

namespace {

// A file with one record, its window on the Collection page, and a name
// typed into the grid (Enter pressed, the row not left).
struct GridEditScene
{
    AnsweringUi ui;
    // Declared after ui so ui is built first and destroyed last; window, declared later still, is
    // destroyed before dm.
    TDMKalvor dm{&ui};
    QString file;
    // A second empty file, the target of the "switch file" way out.
    QString other;
    std::unique_ptr<TfrmKalvorMain> window;
    TfrmKalvorCollection *page = nullptr;

    bool setUp(const TestFolder &folder, const QString &name)
    {
        file = folder.dataPath(name + QStringLiteral(".fdb"));
        other = folder.dataPath(name + QStringLiteral("-other.fdb"));
        // Both files are created before file is opened, so file is the current one; the first
        // failing step ends setUp with false.
        if (!CreateDatabase(dm, other, false, ui) || !CreateDatabase(dm, file, false, ui) || !OpenDatabase(dm, file, ui))
            return false;
        {
            FbTransaction tr(dm.ADConnection1);
            tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, DENOMINATION) VALUES ('Rupees', '2')"));
            tr.commit();
        }
        // Lets a double click in the grid enter edit mode, which type() relies on.
        Settings().FMainDataSetDblClickTableEdit = true;
        window = std::make_unique<TfrmKalvorMain>(dm, ui);
        window->resize(1400, 900);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        window->activateModule(TfrmKalvorMain::ModuleCollection);
        page = qobject_cast<TfrmKalvorCollection *>(window->page(TfrmKalvorMain::ModuleCollection));
        // Waits up to 20 s for the page's load to finish with the one inserted record showing.
        if (!page || !QTest::qWaitFor([&] { return !page->inProgress() && page->mainDataSet().rowCount() == 1; }, 20000))
            return false;
        // The detail view is the table whose cells type() double-clicks.
        page->grid()->setView(GridView::tvListDetails);
        return true;
    }

    bool type(const QString &field, const QString &text)
    {
        QTableView *table = page->grid()->tvListDetails();
        CollectionGridModel *model = page->grid()->model();
        const QModelIndex cell = model->index(0, model->columnOf(field));
        table->scrollTo(cell);
        // The double click starts grid editing and setData then puts the text in the cell as
        // typing would, leaving it pending; true only when edit mode is on, setData is accepted
        // and the cell shows the text.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        return page->gridEditMode() && model->setData(cell, text) && cell.data().toString() == text;
    }

    // What the file holds, read on an attachment of its own.
    QString stored(const QString &field) const
    {
        // A separate attachment sees only committed data, never the page's pending edit.
        FbAttachment db;
        db.attach(file);
        FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
        const QString value = tr.scalar(QStringLiteral("SELECT %1 FROM BAN_COLLECTION").arg(field)).toString();
        tr.commit();
        return value;
    }
};

} // namespace

void TestMainWindow::gridEditPostedOnEveryWayOut_data()
{
    QTest::addColumn<QString>("way");
    // Each way out the user has; every one must post the pending grid edit without a question.
    for (const char *way : {"close", "switch file", "leave page", "reload", "backup"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

void TestMainWindow::gridEditPostedOnEveryWayOut()
{
    QFETCH(QString, way);
    GridEditScene scene;
    // The way goes into the file name, so each data row gets fresh files in the shared folder.
    QVERIFY(scene.setUp(m_folder, QStringLiteral("WayOut ") + way));
    QVERIFY(scene.type(QStringLiteral("NAME"), QStringLiteral("Renamed")));

    if (way == QLatin1String("close")) {
        QVERIFY(scene.window->close());
    } else if (way == QLatin1String("switch file")) {
        QVERIFY(scene.window->SwitchDatabase(scene.other));
    } else if (way == QLatin1String("leave page")) {
        scene.window->activateModule(TfrmKalvorMain::ModuleHome);
        QCOMPARE(scene.window->activeModule(), int(TfrmKalvorMain::ModuleHome));
    } else if (way == QLatin1String("reload")) {
        scene.page->searchBox()->setText(QStringLiteral("Ren"));
        // Return runs the search, which reloads the page's data; the wait covers that load.
        QTest::keyClick(scene.page->searchBox(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!scene.page->inProgress(), 20000);
        QCOMPARE(scene.page->recordCount(), qint64(1));
    } else if (way == QLatin1String("backup")) {
        // The dialog opens once the edits are posted; it is closed at once.
        QTimer::singleShot(0, scene.window.get(), [] {
            if (QWidget *dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        scene.window->action(QStringLiteral("acnDatabaseBackup"))->trigger();
    }
    // Whatever the way, the edit must be posted and committed with no question asked.
    QVERIFY(!scene.page->mainDataSet().hasPendingChanges());
    QVERIFY(!scene.page->gridEditMode());
    QCOMPARE(scene.stored(QStringLiteral("NAME")), QStringLiteral("Renamed"));
    QVERIFY(scene.ui.questions.isEmpty());
}

void TestMainWindow::refusedGridEditKeptUntilDiscarded()
{
    // The file refuses the new name (a trigger of the test's): the user is
    // asked, and the typed text stays until the user lets it go.
    GridEditScene scene;
    QVERIFY(scene.setUp(m_folder, QStringLiteral("Refused")));
    {
        FbTransaction tr(scene.dm.ADConnection1);
        // The exception is committed on its own before the trigger that raises it is created.
        tr.execute(QStringLiteral("CREATE EXCEPTION E_REFUSED 'this name is refused'"));
        tr.commit();
    }
    {
        FbTransaction tr(scene.dm.ADConnection1);
        tr.execute(QStringLiteral("CREATE TRIGGER T_REFUSE FOR BAN_COLLECTION BEFORE UPDATE AS BEGIN "
                                  "IF (NEW.NAME = 'Refused') THEN EXCEPTION E_REFUSED; END"));
        tr.commit();
    }
    // The refused name is only pending here; the trigger fires when a way out posts it.
    QVERIFY(scene.type(QStringLiteral("NAME"), QStringLiteral("Refused")));

    scene.ui.answer = false; // keep
    // With answer false the edit is kept, so close is refused after exactly one question.
    QVERIFY(!scene.window->close());
    QVERIFY(scene.window->isVisible());
    QCOMPARE(scene.ui.questions.size(), 1);
    QVERIFY2(scene.ui.questions.first().startsWith(QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollection")),
             qPrintable(scene.ui.questions.first()));
    QVERIFY(scene.ui.questions.first().contains(QStringLiteral("this name is refused")));
    QVERIFY(scene.ui.questions.first().endsWith(QStringLiteral("Discard the changes made in the list?")));
    QVERIFY(scene.page->gridEditMode());
    QVERIFY(scene.page->mainDataSet().hasPendingChanges());
    QCOMPARE(scene.page->mainDataSet().value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Refused"));
    // Nor does another way out go ahead.
    QVERIFY(!scene.window->SwitchDatabase(scene.other));
    QVERIFY(KnownDatabases::SamePath(scene.dm.currentFile(), scene.file));
    scene.window->activateModule(TfrmKalvorMain::ModuleHome);
    QCOMPARE(scene.window->activeModule(), int(TfrmKalvorMain::ModuleCollection));
    QCOMPARE(scene.page->mainDataSet().value(0, QStringLiteral("NAME")).toString(), QStringLiteral("Refused"));

    // Answering yes discards the edit, so the close goes ahead and the file keeps the original
    // "Rupees".
    scene.ui.answer = true; // discard
    QVERIFY(scene.window->close());
    QVERIFY(!scene.page->mainDataSet().hasPendingChanges());
    QCOMPARE(scene.stored(QStringLiteral("NAME")), QStringLiteral("Rupees"));
}

void TestMainWindow::initTestCase()
{
    // Set before Settings().load() so the load already sees a user folder inside the test folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    // Set after load, so whatever was loaded is overridden in memory.
    Settings().FFirstRun = false;
}

void TestMainWindow::placement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("expectMaximized");

    // Worked numbers on 1920 x 1080: the 1500 x 940 default centres at ((1920 - 1500) / 2, (1080 -
    // 940) / 2) = (210, 70); a 1100 x 700 rectangle stored at the origin centres at (410, 190); on
    // 1600 x 900 the 1200 x 770 default sits at (200, 65).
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
    // WindowPlacement takes height before width, hence the order of stored's members here.
    const WindowPlacement placement{maximized, stored.left(), stored.top(), stored.height(), stored.width()};
    // The same size is passed for both screen arguments.
    const MainWindowGeometry result = PlaceMainWindow(screen, screen, placement);
    QCOMPARE(result.geometry, expected);
    QCOMPARE(result.maximized, expectMaximized);
}

void TestMainWindow::switchFilesFromTheList()
{
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    const QString first = m_folder.dataPath(QStringLiteral("First.fdb"));
    // The apostrophes must survive into the list's caption and through the switch.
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
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so it is
    // emitted by hand.
    emit list->activated(other);
    QVERIFY2(KnownDatabases::SamePath(dm.currentFile(), second), qPrintable(ui.lastMessage));
    // After the switch the new file moves to the top of the list and becomes the main entry of the
    // database settings.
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
    // Looks up a window action by its object name.
    const auto act = [&](const char *name) { return window.action(QLatin1String(name)); };

    act("acnViewDetail")->trigger();
    // Each view enables only the buttons that apply to it: detail view has no picture size or auto
    // width but has the indicator, and card view has the opposite.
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

// Two enabled actions of one window with the same shortcut make Qt run
// neither, so the key would silently do nothing.
void TestMainWindow::noShortcutIsAmbiguous()
{
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    const QString file = m_folder.dataPath(QStringLiteral("Shortcuts.fdb"));
    QVERIFY(CreateDatabase(dm, file, false, ui));
    QVERIFY(OpenDatabase(dm, file, ui));
    TfrmKalvorMain window(dm, ui);
    // Shortcuts are checked per module because which actions are enabled changes with the active
    // page.
    for (int module : {TfrmKalvorMain::ModuleCollection, TfrmKalvorMain::ModuleHome, TfrmKalvorMain::ModuleStatistics}) {
        window.activateModule(module);
        QHash<QKeySequence, QString> owners;
        for (QAction *a : window.findChildren<QAction *>()) {
            if (!a->isEnabled())
                continue;
            for (const QKeySequence &key : a->shortcuts()) {
                QVERIFY2(!owners.contains(key), qPrintable(QStringLiteral("%1 of %2 and %3 on module %4")
                                                               .arg(key.toString(), owners.value(key), a->objectName())
                                                               .arg(module)));
                owners.insert(key, a->objectName());
            }
        }
        // Ctrl+Alt+E belongs to two actions and stays unambiguous only because just one is enabled
        // at a time: acnEditSingle on Collection, acnExit elsewhere.
        const QKeySequence shared(Qt::CTRL | Qt::ALT | Qt::Key_E);
        QCOMPARE(owners.value(shared), module == TfrmKalvorMain::ModuleCollection ? QStringLiteral("acnEditSingle") : QStringLiteral("acnExit"));
    }
}

// A dialog of ours closing leaves no window active where no window manager
// hands the keyboard back (a bare X server); the main window takes it, so
// "Add Banknotes Automatically" answers Ctrl+Alt+A at once.
void TestMainWindow::keyboardComesBackAfterADialog()
{
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    const QString file = m_folder.dataPath(QStringLiteral("Keys.fdb"));
    QVERIFY(CreateDatabase(dm, file, false, ui));
    QVERIFY(OpenDatabase(dm, file, ui));
    TfrmKalvorMain window(dm, ui);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.activateModule(TfrmKalvorMain::ModuleCollection);
    auto *page = qobject_cast<TfrmKalvorCollection *>(window.page(TfrmKalvorMain::ModuleCollection));
    QVERIFY(page);
    QVERIFY(QTest::qWaitFor([&] { return !page->inProgress() && page->mainDataSet().isOpen(); }, 20000));
    {
        QDialog dialog(&window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.hide();
        // What a bare X server leaves: no window active.
        QApplication::setActiveWindow(nullptr);
    }
    // The window must take activation itself once the dialog has gone; QTRY polls until it does.
    QTRY_VERIFY(window.isActiveWindow());
    QAction *add = window.action(QStringLiteral("acnAddWebSearch"));
    // Cuts the window's handlers off the action, while the spy still counts each trigger.
    QObject::disconnect(add, &QAction::triggered, &window, nullptr); // no search is started here
    QSignalSpy fired(add, &QAction::triggered);
    // The key goes where a real key press would: the focus widget, or the window when nothing has
    // focus.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(fired.count(), 1);
}

// Catches what the program hands to the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { opened.append(url); }

public:
    QList<QUrl> opened;
};

void TestMainWindow::helpOpensTheGuide()
{
    UrlCatcher catcher;
    // Requests to open file URLs go to the catcher's open slot instead of the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    TfrmKalvorMain window(dm, ui);
    QVERIFY(QFileInfo::exists(UserGuidePath())); // the build puts it beside the other shipped files
    window.action(QStringLiteral("acnHelpFile"))->trigger();
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(UserGuidePath())});
    QVERIFY(ui.lastMessage.isEmpty());

    // Without the guide the user is told which file is missing.
    const QByteArray resources = qgetenv("KALVOR_RESOURCE_DIR");
    qputenv("KALVOR_RESOURCE_DIR", m_folder.path().toUtf8());
    window.action(QStringLiteral("acnHelpFile"))->trigger();
    qputenv("KALVOR_RESOURCE_DIR", resources);
    // Unset before the checks, so a failing QCOMPARE, which returns at once, cannot leave the
    // handler in place.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Still one: the missing guide was reported, not opened.
    QCOMPARE(catcher.opened.size(), 1);
    QVERIFY(ui.lastMessage.contains(QLatin1String("Help/index.html")));
    QVERIFY(ui.lastMessage.contains(QLatin1String("Does not exist")));
}

void TestMainWindow::escapeLeavesTheBackstage()
{
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    TfrmKalvorMain window(dm, ui);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.showBackstage(true);
    QVERIFY(window.backstageShown());
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.backstageShown());
}

void TestMainWindow::closeConfirmation()
{
    AnsweringUi ui;
    TDMKalvor dm(&ui);
    TfrmKalvorMain window(dm, ui);
    window.show();

    // Settings() is shared by every test, so the flag is set here and put back to false at the
    // end.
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
    // This process claims the single instance first, so the program started below finds it taken.
    QVERIFY(running.claim({}));
    QSignalSpy activation(&running, &SingleInstance::activationRequested);

    QProcess second;
    // A relative file name is passed; it must arrive as an absolute path.
    second.start(QStringLiteral(KALVOR_BINARY), {QStringLiteral("some file.fdb")});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The signal may arrive before wait() starts, in which case wait() times out but the spy
    // already holds it.
    QVERIFY(activation.wait(5000) || activation.count() == 1);
    const QStringList arguments = activation.first().first().toStringList();
    QCOMPARE(arguments.size(), 1);
    QVERIFY(arguments.first().endsWith(QLatin1String("/some file.fdb")));
    QVERIFY(QFileInfo(arguments.first()).isAbsolute());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
