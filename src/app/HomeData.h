#pragma once

#include <QDate>
#include <QString>
#include <QVector>

class FbTransaction;

// The Home page's facts about the open file, read without widgets.

// One card of "Recently Added": the record and its caption.
struct LatestAddedCard
{
    qint64 id = 0;
    QString nameYear;

    bool operator==(const LatestAddedCard &o) const { return id == o.id && nameYear == o.nameYear; }
};

inline constexpr int LatestAddedLimit = 25;

// The newest records that have a small front picture, newest first, at most
// LatestAddedLimit. The caption is built here rather than by the engine: a
// cast of a year to four characters refuses a five-digit year and would fail
// the whole list.
QVector<LatestAddedCard> ReadLatestAdded(FbTransaction &transaction);

// The record and country counts of the statistics row, and the day of the
// last backup (null when none was made).
struct HomeFacts
{
    qint64 recCount = 0;
    qint64 countryCount = 0;
    QDate lastBackup;
};
HomeFacts ReadHomeFacts(FbTransaction &transaction);

// "N records from M Countries".
QString HomeCountsCaption(qint64 records, qint64 countries);
// The backup day as a short date, or "Never".
QString LastBackupText(const QDate &day);
