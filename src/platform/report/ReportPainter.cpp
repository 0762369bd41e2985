/*
 * Draws a laid-out page, measured in millimetres, onto any painter, and renders a page to a white
 * image at a chosen resolution. PaintReportPage maps the page onto the target with one uniform
 * scale and draws each item inside its own clip. RenderReportPage sizes an image from the dpi and
 * hands it to PaintReportPage.
 */
#include "platform/report/ReportPainter.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

void PaintReportPage(QPainter &painter, const ReportPage &page, const QRectF &target)
{
    // An empty page or target would give a zero or infinite scale, so nothing is drawn.
    if (page.size.isEmpty() || target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(target.topLeft());
    // Only the width sets the scale, and the same scale is used for both axes. Example: a 210 mm
    // page into a 794 px target gives about 3.78 px per mm.
    const double scale = target.width() / page.size.width(); // device units per mm
    painter.scale(scale, scale);
    // Fonts are sized for the device's resolution and then scaled with the
    // page; this undoes the scaling so a 9 pt text is 9 pt on the paper.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    const double fontFactor = 25.4 / dpi;
    painter.setPen(Qt::black);
    for (const ReportItem &item : page.items) {
        painter.save();
        // An item without its own clip is clipped to the whole page, so nothing is drawn past the
        // paper.
        painter.setClipRect(item.clip.isEmpty() ? QRectF(QPointF(0, 0), page.size) : item.clip);
        QPen pen(Qt::black);
        pen.setWidthF(item.penWidth);
        painter.setPen(pen);
        switch (item.kind) {
        case ReportItem::Kind::Text: {
            QFont font(item.font.family);
            font.setPointSizeF(item.font.pointSize * fontFactor);
            font.setBold(item.font.bold);
            font.setItalic(item.font.italic);
            font.setHintingPreference(QFont::PreferNoHinting);
            painter.setFont(font);
            painter.drawText(item.rect, item.alignment | (item.wordWrap ? Qt::TextWordWrap : 0), item.text);
            break;
        }
        case ReportItem::Kind::Picture:
            if (!item.picture.isNull()) {
                QSizeF size = item.picture.size();
                // The picture keeps its proportions: a 400×200 image in a 50×50 mm rect becomes
                // 50×25 mm, centred with 12.5 mm above and below.
                size.scale(item.rect.size(), Qt::KeepAspectRatio);
                const QRectF place(item.rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
                painter.drawImage(place, item.picture);
            }
            break;
        case ReportItem::Kind::Line:
            painter.drawLine(item.line);
            break;
        case ReportItem::Kind::Frame:
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.rect);
            break;
        }
        painter.restore();
    }
    painter.restore();
}

QImage RenderReportPage(const ReportPage &page, double dpi)
{
    // Millimetres to pixels at dpi: a 210 mm width at 96 dpi is 210×96/25.4 ≈ 793.7, rounded to
    // 794. The floor of 1 px keeps a tiny page a valid image.
    const QSize pixels(std::max(1, int(std::lround(page.size.width() * dpi / 25.4))),
                       std::max(1, int(std::lround(page.size.height() * dpi / 25.4))));
    QImage image(pixels, QImage::Format_RGB32);
    // Dots per inch divided by 0.0254 m per inch gives dots per metre, which is stored in the
    // image; 96 dpi gives 3780.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    // The target is the whole image, whose size came from the same page size and dpi, so the page
    // fills it apart from rounding.
    PaintReportPage(painter, page, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}
