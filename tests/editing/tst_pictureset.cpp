/*
 * Tests PictureSet, which holds a record's front and back pictures plus an ordered picture list,
 * through in-memory actions, saving, cancelling and reading back. PictureFile keeps one database
 * for the whole run. Its record() writes a record from a layout string such as "F B | L1 L2" and
 * loads it into a list data set. layout() and storedLayout() print the set and the stored rows in
 * that same form, and save() writes through SaveRecord at a fixed time. Each picture is a small
 * JPEG coloured from its name, and its bytes are mapped back to the name for printing. Reading
 * picture files is checked with a PNG header that claims a huge size, an ordinary image and
 * non-picture input.
 */
#include "TestFolder.h"
#include "TestSql.h"

#include "collection/CollectionQuery.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "editing/PictureSet.h"
#include "editing/RecordEditing.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QImageReader>
#include <QtTest>

namespace {

// Pictures told apart by their colour; each name has its own bytes.
QByteArray namedPicture(const QString &name, QSize size = QSize(60, 30))
{
    QImage image(size, QImage::Format_RGB32);
    // The fill colour takes three bytes of the name's hash, so different names nearly always give
    // different JPEG bytes, which lets names map bytes back to a name.
    const uint hash = qHash(name);
    image.fill(QColor(hash & 0xff, (hash >> 8) & 0xff, (hash >> 16) & 0xff));
    return PictureSet::EncodeJpeg(image);
}

// A record with catalogue pictures on the sides the layout names and list
// pictures after the bar: "F B | L1 L2", "-" for an empty side.
struct PictureFile
{
    // Holds the database file and the user folder for the whole run.
    TestFolder folder;
    SilentDatabaseUi ui;
    TDMKalvor dm{&ui};
    // Holds the rows of the record last made by record(), and save() writes its row 0.
    CachedDataSet list{&dm.ADConnection1, QStringLiteral("tabCollectionList")};
    // Maps JPEG bytes to the name they were made from. picture() fills it and nameOf reads it.
    QHash<QByteArray, QString> names;

    QByteArray picture(const QString &name)
    {
        const QByteArray bytes = namedPicture(name);
        names.insert(bytes, name);
        return bytes;
    }

    bool create()
    {
        // The user folder is pointed into the test folder before Settings().load(), so that
        // settings are read from there.
        qputenv("KALVOR_USER_FOLDER", QFile::encodeName(folder.dataPath(QStringLiteral("user"))));
        Settings().load();
        const QString file = folder.dataPath(QStringLiteral("pictures.fdb"));
        // Creates the file and then connects to it; returns false if either step fails.
        return CreateDatabase(dm, file, false, ui) && dm.SetConnection(file);
    }

