#pragma once

#include "collection/ViewExport.h"
#include "platform/report/ReportEngine.h"

// The laid-out report written to files. Painted formats draw each page
// (PDF, and one picture per page); the others are streamed from a grid of
// the printed bands: a row per band, a cell per text, the columns given by
// the texts' left edges across the whole report. Every writer stages its
// files beside the targets and renames them only when all was written, so
// a failed or stopped export leaves the earlier file whole.

enum class ReportExportFormat { Pdf, Xlsx, Rtf, Txt, Csv, Xml, Html, Ods, Odt, Dbf, Bmp, Jpeg, Tiff, Gif };

struct ReportExportFormatInfo
{
    ReportExportFormat format;
    const char *action;    // object name of the window's action
    const char *caption;   // its caption
    const char *extension; // without the dot
    const char *filter;    // for the file chooser
    bool painted;
};
const QVector<ReportExportFormatInfo> &ReportExportFormats();
const ReportExportFormatInfo &ReportExportInfo(ReportExportFormat format);

// The product's name and year, written as the creator where a format has one.
inline constexpr const char *ReportCreator = "Kalvor 2014";

struct ReportExportOptions
{
    QString file;
    int firstPage = 0; // from 0
    int lastPage = -1; // -1: the last
    double imageDpi = 96; // pictures of pages
    int jpegQuality = 90;
};

// The files written: one, or one per page for pictures.
struct ReportExportOutcome
{
    ExportResult result;
    QStringList files;
};

ReportExportOutcome ExportReport(const ReportEngine &engine, ReportExportFormat format, const ReportExportOptions &options,
                                 const ExportControl &control = {});

// The grid of printed bands the streamed formats are written from.
struct ReportGrid
{
    int columns = 0;
    QVector<QStringList> rows; // each exactly `columns` cells
};
ReportGrid BuildReportGrid(const ReportEngine &engine, int firstPage, int lastPage, const ExportControl &control = {});

// Field names of a DBF file for the grid's columns: up to 10 characters,
// upper case, unique ("F1".."Fn" style when nothing better is given).
QStringList DbfFieldNames(int columns);
