/*
 * Provides the Banknote Search window and its helpers. ImportResultsModel presents the result set
 * with a tick column, status colours and cached thumbnails, ImportResultsFilter hides rows by the
 * three ribbon filters, and the Select Fields dialog edits ImportFieldFlags. The window shows the
 * filtered model in a table and two card views in one stack, keeps sort keys, view and picture
 * sizes in the user settings file, and keeps column layouts in the grid layout store. PrepareShow
 * must run before each showing of a search's rows. Save and Close builds an importer and drives it
 * from a zero-interval timer, preparing and then writing rows in steps of about
 * ImportStepMilliseconds until success, failure or StopImport.
 */
#include "web/FormKalvorImportDataFromWeb.h"

#include "common/IniFile.h"
#include "common/QorSettings.h"
#include "app/KalvorIcons.h"
#include "editing/FormKalvorDlgPicture.h"
#include "platform/widgets/CardView.h"
#include "platform/widgets/PreviewTableView.h"
#include "platform/widgets/RibbonBar.h"
#include "web/CatalogResults.h"
#include "web/DataModuleKalvorTemp.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace ResultField;

// The table's columns in designed order; designedLayout(0) makes one layout entry per column,
// named by its field.
const int TableColumns[] = {CHECKED, IN_COLLECTION, IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL, UNIQUE_NUMBER, NAME_YEAR, NAME,
                            COU_NAME, SERIES, FIRST_ISSUED_YEAR, LAST_ISSUED_YEAR, DENOMINATION, CURRENCY, SIZE, MINTAGE,
                            CATALOG_CODES, WORLD_PAPER_MONEY_NUMBER, FIRST_ISSUED_DATE_SHOW, LAST_ISSUED_DATE_SHOW, KEYWORDS};

// Header captions set on the model by field; DESCRIPTION is not a table column but keeps a caption
// for the preview line.
const std::pair<int, const char *> Captions[] = {
    {CHECKED, ""}, {IN_COLLECTION, "Status"}, {IMAGE_FRONT_SMALL, "Image (Front)"}, {IMAGE_BACK_SMALL, "Image (Back)"},
    {UNIQUE_NUMBER, "Unique Number"}, {NAME_YEAR, "Name & Year"}, {NAME, "Name"}, {COU_NAME, "Country"}, {SERIES, "Series"},
    {FIRST_ISSUED_YEAR, "First Year of Issue"}, {LAST_ISSUED_YEAR, "Last Year of Issue"}, {DENOMINATION, "Denomination"},
    {CURRENCY, "Currency"}, {SIZE, "Size"}, {MINTAGE, "Mintage"}, {CATALOG_CODES, "Catalog Codes"},
    {WORLD_PAPER_MONEY_NUMBER, "World Paper Money No."}, {FIRST_ISSUED_DATE_SHOW, "First Date of Issue"},
    {LAST_ISSUED_DATE_SHOW, "Last Date of Issue"}, {KEYWORDS, "Keywords"}, {DESCRIPTION, "Description"}};

const QColor NewColour(112, 200, 112);
const QColor HeldColour(230, 90, 90);

// Black on a light fill, white on a dark one.
QColor textOn(const QColor &fill)
{
    // The HSL lightness, the mean of the largest and smallest channel: HeldColour (230,90,90)
    // gives (230+90)/2 = 160 and NewColour (112,200,112) gives 156, both above 127, so both take
    // black text.
    const int high = std::max({fill.red(), fill.green(), fill.blue()});
    const int low = std::min({fill.red(), fill.green(), fill.blue()});
    return (high + low) / 2 > 127 ? QColor(Qt::black) : QColor(Qt::white);
}

const char *const SettingsSection = "ImportDataFromWeb";

// How long one step of an import may keep the window from its events.
constexpr int ImportStepMilliseconds = 40;

// Leaves a click to the view: the cards toggle their tick themselves.
class NoToggleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning false leaves every event on a tick cell to the card view, whose clicked handler
    // flips the tick exactly once.
    bool editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override { return false; }
};

// Table row height and picture width, detail card picture width and lines,
// picture card width and lines, for small, medium and large.
const int TableSizes[3][2] = {{65, 145}, {75, 165}, {85, 190}};
const int DetailSizes[3][2] = {{145, 4}, {165, 5}, {190, 6}};
// In Card Image the width is the card's own width, so medium is 175 here against 165 in Card
// Detail.
const int ImageSizes[3][2] = {{145, 4}, {175, 5}, {190, 6}};

} // namespace

// --- ImportResultsModel ------------------------------------------------------

ImportResultsModel::ImportResultsModel(CachedDataSet *dataset, QObject *parent)
    : DataSetTableModel(dataset, parent)
{
    // Each caption is keyed by the name of the dataset field at that enum position.
    for (const auto &[field, caption] : Captions)
        setCaption(dataset->field(field).name, QLatin1String(caption));
    // The thumbnail cache is keyed by row ID and column, so it is emptied whenever the dataset
    // resets.
    connect(dataset, &CachedDataSet::reset, this, [this] { m_thumbnails.clear(); });
}

QPixmap TickBoxPicture(bool ticked, const QWidget *widget)
{
    // Drawn at the widget's pixel ratio for sharp icons; with no widget it uses ratio 1, the
    // default palette and the application style, as the header needs.
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    QPixmap picture(QSize(16, 16) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QStyleOptionButton box;
    box.rect = QRect(1, 1, 14, 14);
    box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
    if (widget)
        box.palette = widget->palette();
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, widget);
    return picture;
}

QVariant ImportResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The header picture shows what the next click does: ticked means that click checks every
    // shown row.
    if (orientation == Qt::Horizontal && section == CHECKED && role == Qt::DecorationRole)
        return TickBoxPicture(m_headerTicksAll, nullptr);
    if (orientation == Qt::Horizontal && section == CHECKED && role == Qt::ToolTipRole)
        return m_headerTicksAll ? QStringLiteral("Check All") : QStringLiteral("Uncheck All");
    return DataSetTableModel::headerData(section, orientation, role);
}

void ImportResultsModel::setHeaderTicksAll(bool ticksAll)
{
    if (m_headerTicksAll == ticksAll)
        return;
    m_headerTicksAll = ticksAll;
    emit headerDataChanged(Qt::Horizontal, CHECKED, CHECKED);
}

