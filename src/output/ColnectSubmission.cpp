/*
 * Runs a whole Colnect submission, from reading the records to uploading them.
 * RunColnectSubmission checks the connection and makes a Temp_ folder, named by a new UUID, under
 * the user folder. A Run then walks the steps in order: exportRecords writes the form files and
 * pictures, pack zips them, and upload sends the archive over FTP unless the archive is saved for
 * mailing. The Run gathers the outcome, error and record IDs in its result, which
 * MarkColnectSubmission later uses to stamp the records. The temp folder is removed at the end
 * whether the steps worked or not.
 */
#include "output/ColnectSubmission.h"

#include "common/IniFile.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "output/ColnectArchive.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace {

// The record's columns as the form needs them; the country's catalogue
// number by a sub-select, so that no joined table can make a column of the
// page's filter ambiguous.
const QString ReadColumns = QStringLiteral(
    "SELECT COL.ID, COL.UNIQUE_NUMBER, COL.COU_NAME, "
    "(SELECT COU.UNIQUE_NUMBER FROM BAN_COUNTRY COU WHERE COU.ID = COL.COU_ID) AS COU_UNIQUE_NUMBER, "
    "COL.CURRENCY, COL.SERIES, COL.WORLD_PAPER_MONEY_NUMBER, COL.DENOMINATION, COL.NAME, "
    "COL.FIRST_ISSUED_YEAR, COL.FIRST_ISSUED_DATE, COL.LAST_ISSUED_YEAR, COL.LAST_ISSUED_DATE, "
    "COL.COLNECT_IMAGE_FRONT_EXISTS, COL.COLNECT_IMAGE_BACK_EXISTS, COL.SIZE, COL.MINTAGE, COL.DESCRIPTION, "
    "COL.IMAGE_FRONT_LARGE, COL.IMAGE_BACK_LARGE "
    "FROM BAN_COLLECTION COL");

// The order must match the select list of ReadColumns exactly, since values are fetched by
// position.
enum Column {
    cId, cUnique, cCountry, cCountryNumber, cCurrency, cSeries, cCatalog, cDenomination, cName, cFirstYear, cFirstDate,
    cLastYear, cLastDate, cFrontFlag, cBackFlag, cSize, cMintage, cDescription, cFront, cBack
};

QString text(const FbStatement &st, int column)
{
    const QVariant v = st.value(column);
    return v.isNull() ? QString() : v.toString();
}

// Holds references to the job, the events and the cancel flag, which must outlive it, plus the
// result being built and the temp folder.
struct Run
{
    const ColnectJob &job;
    const ColnectEvents &events;
    const std::atomic<bool> &cancel;
    ColnectResult result;
    QString folder;

    void step(ColnectStep s) const
    {
        if (events.step)
            events.step(s);
    }
    void progress(qint64 position, qint64 maximum) const
    {
        if (events.progress)
            events.progress(position, maximum);
    }
    void warn(const QString &textShown) const
    {
        if (events.warning)
            events.warning(textShown);
    }
    // Returns true once a check passes. After a failed check it tries again only while
    // retryConnection exists and returns true. A set cancel flag ends the loop with false before
    // each check.
    bool connected() const
    {
        for (;;) {
            if (cancel.load())
                return false;
            if (events.connectionCheck ? events.connectionCheck() : IsInternetConnection())
                return true;
            if (!events.retryConnection || !events.retryConnection())
                return false;
        }
    }
    // Sets the outcome to Cancelled as a side effect, so callers can simply return false.
    bool cancelled()
    {
        if (!cancel.load())
            return false;
        result.outcome = ColnectOutcome::Cancelled;
        return true;
    }
    void fail(const QString &error)
    {
        result.outcome = ColnectOutcome::Failed;
        result.error = error;
    }

