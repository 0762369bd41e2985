#include "platform/report/ReportEngine.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QMutexLocker>

#include <cmath>

struct ReportEngine::Cursor
{
    bool titleDone = false;
    int master = 0;
    int detail = -1;   // -1: the master row's own band is next; k: detail band k
    int detailRow = 0;
    bool summaryDone = false;
    bool done = false;
    QHash<QString, double> sums;  // "dataset.COLUMN"
    QHash<QString, qint64> counts; // dataset
};

struct ReportEngine::Instance
{
    const ReportBand *band = nullptr;
    int master = 0;
    int detailRow = -1;
};

namespace {

QString SumKey(const QString &dataset, const QString &column)
{
    return dataset + QLatin1Char('.') + column;
}

QString PlainNumber(double v)
{
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15)
        return QString::number(qint64(std::llround(v)));
    return QLocale().toString(v, 'f', 2);
}

// A font for measuring at 254 dots per inch: one dot is 0.1 mm.
constexpr double MeasureDpi = 254;

} // namespace

QString FormatReportValue(const QVariant &value, const ReportFormat &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    const QLocale locale;
    switch (format.kind) {
    case ReportFormat::Kind::Number:
    case ReportFormat::Kind::Money: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok ? locale.toString(v, 'f', format.decimals) : value.toString();
    }
    case ReportFormat::Kind::Date: {
        const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (!date.isValid())
            return value.toString();
        return format.datePattern.isEmpty() ? locale.toString(date, QLocale::ShortFormat)
                                            : date.toString(format.datePattern);
    }
    case ReportFormat::Kind::None:
        break;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return PlainNumber(value.toDouble());
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    default:
        return value.toString();
    }
}

