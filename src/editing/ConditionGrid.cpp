/*
 * Shows and edits the per-condition quantity rows of a note in a grid, and supplies the editors
 * and number parsing that the form inputs share with it. ConditionGridModel presents a
 * ConditionGridTable as columns: it formats counts and money, posts each real edit back to the
 * table and emits rowPosted with the row as it was before. ConditionGridDelegate picks an editor
 * for each column and parses its text back into values. StoredRowsFilter sits between the model
 * and the view to hide rows that have no id, so ConditionGridView maps every row number through
 * it. The view adds a banded header, a column-customization dialog and saving of column layout to
 * the settings files.
 */
#include "editing/ConditionGrid.h"

#include "common/QorSettings.h"
#include "editing/HeaderGridLayout.h"
#include "editing/RecordFieldInputs.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/LookupListEditors.h"
#include "platform/data/CachedDataSet.h"
#include "platform/widgets/BandedHeaderView.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The tint for stored rows; BackgroundRole blends 22% of it into white.
const QColor StoredRowGreen(0x4c, 0xaf, 0x50);

// Blends each channel in a straight line: amount 0 gives base and 1 gives tint. White with this
// green at 0.22 gives red 0.78 + 0.298 × 0.22 ≈ 0.846.
QColor mixed(const QColor &base, const QColor &tint, double amount)
{
    return QColor::fromRgbF(float(base.redF() * (1 - amount) + tint.redF() * amount), float(base.greenF() * (1 - amount) + tint.greenF() * amount),
                            float(base.blueF() * (1 - amount) + tint.blueF() * amount));
}

const QLocale &numberLocale()
{
    // A fixed US-English locale, so groups are always split by "," and the decimal mark is "."
    // whatever the system locale; the validators and parseTypedNumber expect those same
    // characters. For example, 1234567 shows as "1,234,567".
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Hides the rows that hold no stored row when asked to; never sorts.
class StoredRowsFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setOnlyStored(bool only)
    {
        m_only = only;
        // Makes the proxy run filterAcceptsRow again over every row, so the change shows at once.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        // Asks column 0 of the source model for StoredRole, which is true for rows that have an
        // id.
        return !m_only || sourceModel()->index(row, 0, parent).data(ConditionGridModel::StoredRole).toBool();
    }

private:
    bool m_only = false;
};

} // namespace

// ---------------------------------------------------------------------------

QLineEdit *QuantityWholeNumberEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // Nine digits and their group separators.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("(\\d,?){0,9}")), edit));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QLineEdit *QuantityMoneyEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // Takes an optional minus, up to twelve digits each optionally followed by a comma, then an
    // optional point with up to four decimals, for example "-1,234.5678".
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?(\\d,?){0,12}(\\.\\d{0,4})?")), edit));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QString QuantityWholeNumberText(qint64 value)
{
    // Gives the grouped form, for example 25000 as "25,000".
    return numberLocale().toString(qlonglong(value));
}

QString QuantityMoneyEditText(double value)
{
    return FormatMoney(value);
}

namespace {

// A typed number without its blanks and thousands separators, read by
// `read`; empty text is no value (and fine), text `read` refuses is no value
// with *ok false.
template <typename T, typename Read>
std::optional<T> parseTypedNumber(const QString &text, bool *ok, Read read)
{
    QString t = text.trimmed();
    // The commas the validators allow are removed here, so "1,234" is read as 1234.
    t.remove(QLatin1Char(','));
    if (ok)
        *ok = true;
    // Blank text means no value, and ok stays true, so callers can tell a cleared field from a
    // refused one.
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<T> value = read(t);
    if (!value && ok)
        *ok = false;
    return value;
}

} // namespace

std::optional<qint64> ParseQuantityWholeNumber(const QString &text, bool *ok)
{
    return parseTypedNumber<qint64>(text, ok, [](const QString &t) -> std::optional<qint64> {
        bool good = false;
        const qint64 value = t.toLongLong(&good);
        // The length is checked after the commas are gone, so "1234567890" is refused even though
        // it would fit in qint64.
        if (!good || t.size() > 9)
            return std::nullopt;
        return value;
    });
}

std::optional<double> ParseQuantityMoney(const QString &text, bool *ok)
{
    return parseTypedNumber<double>(text, ok, [](const QString &t) -> std::optional<double> {
        bool good = false;
        const double value = t.toDouble(&good);
        if (!good)
            return std::nullopt;
        // Four decimals are all the value keeps.
        return std::round(value * 10000.0) / 10000.0;
    });
}

QComboBox *QuantityConditionBox(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    // The condition editor is a fixed list and cannot be typed into.
    combo->addItems(ConditionChoices());
    combo->setMinimumWidth(180);
    return combo;
}

