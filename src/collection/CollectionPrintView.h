#pragma once

#include "collection/CollectionPrintLayout.h"

#include <QFont>
#include <QPageLayout>

class FbAttachment;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;
class TfrmKalvorCollectionGrid;

// "Print Current View": a print preview of the active view that prints and
// exports to PDF.
void PrintCurrentView(QWidget *parent, const CollectionPrintInput &input);

// The printout of the grid's active view as it stands: the fields it shows
// in its order, its rows in order with the texts they show, the statuses as
// printed. The pictures are read from the file on `pictures` when asked for;
// without it the picture places stay blank.
CollectionPrintInput ActiveViewPrintInput(const TfrmKalvorCollectionGrid &grid, FbAttachment *pictures,
                                          const QString &documentName);

// A4, 12.7 mm margins, across for the tables and upright for the cards.
QPageLayout CollectionPageLayout(GridView view);
// That page setup on a printer; the painter works on the whole paper so the
// footer can sit in the margin.
void SetupCollectionPrinter(QPrinter &printer, GridView view);
// Paints every page of the printout on an open or closed printer (preview,
// paper or PDF). False when the printer could not be started.
bool PrintCollection(QPrinter &printer, const CollectionPrintInput &input);
// Writes the printout into a PDF file with the given page setup.
bool ExportCollectionPdf(const QString &fileName, const CollectionPrintInput &input, const QPageLayout &layout);

// A printout laid out for one device and page setup. Coordinates are the
// device's pixels with the origin at the paper's top-left corner; the
// designed sizes of the views (screen pixels) are scaled by the resolution.
class CollectionPrintDocument
{
public:
    CollectionPrintDocument(const CollectionPrintInput &input, const QPageLayout &layout, QPaintDevice *device);

    int pageCount() const;
    void paintPage(QPainter &painter, int page) const;

    // Laid-out sizes, for checks.
    QVector<int> columnWidths() const { return m_columnWidths; }
    QSize cardSize() const { return m_cardSize; }
    CardPageGrid cardGrid() const { return m_cardGrid; }

private:
    struct CardSlot
    {
        QRect rect; // relative to the card
        int field = -1;
        enum Kind { Title, Text, Status, Picture } kind = Text;
        bool caption = false;
        bool front = true;
    };

    int px(double screenPixels) const;
    void layoutTable();
    void layoutCards();
    void paintTablePage(QPainter &p, int page) const;
    void paintCardPage(QPainter &p, int page) const;
    void paintCard(QPainter &p, int row, const QRect &card) const;
    void paintPicture(QPainter &p, const QRect &r, int row, bool front) const;
    void paintFooter(QPainter &p, int page) const;
    QString cellText(int row, int field) const;

    CollectionPrintInput m_in;
    QPaintDevice *m_device = nullptr;
    double m_scale = 1.0; // device pixels per screen pixel
    QRect m_paper;
    QRect m_content;
    QRect m_footer;
    QFont m_font;
    QFont m_bold;

    // Tables.
    QVector<int> m_columnWidths;
    int m_headerHeight = 0;
    QVector<int> m_rowHeights;
    QVector<int> m_pageStarts;

    // Cards.
    QSize m_cardSize;
    int m_spacing = 0;
    int m_lineHeight = 0;
    int m_titleLines = 1;
    CardPageGrid m_cardGrid;
    QVector<CardSlot> m_slots;
};
