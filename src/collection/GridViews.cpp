/*
 * Holds the designed fields of the four collection views in one table with a code column per view,
 * and derives from it each view's field list with captions, visibility, widths and kinds.
 * Alongside, it maps picture-size indexes to row heights, picture widths and card lines and back,
 * works out which view buttons are enabled and down, lays out the four status icons of a cell and
 * hit-tests clicks on them, decides what a double-click does, and formats status names for export
 * and print. The functions keep no state apart from function-local statics built on first use.
 */
#include "collection/GridViews.h"

#include "common/QorSettings.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

// One line per field, in the order of the "Detail" table. Per view a code:
// S shown, H hidden, N never, - absent, T card title, P picture,
// L picture in the layer beside the data rows.
struct FieldRow
{
    // The field name FrontOf lists and DesignedGridFields looks up; it also becomes
    // GridField::name.
    const char *name;
    const char *caption;
    char detail;
    // Width in the Detail table; detailPictureWidth is the same for Detail and Image, where a
    // picture field's width is replaced by the small picture width, and card views use neither.
    int detailWidth;
    char detailPicture;
    int detailPictureWidth;
    char cardDetails;
    char cardPicture;
    // Copied for the two table views only.
    bool alignRight;
};

// clang-format off
const FieldRow Fields[] = {
    {"ID",                         "",                      'N', 0,   'N', 0,   'N', 'N', false},
    {"IMAGE_FRONT_SMALL",          "Image (Front)",         '-', 0,   'P', 0,   'L', 'P', false},
    {"IMAGE_BACK_SMALL",           "Image (Back)",          '-', 0,   'P', 0,   'L', 'P', false},
    {"INDEX_AUTO_SHOW",            "Auto Index",            'H', 54,  'H', 65,  'H', 'H', false},
    {"INDEX_CUSTOM",               "Custom Index",          'H', 92,  'H', 93,  'H', 'H', false},
    {"STATUS_NAME",                "Status",                'S', 134, 'S', 65,  'S', 'S', false},
    {"NAME",                       "Name",                  'S', 257, 'S', 169, 'H', 'H', false},
    {"NAME_YEAR",                  "Name & Year",           'H', 250, 'H', 200, 'T', 'T', false},
    {"COU_ID",                     "Country",               'S', 150, 'S', 151, 'S', 'H', false},
    {"SERIES",                     "Series",                'S', 200, 'S', 200, 'S', 'H', false},
    {"ISSUED_YEAR",                "Year of Issue",         'S', 76,  'S', 76,  'H', 'H', false},
    {"DENOMINATION",               "Denomination",          'S', 96,  'S', 91,  'S', 'H', true},
    {"CURRENCY",                   "Currency",              'S', 112, 'S', 112, 'S', 'H', false},
    {"MINTAGE",                    "Mintage",               'S', 85,  'H', 85,  'S', 'H', false},
    {"SIZE",                       "Size",                  'S', 100, 'S', 100, 'S', 'H', false},
    {"WORLD_PAPER_MONEY_NUMBER",   "World Paper Money No.", 'S', 100, 'S', 100, 'S', 'H', false},
    {"WORLD_PAPER_MONEY_NUMBER_K", "",                      'N', 0,   'N', 0,   '-', '-', false},
    {"CATALOG_NUMBER",             "Catalog No.",           'S', 100, 'S', 100, 'H', 'H', false},
    {"FIRST_ISSUED_YEAR",          "First Year of Issue",   'S', 0,   'S', 100, 'H', 'H', false},
    {"FIRST_ISSUED_DATE",          "First Date of Issue",   'H', 100, 'H', 100, 'H', 'H', false},
    {"LAST_ISSUED_YEAR",           "Last Year of Issue",    'S', 100, 'S', 100, 'H', 'H', false},
    {"LAST_ISSUED_DATE",           "Last Date of Issue",    'H', 100, 'H', 100, 'H', 'H', false},
    {"SHAPE",                      "Shape",                 'H', 100, 'H', 100, 'H', 'H', false},
    {"GROUP_NAME",                 "Group",                 'H', 100, 'H', 100, 'H', 'H', false},
    {"CUSTOM1",                    "Custom 1",              'H', 100, 'H', 100, 'H', 'H', false},
    {"CUSTOM2",                    "Custom 2",              'H', 100, 'H', 100, 'H', 'H', false},
    {"CUSTOM3",                    "Custom 3",              'H', 100, 'H', 100, 'H', 'H', false},
    {"RECORD_ADDED",               "Record Added",          'H', 113, 'H', 120, 'H', 'H', false},
    {"RECORD_LAST_EDIT",           "Record Last Edit",      'H', 125, 'H', 123, 'H', 'H', false},
    {"WEB_LINK1",                  "Web Link 1",            'H', 150, 'H', 150, 'H', 'H', false},
    {"WEB_LINK2",                  "Web Link 2",            'H', 150, 'H', 150, 'H', 'H', false},
    {"UNIQUE_NUMBER",              "Unique Number",         'H', 104, 'H', 100, 'H', 'H', false},
    {"STATUS_ID",                  "",                      'N', 0,   'N', 0,   'N', 'N', false},
};
// clang-format on

