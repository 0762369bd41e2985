#pragma once

#include "editing/SelectionGeometry.h"
#include "platform/scan/ScannerSource.h"

#include <QDialog>
#include <QHash>
#include <QImage>

class DatabaseUi;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class ScanView;
class TDMKalvor;
class TfrmKalvorDlgDeviceSettings;

// "Add Image from Device": a page from a scanner (or a picture file) in the
// source view, from which the user moves a selected part to the front and
// to the back output. On "Save and Close" the caller takes the outputs
// (FbOutputImageFront, FbOutputImageBack, outputJpeg()). The scanner is
// asked on its own thread: the device list fills in while the window is
// up, and a scan shows a moving bar with "Stop".
class TfrmKalvorAddPictureFromDevice : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorAddPictureFromDevice(TDMKalvor &dm, QWidget *parent = nullptr);
    ~TfrmKalvorAddPictureFromDevice() override;

    bool FbOriginalImage = false;
    bool FbOutputImageFront = false;
    bool FbOutputImageBack = false;

    // An output as it is stored (brightness applied), JPEG.
    QByteArray outputJpeg(bool front) const;

    QAction *action(const QString &name) const;
    QComboBox *cbDevice;
    QComboBox *cbColorDepth;
    QComboBox *cbResolution;
    QCheckBox *chkShowDeviceSettings;
    QSlider *tbBrightness;
    ScanView *imgSource;
    ScanView *imgFront;
    ScanView *imgBack;
    QLabel *labOriginalSize;
    QLabel *labFrontSize;
    QLabel *labBackSize;
    QProgressBar *pbScan;
    QPushButton *btnStop;
    ScannerSource *scanner() const { return m_scanner; }

    // The last picture scanned or loaded here since the program started, as
    // JPEG; the window shows it again next time.
    static QByteArray msPicFromDevice;
    // The settings chosen in a device's settings form, by device: they apply
    // to every scan from it until the program ends.
    static QHash<QString, QList<QPair<QString, QVariant>>> msDeviceChoices;

    // The settings form while it is open ("Show Device Settings").
    TfrmKalvorDlgDeviceSettings *deviceSettings() const { return m_deviceSettings; }

    // The actions, callable by tests.
    void AddImageFromDevice();
    void AddImageFromFile();
    void PasteImage();
    void RemoveImage();
    void MoveSelection(bool front);
    void SaveAndClose();

private:
    void setSource(const QImage &image, bool keep);
    void applyBrightness();
    void updateStatus();
    void setScanning(bool on);
    ScanSettings chosenSettings() const;
    void openDeviceSettings(const ScanSettings &settings);
    void startScan();

    TDMKalvor &m_dm;
    ScannerSource *m_scanner;
    QImage m_source; // unadjusted
    QImage m_front;
    QImage m_back;
    QTimer *m_brightnessTimer;
    TfrmKalvorDlgDeviceSettings *m_deviceSettings = nullptr;
    QTimer *m_optionsTimer;
    bool m_scanning = false;
    QHash<QString, QAction *> m_actions;
    QString m_folder;
};

// A picture shown fitted into the widget until the user zooms it with the
// wheel (about the pointer) or pans it by dragging with the right or middle
// button; fitToView() goes back. In the source view the user draws a
// selection rectangle over it (in picture coordinates) and moves or resizes
// it by its inside and its handles.
class ScanView : public QWidget
{
    Q_OBJECT
public:
    ScanView(bool selectable, QWidget *parent = nullptr);
    // A picture of another size shows fitted; one of the same size (the
    // same page, adjusted) keeps the zoom.
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // The selection in the picture's pixels; the whole picture when none.
    QRect selection() const;
    void setSelection(const QRect &rect);

    void fitToView();
    // At point (view pixels) by factor.
    void zoomAt(const QPointF &point, double factor);
    SelectionGeometry::Mapping mapping() const;
    bool isFitted() const { return m_fit; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPoint toPicture(const QPointF &p) const;
    QRectF shownSelection() const;

    enum class Drag { None, Draw, Grip, Pan };
    bool m_selectable;
    QImage m_image;
    QRect m_selection; // picture pixels
    bool m_fit = true;
    double m_scale = 1.0;
    QPointF m_origin;
    Drag m_drag = Drag::None;
    SelectionGeometry::Grip m_grip = SelectionGeometry::Grip::None;
    QPoint m_anchor;       // picture pixel where a drag began
    QRect m_startSelection;
    QPointF m_pressAt;     // view position where a pan began
    QPointF m_startOrigin;
};
