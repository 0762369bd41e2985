/*
 * Keeps the values new records start with, as rows of tabDefaultValues whose TABLE_NAME is
 * BAN_COLLECTION, one per FIELD_NAME. The field list is built once, with the length of each text
 * field read from the schema. ParseDefaultValue turns stored text into a typed value and also
 * accepts the forms earlier versions wrote, while DefaultValueText gives the one form that is
 * written now. ReadDefaultValues and WriteDefaultValues serve the dialog, and ApplyDefaultValues
 * fills a new record's row, checking stored countries against BAN_COUNTRY. Unusable values are
 * reported through DefaultValueNotices, once per file.
 */
#include "editing/DefaultValues.h"

#include "common/QorFunctions.h"
#include "db/DataModuleKalvor.h"
#include "db/KalvorSchema.h"
#include "platform/KalvorError.h"
#include "platform/data/CachedDataSet.h"
#include "platform/firebird/FbTransaction.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString RecordTable = QStringLiteral("BAN_COLLECTION");
const QString ImportFlag = QStringLiteral("USE_IN_AUTOMATIC_IMPORT");

// Reads the length from the schema's type text of the record table, so "VARCHAR(60)" gives 60. A
// column that is not found, or a type of any other form, gives 0, and ParseDefaultValue then sets
// no length limit.
int varcharLength(const QString &column)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
    for (const KalvorSchema::Column &c : KalvorSchema::TableNamed(RecordTable).columns) {
        if (c.name == column) {
            const QRegularExpressionMatch m = varchar.match(c.type);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        }
    }
    return 0;
}

// The array's order is the order the inputs show. Only Text fields get a length; every other type
// gets 0.
QVector<DefaultValueField> makeFields()
{
    using T = DefaultValueType;
    const struct
    {
        const char *column;
        const char *caption;
        T type;
    } fields[] = {
        {"NAME", "Name", T::Text},
        {"COU_ID", "Country", T::Country},
        {"SERIES", "Series", T::Text},
        {"ISSUED_YEAR", "Year of Issue", T::Year},
        {"DENOMINATION", "Denomination", T::Text},
        {"CURRENCY", "Currency", T::Text},
        {"MINTAGE", "Mintage", T::WholeNumber},
        {"WORLD_PAPER_MONEY_NUMBER", "World Paper M. No.", T::Text},
        {"CATALOG_NUMBER", "Catalog No.", T::Text},
        {"FIRST_ISSUED_YEAR", "First Year of Issue", T::Year},
        {"FIRST_ISSUED_DATE", "First Date of Issue", T::Date},
        {"LAST_ISSUED_YEAR", "Last Year of Expiry", T::Year},
        {"LAST_ISSUED_DATE", "Last Date of Expiry", T::Date},
        {"SIZE", "Size", T::Text},
        {"SHAPE", "Shape", T::Text},
        {"INDEX_CUSTOM", "Custom Index", T::Text},
        {"GROUP_NAME", "Group", T::Text},
        {"CUSTOM1", "Custom 1", T::Text},
        {"CUSTOM2", "Custom 2", T::Text},
        {"CUSTOM3", "Custom 3", T::Text},
        {"DESCRIPTION", "Description", T::Text},
        {"NOTE", "Note", T::Text},
        {"WEB_LINK1", "Web link 1", T::Text},
        {"WEB_LINK2", "Web link 2", T::Text},
    };
    QVector<DefaultValueField> out;
    for (const auto &f : fields) {
        const QString column = QLatin1String(f.column);
        out.append({column, QLatin1String(f.caption), f.type, f.type == T::Text ? varcharLength(column) : 0});
    }
    return out;
}

// Whole numbers as earlier versions showed them: plain digits, or digits in
// groups of three with any machine's group separator. A decimal part is not
// a whole number.
std::optional<qint64> parseWholeNumber(const QString &text, int maxDigits)
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?\\d+$"));
    // The back-reference \1 makes every group use the same separator. "1,234,567" and "1 234 567"
    // pass, but "1,234.567" fails. "1.500" also passes, and is read as 1500.
    static const QRegularExpression grouped(QStringLiteral("^[-+]?\\d{1,3}([,.' \\x{00A0}\\x{202F}])\\d{3}(\\1\\d{3})*$"));
    if (!plain.match(text).hasMatch() && !grouped.match(text).hasMatch())
        return std::nullopt;
    // Only the digits are kept, so separators and the sign do not count toward maxDigits. With
    // maxDigits 4, "12,345" has five digits and gives nullopt. The sign is put back below.
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(c);
    }
    if (digits.size() > maxDigits)
        return std::nullopt;
    // Callers allow at most 18 digits, and 999999999999999999 is below the qint64 maximum, so this
    // conversion cannot overflow.
    const qint64 value = digits.toLongLong();
    return text.startsWith(QLatin1Char('-')) ? -value : value;
}

