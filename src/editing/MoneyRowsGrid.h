#pragma once

#include "collection/GridLayouts.h"
#include "editing/PurchasesSales.h"
#include "platform/data/CachedDataSet.h"
#include "platform/widgets/PreviewTableView.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <QWidget>

class MoneyRowsFooter;
class QAction;
class TDMKalvor;
class TDMKalvorList;

// The rows of a purchase or sale set as a grid: "Date", "Quantity", "Value",
// "Sum" (never typed), "Purchased from" / "Sold to" and "Note". A change of
// quantity or value puts the sum rule's result into the row at once.
class MoneyRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColDate, ColQuantity, ColValue, ColSum, ColPerson, ColNote, ColumnCount };

    MoneyRowsModel(MoneyKind kind, TDMKalvorList &lists, QObject *parent = nullptr);

    MoneyKind kind() const { return m_kind; }
    void setDataSet(CachedDataSet *set);
    CachedDataSet *dataSet() const { return m_set; }
    // The column's field in the set.
    QString fieldOf(int column) const;
    // The people's names again (after the people list changed).
    void refreshPeople();
    QString personName(const QVariant &id) const;
    QString note(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The view asks for this when an edit of a row ends with Enter or by
    // moving to another row.
    bool submit() override;

signals:
    // A value typed in place reached the row.
    void edited(int row, int column);
    void submitted();

private:
    bool ready() const;

    MoneyKind m_kind;
    TDMKalvorList &m_lists;
    QPointer<CachedDataSet> m_set;
    QList<QMetaObject::Connection> m_connections;
    QHash<int, QString> m_people;
};

// The table itself: two lines a row, the row's values over its note.
class MoneyRowsView : public PreviewTableView
{
    Q_OBJECT
public:
    explicit MoneyRowsView(QWidget *parent = nullptr);
};

// The grid of purchases or sales, used by the record editor and by the
// Collection page's details: the table, its footers (the total of the sums
// and of the quantities) and its in-place editing.
class MoneyRowsGrid : public QWidget
{
    Q_OBJECT
public:
    // `peopleButton`: the person input has a "…" button to the people list.
    MoneyRowsGrid(TDMKalvor &dm, TDMKalvorList &lists, MoneyKind kind, bool peopleButton, QWidget *parent = nullptr);

    MoneyKind kind() const { return m_model->kind(); }
    // The grid's actions "Add", "Edit", "Delete" and "Restore Defaults"
    // (named acnPurchaseAdd ... acnSaleRestoreDefaults, also in the grid's
    // context menu); whoever shows the grid carries them out.
    enum Action { ActionAdd, ActionEdit, ActionDelete, ActionRestoreDefaults, ActionCount };
    QAction *action(Action which) const { return m_actions[which]; }
    // Their buttons, in a row or a column.
    QWidget *createActionBar(Qt::Orientation orientation, QWidget *parent);
    void setDataSet(CachedDataSet *set);
    CachedDataSet *dataSet() const { return m_model->dataSet(); }
    MoneyRowsModel *model() const { return m_model; }
    MoneyRowsView *view() const { return m_view; }

    int currentRow() const;
    void setCurrentRow(int row);
    // Whether cells may be edited in place (the page allows it from a
    // double-click until the row is posted or the grid is left).
    void setInPlaceEditing(bool on);
    bool inPlaceEditing() const { return m_inPlace; }
    // Closes an open cell editor, handing over what it holds.
    void commitEditor();
    // True while a row has values typed in place that were not posted yet.
    bool hasUnpostedRow() const { return m_pendingKey.isValid(); }
    // Posts the row typed into now (rowPosted), if there is one.
    void postPendingRow();

    void refreshPeople();
    void updateFooter();
    QString footerSumText() const;
    QString footerQuantityText() const;

    // Column layouts, by field: the designed one and the one shown.
    GridLayout designedLayout() const;
    GridLayout columnLayout() const;
    void applyLayout(const GridLayout &layout);
    // The field of each column, by column.
    QStringList fields() const;

signals:
    void edited(int row, int column);
    // The in-place edits of a row are done: Enter, another row, or the
    // focus left the grid.
    void rowPosted(int row);
    // The focus went to something outside the grid.
    void left();
    void doubleClicked(const QModelIndex &index, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markPending(int row);

    MoneyRowsModel *m_model;
    MoneyRowsView *m_view;
    MoneyRowsFooter *m_footer;
    QAction *m_actions[ActionCount] = {};
    bool m_inPlace = true;
    QVariant m_pendingKey;
};
