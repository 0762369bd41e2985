#pragma once

#include <QList>
#include <QRect>

// Where a picture viewer opens, as a client-area rectangle. The stored
// rectangle (the last one the user left a viewer at) when it has a height
// and lies wholly on one of the screens; otherwise the viewer is centred on
// its owner with the stored size (or defaultSize when none is stored, each
// made to fit that screen) and kept on the owner's screen, so a viewer
// never opens where nobody can see it (a screen unplugged since, a stored
// place partly beyond the desktop).
QRect PictureViewerGeometry(const QRect &stored, const QList<QRect> &screens, const QRect &owner, QSize defaultSize);
