#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

class CachedDataSet;
class FbAttachment;
class FbTransaction;

enum class PictureSide { Front, Back };

// One side of a record: its large and small picture and where it came from.
struct SidePicture
{
    QByteArray large;
    QByteArray small;
    // From the catalogue (1), or the user's own (0 or empty); the catalogue's
    // number of the picture, which the submission file names.
    QVariant colnectExists;
    QVariant imageId;

    bool isEmpty() const { return large.isEmpty() && small.isEmpty(); }
    // What the editor and the viewers show: the large picture, else the small.
    QByteArray shown() const { return large.isEmpty() ? small : large; }
    bool operator==(const SidePicture &o) const
    {
        return large == o.large && small == o.small && colnectExists == o.colnectExists && imageId == o.imageId;
    }
};

// The pictures of one record as the record editor changes them: the front
// and back side (four picture columns of BAN_COLLECTION with their catalogue
// marks) and the ordered list of further pictures (the editor's tabImages,
// POS 1..n). The record list never holds the picture columns, so the sides
// are read here for the one record, and written by the editor's save with
// an UPDATE of those columns only, for the sides that changed.
//
// A side the user changes becomes the user's own: COLNECT_IMAGE_<side>_EXISTS
// 0 and no IMAGE_<side>_ID. Every action keeps the list at positions 1..n
// and loses no picture; list rows are found by their ID, since the list is
// kept sorted by POS and rows move when their position changes.
class PictureSet
{
public:
    // Longest edge of the small picture kept with a user's picture.
    static constexpr int ThumbnailEdge = 400;

    explicit PictureSet(CachedDataSet &images);

    // Reads the two sides of the record (none for a record not yet written).
    void load(FbAttachment &db, int recordId);
    // A copy's sides: those of the source record, pending until saved; the
    // catalogue marks come along as the copy's other columns do.
    void copyFrom(FbAttachment &db, int sourceId);
    // Back to the sides as read (the list is cancelled with its dataset).
    void cancel();
    // What was written becomes what is stored.
    void commit();

    const SidePicture &side(PictureSide s) const { return m_sides[index(s)]; }
    bool sideChanged(PictureSide s) const { return !(m_sides[index(s)] == m_stored[index(s)]); }
    bool changed() const { return sideChanged(PictureSide::Front) || sideChanged(PictureSide::Back); }
    // A side that is not the catalogue's holds a picture: a picture change
    // then makes the record differ from the catalogue.
    bool catalogueRelevant() const;
    // UPDATE of the columns of the changed sides; nothing when none changed.
    void write(FbTransaction &tr, int recordId) const;

    // "Add Image from File" / "from Device" for a side: an occupied side's
    // old picture becomes the first list picture.
    void setSide(PictureSide s, const QByteArray &jpeg);
    // "Remove Image" of a side: the first list picture, if any, takes its
    // place and leaves the list.
    void removeSide(PictureSide s);

    // The list: rows in POS order (row r has position r + 1).
    const CachedDataSet &images() const { return m_images; }
    int listCount() const;
    QByteArray listPicture(int row) const;
    // Appends at the end; returns the new row.
    int append(const QByteArray &jpeg);
    // Removes a row; returns the row to show next (-1 when the list is empty).
    int removeAt(int row);
    // Moves the row's picture to position `position` (clamped to 1..n);
    // returns its row afterwards.
    int moveTo(int row, int position);
    // The first list picture and a side change places; a side that was empty
    // takes the picture and the list loses the entry. Returns the row to
    // show (-1 when the list is empty).
    int swapFirstWithSide(PictureSide s);

    // The small picture kept with a user's picture: the same bytes when the
    // picture is small already, else a JPEG of at most ThumbnailEdge pixels
    // (bytes that do not decode are kept as they are).
    static QByteArray Thumbnail(const QByteArray &jpeg);
    // A picture as stored from the user: JPEG of quality 90.
    static QByteArray EncodeJpeg(const QImage &image);
    // A picture file the user chose, as JPEG bytes to store. Throws
    // KalvorError with a message for the user: an unknown type, a file that
    // cannot be read or decoded, or a picture too large to be decoded.
    static QByteArray ReadPictureFile(const QString &path);
    // Where the user's picture files are looked for first: the last folder
    // one came from, else the Pictures folder, else home.
    static QString StartFolder(const QString &last);
    // Decodes stored bytes, fitted into bound when it is valid. Throws
    // KalvorError("Invalid image") for bytes no reader understands.
    static QImage Decode(const QByteArray &bytes, QSize bound = QSize());

private:
    static int index(PictureSide s) { return s == PictureSide::Front ? 0 : 1; }
    SidePicture userSide(const QByteArray &jpeg) const;
    // Rows get positions 1..n in their present order.
    void renumber();
    void setPosition(qint64 id, int pos);
    qint64 idOf(int row) const;
    // A new list row of the record with the picture, not yet placed.
    qint64 newRow(const QByteArray &bytes);
    // Inserts a picture at position 1, every other one moving down.
    void insertFirst(const QByteArray &bytes);
    void deleteRow(int row);

    CachedDataSet &m_images;
    int m_recordId = -1;
    SidePicture m_sides[2];
    SidePicture m_stored[2];
};

// The picture with its brightness changed by value (-100..100): every
// colour channel moved by value * 255 / 100, kept within 0..255. Always
// computed from the unadjusted picture, so the result carries exactly the
// value given.
QImage AdjustedBrightness(const QImage &image, int value);
