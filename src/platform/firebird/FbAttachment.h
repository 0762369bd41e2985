#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace Firebird {
class IAttachment;
}
class FbStatement;
class FbTransaction;

// What an attachment is opened with. The password is handed to the engine
// as it is and never written anywhere; embedded mode does not check it.
struct FbConnectOptions
{
    QString userName = QStringLiteral("SYSDBA");
    QString password;
};

// One attachment to a database file through the embedded engine. An
// attachment belongs to the thread that uses it: a worker opens its own.
class FbAttachment
{
public:
    FbAttachment();
    ~FbAttachment();
    FbAttachment(const FbAttachment &) = delete;
    FbAttachment &operator=(const FbAttachment &) = delete;

    // A new file with page size 16384, default character set UTF8, dialect 3.
    // Fails when the file exists.
    void create(const QString &path, const FbConnectOptions &options = {});
    void attach(const QString &path, const FbConnectOptions &options = {});
    // Closes every statement still open on this attachment, then detaches.
    void detach();
    // How many attachments of this process are open to the file. The engine
    // serves a new attachment to a path from the database it already has
    // open under that path, so a file replaced on disk (a restore) is only
    // seen once this is 0.
    static int openCount(const QString &path);

    bool isAttached() const { return m_attachment != nullptr; }
    QString path() const { return m_path; }
    Firebird::IAttachment *handle() const { return m_attachment; }

    // The next value of a generator, drawn outside any transaction the
    // caller holds (generators are not transactional anyway). With a count,
    // that many consecutive values are reserved and the first is returned.
    qint64 nextGeneratorValue(const QString &generatorName, int count = 1);

    // Engine-side page size and ODS version, for information screens.
    int pageSize();

private:
    friend class FbStatement;
    void open(const QString &path, const FbConnectOptions &options, bool create);
    void registerStatement(FbStatement *statement) { m_statements.insert(statement); }
    void unregisterStatement(FbStatement *statement) { m_statements.erase(statement); }

    Firebird::IAttachment *m_attachment = nullptr;
    QString m_path;
    std::set<FbStatement *> m_statements;
    // Generator draws are frequent (one per inserted row), so their
    // statements stay prepared in a read-only transaction of their own.
    std::unique_ptr<FbTransaction> m_generatorTransaction;
    std::map<QString, std::unique_ptr<FbStatement>> m_generatorStatements;
};

// Opens another attachment to the same file, for work shared between threads
// (one attachment per thread).
using AttachmentFactory = std::function<std::unique_ptr<FbAttachment>()>;
// A factory that attaches to the file with these options each time it is called.
AttachmentFactory AttachmentsTo(const QString &path, const FbConnectOptions &options = {});

// True for a name that may stand in SQL as an unquoted identifier. Names of
// tables, columns and generators come from fixed lists in the code; this is
// the last guard before one is put into a statement's text.
bool IsPlainIdentifier(const QString &name);
