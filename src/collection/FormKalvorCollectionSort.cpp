// The Collection page's filter builder bar and its sort: header clicks,
// the sort window, and re-sorting or reloading after a change.

#include "collection/FormKalvorCollection.h"

#include "collection/FilterBuilder.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "collection/FormKalvorListFilterBuilder.h"
#include "collection/FormKalvorMultiSelectFieldsSortGrid.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "platform/data/CachedDataSet.h"
#include "platform/data/DataSetSort.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

// Builds the bar hidden: FilterBuilder shows it once a new condition is accepted, and
// clearFilterBuilder hides it again. Its three controls are wired to CloseFilterBuilder,
// SetFilterBuilderEnabled and FilterBuilder.
void TfrmKalvorCollection::setupFilterBuilderBar(QWidget *parent)
{
    panFilterBuilder = new QFrame(parent);
    panFilterBuilder->setObjectName(QStringLiteral("panFilterBuilder"));
    panFilterBuilder->setFixedHeight(34);
    panFilterBuilder->setFrameShape(QFrame::StyledPanel);
    panFilterBuilder->setAutoFillBackground(true);
    {
        QPalette p = panFilterBuilder->palette();
        p.setColor(QPalette::Window, QColor(0xE8, 0xEC, 0xF2));
        panFilterBuilder->setPalette(p);
    }
    auto *h = new QHBoxLayout(panFilterBuilder);
    h->setContentsMargins(6, 2, 4, 2);
    auto *close = new QToolButton(panFilterBuilder);
    close->setObjectName(QStringLiteral("imgFilterBuilderClose"));
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(QStringLiteral("Remove the condition"));
    chkFilterBuilderEnabled = new QCheckBox(panFilterBuilder);
    chkFilterBuilderEnabled->setObjectName(QStringLiteral("chkFilterBuilderEnabled"));
    labFilterBuilderText = new QLabel(panFilterBuilder);
    labFilterBuilderText->setObjectName(QStringLiteral("labFilterBuilderText"));
    labFilterBuilderText->setTextFormat(Qt::PlainText); // values the user typed are shown, never interpreted
    labFilterBuilderText->setMinimumWidth(40);
    // With its size hint ignored, the label takes whatever width the buttons leave, down to 40
    // pixels, so a long caption is cut instead of widening the bar.
    labFilterBuilderText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *customize = new QPushButton(QStringLiteral("Customize..."), panFilterBuilder);
    customize->setObjectName(QStringLiteral("btnFilterBuilderCustomize"));
    h->addWidget(close);
    h->addWidget(chkFilterBuilderEnabled);
    h->addWidget(labFilterBuilderText, 1);
    h->addWidget(customize);
    panFilterBuilder->hide();

    connect(close, &QToolButton::clicked, this, &TfrmKalvorCollection::CloseFilterBuilder);
    connect(chkFilterBuilderEnabled, &QCheckBox::toggled, this, &TfrmKalvorCollection::SetFilterBuilderEnabled);
    connect(customize, &QPushButton::clicked, this, &TfrmKalvorCollection::FilterBuilder);
}

bool TfrmKalvorCollection::filterBuilderBarShown() const
{
    // isHidden reflects the bar's own hide and show calls, so the answer does not depend on
    // whether the page or window is on screen.
    return !panFilterBuilder->isHidden();
}

QString TfrmKalvorCollection::filterBuilderCaption() const
{
    return labFilterBuilderText->text();
}

void TfrmKalvorCollection::FilterBuilder()
{
    if (!AllowClose())
        return;
    // With no user path the dialog gets an empty path and builds no saved-conditions row.
    const QString named = Settings().FUserStuffPath.isEmpty() ? QString() : NamedFilterConditionsPath(Settings().FUserStuffPath);
    TfrmKalvorListFilterBuilder dialog(0, m_dataModule.ui(), named, QWidget::window());
    // The tree of the last accepted condition is restored, so Customize edits it instead of
    // starting over.
    if (!FmsFilterBuilder.isEmpty())
        dialog.LoadFromStream(FmsFilterBuilder);
    // When execFilterBuilderDialog is set it runs the dialog in place of exec, and its return
    // value counts as acceptance.
    const bool ok = execFilterBuilderDialog ? execFilterBuilderDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    SqlClause clause = dialog.builderResult().clause;
    // Trimming first means a condition that differs only in surrounding blanks is not taken as
    // new, so no reload follows.
    clause.text = clause.text.trimmed();
    // Text and values both: the same condition with another value is a
    // new condition.
    if (clause == FFilter.builderClause)
        return;
    panFilterBuilder->show();
    {
        // Blocking toggled keeps SetFilterBuilderEnabled from running here, where it would still
        // see the old clause and could reload once before the reload below.
        const QSignalBlocker block(chkFilterBuilderEnabled);
        chkFilterBuilderEnabled->setChecked(true);
    }
    labFilterBuilderText->setText(dialog.builderResult().caption.trimmed());
    labFilterBuilderText->setToolTip(labFilterBuilderText->text());
    FFilter.builderClause = clause;
    FFilter.builderEnabled = true;
    // The dialog's tree is kept for the next Customize, and the list reloads only after clause,
    // flag and state are all in place.
    FmsFilterBuilder = dialog.SaveToStream();
    reloadWithCount();
}

