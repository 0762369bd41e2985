#pragma once

#include "collection/GridViews.h"

#include <QPixmap>
#include <QVector>

class QPainter;

// The eight 32 x 32 status icons (ImageListStatus32): positions 0..3 show the
// built-in statuses Have, Wish, Trade and Sell not set (grey), 4..7 the same
// statuses set (in colour). Drawn in code, once per process.
const QVector<QPixmap> &ImageListStatus32();

// One icon by position 0..7; an empty pixmap for any other position.
QPixmap StatusIcon(int position);

// The same picture at any size and pixel ratio, for printing and HiDPI.
QPixmap StatusIcon(int position, int size, qreal devicePixelRatio);

// Draws a status cell's four icons for a row's STATUS_ID over a cell whose
// background and (empty) text are already painted; on "Card Detail" also
// the "Status:" label in the caption area. cell, captionWidth and cardWidth
// as for StatusIconPos.
void PaintStatusCell(QPainter *painter, GridView view, const QRect &cell, int captionWidth, int cardWidth,
                     const QString &statusId);