QComboBox *QuantityValueList(TDMKalvorList &lists, int column, QWidget *parent)
{
    // The column picks which lookup table fills the list; any column other than Certified By or
    // Album uses tabLocation1.
    CachedDataSet &list = column == QtyCertifiedBy ? lists.tabCertifiedBy : column == QtyAlbum ? lists.tabAlbum : lists.tabLocation1;
    return RecordValueList(lists, list, QuantityTextLimit(column), parent);
}

// ---------------------------------------------------------------------------

ConditionGridModel::ConditionGridModel(ConditionGridTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
}

void ConditionGridModel::reload()
{
    // The model reads m_table directly, so a reset with nothing between the two calls is enough to
    // tell views that the whole table may have changed.
    beginResetModel();
    endResetModel();
}

void ConditionGridModel::rowChanged(int row)
{
    // Row numbers outside the table are ignored.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, QuantityColumnCount - 1));
}

void ConditionGridModel::setCurrency(const QString &currency)
{
    m_currency = currency;
    // Only the money text depends on the currency, so only DisplayRole is signalled; an empty grid
    // has no valid range to signal.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, QuantityColumnCount - 1), {Qt::DisplayRole});
}

void ConditionGridModel::setPaintStored(bool paint)
{
    m_paintStored = paint;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, QuantityColumnCount - 1), {Qt::BackgroundRole});
}

void ConditionGridModel::setEditable(bool editable)
{
    // No signal is sent; views read the new flags the next time an edit starts.
    m_editable = editable;
}

int ConditionGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int ConditionGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : QuantityColumnCount;
}

QVariant ConditionGridModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the table as well, since the table can shrink before reload
    // resets the model.
    if (!index.isValid() || index.row() >= m_table.rowCount())
        return QVariant();
    const QuantityRow &row = m_table.row(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = QuantityValue(row, column);
        if (IsQuantityNumberColumn(column))
            return v.isNull() ? (column == QtyAlbumPage ? QString() : QuantityWholeNumberText(0)) : QuantityWholeNumberText(v.toLongLong());
        if (IsQuantityMoneyColumn(column))
            return FormatMoney(v.toDouble(), m_currency);
        return v;
    }
    case Qt::EditRole: return QuantityValue(row, column);
    case Qt::TextAlignmentRole:
        if (IsQuantityNumberColumn(column) || IsQuantityMoneyColumn(column))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Only rows with an id get the green tint, and only while painting is on.
        if (m_paintStored && row.id)
            return mixed(QColor(Qt::white), StoredRowGreen, 0.22);
        return QVariant();
    case StoredRole: return row.id.has_value();
    default: return QVariant();
    }
}

bool ConditionGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_table.rowCount())
        return false;
    // The edit goes into a copy. When the column's value is unchanged, true comes back without
    // posting, so no rowPosted is emitted for an edit that changes nothing.
    const QuantityRow before = m_table.row(index.row());
    QuantityRow after = before;
    SetQuantityValue(after, index.column(), value);
    if (SameFieldValue(QuantityValue(before, index.column()), QuantityValue(after, index.column())))
        return true;
    m_table.post(index.row(), after);
    rowChanged(index.row());
    // Listeners get the row as it was before the post.
    emit rowPosted(index.row(), before);
    return true;
}

QString ConditionGridModel::columnCaption(int column)
{
    // Several columns share a caption because the banded header already names their group;
    // columnListCaption tells them apart.
    static const char *const captions[QuantityColumnCount] = {"Condition", "Certified By", "Quantity", "Quantity", "Quantity", "Quantity",
                                                              "Value",     "Value",        "Value 2",  "Album",    "Album (Page)", "Location"};
    return column >= 0 && column < QuantityColumnCount ? QLatin1String(captions[column]) : QString();
}

QString ConditionGridModel::columnListCaption(int column)
{
    // Gives the full names used for tooltips and the customization list, where "Quantity" alone
    // would be ambiguous.
    switch (column) {
    case QtyHave: return QStringLiteral("Quantity - Have");
    case QtyWish: return QStringLiteral("Quantity - Wish");
    case QtyTrade: return QStringLiteral("Quantity - Trade");
    case QtySell: return QStringLiteral("Quantity - Sell");
    case QtyValueSell: return QStringLiteral("Value - Sell");
    case QtyValueCatalog: return QStringLiteral("Value - Catalog");
    case QtyValueCatalog2: return QStringLiteral("Value - Catalog 2");
    default: return columnCaption(column);
    }
}

