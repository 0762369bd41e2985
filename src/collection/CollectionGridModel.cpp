/*
 * Presents a CachedDataSet as a flat table: columns 0 to fieldCount-1 are the dataset's fields in
 * order, and the two columns after them hold the front and back pictures, which data() takes from
 * a CollectionPictureCache rather than from the dataset. setDataSet resets the model and connects
 * the dataset's reset, reorder, value, insert and remove signals to the matching model
 * notifications, so views follow reloads and edits as they happen. updateFieldColumns caches the
 * field count and the positions of ID, COU_NAME, STATUS_ID and STATUS_NAME; it has to run again
 * whenever the fields may change, which is why both reset paths call it before endResetModel.
 * Edits reach the dataset through setData, and only for cells that flags() marks editable.
 */
#include "collection/CollectionGridModel.h"

#include "collection/CollectionPictureCache.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetTableModel.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {

// The picture columns answer fieldOf with these small-picture names; columnOf maps the matching
// _LARGE names onto the same two columns as well.
const QString FrontPicture = QStringLiteral("IMAGE_FRONT_SMALL");
const QString BackPicture = QStringLiteral("IMAGE_BACK_SMALL");

// Shown by the grid but never typed into, whatever the dataset allows.
bool ReadOnlyField(const QString &field)
{
    // Names are compared exactly, so callers pass the upper-cased field name, as flags() does.
    static const QStringList names{QStringLiteral("INDEX_AUTO_SHOW"),  QStringLiteral("NAME_YEAR"),
                                   QStringLiteral("RECORD_ADDED"),     QStringLiteral("RECORD_LAST_EDIT"),
                                   QStringLiteral("UNIQUE_NUMBER"),    QStringLiteral("STATUS_NAME"),
                                   QStringLiteral("STATUS_ID"),        QStringLiteral("ID")};
    return names.contains(field);
}

} // namespace

CollectionGridModel::CollectionGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Setting the same dataset again does nothing and emits nothing. The old dataset's connections are
// dropped first so its signals cannot reach this model, and the column cache is rebuilt inside the
// reset so views never read a stale column count.
void CollectionGridModel::setDataSet(CachedDataSet *dataset)
{
    if (dataset == m_dataset)
        return;
    beginResetModel();
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    updateFieldColumns();
    connectDataSet();
    endResetModel();
}

