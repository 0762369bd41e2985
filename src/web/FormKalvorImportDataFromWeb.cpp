#include "web/FormKalvorImportDataFromWeb.h"

#include "common/IniFile.h"
#include "common/QorSettings.h"
#include "editing/FormKalvorDlgPicture.h"
#include "platform/widgets/CardView.h"
#include "web/CatalogResults.h"
#include "web/DataModuleKalvorTemp.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace ResultField;

const int TableColumns[] = {CHECKED, IN_COLLECTION, IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL, UNIQUE_NUMBER, NAME_YEAR, NAME,
                            COU_NAME, SERIES, FIRST_ISSUED_YEAR, LAST_ISSUED_YEAR, DENOMINATION, CURRENCY, SIZE, MINTAGE,
                            CATALOG_CODES, WORLD_PAPER_MONEY_NUMBER, FIRST_ISSUED_DATE_SHOW, LAST_ISSUED_DATE_SHOW, KEYWORDS};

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
    const int high = std::max({fill.red(), fill.green(), fill.blue()});
    const int low = std::min({fill.red(), fill.green(), fill.blue()});
    return (high + low) / 2 > 127 ? QColor(Qt::black) : QColor(Qt::white);
}

const char *const SettingsSection = "ImportDataFromWeb";

// Table row height and picture width, detail card picture width and lines,
// picture card width and lines, for small, medium and large.
const int TableSizes[3][2] = {{65, 145}, {75, 165}, {85, 190}};
const int DetailSizes[3][2] = {{145, 4}, {165, 5}, {190, 6}};
const int ImageSizes[3][2] = {{145, 4}, {175, 5}, {190, 6}};

} // namespace

// --- ImportResultsModel ------------------------------------------------------

ImportResultsModel::ImportResultsModel(CachedDataSet *dataset, QObject *parent)
    : DataSetTableModel(dataset, parent)
{
    for (const auto &[field, caption] : Captions)
        setCaption(dataset->field(field).name, QLatin1String(caption));
    connect(dataset, &CachedDataSet::reset, this, [this] { m_thumbnails.clear(); });
}