// Dates as stored now (yyyy-mm-dd) and as earlier versions showed them: the
// year first with any separator, day.month.year, day-month-year, and
// month/day/year (the English machines' form; day/month/year when the first
// number cannot be a month). A time after the date is ignored.
QDate parseDate(const QString &text)
{
    // The separators may be mixed here, as in "2020-04.03". An impossible day such as 2021-02-30
    // yields an invalid QDate, which ParseDefaultValue refuses.
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[-./](\\d{1,2})[-./](\\d{1,2})(?:[ T].*)?$"));
    // The back-reference \2 requires both separators to be the same, so "03/04.2020" matches
    // neither pattern.
    static const QRegularExpression yearLast(QStringLiteral("^(\\d{1,2})([-./])(\\d{1,2})\\2(\\d{4})(?: .*)?$"));
    if (const QRegularExpressionMatch m = yearFirst.match(text); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QRegularExpressionMatch m = yearLast.match(text);
    if (!m.hasMatch())
        return QDate();
    const int first = m.captured(1).toInt();
    const int second = m.captured(3).toInt();
    const int year = m.captured(4).toInt();
    // "03/04/2020" gives 4 March. "25/04/2020" has a first number above 12, so it gives 25 April.
    // "03.04.2020" has no slash, so it gives 3 April.
    if (m.captured(2) == QLatin1String("/") && first <= 12)
        return QDate(year, first, second);
    return QDate(year, second, first);
}

QString capitalized(const QString &text)
{
    // Only the first character is raised; the rest of the text stays as typed.
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// Any non-zero integer counts as ticked, so the "-1" that WriteDefaultValues writes and a "1" both
// give true. Text that is not a number gives false.
bool isTicked(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value != 0;
}

// The stored rows of the record table, by field name as written.
struct StoredRow
{
    QString fieldName;
    QString value;
};

bool isRecordTableRow(const CachedDataSet &t, int row)
{
    // The comparison is trimmed and ignores case, so a row written with padding or in lower case
    // still belongs to the record table.
    return t.value(row, QStringLiteral("TABLE_NAME")).toString().trimmed().compare(RecordTable, Qt::CaseInsensitive) == 0;
}

QVector<StoredRow> storedRows(TDMKalvor &dm)
{
    CachedDataSet &t = dm.tabDefaultValues;
    if (!t.isOpen())
        dm.SetDataSetDefaultValues();
    QVector<StoredRow> rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        if (!isRecordTableRow(t, r))
            continue;
        // The name is trimmed and upper-cased so that it matches the column names of
        // DefaultValueFields and ImportFlag. The value is kept exactly as written.
        rows.append({t.value(r, QStringLiteral("FIELD_NAME")).toString().trimmed().toUpper(),
                     t.value(r, QStringLiteral("FIELD_VALUE")).toString()});
    }
    return rows;
}

// The country's name, or nullopt when the file has no country with that ID.
std::optional<QString> countryName(TDMKalvor &dm, int id)
{
    FbTransaction tr(dm.ADConnection1, FbTransaction::Mode::ReadOnly);
    const QVariant name = tr.scalar(QStringLiteral("SELECT NAME FROM BAN_COUNTRY WHERE ID = ?"), {id});
    tr.commit();
    // An invalid result from the scalar query is taken to mean that no country has that ID.
    return name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt;
}

QString countryGone(int id)
{
    return QStringLiteral("the country with ID %1 is no longer in the country list").arg(id);
}

} // namespace

const QVector<DefaultValueField> &DefaultValueFields()
{
    // The list is built on first use and never changes afterwards, so the pointers
    // DefaultValueFieldOf returns stay valid.
    static const QVector<DefaultValueField> fields = makeFields();
    return fields;
}

const DefaultValueField *DefaultValueFieldOf(const QString &column)
{
    // The match is exact and case-sensitive; the stored names reach it already upper-cased.
    for (const DefaultValueField &f : DefaultValueFields()) {
        if (f.column == column)
            return &f;
    }
    return nullptr;
}

