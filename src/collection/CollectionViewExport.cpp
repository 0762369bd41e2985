/*
 * Exports the Collection grid's active view as a workbook, XML, HTML or one picture per printed
 * page. ExportActiveView shows the busy state and the final message and calls WriteActiveView. For
 * picture formats, WriteActiveView renders pages through CollectionPrintDocument into staged
 * files. For the other formats it builds an ExportedView of typed cell values and picture bytes
 * and passes it to the xlsx, XML or HTML writer. Errors thrown on the way become failed
 * ExportResults, and the progress callback keeps the busy box painted.
 */
#include "collection/CollectionViewExport.h"

#include "collection/CollectionGridModel.h"
#include "collection/CollectionPictureCache.h"
#include "collection/CollectionPrintView.h"
#include "collection/FormKalvorCollection.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "db/DatabaseUi.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>

namespace {

const QString ExportingStatus = QStringLiteral("Exporting Records...");

// The status column gives text while this lives, as the file wants it.
class ExportingGrid
{
public:
    // setExporting stays true for the object's lifetime and is cleared in the destructor,
    // including when an exception leaves the export.
    explicit ExportingGrid(TfrmKalvorCollectionGrid &grid)
        : m_grid(grid)
    {
        m_grid.setExporting(true);
    }
    ~ExportingGrid() { m_grid.setExporting(false); }

private:
    TfrmKalvorCollectionGrid &m_grid;
};

// Text columns take the shown text, with an empty text becoming null. Other types take the stored
// value converted, with a null or invalid value becoming null. A date-time value keeps only its
// date.
QVariant ExportedValue(ExportColumnType type, const QModelIndex &cell)
{
    if (type == ExportColumnType::Text) {
        const QString text = cell.data(Qt::DisplayRole).toString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    const QVariant stored = cell.data(Qt::EditRole);
    if (stored.isNull() || !stored.isValid())
        return {};
    switch (type) {
    case ExportColumnType::Integer:
        return stored.toLongLong();
    case ExportColumnType::Number:
        return stored.toDouble();
    case ExportColumnType::Date:
        return stored.typeId() == QMetaType::QDateTime ? stored.toDateTime().date() : stored.toDate();
    case ExportColumnType::Text:
    case ExportColumnType::Picture:
        break;
    }
    return {};
}

} // namespace

namespace {

struct FormatTexts
{
    const char *filter;
    const char *suffix;
};

// Gives the filter text and suffix for each format; a value outside the enum gives empty strings.
FormatTexts TextsOf(ViewExportFormat format)
{
    switch (format) {
    case ViewExportFormat::Xlsx:
        return {"Excel Workbook (*.xlsx)", "xlsx"};
    case ViewExportFormat::Xml:
        return {"XML Document (*.xml)", "xml"};
    case ViewExportFormat::Html:
        return {"HTML file (*.html)", "html"};
    case ViewExportFormat::Jpg:
        return {"JPEG Files (*.jpg)", "jpg"};
    case ViewExportFormat::Bmp:
        return {"BMP Files (*.bmp)", "bmp"};
    }
    return {"", ""};
}

} // namespace

QString ViewExportFilter(ViewExportFormat format)
{
    return QString::fromLatin1(TextsOf(format).filter);
}

QString ViewExportSuffix(ViewExportFormat format)
{
    return QString::fromLatin1(TextsOf(format).suffix);
}

QString ViewExportProposedName(ViewExportFormat format)
{
    // Only HTML gets a proposed file name.
    return format == ViewExportFormat::Html ? QStringLiteral("index.html") : QString();
}

bool ViewExportPicturesByDefault(GridView view)
{
    // Pictures are exported by default for every view except tvListDetails.
    return view != GridView::tvListDetails;
}

ExportedView ExportedGridView(TfrmKalvorCollectionGrid &grid, bool withPictures, FbAttachment *pictures)
{
    const GridView shown = grid.view();
    const CollectionGridModel *model = grid.model();
    const CachedDataSet *rows = grid.dataSet();
    ExportedView out;
    out.title = GridViewCaption(shown);
    out.pictureSize = model->pictureSize();
    // Without a data set, only the title and picture size are filled, and there are no columns or
    // rows.
    if (!rows)
        return out;

    QVector<int> columns;
    for (const GridField &field : grid.shownFields(shown)) {
        const int column = model->columnOf(field.name);
        // Shown fields with no model column are skipped. This keeps out.columns and columns
        // parallel, so entry i of both describes the same export column.
        if (column < 0)
            continue;
        ExportedColumn exported;
        exported.caption = field.caption;
        exported.width = field.width;
        if (model->isPictureColumn(column)) {
            // Picture columns are dropped entirely when pictures are off. When pictures are on,
            // they take the picture width instead of the grid width.
            if (!withPictures)
                continue;
            exported.type = ExportColumnType::Picture;
            exported.width = out.pictureSize.width();
        } else {
            exported.type = ExportTypeOf(field.name, rows->field(column).kind);
            // As the grid shows it.
            exported.thousands = field.name == QLatin1String("MINTAGE");
        }
        out.columns.append(exported);
        columns.append(column);
    }

    QHash<int, RecordPictureBytes> bytes;
    // Picture bytes for all rows are read in one call. This happens only when a picture column
    // remains and an attachment is given; otherwise every picture cell is null.
    if (out.hasPictures() && pictures) {
        QVector<int> ids;
        ids.reserve(model->rowCount());
        for (int row = 0; row < model->rowCount(); ++row)
            ids.append(model->recordId(row));
        bytes = ReadRecordPictureBytes(*pictures, ids, model->largePictures());
    }

    // Set only after the picture read, so the status cells give text while the row values are
    // taken.
    const ExportingGrid exporting(grid);
    out.rows.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        QVector<QVariant> values;
        values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const int column = columns[i];
            const ExportColumnType type = out.columns[i].type;
            if (type != ExportColumnType::Picture) {
                values.append(ExportedValue(type, model->index(row, column)));
                continue;
            }
            const auto found = bytes.constFind(model->recordId(row));
            // The front picture column takes the front bytes, and any other picture column takes
            // the back bytes. A record with no entry, or with empty bytes, gives null.
            const QByteArray picture = found == bytes.cend() ? QByteArray()
                                       : column == model->frontPictureColumn() ? found->front
                                                                                : found->back;
            values.append(picture.isEmpty() ? QVariant() : QVariant(picture));
        }
        out.rows.append(values);
    }
    return out;
}

