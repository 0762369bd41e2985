/*
 * Modal dialog that takes a picture from a scanner, a file or the clipboard, lets the user select
 * part of it and copies that part into a front and a back output. ScanView shows one image either
 * fitted or zoomed and panned. When selectable, it edits a selection rectangle in picture pixels
 * by drawing or by dragging grips. The dialog keeps the unadjusted source, front and back images
 * and shows brightness-adjusted copies; sizes and outputJpeg() use those shown copies. A
 * ScannerSource lists devices and options and scans, answering by signals. Static members keep the
 * last source picture and each device's option choices for later dialogs.
 */
#include "editing/FormKalvorAddPictureFromDevice.h"

#include "app/KalvorIcons.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/FormKalvorDlgDeviceSettings.h"
#include "editing/PictureSet.h"
#include "platform/KalvorError.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Resolutions offered in cbResolution, each stored as the item's data and read back by
// chosenSettings().
const int Resolutions[] = {100, 200, 300, 600, 1200, 2400};

// Size of the picture's JPEG encoding in whole kilobytes, e.g. 150000 bytes gives "146 Kb". The
// English locale groups thousands with commas; a null image gives an empty label.
QString sizeText(const QString &caption, const QImage &image)
{
    if (image.isNull())
        return QString();
    const qint64 kb = PictureSet::EncodeJpeg(image).size() / 1024;
    return caption + QLocale(QLocale::English).toString(kb) + QStringLiteral(" Kb");
}

} // namespace

// Shared by every dialog: the last kept source as JPEG, and option choices per device name.
QByteArray TfrmKalvorAddPictureFromDevice::msPicFromDevice;
QHash<QString, QList<QPair<QString, QVariant>>> TfrmKalvorAddPictureFromDevice::msDeviceChoices;

// ---------------------------------------------------------------------------

ScanView::ScanView(bool selectable, QWidget *parent)
    : QWidget(parent)
    , m_selectable(selectable)
{
    setMinimumSize(160, 120);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // Hover tracking is only needed to switch cursors over grips.
    setMouseTracking(selectable);
    if (selectable)
        setCursor(Qt::CrossCursor);
}

void ScanView::setImage(const QImage &image)
{
    // A new size returns to fit mode, while a same-size image, e.g. after a brightness change,
    // keeps the zoom; the selection is dropped either way.
    if (image.size() != m_image.size())
        m_fit = true;
    m_image = image;
    m_selection = QRect();
    update();
}

QRect ScanView::selection() const
{
    // Clamped to the image; anything 1 pixel or less in either direction counts as no selection
    // and the whole image is returned, so callers always get a usable rectangle.
    const QRect whole = m_image.rect();
    const QRect chosen = m_selection.normalized().intersected(whole);
    return chosen.width() > 1 && chosen.height() > 1 ? chosen : whole;
}

void ScanView::setSelection(const QRect &rect)
{
    m_selection = rect;
    update();
}

void ScanView::fitToView()
{
    m_fit = true;
    update();
}

SelectionGeometry::Mapping ScanView::mapping() const
{
    using namespace SelectionGeometry;
    // Fit mode ignores the stored scale and origin, and recomputes the fit from the current widget
    // size on every call.
    if (m_fit)
        return Placed(m_image.size(), size(), FitScale(m_image.size(), size()), QPointF());
    return Placed(m_image.size(), size(), m_scale, m_origin);
}

void ScanView::zoomAt(const QPointF &point, double factor)
{
    if (m_image.isNull())
        return;
    const SelectionGeometry::Mapping m = SelectionGeometry::ZoomedAt(mapping(), m_image.size(), size(), factor, point);
    // Leaves fit mode; the next mapping() uses the zoomed scale and origin.
    m_fit = false;
    m_scale = m.scale;
    m_origin = m.origin;
    update();
}

QPoint ScanView::toPicture(const QPointF &p) const
{
    const QPointF at = mapping().toPicture(p);
    // Rounds to the nearest pixel and clamps to 0..width and 0..height inclusive, so a point past
    // the right edge maps to the image width, a valid rectangle end.
    return QPoint(qBound(0, int(std::floor(at.x() + 0.5)), m_image.width()), qBound(0, int(std::floor(at.y() + 0.5)), m_image.height()));
}

