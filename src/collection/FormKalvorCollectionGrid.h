#pragma once

#include "collection/GridLayouts.h"
#include "collection/GridViews.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

enum class SortMark;
class CachedDataSet;
class CardView;
class CollectionGridDelegate;
class CollectionGridModel;
class CollectionPictureCache;
class QAbstractItemDelegate;
class QAbstractItemView;
class QItemSelectionModel;
class QStackedWidget;
class QTableView;
class QTimer;

// The centre of the Collection page: the list rows in one of four views, two
// tables and two kinds of cards. The four share one model over the page's
// list dataset and one selection model, so the current row and the
// selection stay when the view changes. The widget keeps the views' options
// (picture sizes and quality, lines, card widths, indicator) and their
// column layouts; the page keeps them between runs through MngPageSettings
// and MngGridLayouts.
class TfrmKalvorCollectionGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmKalvorCollectionGrid(QWidget *parent = nullptr);
    ~TfrmKalvorCollectionGrid() override;

    // The page's list dataset (tabMain); the widget builds its model over it.
    void setDataSet(CachedDataSet *dataset);
    CachedDataSet *dataSet() const;
    CollectionGridModel *model() const { return m_model; }
    QItemSelectionModel *selectionModel() const { return m_selection; }
    // The pictures of the three picture views; without a cache they stay empty.
    void setPictureSource(CollectionPictureCache *source);

    void setView(GridView view);
    GridView view() const { return m_view; }
    QAbstractItemView *viewWidget(GridView view) const;
    QAbstractItemView *activeViewWidget() const { return viewWidget(m_view); }
    QTableView *tvListDetails() const { return m_tvListDetails; }
    QTableView *tvListDetailsPicture() const { return m_tvListDetailsPicture; }
    CardView *tvListCardDetails() const { return m_tvListCardDetails; }
    CardView *tvListCardPicture() const { return m_tvListCardPicture; }

    int currentRow() const;
    void setCurrentRow(int row);
    QList<int> selectedRows() const;

    // A load replaces every row: the drawing events are detached before and
    // attached after it, so the grid is drawn once at the end. The current
    // record is kept when it is still there.
    void beginLoad();
    void endLoad();
    void MngGridEvents(bool attach);
    bool gridEventsAttached() const { return m_eventsAttached; }

    // -- View options --------------------------------------------------
    // Picture size 0 small, 1 medium, 2 large of a picture view.
    void setPictureSize(GridView view, int sizeIndex);
    int pictureSize(GridView view) const { return m_pictureSize[int(view)]; }
    // 0 small pictures, 1 large ones, for the three picture views at once.
    void setPictureQuality(int quality);
    int pictureQuality() const;
    // Tables: lines on both axes or none; cards: the card border.
    void setShowGridLines(GridView view, bool on);
    bool showGridLines(GridView view) const;
    // Cards only.
    void setAutoWidth(GridView view, bool on);
    bool autoWidth(GridView view) const;
    // Tables only: the row indicator.
    void setShowIndicator(GridView view, bool on);
    bool showIndicator(GridView view) const;
    // What the ribbon's view options show now (SetButtons).
    GridViewButtons viewButtons() const;

    void SetCustomFieldName(const CustomFieldNames &names);
    // The view options of the page settings: 1 takes them from settings, 0
    // writes the current state into settings, 2 does nothing. Keys that do
    // not concern the grid are left alone.
    void MngPageSettings(int mode, TCollectionPageSettings &settings);

    // -- Layouts -------------------------------------------------------
    // The files default to the settings' GridDefault.ini and GridCustom.ini.
    void setLayoutFiles(const QString &defaultIniPath, const QString &customIniPath);
    // 1 store the designed layouts in GridDefault.ini and restore the user's
    // from GridCustom.ini, 0 store the user's layouts, 2 restore the designed
    // layout of the active view ("Restore Defaults"). Errors are ignored;
    // false tells a test that a file could not be written.
    bool MngGridLayouts(int mode);
    GridLayout layout(GridView view) const;
    // The fields a view shows, in its order, with the captions it shows and
    // (tables) the widths it has now; a card's title is among them.
    QVector<GridField> shownFields(GridView view) const;
    void applyLayout(GridView view, const GridLayout &layout);
    // "Column Customization": a small window over the active view's fields
    // that can be shown and moved; it follows the view switches.
    void setColumnCustomizationVisible(bool on);
    bool columnCustomizationVisible() const;
    QDialog *columnCustomizationDialog() const { return m_customization; }

    // -- Statuses ------------------------------------------------------
    // Clicking status icons (MAIN_DATASET_STATUS_EDIT); read from the
    // settings at creation.
    void setStatusEdit(bool on) { m_statusEdit = on; }
    bool statusEdit() const { return m_statusEdit; }
    // Sets or clears built-in status sysIndex (1..4) of a row in the file
    // and shows the result at once, without a pending change in the row.
    // False when there was nothing to do. Throws on engine errors, with the
    // row left as it was.
    bool toggleStatus(int row, int sysIndex);
    // The status a click at a point of a view's viewport hits, with the row
    // it is on; sysIndex 0 when it hits none.
    struct StatusHit
    {
        int row = -1;
        int sysIndex = 0;
    };
    StatusHit statusHitAt(GridView view, const QPoint &viewportPoint) const;

    // -- Sort --------------------------------------------------------------
    // How each field's column is marked as sorted: the two tables shade the
    // column and show the direction in its header.
    void setSortMarks(std::function<SortMark(const QString &field)> markOf);
    // The view's columns the user may arrange, in their order, as
    // (caption, field).
    QVector<std::pair<QString, QString>> customizableColumns(GridView view) const;

    // -- Editing and export --------------------------------------------
    // The editors of grid edit mode come from this delegate (the tables'
    // cells ask it for editors; painting stays here).
    void setEditDelegate(QAbstractItemDelegate *editDelegate);
    void setGridEditMode(bool on);
    bool gridEditMode() const { return m_gridEditMode; }
    // While a view export runs the status cells give their text.
    void setExporting(bool on);

