/*
 * Shows the quantity rows of one collection record in a read-only grid, with a "Hide empty
 * records" box, a status-change box and a column of grid buttons. A row changes either in place,
 * after a double-click makes the model editable until the editor closes or focus leaves the grid,
 * or through the quantity dialog from Add and Edit; every posted row goes through saveRow, which
 * writes it with SaveQuantityRow and, when the status box is checked, applies the quantity rule
 * and reports the new status codes. showRows and clear set the database and record id that every
 * write needs. The constructor installs null services, so errors stay silent and Delete does
 * nothing until setServices is given real ones.
 */
#include "collection/CollectionQuantitiesPanel.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/ConditionGrid.h"
#include "editing/FormKalvorCollectionAddQuantity.h"
#include "lists/FormKalvorListQuantity.h"
#include "platform/KalvorError.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

CollectionQuantitiesPanel::CollectionQuantitiesPanel(QWidget *parent)
    : QuantitiesGridPanel(nullptr, parent)
{
    // The buttons stand in a column at the right, as beside the purchases
    // and sales, and the two boxes above the grid: in one row with the
    // buttons they made the page wider than a 1280-pixel screen.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    addGridButtons(buttons, this, false);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(12);
    chkHideEmptyRecords = new QCheckBox(QStringLiteral("Hide empty records"), this);
    chkHideEmptyRecords->setObjectName(QStringLiteral("chkHideEmptyRecords"));
    bar->addWidget(chkHideEmptyRecords);
    bar->addWidget(chkChangeStatuses);
    setTabOrder(chkHideEmptyRecords, chkChangeStatuses);
    setTabOrder(chkChangeStatuses, tvQuantites);
    bar->addStretch(1);
    left->addLayout(bar);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Read-only on both the view and the model; only startInPlaceEditing opens them.
    tvQuantites->setObjectName(QStringLiteral("gridQuantities"));
    tvQuantites->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvQuantites->gridModel()->setEditable(false);
    // Matches the box, which starts unchecked.
    tvQuantites->setHideEmpty(false);
    // Watched for focus leaving the grid while a cell is being edited.
    tvQuantites->installEventFilter(this);
    left->addWidget(tvQuantites, 1);
    // A delegate without lists until the owner calls setServices.
    setServices(nullptr, nullptr, nullptr);

    connect(chkHideEmptyRecords, &QCheckBox::toggled, this, [this](bool hide) { tvQuantites->setHideEmpty(hide); });
    connect(chkChangeStatuses, &QCheckBox::toggled, this, [this](bool on) {
        // Turning the box on applies the rule at once, but not while loading, without a stored
        // record or without a current row.
        if (on && !m_loading && m_recordId > 0 && tvQuantites->currentTableRow() >= 0)
            applyRule();
    });
    connect(tvQuantites, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const Qt::KeyboardModifiers held = QApplication::keyboardModifiers();
        // A double-click with Shift or Ctrl held does not start editing.
        if (!(held & (Qt::ShiftModifier | Qt::ControlModifier)))
            startInPlaceEditing(index);
    });
    // Every posted row is saved and then the editing ends; a failed save also ends it, and the row
    // keeps its typed values.
    connect(tvQuantites->gridModel(), &ConditionGridModel::rowPosted, this, [this](int row, const QuantityRow &before) {
        saveRow(row, before);
        endInPlaceEditing();
    });

    tvQuantites->restoreUserLayout();
}

void CollectionQuantitiesPanel::setServices(DatabaseUi *ui, TDMKalvorList *lists, TDMKalvor *dm)
{
    m_ui = ui;
    m_lists = lists;
    m_dm = dm;
    // The old delegate is deleted later only when the grid owns it, so setServices can be called
    // again to swap the services.
    QAbstractItemDelegate *old = tvQuantites->itemDelegate();
    tvQuantites->setItemDelegate(new ConditionGridDelegate(lists, tvQuantites));
    if (old && old->parent() == tvQuantites)
        old->deleteLater();
    // Leaving the cell without a change ends the editing as well.
    connect(tvQuantites->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { QMetaObject::invokeMethod(this, [this] { endInPlaceEditing(); }, Qt::QueuedConnection); });
}

void CollectionQuantitiesPanel::showRows(FbAttachment &db, qint64 recordId, const QVector<ConditionListEntry> &conditionList,
                                         const QVector<QuantityRow> &stored)
{
    // Any open editing ends before the rows are swapped for another record's.
    endInPlaceEditing();
    m_db = &db;
    m_recordId = recordId;
    // Only the database's address is kept; it is used until clear or the next showRows.
    cdsQuantitesShow.load(conditionList, stored);
    tvQuantites->reload();
}

void CollectionQuantitiesPanel::clear()
{
    endInPlaceEditing();
    m_db = nullptr;
    // A negative id blocks in-place editing, Add, saving and the rule.
    m_recordId = -1;
    cdsQuantitesShow.clear();
    tvQuantites->reload();
}

void CollectionQuantitiesPanel::startInPlaceEditing(const QModelIndex &index)
{
    // Nothing opens without a valid index and a record loaded.
    if (!index.isValid() || m_recordId < 0)
        return;
    FBottomGridQuantitesEdit = true;
    tvQuantites->gridModel()->setEditable(true);
    tvQuantites->setCurrentIndex(index);
    tvQuantites->edit(index);
}