QRectF ScanView::shownSelection() const
{
    // No selection means nothing to draw or grab.
    if (!m_selection.isValid())
        return QRectF();
    return mapping().toView(QRectF(m_selection.normalized()));
}

void ScanView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    const SelectionGeometry::Mapping m = mapping();
    // Only the part in sight is drawn: a zoomed 600-DPI page is large.
    const QRectF seen = QRectF(m.toPicture(QPointF(0, 0)), m.toPicture(QPointF(width(), height())))
                            .intersected(QRectF(m_image.rect()));
    if (seen.isEmpty())
        return;
    // Widened to whole pixels and clamped again, so drawImage never reads outside the image.
    const QRect source = seen.toAlignedRect().intersected(m_image.rect());
    // Smoothing only when the picture is drawn smaller than its pixels.
    p.setRenderHint(QPainter::SmoothPixmapTransform, m.scale < 1.0);
    p.drawImage(m.toView(QRectF(source)), m_image, source);
    const QRectF s = shownSelection();
    if (m_selectable && !s.isEmpty()) {
        // Dark dashes over a light line: visible on any picture.
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(s);
        p.setPen(QPen(Qt::black, 2, Qt::DashLine));
        p.drawRect(s);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.setBrush(palette().color(QPalette::Base));
        // Grip squares 7 px wide at corners and edge centres; hit tests use HandleSize 9, a little
        // more generous.
        const double h = 7;
        for (const QPointF &c : {s.topLeft(), s.topRight(), s.bottomLeft(), s.bottomRight(), QPointF(s.center().x(), s.top()),
                                 QPointF(s.center().x(), s.bottom()), QPointF(s.left(), s.center().y()), QPointF(s.right(), s.center().y())})
            p.drawRect(QRectF(c.x() - h / 2, c.y() - h / 2, h, h));
    }
}

namespace {

// Cursor per grip; no grip means the crosshair for drawing a new selection.
Qt::CursorShape gripCursor(SelectionGeometry::Grip grip)
{
    using G = SelectionGeometry::Grip;
    switch (grip) {
    case G::Move:
        return Qt::SizeAllCursor;
    case G::Left:
    case G::Right:
        return Qt::SizeHorCursor;
    case G::Top:
    case G::Bottom:
        return Qt::SizeVerCursor;
    case G::TopLeft:
    case G::BottomRight:
        return Qt::SizeFDiagCursor;
    case G::TopRight:
    case G::BottomLeft:
        return Qt::SizeBDiagCursor;
    case G::None:
        break;
    }
    return Qt::CrossCursor;
}

constexpr double HandleSize = 9;

} // namespace

void ScanView::mousePressEvent(QMouseEvent *event)
{
    if (m_image.isNull())
        return;
    const QPointF at = event->position();
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        // The shown mapping is frozen into m_scale and m_origin, so a pan started in fit mode
        // moves from what is on screen.
        const SelectionGeometry::Mapping m = mapping();
        m_fit = false;
        m_scale = m.scale;
        m_origin = m.origin;
        m_drag = Drag::Pan;
        m_pressAt = at;
        m_startOrigin = m.origin;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (!m_selectable || event->button() != Qt::LeftButton)
        return;
    // Anchor in picture pixels, used both for grip offsets and as the corner of a new selection.
    m_anchor = toPicture(at);
    m_grip = SelectionGeometry::GripAt(shownSelection(), at, HandleSize);
    if (m_grip != SelectionGeometry::Grip::None) {
        m_drag = Drag::Grip;
        // Grip drags work from the selection as it was at press time, not from the previous move.
        m_startSelection = m_selection.normalized();
        return;
    }
    m_drag = Drag::Draw;
    // A zero-sized start; selection() still reports the whole image until it grows past 1 pixel.
    m_selection = QRect(m_anchor, QSize(0, 0));
    update();
}

