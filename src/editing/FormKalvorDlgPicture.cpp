/*
 * Shows stored picture bytes in non-modal tool windows. PictureCanvas decodes one picture, bounded
 * by the screen's pixel size, and paints it centred and shrunk to fit. PictureViewerBase stacks
 * one or two canvases and gives them copy and quarter-turn actions. It restores and saves its
 * geometry through the shared settings, and it closes itself once it loses activation after having
 * been active. The Open functions create a viewer that deletes itself on close, place it, then
 * show and activate it; OpenRecord first reads both sides of a record from the database.
 */
#include "editing/FormKalvorDlgPicture.h"

#include "collection/CollectionPictureCache.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "editing/PictureViewerPlacement.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "platform/KalvorError.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTransform>

namespace {

// The pictures are decoded no larger than a screen shows them.
QSize screenBound(const QWidget *widget)
{
    // Falls back to the primary screen when the widget is not on one yet; with no screen at all, a
    // 1920×1080 bound is used.
    const QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(1920, 1080);
    // The bound is in physical pixels and never below 640×480. For example, a 1280×720 screen at
    // ratio 1.5 gives 1920×1080.
    return (screen->size() * screen->devicePixelRatio()).expandedTo(QSize(640, 480));
}

} // namespace

// ---------------------------------------------------------------------------

PictureCanvas::PictureCanvas(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureCanvas::setPicture(const QByteArray &bytes, QSize bound)
{
    // The turns and the old image are reset before decoding, so a failed decode leaves an empty
    // image and the exception's message is drawn in its place.
    m_bytes = bytes;
    m_message.clear();
    m_turns = 0;
    m_image = QImage();
    try {
        LoadPictureScaled(bytes, bound, m_image);
    } catch (const KalvorError &e) {
        // The stored bytes stay as they are; only the place says so.
        m_message = e.message();
    }
    update();
}

void PictureCanvas::setImage(const QImage &image)
{
    m_bytes.clear();
    m_message.clear();
    m_turns = 0;
    m_image = image;
    update();
}

void PictureCanvas::rotate()
{
    // Without a decoded image there is nothing to turn, and m_turns stays as it is.
    if (m_image.isNull())
        return;
    m_image = m_image.transformed(QTransform().rotate(90));
    // Each call turns the shown image a quarter clockwise. m_turns counts modulo 4, so
    // copyToClipboard can turn the full-size picture the same way.
    m_turns = (m_turns + 1) % 4;
    update();
}

void PictureCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = rect();
    // An empty image paints only the message, if there is one, centred and word-wrapped.
    if (m_image.isNull()) {
        if (!m_message.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_message);
        }
        return;
    }
    QSize size = m_image.size();
    // Scaled down to fit, never up beyond what was decoded.
    if (size.width() > area.width() || size.height() > area.height())
        size = size.scaled(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    // The target rectangle is centred in the widget, and smooth transformation softens the scaled
    // drawing.
    target.moveCenter(area.center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_image);
}

// ---------------------------------------------------------------------------

