#pragma once

#include "collection/CollectionPictureCache.h"
#include "collection/GridViews.h"
#include "platform/data/CachedDataSet.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QVector>


// The one model the four views of the Collection grid share, over the
// page's list dataset: a column per dataset field, plus the two picture
// columns the list never reads: their pictures come from a picture cache,
// which the model only looks into, for the rows the views ask it for.
// Columns are found by field name; captions never identify a column.
class CollectionGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        PictureRole = Qt::UserRole + 40, // QImage of a picture column
        StatusIdRole,                    // the row's STATUS_ID text
        FieldNameRole,                   // the column's field name
    };

    explicit CollectionGridModel(QObject *parent = nullptr);

    void setDataSet(CachedDataSet *dataset);
    CachedDataSet *dataSet() const { return m_dataset; }

    // The column of a field (the pictures by their small or large name), or -1.
    int columnOf(const QString &field) const;
    // The field of a column; the picture columns answer with their small
    // picture's name, which is what the layouts store.
    QString fieldOf(int column) const;
    bool isPictureColumn(int column) const;
    int frontPictureColumn() const;
    int backPictureColumn() const;

    // Header captions by field name (the tables' captions).
    void setCaptions(const QHash<QString, QString> &captions);
    QString caption(const QString &field) const;

    // PICTURE_QUALITY: 0 small pictures, 1 large pictures.
    void setPictureQuality(int quality);
    int pictureQuality() const { return m_pictureQuality; }
    bool largePictures() const { return m_pictureQuality != 0; }
    // The size the active view shows its pictures at.
    void setPictureSize(QSize size);
    QSize pictureSize() const { return m_pictureSize; }
    void setPictureSource(CollectionPictureCache *source);
    CollectionPictureCache *pictureSource() const { return m_pictureSource; }
    // Asks the cache for the pictures of these rows it does not hold yet.
    void requestPictures(int firstRow, int lastRow);

    // While a view is exported the status cell yields text instead of icons.
    void setExportView(bool exporting, GridView view = GridView::tvListDetails);

    // Grid edit mode: writable columns become editable.
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }

    int recordId(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // What a cell shows for a stored value: empty for NULL, dates without
    // their time, "Mintage" with thousands separators.
    static QString DisplayText(const QString &field, const QVariant &value);

private:
    void connectDataSet();
    void updateFieldColumns();
    void picturesArrived();

    QPointer<CachedDataSet> m_dataset;
    QPointer<CollectionPictureCache> m_pictureSource;
    QHash<QString, QString> m_captions;
    int m_fieldCount = 0;
    int m_idColumn = -1;
    int m_countryNameColumn = -1;
    int m_statusIdColumn = -1;
    int m_statusNameColumn = -1;
    int m_pictureQuality = 1;
    QSize m_pictureSize{145, 70};
    bool m_exporting = false;
    GridView m_exportView = GridView::tvListDetails;
    bool m_editable = false;
};
