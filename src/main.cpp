#include "app/FormKalvorDlgStartSelectDatabase.h"
#include "app/FormKalvorMain.h"
#include "app/KalvorLook.h"
#include "app/SingleInstance.h"
#include "app/WidgetDatabaseUi.h"
#include "collection/CollectionSearchIndex.h"
#include "collection/FormKalvorCollection.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseBackup.h"
#include "db/KalvorDataBaseManagment.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/firebird/FbEnvironment.h"
#include "web/CatalogLookupRefresher.h"

#include <QApplication>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTimer>

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// A desktop that logs out sends SIGTERM. The engine's client library claims
// SIGTERM and SIGINT for itself and would leave the program running, so they
// are taken back here and turned into an orderly close of the window.
void closeOnTerminate(QWidget &window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        // A page may keep the window open to save what the user typed.
        if (window.close())
            QApplication::quit();
    });
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);
}

} // namespace

static int runKalvor(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The engine reads its lock and temp folders from the environment at its
    // first call, so they are settled before anything else happens.
    FbEnvironment::prepare();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalvor 2014"));

    QStringList files = QApplication::arguments().mid(1);
    // For the start-up benchmark: end as soon as the window has been shown,
    // once the Collection page has listed its first window, or once the
    // page's reads in the background (the quick filters, then the search
    // index) are done.
    const bool quitWhenShown = files.removeAll(QStringLiteral("--quit-when-shown")) > 0;
    const bool quitWhenListed = files.removeAll(QStringLiteral("--quit-when-listed")) > 0;
    const bool quitWhenIndexed = files.removeAll(QStringLiteral("--quit-when-indexed")) > 0;

    // One copy per user: a second start hands its file to the first and ends.
    SingleInstance instance;
    QStringList absoluteFiles;
    for (const QString &f : files)
        absoluteFiles.append(QFileInfo(f).absoluteFilePath());
    if (!instance.claim(absoluteFiles))
        return 0;

    Settings().FIsDebugged = IsDebuggerAttached();
    Settings().load();
    ApplyKalvorLook(Settings().FColorScheme, Settings().FRibbonStyle);

    WidgetDatabaseUi ui;
    TDMKalvor dataModule(&ui);
    if (!absoluteFiles.isEmpty()) {
        OpenDatabase(dataModule, absoluteFiles.first(), ui);
    } else if (!dataModule.SetConnection()) {
        const QString last = KnownDatabases(Settings().FIniDatabaseUserSettings).mainEntry();
        if (last.isEmpty() || !QFileInfo(last).isFile()) {
            // No usable file: the user creates or opens one, or the program ends.
            TfrmKalvorDlgStartSelectDatabase start(dataModule, ui);
            ui.setParent(&start);
            Settings().FApplicationLanguage = QStringLiteral("en");
            Settings().FColnectLanguage = QStringLiteral("en");
            if (start.exec() != QDialog::Accepted)
                return 0;
        }
        // A file that exists but failed to open was reported; the window
        // comes up without a connection.
    }

    TDMKalvorList lists(dataModule);
    if (dataModule.isConnected())
        lists.SetDataSetApplicationStart();
    TfrmKalvorMain mainWindow(dataModule, ui);
    mainWindow.FAutomaticUpdateCheck = true;
    mainWindow.setListModule(&lists);
    CatalogLookupRefresher lookupRefresher(dataModule);
    mainWindow.setLookupRefresher(&lookupRefresher);
    ui.setParent(&mainWindow);
    QObject::connect(&instance, &SingleInstance::activationRequested, &mainWindow, [&](const QStringList &arguments) {
        if (mainWindow.isMinimized())
            mainWindow.showNormal();
        mainWindow.raise();
        mainWindow.activateWindow();
        if (!arguments.isEmpty())
            mainWindow.SwitchDatabase(arguments.first());
    });
    closeOnTerminate(mainWindow);
    mainWindow.show();
    if (quitWhenListed || quitWhenIndexed) {
        auto *collection = qobject_cast<TfrmKalvorCollection *>(mainWindow.page(TfrmKalvorMain::ModuleCollection));
        if (!collection)
            return 1;
        const auto quit = [&](const char *what, bool ok) {
            // Printed now: ending the program afterwards waits for work
            // still running in the background.
            std::printf("%s after %lld ms\n", what, sinceStart.elapsed());
            std::fflush(stdout);
            mainWindow.FForceClose = true;
            mainWindow.close();
            QApplication::exit(ok ? 0 : 1);
        };
        if (quitWhenListed)
            QObject::connect(collection, &TfrmKalvorCollection::loadFinished, &app, [quit](bool ok) { quit("listed", ok); });
        else
            QObject::connect(collection->searchIndexer(), &CollectionSearchIndexer::ready, &app, [quit] { quit("search index read", true); });
    }
    if (quitWhenShown) {
        QTimer::singleShot(0, &app, [&] {
            std::printf("shown after %lld ms\n", sinceStart.elapsed());
            std::fflush(stdout);
            mainWindow.FForceClose = true;
            mainWindow.close();
            QApplication::quit();
        });
    }
    return app.exec();
}

int main(int argc, char *argv[])
{
    const int result = runKalvor(argc, argv);
    // A backup or restore the user stopped may still be running to its end
    // inside the engine; it removes its temporary file when it does.
    WaitForBackupAndRestoreToEnd();
    // Every window, page and attachment is gone: the engine ends its work
    // with a bounded wait instead of the library's unbounded one at exit.
    FbEnvironment::shutdown();
    return result;
}
