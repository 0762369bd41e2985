// Times the bulk writes of many records on a large collection (changes the
// file): about 10,000 records matched by a filter get six fields set and
// their further pictures removed ("Edit Multi Banknotes" with every matching
// record chosen), then two keywords added and one taken away, each until the
// first window of the list is read again; beside each, the same statements
// run in a bare loop. The longest time the window would not be served
// (between two progress calls, or before the first and after the last) is
// the "UI blocked" figure. Last, the edit with a failure forced on the last
// record by a trigger: the rows' checksum must not change.
// Usage: bench_multi_edit [FILE] — without a file, 100,000 records are
// generated (seed 7) in a temporary folder first.
#include "LargeCollection.h"

#include "collection/CollectionQuery.h"
#include "editing/MultiRecordEditing.h"
#include "lists/IdChunks.h"
#include "lists/KalvorStatus.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Matching = 10000;
constexpr int Runs = 3;

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The progress callback of a run: keeps the event loop served and notes the
// longest stretch without it.
struct Liveness
{
    QElapsedTimer since;
    qint64 longest = 0;
    void start() { since.start(); }
    void beat()
    {
        longest = std::max(longest, since.restart());
        QCoreApplication::processEvents();
    }
    BulkProgress progress()
    {
        return [this](int, int) {
            beat();
            return true;
        };
    }
};

// The page after OK: the count and the first window of 1,000 rows again.
void reload(FbAttachment &db, const SqlClause &where)
{
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    CountMatchingRecords(tr, where);
    const SqlClause order{QStringLiteral(" ORDER BY COL.ID"), {}};
    const QVector<int> ids = ReadWindowIds(tr, where, order, PageWindow{0, 1000});
    ReadRowsForIds(tr, ids);
    tr.commit();
}

QList<int> matchingIds(FbTransaction &tr, const SqlClause &where)
{
    FbStatement st(tr, QStringLiteral("SELECT COL.ID FROM BAN_COLLECTION COL ") + where.text + QStringLiteral(" ORDER BY COL.ID"));
    st.bindAll(where.params);
    st.open();
    QList<int> ids;
    while (st.fetch())
        ids.append(st.value(0).toInt());
    return ids;
}

