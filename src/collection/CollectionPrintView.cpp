/*
 * Lays out and paints a printout of the Collection grid's active view, and drives it from a print
 * preview that can also export a PDF. ActiveViewPrintInput copies the grid's shown fields, each
 * row's texts and its printed status into a CollectionPrintInput, together with a callback that
 * reads a row's picture by record id only when it is painted. CollectionPrintDocument scales the
 * views' screen-pixel sizes by the device resolution and, in its constructor, lays out either a
 * table (column widths, header and row heights, page starts) or one card template (slots, card
 * size, cards per page). PrintCollection builds the document after the painter has begun on the
 * printer, then calls paintPage once per page with a new printer page between them, and every page
 * ends with its "Page n of m" footer.
 */
#include "collection/CollectionPrintView.h"

#include "collection/CollectionGridModel.h"
#include "collection/CollectionPictureCache.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/widgets/CardView.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextLayout>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

// Screen geometry of the cards, so that a printed card looks like one on
// screen: space between cards, inner padding, the border line.
constexpr int CardSpacing = 6;
// Added to the one-pixel border to give the frame inside a card's edge.
constexpr int CardPadding = 3;
// Inner gap of table cells and of card rows and pictures, in screen pixels like the other
// constants, so it goes through px().
constexpr int CellPadding = 2;
// Both the body and the bold header and title font use this size.
constexpr double BodyPointSize = 8.0;

// Any picture field whose name does not contain FRONT, in any letter case, prints the back
// picture.
bool IsFrontPicture(const GridField &field)
{
    return field.name.contains(QLatin1String("FRONT"), Qt::CaseInsensitive);
}

} // namespace

CollectionPrintDocument::CollectionPrintDocument(const CollectionPrintInput &input, const QPageLayout &layout,
                                                 QPaintDevice *device)
    : m_in(input)
    , m_device(device)
{
    // Clamped to 1 so a device reporting 0 dpi cannot give a zero scale. At 600 dpi one screen
    // pixel (96 dpi) becomes 6.25 device pixels.
    const int dpi = std::max(device->logicalDpiY(), 1);
    m_scale = dpi / 96.0;
    // Both rects are device pixels measured from the paper's corner, which matches the printers
    // that are put in full-page mode before painting.
    m_paper = layout.fullRectPixels(dpi);
    m_content = layout.paintRectPixels(dpi);
    // The footer band runs from just under the content down to 6.35 mm above the paper's bottom
    // (150 pixels at 600 dpi). With a margin thinner than that, the band shrinks to a single row
    // under the content, so it stays a valid rect.
    const int footerEdge = int(std::lround(PrintFooterMm / 25.4 * dpi));
    m_footer = QRect(QPoint(m_content.left(), m_content.bottom() + 1),
                     QPoint(m_content.right(), std::max(m_paper.bottom() - footerEdge, m_content.bottom() + 1)));

    // Binding the font to the device makes its point size resolve to that device's pixels; only
    // the size and the weight are changed from the application font.
    m_font = QFont(QGuiApplication::font(), device);
    m_font.setPointSizeF(BodyPointSize);
    m_bold = m_font;
    m_bold.setBold(true);

    // The layout is done once, here; pageCount and paintPage only read what it stored.
    if (IsCardView(m_in.view))
        layoutCards();
    else
        layoutTable();
}

// Rounds to the nearest device pixel: 3 screen pixels at scale 6.25 give 18.75, so 19.
int CollectionPrintDocument::px(double screenPixels) const
{
    return int(std::lround(screenPixels * m_scale));
}

// A Status field prints the row's statusText wherever it stands; any other field takes the text at
// its own index, and a row with fewer texts than fields prints empty for the rest.
QString CollectionPrintDocument::cellText(int row, int field) const
{
    const CollectionPrintRow &r = m_in.rows.at(row);
    if (m_in.fields.at(field).kind == GridFieldKind::Status)
        return r.statusText;
    return field < r.texts.size() ? r.texts.at(field) : QString();
}

