#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

class CachedDataSet;

// The persistent indexes of a model after its dataset sorted its rows again
// (CachedDataSet::reordered): each on the row its record moved to.
QModelIndexList IndexesAfterReorder(const QAbstractItemModel &model, const QModelIndexList &before, const QVector<int> &movedTo);

// A Qt table model over a cached dataset, for views: a row per dataset row in
// the dataset's order, a column per field. Edits go into the dataset's cache.
class DataSetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DataSetTableModel(CachedDataSet *dataset, QObject *parent = nullptr);

    CachedDataSet *dataset() const { return m_dataset; }
    void setCaption(const QString &fieldName, const QString &caption);
    // Fields that may be edited in a view even though the dataset does not
    // write them (values kept in memory only), or read-only ones.
    void setEditable(const QString &fieldName, bool editable);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QPointer<CachedDataSet> m_dataset;
    QHash<QString, QString> m_captions;
    QHash<QString, bool> m_editable;
};