QByteArray checksum(FbAttachment &db, const SqlClause &where)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
    FbStatement st(tr, QStringLiteral("SELECT COL.* FROM BAN_COLLECTION COL ") + where.text + QStringLiteral(" ORDER BY COL.ID"));
    st.bindAll(where.params);
    st.open();
    while (st.fetch()) {
        for (int c = 0; c < st.columnCount(); ++c) {
            const QVariant v = st.value(c);
            hash.addData(v.isNull() ? QByteArray("\x01") : v.toString().toUtf8());
            hash.addData(QByteArray("\x00", 1));
        }
    }
    FbStatement links(tr, QStringLiteral("SELECT COUNT(*) FROM BAN_COL_KEY_LINK L JOIN BAN_COLLECTION COL ON COL.ID = L.COL_ID ") + where.text);
    links.bindAll(where.params);
    links.open();
    links.fetch();
    hash.addData(links.value(0).toString().toUtf8());
    return hash.result().toHex().left(12);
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

        // The filter: the first 10,000 records by ID.
        SqlClause where;
        {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            FbStatement st(tr, QStringLiteral("SELECT FIRST 1 SKIP %1 ID FROM BAN_COLLECTION ORDER BY ID").arg(Matching - 1));
            st.open();
            if (!st.fetch())
                throw KalvorError(QStringLiteral("the file holds fewer than %1 records").arg(Matching));
            where = {QStringLiteral("WHERE (COL.ID <= ?)"), {st.value(0)}};
            st.close();
            tr.commit();
        }
        int keywords[3] = {};
        {
            FbTransaction tr(db);
            FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_KEYWORDS (NAME, SYS) VALUES (?, 0) RETURNING ID"));
            for (int k = 0; k < 3; ++k) {
                insert.bindAll({QStringLiteral("Bench keyword %1").arg(k + 1)});
                insert.execute();
                keywords[k] = insert.value(0).toInt();
            }
            tr.commit();
        }
        std::printf("records: %d matching\n", Matching);

        QList<qint64> editTimes, editBare, editBlocked, tagTimes, tagBare, tagBlocked;
        for (int run = 0; run < Runs; ++run) {
            // Further pictures on every fifth record, for "Remove Additional Images".
            const auto addPictures = [&] {
                FbTransaction tr(db);
                const QList<int> ids = matchingIds(tr, where);
                FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_IMAGE (NAME, COL_ID, IMAGE, POS) VALUES ('extra', ?, ?, 1)"));
                for (int i = 0; i < ids.size(); i += 5) {
                    insert.bindAll({ids.at(i), QByteArray(2000, 'x')});
                    insert.execute();
                }
                tr.commit();
            };
            MultiRecordEdit edit;
            const QString tag = QStringLiteral(" %1").arg(run);
            edit.values.insert(QStringLiteral("SERIES"), QString(QStringLiteral("Bench series") + tag));
            edit.values.insert(QStringLiteral("DENOMINATION"), QStringLiteral("1/2"));
            edit.values.insert(QStringLiteral("CURRENCY"), QString(QStringLiteral("Bench currency") + tag));
            edit.values.insert(QStringLiteral("GROUP_NAME"), QString(QStringLiteral("Bench group") + tag));
            edit.values.insert(QStringLiteral("CUSTOM1"), QString(QStringLiteral("c") + tag));
            edit.values.insert(QStringLiteral("MINTAGE"), QVariant());
            edit.removeAdditional = true;
            const QDateTime now = QDateTime::currentDateTime();

            addPictures();
            Liveness live;
            QElapsedTimer t;
            t.start();
            live.start();
            const BulkResult r = EditMultiRecords(db, RecordTarget::matching(where), edit, now, {}, live.progress());
            live.beat();
            reload(db, where);
            live.beat();
            if (!r.ok)
                throw KalvorError(r.message);
            editTimes.append(t.elapsed());
            editBlocked.append(live.longest);

            // The same statements, bare.
            addPictures();
            t.restart();
            {
                FbTransaction tr(db);
                const QList<int> ids = matchingIds(tr, where);
                QStringList sets;
                QVariantList values;
                for (const ColumnAssignment &a : MultiEditAssignments(edit, now, {})) {
                    sets.append(a.column + QStringLiteral(" = ?"));
                    values.append(a.value);
                }
                for (const QList<int> &slice : IdChunks::Split(ids)) {
                    const QString in = QStringLiteral("(") + IdChunks::Placeholders(int(slice.size())) + QStringLiteral(")");
                    tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ID IN ") + in,
                               values + IdChunks::Params(slice));
                    tr.execute(QStringLiteral("DELETE FROM BAN_IMAGE WHERE COL_ID IN ") + in, IdChunks::Params(slice));
                }
                tr.commit();
            }
            reload(db, where);
            editBare.append(t.elapsed());

            // Tagging: add two, remove one; the links go back before the
            // next run so each run does the same work.
            KeywordEdit tags;
            tags.states = {{keywords[0], TriAdd}, {keywords[1], TriAdd}, {keywords[2], TriRemove}};
            {
                FbTransaction tr(db);
                tr.execute(QStringLiteral("DELETE FROM BAN_COL_KEY_LINK WHERE KEY_ID IN (?, ?, ?)"), {keywords[0], keywords[1], keywords[2]});
                tr.execute(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) SELECT COL.ID, ? FROM BAN_COLLECTION COL ") + where.text,
                           QVariantList{keywords[2]} + where.params);
                tr.commit();
            }
            Liveness tagLive;
            t.restart();
            tagLive.start();
            const BulkResult tr1 = EditRecordKeywords(db, RecordTarget::matching(where), tags, now, tagLive.progress());
            tagLive.beat();
            reload(db, where);
            tagLive.beat();
            if (!tr1.ok)
                throw KalvorError(tr1.message);
            tagTimes.append(t.elapsed());
            tagBlocked.append(tagLive.longest);

            {
                FbTransaction tr(db);
                tr.execute(QStringLiteral("DELETE FROM BAN_COL_KEY_LINK WHERE KEY_ID IN (?, ?, ?)"), {keywords[0], keywords[1], keywords[2]});
                tr.execute(QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) SELECT COL.ID, ? FROM BAN_COLLECTION COL ") + where.text,
                           QVariantList{keywords[2]} + where.params);
                tr.commit();
            }
            t.restart();
            {
                FbTransaction tr(db);
                const QList<int> ids = matchingIds(tr, where);
                FbStatement insert(tr, QStringLiteral("INSERT INTO BAN_COL_KEY_LINK (COL_ID, KEY_ID) VALUES(?, ?)"));
                for (const QList<int> &slice : IdChunks::Split(ids)) {
                    const QString in = QStringLiteral("(") + IdChunks::Placeholders(int(slice.size())) + QStringLiteral(")");
                    ReadLinks(tr, LinkKind::Keyword, slice);
                    tr.execute(QStringLiteral("DELETE FROM BAN_COL_KEY_LINK WHERE (KEY_ID = ?) AND (COL_ID IN ") + in + QStringLiteral(")"),
                               QVariantList{keywords[2]} + IdChunks::Params(slice));
                    for (int id : slice) {
                        for (int k = 0; k < 2; ++k) {
                            insert.bindAll({id, keywords[k]});
                            insert.execute();
                        }
                    }
                    tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET RECORD_LAST_COLNECT_DATA_EDIT = ? WHERE ID IN ") + in,
                               QVariantList{now} + IdChunks::Params(slice));
                }
                tr.commit();
            }
            reload(db, where);
            tagBare.append(t.elapsed());
            std::printf("run %d: edit %lld ms (bare %lld, blocked %lld), tagging %lld ms (bare %lld, blocked %lld)\n", run + 1,
                        static_cast<long long>(editTimes.last()), static_cast<long long>(editBare.last()),
                        static_cast<long long>(editBlocked.last()), static_cast<long long>(tagTimes.last()),
                        static_cast<long long>(tagBare.last()), static_cast<long long>(tagBlocked.last()));
        }
        std::printf("median: edit %lld ms / bare %lld ms (%.2fx), UI blocked %lld ms; tagging %lld ms / bare %lld ms (%.2fx), UI blocked %lld ms\n",
                    static_cast<long long>(median(editTimes)), static_cast<long long>(median(editBare)),
                    double(median(editTimes)) / std::max<qint64>(1, median(editBare)), static_cast<long long>(median(editBlocked)),
                    static_cast<long long>(median(tagTimes)), static_cast<long long>(median(tagBare)),
                    double(median(tagTimes)) / std::max<qint64>(1, median(tagBare)), static_cast<long long>(median(tagBlocked)));

        // A failure forced on the last matching record: nothing may change.
        int last = 0;
        {
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            last = matchingIds(tr, where).constLast();
            tr.commit();
        }
        {
            FbTransaction tr(db);
            tr.execute(QStringLiteral("CREATE EXCEPTION E_BENCH_FORCED 'forced failure'"));
            tr.commit();
        }
        {
            FbTransaction tr(db);
            tr.execute(QStringLiteral("CREATE TRIGGER BENCH_FORCED_FAILURE FOR BAN_COLLECTION BEFORE UPDATE AS BEGIN "
                                      "IF (NEW.ID = %1) THEN EXCEPTION E_BENCH_FORCED; END")
                           .arg(last));
            tr.commit();
        }
        const QByteArray before = checksum(db, where);
        MultiRecordEdit failing;
        failing.values.insert(QStringLiteral("SERIES"), QStringLiteral("Never written"));
        failing.removeFront = true;
        QElapsedTimer t;
        t.start();
        const BulkResult failed = EditMultiRecords(db, RecordTarget::matching(where), failing, QDateTime::currentDateTime(), {});
        const qint64 failedMs = t.elapsed();
        const QByteArray after = checksum(db, where);
        {
            FbTransaction tr(db);
            tr.execute(QStringLiteral("DROP TRIGGER BENCH_FORCED_FAILURE"));
            tr.commit();
        }
        {
            FbTransaction tr(db);
            tr.execute(QStringLiteral("DROP EXCEPTION E_BENCH_FORCED"));
            tr.commit();
        }
        std::printf("forced failure: %s after %lld ms, checksum %s -> %s (%s)\n", failed.ok ? "NOT reported" : "reported",
                    static_cast<long long>(failedMs), before.constData(), after.constData(), before == after ? "unchanged" : "CHANGED");
        if (failed.ok || before != after)
            return 1;
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
