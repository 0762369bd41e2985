/*
 * Collects report template files from several folders into one list sorted by name, for the window
 * to offer.
 */
#include "platform/report/ReportList.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QVector<ReportListEntry> ReadReportList(const QStringList &folders)
{
    QVector<ReportListEntry> entries;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        // Only readable regular files with the template suffix are taken, each folder listed by
        // file name. A folder that does not exist adds nothing.
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.") + QLatin1String(ReportTemplateSuffix)}, QDir::Files | QDir::Readable,
                              QDir::Name);
        for (const QFileInfo &file : files)
            entries.append({file.completeBaseName(), file.absoluteFilePath()});
    }
    // Stable: equal names keep the folders' order.
    std::stable_sort(entries.begin(), entries.end(), [](const ReportListEntry &a, const ReportListEntry &b) {
        // Sorting ignores case, so "sales" and "Sales" fall next to each other. For equal names,
        // entries from earlier folders come first.
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}