// Called both from the check box and directly; setting the box under a blocker keeps it in step
// without re-entering this method through toggled.
void TfrmKalvorCollection::SetFilterBuilderEnabled(bool enabled)
{
    {
        const QSignalBlocker block(chkFilterBuilderEnabled);
        chkFilterBuilderEnabled->setChecked(enabled);
    }
    // An unchanged flag, or a change with no clause to apply, leaves the list as loaded.
    if (FFilter.builderEnabled == enabled)
        return;
    FFilter.builderEnabled = enabled;
    // Unticked, the condition is kept but left out of the list's filter.
    if (!FFilter.builderClause.text.isEmpty())
        reloadWithCount();
}

// Resets clause, flag, saved tree and bar together but does not reload; CloseFilterBuilder decides
// that.
void TfrmKalvorCollection::clearFilterBuilder()
{
    FFilter.builderClause = SqlClause{};
    FFilter.builderEnabled = false;
    FmsFilterBuilder.clear();
    panFilterBuilder->hide();
    {
        const QSignalBlocker block(chkFilterBuilderEnabled);
        chkFilterBuilderEnabled->setChecked(false);
    }
    labFilterBuilderText->clear();
    labFilterBuilderText->setToolTip(QString());
}

void TfrmKalvorCollection::CloseFilterBuilder()
{
    // Read before clearing wipes flag and clause: the list reloads only if the condition was
    // actually part of its filter.
    const bool filtered = FFilter.builderEnabled && !FFilter.builderClause.text.isEmpty();
    clearFilterBuilder();
    if (filtered)
        reloadWithCount();
}

SortLists TfrmKalvorCollection::sortLists() const
{
    return SortLists{FPageSettings.sortFields, FPageSettings.sortAscFields, FPageSettings.sortDescFields};
}

void TfrmKalvorCollection::setSortLists(const SortLists &lists)
{
    FPageSettings.sortFields = lists.fields;
    FPageSettings.sortAscFields = lists.asc;
    FPageSettings.sortDescFields = lists.desc;
}

// A header click on one of the two list-details views: the field maps to a sort column, and the
// free function ::SortByColumn (the global qualifier avoids calling this member) updates the three
// lists with the shift state; then the order is applied and the header marks redrawn.
void TfrmKalvorCollection::SortByColumn(GridView view, const QString &field, bool shift)
{
    if (view != GridView::tvListDetails && view != GridView::tvListDetailsPicture)
        return;
    const QString column = GetSortColumn(field, SortColumnOptionsFromSettings(), true);
    if (column.isEmpty())
        return; // pictures, statuses: nothing changes and nothing loads
    SortLists lists = sortLists();
    ::SortByColumn(lists, column, shift);
    setSortLists(lists);
    ApplySortOrder();
    MarkSortColumns();
}

// Rows from an older connection generation also force the reload through SetDataSetMain(true).
// Otherwise the order is computed from the sort and descending lists and the settings' FSortName,
// and set on the rows already in memory.
void TfrmKalvorCollection::ApplySortOrder()
{
    // Rows edited in place are posted first; a load under way, or rows not
    // all in memory, leave the sorting to the engine.
    if (!FLoaded || FInProgress || !tabMain->isOpen() || SortChangeReloads(FRecCount, FWindow) || tabMain->hasPendingChanges() ||
        FLoadedGeneration != m_dataModule.connectionGeneration()) {
        SetDataSetMain(true);
        return;
    }
    FSortOrder = EffectiveSortOrder(FPageSettings.sortFields, FPageSettings.sortDescFields, Settings().FSortName);
    m_grid->beginLoad();
    SetDataSetSort(*tabMain, FSortOrder.fields, FSortOrder.descending, false, true);
    m_grid->endLoad();
}

void TfrmKalvorCollection::MarkSortColumns()
{
    const SortLists lists = sortLists();
    const SortColumnOptions options = SortColumnOptionsFromSettings();
    // The lambda holds copies of lists and options, so the marks stay as of this call; both sort
    // paths here call it again after ApplySortOrder. GetSortColumn gets false here where
    // SortByColumn passes true.
    m_grid->setSortMarks([lists, options](const QString &field) { return SortMarkOf(lists, GetSortColumn(field, options, false)); });
}

// Offers the customizable columns of the list-details view with the current lists; accepted lists
// replace the page settings and go through the same apply-then-mark steps as a header click.
void TfrmKalvorCollection::AdvancedSort()
{
    if (!AllowClose())
        return;
    TfrmKalvorMultiSelectFieldsSortGrid dialog(m_grid->customizableColumns(GridView::tvListDetails), sortLists(),
                                               SortColumnOptionsFromSettings(), QWidget::window());
    const bool ok = execSortDialog ? execSortDialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    setSortLists(dialog.sortLists());
    ApplySortOrder();
    MarkSortColumns();
}
