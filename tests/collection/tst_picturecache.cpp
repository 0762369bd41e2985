/*
 * Qt Test cases for CollectionPictureCache, run against a real Firebird collection file that
 * initTestCase creates and fills once. Each test makes its own cache, points it at the file with
 * setDatabase, asks for records with request() and waits for picturesReady, whose first argument
 * lists the record IDs that became available. It then checks contains(), picture(), readCount()
 * and the byte counters. The expected scaled sizes, read counts and eviction order all follow from
 * the picture dimensions chosen in initTestCase.
 */
#include "TestFolder.h"

#include "collection/CollectionPictureCache.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Fills an image of the given size and draws a white ellipse inset by an eighth of each side, then
// returns the image encoded in the named format. The cache thus gets real JPEG or PNG bytes with a
// known width and height.
QByteArray encoded(QSize size, const QColor &colour, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.drawEllipse(image.rect().adjusted(size.width() / 8, size.height() / 8, -size.width() / 8, -size.height() / 8));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

int insertRecord(FbTransaction &tr, const QString &name, const QVariant &frontSmall, const QVariant &backSmall,
                 const QVariant &frontLarge, const QVariant &backLarge)
{
    // RETURNING ID makes the statement yield the new record's ID, which value(0) reads after
    // execute().
    FbStatement st(tr, QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL, "
                                      "IMAGE_FRONT_LARGE, IMAGE_BACK_LARGE) VALUES (?, ?, ?, ?, ?) RETURNING ID"));
    st.bindAll({name, frontSmall, backSmall, frontLarge, backLarge});
    st.execute();
    return st.value(0).toInt();
}

// The IDs all picturesReady() signals caught so far have named.
QSet<int> reported(const QSignalSpy &spy)
{
    // Merges the ID vectors from every caught signal into one set, so IDs reported across several
    // signals count together and repeats collapse.
    QSet<int> ids;
    for (const QList<QVariant> &args : spy)
        for (int id : args.at(0).value<QVector<int>>())
            ids.insert(id);
    return ids;
}

// Waits until every id was reported (or a few seconds passed).
bool waitForIds(QSignalSpy &spy, const QVector<int> &ids)
{
    // The check is repeated after each wait because one request may be answered by several
    // signals.
    const auto done = [&] {
        const QSet<int> got = reported(spy);
        return std::all_of(ids.cbegin(), ids.cend(), [&](int id) { return got.contains(id); });
    };
    // Waits at most 10 s in 200 ms slices. Returning done() rather than true lets the caller fail
    // when the deadline passed first.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        spy.wait(200);
    return done();
}

} // namespace

// The grid's picture cache reads the pictures of the records on screen from
// a real collection file on a worker, decoded to the size the view draws.
class TestPictureCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void readsScaledPictures_data();
    void readsScaledPictures();
    void cachedRecordsAnswerWithoutRead();
    void byteBoundDropsLeastRecentlyUsed();
    void newerRequestReplacesWaitingOnes();
    void clearForgetsPictures();
    void forgetDropsOnlyTheNamedRecords();
    void unreadableFileReportsNullPictures();

private:
    // Supplies the folder that holds the user folder and the collection file.
    TestFolder m_folder;
    // Path of the collection file that every test opens.
    QString m_file;
    // Maps the short record names used by the data rows to their IDs in the file.
    QHash<QString, int> m_ids;
    QVector<int> m_many; // records with pictures for the byte bound
};

