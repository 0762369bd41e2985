/*
 * Builds the field-choice dialogs used by the export forms, and the small dialogs that name saved
 * export settings. FieldChoiceGrid is a flat, tickable, reorderable list that stores each row's
 * field name and sort direction in item data roles. setRows loads FieldChoiceRow values, and
 * rows() reads them back with a 1-based position, which the dialogs pass to FieldChoiceResult. The
 * save and load dialogs list the section names of the INI file chosen by ExportSettingsFile. The
 * save dialog refuses names that cannot form a section and asks before replacing one that already
 * exists.
 */
#include "output/FormKalvorExportFields.h"

#include "common/IniFile.h"
#include "common/QorSettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Both roles are stored on column 0: FieldRole holds the field name behind the caption, and
// DescendingRole holds the sort direction as a bool.
enum Roles { FieldRole = Qt::UserRole + 1, DescendingRole };

// With withEnds false, only Up and Down are built, as in the three small grids of the additional
// dialog. The vertical column gets a trailing stretch, so its buttons stay packed at the top.
QWidget *moveButtons(FieldChoiceGrid *grid, bool withEnds, Qt::Orientation orientation)
{
    auto *box = new QWidget;
    QBoxLayout *layout = orientation == Qt::Vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    struct B
    {
        const char *caption;
        FieldChoiceGrid::Move move;
        bool end;
    };
    const B buttons[] = {{"Move Field to First", FieldChoiceGrid::Move::First, true},
                         {"Move Field Up", FieldChoiceGrid::Move::Up, false},
                         {"Move Field Down", FieldChoiceGrid::Move::Down, false},
                         {"Move Field to Last", FieldChoiceGrid::Move::Last, true}};
    for (const B &b : buttons) {
        if (b.end && !withEnds)
            continue;
        auto *button = new QPushButton(QLatin1String(b.caption));
        const FieldChoiceGrid::Move move = b.move;
        // move is copied into the lambda so each button keeps its own direction. Using grid as the
        // context object drops the connection once the grid is destroyed.
        QObject::connect(button, &QPushButton::clicked, grid, [grid, move] { grid->moveCurrent(move); });
        layout->addWidget(button);
    }
    if (orientation == Qt::Vertical)
        layout->addStretch();
    return box;
}

// Loads the settings file of the given kind and returns its section names with any empty name
// removed, so a blank entry is never offered for saving or loading.
QStringList sectionsOf(int kind)
{
    IniFile ini(ExportSettingsFile(kind));
    ini.load();
    QStringList names = ini.sections();
    names.removeAll(QString());
    return names;
}

} // namespace

FieldChoiceGrid::FieldChoiceGrid(bool sortMode, QWidget *parent)
    : QTreeWidget(parent)
    , m_sortMode(sortMode)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // Sort mode adds a second column for the direction. Column 0 stretches and column 1 fits its
    // arrow; otherwise the single column takes the remaining width.
    setColumnCount(sortMode ? 2 : 1);
    setHeaderLabels(sortMode ? QStringList{QStringLiteral("Field"), QStringLiteral("Sort")} : QStringList{QStringLiteral("Field")});
    header()->setStretchLastSection(!sortMode);
    if (sortMode) {
        header()->setSectionResizeMode(0, QHeaderView::Stretch);
        header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }
    // Rows are reordered by dragging within the grid. setRows also clears ItemIsDropEnabled on
    // each item, so a row can only land between rows, never inside another row as a child.
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on the direction column of a ticked row flips its direction. Clicks on unticked rows
    // do nothing, because those rows show no arrow.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int column) {
        if (m_sortMode && column == 1 && item->checkState(0) == Qt::Checked)
            showDirection(item, !item->data(0, DescendingRole).toBool());
    });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // Ticking a sort field makes it ascending.
        if (m_sortMode && column == 0 && item->checkState(0) == Qt::Checked && item->text(1).isEmpty())
            showDirection(item, false);
        else if (m_sortMode && column == 0 && item->checkState(0) != Qt::Checked && !item->text(1).isEmpty()) {
            // The blocker keeps the text change from firing itemChanged again and re-entering this
            // handler.
            const QSignalBlocker block(this);
            item->setText(1, QString());
        }
    });
}

// Stores the direction and draws the down or up arrow with a tooltip. Signals are blocked because
// setData on column 0 would otherwise raise itemChanged for column 0 while column 1 is still
// empty. For a newly ticked row being set to descending, the handler would then reset it to
// ascending.
void FieldChoiceGrid::showDirection(QTreeWidgetItem *item, bool descending)
{
    const QSignalBlocker block(this);
    item->setData(0, DescendingRole, descending);
    item->setText(1, descending ? QStringLiteral("\u25BC") : QStringLiteral("\u25B2"));
    item->setToolTip(1, descending ? QStringLiteral("Descending") : QStringLiteral("Ascending"));
}

