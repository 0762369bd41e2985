// The Collection page's details grid edited in place: one row at a time,
// written by the page's one-row save.

#include "collection/FormKalvorCollection.h"

#include "collection/CollectionDetailsEditing.h"
#include "collection/FormKalvorCollectionDetails.h"
#include "collection/FormKalvorCollectionFilterPanel.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "platform/data/CachedDataSet.h"

#include <QTimer>

#include <utility>

CollectionDetailsEditing *TfrmKalvorCollection::detailsEditing()
{
    if (!m_detailsEditing) {
        if (!m_panel->listModule())
            setListModule(nullptr);
        m_detailsEditing = new CollectionDetailsEditing(*tabMain, m_dataModule, *m_panel->listModule(), *m_detailsRight, this);
        connect(m_detailsEditing, &CollectionDetailsEditing::postDue, this, [this] {
            if (FDetailsEdit)
                SaveDetailsEdit(false);
            else
                followCountryRenames();
        });
        connect(m_detailsEditing, &CollectionDetailsEditing::dropped, this, [this] {
            FDetailsEdit = false;
            // Only the details edit is pending here: grid edit mode posts
            // its rows before a details row opens. Its row alone is put
            // back, so the grid keeps its current record and selection
            // (dropping the whole cache resets the views).
            if (!FMainGridEdit) {
                const int row = tabMain->findRow(m_detailsEditing->recordId());
                if (row >= 0)
                    tabMain->cancelRow(row);
                if (tabMain->hasPendingChanges())
                    tabMain->cancelUpdates();
            }
            tmrDetails->start();
            followCountryRenames();
        });
    }
    return m_detailsEditing;
}

void TfrmKalvorCollection::EditDetailsRow(const QString &field)
{
    if (FInProgress || !tabMain->isOpen() || !m_dataModule.isConnected())
        return;
    const qint64 id = m_detailsRight->recordId();
    if (id < 0)
        return;
    CollectionDetailsEditing *editing = detailsEditing();
    if (!editing->canEdit(field))
        return;
    if (editing->isEditing() && editing->field() == field && editing->recordId() == id)
        return;
    // What was typed elsewhere is written first.
    if ((FDetailsEdit || FMainGridEdit) && !AllowClose())
        return;
    FDetailsEdit = editing->begin(field, id, true);
}

bool TfrmKalvorCollection::SaveDetailsEdit(bool askDiscard)
{
    CollectionDetailsEditing *editing = m_detailsEditing;
    if (!editing)
        return true;
    const QString field = editing->field();
    const qint64 id = editing->recordId();
    editing->commit();
    FDetailsEdit = false;
    QString message;
    if (writeEditedRows(&message) != RowWrite::Refused) {
        followCountryRenames();
        return true;
    }
    DatabaseUi *ui = m_dataModule.ui();
    if (askDiscard) {
        if (!ui || ui->confirm(message + QStringLiteral("\n\nDiscard the change made in the details?"))) {
            tabMain->cancelUpdates();
            tmrDetails->start();
            followCountryRenames();
            return true;
        }
    } else if (ui) {
        ui->showMessage(DatabaseUi::MessageKind::Error,
                        message + QStringLiteral("\n\nThe value you typed is kept: correct it and press Enter, or press Esc to drop it."));
    }
    // Back to the record and its row, with the typed value (it is still the
    // row's pending change).
    if (currentRecordId() != id && GoToRecord(id))
        showCurrentDetails();
    FDetailsEdit = editing->begin(field, id);
    return false;
}

void TfrmKalvorCollection::followCountryRenames()
{
    // Not while a value waits in an editor or the grid: the reload would
    // drop it.
    if (FDetailsEdit || FMainGridEdit || tabMain->hasPendingChanges())
        return;
    bool renamed = std::exchange(FGridCountriesRenamed, false);
    if (m_detailsEditing && m_detailsEditing->takeCountriesRenamed())
        renamed = true;
    if (renamed)
        CountriesRenamed();
}

void TfrmKalvorCollection::CountriesRenamed()
{
    FormActivate(true);
}
