#pragma once

#include <QDialog>

class QPushButton;

// Asked when a known collection file is missing: search for it, remove it
// from the list, or leave it. FiType holds the choice once the dialog ends.
class TfrmKalvorDlgDatabaseNotExists : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorDlgDatabaseNotExists(const QString &databaseName, const QString &databasePath, QWidget *parent = nullptr);

    enum { TypeSearch = 0, TypeRemove = 1, TypeCancel = 2 };
    int FiType = TypeCancel;

    QPushButton *btnSearch;
    QPushButton *btnRemove;
    QPushButton *btnCancel;

private:
    void choose(int type);
};