void ScanView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    switch (m_drag) {
    case Drag::None:
        // Without a drag, only the cursor follows the grip under the mouse.
        if (m_selectable)
            setCursor(gripCursor(SelectionGeometry::GripAt(shownSelection(), at, HandleSize)));
        return;
    case Drag::Pan:
        // Start origin moved by the mouse offset, passed through Placed(), which returns the
        // origin that is kept.
        m_origin = SelectionGeometry::Placed(m_image.size(), size(), m_scale, m_startOrigin + (at - m_pressAt)).origin;
        break;
    case Drag::Grip:
        // Offset in picture pixels from the press point, applied to the selection as it was at
        // press time.
        m_selection = SelectionGeometry::Dragged(m_startSelection, m_grip, toPicture(at) - m_anchor, m_image.rect());
        break;
    case Drag::Draw:
        m_selection = SelectionGeometry::Drawn(m_anchor, toPicture(at), m_image.rect());
        break;
    }
    update();
}

void ScanView::mouseReleaseEvent(QMouseEvent *event)
{
    // The release position is applied as a last move before the drag ends.
    if (m_drag != Drag::None)
        mouseMoveEvent(event);
    m_drag = Drag::None;
    setCursor(m_selectable ? gripCursor(SelectionGeometry::GripAt(shownSelection(), event->position(), HandleSize)) : Qt::ArrowCursor);
}

void ScanView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click with the right or middle button fits the picture again.
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton)
        fitToView();
    else
        QWidget::mouseDoubleClickEvent(event);
}

void ScanView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y();
    if (m_image.isNull() || steps == 0)
        return;
    // 120 units per wheel notch: one notch zooms by WheelStep, -240 by WheelStep to the power -2,
    // around the mouse position.
    zoomAt(event->position(), std::pow(SelectionGeometry::WheelStep, steps / 120.0));
    event->accept();
}

// ---------------------------------------------------------------------------

