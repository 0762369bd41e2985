// Rewriting NAME_SORT / SERIES_SORT after the omit words changed, on 100,000
// generated records of which about 30 % start with an article and 1 % with
// "Bank": one word added ("Bank"), and the whole default list applied to a
// file written with none. Beside it, the statement-per-word form with
// SUBSTRING that ignores the net difference and the sort rule of a save.
//
// Goals: one word under 0.5 s; the whole list under 5 s; the progress moves
// at least every 0.5 s and Stop ends the work within 0.5 s.

#include "CollectionGenerator.h"

#include "common/QorSettings.h"
#include "db/SortOmitWords.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbTransaction.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

struct Run
{
    double seconds = 0;
    double longestSlice = 0;
    int rows = 0;
    int written = 0;
};

Run rewrite(const QString &file, const QStringList &oldWords, const QStringList &newWords, bool commit)
{
    FbAttachment db;
    db.attach(file);
    Run run;
    QElapsedTimer total, slice;
    total.start();
    SortOmitWordsRewrite work(db, oldWords, newWords);
    while (true) {
        slice.start();
        const bool done = work.step(100ms);
        run.longestSlice = qMax(run.longestSlice, slice.nsecsElapsed() / 1e9);
        if (done)
            break;
    }
    if (commit)
        work.commit();
    else
        work.stop();
    run.seconds = total.nsecsElapsed() / 1e9;
    run.rows = work.total();
    run.written = work.rowsWritten();
    return run;
}

// The time from Stop to a file as it was, midway through the whole list.
double stopTime(const QString &file, const QStringList &newWords)
{
    FbAttachment db;
    db.attach(file);
    SortOmitWordsRewrite work(db, {}, newWords);
    for (int i = 0; i < 10 && !work.step(100ms); ++i) {
    }
    QElapsedTimer t;
    t.start();
    work.stop();
    return t.nsecsElapsed() / 1e9;
}

// What one UPDATE per word and column costs (rolled back afterwards).
double substringStatements(const QString &file, const QStringList &words)
{
    FbAttachment db;
    db.attach(file);
    QElapsedTimer t;
    t.start();
    FbTransaction tr(db);
    for (const QString &word : words) {
        const QString prefix = word + QLatin1Char(' ');
        const int n = int(prefix.size());
        tr.execute(QStringLiteral("UPDATE BAN_COLLECTION SET NAME_SORT = SUBSTRING(NAME FROM %1 FOR 200) WHERE (SUBSTRING(NAME FROM 1 FOR %2) = ?)")
                       .arg(n + 1)
                       .arg(n),
                   {prefix});
        tr.execute(
            QStringLiteral("UPDATE BAN_COLLECTION SET SERIES_SORT = SUBSTRING(SERIES FROM %1 FOR 200) WHERE (SUBSTRING(SERIES FROM 1 FOR %2) = ?)")
                .arg(n + 1)
                .arg(n),
            {prefix});
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    tr.rollback();
    return seconds;
}

void print(const char *what, const Run &run)
{
    std::printf("%-44s %7.3f s  rows looked at %6d  written %6d  longest slice %.3f s\n", what, run.seconds, run.rows, run.written,
                run.longestSlice);
}

} // namespace

int main(int argc, char *argv[])
{
    PrepareGeneratorProcess();
    QGuiApplication app(argc, argv);
    QTemporaryDir temp;
    qputenv("KALVOR_USER_FOLDER", QFile::encodeName(temp.filePath(QStringLiteral("user"))));
    Settings().load();
    const QStringList defaults = TSettings::defaultSortOmitWords().split(QLatin1Char(';'));

    QString written; // with the default list
    QString bare;    // with no omit words
    if (argc > 2) {
        written = QString::fromLocal8Bit(argv[1]);
        bare = QString::fromLocal8Bit(argv[2]);
    } else {
        GeneratorOptions options;
        options.seed = 7;
        options.picturePercent = 0;
        options.omitWordPercent = 30;
        options.sortOmitWordsSet = true;
        QElapsedTimer t;
        t.start();
        options.sortOmitWords = defaults;
        written = temp.filePath(QStringLiteral("defaults.fdb"));
        GenerateCollection(written, options);
        options.sortOmitWords.clear();
        bare = temp.filePath(QStringLiteral("bare.fdb"));
        GenerateCollection(bare, options);
        std::printf("generate 2 x %d records: %.1f s\n", options.records, t.elapsed() / 1000.0);
    }

    const QStringList withBank = defaults + QStringList{QStringLiteral("Bank")};
    print("one word added (Bank)", rewrite(written, defaults, withBank, false));
    print("default list onto a file written without", rewrite(bare, {}, defaults, false));
    std::printf("%-44s %7.3f s\n", "Stop midway through the default list", stopTime(bare, defaults));
    std::printf("%-44s %7.3f s\n", "one word, UPDATE ... SUBSTRING per column", substringStatements(written, {QStringLiteral("Bank")}));
    std::printf("%-44s %7.3f s\n", "default list, UPDATE ... SUBSTRING", substringStatements(bare, SortOmitWords::ChangedWords({}, defaults)));
    return 0;
}
