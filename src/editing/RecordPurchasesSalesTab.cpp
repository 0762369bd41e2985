/*
 * A record editor tab showing the record's purchases and sales in two MoneyRowsGrid grids over
 * RecordDetailSets' tabPurchases and tabSales, with read-only sums and averages beside them. The
 * grids' Add, Edit, Delete and Restore Defaults actions arrive here. Add and Edit open the
 * money-row dialog on a dataset row, and every change sets the matching flag in the shared
 * RecordChangeMarks so the save writes that set. showTotals recomputes the figures from both sets,
 * either directly or through a 10 ms single-shot timer. load is meant to run once the detail sets
 * are loaded.
 */
#include "editing/RecordPurchasesSalesTab.h"

#include "common/QorSettings.h"
#include "editing/FormKalvorCollectionAddPurchase.h"
#include "editing/MoneyRowsGrid.h"
#include "editing/RecordEditing.h"
#include "platform/data/CachedDataSet.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

} // namespace

RecordPurchasesSalesTab::RecordPurchasesSalesTab(TDMKalvor &dm, TDMKalvorList &lists, RecordDetailSets &details, RecordChangeMarks &marks,
                                                 std::function<qint64()> recordId, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_lists(lists)
    , m_details(details)
    , m_marks(marks)
    , m_recordId(std::move(recordId))
    , m_totalsTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("tabPurchasesSales"));
    // Whatever function is assigned to execDialog decides whether a money-row dialog counts as
    // accepted; by default it runs the dialog modally.
    execDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };
    auto *layout = new QHBoxLayout(this);
    auto *grids = new QVBoxLayout;
    grids->addWidget(createGridBox(MoneyKind::Purchases, m_purchases), 1);
    grids->addWidget(createGridBox(MoneyKind::Sales, m_sales), 1);
    layout->addLayout(grids, 1);

    auto *sums = new QGroupBox(QStringLiteral("Sums:"), this);
    sums->setFixedWidth(250);
    auto *sumsLayout = new QVBoxLayout(sums);
    auto *form = new QFormLayout;
    const auto sumField = [sums](const char *name) {
        auto *edit = new QLineEdit(sums);
        edit->setObjectName(QLatin1String(name));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    };
    edtPurchaseSum = sumField("edtPurchaseSum");
    edtSaleSum = sumField("edtSaleSum");
    edtSum = sumField("edtSum");
    QFont bold = edtSum->font();
    bold.setBold(true);
    edtSum->setFont(bold);
    form->addRow(QStringLiteral("Purchase Sum:"), edtPurchaseSum);
    form->addRow(QStringLiteral("Sale Sum:"), edtSaleSum);
    form->addRow(QStringLiteral("SUM:"), edtSum);
    sumsLayout->addLayout(form);
    auto *average = new QGroupBox(QStringLiteral("Average:"), sums);
    auto *averageForm = new QFormLayout(average);
    edtPurchaseAverage = sumField("edtPurchaseAverage");
    edtSaleAverage = sumField("edtSaleAverage");
    averageForm->addRow(QStringLiteral("Purchase Values:"), edtPurchaseAverage);
    averageForm->addRow(QStringLiteral("Sale Values:"), edtSaleAverage);
    sumsLayout->addWidget(average);
    sumsLayout->addStretch();
    layout->addWidget(sums);

    // Every post recomputes the sums a moment later, once for many posts.
    m_totalsTimer->setSingleShot(true);
    // Each start() restarts a single-shot timer, so posts that come within 10 ms of each other
    // lead to one showTotals.
    m_totalsTimer->setInterval(10);
    connect(m_totalsTimer, &QTimer::timeout, this, &RecordPurchasesSalesTab::showTotals);
    for (MoneyKind kind : {MoneyKind::Purchases, MoneyKind::Sales}) {
        MoneyRowsGrid *g = grid(kind);
        // The grids edit the detail sets themselves; no copy is kept here.
        g->setDataSet(&set(kind));
        // A change typed into the grid is a change of the record like any
        // other: the save must write it even when nothing else changed.
        connect(g, &MoneyRowsGrid::edited, this, [this, kind] {
            mark(kind);
            m_totalsTimer->start();
        });
        // A posted row only refreshes the totals; the edited signal above is what sets the change
        // flag.
        connect(g, &MoneyRowsGrid::rowPosted, m_totalsTimer, qOverload<>(&QTimer::start));
    }
    // Shows the totals of whatever the sets hold now; load shows them again later.
    showTotals();
}

QWidget *RecordPurchasesSalesTab::createGridBox(MoneyKind kind, MoneyRowsGrid *&grid)
{
    auto *box = new QGroupBox(kind == MoneyKind::Purchases ? QStringLiteral("Purchases:") : QStringLiteral("Sales:"), this);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(2);
    // The grid is returned through the reference, so m_purchases and m_sales are set before the
    // constructor's loop calls grid(kind).
    grid = new MoneyRowsGrid(m_dm, m_lists, kind, true, box);
    grid->setObjectName(kind == MoneyKind::Purchases ? QStringLiteral("grdPurchases") : QStringLiteral("grdSales"));
    layout->addWidget(grid->createActionBar(Qt::Horizontal, box));
    layout->addWidget(grid, 1);
    connect(grid->action(MoneyRowsGrid::ActionAdd), &QAction::triggered, this, [this, kind] { Add(kind); });
    connect(grid->action(MoneyRowsGrid::ActionEdit), &QAction::triggered, this, [this, kind] { Edit(kind); });
    connect(grid->action(MoneyRowsGrid::ActionDelete), &QAction::triggered, this, [this, kind] { Delete(kind); });
    connect(grid->action(MoneyRowsGrid::ActionRestoreDefaults), &QAction::triggered, this, [this, kind] { RestoreDefaults(kind); });
    return box;
}

