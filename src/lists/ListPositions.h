#pragma once

#include <QList>
#include <QPair>

// Position numbers of an ordered list (conditions, status groups, statuses of
// one group) kept as 1..n. Each operation returns the rows whose position must
// change, as (key, new position), in the order they have to be written.
struct PositionChange
{
    int key;
    int pos;
    bool operator==(const PositionChange &o) const { return key == o.key && pos == o.pos; }
};

class ListPositions
{
public:
    // (key, position) of every row of the level.
    explicit ListPositions(QList<QPair<int, int>> rows = {}) : m_rows(std::move(rows)) {}

    int count() const { return int(m_rows.size()); }
    int positionOf(int key) const;
    int lastPosition() const;
    // Keys in position order.
    QList<int> keysInOrder() const;

    // A new row at the end: its position is last + 1 (1 on an empty list).
    int appendPosition() const { return lastPosition() + 1; }
    // Makes room at position p: every row at p or behind moves down one.
    QList<PositionChange> insertAt(int p, int newKey);
    // Closes the gap a removed row leaves.
    QList<PositionChange> remove(int key);
    // Moves a row to position a: it first takes the placeholder -b, every row
    // between a and b shifts one step towards b, then the row takes a. The
    // placeholder keeps the positions unique at every step, so a unique index
    // on them would never see a clash.
    QList<PositionChange> move(int key, int target);

private:
    void set(int key, int pos, QList<PositionChange> &changes);
    QList<QPair<int, int>> m_rows;
};
