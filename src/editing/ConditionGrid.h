#pragma once

#include "collection/GridLayouts.h"
#include "editing/QuantityEditing.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>

class QComboBox;
class QDialog;
class QListWidget;
class QLineEdit;
class QSortFilterProxyModel;
class TDMKalvorList;

// -- Inputs of quantity values ----------------------------------------------

// A whole number of at most nine digits (shown with "," between groups).
QLineEdit *QuantityWholeNumberEdit(QWidget *parent);
// Money with at most four decimals, edited as ",0.00##".
QLineEdit *QuantityMoneyEdit(QWidget *parent);
QString QuantityWholeNumberText(qint64 value);
QString QuantityMoneyEditText(double value);
// What an input holds: nothing for blank text, nullopt-in-ok for text that is
// no number.
std::optional<qint64> ParseQuantityWholeNumber(const QString &text, bool *ok = nullptr);
std::optional<double> ParseQuantityMoney(const QString &text, bool *ok = nullptr);
// The fixed condition list: the empty text and the nine grades.
QComboBox *QuantityConditionBox(QWidget *parent);
// The editable list of a text column (certified-by, album, location): any
// text, the values in use read from the file when first reached for.
QComboBox *QuantityValueList(TDMKalvorList &lists, int column, QWidget *parent);

// The inputs of one quantity row's values, as the quantity dialogs show
// them: the fixed condition list, whole numbers, money and the editable
// lists (filled from `lists`, which may be null).
struct QuantityRowInputs
{
    QuantityRowInputs(TDMKalvorList *lists, QWidget *parent);

    QComboBox *cbCondition;
    QLineEdit *edtHave;
    QLineEdit *edtWish;
    QLineEdit *edtTrade;
    QLineEdit *edtSell;
    QLineEdit *edtValueSell;
    QLineEdit *edtValueCatalog;
    QLineEdit *edtValueCatalog2;
    QComboBox *cbAlbum;
    QLineEdit *edtAlbumPage;
    QComboBox *cbLocation;
    QComboBox *cbCertifiedBy;
};

// -- The condition grid ------------------------------------------------------

// A table model over the rows of a condition grid table: one row per grid
// row in position order, the twelve columns in their order. An edit in place
// posts the row at once.
class ConditionGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { StoredRole = Qt::UserRole + 1 };

    explicit ConditionGridModel(ConditionGridTable &table, QObject *parent = nullptr);

    ConditionGridTable &table() const { return m_table; }
    // The table changed as a whole (loaded, a row added or removed).
    void reload();
    void rowChanged(int row);
    void setCurrency(const QString &currency);
    // Rows that hold a stored row painted green.
    void setPaintStored(bool paint);
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QString columnCaption(int column);
    // The caption in the column-customisation list ("Quantity - Have", ...).
    static QString columnListCaption(int column);

signals:
    // A row was posted by an edit in place; `before` holds its values before.
    void rowPosted(int row, const QuantityRow &before);

private:
    ConditionGridTable &m_table;
    QString m_currency;
    bool m_paintStored = false;
    bool m_editable = true;
};

// The editors of the grid's cells: the fixed condition list, the editable
// lists, whole numbers and money.
class ConditionGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ConditionGridDelegate(TDMKalvorList *lists, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TDMKalvorList *m_lists;
};

// The quantities of one record in a grid with bands over its columns
// ("Condition", "Have", "Wish", "Trade", "Sell", "Catalog", "Album"). Rows
// always stand in position order; the grid cannot be sorted.
class ConditionGridView : public QTableView
{
    Q_OBJECT
public:
    // `lists` (may be null) fills the editable lists.
    ConditionGridView(ConditionGridTable &table, TDMKalvorList *lists, QWidget *parent = nullptr);

    ConditionGridModel *gridModel() const { return m_model; }
    ConditionGridTable &table() const { return m_model->table(); }
    void reload();
    // An editor open in a cell hands its value over and closes.
    void commitOpenEditor();
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }

    // The table row of the current grid row (-1: none), and back.
    int currentTableRow() const;
    void setCurrentTableRow(int row);
    // The table row shown on a grid line.
    int tableRowAt(int line) const;

    // Only the rows that hold a stored row.
    void setHideEmpty(bool hide);
    bool hideEmpty() const { return m_hideEmpty; }
    void setCurrency(const QString &currency) { m_model->setCurrency(currency); }

    // Column layouts as the layout store keeps them ("tvQuantites").
    static GridLayout DesignedLayout();
    GridLayout columnLayout() const;
    void applyColumnLayout(const GridLayout &layout);
    // Through the layout files of the settings, under the name "tvQuantites":
    // the designed layout kept as the default, the user's layout read and
    // kept, "Restore Defaults". A file that cannot be read or written leaves
    // the grid as it is.
    static void storeDesignedLayout();
    void restoreUserLayout();
    void storeUserLayout() const;
    void restoreDefaultLayout();

    // "Column Customization" (from the header's context menu): the columns
    // by their list captions, ticked while shown; a tick applies at once
    // and is kept with the user's layout. The last shown column stays.
    void setColumnCustomizationVisible(bool on);
    bool columnCustomizationVisible() const;
    QListWidget *columnCustomizationList() const { return m_customizationList; }

protected:
    // Fitting the columns to their contents never makes one narrower than
    // the layout made it.
    int sizeHintForColumn(int column) const override;

private:
    ConditionGridModel *m_model;
    QSortFilterProxyModel *m_proxy;
    bool m_hideEmpty = false;
    QPointer<QDialog> m_customization;
    QListWidget *m_customizationList = nullptr;
    void fillCustomization();
};