QVariant ConditionGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return columnCaption(section);
    if (role == Qt::ToolTipRole)
        return columnListCaption(section);
    return QVariant();
}

Qt::ItemFlags ConditionGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Cells become editable only while setEditable(true) is in force.
    if (index.isValid() && m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------------------

ConditionGridDelegate::ConditionGridDelegate(TDMKalvorList *lists, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_lists(lists)
{
}

QWidget *ConditionGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int column = index.column();
    if (column == QtyCondition)
        return QuantityConditionBox(parent);
    if (column == QtyCertifiedBy || column == QtyAlbum || column == QtyLocation) {
        // Without the lookup tables, the editor is a plain editable combo limited to the column's
        // text length.
        if (m_lists)
            return QuantityValueList(*m_lists, column, parent);
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->lineEdit()->setMaxLength(QuantityTextLimit(column));
        return combo;
    }
    if (IsQuantityNumberColumn(column))
        return QuantityWholeNumberEdit(parent);
    // Every column not handled above is a money column.
    return QuantityMoneyEdit(parent);
}

void ConditionGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    const int column = index.column();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->isEditable()) {
            combo->setEditText(value.toString());
        } else {
            // findText needs an exact match of the trimmed value; with no match the first choice
            // is selected.
            const int at = combo->findText(value.toString().trimmed());
            combo->setCurrentIndex(at >= 0 ? at : 0);
            // A stored condition the fixed list lacks stays unless another
            // one is chosen.
            combo->setProperty("shown", combo->currentText());
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        if (IsQuantityNumberColumn(column))
            edit->setText(value.isNull() ? QString() : QString::number(value.toLongLong()));
        else
            edit->setText(QuantityMoneyEditText(value.toDouble()));
        // Selecting all the text lets typing replace the old value.
        edit->selectAll();
    }
}

void ConditionGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const int column = index.column();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Nothing is written while the visible choice is still the one setEditorData showed, even
        // when that was the first entry chosen as a fallback.
        if (!combo->isEditable() && combo->currentText() == combo->property("shown").toString())
            return;
        model->setData(index, combo->currentText());
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        bool ok = true;
        if (IsQuantityNumberColumn(column)) {
            const std::optional<qint64> v = ParseQuantityWholeNumber(edit->text(), &ok);
            // Refused text drops the edit. Empty text stores 0, or no value for Album (Page).
            if (ok)
                model->setData(index, v ? QVariant(*v) : (column == QtyAlbumPage ? QVariant() : QVariant(qint64(0))));
        } else {
            const std::optional<double> v = ParseQuantityMoney(edit->text(), &ok);
            // Empty money text stores 0.
            if (ok)
                model->setData(index, v.value_or(0.0));
        }
    }
}

// ---------------------------------------------------------------------------

QuantityRowInputs::QuantityRowInputs(TDMKalvorList *lists, QWidget *parent)
{
    // Sets the object name and hands back the same pointer with its own type, so each member can
    // be assigned in one line.
    const auto named = [](auto *input, const char *name) {
        input->setObjectName(QLatin1String(name));
        return input;
    };
    // Uses the same fallback as the delegate when there are no lookup tables, but with a minimum
    // width and no length limit.
    const auto list = [&](int column) -> QComboBox * {
        if (lists)
            return QuantityValueList(*lists, column, parent);
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setMinimumWidth(180);
        return combo;
    };
    cbCondition = named(QuantityConditionBox(parent), "cbCondition");
    edtHave = named(QuantityWholeNumberEdit(parent), "edtHave");
    edtWish = named(QuantityWholeNumberEdit(parent), "edtWish");
    edtTrade = named(QuantityWholeNumberEdit(parent), "edtTrade");
    edtSell = named(QuantityWholeNumberEdit(parent), "edtSell");
    edtValueSell = named(QuantityMoneyEdit(parent), "edtValueSell");
    edtValueCatalog = named(QuantityMoneyEdit(parent), "edtValueCatalog");
    edtValueCatalog2 = named(QuantityMoneyEdit(parent), "edtValueCatalog2");
    cbAlbum = named(list(QtyAlbum), "cbAlbum");
    edtAlbumPage = named(QuantityWholeNumberEdit(parent), "edtAlbumPage"); // digits only: never below 0
    cbLocation = named(list(QtyLocation), "cbLocation");
    cbCertifiedBy = named(list(QtyCertifiedBy), "cbCertifiedBy");
}

// ---------------------------------------------------------------------------

