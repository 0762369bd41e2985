#pragma once

#include "collection/CollectionGridEditRules.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class CachedDataSet;
class QComboBox;
class QLineEdit;
class QToolButton;
class TDMKalvor;
class TDMKalvorList;

// The Country cell's editor: the fixed country list (names shown, IDs kept
// as item data; the first, empty entry clears the country) and the "…"
// button that opens the country list dialog.
class GridCountryEditor : public QWidget
{
    Q_OBJECT
public:
    explicit GridCountryEditor(QWidget *parent = nullptr);
    QComboBox *combo() const { return m_combo; }
    QToolButton *button() const { return m_button; }

    // Refills the list from the country list, keeping the chosen ID.
    void fill(const CachedDataSet *countries);
    // Chooses a country by ID; one the list does not hold is added under
    // `name` so that the record keeps it unless the user picks another.
    void setCountry(const QVariant &id, const QString &name);
    QVariant countryId() const;   // QVariant() for no country
    QString countryName() const;  // empty for no country

private:
    QComboBox *m_combo;
    QToolButton *m_button;
};

// A web link cell's editor: the link as text and the "…" button that opens it.
class GridWebLinkEditor : public QWidget
{
    Q_OBJECT
public:
    explicit GridWebLinkEditor(QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
};

// The cell editors of the Collection grid's tables in grid edit mode, and the
// display texts that go with them (years without group separators, Mintage
// with them, the country's name for a Country column bound to COU_ID).
//
// The grid tells the delegate which field each model column shows; the
// delegate never looks at captions. Edits go through the model's setData
// (Qt::EditRole), which puts them into the cached dataset as pending changes
// of the row; nothing is written to the file here.
class CollectionGridEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The dataset field name a model column shows (any letter case), or an
    // empty text for a column that is no field.
    using FieldForColumn = std::function<QString(int column)>;
    // The editor a field gets (the grid's rules unless told otherwise).
    using RuleForField = GridEditorRule (*)(const QString &field);

    CollectionGridEditDelegate(TDMKalvor &dm, TDMKalvorList &lists, FieldForColumn fieldForColumn, QObject *parent = nullptr,
                               RuleForField ruleFor = &GridEditorRuleFor);

    QString fieldOf(const QModelIndex &index) const;
    GridEditorRule ruleOf(const QModelIndex &index) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Notes whether editing starts from a click: a value list opened by a
    // click drops its choices down; one opened from the keyboard does not,
    // so that what is typed goes into the text.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // The editor of this cell is about to be asked for because of a click
    // that reached no view (a row of the details double-clicked): its list
    // drops down as for a click in the grid.
    void noteClick(const QModelIndex &index) { m_clickedCell = QPersistentModelIndex(index); }
    // A dialog opened from one of its editors (the country list) is open:
    // the focus moving to it and back is no reason to end the edit.
    bool editorDialogOpen() const { return !m_modalEditor.isNull(); }

signals:
    // The country list dialog opened from a Country editor was closed.
    // `renamed` tells that countries were renamed: the COU_NAME copies in the
    // loaded rows are then stale until the page reloads them.
    void countryListClosed(bool renamed);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    CachedDataSet *valueList(GridValueList list) const;
    // The column of the same model that shows `field`, or -1.
    int columnOf(const QAbstractItemModel *model, const QString &field) const;
    QString countryNameOf(const QModelIndex &index) const;
    void writeValue(QAbstractItemModel *model, const QModelIndex &index, const QVariant &value) const;
    void watchChildren(QWidget *editor) const;
    void openCountryList(GridCountryEditor *editor);

    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    FieldForColumn m_fieldForColumn;
    RuleForField m_ruleFor;
    // The cell the last mouse event that reached the delegate was on.
    mutable QPersistentModelIndex m_clickedCell;
    // The editor whose modal dialog is open: losing the focus to that dialog
    // must not close it.
    QPointer<QWidget> m_modalEditor;
};