    // Step 1: one read of the selected records, streamed into the files;
    // each record's pictures are read, written and dropped in turn.
    bool exportRecords()
    {
        step(ColnectStep::Exporting);
        const qint64 expected = job.expectedCount;
        progress(0, expected);
        ColnectNifWriter writer(folder, job.day, job.submitter, job.includeImages);
        try {
            FbAttachment db;
            db.attach(job.databasePath, job.connectOptions);
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            FbStatement st(tr, ReadColumns + job.where.text + QLatin1String(ColnectOrderBy));
            st.bindAll(job.where.params);
            st.open();
            // Cancel is checked once per row; files and pictures already written stay in the temp
            // folder until it is removed.
            while (st.fetch()) {
                if (cancelled())
                    return false;
                ColnectRecord r;
                r.id = st.value(cId).toInt();
                r.uniqueNumber = st.value(cUnique);
                r.country = text(st, cCountry);
                r.countryNumber = st.value(cCountryNumber);
                r.currency = text(st, cCurrency);
                r.series = text(st, cSeries);
                r.catalogCode = text(st, cCatalog);
                r.denomination = text(st, cDenomination);
                r.name = text(st, cName);
                r.firstIssuedYear = st.value(cFirstYear);
                r.firstIssuedDate = st.value(cFirstDate);
                r.lastIssuedYear = st.value(cLastYear);
                r.lastIssuedDate = st.value(cLastDate);
                r.frontFromCatalogue = st.value(cFrontFlag);
                r.backFromCatalogue = st.value(cBackFlag);
                r.size = text(st, cSize);
                r.mintage = st.value(cMintage);
                r.description = text(st, cDescription);
                // Pictures are read only when they may be sent.
                if (job.includeImages) {
                    r.front = st.value(cFront).toByteArray();
                    r.back = st.value(cBack).toByteArray();
                }
                writer.add(r);
                result.ids.append(r.id);
                // expectedCount comes from an earlier count, so the maximum grows if more rows
                // turn up than were counted.
                progress(result.ids.size(), qMax<qint64>(expected, result.ids.size()));
            }
            st.close();
            tr.commit();
            writer.finish();
        } catch (const ColnectFileError &e) {
            warn(e.message());
            fail(e.message());
            return false;
        } catch (const KalvorError &e) {
            warn(QStringLiteral("Error at reading data.\nError Message: ") + e.message());
            fail(e.message());
            return false;
        }
        // The bar is filled to the end even when fewer rows came than expected.
        const qint64 done = result.ids.size();
        progress(qMax<qint64>(expected, done), qMax<qint64>(expected, done));
        if (result.ids.isEmpty()) {
            warn(QStringLiteral("No records to submit!"));
            fail(QStringLiteral("No records to submit!"));
            return false;
        }
        // pack() needs these names, so exportRecords must succeed before it runs.
        m_names = writer.files();
        return true;
    }

    // Step 2.
    bool pack(const QString &archivePath)
    {
        step(ColnectStep::Compressing);
        progress(0, 100);
        try {
            // Only the names written go into the archive, so an archive placed inside the same
            // folder does not pack itself.
            PackColnectArchive(folder, m_names, archivePath, [this](int percent) { progress(percent, 100); }, &cancel);
        } catch (const ColnectCancelled &) {
            result.outcome = ColnectOutcome::Cancelled;
            return false;
        } catch (const KalvorError &e) {
            warn(e.message());
            fail(e.message());
            return false;
        }
        // A cancel that arrives after packing has finished still stops the run before the upload.
        return !cancelled();
    }

    // Step 3: the upload, again as often as the user asks.
    bool upload(const QString &archivePath)
    {
        step(ColnectStep::Uploading);
        for (;;) {
            // Each attempt uses a fresh uploader. retryUpload gets the error text and decides
            // whether to try again. A cancel during an attempt ends the run as Cancelled rather
            // than Failed.
            FtpUploader uploader;
            uploader.setCancelFlag(&cancel);
            try {
                uploader.upload(job.target, archivePath, result.archiveName,
                                [this](qint64 sent, qint64 total) { progress(sent, total); });
                return true;
            } catch (const FtpError &e) {
                if (e.isCancelled() || cancelled()) {
                    result.outcome = ColnectOutcome::Cancelled;
                    return false;
                }
                result.error = e.message();
                if (!events.retryUpload || !events.retryUpload(e.message())) {
                    fail(e.message());
                    return false;
                }
            }
        }
    }

    QStringList m_names;
};

} // namespace

QString ColnectStepText(ColnectStep step)
{
    static const char *const texts[] = {"Exporting Records...", "Compressing Data...", "Uploading Data...",
                                        "Deleting Temporary Files...", "Updating Records..."};
    const int n = int(step);
    // Steps are numbered from 1, so step n reads texts[n-1]. Step 2 gives "Step 2 of ", then the
    // count, two spaces and "Compressing Data...".
    return QStringLiteral("Step %1 of %2  ").arg(n).arg(ColnectStepCount) + QLatin1String(texts[n - 1]);
}

QString ColnectTempFolderName(const QString &guid)
{
    return QStringLiteral("Temp_") + guid;
}

QString ColnectArchiveName(const QString &guid)
{
    return QStringLiteral("Banknote_") + guid + QStringLiteral(".zip");
}

