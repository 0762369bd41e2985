/*
 * Chooses the main window's size and position from the screen size and a stored placement.
 * DefaultClientSize steps down through three sizes by screen size. PlaceMainWindow keeps a stored
 * maximised state or a plausible stored geometry, and otherwise centres the default size.
 */
#include "app/MainWindowPlacement.h"

#include "common/QorSettings.h"

QSize DefaultClientSize(const QSize &screen, bool *maximizeBySize)
{
    QSize size(1500, 940);
    bool small = false;
    // A 1600 by 900 screen gets 1200 by 770. A 1280 by 800 screen gets 1265 by 785 and is flagged
    // for maximising.
    if (screen.width() < 1920 || screen.height() < 1080) {
        size = QSize(1200, 770);
        if (screen.width() < 1300 || screen.height() < 850) {
            size = QSize(screen.width() - 15, screen.height() - 15);
            small = true;
        }
    }
    if (maximizeBySize)
        *maximizeBySize = small;
    return size;
}

MainWindowGeometry PlaceMainWindow(const QSize &screen, const QSize &desktop, const WindowPlacement &stored)
{
    bool smallScreen = false;
    const QSize defaultSize = DefaultClientSize(screen, &smallScreen);
    const auto centred = [&](const QSize &size) {
        return QRect(QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2), size);
    };

    MainWindowGeometry result;
    if (stored.maximized) {
        // Maximised again, with the default size to return to.
        result.geometry = centred(defaultSize);
        result.maximized = true;
        return result;
    }
    // The stored size must be larger than 1000 by 600 and must fit within the desktop. A stored
    // origin of 0,0 is centred instead of being used as it is.
    const bool usable = stored.height > 600 && stored.width > 1000 && stored.left + stored.width <= desktop.width()
        && stored.top + stored.height <= desktop.height();
    if (usable) {
        const QSize size(stored.width, stored.height);
        result.geometry = (stored.left == 0 && stored.top == 0) ? centred(size) : QRect(QPoint(stored.left, stored.top), size);
        return result;
    }
    result.geometry = centred(defaultSize);
    result.maximized = smallScreen;
    return result;
}
