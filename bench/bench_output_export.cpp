// Times the text, HTML and picture exports on a large collection against a
// bare read of the same rows (fetched and dropped, nothing formatted; with
// the picture columns for the picture exports), once each:
//   - text, "All Fields" with "Include Additional Tables": goal 1.5 x its read;
//   - pictures (small): goal 2 x its read;
//   - HTML with large pictures: goal 2 x its read.
// It also reports how soon the progress bar first moves (goal 0.5 s) and the
// peak memory of a text export of 100,000 records against one of 10,000
// (goal: within 32 MiB).
//
// Usage: bench_output_export [FILE] — without a file, 100,000 records (20%
// with pictures) are generated (seed 7) in a temporary folder first. Output
// goes to a temporary folder (set TMPDIR for another disk).
#include "LargeCollection.h"
#include "collection/CollectionQuery.h"
#include "output/ExportHtml.h"
#include "output/ExportPictures.h"
#include "output/ExportText.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <climits>
#include <cstdio>
#include <functional>

namespace {

double seconds(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.elapsed() / 1000.0;
}

void drain(FbTransaction &tr, const SqlClause &statement)
{
    FbStatement st(tr, statement.text);
    st.bindAll(statement.params);
    st.open();
    while (st.fetch()) {
        for (int c = 0; c < st.columnCount(); ++c)
            (void)st.value(c);
    }
}

// The rows the record source reads, in one statement each.
void bareRead(FbAttachment &db, const SqlClause &orderBy, bool children, const char *pictures)
{
    FbTransaction tr(db, FbTransaction::Mode::Snapshot);
    drain(tr, MainWindowRowsStatement(MainIdWindowStatement(SqlClause(), orderBy, PageWindow{0, INT_MAX})));
    if (children) {
        drain(tr, {QStringLiteral("SELECT COL_ID, KEY_ID FROM BAN_COL_KEY_LINK"), {}});
        drain(tr, {QStringLiteral("SELECT * FROM BAN_COLLECTION_QUANTITES"), {}});
        drain(tr, {QStringLiteral("SELECT * FROM BAN_COLLECTION_PURCHASES"), {}});
        drain(tr, {QStringLiteral("SELECT * FROM BAN_COLLECTION_SALES"), {}});
    }
    if (pictures)
        drain(tr, {QStringLiteral("SELECT ID, %1 FROM BAN_COLLECTION").arg(QLatin1String(pictures)), {}});
}

qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void report(const char *what, double exportSeconds, double readSeconds, double goal)
{
    const double ratio = readSeconds > 0 ? exportSeconds / readSeconds : 0;
    std::printf("%-34s export %7.2f s, bare read %7.2f s, ratio %.2f (goal %.1f) %s\n", what, exportSeconds, readSeconds, ratio, goal,
                ratio <= goal ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char *argv[])
{
    PrepareGeneratorProcess();
    QGuiApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);
    try {
        const QString file = LargeCollectionFile(argc, argv, temp);
        FbAttachment db;
        db.attach(file);
        const SqlClause byName = BuildMainOrderBy({QStringLiteral("NAME")}, {});
        RecordSourceRequest all;
        all.records = ExportRecords::All;
        all.orderBy = byName;

        // Text.
        TextExportOptions text;
        text.mainFields = AllExportFields(ExportFieldSet::Main);
        text.includeAdditional = true;
        text.quantityFields = AllExportFields(ExportFieldSet::Quantities);
        text.purchaseFields = AllExportFields(ExportFieldSet::Purchases);
        text.saleFields = AllExportFields(ExportFieldSet::Sales);
        const double textRead = seconds([&] { bareRead(db, byName, true, nullptr); });
        QElapsedTimer sinceStart;
        double firstMove = -1;
        RecordExportControl control;
        control.progress = [&](qint64 done, qint64) {
            if (done > 0 && firstMove < 0)
                firstMove = sinceStart.elapsed() / 1000.0;
        };
        qint64 records = 0;
        sinceStart.start();
        const double textExport =
            seconds([&] { RunTextExport(db, all, text, temp.filePath(QStringLiteral("all.txt")), control, &records); });
        report("text (all fields, additional)", textExport, textRead, 1.5);
        std::printf("%-34s %.2f s to the first move (goal 0.5), %lld records\n", "progress bar", firstMove, records);

        // Pictures, small.
        const double picturesRead = seconds([&] { bareRead(db, SqlClause(), false, "IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL"); });
        ImageExportOptions images;
        images.folder = temp.filePath(QStringLiteral("pictures/"));
        QDir().mkpath(images.folder);
        qint64 files = 0;
        const double picturesExport = seconds([&] { RunImageExport(db, all, images, {}, {}, &records, &files); });
        report("pictures (small)", picturesExport, picturesRead, 2.0);
        std::printf("%-34s %lld files\n", "", files);

        // HTML, large pictures.
        HtmlExportOptions html;
        html.folder = temp.filePath(QStringLiteral("page/"));
        QDir().mkpath(html.folder);
        html.fields = DefaultCustomExportFields(ExportFieldSet::Main);
        html.pictures = PictureSize::Large;
        const double htmlRead = seconds([&] { bareRead(db, byName, false, "IMAGE_FRONT_LARGE, IMAGE_BACK_LARGE"); });
        const double htmlExport = seconds([&] { RunHtmlExport(db, all, html, {}, &records); });
        report("HTML (large pictures)", htmlExport, htmlRead, 2.0);

        // Peak memory: 10,000 records, then all of them.
        RecordSourceRequest some = all;
        some.records = ExportRecords::MainForm;
        some.mainFilter = {QStringLiteral(" WHERE (COL.ID <= (SELECT MIN(ID) + 9999 FROM BAN_COLLECTION))"), {}};
        resetPeak();
        const qint64 before = peakKiB();
        RunTextExport(db, some, text, temp.filePath(QStringLiteral("some.txt")), {}, &records);
        const qint64 peakSome = peakKiB();
        std::printf("%-34s %lld records, peak %lld KiB (from %lld)\n", "memory, text export", records, peakSome, before);
        resetPeak();
        RunTextExport(db, all, text, temp.filePath(QStringLiteral("all2.txt")), {}, &records);
        const qint64 peakAll = peakKiB();
        std::printf("%-34s %lld records, peak %lld KiB: %+lld KiB (goal within 32768) %s\n", "", records, peakAll, peakAll - peakSome,
                    peakAll - peakSome <= 32768 ? "ok" : "MISSED");
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const ExportFileError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