void CollectionGridModel::connectDataSet()
{
    if (!m_dataset)
        return;
    CachedDataSet *ds = m_dataset;
    // A dataset reset is bracketed as a model reset; the reset handler recomputes the field
    // columns because the fields may differ after a reload.
    connect(ds, &CachedDataSet::aboutToReset, this, [this] { beginResetModel(); });
    connect(ds, &CachedDataSet::reset, this, [this] {
        updateFieldColumns();
        endResetModel();
    });
    connect(ds, &CachedDataSet::aboutToReorder, this, [this] { emit layoutAboutToBeChanged(); });
    // The persistent indexes are remapped through movedTo between layoutAboutToBeChanged and
    // layoutChanged, the order Qt requires for a layout change.
    connect(ds, &CachedDataSet::reordered, this, [this](const QVector<int> &movedTo) {
        // The current record and the selection move with their rows.
        const QModelIndexList before = persistentIndexList();
        changePersistentIndexList(before, IndexesAfterReorder(*this, before, movedTo));
        emit layoutChanged();
    });
    // A dataset field index is the model column, so (row, field) is the changed cell directly.
    connect(ds, &CachedDataSet::valueChanged, this, [this](int row, int field) {
        emit dataChanged(index(row, field), index(row, field));
        // Cells that show another column's value follow it.
        if (field == m_countryNameColumn) {
            const int country = columnOf(QStringLiteral("COU_ID"));
            if (country >= 0)
                emit dataChanged(index(row, country), index(row, country));
        } else if (field == m_statusIdColumn && m_statusNameColumn >= 0) {
            emit dataChanged(index(row, m_statusNameColumn), index(row, m_statusNameColumn));
        }
    });
    // Inserts and removals pass through as begin/end pairs; the dataset must emit each about-to
    // signal before it changes its rows and the done signal after, or the views' row mapping goes
    // wrong.
    connect(ds, &CachedDataSet::aboutToInsertRow, this, [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(ds, &CachedDataSet::rowInserted, this, [this](int) { endInsertRows(); });
    connect(ds, &CachedDataSet::aboutToRemoveRows, this, [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(ds, &CachedDataSet::rowsRemoved, this, [this] { endRemoveRows(); });
    // m_dataset is set to null and the columns recomputed inside a reset, so the model then
    // reports no rows or columns and no method reads the destroyed dataset.
    connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_dataset = nullptr;
        updateFieldColumns();
        endResetModel();
    });
}

// Each cached column is -1 when the field is absent or there is no dataset; the picture columns
// derive from m_fieldCount, e.g. 30 fields put the pictures at columns 30 and 31.
void CollectionGridModel::updateFieldColumns()
{
    m_fieldCount = m_dataset ? m_dataset->fieldCount() : 0;
    m_idColumn = m_dataset ? m_dataset->fieldIndex(QStringLiteral("ID")) : -1;
    m_countryNameColumn = m_dataset ? m_dataset->fieldIndex(QStringLiteral("COU_NAME")) : -1;
    m_statusIdColumn = m_dataset ? m_dataset->fieldIndex(QStringLiteral("STATUS_ID")) : -1;
    m_statusNameColumn = m_dataset ? m_dataset->fieldIndex(QStringLiteral("STATUS_NAME")) : -1;
}

// The lookup ignores letter case: the name is upper-cased before the picture comparisons and
// before it is passed to fieldIndex.
int CollectionGridModel::columnOf(const QString &field) const
{
    const QString name = field.toUpper();
    if (name == FrontPicture || name == QLatin1String("IMAGE_FRONT_LARGE"))
        return frontPictureColumn();
    if (name == BackPicture || name == QLatin1String("IMAGE_BACK_LARGE"))
        return backPictureColumn();
    return m_dataset ? m_dataset->fieldIndex(name) : -1;
}

// Field columns answer with the upper-cased name, which is what ReadOnlyField and the DENOMINATION
// and COU_ID checks in data() compare against; a column outside the fields answers with an empty
// text.
QString CollectionGridModel::fieldOf(int column) const
{
    if (column == frontPictureColumn())
        return FrontPicture;
    if (column == backPictureColumn())
        return BackPicture;
    if (!m_dataset || column < 0 || column >= m_fieldCount)
        return QString();
    return m_dataset->field(column).name.toUpper();
}

bool CollectionGridModel::isPictureColumn(int column) const
{
    return column == frontPictureColumn() || column == backPictureColumn();
}

// Picture columns come straight after the field columns and exist only while a dataset is set;
// without one both answer -1.
int CollectionGridModel::frontPictureColumn() const
{
    return m_dataset ? m_fieldCount : -1;
}

int CollectionGridModel::backPictureColumn() const
{
    return m_dataset ? m_fieldCount + 1 : -1;
}

// The header texts of all columns change at once; with no columns nothing is emitted, because the
// range 0..-1 would be invalid.
void CollectionGridModel::setCaptions(const QHash<QString, QString> &captions)
{
    m_captions = captions;
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Keys are looked up in upper case; a field with no caption shows its upper-cased name.
QString CollectionGridModel::caption(const QString &field) const
{
    return m_captions.value(field.toUpper(), field.toUpper());
}

// Any non-zero quality counts as large pictures, so 2 or -1 are stored as 1; only a real change
// repaints the picture cells, which then look up the other picture size.
void CollectionGridModel::setPictureQuality(int quality)
{
    const int q = quality == 0 ? 0 : 1;
    if (q == m_pictureQuality)
        return;
    m_pictureQuality = q;
    picturesArrived();
}

void CollectionGridModel::setPictureSize(QSize size)
{
    if (size == m_pictureSize)
        return;
    m_pictureSize = size;
    picturesArrived();
}

// Every call repaints, even when the source is unchanged, so the views ask data() again for
// whatever the new cache holds.
void CollectionGridModel::setPictureSource(CollectionPictureCache *source)
{
    if (m_pictureSource)
        disconnect(m_pictureSource, nullptr, this, nullptr);
    m_pictureSource = source;
    if (source)
        connect(source, &CollectionPictureCache::picturesReady, this, [this] { picturesArrived(); });
    picturesArrived();
}

// The two picture columns are adjacent, so one range covers both, and naming only PictureRole
// leaves the other roles unread.
void CollectionGridModel::picturesArrived()
{
    const int rows = rowCount();
    if (rows == 0 || !m_dataset)
        return;
    // Only the views' visible cells repaint, so a range over every row costs
    // no more than the rows on screen.
    emit dataChanged(index(0, frontPictureColumn()), index(rows - 1, backPictureColumn()), {PictureRole});
}

// lastRow is clamped to the last row, e.g. 0..99 over 40 rows becomes 0..39; with no rows it
// becomes -1 and the loop asks for nothing. Rows whose ID is not positive are skipped.
void CollectionGridModel::requestPictures(int firstRow, int lastRow)
{
    if (!m_pictureSource || !m_dataset || firstRow < 0)
        return;
    lastRow = std::min(lastRow, rowCount() - 1);
    QVector<int> ids;
    for (int row = firstRow; row <= lastRow; ++row) {
        const int id = recordId(row);
        // The cache answers a known record with a signal of its own; asking
        // only for the missing ones keeps a repaint from causing another.
        if (id > 0 && !m_pictureSource->contains(id, largePictures(), m_pictureSize))
            ids.append(id);
    }
    if (!ids.isEmpty())
        m_pictureSource->request(ids, largePictures(), m_pictureSize);
}

// Only STATUS_NAME's display text depends on the export state, so only that column is refreshed.
void CollectionGridModel::setExportView(bool exporting, GridView view)
{
    m_exporting = exporting;
    m_exportView = view;
    if (m_statusNameColumn >= 0 && rowCount() > 0)
        emit dataChanged(index(0, m_statusNameColumn), index(rowCount() - 1, m_statusNameColumn), {Qt::DisplayRole});
}

void CollectionGridModel::setEditable(bool on)
{
    m_editable = on;
}

// 0 stands for no record: no dataset, no ID field, or a row out of range; requestPictures skips
// such IDs.
int CollectionGridModel::recordId(int row) const
{
    if (!m_dataset || m_idColumn < 0 || row < 0 || row >= m_dataset->rowCount())
        return 0;
    return m_dataset->value(row, m_idColumn).toInt();
}

int CollectionGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

// Two columns more than the fields: the front and the back picture.
int CollectionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_fieldCount + 2;
}

QString CollectionGridModel::DisplayText(const QString &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Mintage uses a fixed English (United States) locale, so the separators are commas whatever
    // the user's locale: 1500000 shows as 1,500,000. A Mintage value that does not convert to a
    // number falls through to the rules below.
    if (field == QLatin1String("MINTAGE")) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (ok) {
            static const QLocale locale(QLocale::English, QLocale::UnitedStates);
            return locale.toString(n);
        }
    }
    // Dates use the current locale's short format, date-times drop their time, and binary values
    // show no text.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime().date(), QLocale::ShortFormat);
    case QMetaType::QByteArray:
        return QString();
    default:
        break;
    }
    return value.toString();
}

