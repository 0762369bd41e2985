/*
 * Tests the selection geometry helpers. GripAt picks the handle under the pointer. Dragged and
 * Drawn reshape a selection without letting it leave the picture. FitScale, Placed and ZoomedAt
 * map the picture into a 400 x 300 view. Each data-driven test fills rows in its _data slot, and
 * the paired slot fetches them by column name. The zoom test chains calls on one Mapping, so each
 * step starts from the previous result.
 */
#include "editing/SelectionGeometry.h"

#include <QtTest>

using namespace SelectionGeometry;

// Grip must be registered as a metatype before QTest::addColumn and QFETCH can carry it as a
// column type.
Q_DECLARE_METATYPE(SelectionGeometry::Grip)

class TestSelectionGeometry : public QObject
{
    Q_OBJECT
private slots:
    void gripUnderThePointer_data();
    void gripUnderThePointer();
    void draggingAGrip_data();
    void draggingAGrip();
    void drawingStaysOnThePicture();
    void placing_data();
    void placing();
    void wheelZoomKeepsThePointUnderThePointer();
};

void TestSelectionGeometry::gripUnderThePointer_data()
{
    QTest::addColumn<QRectF>("shown");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<Grip>("grip");
    // The rectangle spans x 100 to 300 and y 100 to 200, so each corner row puts its point a few
    // units from one corner, inside or outside.
    const QRectF r(100, 100, 200, 100);
    QTest::newRow("top left corner") << r << QPointF(103, 98) << Grip::TopLeft;
    QTest::newRow("bottom right corner") << r << QPointF(300, 200) << Grip::BottomRight;
    QTest::newRow("top right corner") << r << QPointF(297, 104) << Grip::TopRight;
    QTest::newRow("bottom left corner") << r << QPointF(96, 202) << Grip::BottomLeft;
    QTest::newRow("middle of the left edge") << r << QPointF(100, 150) << Grip::Left;
    QTest::newRow("middle of the bottom edge") << r << QPointF(200, 203) << Grip::Bottom;
    // The point lies on the left edge but 30 units above that edge's middle at y 150, so it counts
    // as the selection's body.
    QTest::newRow("edge away from its handle") << r << QPointF(100, 120) << Grip::Move;
    QTest::newRow("inside") << r << QPointF(150, 130) << Grip::Move;
    QTest::newRow("outside") << r << QPointF(50, 50) << Grip::None;
    // The point is 6 units out from the top left corner on both axes, which this row expects to be
    // too far for the tolerance 9 passed below.
    QTest::newRow("just beyond a handle") << r << QPointF(94, 94) << Grip::None;
    QTest::newRow("no selection") << QRectF() << QPointF(0, 0) << Grip::None;
    // On a tiny selection the corners win over the edge handles.
    QTest::newRow("tiny selection") << QRectF(10, 10, 4, 4) << QPointF(15, 15) << Grip::BottomRight;
}

void TestSelectionGeometry::gripUnderThePointer()
{
    QFETCH(QRectF, shown);
    QFETCH(QPointF, point);
    QFETCH(Grip, grip);
    QCOMPARE(GripAt(shown, point, 9), grip);
}

void TestSelectionGeometry::draggingAGrip_data()
{
    QTest::addColumn<Grip>("grip");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("result");
    // A 40 x 30 selection at (10, 20) on a 100 x 80 picture.
    QTest::newRow("move") << Grip::Move << QPoint(5, -3) << QRect(15, 17, 40, 30);
    // The farthest a 40 x 30 selection can go is 100 - 40 = 60 across and 80 - 30 = 50 down.
    QTest::newRow("move stops at the right and bottom") << Grip::Move << QPoint(500, 500) << QRect(60, 50, 40, 30);
    QTest::newRow("move stops at the left and top") << Grip::Move << QPoint(-500, -500) << QRect(0, 0, 40, 30);
    QTest::newRow("right edge") << Grip::Right << QPoint(7, 99) << QRect(10, 20, 47, 30);
    // The right edge stops at the picture's edge, so the width becomes 100 - 10 = 90.
    QTest::newRow("right edge to the bounds") << Grip::Right << QPoint(900, 0) << QRect(10, 20, 90, 30);
    QTest::newRow("left edge") << Grip::Left << QPoint(-4, 0) << QRect(6, 20, 44, 30);
    // The right side sits at 50, so the left edge stops at 49 and leaves a width of 1.
    QTest::newRow("left edge cannot pass the right") << Grip::Left << QPoint(100, 0) << QRect(49, 20, 1, 30);
    // The top reaches 0 while the bottom stays at 50, giving a height of 50.
    QTest::newRow("top edge to the bounds") << Grip::Top << QPoint(0, -50) << QRect(10, 0, 40, 50);
    QTest::newRow("bottom right corner") << Grip::BottomRight << QPoint(10, 10) << QRect(10, 20, 50, 40);
    // Left clamps from 0 to 0 and top moves to 25, while the right and bottom stay at 50, giving
    // 50 x 25.
    QTest::newRow("top left corner") << Grip::TopLeft << QPoint(-10, 5) << QRect(0, 25, 50, 25);
    QTest::newRow("bottom edge cannot pass the top") << Grip::Bottom << QPoint(0, -100) << QRect(10, 20, 40, 1);
    QTest::newRow("no grip") << Grip::None << QPoint(10, 10) << QRect(10, 20, 40, 30);
}

