#pragma once

#include <QString>
#include <QStringList>

// Fills collection files with many made-up but realistic banknotes, for
// trying the program and timing it on large collections. The same seed gives
// the same records.
struct GeneratorOptions
{
    int records = 100000;
    quint64 seed = 1;
    // Share of the records that carry pictures, in percent.
    int picturePercent = 20;
    // Share of the names, and of the series, that start with an article the
    // sort leaves out ("The", "La", "Die" ...), in percent; with it, one name
    // in a hundred starts with "Bank". 0 leaves the records as they always were.
    int omitWordPercent = 0;
    // The omit words the sort columns are written with; the settings' list
    // when not set.
    bool sortOmitWordsSet = false;
    QStringList sortOmitWords;
};

// Sets up a process that generates: the engine's private folders, and the
// offscreen platform for drawing the pictures (no window is ever shown).
// Call before the QGuiApplication is made.
void PrepareGeneratorProcess();

// Creates the file (it must not exist) through the program's own creation
// code, then inserts the records in one transaction. Throws KalvorError on
// failure. Returns the number of records written.
int GenerateCollection(const QString &path, const GeneratorOptions &options);
