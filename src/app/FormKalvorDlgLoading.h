#pragma once

#include "common/StopWatch.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The busy boxes shown while long work runs on the user-interface thread.
// Each one paints itself when asked (PaintNow) instead of the work pumping
// the event loop; input stays blocked by the box's modality.

// A small box with one status line, for opening, creating and upgrading.
class TfrmKalvorDlgLoadingMsgOnly : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgLoadingMsgOnly(QWidget *parent = nullptr);

    void SetStatus(const QString &text);
    // Shows the box if needed and paints it at once.
    void PaintNow();

    QLabel *labStatus;
};

// The twelve-frame spinner of the loading box, drawn by us: twelve spokes
// with the lit one moving round clockwise and a fading tail behind it.
class KalvorSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit KalvorSpinner(QWidget *parent = nullptr);
    static constexpr int FrameCount = 12;
    int frame() const { return m_frame; }
    void setFrame(int frame); // 1 .. 12
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_frame = 1;
};

// "Loading .... " with the spinner; the caller calls RefreshView while it
// waits for a worker, which moves the spinner on at a steady pace however
// often it is called.
class TfrmKalvorDlgLoading : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgLoading(QWidget *parent = nullptr);

    // Adds the time since the previous call; once more than 25 ms have
    // gathered the next frame is shown (12 is followed by 1).
    void RefreshView();
    int Frame() const { return imgSpinner->frame(); }

    QLabel *labStatus;
    KalvorSpinner *imgSpinner;

private:
    TStopWatch FStopWatch{true};
    qint64 FElapsed = 0;
};

// A status line above a progress bar, for the bulk operations.
class TfrmKalvorDlgProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgProgress(QWidget *parent = nullptr);

    // A negative maximum hides the bar (a step of unknown length).
    void SetProgress(const QString &status, int maximum, int position);
    void PaintNow();
    // Shows "Stop"; from then on PaintNow also lets the box's own button be
    // pressed (the box is modal: nothing else can be).
    void OfferStop();

    QLabel *labStatus;
    QProgressBar *ProgressBar;
    QPushButton *btnStop = nullptr;
    bool FStopped = false;
};
