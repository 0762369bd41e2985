#pragma once

#include <QRect>
#include <QSize>

struct WindowPlacement;

// Where the main window comes up, worked out from the screen and what was
// stored at the last exit. `geometry` is the client area of the normal
// (not maximised) window in desktop coordinates.
struct MainWindowGeometry
{
    QRect geometry;
    bool maximized = false;
};

// The default client size for a screen: 1500 x 940, 1200 x 770 below Full HD,
// the screen less 15 pixels each way below 1300 x 850 (and then maximised).
QSize DefaultClientSize(const QSize &screen, bool *maximizeBySize = nullptr);

MainWindowGeometry PlaceMainWindow(const QSize &screen, const QSize &desktop, const WindowPlacement &stored);
