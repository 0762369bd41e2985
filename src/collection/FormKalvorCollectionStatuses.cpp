// The Collection page's statuses: the status group of the details panel
// (ticks for the current or the selected records, and the maintenance
// actions) and "Edit Status".

#include "collection/FormKalvorCollection.h"

#include "collection/CollectionStatusPanel.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "lists/FormKalvorListStatus.h"
#include "lists/FormKalvorMultiSelectStatus.h"
#include "lists/KalvorStatus.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

// The panel's tick, action and customize signals drive SetStatusOfSelected, StatusPanelAction and
// customizeStatusesRequested.
void TfrmKalvorCollection::setupStatusPanel()
{
    CollectionStatusPanel *panel = m_detailsRight->statusPanel();
    connect(panel, &CollectionStatusPanel::tickChanged, this, &TfrmKalvorCollection::SetStatusOfSelected);
    connect(panel, &CollectionStatusPanel::actionRequested, this, &TfrmKalvorCollection::StatusPanelAction);
    connect(panel, &CollectionStatusPanel::customizeRequested, this, &TfrmKalvorCollection::customizeStatusesRequested);
}

// Two or more selected rows are used as they are; otherwise only the current row counts, even when
// a different single row is selected. Rows out of range (such as a current row of -1), rows not
// yet written, or a missing ID field give no id, so the list can be empty.
QList<int> TfrmKalvorCollection::chosenRecordIds() const
{
    QList<int> rows = m_grid->selectedRows();
    if (rows.size() < 2)
        rows = {m_grid->currentRow()};
    QList<int> ids;
    const int idField = tabMain->fieldIndex(QStringLiteral("ID"));
    for (int row : std::as_const(rows)) {
        // A row not written yet has no links to change.
        if (idField >= 0 && row >= 0 && row < tabMain->rowCount() && tabMain->rowState(row) != CachedDataSet::RowState::Inserted)
            ids.append(tabMain->value(row, idField).toInt());
    }
    return ids;
}

// Skipped while disconnected or before activation. The status filter is redone first; the list
// reloads only when SetViewByStatusGrid(true) returns false, and the details panel refreshes only
// on its keywords-and-status tab.
void TfrmKalvorCollection::StatusesChanged()
{
    if (!m_dataModule.isConnected() || !FActivated)
        return;
    m_panel->SetStatusFilter();
    if (!m_quickFilters->SetViewByStatusGrid(true))
        reloadWithCount();
    if (m_detailsRight->pageControl()->currentIndex() == TfrmKalvorCollectionDetailsRight::TabKeywordsStatus)
        m_detailsRight->refresh();
}

void TfrmKalvorCollection::SetStatusOfSelected(int statusId, bool set)
{
    if (!m_dataModule.isConnected() || !tabMain->isOpen() || FInProgress)
        return;
    const QList<int> ids = chosenRecordIds();
    if (ids.isEmpty())
        return;
    // The built-in index is read before any write or panel refresh.
    const int sysIndex = m_detailsRight->statusPanel()->sysIndexOf(statusId);
    DatabaseUi *ui = m_dataModule.ui();
    const bool several = ids.size() > 1;
    // Progress shows only for more than one record, and only when there is a DatabaseUi.
    if (several && ui)
        ui->progress(QStringLiteral("Editing Records..."), 0, 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<int> changed;
    QString failure;
    // A KalvorError is turned into text so the cursor and progress are undone before the message
    // appears.
    try {
        changed = SetLinkForRecords(m_dataModule.ADConnection1, LinkKind::Status, ids, statusId, set);
    } catch (const KalvorError &e) {
        failure = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (several && ui)
        ui->progressEnd();
    if (!failure.isEmpty()) {
        if (ui)
            ui->showMessage(DatabaseUi::MessageKind::Error, failure);
        // The ticks show the file again.
        m_detailsRight->refresh();
        return;
    }
    // A built-in status shows in the rows' status icons: they follow without
    // a reload.
    if (sysIndex >= SysHave && sysIndex <= SysSell) {
        // Only rows that SetLinkForRecords reports as changed are redrawn, each from
        // StatusCodesWith applied to its STATUS_ID text, the built-in index and the tick state.
        const int statusIdField = tabMain->fieldIndex(QStringLiteral("STATUS_ID"));
        for (int id : std::as_const(changed)) {
            const int row = tabMain->findRow(id);
            if (row < 0 || statusIdField < 0)
                continue;
            showQuantityStatusCodes(id, StatusCodesWith(tabMain->value(row, statusIdField).toString(), sysIndex, set));
        }
    }
    // The tree item is looked up again after StatusesChanged instead of being held across it, and
    // made current if it still exists.
    const int keep = statusId;
    StatusesChanged();
    if (QTreeWidgetItem *item = m_detailsRight->statusPanel()->itemFor(keep))
        m_detailsRight->statusTree()->setCurrentItem(item);
}

// The statuses dialog is never shown: it is pointed at id, the named action runs on it, and it is
// saved only when the action left pending changes. An unknown action does nothing; list and panel
// follow only on an accepted save.
void TfrmKalvorCollection::StatusPanelAction(const QString &action, int id)
{
    if (!m_dataModule.isConnected() || !AllowClose())
        return;
    // The actions of the statuses dialog on the same tree, each written at
    // once in a transaction of its own.
    TfrmKalvorListStatus dialog(m_dataModule, this);
    if (execStatusDialog)
        dialog.execDialog = execStatusDialog;
    dialog.selectId(id);
    if (action == QLatin1String("Add Status"))
        dialog.acnAddStatusExecute();
    else if (action == QLatin1String("Insert Status"))
        dialog.acnInsertStatusExecute();
    else if (action == QLatin1String("Add Group"))
        dialog.acnAddGroupExecute();
    else if (action == QLatin1String("Insert Group"))
        dialog.acnInsertGroupExecute();
    else if (action == QLatin1String("Edit"))
        dialog.acnEditExecute();
    else if (action == QLatin1String("Delete"))
        dialog.acnDeleteExecute();
    else
        return;
    if (!dialog.editor().hasPendingChanges())
        return;
    dialog.acnSaveExecute();
    if (dialog.result() != QDialog::Accepted)
        return;
    StatusesChanged();
}

void TfrmKalvorCollection::EditStatus()
{
    if (!AllowClose() || !m_dataModule.isConnected() || !tabMain->isOpen() || FInProgress)
        return;
    const QList<int> ids = chosenRecordIds();
    if (ids.isEmpty())
        return;
    // The current record is remembered before the dialog and returned to afterwards.
    const qint64 keep = currentRecordId();
    // The third argument is 1 for several records and 0 for one.
    TfrmKalvorMultiSelectStatus dialog(m_dataModule, ids, ids.size() > 1 ? 1 : 0, this);
    if (execStatusDialog ? !execStatusDialog(dialog) : dialog.exec() != QDialog::Accepted)
        return;
    // Checked again because a replacement exec may return true without the dialog having been
    // accepted.
    if (dialog.result() != QDialog::Accepted)
        return;
    // Each FStatusCodes entry is a record id with its codes, redrawn in the rows without a reload.
    for (auto it = dialog.FStatusCodes.cbegin(); it != dialog.FStatusCodes.cend(); ++it)
        showQuantityStatusCodes(it.key(), it.value());
    GoToRecord(keep);
    m_grid->setFocus();
    StatusesChanged();
}