void TestSelectionGeometry::draggingAGrip()
{
    QFETCH(Grip, grip);
    QFETCH(QPoint, delta);
    QFETCH(QRect, result);
    const QRect bounds(0, 0, 100, 80);
    const QRect dragged = Dragged(QRect(10, 20, 40, 30), grip, delta, bounds);
    QCOMPARE(dragged, result);
    // Besides the exact match, every result must lie inside the bounds.
    QVERIFY(bounds.contains(dragged));
}

void TestSelectionGeometry::drawingStaysOnThePicture()
{
    const QRect bounds(0, 0, 100, 80);
    // Drawn up and to the left, past the picture's edge.
    QCOMPARE(Drawn(QPoint(50, 40), QPoint(-20, -30), bounds), QRect(0, 0, 50, 40));
    // The far corner is clipped to the 100 x 80 bounds: 100 - 10 = 90 wide and 80 - 10 = 70 high.
    QCOMPARE(Drawn(QPoint(10, 10), QPoint(200, 300), bounds), QRect(10, 10, 90, 70));
    // When the start and end points are the same, the result has zero size.
    QCOMPARE(Drawn(QPoint(10, 10), QPoint(10, 10), bounds).size(), QSize(0, 0));
}

void TestSelectionGeometry::placing_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QPointF>("placed");
    // The view is 400 x 300.
    QTest::newRow("smaller picture centred") << QSize(200, 100) << 1.0 << QPointF(-50, 80) << QPointF(100, 100);
    // A picture larger than the view keeps the given origin as long as it leaves no gap, whereas
    // the centred row above ignored its origin: (400 - 200) / 2 = 100 and (300 - 100) / 2 = 100.
    QTest::newRow("larger picture keeps its place") << QSize(1000, 1000) << 1.0 << QPointF(-100, -200) << QPointF(-100, -200);
    QTest::newRow("no gap at the left or top") << QSize(1000, 1000) << 1.0 << QPointF(30, 40) << QPointF(0, 0);
    // The origin is clamped to the view size minus the picture size: 400 - 1000 = -600 and 300 -
    // 1000 = -700.
    QTest::newRow("no gap at the right or bottom") << QSize(1000, 1000) << 1.0 << QPointF(-900, -900) << QPointF(-600, -700);
    QTest::newRow("wide picture: centred down, kept across") << QSize(1000, 100) << 1.0 << QPointF(-50, 0) << QPointF(-50, 100);
    // At scale 4 the picture is 800 x 400. x clamps to 400 - 800 = -400, and y = 0 already lies
    // within [-100, 0].
    QTest::newRow("zoomed in") << QSize(200, 100) << 4.0 << QPointF(-1000, 0) << QPointF(-400, 0);
}

void TestSelectionGeometry::placing()
{
    QFETCH(QSize, picture);
    QFETCH(double, scale);
    QFETCH(QPointF, origin);
    QFETCH(QPointF, placed);
    const Mapping m = Placed(picture, QSize(400, 300), scale, origin);
    QCOMPARE(m.scale, scale);
    QCOMPARE(m.origin, placed);
}

void TestSelectionGeometry::wheelZoomKeepsThePointUnderThePointer()
{
    const QSize picture(2000, 1500);
    const QSize view(400, 300);
    // Fitted: the whole page, never enlarged.
    QCOMPARE(FitScale(picture, view), 0.2);
    QCOMPARE(FitScale(QSize(100, 50), view), 1.0);
    Mapping m = Placed(picture, view, FitScale(picture, view), QPointF());
    // At scale 0.2 the picture is exactly 400 x 300, the view's size, so no centring offset is
    // left.
    QCOMPARE(m.origin, QPointF(0, 0));

    const QPointF pointer(100, 75);
    const QPointF under = m.toPicture(pointer);
    m = ZoomedAt(m, picture, view, 2.0, pointer);
    QCOMPARE(m.scale, 0.4);
    QCOMPARE(m.toPicture(pointer), under);
    m = ZoomedAt(m, picture, view, WheelStep * WheelStep, pointer);
    // Two wheel steps multiply scales in floating point, so these checks allow a tolerance where
    // the doubling above could be compared exactly.
    QVERIFY(qAbs(m.toPicture(pointer).x() - under.x()) < 1e-9);
    QVERIFY(qAbs(m.toPicture(pointer).y() - under.y()) < 1e-9);

    // Zooming out past the fit centres the picture; the zoom has limits.
    m = ZoomedAt(m, picture, view, 0.01, pointer);
    QCOMPARE(m.scale, MinZoom);
    // At MinZoom the picture is smaller than the view, so it is centred as Placed centres it.
    QCOMPARE(m.origin, QPointF((400 - 2000 * MinZoom) / 2, (300 - 1500 * MinZoom) / 2));
    m = ZoomedAt(m, picture, view, 1e6, pointer);
    QCOMPARE(m.scale, MaxZoom);
}

QTEST_GUILESS_MAIN(TestSelectionGeometry)
#include "tst_selectiongeometry.moc"
