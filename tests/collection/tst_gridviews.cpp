/*
 * Qt Test cases for the collection grid: each view's designed fields and column widths, custom
 * field captions, picture size presets and how they are stored, the four status icons and the
 * pixels that toggle them, double-click actions, the ribbon's view options, status text for export
 * and print, the page settings in General.ini, and the column layouts kept in GridCustom.ini and
 * GridDefault.ini. Each data-driven case pairs a *_data slot, which adds columns and rows, with a
 * slot that fetches them by name and type, so the columns in each pair must match. The helpers in
 * the anonymous namespace turn layouts and button states into string lists or one-line strings, so
 * a failing comparison prints readable text. The settings and layout cases write into a
 * QTemporaryDir, which is removed when the test returns.
 */
#include "collection/GridLayouts.h"
#include "collection/GridViews.h"
#include "common/IniFile.h"
#include "common/QorSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Registering GridView and GridDoubleClick as metatypes lets QTest::addColumn and QFETCH carry
// them as row data; the data-driven cases below depend on it.
Q_DECLARE_METATYPE(GridView)
Q_DECLARE_METATYPE(GridDoubleClick)

namespace {

// Keeps the vector's order and drops both Hidden and Never fields, so designedShownFields compares
// the visible columns in their designed order.
QStringList ShownNames(const QVector<GridField> &fields)
{
    QStringList out;
    for (const GridField &f : fields) {
        if (f.show == GridFieldShow::Shown)
            out.append(f.name);
    }
    return out;
}

// Lists the field names in the order OrderedLayout returns, so two layouts compare equal when they
// hold the same columns in the same order, whatever their widths or visibility.
QStringList Names(const GridLayout &layout)
{
    QStringList out;
    for (const GridColumnLayout &c : OrderedLayout(layout))
        out.append(c.field);
    return out;
}

// Returns a pointer into the given layout, or null when no column has that field. The pointer is
// valid only while that layout lives; a temporary passed straight in lasts to the end of the full
// expression, which the chained ->width checks rely on.
const GridColumnLayout *Column(const GridLayout &layout, const QString &field)
{
    for (const GridColumnLayout &c : layout) {
        if (c.field == field)
            return &c;
    }
    return nullptr;
}

// Moves a column to a position and renumbers, as a user dragging it would.
GridLayout Moved(GridLayout layout, const QString &field, int to)
{
    // Positions below refer to the layout as OrderedLayout arranges it, not to the order in which
    // its columns were stored.
    layout = OrderedLayout(layout);
    qsizetype from = -1;
    // If several columns share the field, the last one wins; for example, moving SERIES to 0 finds
    // its place in the ordered list and shifts every column before it one place right.
    for (qsizetype i = 0; i < layout.size(); ++i) {
        if (layout[i].field == field)
            from = i;
    }
    layout.move(from, to);
    // Renumbering writes each column's new position into index, so that a later OrderedLayout or a
    // writer of .Index keys sees the moved order: the moved SERIES gets index 0 and the former
    // first column gets index 1.
    for (int i = 0; i < layout.size(); ++i)
        layout[i].index = i;
    return layout;
}

// The ribbon's view options in one line: enabled (+/-), down, picture size.
QString Describe(const GridViewButtons &b)
{
    // Builds one token such as "lines+down": the name, then + when enabled or - when not, then
    // "down" only when pressed.
    auto button = [](const char *name, bool enabled, bool down) -> QString {
        return QString::fromLatin1(name) + (enabled ? "+" : "-") + (down ? "down" : "");
    };
    // The size entry shows only whether it is enabled. pic= prints pictureSizeDown as a plain
    // number, which viewButtons_data expects to be -1 for the Detail row and for a row height that
    // matches no preset.
    QStringList parts{QStringLiteral("size") + (b.imageSizeEnabled ? "+" : "-"),
                      button("lines", b.gridLinesEnabled, b.gridLinesDown),
                      button("auto", b.autoWidthEnabled, b.autoWidthDown),
                      button("ind", b.indicatorEnabled, b.indicatorDown),
                      QStringLiteral("pic=%1").arg(b.pictureSizeDown)};
    // low and high are added only when their button is down; each row of viewButtons_data expects
    // exactly one of them.
    if (b.lowQualityDown)
        parts.append("low");
    if (b.highQualityDown)
        parts.append("high");
    return parts.join(' ');
}

bool WriteText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // Succeeds only when the file opened and every byte was written. Opening WriteOnly truncates
    // an existing file, so pageSettingsOutOfRange can rewrite General.ini in place.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

// Each private slot is one test; a slot with a _data twin runs once for each row that twin adds.
class TestGridViews : public QObject
{
    Q_OBJECT

private slots:
    void designedShownFields_data();
    void designedShownFields();
    void designedOrderOfTheRest();
    void customFieldCaptions();

    void pictureSizes_data();
    void pictureSizes();

    void statusSet_data();
    void statusSet();
    void statusHitZone_data();
    void statusHitZone();
    void iconsLieInTheirOwnZones_data();
    void iconsLieInTheirOwnZones();

    void doubleClick_data();
    void doubleClick();

    void viewButtons_data();
    void viewButtons();

    void statusText_data();
    void statusText();

    void pageSettingsRoundTrip();
    void pageSettingsOutOfRange();