int CollectionPrintDocument::pageCount() const
{
    // Cards: worked out from the number of rows and the cards per page. Tables: one page per start
    // index, and PaginateRows gives at least one even for no rows.
    if (IsCardView(m_in.view))
        return CardPageCount(m_cardGrid, int(m_in.rows.size()));
    return int(m_pageStarts.size());
}

void CollectionPrintDocument::paintPage(QPainter &painter, int page) const
{
    // Saving and restoring keeps this page's font, pen and hints from reaching the next page
    // painted with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (IsCardView(m_in.view))
        paintCardPage(painter, page);
    else
        paintTablePage(painter, page);
    paintFooter(painter, page);
    painter.restore();
}

void CollectionPrintDocument::paintFooter(QPainter &p, int page) const
{
    // Bottom-aligned, so the text sits on the band's lower edge near the paper's edge.
    p.setFont(m_font);
    p.setPen(Qt::black);
    p.drawText(m_footer, Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount()));
}

void CollectionPrintDocument::paintPicture(QPainter &p, const QRect &r, int row, bool front) const
{
    // No picture source, an empty place or a null image leaves the place blank.
    if (!m_in.picture || r.isEmpty())
        return;
    const QImage image = m_in.picture(row, front);
    if (image.isNull())
        return;
    // Fitted inside r with its aspect ratio kept and centred: a 400x200 image in a 100x100 place
    // is drawn 100x50, starting 25 pixels down.
    const QSize fitted = image.size().scaled(r.size(), Qt::KeepAspectRatio);
    const QRect target(QPoint(r.left() + (r.width() - fitted.width()) / 2, r.top() + (r.height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image);
}

// -- Tables ------------------------------------------------------------------

void CollectionPrintDocument::layoutTable()
{
    // Widths are collected in field order, so m_columnWidths[c] belongs to fields[c]; the scaled
    // widths add up to the content width exactly.
    QVector<int> designed;
    for (const GridField &f : m_in.fields)
        designed.append(f.width);
    m_columnWidths = ScaleColumnWidths(designed, m_content.width());

    // At least one device pixel even on a low-resolution device.
    const int pad = std::max(px(CellPadding), 1);
    const QFontMetrics bodyFm(m_font, m_device);
    const QFontMetrics headFm(m_bold, m_device);
    const int room = m_content.height();

    // At least one bold line; a caption that wraps in a narrow column makes the whole header
    // taller.
    m_headerHeight = headFm.height() + 2 * pad;
    for (int c = 0; c < m_in.fields.size(); ++c) {
        const QRect r = headFm.boundingRect(QRect(0, 0, std::max(m_columnWidths[c] - 2 * pad, 1), room),
                                            Qt::TextWordWrap, m_in.fields[c].caption);
        m_headerHeight = std::max(m_headerHeight, r.height() + 2 * pad);
    }
    // Capped at half the page so rows keep room under the repeated header.
    m_headerHeight = std::min(m_headerHeight, room / 2);

    // The picture list makes every row at least its picture row height; other tables start from
    // one text line.
    const int minimum = m_in.view == GridView::tvListDetailsPicture ? px(m_in.pictureSize.rowHeight) : 0;
    m_rowHeights.clear();
    m_rowHeights.reserve(m_in.rows.size());
    for (int row = 0; row < m_in.rows.size(); ++row) {
        int h = std::max(bodyFm.height() + 2 * pad, minimum);
        for (int c = 0; c < m_in.fields.size(); ++c) {
            // Picture columns add no height; their picture is fitted into the height the texts
            // give.
            if (m_in.fields[c].kind == GridFieldKind::Picture || m_in.fields[c].kind == GridFieldKind::PictureLayer)
                continue;
            const int width = std::max(m_columnWidths[c] - 2 * pad, 1);
            // Measured on the same fitted text that paintTablePage draws, so the wrapped lines and
            // the "…" agree between layout and painting.
            const QString text = FitPrintedCellText(bodyFm, cellText(row, c), width, m_in.fields[c].alignRight);
            if (text.isEmpty())
                continue;
            const QRect r = bodyFm.boundingRect(QRect(0, 0, width, room), Qt::TextWordWrap, text);
            h = std::max(h, r.height() + 2 * pad);
        }
        // A row never outgrows a page; what does not fit is cut.
        m_rowHeights.append(std::min(h, room - m_headerHeight));
    }
    // Given the whole content height; the header's share of each page is left to PaginateRows.
    m_pageStarts = PaginateRows(m_rowHeights, room, m_headerHeight);
}

void CollectionPrintDocument::paintTablePage(QPainter &p, int page) const
{
    // A page outside the range paints no table; paintPage still draws its footer.
    if (page < 0 || page >= m_pageStarts.size())
        return;
    const int first = m_pageStarts[page];
    // This page's rows run up to the next page's first row, the last page's to the end.
    const int end = page + 1 < m_pageStarts.size() ? m_pageStarts[page + 1] : int(m_in.rows.size());
    const int pad = std::max(px(CellPadding), 1);
    // Half a screen pixel wide, at least one device pixel: at scale 6.25 px(1) is 6, so lines are
    // 3 pixels.
    const QPen line(QColor(0x80, 0x80, 0x80), std::max(1, px(1) / 2));

    // Running sum of the widths, so each column's left edge follows the previous one's right.
    QVector<int> lefts;
    int x = m_content.left();
    for (int w : m_columnWidths) {
        lefts.append(x);
        x += w;
    }

    // The header is repeated on every page, always ruled.
    int y = m_content.top();
    // Background first across the whole width, then each caption and its box over it; the header
    // boxes are drawn even when grid lines are off.
    p.fillRect(QRect(m_content.left(), y, m_content.width(), m_headerHeight), QColor(0xe8, 0xe8, 0xe8));
    p.setFont(m_bold);
    for (int c = 0; c < m_in.fields.size(); ++c) {
        const QRect cell(lefts[c], y, m_columnWidths[c], m_headerHeight);
        p.setPen(Qt::black);
        p.drawText(cell.adjusted(pad, pad, -pad, -pad), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                   m_in.fields[c].caption);
        p.setPen(line);
        p.drawRect(cell);
    }
    y += m_headerHeight;

    p.setFont(m_font);
    const QFontMetrics bodyFm(m_font, m_device);
    for (int row = first; row < end; ++row) {
        const int h = m_rowHeights[row];
        for (int c = 0; c < m_in.fields.size(); ++c) {
            const GridField &f = m_in.fields[c];
            const QRect cell(lefts[c], y, m_columnWidths[c], h);
            const QRect inner = cell.adjusted(pad, pad, -pad, -pad);
            if (f.kind == GridFieldKind::Picture || f.kind == GridFieldKind::PictureLayer) {
                // The picture is fitted into the padded cell, whose height comes from the row's
                // texts or the picture row minimum.
                paintPicture(p, inner, row, IsFrontPicture(f));
            } else {
                p.save();
                // Clipped because a row capped to the page height would otherwise spill its text
                // below the cell.
                p.setClipRect(cell);
                p.setPen(Qt::black);
                p.drawText(inner, Qt::TextWordWrap | Qt::AlignTop | (f.alignRight ? Qt::AlignRight : Qt::AlignLeft),
                           FitPrintedCellText(bodyFm, cellText(row, c), inner.width(), f.alignRight));
                p.restore();
            }
            // Borders are drawn after the cell's content, on its edge.
            if (m_in.gridLines) {
                p.setPen(line);
                p.drawRect(cell);
            }
        }
        y += h;
    }
}

// -- Cards -------------------------------------------------------------------

void CollectionPrintDocument::layoutCards()
{
    // Builds one card template: slots with rects relative to the card, stacked from the top, and
    // the card size. Every card on every page is painted from the same slots.
    const QFontMetrics fm(m_font, m_device);
    const QFontMetrics boldFm(m_bold, m_device);
    const GridPictureSize &size = m_in.pictureSize;
    const bool cardDetails = m_in.view == GridView::tvListCardDetails;
    // One text line plus 4 screen pixels; picture and row heights are counted in these lines.
    m_lineHeight = fm.height() + px(4);
    m_spacing = px(CardSpacing);
    // Card Details has a one-line title, the other card views two.
    m_titleLines = cardDetails ? 1 : 2;

    // Border pixel plus padding: px(4) is 25 device pixels at scale 6.25.
    const int frame = px(1 + CardPadding);
    // A view without a card width gets 250 screen pixels.
    const int width = px(size.cardWidth > 0 ? size.cardWidth : 250);
    const int inner = std::max(width - 2 * frame, 1);
    // Pictures are as tall as the view's picture lines, at least one line.
    const int pictureHeight = std::max(size.lines, 1) * m_lineHeight;
    int y = frame;
    m_slots.clear();

    // With more than one card title field, the last one is used.
    int titleField = -1;
    for (int c = 0; c < m_in.fields.size(); ++c) {
        if (m_in.fields[c].kind == GridFieldKind::CardTitle)
            titleField = c;
    }
    if (titleField >= 0) {
        const int titleHeight = m_titleLines * boldFm.lineSpacing() + px(6);
        m_slots.append({QRect(frame, y, inner, titleHeight), titleField, CardSlot::Title});
        y += titleHeight + px(2);
    }

    // "Card Detail" keeps its pictures in a layer beside the data rows.
    int layerWidth = 0;
    int layerY = y;
    // Each PictureLayer field stacks a picture down the left side under the title, and the data
    // rows move right by the layer width plus padding; with none, layerWidth stays 0 and the rows
    // take the full inner width.
    for (int c = 0; c < m_in.fields.size(); ++c) {
        const GridField &f = m_in.fields[c];
        if (f.kind != GridFieldKind::PictureLayer)
            continue;
        // Never wider than the card's inside.
        layerWidth = std::min(px(size.pictureWidth), inner);
        CardSlot s{QRect(frame, layerY, layerWidth, pictureHeight), c, CardSlot::Picture};
        s.front = IsFrontPicture(f);
        m_slots.append(s);
        layerY += pictureHeight;
    }
    const int rowsLeft = frame + (layerWidth > 0 ? layerWidth + px(CardPadding) : 0);
    const int rowsWidth = std::max(frame + inner - rowsLeft, 1);
    // The remaining fields stack as rows in field order below the title, each one line high except
    // pictures.
    for (int c = 0; c < m_in.fields.size(); ++c) {
        const GridField &f = m_in.fields[c];
        CardSlot s;
        s.field = c;
        switch (f.kind) {
        case GridFieldKind::CardTitle:
        case GridFieldKind::PictureLayer:
            continue;
        case GridFieldKind::Picture:
            s.kind = CardSlot::Picture;
            s.front = IsFrontPicture(f);
            s.rect = QRect(rowsLeft, y, rowsWidth, pictureHeight);
            break;
        case GridFieldKind::Status:
            // The printed status text carries its own label where it has one.
            s.kind = CardSlot::Status;
            s.rect = QRect(rowsLeft, y, rowsWidth, m_lineHeight);
            break;
        case GridFieldKind::Text:
            s.kind = CardSlot::Text;
            s.caption = f.rowCaption;
            // Only text rows carry rowCaption; a status row never gets a caption painted before
            // it.
            s.rect = QRect(rowsLeft, y, rowsWidth, m_lineHeight);
            break;
        }
        m_slots.append(s);
        y += s.rect.height();
    }
    // The card ends under whichever reaches lower, the data rows or the picture layer, plus the
    // bottom frame.
    const int bottom = std::max(y, layerY) + frame;
    m_cardSize = QSize(width, bottom);
    // Worked out against the printable area, with the card spacing between cards.
    m_cardGrid = CardsPerPage(m_content.size(), m_cardSize, m_spacing);
}

void CollectionPrintDocument::paintCardPage(QPainter &p, int page) const
{
    // This page's cards are the consecutive rows from page * per, stopping at the row count; their
    // places are relative to the printable area, so they are shifted by its top-left corner.
    const int per = m_cardGrid.perPage();
    const int first = page * per;
    const int end = std::min(first + per, int(m_in.rows.size()));
    for (int row = first; row < end; ++row) {
        const CardPlace place = CardPlacement(m_cardGrid, m_cardSize, m_spacing, row);
        paintCard(p, row, place.rect.translated(m_content.topLeft()));
    }
}

void CollectionPrintDocument::paintCard(QPainter &p, int row, const QRect &card) const
{
    p.save();
    // One pixel wider and taller so the border drawn on the card's right and bottom edges is not
    // clipped.
    p.setClipRect(card.adjusted(0, 0, 1, 1));
    if (m_in.gridLines) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), std::max(1, px(1))));
        p.drawRect(card);
    }
    const QFontMetrics fm(m_font, m_device);
    const int captionWidth = px(m_in.pictureSize.captionWidth);
    const int pad = px(CellPadding);
    for (const CardSlot &s : m_slots) {
        const QRect r = s.rect.translated(card.topLeft());
        const GridField &f = m_in.fields.at(s.field);
        switch (s.kind) {
        case CardSlot::Title: {
            p.setFont(m_bold);
            p.setPen(Qt::black);
            // WrappedLines gets the title width and m_titleLines; the lines it returns are centred
            // vertically as a block, and two-line titles are also centred across.
            const QStringList lines = WrappedLines(cellText(row, s.field), m_bold, m_device, r.width(), m_titleLines);
            const Qt::Alignment align = m_titleLines > 1 ? Qt::AlignHCenter : Qt::AlignLeft;
            const QFontMetrics bfm(m_bold, m_device);
            const int top = r.top() + (r.height() - int(lines.size()) * bfm.lineSpacing()) / 2;
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(QRect(r.left(), top + i * bfm.lineSpacing(), r.width(), bfm.lineSpacing()), align | Qt::AlignVCenter,
                           lines[i]);
            break;
        }
        case CardSlot::Picture:
            paintPicture(p, r.adjusted(pad, pad, -pad, -pad), row, s.front);
            break;
        case CardSlot::Status:
        case CardSlot::Text: {
            p.setFont(m_font);
            QRect value = r.adjusted(pad, 0, -pad, 0);
            // When the row has a caption and the view a caption width, the caption with its colon
            // takes at most that width, elided, and the value starts right after it.
            if (s.caption && captionWidth > 0) {
                const QRect caption(value.left(), r.top(), std::min(captionWidth, value.width()), r.height());
                p.setPen(QColor(0x40, 0x40, 0x40));
                p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                           fm.elidedText(f.caption + QLatin1Char(':'), Qt::ElideRight, caption.width()));
                value.setLeft(caption.right() + 1);
            }
            p.setPen(Qt::black);
            // Right alignment is used only on captioned rows; an uncaptioned number stays left.
            const Qt::Alignment align = f.alignRight && s.caption ? Qt::AlignRight : Qt::AlignLeft;
            // Values print on one line and are elided at the right when too wide.
            p.drawText(value, align | Qt::AlignVCenter, fm.elidedText(cellText(row, s.field), Qt::ElideRight, value.width()));
            break;
        }
        }
    }
    p.restore();
}

