/*
 * Reads and writes the Collection page's options in one section of an ini file, and keeps per-view
 * column layouts, each view in a section of its own. Page settings fall back key by key to a
 * default-constructed TCollectionPageSettings and reject numbers outside their ranges. A layout
 * starts from DesignedGridLayout; WriteGridLayout replaces a view's section with one
 * Visible/Width/Index key set per column, and ReadGridLayout lays a stored section over the
 * designed layout and renumbers the positions. TGridLayoutStore applies both to its two file
 * paths, loading a file before writing so sections not being written survive.
 */
#include "collection/GridLayouts.h"

#include "common/IniFile.h"

#include <QHash>

#include <algorithm>

namespace {

// Shorthand for the section every page setting key lives in.
QString S()
{
    return CollectionSettingsSection();
}

QStringList SplitList(const QString &text)
{
    QStringList out;
    // Example: " NAME ; ;YEAR" gives NAME and YEAR, since empty parts and parts of only spaces are
    // dropped and the rest trimmed.
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

int InRange(int value, int low, int high, int fallback)
{
    // Both bounds are inclusive; example: InRange(5, 0, 3, 1) gives 1.
    return value >= low && value <= high ? value : fallback;
}

} // namespace

QString CollectionSettingsSection()
{
    return QStringLiteral("Collection");
}

void TCollectionPageSettings::read(const IniFile &ini)
{
    // A default-constructed instance supplies the fallback for every key, so a missing key keeps
    // that default.
    const TCollectionPageSettings d;
    details = ini.boolValue(S(), QStringLiteral("DETAILS"), d.details);
    detailsBottom = ini.boolValue(S(), QStringLiteral("DETAILS_BOTTOM"), d.detailsBottom);
    card1AutoWidth = ini.boolValue(S(), QStringLiteral("CARD1_AUTO_WIDTH"), d.card1AutoWidth);
    card2AutoWidth = ini.boolValue(S(), QStringLiteral("CARD2_AUTO_WIDTH"), d.card2AutoWidth);
    for (int i = 0; i < GridViewCount; ++i)
        showGridLines[i] = ini.boolValue(S(), QStringLiteral("DETAIL%1_SHOW_GRID_LINES").arg(i + 1), d.showGridLines[i]);
    for (int i = 0; i < 2; ++i)
        showIndicator[i] = ini.boolValue(S(), QStringLiteral("DETAIL%1_SHOW_INDICATOR").arg(i + 1), d.showIndicator[i]);

    // The default NAME also applies when the key is present but splits into nothing, e.g. ";;".
    sortFields = SplitList(ini.value(S(), QStringLiteral("MAIN_DATASET_SORT_FIELDS"), d.sortFields.join(QLatin1Char(';'))));
    if (sortFields.isEmpty())
        sortFields = d.sortFields;
    sortAscFields = SplitList(ini.value(S(), QStringLiteral("MAIN_DATASET_SORT_ASC_FIELDS"), d.sortAscFields.join(QLatin1Char(';'))));
    // No default text: a missing key gives no descending fields.
    sortDescFields = SplitList(ini.value(S(), QStringLiteral("MAIN_DATASET_SORT_DESC_FIELDS")));

    // A value outside the range is replaced by the default, not moved to the nearest bound; e.g. a
    // VIEW above GridViewCount - 1 gives the default view.
    view = InRange(ini.intValue(S(), QStringLiteral("VIEW"), d.view), 0, GridViewCount - 1, d.view);
    picture1Size = InRange(ini.intValue(S(), QStringLiteral("PICTURE1_SIZE"), d.picture1Size), PictureSizeSmall, PictureSizeLarge, d.picture1Size);
    picture2Size = InRange(ini.intValue(S(), QStringLiteral("PICTURE2_SIZE"), d.picture2Size), PictureSizeSmall, PictureSizeLarge, d.picture2Size);
    picture3Size = InRange(ini.intValue(S(), QStringLiteral("PICTURE3_SIZE"), d.picture3Size), PictureSizeSmall, PictureSizeLarge, d.picture3Size);
    // Only 0 and 1 are accepted.
    pictureQuality = InRange(ini.intValue(S(), QStringLiteral("PICTURE_QUALITY"), d.pictureQuality), 0, 1, d.pictureQuality);
    quantitiesHideEmptyRecords = ini.boolValue(S(), QStringLiteral("QUANTITIES_HIDE_EMPTY_RECORDS"), d.quantitiesHideEmptyRecords);
    quantitiesChangeStatuses = ini.boolValue(S(), QStringLiteral("QUANTITIES_CHANGE_STATUSES"), d.quantitiesChangeStatuses);
}

void TCollectionPageSettings::write(IniFile &ini) const
{
    ini.setBool(S(), QStringLiteral("DETAILS"), details);
    ini.setBool(S(), QStringLiteral("DETAILS_BOTTOM"), detailsBottom);
    ini.setBool(S(), QStringLiteral("CARD1_AUTO_WIDTH"), card1AutoWidth);
    ini.setBool(S(), QStringLiteral("CARD2_AUTO_WIDTH"), card2AutoWidth);
    for (int i = 0; i < GridViewCount; ++i)
        ini.setBool(S(), QStringLiteral("DETAIL%1_SHOW_GRID_LINES").arg(i + 1), showGridLines[i]);
    for (int i = 0; i < 2; ++i)
        ini.setBool(S(), QStringLiteral("DETAIL%1_SHOW_INDICATOR").arg(i + 1), showIndicator[i]);
    ini.setValue(S(), QStringLiteral("MAIN_DATASET_SORT_FIELDS"), sortFields.join(QLatin1Char(';')));
    ini.setValue(S(), QStringLiteral("MAIN_DATASET_SORT_ASC_FIELDS"), sortAscFields.join(QLatin1Char(';')));
    ini.setValue(S(), QStringLiteral("MAIN_DATASET_SORT_DESC_FIELDS"), sortDescFields.join(QLatin1Char(';')));
    ini.setInt(S(), QStringLiteral("VIEW"), view);
    ini.setInt(S(), QStringLiteral("PICTURE1_SIZE"), picture1Size);
    ini.setInt(S(), QStringLiteral("PICTURE2_SIZE"), picture2Size);
    ini.setInt(S(), QStringLiteral("PICTURE3_SIZE"), picture3Size);
    ini.setInt(S(), QStringLiteral("PICTURE_QUALITY"), pictureQuality);
    ini.setBool(S(), QStringLiteral("QUANTITIES_HIDE_EMPTY_RECORDS"), quantitiesHideEmptyRecords);
    ini.setBool(S(), QStringLiteral("QUANTITIES_CHANGE_STATUSES"), quantitiesChangeStatuses);
}

void TCollectionPageSettings::load(const QString &generalIniPath)
{
    IniFile ini(generalIniPath);
    // A file that does not load gives all defaults, never a partial read.
    if (ini.load())
        read(ini);
    else
        *this = TCollectionPageSettings();
}

bool TCollectionPageSettings::save(const QString &generalIniPath) const
{
    IniFile ini(generalIniPath);
    // An unreadable file would be replaced by this one section: leave it.
    if (!ini.load())
        return false;
    write(ini);
    // Reports whether writing the whole file back succeeded.
    return ini.save();
}

GridLayout DesignedGridLayout(GridView view)
{
    GridLayout out;
    // i is the designed order, so index runs 0..n-1 in the order DesignedGridFields returns.
    const QVector<GridField> fields = DesignedGridFields(view);
    for (int i = 0; i < fields.size(); ++i) {
        const GridField &f = fields[i];
        GridColumnLayout c;
        c.field = f.name;
        // Only Shown fields start visible; Hidden ones are offered to the user but off.
        c.visible = f.show == GridFieldShow::Shown;
        c.width = f.width;
        c.index = i;
        // Never fields and the card title are fixed, so ReadGridLayout leaves their visibility and
        // width as designed.
        c.fixed = f.show == GridFieldShow::Never || f.kind == GridFieldKind::CardTitle;
        if (f.show == GridFieldShow::Never)
            c.visible = false;
        out.append(c);
    }
    return out;
}

GridLayout OrderedLayout(GridLayout layout)
{
    // Stable: columns with an equal index keep their input order.
    std::stable_sort(layout.begin(), layout.end(),
                     [](const GridColumnLayout &a, const GridColumnLayout &b) { return a.index < b.index; });
    return layout;
}

void WriteGridLayout(IniFile &ini, const QString &viewName, const GridLayout &layout)
{
    // Removing the section first means a column no longer in the layout leaves no stale keys
    // behind.
    ini.removeSection(viewName);
    // Key sets are written in position order.
    for (const GridColumnLayout &c : OrderedLayout(layout)) {
        ini.setBool(viewName, c.field + QLatin1String(".Visible"), c.visible);
        ini.setInt(viewName, c.field + QLatin1String(".Width"), c.width);
        ini.setInt(viewName, c.field + QLatin1String(".Index"), c.index);
    }
}

GridLayout ReadGridLayout(const IniFile &ini, const QString &viewName, const GridLayout &designed)
{
    // The section name is matched ignoring case.
    if (!ini.sections().contains(viewName, Qt::CaseInsensitive))
        return designed;

    struct Placed
    {
        GridColumnLayout column;
        int key = 0;         // stored position, else the designed one
        bool stored = false; // the file mentions this column's position
    };
    QVector<Placed> placed;
    placed.reserve(designed.size());
    for (const GridColumnLayout &d : designed) {
        Placed p{d, d.index, false};
        const QString prefix = d.field + QLatin1Char('.');
        // A missing key, or a negative stored width or index, counts as absent.
        const int noValue = -1;
        // A fixed column may move with the others, but keeps its designed
        // visibility and width.
        if (!d.fixed) {
            p.column.visible = ini.boolValue(viewName, prefix + QLatin1String("Visible"), d.visible);
            const int width = ini.intValue(viewName, prefix + QLatin1String("Width"), noValue);
            if (width >= 0)
                p.column.width = width;
        }
        const int index = ini.intValue(viewName, prefix + QLatin1String("Index"), noValue);
        if (index >= 0) {
            p.key = index;
            p.stored = true;
        }
        placed.append(p);
    }
    // A column the file does not place keeps its designed slot: on a tie it
    // goes before the stored column that claims the same position.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return !a.stored && b.stored;
    });
    GridLayout out;
    out.reserve(placed.size());
    for (int i = 0; i < placed.size(); ++i) {
        GridColumnLayout c = placed[i].column;
        // Renumbering removes gaps and duplicates in stored positions, e.g. 0, 5, 5 becomes 0, 1,
        // 2.
        c.index = i;
        out.append(c);
    }
    return out;
}