double ReportEngine::TextHeight(const QString &text, const ReportFontSpec &spec, double widthMm, bool wordWrap)
{
    // Metrics are made once per font and thread: a long report measures
    // every text of every growing band.
    struct Measure
    {
        ReportFontSpec spec;
        QFontMetricsF metrics;
    };
    thread_local std::vector<Measure> measures;
    const QFontMetricsF *metrics = nullptr;
    for (const Measure &m : measures)
        if (m.spec == spec)
            metrics = &m.metrics;
    if (!metrics) {
        QFont font(spec.family);
        font.setPointSizeF(spec.pointSize);
        font.setBold(spec.bold);
        font.setItalic(spec.italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        QImage device(1, 1, QImage::Format_Mono);
        device.setDotsPerMeterX(10000);
        device.setDotsPerMeterY(10000);
        if (measures.size() > 32)
            measures.clear();
        measures.push_back({spec, QFontMetricsF(font, &device)});
        metrics = &measures.back().metrics;
    }
    const double width = widthMm * MeasureDpi / 25.4;
    const int flags = wordWrap ? Qt::TextWordWrap : 0;
    const QRectF r = metrics->boundingRect(QRectF(0, 0, width, 1e6), flags, text.isEmpty() ? QStringLiteral(" ") : text);
    return r.height() * 25.4 / MeasureDpi;
}

ReportEngine::ReportEngine(std::shared_ptr<const ReportTemplate> layout, std::shared_ptr<const ReportData> data)
    : m_template(std::move(layout)), m_data(std::move(data))
{
    m_details = m_template->bandsOf(ReportBand::Kind::Detail);
    for (const ReportBand &band : m_template->bands)
        for (const ReportObject &object : band.objects)
            for (const ReportTextPart &part : object.parts)
                if (part.kind == ReportTextPart::Kind::Sum && !m_sums.contains({part.dataset, part.column}))
                    m_sums.append({part.dataset, part.column});
    m_starts.append(std::make_shared<const Cursor>());
}

ReportEngine::~ReportEngine() = default;

int ReportEngine::pageCount() const
{
    QMutexLocker lock(&m_mutex);
    // The last start is that of a page not laid out yet, until the end.
    return int(m_starts.size()) - (m_finished.load() ? 0 : 1);
}

bool ReportEngine::nextInstance(const Cursor &c, Instance *instance) const
{
    const ReportBand *data = m_template->band(ReportBand::Kind::Data);
    if (data && m_data) {
        const int masters = m_data->masterCount();
        int master = c.master, detail = c.detail, row = c.detailRow;
        while (master < masters) {
            if (detail < 0) {
                *instance = {data, master, -1};
                return true;
            }
            if (detail < m_details.size()) {
                const ReportBand *band = m_details[detail];
                if (row < m_data->detailCount(band->dataset, m_data->masterKey(master))) {
                    *instance = {band, master, row};
                    return true;
                }
                ++detail;
                row = 0;
                continue;
            }
            ++master;
            detail = -1;
            row = 0;
        }
    }
    const ReportBand *summary = m_template->band(ReportBand::Kind::Summary);
    if (summary && !c.summaryDone) {
        *instance = {summary, std::max(0, (m_data ? m_data->masterCount() : 0) - 1), -1};
        return true;
    }
    return false;
}

void ReportEngine::advance(Cursor *c, const Instance &instance) const
{
    const ReportBand *band = instance.band;
    if (band->kind == ReportBand::Kind::Summary) {
        c->summaryDone = true;
        return;
    }
    c->master = instance.master;
    if (band->kind == ReportBand::Kind::Data) {
        c->detail = 0;
        c->detailRow = 0;
    } else {
        c->detail = int(m_details.indexOf(band));
        c->detailRow = instance.detailRow + 1;
    }
    c->counts[band->dataset] += 1;
    for (const auto &sum : m_sums)
        if (sum.first == band->dataset) {
            bool ok = false;
            const double v = fieldValue(sum.first, sum.second, instance).toDouble(&ok);
            if (ok)
                c->sums[SumKey(sum.first, sum.second)] += v;
        }
}

QVariant ReportEngine::fieldValue(const QString &dataset, const QString &column, const Instance &instance) const
{
    if (!m_data)
        return {};
    if (dataset == m_data->masterName())
        return m_data->masterValue(instance.master, column);
    if (m_data->isDetail(dataset)) {
        const int row = instance.band && instance.band->dataset == dataset ? instance.detailRow : 0;
        return m_data->detailValue(dataset, m_data->masterKey(instance.master), std::max(row, 0), column);
    }
    return m_data->fixedValue(dataset, column);
}

QString ReportEngine::evaluate(const ReportObject &object, const Instance &instance, const Cursor &c, int pageIndex,
                               int pageTotal) const
{
    QString out;
    for (const ReportTextPart &part : object.parts) {
        switch (part.kind) {
        case ReportTextPart::Kind::Literal:
            out += part.text;
            break;
        case ReportTextPart::Kind::Field:
            out += FormatReportValue(fieldValue(part.dataset, part.column, instance), object.format);
            break;
        case ReportTextPart::Kind::Page:
            out += QString::number(pageIndex + 1);
            break;
        case ReportTextPart::Kind::Pages:
            out += QString::number(pageTotal);
            break;
        case ReportTextPart::Kind::Date:
            out += FormatReportValue(QDate::currentDate(), object.format.kind == ReportFormat::Kind::Date
                                                               ? object.format
                                                               : ReportFormat{ReportFormat::Kind::Date, 0, {}});
            break;
        case ReportTextPart::Kind::Sum: {
            const double v = c.sums.value(SumKey(part.dataset, part.column));
            out += object.format.kind == ReportFormat::Kind::None ? PlainNumber(v) : FormatReportValue(v, object.format);
            break;
        }
        case ReportTextPart::Kind::Count:
            out += QString::number(c.counts.value(part.dataset));
            break;
        }
    }
    return out;
}

double ReportEngine::bandHeight(const Instance &instance, const Cursor &c, int pageIndex) const
{
    const ReportBand *band = instance.band;
    double height = band->height;
    if (!band->canGrow)
        return height;
    for (const ReportObject &object : band->objects)
        if (object.kind == ReportObject::Kind::Text) {
            const QString text = evaluate(object, instance, c, pageIndex, pageIndex + 1);
            const double needed = TextHeight(text, object.font, object.width, object.wordWrap);
            height = std::max(height, object.y + std::max(object.height, needed));
        }
    return height;
}

void ReportEngine::place(const Instance &instance, const Cursor &c, double y, double height, int pageIndex,
                         int pageTotal, int bandRow, double pictureDpi, ReportPage *out) const
{
    const ReportBand *band = instance.band;
    const double left = m_template->marginLeft;
    const QRectF clip(left, y, m_template->printableWidth(), height);
    for (const ReportObject &object : band->objects) {
        ReportItem item;
        item.band = band->kind;
        item.bandRow = bandRow;
        item.clip = clip;
        item.rect = QRectF(left + object.x, y + object.y, object.width, object.height);
        item.penWidth = object.penWidth;
        switch (object.kind) {
        case ReportObject::Kind::Text:
            item.kind = ReportItem::Kind::Text;
            item.text = evaluate(object, instance, c, pageIndex, pageTotal);
            item.font = object.font;
            item.alignment = object.alignment;
            item.wordWrap = object.wordWrap;
            // A growing band lets its texts take the height they need.
            if (band->canGrow)
                item.rect.setHeight(std::max(object.height, height - object.y));
            break;
        case ReportObject::Kind::Picture:
            item.kind = ReportItem::Kind::Picture;
            if (pictureDpi > 0 && m_data) {
                const QSize pixels(int(std::ceil(object.width * pictureDpi / 25.4)),
                                   int(std::ceil(object.height * pictureDpi / 25.4)));
                item.picture = m_data->picture(m_data->masterKey(instance.master), object.column, pixels);
            }
            break;
        case ReportObject::Kind::Line:
            item.kind = ReportItem::Kind::Line;
            item.line = QLineF(item.rect.topLeft(), item.rect.topLeft() + QPointF(object.width, object.height));
            item.rect = QRectF(item.line.p1(), item.line.p2()).normalized();
            break;
        case ReportObject::Kind::Frame:
            item.kind = ReportItem::Kind::Frame;
            break;
        }
        out->items.append(item);
    }
}

ReportEngine::Cursor ReportEngine::layoutPage(int pageIndex, Cursor c, int pageTotal, double pictureDpi,
                                              ReportPage *out) const
{
    const ReportTemplate &t = *m_template;
    const ReportBand *title = t.band(ReportBand::Kind::Title);
    const ReportBand *header = t.band(ReportBand::Kind::PageHeader);
    const ReportBand *footer = t.band(ReportBand::Kind::PageFooter);
    const double footerTop = t.pageSize.height() - t.marginBottom - (footer ? footer->height : 0);
    double y = t.marginTop;
    int bandRow = 0;
    const int current = std::min(c.master, std::max(0, (m_data ? m_data->masterCount() : 0) - 1));
    const auto fixedBand = [&](const ReportBand *band) {
        const Instance instance{band, current, -1};
        const double h = std::min(bandHeight(instance, c, pageIndex), std::max(0.0, footerTop - y));
        if (out)
            place(instance, c, y, h, pageIndex, pageTotal, bandRow, pictureDpi, out);
        ++bandRow;
        y += h;
    };
    if (title && !c.titleDone) {
        fixedBand(title);
        c.titleDone = true;
    }
    if (header)
        fixedBand(header);
    const double bodyTop = y;
    Instance instance;
    while (nextInstance(c, &instance)) {
        double h = bandHeight(instance, c, pageIndex);
        if (instance.band->startNewPage && y > bodyTop)
            break;
        if (y + h > footerTop + 1e-9) {
            if (y > bodyTop)
                break;
            h = std::max(0.0, footerTop - y); // taller than a page: cut
        }
        // Totals in the band include its own row.
        Cursor after = c;
        advance(&after, instance);
        if (out)
            place(instance, instance.band->kind == ReportBand::Kind::Summary ? c : after, y, h, pageIndex, pageTotal,
                  bandRow, pictureDpi, out);
        ++bandRow;
        y += h;
        c = std::move(after);
    }
    c.done = !nextInstance(c, &instance);
    if (footer) {
        y = footerTop;
        const Instance footing{footer, current, -1};
        if (out)
            place(footing, c, y, footer->height, pageIndex, pageTotal, bandRow, pictureDpi, out);
    }
    return c;
}

void ReportEngine::prepare(const std::atomic<bool> *stop, const std::function<void(int)> &pageReady)
{
    m_stopped = false;
    for (;;) {
        if (stop && stop->load()) {
            m_stopped = true;
            return;
        }
        std::shared_ptr<const Cursor> start;
        int index = 0;
        {
            QMutexLocker lock(&m_mutex);
            if (m_finished.load())
                return;
            start = m_starts.last();
            index = int(m_starts.size()) - 1;
        }
        const Cursor next = layoutPage(index, *start, index + 1, 0, nullptr);
        {
            QMutexLocker lock(&m_mutex);
            if (next.done)
                m_finished = true;
            else
                m_starts.append(std::make_shared<const Cursor>(next));
        }
        if (pageReady)
            pageReady(index + 1);
    }
}

ReportPage ReportEngine::page(int index, double pictureDpi) const
{
    ReportPage page;
    page.index = index;
    page.size = m_template->pageSize;
    std::shared_ptr<const Cursor> start;
    int total = 0;
    {
        QMutexLocker lock(&m_mutex);
        total = int(m_starts.size()) - (m_finished.load() ? 0 : 1);
        if (index < 0 || index >= total)
            return page;
        start = m_starts[index];
    }
    layoutPage(index, *start, total, pictureDpi, &page);
    return page;
}
