#pragma once

#include "platform/data/CachedDataSet.h"
#include "web/QAPISearchThread.h"

#include <QObject>

// In-memory tables that live for the whole run: the rows of the last
// catalogue search and the list of fields an import may take over.
class TDMKalvorTemp : public QObject
{
    Q_OBJECT
public:
    explicit TDMKalvorTemp(QObject *parent = nullptr);

    CachedDataSet cdsImportBanknoteData;
    CachedDataSet cdsImportBanknoteFields; // ParameterName, ParameterFieldIndex

    bool FbQAPIResume = false;
    int FiQAPIDetailsCount = 0;
    int FCheckedCount = 0;
    // Where the last download stands, for a resume.
    CatalogDownloadPlace FQAPIPlace;

    // Empties the result set for a new search.
    void ClearImportData();
    // Appends the rows of one downloaded packet.
    void AppendPacket(const CatalogPacketRows &packet);
    // Catalogue numbers held in the result set.
    QSet<QString> ResultUniqueNumbers() const;
    int CheckedCount() const;
};