void ImportResultsModel::setStatusColours(bool on)
{
    if (m_statusColours == on)
        return;
    m_statusColours = on;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ImportResultsModel::setThumbnailWidth(int width)
{
    if (width == m_thumbnailWidth)
        return;
    m_thumbnailWidth = width;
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
        if (role == Qt::CheckStateRole)
            return dataset()->value(row, CHECKED).toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return {};
    }
    if ((column == CHECKED || column == IN_COLLECTION) && m_statusColours
        && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        const QColor fill = dataset()->value(row, IN_COLLECTION).toInt() == 1 ? HeldColour : NewColour;
        return role == Qt::BackgroundRole ? QVariant(fill) : QVariant(textOn(fill));
    }
    if (column == IN_COLLECTION && role == Qt::DisplayRole)
        return dataset()->value(row, IN_COLLECTION).toInt() == 1 ? QStringLiteral("Already in Collection") : QStringLiteral("New Record");
    if (column == IMAGE_FRONT_SMALL || column == IMAGE_BACK_SMALL) {
        if (role == Qt::DisplayRole)
            return {};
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
                reader.setAllocationLimit(64);
                const QSize size = reader.size();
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
    if (index.column() == CHECKED)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ImportResultsFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = static_cast<const DataSetTableModel *>(sourceModel());
    const CachedDataSet *data = model->dataset();
    if (onlyNew && data->value(sourceRow, IN_COLLECTION).toInt() != -1)
        return false;
    if (onlyWithImages && !data->value(sourceRow, IMAGE_FRONT_EXISTS).toBool() && !data->value(sourceRow, IMAGE_BACK_EXISTS).toBool())
        return false;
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
    confirm = [this](const QString &text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    inform = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };

    m_model = new ImportResultsModel(&temp.cdsImportBanknoteData, this);
    m_filter = new ImportResultsFilter(this);
    m_filter->setSourceModel(m_model);
    connect(m_model, &ImportResultsModel::checkedChanged, this, [this] {
        m_temp.FCheckedCount = m_temp.CheckedCount();
        updateStatus();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // Tool bar: import, checks, filters, views, picture size.
    auto *bar = new QToolBar(this);
    m_toolBar = bar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(QStringLiteral("Import Fileds"), this, &TfrmKalvorImportDataFromWeb::SelectImportFields)->setToolTip(QStringLiteral("Import fields"));
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" Check: "), bar));
    bar->addAction(QStringLiteral("Check All"), this, [this] { CheckAll(true); });
    bar->addAction(QStringLiteral("Check Selected"), this, [this] { CheckSelected(true); });
    bar->addAction(QStringLiteral("Uncheck All"), this, [this] { CheckAll(false); });
    bar->addAction(QStringLiteral("Uncheck Selected"), this, [this] { CheckSelected(false); });
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" Filters: "), bar));
    const std::pair<FilterButton, const char *> filters[] = {
        {ShowOnlyNew, "Show Only New"}, {OnlyWithImages, "Only With Images"}, {OnlyWithCatalogNo, "Only With Catalog No."}};
    for (const auto &[button, caption] : filters) {
        QAction *a = bar->addAction(QLatin1String(caption));
        a->setCheckable(true);
        const FilterButton b = button;
        connect(a, &QAction::toggled, this, [this, b](bool on) { SetFilter(b, on); });
        m_filterActions.insert(button, a);
    }
    layout->addWidget(bar);
    // Views, picture size and columns on a second row, so that nothing
    // hides behind the tool bar's overflow button.
    auto *viewBar = new QToolBar(this);
    viewBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_viewBar = viewBar;
    bar = viewBar;
    const char *views[] = {"Detail and Image", "Card Detail", "Card Image"};
    for (int v = 0; v < 3; ++v) {
        QAction *a = bar->addAction(QLatin1String(views[v]), this, [this, v] { SetView(v); });
        a->setCheckable(true);
        m_viewActions.append(a);
    }
    auto *sizeButton = new QToolButton(bar);
    sizeButton->setText(QStringLiteral("Image Size"));
    sizeButton->setPopupMode(QToolButton::InstantPopup);
    auto *sizeMenu = new QMenu(sizeButton);
    const char *sizes[] = {"Small", "Medium", "Large"};
    for (int s = 0; s < 3; ++s) {
        QAction *a = sizeMenu->addAction(QLatin1String(sizes[s]), this, [this, s] { SetPictureSize(s); });
        a->setCheckable(true);
        m_sizeActions.append(a);
    }
    sizeButton->setMenu(sizeMenu);
    bar->addWidget(sizeButton);
    // "Column Customize": the table's columns to show.
    auto *columnsButton = new QToolButton(bar);
    columnsButton->setText(QStringLiteral("Column Customize"));
    columnsButton->setPopupMode(QToolButton::InstantPopup);
    auto *columnsMenu = new QMenu(columnsButton);
    columnsButton->setMenu(columnsMenu);
    bar->addWidget(columnsButton);
    connect(columnsMenu, &QMenu::aboutToShow, this, [this, columnsMenu] {
        columnsMenu->clear();
        for (const int column : TableColumns) {
            if (column == CHECKED || column == IN_COLLECTION)
                continue;
            QAction *a = columnsMenu->addAction(m_model->headerData(column, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!m_table->isColumnHidden(column));
            connect(a, &QAction::toggled, this, [this, column](bool on) { m_table->setColumnHidden(column, !on); });
        }
    });
    layout->addWidget(bar);

    auto *ignored = new QHBoxLayout;
    labIgnoredFields = new QLabel(this);
    labIgnoredFields->setTextFormat(Qt::PlainText);
    labIgnoredFields->hide();
    ignored->addWidget(labIgnoredFields, 1);
    layout->addLayout(ignored);

    m_views = new QStackedWidget(this);
    m_table = new QTableView(m_views);
    m_table->setObjectName(QStringLiteral("tvImportDetail"));
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->setIconSize(QSize(145, 65));
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_table->setColumnHidden(c, true);
    for (int i = 0; i < int(std::size(TableColumns)); ++i) {
        const int column = TableColumns[i];
        m_table->setColumnHidden(column, false);
        m_table->horizontalHeader()->moveSection(m_table->horizontalHeader()->visualIndex(column), i);
    }
    m_table->setColumnWidth(CHECKED, 28);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column == CHECKED) {
            CheckAll(m_checkAllNext);
            m_checkAllNext = !m_checkAllNext;
            return;
        }
        SortByField(m_temp.cdsImportBanknoteData.field(column).name, QApplication::keyboardModifiers() & Qt::ShiftModifier);
    });
    connect(m_table, &QTableView::doubleClicked, this, &TfrmKalvorImportDataFromWeb::openViewer);
    m_views->addWidget(m_table);

    const auto makeCards = [this](bool detail) {
        auto *cards = new CardView(m_views);
        cards->setModel(m_filter);
        cards->setPictureRole(ImportResultsModel::PictureRole);
        cards->setTitle(NAME_YEAR, 2);
        QVector<CardView::Row> rows;
        // The tick and the status in one row, in the status colours.
        rows.append({CHECKED, QString(), false, CardView::RowKind::Custom, 1});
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
            rows[rows.size() - 7].caption = QStringLiteral("Denomination");
            cards->setPictureLayer({IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL}, 145, 4);
            cards->setCardWidth(470);
        } else {
            rows.append({IMAGE_FRONT_SMALL, QString(), false, CardView::RowKind::Picture, 4});
            rows.append({IMAGE_BACK_SMALL, QString(), false, CardView::RowKind::Picture, 4});
            cards->setCardWidth(165);
        }
        cards->setRows(rows);
        cards->setSelectionMode(QAbstractItemView::ExtendedSelection);
        cards->setCaptionWidth(120);
        connect(cards, &QAbstractItemView::doubleClicked, this, &TfrmKalvorImportDataFromWeb::openViewer);
        m_views->addWidget(cards);
        return cards;
    };
    m_cardDetail = makeCards(true);
    m_cardImage = makeCards(false);
    layout->addWidget(m_views, 1);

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
    layout->addLayout(bottom);
    connect(btnSave, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWeb::SaveAndClose);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWeb::reject);
    connect(btnStop, &QPushButton::clicked, this, &TfrmKalvorImportDataFromWeb::StopImport);

    // The space bar ticks the current row in every view.
    auto *tick = new QAction(this);
    tick->setShortcut(Qt::Key_Space);
    tick->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(tick, &QAction::triggered, this, [this] {
        auto *view = qobject_cast<QAbstractItemView *>(m_views->currentWidget());
        const QModelIndex current = view ? view->currentIndex() : QModelIndex();
        if (!current.isValid())
            return;
        const QModelIndex check = m_filter->index(current.row(), CHECKED);
        m_filter->setData(check, check.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    });
    m_views->addAction(tick);

    m_importTimer = new QTimer(this);
    m_importTimer->setInterval(0);
    connect(m_importTimer, &QTimer::timeout, this, &TfrmKalvorImportDataFromWeb::importStep);
    resize(1100, 700);
}