    void layoutRoundTrip();
    void layoutWrittenBeforeAFieldExisted();
    void layoutIgnoresWhatItDoesNotKnow();
    void layoutStoreKeepsDesignedAndUserApart();
};

void TestGridViews::designedShownFields_data()
{
    // Each row gives a view and the exact list of its shown fields, in order. Adding, dropping,
    // hiding or moving a field in any design changes that list and fails the row.
    QTest::addColumn<GridView>("view");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("Detail") << GridView::tvListDetails
                            << QStringList{"STATUS_NAME", "NAME", "COU_ID", "SERIES", "ISSUED_YEAR", "DENOMINATION",
                                           "CURRENCY", "MINTAGE", "SIZE", "WORLD_PAPER_MONEY_NUMBER", "CATALOG_NUMBER",
                                           "FIRST_ISSUED_YEAR", "LAST_ISSUED_YEAR"};
    QTest::newRow("Detail and Image")
        << GridView::tvListDetailsPicture
        << QStringList{"IMAGE_FRONT_SMALL", "IMAGE_BACK_SMALL", "STATUS_NAME", "NAME", "COU_ID", "SERIES",
                       "ISSUED_YEAR", "DENOMINATION", "CURRENCY", "SIZE", "WORLD_PAPER_MONEY_NUMBER",
                       "CATALOG_NUMBER", "FIRST_ISSUED_YEAR", "LAST_ISSUED_YEAR"};
    QTest::newRow("Card Detail") << GridView::tvListCardDetails
                                 << QStringList{"IMAGE_FRONT_SMALL", "IMAGE_BACK_SMALL", "NAME_YEAR", "COU_ID", "SERIES",
                                                "DENOMINATION", "CURRENCY", "MINTAGE", "SIZE",
                                                "WORLD_PAPER_MONEY_NUMBER", "STATUS_NAME"};
    QTest::newRow("Card Image") << GridView::tvListCardPicture
                                << QStringList{"NAME_YEAR", "IMAGE_FRONT_SMALL", "IMAGE_BACK_SMALL", "STATUS_NAME"};
}

void TestGridViews::designedShownFields()
{
    QFETCH(GridView, view);
    QFETCH(QStringList, shown);
    const QVector<GridField> fields = DesignedGridFields(view);
    QCOMPARE(ShownNames(fields), shown);
    // Beyond the shown list, ID and STATUS_ID must be Never in every view, so no layout can show
    // them. The RECORD_LAST_EDIT caption and DENOMINATION's right alignment depend only on whether
    // the view is a card view.
    for (const GridField &f : fields) {
        if (f.name == QLatin1String("ID") || f.name == QLatin1String("STATUS_ID"))
            QCOMPARE(f.show, GridFieldShow::Never);
        if (f.name == QLatin1String("RECORD_LAST_EDIT"))
            QCOMPARE(f.caption, IsCardView(view) ? QStringLiteral("Record Modified") : QStringLiteral("Record Last Edit"));
        if (f.name == QLatin1String("DENOMINATION"))
            QCOMPARE(f.alignRight, !IsCardView(view));
    }
    // The full field list, not only its shown part, starts with IMAGE_FRONT_SMALL in exactly the
    // Detail and Image and the Card Detail views; Detail has no such field at all.
    QCOMPARE(fields.front().name == QLatin1String("IMAGE_FRONT_SMALL"),
             view == GridView::tvListDetailsPicture || view == GridView::tvListCardDetails);
}

void TestGridViews::designedOrderOfTheRest()
{
    // Collects every field name of a view, shown or not, in designed order.
    auto order = [](GridView view) {
        QStringList names;
        for (const GridField &f : DesignedGridFields(view))
            names.append(f.name);
        return names;
    };
    const QStringList detail = order(GridView::tvListDetails);
    QVERIFY(!detail.contains("IMAGE_FRONT_SMALL"));
    // Detail designs 31 fields in all, with WORLD_PAPER_MONEY_NUMBER_K directly after
    // WORLD_PAPER_MONEY_NUMBER.
    QCOMPARE(detail.size(), 31);
    QCOMPARE(detail.indexOf("WORLD_PAPER_MONEY_NUMBER_K"), detail.indexOf("WORLD_PAPER_MONEY_NUMBER") + 1);

    const QStringList picture = order(GridView::tvListDetailsPicture);
    // The picture view puts both small pictures and the status first, ahead of INDEX_AUTO_SHOW.
    QCOMPARE(picture.mid(0, 3), (QStringList{"IMAGE_FRONT_SMALL", "IMAGE_BACK_SMALL", "STATUS_NAME"}));
    QVERIFY(picture.indexOf("STATUS_NAME") < picture.indexOf("INDEX_AUTO_SHOW"));

    // Card Detail drops the _K number, places STATUS_NAME right after WORLD_PAPER_MONEY_NUMBER,
    // and puts WEB_LINK1 after CUSTOM3 and WEB_LINK2 just before RECORD_ADDED.
    const QStringList cardDetails = order(GridView::tvListCardDetails);
    QVERIFY(!cardDetails.contains("WORLD_PAPER_MONEY_NUMBER_K"));
    QCOMPARE(cardDetails.indexOf("STATUS_NAME"), cardDetails.indexOf("WORLD_PAPER_MONEY_NUMBER") + 1);
    QCOMPARE(cardDetails.indexOf("WEB_LINK2"), cardDetails.indexOf("RECORD_ADDED") - 1);
    QCOMPARE(cardDetails.indexOf("WEB_LINK1"), cardDetails.indexOf("CUSTOM3") + 1);

    const QStringList cardPicture = order(GridView::tvListCardPicture);
    QCOMPARE(cardPicture.indexOf("SERIES"), cardPicture.indexOf("COU_ID") - 1);
    QCOMPARE(cardPicture.indexOf("WEB_LINK1"), cardPicture.indexOf("RECORD_LAST_EDIT") + 1);

    // Widths of the tables as designed, the picture columns by picture size.
    const QVector<GridField> d = DesignedGridFields(GridView::tvListDetails);
    // The name lists come from the same calls as these vectors, so a field's position in a name
    // list indexes the same field here. NAME is 257 px wide in Detail but only 169 px beside the
    // pictures.
    const QVector<GridField> p = DesignedGridFields(GridView::tvListDetailsPicture);
    QCOMPARE(d[detail.indexOf("NAME")].width, 257);
    QCOMPARE(p[picture.indexOf("NAME")].width, 169);
    // 145 is the small picture width that pictureSizes_data also gives for the Detail and Image
    // view.
    QCOMPARE(p[picture.indexOf("IMAGE_BACK_SMALL")].width, 145);
    // MINTAGE is designed Hidden here, which is why it is absent from this view's shown list.
    QCOMPARE(p[picture.indexOf("MINTAGE")].show, GridFieldShow::Hidden);
}

void TestGridViews::customFieldCaptions()
{
    // Three cases at once: a name of only blanks falls back to the built-in caption, surrounding
    // blanks are trimmed ("  Grade " becomes "Grade"), and a null name also falls back.
    const CustomFieldNames names{QStringLiteral("   "), QStringLiteral("  Grade "), QString()};
    // Checked for every view, because each view builds its own field list and all of them must
    // take the same captions.
    for (int v = 0; v < GridViewCount; ++v) {
        for (const GridField &f : DesignedGridFields(static_cast<GridView>(v), names)) {
            if (f.name == QLatin1String("CUSTOM1"))
                QCOMPARE(f.caption, QStringLiteral("Custom 1"));
            if (f.name == QLatin1String("CUSTOM2"))
                QCOMPARE(f.caption, QStringLiteral("Grade"));
            if (f.name == QLatin1String("CUSTOM3"))
                QCOMPARE(f.caption, QStringLiteral("Custom 3"));
        }
    }
    // Renaming back to blank restores the built-in caption.
    QVector<GridField> fields = DesignedGridFields(GridView::tvListCardDetails, names);
    // Only custom 3 is renamed in these settings; the CUSTOM2 check below expects the names taken
    // from them to turn the "Grade" set above back into "Custom 2".
    TSettings settings;
    settings.FRenameCustom3 = QStringLiteral("Signed by");
    // The captions must change in the fields vector itself, since both loops read it after this
    // call.
    SetCustomFieldName(fields, CustomFieldNamesOf(settings));
    for (const GridField &f : fields) {
        if (f.name == QLatin1String("CUSTOM3"))
            QCOMPARE(f.caption, QStringLiteral("Signed by"));
    }
    for (const GridField &f : fields) {
        if (f.name == QLatin1String("CUSTOM2"))
            QCOMPARE(f.caption, QStringLiteral("Custom 2"));
    }
}

void TestGridViews::pictureSizes_data()
{
    QTest::addColumn<GridView>("view");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("pictureWidth");
    QTest::addColumn<int>("cardWidth");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("writtenBack");
    // Each row gives a view and a preset index, then the row height, picture width, card width and
    // text lines that preset yields, and the index the stored value converts back to. The
    // out-of-range index 9 yields the small preset's 70 and 145 and is written back as 0.
    QTest::newRow("image small") << GridView::tvListDetailsPicture << 0 << 70 << 145 << 0 << 0 << 0;
    QTest::newRow("image medium") << GridView::tvListDetailsPicture << 1 << 80 << 165 << 0 << 0 << 1;
    QTest::newRow("image large") << GridView::tvListDetailsPicture << 2 << 90 << 190 << 0 << 0 << 2;
    QTest::newRow("image bad index") << GridView::tvListDetailsPicture << 9 << 70 << 145 << 0 << 0 << 0;
    // Card Detail keeps the card at 400 whatever the picture width, while Card Image makes the
    // card as wide as the picture: 145, 175 or 190.
    QTest::newRow("card detail medium") << GridView::tvListCardDetails << 1 << 0 << 165 << 400 << 5 << 1;
    QTest::newRow("card detail large") << GridView::tvListCardDetails << 2 << 0 << 190 << 400 << 6 << 2;
    QTest::newRow("card image small") << GridView::tvListCardPicture << 0 << 0 << 145 << 145 << 4 << 0;
    QTest::newRow("card image medium") << GridView::tvListCardPicture << 1 << 0 << 175 << 175 << 5 << 1;
    QTest::newRow("card image large") << GridView::tvListCardPicture << 2 << 0 << 190 << 190 << 6 << 2;
}

void TestGridViews::pictureSizes()
{
    QFETCH(GridView, view);
    QFETCH(int, size);
    QFETCH(int, rowHeight);
    QFETCH(int, pictureWidth);
    QFETCH(int, cardWidth);
    QFETCH(int, lines);
    QFETCH(int, writtenBack);
    // The Detail and Image view is stored by its row height and the card views by their line
    // count. For example, the card image large preset gives 6 lines, which convert back to 2, and
    // a row height of 80 converts back to 1.
    const GridPictureSize s = PictureSizeOf(view, size);
    QCOMPARE(s.rowHeight, rowHeight);
    QCOMPARE(s.pictureWidth, pictureWidth);
    QCOMPARE(s.cardWidth, cardWidth);
    QCOMPARE(s.lines, lines);
    // What the page settings store for the view in that state.
    QCOMPARE(view == GridView::tvListDetailsPicture ? Picture1SizeFromRowHeight(s.rowHeight) : PictureSizeFromLines(s.lines),
             writtenBack);
}

void TestGridViews::statusSet_data()
{
    QTest::addColumn<QString>("statusId");
    QTest::addColumn<QList<bool>>("set"); // Have, Wish, Trade, Sell
    // Entries are status numbers 1 to 4 in the order given above, separated by commas.
    QTest::newRow("have and trade") << QStringLiteral("1,3") << QList<bool>{true, false, true, false};
    // Blanks around a number are ignored, so " 4 , 2" sets Sell and Wish.
    QTest::newRow("blanks around entries") << QStringLiteral(" 4 , 2") << QList<bool>{false, true, false, true};
    // Whole numbers only: 13 is no built-in status and sets neither 1 nor 3.
    QTest::newRow("thirteen") << QStringLiteral("13") << QList<bool>{false, false, false, false};
    // Empty, null and malformed lists set nothing; "x,,1a" contains no whole number, so not even 1
    // is set.
    QTest::newRow("empty") << QStringLiteral("") << QList<bool>{false, false, false, false};
    QTest::newRow("NULL") << QString() << QList<bool>{false, false, false, false};
    QTest::newRow("junk") << QStringLiteral("x,,1a") << QList<bool>{false, false, false, false};
}

void TestGridViews::statusSet()
{
    QFETCH(QString, statusId);
    QFETCH(QList<bool>, set);
    // StatusSet takes the status number 1 to 4, while StatusIconPosition takes the 0-based k. A
    // set status expects position k + 4 and a clear one k, so "1,3" gives positions 4, 1, 6, 3.
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(StatusSet(statusId, k + 1), set[k]);
        QCOMPARE(StatusIconPosition(statusId, k), set[k] ? k + 4 : k);
    }
}

