#pragma once

#include <QDialog>

class DatabaseProgressPanel;
class DatabaseUi;
class QComboBox;
class QPushButton;
class QWidget;
class TDMKalvor;

// Manage Database: open, create, switch to and forget collection files, back
// the open one up and restore it. Several steps may be taken before the
// dialog closes; the flags collect what happened for the main window.
class TfrmKalvorDatabaseManage : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorDatabaseManage(TDMKalvor &dm, DatabaseUi &ui, QWidget *parent = nullptr);

    bool bDatabaseChange = false;     // another file was opened
    bool bDatabaseRestore = false;    // the current file was restored
    bool bDatabaseBackup = false;     // a backup was made
    bool bDatabaseListChange = false; // the known files changed

    // A backup or restore is running on its worker.
    bool IsBusy() const;

    QComboBox *cbDatabaseList;
    QPushButton *btnOpenDatabase;
    QPushButton *btnCreateDatabase;
    QPushButton *btnChange;
    QPushButton *btnRemove;
    QPushButton *btnBackup;
    QPushButton *btnRestore;
    QPushButton *btnClose;
    DatabaseProgressPanel *pnlProgress;

signals:
    // A backup or restore ended (after its message).
    void operationFinished(bool succeeded);

public slots:
    void btnOpenDatabaseClick();
    void btnCreateDatabaseClick();
    void btnChangeClick();
    void btnRemoveClick();
    void btnBackupClick();
    void btnRestoreClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FillDatabaseList();
    QString SelectedDatabase() const;
    void OpenAndReport(const QString &path);
    void ShowProgress(bool running);
    void OperationDone(bool succeeded);

    TDMKalvor &m_dm;
    DatabaseUi &m_ui;
    QWidget *pnlButtons;
    bool m_restoreRunning = false;
};