    int record(const QString &layout)
    {
        // "F B | L1 L2" splits into "F B " and " L1 L2". The first two words name the front and
        // back, with "-" meaning an empty side.
        const QStringList halves = layout.split(QLatin1Char('|'));
        const QStringList sides = halves.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVariantList params;
        for (int s = 0; s < 2; ++s) {
            const QString name = sides.value(s);
            const bool empty = name == QLatin1String("-");
            // Each side adds four parameters: the same bytes for large and small, the exists flag
            // 1 and the id "<name>-id". An empty side adds four nulls. For example, "F - |" gives
            // F, F, 1, "F-id" followed by four nulls.
            const QByteArray bytes = empty ? QByteArray() : picture(name);
            params << (empty ? QVariant() : QVariant(bytes)) << (empty ? QVariant() : QVariant(bytes)) << (empty ? QVariant() : QVariant(1))
                   << (empty ? QVariant() : QVariant(name + QStringLiteral("-id")));
        }
        ExecSql(dm.ADConnection1,
                QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, IMAGE_FRONT_LARGE, IMAGE_FRONT_SMALL, COLNECT_IMAGE_FRONT_EXISTS, "
                               "IMAGE_FRONT_ID, IMAGE_BACK_LARGE, IMAGE_BACK_SMALL, COLNECT_IMAGE_BACK_EXISTS, IMAGE_BACK_ID) "
                               "VALUES ('Note', ?, ?, ?, ?, ?, ?, ?, ?)"),
                params);
        const int id = ScalarSql(dm.ADConnection1, QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toInt();
        int pos = 0;
        // List pictures get positions 1, 2, 3 and so on, in layout order.
        for (const QString &name : halves.value(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            ExecSql(dm.ADConnection1, QStringLiteral("INSERT INTO BAN_IMAGE (COL_ID, IMAGE, POS, PRIMAR) VALUES (?, ?, ?, 0)"),
                    {id, picture(name), ++pos});
        // The record is read back and loaded into list with its update table and computed columns,
        // so save() can post row 0.
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        DataRows rows = ReadRowsForIds(tr, {id});
        tr.commit();
        list.setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
        list.setComputedFields(MainComputedColumns());
        list.load(std::move(rows));
        return id;
    }

    // Empty bytes print as "-", and bytes never registered print as "?".
    QString nameOf(const QByteArray &bytes) const { return bytes.isEmpty() ? QStringLiteral("-") : names.value(bytes, QStringLiteral("?")); }

    // The layout the set holds now.
    QString layout(const PictureSet &set) const
    {
        QStringList list;
        for (int row = 0; row < set.listCount(); ++row)
            list.append(nameOf(set.listPicture(row)));
        // An empty list leaves a trailing space, as in "F B | ", which is why callers apply
        // simplified() before comparing.
        return QStringLiteral("%1 %2 | %3").arg(nameOf(set.side(PictureSide::Front).large), nameOf(set.side(PictureSide::Back).large),
                                                list.join(QLatin1Char(' ')));
    }

    // The layout the file holds, with its positions checked to be 1..n.
    QString storedLayout(int id, QString *positionError)
    {
        FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
        FbStatement sides(tr, QStringLiteral("SELECT IMAGE_FRONT_LARGE, IMAGE_BACK_LARGE FROM BAN_COLLECTION WHERE ID = ?"));
        sides.bindAll({id});
        sides.executeSingleton();
        const QString front = nameOf(sides.value(0).toByteArray());
        const QString back = nameOf(sides.value(1).toByteArray());
        sides.close();
        FbStatement st(tr, QStringLiteral("SELECT IMAGE, POS FROM BAN_IMAGE WHERE COL_ID = ? ORDER BY POS"));
        st.bindAll({id});
        st.open();
        QStringList list;
        while (st.fetch()) {
            list.append(nameOf(st.value(0).toByteArray()));
            // Records any POS that differs from its 1-based place; with several mismatches the
            // last one is kept.
            if (st.value(1).toInt() != list.size())
                *positionError = QStringLiteral("position %1 at place %2").arg(st.value(1).toInt()).arg(list.size());
        }
        st.close();
        tr.commit();
        return QStringLiteral("%1 %2 | %3").arg(front, back, list.join(QLatin1Char(' ')));
    }

    // Only the pictures are marked as changed. The fixed time lets tests compare the edit date
    // exactly, and the catalogue key is saved as null.
    RecordSaveResult save(RecordDetailSets &details)
    {
        RecordSaveInput in;
        in.marks.images = true;
        in.rules.now = QDateTime(QDate(2026, 6, 7), QTime(8, 9, 10));
        in.rules.catalogKey = RowPostRules::CatalogKey::Null;
        return SaveRecord(list, 0, details, in);
    }
};

// One action on the set, as the editor's actions call it.
void act(PictureFile &f, PictureSet &set, const QString &step)
{
    // A step has the form "verb:arg", and section(':', 1) keeps the rest, so "move:2>1" gives arg
    // "2>1", read as from 2 to 1. Side and append steps make a new named picture from arg.
    const QString verb = step.section(QLatin1Char(':'), 0, 0);
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (verb == QLatin1String("addFront"))
        set.setSide(PictureSide::Front, f.picture(arg));
    else if (verb == QLatin1String("addBack"))
        set.setSide(PictureSide::Back, f.picture(arg));
    else if (verb == QLatin1String("removeFront"))
        set.removeSide(PictureSide::Front);
    else if (verb == QLatin1String("removeBack"))
        set.removeSide(PictureSide::Back);
    else if (verb == QLatin1String("append"))
        set.append(f.picture(arg));
    else if (verb == QLatin1String("removeAt"))
        set.removeAt(arg.toInt());
    else if (verb == QLatin1String("move"))
        set.moveTo(arg.section(QLatin1Char('>'), 0, 0).toInt(), arg.section(QLatin1Char('>'), 1).toInt());
    else if (verb == QLatin1String("swapFront"))
        set.swapFirstWithSide(PictureSide::Front);
    else if (verb == QLatin1String("swapBack"))
        set.swapFirstWithSide(PictureSide::Back);
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// Computes the usual reflected CRC-32 that PNG chunks carry. 0u - (crc & 1u) is all ones only when
// the low bit is set, so the polynomial is XORed in only then.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG file that claims a huge picture: its header is all a reader needs
// to tell the size.
QByteArray hugePng(quint32 width, quint32 height)
{
    // Writes a number as 4 big-endian bytes, the order PNG uses for lengths and sizes.
    const auto be32 = [](quint32 v) -> QByteArray {
        QByteArray b(4, '\0');
        b[0] = char(v >> 24);
        b[1] = char(v >> 16);
        b[2] = char(v >> 8);
        b[3] = char(v);
        return b;
    };
    // Builds a chunk: data length, type, data, then the CRC over type and data.
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) -> QByteArray {
        QByteArray out = be32(quint32(data.size()));
        out += type;
        out += data;
        out += be32(crc32(type + data));
        return out;
    };
    QByteArray ihdr = be32(width);
    ihdr += be32(height);
    ihdr += QByteArray("\x01\x00\x00\x00\x00", 5); // 1-bit grey, deflate, no filter, no interlace
    // The start of the pixel data; readers stop at it to tell the size.
    const QByteArray pixels = qCompress(QByteArray(2501 * 16, '\0')).mid(4);
    // qCompress puts a 4-byte length in front of the zlib stream; mid(4) above removes it so IDAT
    // holds a plain zlib stream. The 8 bytes here are the PNG signature.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", ihdr);
    png += chunk("IDAT", pixels);
    png += chunk("IEND", QByteArray());
    return png;
}

} // namespace

// Every case runs against the single PictureFile made in initTestCase, which is released in
// cleanupTestCase.
class TestPictureSet : public QObject
{
    Q_OBJECT
    // One file for every case: each makes a record of its own.
    std::unique_ptr<PictureFile> m_file;

private slots:
    void initTestCase()
    {
        m_file = std::make_unique<PictureFile>();
        QVERIFY(m_file->create());
    }
    void cleanupTestCase() { m_file.reset(); }
    void actions_data();
    void actions();
    void userSideLosesCatalogueMarks();
    void thumbnails();
    void cancelRestoresEverything();
    void oversizedFileRefused();
    void invalidStoredBytesMoveUntouched();
};

// Each row gives a start layout, ';'-separated steps and the expected layout. A new picture on an
// occupied side pushes the old one to the head of the list. Removing a side fills it from the
// list's first picture, if any. Swapping with an empty side moves the first list picture there.
// Moving the last picture further down leaves it in place.
void TestPictureSet::actions_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("file to empty front") << "- B | L1" << "addFront:N" << "N B | L1";
    QTest::newRow("file to occupied front") << "F B | L1 L2" << "addFront:N" << "N B | F L1 L2";
    QTest::newRow("back only") << "- - |" << "addBack:N" << "- N |";
    QTest::newRow("remove back, three listed") << "F B | L1 L2 L3" << "removeBack" << "F L1 | L2 L3";
    QTest::newRow("remove side, empty list") << "F B |" << "removeFront" << "- B |";
    QTest::newRow("third to first") << "F B | L1 L2 L3" << "move:2>1" << "F B | L3 L1 L2";
    QTest::newRow("up from the middle") << "F B | L1 L2 L3" << "move:1>1" << "F B | L2 L1 L3";
    QTest::newRow("down from the middle") << "F B | L1 L2 L3" << "move:1>3" << "F B | L1 L3 L2";
    QTest::newRow("first to last") << "F B | L1 L2 L3" << "move:0>3" << "F B | L2 L3 L1";
    QTest::newRow("last moved down stays") << "F B | L1 L2 L3" << "move:2>4" << "F B | L1 L2 L3";
    QTest::newRow("swap with front") << "F B | L1 L2" << "swapFront" << "L1 B | F L2";
    QTest::newRow("swap into empty back") << "F - | L1 L2" << "swapBack" << "F L1 | L2";
    QTest::newRow("swap the only one into empty front") << "- B | L1" << "swapFront" << "L1 B |";
    QTest::newRow("append") << "F B | L1" << "append:N" << "F B | L1 N";
    QTest::newRow("append to empty list") << "F B |" << "append:N" << "F B | N";
    QTest::newRow("remove from the middle") << "F B | L1 L2 L3" << "removeAt:1" << "F B | L1 L3";
    // Chains side, move, swap, remove and append steps; the final 0>9 sends the first list picture
    // to the end.
    QTest::newRow("many steps") << "F B | L1 L2 L3"
                                << "addBack:N;move:3>1;swapFront;removeAt:0;append:M;removeBack;move:0>9"
                                << "L3 B | L2 M L1";
}

void TestPictureSet::actions()
{
    QFETCH(QString, start);
    QFETCH(QString, steps);
    QFETCH(QString, expected);

    PictureFile &f = *m_file;
    // record() also reloads f.list, so row 0 is this record when save() runs.
    const int id = f.record(start);
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(id);
    // The set loaded from the file must show the start layout before any step runs.
    QCOMPARE(f.layout(details.pictures).simplified(), start);
    for (const QString &step : steps.split(QLatin1Char(';')))
        act(f, details.pictures, step);
    QCOMPARE(f.layout(details.pictures).simplified(), expected);
    // Positions in the set follow its order, 1..n.
    for (int row = 0; row < details.tabImages.rowCount(); ++row)
        QCOMPARE(details.tabImages.value(row, QStringLiteral("POS")).toInt(), row + 1);

    // After saving, the stored layout and its 1..n positions must match and nothing may be
    // pending. A fresh load must then show the same layout.
    const RecordSaveResult saved = f.save(details);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QString positionError;
    QCOMPARE(f.storedLayout(id, &positionError).simplified(), expected);
    QVERIFY2(positionError.isEmpty(), qPrintable(positionError));
    QVERIFY(!details.hasPendingChanges());

    // Read back, the set shows what was written.
    details.load(id);
    QCOMPARE(f.layout(details.pictures).simplified(), expected);
}

void TestPictureSet::userSideLosesCatalogueMarks()
{
    PictureFile &f = *m_file;
    // The front is replaced by a user picture while the back stays the catalogue's.
    const int id = f.record(QStringLiteral("F B | L1"));
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(id);
    details.pictures.setSide(PictureSide::Front, f.picture(QStringLiteral("N")));
    const RecordSaveResult saved = f.save(details);
    QVERIFY2(saved.ok, qPrintable(saved.message));

    FbTransaction tr(f.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT COLNECT_IMAGE_FRONT_EXISTS, IMAGE_FRONT_ID, COLNECT_IMAGE_BACK_EXISTS, IMAGE_BACK_ID, "
                                      "RECORD_LAST_COLNECT_DATA_EDIT FROM BAN_COLLECTION WHERE ID = ?"));
    st.bindAll({id});
    st.executeSingleton();
    // The changed side is the user's own now; the other stays the catalogue's.
    QCOMPARE(st.value(0).toInt(), 0);
    QVERIFY(st.value(1).isNull());
    QCOMPARE(st.value(2).toInt(), 1);
    QCOMPARE(st.value(3).toString(), QStringLiteral("B-id"));
    // A user's picture makes the record differ from the catalogue.
    QCOMPARE(st.value(4).toDateTime(), QDateTime(QDate(2026, 6, 7), QTime(8, 9, 10)));
    st.close();
    tr.commit();
    // The list shows the same without reading the record again.
    QCOMPARE(f.list.value(0, QStringLiteral("COLNECT_IMAGE_FRONT_EXISTS")).toInt(), 0);
    QVERIFY(f.list.value(0, QStringLiteral("IMAGE_FRONT_ID")).isNull());
    QVERIFY(!f.list.hasPendingChanges());

