#pragma once

#include "lists/LookupListEditors.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QTableView;
class DataSetTableModel;
class TDMKalvor;

// The condition dialog ("Add Record"): one fixed choice of condition names.
class TfrmKalvorListQuantityAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorListQuantityAdd(const QString &current, QWidget *parent = nullptr);
    QString condition() const;
    QComboBox *conditionBox() const { return cboCondition; }

private:
    QComboBox *cboCondition;
};

// The ordered condition list every record's condition grid is built from.
// Each change is written at once.
class TfrmKalvorListQuantity : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorListQuantity(TDMKalvor &dm, QWidget *parent = nullptr);

    // True when anything was written (the condition grids are rebuilt).
    bool FChanged = false;

    QTableView *view() const { return grdQuantity; }
    ConditionListEditor &editor() { return m_editor; }
    std::function<bool(TfrmKalvorListQuantityAdd &)> execConditionDialog;
    void selectId(int id);

public slots:
    void acnAddExecute();
    void acnInsertExecute();
    void acnEditExecute();
    void acnDeleteExecute();
    void acnMoveUpExecute();
    void acnMoveDownExecute();

private:
    int currentId() const;
    // Asks for a condition until it is one no other row holds (exceptId is
    // the row being edited); false when the user cancels.
    bool ask(QString *condition, const QString &current, int exceptId = 0);
    void done(bool ok, const QStringList &errors, int selectAfter);

    TDMKalvor &m_dm;
    ConditionListEditor m_editor;
    QTableView *grdQuantity;
    DataSetTableModel *m_model;
};