void TestPictureCache::initTestCase()
{
    // The environment variable is set before Settings().load() runs, pointing it at a user folder
    // inside the test folder.
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(m_folder.dataPath(QStringLiteral("user"))));
    Settings().load();
    SilentDatabaseUi ui;
    TDMKalvor dm(&ui);
    m_file = m_folder.dataPath(QStringLiteral("Pictures' coll.fdb"));
    // The file path contains a space and an apostrophe; if creation fails, QVERIFY2 prints the
    // UI's last message.
    QVERIFY2(CreateDatabase(dm, m_file, false, ui), qPrintable(ui.lastMessage));

    FbAttachment db;
    db.attach(m_file);
    FbTransaction tr(db);
    // A null QVariant in a picture column gives a record without that picture.
    const QVariant null;
    // Fronts across (2:1), backs upright (1:2); small and large differ in size.
    m_ids[QStringLiteral("jpeg")] = insertRecord(tr, QStringLiteral("Jpeg note"), encoded({400, 200}, Qt::darkGreen, "JPG"),
                                                 encoded({150, 300}, Qt::darkBlue, "PNG"), encoded({1600, 800}, Qt::darkRed, "JPG"),
                                                 encoded({600, 1200}, Qt::darkCyan, "JPG"));
    // Smaller than the bounds asked for: never enlarged.
    m_ids[QStringLiteral("tiny")] = insertRecord(tr, QStringLiteral("Tiny"), encoded({40, 20}, Qt::red, "PNG"), null,
                                                 encoded({40, 20}, Qt::red, "PNG"), null);
    m_ids[QStringLiteral("empty")] = insertRecord(tr, QStringLiteral("No pictures"), null, null, null, null);
    // Zero-byte pictures differ from null ones, yet readsScaledPictures expects both to come back
    // as null images.
    m_ids[QStringLiteral("zero")] = insertRecord(tr, QStringLiteral("Zero bytes"), QByteArray(), QByteArray(), null, null);
    // The 24-byte front and the 3000-byte large front cannot be decoded, while the back is a valid
    // 150 x 300 PNG.
    m_ids[QStringLiteral("garbage")] = insertRecord(tr, QStringLiteral("Garbage"), QByteArray("\xff\xd8 not really a picture", 24),
                                                    encoded({150, 300}, Qt::gray, "PNG"), QByteArray(3000, 'x'), null);
    // Six records with 400 x 200 fronts and backs in different colours; the byte-bound,
    // replacement and other tests draw on them.
    for (int i = 0; i < 6; ++i)
        m_many.append(insertRecord(tr, QStringLiteral("Many %1").arg(i), encoded({400, 200}, QColor::fromHsv(i * 50, 200, 200), "JPG"),
                                   encoded({400, 200}, QColor(30, 60, 90), "JPG"), null, null));
    tr.commit();
    db.detach();
    // An ID 1000 past the last one inserted stands for a record that is not in the file.
    m_ids[QStringLiteral("missing")] = m_many.last() + 1000;
}

void TestPictureCache::readsScaledPictures_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("large");
    QTest::addColumn<QSize>("bound");
    QTest::addColumn<QSize>("front"); // expected size; empty for a null image
    QTest::addColumn<QSize>("back");

    // Pictures shrink to fit inside the bound and keep their shape. A 400 x 200 front scales by
    // 0.25 into 100 x 100, giving 100 x 50, and by min(145/400, 70/200) = 0.35 into 145 x 70,
    // giving 140 x 70; the 150 x 300 back becomes 50 x 100 and 35 x 70. The large 1600 x 800 front
    // into 190 x 120 gives 190 x 95, and the 600 x 1200 back gives 60 x 120.
    QTest::newRow("small pictures into a square") << "jpeg" << false << QSize(100, 100) << QSize(100, 50) << QSize(50, 100);
    QTest::newRow("small pictures into a wide cell") << "jpeg" << false << QSize(145, 70) << QSize(140, 70) << QSize(35, 70);
    QTest::newRow("large pictures") << "jpeg" << true << QSize(190, 120) << QSize(190, 95) << QSize(60, 120);
    // The tiny front stays 40 x 20, and its null back gives an empty expected size.
    QTest::newRow("smaller than the bound") << "tiny" << false << QSize(190, 120) << QSize(40, 20) << QSize();
    // An empty expected size marks a null image. A missing picture, zero bytes, undecodable bytes
    // and an unknown ID all come back null rather than failing the request.
    QTest::newRow("no pictures") << "empty" << false << QSize(100, 100) << QSize() << QSize();
    QTest::newRow("zero-byte pictures") << "zero" << false << QSize(100, 100) << QSize() << QSize();
    QTest::newRow("garbage front, good back") << "garbage" << false << QSize(100, 100) << QSize() << QSize(50, 100);
    QTest::newRow("garbage large") << "garbage" << true << QSize(100, 100) << QSize() << QSize();
    QTest::newRow("record not in the file") << "missing" << false << QSize(100, 100) << QSize() << QSize();
}

void TestPictureCache::readsScaledPictures()
{
    QFETCH(QString, record);
    QFETCH(bool, large);
    QFETCH(QSize, bound);
    QFETCH(QSize, front);
    QFETCH(QSize, back);
    const int id = m_ids.value(record);

    CollectionPictureCache cache;
    cache.setDatabase(m_file, {});
    QSignalSpy spy(&cache, &CollectionPictureCache::picturesReady);
    QVERIFY(!cache.contains(id, large, bound));
    cache.request({id}, large, bound);
    QVERIFY(waitForIds(spy, {id}));

    QVERIFY(cache.contains(id, large, bound));
    // The second argument of picture() picks the front (true) or the back.
    const QImage f = cache.picture(id, true, large, bound);
    const QImage b = cache.picture(id, false, large, bound);
    QCOMPARE(f.isNull(), front.isEmpty());
    QCOMPARE(b.isNull(), back.isEmpty());
    if (!f.isNull())
        QCOMPARE(f.size(), front);
    if (!b.isNull())
        QCOMPARE(b.size(), back);
    // Another size or quality is another picture.
    QVERIFY(!cache.contains(id, !large, bound));
    // Entries are keyed by record, quality and bound together, so another quality or bound finds
    // nothing even after the read.
    QVERIFY(cache.picture(id, true, large, bound / 2).isNull());
}

