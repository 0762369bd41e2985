#pragma once

#include "editing/PurchasesSales.h"

#include <QHash>
#include <QWidget>

#include <functional>

class CachedDataSet;
class MoneyRowsGrid;
class QAction;
class QLineEdit;
class QTimer;
class RecordDetailSets;
struct RecordChangeMarks;
class TDMKalvor;
class TDMKalvorList;

// The record editor's "Purchases / Sales" tab: the record's purchases and
// sales in two grids, each with "Add", "Edit", "Delete" and "Restore
// Defaults", and the "Sums:" of both. Changes stay in the editor's detail
// sets, marked for its save.
class RecordPurchasesSalesTab : public QWidget
{
    Q_OBJECT
public:
    RecordPurchasesSalesTab(TDMKalvor &dm, TDMKalvorList &lists, RecordDetailSets &details, RecordChangeMarks &marks,
                            std::function<qint64()> recordId, QWidget *parent = nullptr);

    // After the editor loaded the record's details.
    void load();

    MoneyRowsGrid *grid(MoneyKind kind) const { return kind == MoneyKind::Purchases ? m_purchases : m_sales; }
    // The tab's actions by object name: "acnPurchaseAdd", "acnPurchaseEdit",
    // "acnPurchaseDelete", "acnPurchaseRestoreDefaults", the same with "Sale".
    QAction *action(const QString &name) const;

    void Add(MoneyKind kind);
    void Edit(MoneyKind kind);
    void Delete(MoneyKind kind);
    void RestoreDefaults(MoneyKind kind);
    // The dialog of Add and Edit, created through this hook so tests can
    // fill it; true for OK.
    std::function<bool(QDialog &)> execDialog;

    QLineEdit *edtPurchaseSum;
    QLineEdit *edtSaleSum;
    QLineEdit *edtSum;
    QLineEdit *edtPurchaseAverage;
    QLineEdit *edtSaleAverage;

    // Recomputes the five sums now.
    void showTotals();

private:
    QWidget *createGridBox(MoneyKind kind, MoneyRowsGrid *&grid);
    CachedDataSet &set(MoneyKind kind) const;
    void mark(MoneyKind kind);
    void postPending();
    bool runDialog(MoneyKind kind, int row);

    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    RecordDetailSets &m_details;
    RecordChangeMarks &m_marks;
    std::function<qint64()> m_recordId;
    MoneyRowsGrid *m_purchases = nullptr;
    MoneyRowsGrid *m_sales = nullptr;
    QTimer *m_totalsTimer;
};
