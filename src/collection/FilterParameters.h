#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class CachedDataSet;
class FbTransaction;
class TDMKalvorList;

// The parameters a line of the filter panel can filter on (the rows of
// cdsFilterParameters). Names are the program's own captions; a renamed
// custom field is only shown differently (see FilterParameterCaption).
enum class FilterParameterType {
    Text = 1,       // a text box: the value contains (or starts with) the text
    ColumnList = 2, // a check list of the values of a column
    Date = 3,       // never offered in a parameter line
    LinkList = 4,   // a check list of values reached through linked rows
};

struct FilterParameter
{
    QString name;
    QString fieldName; // empty for the parameters the WHERE builder knows by name
    FilterParameterType type;
};

// Every parameter, in the order the table is filled.
const QVector<FilterParameter> &FilterParameters();
// The parameter of that (unrenamed) name, or nullptr.
const FilterParameter *FindFilterParameter(const QString &name);
bool IsCheckListParameter(const QString &name);

// The three renamed custom captions of the settings (empty when not renamed).
struct CustomCaptions
{
    QString custom1;
    QString custom2;
    QString custom3;
};
CustomCaptions CurrentCustomCaptions();

// What a chooser shows for a parameter: "Custom 1".."Custom 3" become the
// renamed caption + " - C1".." - C3" when renamed; the rest stay as they are.
QString FilterParameterCaption(const QString &name, const CustomCaptions &captions);
// The reverse, for a shown caption (FilterParameterName with the captions).
QString FilterParameterNameOf(const QString &shown, const CustomCaptions &captions);

// The shown captions one chooser offers: every parameter that is not a date
// and not the current choice of one of the other two choosers (given as
// shown), in alphabetical order of the parameter names.
QStringList FilterParameterChoices(const QStringList &otherChoices, const CustomCaptions &captions);

// The initial parameters of the three lines.
QStringList InitialFilterParameters();

// Where a check-list parameter takes its entries from: a list of the lookup
// module, the column shown, and whether the WHERE builder wants the rows'
// IDs (true) or the shown texts (false).
struct FilterCheckListSource
{
    CachedDataSet *list = nullptr;
    QString shownColumn;
    bool valuesAreIds = false;
};
// Empty source (null list) for text parameters and unknown names.
FilterCheckListSource FilterCheckListSourceOf(TDMKalvorList &lists, const QString &name);
// Without a module: just the column and the kind of values (for tests).
QString FilterCheckListColumn(const QString &name);
bool FilterCheckListUsesIds(const QString &name);

// The values the WHERE builder takes for the ticked entries of a check
// list: each ticked text looked up in the list by its shown column, giving
// the row's ID or the text itself. Texts no longer in the list are dropped.
QVariantList FilterCheckListValues(const CachedDataSet &list, const QString &shownColumn, bool valuesAreIds, const QStringList &tickedTexts);

// The entry text of a check list: the name when it is shorter than 14
// characters, else its first 10 characters followed by "...".
QString CheckListShortText(const QString &name);

// One entry of the filter panel's status check list.
struct StatusFilterEntry
{
    int id = 0;
    QString name;
    bool operator==(const StatusFilterEntry &o) const { return id == o.id && name == o.name; }
};
// The statuses in use, in group and position order.
extern const char *const StatusFilterStatement;
QVector<StatusFilterEntry> ReadStatusFilterEntries(FbTransaction &transaction);

// Colours are kept in settings and older layouts as BGR integers
// (0x00BBGGRR); QColor wants them the other way round.
QColor ColorFromBgr(int bgr);

// The filter panel's colours while a filter is set: the two ends of its
// background and the background of its choosers; the placeholder grey.
inline constexpr int FilterActiveColorTop = 7397114;
inline constexpr int FilterActiveColorBottom = 7133439;
inline constexpr int FilterPlaceholderColor = 10395294;

// The panel's two heights.
inline constexpr int FilterPanelCollapsedHeight = 38;
inline constexpr int FilterPanelExpandedHeight = 145;