void TestPictureCache::cachedRecordsAnswerWithoutRead()
{
    // A record with pictures, one without, and one more: one request for these three IDs costs a
    // single read.
    const QVector<int> ids{m_ids.value(QStringLiteral("jpeg")), m_ids.value(QStringLiteral("empty")), m_many[0]};
    const QSize bound(80, 80);
    CollectionPictureCache cache;
    cache.setDatabase(m_file, {});
    QSignalSpy spy(&cache, &CollectionPictureCache::picturesReady);
    cache.request(ids, false, bound);
    QVERIFY(waitForIds(spy, ids));
    const int reads = cache.readCount();
    QCOMPARE(reads, 1);

    spy.clear();
    // A repeat request for cached IDs is answered by one signal naming all three, with no read.
    // The IDs are sorted first because the order inside the signal is not fixed by this test.
    cache.request(ids, false, bound);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QVector<int> again = spy.at(0).at(0).value<QVector<int>>();
    std::sort(again.begin(), again.end());
    QVector<int> expected = ids;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(again, expected);
    QCOMPARE(cache.readCount(), reads);
    // The 400 x 200 front fitted into 80 x 80 is 80 x 40.
    QCOMPARE(cache.picture(ids[0], true, false, bound).size(), QSize(80, 40));
}

void TestPictureCache::byteBoundDropsLeastRecentlyUsed()
{
    const QSize bound(64, 64);
    // Each record here decodes to two 64 x 32 images of 4 bytes a pixel.
    const qint64 entry = 2 * 64 * 32 * 4;
    CollectionPictureCache cache;
    cache.setDatabase(m_file, {});
    // The limit is 3 x 16384 + 192 + 8192 = 57536 bytes: three records (49152 bytes) fit, but four
    // (65536 bytes) do not.
    cache.setByteLimit(3 * entry + 3 * 64 + entry / 2); // room for three records, not four
    QSignalSpy spy(&cache, &CollectionPictureCache::picturesReady);

    cache.request(m_many.mid(0, 3), false, bound);
    QVERIFY(waitForIds(spy, m_many.mid(0, 3)));
    QVERIFY(cache.cachedBytes() <= cache.byteLimit());
    QVERIFY(cache.cachedBytes() >= 3 * entry);
    // Using the first makes the second the oldest.
    QVERIFY(!cache.picture(m_many[0], true, false, bound).isNull());

    // The fourth record pushes the cache past the limit, so the least recently used record,
    // m_many[1], goes; m_many[0] stays because the picture() call above refreshed it.
    cache.request(m_many.mid(3, 1), false, bound);
    QVERIFY(waitForIds(spy, m_many.mid(3, 1)));
    QVERIFY(cache.cachedBytes() <= cache.byteLimit());
    QVERIFY(cache.contains(m_many[0], false, bound));
    QVERIFY(!cache.contains(m_many[1], false, bound));
    QVERIFY(cache.contains(m_many[2], false, bound));
    QVERIFY(cache.contains(m_many[3], false, bound));
    QVERIFY(cache.picture(m_many[1], true, false, bound).isNull());

    // What was dropped is read again when asked for.
    const int reads = cache.readCount();
    spy.clear();
    cache.request({m_many[1]}, false, bound);
    QVERIFY(waitForIds(spy, {m_many[1]}));
    // Reading the dropped record again costs exactly one more read.
    QCOMPARE(cache.readCount(), reads + 1);
    QVERIFY(!cache.picture(m_many[1], false, false, bound).isNull());
}