// Fields moved to the front of a view, in this order; the others follow in
// the order of the table above.
const QStringList &FrontOf(GridView view)
{
    // Names must match Fields names; the order of a list is the order those fields take at the
    // front of the view.
    static const QStringList none;
    static const QStringList detailPicture{"IMAGE_FRONT_SMALL", "IMAGE_BACK_SMALL", "STATUS_NAME"};
    static const QStringList cardDetails{
        "IMAGE_FRONT_SMALL", "IMAGE_BACK_SMALL", "INDEX_AUTO_SHOW", "INDEX_CUSTOM", "NAME", "NAME_YEAR", "COU_ID",
        "SERIES", "ISSUED_YEAR", "DENOMINATION", "CURRENCY", "MINTAGE", "SIZE", "WORLD_PAPER_MONEY_NUMBER",
        "STATUS_NAME"};
    static const QStringList cardPicture{"NAME_YEAR", "IMAGE_FRONT_SMALL", "IMAGE_BACK_SMALL", "STATUS_NAME"};
    switch (view) {
    case GridView::tvListDetailsPicture:
        return detailPicture;
    case GridView::tvListCardDetails:
        return cardDetails;
    case GridView::tvListCardPicture:
        return cardPicture;
    case GridView::tvListDetails:
        break;
    }
    return none;
}

char CodeFor(const FieldRow &row, GridView view)
{
    switch (view) {
    case GridView::tvListDetails:
        return row.detail;
    case GridView::tvListDetailsPicture:
        return row.detailPicture;
    case GridView::tvListCardDetails:
        return row.cardDetails;
    case GridView::tvListCardPicture:
        return row.cardPicture;
    }
    // Reached only for a value outside the four views, where '-' makes every field absent.
    return '-';
}

GridField MakeField(const FieldRow &row, GridView view)
{
    GridField f;
    f.name = QLatin1String(row.name);
    f.caption = QString::fromUtf8(row.caption);
    const bool card = IsCardView(view);
    // Only the card views rename this caption.
    if (card && f.name == QLatin1String("RECORD_LAST_EDIT"))
        f.caption = QStringLiteral("Record Modified");
    // 'H', and any code without a case here, gives Hidden.
    switch (CodeFor(row, view)) {
    case 'S':
        f.show = GridFieldShow::Shown;
        break;
    case 'N':
        f.show = GridFieldShow::Never;
        break;
    case 'T':
        f.show = GridFieldShow::Shown;
        f.kind = GridFieldKind::CardTitle;
        break;
    case 'P':
        f.show = GridFieldShow::Shown;
        f.kind = GridFieldKind::Picture;
        break;
    case 'L':
        f.show = GridFieldShow::Shown;
        f.kind = GridFieldKind::PictureLayer;
        break;
    default:
        f.show = GridFieldShow::Hidden;
        break;
    }
    // Set after the code, so the status field is Status kind whatever its code says, and on Card
    // Detail it therefore gets no row caption.
    if (f.name == QLatin1String("STATUS_NAME"))
        f.kind = GridFieldKind::Status;
    if (!card) {
        // Card views leave width and alignment at the GridField defaults.
        f.width = view == GridView::tvListDetails ? row.detailWidth : row.detailPictureWidth;
        if (f.kind == GridFieldKind::Picture)
            f.width = PictureSizeOf(view, PictureSizeSmall).pictureWidth;
        f.alignRight = row.alignRight;
    }
    // "Card Image" shows no row captions at all; on "Card Detail" the
    // pictures have none and the status row draws its own label.
    if (view == GridView::tvListCardPicture)
        f.rowCaption = false;
    else if (view == GridView::tvListCardDetails)
        f.rowCaption = f.kind == GridFieldKind::Text;
    return f;
}

} // namespace

