/*
 * Tests the record editor's picture handling from the actions down to the stored columns, and the
 * picture windows around it. PictureScene puts one record with a front, a back and two list
 * pictures into a new file and shows the Collection page. Each editor session runs as a callback
 * inside the editor's modal loop, and the scripted ui's sides field answers the editor's
 * questions. Other tests drive the device window against SANE's test backend in a private
 * configuration, the scan view's zoom and selection dragging, the viewer placement rule over two
 * screens, and the viewers' layout, turning, copying and stored size.
 */
#include "CollectionPageScene.h"
#include "EditorDriver.h"
#include "ScriptedDatabaseUi.h"
#include "TestFolder.h"
#include "TestSql.h"

#include "collection/FormKalvorCollection.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/EditorImagesTab.h"
#include "editing/FormKalvorAddPictureFromDevice.h"
#include "editing/FormKalvorCollectionAddSingle.h"
#include "editing/FormKalvorDlgDeviceSettings.h"
#include "editing/FormKalvorDlgPicture.h"
#include "editing/PictureSet.h"
#include "editing/PictureViewerPlacement.h"
#include "platform/widgets/CardView.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Builds a solid picture of one colour, 80 by 40 unless a size is given, and encodes it with
// PictureSet::EncodeJpeg. Each scene picture has its own colour, so its bytes can be found in the
// stored list and its colour can be checked after decoding.
QByteArray colouredJpeg(const QColor &colour, QSize size = QSize(80, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return PictureSet::EncodeJpeg(image);
}

// A record with a front, a back and two further pictures, on the
// Collection page, with the editor driven from inside its modal loop.
struct PictureScene : CollectionPageScene
{
    // Stays 0 until open() reads back the inserted record's id.
    int id = 0;
    // The exact bytes that are inserted. A picture that is only moved must come back identical to
    // one of these, so the stored-list checks compare bytes and not pixels.
    const QByteArray front = colouredJpeg(Qt::red);
    const QByteArray back = colouredJpeg(Qt::blue);
    const QByteArray first = colouredJpeg(Qt::green);
    const QByteArray second = colouredJpeg(Qt::yellow);

    // Returns false if the file cannot be created, and otherwise the result of showing the page.
    // The front and back each get the same bytes for their large and small columns. The front also
    // gets an image id of '77', which a later check expects to be emptied when the front is
    // replaced. The two list rows take positions 1 and 2.
    bool open()
    {
        if (!create(QStringLiteral("editor.fdb")))
            return false;
        exec(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, COU_ID, COU_NAME, FIRST_ISSUED_YEAR, IMAGE_FRONT_LARGE, IMAGE_FRONT_SMALL, "
                            "COLNECT_IMAGE_FRONT_EXISTS, IMAGE_FRONT_ID, IMAGE_BACK_LARGE, IMAGE_BACK_SMALL) "
                            "VALUES ('Alpha', 1, 'A', 1990, ?, ?, 1, '77', ?, ?)"),
             {front, front, back, back});
        // Uses the highest id as the id of the row just inserted into the new file.
        id = scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toInt();
        exec(QStringLiteral("INSERT INTO BAN_IMAGE (COL_ID, IMAGE, POS, PRIMAR) VALUES (?, ?, 1, 0)"), {id, first});
        exec(QStringLiteral("INSERT INTO BAN_IMAGE (COL_ID, IMAGE, POS, PRIMAR) VALUES (?, ?, 2, 0)"), {id, second});
        return showPage(1);
    }

    // The column name is put into the SQL text. Only the record id is bound.
    QByteArray stored(const char *column)
    {
        return ScalarSql(dm.ADConnection1, QStringLiteral("SELECT %1 FROM BAN_COLLECTION WHERE ID = ?").arg(QLatin1String(column)), {id})
            .toByteArray();
    }
    // Reads the list picture by picture, by position from 1 up to the row count. The result is
    // therefore in stored order, and the code expects the positions to have no gaps.
    QList<QByteArray> storedList()
    {
        QList<QByteArray> out;
        const int n = ScalarSql(dm.ADConnection1, QStringLiteral("SELECT COUNT(*) FROM BAN_IMAGE WHERE COL_ID = ?"), {id}).toInt();
        for (int pos = 1; pos <= n; ++pos)
            out.append(ScalarSql(dm.ADConnection1, QStringLiteral("SELECT IMAGE FROM BAN_IMAGE WHERE COL_ID = ? AND POS = ?"), {id, pos})
                           .toByteArray());
        return out;
    }

    // The work must end the editor session itself. The tests trigger acnSaveAndClose, so the
    // stored columns can be read as soon as this returns.
    void inEditor(const std::function<void(TfrmKalvorCollectionAddSingle &)> &work)
    {
        RunInEditor(*page, TfrmKalvorCollection::EditorMode::Edit, work);
    }
};