void TestGridViews::statusHitZone_data()
{
    QTest::addColumn<GridView>("view");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<int>("captionWidth");
    QTest::addColumn<int>("cardWidth");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("status");

    // In Detail the icons start one pixel inside the cell and step 33 px; each hit zone is 32 px
    // wide with a 1 px gap. For this cell at x 10, Have covers 11 to 42, 43 is a gap, Wish starts
    // at 44, and Sell ends at 141.
    const QRect detail(10, 20, 134, 22);
    QTest::newRow("detail have") << GridView::tvListDetails << detail << 0 << 0 << QPoint(11, 30) << 0;
    QTest::newRow("detail left edge") << GridView::tvListDetails << detail << 0 << 0 << QPoint(10, 30) << -1;
    QTest::newRow("detail have|wish border") << GridView::tvListDetails << detail << 0 << 0 << QPoint(43, 30) << -1;
    QTest::newRow("detail wish") << GridView::tvListDetails << detail << 0 << 0 << QPoint(44, 30) << 1;
    QTest::newRow("detail wish|trade border") << GridView::tvListDetails << detail << 0 << 0 << QPoint(76, 30) << -1;
    QTest::newRow("detail trade") << GridView::tvListDetails << detail << 0 << 0 << QPoint(108, 41) << 2;
    QTest::newRow("detail sell") << GridView::tvListDetails << detail << 0 << 0 << QPoint(141, 21) << 3;
    QTest::newRow("detail sell right edge") << GridView::tvListDetails << detail << 0 << 0 << QPoint(142, 30) << -1;
    // The whole cell height hits (y 21 and 41 both do), but the cell covers y 20 to 41, so y 42
    // misses.
    QTest::newRow("detail below the cell") << GridView::tvListDetails << detail << 0 << 0 << QPoint(11, 42) << -1;

    // Two by two, centred: the 65 px block sits 7 px down in a row of 80.
    const QRect image(0, 0, 65, 80);
    const GridView di = GridView::tvListDetailsPicture;
    // The icons step 33 px both ways from the block's corner. With the block at y 7, Have spans x
    // 0 to 31 and y 7 to 38, so x 32 and y 39 are gaps, and Sell ends at (64, 71), just above 72.
    QTest::newRow("image have") << di << image << 0 << 0 << QPoint(16, 20) << 0;
    QTest::newRow("image above the icons") << di << image << 0 << 0 << QPoint(16, 6) << -1;
    QTest::newRow("image wish beside have") << di << image << 0 << 0 << QPoint(40, 20) << 1;
    QTest::newRow("image have|wish gap") << di << image << 0 << 0 << QPoint(32, 20) << -1;
    QTest::newRow("image trade under have") << di << image << 0 << 0 << QPoint(16, 50) << 2;
    QTest::newRow("image have|trade gap") << di << image << 0 << 0 << QPoint(16, 39) << -1;
    QTest::newRow("image sell") << di << image << 0 << 0 << QPoint(64, 71) << 3;
    QTest::newRow("image below the icons") << di << image << 0 << 0 << QPoint(40, 72) << -1;
    // A row of 70 leaves (70 - 65) / 2 = 2 px above the block, so y 2 already lies on the icons,
    // and x 33 is Wish's first column.
    QTest::newRow("image small row") << di << QRect(0, 0, 65, 70) << 0 << 0 << QPoint(33, 2) << 1;
    // In a 165 px column the block is centred sideways too, starting at x (165 - 65) / 2 = 50 and
    // y (90 - 65) / 2 = 12, so x 49 misses.
    QTest::newRow("image wide column") << di << QRect(0, 0, 165, 90) << 0 << 0 << QPoint(50, 12) << 0;
    QTest::newRow("image wide column, left of the block") << di << QRect(0, 0, 165, 90) << 0 << 0 << QPoint(49, 12) << -1;

    // With an 82 px caption, pixel 100 + 82 = 182 is still label. Have starts at 183 and Wish at
    // 216, and Sell runs from 282 to 313.
    const QRect card(100, 50, 390, 36);
    const GridView cd = GridView::tvListCardDetails;
    QTest::newRow("card detail on the label") << cd << card << 82 << 400 << QPoint(150, 60) << -1;
    QTest::newRow("card detail label edge") << cd << card << 82 << 400 << QPoint(182, 60) << -1;
    QTest::newRow("card detail have") << cd << card << 82 << 400 << QPoint(183, 60) << 0;
    QTest::newRow("card detail wish") << cd << card << 82 << 400 << QPoint(216, 60) << 1;
    QTest::newRow("card detail sell") << cd << card << 82 << 400 << QPoint(313, 60) << 3;
    QTest::newRow("card detail past sell") << cd << card << 82 << 400 << QPoint(314, 60) << -1;

    const QRect small(0, 0, 139, 36);
    const GridView ci = GridView::tvListCardPicture;
    // A = (card width - 128) / 2 - 4: 4 for 145, 19 for 175, 27 for 190.
    QTest::newRow("card image 145 edge") << ci << small << 65 << 145 << QPoint(4, 10) << -1;
    // For the 145 card, A = 17 / 2 - 4 = 4, so x 4 misses and Have starts at A + 1. Sell runs from
    // A + 100 to A + 131, hence the 190 rows probe 27 + 131 and 27 + 132.
    QTest::newRow("card image 145 have") << ci << small << 65 << 145 << QPoint(5, 10) << 0;
    QTest::newRow("card image 145 wish") << ci << small << 65 << 145 << QPoint(38, 10) << 1;
    QTest::newRow("card image 175 edge") << ci << QRect(0, 0, 169, 36) << 65 << 175 << QPoint(19, 10) << -1;
    QTest::newRow("card image 175 have") << ci << QRect(0, 0, 169, 36) << 65 << 175 << QPoint(20, 10) << 0;
    QTest::newRow("card image 190 sell") << ci << QRect(0, 0, 184, 36) << 65 << 190 << QPoint(27 + 131, 10) << 3;
    QTest::newRow("card image 190 past sell") << ci << QRect(0, 0, 184, 36) << 65 << 190 << QPoint(27 + 132, 10) << -1;
}

