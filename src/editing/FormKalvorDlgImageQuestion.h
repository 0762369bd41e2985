#pragma once

#include <QDialog>

// Which side of the record a picture goes to or comes from: "Front",
// "Back" or "Cancel" under the question. FimageType is 1 for the front,
// 2 for the back, 0 when cancelled.
class TfrmKalvorDlgImageQuestion : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmKalvorDlgImageQuestion(const QString &question, QWidget *parent = nullptr);

    int FimageType = 0;
};
