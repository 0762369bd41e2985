/*
 * Holds the two attachments to the open collection file and three cached datasets over its
 * file-level rows. SetConnection lets go of the old file, checks the new one on a short-lived
 * probe attachment, upgrades it through UpdateDatabase when its version is behind, then attaches
 * ADConnection1, opens the datasets and attaches ADConnection2. Disconnect and each connect raise
 * a shared generation counter, so results read under an earlier connection can be recognised as
 * stale. The Insert setters all edit row 0 of tabDatabaseInfo through writeDatabaseInfo and apply
 * the change at once.
 */
#include "db/DataModuleKalvor.h"

#include "common/QorSettings.h"
#include "db/DatabaseUpgrade.h"
#include "db/KalvorDataBaseManagment.h"
#include "db/KalvorSchema.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/FbTransaction.h"

#include <QDir>
#include <QFileInfo>

QString MissingResourceMessage(const QString &path)
{
    return MissingResourceError(path).message();
}

// The datasets are bound to ADConnection1 here but opened only after it attaches. A language file
// that cannot be read is shown as information and leaves cdsLanguages empty instead of failing
// construction.
TDMKalvor::TDMKalvor(DatabaseUi *ui, QObject *parent)
    : QObject(parent)
    , tabDatabaseInfo(&ADConnection1, QStringLiteral("tabDatabaseInfo"))
    , tabStatistics(&ADConnection1, QStringLiteral("tabStatistics"))
    , tabDefaultValues(&ADConnection1, QStringLiteral("tabDefaultValues"))
    , m_ui(ui)
{
    tabDatabaseInfo.setUpdateTable(QStringLiteral("COM_DATABASE"), QStringLiteral("COM_DATABASE_ID_GEN"));
    tabStatistics.setUpdateTable(QStringLiteral("BAN_STATISTICS"), QStringLiteral("BAN_STATISTICS_ID_GEN"));
    tabDefaultValues.setUpdateTable(QStringLiteral("BAN_DEFAULT_VALUES"), QStringLiteral("BAN_DEFAULT_VALUES_ID_GEN"));
    FConnectOptions.password = Settings().FDatabasePassword;

    const QString languageFile = ResourceFolder() + QStringLiteral("/Language.dat");
    try {
        cdsLanguages = ReadLanguageFile(languageFile);
    } catch (const KalvorError &e) {
        if (m_ui)
            m_ui->showMessage(DatabaseUi::MessageKind::Information, e.message());
    }
}

TDMKalvor::~TDMKalvor()
{
    Disconnect();
}

void TDMKalvor::Disconnect()
{
    // Raised before anything closes, so whatever was read under the old connection is already
    // stale when disconnected() fires.
    ++m_connectionGeneration;
    tabDatabaseInfo.close();
    tabStatistics.close();
    tabDefaultValues.close();
    try {
        // A KalvorError from a detach is swallowed, so disconnected() is still emitted.
        ADConnection2.detach();
        ADConnection1.detach();
    } catch (const KalvorError &) {
        // Nothing holds a transaction here; a refusal leaves the engine to
        // drop the attachment when the process ends.
    }
    emit disconnected();
}

// Runs three checks in order on a read-only transaction: COM_DATABASE exists, it yields a version,
// and that version is not above CurrentVersion. A file one version above is refused; one below is
// returned so the caller can upgrade it.
int CheckIsCollection(FbAttachment &attachment)
{
    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    const bool hasInfo = tr.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'COM_DATABASE'")).toInt() > 0;
    if (!hasInfo)
        throw KalvorError(QStringLiteral("The file is not a Kalvor collection."));
    const QVariant version = tr.scalar(QStringLiteral("SELECT MAX(DATABASE_VERSION) FROM COM_DATABASE"));
    if (!version.isValid())
        throw KalvorError(QStringLiteral("The file is not a Kalvor collection: it has no version."));
    if (version.toInt() > KalvorSchema::CurrentVersion)
        throw KalvorError(QStringLiteral("The collection was written by a newer version of Kalvor (database version %1). "
                                         "Update Kalvor to open it.")
                              .arg(version.toInt()));
    tr.commit();
    return version.toInt();
}

