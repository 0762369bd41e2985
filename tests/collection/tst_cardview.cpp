/*
 * Checks the card grid widget against a small standard item model. It covers painting, mapping
 * points to cells, keyboard moves, mouse selection, automatic card width, scrolling through many
 * cards, and the status icons with their click zones. Each view test builds rows with MakeModel
 * and lays the cards out with SetUpCardImage. It then shows the view and waits until it is
 * exposed, because card geometry and painting are only checked on a visible widget. The last two
 * tests use the status-icon functions directly, without a view.
 */
#include "collection/GridViews.h"
#include "collection/StatusIcons.h"
#include "platform/widgets/CardView.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

#include <set>

namespace {

// Columns is the count of the columns before it, so it serves as the model's column count.
enum Column { Title, Country, Status, Front, Columns };

// The grab test searches the rendered cards for this exact colour to prove a picture was drawn.
const QColor PictureColour(200, 20, 30);

// Records as the page's model hands them over: a display text per column,
// the pictures in the decoration role.
QStandardItemModel *MakeModel(int rows, QObject *parent)
{
    // Every cell is created up front, so each row has all four columns even where one is left
    // blank.
    auto *model = new QStandardItemModel(rows, Columns, parent);
    QPixmap picture(60, 30);
    picture.fill(PictureColour);
    for (int r = 0; r < rows; ++r) {
        model->setData(model->index(r, Title), QStringLiteral("Note %1 with a rather long name  (1990 - 1999)").arg(r));
        // Odd rows get a name with a non-ASCII letter and even rows a plain one, so both kinds of
        // text are rendered.
        model->setData(model->index(r, Country), r % 2 ? QStringLiteral("Côte d'Ivoire") : QStringLiteral("Peru"));
        // A row has statuses only when its number is not a multiple of three: rows 0, 3 and 6 stay
        // blank, while rows 1 and 2 get "1,3".
        model->setData(model->index(r, Status), r % 3 ? QStringLiteral("1,3") : QString());
        // The same pixmap is set for every row, so any card's picture shows PictureColour.
        model->setData(model->index(r, Front), picture, Qt::DecorationRole);
    }
    return model;
}

void SetUpCardImage(CardView &view)
{
    // Card width, caption width and picture line count come from the medium size of the
    // card-with-picture layout, so the view matches that layout.
    const GridPictureSize size = PictureSizeOf(GridView::tvListCardPicture, PictureSizeMedium);
    view.setCardWidth(size.cardWidth);
    view.setCaptionWidth(size.captionWidth);
    view.setTitle(Title, 2, Qt::AlignHCenter);
    // The Status row is of kind Custom, which is the only row whose cells reach the row painter
    // set in grabShowsCardsAndPictures.
    view.setRows({
        {Front, QStringLiteral("Image (Front)"), false, CardView::RowKind::Picture, size.lines, Qt::AlignLeft},
        {Status, QStringLiteral("Status"), false, CardView::RowKind::Custom, 2, Qt::AlignLeft},
        {Country, QStringLiteral("Country"), true, CardView::RowKind::Text, 1, Qt::AlignLeft},
    });
}

} // namespace

class TestCardView : public QObject
{
    Q_OBJECT

private slots:
    void grabShowsCardsAndPictures();
    void hitTestingFindsTheRow();
    void keyboardMovesByCardsAndLines();
    void shiftClickSelectsInReadingOrder();
    void autoWidthFillsTheLine();
    void manyCardsScrollToTheEnd();
    void statusIconsDiffer();
    // QtTest runs paintedIconsMatchTheirHitZones once for each row that this _data slot adds.
    void paintedIconsMatchTheirHitZones_data();
    void paintedIconsMatchTheirHitZones();
};

void TestCardView::grabShowsCardsAndPictures()
{
    CardView view;
    auto *model = MakeModel(5, &view);
    view.setModel(model);
    SetUpCardImage(view);
    int painted = 0;
    QSet<int> paintedRows;
    // The painter records which model rows it was asked for. The column check confirms that only
    // the Custom (Status) row is routed to it.
    view.setRowPainter([&](QPainter *p, const QRect &rowRect, const QModelIndex &index, QStyle::State) {
        ++painted;
        paintedRows.insert(index.row());
        QCOMPARE(index.column(), int(Status));
        // Drawing goes through the same status-cell function as the real page, using the view's
        // current caption and effective card widths.
        PaintStatusCell(p, GridView::tvListCardPicture, rowRect, view.captionWidth(), view.effectiveCardWidth(),
                        index.data().toString());
    });
    view.resize(640, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grab().toImage();
    // The grab is in device pixels, so its size is the widget size times the device pixel ratio.
    QCOMPARE(image.size(), view.size() * image.devicePixelRatio());

    std::set<QRgb> colours;
    bool pictureSeen = false;
    // Only every second pixel in each direction is sampled, a quarter of the image, which is
    // enough to find the picture colour and count colours.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            colours.insert(c);
            pictureSeen = pictureSeen || QColor(c) == PictureColour;
        }
    }
    QVERIFY2(colours.size() > 10, "the cards drew next to nothing");
    QVERIFY(pictureSeen);
    // Three cards of 175 fit a line of 640; all five are on screen.
    QCOMPARE(view.cardsPerRow(), 3);
    QCOMPARE(paintedRows, (QSet<int>{0, 1, 2, 3, 4}));
    // At least five, not exactly five, because a card can be repainted more than once before the
    // grab.
    QVERIFY(painted >= 5);
}

