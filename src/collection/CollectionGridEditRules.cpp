/*
 * Decides which editor the Collection grid offers for each BAN_COLLECTION field, and turns Year
 * and Mintage text into stored values and back. Field names are upper-cased before each lookup, so
 * the rules never depend on case. Text lengths are read once from the schema's VARCHAR sizes.
 * ParseGridNumber and GridNumberText convert in opposite directions between a cell's text and its
 * value, and GridEditLeavesValue decides whether a commit changes anything.
 */
#include "collection/CollectionGridEditRules.h"

#include "collection/CollectionDetails.h"
#include "db/KalvorSchema.h"
#include "platform/data/CachedDataSet.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Pairs a field name with the value list its drop-down draws from. ValueListFields is searched in
// order and the first match wins.
struct ListField
{
    const char *field;
    GridValueList list;
};

constexpr ListField ValueListFields[] = {
    {"SERIES", GridValueList::Series}, {"DENOMINATION", GridValueList::Denomination}, {"CURRENCY", GridValueList::Currency},
    {"SIZE", GridValueList::Size},     {"SHAPE", GridValueList::Shape},               {"GROUP_NAME", GridValueList::Group},
    {"CUSTOM3", GridValueList::Custom3},
};

// Name groups tested by GridEditorRuleFor. A field that is in none of them, and that no other test
// matches, stays ReadOnly.
constexpr const char *TextFields[] = {"NAME", "INDEX_CUSTOM", "WORLD_PAPER_MONEY_NUMBER", "CATALOG_NUMBER", "CUSTOM1", "CUSTOM2"};
constexpr const char *YearFields[] = {"ISSUED_YEAR", "FIRST_ISSUED_YEAR", "LAST_ISSUED_YEAR"};
constexpr const char *DateFields[] = {"FIRST_ISSUED_DATE", "LAST_ISSUED_DATE"};
constexpr const char *LinkFields[] = {"WEB_LINK1", "WEB_LINK2"};

// Compares exactly, case included, so callers upper-case the field first.
template <typename Range>
bool listed(const Range &names, const QString &field)
{
    for (const char *name : names) {
        if (field == QLatin1String(name))
            return true;
    }
    return false;
}

const QHash<QString, int> &textLengths()
{
    // Built on the first call from the BAN_COLLECTION schema. Only a column whose type is exactly
    // VARCHAR(n) gets an entry: VARCHAR(60) stores 60, and any other type gets none.
    static const QHash<QString, int> lengths = [] {
        QHash<QString, int> out;
        static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
        for (const KalvorSchema::Column &c : KalvorSchema::TableNamed(QStringLiteral("BAN_COLLECTION")).columns) {
            const QRegularExpressionMatch m = varchar.match(c.type);
            if (m.hasMatch())
                out.insert(c.name, m.captured(1).toInt());
        }
        return out;
    }();
    return lengths;
}

bool nullOrEmpty(const QVariant &v)
{
    // Invalid, null and empty-string values count as empty. A value of another type, such as the
    // integer 0, does not.
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

int CollectionTextLength(const QString &field)
{
    // An unknown or non-VARCHAR column gives 0, and the editors treat 0 as no length limit.
    return textLengths().value(field.toUpper(), 0);
}

GridEditorRule GridEditorRuleFor(const QString &fieldName)
{
    const QString field = fieldName.toUpper();
    GridEditorRule rule;
    // Value-list fields are tested first. For example, "series" becomes SERIES and yields
    // ValueList with SERIES's VARCHAR length and GridValueList::Series.
    for (const ListField &f : ValueListFields) {
        if (field == QLatin1String(f.field))
            return {GridEditorKind::ValueList, CollectionTextLength(field), f.list};
    }
    // The grid may bind the Country column to the stored ID or to the name
    // copied into the record; either way the user picks from the country list.
    if (field == QLatin1String("COU_ID") || field == QLatin1String("COU_NAME"))
        return {GridEditorKind::Country, 0, GridValueList::None};
    if (listed(TextFields, field))
        return {GridEditorKind::Text, CollectionTextLength(field), GridValueList::None};
    if (listed(LinkFields, field))
        return {GridEditorKind::WebLink, CollectionTextLength(field), GridValueList::None};
    if (listed(YearFields, field))
        return {GridEditorKind::Year, GridYearDigits, GridValueList::None};
    if (field == QLatin1String("MINTAGE"))
        return {GridEditorKind::Mintage, GridMintageDigits, GridValueList::None};
    if (listed(DateFields, field))
        return {GridEditorKind::Date, 0, GridValueList::None};
    return rule;
}

GridEditorRule DetailsEditorRuleFor(const QString &fieldName)
{
    const QString field = fieldName.toUpper();
    if (field == QLatin1String("DESCRIPTION") || field == QLatin1String("NOTE"))
        return {GridEditorKind::MultiLine, CollectionTextLength(field), GridValueList::None};
    return GridEditorRuleFor(field);
}

GridNumberInput ParseGridNumber(GridEditorKind kind, const QString &text)
{
    using State = GridNumberInput::State;
    if (kind != GridEditorKind::Year && kind != GridEditorKind::Mintage)
        return {State::Invalid, {}};
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {State::Acceptable, {}};

    const int maxDigits = kind == GridEditorKind::Year ? GridYearDigits : GridMintageDigits;
    const bool groups = kind == GridEditorKind::Mintage;
    QString digits;
    bool negative = false;
    // A minus counts only as the first character, so "5-" or "--" is invalid. Commas are skipped
    // only for Mintage: "1,234" gives the digits 1234 there but is invalid as a year.
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('-') && i == 0) {
            negative = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        } else if (groups && c == QLatin1Char(',')) {
            continue;
        } else {
            return {State::Invalid, {}};
        }
    }
    // Digits are counted after commas are dropped, so "12345" is too long for a year. A lone "-"
    // has no digits and stays Intermediate.
    if (digits.size() > maxDigits)
        return {State::Invalid, {}};
    if (digits.isEmpty())
        return {State::Intermediate, {}};

    // At most eighteen digits always fit a 64-bit integer.
    qlonglong n = digits.toLongLong();
    if (negative)
        n = -n;
    // Years come back as int, and four digits cannot overflow it. Mintage comes back as qlonglong.
    if (kind == GridEditorKind::Year)
        return {State::Acceptable, QVariant(int(n))};
    return {State::Acceptable, QVariant(n)};
}

QString GridNumberText(GridEditorKind kind, const QVariant &value)
{
    // NULL shows nothing, and a value that does not convert to a whole number falls through to its
    // own text. For example, Mintage 1234567 goes through FormatWholeNumber, while the year 1999
    // gives "1999".
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (kind == GridEditorKind::Year && ok)
        return QString::number(n);
    if (kind == GridEditorKind::Mintage && ok)
        return FormatWholeNumber(n);
    return value.toString();
}

QUrl GridWebLinkTarget(const QString &text)
{
    // One rule for every place a stored link can be clicked.
    return OpenableWebLink(text);
}

bool GridEditLeavesValue(const QVariant &current, const QVariant &edited)
{
    // A stored NULL against an edited empty string counts as no change. Otherwise SameFieldValue
    // decides.
    if (nullOrEmpty(current) && nullOrEmpty(edited))
        return true;
    return SameFieldValue(current, edited);
}