void TestPictureCache::newerRequestReplacesWaitingOnes()
{
    // Three batches' worth of IDs (most not in the file); the worker may
    // start on the first batch before the second request replaces the rest.
    QVector<int> offScreen;
    // With BatchSize IDs per batch, the last off-screen ID lies in the third batch.
    for (int i = 0; i < 3 * CollectionPictureCache::BatchSize; ++i)
        offScreen.append(1000000 + i);
    const QVector<int> onScreen{m_ids.value(QStringLiteral("jpeg")), m_many[4]};
    const QSize bound(50, 50);

    CollectionPictureCache cache;
    cache.setDatabase(m_file, {});
    QSignalSpy spy(&cache, &CollectionPictureCache::picturesReady);
    cache.request(offScreen, false, bound);
    cache.request(onScreen, false, bound);
    QVERIFY(waitForIds(spy, onScreen));
    // At most two reads happen: perhaps the off-screen batch the worker had already started, then
    // the on-screen IDs.
    QVERIFY(cache.readCount() <= 2);
    const QSet<int> got = reported(spy);
    int offScreenRead = 0;
    for (int id : offScreen)
        offScreenRead += got.contains(id) ? 1 : 0;
    // Either none of the off-screen IDs was reported or exactly one whole batch, never part of a
    // batch; the third batch's last ID is never cached.
    QVERIFY(offScreenRead == 0 || offScreenRead == CollectionPictureCache::BatchSize);
    QVERIFY(!cache.contains(offScreen.last(), false, bound));
}

void TestPictureCache::clearForgetsPictures()
{
    const int id = m_ids.value(QStringLiteral("jpeg"));
    const QSize bound(60, 60);
    CollectionPictureCache cache;
    cache.setDatabase(m_file, {});
    QSignalSpy spy(&cache, &CollectionPictureCache::picturesReady);
    cache.request({id}, false, bound);
    QVERIFY(waitForIds(spy, {id}));
    QVERIFY(cache.cachedBytes() > 0);

    // clear() drops every entry and sets the byte count to 0, so the next request reads again,
    // making 2 reads in all.
    cache.clear();
    QVERIFY(!cache.contains(id, false, bound));
    QCOMPARE(cache.cachedBytes(), qint64(0));
    spy.clear();
    cache.request({id}, false, bound);
    QVERIFY(waitForIds(spy, {id}));
    QCOMPARE(cache.readCount(), 2);
    QVERIFY(!cache.picture(id, true, false, bound).isNull());
}

void TestPictureCache::forgetDropsOnlyTheNamedRecords()
{
    const int changed = m_ids.value(QStringLiteral("jpeg"));
    const int kept = m_ids.value(QStringLiteral("tiny"));
    const QSize bound(60, 60);
    CollectionPictureCache cache;
    cache.setDatabase(m_file, {});
    QSignalSpy spy(&cache, &CollectionPictureCache::picturesReady);
    cache.request({changed, kept}, false, bound);
    QVERIFY(waitForIds(spy, {changed, kept}));
    const int reads = cache.readCount();

    // Forgotten records are reported so that views ask again; the others
    // stay and cost no read.
    spy.clear();
    // forget() reports the named ID through picturesReady without a request.
    cache.forget({changed});
    QVERIFY(waitForIds(spy, {changed}));
    QVERIFY(!cache.contains(changed, false, bound));
    QVERIFY(cache.contains(kept, false, bound));
    spy.clear();
    cache.request({changed, kept}, false, bound);
    QVERIFY(waitForIds(spy, {changed, kept}));
    // Only the forgotten record is read again, so the count rises by exactly one.
    QCOMPARE(cache.readCount(), reads + 1);
    QVERIFY(!cache.picture(changed, true, false, bound).isNull());
}

void TestPictureCache::unreadableFileReportsNullPictures()
{
    const QVector<int> ids{900001, 900002};
    CollectionPictureCache cache;
    // For a file that does not exist, the request still reports every ID and readFailed fires once
    // with a non-empty message. The IDs are then cached as null pictures for that quality and
    // bound.
    cache.setDatabase(m_folder.dataPath(QStringLiteral("no such file.fdb")), {});
    QSignalSpy spy(&cache, &CollectionPictureCache::picturesReady);
    QSignalSpy failed(&cache, &CollectionPictureCache::readFailed);
    cache.request(ids, true, QSize(40, 40));
    QVERIFY(waitForIds(spy, ids));
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    QVERIFY(cache.contains(900001, true, QSize(40, 40)));
    QVERIFY(cache.picture(900001, true, true, QSize(40, 40)).isNull());

    // The right file after the wrong one reads normally.
    const int id = m_ids.value(QStringLiteral("jpeg"));
    // Pointing the cache at another file drops those null entries, so 900001 is no longer cached.
    cache.setDatabase(m_file, {});
    spy.clear();
    QVERIFY(!cache.contains(900001, true, QSize(40, 40)));
    cache.request({id}, true, QSize(40, 40));
    QVERIFY(waitForIds(spy, {id}));
    // The large 1600 x 800 front fitted into 40 x 40 is 40 x 20.
    QCOMPARE(cache.picture(id, true, true, QSize(40, 40)).size(), QSize(40, 20));
}

// QTEST_MAIN, unlike the GUI-less main of the grid tests, runs these tests under an application
// object with GUI support.
QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
