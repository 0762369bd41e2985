#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The small box shown while a submission runs: a status line, a bar and
// "Cancel". It does nothing else; the work asks FCancel.
class TfrmKalvorDlgProgressWithStopButton : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgProgressWithStopButton(QWidget *parent = nullptr);

    QLabel *labStatus = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnCancel = nullptr;
    bool FCancel = false;

signals:
    void cancelled();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override; // Escape is "Cancel"; the box stays until the work ends
};
