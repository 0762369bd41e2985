#pragma once

#include <QString>
#include <QTemporaryDir>

// A private folder for a test: data/ for collection files. The first one made
// in a process also sets the engine's lock and temp folders for the process.
class TestFolder
{
public:
    TestFolder();
    QString path() const { return m_dir.path(); }
    QString dataPath(const QString &fileName) const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};