ConditionGridView::ConditionGridView(ConditionGridTable &table, TDMKalvorList *lists, QWidget *parent)
    : QTableView(parent)
    , m_model(new ConditionGridModel(table, this))
    , m_proxy(new StoredRowsFilter(this))
{
    // The view only sees proxy indexes; currentTableRow, setCurrentTableRow and tableRowAt map
    // them to table rows.
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    auto *header = new BandedHeaderView(this);
    // Each band puts one caption over the listed columns, which is why several column captions
    // repeat.
    header->setBands({{QStringLiteral("Condition"), {QtyCondition, QtyCertifiedBy}},
                      {QStringLiteral("Have"), {QtyHave}},
                      {QStringLiteral("Wish"), {QtyWish}},
                      {QStringLiteral("Trade"), {QtyTrade}},
                      {QStringLiteral("Sell"), {QtySell, QtyValueSell}},
                      {QStringLiteral("Catalog"), {QtyValueCatalog, QtyValueCatalog2}},
                      {QStringLiteral("Album"), {QtyAlbum, QtyAlbumPage, QtyLocation}}});
    // Columns can be dragged, so visual and logical order can differ; fillCustomization follows
    // the visual order.
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    setHorizontalHeader(header);
    setItemDelegate(new ConditionGridDelegate(lists, this));
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    // Row height follows the font, with 8 pixels to spare.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // Starts from the designed layout; saved layouts are applied only when restore is called.
    applyColumnLayout(DesignedLayout());
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header's right-click menu has one checkable entry that shows or hides the customization
    // dialog.
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint &at) {
        QMenu menu(this);
        QAction *customize = menu.addAction(QStringLiteral("Column Customization"));
        customize->setCheckable(true);
        customize->setChecked(columnCustomizationVisible());
        if (menu.exec(header->mapToGlobal(at)) == customize)
            setColumnCustomizationVisible(!columnCustomizationVisible());
    });
}

void ConditionGridView::setColumnCustomizationVisible(bool on)
{
    // Hiding keeps the dialog, so the next show reuses it.
    if (!on) {
        if (m_customization)
            m_customization->hide();
        return;
    }
    if (!m_customization) {
        // The dialog is built once, on first show, with the view as its parent.
        auto *dialog = new QDialog(this, Qt::Tool);
        dialog->setObjectName(QStringLiteral("ConditionGridCustomization"));
        dialog->setWindowTitle(QStringLiteral("Customize"));
        m_customizationList = new QListWidget(dialog);
        m_customizationList->setObjectName(QStringLiteral("lstColumns"));
        auto *close = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        auto *layout = new QVBoxLayout(dialog);
        layout->addWidget(m_customizationList, 1);
        layout->addWidget(close);
        dialog->resize(240, 340);
        connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::hide);
        connect(m_customizationList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
            // Each list item keeps its logical column number in Qt::UserRole.
            const int column = item->data(Qt::UserRole).toInt();
            const bool show = item->checkState() == Qt::Checked;
            int shown = 0;
            // Counts the visible columns before this change; the column being unchecked is still
            // visible and so is included.
            for (int c = 0; c < QuantityColumnCount; ++c)
                shown += horizontalHeader()->isSectionHidden(c) ? 0 : 1;
            if (!show && shown <= 1) {
                // A grid without columns could not be customized back.
                const QSignalBlocker block(m_customizationList);
                item->setCheckState(Qt::Checked);
                return;
            }
            horizontalHeader()->setSectionHidden(column, !show);
            // Every check change is saved to the user layout at once.
            storeUserLayout();
        });
        m_customization = dialog;
    }
    // The list is filled again on each show so that it matches the current column order and hidden
    // columns.
    fillCustomization();
    m_customization->show();
    m_customization->raise();
}

bool ConditionGridView::columnCustomizationVisible() const
{
    return m_customization && m_customization->isVisible();
}

