#pragma once

#include "lists/LookupListEditors.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class DataSetTableModel;
class TDMKalvor;
class TDMKalvorList;

// The person dialog ("Add Record"): the five fields of a person.
class TfrmKalvorListPeopleAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorListPeopleAdd(const PersonValues &values, QWidget *parent = nullptr);
    PersonValues values() const;
    QLineEdit *nameEdit() const { return edtName; }

public slots:
    // OK only with a name; otherwise the focus goes back to it.
    void accept() override;

private:
    QLineEdit *edtName;
    QPlainTextEdit *memAddress;
    QLineEdit *edtPhone;
    QLineEdit *edtEmail;
    QPlainTextEdit *memNote;
};

// The people list. Every change is written at once; a change that fails is
// dropped and the message says why.
class TfrmKalvorListPeople : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorListPeople(TDMKalvor &dm, TDMKalvorList &lists, QWidget *parent = nullptr);

    // True when anything was written (callers reload what shows people).
    bool FChanged = false;

    QTableView *view() const { return grdPeople; }
    PeopleEditor &editor() { return m_editor; }
    // The person dialog is created through this hook so tests can fill it.
    std::function<bool(TfrmKalvorListPeopleAdd &)> execPersonDialog;

public slots:
    void acnAddExecute();
    void acnEditExecute();
    void acnDeleteExecute();

private:
    int currentId() const;
    void selectId(int id);
    void showNote();

    TDMKalvor &m_dm;
    PeopleEditor m_editor;
    QTableView *grdPeople;
    DataSetTableModel *m_model;
    QLabel *lblNote;
};
