#pragma once

#include <QDialog>
#include <QSet>
#include <QStringList>

#include "collection/GridLayouts.h"

class CachedDataSet;
class CollectionPictureCache;
class MultiEditTableModel;
class QAction;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class TDMKalvor;
class TDMKalvorList;
class TfrmKalvorCollectionDetailsRight;

// "Multi Edit" as a table: the Collection page's own rows (the selected
// ones, or every loaded row), edited in place with the grid's editors and
// written together by "Save and Close". A value typed into a list column is
// offered in the other rows' lists at once (in memory only). A save the file
// refuses keeps every edit and the window open; once the window is closed
// nothing of it is pending in the page's list.
class TfrmKalvorCollectionMultiEditTable : public QDialog
{
    Q_OBJECT
public:
    // `ids` empty: every row of the list.
    TfrmKalvorCollectionMultiEditTable(TDMKalvor &dm, TDMKalvorList &lists, CachedDataSet &list, const QList<int> &ids,
                                       QWidget *parent = nullptr);
    ~TfrmKalvorCollectionMultiEditTable() override;

    QTableView *table() const { return tvMultiEdit; }
    // The table's column of a field, -1 when it has none.
    int columnOf(const QString &field) const;
    QAction *action(const QString &name) const;
    TfrmKalvorCollectionDetailsRight *details() const { return m_details; }
    // The columns written by the save, for the lists and the grouping.
    QStringList savedColumns() const { return m_savedColumns; }

    // The lists to read again after a save: a posted row changed them.
    bool bCountry = false, bSeries = false, bIssuedYear = false, bFirstIssuedYear = false, bDenomination = false,
         bCurrency = false, bSize = false, bShape = false, bGroupName = false, bCustom3 = false;

public slots:
    void SaveAndClose();
    // Asks, then drops every pending change.
    void CancelChanges();
    void reject() override;

private:
    void onCellChanged(int row, int field);
    void showCurrent();
    void dropChanges();
    // The layout store's view of the table's columns, and back.
    GridLayout currentLayout() const;
    void applyLayout(const GridLayout &layout);
    bool picturesShown() const;
    // Rows as high as a picture while a picture column shows.
    void followPictureColumns();
    // The editable list a column offers, or null.
    CachedDataSet *valueListOf(const QString &field) const;
    // Reads the lists of shown list columns not read yet.
    void openValueLists(bool withBox);

    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    CachedDataSet &m_list;
    CollectionPictureCache *m_pictures;
    MultiEditTableModel *m_model;
    QSortFilterProxyModel *m_rows;
    QTableView *tvMultiEdit;
    TfrmKalvorCollectionDetailsRight *m_details;
    QTimer *tmrCurrent;
    QStringList m_savedColumns;
    // Value lists given values in memory: let go of when the window closes.
    QSet<CachedDataSet *> m_touchedLists;
};