void ConditionGridView::fillCustomization()
{
    if (!m_customizationList)
        return;
    // Blocking signals stops itemChanged from firing for each filled item, which would otherwise
    // hide columns and store the layout while the list is being built.
    const QSignalBlocker block(m_customizationList);
    m_customizationList->clear();
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < QuantityColumnCount; ++visual) {
        // Visual positions are turned into logical columns so the list follows the order shown on
        // screen.
        const int c = header->logicalIndex(visual);
        auto *item = new QListWidgetItem(ConditionGridModel::columnListCaption(c), m_customizationList);
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(header->isSectionHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
}

int ConditionGridView::sizeHintForColumn(int column) const
{
    // A column's size hint is never below its current width, so sizing a column to its contents
    // does not narrow it.
    return qMax(QTableView::sizeHintForColumn(column), columnWidth(column));
}

void ConditionGridView::reload()
{
    // Keeps the current table row across the reset, clamped to the new last row: row 5 with 3 rows
    // left becomes row 2, and with no rows left it becomes -1, which clears the selection.
    const int current = currentTableRow();
    m_model->reload();
    if (current >= 0)
        setCurrentTableRow(qMin(current, m_model->rowCount() - 1));
}

void ConditionGridView::commitOpenEditor()
{
    const QModelIndex index = currentIndex();
    // Works only while an editor is open on the current cell.
    if (!index.isValid() || state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(index)) {
        // The data is committed before the editor closes, so the typed value reaches the table.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int ConditionGridView::currentTableRow() const
{
    const QModelIndex index = currentIndex();
    // Returns -1 when there is no current cell.
    return index.isValid() ? m_proxy->mapToSource(index).row() : -1;
}

void ConditionGridView::setCurrentTableRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    // Keeps the current column, or column 0 when there is none.
    const int column = qMax(0, currentIndex().column());
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, column));
    // A row hidden by the filter maps to an invalid index, so the current cell stays as it was.
    if (index.isValid())
        setCurrentIndex(index);
}

int ConditionGridView::tableRowAt(int line) const
{
    // line is a proxy row, that is, a row as it appears in the grid.
    const QModelIndex index = m_proxy->index(line, 0);
    return index.isValid() ? m_proxy->mapToSource(index).row() : -1;
}

void ConditionGridView::setHideEmpty(bool hide)
{
    m_hideEmpty = hide;
    // The cast holds because the constructor creates m_proxy as a StoredRowsFilter.
    static_cast<StoredRowsFilter *>(m_proxy)->setOnlyStored(hide);
    // Stored rows stand out in green only while every row shows.
    m_model->setPaintStored(!hide);
}

namespace {

// The name under which this grid's layout is kept in the settings files.
const QString LayoutName = QStringLiteral("tvQuantites");

QStringList columnFields()
{
    QStringList fields;
    for (int c = 0; c < QuantityColumnCount; ++c)
        fields << QuantityColumnName(c);
    return fields;
}

// Runs work on the layout files of the settings; a file that cannot be read
// or written leaves the grid as it is. Nothing happens without the files.
template<typename Work>
void withLayoutStore(bool needsUserFile, Work work)
{
    const TSettings &s = Settings();
    // The user operations check the user file and the others check the default file; an empty path
    // makes the call do nothing.
    if ((needsUserFile ? s.FIniGridUserSettings : s.FIniGridUserSettingsDefault).isEmpty())
        return;
    try {
        // A std::exception from reading or writing is swallowed, so the grid keeps its current
        // layout.
        work(TGridLayoutStore(s.FIniGridUserSettingsDefault, s.FIniGridUserSettings));
    } catch (const std::exception &) {
    }
}

} // namespace

GridLayout ConditionGridView::DesignedLayout()
{
    // One width for each column, in logical column order; DesignedLayout builds one entry per
    // column from them.
    static const int widths[QuantityColumnCount] = {160, 110, 64, 64, 64, 64, 90, 90, 90, 120, 80, 120};
    GridLayout layout;
    for (int c = 0; c < QuantityColumnCount; ++c)
        layout.append({QuantityColumnName(c), true, widths[c], c, false});
    return layout;
}

GridLayout ConditionGridView::columnLayout() const
{
    return HeaderGridLayout(horizontalHeader(), columnFields());
}

void ConditionGridView::applyColumnLayout(const GridLayout &layout)
{
    // columnFields gives each logical column its field name, which is how layout entries are
    // matched to columns.
    ApplyHeaderGridLayout(horizontalHeader(), columnFields(), layout);
    // Refreshes the customization list so that it shows the applied order and hidden columns.
    fillCustomization();
}

void ConditionGridView::storeDesignedLayout()
{
    withLayoutStore(false, [](const TGridLayoutStore &store) { store.storeDesigned({{LayoutName, DesignedLayout()}}); });
}

void ConditionGridView::restoreUserLayout()
{
    // The designed layout is passed in for restoreUser to fall back on.
    withLayoutStore(true, [this](const TGridLayoutStore &store) { applyColumnLayout(store.restoreUser(LayoutName, DesignedLayout())); });
}

void ConditionGridView::storeUserLayout() const
{
    withLayoutStore(true, [this](const TGridLayoutStore &store) { store.storeUser({{LayoutName, columnLayout()}}); });
}

void ConditionGridView::restoreDefaultLayout()
{
    GridLayout layout = DesignedLayout();
    // The designed layout is applied even when the default file is not set or cannot be read.
    withLayoutStore(false, [&layout](const TGridLayoutStore &store) { layout = store.restoreDefault(LayoutName, layout); });
    applyColumnLayout(layout);
}
