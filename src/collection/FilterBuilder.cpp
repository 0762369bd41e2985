/*
 * Turns the Collection page's condition tree into one SQL fragment with bound parameters and a
 * readable caption, and stores trees as JSON, alone or as named conditions in a file.
 * BuildFilterBuilderClause walks the tree through buildNode. Each condition row is matched to a
 * field of FilterBuilderFields by its expression. ConditionWriter then checks and converts the
 * row's values and writes the SQL through positiveSql, wrapping the negative operators around
 * their positive twins. The operator table drives captions, value counts and the names used in
 * saved JSON, so saving and loading must agree on it.
 */
#include "collection/FilterBuilder.h"

#include "collection/CollectionFilter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

// Builds the list on each call from a fixed table, so every expression that can reach SQL comes
// from this table and never from the user.
QVector<FilterBuilderField> FilterBuilderFields(int filterType)
{
    // Only filter type 0 has fields; any other type gets an empty list, so every condition row it
    // holds is refused later by buildNode.
    if (filterType != 0)
        return {};
    using K = BuilderValueKind;
    // SIZE is written quoted: the engine reads the bare word as a keyword.
    static const struct
    {
        const char *expression;
        const char *caption;
        K kind;
    } table[] = {
        {"RIGHT('0000000' || COL.ID, 7)", "Auto Index", K::Text},
        {"COL.INDEX_CUSTOM", "Custom Index", K::Text},
        {"COL.NAME", "Name", K::Text},
        {"COL.COU_NAME", "Country", K::Text},
        {"COL.SERIES", "Series", K::Text},
        {"COL.ISSUED_YEAR", "Year of Issue", K::Number},
        {"COL.DENOMINATION", "Denomination", K::Text},
        {"COL.CURRENCY", "Currency", K::Text},
        {"COL.MINTAGE", "Mintage", K::Number},
        {"COL.WORLD_PAPER_MONEY_NUMBER", "World Paper Money No.", K::Text},
        {"COL.CATALOG_NUMBER", "Catalog No.", K::Text},
        {"COL.FIRST_ISSUED_YEAR", "First Year of Issue", K::Number},
        {"COL.FIRST_ISSUED_DATE", "First Date of Issue", K::Date},
        {"COL.LAST_ISSUED_YEAR", "Last Year of Issue", K::Number},
        {"COL.LAST_ISSUED_DATE", "Last Date of Issue", K::Date},
        {"COL.\"SIZE\"", "Size", K::Text},
        {"COL.SHAPE", "Shape", K::Text},
        {"COL.GROUP_NAME", "Group", K::Text},
        {"COL.CUSTOM1", "Custom 1", K::Text},
        {"COL.CUSTOM2", "Custom 2", K::Text},
        {"COL.CUSTOM3", "Custom 3", K::Text},
        {"COL.RECORD_ADDED", "Record Added", K::Date},
        {"COL.RECORD_LAST_EDIT", "Record Last Edit", K::Date},
        {"COL.UNIQUE_NUMBER", "Unique Number", K::Number},
    };
    QVector<FilterBuilderField> out;
    for (const auto &row : table) {
        // Entries are trimmed before use, so buildNode's exact match against a node's field needs
        // the trimmed expression.
        const QString expression = QString::fromUtf8(row.expression).trimmed();
        const QString caption = QString::fromUtf8(row.caption).trimmed();
        if (!expression.isEmpty() && !caption.isEmpty())
            out.append({expression, caption, row.kind});
    }
    return out;
}