// -- Printing ----------------------------------------------------------------

CollectionPrintInput ActiveViewPrintInput(const TfrmKalvorCollectionGrid &grid, FbAttachment *pictures,
                                          const QString &documentName)
{
    // Each field is matched to its model column by name once; a field the model has no column for
    // prints empty texts.
    CollectionPrintInput input;
    input.view = grid.view();
    input.pictureSize = PictureSizeOf(input.view, grid.pictureSize(input.view));
    input.gridLines = grid.showGridLines(input.view);
    input.documentName = documentName;
    input.fields = grid.shownFields(input.view);
    const CollectionGridModel *model = grid.model();
    const CachedDataSet *rows = grid.dataSet();
    // The status comes from the data set's STATUS_NAME, read at the same row index as the model
    // row; without a data set it prints from an empty string.
    const int statusField = rows ? rows->fieldIndex(QStringLiteral("STATUS_NAME")) : -1;
    QVector<int> columns;
    for (const GridField &field : std::as_const(input.fields))
        columns.append(model->columnOf(field.name));
    for (int row = 0; row < model->rowCount(); ++row) {
        CollectionPrintRow printed;
        printed.id = model->recordId(row);
        for (int column : std::as_const(columns))
            printed.texts.append(column >= 0 ? model->index(row, column).data().toString() : QString());
        printed.statusText = StatusPrintText(input.view, statusField >= 0 ? rows->value(row, statusField).toString() : QString());
        input.rows.append(printed);
    }
    if (pictures) {
        // Pictures for the printout come from the file, at the size printed.
        const bool large = grid.pictureQuality() == 1;
        // The ids are copied into the callback by value, so its row argument indexes input.rows as
        // they were captured here.
        QVector<int> ids;
        for (const CollectionPrintRow &row : std::as_const(input.rows))
            ids.append(row.id);
        input.picture = [pictures, ids, large](int row, bool front) -> QImage {
            // A row out of range or a detached file gives a null image, which leaves the place
            // blank.
            if (row < 0 || row >= ids.size() || !pictures->isAttached())
                return {};
            return ReadRecordPicture(*pictures, ids[row], front, large, QSize(800, 800));
        };
    }
    return input;
}