// An empty path falls back to the main known file. If that is empty too, nothing changes and the
// current state is returned. A path that is not a regular file returns false before the open
// connection is touched.
bool TDMKalvor::SetConnection(const QString &path)
{
    QString file = path.trimmed();
    if (file.isEmpty())
        file = KnownDatabases(Settings().FIniDatabaseUserSettings).mainEntry();
    if (file.isEmpty())
        return isConnected();
    if (!QFileInfo(file).isFile())
        return false;

    const QFileInfo info(file);
    FDatabaseName = info.fileName();
    FDatabasePath = QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/'));
    try {
        // The old file is let go first, because UpdateDatabase needs a file that nobody holds.
        Disconnect();
        // Look before attaching for good: a file that is not a collection is
        // left exactly as it was.
        int version = 0;
        {
            // The probe is scoped so that it is gone before UpdateDatabase works on the file.
            FbAttachment probe;
            probe.attach(info.absoluteFilePath(), FConnectOptions);
            version = CheckIsCollection(probe);
        }
        if (version < KalvorSchema::CurrentVersion)
            UpdateDatabase(info.absoluteFilePath());
        ADConnection1.attach(info.absoluteFilePath(), FConnectOptions);
        // Must follow the attach of ADConnection1, since it opens the datasets on that connection.
        ADConnection1AfterConnect();
        ADConnection2.attach(info.absoluteFilePath(), FConnectOptions);
    } catch (const KalvorError &e) {
        Disconnect();
        if (m_ui)
            m_ui->showMessage(DatabaseUi::MessageKind::Error,
                              QStringLiteral("Error at Opening Database.\nError Message: ") + e.message());
        return false;
    }
    return isConnected();
}

void TDMKalvor::ADConnection1AfterConnect()
{
    // A second raise, so that a connect differs from the disconnect that preceded it.
    ++m_connectionGeneration;
    emit connected(FDatabaseName);
    SetDataSetDatabaseInfo();
    SetDataSetStatistics();
    SetDataSetDefaultValues();
}

void TDMKalvor::SetDataSetDatabaseInfo()
{
    tabDatabaseInfo.open(QStringLiteral("SELECT * FROM COM_DATABASE"));
}

void TDMKalvor::SetDataSetStatistics()
{
    tabStatistics.open(QStringLiteral("SELECT * FROM BAN_STATISTICS WHERE ID = 1"));
}

void TDMKalvor::SetDataSetDefaultValues()
{
    tabDefaultValues.open(QStringLiteral("SELECT * FROM BAN_DEFAULT_VALUES"));
}

int TDMKalvor::DatabaseVersion() const
{
    // Returns 0 when no file is open or COM_DATABASE has no row.
    if (!tabDatabaseInfo.isOpen() || tabDatabaseInfo.rowCount() == 0)
        return 0;
    return tabDatabaseInfo.value(0, QStringLiteral("DATABASE_VERSION")).toInt();
}

void TDMKalvor::writeDatabaseInfo(const QString &field, const QVariant &value)
{
    if (!tabDatabaseInfo.isOpen() || tabDatabaseInfo.rowCount() == 0)
        throw KalvorError(QStringLiteral("No database is open."));
    tabDatabaseInfo.setValue(0, field, value);
    QStringList errors;
    // On failure the pending edit is cancelled, the lines are kept in FReconcileErrors and they
    // are thrown as one message.
    if (!tabDatabaseInfo.applyUpdates(&errors)) {
        tabDatabaseInfo.cancelUpdates();
        ReconcileErrorHandler(errors);
        throw KalvorError(QStringLiteral("Error at Applying Data.\n") + errors.join(QLatin1Char('\n')));
    }
}

void TDMKalvor::InsertDatabaseInfoBackup(const QDate &day)
{
    writeDatabaseInfo(QStringLiteral("DATABASE_LAST_BACKUP"), day);
}

void TDMKalvor::InsertCountryLanguage(const QString &languageCode)
{
    writeDatabaseInfo(QStringLiteral("COUNTRY_LANGUAGE"), languageCode);
}

void TDMKalvor::InsertKeywordsLanguage(const QString &languageCode)
{
    writeDatabaseInfo(QStringLiteral("KEYWORDS_LANGUAGE"), languageCode);
}

void TDMKalvor::InsertLookupLastUpdate()
{
    writeDatabaseInfo(QStringLiteral("LOOKUP_LAST_UPDATE"), QDate::currentDate());
}

void TDMKalvor::UpdateDatabase(const QString &file)
{
    // Cleared so that the list holds only this upgrade's failures. The grid layout file is removed
    // only once the file reaches the current version.
    FReconcileErrors.clear();
    const int version = UpgradeCollectionFile(file, FConnectOptions, m_ui, &FReconcileErrors);
    if (version >= KalvorSchema::CurrentVersion && !Settings().FIniGridUserSettings.isEmpty())
        QFile::remove(Settings().FIniGridUserSettings); // its layouts name the dropped columns
}
