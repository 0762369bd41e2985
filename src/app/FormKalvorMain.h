#pragma once

#include <QMainWindow>

class TfrmKalvorMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmKalvorMain(QWidget *parent = nullptr);
};