namespace {

struct ViewNames
{
    const char *name;
    const char *caption;
};

ViewNames NamesOf(GridView view)
{
    switch (view) {
    case GridView::tvListDetails:
        return {"tvListDetails", "Detail"};
    case GridView::tvListDetailsPicture:
        return {"tvListDetailsPicture", "Detail and Image"};
    case GridView::tvListCardDetails:
        return {"tvListCardDetails", "Card Detail"};
    case GridView::tvListCardPicture:
        return {"tvListCardPicture", "Card Image"};
    }
    return {"", ""};
}

} // namespace

QString GridViewName(GridView view)
{
    return QString::fromLatin1(NamesOf(view).name);
}

QString GridViewCaption(GridView view)
{
    return QString::fromLatin1(NamesOf(view).caption);
}

bool IsCardView(GridView view)
{
    return view == GridView::tvListCardDetails || view == GridView::tvListCardPicture;
}

GridView GridViewFromIndex(int index)
{
    // Any out-of-range index gives Detail and Image, the same view TCollectionPageSettings
    // defaults to.
    if (index < 0 || index >= GridViewCount)
        return GridView::tvListDetailsPicture;
    return static_cast<GridView>(index);
}

CustomFieldNames CustomFieldNamesOf(const TSettings &settings)
{
    return {settings.FRenameCustom1, settings.FRenameCustom2, settings.FRenameCustom3};
}

QString CustomFieldCaption(int n, const CustomFieldNames &names)
{
    // Any n other than 1 or 2 reads custom3.
    const QString &renamed = n == 1 ? names.custom1 : n == 2 ? names.custom2 : names.custom3;
    const QString trimmed = renamed.trimmed();
    // Example: a rename of "  Grade " gives "Grade"; a blank rename for n 2 gives "Custom 2".
    return trimmed.isEmpty() ? QStringLiteral("Custom %1").arg(n) : trimmed;
}

QVector<GridField> DesignedGridFields(GridView view, const CustomFieldNames &names)
{
    QVector<GridField> out;
    const QStringList &front = FrontOf(view);
    // The inner loop scans the whole table, so a front name missing from Fields adds nothing.
    for (const QString &name : front) {
        for (const FieldRow &row : Fields) {
            if (name == QLatin1String(row.name))
                out.append(MakeField(row, view));
        }
    }
    for (const FieldRow &row : Fields) {
        // Absent ('-') fields are left out, and front fields are not added twice.
        if (CodeFor(row, view) == '-' || front.contains(QLatin1String(row.name)))
            continue;
        out.append(MakeField(row, view));
    }
    auto indexOf = [&out](const char *name) {
        for (int i = 0; i < out.size(); ++i) {
            if (out[i].name == QLatin1String(name))
                return i;
        }
        return -1;
    };
    // Moves a field to just before another one.
    auto moveBefore = [&](const char *name, const char *before) {
        const GridField f = out.takeAt(indexOf(name));
        // The target index is searched after takeAt, so it already accounts for the removal.
        out.insert(indexOf(before), f);
    };
    if (view == GridView::tvListCardDetails) {
        // On Card Detail the two web links end up just before RECORD_ADDED, WEB_LINK1 first.
        moveBefore("WEB_LINK1", "RECORD_ADDED");
        moveBefore("WEB_LINK2", "RECORD_ADDED");
    } else if (view == GridView::tvListCardPicture) {
        moveBefore("SERIES", "COU_ID");
    }
    // Custom captions are applied after all moves.
    SetCustomFieldName(out, names);
    return out;
}

