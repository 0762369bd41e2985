/*
 * Presents a CachedDataSet to Qt views by turning each of its signals into the matching model
 * notification, so the dataset has to emit its about-to and done signals in pairs. Captions and
 * editability overrides are stored under upper-cased field names, which makes them case-blind. The
 * dataset is held through a QPointer, so once it is destroyed every method returns empty or false.
 */
#include "platform/data/DataSetTableModel.h"

#include "platform/data/CachedDataSet.h"

QModelIndexList IndexesAfterReorder(const QAbstractItemModel &model, const QModelIndexList &before, const QVector<int> &movedTo)
{
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before) {
        // Indexes that are invalid or lie past movedTo become invalid. For example, with movedTo
        // {2,0,1} an index at row 0, column 3 moves to row 2, column 3.
        const int row = i.isValid() && i.row() < movedTo.size() ? movedTo[i.row()] : -1;
        after.append(row >= 0 ? model.index(row, i.column()) : QModelIndex());
    }
    return after;
}

DataSetTableModel::DataSetTableModel(CachedDataSet *dataset, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    connect(dataset, &CachedDataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &CachedDataSet::reset, this, [this] { endResetModel(); });
    connect(dataset, &CachedDataSet::aboutToReorder, this, [this] { emit layoutAboutToBeChanged(); });
    connect(dataset, &CachedDataSet::reordered, this, [this](const QVector<int> &movedTo) {
        // The current row and the selection stay on their records.
        const QModelIndexList before = persistentIndexList();
        // The remapping has to happen before layoutChanged, while the rows in before still match
        // the old positions that movedTo is indexed by.
        changePersistentIndexList(before, IndexesAfterReorder(*this, before, movedTo));
        emit layoutChanged();
    });
    connect(dataset, &CachedDataSet::valueChanged, this, [this](int row, int field) {
        const QModelIndex i = index(row, field);
        emit dataChanged(i, i);
    });
    connect(dataset, &CachedDataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(dataset, &CachedDataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(dataset, &CachedDataSet::aboutToRemoveRows, this, [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(dataset, &CachedDataSet::rowsRemoved, this, [this] { endRemoveRows(); });
}

void DataSetTableModel::setCaption(const QString &fieldName, const QString &caption)
{
    m_captions.insert(fieldName.toUpper(), caption);
    // Only the header of an existing field is refreshed, but a caption for a name the dataset
    // lacks is still stored and found by headerData later.
    if (m_dataset) {
        const int column = m_dataset->fieldIndex(fieldName);
        if (column >= 0)
            emit headerDataChanged(Qt::Horizontal, column, column);
    }
}

void DataSetTableModel::setEditable(const QString &fieldName, bool editable)
{
    m_editable.insert(fieldName.toUpper(), editable);
}

int DataSetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int DataSetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->fieldCount();
}

QVariant DataSetTableModel::data(const QModelIndex &index, int role) const
{
    // Rows past the dataset's current count give an empty value.
    if (!m_dataset || !index.isValid() || index.row() >= m_dataset->rowCount())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant value = m_dataset->value(index.row(), index.column());
        // Binary blobs show as blank cells, while EditRole still returns the raw bytes.
        if (role == Qt::DisplayRole && m_dataset->field(index.column()).isBinaryBlob())
            return QVariant();
        return value;
    }
    return QVariant();
}

bool DataSetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_dataset || !index.isValid() || role != Qt::EditRole)
        return false;
    // Writes into the cache only and always reports success; flags are not consulted here.
    m_dataset->setValue(index.row(), index.column(), value);
    return true;
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_dataset || role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_dataset->fieldCount())
        return QVariant();
    const QString name = m_dataset->field(section).name;
    // Falls back to the field name when no caption is set.
    return m_captions.value(name.toUpper(), name);
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_dataset || !index.isValid())
        return f;
    const DataField &field = m_dataset->field(index.column());
    // An explicit setEditable entry wins over the field's writable flag in either direction, so a
    // field the dataset never writes can still be edited in memory.
    const bool editable = m_editable.value(field.name.toUpper(), field.writable);
    return editable ? (f | Qt::ItemIsEditable) : f;
}
