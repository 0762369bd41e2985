#pragma once

#include "collection/GridViews.h"

#include <QFontMetrics>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <functional>

// What a printout of the Collection grid's active view is made of, and the
// arithmetic that places it on pages. Painting it is the print view's job;
// everything here is plain numbers so it can be checked without a printer.

// One record as the view shows it.
struct CollectionPrintRow
{
    int id = 0;
    // One display text per field of CollectionPrintInput::fields, in the
    // same order; picture fields' texts are ignored.
    QStringList texts;
    // The status cell as printed (StatusPrintText of the active view).
    QString statusText;
};

struct CollectionPrintInput
{
    GridView view = GridView::tvListDetails;
    // The visible fields in screen order, with the captions and (tables)
    // widths the view has now. A card view's title field is among them.
    QVector<GridField> fields;
    QVector<CollectionPrintRow> rows;
    // The view's picture size (row height, picture width, card width,
    // caption width, picture lines).
    GridPictureSize pictureSize;
    // Tables: grid lines; cards: the card border.
    bool gridLines = true;
    // The front or back picture of rows[row]; may be empty for a view
    // without pictures. A null image leaves the place blank.
    std::function<QImage(int row, bool front)> picture;
    QString documentName;
};

// Page setup of a printout: A4 with 12.7 mm margins, the page number in the
// footer 6.35 mm above the paper's edge; tables across, cards upright.
constexpr double PrintMarginMm = 12.7;
constexpr double PrintFooterMm = 6.35;
bool PrintsLandscape(GridView view);

// Column widths that fill available exactly, each in proportion to its
// designed width; a column without one (0) counts as defaultWidth. Rounding
// leftovers go to the columns with the largest fractions, leftmost first.
QVector<int> ScaleColumnWidths(const QVector<int> &designed, int available, int defaultWidth = 100);

// Where a table breaks into pages: the index of the first row of each page.
// A page holds the repeated header and as many whole rows as fit under it;
// a row taller than that gets a page of its own (and is cut). No rows still
// make one page, with the header only.
QVector<int> PaginateRows(const QVector<int> &rowHeights, int pageHeight, int headerHeight);

// Cards of one size in rows and columns on a page, spacing between them.
struct CardPageGrid
{
    int columns = 1;
    int rows = 1;
    int perPage() const { return columns * rows; }
};

// How many cards fit across and down; at least one of each, so a card
// larger than the page still prints (cut).
CardPageGrid CardsPerPage(QSize page, QSize card, int spacing);
int CardPageCount(const CardPageGrid &grid, int cardCount);

struct CardPlace
{
    int page = 0;
    QRect rect; // relative to the page's printable area
};

// The page and rectangle of card index (counted over the whole printout), in
// reading order: left to right, then down, then the next page.
CardPlace CardPlacement(const CardPageGrid &grid, QSize card, int spacing, int index);

// The text a table cell prints in a column `width` wide. A number prints on
// one line and a text wraps at its blanks; whatever still does not fit (a
// number, or one word wider than the column) keeps its start and ends in
// "…", so that a figure is never shown cut short without a sign.
QString FitPrintedCellText(const QFontMetrics &fm, const QString &text, int width, bool number);
