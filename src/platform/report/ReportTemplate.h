#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// A report template: the page, the bands and what each band draws. Templates
// are plain data read from our own XML files (*.krt); nothing in them is
// ever run, and every number is checked against a sane range when read.
// Positions and sizes are millimetres from the band's top left corner.

struct ReportFontSpec
{
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool operator==(const ReportFontSpec &) const = default;
};

// One piece of a text object: literal text, or a value put in when drawn.
struct ReportTextPart
{
    enum class Kind { Literal, Field, Page, Pages, Date, Sum, Count };
    Kind kind = Kind::Literal;
    QString text;    // Literal: the text
    QString dataset; // Field, Sum, Count
    QString column;  // Field, Sum
    bool operator==(const ReportTextPart &) const = default;
};

// How the values of a text's fields are written.
struct ReportFormat
{
    enum class Kind { None, Number, Money, Date };
    Kind kind = Kind::None;
    int decimals = 2;     // Number, Money
    QString datePattern;  // Date; empty: the locale's short date
    bool operator==(const ReportFormat &) const = default;
};

struct ReportObject
{
    enum class Kind { Text, Picture, Line, Frame };
    Kind kind = Kind::Text;
    double x = 0, y = 0, width = 0, height = 0;
    // Text
    QVector<ReportTextPart> parts;
    ReportFontSpec font;
    int alignment = 0; // Qt::Alignment bits
    bool wordWrap = true;
    ReportFormat format;
    // Picture: the master's column holding it
    QString column;
    // Line: from (x, y) to (x + width, y + height); Line and Frame
    double penWidth = 0.2;
    int line = 0; // its line in the file, for messages
};

struct ReportBand
{
    enum class Kind { Title, PageHeader, Data, Detail, Summary, PageFooter };
    Kind kind = Kind::Data;
    QString dataset; // Data: the master; Detail: a set linked to it by key
    double height = 0;
    bool canGrow = false;
    bool startNewPage = false;
    QVector<ReportObject> objects;
    int line = 0;
};

struct ReportTemplate
{
    QString name;
    QSizeF pageSize{210, 297};
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QVector<ReportBand> bands; // in the file's order

    const ReportBand *band(ReportBand::Kind kind) const;
    QVector<const ReportBand *> bandsOf(ReportBand::Kind kind) const;
    double printableWidth() const { return pageSize.width() - marginLeft - marginRight; }
};

// Why a template could not be read: the file, the line and the reason.
struct ReportTemplateError
{
    QString file;
    int line = 0;
    QString reason;
    QString message() const; // "file:line: reason"
};

// Reads a template from its text. fileName only names it in errors. On
// failure returns null and fills *error.
std::shared_ptr<const ReportTemplate> ParseReportTemplate(const QByteArray &text, const QString &fileName,
                                                          ReportTemplateError *error);
// Reads a template file; a missing, unreadable or oversized file is an error
// like any other.
std::shared_ptr<const ReportTemplate> LoadReportTemplate(const QString &path, ReportTemplateError *error);

// Splits a text object's content into its parts: [dataset.COLUMN], [Page],
// [Pages], [Date], [Sum(dataset.COLUMN)], [Count(dataset)]; "[[" is a
// literal "[". Returns false with a reason for anything else in brackets.
bool ParseReportText(const QString &text, QVector<ReportTextPart> *parts, QString *reason);

// Limits that keep a bad or hostile template from exhausting the program.
constexpr qint64 MaxReportTemplateBytes = 1024 * 1024;
constexpr int MaxReportObjects = 5000;
constexpr double MaxReportPageMm = 2000;
