// The Collection page's multi-record editing: "Edit Multi Banknotes",
// "Edit Keyword" and the choice of every record the filter matches.

#include "collection/FormKalvorCollection.h"

#include "collection/CollectionQuery.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "collection/FormKalvorCollectionFilters.h"
#include "collection/FormKalvorCollectionGrid.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "editing/FormKalvorCollectionMultiEdit.h"
#include "editing/FormKalvorCollectionMultiEditTable.h"
#include "editing/MultiRecordEditing.h"
#include "lists/DataModuleKalvorList.h"
#include "lists/FormKalvorMultiSelectKeywords.h"
#include "lists/KalvorStatus.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbTransaction.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QTimer>

namespace {

// The progress box of a bulk write: its bar moves between slices, "Stop"
// is offered, and the last step says the file is being written.
BulkProgress bulkProgress(DatabaseUi *ui, const QString &status)
{
    if (!ui)
        return {};
    ui->progress(status, 0, 0);
    ui->progressOfferStop();
    return [ui, status](int done, int total) {
        ui->progress(done < total ? status : QStringLiteral("Saving Records..."), total, done);
        return !ui->progressStopped();
    };
}

// Loads asked for while a bulk write runs wait for its end, as during an
// import: the progress box lets timers and queued calls run between the
// slices, and a new list must not replace the rows under the write.
class LoadsWaitForWrite
{
public:
    explicit LoadsWaitForWrite(TfrmKalvorCollection &page)
        : m_page(page)
        , m_wasWaiting(page.multiInsert())
    {
        m_page.SetMultiInsert(true);
    }
    ~LoadsWaitForWrite()
    {
        if (!m_wasWaiting)
            m_page.SetMultiInsert(false);
    }
    LoadsWaitForWrite(const LoadsWaitForWrite &) = delete;
    LoadsWaitForWrite &operator=(const LoadsWaitForWrite &) = delete;

private:
    TfrmKalvorCollection &m_page;
    bool m_wasWaiting;
};

} // namespace

RecordTarget TfrmKalvorCollection::chosenTarget(qint64 *count) const
{
    if (FAllMatchingSelected) {
        *count = FRecCount;
        return RecordTarget::matching(BuildMainFilter(FFilter));
    }
    const QList<int> ids = chosenRecordIds();
    *count = ids.size();
    return RecordTarget::ofIds(ids);
}

void TfrmKalvorCollection::rereadRows(const QList<int> &ids, const QStringList &columns)
{
    // Only rows of the window, and only the columns written: the rest of
    // each row (and any edit pending elsewhere) stays as it is.
    QVector<int> shown;
    for (int id : ids) {
        if (tabMain->findRow(id) >= 0)
            shown.append(id);
    }
    if (shown.isEmpty())
        return;
    DataRows rows;
    try {
        FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
        for (int from = 0; from < shown.size(); from += BulkSliceSize) {
            DataRows part = ReadRowsForIds(tr, shown.mid(from, BulkSliceSize));
            rows.fields = part.fields;
            rows.rows += part.rows;
        }
        tr.commit();
    } catch (const KalvorError &) {
        // The rows show their old values until the next load.
        return;
    }
    int idColumn = -1;
    QList<QPair<int, int>> fields; // (column in the rows read, field of the list)
    for (int c = 0; c < rows.fields.size(); ++c) {
        const QString name = rows.fields.at(c).name;
        if (name == QLatin1String("ID"))
            idColumn = c;
        else if ((columns.contains(name) || name == QLatin1String("NAME_YEAR")) && tabMain->fieldIndex(name) >= 0)
            fields.append({c, tabMain->fieldIndex(name)});
    }
    if (idColumn < 0)
        return;
    for (const QVector<QVariant> &row : std::as_const(rows.rows)) {
        for (const auto &[column, field] : std::as_const(fields)) {
            // A sorted list may move the row as a value changes.
            const int at = tabMain->findRow(row.at(idColumn));
            if (at >= 0)
                tabMain->setStoredValue(at, field, row.at(column));
        }
    }
}