void TestGridViews::statusHitZone()
{
    QFETCH(GridView, view);
    QFETCH(QRect, cell);
    QFETCH(int, captionWidth);
    QFETCH(int, cardWidth);
    QFETCH(QPoint, point);
    QFETCH(int, status);
    QCOMPARE(StatusHitZone(view, cell, captionWidth, cardWidth, point), status);
}

void TestGridViews::iconsLieInTheirOwnZones_data()
{
    QTest::addColumn<GridView>("view");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<int>("captionWidth");
    QTest::addColumn<int>("cardWidth");
    QTest::addColumn<QList<QPoint>>("positions");
    // Expected top-left corners of the four icons: Detail starts one pixel inside the cell at (11,
    // 21) and steps 33 px. Detail and Image sits two by two from y 20 + (90 - 65) / 2 = 32. Card
    // Detail starts after the caption at 5 + 82 + 1 = 88, and Card Image at 5 + 19 + 1 = 25 for
    // the 175 card.
    QTest::newRow("Detail") << GridView::tvListDetails << QRect(10, 20, 134, 34) << 0 << 0
                            << QList<QPoint>{{11, 21}, {44, 21}, {77, 21}, {110, 21}};
    QTest::newRow("Detail and Image") << GridView::tvListDetailsPicture << QRect(10, 20, 65, 90) << 0 << 0
                                      << QList<QPoint>{{10, 32}, {43, 32}, {10, 65}, {43, 65}};
    QTest::newRow("Card Detail") << GridView::tvListCardDetails << QRect(5, 5, 390, 34) << 82 << 400
                                 << QList<QPoint>{{88, 6}, {121, 6}, {154, 6}, {187, 6}};
    QTest::newRow("Card Image") << GridView::tvListCardPicture << QRect(5, 5, 169, 34) << 65 << 175
                                << QList<QPoint>{{25, 6}, {58, 6}, {91, 6}, {124, 6}};
}

