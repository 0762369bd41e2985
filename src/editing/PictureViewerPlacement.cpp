/*
 * Chooses a picture viewer's rectangle: the stored one when it fits wholly inside some screen,
 * otherwise one of the stored or default size, shrunk to the owner's screen, centred on the owner
 * and pushed back inside that screen.
 */
#include "editing/PictureViewerPlacement.h"

#include <algorithm>

QRect PictureViewerGeometry(const QRect &stored, const QList<QRect> &screens, const QRect &owner, QSize defaultSize)
{
    if (stored.height() >= 1 && stored.width() >= 1) {
        for (const QRect &screen : screens) {
            if (screen.contains(stored))
                return stored;
        }
    }
    // The owner's screen: the one holding its centre, else the first.
    QRect screen = screens.isEmpty() ? owner : screens.first();
    for (const QRect &s : screens) {
        if (s.contains(owner.center())) {
            screen = s;
            break;
        }
    }
    QSize size = stored.height() >= 1 && stored.width() >= 1 ? stored.size() : defaultSize;
    if (!screen.isEmpty())
        size = size.boundedTo(screen.size());
    QRect out(QPoint(0, 0), size);
    out.moveCenter(owner.isValid() ? owner.center() : screen.center());
    if (!screen.isEmpty()) {
        // Qt's right() is left + width - 1, so the last left that keeps the viewer inside is right
        // - width + 1: a screen from 0 to 1919 and width 800 give 1120.
        out.moveLeft(std::clamp(out.left(), screen.left(), screen.right() - out.width() + 1));
        out.moveTop(std::clamp(out.top(), screen.top(), screen.bottom() - out.height() + 1));
    }
    return out;
}
