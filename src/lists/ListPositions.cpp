/*
 * Keeps (key, position) pairs for one ordered list and edits them so that positions stay 1..n
 * without gaps. Every position it writes is returned as a (key, new position) change, so a caller
 * can write only those rows. insertAt, remove and move shift the other rows one at a time, in an
 * order chosen so that no two keys share a position at any step. move parks the moved key at the
 * negative of its old position meanwhile. A key that is not present reads as position 0.
 */
#include "lists/ListPositions.h"

#include <algorithm>

int ListPositions::positionOf(int key) const
{
    for (const auto &r : m_rows) {
        if (r.first == key)
            return r.second;
    }
    return 0;
}

int ListPositions::lastPosition() const
{
    int last = 0;
    for (const auto &r : m_rows)
        last = std::max(last, r.second);
    // An empty list gives 0, which makes insertAt clamp any position to 1.
    return last;
}

QList<int> ListPositions::keysInOrder() const
{
    QList<QPair<int, int>> sorted = m_rows;
    // A stable sort keeps the order of insertion among equal positions.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    QList<int> keys;
    for (const auto &r : sorted)
        keys.append(r.first);
    return keys;
}

void ListPositions::set(int key, int pos, QList<PositionChange> &changes)
{
    for (auto &r : m_rows) {
        if (r.first == key) {
            r.second = pos;
            // Every call is reported as a change, even one that leaves the position as it was.
            changes.append({key, pos});
            return;
        }
    }
    // An unknown key is appended; this is how insertAt adds its new row.
    m_rows.append({key, pos});
    changes.append({key, pos});
}

QList<PositionChange> ListPositions::insertAt(int p, int newKey)
{
    QList<PositionChange> changes;
    // With positions 1..3, insertAt(9, k) clamps p to 4 and just appends, while insertAt(2, k)
    // moves 3->4, then 2->3, then puts k at 2.
    p = std::clamp(p, 1, lastPosition() + 1);
    // Rows furthest back move first so no two rows ever share a position.
    for (int key : [&] {
             QList<int> keys = keysInOrder();
             std::reverse(keys.begin(), keys.end());
             return keys;
         }()) {
        const int pos = positionOf(key);
        if (pos >= p)
            set(key, pos + 1, changes);
    }
    set(newKey, p, changes);
    return changes;
}

QList<PositionChange> ListPositions::remove(int key)
{
    QList<PositionChange> changes;
    const int p = positionOf(key);
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [key](const auto &r) { return r.first == key; }), m_rows.end());
    // An absent key leaves the others untouched; otherwise each later row drops by one, so
    // removing position 2 of 1..4 gives 3->2, then 4->3.
    if (p <= 0)
        return changes;
    for (int k : keysInOrder()) {
        const int pos = positionOf(k);
        if (pos > p)
            set(k, pos - 1, changes);
    }
    return changes;
}

QList<PositionChange> ListPositions::move(int key, int target)
{
    QList<PositionChange> changes;
    const int b = positionOf(key);
    if (b <= 0)
        return changes;
    const int a = std::clamp(target, 1, lastPosition());
    if (a == b)
        return changes;
    set(key, -b, changes);
    QList<int> order = keysInOrder();
    // Shift towards b, starting next to b so a position is always free.
    if (a < b)
        std::reverse(order.begin(), order.end());
    for (int k : order) {
        const int pos = positionOf(k);
        if (pos < 0)
            continue;
        if (a < b && pos >= a && pos < b)
            set(k, pos + 1, changes);
        else if (a > b && pos > b && pos <= a)
            set(k, pos - 1, changes);
    }
    set(key, a, changes);
    return changes;
}