    // Read again, nothing is pending.
    details.load(id);
    QVERIFY(!details.pictures.changed());
}

void TestPictureSet::thumbnails()
{
    // A large picture is kept whole; its small one fits in 400 pixels.
    PictureFile &f = *m_file;
    const int id = f.record(QStringLiteral("- - |"));
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(id);
    const QByteArray big = namedPicture(QStringLiteral("big"), QSize(1200, 600));
    const QByteArray small = namedPicture(QStringLiteral("small"), QSize(300, 200));
    // The 1200x600 front is stored byte for byte, and its small copy is scaled by a third to
    // 400x200. The 300x200 back already fits, so its small copy is the same bytes.
    details.pictures.setSide(PictureSide::Front, big);
    details.pictures.setSide(PictureSide::Back, small);
    QVERIFY(f.save(details).ok);

    FbTransaction tr(f.dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT IMAGE_FRONT_LARGE, IMAGE_FRONT_SMALL, IMAGE_BACK_LARGE, IMAGE_BACK_SMALL FROM BAN_COLLECTION "
                                      "WHERE ID = ?"));
    st.bindAll({id});
    st.executeSingleton();
    QCOMPARE(st.value(0).toByteArray(), big);
    QImage thumb;
    QVERIFY(thumb.loadFromData(st.value(1).toByteArray(), "JPEG"));
    QCOMPARE(thumb.size(), QSize(400, 200));
    QCOMPARE(st.value(2).toByteArray(), small);
    QCOMPARE(st.value(3).toByteArray(), small);
    st.close();
    tr.commit();
}