void FieldChoiceGrid::setRows(const QVector<FieldChoiceRow> &rows)
{
    // Signals stay blocked while the rows are built, so setting the check states does not run the
    // tick handler. Directions for ticked rows in sort mode are drawn explicitly instead, and
    // unticked rows get no arrow.
    const QSignalBlocker block(this);
    clear();
    for (const FieldChoiceRow &row : rows) {
        auto *item = new QTreeWidgetItem(this);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
        item->setText(0, row.caption);
        item->setData(0, FieldRole, row.field);
        item->setCheckState(0, row.ticked ? Qt::Checked : Qt::Unchecked);
        if (m_sortMode && row.ticked)
            showDirection(item, row.descending);
    }
    // Making the first row current lets the move buttons act at once. With no rows, nothing is
    // current and moveCurrent does nothing.
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
}

QVector<FieldChoiceRow> FieldChoiceGrid::rows() const
{
    QVector<FieldChoiceRow> out;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = topLevelItem(i);
        // The position is i + 1, which makes it 1-based in the current display order. A row that
        // never had a direction reads as ascending, because an unset QVariant converts to false.
        out.append({item->checkState(0) == Qt::Checked, item->text(0), item->data(0, FieldRole).toString(), i + 1,
                    item->data(0, DescendingRole).toBool()});
    }
    return out;
}

// Works out the target index and clamps it to the list. With 5 rows, Up on row 0 gives qMax(0, -1)
// = 0, which equals from, so the method returns without change. Down on row 2 moves the row to
// index 3. The item is taken out and reinserted at the target, then made current again so repeated
// clicks keep moving the same row.
void FieldChoiceGrid::moveCurrent(Move move)
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    const int from = indexOfTopLevelItem(item);
    const int last = topLevelItemCount() - 1;
    int to = from;
    switch (move) {
    case Move::First: to = 0; break;
    case Move::Up: to = qMax(0, from - 1); break;
    case Move::Down: to = qMin(last, from + 1); break;
    case Move::Last: to = last; break;
    }
    if (to == from)
        return;
    const QSignalBlocker block(this);
    takeTopLevelItem(from);
    insertTopLevelItem(to, item);
    setCurrentItem(item);
}

