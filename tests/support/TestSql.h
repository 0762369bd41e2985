#pragma once

#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbTransaction.h"

#include <QVariant>

// One statement in a transaction of its own, for tests that set up or check
// a file's rows.
inline void ExecSql(FbAttachment &db, const QString &sql, const QVariantList &params = {})
{
    FbTransaction tr(db);
    tr.execute(sql, params);
    tr.commit();
}

inline QVariant ScalarSql(FbAttachment &db, const QString &sql, const QVariantList &params = {})
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    const QVariant value = tr.scalar(sql, params);
    tr.commit();
    return value;
}