std::optional<QVariant> ParseDefaultValue(const DefaultValueField &field, const QString &text, QString *why)
{
    // Every check works on the trimmed text, so surrounding spaces count neither toward the length
    // nor against a number.
    const QString t = text.trimmed();
    const auto refuse = [why](const QString &reason) -> std::optional<QVariant> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // A blank text is refused with an empty reason; callers skip blank values before they get
    // here.
    if (t.isEmpty())
        return refuse(QString());
    switch (field.type) {
    case DefaultValueType::Text:
        if (field.columnLength > 0 && t.size() > field.columnLength)
            return refuse(QStringLiteral("it is longer than the %1 characters the field holds").arg(field.columnLength));
        return QVariant(t);
    case DefaultValueType::Country:
        // The ID must be positive, and nine digits keep it within int.
        if (const auto id = parseWholeNumber(t, 9); id && *id > 0)
            return QVariant(int(*id));
        return refuse(QStringLiteral("it is not the ID of a country"));
    case DefaultValueType::Year:
        if (const auto year = parseWholeNumber(t, 4))
            return QVariant(int(*year));
        return refuse(QStringLiteral("it is not a year of at most four digits"));
    case DefaultValueType::WholeNumber:
        if (const auto number = parseWholeNumber(t, 18))
            return QVariant(qlonglong(*number));
        return refuse(QStringLiteral("it is not a whole number of at most 18 digits"));
    case DefaultValueType::Date:
        if (const QDate date = parseDate(t); date.isValid())
            return QVariant(date);
        return refuse(QStringLiteral("it is not a date"));
    }
    // This is reached only for a type value outside the enum's named ones.
    return refuse(QString());
}

QString DefaultValueText(const DefaultValueField &field, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (field.type) {
    case DefaultValueType::Text: {
        const QString text = value.toString().trimmed();
        return field.column == QLatin1String("NAME") || field.column == QLatin1String("SERIES") ? capitalized(text) : text;
    }
    case DefaultValueType::Country:
    case DefaultValueType::Year:
    case DefaultValueType::WholeNumber:
        // Countries, years and whole numbers are all written as plain digits, so "1,234,567" typed
        // in an earlier version is now stored as "1234567".
        return QString::number(value.toLongLong());
    case DefaultValueType::Date:
        return value.toDate().isValid() ? DateToIsoText(value.toDate()) : QString();
    }
    return QString();
}

DefaultValues ReadDefaultValues(TDMKalvor &dm, QStringList *unreadable)
{
    DefaultValues out;
    for (const StoredRow &row : storedRows(dm)) {
        if (row.fieldName == ImportFlag) {
            // When the import row occurs more than once, the last one read decides.
            out.useInAutomaticImport = isTicked(row.value);
            continue;
        }
        const DefaultValueField *field = DefaultValueFieldOf(row.fieldName);
        if (!field || row.value.trimmed().isEmpty())
            continue;
        QString why;
        std::optional<QVariant> value = ParseDefaultValue(*field, row.value, &why);
        // A country ID that parses but is missing from the file is refused here too, with the
        // reason naming the ID.
        if (value && field->type == DefaultValueType::Country && !countryName(dm, value->toInt())) {
            why = countryGone(value->toInt());
            value.reset();
        }
        if (value)
            out.values.insert(field->column, *value);
        else if (unreadable)
            unreadable->append(QStringLiteral("%1: \"%2\" (%3)").arg(field->caption, row.value.trimmed(), why));
    }
    return out;
}

bool WriteDefaultValues(TDMKalvor &dm, const DefaultValues &defaults, QStringList *errors)
{
    CachedDataSet &t = dm.tabDefaultValues;
    try {
        if (!t.isOpen())
            dm.SetDataSetDefaultValues();
        // The import row first, then the fields in the inputs' order.
        QVector<QPair<QString, QString>> wanted{{ImportFlag, defaults.useInAutomaticImport ? QStringLiteral("-1") : QStringLiteral("0")}};
        for (const DefaultValueField &f : DefaultValueFields()) {
            const QString text = DefaultValueText(f, defaults.values.value(f.column));
            if (!text.isEmpty())
                wanted.append({f.column, text});
        }
        const auto wantedValue = [&wanted](const QString &name) -> std::optional<QString> {
            for (const auto &[field, value] : wanted) {
                if (field == name)
                    return value;
            }
            return std::nullopt;
        };
        // A row that is still wanted is kept (and changed when its value
        // did), so an unchanged default is not written again; every other
        // row of the record table goes, duplicates included.
        QSet<QString> kept;
        // The walk goes from the last row back, so deleting row r only shifts rows that have
        // already been visited.
        for (int r = t.rowCount() - 1; r >= 0; --r) {
            if (!isRecordTableRow(t, r))
                continue;
            const QString name = t.value(r, QStringLiteral("FIELD_NAME")).toString().trimmed().toUpper();
            const std::optional<QString> value = wantedValue(name);
            // Because of the backward walk, the row kept for a duplicated name is the last one in
            // table order; the earlier ones are deleted.
            if (!value || kept.contains(name)) {
                t.deleteRow(r);
                continue;
            }
            kept.insert(name);
            if (t.value(r, QStringLiteral("FIELD_VALUE")).toString() != *value)
                t.setValue(r, QStringLiteral("FIELD_VALUE"), *value);
        }
        for (const auto &[name, value] : wanted) {
            if (kept.contains(name))
                continue;
            // Names that have no row left in the table are appended with all three key columns
            // filled.
            const int r = t.appendRow();
            t.setValue(r, QStringLiteral("TABLE_NAME"), RecordTable);
            t.setValue(r, QStringLiteral("FIELD_NAME"), name);
            t.setValue(r, QStringLiteral("FIELD_VALUE"), value);
        }
        if (t.applyUpdates(errors))
            return true;
    } catch (const KalvorError &e) {
        if (errors)
            *errors = QStringList{QStringLiteral("Error Message: ") + e.message()};
    }
    // Reached after a failed applyUpdates or a KalvorError. Dropping the pending edits returns the
    // table to its state as read.
    t.cancelUpdates();
    return false;
}

