#pragma once

#include "lists/LookupListEditors.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class TDMKalvor;

// Picks keywords: for one record (AListType 0) with two-state ticks, for
// several records (AListType 1) with three states: 1 add, 0 remove, -1 leave.
class TfrmKalvorMultiSelectKeywords : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorMultiSelectKeywords(TDMKalvor &dm, const QList<int> &AKeyStringListID, int AListType, QWidget *parent = nullptr);

    // (ID, name) of the rows ticked 1, in the list's order.
    QList<QPair<int, QString>> SelectedKeywords() const;
    // (ID, state) of every row, in the list's order.
    QList<QPair<int, int>> States() const;
    // Mode 1: "Remove Existing Keywords".
    bool RemoveExisting() const;

    QListWidget *list() const { return lstKeywords; }
    QCheckBox *removeExistingBox() const { return chkRemoveExisting; }

private:
    int stateOf(int row) const;
    int m_listType;
    QListWidget *lstKeywords;
    QCheckBox *chkRemoveExisting;
};