void SetCustomFieldName(QVector<GridField> &fields, const CustomFieldNames &names)
{
    for (GridField &f : fields) {
        for (int n = 1; n <= 3; ++n) {
            // Each field is compared with CUSTOM1..3; other fields keep their caption.
            if (f.name == QStringLiteral("CUSTOM%1").arg(n))
                f.caption = CustomFieldCaption(n, names);
        }
    }
}

QString StatusCaption()
{
    return QStringLiteral("Status");
}

QString NameYearCaption()
{
    return QStringLiteral("Name & Year");
}

QString ImageFrontCaption()
{
    return QStringLiteral("Image (Front)");
}

QString ImageBackCaption()
{
    return QStringLiteral("Image (Back)");
}

GridPictureSize PictureSizeOf(GridView view, int sizeIndex)
{
    // Out-of-range size indexes use the small size.
    const int i = sizeIndex >= PictureSizeSmall && sizeIndex <= PictureSizeLarge ? sizeIndex : PictureSizeSmall;
    // Each array is indexed by size: small, medium, large.
    static constexpr std::array<int, 3> rowHeights{70, 80, 90};
    static constexpr std::array<int, 3> pictureWidths{145, 165, 190};
    static constexpr std::array<int, 3> cardPictureWidths{145, 175, 190};
    static constexpr std::array<int, 3> lines{4, 5, 6};
    GridPictureSize s;
    switch (view) {
    // Detail shows no pictures, so the result keeps every GridPictureSize default.
    case GridView::tvListDetails:
        break;
    case GridView::tvListDetailsPicture:
        s.rowHeight = rowHeights[i];
        s.pictureWidth = pictureWidths[i];
        break;
    case GridView::tvListCardDetails:
        s.pictureWidth = pictureWidths[i];
        s.cardWidth = 400;
        s.captionWidth = 82;
        s.lines = lines[i];
        break;
    // Example: Card Image at the large size gives a 190 px card and picture and 6 lines.
    case GridView::tvListCardPicture:
        s.cardWidth = cardPictureWidths[i];
        s.pictureWidth = cardPictureWidths[i];
        s.captionWidth = 65;
        s.lines = lines[i];
        break;
    }
    return s;
}

int Picture1SizeFromRowHeight(int rowHeight)
{
    // Inverse of the Detail and Image row heights 70, 80, 90; any other height counts as small.
    return rowHeight == 80 ? PictureSizeMedium : rowHeight == 90 ? PictureSizeLarge : PictureSizeSmall;
}

int PictureSizeFromLines(int lines)
{
    // Inverse of the card line counts 4, 5, 6; any other count counts as small.
    return lines == 5 ? PictureSizeMedium : lines == 6 ? PictureSizeLarge : PictureSizeSmall;
}

QString PictureFieldName(bool front, int quality)
{
    // Any non-zero quality selects the large picture fields.
    const bool large = quality != 0;
    if (front)
        return large ? QStringLiteral("IMAGE_FRONT_LARGE") : QStringLiteral("IMAGE_FRONT_SMALL");
    return large ? QStringLiteral("IMAGE_BACK_LARGE") : QStringLiteral("IMAGE_BACK_SMALL");
}

int PictureQualityFromField(const QString &frontField)
{
    // Compared ignoring case; any other field name reads as large quality (1).
    return frontField.compare(QLatin1String("IMAGE_FRONT_SMALL"), Qt::CaseInsensitive) == 0 ? 0 : 1;
}

