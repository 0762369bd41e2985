#pragma once

#include "lists/ListPositions.h"
#include "platform/data/CachedDataSet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class FbAttachment;
class TDMKalvorList;

// Edits of the country or keyword list, kept in the list's cache until save().
// Names compare without regard to case, as the file's collation does.
class LookupListEditor
{
public:
    enum class Kind { Country, Keyword };
    LookupListEditor(TDMKalvorList &lists, Kind kind);

    Kind kind() const { return m_kind; }
    CachedDataSet &list() const { return *m_list; }

    // The ID of the row carrying this name (ignoring case and the blanks
    // around it), or 0.
    int findName(const QString &name) const;
    QString name(int id) const;
    bool isSystem(int id) const;

    enum class AddResult { Empty, Exists, Added };
    AddResult add(const QString &text, int *newId = nullptr);

    // How many records use the row (countries: records of that country;
    // keywords: records tagged with it). Rows added in this session have none.
    int usageCount(int id) const;
    enum class RemoveResult { System, InUse, Removed, Unknown };
    // A country that records use is refused: the file's foreign key would fail
    // the whole save later. A keyword in use is removed only with
    // `removeUsed`; its links then go with it at save.
    RemoveResult remove(int id, bool removeUsed = false);

    enum class RenameResult { System, Empty, Exists, Same, Renamed, Unknown };
    RenameResult rename(int id, const QString &text);
    bool bRename() const { return !m_renamed.isEmpty(); }
    QList<int> renamedIds() const { return m_renamed; }

    bool hasPendingChanges() const { return m_list->hasPendingChanges(); }
    // One transaction: keyword links of removed keywords, the list, then the
    // country name copied into every record of a renamed country. On failure
    // nothing is written and every edit stays.
    bool save(QStringList *errors);
    void cancel();

private:
    TDMKalvorList &m_lists;
    Kind m_kind;
    CachedDataSet *m_list;
    QList<int> m_renamed;
    QList<int> m_removed;
};

struct PersonValues
{
    QString name;
    QString address;
    QString phone;
    QString email;
    QString note;
};

// The people list: each change is written at once in its own transaction; a
// change that fails is discarded and `errors` says why.
class PeopleEditor
{
public:
    explicit PeopleEditor(TDMKalvorList &lists);
    CachedDataSet &list() const;

    PersonValues values(int id) const;
    bool add(const PersonValues &v, QStringList *errors, int *newId = nullptr);
    bool edit(int id, const PersonValues &v, QStringList *errors);

    struct Usage
    {
        int purchases = 0;
        int sales = 0;
    };
    Usage usage(int id) const;
    // Removes the person and, in the same transaction, clears the person from
    // every purchase and sale that names them, so none points at nothing.
    bool remove(int id, QStringList *errors);

private:
    bool apply(const QList<CachedDataSet *> &datasets, QStringList *errors);
    TDMKalvorList &m_lists;
};

// The fixed condition names every condition picker offers, in this order.
QStringList ConditionChoices();

// The ordered condition list (BAN_QUANTITES): every change is written at once
// in its own transaction; positions stay 1..n.
class ConditionListEditor
{
public:
    explicit ConditionListEditor(FbAttachment &db);
    CachedDataSet cdsQuantity;

    void load();
    QList<int> idsInOrder() const;
    QString condition(int id) const;
    // Whether another row (not exceptId) already holds this condition,
    // compared trimmed and without regard to case; an empty one never counts.
    bool conditionTaken(const QString &condition, int exceptId = 0) const;
    int position(int id) const;

    bool add(const QString &condition, QStringList *errors, int *newId = nullptr);
    bool insert(int beforeId, const QString &condition, QStringList *errors, int *newId = nullptr);
    // An empty choice leaves the name as it is.
    bool edit(int id, const QString &condition, QStringList *errors);
    bool remove(int id, QStringList *errors);
    bool moveUp(int id, QStringList *errors);
    bool moveDown(int id, QStringList *errors);

private:
    ListPositions positions() const;
    void applyPositions(const QList<PositionChange> &changes);
    int newRow(const QString &condition);
    bool apply(QStringList *errors);
};

// The text shown after a failed write: the engine's own text when no row was
// refused, else "Error at Applying Data." with the form and the refused rows.
QString ApplyingErrorMessage(const QString &formName, const QStringList &errors);

// A keyword (or status) row of a selector.
struct SelectableTag
{
    int id = 0;
    QString name;
    int pos = 6666; // rows not handed in keep the sentinel and sort by name
    int selected = 0;
};
// The rows handed in come first, in the order given, ticked; the rest follow
// by name with `initialState` (0 for one record, -1 for several).
QVector<SelectableTag> OrderSelectable(QVector<SelectableTag> rows, const QList<int> &given, int initialState);
