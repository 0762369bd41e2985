#pragma once

#include <QDialog>

class TfrmKalvorDlgAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgAbout(QWidget *parent = nullptr);
};

// The welcome dialog of the first start.
class TfrmKalvorDlgFirstStart : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgFirstStart(QWidget *parent = nullptr);

signals:
    void helpRequested();
};
