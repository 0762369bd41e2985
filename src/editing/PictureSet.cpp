/*
 * Keeps the record editor's pictures of one BAN_COLLECTION record: the two sides are read into an
 * edited copy and a stored copy, and `write` updates only the sides where the two differ. The
 * further pictures live as rows of the given CachedDataSet; every list action first renumbers
 * positions to 1..n, asks ListPositions for the position changes, and applies them to rows found
 * by ID. A normal session calls `load` or `copyFrom`, then edits, then `write` in the save's
 * transaction followed by `commit`, or else `cancel`. Static helpers make thumbnails, encode JPEG,
 * read and size-check picture files, choose a start folder and decode; a free function adjusts
 * brightness.
 */
#include "editing/PictureSet.h"

#include "common/QorFunctions.h"
#include "lists/ListPositions.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace {

// The columns of one side, from a fixed list.
struct SideColumns
{
    const char *large;
    const char *small;
    const char *exists;
    const char *id;
};
// Index 0 is the front and 1 the back, matching `index()`. `write` binds each side's four columns
// in the field order given here.
constexpr SideColumns Columns[2] = {
    {"IMAGE_FRONT_LARGE", "IMAGE_FRONT_SMALL", "COLNECT_IMAGE_FRONT_EXISTS", "IMAGE_FRONT_ID"},
    {"IMAGE_BACK_LARGE", "IMAGE_BACK_SMALL", "COLNECT_IMAGE_BACK_EXISTS", "IMAGE_BACK_ID"},
};

const QString ImageField = QStringLiteral("IMAGE");
const QString PosField = QStringLiteral("POS");

// Bytes a decoded picture of this size takes (32 bits a pixel).
qint64 decodedBytes(QSize size)
{
    // The product is taken in 64 bits: a 50000 x 50000 picture gives 10,000,000,000 bytes, which
    // does not fit in an int.
    return qint64(size.width()) * qint64(size.height()) * 4;
}

qint64 decodeLimitBytes()
{
    // `allocationLimit` is in megabytes, so a limit of 256 becomes 268,435,456 bytes.
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

} // namespace

PictureSet::PictureSet(CachedDataSet &images)
    : m_images(images)
{
}

void PictureSet::load(FbAttachment &db, int recordId)
{
    m_recordId = recordId;
    // Both sides are cleared first, so a record ID of zero or less, or one with no row, leaves
    // both sides empty.
    m_sides[0] = m_sides[1] = SidePicture();
    if (recordId > 0) {
        FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
        FbStatement st(tr, QStringLiteral("SELECT IMAGE_FRONT_LARGE, IMAGE_FRONT_SMALL, COLNECT_IMAGE_FRONT_EXISTS, IMAGE_FRONT_ID, "
                                          "IMAGE_BACK_LARGE, IMAGE_BACK_SMALL, COLNECT_IMAGE_BACK_EXISTS, IMAGE_BACK_ID "
                                          "FROM BAN_COLLECTION WHERE ID = ?"));
        st.bindAll({recordId});
        st.open();
        if (st.fetch()) {
            for (int s = 0; s < 2; ++s) {
                // Each side has four consecutive columns, at offset `s * 4`; the back's small
                // picture, for example, is column 5.
                m_sides[s].large = st.value(s * 4).toByteArray();
                m_sides[s].small = st.value(s * 4 + 1).toByteArray();
                m_sides[s].colnectExists = st.value(s * 4 + 2);
                m_sides[s].imageId = st.value(s * 4 + 3);
            }
        }
        st.close();
        tr.commit();
    }
    // Stored equals edited after loading, so nothing counts as changed until an edit is made.
    m_stored[0] = m_sides[0];
    m_stored[1] = m_sides[1];
}

void PictureSet::copyFrom(FbAttachment &db, int sourceId)
{
    const int own = m_recordId;
    load(db, sourceId);
    // The copy keeps its own ID, so rows added by `newRow` belong to the copy rather than to the
    // source.
    m_recordId = own;
    // With the stored sides empty, the source's pictures count as changed and are written when the
    // copy is saved.
    m_stored[0] = m_stored[1] = SidePicture();
}