GridViewButtons ViewButtonsFor(const GridViewButtonsInput &in)
{
    GridViewButtons b;
    const bool card = IsCardView(in.view);
    // Only Detail has no image size buttons; grid lines are enabled in every view.
    b.imageSizeEnabled = in.view != GridView::tvListDetails;
    b.gridLinesEnabled = true;
    b.gridLinesDown = in.gridLines;
    b.autoWidthEnabled = card;
    // Auto width belongs to card views and the indicator to table views, so each is down only
    // where it is enabled.
    b.autoWidthDown = card && in.autoWidth;
    b.indicatorEnabled = !card;
    b.indicatorDown = !card && in.indicator;
    // Only an exact designed size puts a button down.
    auto exact = [](int value, int small, int medium, int large) {
        return value == small ? PictureSizeSmall : value == medium ? PictureSizeMedium : value == large ? PictureSizeLarge : -1;
    };
    // Detail and Image matches the row height, card views match the line count; on Detail
    // pictureSizeDown keeps its default.
    if (in.view == GridView::tvListDetailsPicture)
        b.pictureSizeDown = exact(in.rowHeight, 70, 80, 90);
    else if (card)
        b.pictureSizeDown = exact(in.pictureLines, 4, 5, 6);
    // Neither quality button is down when the front field is neither name.
    b.lowQualityDown = in.frontPictureField.compare(QLatin1String("IMAGE_FRONT_SMALL"), Qt::CaseInsensitive) == 0;
    b.highQualityDown = in.frontPictureField.compare(QLatin1String("IMAGE_FRONT_LARGE"), Qt::CaseInsensitive) == 0;
    return b;
}

bool StatusSet(const QString &statusId, int sysIndex)
{
    if (statusId.isEmpty())
        return false;
    for (QStringView part : QStringView(statusId).split(QLatin1Char(','))) {
        bool ok = false;
        // Parts are trimmed and must parse as whole ints, others are skipped; example: "1, 3" with
        // sysIndex 3 is true.
        const int value = part.trimmed().toInt(&ok);
        if (ok && value == sysIndex)
            return true;
    }
    return false;
}

int StatusIconPosition(const QString &statusId, int k)
{
    // A set status k+1 shifts the index by 4; e.g. k 2 with "1,3" gives 6, with "1" gives 2.
    return StatusSet(statusId, k + 1) ? k + 4 : k;
}

// Example: a 190 px card gives (190 - 128) / 2 - 4 = 27, a 145 px card gives 17 / 2 - 4 = 4.
int CardPictureStatusOffset(int cardWidth)
{
    // Integer division drops the fraction as the layout expects; the four
    // 32 px icons with their 1 px gaps are 128 wide.
    return (cardWidth - 128) / 2 - 4;
}

namespace {

// The left edge the four icons of a row are measured from.
int StatusRowLeft(GridView view, const QRect &cell, int captionWidth, int cardWidth)
{
    // Card Detail starts the icons after the caption column, Card Image offsets them by
    // CardPictureStatusOffset, and the table views start at the cell edge.
    switch (view) {
    case GridView::tvListCardDetails:
        return cell.left() + captionWidth;
    case GridView::tvListCardPicture:
        return cell.left() + CardPictureStatusOffset(cardWidth);
    default:
        return cell.left();
    }
}

} // namespace

QRect StatusIconRect(GridView view, const QRect &cell, int captionWidth, int cardWidth, int k)
{
    constexpr int Icon = 32;
    constexpr int Pitch = Icon + 1;
    if (view == GridView::tvListDetailsPicture) {
        // Two by two: a column of four would need 131 px, more than the
        // smallest row, and the icons would cover each other. The block is
        // centred in the cell, which grows with the picture size.
        constexpr int Block = Icon + Pitch;
        // std::max pins the block to the cell's top-left corner when the cell is smaller than the
        // block.
        const int left = cell.left() + std::max(0, (cell.width() - Block) / 2);
        const int top = cell.top() + std::max(0, (cell.height() - Block) / 2);
        // k % 2 picks the column and k / 2 the row; example: a 100 by 70 cell at 0,0 puts the 65
        // px block at 17,2, so icon 3 sits at 50,35.
        return QRect(left + Pitch * (k % 2), top + Pitch * (k / 2), Icon, Icon);
    }
    // Other views draw one row: icon k sits 1 px in from the row's left edge plus 33 px per step;
    // example: Card Detail with cell left 0, caption 82 and k 2 gives x 149, one pixel below the
    // cell top.
    return QRect(StatusRowLeft(view, cell, captionWidth, cardWidth) + 1 + Pitch * k, cell.top() + 1, Icon, Icon);
}

