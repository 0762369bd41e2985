#pragma once

#include <QHeaderView>
#include <QList>
#include <QString>

// A horizontal header of two rows: bands on top, each spanning the columns
// it groups, and the columns' own captions below. A band spans the visible
// columns of its group that stand side by side; moving a column away from
// its band splits the band's caption over both places.
class BandedHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    struct Band
    {
        QString caption;
        QList<int> columns; // logical indexes
    };

    explicit BandedHeaderView(QWidget *parent = nullptr);

    void setBands(const QList<Band> &bands);
    const QList<Band> &bands() const { return m_bands; }
    // The band of a logical column, -1 when it has none.
    int bandOf(int logicalIndex) const;
    // The band caption shown above a column.
    QString bandCaption(int logicalIndex) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    int rowHeight() const;
    // The viewport rectangle the band over this column takes: the run of
    // neighbouring visible columns of the same band.
    QRect bandRect(int logicalIndex, const QRect &sectionRect) const;

    QList<Band> m_bands;
};
