#include "editing/FormKalvorAddPictureFromDevice.h"

#include "app/KalvorIcons.h"
#include "common/QorFunctions.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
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

namespace {

const int Resolutions[] = {100, 200, 300, 600, 1200, 2400};

QString sizeText(const QString &caption, const QImage &image)
{
    if (image.isNull())
        return QString();
    const qint64 kb = PictureSet::EncodeJpeg(image).size() / 1024;
    return caption + QLocale(QLocale::English).toString(kb) + QStringLiteral(" Kb");
}

} // namespace

QByteArray TfrmKalvorAddPictureFromDevice::msPicFromDevice;

// ---------------------------------------------------------------------------

ScanView::ScanView(bool selectable, QWidget *parent)
    : QWidget(parent)
    , m_selectable(selectable)
{
    setMinimumSize(160, 120);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    if (selectable)
        setCursor(Qt::CrossCursor);
}

void ScanView::setImage(const QImage &image)
{
    m_image = image;
    m_selection = QRect();
    update();
}

QRect ScanView::selection() const
{
    const QRect whole = m_image.rect();
    const QRect chosen = m_selection.normalized().intersected(whole);
    return chosen.width() > 1 && chosen.height() > 1 ? chosen : whole;
}

void ScanView::setSelection(const QRect &rect)
{
    m_selection = rect;
    update();
}

QRect ScanView::pictureArea() const
{
    if (m_image.isNull())
        return QRect();
    QSize size = m_image.size();
    if (size.width() > width() || size.height() > height())
        size = size.scaled(this->size(), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(rect().center());
    return r;
}

QPoint ScanView::toPicture(const QPoint &p) const
{
    const QRect area = pictureArea();
    if (area.isEmpty())
        return QPoint();
    const double sx = double(m_image.width()) / area.width();
    const double sy = double(m_image.height()) / area.height();
    return QPoint(qBound(0, int((p.x() - area.left()) * sx), m_image.width()), qBound(0, int((p.y() - area.top()) * sy), m_image.height()));
}

void ScanView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = pictureArea();
    if (area.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(area, m_image);
    if (m_selectable && m_selection.isValid()) {
        const QRect s = m_selection.normalized();
        const double sx = double(area.width()) / m_image.width();
        const double sy = double(area.height()) / m_image.height();
        const QRect shown(area.left() + int(s.left() * sx), area.top() + int(s.top() * sy), int(s.width() * sx), int(s.height() * sy));
        p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
        p.drawRect(shown);
    }
}

void ScanView::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || m_image.isNull() || event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_anchor = toPicture(event->position().toPoint());
    m_selection = QRect(m_anchor, m_anchor);
    update();
}

void ScanView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_selection = QRect(m_anchor, toPicture(event->position().toPoint()));
    update();
}

void ScanView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging)
        mouseMoveEvent(event);
    m_dragging = false;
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
    cbDevice->setEnabled(false);
    cbDevice->setMinimumWidth(220);
    cbColorDepth = new QComboBox(device);
    cbColorDepth->setObjectName(QStringLiteral("cbColorDepth"));
    cbColorDepth->addItems({QStringLiteral("Black and White (1 bit)"), QStringLiteral("Greyscale (8 bit)"), QStringLiteral("Color (24 bit)")});
    cbColorDepth->setCurrentIndex(2);
    cbResolution = new QComboBox(device);
    cbResolution->setObjectName(QStringLiteral("cbResolution"));
    for (int dpi : Resolutions)
        cbResolution->addItem(QStringLiteral("%1 DPI").arg(dpi), dpi);
    chkShowDeviceSettings = new QCheckBox(QStringLiteral("Show Device Settings"), device);
    chkShowDeviceSettings->setEnabled(false);
    chkShowDeviceSettings->setToolTip(QStringLiteral("The device's own settings are not offered yet."));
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
    m_brightnessTimer->setInterval(2);
    connect(tbBrightness, &QSlider::valueChanged, m_brightnessTimer, qOverload<>(&QTimer::start));
    connect(m_brightnessTimer, &QTimer::timeout, this, &TfrmKalvorAddPictureFromDevice::applyBrightness);

    const auto viewBox = [&](const QString &caption, ScanView *&view, bool selectable, const std::function<void()> &clear) {
        auto *box = new QGroupBox(caption, body);
        auto *v = new QVBoxLayout(box);
        view = new ScanView(selectable, box);
        v->addWidget(view, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *clearButton = new QPushButton(QStringLiteral("Clear"), box);
        connect(clearButton, &QPushButton::clicked, this, clear);
        buttons->addWidget(clearButton);
        v->addLayout(buttons);
        return std::make_pair(box, buttons);
    };
    auto [sourceBox, sourceButtons] = viewBox(QStringLiteral("Original Image"), imgSource, true, [this] { RemoveImage(); });
    imgSource->setObjectName(QStringLiteral("imgSource"));
    auto *toFront = new QPushButton(QStringLiteral("Move Selection to Front"), sourceBox);
    auto *toBack = new QPushButton(QStringLiteral("Move Selection to Back"), sourceBox);
    sourceButtons->insertWidget(0, toBack);
    sourceButtons->insertWidget(0, toFront);
    connect(toFront, &QPushButton::clicked, this, [this] { MoveSelection(true); });
    connect(toBack, &QPushButton::clicked, this, [this] { MoveSelection(false); });
    auto [frontBox, frontButtons] = viewBox(QStringLiteral("Output - Front"), imgFront, false, [this] {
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
        fromDevice->setEnabled(!devices.isEmpty());
    });
    connect(m_scanner, &ScannerSource::progress, this, [this](int percent) {
        pbScan->setRange(0, percent < 0 ? 0 : 100);
        if (percent >= 0)
            pbScan->setValue(percent);
    });
    connect(m_scanner, &ScannerSource::scanned, this, [this](const QImage &image) {
        setScanning(false);
        setSource(image, true);
    });
    connect(m_scanner, &ScannerSource::failed, this, [this](const QString &message) {
        setScanning(false);
        if (DatabaseUi *ui = m_dm.ui())
            ui->showMessage(DatabaseUi::MessageKind::Error, message);
    });
    connect(m_scanner, &ScannerSource::stopped, this, [this] { setScanning(false); });
    m_scanner->listDevices();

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
    m_scanner->stop();
}

