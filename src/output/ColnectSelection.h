#pragma once

#include "collection/CollectionFilter.h"

#include <QString>
#include <QVector>

class FbTransaction;

// Which records a submission to Colnect sends: the three choices of the
// submission dialog.
enum class ColnectRecords { MainForm = 0, All, Selected };
enum class ColnectKinds { NewAndChanged = 0, NewOnly, ChangedOnly };
enum class ColnectSent { DontInclude = 0, IncludeAll, SubmittedDaysAgo };

struct ColnectChoices
{
    ColnectRecords records = ColnectRecords::MainForm;
    ColnectKinds kinds = ColnectKinds::NewAndChanged;
    ColnectSent sent = ColnectSent::DontInclude;
    int days = 30;
    bool includeImages = true;
};

// The WHERE clause (with " WHERE ") of the records the choices select.
// `mainFilter` is the Collection page's WHERE clause; `selectedIds` the
// records chosen there. Every part is bracketed, so an OR inside the page's
// filter stays whole, and records without a country are always left out:
// the catalogue files them by country.
SqlClause ColnectSelection(const ColnectChoices &choices, const SqlClause &mainFilter, const QVector<int> &selectedIds);

QString ColnectCountStatement(const SqlClause &where);
qint64 CountColnectRecords(FbTransaction &transaction, const SqlClause &where);

// The order in which records are written: by country and currency as the
// files group them, then by ID so the order is complete.
inline constexpr const char *ColnectOrderBy = " ORDER BY COL.COU_NAME, COL.CURRENCY, COL.ID";

// The IDs the clause selects, in the order of ColnectOrderBy.
QVector<int> ReadColnectIds(FbTransaction &transaction, const SqlClause &where);

// Marks the records as sent now, in the caller's transaction.
void MarkColnectSent(FbTransaction &transaction, const QVector<int> &ids);
