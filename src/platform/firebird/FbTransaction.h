#pragma once

#include <QVariant>

namespace Firebird {
class ITransaction;
}
class FbAttachment;

// A transaction that rolls back unless it was committed.
class FbTransaction
{
public:
    // BulkWrite: read-write without the engine's undo log. A rollback then
    // marks the work dead at once instead of undoing it row by row (what it
    // wrote is never seen and goes with the engine's garbage collection), so
    // a large write can be abandoned in an instant.
    // Snapshot: read-only, and every statement sees the file as it stood
    // when the transaction started (a long read that must stay consistent).
    enum class Mode { ReadWrite, ReadOnly, BulkWrite, Snapshot };

    explicit FbTransaction(FbAttachment &attachment, Mode mode = Mode::ReadWrite);
    ~FbTransaction();
    FbTransaction(const FbTransaction &) = delete;
    FbTransaction &operator=(const FbTransaction &) = delete;

    void commit();
    void rollback();
    bool isReadOnly() const { return m_mode == Mode::ReadOnly || m_mode == Mode::Snapshot; }

    // How many read-write transactions this process has committed, on any
    // attachment. What was read from a file stays true for as long as this
    // number does not move: everything written here counts.
    static quint64 committedWrites();
    bool isActive() const { return m_transaction != nullptr; }

    FbAttachment &attachment() const { return m_attachment; }
    Firebird::ITransaction *handle() const { return m_transaction; }

    // One-off statements with bound parameters.
    void execute(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});

private:
    FbAttachment &m_attachment;
    Mode m_mode;
    Firebird::ITransaction *m_transaction = nullptr;
};