QAction *TfrmKalvorAddPictureFromDevice::action(const QString &name) const
{
    return m_actions.value(name);
}

void TfrmKalvorAddPictureFromDevice::setScanning(bool on)
{
    pbScan->setVisible(on);
    btnStop->setVisible(on);
    pbScan->setRange(0, 0); // moving until the size is known
    for (QAction *a : std::as_const(m_actions))
        a->setEnabled(!on && (a != m_actions.value(QStringLiteral("acnAddImageFromDevice")) || cbDevice->isEnabled()));
    m_actions.value(QStringLiteral("acnCancel"))->setEnabled(true);
}

void TfrmKalvorAddPictureFromDevice::AddImageFromDevice()
{
    if (m_scanner->isBusy() || !cbDevice->isEnabled() || cbDevice->currentData().toString().isEmpty())
        return;
    imgSource->setSelection(QRect());
    ScanSettings settings;
    settings.device = cbDevice->currentData().toString();
    settings.colour = ScanSettings::Colour(cbColorDepth->currentIndex());
    settings.dpi = cbResolution->currentData().toInt();
    setScanning(true);
    m_scanner->scan(settings);
}

void TfrmKalvorAddPictureFromDevice::AddImageFromFile()
{
    DatabaseUi *ui = m_dm.ui();
    if (!ui)
        return;
    const QString path = ui->choosePictureFile(PictureSet::StartFolder(m_folder));
    if (path.isEmpty())
        return;
    m_folder = QFileInfo(path).absolutePath();
    try {
        QImage image;
        LoadPictureFromBlob(PictureSet::ReadPictureFile(path), image);
        setSource(image, true);
    } catch (const KalvorError &e) {
        ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
    }
}

void TfrmKalvorAddPictureFromDevice::PasteImage()
{
    const QImage image = QApplication::clipboard()->image();
    if (!image.isNull())
        setSource(image, true);
}

void TfrmKalvorAddPictureFromDevice::setSource(const QImage &image, bool keep)
{
    imgSource->setSelection(QRect());
    m_source = image;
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
    const bool hadSelection = selection != imgSource->image().rect();
    imgSource->setImage(AdjustedBrightness(m_source, value));
    if (hadSelection)
        imgSource->setSelection(selection);
    imgFront->setImage(AdjustedBrightness(m_front, value));
    imgBack->setImage(AdjustedBrightness(m_back, value));
    updateStatus();
}

void TfrmKalvorAddPictureFromDevice::updateStatus()
{
    labOriginalSize->setText(sizeText(QStringLiteral("Original Image Size: "), imgSource->image()));
    labFrontSize->setText(sizeText(QStringLiteral("Output Front Image Size: "), imgFront->image()));
    labBackSize->setText(sizeText(QStringLiteral("Output Back Image Size: "), imgBack->image()));
}

QByteArray TfrmKalvorAddPictureFromDevice::outputJpeg(bool front) const
{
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