ExportResult WriteViewPages(const CollectionPrintInput &input, const QString &file, ViewExportFormat format,
                            const ExportControl &control)
{
    const bool jpeg = format == ViewExportFormat::Jpg;
    const QString extension = ViewExportSuffix(format);
    const QPageLayout layout = CollectionPageLayout(input.view);
    // One image is reused for every page, so it is filled white before each paint.
    QImage page(layout.fullRectPixels(ViewPageDpi).size(), QImage::Format_RGB32);
    // Pixels per metre come from dots per inch, an inch being 0.0254 m. For example, 96 dpi gives
    // qRound(3779.5) = 3780.
    const int dotsPerMeter = qRound(ViewPageDpi / 0.0254);
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    const CollectionPrintDocument document(input, layout, &page);

    StagedFiles staged;
    QString error;
    const int pages = document.pageCount();
    for (int p = 0; p < pages; ++p) {
        // A stop is checked before each page, and it returns before anything is committed.
        if (control.stopped())
            return ExportResult::stop();
        page.fill(Qt::white);
        {
            // The painter ends with this block, so painting is finished before the image is saved.
            // File names number the pages from 1.
            QPainter painter(&page);
            document.paintPage(painter, p);
        }
        const QString target = PagePictureFileName(file, p + 1, extension);
        // Each page goes to a temporary staged file for its target. The staged files are committed
        // only after every page has succeeded.
        const QString temporary = staged.add(target, &error);
        if (temporary.isEmpty())
            return ExportResult::failed(error);
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return ExportResult::failed(WriteFailedText(target, out.errorString()));
        // JPEG is saved at quality 90 and BMP with the default. The error text is the file's own
        // when there is one, otherwise it reports that encoding failed.
        if (!page.save(&out, jpeg ? "JPG" : "BMP", jpeg ? 90 : -1) || !out.flush())
            return ExportResult::failed(WriteFailedText(target, out.error() != QFileDevice::NoError ? out.errorString()
                                                                                                   : QStringLiteral("the picture could not be encoded")));
        control.report(p + 1, pages);
    }
    if (!staged.commit(&error))
        return ExportResult::failed(error);
    return ExportResult::done();
}

namespace {

ExportResult WriteActiveView(TfrmKalvorCollection &page, ViewExportFormat format, const QString &file,
                             std::optional<bool> pictures, const ExportControl &control)
{
    TfrmKalvorCollectionGrid &grid = *page.grid();
    FbAttachment *db = page.mainDataSet().attachment();
    try {
        // Picture formats render pages from the print input and ignore the pictures choice.
        if (format == ViewExportFormat::Jpg || format == ViewExportFormat::Bmp)
            return WriteViewPages(ActiveViewPrintInput(grid, db, QString()), file, format, control);
        // XML never carries pictures. For the other formats, an explicit choice wins over the
        // view's default.
        const bool withPictures = format != ViewExportFormat::Xml && pictures.value_or(ViewExportPicturesByDefault(grid.view()));
        const ExportedView view = ExportedGridView(grid, withPictures, db);
        if (format == ViewExportFormat::Xlsx)
            return WriteViewXlsx(view, file, control);
        if (format == ViewExportFormat::Xml)
            return WriteViewXml(view, file, control);
        return WriteViewHtml(view, file, control);
    } catch (const KalvorError &e) {
        return ExportResult::failed(e.message());
    } catch (const std::exception &e) {
        return ExportResult::failed(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

bool ExportActiveView(TfrmKalvorCollection &page, ViewExportFormat format, const QString &file, DatabaseUi &ui,
                      std::optional<bool> pictures)
{
    // An empty file name returns false without any busy state or message.
    if (file.isEmpty())
        return false;
    TfrmKalvorCollectionGrid &grid = *page.grid();
    ExportResult result;
    {
        ui.busyBegin(ExportingStatus);
        // The grid is not drawn while its status cells give text.
        grid.setUpdatesEnabled(false);
        // When this block ends, the guard re-enables drawing and ends the busy state, before any
        // message is shown.
        const auto restore = qScopeGuard([&] {
            grid.setUpdatesEnabled(true);
            ui.busyEnd();
        });
        // The busy box is painted again now and then, so it stays drawn.
        QElapsedTimer painted;
        painted.start();
        ExportControl control;
        // At most every 100 ms, the busy text is set again so the box is repainted. The page
        // counts are not used.
        control.progress = [&](int, int) {
            if (painted.elapsed() >= 100) {
                ui.busyBegin(ExportingStatus);
                painted.restart();
            }
        };
        result = WriteActiveView(page, format, file, pictures, control);
    }
    // A stopped export shows no message; a failure shows the error text.
    if (result.ok)
        ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Export successfully completed."));
    else if (!result.stopped)
        ui.showMessage(DatabaseUi::MessageKind::Error,
                       QStringLiteral("The view could not be exported.") + QLatin1Char('\n') + QStringLiteral("Error Message: ") + result.error);
    return result.ok;
}