void ImportResultsModel::setStatusColours(bool on)
{
    if (m_statusColours == on)
        return;
    // Only the tick and status columns change colour, but the whole model is announced as changed.
    m_statusColours = on;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ImportResultsModel::setThumbnailWidth(int width)
{
    if (width == m_thumbnailWidth)
        return;
    m_thumbnailWidth = width;
    // Cached thumbnails were scaled for the old width, so they are decoded again when next asked
    // for.
    m_thumbnails.clear();
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant ImportResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !dataset())
        return {};
    const int column = index.column();
    const int row = index.row();
    if (column == CHECKED) {
        // The tick column gives only a check state; its display text is empty so the stored
        // boolean is not printed beside the box.
        if (role == Qt::CheckStateRole)
            return dataset()->value(row, CHECKED).toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
    }
    // Status colours apply only while switched on: held rows (IN_COLLECTION 1) in red, every other
    // value in green, with text from textOn.
    if ((column == CHECKED || column == IN_COLLECTION) && m_statusColours
        && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        const QColor fill = dataset()->value(row, IN_COLLECTION).toInt() == 1 ? HeldColour : NewColour;
        return role == Qt::BackgroundRole ? QVariant(fill) : QVariant(textOn(fill));
    }
    // Any value other than 1, including -1, reads as New Record.
    if (column == IN_COLLECTION && role == Qt::DisplayRole)
        return dataset()->value(row, IN_COLLECTION).toInt() == 1 ? QStringLiteral("Already in Collection") : QStringLiteral("New Record");
    if (column == IMAGE_FRONT_SMALL || column == IMAGE_BACK_SMALL) {
        if (role == Qt::DisplayRole)
            return {};
        // One decode per (ID, column), cached even when empty or undecodable, so a failed picture
        // is not retried until the cache is cleared.
        if (role == Qt::DecorationRole || role == PictureRole) {
            const QString key = dataset()->value(row, ID).toString();
            const auto found = m_thumbnails.constFind({key, column});
            if (found != m_thumbnails.constEnd())
                return *found;
            QImage image;
            const QByteArray bytes = dataset()->value(row, column).toByteArray();
            if (!bytes.isEmpty()) {
                QBuffer buffer;
                buffer.setData(bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                // Qt counts this limit in megabytes; a picture whose decoding would need more
                // fails and caches a null image.
                reader.setAllocationLimit(64);
                const QSize size = reader.size();
                // Scaled only when wider than the thumbnail, height capped at four times the
                // width: a 600x300 picture at width 145 reads as 145x72.
                if (size.isValid() && size.width() > m_thumbnailWidth)
                    reader.setScaledSize(size.scaled(m_thumbnailWidth, m_thumbnailWidth * 4, Qt::KeepAspectRatio));
                reader.read(&image);
            }
            m_thumbnails.insert({key, column}, image);
            return image;
        }
    }
    return DataSetTableModel::data(index, role);
}

bool ImportResultsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the tick column accepts data, and only as a check state; checkedChanged lets the window
    // recount ticks.
    if (index.isValid() && index.column() == CHECKED && role == Qt::CheckStateRole) {
        dataset()->setValue(index.row(), CHECKED, value.toInt() == Qt::Checked);
        emit dataChanged(index, index);
        emit checkedChanged();
        return true;
    }
    return false;
}

Qt::ItemFlags ImportResultsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No cell gets an edit flag; the tick cell is only user-checkable.
    if (index.column() == CHECKED)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ImportResultsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = static_cast<const DataSetTableModel *>(sourceModel());
    const CachedDataSet *data = model->dataset();
    // Show Only New keeps only rows whose IN_COLLECTION is exactly -1.
    if (onlyNew && data->value(sourceRow, IN_COLLECTION).toInt() != -1)
        return false;
    // With images means at least one of front or back exists.
    if (onlyWithImages && !data->value(sourceRow, IMAGE_FRONT_EXISTS).toBool() && !data->value(sourceRow, IMAGE_BACK_EXISTS).toBool())
        return false;
    // With catalogue number means CATALOG_CODES is not empty.
    if (onlyWithCatalogNo && data->value(sourceRow, CATALOG_CODES).toString().isEmpty())
        return false;
    return true;
}

// --- Select Fields for Import -------------------------------------------------

