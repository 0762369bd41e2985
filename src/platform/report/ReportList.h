#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The reports the window offers: every *.krt file (not a folder) of the
// given folders, named by the file name without its extension, ordered by
// name. A user's copy with a shipped report's name is listed as well, after
// the shipped one, so both stay reachable.
struct ReportListEntry
{
    QString name;
    QString filePath;
    bool operator==(const ReportListEntry &) const = default;
};

QVector<ReportListEntry> ReadReportList(const QStringList &folders);

inline constexpr const char *ReportTemplateSuffix = "krt";