// SANE's virtual scanner only, from a private configuration: one device
// scanning solid black, of the given size.
bool UseTestScanner(const QTemporaryDir &dir, const QByteArray &size)
{
    // dll.conf enables only the test backend. test.conf declares one device scanning solid black
    // from a top left of 0,0, and the caller's lines add the bottom right corner. A file that
    // cannot be opened or fully written makes the call fail.
    for (const auto &[name, content] : {std::pair{"dll.conf", QByteArray("test\n")},
                                        std::pair{"test.conf", QByteArray("number_of_devices 1\ntest-picture \"Solid black\"\ntl_x 0.0\ntl_y 0.0\n" + size)}}) {
        QFile f(dir.filePath(QLatin1String(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return false;
    }
    // Set for the whole process and never reset, so any later test in the same run also sees this
    // configuration.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir.path()));
    return true;
}

// JPEG keeps colours only nearly.
bool near(const QColor &shown, Qt::GlobalColor expected)
{
    const QColor e(expected);
    // Each channel may be off by at most 23. For example, a decoded red of (250, 3, 2) still
    // counts as Qt::red.
    return qAbs(shown.red() - e.red()) < 24 && qAbs(shown.green() - e.green()) < 24 && qAbs(shown.blue() - e.blue()) < 24;
}

} // namespace

class TestEditorPictures : public QObject
{
    Q_OBJECT
private slots:
    void editorActionsReachTheFile();
    void scannedBackAloneIsTaken();
    void deviceSettingsChangeTheScan();
    void sourceViewZoomsAndDragsTheSelection();
    void viewerPlacement_data();
    void viewerPlacement();
    void viewersShowCopyAndTurn();
};

void TestEditorPictures::editorActionsReachTheFile()
{
    PictureScene s;
    QVERIFY(s.open());
    TestFolder files;
    const QString added = files.dataPath(QStringLiteral("added.png"));
    // Magenta, 1000 by 500, saved as PNG. The checks after the save show it was re-encoded to JPEG
    // and that its small copy keeps the 2:1 shape at 400 by 200.
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QVERIFY(picture.save(added));

    s.inEditor([&](TfrmKalvorCollectionAddSingle &editor) {
        // The record has list pictures, so every picture action must be enabled. The action name
        // is the failure message.
        for (const char *name : {"acnImageAddImagefromFile", "acnImageRemoveImage", "acnImageMoveImageUp", "acnImageMoveImageDown",
                                 "acnImageMoveImagetoFirst", "acnImageMoveImagetoLast"})
            QVERIFY2(editor.action(QLatin1String(name))->isEnabled(), name);
        QVERIFY(!editor.imgFront->image().isNull());

        // Cancelled at the question: nothing changes.
        s.ui.pictureFile = added;
        // The answer to the side question. "c" leaves everything unchanged, as the check on the
        // image mark shows.
        s.ui.sides = QStringLiteral("c");
        editor.action(QStringLiteral("acnImageAddImagefromFile"))->trigger();
        QVERIFY(!editor.marks().images);
        QCOMPARE(s.ui.questions.last(), QStringLiteral("Add selected image to ?"));

        // To the front: the old front becomes the first further picture.
        s.ui.sides = QStringLiteral("f");
        editor.action(QStringLiteral("acnImageAddImagefromFile"))->trigger();
        QVERIFY(editor.marks().images);
        QVERIFY(near(editor.imgFront->image().pixelColor(5, 5), Qt::magenta));

        // The tab shows the list as cards; the third one moved to first.
        editor.pcDetails->setCurrentWidget(editor.tvImages);
        // The old red front joined the list ahead of green and yellow, giving three cards. Moving
        // row 2 to first gives yellow, red, green.
        QCOMPARE(editor.tvImages->cards()->model()->rowCount(), 3);
        editor.tvImages->setCurrentRow(2);
        editor.action(QStringLiteral("acnImageMoveImagetoFirst"))->trigger();
        QCOMPARE(editor.tvImages->currentRow(), 0);
        // Up from the first place: it changes places with the back.
        s.ui.sides = QStringLiteral("b");
        // With "b", yellow and the blue back change places, so the list becomes blue, red, green.
        // This is the order checked after the save.
        editor.action(QStringLiteral("acnImageMoveImageUp"))->trigger();
        QCOMPARE(s.ui.questions.last(), QStringLiteral("Selected image move to ?"));
        QVERIFY(near(editor.imgBack->image().pixelColor(5, 5), Qt::yellow));

        editor.action(QStringLiteral("acnSaveAndClose"))->trigger();
    });
    // Nothing in this session showed a message, which matters for the count of one in the second
    // session.
    QVERIFY(s.ui.messages.isEmpty());
    // A moved picture keeps its bytes exactly, unlike the added file, which is re-encoded.
    QCOMPARE(s.stored("IMAGE_BACK_LARGE"), s.second);
    QCOMPARE(s.stored("IMAGE_FRONT_LARGE").left(2), QByteArray("\xff\xd8"));
    QImage small;
    QVERIFY(small.loadFromData(s.stored("IMAGE_FRONT_SMALL")));
    QCOMPARE(small.size(), QSize(400, 200));
    // Replacing the front clears the old front's image id.
    QVERIFY(s.stored("IMAGE_FRONT_ID").isEmpty());
    QCOMPARE(s.storedList(), (QList<QByteArray>{s.back, s.front, s.first}));
    // The page's record editor lists the saved record among those whose pictures changed.
    QVERIFY(s.page->recordEditor()->FPictureChangedIds.contains(s.id));

    // Removing the front with the list holding pictures takes the first.
    s.inEditor([&](TfrmKalvorCollectionAddSingle &editor) {
        s.ui.sides = QStringLiteral("f");
        // "f" removes the front. The first list picture, blue, takes its place, leaving red and
        // green in the list.
        editor.action(QStringLiteral("acnImageRemoveImage"))->trigger();
        QCOMPARE(s.ui.questions.last(), QStringLiteral("Whitch image you want to remove ?"));
        // A file that cannot be read is refused with a message; the rest
        // stays.
        s.ui.pictureFile = files.dataPath(QStringLiteral("missing.png"));
        editor.action(QStringLiteral("acnImageListAddImagefromFile"))->trigger();
        // The unreadable file gives the only message of the test, and the editor can still save.
        QCOMPARE(s.ui.messages.size(), 1);
        editor.action(QStringLiteral("acnSaveAndClose"))->trigger();
    });
    QCOMPARE(s.stored("IMAGE_FRONT_LARGE"), s.back);
    QCOMPARE(s.storedList(), (QList<QByteArray>{s.front, s.first}));
}

void TestEditorPictures::scannedBackAloneIsTaken()
{
    QTemporaryDir sane;
    // The scanner's page is 80 by 40, with its bottom right corner given here.
    QVERIFY(UseTestScanner(sane, "br_x 80.0\nbr_y 40.0\n"));

    PictureScene s;
    QVERIFY(s.open());
    s.inEditor([&](TfrmKalvorCollectionAddSingle &editor) {
        // Nothing moved to an output: the window closes as cancelled.
        editor.setAcquisitionHook([](TfrmKalvorAddPictureFromDevice &window) {
            QCOMPARE(window.windowTitle(), QStringLiteral("Add Image from Device"));
            window.SaveAndClose();
        });
        editor.action(QStringLiteral("acnImageAddImagefromDevice"))->trigger();
        QVERIFY(!editor.marks().images);

        editor.setAcquisitionHook([&](TfrmKalvorAddPictureFromDevice &window) {
            // Device discovery runs in the background, so the test waits up to 20 s for the device
            // list.
            QTRY_VERIFY_WITH_TIMEOUT(window.cbDevice->isEnabled(), 20000);
            QCOMPARE(window.cbDevice->currentData().toString(), QStringLiteral("test:0"));
            window.cbResolution->setCurrentIndex(0); // 100 DPI
            window.cbColorDepth->setCurrentIndex(1);
            window.AddImageFromDevice();
            QTRY_VERIFY_WITH_TIMEOUT(window.FbOriginalImage, 20000);
            QVERIFY(!TfrmKalvorAddPictureFromDevice::msPicFromDevice.isEmpty());
            QVERIFY(window.labOriginalSize->text().startsWith(QLatin1String("Original Image Size: ")));
            QVERIFY(window.labOriginalSize->text().endsWith(QLatin1String(" Kb")));
            // A 100 by 50 selection moved with false fills only the back output. The front size
            // label stays empty.
            window.imgSource->setSelection(QRect(10, 20, 100, 50));
            window.MoveSelection(false);
            QVERIFY(window.FbOutputImageBack && !window.FbOutputImageFront);
            QCOMPARE(window.imgBack->image().size(), QSize(100, 50));
            QVERIFY(window.labFrontSize->text().isEmpty());
            // Brightness from the unadjusted picture, on every view.
            window.tbBrightness->setValue(40);
            // The test waits for the tooltip to show 40 before setting 20, so the second value is
            // applied after the first.
            QTRY_COMPARE(window.tbBrightness->toolTip(), QStringLiteral("40"));
            window.tbBrightness->setValue(20);
            // The value for 20 replaces the one for 40 rather than adding to it. Both the back
            // output and the source view show the same pixel.
            QTRY_COMPARE(window.imgBack->image().pixelColor(5, 5).red(), 51);
            QCOMPARE(window.imgSource->image().pixelColor(5, 5).red(), 51);
            window.SaveAndClose();
        });
        editor.action(QStringLiteral("acnImageAddImagefromDevice"))->trigger();
        QVERIFY(editor.marks().images);
        QCOMPARE(editor.imgBack->image().size().width() > 0, true);
        editor.action(QStringLiteral("acnSaveAndClose"))->trigger();
    });
    QImage back;
    QVERIFY(back.loadFromData(s.stored("IMAGE_BACK_LARGE")));
    QCOMPARE(back.size(), QSize(100, 50));
    // The front is untouched. The old back is pushed to the head of the list, ahead of green and
    // yellow.
    QCOMPARE(s.stored("IMAGE_FRONT_LARGE"), s.front);
    // The old back went first into the list.
    QCOMPARE(s.storedList(), (QList<QByteArray>{s.back, s.first, s.second}));
}

void TestEditorPictures::deviceSettingsChangeTheScan()
{
    QTemporaryDir sane;
    QVERIFY(UseTestScanner(sane, "br_x 40.0\nbr_y 30.0\n"));
    // Both are static and outlive a test. The scan left by the previous test would otherwise be
    // shown, and choices from a previous device would be reused.
    TfrmKalvorAddPictureFromDevice::msDeviceChoices.clear();
    TfrmKalvorAddPictureFromDevice::msPicFromDevice.clear(); // an earlier scan would show again
    ScriptedDatabaseUi ui;
    TDMKalvor dm{&ui};
    TfrmKalvorAddPictureFromDevice window(dm);
    window.show();
    // The checkbox stays disabled until the device search ends.
    QTRY_VERIFY_WITH_TIMEOUT(window.chkShowDeviceSettings->isEnabled(), 20000);
    window.chkShowDeviceSettings->setChecked(true);

    // Cancel in the form scans nothing.
    window.AddImageFromDevice();
    // With the settings box checked, a scan first opens the settings form. Rejecting the form
    // destroys it, and no scan follows.
    QVERIFY(window.deviceSettings());
    window.deviceSettings()->reject();
    QVERIFY(!window.deviceSettings());
    // Waits only if the scanner is still busy, so a second scan is not started during the first.
    QVERIFY(!window.scanner()->isBusy() || QTest::qWaitFor([&] { return !window.scanner()->isBusy(); }, 20000));
    QVERIFY(!window.FbOriginalImage);

    window.AddImageFromDevice();
    QPointer<TfrmKalvorDlgDeviceSettings> form = window.deviceSettings();
    QVERIFY(form);
    // The form's option editors appear only after the device has been asked, so the test waits for
    // them.
    QTRY_VERIFY_WITH_TIMEOUT(form->editor(QStringLiteral("test-picture")), 20000);
    auto *picture = qobject_cast<QComboBox *>(form->editor(QStringLiteral("test-picture")));
    QVERIFY(picture && picture->isEnabled());
    QCOMPARE(picture->currentText(), QStringLiteral("Solid black"));
    // The window's own choices are shown, not offered twice.
    QVERIFY(form->editor(QStringLiteral("mode")) && !form->editor(QStringLiteral("mode"))->isEnabled());
    // A setting that another one switches on comes alive once the device
    // has been asked again.
    auto *testOptions = qobject_cast<QCheckBox *>(form->editor(QStringLiteral("enable-test-options")));
    QWidget *dependent = form->editor(QStringLiteral("bool-soft-select-soft-detect"));
    QVERIFY(testOptions && dependent && !dependent->isEnabled());
    testOptions->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(form->editor(QStringLiteral("bool-soft-select-soft-detect"))
                                 && form->editor(QStringLiteral("bool-soft-select-soft-detect"))->isEnabled(),
                             20000);
    // The test looks the editor up again after the options reload instead of keeping the earlier
    // pointer.
    picture = qobject_cast<QComboBox *>(form->editor(QStringLiteral("test-picture")));
    picture->setCurrentIndex(picture->findText(QStringLiteral("Solid white")));
    form->accept();
    QTRY_VERIFY_WITH_TIMEOUT(window.FbOriginalImage, 20000);
    QCOMPARE(window.imgSource->image().pixelColor(5, 5), QColor(Qt::white));

    // Kept for the session: the next scan, without the form, is white too.
    window.RemoveImage();
    window.chkShowDeviceSettings->setChecked(false);
    QTRY_VERIFY_WITH_TIMEOUT(!window.scanner()->isBusy(), 20000);
    window.AddImageFromDevice();
    QTRY_VERIFY_WITH_TIMEOUT(window.FbOriginalImage, 20000);
    QCOMPARE(window.imgSource->image().pixelColor(5, 5), QColor(Qt::white));
    // The session's choices for test:0 end with the picture chosen in the form. They are cleared
    // at the end so other tests do not inherit them.
    const auto kept = TfrmKalvorAddPictureFromDevice::msDeviceChoices.value(QStringLiteral("test:0"));
    QCOMPARE(kept.last(), (QPair<QString, QVariant>(QStringLiteral("test-picture"), QStringLiteral("Solid white"))));
    TfrmKalvorAddPictureFromDevice::msDeviceChoices.clear();
}

void TestEditorPictures::sourceViewZoomsAndDragsTheSelection()
{
    ScanView view(true);
    view.resize(400, 300);
    QImage page(800, 600, QImage::Format_RGB32);
    page.fill(Qt::gray);
    view.setImage(page);
    QVERIFY(view.isFitted());
    // An 800 by 600 page in a 400 by 300 view fits at 0.5 on both axes. Zooming by 2 then gives
    // 1.0.
    QCOMPARE(view.mapping().scale, 0.5);
    view.setSelection(QRect(100, 100, 200, 100));
    view.zoomAt(QPointF(0, 0), 2.0);
    QCOMPARE(view.mapping().scale, 1.0);
    QCOMPARE(view.selection(), QRect(100, 100, 200, 100));

    // Dragging inside the selection moves it, by picture pixels.
    const auto send = [&view](QEvent::Type type, const QPointF &at, Qt::MouseButtons held) {
        // A move carries no button of its own, only the held ones. A press or release names the
        // left button.
        QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    // The point (200, 150) lies inside the selection's 100 to 300 by 100 to 200. At scale 1.0, a
    // drag of 30 by 20 view pixels moves the selection to 130, 120.
    const QPointF inside = view.mapping().toView(QPointF(200, 150));
    send(QEvent::MouseButtonPress, inside, Qt::LeftButton);
    send(QEvent::MouseMove, inside + QPointF(30, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, inside + QPointF(30, 20), Qt::NoButton);
    QCOMPARE(view.selection(), QRect(130, 120, 200, 100));
    // Its bottom right handle resizes it.
    const QPointF corner = view.mapping().toView(QPointF(330, 220));
    send(QEvent::MouseButtonPress, corner, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, corner + QPointF(-30, 10), Qt::NoButton);
    QCOMPARE(view.selection(), QRect(130, 120, 170, 110));

    // The same page adjusted keeps the zoom; another page shows whole.
    view.setImage(page.copy());
    QVERIFY(!view.isFitted());
    // At scale 1.0, a 100 by 100 page fits the view without being enlarged.
    view.setImage(QImage(100, 100, QImage::Format_RGB32));
    QVERIFY(view.isFitted());
    QCOMPARE(view.mapping().scale, 1.0);
}

void TestEditorPictures::viewerPlacement_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    // Any stored rectangle not kept is centred over the owner at its own size. For example, 500 by
    // 400 gives 100 + (800 − 500) / 2 = 250 and 100 + (600 − 400) / 2 = 200. The 640 by 480
    // default gives 180, 160.
    const QRect owner(100, 100, 800, 600); // centre (499, 399)

    QTest::newRow("stored on the screen") << QRect(50, 60, 500, 400) << QRect(50, 60, 500, 400);
    QTest::newRow("on the second screen") << QRect(2000, 100, 500, 400) << QRect(2000, 100, 500, 400);
    QTest::newRow("nothing stored") << QRect(0, 0, 0, 0) << QRect(180, 160, 640, 480);
    // The span 1700 to 2200 crosses two screens without lying wholly on either, so the rectangle
    // is re-centred.
    QTest::newRow("partly beyond the right") << QRect(1700, 100, 500, 400) << QRect(250, 200, 500, 400);
    QTest::newRow("beyond the bottom") << QRect(100, 900, 500, 400) << QRect(250, 200, 500, 400);
    QTest::newRow("a screen gone") << QRect(5000, 100, 500, 400) << QRect(250, 200, 500, 400);
    QTest::newRow("above the top") << QRect(100, -50, 500, 400) << QRect(250, 200, 500, 400);
    // Too big for any screen, it is reduced to the first screen's whole area.
    QTest::newRow("larger than the screen") << QRect(-100, -100, 3000, 2000) << QRect(0, 0, 1920, 1080);
}

void TestEditorPictures::viewerPlacement()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    // The second screen sits to the right of the first, covering x from 1920 to 3200 and y from 0
    // to 1024.
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    QCOMPARE(PictureViewerGeometry(stored, screens, QRect(100, 100, 800, 600), QSize(640, 480)), expected);
}

void TestEditorPictures::viewersShowCopyAndTurn()
{
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Zeroed so the height check after storePlace can only pass through that call.
    Settings().FPictureDialogPositionHeight = 0;

    QImage tall(40, 80, QImage::Format_RGB32);
    tall.fill(Qt::green);
    TfrmKalvorDlgPictureDouble *doubled = TfrmKalvorDlgPictureDouble::Open(
        PictureSet::EncodeJpeg(tall), QByteArray("these bytes are no picture of any known kind, not at all"), QStringLiteral("Alpha  (1990 - )"),
        &owner);
    QPointer<TfrmKalvorDlgPictureDouble> guard(doubled);
    QCOMPARE(doubled->windowTitle(), QStringLiteral("Alpha  (1990 - )"));
    doubled->resize(300, 301);
    const QList<PictureCanvas *> canvases = doubled->canvases();
    QCOMPARE(canvases.size(), 2);
    // Each half of the height, rounded, the full width.
    QCOMPARE(canvases[0]->geometry(), QRect(0, 0, 300, 151));
    QCOMPARE(canvases[1]->geometry(), QRect(0, 151, 300, 150));
    QCOMPARE(canvases[1]->message(), QStringLiteral("Invalid image"));

    // Turning the 40 by 80 picture gives 80 by 40. The copy on the clipboard is the turned one,
    // and the clipboard is cleared first so an older image cannot match.
    doubled->rotate();
    QCOMPARE(canvases[0]->image().size(), QSize(80, 40));
    QApplication::clipboard()->clear();
    doubled->copyToClipboard();
    QCOMPARE(QApplication::clipboard()->image().size(), QSize(80, 40));

    // Leaving it keeps its place for the next viewer.
    doubled->move(120, 130);
    doubled->storePlace();
    QCOMPARE(Settings().FPictureDialogPositionHeight, 301);
    doubled->close();
    // Closing destroys the viewer, possibly later, so the guard is polled.
    QTRY_VERIFY(guard.isNull());

    // An empty title becomes "Image". The size stored by the double viewer, 300 by 301, is used
    // here, and the single canvas fills the whole window.
    TfrmKalvorDlgPicture *single = TfrmKalvorDlgPicture::Open(PictureSet::EncodeJpeg(tall), QString(), &owner);
    QCOMPARE(single->windowTitle(), QStringLiteral("Image"));
    QCOMPARE(single->size(), QSize(300, 301));
    QCOMPARE(single->canvases().first()->geometry(), single->rect());
    single->close();
}

QTEST_MAIN(TestEditorPictures)
#include "tst_editorpictures.moc"