QPageLayout CollectionPageLayout(GridView view)
{
    // Landscape for the tables, portrait for the cards, as PrintsLandscape decides per view.
    return QPageLayout(QPageSize(QPageSize::A4), PrintsLandscape(view) ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(PrintMarginMm, PrintMarginMm, PrintMarginMm, PrintMarginMm), QPageLayout::Millimeter);
}

void SetupCollectionPrinter(QPrinter &printer, GridView view)
{
    printer.setPageLayout(CollectionPageLayout(view));
    // Full-page mode puts the painter's origin at the paper's corner, which the document's paper,
    // content and footer rects assume.
    printer.setFullPage(true);
}

bool PrintCollection(QPrinter &printer, const CollectionPrintInput &input)
{
    // Set here as well so a printer that did not go through SetupCollectionPrinter, such as the
    // PDF export's, still paints on the whole paper.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Laid out after begin, from the printer's current page layout and resolution, so a page setup
    // changed in the preview is followed.
    const CollectionPrintDocument document(input, printer.pageLayout(), &printer);
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        // A new page is started only between pages, never before the first.
        if (page > 0 && !printer.newPage())
            return false;
        document.paintPage(painter, page);
    }
    return painter.end();
}

bool ExportCollectionPdf(const QString &fileName, const CollectionPrintInput &input, const QPageLayout &layout)
{
    // HighResolution makes the PDF use the printer's resolution instead of the screen's, so text
    // and pictures keep their detail.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setDocName(input.documentName);
    printer.setPageLayout(layout);
    return PrintCollection(printer, input);
}

