#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

// The four views of the Collection grid and the rules they follow that need
// no widget: which fields each view shows, in which order and how wide, the
// picture sizes, where the status icons stand and which one a click hits,
// what a double-click does, and the status text of printouts and exports.

enum class GridView {
    tvListDetails = 0,        // "Detail": table
    tvListDetailsPicture = 1, // "Detail and Image": table with the two pictures as columns
    tvListCardDetails = 2,    // "Card Detail": cards with pictures beside the data
    tvListCardPicture = 3,    // "Card Image": cards with title, pictures and statuses
};

constexpr int GridViewCount = 4;

// The view's name as the layout files know it ("tvListDetails", ...).
QString GridViewName(GridView view);
// The view's name as the user knows it ("Detail", "Detail and Image", ...).
QString GridViewCaption(GridView view);
bool IsCardView(GridView view);
// VIEW values outside 0..3 give "Detail and Image", the designed view.
GridView GridViewFromIndex(int index);

enum class GridFieldShow {
    Shown,
    Hidden,
    Never, // carried for the code, never offered to the user
};

enum class GridFieldKind {
    Text,         // a plain cell or card row
    Picture,      // a picture column, or a picture row of a card
    PictureLayer, // "Card Detail": a picture in the layer beside the data rows
    Status,       // drawn by the page (icons, or text while exporting)
    CardTitle,    // the card's title; not a row of its own
};

struct GridField
{
    QString name;    // the dataset's field name
    QString caption; // empty for fields the user never sees
    GridFieldShow show = GridFieldShow::Hidden;
    GridFieldKind kind = GridFieldKind::Text;
    // Designed width in the tables; 0 when the view has no designed width for
    // it (the cards, or a table column left at the view's default width).
    // Picture columns carry the width of the designed (small) picture size.
    int width = 0;
    bool alignRight = false;
    // Card rows: whether the card shows the caption before the value.
    bool rowCaption = true;
};

// Captions that replace the built-in ones of Custom 1..3; blank ones are
// ignored (the settings' RENAME_CUSTOM1..3).
struct CustomFieldNames
{
    QString custom1;
    QString custom2;
    QString custom3;
};

class TSettings;
// The renamed captions the settings hold (RENAME_CUSTOM1..3).
CustomFieldNames CustomFieldNamesOf(const TSettings &settings);

// The trimmed renamed caption of custom field n (1..3), or the built-in
// "Custom n" when the renamed one is blank.
QString CustomFieldCaption(int n, const CustomFieldNames &names);

// Every field of a view in its designed order, with the renamed custom
// captions applied (SetCustomFieldName).
QVector<GridField> DesignedGridFields(GridView view, const CustomFieldNames &names = {});
// Puts the renamed captions on fields built earlier.
void SetCustomFieldName(QVector<GridField> &fields, const CustomFieldNames &names);

// The caption texts the page compares hit-tested cells with.
QString StatusCaption();         // "Status"
QString NameYearCaption();       // "Name & Year"
QString ImageFrontCaption();     // "Image (Front)"
QString ImageBackCaption();      // "Image (Back)"

// -- Pictures --------------------------------------------------------------

constexpr int PictureSizeSmall = 0;
constexpr int PictureSizeMedium = 1;
constexpr int PictureSizeLarge = 2;

struct GridPictureSize
{
    int rowHeight = 0;    // "Detail and Image": height of every row
    int pictureWidth = 0; // picture column width, or picture width on a card
    int cardWidth = 0;    // card views: width of a card
    int captionWidth = 0; // card views: width of the row captions
    int lines = 0;        // card views: height of each picture in lines
};

// The sizes of a view at picture size 0 (small), 1 (medium) or 2 (large);
// any other size index counts as small. "Detail" has no pictures and only
// gets zeros.
GridPictureSize PictureSizeOf(GridView view, int sizeIndex);
// The other way round, as the page settings are written: PICTURE1_SIZE from
// the row height of "Detail and Image", PICTURE2_SIZE and PICTURE3_SIZE from
// the line count of the card's front picture.
int Picture1SizeFromRowHeight(int rowHeight);
int PictureSizeFromLines(int lines);

