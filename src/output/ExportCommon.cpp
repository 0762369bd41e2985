/*
 * Turns record and child-row cells into the text every export writes, and builds the fixed
 * messages the export dialogs show. ExportRecordValue and ExportChildValue first pick the column
 * that holds the shown value for a field, or compute the value, then pass the cell through
 * ExportText, which alone decides how each value type is formatted.
 */
#include "output/ExportCommon.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

QString ExportText(const QVariant &value, const QLocale &locale)
{
    if (value.isNull())
        return QString();
    // A copy without group separators, so 12345 is written "12345" and never "12,345"; dates and
    // times below still use the caller's locale unchanged.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest round-trip digits with the locale's decimal point: 2.5 becomes "2.5", or "2,5"
        // in a comma-decimal locale.
        return plain.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return plain.toString(value.toLongLong());
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return locale.toString(value.toTime(), QLocale::ShortFormat);
    case QMetaType::QByteArray:
        return QString(); // a picture or other bytes have no text form
    default:
        return value.toString();
    }
}

QString ExportRecordValue(const RecordBlock &block, int row, const QString &field, const QLocale &locale)
{
    if (field == QLatin1String("KEYWORDS"))
        return block.keywords.value(block.idOf(row)).join(QLatin1Char('|'));
    if (field == QLatin1String("INDEX_AUTO_SHOW"))
        return ExportAutoIndex(block.idOf(row));
    // COU_ID is answered from the COU_NAME column, so the country's name is written in its place.
    const QString column = field == QLatin1String("COU_ID") ? QStringLiteral("COU_NAME") : field;
    const int c = block.fieldIndex(column);
    if (c < 0)
        return QString();
    QString text = ExportText(block.rows.rows[row][c], locale);
    if (field == QLatin1String("STATUS_NAME"))
        text.replace(QLatin1Char(','), QLatin1Char('/'));
    return text;
}

QString ExportChildValue(const ChildRows &rows, const QVector<QVariant> &row, const QString &field, const QLocale &locale)
{
    const int c = rows.fieldIndex(field == QLatin1String("PEO_ID") ? QStringLiteral("PEO_NAME") : field);
    return c < 0 ? QString() : ExportText(row[c], locale);
}

QString CouldNotCreateFileMessage(const QString &name)
{
    return QStringLiteral("Could not create file: '") + name + QLatin1Char('\'');
}

QString CouldNotCreateFolderMessage(const QString &name)
{
    return QStringLiteral("Could not create folder: '") + name + QLatin1Char('\'');
}

QString FileExistsQuestion(const QString &name)
{
    return QStringLiteral("File \"'") + name + QStringLiteral("'\" already exists, do you want to overwrite it?");
}

QString RecordsExportedMessage(qint64 count, const QString &target)
{
    return QString::number(count) + QStringLiteral(" Records exported to \"") + target + QLatin1Char('"');
}
