#pragma once

#include <QString>

// The program's look: Fusion with the colours of one of the three schemes
// (1 blue, 2 silver, 3 black), for the ribbon, the navigation pane and the
// pages.
void ApplyKalvorLook(int colorScheme);
QString ColorSchemeName(int colorScheme);