bool TfrmKalvorCollection::readyForRecordAction()
{
    // What was typed in the grid is posted first.
    return AllowClose() && m_dataModule.isConnected() && tabMain->isOpen() && m_grid->currentRow() >= 0 && !FInProgress;
}

void TfrmKalvorCollection::EditMulti()
{
    qint64 count = 0;
    const RecordTarget target = readyForRecordAction() ? chosenTarget(&count) : RecordTarget{};
    if (count <= 0)
        return;
    if (!m_panel->listModule())
        setListModule(nullptr);
    DatabaseUi *ui = m_dataModule.ui();
    const qint64 keep = currentRecordId();
    MultiRecordEdit typed;
    BulkResult result;
    // A save that fails or is stopped brings the dialog back with what was
    // typed and ticked, until it is written or cancelled.
    for (;;) {
        TfrmKalvorCollectionMultiEdit dialog(m_dataModule, *m_panel->listModule(), count, this);
        if (typed.anyTicked())
            dialog.restore(typed);
        if (execMultiEditDialog ? !execMultiEditDialog(dialog) : dialog.exec() != QDialog::Accepted)
            return;
        if (dialog.result() != QDialog::Accepted)
            return;
        typed = dialog.edit();
        if (!typed.anyTicked())
            return;
        TDMKalvorList *lists = m_panel->listModule();
        const auto countryName = [lists](const QVariant &id) {
            lists->EnsureOpen(lists->tabCountry);
            const int row = lists->tabCountry.findRow(id);
            return row < 0 ? QString() : lists->tabCountry.value(row, QStringLiteral("NAME")).toString();
        };
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        {
            const LoadsWaitForWrite wait(*this);
            result = EditMultiRecords(m_dataModule.ADConnection1, target, typed, QDateTime::currentDateTime(), countryName,
                                      bulkProgress(ui, QStringLiteral("Editing Records...")));
            if (ui)
                ui->progressEnd();
        }
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        if (result.ok)
            break;
        if (ui && !result.stopped)
            ui->showMessage(DatabaseUi::MessageKind::Error,
                            QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollectionMultiEdit\n") + result.message);
    }
    reloadListsOfColumns(result.columns);
    if (target.where) {
        // Records may have left the filter or moved in the order.
        SelectAllMatching(false);
        SetDataSetMain(true);
    } else {
        rereadRows(result.changedIds, result.columns);
        GoToRecord(keep);
    }
    // The series cards below show what was just written.
    m_detailsBottom->refresh();
    tmrDetails->start();
}

void TfrmKalvorCollection::EditMultiTable()
{
    if (!readyForRecordAction())
        return;
    // Two or more selected rows are shown; otherwise every loaded row.
    QList<int> ids;
    if (m_grid->selectedRows().size() >= 2)
        ids = chosenRecordIds();
    if (!m_panel->listModule())
        setListModule(nullptr);
    const qint64 keep = currentRecordId();
    TfrmKalvorCollectionMultiEditTable window(m_dataModule, *m_panel->listModule(), *tabMain, ids, this);
    const bool ok = execMultiEditTable ? execMultiEditTable(window) : window.exec() == QDialog::Accepted;
    // Whatever happened, nothing of the window stays pending in the list.
    if (tabMain->hasPendingChanges())
        tabMain->cancelUpdates();
    if (ok && window.result() == QDialog::Accepted) {
        reloadListsOfColumns(window.savedColumns());
        RefrestDataSetFilteredBy(true);
    }
    GoToRecord(keep);
    tmrDetails->start();
}

void TfrmKalvorCollection::EditKeywords()
{
    qint64 count = 0;
    const RecordTarget target = readyForRecordAction() ? chosenTarget(&count) : RecordTarget{};
    if (count <= 0)
        return;
    const bool one = !target.where && target.ids.size() == 1;
    QList<int> linked;
    if (one) {
        try {
            FbTransaction tr(m_dataModule.ADConnection1, FbTransaction::Mode::ReadOnly);
            const QSet<int> links = ReadLinks(tr, LinkKind::Keyword, target.ids).value(target.ids.first());
            tr.commit();
            linked = QList<int>(links.begin(), links.end());
        } catch (const KalvorError &e) {
            if (DatabaseUi *ui = m_dataModule.ui())
                ui->showMessage(DatabaseUi::MessageKind::Error, e.message());
            return;
        }
    }
    TfrmKalvorMultiSelectKeywords selector(m_dataModule, linked, one ? 0 : 1, this);
    if (execKeywordDialog ? !execKeywordDialog(selector) : selector.exec() != QDialog::Accepted)
        return;
    if (selector.result() != QDialog::Accepted)
        return;
    KeywordEdit edit;
    edit.states = selector.States();
    edit.removeExisting = selector.RemoveExisting();
    if (edit.changesNothing())
        return;

    DatabaseUi *ui = m_dataModule.ui();
    const qint64 keep = currentRecordId();
    const QDateTime now = QDateTime::currentDateTime();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BulkResult result;
    {
        const LoadsWaitForWrite wait(*this);
        result = EditRecordKeywords(m_dataModule.ADConnection1, target, edit, now,
                                    one ? BulkProgress() : bulkProgress(ui, QStringLiteral("Editing Records...")));
        if (ui && !one)
            ui->progressEnd();
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (!result.ok) {
        if (ui && !result.stopped)
            ui->showMessage(DatabaseUi::MessageKind::Error,
                            QStringLiteral("Error at Applying Data.\nForm: frmKalvorCollection, DataSet: tabKeywordsAlready\n") +
                                result.message);
        return;
    }
    // The file holds the new date already: the rows take it as stored.
    const int dateField = tabMain->fieldIndex(QStringLiteral("RECORD_LAST_COLNECT_DATA_EDIT"));
    for (int id : result.changedIds) {
        const int row = tabMain->findRow(id);
        if (row >= 0 && dateField >= 0)
            tabMain->setStoredValue(row, dateField, now);
    }
    if (TDMKalvorList *lists = m_panel->listModule(); lists && lists->tabKeywordsInColl.isOpen())
        lists->SetDataSetKeywordsInColl(true);
    if (m_quickFilters->viewBy() == ViewBy::Keywords)
        RefrestDataSetFilteredBy(true);
    if (target.where)
        SelectAllMatching(false);
    GoToRecord(keep);
    m_detailsRight->refresh();
}

void TfrmKalvorCollection::SelectAllMatching(bool all)
{
    FAllMatchingSelected = all && m_dataModule.isConnected() && FLoaded && FRecCount > tabMain->rowCount();
    updateSelectAllMatching();
    emit currentRecordChanged();
}

void TfrmKalvorCollection::updateSelectAllMatching()
{
    if (!labSelectAllMatching)
        return;
    const int rows = tabMain->rowCount();
    const int selected = int(m_grid->selectedRows().size());
    // The choice lasts while every loaded row stays selected.
    if (FAllMatchingSelected && (selected < rows || FRecCount <= rows)) {
        FAllMatchingSelected = false;
        emit currentRecordChanged();
    }
    const QString count = QLocale(QLocale::English).toString(FRecCount);
    if (FAllMatchingSelected) {
        labSelectAllMatching->setText(QStringLiteral("All %1 matching records are selected. <a href=\"clear\">Select only the rows shown</a>")
                                          .arg(count));
        labSelectAllMatching->show();
    } else if (FLoaded && rows >= 2 && selected == rows && FRecCount > rows) {
        labSelectAllMatching->setText(QStringLiteral("<a href=\"all\">Select all %1 matching records</a>").arg(count));
        labSelectAllMatching->show();
    } else {
        labSelectAllMatching->hide();
    }
}
