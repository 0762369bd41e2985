#pragma once

#include "output/ColnectNif.h"
#include "output/ColnectSelection.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/net/FtpUploader.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

// The steps of a submission, as the progress box counts them.
enum class ColnectStep { Exporting = 1, Compressing, Uploading, Deleting, Updating };
inline constexpr int ColnectStepCount = 5;
// "Step 1 of 5  Exporting Records..." and so on.
QString ColnectStepText(ColnectStep step);

// What one submission sends and where.
struct ColnectJob
{
    QString databasePath;
    FbConnectOptions connectOptions;
    SqlClause where;            // from ColnectSelection()
    qint64 expectedCount = 0;   // the count shown in the dialog: the bar's first maximum
    ColnectSubmitter submitter;
    bool includeImages = true;
    QString userFolder;         // T is made inside it
    QDate day = QDate::currentDate();
    FtpTarget target;
    QString serviceHost;        // the maker's web service, for the move request
    // When set, the archive goes to this path instead of the upload server:
    // nothing is uploaded, asked for or marked.
    QString saveArchiveTo;
};

// What the submission asks and tells while it runs. Called on the thread
// that runs it; every member may be left empty.
struct ColnectEvents
{
    std::function<void(ColnectStep)> step;
    std::function<void(qint64 position, qint64 maximum)> progress;
    // The maker's service does not answer: true to check again.
    std::function<bool()> retryConnection;
    // The upload failed with this error: true to try again.
    std::function<bool(const QString &error)> retryUpload;
    // A warning for the user ("Could not create folder: '...'").
    std::function<void(const QString &text)> warning;
    // T has been made (tests use it to spoil the folder).
    std::function<void(const QString &folder)> folderMade;
    // Answers whether the service is reachable; IsInternetConnection() when empty.
    std::function<bool()> connectionCheck;
};

enum class ColnectOutcome {
    NotStarted, // the connection prompt was given up before anything was made
    Succeeded,
    Failed,
    Cancelled,
};

struct ColnectResult
{
    ColnectOutcome outcome = ColnectOutcome::NotStarted;
    QVector<int> ids;    // the records written, in order (marked only on success)
    QString archiveName; // Banknote_<GUID>.zip
    QString error;       // the last error, for logs and tests; never holds the password
};

// "Temp_" + GUID folder name and "Banknote_" + GUID + ".zip" of one run.
QString ColnectTempFolderName(const QString &guid);
QString ColnectArchiveName(const QString &guid);
// True for a folder this code made and may delete: Temp_<GUID> directly
// inside the user folder.
bool IsColnectTempFolder(const QString &userFolder, const QString &path);

// Reads the selected records on an attachment of its own, writes the New
// Items Form files and pictures, packs them, and uploads the archive; asks
// the service to move it on after a successful upload only. The temporary
// folder is removed at every end. Nothing is written to the collection
// file: the caller marks the records of a successful result with
// MarkColnectSent. Runs on any thread; `cancel` stops it at the next record,
// packing step or block of the upload.
ColnectResult RunColnectSubmission(const ColnectJob &job, const ColnectEvents &events, const std::atomic<bool> &cancel);

// Marks the records of a successful result as sent, in one transaction on
// the caller's attachment (the UI thread's). Anything but success marks
// nothing. Returns whether records were marked; throws on a write error.
bool MarkColnectSubmission(FbAttachment &attachment, const ColnectResult &result);

// The upload account: the settings UPLOAD_HOST, UPLOAD_PORT, UPLOAD_USER and
// UPLOAD_PASSWORD, overridden by KALVOR_UPLOAD_URL when it is set.
FtpTarget ColnectUploadTarget();

// The move request's address for an archive name.
QString ColnectMoveRequestUrl(const QString &serviceHost, const QString &archiveName);