void TestGridViews::iconsLieInTheirOwnZones()
{
    QFETCH(GridView, view);
    QFETCH(QRect, cell);
    QFETCH(int, captionWidth);
    QFETCH(int, cardWidth);
    QFETCH(QList<QPoint>, positions);
    // With 33 px steps and 32 px zones, pos + 16 always lies inside icon k's own zone; for
    // example, Detail Have at x 11 probes x 27, within 11 to 42.
    for (int k = 0; k < 4; ++k) {
        const QPoint pos = StatusIconPos(view, cell, captionWidth, cardWidth, k);
        QCOMPARE(pos, positions[k]);
        // The part of each icon that the next one does not cover toggles it.
        QCOMPARE(StatusHitZone(view, cell, captionWidth, cardWidth, pos + QPoint(16, 8)), k);
    }
}

void TestGridViews::doubleClick_data()
{
    // The columns describe one double click: the field under the mouse (empty when none), whether
    // a record row was hit, whether Shift or Ctrl was held, and the status-editing and
    // table-editing options.
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("onRecord");
    QTest::addColumn<bool>("shiftOrCtrl");
    QTest::addColumn<bool>("statusEdit");
    QTest::addColumn<bool>("tableEdit");
    QTest::addColumn<GridDoubleClick>("action");
    using A = GridDoubleClick;
    // Shift or Ctrl always gives Nothing. On STATUS_NAME the status-editing option alone chooses
    // grid edit mode or the record editor. NAME_YEAR and picture fields open the editor only on a
    // record. Other cells go to grid edit mode whenever table editing is on, even with nothing
    // under the mouse, and otherwise to the editor only on a record.
    QTest::newRow("status, status editing on") << "STATUS_NAME" << true << false << true << false << A::GridEditMode;
    QTest::newRow("status, status editing off") << "STATUS_NAME" << true << false << false << true << A::RecordEditor;
    QTest::newRow("status with Ctrl") << "STATUS_NAME" << true << true << true << true << A::Nothing;
    QTest::newRow("name & year opens the editor") << "NAME_YEAR" << true << false << true << true << A::RecordEditor;
    QTest::newRow("large front picture") << "IMAGE_FRONT_LARGE" << true << false << false << true << A::RecordEditor;
    QTest::newRow("back picture, no record") << "IMAGE_BACK_SMALL" << false << false << false << true << A::Nothing;
    QTest::newRow("other cell, table edit on") << "NAME" << true << false << false << true << A::GridEditMode;
    QTest::newRow("anywhere, table edit on") << "" << false << false << false << true << A::GridEditMode;
    QTest::newRow("other cell, table edit off") << "NAME" << true << false << true << false << A::RecordEditor;
    QTest::newRow("nothing under the mouse") << "" << false << false << true << false << A::Nothing;
    QTest::newRow("other cell with Shift") << "NAME" << true << true << false << true << A::Nothing;
}

