#pragma once

#include <QMainWindow>

class QLabel;
class TDMKalvor;

class TfrmKalvorMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmKalvorMain(TDMKalvor *dataModule, QWidget *parent = nullptr);

private:
    QLabel *labCurrentDatabase;
};
