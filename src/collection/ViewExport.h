#pragma once

#include "platform/firebird/FbStatement.h"

#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <functional>

// A grid view written to a file: what the view shows, as plain values, and
// the writers of the three file formats (XLSX, XML Spreadsheet 2003, HTML).
// Nothing here knows a widget; the page builds the value from its grid.

enum class ExportColumnType {
    Text,
    Integer, // qint64
    Number,  // double
    Date,    // QDate
    Picture, // QByteArray: the picture's bytes as stored
};

struct ExportedColumn
{
    QString caption;
    ExportColumnType type = ExportColumnType::Text;
    // Whole numbers shown with thousands separators, as the grid shows them.
    bool thousands = false;
    // Width on screen in pixels; 0 when the view gives none.
    int width = 0;
};

struct ExportedView
{
    // The view's name, for the sheet and the page title.
    QString title;
    QVector<ExportedColumn> columns;
    // One value per column, in the view's row order; a null QVariant is an
    // empty cell. Text cells hold the text the view shows.
    QVector<QVector<QVariant>> rows;
    // The box a picture fills on screen, in pixels; the XLSX rows and the
    // HTML pictures are sized to it.
    QSize pictureSize{145, 70};

    bool hasPictures() const;
};

// The type a list field exports as. The country and status cells show text
// that is not their stored value, so they export as that text.
ExportColumnType ExportTypeOf(const QString &field, FbColumn::Kind kind);

// Progress and stop, shared by the writers. progress(done, total) counts
// rows; a set stop flag ends the export before anything replaces the target.
struct ExportControl
{
    std::function<void(int done, int total)> progress;
    const std::atomic<bool> *stop = nullptr;

    bool stopped() const { return stop && stop->load(); }
    void report(int done, int total) const
    {
        if (progress)
            progress(done, total);
    }
};

struct ExportResult
{
    bool ok = false;
    bool stopped = false;
    // Why the file was not written, for the user; empty when ok or stopped.
    QString error;

    static ExportResult done() { return {true, false, {}}; }
    static ExportResult stop() { return {false, true, {}}; }
    static ExportResult failed(const QString &error) { return {false, false, error}; }
};

// Each writer writes the whole file under a temporary name beside the target
// and renames it over the target only when everything was written: a
// failure or a stop leaves an existing target as it was.
ExportResult WriteViewXlsx(const ExportedView &view, const QString &file, const ExportControl &control = {});
// Pictures are left out: the format has no place for them.
ExportResult WriteViewXml(const ExportedView &view, const QString &file, const ExportControl &control = {});
// A table with a caption row; pictures go as files into the folder
// HtmlPictureFolder(file) and are referenced relative to the page.
ExportResult WriteViewHtml(const ExportedView &view, const QString &file, const ExportControl &control = {});

// "<folder>/<name>_files" for "<folder>/<name>.html".
QString HtmlPictureFolder(const QString &htmlFile);

// The text without the characters XML 1.0 forbids (controls other than tab,
// line feed and carriage return, lone surrogates, U+FFFE and U+FFFF), which
// no reader of the written files would accept.
QString XmlSafeText(const QString &text);
// The text escaped for HTML content and attribute values.
QString HtmlEscaped(const QString &text);

// The file of page `page` (from 1) of a picture export: the chosen name's
// extension, whatever it is, replaced by the page number and `extension`,
// or both appended when the name has none ("view.jpg" and "view" give
// "view1.jpg"). The name is taken as plain text.
QString PagePictureFileName(const QString &chosen, int page, const QString &extension);

// Files written under temporary names beside their targets. commit() makes
// them durable and renames each over its target, the file added first last
// (a page after the pictures it shows); whatever was not committed is
// removed when the set goes.
class StagedFiles
{
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;
    ~StagedFiles();

    // A new empty file beside target to write into: its path, or an empty
    // text with *error telling why it could not be made.
    QString add(const QString &target, QString *error);
    bool commit(QString *error);
    // Removes the temporary files now.
    void discard();

private:
    struct Staged
    {
        QString temporary;
        QString target;
    };
    QVector<Staged> m_files;
};

// "Could not write the file ...: reason", the text the writers fail with.
QString WriteFailedText(const QString &file, const QString &reason);
