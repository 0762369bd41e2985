#pragma once

#include <QString>

// The program's look: Fusion with the colours of one of the three schemes
// (1 blue, 2 silver, 3 black), for the ribbon, the navigation pane and the
// pages. Ribbon style 1 (2007) gives the round application button, 2 (2010)
// the flat tab.
void ApplyKalvorLook(int colorScheme, int ribbonStyle = 2);

// The skin name stored as COLOR_SCHEME_NAME: "Office2007" or "Office2010"
// by ribbon style, then "Blue", "Silver" or "Black" by scheme.
QString ColorSchemeName(int colorScheme, int ribbonStyle = 2);
// "2007" or "2010", stored as RIBBON_STYLE_NAME.
QString RibbonStyleName(int ribbonStyle);
// Whether captions on the status bar need light text (the black scheme).
bool IsDarkScheme(int colorScheme);
