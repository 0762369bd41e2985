/*
 * Reads report templates from XML into ReportTemplate values and checks them on the way.
 * ParseReportTemplate refuses oversized text and hands the rest to a Reader, which walks the
 * stream once: readDocument checks the <report> root and passes each child to readPage or
 * readBand, and readBand passes each child to readObject. Text objects go on to readText, whose
 * content ParseReportText splits into literal and bracketed parts with ParseExpression. Every
 * check reports through fail, which keeps only the first reason and line, and checkWhole then
 * applies the rules that need all the bands. LoadReportTemplate reads a file within the same size
 * limit and passes it to ParseReportTemplate.
 */
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>

// Returns the first band of that kind in file order, or null. For the kinds checkWhole allows only
// once there is at most one match.
const ReportBand *ReportTemplate::band(ReportBand::Kind kind) const
{
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Collects every band of that kind in file order. The pointers point into bands, so they stay
// valid only while that vector is left unchanged.
QVector<const ReportBand *> ReportTemplate::bandsOf(ReportBand::Kind kind) const
{
    QVector<const ReportBand *> found;
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            found.append(&b);
    return found;
}

// A line of 0 or below, as set for errors found before any XML was read, leaves the line out and
// gives "file: reason".
QString ReportTemplateError::message() const
{
    if (line > 0)
        return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(reason);
    return QStringLiteral("%1: %2").arg(file, reason);
}

namespace {

// A name is a letter or underscore followed by up to 62 letters, digits or underscores, so at most
// 63 characters. "sales_2" passes; "2sales" and "" do not.
bool IsName(const QString &s)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return name.match(s).hasMatch();
}

// "dataset.COLUMN" into its two names.
bool SplitField(const QString &s, QString *dataset, QString *column)
{
    // Splits at the first dot, so "a.b.c" gives dataset "a" and column "b.c", which then fails
    // IsName. Both halves are trimmed, so " a . B " is accepted.
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    *dataset = s.left(dot).trimmed();
    *column = s.mid(dot + 1).trimmed();
    return IsName(*dataset) && IsName(*column);
}

// Turns the text between one pair of brackets into a part. It accepts the keywords Page, Pages and
// Date in any letter case, a call to Sum or Count, or otherwise a plain dataset.COLUMN field. kind
// is set before the argument is checked, so on failure the part is half-filled and only *reason
// counts.
bool ParseExpression(const QString &inner, ReportTextPart *part, QString *reason)
{
    const QString e = inner.trimmed();
    if (e.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
        part->kind = ReportTextPart::Kind::Page;
        return true;
    }
    if (e.compare(QLatin1String("Pages"), Qt::CaseInsensitive) == 0) {
        part->kind = ReportTextPart::Kind::Pages;
        return true;
    }
    if (e.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
        part->kind = ReportTextPart::Kind::Date;
        return true;
    }
    // The argument runs greedily to the last closing parenthesis, so "Sum(a.b))" captures "a.b)",
    // which SplitField then rejects because "b)" is not a name.
    static const QRegularExpression call(QStringLiteral("^(\\w+)\\s*\\((.*)\\)$"));
    const QRegularExpressionMatch m = call.match(e);
    if (m.hasMatch()) {
        const QString function = m.captured(1);
        const QString argument = m.captured(2).trimmed();
        if (function.compare(QLatin1String("Sum"), Qt::CaseInsensitive) == 0) {
            part->kind = ReportTextPart::Kind::Sum;
            if (SplitField(argument, &part->dataset, &part->column))
                return true;
            *reason = QStringLiteral("Sum needs a column as dataset.COLUMN: [%1]").arg(e);
            return false;
        }
        if (function.compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0) {
            part->kind = ReportTextPart::Kind::Count;
            if (IsName(argument)) {
                part->dataset = argument;
                return true;
            }
            *reason = QStringLiteral("Count needs a dataset name: [%1]").arg(e);
            return false;
        }
        *reason = QStringLiteral("unknown function \"%1\"").arg(function);
        return false;
    }
    // Anything that is neither a keyword nor a call is read as a field, so a bare word such as
    // "Total" fails for want of a dot.
    part->kind = ReportTextPart::Kind::Field;
    if (SplitField(e, &part->dataset, &part->column))
        return true;
    *reason = QStringLiteral("unknown expression [%1]: use [dataset.COLUMN], [Page], [Pages], [Date], "
                             "[Sum(dataset.COLUMN)] or [Count(dataset)]")
                  .arg(e);
    return false;
}

// Parses one template and is used once: it is built over the bytes and read is called a single
// time. The read methods share one stream and advance it. Each starts at its element's start tag
// and must leave the stream at that element's end tag.
class Reader
{
public:
    Reader(const QByteArray &text, const QString &file) : m_xml(text), m_file(file) {}

    // On failure returns null and copies the recorded file, line and reason into *error. On
    // success *error is left untouched.
    std::shared_ptr<const ReportTemplate> read(ReportTemplateError *error)
    {
        auto result = std::make_shared<ReportTemplate>();
        if (!readDocument(result.get())) {
            error->file = m_file;
            error->line = m_errorLine;
            error->reason = m_reason;
            return nullptr;
        }
        return result;
    }

private:
    // Only the first reason and line are kept, so later calls during the unwinding cannot replace
    // the error that started it. With no line given, the stream's current line is used. fail
    // always returns false so that callers can write return fail(...).
    bool fail(const QString &reason, int line = -1)
    {
        if (m_reason.isEmpty()) {
            m_reason = reason;
            m_errorLine = line >= 0 ? line : int(m_xml.lineNumber());
        }
        return false;
    }

    // Records the stream's own error if it has one. It returns false either way, so it can end a
    // check of the form !hasError() || xmlError().
    bool xmlError()
    {
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        return false;
    }

    // Every attribute of an element must be one it knows: a misspelt one
    // would otherwise be silently ignored.
    bool onlyAttributes(std::initializer_list<const char *> known)
    {
        // Compares each attribute of the current start element with the list. The first unknown
        // one fails, naming itself and its element.
        for (const QXmlStreamAttribute &a : m_xml.attributes()) {
            bool ok = false;
            for (const char *k : known)
                ok = ok || a.name() == QLatin1String(k);
            if (!ok)
                return fail(QStringLiteral("unknown attribute \"%1\" on <%2>").arg(a.name(), m_xml.name()));
        }
        return true;
    }

    // Writes *value only when the attribute is present, numeric, finite and within [low, high]. An
    // absent optional attribute leaves the caller's preset value. For example, height "12.5" with
    // the range 0..2000 gives 12.5, while "abc" or "-1" fails.
    bool number(const char *name, double low, double high, double *value, bool required)
    {
        const QStringView raw = m_xml.attributes().value(QLatin1String(name));
        if (raw.isNull()) {
            if (required)
                return fail(QStringLiteral("<%1> needs the attribute \"%2\"").arg(m_xml.name(), QLatin1String(name)));
            return true;
        }
        bool ok = false;
        const double v = raw.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(QStringLiteral("\"%1\" is not a number: \"%2\"").arg(QLatin1String(name), raw));
        if (v < low || v > high)
            return fail(QStringLiteral("\"%1\" must be between %2 and %3, not %4").arg(QLatin1String(name)).arg(low).arg(high).arg(v));
        *value = v;
        return true;
    }

    // Accepts exactly true, 1 or yes and false, 0 or no, with case counting. An absent attribute
    // leaves *value as it was.
    bool flag(const char *name, bool *value)
    {
        const QStringView raw = m_xml.attributes().value(QLatin1String(name));
        if (raw.isNull())
            return true;
        if (raw == QLatin1String("true") || raw == QLatin1String("1") || raw == QLatin1String("yes"))
            *value = true;
        else if (raw == QLatin1String("false") || raw == QLatin1String("0") || raw == QLatin1String("no"))
            *value = false;
        else
            return fail(QStringLiteral("\"%1\" must be true or false, not \"%2\"").arg(QLatin1String(name), raw));
        return true;
    }

    // An absent attribute gives an empty string, so callers treat absent and empty alike.
    QString text(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }

    bool readDocument(ReportTemplate *t)
    {
        // Limits entity expansion, so a document of nested entities cannot grow without bound
        // while it is read.
        m_xml.setEntityExpansionLimit(1000);
        while (!m_xml.atEnd() && !m_xml.isStartElement())
            m_xml.readNext();
        if (m_xml.hasError())
            return xmlError();
        if (!m_xml.isStartElement())
            return fail(QStringLiteral("the file holds no report"), 1);
        if (m_xml.name() != QLatin1String("report"))
            return fail(QStringLiteral("the first element must be <report>, not <%1>").arg(m_xml.name()));
        if (!onlyAttributes({"name", "version"}))
            return false;
        const QString version = text("version");
        // A missing version is taken as the known one; any other value is refused.
        if (!version.isEmpty() && version != QLatin1String("1"))
            return fail(QStringLiteral("version %1 of the format is not known to this program").arg(version));
        t->name = text("name");
        bool sawPage = false;
        // readNextStartElement returns false at </report> or on an XML error, which is why the
        // stream's error is checked after the loop.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("page")) {
                if (sawPage)
                    return fail(QStringLiteral("a report has one <page>"));
                sawPage = true;
                if (!readPage(t))
                    return false;
            } else if (m_xml.name() == QLatin1String("band")) {
                if (!readBand(t))
                    return false;
            } else {
                return fail(QStringLiteral("unknown element <%1> in <report>").arg(m_xml.name()));
            }
        }
        if (m_xml.hasError())
            return xmlError();
        // Anything after the report's end is a mistake too.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return fail(QStringLiteral("text after the end of <report>"));
        }
        // A PrematureEndOfDocumentError is let through at this point; any other stream error still
        // fails.
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return xmlError();
        return checkWhole(t);
    }

    // A size name sets a base of A3, A4, A5 or Letter in millimetres, and the template's default
    // is A4 portrait. Width and height then override either side, and the orientation orders the
    // two. For example, size="A4" with orientation="landscape" gives 297 x 210.
    bool readPage(ReportTemplate *t)
    {
        if (!onlyAttributes({"size", "orientation", "width", "height", "margin-left", "margin-top", "margin-right",
                             "margin-bottom", "margins"}))
            return false;
        const QString size = text("size");
        if (size.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
            t->pageSize = QSizeF(210, 297);
        else if (size.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
            t->pageSize = QSizeF(148, 210);
        else if (size.compare(QLatin1String("A3"), Qt::CaseInsensitive) == 0)
            t->pageSize = QSizeF(297, 420);
        else if (size.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
            t->pageSize = QSizeF(215.9, 279.4);
        else if (!size.isEmpty())
            return fail(QStringLiteral("unknown page size \"%1\": use A3, A4, A5, Letter or width and height").arg(size));
        double w = t->pageSize.width(), h = t->pageSize.height();
        if (!number("width", 20, MaxReportPageMm, &w, false) || !number("height", 20, MaxReportPageMm, &h, false))
            return false;
        const QString orientation = text("orientation");
        // Landscape puts the longer side across, whatever order the sides were given in. Portrait
        // keeps the given order, so width 300 with height 200 stays 300 x 200.
        if (orientation == QLatin1String("landscape"))
            t->pageSize = QSizeF(std::max(w, h), std::min(w, h));
        else if (orientation.isEmpty() || orientation == QLatin1String("portrait"))
            t->pageSize = QSizeF(w, h);
        else
            return fail(QStringLiteral("orientation must be portrait or landscape, not \"%1\"").arg(orientation));
        // -1 marks "margins" as absent, since a given value must be 0 or more. When present it
        // sets all four margins, and each margin-* attribute then overrides its own side.
        double all = -1;
        if (!number("margins", 0, 200, &all, false))
            return false;
        if (all >= 0)
            t->marginLeft = t->marginTop = t->marginRight = t->marginBottom = all;
        if (!number("margin-left", 0, 200, &t->marginLeft, false) || !number("margin-top", 0, 200, &t->marginTop, false)
            || !number("margin-right", 0, 200, &t->marginRight, false)
            || !number("margin-bottom", 0, 200, &t->marginBottom, false))
            return false;
        // Each direction must keep more than 10 mm between its margins. On A4 portrait, left 100
        // plus right 100 makes 200, which is refused because 200 >= 210 - 10.
        if (t->marginLeft + t->marginRight >= t->pageSize.width() - 10
            || t->marginTop + t->marginBottom >= t->pageSize.height() - 10)
            return fail(QStringLiteral("the margins leave no room on the page"));
        // <page> takes no content; anything inside it is skipped, which leaves the stream at
        // </page> as the loop in readDocument needs.
        m_xml.skipCurrentElement();
        return !m_xml.hasError() || xmlError();
    }

    // Reads one <band>, checks its kind, dataset, height and flags, then reads each child element
    // as an object. The band is appended only when all of these succeed.
    bool readBand(ReportTemplate *t)
    {
        ReportBand band;
        // The line is taken before reading on, so checkWhole can point at the band's start tag.
        band.line = int(m_xml.lineNumber());
        if (!onlyAttributes({"kind", "dataset", "height", "can-grow", "start-new-page"}))
            return false;
        static const struct
        {
            const char *name;
            ReportBand::Kind kind;
        } kinds[] = {{"title", ReportBand::Kind::Title},     {"page-header", ReportBand::Kind::PageHeader},
                     {"data", ReportBand::Kind::Data},       {"detail", ReportBand::Kind::Detail},
                     {"summary", ReportBand::Kind::Summary}, {"page-footer", ReportBand::Kind::PageFooter}};
        const QString kind = text("kind");
        bool known = false;
        // The loop does not break, but the kind names differ, so at most one entry matches. An
        // absent kind is an empty string and matches none.
        for (const auto &k : kinds)
            if (kind == QLatin1String(k.name)) {
                band.kind = k.kind;
                known = true;
            }
        if (!known)
            return fail(QStringLiteral("unknown band kind \"%1\": use title, page-header, data, detail, summary or "
                                       "page-footer")
                            .arg(kind));
        band.dataset = text("dataset");
        // Data and detail bands need a valid dataset name; every other kind must have none.
        const bool needsDataset = band.kind == ReportBand::Kind::Data || band.kind == ReportBand::Kind::Detail;
        if (needsDataset && !IsName(band.dataset))
            return fail(QStringLiteral("a %1 band needs a dataset name").arg(kind));
        if (!needsDataset && !band.dataset.isEmpty())
            return fail(QStringLiteral("a %1 band takes no dataset").arg(kind));
        // Height is required and must lie within 0..MaxReportPageMm. can-grow and start-new-page
        // keep their defaults (false) when absent.
        if (!number("height", 0, MaxReportPageMm, &band.height, true) || !flag("can-grow", &band.canGrow)
            || !flag("start-new-page", &band.startNewPage))
            return false;
        while (m_xml.readNextStartElement()) {
            // m_objects counts the objects in all bands, so the limit applies to the whole
            // template rather than to each band.
            if (++m_objects > MaxReportObjects)
                return fail(QStringLiteral("more than %1 objects: the template is too large").arg(MaxReportObjects));
            ReportObject object;
            if (!readObject(&object))
                return false;
            band.objects.append(object);
        }
        if (m_xml.hasError())
            return xmlError();
        t->bands.append(band);
        return true;
    }

    // The element name picks the kind. x, y, width and height are then required for every kind.
    // Only lines may have negative width and height, since a line runs from (x, y) to (x + width,
    // y + height); width -30 draws it leftwards.
    bool readObject(ReportObject *o)
    {
        o->line = int(m_xml.lineNumber());
        const QStringView element = m_xml.name();
        if (element == QLatin1String("text"))
            o->kind = ReportObject::Kind::Text;
        else if (element == QLatin1String("picture"))
            o->kind = ReportObject::Kind::Picture;
        else if (element == QLatin1String("line"))
            o->kind = ReportObject::Kind::Line;
        else if (element == QLatin1String("frame"))
            o->kind = ReportObject::Kind::Frame;
        else
            return fail(QStringLiteral("unknown object <%1>: use text, picture, line or frame").arg(element));
        const bool isLine = o->kind == ReportObject::Kind::Line;
        const double low = isLine ? -MaxReportPageMm : 0;
        if (!number("x", 0, MaxReportPageMm, &o->x, true) || !number("y", 0, MaxReportPageMm, &o->y, true)
            || !number("width", low, MaxReportPageMm, &o->width, true)
            || !number("height", low, MaxReportPageMm, &o->height, true))
            return false;
        // The position attributes are read before the per-kind check of names, so each list must
        // repeat x, y, width and height.
        switch (o->kind) {
        case ReportObject::Kind::Text:
            return readText(o);
        case ReportObject::Kind::Picture:
            if (!onlyAttributes({"x", "y", "width", "height", "column"}))
                return false;
            o->column = text("column");
            if (!IsName(o->column))
                return fail(QStringLiteral("<picture> needs the column that holds the picture"));
            break;
        case ReportObject::Kind::Line:
        case ReportObject::Kind::Frame:
            if (!onlyAttributes({"x", "y", "width", "height", "pen"}) || !number("pen", 0, 10, &o->penWidth, false))
                return false;
            break;
        }
        // Pictures, lines and frames take no content; skipping leaves the stream at their end tag
        // for readBand's loop.
        m_xml.skipCurrentElement();
        return !m_xml.hasError() || xmlError();
    }

    bool readText(ReportObject *o)
    {
        if (!onlyAttributes({"x", "y", "width", "height", "font", "size", "bold", "italic", "align", "valign", "wrap",
                             "format", "decimals", "pattern"}))
            return false;
        // The family keeps ReportFontSpec's default when the attribute is absent or empty.
        if (!text("font").isEmpty())
            o->font.family = text("font");
        if (!number("size", 4, 96, &o->font.pointSize, false) || !flag("bold", &o->font.bold)
            || !flag("italic", &o->font.italic) || !flag("wrap", &o->wordWrap))
            return false;
        // Alignment defaults to left and top; the horizontal and vertical choices are ORed into Qt
        // alignment bits.
        int horizontal = Qt::AlignLeft, vertical = Qt::AlignTop;
        const QString align = text("align");
        if (align == QLatin1String("center"))
            horizontal = Qt::AlignHCenter;
        else if (align == QLatin1String("right"))
            horizontal = Qt::AlignRight;
        else if (!align.isEmpty() && align != QLatin1String("left"))
            return fail(QStringLiteral("align must be left, center or right, not \"%1\"").arg(align));
        const QString valign = text("valign");
        if (valign == QLatin1String("center"))
            vertical = Qt::AlignVCenter;
        else if (valign == QLatin1String("bottom"))
            vertical = Qt::AlignBottom;
        else if (!valign.isEmpty() && valign != QLatin1String("top"))
            return fail(QStringLiteral("valign must be top, center or bottom, not \"%1\"").arg(valign));
        o->alignment = horizontal | vertical;
        const QString format = text("format");
        if (format == QLatin1String("number"))
            o->format.kind = ReportFormat::Kind::Number;
        else if (format == QLatin1String("money"))
            o->format.kind = ReportFormat::Kind::Money;
        else if (format == QLatin1String("date"))
            o->format.kind = ReportFormat::Kind::Date;
        else if (!format.isEmpty())
            return fail(QStringLiteral("format must be number, money or date, not \"%1\"").arg(format));
        // The default number of decimals depends on the format: 0 for number and 2 for the rest.
        // format="number" without decimals shows no places, and format="money" shows 2.
        double decimals = o->format.kind == ReportFormat::Kind::Number ? 0 : 2;
        if (!number("decimals", 0, 10, &decimals, false))
            return false;
        o->format.decimals = int(decimals);
        o->format.datePattern = text("pattern");
        // The line is taken before the content is read, because readElementText moves the stream
        // to the end tag and a bracket error should point at the element's start.
        const int line = int(m_xml.lineNumber());
        // A child element inside <text> becomes an XML error rather than being flattened into the
        // text.
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            return xmlError();
        QString reason;
        if (!ParseReportText(content, &o->parts, &reason))
            return fail(reason, line);
        return true;
    }

    // A report has at most one data band, and each detail band must come after it. Every other
    // kind may appear once. Each band must fit the page height between the margins, and header
    // plus footer must leave more than 10 mm. For example, A4 with 10 mm margins leaves 277 mm, so
    // a header of 150 plus a footer of 120 makes 270, which fails against 267.
    bool checkWhole(const ReportTemplate *t)
    {
        int data = 0;
        QSet<ReportBand::Kind> once;
        for (const ReportBand &b : t->bands) {
            if (b.kind == ReportBand::Kind::Data) {
                ++data;
                if (data > 1)
                    return fail(QStringLiteral("a report has at most one data band"), b.line);
            } else if (b.kind == ReportBand::Kind::Detail) {
                if (data == 0)
                    return fail(QStringLiteral("a detail band must follow the data band"), b.line);
            } else if (once.contains(b.kind)) {
                return fail(QStringLiteral("this kind of band appears twice"), b.line);
            } else {
                once.insert(b.kind);
            }
            const double usable = t->pageSize.height() - t->marginTop - t->marginBottom;
            if (b.height > usable)
                return fail(QStringLiteral("the band is taller than the page"), b.line);
        }
        const ReportBand *header = t->band(ReportBand::Kind::PageHeader);
        const ReportBand *footer = t->band(ReportBand::Kind::PageFooter);
        const double usable = t->pageSize.height() - t->marginTop - t->marginBottom;
        // readPage keeps the usable height above 10 mm, so with neither band the sum of 0 never
        // fails. That is why footer is dereferenced only when a header is missing and the check
        // failed.
        if ((header ? header->height : 0) + (footer ? footer->height : 0) > usable - 10)
            return fail(QStringLiteral("the page header and footer leave no room for the data"),
                        header ? header->line : footer->line);
        return true;
    }

    QXmlStreamReader m_xml;
    QString m_file;
    QString m_reason;
    // Line of the first error, 0 until fail runs.
    int m_errorLine = 0;
    // Objects read so far in all bands, compared with MaxReportObjects.
    int m_objects = 0;
};

} // namespace

// Scans left to right, gathering literal characters and turning each bracketed span into a part. A
// literal run is flushed only when non-empty, so adjacent expressions get no empty part between
// them. For example, "Page [Page] of [Pages]" gives the literal "Page ", then Page, the literal "
// of " and Pages.
bool ParseReportText(const QString &text, QVector<ReportTextPart> *parts, QString *reason)
{
    parts->clear();
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            ReportTextPart part;
            part.text = literal;
            parts->append(part);
            literal.clear();
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            // "[[" becomes one "[" and the second bracket is skipped. A lone "]" is literal, so
            // "]]" stays as two brackets.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
                literal += c;
                ++i;
                continue;
            }
            // An expression ends at the first "]", so an expression can neither contain one nor
            // nest.
            const int close = text.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) {
                *reason = QStringLiteral("a \"[\" without its \"]\"; write \"[[\" for the bracket itself");
                return false;
            }
            ReportTextPart part;
            // On error, parts keeps whatever was added so far; callers use only the reason.
            if (!ParseExpression(text.mid(i + 1, close - i - 1), &part, reason))
                return false;
            flush();
            parts->append(part);
            // Resumes after the "]", which the loop's ++i steps past.
            i = close;
        } else {
            literal += c;
        }
    }
    flush();
    return true;
}

std::shared_ptr<const ReportTemplate> ParseReportTemplate(const QByteArray &text, const QString &fileName,
                                                          ReportTemplateError *error)
{
    if (text.size() > MaxReportTemplateBytes) {
        *error = {fileName, 0, QStringLiteral("the template is larger than %1 KiB").arg(MaxReportTemplateBytes / 1024)};
        return nullptr;
    }
    return Reader(text, fileName).read(error);
}

std::shared_ptr<const ReportTemplate> LoadReportTemplate(const QString &path, ReportTemplateError *error)
{
    // Errors name the file by its base name only, not by the full path.
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = {name, 0, QStringLiteral("the file cannot be read: %1").arg(file.errorString())};
        return nullptr;
    }
    if (file.size() > MaxReportTemplateBytes) {
        *error = {name, 0, QStringLiteral("the template is larger than %1 KiB").arg(MaxReportTemplateBytes / 1024)};
        return nullptr;
    }
    // At most one byte over the limit is read, so a file that grew after the size check still
    // exceeds the limit and is refused by ParseReportTemplate.
    return ParseReportTemplate(file.read(MaxReportTemplateBytes + 1), name, error);
}