void PrintCurrentView(QWidget *parent, const CollectionPrintInput &input)
{
    QPrinter printer(QPrinter::HighResolution);
    SetupCollectionPrinter(printer, input.view);
    printer.setDocName(input.documentName);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Current View"));
    // The preview asks for a repaint whenever its setup changes; input is captured by reference,
    // which holds because dialog.exec below does not return until the dialog is closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&input](QPrinter *target) { PrintCollection(*target, input); });

    // The export action goes on the first toolbar found among the preview's children; without one
    // there is no export button.
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(QStringLiteral("Export to PDF"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [&dialog, &printer, &input] {
            // Suggested in the user's documents folder, named after the document or
            // "Collection.pdf" when it has no name.
            const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                      .filePath(input.documentName.isEmpty() ? QStringLiteral("Collection.pdf")
                                                                             : input.documentName + QStringLiteral(".pdf"));
            QString fileName = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Export to PDF"), start,
                                                            QStringLiteral("PDF files (*.pdf)"));
            if (fileName.isEmpty())
                return;
            // A name typed without a suffix gets ".pdf".
            if (QFileInfo(fileName).suffix().isEmpty())
                fileName += QStringLiteral(".pdf");
            // The page setup chosen in the preview (orientation, margins) goes into the file too.
            if (!ExportCollectionPdf(fileName, input, printer.pageLayout())) {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Export to PDF"),
                                QStringLiteral("The file could not be written:\n%1").arg(QDir::toNativeSeparators(fileName)),
                                QMessageBox::Ok, &dialog);
                // Plain text so the file name is never read as markup.
                box.setTextFormat(Qt::PlainText);
                box.exec();
            }
        });
    }
    dialog.exec();
}
