#include "app/FormKalvorMain.h"
#include "platform/firebird/FbEnvironment.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The engine reads its lock and temp folders from the environment at its
    // first call, so they are settled before anything else happens.
    FbEnvironment::prepare();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalvor 2014"));

    TfrmKalvorMain mainWindow;
    mainWindow.show();
    return app.exec();
}
