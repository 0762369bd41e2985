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
    : QWidget(parent)
    , m_dm(dm)
    , m_lists(lists)
{
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Quantities:"), this);
    auto *boxLayout = new QVBoxLayout(box);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const QString &caption, const char *name, void (RecordQuantitiesTab::*slot)()) {
        auto *b = new QPushButton(caption, box);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("Add"), "btnQuantityAdd", &RecordQuantitiesTab::Add);
    button(QStringLiteral("Edit"), "btnQuantityEdit", &RecordQuantitiesTab::Edit);
    button(QStringLiteral("Delete"), "btnQuantityDelete", &RecordQuantitiesTab::Delete);
    button(QStringLiteral("Customize Quantities"), "btnCustomizeQuantities", &RecordQuantitiesTab::CustomizeQuantities);
    button(QStringLiteral("Restore Defaults"), "btnQuantitiesRestoreDefaults", &RecordQuantitiesTab::RestoreDefaults);
    buttons->addStretch(1);
    boxLayout->addLayout(buttons);
    tvQuantites = new ConditionGridView(cdsQuantitesShow, lists, box);
    tvQuantites->setObjectName(QStringLiteral("tvQuantites"));
    tvQuantites->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    tvQuantites->setCurrency(Settings().FCurrency);
    boxLayout->addWidget(tvQuantites, 1);
    layout->addWidget(box, 1);
    chkChangeStatuses = new QCheckBox(QStringLiteral("Change statuses depending on quantities"), this);
    chkChangeStatuses->setObjectName(QStringLiteral("chkChangeStatuses"));
    layout->addWidget(chkChangeStatuses);

    connect(tvQuantites->gridModel(), &ConditionGridModel::rowPosted, this,
            [this](int row) { afterPost(cdsQuantitesShow.changed(row) == ConditionGridTable::Changed); });
    connect(chkChangeStatuses, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_loading)
            applyRule();
    });

    // The designed layout is the default "Restore Defaults" goes back to;
    // the user's layout of the last run is laid over it.
    ConditionGridView::storeDesignedLayout();
    tvQuantites->restoreUserLayout();
    execQuantityDialog = [this](QuantityRow &row) { return ExecQuantityDialog(m_lists, this, row); };
}

RecordQuantitiesTab::~RecordQuantitiesTab()
{
    tvQuantites->storeUserLayout();
}

void RecordQuantitiesTab::setChangeStatuses(bool on)
{
    m_loading = true;
    chkChangeStatuses->setChecked(on);
    m_loading = false;
}

void RecordQuantitiesTab::load(const CachedDataSet &tabQuantites)
{
    m_loading = true;
    try {
        cdsQuantitesShow.load(ReadConditionList(m_dm.ADConnection1), QuantityRowsOf(tabQuantites));
    } catch (const KalvorError &e) {
        cdsQuantitesShow.clear();
        if (DatabaseUi *ui = m_dm.ui())
            ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
    }
    tvQuantites->reload();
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
    tvQuantites->commitOpenEditor();
    QuantityRow row;
    if (!execQuantityDialog(row))
        return;
    const int added = cdsQuantitesShow.append(row);
    tvQuantites->reload();
    tvQuantites->setCurrentTableRow(added);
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
    tvQuantites->setCurrentTableRow(qMin(current, cdsQuantitesShow.rowCount() - 1));
    emit quantitiesChanged();
    // The rule follows a delete as it follows any other change, so taking
    // away the last row that held a quantity clears its status.
    if (chkChangeStatuses->isChecked())
        applyRule();
}

void RecordQuantitiesTab::CustomizeQuantities()
{
    tvQuantites->commitOpenEditor();
    TfrmKalvorListQuantity dialog(m_dm, this);
    dialog.exec();
}

void RecordQuantitiesTab::RestoreDefaults()
{
    tvQuantites->restoreDefaultLayout();
}
