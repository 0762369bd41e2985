// Times the record editor's pictures on a large collection: a record with
// front and back scanned at 600 DPI and 10 further pictures is added, then
//  - its details are read as the editor reads them (every detail set, both
//    sides) and the two sides decoded for the editor's header,
//  - a picture file of the same size is read and stored as its front (the
//    editor's save of that change),
//  - the two-sided viewer is opened on its sides until it is painted,
//  - the acquisition window ("Add Image from Device") is opened with the
//    last scan (a 600-DPI side) in its source view until it is painted,
//    while the scanning helper lists the devices.
// Each is run five times; the median, least and most are reported.
//
// Usage: bench_editing [FILE] — without a file, 100,000 records are
// generated (seed 7) in a temporary folder first. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.
#include "LargeCollection.h"

#include "collection/CollectionQuery.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/FormKalvorAddPictureFromDevice.h"
#include "editing/FormKalvorDlgPicture.h"
#include "editing/PictureSet.h"
#include "editing/RecordEditing.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbTransaction.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 5;

// A side of a note of 156 x 66 mm at 600 DPI, with enough detail to make
// a JPEG of realistic size.
QImage scannedSide(quint32 seed)
{
    QImage image(3685, 1559, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(220, 210, 180));
    for (int i = 0; i < 4000; ++i) {
        p.setPen(QColor::fromRgb(random.generate() | 0xff000000u));
        p.drawLine(random.bounded(3685), random.bounded(1559), random.bounded(3685), random.bounded(1559));
    }
    p.end();
    return image;
}

void report(const char *what, std::vector<double> ms, double goalMs)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%-48s median %7.1f ms (min %7.1f, max %7.1f)  goal < %.0f ms %s\n", what, median, ms.front(), ms.back(), goalMs,
                median < goalMs ? "met" : "MISSED");
}

std::vector<double> timed(const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);
    try {
        const QString file = LargeCollectionFile(argc, argv, temp);
        SilentDatabaseUi ui;
        TDMKalvor dm(&ui);
        if (!dm.SetConnection(file)) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(ui.lastMessage));
            return 1;
        }
        const QByteArray front = PictureSet::EncodeJpeg(scannedSide(1));
        const QByteArray back = PictureSet::EncodeJpeg(scannedSide(2));
        std::printf("600-DPI sides: %lld and %lld KB\n", qlonglong(front.size() / 1024), qlonglong(back.size() / 1024));
        int id = 0;
        {
            FbTransaction tr(dm.ADConnection1);
            tr.execute(QStringLiteral("INSERT INTO BAN_COLLECTION (NAME, IMAGE_FRONT_LARGE, IMAGE_FRONT_SMALL, IMAGE_BACK_LARGE, "
                                      "IMAGE_BACK_SMALL) VALUES ('Bench', ?, ?, ?, ?)"),
                       {front, PictureSet::Thumbnail(front), back, PictureSet::Thumbnail(back)});
            id = tr.scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toInt();
            for (int pos = 1; pos <= 10; ++pos)
                tr.execute(QStringLiteral("INSERT INTO BAN_IMAGE (COL_ID, IMAGE, POS, PRIMAR) VALUES (?, ?, ?, 0)"),
                           {id, pos % 2 ? front : back, pos});
            tr.commit();
        }

        RecordDetailSets details(dm.ADConnection1);
        report("record details with both sides shown", timed([&] {
                   details.load(id);
                   for (PictureSide side : {PictureSide::Front, PictureSide::Back})
                       PictureSet::Decode(details.pictures.side(side).shown(), QSize(240, 130));
               }),
               500);

        const QString scan = temp.filePath(QStringLiteral("scan.jpg"));
        {
            QFile out(scan);
            if (!out.open(QIODevice::WriteOnly) || out.write(front) != front.size())
                throw KalvorError(QStringLiteral("cannot write ") + scan);
        }
        CachedDataSet list(&dm.ADConnection1, QStringLiteral("tabCollectionList"));
        {
            FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
            DataRows rows = ReadRowsForIds(tr, {id});
            tr.commit();
            list.setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
            list.setComputedFields(MainComputedColumns());
            list.load(std::move(rows));
        }
        details.load(id);
        report("picture file stored as the front", timed([&] {
                   details.pictures.setSide(PictureSide::Front, PictureSet::ReadPictureFile(scan));
                   RecordSaveInput input;
                   input.marks.images = true;
                   input.rules.now = QDateTime::currentDateTime();
                   const RecordSaveResult saved = SaveRecord(list, 0, details, input);
                   if (!saved.ok)
                       throw KalvorError(saved.message);
               }),
               500);

        report("two-sided viewer shown", timed([&] {
                   TfrmKalvorDlgPictureDouble *viewer = TfrmKalvorDlgPictureDouble::Open(front, back, QStringLiteral("Bench"));
                   viewer->repaint();
                   QApplication::processEvents();
                   viewer->close();
                   QApplication::processEvents();
               }),
               300);

        // The helper is built beside the program, one folder up from here.
        if (qEnvironmentVariableIsEmpty("KALVOR_SCAN_HELPER"))
            qputenv("KALVOR_SCAN_HELPER",
                    QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../kalvor-scan"))));
        TfrmKalvorAddPictureFromDevice::msPicFromDevice = front;
        std::vector<double> shown;
        std::vector<double> closed;
        for (int i = 0; i < Runs; ++i) {
            QElapsedTimer t;
            t.start();
            auto *window = new TfrmKalvorAddPictureFromDevice(dm);
            window->show();
            window->repaint();
            QApplication::processEvents();
            shown.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            window->close();
            delete window; // the helper may still be listing
            QApplication::processEvents();
            closed.push_back(t.nsecsElapsed() / 1e6);
        }
        report("acquisition window shown", shown, 500);
        report("acquisition window closed while listing", closed, 100);
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
