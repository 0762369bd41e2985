#include "TestFolder.h"

#include "platform/firebird/FbEnvironment.h"

#include <QDir>

namespace {
// The engine reads its lock and temp folders once per process, so they live
// as long as the process and are shared by every TestFolder in it.
struct EngineFolders
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kalvor-engine-XXXXXX")};
    EngineFolders()
    {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("lock"));
        root.mkpath(QStringLiteral("tmp"));
        FbEnvironment::prepareIn(root.filePath(QStringLiteral("lock")), root.filePath(QStringLiteral("tmp")));
    }
};
}

TestFolder::TestFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/kalvor-test-XXXXXX"))
{
    static EngineFolders engineFolders;
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
}

QString TestFolder::dataPath(const QString &fileName) const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("data/") + fileName);
}
