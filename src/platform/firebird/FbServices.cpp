#include "platform/firebird/FbServices.h"

#include "platform/firebird/FbInternal.h"


#include <ibase.h>

#include <QDeadlineTimer>
#include <QDir>

#include <chrono>
#include <thread>

using namespace Firebird;
using fbinternal::call;

namespace FbServices {
namespace {

IService *attachServices(const FbConnectOptions &options)
{
    fbinternal::ParamBlock spb(IXpbBuilder::SPB_ATTACH);
    spb.string(isc_spb_user_name, options.userName.toUtf8());
    if (!options.password.isEmpty())
        spb.string(isc_spb_password, options.password.toUtf8());
    spb.string(isc_spb_config, fbinternal::EmbeddedProviders);
    spb.tag(isc_spb_utf8_filename);
    IProvider *provider = FbEnvironment::master()->getDispatcher();
    IService *service = nullptr;
    try {
        service = call([&](ThrowStatusWrapper *st) {
            return provider->attachServiceManager(st, "service_mgr", spb.length(), spb.data());
        });
    } catch (...) {
        provider->release();
        throw;
    }
    provider->release();
    return service;
}

// The threads this process runs now.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A utility that fails reports it while the thread the engine started for
// it is still ending. If the process ends meanwhile (a command-line run that
// reports the failure and exits), the engine's shutdown unloads its library
// under that thread and the process crashes. So a failed job returns only
// once the process is back to the threads it had before the job started,
// or after three seconds at most.
void waitForServiceThread(int threadsBefore)
{
    QDeadlineTimer deadline(3000);
    while (threadCount() > threadsBefore && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Starts the prepared action and hands its verbose output to the caller line
// by line until the service reports that it has finished. Once the stop flag
// is set, lines are no longer handed on, but the service is still read to its
// end: the engine's backup and restore cannot be interrupted safely (ending
// the utility's attachment from outside races with the engine's own threads
// and can bring the process down), so a stopped job runs to its end and only
// then reports that it was stopped. Nothing keeps writing once this returns.
//
// The engine's utilities do not always report failure through the service:
// a restore from a cut-off backup file ends "successfully" with half the data.
// Both utilities write a last line of their own when they really finished, and
// a run without that line is a failure.
void runService(fbinternal::ParamBlock &start, const Job &job, const QString &finishedLine, const QString &unfinishedMessage)
{
    bool finished = false;
    IService *service = attachServices(job.connect);
    const auto detach = [&] {
        try {
            call([&](ThrowStatusWrapper *st) { service->detach(st); });
        } catch (...) {
            service->release();
        }
    };
    const int threadsBefore = threadCount();
    try {
        call([&](ThrowStatusWrapper *st) { service->start(st, start.length(), start.data()); });

        // Ask for one line at a time with a short wait, so that the stop
        // flag is looked at at least once a second.
        // Item, two-byte length, four-byte value: wait at most one second.
        const unsigned char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0, isc_info_end};
        const unsigned char receive[] = {isc_info_svc_line};
        std::vector<unsigned char> buffer(16384);
        bool stopping = false;
        for (;;) {
            if (job.stop && job.stop->load())
                stopping = true;
            call([&](ThrowStatusWrapper *st) {
                service->query(st, sizeof send, send, sizeof receive, receive, unsigned(buffer.size()), buffer.data());
            });
            bool timedOut = false;
            bool gotLine = false;
            QString line;
            const unsigned char *p = buffer.data();
            const unsigned char *end = p + buffer.size();
            while (p < end && *p != isc_info_end) {
                const unsigned char tag = *p++;
                if (tag == isc_info_svc_line) {
                    const int length = int(isc_portable_integer(p, 2));
                    p += 2;
                    line = QString::fromUtf8(reinterpret_cast<const char *>(p), length);
                    p += length;
                    gotLine = length > 0;
                } else if (tag == isc_info_svc_timeout) {
                    timedOut = true;
                } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
                    timedOut = true;
                } else {
                    break;
                }
            }
            if (gotLine) {
                if (line.contains(finishedLine))
                    finished = true;
                if (job.onLine && !stopping)
                    job.onLine(line);
                continue;
            }
            if (!timedOut)
                break; // an empty line without a time-out: the service is done
        }
        if (stopping)
            throw FbStopped();
        if (!finished)
            throw FbError(unfinishedMessage);
    } catch (...) {
        detach();
        waitForServiceThread(threadsBefore);
        throw;
    }
    detach();
}

} // namespace

void backup(const QString &databaseFile, const QString &backupFile, const Job &job)
{
    fbinternal::ParamBlock start(IXpbBuilder::SPB_START);
    start.tag(isc_action_svc_backup);
    start.string(isc_spb_dbname, databaseFile.toUtf8());
    start.string(isc_spb_bkp_file, backupFile.toUtf8());
    start.tag(isc_spb_verbose);
    runService(start, job, QStringLiteral("closing file, committing, and finishing"), QStringLiteral("The backup did not finish."));
}

void restore(const QString &backupFile, const QString &databaseFile, RestoreMode mode, int pageSize, const Job &job)
{
    fbinternal::ParamBlock start(IXpbBuilder::SPB_START);
    start.tag(isc_action_svc_restore);
    start.string(isc_spb_bkp_file, backupFile.toUtf8());
    start.string(isc_spb_dbname, databaseFile.toUtf8());
    start.integer(isc_spb_options, mode == RestoreMode::Replace ? isc_spb_res_replace : isc_spb_res_create);
    start.integer(isc_spb_res_page_size, pageSize);
    start.tag(isc_spb_verbose);
    runService(start, job, QStringLiteral("finishing, closing, and going home"),
               QStringLiteral("The restore did not finish: the backup file is incomplete or damaged."));
}

} // namespace FbServices
