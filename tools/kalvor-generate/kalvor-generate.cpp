// kalvor-generate: makes a large collection file for trying and timing the
// program, e.g.  kalvor-generate big.fdb --records 100000 --seed 7

#include "CollectionGenerator.h"

#include "common/QorSettings.h"
#include "platform/KalvorError.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Prints the accepted options to standard error and returns 2, the status main gives for every
// command-line mistake.
int usage()
{
    std::fprintf(stderr, "usage: kalvor-generate FILE [--records N] [--seed S] [--pictures PERCENT]\n"
                         "                       [--omit-word-percent PERCENT] [--sort-omit-words \"the;a;...\"]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    PrepareGeneratorProcess();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString file;
    GeneratorOptions options;
    // Each value option takes the next argument, so one given last without its value falls to the
    // final else and ends in usage. The first argument without "--" becomes the file, and any
    // second such argument is a mistake.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        bool ok = true;
        if (a == QLatin1String("--records") && i + 1 < args.size())
            options.records = args[++i].toInt(&ok);
        else if (a == QLatin1String("--seed") && i + 1 < args.size())
            options.seed = args[++i].toULongLong(&ok);
        else if (a == QLatin1String("--pictures") && i + 1 < args.size())
            options.picturePercent = args[++i].toInt(&ok);
        else if (a == QLatin1String("--omit-word-percent") && i + 1 < args.size())
            options.omitWordPercent = args[++i].toInt(&ok);
        else if (a == QLatin1String("--sort-omit-words") && i + 1 < args.size()) {
            // The flag tells an option that leaves no words, as in ";;", apart from the option
            // being left out.
            options.sortOmitWordsSet = true;
            options.sortOmitWords = args[++i].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
        else if (!a.startsWith(QLatin1String("--")) && file.isEmpty())
            file = a;
        else
            return usage();
        // Checked after each argument, so a failed conversion or a value such as --pictures 150
        // stops at once; zero records pass.
        if (!ok || options.records < 0 || options.picturePercent < 0 || options.picturePercent > 100
            || options.omitWordPercent < 0 || options.omitWordPercent > 100)
            return usage();
    }
    // Options alone, without a file, are a usage error.
    if (file.isEmpty())
        return usage();

    Settings().load();
    try {
        QElapsedTimer timer;
        timer.start();
        const int n = GenerateCollection(file, options);
        // elapsed() counts milliseconds, so 12345 prints as 12.3 s.
        std::printf("%d records written to %s in %.1f s\n", n, qPrintable(file), timer.elapsed() / 1000.0);
        return 0;
    } catch (const KalvorError &e) {
        std::fprintf(stderr, "kalvor-generate: %s\n", qPrintable(e.message()));
        return 1;
    }
}