CachedDataSet &RecordPurchasesSalesTab::set(MoneyKind kind) const
{
    return kind == MoneyKind::Purchases ? m_details.tabPurchases : m_details.tabSales;
}

QAction *RecordPurchasesSalesTab::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void RecordPurchasesSalesTab::mark(MoneyKind kind)
{
    if (kind == MoneyKind::Purchases)
        m_marks.purchases = true;
    else
        m_marks.sales = true;
}

void RecordPurchasesSalesTab::load()
{
    for (MoneyKind kind : {MoneyKind::Purchases, MoneyKind::Sales}) {
        // Only an open set is sorted; the grids are refreshed either way.
        if (set(kind).isOpen())
            SortMoneyRows(set(kind), kind);
        grid(kind)->refreshPeople();
        grid(kind)->updateFooter();
    }
    showTotals();
}

void RecordPurchasesSalesTab::postPending()
{
    // An open cell editor and a half-filled new row are committed first, so the dialog does not
    // work beside unposted grid input.
    for (MoneyRowsGrid *g : {m_purchases, m_sales}) {
        g->commitEditor();
        g->postPendingRow();
    }
}

bool RecordPurchasesSalesTab::runDialog(MoneyKind kind, int row)
{
    std::unique_ptr<TfrmKalvorCollectionAddMoneyRow> dialog(NewMoneyRowDialog(m_dm, m_lists, kind, set(kind), row, this));
    const bool ok = execDialog(*dialog);
    // People added through the dialog's "…" show in the grids too.
    m_purchases->refreshPeople();
    m_sales->refreshPeople();
    return ok;
}

void RecordPurchasesSalesTab::Add(MoneyKind kind)
{
    CachedDataSet &s = set(kind);
    if (!s.isOpen())
        return;
    postPending();
    const int row = s.appendRow();
    // The new row is found again by its key at each step instead of keeping the row number.
    const QVariant key = s.value(row, s.keyField());
    InitMoneyRow(s, s.findRow(key), kind, m_recordId());
    // On cancel the appended row is dropped, so the set is left as it was.
    if (!runDialog(kind, s.findRow(key))) {
        s.cancelRow(s.findRow(key));
        return;
    }
    mark(kind);
    grid(kind)->setCurrentRow(s.findRow(key));
    m_totalsTimer->start();
}

void RecordPurchasesSalesTab::Edit(MoneyKind kind)
{
    CachedDataSet &s = set(kind);
    const int current = grid(kind)->currentRow();
    if (!s.isOpen() || current < 0)
        return;
    postPending();
    const QVariant key = s.value(current, s.keyField());
    // The row's state and every field are saved before the dialog, so a cancel can restore them.
    const CachedDataSet::RowState stateBefore = s.rowState(current);
    QVector<QVariant> before;
    for (int f = 0; f < s.fieldCount(); ++f)
        before.append(s.value(current, f));
    if (!runDialog(kind, current)) {
        // Cancel takes back what the dialog changed, and only that.
        const int row = s.findRow(key);
        // A row without pending changes is cancelled whole, going back to the file's values. Any
        // other row has each field the dialog changed written back from the saved copy, so earlier
        // unsaved edits survive. Example: a price already edited to 5, changed to 7 in the dialog
        // and then cancelled, goes back to 5.
        if (stateBefore == CachedDataSet::RowState::Unchanged) {
            s.cancelRow(row);
        } else {
            for (int f = 0; f < s.fieldCount(); ++f) {
                if (!SameFieldValue(s.value(s.findRow(key), f), before[f]))
                    s.setValue(s.findRow(key), f, before[f]);
            }
        }
        return;
    }
    mark(kind);
    grid(kind)->setCurrentRow(s.findRow(key));
    m_totalsTimer->start();
}

void RecordPurchasesSalesTab::Delete(MoneyKind kind)
{
    CachedDataSet &s = set(kind);
    if (!s.isOpen() || grid(kind)->currentRow() < 0)
        return;
    postPending();
    const int current = grid(kind)->currentRow();
    if (current < 0)
        return;
    // The change flag is set and the totals are recomputed at once, not through the timer.
    s.deleteRow(current);
    mark(kind);
    showTotals();
}

void RecordPurchasesSalesTab::RestoreDefaults(MoneyKind kind)
{
    // Only the grid's columns are reset; the rows are not touched.
    grid(kind)->applyLayout(grid(kind)->designedLayout());
}

void RecordPurchasesSalesTab::showTotals()
{
    // The currency is read from the settings on each call, so a changed setting shows at the next
    // recomputation.
    const QString currency = Settings().FCurrency;
    const MoneyTotals t = ComputeMoneyTotals(MoneyRowsOf(set(MoneyKind::Purchases), MoneyKind::Purchases),
                                             MoneyRowsOf(set(MoneyKind::Sales), MoneyKind::Sales));
    edtPurchaseSum->setText(FormatMoney(t.purchaseSum, currency));
    edtSaleSum->setText(FormatMoney(t.saleSum, currency));
    edtSum->setText(FormatMoney(t.balance, currency));
    edtPurchaseAverage->setText(FormatMoney(t.purchaseAverage, currency));
    edtSaleAverage->setText(FormatMoney(t.saleAverage, currency));
}
