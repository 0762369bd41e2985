#pragma once

#include "collection/CollectionSort.h"

#include <QDialog>

class QTableWidget;

// "Select Sort Fields": the list's columns, the sorted ones first in their
// precedence. A tick makes a column a sort column (ascending), the arrow
// beside it flips its direction, and the four buttons or dragging a row
// change the precedence. The rows and their rules live in CollectionSort.h;
// this window only shows them.
class TfrmKalvorMultiSelectFieldsSortGrid : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorMultiSelectFieldsSortGrid(const QVector<std::pair<QString, QString>> &columns, const SortLists &lists,
                                        const SortColumnOptions &options, QWidget *parent = nullptr);

    // The rows (cdsFieldList) in position order.
    const QVector<SortFieldRow> &rows() const { return m_rows; }
    // The sort the ticked rows give.
    SortLists sortLists() const { return SortListsFromRows(m_rows, m_options); }

    int currentRow() const;
    void setCurrentRow(int row);
    void setSelected(int row, bool selected);
    // Flips the direction of a ticked row.
    void toggleSortOrder(int row);
    // The four buttons, on the current row.
    void moveCurrent(SortFieldMove move);
    // A row dragged and dropped on another.
    void moveRow(int fromRow, int toRow);

    QTableWidget *grid() const { return cxGridFields; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill(int currentPosition);

    QVector<SortFieldRow> m_rows;
    SortColumnOptions m_options;
    QTableWidget *cxGridFields;
    int m_dragRow = -1;
    bool m_filling = false;
};
