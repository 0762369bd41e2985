#pragma once

#include "platform/scan/ScannerSource.h"

#include <QDialog>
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

    TDMKalvor &m_dm;
    ScannerSource *m_scanner;
    QImage m_source; // unadjusted
    QImage m_front;
    QImage m_back;
    QTimer *m_brightnessTimer;
    QHash<QString, QAction *> m_actions;
    QString m_folder;
};

// A picture fitted into the widget; in the source view the user draws a
// selection rectangle over it (in picture coordinates).
class ScanView : public QWidget
{
    Q_OBJECT
public:
    ScanView(bool selectable, QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // The selection in the picture's pixels; the whole picture when none.
    QRect selection() const;
    void setSelection(const QRect &rect);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect pictureArea() const;
    QPoint toPicture(const QPoint &p) const;

    bool m_selectable;
    QImage m_image;
    QRect m_selection; // picture pixels
    QPoint m_anchor;
    bool m_dragging = false;
};