bool DefaultValueNotices::isNew(const QString &notice)
{
    if (m_said.contains(notice))
        return false;
    m_said.insert(notice);
    return true;
}

QStringList ApplyDefaultValues(CachedDataSet &list, int row, bool catalogueImport, TDMKalvor &dm, DefaultValueNotices &notices)
{
    QStringList messages;
    // Keyed by file as well: another file's unusable value is news again.
    const auto tell = [&](const QString &key, const QString &text) {
        // The file's name is part of the notice key, so "read" in one file and "read" in another
        // are separate notices.
        if (notices.isNew(dm.currentFile() + QLatin1Char('\n') + key))
            messages.append(text);
    };
    QVector<StoredRow> rows;
    try {
        rows = storedRows(dm);
    } catch (const KalvorError &e) {
        // When the rows cannot be read, no defaults are set, and the notice is given once per
        // file.
        tell(QStringLiteral("read"), QStringLiteral("The default values could not be read; new records start without them.\n"
                                                    "Error Message: ") + e.message());
        return messages;
    }
    if (catalogueImport) {
        const auto flag = std::find_if(rows.cbegin(), rows.cend(), [](const StoredRow &r) { return r.fieldName == ImportFlag; });
        // A catalogue import gets neither defaults nor messages unless the import row is present
        // and ticked.
        if (flag == rows.cend() || !isTicked(flag->value))
            return messages;
    }
    // Setting a value may move the row in a sorted list: it is found again
    // by its key each time.
    const QVariant key = list.keyField().isEmpty() ? QVariant() : list.value(row, list.keyField());
    const auto set = [&](const QString &column, const QVariant &value) {
        const int at = key.isNull() ? row : list.findRow(key);
        // A row that can no longer be found, or a column the list lacks, is silently passed over.
        if (at >= 0 && list.fieldIndex(column) >= 0)
            list.setValue(at, column, value);
    };
    const auto unusable = [&](const DefaultValueField &field, const QString &text, const QString &why) {
        tell(field.column + QLatin1Char('\n') + text,
             QStringLiteral("The default value \"%1\" of %2 cannot be used: %3. New records start without it; "
                            "correct it under Default Values.")
                 .arg(text.trimmed(), field.caption, why));
    };
    for (const StoredRow &stored : std::as_const(rows)) {
        const DefaultValueField *field = DefaultValueFieldOf(stored.fieldName);
        // Fields the list has no column for are skipped before parsing, so their stored values
        // never produce a message.
        if (!field || list.fieldIndex(field->column) < 0 || stored.value.trimmed().isEmpty())
            continue;
        QString why;
        const std::optional<QVariant> value = ParseDefaultValue(*field, stored.value, &why);
        if (!value) {
            unusable(*field, stored.value, why);
            continue;
        }
        if (field->type != DefaultValueType::Country) {
            set(field->column, *value);
            continue;
        }
        std::optional<QString> name;
        try {
            // A failing lookup makes only this value unusable, with the error as the reason; the
            // other fields are still applied.
            name = countryName(dm, value->toInt());
        } catch (const KalvorError &e) {
            unusable(*field, stored.value, e.message());
            continue;
        }
        if (!name) {
            unusable(*field, stored.value, countryGone(value->toInt()));
            continue;
        }
        set(field->column, *value);
        set(QStringLiteral("COU_NAME"), *name);
    }
    return messages;
}