// PICTURE_QUALITY: 0 small pictures, 1 large pictures.
QString PictureFieldName(bool front, int quality);
// 0 only when the "Detail and Image" front picture is bound to the small
// picture; any other binding counts as the large one.
int PictureQualityFromField(const QString &frontField);

constexpr int CardDetailsBorderWidth = 1;

// -- View buttons ----------------------------------------------------------

// What the ribbon's view options show for the active view (SetButtons with
// refresh type -1 or 0; type 1 leaves them as they are).
struct GridViewButtonsInput
{
    GridView view = GridView::tvListDetailsPicture;
    bool gridLines = true;   // the active view's lines, or its card border style
    bool autoWidth = false;  // cards fill the width
    bool indicator = false;  // row indicator of the active table
    int rowHeight = 0;       // "Detail and Image"
    int pictureLines = 0;    // the active card view's front picture
    QString frontPictureField; // what "Detail and Image" binds its front picture to
};

struct GridViewButtons
{
    bool imageSizeEnabled = false;
    bool gridLinesEnabled = false;
    bool gridLinesDown = false;
    bool autoWidthEnabled = false;
    bool autoWidthDown = false;
    bool indicatorEnabled = false;
    bool indicatorDown = false;
    int pictureSizeDown = -1; // 0 small, 1 medium, 2 large, -1 none
    bool lowQualityDown = false;
    bool highQualityDown = false;
};

GridViewButtons ViewButtonsFor(const GridViewButtonsInput &in);

// -- Status cell -----------------------------------------------------------

// Built-in statuses by SYS_INDEX.
constexpr int StatusHave = 1;
constexpr int StatusWish = 2;
constexpr int StatusTrade = 3;
constexpr int StatusSell = 4;

// Whether the built-in status sysIndex (1..4) is set in a row's STATUS_ID,
// the comma-separated SYS_INDEX list ("1,3"). Each entry is compared as a
// whole number, so "13" sets neither 1 nor 3; a NULL or empty text sets
// nothing.
bool StatusSet(const QString &statusId, int sysIndex);
// Position in the status image list of icon k (0 Have .. 3 Sell): k + 4 when
// that status is set, else k.
int StatusIconPosition(const QString &statusId, int k);

// Where icon k (0..3) of a status cell is drawn, 32 x 32. cell is the
// cell's client area (for a card, the whole row including the caption area);
// captionWidth is the card's caption width, cardWidth the card's current
// width. The four never overlap: a row of four, or two by two in "Detail
// and Image".
QRect StatusIconRect(GridView view, const QRect &cell, int captionWidth, int cardWidth, int k);
QPoint StatusIconPos(GridView view, const QRect &cell, int captionWidth, int cardWidth, int k);

// The status a click at point p inside a status cell toggles: the icon drawn
// there, 0 Have .. 3 Sell, or -1 between icons or outside the cell. Same
// arguments as StatusIconRect.
int StatusHitZone(GridView view, const QRect &cell, int captionWidth, int cardWidth, const QPoint &p);

// The card offset that centres the four icons on a "Card Image" card.
int CardPictureStatusOffset(int cardWidth);

// -- Double-click ----------------------------------------------------------

enum class GridDoubleClick {
    Nothing,
    GridEditMode,
    RecordEditor,
};

struct GridDoubleClickInput
{
    QString field;        // field of the cell under the mouse; empty when none
    bool onRecord = false; // on a cell, a row or a card
    bool shiftOrCtrl = false;
    bool statusEdit = false;       // MAIN_DATASET_STATUS_EDIT
    bool dblClickTableEdit = false; // MAIN_DATASET_DBLCLICK_EDIT
};

// Decides by the cell's field rather than its caption, so that a custom
// field renamed "Status" or "Name & Year" does not act as one.
GridDoubleClick GridDoubleClickAction(const GridDoubleClickInput &in);

// -- Status text -----------------------------------------------------------

// The status cell's text while a view export runs: STATUS_NAME with each ","
// as "/ " ("Card Detail" adds its "Status:" label). Empty for NULL.
QString StatusExportText(GridView view, const QString &statusName);
// The status cell's text on a printout of the view. "Detail" shortens the
// built-in names Have, Wish, Trade and Sell to their first letter ("H/ T").
QString StatusPrintText(GridView view, const QString &statusName);