TfrmKalvorMultiSelectFieldsExport::TfrmKalvorMultiSelectFieldsExport(const QStringList &list, QWidget *parent, bool sortMode)
    : QDialog(parent)
    , m_grid(new FieldChoiceGrid(sortMode))
    , m_sortMode(sortMode)
{
    setObjectName(sortMode ? QStringLiteral("TfrmKalvorMultiSelectFieldsSortExport") : QStringLiteral("TfrmKalvorMultiSelectFieldsExport"));
    setWindowTitle(sortMode ? QStringLiteral("Select Sort Fields") : QStringLiteral("Select Fields for Export"));
    // The grid is created without a parent and is parented by the layout below. Its rows come from
    // FieldChoiceRows over the main field set, with directions only in sort mode.
    m_grid->setRows(FieldChoiceRows(ExportFieldSet::Main, list, sortMode));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_grid, 1);
    row->addWidget(moveButtons(m_grid, true, Qt::Vertical));
    layout->addLayout(row, 1);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(sortMode ? QStringLiteral("OK") : QStringLiteral("Save and close"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(460, 560);
}

QStringList TfrmKalvorMultiSelectFieldsExport::result() const
{
    // FieldChoiceResult turns the rows into the returned list; in sort mode it also carries each
    // row's direction.
    return FieldChoiceResult(m_grid->rows(), m_sortMode);
}

// An empty grid counts as all ticked, because no row fails the check.
bool TfrmKalvorMultiSelectFieldsExport::allTicked() const
{
    for (const FieldChoiceRow &row : m_grid->rows()) {
        if (!row.ticked)
            return false;
    }
    return true;
}

TfrmKalvorMultiSelectFieldsExportAdditional::TfrmKalvorMultiSelectFieldsExportAdditional(const QStringList &quantities,
                                                                                         const QStringList &purchases,
                                                                                         const QStringList &sales, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmKalvorMultiSelectFieldsExportAdditional"));
    setWindowTitle(QStringLiteral("Select Fields for Export - Additional"));
    auto *layout = new QVBoxLayout(this);
    auto *grids = new QHBoxLayout;
    // The grids are filled in the order quantities, purchases, sales, which fixes the indexes 0, 1
    // and 2 that grid() relies on.
    const std::tuple<const char *, ExportFieldSet, const QStringList *> kinds[] = {
        {"Quantities", ExportFieldSet::Quantities, &quantities},
        {"Purchases", ExportFieldSet::Purchases, &purchases},
        {"Sales", ExportFieldSet::Sales, &sales}};
    int i = 0;
    for (const auto &[caption, set, list] : kinds) {
        auto *box = new QGroupBox(QLatin1String(caption));
        auto *boxLayout = new QVBoxLayout(box);
        m_grids[i] = new FieldChoiceGrid(false);
        m_grids[i]->setRows(FieldChoiceRows(set, *list, false));
        boxLayout->addWidget(m_grids[i], 1);
        boxLayout->addWidget(moveButtons(m_grids[i], false, Qt::Horizontal));
        grids->addWidget(box);
        ++i;
    }
    layout->addLayout(grids, 1);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Save and close"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(820, 480);
}

FieldChoiceGrid *TfrmKalvorMultiSelectFieldsExportAdditional::grid(ExportFieldSet set) const
{
    // Purchases maps to index 1 and Sales to index 2; every other set, including Main, falls back
    // to the quantities grid at index 0.
    return set == ExportFieldSet::Purchases ? m_grids[1] : set == ExportFieldSet::Sales ? m_grids[2] : m_grids[0];
}

QStringList TfrmKalvorMultiSelectFieldsExportAdditional::result(ExportFieldSet set) const
{
    return FieldChoiceResult(grid(set)->rows(), false);
}

// Returns false on the first unticked row in any of the three grids, and true when all rows are
// ticked or all grids are empty.
bool TfrmKalvorMultiSelectFieldsExportAdditional::allTicked() const
{
    for (FieldChoiceGrid *g : m_grids) {
        for (const FieldChoiceRow &row : g->rows()) {
            if (!row.ticked)
                return false;
        }
    }
    return true;
}

QString ExportSettingsFile(int kind)
{
    // Kind 2 selects the HTML settings file, and every other kind falls back to the text-export
    // file.
    return kind == 2 ? Settings().FIniExportHTMLUserSettings : Settings().FIniExportTXTUserSettings;
}

namespace {

// Lays out a label, a combo box of names and OK/Cancel on the dialog, and returns the combo box.
// It is editable only when saving, so that a new name can be typed.
QComboBox *settingsLayout(QDialog *dialog, const QString &caption, const QString &label, const QStringList &names, bool editable)
{
    dialog->setWindowTitle(caption);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(label));
    auto *box = new QComboBox;
    box->setEditable(editable);
    box->addItems(names);
    box->setMinimumWidth(320);
    layout->addWidget(box);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return box;
}

} // namespace

TfrmKalvorExportSaveSettings::TfrmKalvorExportSaveSettings(int kind, QWidget *parent)
    : QDialog(parent)
    , m_existing(sectionsOf(kind))
{
    setObjectName(QStringLiteral("TfrmKalvorExportSaveSettings"));
    m_names = settingsLayout(this, QStringLiteral("Save Settings"), QStringLiteral("Save current settings as:"), m_existing, true);
    // Starts with empty text, so the box does not preselect the first existing name and invite an
    // accidental overwrite.
    m_names->setCurrentText(QString());
    // The default confirm asks with a Yes/No box and counts only Yes as consent.
    confirm = [this](const QString &text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
}

QString TfrmKalvorExportSaveSettings::name() const
{
    return m_names->currentText().trimmed();
}

void TfrmKalvorExportSaveSettings::accept()
{
    const QString n = name();
    // An empty name is rejected, and so is one containing a newline or ']', because either would
    // break the "[name]" section header in the INI file. The dialog stays open with the focus on
    // the name.
    if (n.isEmpty() || n.contains(QLatin1Char('\n')) || n.contains(QLatin1Char(']'))) {
        m_names->setFocus();
        return;
    }
    // Names are matched without regard to case, so "Daily" matches an existing "daily" and
    // triggers the question. Answering No keeps the dialog open.
    for (const QString &e : m_existing) {
        if (e.compare(n, Qt::CaseInsensitive) == 0 && !confirm(QLatin1Char('\'') + n + QStringLiteral("' already exists. Replace it?")))
            return;
    }
    QDialog::accept();
}

TfrmKalvorExportLoadSettings::TfrmKalvorExportLoadSettings(int kind, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmKalvorExportLoadSettings"));
    m_names = settingsLayout(this, QStringLiteral("Load Settings"), QStringLiteral("Load settings from:"), sectionsOf(kind), false);
}

QString TfrmKalvorExportLoadSettings::name() const
{
    // The name is not trimmed here because it comes from the existing sections. It is empty when
    // the file has no sections.
    return m_names->currentText();
}
