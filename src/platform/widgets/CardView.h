#pragma once

#include <QAbstractItemView>
#include <QVector>

#include <functional>

// Cards of a fixed width laid out in rows, one card per model row, scrolled
// vertically only. A card shows a title and a list of rows, each row one
// model column: a caption and the value's display text, a picture of some
// lines' height, or a row the owner paints itself (the status icons). An
// optional picture layer stands beside the rows ("Card Detail": front above
// back). Pictures come from a model role (QPixmap or QImage), so the view
// never reads the database; only the visible cards are asked for them.
//
// Geometry is uniform (every card has the same size), so finding a card for
// a point or a row is arithmetic and scrolling through thousands of cards
// paints only the visible ones.
//
// Selection is by whole rows (cards); Shift extends a range in reading order,
// Ctrl toggles single cards. The current card keeps its focus frame when the
// view loses the focus.
// Text word-wrapped to at most maxLines lines of the given width (measured
// on the device when one is given); the last line ends with an ellipsis when
// text is left over. Cards and their printouts share it.
QStringList WrappedLines(const QString &text, const QFont &font, QPaintDevice *device, int width, int maxLines);

class CardView : public QAbstractItemView
{
    Q_OBJECT
public:
    enum class RowKind {
        Text,
        Picture,
        Custom, // painted by the row painter
    };

    struct Row
    {
        int column = 0;
        QString caption;
        bool showCaption = true;
        RowKind kind = RowKind::Text;
        int lines = 1; // height in lines (pictures, custom rows)
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    // Paints a custom row. rowRect is the whole row, the caption area
    // included; state carries QStyle::State_Selected for a selected card.
    using RowPainter = std::function<void(QPainter *painter, const QRect &rowRect, const QModelIndex &index,
                                          QStyle::State state)>;

    explicit CardView(QWidget *parent = nullptr);

    void setRows(const QVector<Row> &rows);
    QVector<Row> rows() const { return m_rows; }
    // The title's column (-1 for none) and its number of lines; a longer
    // title wraps and then ends with an ellipsis.
    void setTitle(int column, int lines = 1, Qt::Alignment alignment = Qt::AlignLeft);
    // Pictures stacked beside the rows, each width wide and lines high.
    void setPictureLayer(const QVector<int> &columns, int width, int lines);
    void setPictureRole(int role);
    int pictureRole() const { return m_pictureRole; }

    void setCardWidth(int width);
    int cardWidth() const { return m_cardWidth; }
    // The width cards have now: the card width, or with auto width the width
    // that fills the row.
    int effectiveCardWidth() const;
    void setCaptionWidth(int width);
    int captionWidth() const { return m_captionWidth; }
    void setBorderVisible(bool on);
    bool borderVisible() const { return m_border; }
    void setAutoWidth(bool on);
    bool autoWidth() const { return m_autoWidth; }
    void setRowPainter(const RowPainter &painter);

    // Height of one line of a card.
    int lineHeight() const;
    QSize cardSize() const;
    int cardsPerRow() const;
    // The card of a model row in viewport coordinates (also when not visible).
    QRect cardRect(int row) const;
    // The first and last model row with a card on screen, or (-1, -1).
    QPair<int, int> visibleRowRange() const;

    QModelIndex indexAt(const QPoint &point) const override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void doItemsLayout() override;

private:
    struct Slot
    {
        QRect rect; // relative to the card's top-left corner
        int column = -1;
        int rowIndex = -1; // into m_rows; -1 for the title and the layer
        bool title = false;
    };

    int rowCount() const;
    int titleHeight() const;
    int rowsHeight() const;
    int layerWidth() const;
    int layerHeight() const;
    // Where the rows, the title and the layer pictures stand inside a card.
    QVector<Slot> cardSlots() const;
    // The card under a content point, or -1; clamped finds the nearest one.
    int cardAt(const QPoint &contentPoint, bool clamped) const;
    QModelIndex cardIndex(int row) const;
    void relayout();
    void paintCard(QPainter &p, int row, const QRect &card, const QVector<Slot> &slotList);
    void paintPicture(QPainter &p, const QRect &r, const QModelIndex &index) const;

    QVector<Row> m_rows;
    int m_titleColumn = -1;
    int m_titleLines = 1;
    Qt::Alignment m_titleAlignment = Qt::AlignLeft;
    QVector<int> m_layerColumns;
    int m_layerWidth = 0;
    int m_layerLines = 0;
    int m_pictureRole = Qt::DecorationRole;
    int m_cardWidth = 250;
    int m_captionWidth = 80;
    bool m_border = true;
    bool m_autoWidth = false;
    RowPainter m_rowPainter;

    static constexpr int Spacing = 6; // between cards and around them
    static constexpr int Padding = 3; // inside a card
};
