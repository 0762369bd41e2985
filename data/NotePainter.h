#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Paints the pictures of the sample banknotes: a guilloche frame of sine
// strands, an engraved-looking motif, the denomination in large type, the
// issuer's name and a serial number. Everything follows from the design, so
// the same design always gives the same pixels.
struct NoteDesign
{
    QString country;      // issuer as printed, e.g. "Canada"
    QString denomination; // "20"
    QString title;        // the note's name, e.g. "20 Dollars"
    QString series;       // small print, e.g. "Frontier 2012"
    QColor colour;        // main ink
    QString frontMotif;   // portrait, emblem, building
    QString backMotif;    // building, bridge, landscape, emblem
    quint32 seed = 1;     // varies serial number, signature and rosette
};

// Both sides are painted at size (about 2:1); motifs unknown to the painter
// give an emblem.
QImage PaintNoteFront(const NoteDesign &design, const QSize &size);
QImage PaintNoteBack(const NoteDesign &design, const QSize &size);

// "AB 1234567" made from the design's seed.
QString NoteSerialNumber(const NoteDesign &design);