void TestPictureSet::cancelRestoresEverything()
{
    PictureFile &f = *m_file;
    const int id = f.record(QStringLiteral("F B | L1 L2"));
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(id);
    // Three steps that change the sides, the list and its order, all of which cancel() must undo.
    for (const QString &step : {QStringLiteral("removeFront"), QStringLiteral("append:N"), QStringLiteral("move:2>1")})
        act(f, details.pictures, step);
    QVERIFY(details.hasPendingChanges());
    details.cancel();
    QCOMPARE(f.layout(details.pictures).simplified(), QStringLiteral("F B | L1 L2"));
    QVERIFY(!details.hasPendingChanges());
}

void TestPictureSet::oversizedFileRefused()
{
    // 48 KB on disk can be gigabytes in memory: such a file is refused with
    // a message that says why, before anything is decoded.
    TestFolder folder;
    // hugePng(20000, 20000) claims 400,000,000 pixels in a small file. ReadPictureFile must throw
    // a message that says "too large" and gives the size.
    const QString path = folder.dataPath(QStringLiteral("bomb.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(hugePng(20000, 20000));
    file.close();
    try {
        PictureSet::ReadPictureFile(path);
        QFAIL("an oversized picture was accepted");
    } catch (const KalvorError &e) {
        QVERIFY2(e.message().contains(QLatin1String("too large")) && e.message().contains(QLatin1String("20000 x 20000")),
                 qPrintable(e.message()));
    }
    // The reader's own limit on decoding stays where it is.
    QCOMPARE(QImageReader::allocationLimit(), 128);

    // A picture of ordinary size is read as JPEG.
    const QString good = folder.dataPath(QStringLiteral("good.png"));
    // The refusal above must come from ReadPictureFile itself, with QImageReader's limit left
    // unchanged. A fully transparent PNG comes back as bytes starting with the JPEG start marker,
    // and its pixels read as white, because JPEG keeps no alpha.
    QImage image(50, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QVERIFY(image.save(good));
    const QByteArray jpeg = PictureSet::ReadPictureFile(good);
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    QCOMPARE(PictureSet::Decode(jpeg).pixelColor(10, 10), QColor(Qt::white));

    // Not a picture file at all, and an unknown type.
    const QString broken = folder.dataPath(QStringLiteral("broken.jpg"));
    QFile b(broken);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("this is no picture at all, only words, words and more words");
    b.close();
    QVERIFY_THROWS_EXCEPTION(KalvorError, PictureSet::ReadPictureFile(broken));
    // notes.txt is never written, so a missing file must throw KalvorError too.
    QVERIFY_THROWS_EXCEPTION(KalvorError, PictureSet::ReadPictureFile(folder.dataPath(QStringLiteral("notes.txt"))));
}

void TestPictureSet::invalidStoredBytesMoveUntouched()
{
    PictureFile &f = *m_file;
    const int id = f.record(QStringLiteral("F B |"));
    // Bytes that are not a picture are written over the front's large picture.
    const QByteArray junk = QByteArray("not a picture but long enough to be looked at by the detection rule....");
    ExecSql(f.dm.ADConnection1, QStringLiteral("UPDATE BAN_COLLECTION SET IMAGE_FRONT_LARGE = ? WHERE ID = ?"), {junk, id});
    // Registered as "junk" so the layouts can print it.
    f.names.insert(junk, QStringLiteral("junk"));
    RecordDetailSets details(f.dm.ADConnection1);
    details.load(id);
    try {
        // Decoding the front's shown bytes must throw with exactly the message "Invalid image".
        PictureSet::Decode(details.pictures.side(PictureSide::Front).shown());
        QFAIL("junk decoded");
    } catch (const KalvorError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid image"));
    }
    // Replaced, the unreadable picture goes into the list as it was.
    details.pictures.setSide(PictureSide::Front, f.picture(QStringLiteral("N")));
    QVERIFY(f.save(details).ok);
    QString positionError;
    // After saving, junk is the list's only picture and its stored bytes are unchanged.
    QCOMPARE(f.storedLayout(id, &positionError).simplified(), QStringLiteral("N B | junk"));
    QCOMPARE(ScalarSql(f.dm.ADConnection1, QStringLiteral("SELECT IMAGE FROM BAN_IMAGE WHERE COL_ID = ?"), {id}).toByteArray(), junk);
}

QTEST_GUILESS_MAIN(TestPictureSet)
#include "tst_pictureset.moc"
