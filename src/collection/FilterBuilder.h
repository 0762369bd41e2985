#pragma once

#include "collection/CollectionFilter.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The free condition of the Collection page: a tree of AND/OR groups of
// (field, operator, value) rows over a fixed list of the record's columns.
// It becomes SQL only here, with fixed expressions and every value bound,
// so nothing the user typed can change the statement's shape.

// How a field's values are read and compared.
enum class BuilderValueKind { Text, Number, Date };

struct FilterBuilderField
{
    QString expression; // SQL over COL, from the fixed list below only
    QString caption;
    BuilderValueKind kind = BuilderValueKind::Text;
};

// The fields of a filter type: type 0 is the Collection list, any other type
// has none. Fields with an empty expression or caption are left out.
QVector<FilterBuilderField> FilterBuilderFields(int filterType);

enum class BuilderOperator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Between,
    NotBetween,
    AnyOf,
    NoneOf,
    Like, // "%" stands for any text; every other character is itself
    NotLike,
    Contains,
    NotContains,
    BeginsWith,
    EndsWith,
    Blank,
    NotBlank,
};

// The operators a field of the kind offers, in the order of the choice.
QVector<BuilderOperator> BuilderOperatorsFor(BuilderValueKind kind);
QString BuilderOperatorCaption(BuilderOperator op);
// How many values the operator takes: 0, 1, 2, or -1 for a list.
int BuilderOperatorValueCount(BuilderOperator op);

// One node of the tree: a group of nodes joined by AND (or OR when `any`),
// or a condition on one field. A condition names its field by expression,
// which is looked up in the field list before any SQL is written.
struct FilterBuilderNode
{
    bool isGroup = true;
    // Group.
    bool any = false;
    QVector<FilterBuilderNode> children;
    // Condition.
    QString field;
    BuilderOperator op = BuilderOperator::Equal;
    QStringList values;

    static FilterBuilderNode group(bool any, QVector<FilterBuilderNode> children = {})
    {
        FilterBuilderNode n;
        n.any = any;
        n.children = std::move(children);
        return n;
    }
    static FilterBuilderNode condition(const QString &field, BuilderOperator op, QStringList values = {})
    {
        FilterBuilderNode n;
        n.isGroup = false;
        n.field = field;
        n.op = op;
        n.values = std::move(values);
        return n;
    }
    bool operator==(const FilterBuilderNode &o) const
    {
        return isGroup == o.isGroup && any == o.any && children == o.children && field == o.field && op == o.op &&
               values == o.values;
    }
};

// True when the tree holds no condition at all (empty groups only).
bool FilterBuilderEmpty(const FilterBuilderNode &node);

struct FilterBuilderResult
{
    SqlClause clause;  // empty when the tree holds no condition
    QString caption;   // the condition as the bar shows it
    QString error;     // why the tree cannot be used; clause and caption empty then
    bool ok() const { return error.isEmpty(); }
};

// The condition of the tree: groups bracketed, empty groups dropped. A
// number field refuses a value that is not a whole number, a date field one
// that is not a date (written yyyy-mm-dd), and an operator that takes values
// refuses a row without one.
FilterBuilderResult BuildFilterBuilderClause(const FilterBuilderNode &root, const QVector<FilterBuilderField> &fields);

// The tree's saved state, for reopening the dialog and for named conditions.
QByteArray SaveFilterBuilderState(const FilterBuilderNode &root);
// Nothing for data that is not a saved tree; rows of unknown operators are
// dropped (a field unknown to the list is refused later, by the builder).
std::optional<FilterBuilderNode> LoadFilterBuilderState(const QByteArray &data);

// Named conditions the user keeps between runs, in one file of the user
// folder. Reading a missing or damaged file gives none; writing goes to a
// temporary file renamed over the old one, so a failed write leaves the
// last good file. False (with the reason) when it could not be written.
QMap<QString, FilterBuilderNode> ReadNamedFilterConditions(const QString &path);
bool WriteNamedFilterConditions(const QString &path, const QMap<QString, FilterBuilderNode> &conditions,
                                QString *error = nullptr);
// "FilterBuilder.json" in the user folder.
QString NamedFilterConditionsPath(const QString &userFolder);
