/*
 * Provides three frameless, application-modal busy boxes for work done on the user-interface
 * thread: a status line alone, a status line with a spinner, and a status line above a progress
 * bar. All three share the same frame setup and plain-text status label. PaintNow shows the box
 * and paints it at once, then handles pending events without user input. KalvorSpinner draws its
 * own twelve spokes, and the loading box moves it on by elapsed time. The progress box can add a
 * Stop button. Once that button is shown, PaintNow handles all events, so the click reaches it and
 * sets FStopped.
 */
#include "app/FormKalvorDlgLoading.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The busy boxes have no title bar: they are not something to move or close.
void prepareBusyBox(QDialog *box, QVBoxLayout *&content)
{
    // Setting the flags this way replaces the defaults, so the box has no title bar or close
    // button.
    box->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(QStringLiteral("Kalvor 2014"));
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(box);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);
    // The content layout is handed back through the reference, so each box adds its own widgets
    // inside the framed panel.
    content = new QVBoxLayout(frame);
    content->setContentsMargins(18, 14, 18, 14);
    content->setSpacing(8);
}

// Status texts carry file names and engine messages: never read as markup.
QLabel *statusLabel(QDialog *box, const QString &text)
{
    auto *label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("labStatus"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

void paintBox(QDialog *box)
{
    // Shown and raised only the first time, so later calls just repaint.
    if (!box->isVisible()) {
        box->show();
        box->raise();
    }
    // repaint paints at once rather than waiting, as update would, for the event loop the work is
    // blocking.
    box->repaint();
    // Paint only: the box is modal, and user input must wait for the work.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TfrmKalvorDlgLoadingMsgOnly::TfrmKalvorDlgLoadingMsgOnly(QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *content = nullptr;
    prepareBusyBox(this, content);
    labStatus = statusLabel(this, QStringLiteral("Loading ..."));
    labStatus->setMinimumWidth(260);
    labStatus->setAlignment(Qt::AlignCenter);
    content->addWidget(labStatus);
}

void TfrmKalvorDlgLoadingMsgOnly::SetStatus(const QString &text)
{
    labStatus->setText(text);
}

void TfrmKalvorDlgLoadingMsgOnly::PaintNow()
{
    paintBox(this);
}

KalvorSpinner::KalvorSpinner(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void KalvorSpinner::setFrame(int frame)
{
    // Wraps any value into 1 to 12. For example, 13 gives ((12 % 12) + 12) % 12 + 1 = 1, and 0
    // gives ((−1 % 12) + 12) % 12 + 1 = 12.
    m_frame = ((frame - 1) % FrameCount + FrameCount) % FrameCount + 1;
    update();
}

void KalvorSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // For the fixed 40 by 40 size, outer is 18 px, inner 8.1 px, and the pen is 3.96 px wide.
    const qreal outer = qMin(width(), height()) / 2.0 - 2.0;
    const qreal inner = outer * 0.45;
    const QColor lit = palette().color(QPalette::Highlight);
    for (int spoke = 0; spoke < FrameCount; ++spoke) {
        // How many steps this spoke lies behind the lit one.
        const int behind = ((m_frame - 1) - spoke + FrameCount) % FrameCount;
        QColor colour = lit;
        // Alpha falls by 0.12 per step: 1 behind is 0.73 and 6 behind is 0.13. From 7 behind on,
        // 0.85 − 0.84 = 0.01 would be fainter, so the floor of 0.12 holds.
        colour.setAlphaF(behind == 0 ? 1.0 : qMax(0.12, 0.85 - behind * 0.12));
        QPen pen(colour, outer * 0.22, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Spoke 0 starts at −90°, which is straight up because screen y points down. Larger angles
        // turn clockwise on screen.
        const qreal angle = spoke * 2.0 * M_PI / FrameCount - M_PI / 2.0;
        const QPointF direction(std::cos(angle), std::sin(angle));
        p.drawLine(centre + direction * inner, centre + direction * outer);
    }
}

TfrmKalvorDlgLoading::TfrmKalvorDlgLoading(QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *content = nullptr;
    prepareBusyBox(this, content);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    imgSpinner = new KalvorSpinner(this);
    imgSpinner->setObjectName(QStringLiteral("imgSpinner"));
    labStatus = statusLabel(this, QStringLiteral("Loading .... "));
    row->addWidget(imgSpinner);
    row->addWidget(labStatus, 1);
    content->addLayout(row);
}

void TfrmKalvorDlgLoading::RefreshView()
{
    // Adds the time since the previous call, then starts the watch again for the next interval.
    FElapsed += FStopWatch.ElapsedMilliseconds();
    FStopWatch.Start();
    // At most one frame per call, and any excess over 25 ms is dropped. Called every 10 ms, the
    // total reaches 10, 20, then 30, so the spinner moves every third call.
    if (FElapsed > 25) {
        FElapsed = 0;
        imgSpinner->setFrame(imgSpinner->frame() + 1);
    }
}

TfrmKalvorDlgProgress::TfrmKalvorDlgProgress(QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *content = nullptr;
    prepareBusyBox(this, content);
    labStatus = statusLabel(this, QStringLiteral("Loading ..."));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setMinimumWidth(320);
    ProgressBar->setTextVisible(false);
    content->addWidget(labStatus);
    content->addWidget(ProgressBar);
}

void TfrmKalvorDlgProgress::SetProgress(const QString &status, int maximum, int position)
{
    labStatus->setText(status);
    // A negative maximum hides the bar and leaves its range as it was.
    ProgressBar->setVisible(maximum >= 0);
    if (maximum >= 0) {
        // A maximum of 0 becomes 1, so the range never collapses to 0..0, which a QProgressBar
        // shows as a busy animation. The position is clamped too: maximum 0 with position 5 shows
        // 1 of 1.
        ProgressBar->setRange(0, qMax(1, maximum));
        ProgressBar->setValue(qBound(0, position, qMax(1, maximum)));
    }
}

void TfrmKalvorDlgProgress::PaintNow()
{
    // Without a visible Stop button the box behaves like the others. With one, input events are
    // let through too, and the modality keeps them to this box.
    if (!btnStop || !btnStop->isVisible()) {
        paintBox(this);
        return;
    }
    repaint();
    QApplication::processEvents();
}

void TfrmKalvorDlgProgress::OfferStop()
{
    if (!btnStop) {
        btnStop = new QPushButton(QStringLiteral("Stop"), this);
        btnStop->setObjectName(QStringLiteral("btnStop"));
        // Below the bar, in the framed box the constructor laid out.
        if (auto *content = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->widget()->layout()))
            content->addWidget(btnStop, 0, Qt::AlignRight);
        connect(btnStop, &QPushButton::clicked, this, [this] {
            FStopped = true;
            btnStop->setEnabled(false);
            labStatus->setText(QStringLiteral("Stopping..."));
        });
    }
    // Each offer resets the stop request and re-enables the button, even when it was made earlier.
    FStopped = false;
    btnStop->setEnabled(true);
    btnStop->show();
    if (!isVisible()) {
        show();
        raise();
    }
}
