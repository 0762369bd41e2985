/*
 * Holds the four fixed field tables the text and HTML exports offer, and the helpers built on
 * them: lookups by column name, checks that filter names read from dialogs or settings, the comma
 * list format of those settings files, and the row model of the field and sort selection dialogs.
 * Every table is built once and sorted by caption, and each lookup and dialog list walks it in
 * that order. A dialog's list goes from FieldChoiceRows through MoveFieldChoiceRow to
 * FieldChoiceResult, and ToCommaText and FromCommaText carry such lists to and from a settings
 * file.
 */
#include "output/ExportFields.h"

#include "collection/CollectionFilter.h"

#include <QHash>

#include <algorithm>

namespace {

QVector<ExportField> sorted(QVector<ExportField> rows)
{
    // Case-insensitive and stable, so captions that are equal apart from case keep their table
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const ExportField &a, const ExportField &b) {
        return QString::compare(a.caption, b.caption, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

QVector<ExportField> make(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    QVector<ExportField> out;
    // Captions are read as UTF-8 and column names as Latin-1, and the result comes back in caption
    // order.
    for (const auto &r : rows)
        out.append({QString::fromUtf8(r.first), QString::fromLatin1(r.second)});
    return sorted(out);
}

} // namespace

const QVector<ExportField> &ExportFieldParameters(ExportFieldSet set)
{
    // Function-local statics: each table is built and sorted on the first call only, and the
    // returned references stay valid for the rest of the program.
    static const QVector<ExportField> mainSet = make({{"Name", "NAME"},
                                                      {"Name & Year", "NAME_YEAR"},
                                                      {"Country", "COU_ID"},
                                                      {"Series", "SERIES"},
                                                      {"Issued Year", "ISSUED_YEAR"},
                                                      {"Denomination", "DENOMINATION"},
                                                      {"Currency", "CURRENCY"},
                                                      {"Status", "STATUS_NAME"},
                                                      {"Mintage", "MINTAGE"},
                                                      {"World Paper Money No.", "WORLD_PAPER_MONEY_NUMBER"},
                                                      {"Catalog No.", "CATALOG_NUMBER"},
                                                      {"First Issued Year", "FIRST_ISSUED_YEAR"},
                                                      {"First Issued Date", "FIRST_ISSUED_DATE"},
                                                      {"Last Issued Year", "LAST_ISSUED_YEAR"},
                                                      {"Last Issued Date", "LAST_ISSUED_DATE"},
                                                      {"Size", "SIZE"},
                                                      {"Shape", "SHAPE"},
                                                      {"Custom Index", "INDEX_CUSTOM"},
                                                      {"Auto Index", "INDEX_AUTO_SHOW"},
                                                      {"Group", "GROUP_NAME"},
                                                      {"Custom 1", "CUSTOM1"},
                                                      {"Custom 2", "CUSTOM2"},
                                                      {"Custom 3", "CUSTOM3"},
                                                      {"Description", "DESCRIPTION"},
                                                      {"Note", "NOTE"},
                                                      {"Item Added", "RECORD_ADDED"},
                                                      {"Item Last Edit", "RECORD_LAST_EDIT"},
                                                      {"Web Link 1", "WEB_LINK1"},
                                                      {"Web Link 2", "WEB_LINK2"},
                                                      {"Keywords", "KEYWORDS"}});
    static const QVector<ExportField> quantities = make({{"Condition", "CONDITION"},
                                                         {"Type", "CERTIFIED_BY"},
                                                         {"Have - Quantity", "QUANTITY_HAVE"},
                                                         {"Wish - Quantity", "QUANTITY_WISH"},
                                                         {"Trade - Quantity", "QUANTITY_TRADE"},
                                                         {"Sell - Quantity", "QUANTITY_SELL"},
                                                         {"Selling Value", "VALUE_SELL"},
                                                         {"Catalog Value", "VALUE_CATALOG"},
                                                         {"Catalog Value 2", "VALUE_CATALOG_2"},
                                                         {"Album", "LOCATION_ALBUM"},
                                                         {"Album Page", "LOCATION_ALBUM_PAGE"},
                                                         {"Location", "LOCATION1"}});
    static const QVector<ExportField> purchases = make({{"Purchase Date", "PURCHASE_DATE"},
                                                        {"Purchase Value", "PURCHASE_VALUE"},
                                                        {"Purchase Quantity", "PURCHASE_QUANTITY"},
                                                        {"Purchase Sum", "PURCHASE_SUM"},
                                                        {"Purchased From", "PEO_NAME"},
                                                        {"Note", "NOTE"}});
    static const QVector<ExportField> sales = make({{"Selling Date", "SALE_DATE"},
                                                    {"Selling Value", "SALE_VALUE"},
                                                    {"Selling Quantity", "SALE_QUANTITY"},
                                                    {"Selling Sum", "SALE_SUM"},
                                                    {"Sold To", "PEO_NAME"},
                                                    {"Note", "NOTE"}});
    switch (set) {
    case ExportFieldSet::Main: return mainSet;
    case ExportFieldSet::Quantities: return quantities;
    case ExportFieldSet::Purchases: return purchases;
    case ExportFieldSet::Sales: return sales;
    }
    // Reached only by a value outside the four enumerators; it falls back to the main set.
    return mainSet;
}

QString ExportFieldCaption(ExportFieldSet set, const QString &field)
{
    // Linear, case-insensitive search returning the first match, so "name" finds "Name". An empty
    // result doubles as "not in this set", which IsExportMainField and IsExportChildField rely on.
    for (const ExportField &f : ExportFieldParameters(set)) {
        if (f.field.compare(field, Qt::CaseInsensitive) == 0)
            return f.caption;
    }
    return QString();
}

QStringList AllExportFields(ExportFieldSet set)
{
    QStringList out;
    for (const ExportField &f : ExportFieldParameters(set))
        out.append(f.field);
    return out;
}

QStringList DefaultCustomExportFields(ExportFieldSet set)
{
    switch (set) {
    case ExportFieldSet::Main:
        return {QStringLiteral("NAME"), QStringLiteral("COU_ID"), QStringLiteral("SERIES"), QStringLiteral("ISSUED_YEAR"),
                QStringLiteral("DENOMINATION"), QStringLiteral("CURRENCY"), QStringLiteral("SIZE"),
                QStringLiteral("WORLD_PAPER_MONEY_NUMBER"), QStringLiteral("FIRST_ISSUED_YEAR"), QStringLiteral("LAST_ISSUED_YEAR")};
    case ExportFieldSet::Quantities:
        return {QStringLiteral("CONDITION"),      QStringLiteral("CERTIFIED_BY"),  QStringLiteral("QUANTITY_HAVE"),
                QStringLiteral("QUANTITY_WISH"),  QStringLiteral("QUANTITY_TRADE"), QStringLiteral("QUANTITY_SELL"),
                QStringLiteral("VALUE_SELL"),     QStringLiteral("VALUE_CATALOG"),  QStringLiteral("VALUE_CATALOG_2")};
    case ExportFieldSet::Purchases:
        return {QStringLiteral("PURCHASE_DATE"), QStringLiteral("PURCHASE_VALUE"), QStringLiteral("PURCHASE_QUANTITY"),
                QStringLiteral("PURCHASE_SUM"), QStringLiteral("PEO_NAME")};
    case ExportFieldSet::Sales:
        return {QStringLiteral("SALE_DATE"), QStringLiteral("SALE_VALUE"), QStringLiteral("SALE_QUANTITY"), QStringLiteral("SALE_SUM"),
                QStringLiteral("PEO_NAME")};
    }
    return {};
}

QStringList DefaultCustomSortFields()
{
    return {QStringLiteral("COU_ID"), QStringLiteral("ISSUED_YEAR"), QStringLiteral("NAME")};
}

bool IsPictureColumn(const QString &field)
{
    static const QStringList pictures{QStringLiteral("IMAGE_FRONT_SMALL"), QStringLiteral("IMAGE_BACK_SMALL"),
                                      QStringLiteral("IMAGE_FRONT_LARGE"), QStringLiteral("IMAGE_BACK_LARGE")};
    // Compared ignoring case, so "image_front_small" counts as a picture column too.
    return pictures.contains(field, Qt::CaseInsensitive);
}

QStringList CleanFieldList(const QStringList &names, bool (*allowed)(const QString &))
{
    QStringList out;
    for (const QString &raw : names) {
        // Names are normalised before the duplicate check, so of " name" and "NAME" only the first
        // is kept; `allowed` is always handed the upper-cased form.
        const QString name = raw.trimmed().toUpper();
        if (!name.isEmpty() && !out.contains(name) && allowed(name))
            out.append(name);
    }
    return out;
}

bool IsExportMainField(const QString &field)
{
    // Accepted when the main set has a caption for it, when IsSortableColumn accepts it, or when
    // it is one of the four picture columns.
    return !ExportFieldCaption(ExportFieldSet::Main, field).isEmpty() || IsSortableColumn(field) || IsPictureColumn(field);
}

bool IsExportChildField(ExportFieldSet set, const QString &field)
{
    if (!ExportFieldCaption(set, field).isEmpty())
        return true;
    // The columns the page's bottom grids show that the sets do not name.
    static const QStringList extra{QStringLiteral("PEO_ID")};
    // PEO_ID is accepted for purchases and sales only; unlike the caption lookup, this check is
    // case-sensitive.
    return set != ExportFieldSet::Quantities && extra.contains(field);
}

QStringList CleanSortEntries(const QStringList &entries)
{
    QStringList out;
    QStringList names;
    for (const QString &entry : entries) {
        // Blanks are collapsed and the text upper-cased, so " cou_id   desc" splits into COU_ID
        // and DESC.
        const QStringList words = entry.simplified().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Entries whose first word is not sortable, or name a column already listed, are dropped:
        // "NAME" followed by "NAME DESC" keeps only "NAME".
        if (words.isEmpty() || !IsSortableColumn(words.first()) || names.contains(words.first()))
            continue;
        names.append(words.first());
        // DESC counts only as the last of several words; any other second word, such as ASC,
        // leaves the bare column name. The "COU_ID DESC " form, with its trailing blank, matches
        // what FieldChoiceResult writes.
        const bool desc = words.size() > 1 && words.last() == QLatin1String("DESC");
        out.append(desc ? QString(words.first() + QStringLiteral(" DESC ")) : words.first());
    }
    return out;
}

QString ToCommaText(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items) {
        // An empty item is quoted too, so it reads back as an empty item instead of vanishing
        // between commas. Example: {"NAME", "COU_ID DESC "} gives NAME,"COU_ID DESC ".
        if (item.isEmpty() || item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"')))
            out.append(QLatin1Char('"') + QString(item).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"'));
        else
            out.append(item);
    }
    return out.join(QLatin1Char(','));
}

QStringList FromCommaText(const QString &text)
{
    QStringList items;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        // Runs of blanks and commas between items are skipped, so ",,A ,B" gives A and B, and
        // unquoted text never yields an empty item.
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        QString item;
        // A quoted item runs to its closing quote; a doubled quote inside becomes one quote, and a
        // missing closing quote takes the rest of the text.
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // An unquoted item ends at the next comma or blank, so NAME DESC,COU_ID reads as NAME,
            // DESC and COU_ID, and the DESC then joins NAME to give "NAME DESC ". A DESC with no
            // item before it is kept as an item of its own.
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char(' '))
                item += text[i++];
        }
        // An unquoted "NAME DESC" of an older file comes apart at the blank.
        if (item.trimmed().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0 && !items.isEmpty())
            items.last() += QStringLiteral(" DESC ");
        else
            items.append(item);
    }
    return items;
}

