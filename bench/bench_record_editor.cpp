// Times the record editor and the page's record actions on a large
// collection, through the real Collection page:
//  - the editor opened on a pictured record, until it is shown;
//  - "Next" in the editor;
//  - a save that changes the series, the denomination, a keyword and a
//    status (the value lists read again included);
//  - 200 openings in a row: the first and the last twenty compared, in time
//    and in the process's memory;
//  - a value typed into the details grid and saved in place;
//  - 1,000 selected records deleted.
// Beside each, the same reads or writes done by plain statements on the
// engine ("engine alone"), and the ratio of the two.
//
// Usage: bench_record_editor [FILE] — without a file, 100,000 records (20%
// with pictures) are generated (seed 7) in a temporary folder first. The
// file is changed (records edited and deleted). Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.
#include "LargeCollection.h"

#include "collection/CollectionDetailsEditing.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/FormKalvorCollectionAddSingle.h"
#include "editing/RecordEditing.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(const char *what, const std::vector<double> &program, const std::vector<double> &engine, double goalMs)
{
    const double p = median(program);
    const double e = median(engine);
    std::printf("%-44s median %7.1f ms  engine alone %7.1f ms  ratio %5.1f  goal < %.0f ms %s\n", what, p, e, e > 0 ? p / e : 0.0,
                goalMs, p < goalMs ? "met" : "MISSED");
}

double elapsedMs(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Resident memory of this process in KB.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// CPU time of the calling thread (the engine runs a statement in the
// thread that asks for it), in ms.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Bytes this process made the disk read and write so far.
struct IoBytes
{
    qint64 read = 0;
    qint64 written = 0;
    IoBytes operator-(const IoBytes &o) const { return {read - o.read, written - o.written}; }
};

IoBytes processIo()
{
    IoBytes io;
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return io;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("read_bytes: "))
            io.read = line.mid(12).toLongLong();
        else if (line.startsWith("write_bytes: "))
            io.written = line.mid(13).toLongLong();
    }
    return io;
}

// What the editor reads for one record, by plain statements: the row with
// its pictures and every child table.
void engineReadRecord(FbAttachment &db, int id)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    for (const char *sql : {"SELECT * FROM BAN_COLLECTION WHERE ID = ?", "SELECT * FROM BAN_IMAGE WHERE COL_ID = ?",
                            "SELECT * FROM BAN_COL_KEY_LINK WHERE COL_ID = ?", "SELECT * FROM BAN_COL_STA_LINK WHERE COL_ID = ?",
                            "SELECT * FROM BAN_COLLECTION_QUANTITES WHERE COL_ID = ?",
                            "SELECT * FROM BAN_COLLECTION_PURCHASES WHERE COL_ID = ?",
                            "SELECT * FROM BAN_COLLECTION_SALES WHERE COL_ID = ?"}) {
        FbStatement st(tr, QString::fromLatin1(sql));
        st.bind(0, id);
        st.open();
        while (st.fetch()) {
            for (int c = 0; c < st.columnCount(); ++c)
                st.value(c);
        }
    }
    tr.commit();
}

