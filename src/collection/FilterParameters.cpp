/*
 * Describes the parameters the Collection filter offers: each has a name, an SQL expression where
 * one applies, and a type. Names are the keys every other lookup uses. Captions shown to the user
 * may differ for the custom fields, so shown text must be turned back into a name with
 * FilterParameterNameOf before lookup. Check-list parameters are tied to a cached list of
 * TDMKalvorList, whose ticked rows FilterCheckListValues turns into bound values. The file also
 * reads the status choices from the database and converts stored colours.
 */
#include "collection/FilterParameters.h"

#include "collection/CollectionFilter.h"
#include "common/QorSettings.h"
#include "lists/DataModuleKalvorList.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QSet>

#include <algorithm>

// Built once and kept for the program's life, so pointers into it from FindFilterParameter stay
// valid. Rows with an empty expression have their conditions written elsewhere.
const QVector<FilterParameter> &FilterParameters()
{
    using T = FilterParameterType;
    static const QVector<FilterParameter> rows{
        {QStringLiteral("Name"), QStringLiteral("COL.NAME"), T::Text},
        {QStringLiteral("Country"), QStringLiteral("COU_NAME"), T::ColumnList},
        {QStringLiteral("Series"), QStringLiteral("COL.SERIES"), T::Text},
        {QStringLiteral("Mintage"), QStringLiteral("COL.MINTAGE"), T::Text},
        {QStringLiteral("Denomination"), QStringLiteral("COL.DENOMINATION"), T::ColumnList},
        {QStringLiteral("Currency"), QStringLiteral("COL.CURRENCY"), T::ColumnList},
        {QStringLiteral("Size"), QStringLiteral("COL.SIZE"), T::ColumnList},
        {QStringLiteral("Shape"), QStringLiteral("COL.SHAPE"), T::ColumnList},
        {QStringLiteral("World Paper Money No."), QStringLiteral("COL.WORLD_PAPER_MONEY_NUMBER"), T::Text},
        {QStringLiteral("Catalog No."), QStringLiteral("COL.CATALOG_NUMBER"), T::Text},
        {QStringLiteral("Group"), QStringLiteral("COL.GROUP_NAME"), T::ColumnList},
        {QStringLiteral("Custom 1"), QStringLiteral("COL.CUSTOM1"), T::Text},
        {QStringLiteral("Custom 2"), QStringLiteral("COL.CUSTOM2"), T::Text},
        {QStringLiteral("Custom 3"), QStringLiteral("COL.CUSTOM3"), T::ColumnList},
        {QStringLiteral("Certified By"), QString(), T::LinkList},
        {QStringLiteral("Album"), QString(), T::LinkList},
        {QStringLiteral("Location"), QString(), T::LinkList},
        {QStringLiteral("Purchase Date"), QString(), T::Date},
        {QStringLiteral("Purchased From"), QString(), T::LinkList},
        {QStringLiteral("Sale Date"), QString(), T::Date},
        {QStringLiteral("Sold To"), QString(), T::LinkList},
        {QStringLiteral("People"), QString(), T::LinkList},
        {QStringLiteral("Keyword"), QString(), T::LinkList},
        {QStringLiteral("Condition"), QString(), T::ColumnList},
        {QStringLiteral("Description"), QStringLiteral("COL.DESCRIPTION"), T::Text},
        {QStringLiteral("Note"), QStringLiteral("COL.NOTE"), T::Text},
    };
    return rows;
}

