/*
 * Converts between a header's sections and a GridLayout keyed by field name. Reading takes each
 * logical section's visibility, width and visual place. Applying walks the layout in
 * OrderedLayout's order, moving sections one after another to their stored places.
 */
#include "editing/HeaderGridLayout.h"

#include <QHeaderView>

GridLayout HeaderGridLayout(const QHeaderView *header, const QStringList &fields)
{
    GridLayout layout;
    for (int c = 0; c < fields.size(); ++c) {
        GridColumnLayout column;
        column.field = fields.at(c);
        column.visible = !header->isSectionHidden(c);
        column.width = header->sectionSize(c);
        column.index = header->visualIndex(c);
        layout.append(column);
    }
    return layout;
}

void ApplyHeaderGridLayout(QHeaderView *header, const QStringList &fields, const GridLayout &layout)
{
    for (const GridColumnLayout &column : OrderedLayout(layout)) {
        const int logical = int(fields.indexOf(column.field));
        if (logical < 0)
            continue;
        header->setSectionHidden(logical, !column.visible);
        // A width of zero or below leaves the section's current width.
        if (column.width > 0)
            header->resizeSection(logical, column.width);
        const int from = header->visualIndex(logical);
        // The target is clamped to 0 … fields-1, so a stored index past the end moves the section
        // to the last place.
        const int to = qBound(0, column.index, int(fields.size()) - 1);
        if (from != to)
            header->moveSection(from, to);
    }
}