// Runs `inside` once the page's editor is shown; returns the time from the
// call until then.
double openEditor(TfrmKalvorCollection &page, const std::function<void(TfrmKalvorCollectionAddSingle &)> &inside)
{
    QElapsedTimer t;
    double shownMs = 0;
    QTimer::singleShot(0, &page, [&] {
        TfrmKalvorCollectionAddSingle *editor = page.recordEditor();
        while (!editor->isVisible())
            QApplication::processEvents();
        shownMs = elapsedMs(t);
        inside(*editor);
        if (editor->isVisible()) {
            editor->FCancel = true;
            editor->reject();
        }
    });
    t.start();
    page.OpenRecordEditor(TfrmKalvorCollection::EditorMode::Edit);
    return shownMs;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    UseTemporaryUserFolder(temp);
    Settings().FConformationEditingOneByOne = false;
    Settings().FConformationDelete = false;
    try {
        const QString file = LargeCollectionFile(argc, argv, temp);
        SilentDatabaseUi ui;
        TDMKalvor dm(&ui);
        if (!dm.SetConnection(file)) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(ui.lastMessage));
            return 1;
        }
        FbAttachment &db = dm.ADConnection1;
        TfrmKalvorCollection page(dm);
        page.setListModule(nullptr);
        page.resize(1400, 900);
        page.show();
        page.FormActivate(true);
        QElapsedTimer wait;
        wait.start();
        while ((page.inProgress() || page.mainDataSet().rowCount() == 0) && wait.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const CachedDataSet &list = page.mainDataSet();
        std::printf("window of %d rows, %lld records\n", list.rowCount(), page.recordCount());

        // A pictured record of the window, with a pictured one after it.
        int row = -1;
        {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            for (int r = 0; r + 1 < list.rowCount() && row < 0; ++r) {
                const QVariant id = list.value(r, QStringLiteral("ID"));
                if (!tr.scalar(QStringLiteral("SELECT 1 FROM BAN_COLLECTION WHERE ID = ? AND IMAGE_FRONT_LARGE IS NOT NULL"), {id}).isNull())
                    row = r;
            }
            tr.commit();
        }
        if (row < 0)
            throw KalvorError(QStringLiteral("no pictured record in the first window"));
        const auto idAt = [&](int r) { return list.value(r, QStringLiteral("ID")).toInt(); };

        // Opening on a pictured record, and "Next".
        std::vector<double> open, next, openEngine, nextEngine;
        for (int i = 0; i < Runs; ++i) {
            page.grid()->setCurrentRow(row);
            open.push_back(openEditor(page, [&](TfrmKalvorCollectionAddSingle &editor) {
                QElapsedTimer t;
                t.start();
                editor.action(QStringLiteral("acnNext"))->trigger();
                QApplication::processEvents();
                next.push_back(elapsedMs(t));
            }));
            QElapsedTimer t;
            t.start();
            engineReadRecord(db, idAt(row));
            openEngine.push_back(elapsedMs(t));
            t.restart();
            engineReadRecord(db, idAt(row + 1));
            nextEngine.push_back(elapsedMs(t));
        }
        report("editor opened on a pictured record", open, openEngine, 500);
        report("\"Next\" in the editor", next, nextEngine, 200);

        // A save with series, denomination, keyword and status changes.
        const int keywordId = [&] {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            const int id = tr.scalar(QStringLiteral("SELECT FIRST 1 ID FROM BAN_KEYWORDS ORDER BY ID")).toInt();
            tr.commit();
            return id;
        }();
        TDMKalvorList *lists = page.filterPanel()->listModule();
        std::vector<double> save, saveEngine, listsAgain, listsEngine;
        for (int i = 0; i < Runs; ++i) {
            // The two lists are open, as after the user reached for them.
            lists->EnsureOpen(lists->tabSeries);
            lists->EnsureOpen(lists->tabDenomination);
            page.grid()->setCurrentRow(row);
            openEditor(page, [&](TfrmKalvorCollectionAddSingle &editor) {
                editor.cbSeries->setEditText(QStringLiteral("Bench Series %1").arg(i));
                editor.cbDenomination->setEditText(QStringLiteral("%1,000").arg(i + 1));
                QList<QPair<int, QString>> keywords;
                for (int k : editor.details().keywordIds())
                    keywords.append({k, QString()});
                if (!editor.details().keywordIds().contains(keywordId))
                    keywords.append({keywordId, QStringLiteral("bench")});
                else
                    keywords.removeIf([&](const QPair<int, QString> &k) { return k.first == keywordId; });
                editor.details().setKeywords(keywords);
                if (QTreeWidgetItem *group = editor.tvStatus->topLevelItem(0); group && group->childCount() > 0) {
                    QTreeWidgetItem *status = group->child(i % group->childCount());
                    status->setCheckState(0, status->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                }
                QElapsedTimer t;
                t.start();
                if (!editor.Save(false, false))
                    throw KalvorError(QStringLiteral("the editor's save was refused"));
                save.push_back(elapsedMs(t));
            });
            // The two lists read again when next reached for.
            QElapsedTimer t;
            t.start();
            lists->EnsureOpen(lists->tabSeries);
            lists->EnsureOpen(lists->tabDenomination);
            listsAgain.push_back(elapsedMs(t));
            // The same writes by statements.
            t.restart();
            FbTransaction tr(db);
            tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET SERIES = ?, DENOMINATION = ?, DENOMINATION_SORT = ? WHERE ID = ?"),
                       {QStringLiteral("Engine Series %1").arg(i), QStringLiteral("%1,000").arg(i + 1), (i + 1) * 1000.0, idAt(row + 1)});
            tr.execute(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES (?, ?)"), {idAt(row + 1), keywordId});
            tr.execute(QStringLiteral("DELETE FROM BAN_COL_KEY_LINK WHERE COL_ID = ? AND KEY_ID = ?"), {idAt(row + 1), keywordId});
            tr.commit();
            saveEngine.push_back(elapsedMs(t));
            t.restart();
            FbTransaction listRead(db, FbTransaction::Mode::ReadOnly);
            for (const char *sql : {"SELECT SERIES FROM BAN_COLLECTION WHERE SERIES IS NOT NULL GROUP BY SERIES",
                                    "SELECT DENOMINATION FROM BAN_COLLECTION WHERE DENOMINATION IS NOT NULL GROUP BY DENOMINATION"}) {
                FbStatement st(listRead, QString::fromLatin1(sql));
                st.open();
                while (st.fetch())
                    st.value(0);
            }
            listRead.commit();
            listsEngine.push_back(elapsedMs(t));
        }
        report("save: series, denomination, keyword, status", save, saveEngine, 500);
        report("the two value lists read again when reached", listsAgain, listsEngine, 500);

        // 200 openings: flat in time and memory.
        std::vector<double> openings;
        long memoryAfter20 = 0;
        for (int i = 0; i < 200; ++i) {
            page.grid()->setCurrentRow(row + (i % 20));
            openings.push_back(openEditor(page, [](TfrmKalvorCollectionAddSingle &) {}));
            QApplication::processEvents();
            if (i == 19)
                memoryAfter20 = residentKb();
        }
        const long memoryAfter200 = residentKb();
        const std::vector<double> first(openings.begin(), openings.begin() + 20);
        const std::vector<double> last(openings.end() - 20, openings.end());
        std::printf("%-44s first 20 median %6.1f ms, last 20 median %6.1f ms; memory after 20 %ld KB, after 200 %ld KB (%+ld KB) %s\n",
                    "200 openings", median(first), median(last), memoryAfter20, memoryAfter200, memoryAfter200 - memoryAfter20,
                    median(last) < median(first) * 1.5 + 5 && memoryAfter200 - memoryAfter20 < 20000 ? "flat" : "GROWING");

        // A value typed into the details grid, saved in place.
        std::vector<double> inPlace, inPlaceEngine;
        for (int i = 0; i < Runs; ++i) {
            page.grid()->setCurrentRow(row);
            const qint64 id = idAt(row);
            QElapsedTimer shown;
            shown.start();
            while (page.detailsRight()->recordId() != id) {
                if (shown.elapsed() > 10000)
                    throw KalvorError(QStringLiteral("the details did not follow the current record"));
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            page.EditDetailsRow(QStringLiteral("SIZE"));
            auto *combo = qobject_cast<QComboBox *>(page.detailsEditing()->editor());
            if (!combo)
                throw KalvorError(QStringLiteral("no editor for the size"));
            combo->setEditText(QStringLiteral("%1 x 70 mm").arg(150 + i));
            QElapsedTimer t;
            t.start();
            if (!page.SaveDetailsEdit())
                throw KalvorError(QStringLiteral("the in-place save was refused"));
            inPlace.push_back(elapsedMs(t));
            t.restart();
            FbTransaction tr(db);
            tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET \"SIZE\" = ?, RECORD_LAST_EDIT = CURRENT_DATE WHERE ID = ?"),
                       {QStringLiteral("%1 x 71 mm").arg(150 + i), idAt(row + 1)});
            tr.commit();
            inPlaceEngine.push_back(elapsedMs(t));
        }
        report("in-place save from the details grid", inPlace, inPlaceEngine, 300);

        // 1,000 selected records deleted; the engine deletes another 1,000,
        // spread over the file as the window's are (the window holds the
        // first records of the sort order, whose IDs lie anywhere).
        std::vector<int> engineIds;
        {
            QSet<int> shown;
            qint64 maxId = 0;
            for (int r = 0; r < list.rowCount(); ++r) {
                shown.insert(idAt(r));
                maxId = qMax<qint64>(maxId, idAt(r));
            }
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            maxId = qMax(maxId, tr.scalar(QStringLiteral("SELECT MAX(ID) FROM BAN_COLLECTION")).toLongLong());
            tr.commit();
            for (qint64 k = 1; engineIds.size() < 1000 && k < 4 * maxId; ++k) {
                const int id = int((k * 7919) % maxId) + 1;
                if (!shown.contains(id) && std::find(engineIds.begin(), engineIds.end(), id) == engineIds.end())
                    engineIds.push_back(id);
            }
        }
        QTableView *table = page.grid()->tvListDetails();
        page.grid()->setView(GridView::tvListDetails);
        table->selectAll();
        const int selected = int(page.grid()->selectedRows().size());
        const qint64 before = page.recordCount();
        // Reads the page still runs behind (its lists) are let finish first.
        while (page.inProgress())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QElapsedTimer t;
        t.start();
        double cpu = threadCpuMs();
        IoBytes io = processIo();
        page.DeleteSelectedRecords();
        const double deleteMs = elapsedMs(t);
        const double deleteCpu = threadCpuMs() - cpu;
        const IoBytes deleteIo = processIo() - io;
        t.restart();
        cpu = threadCpuMs();
        io = processIo();
        qint64 engineDeleted = 0;
        {
            // The same statements in a transaction of their own.
            FbTransaction tr(db);
            engineDeleted = DeleteRecordRows(tr, QList<int>(engineIds.begin(), engineIds.end()));
            tr.commit();
        }
        const double deleteEngine = elapsedMs(t);
        const double engineCpu = threadCpuMs() - cpu;
        const IoBytes engineIo = processIo() - io;
        std::printf("(%d selected, %lld records before, %lld after; the engine alone deleted %lld)\n", selected, before,
                    page.recordCount(), engineDeleted);
        std::printf("delete: program %.0f ms of CPU, %lld KB read, %lld KB written; engine alone %.0f ms of CPU, %lld KB read, %lld KB "
                    "written\n",
                    deleteCpu, deleteIo.read / 1024, deleteIo.written / 1024, engineCpu, engineIo.read / 1024, engineIo.written / 1024);
        if (page.recordCount() != before - selected)
            std::printf("the delete failed: %s\n", qPrintable(ui.lastMessage));
        report("delete of 1,000 selected records", {deleteMs}, {deleteEngine}, 1000);
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
