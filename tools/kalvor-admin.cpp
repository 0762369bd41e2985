// kalvor-admin: collection files from the command line (cron jobs, support,
// benchmarks). Every failure prints a message and ends with a non-zero status.
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseBackup.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "db/KalvorSchema.h"
#include "platform/firebird/FbEnvironment.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbTransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Prints what the operations report; answers no to every question.
class ConsoleUi : public DatabaseUi
{
public:
    // Any message other than Information marks the run failed. The upgrade command checks this
    // flag, so a problem reported while opening counts as failure even when opening returns
    // success.
    void showMessage(MessageKind kind, const QString &text) override
    {
        if (kind != MessageKind::Information)
            failed = true;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    // Nobody is there to answer, so each question is printed with the answer it got, and no step
    // that asks for consent is agreed to.
    bool confirm(const QString &text) override
    {
        std::fprintf(stderr, "%s\n(answered No)\n", qPrintable(text));
        return false;
    }
    // File questions are cancelled and file choosers return an empty path, for the same reason.
    MissingFileChoice askMissingFile(const QString &, const QString &) override { return MissingFileChoice::Cancel; }
    QString chooseExistingFile(const QString &) override { return QString(); }
    QString chooseNewFile(const QString &) override { return QString(); }
    // Prints only when the status text changes or a positive maximum is reached. Example:
    // ("Copying", 10, 3) prints "Copying 3/10"; a following ("Copying", 10, 4) prints nothing;
    // ("Copying", 10, 10) prints "Copying 10/10". A maximum of 0 prints the bare status.
    void progress(const QString &status, int maximum, int position) override
    {
        if (status != m_status || (maximum > 0 && position == maximum)) {
            std::fprintf(stderr, "%s%s\n", qPrintable(status), maximum > 0 ? qPrintable(QStringLiteral(" %1/%2").arg(position).arg(maximum)) : "");
            m_status = status;
        }
    }
    // Set by showMessage for any non-Information message and never cleared.
    bool failed = false;

private:
    QString m_status;
};

// Status 2 marks a wrong command line, apart from the status 1 of a failed operation.
int usage()
{
    std::fprintf(stderr,
                 "usage: kalvor-admin create FILE [--sample-data]\n"
                 "       kalvor-admin info FILE\n"
                 "       kalvor-admin backup FILE TARGET.fbk\n"
                 "       kalvor-admin restore SOURCE.fbk FILE\n"
                 "       kalvor-admin upgrade FILE\n");
    return 2;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "kalvor-admin: %s\n", qPrintable(message));
    return 1;
}

// Runs one command and returns the process status. Each command needs its exact argument count,
// and anything that matches none falls through to the usage text. Paths are made absolute before
// use.
int runCommand(int argc, char *argv[])
{
    // The application object gives access to arguments(); mid(1) drops the program's own name.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.first();
    Settings().load();
    ConsoleUi ui;

    try {
        // A third argument must be exactly --sample-data, and its presence alone sets the
        // sample-data flag passed on.
        if (command == QLatin1String("create") && (args.size() == 2 || (args.size() == 3 && args[2] == QLatin1String("--sample-data")))) {
            TDMKalvor dm(&ui);
            if (!CreateDatabase(dm, QFileInfo(args[1]).absoluteFilePath(), args.size() == 3, ui))
                return 1;
            std::printf("created\n");
            return 0;
        }
        if (command == QLatin1String("info") && args.size() == 2) {
            FbAttachment db;
            db.attach(QFileInfo(args[1]).absoluteFilePath());
            // The file is checked as a collection before any query; one read-only transaction then
            // reads version, record count and last backup.
            CheckIsCollection(db);
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            const QVariant backup = tr.scalar(QStringLiteral("SELECT MAX(DATABASE_LAST_BACKUP) FROM COM_DATABASE"));
            std::printf("version: %d\nrecords: %lld\npage size: %d\nlast backup: %s\n",
                        tr.scalar(QStringLiteral("SELECT MAX(DATABASE_VERSION) FROM COM_DATABASE")).toInt(),
                        tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toLongLong(), db.pageSize(),
                        backup.isValid() ? qPrintable(backup.toDate().toString(Qt::ISODate)) : "never");
            return 0;
        }
        if (command == QLatin1String("backup") && args.size() == 3) {
            TDMKalvor dm(&ui);
            if (!dm.SetConnection(QFileInfo(args[1]).absoluteFilePath()))
                return fail(QStringLiteral("cannot open %1").arg(args[1]));
            BackupCurrentDatabase(dm, QFileInfo(args[2]).absoluteFilePath());
            std::printf("backed up\n");
            return 0;
        }
        if (command == QLatin1String("restore") && args.size() == 3) {
            const QString target = QFileInfo(args[2]).absoluteFilePath();
            // The restore goes into a separate file first, and only that result replaces the
            // target.
            const QString restored = RestoreToTemporaryFile(QFileInfo(args[1]).absoluteFilePath(), target);
            ReplaceWithRestoredFile(restored, target);
            std::printf("restored\n");
            return 0;
        }
        if (command == QLatin1String("upgrade") && args.size() == 2) {
            TDMKalvor dm(&ui);
            if (!dm.SetConnection(QFileInfo(args[1]).absoluteFilePath()))
                return fail(QStringLiteral("cannot open %1").arg(args[1]));
            // The command fails if opening reported a warning or error to the console, or if the
            // file still reads below the current schema version.
            if (ui.failed || dm.DatabaseVersion() < KalvorSchema::CurrentVersion)
                return fail(QStringLiteral("%1 is not at the current version").arg(args[1]));
            std::printf("version: %d\n", dm.DatabaseVersion());
            return 0;
        }
    } catch (const KalvorError &e) {
        return fail(e.message());
    }
    return usage();
}

} // namespace

int main(int argc, char *argv[])
{
    // The engine environment is prepared before runCommand creates any database object.
    FbEnvironment::prepare();
    const int result = runCommand(argc, argv);
    // The engine ends its work (a failed restore's included) before the
    // process does: left to the library's exit handlers, an engine thread
    // can still be running when its code is unloaded, and the process
    // crashes after it has reported its result.
    WaitForBackupAndRestoreToEnd();
    FbEnvironment::shutdown();
    return result;
}
