#include "platform/report/ReportData.h"

MemoryReportData::MemoryReportData(const QString &masterName, const QString &keyColumn)
    : m_masterName(masterName), m_keyColumn(keyColumn)
{
}

void MemoryReportData::addMasterRow(const Row &row)
{
    m_master.append(row);
}

void MemoryReportData::addDetailRow(const QString &dataset, const Row &row, const QString &keyColumn)
{
    m_details[dataset][row.value(keyColumn).toLongLong()].append(row);
}

void MemoryReportData::declareDetail(const QString &dataset)
{
    m_details[dataset];
}

void MemoryReportData::setFixedRow(const QString &dataset, const Row &row)
{
    m_fixed.insert(dataset, row);
}

void MemoryReportData::setPicture(qint64 masterKey, const QString &column, const QImage &image)
{
    m_pictures[{masterKey, column}] = image;
}

qint64 MemoryReportData::masterKey(int row) const
{
    return row >= 0 && row < m_master.size() ? m_master[row].value(m_keyColumn).toLongLong() : 0;
}

QVariant MemoryReportData::masterValue(int row, const QString &column) const
{
    return row >= 0 && row < m_master.size() ? m_master[row].value(column) : QVariant();
}

bool MemoryReportData::isDetail(const QString &dataset) const
{
    return m_details.contains(dataset);
}

int MemoryReportData::detailCount(const QString &dataset, qint64 masterKey) const
{
    const auto set = m_details.constFind(dataset);
    return set == m_details.constEnd() ? 0 : int(set->value(masterKey).size());
}

QVariant MemoryReportData::detailValue(const QString &dataset, qint64 masterKey, int row, const QString &column) const
{
    const auto set = m_details.constFind(dataset);
    if (set == m_details.constEnd())
        return {};
    const auto rows = set->constFind(masterKey);
    if (rows == set->constEnd() || row < 0 || row >= rows->size())
        return {};
    return rows->at(row).value(column);
}

QVariant MemoryReportData::fixedValue(const QString &dataset, const QString &column) const
{
    return m_fixed.value(dataset).value(column);
}

QImage MemoryReportData::picture(qint64 masterKey, const QString &column, const QSize &pixels) const
{
    const auto found = m_pictures.find({masterKey, column});
    if (found == m_pictures.end() || found->second.isNull() || pixels.isEmpty())
        return {};
    return found->second.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
