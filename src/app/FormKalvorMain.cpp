#include "app/FormKalvorMain.h"

TfrmKalvorMain::TfrmKalvorMain(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kalvor 2014"));
    resize(1200, 770);
}