QVariant CollectionGridModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataset || !index.isValid() || index.row() >= m_dataset->rowCount())
        return QVariant();
    const int column = index.column();
    const int row = index.row();
    // FieldNameRole and StatusIdRole are answered before the column checks, so they work for every
    // column, the picture columns included.
    if (role == FieldNameRole)
        return fieldOf(column);
    if (role == StatusIdRole)
        return m_statusIdColumn >= 0 ? m_dataset->value(row, m_statusIdColumn).toString() : QString();
    if (isPictureColumn(column)) {
        if (role != PictureRole || !m_pictureSource)
            return QVariant();
        // A null image is answered as an invalid QVariant, the same as no picture at all.
        const QImage image = m_pictureSource->picture(recordId(row), column == frontPictureColumn(), largePictures(), m_pictureSize);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (column < 0 || column >= m_fieldCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        // Outside an export the status name cell has no text; during one StatusExportText gives
        // the text for the exported view.
        if (column == m_statusNameColumn)
            return m_exporting ? StatusExportText(m_exportView, m_dataset->value(row, column).toString()) : QString();
        if (m_dataset->field(column).isBinaryBlob())
            return QVariant();
        const QString field = fieldOf(column);
        // The country cell shows the country's name; the row carries it.
        if (field == QLatin1String("COU_ID") && m_countryNameColumn >= 0)
            return DisplayText(QStringLiteral("COU_NAME"), m_dataset->value(row, m_countryNameColumn));
        return DisplayText(field, m_dataset->value(row, column));
    }
    case Qt::EditRole:
        // The edit role gives the raw stored value rather than the display text, e.g. the COU_ID
        // itself and not the country's name the cell shows.
        return m_dataset->value(row, column);
    case Qt::TextAlignmentRole:
        if (fieldOf(column) == QLatin1String("DENOMINATION"))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        break;
    }
    return QVariant();
}

// setData emits no dataChanged itself; the views are refreshed through the dataset's valueChanged
// connection made in connectDataSet.
bool CollectionGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_dataset || !index.isValid() || role != Qt::EditRole || index.column() >= m_fieldCount)
        return false;
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    m_dataset->setValue(index.row(), index.column(), value);
    return true;
}

QVariant CollectionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator carries no numbers: it marks the current row.
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    // FieldNameRole lets the grid find a section's field without reading captions; picture
    // sections answer with their small-picture name.
    if (role == FieldNameRole)
        return fieldOf(section);
    if (role != Qt::DisplayRole)
        return QVariant();
    const QString field = fieldOf(section);
    return field.isEmpty() ? QVariant() : QVariant(caption(field));
}

// A cell is editable only in edit mode, on a field column, when the field is writable, not a
// binary blob and not in ReadOnlyField's list; everywhere else the base flags are returned
// unchanged.
Qt::ItemFlags CollectionGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_editable || !m_dataset || !index.isValid() || index.column() >= m_fieldCount)
        return f;
    const DataField &field = m_dataset->field(index.column());
    if (field.writable && !field.isBinaryBlob() && !ReadOnlyField(field.name.toUpper()))
        f |= Qt::ItemIsEditable;
    return f;
}
