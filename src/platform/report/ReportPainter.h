#pragma once

#include "platform/report/ReportEngine.h"

class QPainter;

// Paints a laid-out page into target (device coordinates of the painter),
// scaled from millimetres. Works on any device: screen images, printers,
// PDF writers.
void PaintReportPage(QPainter &painter, const ReportPage &page, const QRectF &target);

// A page as an image at dpi dots per inch, white paper.
QImage RenderReportPage(const ReportPage &page, double dpi);