void TestCardView::hitTestingFindsTheRow()
{
    CardView view;
    view.setModel(MakeModel(8, &view));
    SetUpCardImage(view);
    view.resize(640, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // For card 4, the rectangle of each cell must lie inside the card, and its centre must map
    // back to the same index.
    for (int column : {int(Title), int(Front), int(Status), int(Country)}) {
        const QModelIndex index = view.model()->index(4, column);
        const QRect r = view.visualRect(index);
        QVERIFY(view.cardRect(4).contains(r));
        QCOMPARE(view.indexAt(r.center()), index);
    }
    // The gap between two cards belongs to neither.
    const QRect first = view.cardRect(0);
    // Three pixels right of card 0's right edge falls in the gap before card 1.
    QVERIFY(!view.indexAt(QPoint(first.right() + 3, first.center().y())).isValid());
    // Below the last line there is nothing.
    QVERIFY(!view.indexAt(QPoint(10, view.cardRect(7).bottom() + 20)).isValid());
}

void TestCardView::keyboardMovesByCardsAndLines()
{
    CardView view;
    view.setModel(MakeModel(7, &view));
    SetUpCardImage(view);
    view.resize(640, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int cols = view.cardsPerRow();
    // With 7 cards at 3 per line the lines hold rows 0-2, 3-5 and 6, which the moves below rely
    // on.
    QCOMPARE(cols, 3);

    view.setCurrentIndex(view.model()->index(0, Title));
    // Two Right presses go from row 0 to row 2, and Down then goes to row 5 on the next line.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Right);
    QCOMPARE(view.currentIndex().row(), 2);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentIndex().row(), 5);
    // From a full line down onto the shorter last line: its last card.
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentIndex().row(), 6);
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(view.currentIndex().row(), 0);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.currentIndex().row(), 6);
    // Up from row 6, in column 0, lands on row 3, the card above it.
    QTest::keyClick(&view, Qt::Key_Up);
    QCOMPARE(view.currentIndex().row(), 3);
    // Moving without Shift selects just the current card.
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
    // Shift+Left from row 3 extends the selection to row 2, giving two selected rows.
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(view.selectionModel()->selectedRows().size(), 2);
}

