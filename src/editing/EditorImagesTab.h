#pragma once

#include <QHash>
#include <QPixmap>
#include <QWidget>

class CardView;
class PictureCanvas;
class PictureSet;
class QStandardItemModel;
class QToolButton;
class QAction;

// The record editor's tab "Images": the further pictures of the record as
// cards in their order ("Image List:") and the current one large
// ("Image:"). It shows what the PictureSet holds; the editor's actions
// change the set and call reload(). Thumbnails are decoded only while the
// tab is shown, once per picture.
class EditorImagesTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CardWidth = 120;
    static constexpr int CardLines = 6;

    EditorImagesTab(PictureSet &pictures, QWidget *parent = nullptr);

    // The list changed: show it again with this row current (clamped).
    void reload(int currentRow);
    // Another record: thumbnails of the last one are dropped.
    void reset();
    int currentRow() const;
    void setCurrentRow(int row);
    // Puts the actions' buttons under the list, in this order.
    void setActions(const QList<QAction *> &actions);

    CardView *cards() const { return m_cards; }
    PictureCanvas *largeView() const { return m_large; }

signals:
    // A double-click on the large view or a card: the viewer for that row.
    void openRequested(int row);
    void currentRowChanged(int row);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void showLarge();
    QPixmap thumbnail(qint64 id, const QByteArray &bytes);

    PictureSet &m_pictures;
    CardView *m_cards;
    QStandardItemModel *m_model;
    PictureCanvas *m_large;
    QWidget *m_buttons;
    bool m_stale = true;
    int m_wantedRow = 0;
    struct Thumb
    {
        QByteArray bytes;
        QPixmap pixmap;
    };
    QHash<qint64, Thumb> m_thumbs;
    QByteArray m_largeBytes;
};
