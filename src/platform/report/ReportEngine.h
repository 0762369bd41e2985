#pragma once

#include "platform/report/ReportData.h"
#include "platform/report/ReportTemplate.h"

#include <QImage>
#include <QLineF>
#include <QMutex>
#include <QRectF>

#include <atomic>
#include <functional>
#include <memory>

// One thing drawn on a page, in millimetres from the paper's top left.
struct ReportItem
{
    enum class Kind { Text, Picture, Line, Frame };
    Kind kind = Kind::Text;
    QRectF rect;
    QLineF line;     // Line
    QRectF clip;     // the band's place on the page: a band cut at the page's end
    QString text;    // Text
    ReportFontSpec font;
    int alignment = 0;
    bool wordWrap = true;
    double penWidth = 0.2;
    QImage picture;  // Picture, read at the size it is drawn at
    ReportBand::Kind band = ReportBand::Kind::Data;
    int bandRow = 0; // which placed band of the page it belongs to, from 0
};

struct ReportPage
{
    int index = 0;
    QSizeF size; // mm
    QVector<ReportItem> items;
};

// Lays a template out over its data into pages. prepare() runs on a worker
// and records only where each page starts (the row, the detail row and the
// running totals); page() lays that one page out again when it is wanted,
// so memory stays the same however many pages there are. pageCount() and
// page() may be called from another thread while prepare() runs.
class ReportEngine
{
public:
    ReportEngine(std::shared_ptr<const ReportTemplate> layout, std::shared_ptr<const ReportData> data);
    ~ReportEngine();

    // pageReady(count) follows each page laid out. Stops early when *stop
    // becomes true, keeping the pages done so far.
    void prepare(const std::atomic<bool> *stop = nullptr, const std::function<void(int)> &pageReady = {});

    int pageCount() const;
    bool isFinished() const { return m_finished.load(); }
    bool wasStopped() const { return m_stopped.load(); }

    // Pictures are read for dpi dots per inch (the device they go to);
    // 0 leaves them out.
    ReportPage page(int index, double pictureDpi = 150) const;

    const ReportTemplate &layout() const { return *m_template; }

    // Height in mm of a text set in a font within a width, as the painter
    // will set it.
    static double TextHeight(const QString &text, const ReportFontSpec &font, double widthMm, bool wordWrap);

    struct Cursor;
private:
    struct Instance;
    bool nextInstance(const Cursor &c, Instance *instance) const;
    void advance(Cursor *c, const Instance &instance) const;
    double bandHeight(const Instance &instance, const Cursor &c, int pageIndex) const;
    QString evaluate(const ReportObject &object, const Instance &instance, const Cursor &c, int pageIndex,
                     int pageTotal) const;
    QVariant fieldValue(const QString &dataset, const QString &column, const Instance &instance) const;
    void place(const Instance &instance, const Cursor &c, double y, double height, int pageIndex, int pageTotal,
               int bandRow, double pictureDpi, ReportPage *out) const;
    Cursor layoutPage(int pageIndex, Cursor c, int pageTotal, double pictureDpi, ReportPage *out) const;

    std::shared_ptr<const ReportTemplate> m_template;
    std::shared_ptr<const ReportData> m_data;
    QVector<const ReportBand *> m_details;
    QVector<QPair<QString, QString>> m_sums; // (dataset, column) that Sum reads
    mutable QMutex m_mutex;
    QVector<std::shared_ptr<const Cursor>> m_starts; // guarded by m_mutex
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stopped{false};
};

// Writes a value the way a text object's format asks.
QString FormatReportValue(const QVariant &value, const ReportFormat &format);
