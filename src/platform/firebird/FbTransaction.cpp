#include "platform/firebird/FbTransaction.h"

#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbInternal.h"
#include "platform/firebird/FbStatement.h"

#include <ibase.h>

#include <atomic>

using namespace Firebird;
using fbinternal::call;

namespace {
std::atomic<quint64> g_committedWrites{0};
}

quint64 FbTransaction::committedWrites()
{
    return g_committedWrites.load();
}

FbTransaction::FbTransaction(FbAttachment &attachment, Mode mode)
    : m_attachment(attachment)
    , m_mode(mode)
{
    if (!attachment.isAttached())
        throw FbError(QStringLiteral("Not connected to a database."));
    // Read committed with record versions: readers never wait for writers.
    // Writers wait a while for a conflicting lock instead of failing at once.
    fbinternal::ParamBlock tpb(IXpbBuilder::TPB, isc_tpb_version3);
    if (mode == Mode::Snapshot)
        tpb.tag(isc_tpb_concurrency);
    else
        tpb.tag(isc_tpb_read_committed).tag(isc_tpb_rec_version);
    if (mode == Mode::ReadOnly || mode == Mode::Snapshot) {
        tpb.tag(isc_tpb_read).tag(isc_tpb_nowait);
    } else {
        tpb.tag(isc_tpb_write).tag(isc_tpb_wait).integer(isc_tpb_lock_timeout, 10);
        if (mode == Mode::BulkWrite)
            tpb.tag(isc_tpb_no_auto_undo);
    }
    m_transaction = call([&](ThrowStatusWrapper *st) {
        return attachment.handle()->startTransaction(st, tpb.length(), tpb.data());
    });
}

FbTransaction::~FbTransaction()
{
    try {
        rollback();
    } catch (...) {
        // Nothing to report to from a destructor; the engine discards the
        // transaction's work when the attachment ends.
    }
}

void FbTransaction::commit()
{
    if (!m_transaction)
        throw FbError(QStringLiteral("The transaction is not active."));
    if (!isReadOnly()) {
        // Counted whether or not the engine reports success: a commit that
        // failed half way may still have written, and counting too often
        // only costs a reader a fresh look.
        struct CountOnExit
        {
            ~CountOnExit() { ++g_committedWrites; }
        } count;
        call([&](ThrowStatusWrapper *st) { m_transaction->commit(st); });
    } else {
        call([&](ThrowStatusWrapper *st) { m_transaction->commit(st); });
    }
    m_transaction = nullptr;
}

void FbTransaction::rollback()
{
    if (!m_transaction)
        return;
    ITransaction *transaction = m_transaction;
    m_transaction = nullptr;
    try {
        call([&](ThrowStatusWrapper *st) { transaction->rollback(st); });
    } catch (...) {
        transaction->release();
        throw;
    }
}

void FbTransaction::execute(const QString &sql, const QVariantList &params)
{
    FbStatement statement(*this, sql);
    statement.bindAll(params);
    statement.execute();
}

QVariant FbTransaction::scalar(const QString &sql, const QVariantList &params)
{
    FbStatement statement(*this, sql);
    statement.bindAll(params);
    statement.open();
    QVariant value;
    if (statement.fetch())
        value = statement.value(0);
    statement.close();
    return value;
}
