#pragma once

#include <QDialog>
#include <QImage>

class PictureCanvas;
class TDMKalvor;

// The picture viewers: a window without modality that shows one picture
// (TfrmKalvorDlgPicture, "Image") or the front above the back
// (TfrmKalvorDlgPictureDouble, "Images"), each centred and scaled to its
// place. The viewer opens where the last one was left (shared by both) and
// closes as soon as it loses the focus, keeping its place for the next.
// Ctrl+C copies the picture under the mouse (the first one otherwise);
// "Rotate 90°" (R) turns the shown pictures a quarter clockwise.
class PictureViewerBase : public QDialog
{
    Q_OBJECT
public:
    // The canvases, top to bottom.
    const QList<PictureCanvas *> &canvases() const { return m_canvases; }
    // Puts the viewer where the settings say, or centred on its owner.
    void place();
    // Stores the client rectangle in the settings (also done on leaving).
    void storePlace() const;
    void copyToClipboard();
    void rotate();

protected:
    PictureViewerBase(const QString &caption, int pictures, QWidget *owner);
    void setPicture(int index, const QByteArray &bytes);
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutCanvases();
    QWidget *m_owner;
    QList<PictureCanvas *> m_canvases;
    bool m_wasActive = false;
};

class TfrmKalvorDlgPicture : public PictureViewerBase
{
    Q_OBJECT
public:
    TfrmKalvorDlgPicture(const QByteArray &picture, const QString &title, QWidget *owner = nullptr);
    // Opens a viewer that frees itself when it closes.
    static TfrmKalvorDlgPicture *Open(const QByteArray &picture, const QString &title, QWidget *owner = nullptr);
};

class TfrmKalvorDlgPictureDouble : public PictureViewerBase
{
    Q_OBJECT
public:
    TfrmKalvorDlgPictureDouble(const QByteArray &front, const QByteArray &back, const QString &title, QWidget *owner = nullptr);
    static TfrmKalvorDlgPictureDouble *Open(const QByteArray &front, const QByteArray &back, const QString &title,
                                            QWidget *owner = nullptr);
    // Both sides of a stored record: the large pictures, a side without one
    // showing its small picture. Nothing opens without a file or a record;
    // a failed read is reported through the data module's questions.
    static TfrmKalvorDlgPictureDouble *OpenRecord(TDMKalvor &dm, qint64 id, const QString &title, QWidget *owner = nullptr);
};

// One picture fitted into the widget, centred, kept in its proportions. An
// empty picture shows nothing; bytes that are no known picture show
// "Invalid image".
class PictureCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit PictureCanvas(QWidget *parent = nullptr);
    // Decodes the bytes at most `bound` large (the screen's size is enough).
    void setPicture(const QByteArray &bytes, QSize bound);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    QString message() const { return m_message; }
    // The stored bytes, for a copy at full size.
    const QByteArray &bytes() const { return m_bytes; }
    int quarterTurns() const { return m_turns; }
    void rotate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_bytes;
    QImage m_image;
    QString m_message;
    int m_turns = 0;
};
