#pragma once

#include "editing/PurchasesSales.h"

#include <QDialog>

#include <functional>

class CachedDataSet;
class MoneyPersonChooser;
class NullableDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TDMKalvor;
class TDMKalvorList;

// The dialog of one purchase or sale row ("Add Purchase" / "Add Sale", also
// when editing). It edits the row it is given in the caller's set, as the
// user types; the caller keeps or drops the row afterwards.
class TfrmKalvorCollectionAddMoneyRow : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorCollectionAddMoneyRow(TDMKalvor &dm, TDMKalvorList &lists, MoneyKind kind, CachedDataSet &set, int row,
                                    QWidget *parent = nullptr);

    MoneyKind kind() const { return m_kind; }
    // "You have N selected records", hidden unless the caller shows it.
    void showSelectedRecords(int count);

    // Run on OK once the row has content: false keeps the dialog open with
    // what was typed (the caller has said why).
    std::function<bool()> onAccept;

    NullableDateEdit *edtDate;
    QLineEdit *edtQuantity;
    QLineEdit *edtValue;
    QLineEdit *edtSum;
    MoneyPersonChooser *cbPerson;
    QPlainTextEdit *memNote;
    QLabel *labSelectedRecords;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int row() const;
    void showRow();
    void writeQuantityAndValue();
    void showSum();

    MoneyKind m_kind;
    CachedDataSet &m_set;
    QVariant m_key; // the row's key, or its position when it has none
    int m_row;
    bool m_showing = false;
};

class TfrmKalvorCollectionAddPurchase : public TfrmKalvorCollectionAddMoneyRow
{
    Q_OBJECT
public:
    TfrmKalvorCollectionAddPurchase(TDMKalvor &dm, TDMKalvorList &lists, CachedDataSet &set, int row, QWidget *parent = nullptr)
        : TfrmKalvorCollectionAddMoneyRow(dm, lists, MoneyKind::Purchases, set, row, parent)
    {
    }
};

class TfrmKalvorCollectionAddSale : public TfrmKalvorCollectionAddMoneyRow
{
    Q_OBJECT
public:
    TfrmKalvorCollectionAddSale(TDMKalvor &dm, TDMKalvorList &lists, CachedDataSet &set, int row, QWidget *parent = nullptr)
        : TfrmKalvorCollectionAddMoneyRow(dm, lists, MoneyKind::Sales, set, row, parent)
    {
    }
};

// The dialog of the kind.
TfrmKalvorCollectionAddMoneyRow *NewMoneyRowDialog(TDMKalvor &dm, TDMKalvorList &lists, MoneyKind kind, CachedDataSet &set, int row,
                                                   QWidget *parent);