void TestGridViews::doubleClick()
{
    QFETCH(QString, field);
    QFETCH(bool, onRecord);
    QFETCH(bool, shiftOrCtrl);
    QFETCH(bool, statusEdit);
    QFETCH(bool, tableEdit);
    QFETCH(GridDoubleClick, action);
    // The braced argument lists its values in the same order as the data columns: field, record,
    // modifier, status edit, table edit.
    QCOMPARE(GridDoubleClickAction({field, onRecord, shiftOrCtrl, statusEdit, tableEdit}), action);
}

void TestGridViews::viewButtons_data()
{
    QTest::addColumn<GridView>("view");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<bool>("autoWidth");
    QTest::addColumn<bool>("indicator");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("pictureLines");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("buttons");
    // The size button is enabled in every view with pictures, and lines is always enabled. Auto
    // width is enabled only in the card views and the indicator only in the list views; each shows
    // down only when it is enabled and set. pic= follows the row height (80 gives 1, 75 gives -1)
    // or the line count (6 gives 2, 4 gives 0), and a small or large front field picks low or
    // high.
    QTest::newRow("detail") << GridView::tvListDetails << true << true << true << 22 << 5 << "IMAGE_FRONT_SMALL"
                            << "size- lines+down auto- ind+down pic=-1 low";
    QTest::newRow("detail and image medium") << GridView::tvListDetailsPicture << false << false << false << 80 << 0
                                             << "IMAGE_FRONT_LARGE" << "size+ lines+ auto- ind+ pic=1 high";
    QTest::newRow("detail and image odd height") << GridView::tvListDetailsPicture << true << false << true << 75 << 0
                                                 << "IMAGE_FRONT_LARGE" << "size+ lines+down auto- ind+down pic=-1 high";
    QTest::newRow("card detail large") << GridView::tvListCardDetails << true << true << true << 0 << 6
                                       << "IMAGE_FRONT_LARGE" << "size+ lines+down auto+down ind- pic=2 high";
    QTest::newRow("card image small") << GridView::tvListCardPicture << false << false << false << 90 << 4
                                      << "IMAGE_FRONT_SMALL" << "size+ lines+ auto+ ind- pic=0 low";
}

void TestGridViews::viewButtons()
{
    QFETCH(GridView, view);
    QFETCH(bool, lines);
    QFETCH(bool, autoWidth);
    QFETCH(bool, indicator);
    QFETCH(int, rowHeight);
    QFETCH(int, pictureLines);
    QFETCH(QString, front);
    QFETCH(QString, buttons);
    // Describe flattens the whole button state into one string, so a failing row shows every
    // button at once.
    QCOMPARE(Describe(ViewButtonsFor({view, lines, autoWidth, indicator, rowHeight, pictureLines, front})), buttons);
}

void TestGridViews::statusText_data()
{
    QTest::addColumn<GridView>("view");
    QTest::addColumn<QString>("statusName");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<QString>("printed");
    // Export joins the comma-separated names with "/ ", and Detail printing shortens each name to
    // its first letter; the other views print the export text as is. Card Detail adds a padded
    // "Status:" label, which print prefixes with a space. With no status, Card Detail exports
    // "Status:" but prints " Status" without the colon, and Detail gives a null string both ways.
    QTest::newRow("detail") << GridView::tvListDetails << "Have,Trade" << "Have/ Trade" << "H/ T";
    QTest::newRow("detail all four") << GridView::tvListDetails << "Have,Wish,Trade,Sell" << "Have/ Wish/ Trade/ Sell"
                                     << "H/ W/ T/ S";
    QTest::newRow("detail none") << GridView::tvListDetails << QString() << QString() << QString();
    QTest::newRow("detail and image") << GridView::tvListDetailsPicture << "Have,Sell" << "Have/ Sell" << "Have/ Sell";
    QTest::newRow("card image") << GridView::tvListCardPicture << "Wish" << "Wish" << "Wish";
    QTest::newRow("card detail") << GridView::tvListCardDetails << "Have,Trade" << "Status:               Have/ Trade"
                                 << " Status:               Have/ Trade";
    QTest::newRow("card detail none") << GridView::tvListCardDetails << QString() << "Status:" << " Status";
}

void TestGridViews::statusText()
{
    QFETCH(GridView, view);
    QFETCH(QString, statusName);
    QFETCH(QString, exported);
    QFETCH(QString, printed);
    QCOMPARE(StatusExportText(view, statusName), exported);
    QCOMPARE(StatusPrintText(view, statusName), printed);
}