void PictureSet::cancel()
{
    m_sides[0] = m_stored[0];
    m_sides[1] = m_stored[1];
}

void PictureSet::commit()
{
    // Call this only after `write` succeeded; without it the next save would write the same sides
    // again.
    m_stored[0] = m_sides[0];
    m_stored[1] = m_sides[1];
}

bool PictureSet::catalogueRelevant() const
{
    for (const SidePicture &s : m_sides) {
        // `toInt()` gives 0 for both 0 and a null value, so a user picture in either form counts.
        // A catalogue side (1) never counts.
        if (s.colnectExists.toInt() == 0 && !s.small.isEmpty())
            return true;
    }
    return false;
}

void PictureSet::write(FbTransaction &tr, int recordId) const
{
    QStringList assignments;
    QVariantList params;
    for (int s = 0; s < 2; ++s) {
        // An unchanged side adds no columns. If only the back changed, the statement has 4
        // assignments and 5 parameters.
        if (m_sides[s] == m_stored[s])
            continue;
        const SideColumns &c = Columns[s];
        const SidePicture &p = m_sides[s];
        for (const char *column : {c.large, c.small, c.exists, c.id})
            assignments.append(QLatin1String(column) + QStringLiteral(" = ?"));
        // Empty byte arrays are bound as null values, so a removed picture clears the column.
        params << (p.large.isEmpty() ? QVariant() : QVariant(p.large)) << (p.small.isEmpty() ? QVariant() : QVariant(p.small))
               << p.colnectExists << p.imageId;
    }
    if (assignments.isEmpty())
        return;
    // The record ID comes last, matching the trailing `WHERE ID = ?`.
    params.append(recordId);
    tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET ") + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID = ?"),
               params);
}

SidePicture PictureSet::userSide(const QByteArray &jpeg) const
{
    SidePicture p;
    p.large = jpeg;
    // The thumbnail is made now, so the small column always accompanies a user's picture;
    // `imageId` stays null.
    p.small = Thumbnail(jpeg);
    // The user's own picture: not the catalogue's, with no catalogue number.
    p.colnectExists = 0;
    return p;
}

void PictureSet::setSide(PictureSide s, const QByteArray &jpeg)
{
    SidePicture &side = m_sides[index(s)];
    // The old picture goes into the list before it is overwritten, with the large one preferred.
    if (!side.large.isEmpty())
        insertFirst(side.large);
    else if (!side.small.isEmpty())
        insertFirst(side.small); // a side with a small picture only loses nothing either
    side = userSide(jpeg);
}

void PictureSet::removeSide(PictureSide s)
{
    SidePicture &side = m_sides[index(s)];
    side = SidePicture();
    // A cleared side is marked as the user's own, so it counts as a change even when it held a
    // catalogue picture.
    side.colnectExists = 0;
    if (listCount() == 0)
        return;
    // The first list picture is promoted with a fresh thumbnail. `deleteRow` then closes the gap
    // in the list's positions.
    side = userSide(listPicture(0));
    deleteRow(0);
}

int PictureSet::listCount() const
{
    // A dataset that is not open counts as an empty list, so the list actions do nothing.
    return m_images.isOpen() ? m_images.rowCount() : 0;
}

QByteArray PictureSet::listPicture(int row) const
{
    if (row < 0 || row >= listCount())
        return QByteArray();
    return m_images.value(row, ImageField).toByteArray();
}

qint64 PictureSet::idOf(int row) const
{
    return m_images.value(row, m_images.keyField()).toLongLong();
}

void PictureSet::setPosition(qint64 id, int pos)
{
    const int row = m_images.findRow(id);
    // The row is looked up by ID each time because rows move when POS changes. Only a differing
    // value is written.
    if (row >= 0 && m_images.value(row, PosField).toInt() != pos)
        m_images.setValue(row, PosField, pos);
}

