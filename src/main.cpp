#include "app/FormKalvorMain.h"
#include "app/WidgetDatabaseUi.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbEnvironment.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    // The engine reads its lock and temp folders from the environment at its
    // first call, so they are settled before anything else happens.
    FbEnvironment::prepare();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalvor 2014"));
    Settings().load();

    WidgetDatabaseUi ui;
    TDMKalvor dataModule(&ui);
    TfrmKalvorMain mainWindow(&dataModule);
    ui.setParent(&mainWindow);
    mainWindow.show();

    // A file named on the command line is opened like one chosen in the
    // program; otherwise the last file opened.
    const QStringList args = QApplication::arguments().mid(1);
    if (!args.isEmpty())
        OpenDatabase(dataModule, QFileInfo(args.first()).absoluteFilePath(), ui);
    else
        dataModule.SetConnection();
    return app.exec();
}
