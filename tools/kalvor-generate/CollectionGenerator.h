#pragma once

#include <QString>

// Fills collection files with many made-up but realistic banknotes, for
// trying the program and timing it on large collections. The same seed gives
// the same records.
struct GeneratorOptions
{
    int records = 100000;
    quint64 seed = 1;
    // Share of the records that carry pictures, in percent.
    int picturePercent = 20;
};

// Sets up a process that generates: the engine's private folders, and the
// offscreen platform for drawing the pictures (no window is ever shown).
// Call before the QGuiApplication is made.
void PrepareGeneratorProcess();

// Creates the file (it must not exist) through the program's own creation
// code, then inserts the records in one transaction. Throws KalvorError on
// failure. Returns the number of records written.
int GenerateCollection(const QString &path, const GeneratorOptions &options);
