#include "app/FormKalvorMain.h"

#include "db/DataModuleKalvor.h"

#include <QLabel>
#include <QStatusBar>

TfrmKalvorMain::TfrmKalvorMain(TDMKalvor *dataModule, QWidget *parent)
    : QMainWindow(parent)
    , labCurrentDatabase(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Kalvor 2014"));
    resize(1200, 770);
    statusBar()->addWidget(labCurrentDatabase);
    labCurrentDatabase->setText(QStringLiteral("Current Database :  ") + dataModule->FDatabaseName);
    connect(dataModule, &TDMKalvor::connected, this, [this](const QString &name) {
        labCurrentDatabase->setText(QStringLiteral("Current Database :  ") + name);
    });
}