void TestCardView::shiftClickSelectsInReadingOrder()
{
    CardView view;
    view.setModel(MakeModel(9, &view));
    SetUpCardImage(view);
    view.resize(640, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Clicks go to the viewport, which receives mouse events for the cards, at each card's centre.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cardRect(2).center());
    // Rows 2 and 3 sit on different lines, yet the range covers exactly those two cards, taken in
    // reading order rather than as a rectangle.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, view.cardRect(3).center());
    QList<int> rows;
    for (const QModelIndex &i : view.selectionModel()->selectedRows())
        rows.append(i.row());
    // The selection model lists rows in no fixed order, so they are sorted before comparing.
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (QList<int>{2, 3}));

    // Backwards across a line, and Ctrl adds a single card.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cardRect(7).center());
    // A Shift-click backwards from row 7 to row 1 selects rows 1 to 7. The Ctrl-click then adds
    // row 8 and makes it current.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, view.cardRect(1).center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, view.cardRect(8).center());
    rows.clear();
    for (const QModelIndex &i : view.selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(view.currentIndex().row(), 8);
}

void TestCardView::autoWidthFillsTheLine()
{
    CardView view;
    view.setModel(MakeModel(6, &view));
    SetUpCardImage(view);
    view.resize(700, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int cols = view.cardsPerRow();
    const int fixedRight = view.cardRect(cols - 1).right();

    // Turning on auto width keeps the number of cards per line and stretches each card, so the
    // last card's right edge moves outward.
    view.setAutoWidth(true);
    QCOMPARE(view.cardsPerRow(), cols);
    QVERIFY(view.effectiveCardWidth() > view.cardWidth());
    const int right = view.cardRect(cols - 1).right();
    QVERIFY(right > fixedRight);
    // The stretched line still ends inside the viewport.
    QVERIFY(right < view.viewport()->width());
    // What is left over is less than a pixel per card plus the margin.
    QVERIFY(view.viewport()->width() - right <= cols + 8);

    // Turning auto width off returns the effective width to the configured card width.
    view.setAutoWidth(false);
    QCOMPARE(view.effectiveCardWidth(), view.cardWidth());
}

void TestCardView::manyCardsScrollToTheEnd()
{
    CardView view;
    view.setModel(MakeModel(1000, &view));
    SetUpCardImage(view);
    view.resize(640, 480);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A thousand cards need vertical scrolling, while cards wrap within the width, so no
    // horizontal scrolling is needed.
    QVERIFY(view.verticalScrollBar()->maximum() > 0);
    QVERIFY(view.horizontalScrollBar()->maximum() == 0 || !view.horizontalScrollBar()->isVisible());

    view.setCurrentIndex(view.model()->index(0, Title));
    // End jumps to the last row and must scroll it fully into view, which the next checks confirm
    // through the card rectangle and hit testing.
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.currentIndex().row(), 999);
    const QRect last = view.cardRect(999);
    QVERIFY(view.viewport()->rect().contains(last));
    QCOMPARE(view.indexAt(last.center()).row(), 999);
}

void TestCardView::statusIconsDiffer()
{
    const QVector<QPixmap> &icons = ImageListStatus32();
    QCOMPARE(icons.size(), 8);
    QSet<QByteArray> distinct;
    for (const QPixmap &icon : icons) {
        QCOMPARE(icon.size(), QSize(32, 32));
        // Converting to one pixel format makes the raw bytes comparable, so two icons count as
        // equal only if every pixel matches.
        const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
        distinct.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    QCOMPARE(distinct.size(), 8);
    // Index 8 is one past the eight icons and yields a null pixmap.
    QVERIFY(StatusIcon(8).isNull());
}

void TestCardView::paintedIconsMatchTheirHitZones_data()
{
    QTest::addColumn<GridView>("view");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<int>("captionWidth");
    QTest::addColumn<int>("cardWidth");
    const QRect row(4, 3, 134, 34);
    // The plain detail layout needs no caption or card width, so both are 0.
    QTest::newRow("Detail") << GridView::tvListDetails << row << 0 << 0;
    // For each picture size from small to large, three layouts are added. The cell widths are
    // derived from each layout's card width, minus 10 or 6.
    for (int size = PictureSizeSmall; size <= PictureSizeLarge; ++size) {
        const GridPictureSize image = PictureSizeOf(GridView::tvListDetailsPicture, size);
        QTest::addRow("Detail and Image, size %d", size) << GridView::tvListDetailsPicture << QRect(4, 3, 65, image.rowHeight) << 0 << 0;
        const GridPictureSize details = PictureSizeOf(GridView::tvListCardDetails, size);
        QTest::addRow("Card Detail, size %d", size) << GridView::tvListCardDetails << QRect(4, 3, details.cardWidth - 10, 34)
                                                   << details.captionWidth << details.cardWidth;
        const GridPictureSize picture = PictureSizeOf(GridView::tvListCardPicture, size);
        QTest::addRow("Card Image, size %d", size) << GridView::tvListCardPicture << QRect(4, 3, picture.cardWidth - 6, 34)
                                                  << picture.captionWidth << picture.cardWidth;
    }
}

// What a user sees where they click: each status, set on its own, changes
// only pixels whose click toggles that very status, and enough of them to be
// seen whole.
void TestCardView::paintedIconsMatchTheirHitZones()
{
    QFETCH(GridView, view);
    QFETCH(QRect, cell);
    QFETCH(int, captionWidth);
    QFETCH(int, cardWidth);
    // The canvas reaches 8 pixels past the cell's right and bottom edges, so anything drawn just
    // outside the cell is also compared.
    const auto paint = [&](const QString &statusId) {
        QImage image(cell.right() + 8, cell.bottom() + 8, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintStatusCell(&p, view, cell, captionWidth, cardWidth, statusId);
        return image;
    };
    // A cell with no status is the baseline. Each single status is compared against it pixel by
    // pixel.
    const QImage none = paint(QString());
    for (int k = 0; k < 4; ++k) {
        // Status ids are "1" to "4", and the hit zone of status id k+1 is expected to be k.
        const QImage one = paint(QString::number(k + 1));
        int changed = 0;
        for (int y = 0; y < none.height(); ++y) {
            for (int x = 0; x < none.width(); ++x) {
                // Only pixels that the status changed are checked, and each must lie in that
                // status's own click zone.
                if (none.pixel(x, y) == one.pixel(x, y))
                    continue;
                ++changed;
                QVERIFY2(StatusHitZone(view, cell, captionWidth, cardWidth, QPoint(x, y)) == k,
                         qPrintable(QStringLiteral("status %1 drawn at (%2, %3), where a click toggles another").arg(k).arg(x).arg(y)));
            }
        }
        // The coloured icon differs from the grey one over most of its area.
        QVERIFY2(changed > 32 * 32 / 4, qPrintable(QStringLiteral("status %1 barely visible: %2 pixels").arg(k).arg(changed)));
    }
}

// QTEST_MAIN provides main(), creates the application object the widgets need, and runs each
// private slot as a test.
QTEST_MAIN(TestCardView)
#include "tst_cardview.moc"