namespace {

// One row per operator: its enum value, its fixed name in saved JSON, its caption, and how many
// values it takes (0, 1, 2, or -1 for a list of one or more).
struct OperatorInfo
{
    BuilderOperator op;
    const char *name; // in the saved state
    const char *caption;
    int values;
};

// The name column is what toJson writes and operatorNamed reads back, so renaming an entry makes
// saved trees using it lose those rows on load.
const OperatorInfo operatorTable[] = {
    {BuilderOperator::Equal, "Equal", "equals", 1},
    {BuilderOperator::NotEqual, "NotEqual", "does not equal", 1},
    {BuilderOperator::Less, "Less", "is less than", 1},
    {BuilderOperator::LessOrEqual, "LessOrEqual", "is less than or equal to", 1},
    {BuilderOperator::Greater, "Greater", "is greater than", 1},
    {BuilderOperator::GreaterOrEqual, "GreaterOrEqual", "is greater than or equal to", 1},
    {BuilderOperator::Between, "Between", "is between", 2},
    {BuilderOperator::NotBetween, "NotBetween", "is not between", 2},
    {BuilderOperator::AnyOf, "AnyOf", "is any of", -1},
    {BuilderOperator::NoneOf, "NoneOf", "is none of", -1},
    {BuilderOperator::Like, "Like", "is like", 1},
    {BuilderOperator::NotLike, "NotLike", "is not like", 1},
    {BuilderOperator::Contains, "Contains", "contains", 1},
    {BuilderOperator::NotContains, "NotContains", "does not contain", 1},
    {BuilderOperator::BeginsWith, "BeginsWith", "begins with", 1},
    {BuilderOperator::EndsWith, "EndsWith", "ends with", 1},
    {BuilderOperator::Blank, "Blank", "is blank", 0},
    {BuilderOperator::NotBlank, "NotBlank", "is not blank", 0},
};

// Linear search; a value missing from the table falls back to the Equal row, so the caption and
// count then read "equals" and 1.
const OperatorInfo &infoOf(BuilderOperator op)
{
    for (const OperatorInfo &i : operatorTable) {
        if (i.op == op)
            return i;
    }
    return operatorTable[0];
}

// Exact, case-sensitive match on the saved name; nullopt makes fromJson drop that condition row.
std::optional<BuilderOperator> operatorNamed(const QString &name)
{
    for (const OperatorInfo &i : operatorTable) {
        if (name == QLatin1String(i.name))
            return i.op;
    }
    return std::nullopt;
}

// These five are written as "field IS NULL OR NOT (positive)" in write, each paired with its
// positive twin by positiveOf.
bool isNegative(BuilderOperator op)
{
    switch (op) {
    case BuilderOperator::NotEqual:
    case BuilderOperator::NotBetween:
    case BuilderOperator::NoneOf:
    case BuilderOperator::NotLike:
    case BuilderOperator::NotContains: return true;
    default: return false;
    }
}

// The positive operator a negative one denies.
BuilderOperator positiveOf(BuilderOperator op)
{
    switch (op) {
    case BuilderOperator::NotEqual: return BuilderOperator::Equal;
    case BuilderOperator::NotBetween: return BuilderOperator::Between;
    case BuilderOperator::NoneOf: return BuilderOperator::AnyOf;
    case BuilderOperator::NotLike: return BuilderOperator::Like;
    case BuilderOperator::NotContains: return BuilderOperator::Contains;
    default: return op;
    }
}

// The typed text as a LIKE pattern in which only the wanted characters are
// wildcards: "\" is the escape character of every pattern written here.
QString escapeLike(const QString &text, bool keepPercent)
{
    QString out;
    out.reserve(text.size() + 4);
    // For example "50%_off" becomes "50\%\_off" with keepPercent false, and "50%\_off" with it
    // true, so only "%" stays a wildcard for Like.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || (!keepPercent && c == QLatin1Char('%')))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

// Appended to every LIKE that positiveSql writes, so the backslashes added by escapeLike are read
// as escapes.
const QString likeEscape = QStringLiteral(" ESCAPE '\\'");

// A bound value's place in the statement. The engine describes a text
// value by the column it meets and refuses one longer than the column, so
// text is cast to its own length (a number from here, never typed text);
// the comparison keeps the column's collation.
constexpr int MaxTextValue = 4000;
// For example "Lion" gives "CAST(? AS VARCHAR(4))"; empty text gets VARCHAR(1) through the max,
// and a number or date value gets a bare "?".
QString mark(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return QStringLiteral("?");
    return QStringLiteral("CAST(? AS VARCHAR(%1))").arg(std::max<qsizetype>(1, value.toString().size()));
}

// One piece of the statement: sql has one "?" per entry of params, in the same order, and caption
// is the piece in words.
struct Built
{
    QString sql;
    QVariantList params;
    QString caption;
};

// ISO yyyy-mm-dd is tried first, then day.month.year with one- or two-digit day and month;
// surrounding blanks are ignored.
std::optional<QDate> readDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Accepts whatever ParseFilterNumber reads, but only with no fractional part and a magnitude of at
// most 9e15, which keeps the conversion to qint64 exact: "4.0" gives 4, "4.5" is refused.
std::optional<qint64> readWholeNumber(const QString &text)
{
    const std::optional<double> v = ParseFilterNumber(text);
    if (!v || std::floor(*v) != *v || std::fabs(*v) > 9.0e15)
        return std::nullopt;
    return qint64(*v);
}

// Used only in captions; the SQL always gets the value bound, never quoted text.
QString quoted(const QString &v)
{
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// Writes one condition row for one field. It keeps a reference to the field and a pointer to the
// error text, so both must outlive it; a failing write sets the error and returns nullopt.
class ConditionWriter
{
public:
    ConditionWriter(const FilterBuilderField &field, QString *error)
        : m_field(field)
        , m_error(error)
    {
    }

    // Steps in order: drop blank values, check the value count, check the operator against the
    // field's kind, convert each value, order the bounds of a range, build the caption, then the
    // SQL.
    std::optional<Built> write(BuilderOperator op, const QStringList &rawValues)
    {
        QStringList values;
        for (const QString &v : rawValues) {
            // Text keeps what was typed, blanks included; numbers and dates
            // are read without the blanks around them.
            if (m_field.kind == BuilderValueKind::Text ? !v.isEmpty() : !v.trimmed().isEmpty())
                values.append(v);
        }
        // -1 means a list and needs at least one value; 0 (Blank, NotBlank) needs none, and any
        // values given are ignored.
        const int wanted = BuilderOperatorValueCount(op);
        if ((wanted > 0 && values.size() < wanted) || (wanted < 0 && values.isEmpty())) {
            *m_error = QStringLiteral("Enter a value for \"%1\" (%2).").arg(m_field.caption, BuilderOperatorCaption(op));
            return std::nullopt;
        }
        // Extra values are dropped: Between with three values uses the first two.
        if (wanted > 0)
            values = values.mid(0, wanted);
        // Checked after the count, so a row with no value reports the missing value first, even
        // under an operator the field does not offer.
        if (!BuilderOperatorsFor(m_field.kind).contains(op)) {
            *m_error = QStringLiteral("\"%1\" cannot be compared with \"%2\".").arg(m_field.caption, BuilderOperatorCaption(op));
            return std::nullopt;
        }
        QVariantList bound;
        QStringList shown;
        for (const QString &v : values) {
            switch (m_field.kind) {
            case BuilderValueKind::Text:
                // Matches the cap assumed by mark's cast; text of 4001 characters is refused here.
                if (v.size() > MaxTextValue) {
                    *m_error = QStringLiteral("The value for \"%1\" is longer than %2 characters.").arg(m_field.caption).arg(MaxTextValue);
                    return std::nullopt;
                }
                bound.append(v);
                shown.append(quoted(v));
                break;
            case BuilderValueKind::Number: {
                const std::optional<qint64> n = readWholeNumber(v);
                if (!n) {
                    *m_error = QStringLiteral("\"%1\" is not a whole number (%2).").arg(v.trimmed(), m_field.caption);
                    return std::nullopt;
                }
                bound.append(*n);
                shown.append(QString::number(*n));
                break;
            }
            case BuilderValueKind::Date: {
                const std::optional<QDate> d = readDate(v);
                if (!d) {
                    *m_error = QStringLiteral("\"%1\" is not a date (%2). Write dates as yyyy-mm-dd.").arg(v.trimmed(), m_field.caption);
                    return std::nullopt;
                }
                bound.append(*d);
                shown.append(d->toString(Qt::ISODate));
                break;
            }
            }
        }
        // Numbers and dates are put in ascending order: "between 2000 and 1990" becomes 1990 and
        // 2000, in both the SQL and the caption. Text bounds keep their typed order.
        if (m_field.kind != BuilderValueKind::Text && (op == BuilderOperator::Between || op == BuilderOperator::NotBetween) &&
            QVariant::compare(bound[1], bound[0]) == QPartialOrdering::Less) {
            std::swap(bound[0], bound[1]);
            std::swap(shown[0], shown[1]);
        }

        // For example "Year of Issue is between 1990 and 2000", "Name equals \"Lion\"", or
        // "Country is any of (\"A\", \"B\")"; Blank and NotBlank show only the field and operator.
        Built b;
        b.caption = m_field.caption + QLatin1Char(' ') + BuilderOperatorCaption(op);
        if (wanted == 1)
            b.caption += QLatin1Char(' ') + shown[0];
        else if (wanted == 2)
            b.caption += QLatin1Char(' ') + shown[0] + QStringLiteral(" and ") + shown[1];
        else if (wanted < 0)
            b.caption += QStringLiteral(" (") + shown.join(QStringLiteral(", ")) + QLatin1Char(')');

        const QString &e = m_field.expression;
        // For example NotEqual 5 on Mintage gives "(COL.MINTAGE IS NULL OR NOT (COL.MINTAGE = ?))"
        // with the single parameter 5.
        if (isNegative(op)) {
            // A record without a value does not equal, contain or lie within
            // anything: the negative operators keep it.
            const Built positive = positiveSql(positiveOf(op), bound);
            b.sql = QStringLiteral("(") + e + QStringLiteral(" IS NULL OR NOT (") + positive.sql + QStringLiteral("))");
            b.params = positive.params;
        } else {
            const Built positive = positiveSql(op, bound);
            b.sql = positive.sql;
            b.params = positive.params;
        }
        return b;
    }

private:
    // Writes only positive operators; negative ones arrive here through positiveOf. Any other
    // value gives an empty Built. v holds values already converted and counted by write.
    Built positiveSql(BuilderOperator op, const QVariantList &v) const
    {
        const QString &e = m_field.expression;
        const bool date = m_field.kind == BuilderValueKind::Date;
        const auto compare = [&](const char *sign, const QVariant &value) {
            return Built{e + QLatin1Char(' ') + QLatin1String(sign) + QLatin1Char(' ') + mark(value), {value}, {}};
        };
        // A date bound becomes the start of the following day, so a range written as ">= day AND <
        // next day" covers every time within a day.
        const auto nextDay = [](const QVariant &d) { return QVariant(d.toDate().addDays(1)); };
        // A date matches the whole day, whatever time a timestamp holds.
        const auto day = [&](const QVariant &from, const QVariant &to) {
            return Built{QStringLiteral("(") + e + QStringLiteral(" >= ? AND ") + e + QStringLiteral(" < ?)"), {from, nextDay(to)}, {}};
        };
        const auto like = [&](const QString &pattern) {
            return Built{e + QStringLiteral(" LIKE ") + mark(pattern) + likeEscape, {pattern}, {}};
        };
        switch (op) {
        // A date Equal is a one-day range: day D gives "(e >= ? AND e < ?)" with D and D+1.
        case BuilderOperator::Equal: return date ? day(v[0], v[0]) : compare("=", v[0]);
        case BuilderOperator::Less: return compare("<", v[0]);
        // Less and GreaterOrEqual need no shift for dates, since a day's start already splits it.
        // LessOrEqual and Greater move the bound to the next day's start so the whole named day
        // falls on the right side.
        case BuilderOperator::LessOrEqual: return date ? compare("<", nextDay(v[0])) : compare("<=", v[0]);
        case BuilderOperator::Greater: return date ? compare(">=", nextDay(v[0])) : compare(">", v[0]);
        case BuilderOperator::GreaterOrEqual: return compare(">=", v[0]);
        case BuilderOperator::Between:
            // A date Between covers from the first day's start up to but not including the day
            // after the second day.
            return date ? day(v[0], v[1])
                        : Built{QStringLiteral("(") + e + QStringLiteral(" BETWEEN ") + mark(v[0]) + QStringLiteral(" AND ") + mark(v[1]) +
                                    QLatin1Char(')'),
                                {v[0], v[1]}, {}};
        // Dates cannot use IN because each day is a range: two days give "(range OR range)" with
        // four parameters, two per day.
        case BuilderOperator::AnyOf: {
            if (date) {
                Built out;
                QStringList terms;
                for (const QVariant &d : v) {
                    const Built one = day(d, d);
                    terms.append(one.sql);
                    out.params += one.params;
                }
                out.sql = QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
                return out;
            }
            QStringList marks;
            for (const QVariant &one : v)
                marks.append(mark(one));
            // Non-dates use IN, with each value marked by its own type.
            return Built{e + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), v, {}};
        }
        // Like escapes "_" and "\" but keeps "%", so "Li%" matches text beginning "Li".
        case BuilderOperator::Like: return like(escapeLike(v[0].toString(), true));
        case BuilderOperator::Contains: return like(QLatin1Char('%') + escapeLike(v[0].toString(), false) + QLatin1Char('%'));
        case BuilderOperator::BeginsWith: return like(escapeLike(v[0].toString(), false) + QLatin1Char('%'));
        case BuilderOperator::EndsWith: return like(QLatin1Char('%') + escapeLike(v[0].toString(), false));
        // For text, Blank also matches the empty string, and NotBlank excludes it; for numbers and
        // dates only NULL counts.
        case BuilderOperator::Blank:
            return Built{m_field.kind == BuilderValueKind::Text
                             ? QString(QStringLiteral("(") + e + QStringLiteral(" IS NULL OR ") + e + QStringLiteral(" = '')"))
                             : QString(e + QStringLiteral(" IS NULL")),
                         {}, {}};
        case BuilderOperator::NotBlank:
            return Built{m_field.kind == BuilderValueKind::Text
                             ? QString(QStringLiteral("(") + e + QStringLiteral(" IS NOT NULL AND ") + e + QStringLiteral(" <> '')"))
                             : QString(e + QStringLiteral(" IS NOT NULL")),
                         {}, {}};
        default: return {};
        }
    }

    const FilterBuilderField &m_field;
    QString *m_error;
};

// A condition's field is found by exact expression; if the list held the same expression twice,
// the last one would win. A group's children are built in order, and top is true only for the
// root.
std::optional<Built> buildNode(const FilterBuilderNode &node, const QVector<FilterBuilderField> &fields, bool top, QString *error)
{
    if (!node.isGroup) {
        const FilterBuilderField *field = nullptr;
        for (const FilterBuilderField &f : fields) {
            if (f.expression == node.field)
                field = &f;
        }
        if (!field) {
            *error = QStringLiteral("The field \"%1\" cannot be filtered on.").arg(node.field);
            return std::nullopt;
        }
        return ConditionWriter(*field, error).write(node.op, node.values);
    }
    QStringList sql;
    QStringList captions;
    Built out;
    // Groups with no condition are skipped. The first failing child stops the whole build, with
    // its error already set.
    for (const FilterBuilderNode &child : node.children) {
        if (FilterBuilderEmpty(child))
            continue;
        const std::optional<Built> b = buildNode(child, fields, false, error);
        if (!b)
            return std::nullopt;
        sql.append(b->sql);
        captions.append(b->caption);
        out.params += b->params;
    }
    // A group with nothing left gives empty sql, params and caption, which
    // BuildFilterBuilderClause passes on as an empty clause.
    if (sql.isEmpty())
        return out;
    const QString joiner = node.any ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    // A single child is used as is; two or more are bracketed and joined, so AND and OR never mix
    // unbracketed.
    out.sql = sql.size() == 1 ? sql[0] : QStringLiteral("(") + sql.join(joiner) + QLatin1Char(')');
    out.caption = captions.join(node.any ? QStringLiteral(" or ") : QStringLiteral(" and "));
    // Nested groups of two or more parts get brackets in the caption; the root's caption is left
    // bare.
    if (!top && captions.size() > 1)
        out.caption = QLatin1Char('(') + out.caption + QLatin1Char(')');
    return out;
}

// A group writes "any" and "children"; a condition writes "field", the operator's saved name from
// the table, and "values". fromJson reads the same keys.
QJsonObject toJson(const FilterBuilderNode &node)
{
    QJsonObject o;
    if (node.isGroup) {
        o.insert(QStringLiteral("any"), node.any);
        QJsonArray children;
        for (const FilterBuilderNode &c : node.children)
            children.append(toJson(c));
        o.insert(QStringLiteral("children"), children);
    } else {
        o.insert(QStringLiteral("field"), node.field);
        o.insert(QStringLiteral("op"), QLatin1String(infoOf(node.op).name));
        o.insert(QStringLiteral("values"), QJsonArray::fromStringList(node.values));
    }
    return o;
}

// Any object with "children" is read as a group. Groups nested more than 32 deep, and children
// that cannot be read, are dropped silently rather than failing the whole tree.
std::optional<FilterBuilderNode> fromJson(const QJsonObject &o, int depth)
{
    if (depth > 32)
        return std::nullopt;
    if (o.contains(QStringLiteral("children"))) {
        FilterBuilderNode g = FilterBuilderNode::group(o.value(QStringLiteral("any")).toBool());
        for (const QJsonValue &c : o.value(QStringLiteral("children")).toArray()) {
            if (std::optional<FilterBuilderNode> child = fromJson(c.toObject(), depth + 1))
                g.children.append(*child);
        }
        return g;
    }
    // A condition needs a known operator name and a string field. Values that are not strings
    // become empty strings, which write then treats as missing.
    const std::optional<BuilderOperator> op = operatorNamed(o.value(QStringLiteral("op")).toString());
    if (!op || !o.value(QStringLiteral("field")).isString())
        return std::nullopt;
    QStringList values;
    for (const QJsonValue &v : o.value(QStringLiteral("values")).toArray())
        values.append(v.toString());
    return FilterBuilderNode::condition(o.value(QStringLiteral("field")).toString(), *op, values);
}

} // namespace

// Every kind gets the ten comparison and list operators; Text also gets the six pattern ones, and
// every kind ends with Blank and NotBlank.
QVector<BuilderOperator> BuilderOperatorsFor(BuilderValueKind kind)
{
    using O = BuilderOperator;
    QVector<BuilderOperator> ops{O::Equal,     O::NotEqual,   O::Less,  O::LessOrEqual, O::Greater,
                                O::GreaterOrEqual, O::Between, O::NotBetween, O::AnyOf,  O::NoneOf};
    if (kind == BuilderValueKind::Text)
        ops += {O::Like, O::NotLike, O::Contains, O::NotContains, O::BeginsWith, O::EndsWith};
    ops += {O::Blank, O::NotBlank};
    return ops;
}

QString BuilderOperatorCaption(BuilderOperator op)
{
    return QString::fromUtf8(infoOf(op).caption);
}

int BuilderOperatorValueCount(BuilderOperator op)
{
    return infoOf(op).values;
}

// A condition is never empty. A group is empty when all its children are empty, so a group holding
// only empty groups counts as empty.
bool FilterBuilderEmpty(const FilterBuilderNode &node)
{
    if (!node.isGroup)
        return false;
    for (const FilterBuilderNode &c : node.children) {
        if (!FilterBuilderEmpty(c))
            return false;
    }
    return true;
}

// On failure only error is set; on success clause holds the SQL with its parameters and caption
// holds the words.
FilterBuilderResult BuildFilterBuilderClause(const FilterBuilderNode &root, const QVector<FilterBuilderField> &fields)
{
    FilterBuilderResult result;
    QString error;
    const std::optional<Built> b = buildNode(root, fields, true, &error);
    if (!b) {
        result.error = error;
        return result;
    }
    result.clause = SqlClause{b->sql, b->params};
    result.caption = b->caption;
    return result;
}

// Compact JSON of the format toJson writes.
QByteArray SaveFilterBuilderState(const FilterBuilderNode &root)
{
    return QJsonDocument(toJson(root)).toJson(QJsonDocument::Compact);
}

// Refuses data that is not a JSON object, and any tree whose root is a condition rather than a
// group.
std::optional<FilterBuilderNode> LoadFilterBuilderState(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    std::optional<FilterBuilderNode> node = fromJson(doc.object(), 0);
    if (!node || !node->isGroup)
        return std::nullopt;
    return node;
}

// A missing file gives an empty map. Unreadable JSON parses to an empty object, so it also gives
// none. Entries with a blank name or a root that is not a group are skipped; a repeated name keeps
// the later entry.
QMap<QString, FilterBuilderNode> ReadNamedFilterConditions(const QString &path)
{
    QMap<QString, FilterBuilderNode> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    for (const QJsonValue &v : doc.object().value(QStringLiteral("conditions")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QStringLiteral("name")).toString().trimmed();
        const std::optional<FilterBuilderNode> node = fromJson(o.value(QStringLiteral("condition")).toObject(), 0);
        if (!name.isEmpty() && node && node->isGroup)
            out.insert(name, *node);
    }
    return out;
}

// Entries are written in the map's key order. The folder is created first. QSaveFile writes to a
// temporary file and replaces the target only on commit, so any failed step leaves the old file.
bool WriteNamedFilterConditions(const QString &path, const QMap<QString, FilterBuilderNode> &conditions, QString *error)
{
    QJsonArray list;
    for (auto it = conditions.cbegin(); it != conditions.cend(); ++it) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), it.key());
        o.insert(QStringLiteral("condition"), toJson(it.value()));
        list.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("conditions"), list);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString NamedFilterConditionsPath(const QString &userFolder)
{
    return QDir(userFolder).filePath(QStringLiteral("FilterBuilder.json"));
}
