#pragma once

#include "collection/GridViews.h"
#include "collection/ViewExport.h"

#include <optional>

class DatabaseUi;
class FbAttachment;
class TfrmKalvorCollection;
class TfrmKalvorCollectionGrid;
struct CollectionPrintInput;

// "Export View" of the Collection page: the active grid view into a
// workbook, an XML spreadsheet or an HTML page, or its printout as pictures.

enum class ViewExportFormat { Xlsx, Xml, Html, Jpg, Bmp };

// The save dialog's filter ("Excel Workbook (*.xlsx)", ...), the suffix a
// name without one gets, and the name it proposes ("index.html" for HTML,
// none otherwise).
QString ViewExportFilter(ViewExportFormat format);
QString ViewExportSuffix(ViewExportFormat format);
QString ViewExportProposedName(ViewExportFormat format);

// Whether a workbook or page of the view carries pictures unless the user
// says otherwise: the three views that show pictures do.
bool ViewExportPicturesByDefault(GridView view);

// The grid's active view as exported: one row per record of the window in
// the view's order, one column per field it shows, in its order and with
// its caption. Years, numbers and dates keep their type; the status column
// gives its text. With pictures, the picture columns carry the stored
// bytes of the pictures the view is bound to (small or large), read from
// the file on `pictures`; without, the picture columns are left out.
// Throws KalvorError when the pictures cannot be read.
ExportedView ExportedGridView(TfrmKalvorCollectionGrid &grid, bool withPictures, FbAttachment *pictures);

// The resolution the printout's pages are saved at.
constexpr int ViewPageDpi = 150;

// Every page of the printout saved as a JPEG or BMP picture (format Jpg or
// Bmp) under PagePictureFileName(file, page, ...), pages counted from 1.
// All pages or none replace existing files.
ExportResult WriteViewPages(const CollectionPrintInput &input, const QString &file, ViewExportFormat format,
                            const ExportControl &control = {});

// The page's "Export to ..." once the user chose the file: the busy box
// "Exporting Records..." while the grid's active view is written, then
// "Export successfully completed." or the reason it failed, through ui.
// pictures overrides ViewExportPicturesByDefault for XLSX and HTML. False
// when nothing was written.
bool ExportActiveView(TfrmKalvorCollection &page, ViewExportFormat format, const QString &file, DatabaseUi &ui,
                      std::optional<bool> pictures = std::nullopt);
