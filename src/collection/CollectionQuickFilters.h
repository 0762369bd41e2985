#pragma once

#include "collection/CollectionFilter.h"
#include "platform/firebird/FbAttachment.h"

#include <QString>
#include <QVariant>
#include <QVector>

class FbTransaction;

// One value row of the "View by" list: the key the WHERE builder gets back
// in a tick, the text shown and the number of records carrying the value.
struct ViewByRow
{
    QString id;
    QString name;
    qint64 recCount = 0;

    bool operator==(const ViewByRow &o) const { return id == o.id && name == o.name && recCount == o.recCount; }
};

// The statement that lists the values of a view with their counts. The
// counts follow the status tree alone (its condition is bound into the
// statement), so ticking a value never changes the numbers beside the others.
// Empty texts count as no value: the WHERE builder reaches them through the
// undefined row, so listing them as a value would show a row that is empty.
SqlClause ViewByListStatement(ViewBy viewBy, const QList<QuickFilterTick> &statusTicks);
QVector<ViewByRow> ReadViewByRows(FbTransaction &transaction, ViewBy viewBy, const QList<QuickFilterTick> &statusTicks);
// The same with a second attachment at hand: views keyed by a number are
// then counted in two halves of the records at once and added up by key,
// years put in number order and the rest in the order of their names. The
// country list, the one shown when a file opens, is counted by country key
// alone, so each row's count is what its tick shows; its names come from the
// records. Views keyed by text are read as above: two halves could name one
// value with letters of another case.
QVector<ViewByRow> ReadViewByRows(FbTransaction &transaction, ViewBy viewBy, const QList<QuickFilterTick> &statusTicks,
                                  const AttachmentFactory &second);

// The status tree: groups holding a status in use, and the statuses in use
// with their counts over the whole collection, in group and position order.
struct StatusTreeGroup
{
    int id = 0;
    QString name;
};

struct StatusTreeRow
{
    int id = 0;
    int groupId = 0;
    QString name;
    qint64 recCount = 0;
};

struct StatusTreeRows
{
    QVector<StatusTreeGroup> groups;
    QVector<StatusTreeRow> statuses;
};

inline constexpr const char *StatusTreeGroupsStatement =
    "SELECT STAT.ID, STAT.\"NAME\" FROM BAN_STATUS AS STAT WHERE (STAT.IS_GROUP = 1) AND "
    "(STAT.ID IN (SELECT GROUP_ID FROM BAN_STATUS WHERE (IS_GROUP = 0) AND "
    "(ID IN (SELECT STA_ID FROM BAN_COL_STA_LINK GROUP BY STA_ID)) GROUP BY GROUP_ID)) ORDER BY STAT.POS";
// Each status counts its links through their index; a join grouped over
// every link would read them all and sort them.
inline constexpr const char *StatusTreeStatusesStatement =
    "SELECT ID, \"NAME\", GROUP_ID, REC_COUNT FROM (SELECT STAT.ID, STAT.\"NAME\", STAT.GROUP_ID, STAT.POS, "
    "(SELECT COUNT(*) FROM BAN_COL_STA_LINK LNK WHERE LNK.STA_ID = STAT.ID) AS REC_COUNT FROM BAN_STATUS AS STAT "
    "WHERE (STAT.IS_GROUP = 0)) WHERE REC_COUNT > 0 ORDER BY GROUP_ID, POS";

StatusTreeRows ReadStatusTreeRows(FbTransaction &transaction);

// The captions of the "View by" choice, in its order; entry 11 shows the
// renamed Custom 3 caption when one is set.
QStringList ViewByCaptions(const QString &custom3Caption = QString());

// The text of a list row: the name followed by its count when it has one.
QString QuickFilterRowText(const QString &name, qint64 recCount);