// Guards deletion. It is true only for a folder named Temp_ plus a UUID, in upper or lower case,
// sitting directly in the user folder. An empty user folder always gives false.
bool IsColnectTempFolder(const QString &userFolder, const QString &path)
{
    static const QRegularExpression name(QStringLiteral(
        "^Temp_[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QFileInfo info(path);
    return !userFolder.isEmpty() && name.match(info.fileName()).hasMatch() &&
           QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QFileInfo(userFolder).absoluteFilePath());
}

// Trailing slashes are dropped so the path never gets a double slash, and the archive name is
// percent-encoded as the p1 parameter.
QString ColnectMoveRequestUrl(const QString &serviceHost, const QString &archiveName)
{
    QString host = serviceHost;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QStringLiteral("/Common/MoveUploadedFile.php?&p1=") +
           QString::fromLatin1(QUrl::toPercentEncoding(archiveName));
}

// Marks records only after success with at least one ID, in a new transaction that is committed
// here; false means nothing was marked.
bool MarkColnectSubmission(FbAttachment &attachment, const ColnectResult &result)
{
    if (result.outcome != ColnectOutcome::Succeeded || result.ids.isEmpty())
        return false;
    FbTransaction tr(attachment);
    MarkColnectSent(tr, result.ids);
    tr.commit();
    return true;
}

FtpTarget ColnectUploadTarget()
{
    // The defaults are the stand-in server's that ./build.sh run starts.
    // The settings are read here, where they are used, and never written
    // back: the password stays out of every file the program writes.
    FtpTarget target{QStringLiteral("127.0.0.1"), 21, QStringLiteral("kalvor"), QStringLiteral("vorpal9")};
    // The ini file's Main section overrides each default. KALVOR_UPLOAD_URL is applied last
    // through FtpTarget::fromUrl, so it overrides both. Only the host is trimmed.
    const QString general = Settings().FIniGeneralUserSettings;
    IniFile ini(general);
    if (!general.isEmpty() && ini.load()) {
        const QString section = QStringLiteral("Main");
        target.host = ini.value(section, QStringLiteral("UPLOAD_HOST"), target.host).trimmed();
        target.port = ini.intValue(section, QStringLiteral("UPLOAD_PORT"), target.port);
        target.user = ini.value(section, QStringLiteral("UPLOAD_USER"), target.user);
        target.password = ini.value(section, QStringLiteral("UPLOAD_PASSWORD"), target.password);
    }
    const QString url = qEnvironmentVariable("KALVOR_UPLOAD_URL");
    if (!url.isEmpty())
        FtpTarget::fromUrl(url, target);
    return target;
}

ColnectResult RunColnectSubmission(const ColnectJob &job, const ColnectEvents &events, const std::atomic<bool> &cancel)
{
    Run run{job, events, cancel, {}, {}, {}};
    // Saving an archive for mailing needs no connection.
    if (job.saveArchiveTo.isEmpty() && !run.connected()) {
        // When the user declines to retry, the outcome stays NotStarted; only a set cancel flag
        // turns it into Cancelled.
        if (cancel.load())
            run.result.outcome = ColnectOutcome::Cancelled;
        return run.result; // NotStarted: nothing was made
    }

    // An upper-case UUID without braces, the form IsColnectTempFolder expects, names both the
    // folder and the archive.
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    run.result.archiveName = ColnectArchiveName(guid);
    run.folder = QDir(job.userFolder).filePath(ColnectTempFolderName(guid));
    // QDir::mkdir returns false for a folder that already exists, so a run never reuses one. An
    // empty user folder is refused before anything is made.
    if (job.userFolder.isEmpty() || !QDir().mkdir(run.folder)) {
        const QString message = QStringLiteral("Could not create folder: '%1'").arg(run.folder);
        run.warn(message);
        run.fail(message);
        return run.result;
    }
    if (events.folderMade)
        events.folderMade(run.folder);

    const QString archivePath = QDir(run.folder).filePath(run.result.archiveName);
    bool sent = false;
    // An archive for mailing is packed straight to the chosen path (through
    // a temporary file there) and goes nowhere else.
    const bool saveOnly = !job.saveArchiveTo.isEmpty();
    try {
        // Each step runs only if the one before it returned true. With saveOnly the archive is
        // written to the chosen path, and sent becomes true without any upload.
        if (run.exportRecords() && run.pack(saveOnly ? job.saveArchiveTo : archivePath)) {
            if (saveOnly) {
                sent = true;
            } else if (!run.connected()) {
                if (!run.cancelled())
                    run.fail(QStringLiteral("Server unavailable. Please check your internet connection."));
            } else {
                sent = run.upload(archivePath);
            }
        }
    } catch (const std::exception &e) {
        // Whatever went wrong, the folder below is removed and nothing is
        // marked.
        sent = false;
        run.fail(QString::fromUtf8(e.what()));
    }

    run.step(ColnectStep::Deleting);
    // Only an upload, never a saved archive, leads to the move request.
    if (sent && job.saveArchiveTo.isEmpty()) {
        // The service moves the upload on; its answer does not matter, and a
        // failure leaves the upload where it is.
        try {
            GetUrlText(ColnectMoveRequestUrl(job.serviceHost, run.result.archiveName));
        } catch (const KalvorError &) {
        }
    }
    // Deletion goes through the name check, so a run.folder that is not a Temp_ folder inside the
    // user folder is never removed.
    if (IsColnectTempFolder(job.userFolder, run.folder))
        DeleteFolderSilently(run.folder);
    // Success is set last, after the cleanup, so MarkColnectSubmission sees Succeeded only when
    // the archive was sent or saved.
    if (sent)
        run.result.outcome = ColnectOutcome::Succeeded;
    return run.result;
}
