// Times "Edit Multi Quantities" on 1,000 records of a large collection: a
// condition's Have set on every record (editing the rows that hold the
// condition and adding it where it is missing), then the same records'
// rows of that condition emptied again (deleting them), each in one
// transaction. The two steps alternate, so the rows the first adds are the
// rows the second deletes. Usage: bench_multi_quantities [FILE] — without a file, 100,000
// records are generated (seed 7) in a temporary folder first.
#include "LargeCollection.h"

#include "editing/QuantityEditing.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Records = 1000;
constexpr int Runs = 3;
const char *const Condition = "Poor (PR)";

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
        QList<int> ids;
        {
            // Records spread over the file, as a selection in a sorted
            // list would be.
            FbTransaction tr(db, FbTransaction::Mode::ReadOnly);
            const qint64 count = tr.scalar(QStringLiteral("SELECT COUNT(*) FROM BAN_COLLECTION")).toLongLong();
            const qint64 step = qMax<qint64>(1, count / Records);
            FbStatement st(tr, QStringLiteral("SELECT ID FROM BAN_COLLECTION ORDER BY ID"));
            st.open();
            for (qint64 row = 0; st.fetch() && ids.size() < Records; ++row) {
                if (row % step == 0)
                    ids.append(st.value(0).toInt());
            }
            st.close();
            tr.commit();
        }
        std::printf("records: %lld selected\n", static_cast<long long>(ids.size()));

        MultiQuantityEdit set;
        set.condition = QLatin1String(Condition);
        set.have = 3;
        MultiQuantityEdit empty = set;
        empty.have = 0;
        for (int run = 0; run < Runs; ++run) {
            for (const MultiQuantityEdit *edit : {&set, &empty}) {
                QElapsedTimer t;
                t.start();
                const MultiQuantityResult r = EditMultiQuantities(db, ids, *edit, -1);
                if (!r.ok) {
                    std::fprintf(stderr, "failed: %s\n", qPrintable(r.message));
                    return 1;
                }
                std::printf("run %d %s: %lld ms (%d edited, %d added, %d deleted)\n", run + 1, edit == &set ? "set Have" : "empty",
                            static_cast<long long>(t.elapsed()), r.edited, r.inserted, r.deleted);
            }
        }
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