void PictureSet::renumber()
{
    // Positions read from the file may have gaps or repeats; the list shows
    // them in this order, so that order becomes 1..n.
    QList<qint64> ids;
    for (int row = 0; row < listCount(); ++row)
        ids.append(idOf(row));
    // Example: positions 1, 3, 4 fail this check and become -1, -2, -3, then 1, 2, 3.
    bool inOrder = true;
    for (int i = 0; i < ids.size(); ++i)
        inOrder = inOrder && m_images.value(m_images.findRow(ids[i]), PosField).toInt() == i + 1;
    if (inOrder)
        return;
    // Out of the way first, so no two rows share a position meanwhile.
    for (int i = 0; i < ids.size(); ++i)
        setPosition(ids[i], -(i + 1));
    for (int i = 0; i < ids.size(); ++i)
        setPosition(ids[i], i + 1);
}

qint64 PictureSet::newRow(const QByteArray &bytes)
{
    const int row = m_images.appendRow();
    // The ID is read at once; the row is found again by this ID before the picture is set.
    const qint64 id = idOf(row);
    m_images.setValue(row, QStringLiteral("COL_ID"), m_recordId);
    m_images.setValue(row, QStringLiteral("PRIMAR"), 0);
    m_images.setValue(m_images.findRow(id), ImageField, bytes);
    return id;
}

void PictureSet::insertFirst(const QByteArray &bytes)
{
    // Renumbering first gives ListPositions a dense 1..n to shift. The new row is left out of
    // `positions` because it has no position yet.
    renumber();
    const qint64 id = newRow(bytes);
    QList<QPair<int, int>> positions;
    for (int r = 0; r < listCount(); ++r) {
        if (idOf(r) != id)
            positions.append({int(idOf(r)), m_images.value(r, PosField).toInt()});
    }
    ListPositions list(positions);
    for (const PositionChange &c : list.insertAt(1, int(id)))
        setPosition(c.key, c.pos);
}

int PictureSet::append(const QByteArray &jpeg)
{
    renumber();
    // The count is taken before the new row exists: with 3 pictures, the new one goes to position
    // 4.
    const int count = listCount();
    const qint64 id = newRow(jpeg);
    setPosition(id, count + 1);
    return m_images.findRow(id);
}

void PictureSet::deleteRow(int row)
{
    renumber();
    QList<QPair<int, int>> positions;
    // After `renumber`, row r has position r + 1, so row indices can stand in for positions.
    for (int r = 0; r < listCount(); ++r)
        positions.append({int(idOf(r)), r + 1});
    const qint64 id = idOf(row);
    ListPositions list(positions);
    // The changes are computed while the row still exists and are applied to the remaining rows
    // after it is deleted.
    const QList<PositionChange> changes = list.remove(int(id));
    m_images.deleteRow(row);
    for (const PositionChange &c : changes)
        setPosition(c.key, c.pos);
}

int PictureSet::removeAt(int row)
{
    if (row < 0 || row >= listCount())
        return listCount() > 0 ? 0 : -1;
    deleteRow(row);
    const int count = listCount();
    // Example: removing row 2 of 3 leaves 2 rows, so row 1 is shown next. Removing row 0 shows the
    // new row 0.
    return count == 0 ? -1 : qMin(row, count - 1);
}

int PictureSet::moveTo(int row, int position)
{
    if (row < 0 || row >= listCount())
        return -1;
    renumber();
    QList<QPair<int, int>> positions;
    for (int r = 0; r < listCount(); ++r)
        positions.append({int(idOf(r)), r + 1});
    const qint64 id = idOf(row);
    ListPositions list(positions);
    for (const PositionChange &c : list.move(int(id), position))
        setPosition(c.key, c.pos);
    // The row index is looked up again by ID, because moving the row changes its index.
    return m_images.findRow(id);
}

