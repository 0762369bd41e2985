#pragma once

#include "editing/QuantityEditing.h"

#include "editing/ConditionGrid.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class TDMKalvorList;

// "Edit Multi Quantities": one condition and the values to give it in every
// selected record. Each value has a box beside it; changing a value ticks its
// box when the value is not blank and clears it when it is. Only ticked
// values are written.
class TfrmKalvorCollectionMultiEditQuantity : public QDialog, public QuantityRowInputs
{
    Q_OBJECT
public:
    TfrmKalvorCollectionMultiEditQuantity(TDMKalvorList *lists, int selectedCount, QWidget *parent = nullptr);

    // What to write: the ticked values (the inputs take only numbers where
    // numbers belong, so a blank number is 0).
    MultiQuantityEdit edit() const;

    QRadioButton *rbEditExisting;
    QRadioButton *rbAddNew;
    // The box beside each value, by the value's column (QuantityColumn).
    QCheckBox *tick(int column) const { return m_ticks.value(column); }

private:
    QHash<int, QCheckBox *> m_ticks;
};