signals:
    void currentRowChanged(int row);
    void selectionChanged();
    // A double-click on a record, or on the grid outside any (row -1);
    // field is the cell's field, empty when none. Not sent with Shift or Ctrl.
    void doubleClicked(int row, const QString &field);
    void viewChanged(GridView view);
    // A status icon click changed a record's statuses.
    void statusesChanged();
    // A status click failed; the text is the engine's. Shown in a message
    // box when nobody listens.
    void statusToggleFailed(const QString &message);
    // The right button over any view, at a global position.
    void contextMenuRequested(const QPoint &globalPos);
    // A click on a column header of one of the two tables; `shift` when
    // Shift was held.
    void headerClicked(GridView view, const QString &field, bool shift);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTables();
    void buildCards();
    void setupTable(QTableView *table);
    void setupView(QAbstractItemView *view);
    GridView viewOf(const QObject *viewportOrView) const;
    int firstVisibleColumn() const;
    QVector<GridField> fieldsOf(GridView view) const;
    void applyTableLayout(QTableView *table, GridView view);
    void applyCardLayout(CardView *card, GridView view);
    void captureTableLayouts();
    void applyAllLayouts();
    void applyPictureSize(GridView view);
    void updateModelPictureSize();
    void updateCaptions();
    void schedulePictures();
    void requestVisiblePictures();
    bool activeViewShowsPictures() const;
    void refreshCustomization();
    void paintCardStatus(GridView view, QPainter *painter, const QRect &rowRect, const QModelIndex &index) const;
    QRect statusCellRect(GridView view, const QModelIndex &index) const;
    int statusZoneAt(GridView view, const QModelIndex &index, const QPoint &viewportPoint) const;
    void statusClick(GridView view, const QPoint &viewportPoint);

    CollectionGridModel *m_model;
    QItemSelectionModel *m_selection;
    QStackedWidget *m_stack;
    QTableView *m_tvListDetails;
    QTableView *m_tvListDetailsPicture;
    CardView *m_tvListCardDetails;
    CardView *m_tvListCardPicture;
    CollectionGridDelegate *m_detailsDelegate;
    CollectionGridDelegate *m_detailsPictureDelegate;
    CollectionGridDelegate *m_cardDetailsDelegate = nullptr;
    CollectionGridDelegate *m_cardPictureDelegate = nullptr;
    QTimer *m_pictureTimer;
    QPointer<QDialog> m_customization;

    GridView m_view = GridView::tvListDetailsPicture;
    CustomFieldNames m_customNames;
    std::array<GridLayout, GridViewCount> m_layouts;
    std::array<bool, GridViewCount> m_tableLaidOut{};
    std::array<int, GridViewCount> m_pictureSize{};
    QString m_defaultIni;
    QString m_customIni;
    bool m_eventsAttached = true;
    bool m_statusEdit = true;
    bool m_gridEditMode = false;
    int m_loadDepth = 0;
    std::function<SortMark(const QString &field)> m_sortMarkOf;
    QVariant m_keyBeforeLoad;
};
