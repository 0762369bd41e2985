#pragma once

#include "editing/QuantitiesGridPanel.h"

#include <QWidget>

#include <functional>

class ConditionGridView;
class DatabaseUi;
class FbAttachment;
class QCheckBox;
class TDMKalvor;
class TDMKalvorList;

// The Collection page's tab "Quantities": the current record's condition
// grid. Every change is written at once, one row in a transaction of its
// own. The grid is read-only until a cell is double-clicked (without Shift
// or Ctrl); then that cell can be edited until its row is posted or the
// grid loses the focus.
class CollectionQuantitiesPanel : public QuantitiesGridPanel
{
    Q_OBJECT
public:
    explicit CollectionQuantitiesPanel(QWidget *parent = nullptr);

    // Where questions and messages go, the lists the editable lists come
    // from and the data module "Customize Quantities" works on (each may be
    // null: then that part does nothing).
    void setServices(DatabaseUi *ui, TDMKalvorList *lists, TDMKalvor *dm);
    // The page's "View by" grouping, for deciding what to refresh.
    std::function<int()> viewBy;

    // The rows of a record (its condition list and stored rows), written
    // through `db`, which must stay attached until the next showRows/clear.
    void showRows(FbAttachment &db, qint64 recordId, const QVector<ConditionListEntry> &conditionList,
                  const QVector<QuantityRow> &stored);
    void clear();
    qint64 recordId() const { return m_recordId; }

    QCheckBox *hideEmptyBox() const { return chkHideEmptyRecords; }
    bool inPlaceEditing() const { return FBottomGridQuantitesEdit; }

    void Add() override;
    void Edit() override;
    void Delete() override;
    void CustomizeQuantities() override;

signals:
    // A row was written: the page reloads the lists and the grouping the
    // result names.
    void rowSaved(const QuantityRowSaveResult &result);
    // The quantity rule changed the record's system statuses.
    void statusCodesChanged(qint64 recordId, const StatusCodes &codes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startInPlaceEditing(const QModelIndex &index);
    void endInPlaceEditing();
    // Writes one posted row (the one-row save); false when the file refused.
    bool saveRow(int row, const QuantityRow &before);
    void applyRule();
    void showError(const QString &text);

    DatabaseUi *m_ui = nullptr;
    TDMKalvor *m_dm = nullptr;
    FbAttachment *m_db = nullptr;
    qint64 m_recordId = -1;
    QCheckBox *chkHideEmptyRecords;
    bool FBottomGridQuantitesEdit = false;
};