// Exact, case-sensitive match on the internal name, not the shown caption; nullptr for any other
// text.
const FilterParameter *FindFilterParameter(const QString &name)
{
    for (const FilterParameter &p : FilterParameters()) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

// True for ColumnList and LinkList parameters; these are exactly the names listsOfParameters has
// rows for.
bool IsCheckListParameter(const QString &name)
{
    const FilterParameter *p = FindFilterParameter(name);
    return p && (p->type == FilterParameterType::ColumnList || p->type == FilterParameterType::LinkList);
}

// Read from the settings at each call, so a rename shows on the next call.
CustomCaptions CurrentCustomCaptions()
{
    const TSettings &s = Settings();
    return {s.FRenameCustom1, s.FRenameCustom2, s.FRenameCustom3};
}

// A renamed custom field shows its new caption with its number: "Custom 2" renamed "Grade" shows
// as "Grade - C2". Without a rename, or for any other name, the name is shown as is.
QString FilterParameterCaption(const QString &name, const CustomCaptions &captions)
{
    const QString renamed[] = {captions.custom1, captions.custom2, captions.custom3};
    for (int i = 0; i < 3; ++i) {
        if (name == QStringLiteral("Custom ") + QString::number(i + 1) && !renamed[i].isEmpty())
            return renamed[i] + QStringLiteral(" - C") + QString::number(i + 1);
    }
    return name;
}

QString FilterParameterNameOf(const QString &shown, const CustomCaptions &captions)
{
    return FilterParameterName(shown, captions.custom1, captions.custom2, captions.custom3);
}

// Offers each non-date parameter not already picked in another slot. otherChoices are shown
// captions, so each is mapped back to its name before comparing. Sorting is by name,
// case-insensitive, and captions are applied only afterwards.
QStringList FilterParameterChoices(const QStringList &otherChoices, const CustomCaptions &captions)
{
    QSet<QString> taken;
    for (const QString &shown : otherChoices)
        taken.insert(FilterParameterNameOf(shown, captions));
    QStringList names;
    for (const FilterParameter &p : FilterParameters()) {
        if (p.type != FilterParameterType::Date && !taken.contains(p.name))
            names.append(p.name);
    }
    // The table is kept in name order; a renamed caption keeps the place of
    // the name it stands for.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList shown;
    for (const QString &n : names)
        shown.append(FilterParameterCaption(n, captions));
    return shown;
}

QStringList InitialFilterParameters()
{
    return {QStringLiteral("Country"), QStringLiteral("Denomination"), QStringLiteral("Currency")};
}

namespace {

// Ties a check-list parameter to a cached list: a member pointer into TDMKalvorList, the column
// whose text is shown, and whether ticked rows give their ID (true) or that text (false) as the
// filter value.
struct ListOfParameter
{
    const char *name;
    CachedDataSet TDMKalvorList::*list;
    const char *column;
    bool ids;
};

const ListOfParameter listsOfParameters[] = {
    {"Country", &TDMKalvorList::tabCountryInColl, "NAME", true},
    {"Denomination", &TDMKalvorList::tabDenomination, "DENOMINATION", false},
    {"Currency", &TDMKalvorList::tabCurrency, "CURRENCY", false},
    {"Size", &TDMKalvorList::tabSize, "SIZE", false},
    {"Shape", &TDMKalvorList::tabShape, "SHAPE", false},
    {"Certified By", &TDMKalvorList::tabCertifiedBy, "CERTIFIED_BY", false},
    {"Album", &TDMKalvorList::tabAlbum, "LOCATION_ALBUM", false},
    {"Location", &TDMKalvorList::tabLocation1, "LOCATION1", false},
    {"Group", &TDMKalvorList::tabGroup, "GROUP_NAME", false},
    {"Custom 3", &TDMKalvorList::tabCustom3, "CUSTOM3", false},
    {"Purchased From", &TDMKalvorList::tabPeoplePurchaseFromInColl, "NAME", true},
    {"Sold To", &TDMKalvorList::tabPeopleSoldToInColl, "NAME", true},
    {"People", &TDMKalvorList::tabPeopleInColl, "NAME", true},
    {"Condition", &TDMKalvorList::tabConditionInColl, "CONDITION", false},
    {"Keyword", &TDMKalvorList::tabKeywordsInColl, "NAME", true},
};

// Exact match on the internal name; nullptr for parameters without a list.
const ListOfParameter *listOf(const QString &name)
{
    for (const ListOfParameter &l : listsOfParameters) {
        if (name == QLatin1String(l.name))
            return &l;
    }
    return nullptr;
}

} // namespace

// An empty source for names without a list. Otherwise it points into lists, which must outlive the
// returned value.
FilterCheckListSource FilterCheckListSourceOf(TDMKalvorList &lists, const QString &name)
{
    const ListOfParameter *l = listOf(name);
    if (!l)
        return {};
    return {&(lists.*(l->list)), QLatin1String(l->column), l->ids};
}

QString FilterCheckListColumn(const QString &name)
{
    const ListOfParameter *l = listOf(name);
    return l ? QString(QLatin1String(l->column)) : QString();
}

bool FilterCheckListUsesIds(const QString &name)
{
    const ListOfParameter *l = listOf(name);
    return l && l->ids;
}

// Each ticked text is matched to the first row showing it, then removed, so duplicate rows give
// one value. The scan stops once every text is found. Texts not in the list give nothing, and a
// missing column makes the result empty.
QVariantList FilterCheckListValues(const CachedDataSet &list, const QString &shownColumn, bool valuesAreIds, const QStringList &tickedTexts)
{
    QVariantList values;
    const int column = list.fieldIndex(shownColumn);
    const int idColumn = list.fieldIndex(QStringLiteral("ID"));
    if (column < 0 || (valuesAreIds && idColumn < 0))
        return values;
    QSet<QString> wanted(tickedTexts.cbegin(), tickedTexts.cend());
    for (int r = 0; r < list.rowCount() && !wanted.isEmpty(); ++r) {
        const QString text = list.value(r, column).toString();
        if (!wanted.contains(text))
            continue;
        wanted.remove(text);
        values.append(valuesAreIds ? QVariant(list.value(r, idColumn).toLongLong()) : QVariant(text));
    }
    return values;
}

// Names of 14 characters or more are cut to 10 plus "...": "Purchased From" becomes "Purchased
// ...".
QString CheckListShortText(const QString &name)
{
    return name.size() < 14 ? name : name.left(10) + QStringLiteral("...");
}

// Lists each status that belongs to a group and is linked to at least one record. GROUP BY keeps
// one row per status, ordered by the group's position, then the status's position within it.
const char *const StatusFilterStatement =
    "SELECT   S.\"NAME\",   S.ID FROM   (SELECT ID, POS FROM BAN_STATUS WHERE IS_GROUP = 1) G   "
    "INNER JOIN BAN_STATUS S ON (G.ID = S.GROUP_ID)   INNER JOIN BAN_COL_STA_LINK LNK ON (S.ID = LNK.STA_ID) "
    "GROUP BY    S.ID, S.\"NAME\", G.POS, S.POS ORDER BY   G.POS, S.POS ";

// Column 1 is the status ID and column 0 its name; rows are kept in the statement's order.
QVector<StatusFilterEntry> ReadStatusFilterEntries(FbTransaction &transaction)
{
    QVector<StatusFilterEntry> entries;
    FbStatement st(transaction, QString::fromLatin1(StatusFilterStatement));
    st.open();
    while (st.fetch())
        entries.append({st.value(1).toInt(), st.value(0).toString()});
    return entries;
}

// The low byte is red and the third byte blue: 0x0000FF gives pure red, 0xFF0000 pure blue. Bits
// above the third byte are ignored.
QColor ColorFromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
