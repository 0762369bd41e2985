#pragma once

#include "lists/LookupListEditors.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TDMKalvor;
class TDMKalvorList;
class DataSetTableModel;
class LookupFilterProxy;

// The dialog shared by countries and keywords: a name field, the list of
// names, add / remove / rename, and one save of every change.
class TfrmKalvorListLookup : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorListLookup(TDMKalvor &dm, TDMKalvorList &lists, LookupListEditor::Kind kind, QWidget *parent = nullptr);
    ~TfrmKalvorListLookup() override;

    // True after "Save and close" when at least one row was renamed.
    bool bRename = false;

    // For tests and callers that drive the dialog in code.
    QLineEdit *nameEdit() const { return edtName; }
    QCheckBox *hideSystemBox() const { return chkHideSystem; }
    QTableView *view() const { return grdList; }
    LookupListEditor &editor() { return m_editor; }
    bool selectName(const QString &name);

public slots:
    void acnAddExecute();
    void acnRemoveExecute();
    void acnRenameExecute();
    void acnSaveExecute();
    void reject() override;

private:
    int currentId() const;
    int nameColumnIndex() const;
    void focusName();
    void currentChanged();

    TDMKalvor &m_dm;
    TDMKalvorList &m_lists;
    LookupListEditor m_editor;
    QString m_formName;
    QLineEdit *edtName = nullptr;
    QCheckBox *chkHideSystem = nullptr;
    QTableView *grdList = nullptr;
    DataSetTableModel *m_model = nullptr;
    LookupFilterProxy *m_proxy = nullptr;
};
