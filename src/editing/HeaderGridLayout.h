#pragma once

#include "collection/GridLayouts.h"

#include <QStringList>

class QHeaderView;

// The layout of a grid whose header sections are fields (section c shows
// fields[c]): shown or hidden, width and place of each, for the layout
// store; and a stored layout laid onto the header, matched by field name
// (a field the grid does not have is passed over).
GridLayout HeaderGridLayout(const QHeaderView *header, const QStringList &fields);
void ApplyHeaderGridLayout(QHeaderView *header, const QStringList &fields, const GridLayout &layout);
