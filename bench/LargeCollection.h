#pragma once

// The collection a benchmark measures: the file named on the command line,
// or 100,000 generated records (seed 7) in the given temporary folder.

#include "CollectionGenerator.h"

#include "common/QorSettings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

// Settings from a user folder inside the temporary folder, so that a run
// neither reads nor writes the user's own.
inline void UseTemporaryUserFolder(const QTemporaryDir &temp)
{
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(temp.filePath(QStringLiteral("user"))));
    Settings().load();
}

inline QString LargeCollectionFile(int argc, char *argv[], const QTemporaryDir &temp)
{
    if (argc > 1)
        return QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString file = temp.filePath(QStringLiteral("large.fdb"));
    GeneratorOptions options;
    options.seed = 7;
    QElapsedTimer t;
    t.start();
    GenerateCollection(file, options);
    std::printf("generate %d records: %.1f s\n", options.records, t.elapsed() / 1000.0);
    return file;
}