PictureViewerBase::PictureViewerBase(const QString &caption, int pictures, QWidget *owner)
    : QDialog(owner, Qt::Tool)
    , m_owner(owner)
{
    setWindowTitle(caption);
    setModal(false);
    setSizeGripEnabled(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    for (int i = 0; i < pictures; ++i) {
        // The canvases get no layout; resizeEvent places them through layoutCanvases.
        auto *canvas = new PictureCanvas(this);
        // The first canvas is named imgPicture, the second imgPicture2, and so on.
        canvas->setObjectName(i == 0 ? QStringLiteral("imgPicture") : QStringLiteral("imgPicture%1").arg(i + 1));
        m_canvases.append(canvas);
    }
    auto *copy = new QAction(QStringLiteral("Copy Image"), this);
    copy->setObjectName(QStringLiteral("acnCopyImage"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &PictureViewerBase::copyToClipboard);
    auto *turn = new QAction(QStringLiteral("Rotate 90°"), this);
    turn->setObjectName(QStringLiteral("acnRotateImage"));
    turn->setShortcut(QKeySequence(Qt::Key_R));
    connect(turn, &QAction::triggered, this, &PictureViewerBase::rotate);
    addAction(copy);
    addAction(turn);
    // The actions added to the dialog serve as its right-click menu and, through their shortcuts,
    // as keys while it is active.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void PictureViewerBase::setPicture(int index, const QByteArray &bytes)
{
    // index must name an existing canvas. The bound comes from the screen the viewer is on at the
    // time of the call.
    m_canvases[index]->setPicture(bytes, screenBound(this));
}

void PictureViewerBase::layoutCanvases()
{
    // Each picture its share of the height (rounded), the full width.
    const int n = int(m_canvases.size());
    const int h = height();
    for (int i = 0; i < n; ++i) {
        // For example, with height 601 and two canvases, the first covers 0 to 301 and the second
        // 301 to 601. The rounded edges meet, so no pixel row is lost or doubled.
        const int top = qRound(double(h) * i / n);
        const int bottom = qRound(double(h) * (i + 1) / n);
        m_canvases[i]->setGeometry(0, top, width(), bottom - top);
    }
}

void PictureViewerBase::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutCanvases();
}

void PictureViewerBase::place()
{
    const TSettings &s = Settings();
    const QRect stored(s.FPictureDialogPositionLeft, s.FPictureDialogPositionTop, s.FPictureDialogPositionWidth,
                       s.FPictureDialogPositionHeight);
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // The owner's rectangle is taken in global coordinates. Without an owner, or with one of zero
    // size, the primary screen's available area takes its place.
    QRect owner = m_owner ? QRect(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size()) : QRect();
    if (!owner.isValid() && QGuiApplication::primaryScreen())
        owner = QGuiApplication::primaryScreen()->availableGeometry();
    // PictureViewerGeometry decides from the stored rectangle, the screens and the owner. The
    // default size is 640×480, or 640×720 when two pictures are stacked.
    setGeometry(PictureViewerGeometry(stored, screens, owner, QSize(640, m_canvases.size() > 1 ? 720 : 480)));
}

void PictureViewerBase::storePlace() const
{
    TSettings &s = Settings();
    // geometry() is what place() hands back through setGeometry, so the viewer reopens at the same
    // rectangle.
    const QRect client = geometry();
    s.FPictureDialogPositionLeft = client.left();
    s.FPictureDialogPositionTop = client.top();
    s.FPictureDialogPositionHeight = client.height();
    s.FPictureDialogPositionWidth = client.width();
}

void PictureViewerBase::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Losing activation counts only after the viewer has been active once, so it is not closed
    // while it is still coming up.
    if (isActiveWindow()) {
        m_wasActive = true;
        return;
    }
    // Its own context menu takes no focus from it.
    if (!m_wasActive || QApplication::activePopupWidget())
        return;
    // The place is stored before close(). For a viewer opened with Open, close() schedules
    // deletion, so nothing may use this object afterwards.
    storePlace();
    close();
}

void PictureViewerBase::copyToClipboard()
{
    // The picture under the mouse, else the first that shows something.
    PictureCanvas *chosen = nullptr;
    // The second loop fills in only when the first found nothing; if several canvases report
    // underMouse, the last of them wins.
    for (PictureCanvas *canvas : m_canvases) {
        if (canvas->underMouse() && !canvas->image().isNull())
            chosen = canvas;
    }
    for (PictureCanvas *canvas : m_canvases) {
        if (!chosen && !canvas->image().isNull())
            chosen = canvas;
    }
    if (!chosen)
        return;
    // At full size when the stored picture can be read so; as shown
    // otherwise.
    QImage full;
    try {
        LoadPictureFromBlob(chosen->bytes(), full);
    } catch (const KalvorError &) {
        full = QImage();
    }
    // When the bytes cannot be decoded at full size, the shown image is copied, which is already
    // screen-bounded and turned. A full-size image is turned by the same number of quarter turns.
    if (full.isNull())
        full = chosen->image();
    else if (chosen->quarterTurns() > 0)
        full = full.transformed(QTransform().rotate(90 * chosen->quarterTurns()));
    QApplication::clipboard()->setImage(full);
}

void PictureViewerBase::rotate()
{
    // All canvases turn together, so front and back keep the same orientation.
    for (PictureCanvas *canvas : m_canvases)
        canvas->rotate();
}

// ---------------------------------------------------------------------------

TfrmKalvorDlgPicture::TfrmKalvorDlgPicture(const QByteArray &picture, const QString &title, QWidget *owner)
    : PictureViewerBase(QStringLiteral("Image"), 1, owner)
{
    setObjectName(QStringLiteral("frmKalvorDlgPicture"));
    // With an empty title, the caption "Image" given to the base stays as the window title.
    if (!title.isEmpty())
        setWindowTitle(title);
    setPicture(0, picture);
}

TfrmKalvorDlgPicture *TfrmKalvorDlgPicture::Open(const QByteArray &picture, const QString &title, QWidget *owner)
{
    auto *viewer = new TfrmKalvorDlgPicture(picture, title, owner);
    // The viewer deletes itself when it closes, so the returned pointer is usable only while it is
    // open. place() runs before show(), so the window first appears at its final geometry.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->place();
    viewer->show();
    viewer->activateWindow();
    return viewer;
}

TfrmKalvorDlgPictureDouble::TfrmKalvorDlgPictureDouble(const QByteArray &front, const QByteArray &back, const QString &title,
                                                       QWidget *owner)
    : PictureViewerBase(QStringLiteral("Images"), 2, owner)
{
    setObjectName(QStringLiteral("frmKalvorDlgPictureDouble"));
    if (!title.isEmpty())
        setWindowTitle(title);
    setPicture(0, front);
    // The front goes to the upper canvas and the back to the lower one.
    setPicture(1, back);
}

TfrmKalvorDlgPictureDouble *TfrmKalvorDlgPictureDouble::Open(const QByteArray &front, const QByteArray &back, const QString &title,
                                                             QWidget *owner)
{
    auto *viewer = new TfrmKalvorDlgPictureDouble(front, back, title, owner);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->place();
    viewer->show();
    viewer->activateWindow();
    return viewer;
}

TfrmKalvorDlgPictureDouble *TfrmKalvorDlgPictureDouble::OpenRecord(TDMKalvor &dm, qint64 id, const QString &title, QWidget *owner)
{
    // Without a connection, or for an id of zero or below, nothing opens and nullptr is returned.
    if (!dm.isConnected() || id <= 0)
        return nullptr;
    RecordPictureBytes sides;
    try {
        sides = ReadRecordViewerPictures(dm.ADConnection1, int(id));
    } catch (const KalvorError &e) {
        // A read error is shown as an error message through the data module's UI, if it has one,
        // and no viewer opens.
        if (DatabaseUi *ui = dm.ui())
            ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
        return nullptr;
    }
    return Open(sides.front, sides.back, title, owner);
}