void TestGridViews::pageSettingsRoundTrip()
{
    // General.ini starts with an unrelated [Main] entry in CRLF lines, so the checks at the end
    // can see that saving keeps it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("General.ini");
    QVERIFY(WriteText(path, "[Main]\r\nPAGE_SIZE=500\r\n"));

    // Loading a file that does not exist leaves the defaults: view 1, sorting by NAME, picture
    // quality 1.
    TCollectionPageSettings fresh;
    fresh.load(dir.filePath("missing.ini"));
    QCOMPARE(fresh.view, 1);
    QCOMPARE(fresh.sortFields, QStringList{"NAME"});
    QCOMPARE(fresh.pictureQuality, 1);

    // Only some members are changed; card2AutoWidth, picture2Size and quantitiesHideEmptyRecords
    // must come back at their defaults. showGridLines has four entries and showIndicator two.
    TCollectionPageSettings s;
    s.details = false;
    s.detailsBottom = false;
    s.card1AutoWidth = true;
    s.showGridLines[2] = false;
    s.showIndicator[1] = true;
    s.sortFields = {"COU_ID", "NAME"};
    s.sortAscFields = {"NAME"};
    s.sortDescFields = {"COU_ID"};
    // View number 3 reads back through activeView() as the Card Image view.
    s.view = 3;
    s.picture1Size = 2;
    s.picture3Size = 1;
    s.pictureQuality = 0;
    s.quantitiesChangeStatuses = true;
    QVERIFY(s.save(path));

    TCollectionPageSettings r;
    r.load(path);
    QCOMPARE(r.details, false);
    QCOMPARE(r.detailsBottom, false);
    QCOMPARE(r.card1AutoWidth, true);
    QCOMPARE(r.card2AutoWidth, false);
    QCOMPARE((QList<bool>{r.showGridLines[0], r.showGridLines[1], r.showGridLines[2], r.showGridLines[3]}),
             (QList<bool>{true, true, false, true}));
    QCOMPARE((QList<bool>{r.showIndicator[0], r.showIndicator[1]}), (QList<bool>{false, true}));
    QCOMPARE(r.sortFields, (QStringList{"COU_ID", "NAME"}));
    QCOMPARE(r.sortAscFields, QStringList{"NAME"});
    QCOMPARE(r.sortDescFields, QStringList{"COU_ID"});
    QCOMPARE(r.activeView(), GridView::tvListCardPicture);
    QCOMPARE(r.picture1Size, 2);
    QCOMPARE(r.picture2Size, 0);
    QCOMPARE(r.picture3Size, 1);
    QCOMPARE(r.pictureQuality, 0);
    QCOMPARE(r.quantitiesHideEmptyRecords, false);
    QCOMPARE(r.quantitiesChangeStatuses, true);

    // The rest of General.ini is left alone, and a person reads the values.
    IniFile ini(path);
    QVERIFY(ini.load());
    // Sort fields are written joined by ';' and false as "0", readable values rather than an
    // encoded blob.
    QCOMPARE(ini.value("Main", "PAGE_SIZE"), QStringLiteral("500"));
    QCOMPARE(ini.value("Collection", "MAIN_DATASET_SORT_FIELDS"), QStringLiteral("COU_ID;NAME"));
    QCOMPARE(ini.value("Collection", "DETAILS"), QStringLiteral("0"));
}

void TestGridViews::pageSettingsOutOfRange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("General.ini");
    // Every value here is out of range or malformed. VIEW 7 falls back to 1, which activeView()
    // maps to Detail and Image; PICTURE2_SIZE 5 falls back to 0 and quality -1 to 1. An empty sort
    // list becomes NAME, ";NAME;" loses its empty entries, and DETAILS=maybe keeps the default
    // true.
    QVERIFY(WriteText(path, "[Collection]\r\nVIEW=7\r\nPICTURE2_SIZE=5\r\nPICTURE_QUALITY=-1\r\n"
                            "MAIN_DATASET_SORT_FIELDS=\r\nMAIN_DATASET_SORT_DESC_FIELDS=;NAME;\r\nDETAILS=maybe\r\n"));
    TCollectionPageSettings s;
    s.load(path);
    QCOMPARE(s.view, 1);
    QCOMPARE(s.activeView(), GridView::tvListDetailsPicture);
    QCOMPARE(s.picture2Size, 0);
    QCOMPARE(s.pictureQuality, 1);
    QCOMPARE(s.sortFields, QStringList{"NAME"});
    QCOMPARE(s.sortDescFields, QStringList{"NAME"});
    QCOMPARE(s.details, true);

    // A negative view number also leaves view at 1.
    QVERIFY(WriteText(path, "[Collection]\r\nVIEW=-1\r\n"));
    s.load(path);
    QCOMPARE(s.view, 1);
}

void TestGridViews::layoutRoundTrip()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("GridCustom.ini"));
    // The user layout moves SERIES first, hides NAME, and shows UNIQUE_NUMBER at 321 px.
    const GridLayout designed = DesignedGridLayout(GridView::tvListDetails);
    GridLayout user = Moved(designed, "SERIES", 0);
    for (GridColumnLayout &c : user) {
        if (c.field == QLatin1String("NAME"))
            c.visible = false;
        if (c.field == QLatin1String("UNIQUE_NUMBER")) {
            c.visible = true;
            c.width = 321;
        }
    }
    // Columns are written as <field>.<property> keys in a section named after the view, for
    // example UNIQUE_NUMBER.Width=321 and SERIES.Index=0 under [tvListDetails].
    WriteGridLayout(ini, "tvListDetails", user);
    QVERIFY(ini.save());
    QCOMPARE(ini.value("tvListDetails", "UNIQUE_NUMBER.Width"), QStringLiteral("321"));
    QCOMPARE(ini.value("tvListDetails", "SERIES.Index"), QStringLiteral("0"));

    // A second IniFile on the same path makes this read come from the saved file, not from the
    // writer's memory.
    IniFile again(ini.path());
    QVERIFY(again.load());
    // The designed layout is the base for the read; the user left COU_ID alone, so it reads back
    // at 150.
    const GridLayout read = ReadGridLayout(again, "tvListDetails", designed);
    QCOMPARE(Names(read), Names(user));
    QCOMPARE(Column(read, "NAME")->visible, false);
    QCOMPARE(Column(read, "UNIQUE_NUMBER")->visible, true);
    QCOMPARE(Column(read, "UNIQUE_NUMBER")->width, 321);
    QCOMPARE(Column(read, "COU_ID")->width, 150);

    // A view the file does not hold keeps the designed layout.
    const GridLayout cards = DesignedGridLayout(GridView::tvListCardPicture);
    QCOMPARE(Names(ReadGridLayout(again, "tvListCardPicture", cards)), Names(cards));
}

