/*
 * Declares the backup-and-restore dialog: the form type picks which of its two forms is meant. The
 * user-interface pieces are public members, and a DatabaseProgressPanel is declared among them.
 * Its reject and closeEvent are overridden next to an IsBusy query.
 */
#pragma once

#include <QDialog>

class DatabaseProgressPanel;
class DatabaseUi;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDMKalvor;

// The ribbon's Backup and Restore: one dialog, in backup (1) or restore (2)
// form. It ends with OK after a successful backup or restore.
class TfrmKalvorDatabaseBackupRestore : public QDialog
{
    Q_OBJECT
public:
    enum { FormBackup = 1, FormRestore = 2 };
    // The data module and the user-interface helper are held by reference, so both must outlive
    // the dialog.
    TfrmKalvorDatabaseBackupRestore(TDMKalvor &dm, DatabaseUi &ui, int formType = FormBackup, QWidget *parent = nullptr);

    // Holds FormBackup or FormRestore.
    int FFormType;

    bool IsBusy() const;

    QGroupBox *grpMain;
    QWidget *pnlBackup;
    QWidget *pnlRestore;
    QLineEdit *edtTargetDirectory;
    QLineEdit *edtSourceFile;
    QToolButton *btnTargetDirectory;
    QToolButton *btnSourceFile;
    QPushButton *btnAction;
    QPushButton *btnCancel;
    DatabaseProgressPanel *pnlProgress;

signals:
    void operationFinished(bool succeeded);

public slots:
    void btnActionClick();
    void btnTargetDirectoryClick();
    void btnSourceFileClick();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowProgress(bool running);
    void OperationDone(bool succeeded);

    TDMKalvor &m_dm;
    DatabaseUi &m_ui;
};
