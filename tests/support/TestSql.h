#pragma once

#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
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

// Every row of a query, each as its list of values.
inline QList<QVariantList> RowsSql(FbAttachment &db, const QString &sql)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, sql);
    st.open();
    QList<QVariantList> out;
    while (st.fetch())
        out.append(st.rowValues());
    return out;
}
