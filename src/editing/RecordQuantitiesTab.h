#pragma once

#include "editing/QuantityEditing.h"

#include <QSet>
#include <QWidget>

#include <functional>

class CachedDataSet;
class ConditionGridView;
class QCheckBox;
class QPushButton;
class TDMKalvor;
class TDMKalvorList;

// The record editor's tab "Quantities": the record's condition grid, edited
// in memory and written back into the editor's quantity set when the record
// is saved.
class RecordQuantitiesTab : public QWidget
{
    Q_OBJECT
public:
    RecordQuantitiesTab(TDMKalvor &dm, TDMKalvorList *lists, QWidget *parent = nullptr);
    ~RecordQuantitiesTab() override;

    // The grid from the condition list and the set's rows; marks nothing.
    void load(const CachedDataSet &tabQuantites);
    // The save's write-back (only when the quantities changed).
    void writeBack(CachedDataSet &tabQuantites, int recordId);

    ConditionGridTable &table() { return cdsQuantitesShow; }
    ConditionGridView *grid() const { return tvQuantites; }
    QCheckBox *changeStatusesBox() const { return chkChangeStatuses; }
    // Sets the box without applying the rule (the page's state on opening).
    void setChangeStatuses(bool on);

    // The grid's actions.
    void Add();
    void Edit();
    void Delete();
    void CustomizeQuantities();
    void RestoreDefaults();
    // The dialog for Add and Edit; tests replace it. True on OK, with the
    // row's new values in `row`.
    std::function<bool(QuantityRow &row)> execQuantityDialog;

signals:
    // A row changed, was added or removed: the editor's quantity mark.
    void quantitiesChanged();
    // With "Change statuses depending on quantities" ticked: the system
    // statuses (SYS_INDEX 1..4) the rows call for.
    void statusesDue(const QSet<int> &sysIndexes);

private:
    void afterPost(bool changed);
    void applyRule();

    TDMKalvor &m_dm;
    TDMKalvorList *m_lists;
    ConditionGridTable cdsQuantitesShow;
    ConditionGridView *tvQuantites;
    QCheckBox *chkChangeStatuses;
    bool m_loading = false;
};