TfrmKalvorImportDataFromWebImportFields::TfrmKalvorImportDataFromWebImportFields(const TDMKalvorTemp &temp, const ImportFieldFlags &flags,
                                                                                 QWidget *parent)
    : QDialog(parent)
    , m_flags(flags)
{
    setObjectName(QStringLiteral("frmKalvorImportDataFromWebImportFields"));
    setWindowTitle(QStringLiteral("Select Fields for Import"));
    auto *layout = new QVBoxLayout(this);
    const CachedDataSet &fields = temp.cdsImportBanknoteFields; // sorted by caption
    for (int row = 0; row < fields.rowCount(); ++row) {
        const QString index = fields.value(row, 1).toString();
        auto *box = new QCheckBox(fields.value(row, 0).toString(), this);
        // Each row's stored index is looked up in the import field list to find its flag; an index
        // with no match leaves the box unticked.
        for (const ImportFieldInfo &f : ImportFieldList())
            if (f.fieldIndex == index)
                box->setChecked(flags[f.field]);
        layout->addWidget(box);
        m_boxes.append({index, box});
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ImportFieldFlags TfrmKalvorImportDataFromWebImportFields::result() const
{
    // Starts from the flags passed in, so fields not offered in the list keep their values.
    ImportFieldFlags flags = m_flags;
    for (const auto &[index, box] : m_boxes)
        for (const ImportFieldInfo &f : ImportFieldList())
            if (f.fieldIndex == index)
                flags.set(f.field, box->isChecked());
    return flags;
}

// --- Banknote Search -------------------------------------------------------------

TfrmKalvorImportDataFromWeb::TfrmKalvorImportDataFromWeb(TDMKalvorTemp &temp, QWidget *parent)
    : QDialog(parent)
    , m_temp(temp)
{
    setObjectName(QStringLiteral("frmKalvorImportDataFromWeb"));
    setWindowTitle(QStringLiteral("Banknote Search"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // confirm and inform carry every question and notice; they default to message boxes and can be
    // replaced to answer without a window.
    confirm = [this](const QString &text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    inform = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };

    m_model = new ImportResultsModel(&temp.cdsImportBanknoteData, this);
    m_filter = new ImportResultsFilter(this);
    m_filter->setSourceModel(m_model);
    // Each single tick change recounts every row, since the count is not kept as rows change.
    connect(m_model, &ImportResultsModel::checkedChanged, this, [this] {
        m_temp.FCheckedCount = m_temp.CheckedCount();
        updateStatus();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);

    // The ribbon, in the colours of the main window's: import fields,
    // checks, filters, views, picture size and columns.
    m_ribbon = new RibbonBar(this);
    m_ribbon->applicationButton()->hide();
    RibbonTab *tab = m_ribbon->addTab(QStringLiteral("Banknote Search"));
    const auto makeAction = [this](const QString &caption, const QIcon &icon) { return new QAction(icon, caption, this); };
    QAction *fields = makeAction(QStringLiteral("Import Fileds"), KalvorIcon(QStringLiteral("edit")));
    fields->setToolTip(QStringLiteral("Import fields"));
    connect(fields, &QAction::triggered, this, &TfrmKalvorImportDataFromWeb::SelectImportFields);
    tab->addGroup(QStringLiteral("Import"))->addLargeButton(fields);
    // The check actions show tick-box pictures drawn in this window's style.
    const QIcon ticked(TickBoxPicture(true, this));
    const QIcon empty(TickBoxPicture(false, this));
    QAction *checkAll = makeAction(QStringLiteral("Check All"), ticked);
    QAction *checkSelected = makeAction(QStringLiteral("Check Selected"), ticked);
    QAction *uncheckAll = makeAction(QStringLiteral("Uncheck All"), empty);
    QAction *uncheckSelected = makeAction(QStringLiteral("Uncheck Selected"), empty);
    connect(checkAll, &QAction::triggered, this, [this] { CheckAll(true); });
    connect(checkSelected, &QAction::triggered, this, [this] { CheckSelected(true); });
    connect(uncheckAll, &QAction::triggered, this, [this] { CheckAll(false); });
    connect(uncheckSelected, &QAction::triggered, this, [this] { CheckSelected(false); });
    RibbonGroup *checks = tab->addGroup(QStringLiteral("Check:"));
    checks->addSmallColumn({checkAll, checkSelected});
    checks->addSmallColumn({uncheckAll, uncheckSelected});
    const std::pair<FilterButton, const char *> filters[] = {
        {ShowOnlyNew, "Show Only New"}, {OnlyWithImages, "Only With Images"}, {OnlyWithCatalogNo, "Only With Catalog No."}};
    QList<QAction *> filterActions;
    for (const auto &[button, caption] : filters) {
        QAction *a = makeAction(QLatin1String(caption), KalvorIcon(QStringLiteral("filter")));
        a->setCheckable(true);
        const FilterButton b = button;
        // SetFilter sets the action back under a signal blocker, so a call from code does not come
        // round here a second time.
        connect(a, &QAction::toggled, this, [this, b](bool on) { SetFilter(b, on); });
        m_filterActions.insert(button, a);
        filterActions.append(a);
    }
    tab->addGroup(QStringLiteral("Filters:"))->addSmallColumn(filterActions);
    const std::pair<const char *, const char *> views[] = {
        {"Detail and Image", "view-image"}, {"Card Detail", "card-detail"}, {"Card Image", "card-image"}};
    for (int v = 0; v < 3; ++v) {
        QAction *a = makeAction(QLatin1String(views[v].first), KalvorIcon(QLatin1String(views[v].second)));
        a->setCheckable(true);
        // View numbers 0, 1 and 2 are the table, Card Detail and Card Image: the stack's page
        // order, layoutName's order and the saved VIEW value.
        connect(a, &QAction::triggered, this, [this, v] { SetView(v); });
        m_viewActions.append(a);
    }
    tab->addGroup(QStringLiteral("View"))->addSmallColumn(QList<QAction *>(m_viewActions.cbegin(), m_viewActions.cend()));
    const char *sizes[] = {"Small", "Medium", "Large"};
    for (int s = 0; s < 3; ++s) {
        QAction *a = makeAction(QLatin1String(sizes[s]), KalvorIcon(QStringLiteral("picture-size")));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, s] { SetPictureSize(s); });
        m_sizeActions.append(a);
    }
    tab->addGroup(QStringLiteral("Image Size"))->addSmallColumn(QList<QAction *>(m_sizeActions.cbegin(), m_sizeActions.cend()));
    // "Column Customize": the columns (or card rows) of the current view.
    QAction *columns = makeAction(QStringLiteral("Column Customize"), KalvorIcon(QStringLiteral("customize")));
    auto *columnsMenu = new QMenu(this);
    columns->setMenu(columnsMenu);
    // Refilled each time it opens, so it follows the current view and its layout.
    connect(columnsMenu, &QMenu::aboutToShow, this, [this, columnsMenu] { fillColumnMenu(columnsMenu); });
    tab->addGroup(QStringLiteral("Customization"))->addLargeButton(columns);
    layout->addWidget(m_ribbon);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(4, 0, 4, 0);
    layout->addLayout(body, 1);
    labIgnoredFields = new QLabel(this);
    labIgnoredFields->setTextFormat(Qt::PlainText);
    labIgnoredFields->hide();
    body->addWidget(labIgnoredFields);

    m_views = new QStackedWidget(this);
    m_table = new PreviewTableView(m_views);
    m_table->setObjectName(QStringLiteral("tvImportDetail"));
    m_table->setItemDelegate(new PreviewCellDelegate(m_table));
    m_table->setModel(m_filter);
    m_table->setPreviewColumn(DESCRIPTION);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setSectionsMovable(true);
    m_table->setIconSize(QSize(145, 65));
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the tick header checks or unchecks every shown row, then flips the header
        // picture for the next click.
        if (column == CHECKED) {
            const bool check = m_model->headerTicksAll();
            CheckAll(check);
            m_model->setHeaderTicksAll(!check);
            return;
        }
        // Other headers sort by their field; with Shift held the field is added to or reversed
        // within the existing sort keys.
        SortByField(m_temp.cdsImportBanknoteData.field(column).name, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    connect(m_table, &QTableView::doubleClicked, this, &TfrmKalvorImportDataFromWeb::openViewer);
    m_views->addWidget(m_table);

    // A card's tick changes by a click on its tick row; the view's delegate
    // is kept from toggling it a second time.
    auto *noToggle = new NoToggleDelegate(this);
    const auto makeCards = [this, noToggle](bool detail) {
        auto *cards = new CardView(m_views);
        cards->setObjectName(detail ? QStringLiteral("cvImportCardDetail") : QStringLiteral("cvImportCardImage"));
        cards->setModel(m_filter);
        cards->setItemDelegateForColumn(CHECKED, noToggle);
        cards->setPictureRole(ImportResultsModel::PictureRole);
        cards->setTitle(NAME_YEAR, 2);
        QVector<CardView::Row> rows;
        // The tick and the status in one row, in the status colours.
        rows.append({CHECKED, QString(), false, CardView::RowKind::Custom, 1});
        // Fills the row with the status cell's background when it has one, draws the tick box 4
        // pixels in and centred, then the status text 24 pixels in, in the status cell's text
        // colour or the palette's.
        cards->setRowPainter([this](QPainter *painter, const QRect &rect, const QModelIndex &index, QStyle::State) {
            const QModelIndex status = index.siblingAtColumn(IN_COLLECTION);
            const QVariant fill = status.data(Qt::BackgroundRole);
            if (fill.isValid())
                painter->fillRect(rect, fill.value<QColor>());
            QStyleOptionButton box;
            box.rect = QRect(rect.left() + 4, rect.top() + (rect.height() - 14) / 2, 14, 14);
            box.state = QStyle::State_Enabled
                        | (index.siblingAtColumn(CHECKED).data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
            const QVariant pen = status.data(Qt::ForegroundRole);
            painter->setPen(pen.isValid() ? pen.value<QColor>() : palette().color(QPalette::Text));
            painter->drawText(rect.adjusted(24, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, status.data(Qt::DisplayRole).toString());
        });
        if (detail) {
            for (const int c : {UNIQUE_NUMBER, COU_NAME, SERIES, DENOMINATION_SHOW, FIRST_ISSUED_DATE_SHOW, LAST_ISSUED_DATE_SHOW,
                                WORLD_PAPER_MONEY_NUMBER, CATALOG_CODES, MINTAGE, SIZE})
                rows.append({c, m_model->headerData(c, Qt::Horizontal).toString()});
            // rows.size() - 7 is the DENOMINATION_SHOW row: the tick row plus ten field rows make
            // 11, and DENOMINATION_SHOW sits at index 4 = 11 - 7.
            rows[rows.size() - 7].caption = QStringLiteral("Denomination");
            cards->setPictureLayer({IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL}, 145, 4);
            cards->setCardWidth(470);
        } else {
            rows.append({IMAGE_FRONT_SMALL, QString(), false, CardView::RowKind::Picture, 4});
            rows.append({IMAGE_BACK_SMALL, QString(), false, CardView::RowKind::Picture, 4});
            cards->setCardWidth(165);
        }
        // The designed rows are kept, because designedLayout, applyLayout and fillColumnMenu pick
        // card rows and captions from them by field.
        m_designedCardRows[detail ? 0 : 1] = rows;
        cards->setRows(rows);
        cards->setSelectionMode(QAbstractItemView::ExtendedSelection);
        cards->setCaptionWidth(120);
        connect(cards, &QAbstractItemView::doubleClicked, this, &TfrmKalvorImportDataFromWeb::openViewer);
        // A plain click on the tick row toggles it; with Shift or Ctrl the click only selects.
        connect(cards, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
            if (!index.isValid() || index.column() != CHECKED || QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
                return;
            const QModelIndex check = index.siblingAtColumn(CHECKED);
            m_filter->setData(check, check.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                              Qt::CheckStateRole);
        });
        m_views->addWidget(cards);
        return cards;
    };
    m_cardDetail = makeCards(true);
    m_cardImage = makeCards(false);
    // Each view starts in its designed layout; restoreLayouts replaces these in PrepareShow.
    for (int v = 0; v < 3; ++v)
        applyLayout(v, designedLayout(v));
    body->addWidget(m_views, 1);

    auto *bottom = new QHBoxLayout;
    labStatus = new QLabel(this);
    bottom->addWidget(labStatus);
    m_progress = new QProgressBar(this);
    m_progress->hide();
    bottom->addWidget(m_progress, 1);
    bottom->addStretch(0);
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->hide();
    btnSave = new QPushButton(QStringLiteral("Save and Close"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bottom->addWidget(btnStop);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    body->addLayout(bottom);
    connect(btnSave, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWeb::SaveAndClose);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWeb::reject);
    connect(btnStop, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWeb::StopImport);

    // The space bar ticks the current row in every view.
    auto *tick = new QAction(this);
    // The shortcut is on the view stack, so Space works in whichever view has focus and toggles
    // the current row through the filter model.
    tick->setShortcut(Qt::Key_Space);
    tick->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(tick, &QAction::triggered, this, [this] {
        auto *view = qobject_cast<QAbstractItemView *>(m_views->currentWidget());
        const QModelIndex current = view ? view->currentIndex() : QModelIndex();
        if (!current.isValid())
            return;
        // Every view's index is a filter-model index, so its row addresses the same filter row in
        // any view.
        const QModelIndex check = m_filter->index(current.row(), CHECKED);
        m_filter->setData(check, check.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    });
    m_views->addAction(tick);

    m_importTimer = new QTimer(this);
    // Interval 0 fires whenever the event loop is idle, so import steps alternate with painting
    // and clicks.
    m_importTimer->setInterval(0);
    connect(m_importTimer, &QTimer::timeout, this, &TfrmKalvorImportDataFromWeb::importStep);
    resize(1100, 700);
}

TfrmKalvorImportDataFromWeb::~TfrmKalvorImportDataFromWeb() = default;

int TfrmKalvorImportDataFromWeb::sourceRow(const QModelIndex &proxyIndex) const
{
    // Views show the filter model; this gives the matching row of the result set, which the
    // dataset calls need.
    return m_filter->mapToSource(proxyIndex).row();
}

void TfrmKalvorImportDataFromWeb::loadSettings()
{
    IniFile ini(Settings().FIniGeneralUserSettings);
    ini.load();
    const QString section = QLatin1String(SettingsSection);
    const auto list = [&](const char *key, const QString &fallback) {
        // Lists are stored ';'-joined; empty parts are dropped.
        return ini.value(section, QLatin1String(key), fallback).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    };
    FSortFields = list("IMPORT_DATASET_SORT_FIELDS", QStringLiteral("NAME"));
    FSortAscFields = list("IMPORT_DATASET_SORT_ASC_FIELDS", QStringLiteral("NAME"));
    FSortDescFields = list("IMPORT_DATASET_SORT_DESC_FIELDS", QString());
    // Only fields of the result set ever become sort keys.
    for (QStringList *keys : {&FSortFields, &FSortAscFields, &FSortDescFields})
        keys->erase(std::remove_if(keys->begin(), keys->end(),
                                   [this](const QString &f) { return m_temp.cdsImportBanknoteData.fieldIndex(f) < 0; }),
                    keys->end());
    // VIEW defaults to 1 (Card Detail) and is clamped to the three views; each view's picture size
    // is clamped to small, medium or large.
    m_view = std::clamp(ini.value(section, QStringLiteral("VIEW"), QStringLiteral("1")).toInt(), 0, 2);
    for (int v = 0; v < 3; ++v)
        m_pictureSize[v] = std::clamp(ini.value(section, QStringLiteral("PICTURE%1_SIZE").arg(v + 1), QStringLiteral("0")).toInt(), 0, 2);
}

void TfrmKalvorImportDataFromWeb::saveSettings() const
{
    IniFile ini(Settings().FIniGeneralUserSettings);
    ini.load();
    const QString section = QLatin1String(SettingsSection);
    ini.setValue(section, QStringLiteral("IMPORT_DATASET_SORT_FIELDS"), FSortFields.join(QLatin1Char(';')));
    ini.setValue(section, QStringLiteral("IMPORT_DATASET_SORT_ASC_FIELDS"), FSortAscFields.join(QLatin1Char(';')));
    ini.setValue(section, QStringLiteral("IMPORT_DATASET_SORT_DESC_FIELDS"), FSortDescFields.join(QLatin1Char(';')));
    ini.setValue(section, QStringLiteral("VIEW"), QString::number(m_view));
    for (int v = 0; v < 3; ++v)
        ini.setValue(section, QStringLiteral("PICTURE%1_SIZE").arg(v + 1), QString::number(m_pictureSize[v]));
    ini.save();
    // Grid layouts go to their own store, not the settings file.
    storeLayouts();
}

QTableView *TfrmKalvorImportDataFromWeb::tableView() const
{
    return m_table;
}

QString TfrmKalvorImportDataFromWeb::layoutName(int view)
{
    // These names key each view's layout in the grid layout store and match the widgets' object
    // names.
    switch (view) {
    case 0: return QStringLiteral("tvImportDetail");
    case 1: return QStringLiteral("cvImportCardDetail");
    default: return QStringLiteral("cvImportCardImage");
    }
}

GridLayout TfrmKalvorImportDataFromWeb::designedLayout(int view) const
{
    const CachedDataSet &data = m_temp.cdsImportBanknoteData;
    GridLayout layout;
    const auto add = [&](int column, int width, bool fixed) {
        GridColumnLayout c;
        c.field = data.field(column).name;
        c.width = width;
        c.index = int(layout.size());
        c.fixed = fixed;
        layout.append(c);
    };
    if (view == 0) {
        for (const int column : TableColumns) {
            const bool fixed = column == CHECKED || column == IN_COLLECTION; // their own rules show them
            // Width 0 means the layout sets no width and the view keeps its own, as applyLayout
            // only sets positive widths.
            const int width = column == CHECKED                                            ? 28
                              : column == IMAGE_FRONT_SMALL || column == IMAGE_BACK_SMALL ? TableSizes[0][1]
                              : column == NAME_YEAR                                       ? 220
                              : column == IN_COLLECTION                                   ? 130
                                                                                          : 0;
            add(column, width, fixed);
        }
    } else {
        // Card views get one entry per designed row, the tick row fixed, none with a width.
        for (const CardView::Row &row : m_designedCardRows[view - 1])
            add(row.column, 0, row.column == CHECKED);
    }
    return layout;
}

GridLayout TfrmKalvorImportDataFromWeb::currentLayout(int view) const
{
    // Card layouts are kept as last applied, since card views have no header to read back.
    if (view != 0)
        return m_cardLayouts[view - 1];
    // The header holds what the user moved, resized and hid.
    GridLayout layout = designedLayout(0);
    const QHeaderView *header = m_table->horizontalHeader();
    for (GridColumnLayout &c : layout) {
        const int column = m_temp.cdsImportBanknoteData.fieldIndex(c.field);
        // Fixed columns report their position but keep their designed visibility and width.
        c.index = header->visualIndex(column);
        if (c.fixed)
            continue;
        c.visible = !m_table->isColumnHidden(column);
        if (c.visible)
            c.width = m_table->columnWidth(column);
    }
    return OrderedLayout(layout);
}

void TfrmKalvorImportDataFromWeb::applyLayout(int view, const GridLayout &layout)
{
    const CachedDataSet &data = m_temp.cdsImportBanknoteData;
    const GridLayout ordered = OrderedLayout(layout);
    if (view == 0) {
        QHeaderView *header = m_table->horizontalHeader();
        // Every column is hidden first, so columns the layout does not name stay hidden; the named
        // ones are then moved into place in layout order.
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_table->setColumnHidden(c, true);
        int position = 0;
        for (const GridColumnLayout &c : ordered) {
            const int column = data.fieldIndex(c.field);
            // Fields the result set lacks are skipped and do not take a position.
            if (column < 0)
                continue;
            header->moveSection(header->visualIndex(column), position++);
            m_table->setColumnHidden(column, !c.visible);
            if (c.width > 0)
                m_table->setColumnWidth(column, c.width);
        }
        // The status column then follows its own rule, overriding the layout, and the picture
        // columns take the current size's width.
        updateStatusColumn();
        applyPictureSize(0);
        return;
    }
    m_cardLayouts[view - 1] = ordered;
    QVector<CardView::Row> rows;
    // A card view shows the designed rows of the visible fields, in layout order; a field with no
    // designed row adds nothing.
    for (const GridColumnLayout &c : ordered) {
        if (!c.visible)
            continue;
        for (const CardView::Row &row : m_designedCardRows[view - 1])
            if (data.field(row.column).name == c.field)
                rows.append(row);
    }
    cardView(view)->setRows(rows);
    applyPictureSize(view);
}

void TfrmKalvorImportDataFromWeb::setFieldVisible(const QString &field, bool visible)
{
    // The table's layout is read from its header, so moves and widths made since the last apply
    // are kept.
    GridLayout layout = currentLayout(m_view);
    for (GridColumnLayout &c : layout)
        if (c.field == field && !c.fixed)
            c.visible = visible;
    applyLayout(m_view, layout);
}

void TfrmKalvorImportDataFromWeb::fillColumnMenu(QMenu *menu)
{
    menu->clear();
    for (const GridColumnLayout &c : currentLayout(m_view)) {
        // Fixed entries (the tick and the table's status column) are not offered for hiding.
        if (c.fixed)
            continue;
        const int column = m_temp.cdsImportBanknoteData.fieldIndex(c.field);
        QString caption = m_model->headerData(column, Qt::Horizontal).toString();
        // Card rows may carry their own caption, as Card Detail's Denomination for
        // DENOMINATION_SHOW.
        if (m_view != 0)
            for (const CardView::Row &row : m_designedCardRows[m_view - 1])
                if (row.column == column && !row.caption.isEmpty())
                    caption = row.caption;
        QAction *a = menu->addAction(caption);
        a->setCheckable(true);
        a->setChecked(c.visible);
        const QString field = c.field;
        connect(a, &QAction::toggled, this, [this, field](bool on) { setFieldVisible(field, on); });
    }
}

void TfrmKalvorImportDataFromWeb::restoreLayouts()
{
    const TSettings &s = Settings();
    try {
        // The designed layouts are stored as defaults when a default file is set, then each view
        // takes the user's saved layout, or the designed one if there is no user file.
        const TGridLayoutStore store(s.FIniGridUserSettingsDefault, s.FIniGridUserSettings);
        QList<QPair<QString, GridLayout>> designed;
        for (int v = 0; v < 3; ++v)
            designed.append({layoutName(v), designedLayout(v)});
        if (!s.FIniGridUserSettingsDefault.isEmpty())
            store.storeDesigned(designed);
        for (int v = 0; v < 3; ++v)
            applyLayout(v, s.FIniGridUserSettings.isEmpty() ? designedLayout(v) : store.restoreUser(layoutName(v), designedLayout(v)));
    } catch (const std::exception &) {
        // A layout file that cannot be read leaves the views as they are.
    }
}

void TfrmKalvorImportDataFromWeb::storeLayouts() const
{
    const TSettings &s = Settings();
    // With no user layout file there is nowhere to store.
    if (s.FIniGridUserSettings.isEmpty())
        return;
    try {
        const TGridLayoutStore store(s.FIniGridUserSettingsDefault, s.FIniGridUserSettings);
        QList<QPair<QString, GridLayout>> layouts;
        for (int v = 0; v < 3; ++v)
            layouts.append({layoutName(v), currentLayout(v)});
        store.storeUser(layouts);
    } catch (const std::exception &) {
    }
}

void TfrmKalvorImportDataFromWeb::PrepareShow()
{
    const CachedDataSet &data = m_temp.cdsImportBanknoteData;
    // The status column and colours are offered only if some row has IN_COLLECTION other than -1.
    FInCollectionFound = false;
    for (int row = 0; row < data.rowCount() && !FInCollectionFound; ++row)
        FInCollectionFound = data.value(row, IN_COLLECTION).toInt() != -1;
    m_model->setHeaderTicksAll(true);
    // Filter buttons are reset without their toggled signals, and the filter flags are cleared
    // directly afterwards.
    for (QAction *a : std::as_const(m_filterActions)) {
        const QSignalBlocker block(a);
        a->setChecked(false);
    }
    m_filter->onlyNew = m_filter->onlyWithImages = m_filter->onlyWithCatalogNo = false;
    m_filter->refilter();
    // Import fields return to their defaults on every showing; the previous choice is not kept.
    FFlags = ImportFieldFlags();
    labIgnoredFields->hide();
    m_temp.FCheckedCount = m_temp.CheckedCount();
    FInsertedRecordCount = 0;
    // Settings must load before layouts, sort and view are applied, since those read the sort
    // lists, m_view and m_pictureSize.
    loadSettings();
    restoreLayouts();
    updateStatusColumn();
    applySort();
    SetView(m_view);
    if (m_filter->rowCount() > 0)
        m_table->setCurrentIndex(m_filter->index(0, NAME_YEAR));
    updateStatus();
}

void TfrmKalvorImportDataFromWeb::closeEvent(QCloseEvent *event)
{
    // Closing is refused while an import runs; it must finish or be stopped first.
    if (importRunning()) {
        event->ignore();
        return;
    }
    saveSettings();
    QDialog::closeEvent(event);
}

void TfrmKalvorImportDataFromWeb::reject()
{
    if (importRunning())
        return; // "Stop" first
    saveSettings();
    QDialog::reject();
}

int TfrmKalvorImportDataFromWeb::visibleRowCount() const
{
    return m_filter->rowCount();
}

void TfrmKalvorImportDataFromWeb::updateStatus()
{
    QString text = QString::number(visibleRowCount()) + QStringLiteral(" records");
    if (m_temp.FCheckedCount > 0)
        text += QStringLiteral("  /  ") + QString::number(m_temp.FCheckedCount) + QStringLiteral(" Selected records");
    // An empty result set shows no status text.
    labStatus->setText(m_temp.cdsImportBanknoteData.rowCount() == 0 ? QString() : text);
}

void TfrmKalvorImportDataFromWeb::updateStatusColumn()
{
    // Under Show Only New every shown row is new, so the status column and colours are hidden.
    const bool visible = FInCollectionFound && !m_filter->onlyNew;
    m_table->setColumnHidden(IN_COLLECTION, !visible);
    m_model->setStatusColours(visible);
}

void TfrmKalvorImportDataFromWeb::SetFilter(FilterButton button, bool on)
{
    switch (button) {
    case ShowOnlyNew: m_filter->onlyNew = on; break;
    case OnlyWithImages: m_filter->onlyWithImages = on; break;
    case OnlyWithCatalogNo: m_filter->onlyWithCatalogNo = on; break;
    }
    // Brings the ribbon button into step when the call did not come from it, with signals blocked
    // so SetFilter is not entered again.
    if (QAction *a = m_filterActions.value(button); a && a->isChecked() != on) {
        const QSignalBlocker block(a);
        a->setChecked(on);
    }
    m_filter->refilter();
    updateStatusColumn();
    updateStatus();
}

QString TfrmKalvorImportDataFromWeb::sortKeyOf(const QString &field) const
{
    const TSettings &s = Settings();
    // Sort forms: the _K field for catalogue numbers when those sort as integers, NAME_SORT and
    // SERIES_SORT when their settings are on, and DENOMINATION_SORT always.
    if (field == QLatin1String("WORLD_PAPER_MONEY_NUMBER") && s.FSortCatalogNoAsInteger)
        return QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K");
    if (field == QLatin1String("NAME") && s.FSortName)
        return QStringLiteral("NAME_SORT");
    if (field == QLatin1String("SERIES") && s.FSortSeries)
        return QStringLiteral("SERIES_SORT");
    if (field == QLatin1String("DENOMINATION"))
        return QStringLiteral("DENOMINATION_SORT");
    return field;
}

void TfrmKalvorImportDataFromWeb::SortByField(const QString &field, bool shift)
{
    // The tick and picture columns never sort.
    if (field.isEmpty() || field == QLatin1String("CHECKED") || field == QLatin1String("IMAGE_FRONT_SMALL")
        || field == QLatin1String("IMAGE_BACK_SMALL"))
        return;
    const QString key = sortKeyOf(field);
    // Shift: an ascending key turns descending, a descending one ascending, and a new key is
    // appended ascending at the end of the sort keys.
    if (shift) {
        if (FSortAscFields.contains(key)) {
            FSortAscFields.removeAll(key);
            FSortDescFields.append(key);
        } else if (FSortDescFields.contains(key)) {
            FSortDescFields.removeAll(key);
            FSortAscFields.append(key);
        } else {
            FSortAscFields.append(key);
        }
        if (!FSortFields.contains(key))
            FSortFields.append(key);
    } else {
        // Plain click: the key becomes the only one, descending if it was ascending, otherwise
        // ascending; NAME ascending clicked gives NAME descending, and a further click ascending
        // again.
        const bool wasAscending = FSortAscFields.contains(key);
        FSortFields = {key};
        FSortAscFields.clear();
        FSortDescFields.clear();
        (wasAscending ? FSortDescFields : FSortAscFields) = {key};
    }
    applySort();
}

void TfrmKalvorImportDataFromWeb::applySort()
{
    // The dataset sorts by every key in order; keys listed in FSortDescFields descend.
    m_temp.cdsImportBanknoteData.setSort(FSortFields, FSortDescFields);
    // The first key shows its direction in the header.
    QHeaderView *header = m_table->horizontalHeader();
    header->setSortIndicatorShown(!FSortFields.isEmpty());
    if (!FSortFields.isEmpty()) {
        QString first = FSortFields.first();
        // A sort-form key shows its indicator on the column it stands for, which is the column the
        // user sees.
        const QHash<QString, QString> shownAs = {{QStringLiteral("NAME_SORT"), QStringLiteral("NAME")},
                                                 {QStringLiteral("SERIES_SORT"), QStringLiteral("SERIES")},
                                                 {QStringLiteral("DENOMINATION_SORT"), QStringLiteral("DENOMINATION")},
                                                 {QStringLiteral("WORLD_PAPER_MONEY_NUMBER_K"), QStringLiteral("WORLD_PAPER_MONEY_NUMBER")}};
        first = shownAs.value(first, first);
        header->setSortIndicator(m_temp.cdsImportBanknoteData.fieldIndex(first),
                                 FSortDescFields.contains(FSortFields.first()) ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void TfrmKalvorImportDataFromWeb::SetView(int view)
{
    m_view = std::clamp(view, 0, 2);
    m_views->setCurrentIndex(m_view);
    for (int v = 0; v < 3; ++v)
        m_viewActions[v]->setChecked(v == m_view);
    // Each view keeps its own picture size; switching view applies that view's, which also resets
    // the thumbnail width.
    SetPictureSize(m_pictureSize[m_view]);
}

void TfrmKalvorImportDataFromWeb::SetPictureSize(int size)
{
    size = std::clamp(size, 0, 2);
    m_pictureSize[m_view] = size;
    for (int s = 0; s < 3; ++s)
        m_sizeActions[s]->setChecked(s == size);
    applyPictureSize(m_view);
}

void TfrmKalvorImportDataFromWeb::applyPictureSize(int view)
{
    const int size = m_pictureSize[view];
    int thumbnailWidth = 0;
    if (view == 0) {
        // The preview line of the description goes under the pictures.
        m_table->verticalHeader()->setDefaultSectionSize(TableSizes[size][0] + m_table->previewHeight());
        m_table->setColumnWidth(IMAGE_FRONT_SMALL, TableSizes[size][1]);
        m_table->setColumnWidth(IMAGE_BACK_SMALL, TableSizes[size][1]);
        // Icons are 4 pixels shorter than the row's picture height: small rows give 145x61.
        m_table->setIconSize(QSize(TableSizes[size][1], TableSizes[size][0] - 4));
        thumbnailWidth = TableSizes[size][1];
    } else if (view == 1) {
        m_cardDetail->setPictureLayer({IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL}, DetailSizes[size][0], DetailSizes[size][1]);
        thumbnailWidth = DetailSizes[size][0];
    } else {
        m_cardImage->setCardWidth(ImageSizes[size][0]);
        QVector<CardView::Row> rows = m_cardImage->rows();
        // Only Card Image's picture rows take the size's line count.
        for (CardView::Row &r : rows)
            if (r.kind == CardView::RowKind::Picture)
                r.lines = ImageSizes[size][1];
        m_cardImage->setRows(rows);
        thumbnailWidth = ImageSizes[size][0];
    }
    // All views share one model and thumbnail cache, so only the shown view's width is applied.
    if (view == m_view)
        m_model->setThumbnailWidth(thumbnailWidth);
}

void TfrmKalvorImportDataFromWeb::setControlsEnabled(bool on)
{
    m_ribbon->setEnabled(on);
    m_views->setEnabled(on);
    btnSave->setEnabled(on);
    btnCancel->setEnabled(on);
}

void TfrmKalvorImportDataFromWeb::tickRows(const QVector<int> &rows, bool check, bool disable)
{
    // Large runs disable the controls while the loop runs without an event loop, so nothing else
    // starts meanwhile.
    if (disable)
        setControlsEnabled(false);
    labStatus->setText(check ? QStringLiteral("Checking Records...") : QStringLiteral("Unchecking Records..."));
    m_progress->setRange(0, int(rows.size()));
    m_progress->setValue(0);
    m_progress->show();
    CachedDataSet &data = m_temp.cdsImportBanknoteData;
    QElapsedTimer painted;
    painted.start();
    // Plain stores, and one change signal at the end: a signal per row
    // would cost more than the whole run. The bar moves every fifth row and
    // is painted at once now and then (no event loop runs meanwhile).
    for (int i = 0; i < rows.size(); ++i) {
        // Only rows whose tick actually changes are stored.
        if (data.value(rows[i], CHECKED).toBool() != check)
            data.setStoredValue(rows[i], CHECKED, check);
        if ((i + 1) % 5 == 0) {
            m_progress->setValue(i + 1);
            if (painted.elapsed() >= 50) {
                labStatus->repaint();
                m_progress->repaint();
                painted.restart();
            }
        }
    }
    m_progress->setValue(int(rows.size()));
    m_progress->hide();
    if (disable)
        setControlsEnabled(true);
    // One change notice for the whole tick column once the loop ends; an empty model sends none.
    if (m_model->rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0, CHECKED), m_model->index(m_model->rowCount() - 1, CHECKED));
    m_temp.FCheckedCount = m_temp.CheckedCount();
    updateStatus();
}

void TfrmKalvorImportDataFromWeb::CheckAll(bool check)
{
    QVector<int> rows;
    const int shown = m_filter->rowCount();
    rows.reserve(shown);
    // Only rows the filters show are ticked, each mapped to its result-set row.
    for (int i = 0; i < shown; ++i)
        rows.append(sourceRow(m_filter->index(i, 0)));
    // More than 100 shown rows disable the controls during the run.
    tickRows(rows, check, shown > 100);
}

void TfrmKalvorImportDataFromWeb::CheckSelected(bool check)
{
    auto *view = qobject_cast<QAbstractItemView *>(m_views->currentWidget());
    if (!view || !view->selectionModel())
        return;
    QVector<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(sourceRow(index));
    // More than 101 selected rows disable the controls during the run.
    tickRows(rows, check, rows.size() > 101);
}

void TfrmKalvorImportDataFromWeb::SelectImportFields()
{
    TfrmKalvorImportDataFromWebImportFields dialog(m_temp, FFlags, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FFlags = dialog.result();
    // The label lists the ignored fields and stays hidden when none are ignored.
    const QString ignored = FFlags.ignoredText();
    labIgnoredFields->setText(QStringLiteral("Ignored Fields: ") + ignored);
    labIgnoredFields->setVisible(!ignored.isEmpty());
}

void TfrmKalvorImportDataFromWeb::openViewer(const QModelIndex &proxyIndex)
{
    // In the table a double click on the tick cell opens nothing; in the card views any cell opens
    // the row's large pictures.
    if (!proxyIndex.isValid() || (proxyIndex.column() == CHECKED && m_views->currentIndex() == 0))
        return;
    const int row = sourceRow(proxyIndex);
    const CachedDataSet &data = m_temp.cdsImportBanknoteData;
    TfrmKalvorDlgPictureDouble::Open(data.value(row, IMAGE_FRONT_LARGE).toByteArray(), data.value(row, IMAGE_BACK_LARGE).toByteArray(),
                                     data.value(row, NAME_YEAR).toString().trimmed(), this);
}

QVector<int> TfrmKalvorImportDataFromWeb::RowsToImport() const
{
    QVector<int> rows;
    // Only ticked rows the filters still show are imported; rows ticked but hidden are left out.
    for (int i = 0; i < m_filter->rowCount(); ++i) {
        const int row = sourceRow(m_filter->index(i, 0));
        if (m_temp.cdsImportBanknoteData.value(row, CHECKED).toBool())
            rows.append(row);
    }
    return rows;
}

void TfrmKalvorImportDataFromWeb::SaveAndClose()
{
    if (importRunning())
        return;
    QVector<int> rows = RowsToImport();
    if (rows.isEmpty()) {
        // The filter buttons stay as the user pressed them.
        inform(QStringLiteral("No Records Selected."));
        return;
    }
    // Held means IN_COLLECTION 1; answering No drops the held rows, leaving only new ones to
    // import.
    const auto held = [this](int row) { return m_temp.cdsImportBanknoteData.value(row, IN_COLLECTION).toInt() == 1; };
    const int heldCount = int(std::count_if(rows.cbegin(), rows.cend(), held));
    if (heldCount > 0
        && !confirm(QStringLiteral("%1 of the ticked items are already in the collection.\nImport them again?").arg(heldCount))) {
        rows.erase(std::remove_if(rows.begin(), rows.end(), held), rows.end());
        if (rows.isEmpty()) {
            inform(QStringLiteral("No Records Selected."));
            return;
        }
    }
    // The number of rows handed to the importer, counted before any is written.
    FInsertedRecordCount = int(rows.size());
    try {
        // makeImporter may throw; then nothing starts and the message is shown.
        m_importer = makeImporter(rows, FFlags);
    } catch (const std::exception &e) {
        inform(QString::fromUtf8(e.what()));
        return;
    }
    setControlsEnabled(false);
    btnStop->show();
    btnStop->setEnabled(true);
    labStatus->setText(QStringLiteral("Inserting Records..."));
    // The bar spans twice the row count: preparing fills the first half and writing the second, as
    // finishImport sets it to total plus written.
    m_progress->setRange(0, int(rows.size()) * 2);
    m_progress->setValue(0);
    m_preparing = true;
    m_progress->show();
    // The busy cursor is restored in finishImport or StopImport.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_importTimer->start();
}

void TfrmKalvorImportDataFromWeb::importStep()
{
    if (!m_importer)
        return;
    // First every row is prepared, then written a few at a time in the one
    // transaction; the window repaints and can stop between steps.
    if (!m_preparing) {
        finishImport();
        return;
    }
    bool done = false;
    QElapsedTimer step;
    step.start();
    try {
        // Rows are prepared one at a time until all are done or the step's time is used up.
        do
            done = m_importer->prepareStep(1);
        while (!done && step.elapsed() < ImportStepMilliseconds);
    } catch (const std::exception &e) {
        // A failed preparation stops and cancels the importer before the message is shown.
        StopImport();
        inform(QString::fromUtf8(e.what()));
        return;
    }
    m_progress->setValue(m_importer->prepared());
    if (done) {
        // The next timer tick goes to finishImport.
        m_preparing = false;
        labStatus->setText(QStringLiteral("Saving Records..."));
    }
}

void TfrmKalvorImportDataFromWeb::finishImport()
{
    QStringList errors;
    CatalogImporter::WriteState state = CatalogImporter::WriteState::Failed;
    QElapsedTimer step;
    step.start();
    try {
        // Row by row while the step's time lasts: a row's pictures may be
        // large, a fixed count of rows would make some steps long.
        do
            state = m_importer->writeStep(1, &errors);
        while (state == CatalogImporter::WriteState::Running && !m_importer->allWritten()
               && step.elapsed() < ImportStepMilliseconds);
    } catch (const std::exception &e) {
        errors.append(QString::fromUtf8(e.what()));
    }
    m_progress->setValue(m_importer->total() + m_importer->written());
    // Still running: the timer calls again for the next step.
    if (state == CatalogImporter::WriteState::Running)
        return;
    m_importTimer->stop();
    QApplication::restoreOverrideCursor();
    m_progress->hide();
    btnStop->hide();
    setControlsEnabled(true);
    if (state == CatalogImporter::WriteState::Failed) {
        // On failure the importer is cancelled and dropped and the window stays open for another
        // try.
        m_importer->cancel();
        m_importer.reset();
        updateStatus();
        inform(QStringLiteral("Error at Applying Data.\nForm: frmKalvorMain\n") + errors.join(QLatin1Char('\n')));
        return;
    }
    // Taken out of the member, so the importer lives only until this method returns, after
    // afterImport has used it.
    std::unique_ptr<CatalogImporter> importer = std::move(m_importer);
    if (afterImport)
        afterImport(*importer);
    saveSettings();
    // Success saves the settings and closes the window with accept.
    accept();
}

void TfrmKalvorImportDataFromWeb::StopImport()
{
    // With no import running this does nothing.
    if (!m_importer)
        return;
    // Undoes what SaveAndClose changed: timer, importer, cursor, bar, Stop button and disabled
    // controls.
    m_importTimer->stop();
    m_importer->cancel();
    m_importer.reset();
    QApplication::restoreOverrideCursor();
    m_progress->hide();
    btnStop->hide();
    setControlsEnabled(true);
    updateStatus();
}
