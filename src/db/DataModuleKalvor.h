#pragma once

#include "db/DatabaseUi.h"
#include "db/ShippedFiles.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"

#include <QDate>
#include <QObject>
#include <QStringList>

// The connection to the current collection file and the file-level rows:
// COM_DATABASE, the statistics row and the default values.
class TDMKalvor : public QObject
{
    Q_OBJECT
public:
    explicit TDMKalvor(DatabaseUi *ui, QObject *parent = nullptr);
    ~TDMKalvor() override;

    // Connects both connections to a file (the main entry of the known-files
    // list when the path is empty) and brings it to the current version.
    // False when the file is missing, is not a collection, or fails to open.
    bool SetConnection(const QString &path = QString());
    void Disconnect();
    bool isConnected() const { return ADConnection1.isAttached(); }
    QString currentFile() const { return ADConnection1.isAttached() ? ADConnection1.path() : QString(); }
    // Counts connects and disconnects. A restore opens the same path with
    // other content: what was read before it carries another generation and
    // must not reach a page.
    quint64 connectionGeneration() const { return m_connectionGeneration; }

    void SetDataSetDatabaseInfo();
    void SetDataSetStatistics();
    void SetDataSetDefaultValues();

    int DatabaseVersion() const;
    void InsertDatabaseInfoBackup(const QDate &day);
    void InsertCountryLanguage(const QString &languageCode);
    void InsertKeywordsLanguage(const QString &languageCode);
    void InsertLookupLastUpdate();

    // Brings a file that nobody has open to the current schema version (on a
    // copy that replaces it when whole); throws when it could not.
    void UpdateDatabase(const QString &file);

    // Collects the lines of a failed apply.
    void ReconcileErrorHandler(const QStringList &errors) { FReconcileErrors.append(errors); }

    FbConnectOptions connectOptions() const { return FConnectOptions; }
    void setConnectOptions(const FbConnectOptions &options) { FConnectOptions = options; }
    DatabaseUi *ui() const { return m_ui; }

    FbAttachment ADConnection1;
    FbAttachment ADConnection2;
    CachedDataSet tabDatabaseInfo;
    CachedDataSet tabStatistics;
    CachedDataSet tabDefaultValues;
    QVector<LanguageRow> cdsLanguages;
    QString FDatabaseName;
    QString FDatabasePath; // folder, with a trailing separator
    QStringList FReconcileErrors;

signals:
    // After every connect; the main window shows the file name.
    void connected(const QString &databaseName);
    // The file was let go of: readers that keep an attachment of their own
    // to it let go too (a restore can only replace a file nobody holds).
    void disconnected();
    // After the user opened a file: the lookup lists reload and refresh from
    // the catalogue when that is due (the layers above connect to it).
    void databaseOpened();

private:
    quint64 m_connectionGeneration = 0;
    void ADConnection1AfterConnect();
    void writeDatabaseInfo(const QString &field, const QVariant &value);

    DatabaseUi *m_ui;
    FbConnectOptions FConnectOptions;
};

// The messages of a shipped file that is missing.
QString MissingResourceMessage(const QString &path);

// The attached file's version. Throws KalvorError unless it is a collection
// this version can open (it has COM_DATABASE and a version not above the
// current one).
int CheckIsCollection(FbAttachment &attachment);
