#pragma once

#include "platform/KalvorError.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The packing was stopped by the caller's cancel flag.
class ColnectCancelled : public KalvorError
{
public:
    ColnectCancelled() : KalvorError(QStringLiteral("Submitting canceled.")) {}
};

// Packs the named files of a folder into a zip archive at `archivePath`,
// each under its bare name, deflated at level 6. The archive is written to a
// temporary file beside its path and renamed over it only when complete.
// `percent` gets 0 to 100 as the packing goes; `cancel` stops it and throws
// ColnectCancelled. Other failures throw KalvorError.
void PackColnectArchive(const QString &folder, const QStringList &names, const QString &archivePath,
                        const std::function<void(int percent)> &percent = {}, const std::atomic<bool> *cancel = nullptr);
