#pragma once

#include "collection/CollectionFilter.h"
#include "collection/CollectionQuickFilters.h"
#include "platform/firebird/FbAttachment.h"

#include <QThread>

#include <functional>
#include <memory>
#include <optional>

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
    // Without the view-by list the widget is the status tree alone, as the
    // Statistics page shows it (the page has a "View by" of its own).
    explicit TfrmKalvorCollectionFilters(TDMKalvor &dataModule, QWidget *parent = nullptr, bool withViewByList = true);

    // Rebuild a list from the open file. With keepChecks the ticked rows are
    // ticked again; false when ticked values were not found again.
    bool SetViewByStatusGrid(bool keepChecks);
    // The "View by" choices again with the current custom captions; the
    // choice stays where it was and nothing reloads.
    void SetViewByCaptions();
    bool SetDataSetFilteredBy(bool keepChecks);
    // The same rebuild of the view-by list with its statement run on a
    // worker, so a large file does not hold up the window; `then` gets the
    // result once the list is filled. A newer rebuild overtakes an older
    // one, whose `then` is dropped.
    void RefillViewByInBackground(bool keepChecks, std::function<void(bool)> then = {});
    bool isRefillingViewBy() const { return m_viewByReader != nullptr; }
    // The first fill of both lists, read on a worker with its own attachment
    // so the window stays responsive on a large file; nothing is ticked yet.
    void FillInBackground(const QString &databaseFile, const FbConnectOptions &options);
    bool isFilling() const { return m_filler != nullptr; }
    // Where the "SetDataSetFilteredBy" timing goes while a debugger is
    // attached.
    void setDebugLog(std::function<void(const QString &)> log) { m_debugLog = std::move(log); }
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
    // The lists' first fill on a worker has ended.
    void filled();
    // The status tree was built again from the file.
    void statusTreeRebuilt();
    // A status tick loaded the list without waiting for the view-by counts;
    // they are to be read again once the list is shown.
    void viewByCountsDue();

public:
    ~TfrmKalvorCollectionFilters() override;

private:
    StatusTreeRows readStatusTree();
    QVector<ViewByRow> readViewBy(ViewBy view);
    void storeCountryCount(int count);
    bool fillStatusTree(const StatusTreeRows &data, bool keepChecks);
    bool fillViewBy(const QVector<ViewByRow> &rows, ViewBy view, bool keepChecks);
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
    std::unique_ptr<QThread> m_filler;
    std::function<void(const QString &)> m_debugLog;
    void logViewByTime(qint64 milliseconds) const;
    std::unique_ptr<QThread> m_viewByReader;
    struct ViewByRefill
    {
        bool keepChecks = false;
        std::function<void(bool)> then;
    };
    std::optional<ViewByRefill> m_pendingRefill;
    QVector<ViewByRow> m_readViewBy;
    bool m_readFailed = false;
    int m_refillRequest = 0;
    StatusTreeRows m_filledStatus;
    QVector<ViewByRow> m_filledViewBy;
    bool m_fillFailed = false;
    int m_generation = 0; // counts list fills, so a late background fill can tell it is stale
};
