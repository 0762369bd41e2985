#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class RecordFieldInputs;
class TDMKalvor;
class TDMKalvorList;

// "Default Values": the values every new record starts with, kept in the
// collection file. Only filled inputs are defaults. A save the file refuses
// keeps the dialog open with everything typed.
class TfrmKalvorDefaultValues : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorDefaultValues(TDMKalvor &dm, TDMKalvorList &lists, QWidget *parent = nullptr);

    // "acnSaveAndClose", "acnCancelAndClose", "acnClearAll".
    QAction *action(const QString &name) const;
    RecordFieldInputs *inputs() const { return m_inputs; }
    QCheckBox *chkUseInAutomaticImport;

public slots:
    // Stores the defaults and closes with OK; stays open when a value is
    // not usable or the file refuses them.
    void SaveAndClose();
    // Empties every input; the import option stays as it is.
    void ClearAll();

private:
    void loadValues();

    TDMKalvor &m_dm;
    RecordFieldInputs *m_inputs;
};
