/*
 * Works out the banknote columns that are computed rather than typed: the face value as a number
 * for sorting, a numeric key from the catalogue number, a capitalised sort name and a new GUID.
 * DenominationSortValue builds on DenominationToNumber. The number and digit checks come from the
 * shared helper functions.
 */
#include "db/DerivedColumns.h"

#include "common/QorFunctions.h"

#include <QUuid>

namespace {

bool isNumberText(const QString &text)
{
    return IsNumberText(text);
}

// One fraction sign: alone it is the fraction itself, at the end of a whole
// number it becomes its decimals, after a decimal point its digits.
void applyFraction(const QString &text, QChar sign, const char *alone, const char *afterWhole, const char *afterPoint,
                   QString &result)
{
    // A text without the sign leaves result as it was, so the calls for the two signs can run one
    // after the other. A sign that is neither alone nor last, as in "½5", also leaves result
    // untouched.
    if (!text.contains(sign))
        return;
    if (text == QString(sign)) {
        result = QString::fromLatin1(alone);
    } else if (text.endsWith(sign)) {
        QString replaced = text;
        // Every copy of the sign is replaced. The ending is chosen only by whether a point appears
        // anywhere in the text.
        replaced.replace(sign, QString::fromLatin1(text.contains(QLatin1Char('.')) ? afterPoint : afterWhole));
        result = replaced;
    }
}

} // namespace

QString DenominationToNumber(const QString &denomination)
{
    const QString trimmed = denomination.trimmed();
    // The untrimmed text is returned when its trimmed form is already a number.
    if (isNumberText(trimmed))
        return denomination;
    QString result;
    applyFraction(denomination, QChar(0x00BD), "0.49", ".49", "5", result);
    applyFraction(denomination, QChar(0x00BC), "0.24", ".24", "25", result);
    // A slash result overrides anything the fraction signs produced.
    const int slash = denomination.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QString numerator = denomination.left(slash);
        QString denominator = denomination.mid(slash + 1);
        denominator.remove(QLatin1Char('/'));
        // If either side is not all digits, as in "a/4", the result from the fraction signs is
        // kept.
        if (IsDigitsOnly(numerator) && IsDigitsOnly(denominator)) {
            const double divisor = denominator.toDouble();
            // A zero denominator has no value to sort by.
            result = divisor == 0 ? QString() : QString::number(numerator.toDouble() / divisor, 'g', 15);
        }
    }
    return result;
}

QVariant DenominationSortValue(const QString &denomination)
{
    QString number = DenominationToNumber(denomination.trimmed());
    number.remove(QLatin1Char(','));
    if (!isNumberText(number))
        return QVariant();
    bool ok = false;
    const double value = number.toDouble(&ok); // QString::toDouble always reads '.' as the decimal point
    return ok ? QVariant(value) : QVariant();
}

QVariant WorldPaperMoneyNumberKey(const QString &number, CatalogKeyFallback fallback)
{
    // A blank number gives NULL whatever the fallback says.
    if (number.trimmed().isEmpty())
        return QVariant();
    const QString digits = ExtractDigits(number, true);
    // Fewer than 10 digits keeps the key within int. The largest allowed, 999999999, fits, while
    // ten digits could pass 2147483647.
    if (!digits.isEmpty() && digits.size() < 10)
        return digits.toInt();
    return fallback == CatalogKeyFallback::MinusOne ? QVariant(-1) : QVariant();
}

QString SortColumnValue(const QString &text, const QStringList &omitWords)
{
    QString sortName = GetSortName(text, omitWords);
    // Only the first character is changed. An empty sort form stays empty.
    if (!sortName.isEmpty())
        sortName[0] = sortName[0].toUpper();
    return sortName;
}

QString NewUniqueGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
