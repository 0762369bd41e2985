#pragma once

#include "editing/MultiRecordEditing.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class RecordFieldInputs;
class TDMKalvor;
class TDMKalvorList;

// "Multi Edit": one value for chosen fields of many records. Each input has
// a box beside it; only ticked fields are written. Typing into an input ticks
// its box (and emptying it clears the box); clearing a box empties its input.
class TfrmKalvorCollectionMultiEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorCollectionMultiEdit(TDMKalvor &dm, TDMKalvorList &lists, qint64 recordCount, QWidget *parent = nullptr);

    // What to write: the ticked fields with their values.
    MultiRecordEdit edit() const;
    // Puts an earlier edit back (a save that failed reopens the dialog with it).
    void restore(const MultiRecordEdit &edit);

    // "acnSaveAndClose", "acnCancelAndClose", "acnClearAll".
    QAction *action(const QString &name) const;
    RecordFieldInputs *inputs() const { return m_inputs; }
    QLabel *labRecordCount;
    QCheckBox *chkRemoveFrontImage;
    QCheckBox *chkRemoveBackImage;
    QCheckBox *chkRemoveAdditionalImages;

public slots:
    // Closes with OK, unless a ticked input holds no value of its field's
    // type: then that input is shown with the reason.
    void SaveAndClose();
    // Empties every input and clears every box on both tabs.
    void ClearAll();

private:
    TDMKalvor &m_dm;
    RecordFieldInputs *m_inputs;
};
