#pragma once

#include "collection/CollectionFilter.h"

#include <QWidget>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TDMKalvor;

// The Collection page's quick filters in the navigation pane: the status tree
// above the "View by" choice and the check list of its values, each row with
// its number of records. Ticks follow ApplyQuickFilterTick; a tick change
// waits a second for further clicks before it asks for one reload.
class TfrmKalvorCollectionFilters : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmKalvorCollectionFilters(TDMKalvor &dataModule, QWidget *parent = nullptr);

    // Rebuild a list from the open file. With keepChecks the ticked rows are
    // ticked again; false when ticked values were not found again.
    bool SetViewByStatusGrid(bool keepChecks);
    bool SetDataSetFilteredBy(bool keepChecks);
    // Back to the all rows of both lists.
    void ResetQuickFilter();

    // The ticks as the WHERE builder takes them (empty for the all row).
    QList<QuickFilterTick> statusTicks() const;
    ViewBy viewBy() const;
    QList<QuickFilterTick> viewByTicks() const;
    // Writes the three values above into the page's filter.
    void CopyTicksTo(CollectionFilterState &state) const;
    // "Status: Have; Country: Canada", empty when both all rows are ticked.
    QString QuickFilterCaption() const;

    // A widget shown above the lists (the page's record caption).
    void setTopWidget(QWidget *widget);

    QTreeWidget *statusTree() const { return tvStatus; }
    QComboBox *viewByBox() const { return cbViewBy; }
    QListWidget *viewByList() const { return lstViewBy; }

signals:
    // The ticks changed: reload the list. `fromViewByList` is true when the
    // change came from the "View by" list, whose counts can then be summed.
    void filterChanged(bool fromViewByList);

private:
    void onStatusItemChanged(QTreeWidgetItem *item);
    void onViewByItemChanged(QListWidgetItem *item);
    void onViewByChosen();

    TDMKalvor &m_dataModule;
    QVBoxLayout *m_layout;
    QTreeWidget *tvStatus;
    QComboBox *cbViewBy;
    QListWidget *lstViewBy;
    QTimer *tmrViewByListStatus;
    QTimer *tmrViewByList;
    ViewBy m_shownView = ViewBy::Country;
    bool m_statusReloadDue = false;
    bool m_viewByReloadDue = false;
    bool m_updating = false;
};
