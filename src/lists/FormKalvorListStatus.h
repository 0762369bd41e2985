#pragma once

#include "lists/KalvorStatus.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TDMKalvor;

// Asks for one name: "Add Group", "Insert Group", "Edit Group", "Edit Status".
class TfrmKalvorListStatusAddGroup : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorListStatusAddGroup(const QString &caption, const QString &label, const QString &name, QWidget *parent = nullptr);
    QString name() const;
    QLineEdit *nameEdit() const { return edtName; }
public slots:
    void accept() override;

private:
    QLineEdit *edtName;
};

// Asks for a status name and its group: "Add Status" (group free) or
// "Insert Status" (group fixed).
class TfrmKalvorListStatusAddStatus : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorListStatusAddStatus(const QString &caption, const QString &groupLabel, const QList<QPair<int, QString>> &groups,
                                  int currentGroupId, bool groupFixed, QWidget *parent = nullptr);
    QString name() const;
    int groupId() const;
    QLineEdit *nameEdit() const { return edtName; }
    QComboBox *groupBox() const { return cboGroup; }
public slots:
    void accept() override;

private:
    QLineEdit *edtName;
    QComboBox *cboGroup;
};

// "Edit Statuses": groups and statuses with add, insert, edit, delete and
// move. Every change stays in memory until "Save and close", which writes all
// of it in one transaction; the dialog closes with OK only after that worked.
class TfrmKalvorListStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorListStatus(TDMKalvor &dm, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return tvStatus; }
    StatusTreeEditor &editor() { return m_editor; }
    // Runs the small name dialogs; tests replace it to fill them in.
    std::function<bool(QDialog &)> execDialog;
    bool selectId(int id);

public slots:
    void acnAddGroupExecute();
    void acnInsertGroupExecute();
    void acnAddStatusExecute();
    void acnInsertStatusExecute();
    void acnEditExecute();
    void acnDeleteExecute();
    void acnMoveFirstExecute();
    void acnMoveUpExecute();
    void acnMoveDownExecute();
    void acnMoveLastExecute();
    void acnSaveExecute();
    void reject() override;

private:
    int currentId() const;
    int currentGroupId() const;
    void rebuild(int selectId);
    void moveCurrent(int delta, bool toEnd);
    QList<QPair<int, QString>> groupChoices() const;
    bool askName(QDialog &dialog, const std::function<bool()> &taken);

    TDMKalvor &m_dm;
    StatusTreeEditor m_editor;
    QTreeWidget *tvStatus;
    QMenu *mnuGroup;
    QMenu *mnuStatus;
};
