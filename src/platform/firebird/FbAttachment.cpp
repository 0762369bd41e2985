/*
 * Wraps one engine attachment. open() builds a connect parameter block and either creates or
 * attaches a database file. detach() drops the generator state and open statements before it
 * detaches. nextGeneratorValue() draws key ranges through a cached read-only transaction and one
 * prepared statement per generator. A process-wide, mutex-guarded count per normalised path lets
 * openCount() report how many attachments a file has, including those opened on worker threads.
 */
#include "platform/firebird/FbAttachment.h"

#include "platform/firebird/FbInternal.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <ibase.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <mutex>

using namespace Firebird;
using fbinternal::call;

namespace {

std::mutex openPathsMutex;
QHash<QString, int> openPaths;

// Absolute, cleaned paths make different spellings of the same file share one count.
QString pathKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void countOpen(const QString &path, int delta)
{
    std::lock_guard<std::mutex> lock(openPathsMutex);
    const QString key = pathKey(path);
    const int count = openPaths.value(key) + delta;
    // Entries leave the table at zero, so openCount returns 0 for a file that was never open or is
    // no longer open.
    if (count > 0)
        openPaths.insert(key, count);
    else
        openPaths.remove(key);
}

} // namespace

int FbAttachment::openCount(const QString &path)
{
    std::lock_guard<std::mutex> lock(openPathsMutex);
    return openPaths.value(pathKey(path));
}

FbAttachment::FbAttachment() = default;

FbAttachment::~FbAttachment()
{
    try {
        detach();
    } catch (...) {
        // A destructor cannot report; the engine drops the attachment anyway.
    }
}

void FbAttachment::create(const QString &path, const FbConnectOptions &options)
{
    open(path, options, true);
}

void FbAttachment::attach(const QString &path, const FbConnectOptions &options)
{
    open(path, options, false);
}

void FbAttachment::open(const QString &path, const FbConnectOptions &options, bool create)
{
    if (m_attachment)
        detach();
    if (path.trimmed().isEmpty())
        throw FbError(QStringLiteral("No database file name given."));

    fbinternal::ParamBlock dpb(IXpbBuilder::DPB, isc_dpb_version1);
    dpb.string(isc_dpb_user_name, options.userName.toUtf8());
    if (!options.password.isEmpty())
        dpb.string(isc_dpb_password, options.password.toUtf8());
    dpb.string(isc_dpb_lc_ctype, "UTF8");
    dpb.string(isc_dpb_config, fbinternal::EmbeddedProviders);
    dpb.tag(isc_dpb_utf8_filename);
    // Only a new database gets a page size, UTF8 as its default character set and SQL dialect 3.
    if (create) {
        dpb.integer(isc_dpb_page_size, 16384);
        dpb.string(isc_dpb_set_db_charset, "UTF8");
        dpb.integer(isc_dpb_sql_dialect, 3);
    }

    const QByteArray fileName = path.toUtf8();
    IProvider *provider = FbEnvironment::master()->getDispatcher();
    // The dispatcher is released on success and on failure, before any error propagates.
    try {
        m_attachment = call([&](ThrowStatusWrapper *st) {
            return create ? provider->createDatabase(st, fileName.constData(), dpb.length(), dpb.data())
                          : provider->attachDatabase(st, fileName.constData(), dpb.length(), dpb.data());
        });
    } catch (...) {
        provider->release();
        throw;
    }
    provider->release();
    m_path = path;
    // The path is counted only after the engine has accepted it, which matches the decrement in
    // detach.
    countOpen(m_path, 1);
    FbEnvironment::keepEngineFilesFromChildren();
}

void FbAttachment::detach()
{
    if (!m_attachment)
        return;
    // The cached generator statements and their transaction were made on this attachment and go
    // first, because an open transaction blocks the detach.
    m_generatorStatements.clear();
    m_generatorTransaction.reset();
    // Statements left open keep the engine from shutting down cleanly.
    const auto statements = m_statements;
    for (FbStatement *statement : statements)
        statement->release();
    m_statements.clear();

    // A transaction still open makes the engine refuse; the attachment then
    // stays as it is and the error goes to the caller.
    call([&](ThrowStatusWrapper *st) { m_attachment->detach(st); });
    m_attachment = nullptr;
    // The count goes down only after a successful detach; a refused detach throws before this
    // point and leaves the attachment and its count in place.
    countOpen(m_path, -1);
    m_path.clear();
}

qint64 FbAttachment::nextGeneratorValue(const QString &generatorName, int count)
{
    if (count < 1)
        throw FbError(QStringLiteral("Invalid number of generator values: %1").arg(count));
    if (!IsPlainIdentifier(generatorName))
        throw FbError(QStringLiteral("Invalid generator name: %1").arg(generatorName));
    if (!m_attachment)
        throw FbError(QStringLiteral("Not connected to a database."));
    if (!m_generatorTransaction)
        m_generatorTransaction = std::make_unique<FbTransaction>(*this, FbTransaction::Mode::ReadOnly);
    // Statements are cached under the upper-cased generator name and reused until detach clears
    // them.
    auto &statement = m_generatorStatements[generatorName.toUpper()];
    if (!statement)
        statement = std::make_unique<FbStatement>(*m_generatorTransaction,
                                                  QStringLiteral("SELECT GEN_ID(%1, CAST(? AS INTEGER)) FROM RDB$DATABASE").arg(generatorName));
    statement->bind(0, count);
    statement->executeSingleton();
    // GEN_ID adds count and returns the last value, so the first value of the range is derived
    // from it. A generator at 10 with count 3 returns 13, which gives 11, and the caller owns 11
    // to 13.
    return statement->value(0).toLongLong() - count + 1;
}

int FbAttachment::pageSize()
{
    if (!m_attachment)
        throw FbError(QStringLiteral("Not connected to a database."));
    const unsigned char items[] = {isc_info_page_size, isc_info_end};
    unsigned char buffer[64] = {};
    call([&](ThrowStatusWrapper *st) { m_attachment->getInfo(st, sizeof items, items, sizeof buffer, buffer); });
    // Returns 0 when the reply does not start with the page size item.
    if (buffer[0] != isc_info_page_size)
        return 0;
    // The reply holds a two-byte length after the item tag, followed by the value in that many
    // bytes.
    const int length = isc_portable_integer(buffer + 1, 2);
    return int(isc_portable_integer(buffer + 3, short(length)));
}

bool IsPlainIdentifier(const QString &name)
{
    // Accepts a letter followed by up to 62 letters, digits, underscores or dollar signs, so 63
    // characters at most. The generator name is spliced into the SQL text rather than bound, so
    // nothing else is accepted.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return pattern.match(name).hasMatch();
}

AttachmentFactory AttachmentsTo(const QString &path, const FbConnectOptions &options)
{
    // Path and options are captured by value; each call opens a new attachment and throws if
    // attaching fails.
    return [path, options] {
        auto attachment = std::make_unique<FbAttachment>();
        attachment->attach(path, options);
        return attachment;
    };
}