TfrmKalvorAddPictureFromDevice::TfrmKalvorAddPictureFromDevice(TDMKalvor &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_scanner(new ScannerSource(this))
{
    setObjectName(QStringLiteral("frmKalvorAddPictureFromDevice"));
    setWindowTitle(QStringLiteral("Add Image from Device"));
    setModal(true);
    resize(1000, 720);

    // Each action is filed by its object name, which action() looks up.
    const auto make = [this](const char *name, const QString &caption, const QString &icon) {
        auto *a = new QAction(KalvorIcon(icon), caption, this);
        a->setObjectName(QLatin1String(name));
        m_actions.insert(QLatin1String(name), a);
        return a;
    };
    QAction *save = make("acnSaveAndClose", QStringLiteral("Save and Close"), QStringLiteral("save"));
    QAction *cancel = make("acnCancel", QStringLiteral("Cancel"), QStringLiteral("cancel"));
    QAction *fromFile = make("acnAddImageFromFile", QStringLiteral("Add Image from File"), QStringLiteral("picture"));
    QAction *remove = make("acnRemoveImage", QStringLiteral("Remove Image"), QStringLiteral("picture"));
    QAction *fromDevice = make("acnAddImageFromDevice", QStringLiteral("Add Image from Device"), QStringLiteral("picture"));
    QAction *paste = make("acnPasteImage", QStringLiteral("Paste Image"), QStringLiteral("picture"));
    connect(save, &QAction::triggered, this, &TfrmKalvorAddPictureFromDevice::SaveAndClose);
    connect(cancel, &QAction::triggered, this, &QDialog::reject);
    connect(fromFile, &QAction::triggered, this, &TfrmKalvorAddPictureFromDevice::AddImageFromFile);
    connect(remove, &QAction::triggered, this, &TfrmKalvorAddPictureFromDevice::RemoveImage);
    connect(fromDevice, &QAction::triggered, this, &TfrmKalvorAddPictureFromDevice::AddImageFromDevice);
    connect(paste, &QAction::triggered, this, &TfrmKalvorAddPictureFromDevice::PasteImage);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *ribbon = new RibbonBar(this);
    ribbon->applicationButton()->hide();
    RibbonTab *edit = ribbon->addTab(QStringLiteral("Edit"));
    RibbonGroup *actionGroup = edit->addGroup(QStringLiteral("Action"));
    actionGroup->addLargeButton(save);
    actionGroup->addLargeButton(cancel);
    RibbonGroup *images = edit->addGroup(QStringLiteral("Images"));
    images->addSmallColumn({fromFile, remove});
    images->addSmallColumn({fromDevice, paste});
    ribbon->setCurrentTab(edit);
    layout->addWidget(ribbon);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    auto *device = new QGroupBox(QStringLiteral("Device Settings"), body);
    auto *deviceForm = new QFormLayout(device);
    cbDevice = new QComboBox(device);
    cbDevice->setObjectName(QStringLiteral("cbDevice"));
    cbDevice->addItem(QStringLiteral("Looking for devices..."));
    // Stays disabled until devicesListed fills it.
    cbDevice->setEnabled(false);
    cbDevice->setMinimumWidth(220);
    cbColorDepth = new QComboBox(device);
    cbColorDepth->setObjectName(QStringLiteral("cbColorDepth"));
    cbColorDepth->addItems({QStringLiteral("Black and White (1 bit)"), QStringLiteral("Greyscale (8 bit)"), QStringLiteral("Color (24 bit)")});
    // chosenSettings() casts this index to ScanSettings::Colour, so the item order must follow
    // that enum; index 2 is colour.
    cbColorDepth->setCurrentIndex(2);
    cbResolution = new QComboBox(device);
    cbResolution->setObjectName(QStringLiteral("cbResolution"));
    for (int dpi : Resolutions)
        cbResolution->addItem(QStringLiteral("%1 DPI").arg(dpi), dpi);
    chkShowDeviceSettings = new QCheckBox(QStringLiteral("Show Device Settings"), device);
    chkShowDeviceSettings->setObjectName(QStringLiteral("chkShowDeviceSettings"));
    // Enabled once devices are found.
    chkShowDeviceSettings->setEnabled(false);
    chkShowDeviceSettings->setToolTip(QStringLiteral("Before each scan, show the settings the device offers."));
    deviceForm->addRow(QStringLiteral("Device:"), cbDevice);
    deviceForm->addRow(QStringLiteral("Color Depth:"), cbColorDepth);
    deviceForm->addRow(QStringLiteral("Resolution:"), cbResolution);
    deviceForm->addRow(chkShowDeviceSettings);
    auto *progressRow = new QHBoxLayout;
    pbScan = new QProgressBar(device);
    pbScan->setObjectName(QStringLiteral("pbScan"));
    pbScan->setVisible(false);
    btnStop = new QPushButton(QStringLiteral("Stop"), device);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setVisible(false);
    progressRow->addWidget(pbScan, 1);
    progressRow->addWidget(btnStop);
    deviceForm->addRow(progressRow);
    // Stopping goes to the scanner; its stopped signal hides the progress row.
    connect(btnStop, &QPushButton::clicked, m_scanner, &ScannerSource::stop);

    auto *imageSettings = new QGroupBox(QStringLiteral("Image Settings"), body);
    auto *imageForm = new QFormLayout(imageSettings);
    tbBrightness = new QSlider(Qt::Horizontal, imageSettings);
    tbBrightness->setObjectName(QStringLiteral("tbBrightness"));
    tbBrightness->setRange(-100, 100);
    tbBrightness->setTickInterval(10);
    tbBrightness->setTickPosition(QSlider::TicksBelow);
    tbBrightness->setToolTip(QStringLiteral("0"));
    imageForm->addRow(QStringLiteral("Brightness:"), tbBrightness);
    m_brightnessTimer = new QTimer(this);
    m_brightnessTimer->setSingleShot(true);
    // Every slider move restarts the single-shot timer, so a quick drag ends in one
    // applyBrightness() call.
    m_brightnessTimer->setInterval(2);
    connect(tbBrightness, &QSlider::valueChanged, m_brightnessTimer, qOverload<>(&QTimer::start));
    connect(m_brightnessTimer, &QTimer::timeout, this, &TfrmKalvorAddPictureFromDevice::applyBrightness);

    // Builds a group box with a view, Fit and Clear; it returns the button row so the source box
    // can add its own buttons.
    const auto viewBox = [&](const QString &caption, ScanView *&view, bool selectable, const std::function<void()> &clear) {
        auto *box = new QGroupBox(caption, body);
        auto *v = new QVBoxLayout(box);
        view = new ScanView(selectable, box);
        v->addWidget(view, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *fitButton = new QPushButton(QStringLiteral("Fit"), box);
        fitButton->setToolTip(QStringLiteral("Show the whole picture (the wheel zooms, the right button drags)."));
        connect(fitButton, &QPushButton::clicked, view, &ScanView::fitToView);
        buttons->addWidget(fitButton);
        auto *clearButton = new QPushButton(QStringLiteral("Clear"), box);
        connect(clearButton, &QPushButton::clicked, this, clear);
        buttons->addWidget(clearButton);
        v->addLayout(buttons);
        return std::make_pair(box, buttons);
    };
    // Clear on the source is the same as Remove Image.
    auto [sourceBox, sourceButtons] = viewBox(QStringLiteral("Original Image"), imgSource, true, [this] { RemoveImage(); });
    imgSource->setObjectName(QStringLiteral("imgSource"));
    auto *toFront = new QPushButton(QStringLiteral("Move Selection to Front"), sourceBox);
    auto *toBack = new QPushButton(QStringLiteral("Move Selection to Back"), sourceBox);
    // Both are inserted at 0, toBack first, giving Front, Back, stretch, Fit, Clear.
    sourceButtons->insertWidget(0, toBack);
    sourceButtons->insertWidget(0, toFront);
    connect(toFront, &QPushButton::clicked, this, [this] { MoveSelection(true); });
    connect(toBack, &QPushButton::clicked, this, [this] { MoveSelection(false); });
    auto [frontBox, frontButtons] = viewBox(QStringLiteral("Output - Front"), imgFront, false, [this] {
        // The output and its flag go together, so SaveAndClose() no longer counts a cleared
        // output.
        m_front = QImage();
        FbOutputImageFront = false;
        imgFront->setImage(QImage());
        updateStatus();
    });
    Q_UNUSED(frontButtons)
    auto [backBox, backButtons] = viewBox(QStringLiteral("Output - Back"), imgBack, false, [this] {
        m_back = QImage();
        FbOutputImageBack = false;
        imgBack->setImage(QImage());
        updateStatus();
    });
    Q_UNUSED(backButtons)

    // Settings on the left, the source in the middle, the outputs on the
    // right (front above back).
    grid->addWidget(device, 0, 0);
    grid->addWidget(imageSettings, 1, 0);
    grid->addWidget(sourceBox, 0, 1, 3, 1);
    grid->addWidget(frontBox, 0, 2, 2, 1);
    grid->addWidget(backBox, 2, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    grid->setRowStretch(2, 1);
    layout->addWidget(body, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    labOriginalSize = new QLabel(status);
    labFrontSize = new QLabel(status);
    labBackSize = new QLabel(status);
    for (QLabel *l : {labOriginalSize, labFrontSize, labBackSize})
        status->addWidget(l, 1);
    layout->addWidget(status);

    // The devices are asked for at once, on the scanner's own thread.
    fromDevice->setEnabled(false);
    connect(m_scanner, &ScannerSource::devicesListed, this, [this, fromDevice](const QList<ScanDevice> &devices, const QString &) {
        cbDevice->clear();
        for (const ScanDevice &d : devices)
            cbDevice->addItem(d.label(), d.name);
        if (devices.isEmpty())
            cbDevice->addItem(QStringLiteral("No Devices"));
        cbDevice->setEnabled(!devices.isEmpty());
        chkShowDeviceSettings->setEnabled(!devices.isEmpty());
        fromDevice->setEnabled(!devices.isEmpty());
    });
    // The settings form asks the device again after each change, once the
    // user pauses.
    m_optionsTimer = new QTimer(this);
    m_optionsTimer->setSingleShot(true);
    m_optionsTimer->setInterval(250);
    connect(m_optionsTimer, &QTimer::timeout, this, [this] {
        // Answers come only while the settings dialog is open.
        if (!m_deviceSettings)
            return;
        ScanSettings settings = chosenSettings();
        // Sends the dialog's current choices on top of this window's device, colour and
        // resolution.
        settings.options = m_deviceSettings->chosen();
        m_scanner->listOptions(settings);
    });
    connect(m_scanner, &ScannerSource::optionsListed, this,
            [this](const QString &device, const QList<ScanOption> &options, const QString &error) {
                // An answer to an older question is followed by a newer one.
                if (m_deviceSettings && device == chosenSettings().device && !m_optionsTimer->isActive())
                    m_deviceSettings->setOptions(options, error);
            });
    connect(m_scanner, &ScannerSource::progress, this, [this](int percent) {
        // A negative percent means progress is unknown; range 0..0 shows a busy bar.
        pbScan->setRange(0, percent < 0 ? 0 : 100);
        if (percent >= 0)
            pbScan->setValue(percent);
    });
    connect(m_scanner, &ScannerSource::scanned, this, [this](const QImage &image) {
        setScanning(false);
        // Kept: a scanned picture becomes the one reopened next time.
        setSource(image, true);
    });
    connect(m_scanner, &ScannerSource::failed, this, [this](const QString &message) {
        setScanning(false);
        if (DatabaseUi *ui = m_dm.ui())
            ui->showMessage(DatabaseUi::MessageKind::Error, message);
    });
    connect(m_scanner, &ScannerSource::stopped, this, [this] { setScanning(false); });
    m_scanner->listDevices();

    // Reopening shows the last kept picture; keep is false because it is already stored.
    if (!msPicFromDevice.isEmpty()) {
        QImage last;
        try {
            LoadPictureFromBlob(msPicFromDevice, last);
        } catch (const KalvorError &) {
            last = QImage();
        }
        setSource(last, false);
    }
}

TfrmKalvorAddPictureFromDevice::~TfrmKalvorAddPictureFromDevice()
{
    // Stops any listing or scan before the dialog goes.
    m_scanner->stop();
}

QAction *TfrmKalvorAddPictureFromDevice::action(const QString &name) const
{
    return m_actions.value(name);
}

void TfrmKalvorAddPictureFromDevice::setScanning(bool on)
{
    m_scanning = on;
    pbScan->setVisible(on);
    btnStop->setVisible(on);
    pbScan->setRange(0, 0); // moving until the size is known
    for (QAction *a : std::as_const(m_actions))
        a->setEnabled(!on && (a != m_actions.value(QStringLiteral("acnAddImageFromDevice")) || cbDevice->isEnabled()));
    m_actions.value(QStringLiteral("acnCancel"))->setEnabled(true);
}

ScanSettings TfrmKalvorAddPictureFromDevice::chosenSettings() const
{
    ScanSettings settings;
    settings.device = cbDevice->currentData().toString();
    // Relies on the combo order matching the Colour enum.
    settings.colour = ScanSettings::Colour(cbColorDepth->currentIndex());
    settings.dpi = cbResolution->currentData().toInt();
    // This device's saved option choices, empty when there are none.
    settings.options = msDeviceChoices.value(settings.device);
    return settings;
}

void TfrmKalvorAddPictureFromDevice::AddImageFromDevice()
{
    // A helper still closing down after listing is no reason to wait: the
    // scan queues behind it.
    if (m_scanning || m_deviceSettings || !cbDevice->isEnabled() || cbDevice->currentData().toString().isEmpty())
        return;
    // Only the dialog uses these settings; startScan() reads the controls again.
    const ScanSettings settings = chosenSettings();
    if (chkShowDeviceSettings->isChecked())
        openDeviceSettings(settings);
    else
        startScan();
}

void TfrmKalvorAddPictureFromDevice::startScan()
{
    // The old selection would not fit the new scan.
    imgSource->setSelection(QRect());
    setScanning(true);
    m_scanner->scan(chosenSettings());
}

void TfrmKalvorAddPictureFromDevice::openDeviceSettings(const ScanSettings &settings)
{
    auto *dialog = new TfrmKalvorDlgDeviceSettings(cbDevice->currentText(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Colour and resolution are this window's own choices.
    dialog->setOwnedOptions({QStringLiteral("mode"), QStringLiteral("resolution"), QStringLiteral("depth")},
                            QStringLiteral("Set by \"Color Depth:\" and \"Resolution:\" in the window."));
    dialog->setChosen(settings.options);
    m_deviceSettings = dialog;
    connect(dialog, &TfrmKalvorDlgDeviceSettings::choicesChanged, m_optionsTimer, qOverload<>(&QTimer::start));
    // The device is captured at opening, so the choices are saved under that device even if the
    // combo changes.
    connect(dialog, &QDialog::finished, this, [this, dialog, device = settings.device](int result) {
        m_deviceSettings = nullptr;
        m_optionsTimer->stop();
        if (result != QDialog::Accepted)
            return;
        // Replaces earlier choices for that device, then scans with them through chosenSettings().
        msDeviceChoices.insert(device, dialog->chosen());
        startScan();
    });
    // First listing of options; later ones come from the timer after each change.
    m_scanner->listOptions(settings);
    dialog->open();
}

void TfrmKalvorAddPictureFromDevice::AddImageFromFile()
{
    DatabaseUi *ui = m_dm.ui();
    if (!ui)
        return;
    const QString path = ui->choosePictureFile(PictureSet::StartFolder(m_folder));
    if (path.isEmpty())
        return;
    // The folder is remembered even when the file then fails to load.
    m_folder = QFileInfo(path).absolutePath();
    try {
        QImage image;
        // Read and decode failures arrive as KalvorError and are shown as a message.
        LoadPictureFromBlob(PictureSet::ReadPictureFile(path), image);
        setSource(image, true);
    } catch (const KalvorError &e) {
        ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
    }
}

void TfrmKalvorAddPictureFromDevice::PasteImage()
{
    // A clipboard without an image changes nothing.
    const QImage image = QApplication::clipboard()->image();
    if (!image.isNull())
        setSource(image, true);
}

void TfrmKalvorAddPictureFromDevice::setSource(const QImage &image, bool keep)
{
    // With no selection left, applyBrightness() has nothing to restore on the new picture.
    imgSource->setSelection(QRect());
    m_source = image;
    // A null image clears the flag and is never stored in msPicFromDevice.
    FbOriginalImage = !image.isNull();
    if (keep && FbOriginalImage)
        msPicFromDevice = PictureSet::EncodeJpeg(image);
    applyBrightness();
}

void TfrmKalvorAddPictureFromDevice::RemoveImage()
{
    m_source = QImage();
    FbOriginalImage = false;
    imgSource->setImage(QImage());
    updateStatus();
}

void TfrmKalvorAddPictureFromDevice::MoveSelection(bool front)
{
    if (!FbOriginalImage)
        return;
    // Cut in memory from the unadjusted picture; the view's brightness
    // applies to the output as to the source.
    const QImage part = m_source.copy(imgSource->selection());
    (front ? m_front : m_back) = part;
    (front ? FbOutputImageFront : FbOutputImageBack) = true;
    applyBrightness();
}

void TfrmKalvorAddPictureFromDevice::applyBrightness()
{
    const int value = tbBrightness->value();
    tbBrightness->setToolTip(QString::number(value));
    const QRect selection = imgSource->selection();
    // A rectangle equal to the whole image counts as no selection; setImage() drops the selection,
    // so a real one is put back after it.
    const bool hadSelection = selection != imgSource->image().rect();
    // Same size as before keeps the zoom.
    imgSource->setImage(AdjustedBrightness(m_source, value));
    if (hadSelection)
        imgSource->setSelection(selection);
    imgFront->setImage(AdjustedBrightness(m_front, value));
    imgBack->setImage(AdjustedBrightness(m_back, value));
    updateStatus();
}

void TfrmKalvorAddPictureFromDevice::updateStatus()
{
    // Sizes come from the shown, brightness-adjusted images, which are what outputJpeg() encodes.
    labOriginalSize->setText(sizeText(QStringLiteral("Original Image Size: "), imgSource->image()));
    labFrontSize->setText(sizeText(QStringLiteral("Output Front Image Size: "), imgFront->image()));
    labBackSize->setText(sizeText(QStringLiteral("Output Back Image Size: "), imgBack->image()));
}

QByteArray TfrmKalvorAddPictureFromDevice::outputJpeg(bool front) const
{
    // The shown image, with brightness applied; an empty side gives empty bytes.
    const QImage &shown = front ? imgFront->image() : imgBack->image();
    return shown.isNull() ? QByteArray() : PictureSet::EncodeJpeg(shown);
}

void TfrmKalvorAddPictureFromDevice::SaveAndClose()
{
    // Either output is enough: a back alone is a picture too.
    if (FbOutputImageFront || FbOutputImageBack)
        accept();
    else
        reject();
}