void TestGridViews::layoutWrittenBeforeAFieldExisted()
{
    // A layout saved by a version without WEB_LINK2, with the user's changes.
    const GridLayout designed = DesignedGridLayout(GridView::tvListDetails);
    // Builds the layout an older file would hold, without WEB_LINK2, renumbered so the indexes
    // have no hole before the move.
    GridLayout old;
    for (const GridColumnLayout &c : designed) {
        if (c.field != QLatin1String("WEB_LINK2"))
            old.append(c);
    }
    for (int i = 0; i < old.size(); ++i)
        old[i].index = i;
    old = Moved(old, "SERIES", 0);
    for (GridColumnLayout &c : old) {
        if (c.field == QLatin1String("WEB_LINK1"))
            c.visible = true;
    }
    QTemporaryDir dir;
    IniFile ini(dir.filePath("GridCustom.ini"));
    // The layout is never saved: ReadGridLayout reads this same IniFile object, so no file is
    // needed on disk.
    WriteGridLayout(ini, "tvListDetails", old);

    const GridLayout read = ReadGridLayout(ini, "tvListDetails", designed);
    // The expected order is the design with the user's move applied, so WEB_LINK2 appears at its
    // designed place with the designed hidden state and width 150, while the user's change to
    // WEB_LINK1 is kept.
    QStringList expected = Names(Moved(designed, "SERIES", 0));
    QCOMPARE(Names(read), expected);
    QCOMPARE(Column(read, "WEB_LINK2")->visible, false);
    QCOMPARE(Column(read, "WEB_LINK2")->width, 150);
    QCOMPARE(Column(read, "WEB_LINK1")->visible, true);
}

void TestGridViews::layoutIgnoresWhatItDoesNotKnow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("GridCustom.ini");
    // The file mixes cases: a field no design has, Visible flags for ID and STATUS_ID, a valid
    // NAME change with an unknown property, a non-numeric width and visibility for COU_ID, and a
    // negative width for SERIES.
    QVERIFY(WriteText(path, "[tvListDetailsPicture]\r\n"
                            "RETIRED_FIELD.Visible=1\r\nRETIRED_FIELD.Index=0\r\n"
                            "ID.Visible=1\r\nSTATUS_ID.Visible=1\r\n"
                            "NAME.Visible=0\r\nNAME.Width=300\r\nNAME.Colour=red\r\n"
                            "COU_ID.Width=wide\r\nCOU_ID.Visible=perhaps\r\nSERIES.Width=-5\r\n"));
    IniFile ini(path);
    QVERIFY(ini.load());
    const GridLayout designed = DesignedGridLayout(GridView::tvListDetailsPicture);
    const GridLayout read = ReadGridLayout(ini, "tvListDetailsPicture", designed);
    // The unknown field neither appears nor shifts the others, and the Never fields stay hidden
    // despite Visible=1. NAME takes its valid values while Colour is ignored, and the bad COU_ID
    // and SERIES values keep the designed visible state, 151 and 200.
    QCOMPARE(Names(read), Names(designed));
    QCOMPARE(Column(read, "ID")->visible, false);
    QCOMPARE(Column(read, "STATUS_ID")->visible, false);
    QCOMPARE(Column(read, "NAME")->visible, false);
    QCOMPARE(Column(read, "NAME")->width, 300);
    QCOMPARE(Column(read, "COU_ID")->visible, true);
    QCOMPARE(Column(read, "COU_ID")->width, 151);
    QCOMPARE(Column(read, "SERIES")->width, 200);
}

void TestGridViews::layoutStoreKeepsDesignedAndUserApart()
{
    QTemporaryDir dir;
    // Designed layouts go to GridDefault.ini and the user's layouts to GridCustom.ini, both inside
    // the temporary folder.
    const TGridLayoutStore store(dir.filePath("GridDefault.ini"), dir.filePath("GridCustom.ini"));
    QCOMPARE(TGridLayoutStore::viewNames().size(), 7);

    // Nothing stored yet: every view keeps its designed layout.
    const GridLayout cardDetails = DesignedGridLayout(GridView::tvListCardDetails);
    QCOMPARE(Names(store.restoreUser("tvListCardDetails", cardDetails)), Names(cardDetails));

    // The bottom panels' views store whatever columns their owner gives.
    const GridLayout quantities{{"QUANTITY", true, 60, 0, false}, {"CONDITION", true, 120, 1, false},
                                {"ID", false, 0, 2, true}};
    // The designed file gets every grid view under its GridViewName, plus the quantities panel's
    // own columns.
    QList<QPair<QString, GridLayout>> designed;
    for (int v = 0; v < GridViewCount; ++v)
        designed.append({GridViewName(static_cast<GridView>(v)), DesignedGridLayout(static_cast<GridView>(v))});
    designed.append({"tvQuantites", quantities});
    QVERIFY(store.storeDesigned(designed));

    // The user moves STATUS_NAME first in Card Detail and CONDITION first in quantities; after the
    // move CONDITION is element 0, so it is the column widened to 200.
    GridLayout userCards = Moved(cardDetails, "STATUS_NAME", 0);
    GridLayout userQuantities = Moved(quantities, "CONDITION", 0);
    userQuantities[0].width = 200;
    QVERIFY(store.storeUser({{"tvListCardDetails", userCards}, {"tvQuantites", userQuantities}}));

    // restoreUser returns the stored user order and widths, not the design passed in.
    QCOMPARE(Names(store.restoreUser("tvListCardDetails", cardDetails)), Names(userCards));
    const GridLayout q = store.restoreUser("tvQuantites", quantities);
    QCOMPARE(Names(q), (QStringList{"CONDITION", "QUANTITY", "ID"}));
    QCOMPARE(Column(q, "CONDITION")->width, 200);

    // "Restore Defaults" reads GridDefault.ini, which the user's save left alone.
    QCOMPARE(Names(store.restoreDefault("tvListCardDetails", cardDetails)), Names(cardDetails));
    // The design still has CONDITION at 120, even though the user file holds 200.
    QCOMPARE(Column(store.restoreDefault("tvQuantites", quantities), "CONDITION")->width, 120);

    // Saving one view again keeps the other views of the file.
    QVERIFY(store.storeUser({{"tvListCardDetails", cardDetails}}));
    // Saving only Card Detail leaves the quantities section in the user file, so CONDITION stays
    // at 200.
    QCOMPARE(Column(store.restoreUser("tvQuantites", quantities), "CONDITION")->width, 200);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, and the moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestGridViews)
#include "tst_gridviews.moc"