void CollectionQuantitiesPanel::endInPlaceEditing()
{
    if (!FBottomGridQuantitesEdit)
        return;
    // The closeEditor handler calls again once the editor has gone.
    if (tvQuantites->isEditingCell())
        return; // still typing: the editor's own close ends it
    FBottomGridQuantitesEdit = false;
    tvQuantites->gridModel()->setEditable(false);
}

bool CollectionQuantitiesPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the grid posts the cell being edited, which ends the editing.
    if (watched == tvQuantites && event->type() == QEvent::FocusOut && FBottomGridQuantitesEdit &&
        !tvQuantites->isAncestorOf(QApplication::focusWidget()))
        tvQuantites->commitOpenEditor();
    return QWidget::eventFilter(watched, event);
}

void CollectionQuantitiesPanel::showError(const QString &text)
{
    if (m_ui)
        m_ui->showMessage(DatabaseUi::MessageKind::Error, text);
}

bool CollectionQuantitiesPanel::saveRow(int row, const QuantityRow &before)
{
    // False without a database, a record or a row in range; nothing is written then.
    if (!m_db || m_recordId < 0 || row < 0 || row >= cdsQuantitesShow.rowCount())
        return false;
    const QuantityRowSaveResult result =
        SaveQuantityRow(*m_db, int(m_recordId), before, cdsQuantitesShow.row(row), viewBy ? viewBy() : -1);
    if (!result.ok) {
        // The row keeps what the user typed, for another try; the file
        // holds the row as it was.
        showError(QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollection, DataSet: cdsQuantitesShow\nError Message: ") +
                  result.message);
        return false;
    }
    // The row takes the id from the save and is marked stored before the grid repaints it.
    cdsQuantitesShow.setId(row, result.id);
    cdsQuantitesShow.markStored(row);
    tvQuantites->gridModel()->rowChanged(row);
    // A saved row may now be empty or no longer empty, so the filtered grid is rebuilt.
    if (tvQuantites->hideEmpty())
        tvQuantites->reload(); // a row may have come or gone
    emit rowSaved(result);
    // The rule counts the quantities read back from the database after the save.
    if (chkChangeStatuses->isChecked())
        applyRule();
    tvQuantites->setCurrentTableRow(row);
    return true;
}

void CollectionQuantitiesPanel::applyRule()
{
    if (!m_db || m_recordId < 0)
        return;
    try {
        // Any KalvorError from the count or the rule becomes a message; the grid keeps the saved
        // row.
        const StatusCodes codes = ApplyQuantityRule(*m_db, int(m_recordId), ReadQuantityCounts(*m_db, int(m_recordId)));
        emit statusCodesChanged(m_recordId, codes);
    } catch (const KalvorError &e) {
        showError(e.message());
    }
}

void CollectionQuantitiesPanel::Add()
{
    if (!m_db || m_recordId < 0)
        return;
    tvQuantites->commitOpenEditor();
    QuantityRow row;
    if (!execQuantityDialog(row))
        return;
    // A blank row is appended first so saveRow gets it as the row before and the dialog's values
    // as the new row.
    const int added = cdsQuantitesShow.append(QuantityRow{});
    tvQuantites->reload();
    // The new row is posted with the dialog's values, which saves it.
    const QuantityRow before = cdsQuantitesShow.row(added);
    cdsQuantitesShow.post(added, row);
    if (!saveRow(added, before))
        tvQuantites->gridModel()->rowChanged(added);
    tvQuantites->setCurrentTableRow(added);
}

void CollectionQuantitiesPanel::Edit()
{
    tvQuantites->commitOpenEditor();
    const int current = tvQuantites->currentTableRow();
    if (!m_db || current < 0)
        return;
    // Written only when the dialog changed a value; saveRow also refuses when no record is loaded.
    const QuantityRow before = cdsQuantitesShow.row(current);
    QuantityRow row = before;
    if (!execQuantityDialog(row))
        return;
    cdsQuantitesShow.post(current, row);
    tvQuantites->gridModel()->rowChanged(current);
    if (!SameQuantityValues(before, cdsQuantitesShow.row(current)))
        saveRow(current, before);
}

void CollectionQuantitiesPanel::Delete()
{
    tvQuantites->commitOpenEditor();
    const int current = tvQuantites->currentTableRow();
    if (current < 0)
        return;
    // Without a message interface nothing is deleted, since the question cannot be asked.
    if (!m_ui || !m_ui->confirm(QStringLiteral("Are you sure that you want to delete the selected record?")))
        return;
    // A row without an id was never stored and is only removed from the grid.
    const std::optional<qint64> id = cdsQuantitesShow.row(current).id;
    if (id && m_db) {
        QString message;
        if (!DeleteQuantityRow(*m_db, *id, &message)) {
            showError(QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollection\n") + message);
            return;
        }
    }
    // Neither the grouping list nor the statuses follow a delete here.
    cdsQuantitesShow.remove(current);
    tvQuantites->reload();
    // Selects the row that took its place or the new last row; with no rows left this is -1.
    tvQuantites->setCurrentTableRow(qMin(current, cdsQuantitesShow.rowCount() - 1));
}

void CollectionQuantitiesPanel::CustomizeQuantities()
{
    // Without a data module the list cannot be opened.
    if (m_dm)
        openConditionList(*m_dm);
}
