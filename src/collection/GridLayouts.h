#pragma once

#include "collection/GridViews.h"

#include <QString>
#include <QStringList>
#include <QVector>

class IniFile;

// -- Page settings ---------------------------------------------------------

// Section "Collection" of General.ini: the options of the Collection page
// kept between runs (MngPageSettings). Read when the page is created and
// written when it goes; the page fills the fields from the views' current
// state before writing (see Picture1SizeFromRowHeight and friends).
struct TCollectionPageSettings
{
    bool details = true;       // DETAILS
    bool detailsBottom = true; // DETAILS_BOTTOM
    bool card1AutoWidth = false; // CARD1_AUTO_WIDTH: "Card Detail"
    bool card2AutoWidth = false; // CARD2_AUTO_WIDTH: "Card Image"
    // DETAIL1..4_SHOW_GRID_LINES: table lines, or the card border style.
    bool showGridLines[GridViewCount] = {true, true, true, true};
    // DETAIL1..2_SHOW_INDICATOR: the two tables only.
    bool showIndicator[2] = {false, false};
    QStringList sortFields{QStringLiteral("NAME")};    // MAIN_DATASET_SORT_FIELDS
    QStringList sortAscFields{QStringLiteral("NAME")}; // MAIN_DATASET_SORT_ASC_FIELDS
    QStringList sortDescFields;                        // MAIN_DATASET_SORT_DESC_FIELDS
    int view = int(GridView::tvListDetailsPicture);    // VIEW, always 0..3 here
    int picture1Size = PictureSizeSmall; // PICTURE1_SIZE: "Detail and Image"
    int picture2Size = PictureSizeSmall; // PICTURE2_SIZE: "Card Detail"
    int picture3Size = PictureSizeSmall; // PICTURE3_SIZE: "Card Image"
    int pictureQuality = 1;              // PICTURE_QUALITY: 0 small, 1 large pictures
    bool quantitiesHideEmptyRecords = false; // QUANTITIES_HIDE_EMPTY_RECORDS
    bool quantitiesChangeStatuses = false;   // QUANTITIES_CHANGE_STATUSES

    // Missing keys and values out of range keep the defaults above; an empty
    // sort field list counts as sorting by NAME.
    void read(const IniFile &ini);
    // Writes every key, leaving the rest of the file alone.
    void write(IniFile &ini) const;

    // The same through the file itself. load() leaves the defaults when the
    // file is missing or unreadable; save() is false when it cannot write.
    void load(const QString &generalIniPath);
    bool save(const QString &generalIniPath) const;

    GridView activeView() const { return GridViewFromIndex(view); }
};

QString CollectionSettingsSection(); // "Collection"

// -- Column layouts --------------------------------------------------------

// One column of a view (a row of a card) as the user arranged it.
struct GridColumnLayout
{
    QString field;
    bool visible = true;
    int width = 0;
    int index = 0; // position among the view's columns, 0-based
    // Not offered to the user: a stored layout cannot change it.
    bool fixed = false;
};

using GridLayout = QVector<GridColumnLayout>;

// The designed layout of one of the four views: the designed fields in
// their designed order; "never" fields are hidden and fixed, and so is a
// card's title, which is not one of the card's rows.
GridLayout DesignedGridLayout(GridView view);

// The layout sorted by position, for the views to apply.
GridLayout OrderedLayout(GridLayout layout);

// Writes a view's layout as section [viewName], one key set per column:
//   NAME.Visible=1
//   NAME.Width=257
//   NAME.Index=3
// The section is replaced as a whole.
void WriteGridLayout(IniFile &ini, const QString &viewName, const GridLayout &layout);

// A stored layout laid over the designed one. A column the section does not
// mention (one added after the file was written) keeps its designed state
// and position; unknown columns and keys, and values that do not read as
// numbers, are ignored; fixed columns keep their designed visibility and
// width (a file cannot show a "never" column). Positions are
// renumbered 0..n-1 in the resulting order. A missing section gives the
// designed layout unchanged.
GridLayout ReadGridLayout(const IniFile &ini, const QString &viewName, const GridLayout &designed);

// The seven views' layouts kept in the user folder (MngGridLayouts):
// GridDefault.ini holds the designed layouts of the running program,
// GridCustom.ini the user's.
class TGridLayoutStore
{
public:
    TGridLayoutStore(const QString &defaultIniPath, const QString &customIniPath);

    // The names of the seven stored views: the four grid views, then
    // "tvQuantites", "tvPurchased" and "tvSales".
    static QStringList viewNames();

    // Designed layouts into GridDefault.ini (rewritten at every start).
    bool storeDesigned(const QList<QPair<QString, GridLayout>> &designed) const;
    // The user's layouts into GridCustom.ini.
    bool storeUser(const QList<QPair<QString, GridLayout>> &layouts) const;
    // The user's layout of one view over its designed layout.
    GridLayout restoreUser(const QString &viewName, const GridLayout &designed) const;
    // "Restore Defaults": the layout GridDefault.ini holds for the view, over
    // its designed layout.
    GridLayout restoreDefault(const QString &viewName, const GridLayout &designed) const;

private:
    static bool store(const QString &path, const QList<QPair<QString, GridLayout>> &layouts);
    static GridLayout restore(const QString &path, const QString &viewName, const GridLayout &designed);

    QString m_defaultPath;
    QString m_customPath;
};
