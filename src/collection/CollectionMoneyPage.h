#pragma once

#include "editing/PurchasesSales.h"

#include <QWidget>

#include <functional>
#include <memory>

class CachedDataSet;
class MoneyRowsGrid;
class QAction;
class QDialog;
class TDMKalvor;
class TDMKalvorList;

// The "Purchases" or "Sales" tab of the Collection page's bottom details:
// the current record's rows in the shared grid, written to the file at once,
// each change in a transaction of its own. The grid is read-only until a
// cell is double-clicked (without Shift or Ctrl); the in-place editing ends
// when the row is posted or the grid is left.
class CollectionMoneyPage : public QWidget
{
    Q_OBJECT
public:
    // `viewBy`: the page's current grouping, to tell whether it must be read
    // again after a write.
    CollectionMoneyPage(TDMKalvor &dm, TDMKalvorList &lists, MoneyKind kind, std::function<int()> viewBy, QWidget *parent = nullptr);
    ~CollectionMoneyPage() override;

    MoneyKind kind() const { return m_kind; }
    MoneyRowsGrid *grid() const { return m_grid; }
    CachedDataSet &dataSet() const { return *m_set; }
    QAction *action(const QString &name) const;

    // The record whose rows the tab shows; they are read (again) when next
    // needed.
    void setRecord(qint64 id);
    qint64 recordId() const { return m_recordId; }
    // Reads the record's rows unless they are already there.
    void ensureLoaded();
    void reload();
    bool isLoaded() const { return m_loadedId == m_recordId && m_recordId >= 0; }

    // "Add", "Edit", "Delete", "Restore Defaults".
    void Add();
    void Edit();
    void Delete();
    void RestoreDefaults();
    // "Add Purchase" / "Add Sale" for several records: one row typed once,
    // added to each record.
    void AddToRecords(const QList<qint64> &recordIds);
    // The dialog of Add, Edit and AddToRecords, run through this hook so
    // tests can fill it; true for OK.
    std::function<bool(QDialog &)> execDialog;

    // The in-place editing state (from the double-click to the post).
    bool FBottomGridEdit = false;

signals:
    // The grouping list shows people of this kind and must be read again.
    void groupingChanged();
    // The rows changed: the totals follow.
    void rowsChanged();

private:
    void post(int row);
    void endInPlaceEditing();
    bool write();
    bool runDialog(int row, int selectedRecords = 0, std::function<bool()> onAccept = {});
    void showError(const QString &text);
    QString layoutName() const;

    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    MoneyKind m_kind;
    std::function<int()> m_viewBy;
    std::unique_ptr<CachedDataSet> m_set;
    MoneyRowsGrid *m_grid;
    qint64 m_recordId = -1;
    qint64 m_loadedId = -1;
};