QPoint StatusIconPos(GridView view, const QRect &cell, int captionWidth, int cardWidth, int k)
{
    return StatusIconRect(view, cell, captionWidth, cardWidth, k).topLeft();
}

int StatusHitZone(GridView view, const QRect &cell, int captionWidth, int cardWidth, const QPoint &p)
{
    if (!cell.contains(p))
        return -1;
    // A click toggles the icon drawn under it; the 1 px gaps between icons
    // and the part of an icon the cell clips toggle nothing.
    for (int k = 0; k < 4; ++k) {
        if (StatusIconRect(view, cell, captionWidth, cardWidth, k).contains(p))
            return k;
    }
    return -1;
}

GridDoubleClick GridDoubleClickAction(const GridDoubleClickInput &in)
{
    // Checks run in this order, and a Shift or Ctrl double-click does nothing whatever the field.
    if (in.shiftOrCtrl)
        return GridDoubleClick::Nothing;
    const bool status = in.field == QLatin1String("STATUS_NAME");
    // The status field enters grid edit mode only with statusEdit set; the next check excludes it,
    // so dblClickTableEdit alone never puts it in edit mode.
    if (status && in.statusEdit)
        return GridDoubleClick::GridEditMode;
    // Name & Year and the picture fields skip edit mode and open the record editor when on a
    // record.
    const bool opensEditor = in.field == QLatin1String("NAME_YEAR") || in.field.startsWith(QLatin1String("IMAGE_FRONT_"))
        || in.field.startsWith(QLatin1String("IMAGE_BACK_"));
    if (!opensEditor && in.dblClickTableEdit && !status)
        return GridDoubleClick::GridEditMode;
    // Example: a double-click on COU_ID with dblClickTableEdit off and onRecord true opens the
    // record editor.
    return in.onRecord ? GridDoubleClick::RecordEditor : GridDoubleClick::Nothing;
}

namespace {

QString SlashList(const QString &statusName)
{
    QString out = statusName;
    // Example: "Have,Wish" becomes "Have/ Wish".
    out.replace(QLatin1Char(','), QLatin1String("/ "));
    return out;
}

const QString &CardDetailsStatusLabel()
{
    // The label and the padding that keeps the names clear of it.
    static const QString label = StatusCaption() + QStringLiteral(":               ");
    return label;
}

} // namespace

QString StatusExportText(GridView view, const QString &statusName)
{
    const QString text = SlashList(statusName);
    // Only Card Detail adds the label; the other views export the slash list alone.
    if (view != GridView::tvListCardDetails)
        return text;
    // An empty status exports the caption and colon without the padding.
    if (text.isEmpty())
        return StatusCaption() + QLatin1Char(':');
    return CardDetailsStatusLabel() + text;
}

QString StatusPrintText(GridView view, const QString &statusName)
{
    if (view == GridView::tvListDetails) {
        static const QStringList builtIn{"Have", "Wish", "Trade", "Sell"};
        QStringList parts = statusName.split(QLatin1Char(','));
        // Whole names are matched case-sensitively; example: "Have,Grade" prints as "H/ Grade".
        for (QString &part : parts) {
            if (builtIn.contains(part))
                part = part.left(1);
        }
        return statusName.isEmpty() ? QString() : parts.join(QLatin1String("/ "));
    }
    if (view == GridView::tvListCardDetails) {
        // Card Detail print text starts with a space, with or without names.
        if (statusName.isEmpty())
            return QLatin1Char(' ') + StatusCaption();
        return QLatin1Char(' ') + CardDetailsStatusLabel() + SlashList(statusName);
    }
    // Detail and Image and Card Image print the plain slash list.
    return SlashList(statusName);
}
