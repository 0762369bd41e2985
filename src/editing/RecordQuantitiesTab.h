#pragma once

#include "editing/QuantitiesGridPanel.h"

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
class RecordQuantitiesTab : public QuantitiesGridPanel
{
    Q_OBJECT
public:
    RecordQuantitiesTab(TDMKalvor &dm, TDMKalvorList *lists, QWidget *parent = nullptr);

    // The grid from the condition list and the set's rows; marks nothing.
    void load(const CachedDataSet &tabQuantites);
    // The save's write-back (only when the quantities changed).
    void writeBack(CachedDataSet &tabQuantites, int recordId);


    // The grid's actions.
    void Add() override;
    void Edit() override;
    void Delete() override;
    void CustomizeQuantities() override;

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
};