QVector<FieldChoiceRow> FieldChoiceRows(ExportFieldSet set, const QStringList &list, bool sortEntries)
{
    QVector<FieldChoiceRow> rows;
    const QVector<ExportField> &fields = ExportFieldParameters(set);
    // Rows start in caption order, numbered 1, 2, 3 and so on; in a sort dialog, columns that
    // IsSortableColumn rejects get neither a row nor a number.
    for (int i = 0; i < fields.size(); ++i) {
        // The list cannot be sorted by keywords: the sort dialog leaves them out.
        if (!sortEntries || IsSortableColumn(fields[i].field))
            rows.append({false, fields[i].caption, fields[i].field, int(rows.size()) + 1, false});
    }
    int place = 0;
    // Each entry ticks the first unticked row whose column matches its first word, ignoring case.
    // Entries with no row, and repeats of a ticked column, are passed over without using up a
    // place, so ticked rows are numbered 1, 2, 3 and so on in list order.
    for (const QString &entry : list) {
        const QStringList words = entry.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        for (FieldChoiceRow &row : rows) {
            if (!row.ticked && row.field.compare(words.first(), Qt::CaseInsensitive) == 0) {
                row.ticked = true;
                row.position = ++place;
                // The whole entry is searched for DESC, ignoring case, and only in sort dialogs.
                row.descending = sortEntries && entry.contains(QLatin1String("DESC"), Qt::CaseInsensitive);
                break;
            }
        }
    }
    // Unticked rows move to 667 and beyond, past every ticked place since each set has far fewer
    // rows, and they keep their caption order. Example: the list "COU_ID DESC ", "NAME" gives
    // COU_ID at 1, descending, then NAME at 2, then the rest.
    for (FieldChoiceRow &row : rows) {
        if (!row.ticked)
            row.position += 666;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const FieldChoiceRow &a, const FieldChoiceRow &b) { return a.position < b.position; });
    return rows;
}

QStringList FieldChoiceResult(const QVector<FieldChoiceRow> &rows, bool sortEntries)
{
    QStringList out;
    // Rows are read in their current order, so moves made with MoveFieldChoiceRow decide the list;
    // the descending flag is ignored outside sort dialogs.
    for (const FieldChoiceRow &row : rows) {
        if (row.ticked)
            out.append(sortEntries && row.descending ? QString(row.field + QStringLiteral(" DESC ")) : row.field);
    }
    return out;
}

void MoveFieldChoiceRow(QVector<FieldChoiceRow> &rows, int from, int to)
{
    // Out-of-range indexes and a move onto itself change nothing.
    if (from < 0 || from >= rows.size() || to < 0 || to >= rows.size() || from == to)
        return;
    rows.move(from, to);
    // Every row, ticked or not, is renumbered 1..n after a move, so the 666 offsets that
    // FieldChoiceRows gave the unticked rows are gone from then on.
    for (int i = 0; i < rows.size(); ++i)
        rows[i].position = i + 1;
}
