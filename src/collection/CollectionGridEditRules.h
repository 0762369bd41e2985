#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

// What a cell of the Collection grid lets the user type while the grid is in
// grid edit mode, decided by the cell's field (never by its caption, which
// the user may rename), and how typed numbers and links are judged.

enum class GridEditorKind {
    ReadOnly,  // computed, stamped or picture columns: no editor at all
    Text,      // a plain text box
    Country,   // fixed list of countries: shows the name, stores the ID
    ValueList, // drop-down of the values already typed; any text accepted
    Year,      // whole number of at most four digits
    Mintage,   // whole number of at most eighteen digits
    Date,      // date without a time part
    WebLink,   // text box with a button that opens the link
    MultiLine, // text of several lines (the details' notes rows only)
};

// The value lists of the open collection a ValueList column offers.
enum class GridValueList {
    None,
    Series,
    Denomination,
    Currency,
    Size,
    Shape,
    Group,
    Custom3,
};

struct GridEditorRule
{
    GridEditorKind kind = GridEditorKind::ReadOnly;
    // Texts, value lists and links: the column's length in characters.
    // Years and Mintage: the most digits a value may have. 0 otherwise.
    int maxLength = 0;
    GridValueList list = GridValueList::None;
};

constexpr int GridYearDigits = 4;
constexpr int GridMintageDigits = 18;

// The editor of a BAN_COLLECTION field as the grid shows it. Fields the grid
// does not know, and every field that is computed or stamped, are read-only.
GridEditorRule GridEditorRuleFor(const QString &field);

// The editor of a row of the details grid: the grid's, and besides the two
// notes (Description, Note), which the grid shows on one line and never
// edits, but the details show whole and edit on several lines.
GridEditorRule DetailsEditorRuleFor(const QString &field);

// The length of a text column of BAN_COLLECTION, 0 for any other column.
int CollectionTextLength(const QString &field);

// A number typed into a Year or Mintage cell.
struct GridNumberInput
{
    enum class State {
        Acceptable,   // value holds the number, or is NULL for blank text
        Intermediate, // on the way to a number ("-"): kept while typing, never stored
        Invalid,      // cannot become a number of the column
    };
    State state = State::Invalid;
    QVariant value; // int for years, qlonglong for Mintage; QVariant() for NULL
};

// Blank text is NULL. An optional leading minus, then digits; Mintage also
// takes "," group separators anywhere, as it shows them. Digits beyond the
// column's limit, fractions and any other character are invalid. Kinds other
// than Year and Mintage give Invalid.
GridNumberInput ParseGridNumber(GridEditorKind kind, const QString &text);

// The text a Year or Mintage cell shows: years as plain digits, Mintage with
// "," group separators ("1,234,567"); NULL shows nothing. Any other kind
// gives the value's own text.
QString GridNumberText(GridEditorKind kind, const QVariant &value);

// Where the button of a web link cell may lead: an http, https or mailto
// address (a bare "www." one counts as http). Anything else, a local file or
// a program included, gives an empty URL and the button does nothing.
QUrl GridWebLinkTarget(const QString &text);

// True when storing `edited` over `current` would change nothing the user can
// see, so closing an editor without a change leaves no pending change behind:
// NULL and the empty text count as the same.
bool GridEditLeavesValue(const QVariant &current, const QVariant &edited);