TfrmKalvorImportDataFromWeb::~TfrmKalvorImportDataFromWeb() = default;

int TfrmKalvorImportDataFromWeb::sourceRow(const QModelIndex &proxyIndex) const
{
    return m_filter->mapToSource(proxyIndex).row();
}

void TfrmKalvorImportDataFromWeb::loadSettings()
{
    IniFile ini(Settings().FIniGeneralUserSettings);
    ini.load();
    const QString section = QLatin1String(SettingsSection);
    const auto list = [&](const char *key, const QString &fallback) {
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
}

void TfrmKalvorImportDataFromWeb::PrepareShow()
{
    const CachedDataSet &data = m_temp.cdsImportBanknoteData;
    FInCollectionFound = false;
    for (int row = 0; row < data.rowCount() && !FInCollectionFound; ++row)
        FInCollectionFound = data.value(row, IN_COLLECTION).toInt() != -1;
    m_checkAllNext = true;
    for (QAction *a : std::as_const(m_filterActions)) {
        const QSignalBlocker block(a);
        a->setChecked(false);
    }
    m_filter->onlyNew = m_filter->onlyWithImages = m_filter->onlyWithCatalogNo = false;
    m_filter->refilter();
    FFlags = ImportFieldFlags();
    labIgnoredFields->hide();
    m_temp.FCheckedCount = m_temp.CheckedCount();
    FInsertedRecordCount = 0;
    loadSettings();
    updateStatusColumn();
    applySort();
    SetView(m_view);
    if (m_filter->rowCount() > 0)
        m_table->setCurrentIndex(m_filter->index(0, NAME_YEAR));
    updateStatus();
}

void TfrmKalvorImportDataFromWeb::closeEvent(QCloseEvent *event)
{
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
    labStatus->setText(m_temp.cdsImportBanknoteData.rowCount() == 0 ? QString() : text);
}

void TfrmKalvorImportDataFromWeb::updateStatusColumn()
{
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
    if (field.isEmpty() || field == QLatin1String("CHECKED") || field == QLatin1String("IMAGE_FRONT_SMALL")
        || field == QLatin1String("IMAGE_BACK_SMALL"))
        return;
    const QString key = sortKeyOf(field);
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
    m_temp.cdsImportBanknoteData.setSort(FSortFields, FSortDescFields);
    // The first key shows its direction in the header.
    QHeaderView *header = m_table->horizontalHeader();
    header->setSortIndicatorShown(!FSortFields.isEmpty());
    if (!FSortFields.isEmpty()) {
        QString first = FSortFields.first();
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
    SetPictureSize(m_pictureSize[m_view]);
}

void TfrmKalvorImportDataFromWeb::SetPictureSize(int size)
{
    size = std::clamp(size, 0, 2);
    m_pictureSize[m_view] = size;
    for (int s = 0; s < 3; ++s)
        m_sizeActions[s]->setChecked(s == size);
    if (m_view == 0) {
        m_table->verticalHeader()->setDefaultSectionSize(TableSizes[size][0]);
        m_table->setColumnWidth(IMAGE_FRONT_SMALL, TableSizes[size][1]);
        m_table->setColumnWidth(IMAGE_BACK_SMALL, TableSizes[size][1]);
        m_table->setIconSize(QSize(TableSizes[size][1], TableSizes[size][0] - 4));
        m_model->setThumbnailWidth(TableSizes[size][1]);
    } else if (m_view == 1) {
        m_cardDetail->setPictureLayer({IMAGE_FRONT_SMALL, IMAGE_BACK_SMALL}, DetailSizes[size][0], DetailSizes[size][1]);
        m_model->setThumbnailWidth(DetailSizes[size][0]);
    } else {
        m_cardImage->setCardWidth(ImageSizes[size][0]);
        QVector<CardView::Row> rows = m_cardImage->rows();
        for (CardView::Row &r : rows)
            if (r.kind == CardView::RowKind::Picture)
                r.lines = ImageSizes[size][1];
        m_cardImage->setRows(rows);
        m_model->setThumbnailWidth(ImageSizes[size][0]);
    }
}

void TfrmKalvorImportDataFromWeb::setControlsEnabled(bool on)
{
    m_toolBar->setEnabled(on);
    m_viewBar->setEnabled(on);
    m_views->setEnabled(on);
    btnSave->setEnabled(on);
    btnCancel->setEnabled(on);
}

void TfrmKalvorImportDataFromWeb::CheckAll(bool check)
{
    const int shown = m_filter->rowCount();
    const bool disable = shown > 100;
    if (disable)
        setControlsEnabled(false);
    m_progress->setRange(0, shown);
    m_progress->show();
    CachedDataSet &data = m_temp.cdsImportBanknoteData;
    // Plain stores: one signal per changed row would cost more than the
    // whole tick run.
    for (int i = 0; i < shown; ++i) {
        const int row = sourceRow(m_filter->index(i, 0));
        if (data.value(row, CHECKED).toBool() != check)
            data.setStoredValue(row, CHECKED, check);
        if (i % 500 == 0)
            m_progress->setValue(i);
    }
    m_progress->hide();
    if (disable)
        setControlsEnabled(true);
    if (shown > 0)
        emit m_model->dataChanged(m_model->index(0, CHECKED), m_model->index(m_model->rowCount() - 1, CHECKED));
    m_temp.FCheckedCount = m_temp.CheckedCount();
    updateStatus();
}

void TfrmKalvorImportDataFromWeb::CheckSelected(bool check)
{
    auto *view = qobject_cast<QAbstractItemView *>(m_views->currentWidget());
    if (!view)
        return;
    CachedDataSet &data = m_temp.cdsImportBanknoteData;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        data.setStoredValue(sourceRow(index), CHECKED, check);
    if (m_model->rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0, CHECKED), m_model->index(m_model->rowCount() - 1, CHECKED));
    m_temp.FCheckedCount = m_temp.CheckedCount();
    updateStatus();
}

void TfrmKalvorImportDataFromWeb::SelectImportFields()
{
    TfrmKalvorImportDataFromWebImportFields dialog(m_temp, FFlags, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FFlags = dialog.result();
    const QString ignored = FFlags.ignoredText();
    labIgnoredFields->setText(QStringLiteral("Ignored Fields: ") + ignored);
    labIgnoredFields->setVisible(!ignored.isEmpty());
}

void TfrmKalvorImportDataFromWeb::openViewer(const QModelIndex &proxyIndex)
{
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
    FInsertedRecordCount = int(rows.size());
    try {
        m_importer = makeImporter(rows, FFlags);
    } catch (const std::exception &e) {
        inform(QString::fromUtf8(e.what()));
        return;
    }
    setControlsEnabled(false);
    btnStop->show();
    btnStop->setEnabled(true);
    labStatus->setText(QStringLiteral("Inserting Records..."));
    m_progress->setRange(0, int(rows.size()) * 2);
    m_progress->setValue(0);
    m_preparing = true;
    m_progress->show();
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
    try {
        done = m_importer->prepareStep(5);
    } catch (const std::exception &e) {
        StopImport();
        inform(QString::fromUtf8(e.what()));
        return;
    }
    m_progress->setValue(m_importer->prepared());
    if (done) {
        m_preparing = false;
        labStatus->setText(QStringLiteral("Saving Records..."));
    }
}

void TfrmKalvorImportDataFromWeb::finishImport()
{
    QStringList errors;
    CatalogImporter::WriteState state = CatalogImporter::WriteState::Failed;
    try {
        state = m_importer->writeStep(6, &errors);
    } catch (const std::exception &e) {
        errors.append(QString::fromUtf8(e.what()));
    }
    m_progress->setValue(m_importer->total() + m_importer->written());
    if (state == CatalogImporter::WriteState::Running)
        return;
    m_importTimer->stop();
    QApplication::restoreOverrideCursor();
    m_progress->hide();
    btnStop->hide();
    setControlsEnabled(true);
    if (state == CatalogImporter::WriteState::Failed) {
        m_importer->cancel();
        m_importer.reset();
        updateStatus();
        inform(QStringLiteral("Error at Applying Data.\nForm: frmKalvorMain\n") + errors.join(QLatin1Char('\n')));
        return;
    }
    std::unique_ptr<CatalogImporter> importer = std::move(m_importer);
    if (afterImport)
        afterImport(*importer);
    saveSettings();
    accept();
}

void TfrmKalvorImportDataFromWeb::StopImport()
{
    if (!m_importer)
        return;
    m_importTimer->stop();
    m_importer->cancel();
    m_importer.reset();
    QApplication::restoreOverrideCursor();
    m_progress->hide();
    btnStop->hide();
    setControlsEnabled(true);
    updateStatus();
}
