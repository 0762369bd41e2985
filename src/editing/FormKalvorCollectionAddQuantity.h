#pragma once

#include "collection/CollectionDetails.h"

#include "editing/ConditionGrid.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class TDMKalvorList;

// "Add Quantity" (also when editing): the values of one quantity row. It
// edits a copy of the row it is given; the caller posts what row() returns
// when the dialog closes with OK. OK always closes.
class TfrmKalvorCollectionAddQuantity : public QDialog, public QuantityRowInputs
{
    Q_OBJECT
public:
    // `lists` (may be null) fills the three editable lists.
    explicit TfrmKalvorCollectionAddQuantity(TDMKalvorList *lists, QWidget *parent = nullptr);

    void setRow(const QuantityRow &row);
    // The row given with the dialog's values; its ID and position kept.
    QuantityRow row() const;


protected:
    void showEvent(QShowEvent *event) override;

private:
    QuantityRow m_row;
    QString m_conditionShown;
};

// Opens the dialog on a copy of the row; on OK the row takes its values.
bool ExecQuantityDialog(TDMKalvorList *lists, QWidget *parent, QuantityRow &row);
