#pragma once

#include "editing/QuantityEditing.h"

#include <QWidget>

#include <functional>

class ConditionGridView;
class QBoxLayout;
class QCheckBox;
class TDMKalvor;
class TDMKalvorList;

// What the record editor's "Quantities" tab and the Collection page's
// quantity panel share: the condition grid over its table, the box "Change
// statuses depending on quantities", the grid's buttons, the grid's layout
// kept with the user's layouts, and the dialog behind "Add" and "Edit".
// How a change is kept (in memory or written at once) is each one's own.
class QuantitiesGridPanel : public QWidget
{
    Q_OBJECT
public:
    ~QuantitiesGridPanel() override;

    ConditionGridTable &table() { return cdsQuantitesShow; }
    ConditionGridView *grid() const { return tvQuantites; }
    QCheckBox *changeStatusesBox() const { return chkChangeStatuses; }
    // Sets the box without applying the rule.
    void setChangeStatuses(bool on);

    virtual void Add() = 0;
    virtual void Edit() = 0;
    virtual void Delete() = 0;
    virtual void CustomizeQuantities() = 0;
    void RestoreDefaults();

    // The dialog for Add and Edit; tests replace it. True on OK, with the
    // row's new values in `row`.
    std::function<bool(QuantityRow &row)> execQuantityDialog;

protected:
    // `lists` (may be null) fills the grid's editable lists and the dialog's.
    QuantitiesGridPanel(TDMKalvorList *lists, QWidget *parent);
    // "Add", "Edit", "Delete", "Customize Quantities", "Restore Defaults".
    void addGridButtons(QBoxLayout *into, QWidget *owner, bool takeFocus);
    // "Customize Quantities": the condition list dialog; the grid keeps its
    // rows until the record's details are read again.
    void openConditionList(TDMKalvor &dm);

    TDMKalvorList *m_lists;
    ConditionGridTable cdsQuantitesShow;
    ConditionGridView *tvQuantites;
    QCheckBox *chkChangeStatuses;
    bool m_loading = false; // the box set by the program, not the user
};