int PictureSet::swapFirstWithSide(PictureSide s)
{
    if (listCount() == 0)
        return -1;
    renumber();
    SidePicture &side = m_sides[index(s)];
    // The side gives up its large picture if it has one. Otherwise it gives up its small one.
    const QByteArray aside = side.large.isEmpty() ? side.small : side.large;
    side = userSide(listPicture(0));
    if (aside.isEmpty()) {
        // Nothing comes back from the side: the entry leaves the list rather
        // than staying as an empty picture.
        deleteRow(0);
        return listCount() > 0 ? 0 : -1;
    }
    // Row 0 keeps its ID and position and only receives the side's bytes.
    m_images.setValue(0, ImageField, aside);
    return 0;
}

QByteArray PictureSet::Thumbnail(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    const QSize box(ThumbnailEdge, ThumbnailEdge);
    // A picture that already fits in 400 x 400 is returned byte for byte, unless it needs a
    // 90-degree turn, in which case it is decoded so the thumbnail comes out upright. For example,
    // 300 x 200 is returned as is.
    if (full.isValid() && full.width() <= ThumbnailEdge && full.height() <= ThumbnailEdge
        && !reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        return jpeg;
    if (full.isValid())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return jpeg; // kept as it is; it shows as "Invalid image"
    // This second scaling covers a size the reader could not report or a scaled size the reader
    // did not honour.
    if (image.width() > ThumbnailEdge || image.height() > ThumbnailEdge)
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return EncodeJpeg(image);
}

QByteArray PictureSet::EncodeJpeg(const QImage &image)
{
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: transparent parts become white, not black.
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // A failed write throws rather than returning empty bytes that would be stored as a blank
    // picture.
    writer.setQuality(90);
    if (!writer.write(opaque))
        throw KalvorError(QStringLiteral("The picture could not be stored as JPEG: %1").arg(writer.errorString()));
    return out;
}

QByteArray PictureSet::ReadPictureFile(const QString &path)
{
    // The suffix is lowercased, so "PHOTO.JPG" is accepted.
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList known{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                                   QStringLiteral("bmp")};
    if (!known.contains(suffix))
        throw KalvorError(QStringLiteral("%1 is not a picture file that can be added (JPEG, PNG, GIF or BMP).").arg(QFileInfo(path).fileName()));
    {
        // Asked before decoding: a small file can hold a picture far too
        // large to decode, which would only fail as an invalid image.
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.isValid() && decodedBytes(size) > decodeLimitBytes()) {
            // Example: a limit of 268,435,456 bytes allows 67 megapixels. A 10000 x 8000 picture
            // needs 320,000,000 bytes and is refused.
            const qint64 megapixels = decodeLimitBytes() / 4 / 1000000;
            throw KalvorError(QStringLiteral("The picture %1 is too large (%2 x %3 pixels). Pictures of up to %4 megapixels can be added.")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(megapixels));
        }
    }
    QByteArray jpeg;
    LoadImageFile(path, jpeg);
    return jpeg;
}

QString PictureSet::StartFolder(const QString &last)
{
    // The last folder is used only if it is still a directory.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QImage PictureSet::Decode(const QByteArray &bytes, QSize bound)
{
    QImage image;
    // The default `QSize()` is invalid, which selects the full-size decode.
    if (bound.isValid())
        LoadPictureScaled(bytes, bound, image);
    else
        LoadPictureFromBlob(bytes, image);
    return image;
}

QImage AdjustedBrightness(const QImage &image, int value)
{
    // A null image or a value of 0 comes back unchanged.
    if (image.isNull() || value == 0)
        return image;
    // Integer arithmetic: 50 gives 127, -30 gives -76, and 150 is first clamped to 100, which
    // gives 255.
    const int shift = qBound(-100, value, 100) * 255 / 100;
    // The conversion to a 32-bit format lets each scanline be read as an array of QRgb values; the
    // alpha channel survives when there is one.
    QImage out = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // Alpha is carried over untouched. A red of 200 plus a shift of 127 is held at 255.
            line[x] = qRgba(qBound(0, qRed(p) + shift, 255), qBound(0, qGreen(p) + shift, 255), qBound(0, qBlue(p) + shift, 255), qAlpha(p));
        }
    }
    return out;
}
