#pragma once

#include <QDialog>

class DatabaseUi;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDMKalvor;

// Shown at start when no usable collection file is configured: create the
// first file (optionally with the sample banknotes) or open one. The dialog
// ends with OK only when a file was opened (FbOK).
class TfrmKalvorDlgStartSelectDatabase : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorDlgStartSelectDatabase(TDMKalvor &dm, DatabaseUi &ui, QWidget *parent = nullptr);

    bool FbOK = false;

    // The file proposed for a new collection.
    static QString DefaultDatabaseFile();

    QRadioButton *rbCreateNew;
    QRadioButton *rbOpenExisting;
    QLineEdit *edtNewDatabase;
    QLineEdit *edtOpenDatabase;
    QToolButton *btnNewDatabase;
    QToolButton *btnOpenDatabase;
    QPushButton *btnOK;
    QPushButton *btnClose;

public slots:
    void btnOKClick();
    void btnCloseClick();
    void btnNewDatabaseClick();
    void btnOpenDatabaseClick();
    void done(int result) override;

private:
    void chooseCreate(bool create);
    QString browseFolder() const;

    TDMKalvor &m_dm;
    DatabaseUi &m_ui;
};