TGridLayoutStore::TGridLayoutStore(const QString &defaultIniPath, const QString &customIniPath)
    : m_defaultPath(defaultIniPath)
    , m_customPath(customIniPath)
{
}

QStringList TGridLayoutStore::viewNames()
{
    QStringList names;
    for (int i = 0; i < GridViewCount; ++i)
        names.append(GridViewName(static_cast<GridView>(i)));
    // These three views are not GridView values, so their names are listed after the four grid
    // views by hand.
    names << QStringLiteral("tvQuantites") << QStringLiteral("tvPurchased") << QStringLiteral("tvSales");
    return names;
}

bool TGridLayoutStore::storeDesigned(const QList<QPair<QString, GridLayout>> &designed) const
{
    return store(m_defaultPath, designed);
}

bool TGridLayoutStore::storeUser(const QList<QPair<QString, GridLayout>> &layouts) const
{
    return store(m_customPath, layouts);
}

GridLayout TGridLayoutStore::restoreUser(const QString &viewName, const GridLayout &designed) const
{
    return restore(m_customPath, viewName, designed);
}

GridLayout TGridLayoutStore::restoreDefault(const QString &viewName, const GridLayout &designed) const
{
    return restore(m_defaultPath, viewName, designed);
}

bool TGridLayoutStore::store(const QString &path, const QList<QPair<QString, GridLayout>> &layouts)
{
    // Returns false without writing when the file does not load, otherwise whether saving
    // succeeded.
    IniFile ini(path);
    // Views not given here keep what the file holds for them.
    if (!ini.load())
        return false;
    for (const auto &[name, layout] : layouts)
        WriteGridLayout(ini, name, layout);
    return ini.save();
}

GridLayout TGridLayoutStore::restore(const QString &path, const QString &viewName, const GridLayout &designed)
{
    IniFile ini(path);
    // A file that does not load gives the designed layout unchanged, as a missing section does.
    if (!ini.load())
        return designed;
    return ReadGridLayout(ini, viewName, designed);
}
