#pragma once

#include "lists/KalvorStatus.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;
class TDMKalvor;

// "Edit Status" of the Collection page: the status tree for one record
// (AListType 0, two-state ticks) or several (AListType 1, three states with
// "Remove Existing Statuses"). "Save and close" writes the links in one
// transaction; the dialog closes with OK only when that succeeded.
class TfrmKalvorMultiSelectStatus : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorMultiSelectStatus(TDMKalvor &dm, const QList<int> &recordIds, int AListType, QWidget *parent = nullptr);

    // After OK: the new STATUS_ID / STATUS_NAME of every record written, for
    // the page's list rows. Empty when nothing had to be written.
    QHash<int, StatusCodes> FStatusCodes;

    QTreeWidget *tree() const { return tvStatus; }
    QCheckBox *removeExistingBox() const { return chkRemoveExisting; }
    QTreeWidgetItem *itemForStatus(int statusId) const;

public slots:
    void acnSaveExecute();

private:
    int stateOf(QTreeWidgetItem *item) const;

    TDMKalvor &m_dm;
    QList<int> m_records;
    int m_listType;
    QTreeWidget *tvStatus;
    QCheckBox *chkRemoveExisting;
};
