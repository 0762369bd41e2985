/*
 * Shows the record editor's quantities grid and drives its edits. Rows are loaded into
 * cdsQuantitesShow from the condition list and the editor's quantity set, edited there through the
 * grid or the quantity dialog, and copied back into the set by writeBack. Each change path ends
 * the same way: quantitiesChanged for the editor's mark, then the status rule if the checkbox is
 * ticked.
 */
#include "editing/RecordQuantitiesTab.h"

#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/ConditionGrid.h"
#include "editing/FormKalvorCollectionAddQuantity.h"
#include "lists/FormKalvorListQuantity.h"
#include "platform/KalvorError.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

RecordQuantitiesTab::RecordQuantitiesTab(TDMKalvor &dm, TDMKalvorList *lists, QWidget *parent)
    : QuantitiesGridPanel(lists, parent)
    , m_dm(dm)
{
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Quantities:"), this);
    auto *boxLayout = new QVBoxLayout(box);
    auto *buttons = new QHBoxLayout;
    addGridButtons(buttons, box, true);
    boxLayout->addLayout(buttons);
    tvQuantites->setObjectName(QStringLiteral("tvQuantites"));
    tvQuantites->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    boxLayout->addWidget(tvQuantites, 1);
    layout->addWidget(box, 1);
    layout->addWidget(chkChangeStatuses);
    // The buttons first, then the grid and the box, as they stand.
    setTabOrder(findChild<QPushButton *>(QStringLiteral("btnQuantitiesRestoreDefaults")), tvQuantites);
    setTabOrder(tvQuantites, chkChangeStatuses);

    connect(tvQuantites->gridModel(), &ConditionGridModel::rowPosted, this,
            [this](int row) { afterPost(cdsQuantitesShow.changed(row) == ConditionGridTable::Changed); });
    // Only ticking the box runs the rule at once; unticking it emits nothing.
    connect(chkChangeStatuses, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_loading)
            applyRule();
    });

    // The designed layout is the default "Restore Defaults" goes back to;
    // the user's layout of the last run is laid over it.
    ConditionGridView::storeDesignedLayout();
    tvQuantites->restoreUserLayout();
}

void RecordQuantitiesTab::load(const CachedDataSet &tabQuantites)
{
    // The checkbox handler reads this flag and skips the rule while it is true.
    m_loading = true;
    try {
        cdsQuantitesShow.load(ReadConditionList(m_dm.ADConnection1), QuantityRowsOf(tabQuantites));
    } catch (const KalvorError &e) {
        cdsQuantitesShow.clear();
        if (DatabaseUi *ui = m_dm.ui())
            ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
    }
    tvQuantites->reload();
    // Selects the first row, or none (-1) when the set came back empty.
    tvQuantites->setCurrentTableRow(cdsQuantitesShow.rowCount() > 0 ? 0 : -1);
    m_loading = false;
}

void RecordQuantitiesTab::writeBack(CachedDataSet &tabQuantites, int recordId)
{
    WriteConditionGridBack(cdsQuantitesShow, tabQuantites, recordId);
    tvQuantites->gridModel()->reload();
}

void RecordQuantitiesTab::afterPost(bool changed)
{
    // Only the mark depends on changed. With the box ticked, the rule runs on every post, even one
    // that changed nothing.
    if (changed)
        emit quantitiesChanged();
    if (chkChangeStatuses->isChecked())
        applyRule();
}

void RecordQuantitiesTab::applyRule()
{
    emit statusesDue(DueSystemIndexes(cdsQuantitesShow.counts()));
}

void RecordQuantitiesTab::Add()
{
    // Posts any edit still open in a cell before the dialog reads or replaces rows.
    tvQuantites->commitOpenEditor();
    QuantityRow row;
    // Cancel leaves the set and the marks untouched.
    if (!execQuantityDialog(row))
        return;
    const int added = cdsQuantitesShow.append(row);
    tvQuantites->reload();
    tvQuantites->setCurrentTableRow(added);
    // An added row always counts as a change.
    afterPost(true);
}

void RecordQuantitiesTab::Edit()
{
    tvQuantites->commitOpenEditor();
    const int current = tvQuantites->currentTableRow();
    if (current < 0)
        return;
    QuantityRow row = cdsQuantitesShow.row(current);
    if (!execQuantityDialog(row))
        return;
    // The result of post decides the mark, and only the edited row is refreshed in the view.
    const bool changed = cdsQuantitesShow.post(current, row);
    tvQuantites->gridModel()->rowChanged(current);
    afterPost(changed);
}

void RecordQuantitiesTab::Delete()
{
    tvQuantites->commitOpenEditor();
    const int current = tvQuantites->currentTableRow();
    if (current < 0)
        return;
    cdsQuantitesShow.remove(current);
    tvQuantites->reload();
    // Keeps the same index, or the new last row. Deleting index 2 of 3 rows selects 1; deleting
    // the only row gives min(0, -1) = -1, which means no selection.
    tvQuantites->setCurrentTableRow(qMin(current, cdsQuantitesShow.rowCount() - 1));
    emit quantitiesChanged();
    // The rule follows a delete as it follows any other change, so taking
    // away the last row that held a quantity clears its status.
    if (chkChangeStatuses->isChecked())
        applyRule();
}

void RecordQuantitiesTab::CustomizeQuantities()
{
    openConditionList(m_dm);
}
