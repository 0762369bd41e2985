// Times "Export View" of the Collection grid on a large collection: the
// first window of 1000 records (sorted by name) in "Detail" to XLSX, XML and
// HTML, and in "Detail and Image" with its pictures to XLSX (and, for
// comparison, to HTML and as printout pages). Each export is timed from the
// grid to the renamed file, the value built from the grid included, five
// times; the median is reported with the file's size.
//
// Usage: bench_view_export [FILE] — without a file, 100,000 records are
// generated (seed 7) in a temporary folder first. The files are written into
// a temporary folder (set TMPDIR for another disk). Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.
#include "LargeCollection.h"

#include "collection/CollectionPrintView.h"
#include "collection/CollectionQuery.h"
#include "collection/CollectionViewExport.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "common/QorSettings.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr double DetailGoalMs = 1000;
constexpr double PictureGoalMs = 5000;

struct Timing
{
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
    qint64 bytes = 0; // the file, with its picture folder or pages
    QString error;
};

qint64 BytesOf(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Runs the export `Runs` times, each into a fresh folder.
Timing Measure(const QString &root, const QString &name, const std::function<ExportResult(const QString &folder)> &exportOnce)
{
    Timing t;
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const QString folder = QDir(root).filePath(name + QString::number(run));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QElapsedTimer timer;
        timer.start();
        const ExportResult result = exportOnce(folder);
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (!result.ok) {
            t.error = result.error;
            return t;
        }
        t.bytes = BytesOf(folder);
    }
    std::sort(times.begin(), times.end());
    t.medianMs = times[times.size() / 2];
    t.minMs = times.front();
    t.maxMs = times.back();
    return t;
}

void Print(const char *what, const Timing &t, double goalMs)
{
    if (!t.error.isEmpty()) {
        std::printf("%-40s FAILED: %s\n", what, qPrintable(t.error));
        return;
    }
    std::printf("%-40s %9.1f %9.1f %9.1f %10.2f  %s\n", what, t.medianMs, t.minMs, t.maxMs, t.bytes / 1048576.0,
                goalMs <= 0 ? "" : (t.medianMs < goalMs ? "met" : "MISSED"));
}

} // namespace

int main(int argc, char *argv[])
{
    PrepareGeneratorProcess();
    QApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);

    try {
        const QString file = LargeCollectionFile(argc, argv, temp);
        FbAttachment db;
        db.attach(file);
        const CollectionWindow window = ReadCollectionWindow(db, CollectionLoadRequest{});
        CachedDataSet tabMain(&db, QStringLiteral("tabMain"));
        tabMain.setUpdateTable(QStringLiteral("BAN_COLLECTION"), QStringLiteral("BAN_COLLECTION_ID_GEN"));
        tabMain.setComputedFields(MainComputedColumns());
        tabMain.load(window.rows);
        TfrmKalvorCollectionGrid grid;
        grid.setDataSet(&tabMain);

        const QString out = temp.filePath(QStringLiteral("out"));
        const auto viewTo = [&](GridView view, ViewExportFormat format, bool pictures) {
            return [&, view, format, pictures](const QString &folder) {
                grid.setView(view);
                const ExportedView exported = ExportedGridView(grid, pictures, &db);
                const QString target = QDir(folder).filePath(QStringLiteral("view.") + ViewExportSuffix(format));
                if (format == ViewExportFormat::Xlsx)
                    return WriteViewXlsx(exported, target);
                if (format == ViewExportFormat::Xml)
                    return WriteViewXml(exported, target);
                return WriteViewHtml(exported, target);
            };
        };
        const auto pagesOf = [&](GridView view) {
            return [&, view](const QString &folder) {
                grid.setView(view);
                return WriteViewPages(ActiveViewPrintInput(grid, &db, QString()), QDir(folder).filePath(QStringLiteral("view.jpg")),
                                      ViewExportFormat::Jpg);
            };
        };

        grid.setView(GridView::tvListDetailsPicture);
        const ExportedView sample = ExportedGridView(grid, true, &db);
        int pictures = 0;
        for (const QVector<QVariant> &row : sample.rows) {
            for (const QVariant &v : row)
                pictures += v.typeId() == QMetaType::QByteArray ? 1 : 0;
        }

        std::printf("file %s: %lld records, window rows %d, %d pictures in the window (%s pictures), writing to %s\n",
                    qPrintable(file), static_cast<long long>(window.recCount), tabMain.rowCount(), pictures,
                    grid.pictureQuality() == 1 ? "large" : "small", qPrintable(QDir::tempPath()));
        std::printf("\n%-40s %9s %9s %9s %10s\n", "export (median of 5)", "median ms", "min ms", "max ms", "MiB");
        Print("Detail -> XLSX", Measure(out, QStringLiteral("dx"), viewTo(GridView::tvListDetails, ViewExportFormat::Xlsx, false)), DetailGoalMs);
        Print("Detail -> XML", Measure(out, QStringLiteral("dm"), viewTo(GridView::tvListDetails, ViewExportFormat::Xml, false)), DetailGoalMs);
        Print("Detail -> HTML", Measure(out, QStringLiteral("dh"), viewTo(GridView::tvListDetails, ViewExportFormat::Html, false)), DetailGoalMs);
        Print("Detail and Image -> XLSX", Measure(out, QStringLiteral("ix"), viewTo(GridView::tvListDetailsPicture, ViewExportFormat::Xlsx, true)),
              PictureGoalMs);
        Print("Detail and Image -> HTML", Measure(out, QStringLiteral("ih"), viewTo(GridView::tvListDetailsPicture, ViewExportFormat::Html, true)), 0);
        Print("Detail -> JPG pages (150 dpi)", Measure(out, QStringLiteral("dj"), pagesOf(GridView::tvListDetails)), 0);
        grid.setDataSet(nullptr);
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "bench_view_export: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
