/*
 * A frameless, fixed-size white box with a status line, a bar without text and "Cancel", shown
 * centred on its owner. Cancel sets FCancel, disables itself and emits cancelled; the owner of the
 * work acts on that signal. Escape only presses Cancel, so the box stays until its owner removes
 * it.
 */
#include "output/FormKalvorDlgProgressWithStopButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmKalvorDlgProgressWithStopButton::TfrmKalvorDlgProgressWithStopButton(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmKalvorDlgProgressWithStopButton"));
    setFixedSize(290, 130);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    outer->addWidget(frame);
    auto *content = new QVBoxLayout(frame);
    content->setContentsMargins(14, 12, 14, 12);
    labStatus = new QLabel(QStringLiteral("Loading ..."), frame);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    ProgressBar = new QProgressBar(frame);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), frame);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    content->addWidget(labStatus);
    content->addWidget(ProgressBar);
    content->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    content->addLayout(buttons);
    // Disabling the button makes this run once: a second click or Escape does nothing.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        FCancel = true;
        btnCancel->setEnabled(false);
        emit cancelled();
    });
}

void TfrmKalvorDlgProgressWithStopButton::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on its owner.
    if (QWidget *owner = parentWidget()) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

void TfrmKalvorDlgProgressWithStopButton::reject()
{
    // QDialog::reject is never called, so Escape never hides the box; once Cancel is disabled, by
    // this box or by its owner, Escape does nothing.
    if (btnCancel->isEnabled())
        btnCancel->click();
}
