#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Large selections are sent in pieces: an IN list of a few hundred bound
// values stays well inside the engine's limits on parameters and message size.
namespace IdChunks {

constexpr int Size = 500;

inline QString Placeholders(int count)
{
    return QStringList(count, QStringLiteral("?")).join(QLatin1Char(','));
}

inline QList<QList<int>> Split(const QList<int> &ids)
{
    QList<QList<int>> out;
    for (int i = 0; i < ids.size(); i += Size)
        out.append(ids.mid(i, Size));
    return out;
}

inline QVariantList Params(const QList<int> &ids)
{
    QVariantList params;
    params.reserve(ids.size());
    for (int id : ids)
        params.append(id);
    return params;
}

} // namespace IdChunks
