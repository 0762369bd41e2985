/*
 * Wraps one prepared SQL statement: it binds QVariant parameters into an engine input message,
 * runs the statement or opens a cursor on it, and turns the output message back into QVariants.
 * The constructor prepares the text, registers the statement with its attachment and reads both
 * message layouts once; output offsets are kept so that decodeColumn reads values without asking
 * the engine. Bound values are only stored until execute, executeSingleton or open, each of which
 * closes any open cursor and then calls fillInputBuffer, which may widen parameter types and
 * rebuild the input layout. A row can be read after a successful fetch, or at once when execution
 * filled the output message itself.
 */
#include "platform/firebird/FbStatement.h"

#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbInternal.h"
#include "platform/firebird/FbTransaction.h"

#include <ibase.h>

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;
using fbinternal::call;

namespace {

// Text in this character set binds and reads as raw bytes (QByteArray), not as UTF-8.
constexpr unsigned CharSetOctets = 1;
// Upper bound for the length of a varying text field that fillInputBuffer widens to; longer values
// are cut to it when written.
constexpr unsigned MaxVaryingLength = 32765;
// Size of each blob segment written, and of the buffer each segment is read into.
constexpr int BlobSegment = 32768;
// The engine counts days from 17 November 1858.
constexpr qint64 EngineDayZero = 2400001;

// Clears the low bit, which marks a nullable type (rebuildInputMetadata sets it with +1), so
// SQL_VARYING + 1 compares equal to SQL_VARYING.
unsigned baseType(unsigned sqlType) { return sqlType & ~1u; }

bool isTextType(unsigned type) { return type == SQL_VARYING || type == SQL_TEXT; }

bool isIntegerType(unsigned type) { return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64; }

bool isStringVariant(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar;
}

bool isFloatingVariant(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool isIntegerVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The text form a value takes when it is sent as varying text; its byte count also sizes a widened
// parameter. Example: the double 0.1 becomes "0.10000000000000001" with 17 significant digits,
// enough to read back the same double.
QByteArray textBytes(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
    case QMetaType::Double:
        // Decimal point whatever the locale; the engine reads this form.
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return v.toString().toUtf8();
    }
}

double shortestDecimal(float value)
{
    // The float's shortest decimal form read back as a double, so that a
    // money value stored as 12345.67f reads 12345.67, not 12345.669921875.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = value;
    // If parsing fails, result keeps the float's own value widened to double.
    std::from_chars(text, written.ptr, result);
    return result;
}

// Example: 17 November 1858 has Julian day 2400001, so it encodes as 0 and the day after as 1.
ISC_DATE encodeDate(const QDate &date) { return ISC_DATE(date.toJulianDay() - EngineDayZero); }
QDate decodeDate(ISC_DATE date) { return QDate::fromJulianDay(qint64(date) + EngineDayZero); }
// Engine times count ten-thousandths of a second: 12:00:00 is 43,200,000 ms and encodes as
// 432,000,000; decoding divides by ten and drops anything below a millisecond.
ISC_TIME encodeTime(const QTime &time) { return ISC_TIME(time.msecsSinceStartOfDay()) * 10; }
QTime decodeTime(ISC_TIME time) { return QTime::fromMSecsSinceStartOfDay(int(time / 10)); }

// Integers with a nonzero scale come out as Double, octet text as Bytes, blob subtype 1 as
// TextBlob, and any type not listed as Null, which decodes to an empty QVariant.
FbColumn::Kind columnKind(unsigned type, int subType, unsigned charSet, int scale)
{
    switch (type) {
    case SQL_SHORT: return scale ? FbColumn::Kind::Double : FbColumn::Kind::SmallInt;
    case SQL_LONG: return scale ? FbColumn::Kind::Double : FbColumn::Kind::Integer;
    case SQL_INT64: return scale ? FbColumn::Kind::Double : FbColumn::Kind::BigInt;
    case SQL_FLOAT: return FbColumn::Kind::Float;
    case SQL_DOUBLE: case SQL_D_FLOAT: return FbColumn::Kind::Double;
    case SQL_TYPE_DATE: return FbColumn::Kind::Date;
    case SQL_TYPE_TIME: return FbColumn::Kind::Time;
    case SQL_TIMESTAMP: return FbColumn::Kind::Timestamp;
    case SQL_VARYING: case SQL_TEXT: return charSet == CharSetOctets ? FbColumn::Kind::Bytes : FbColumn::Kind::Text;
    case SQL_BLOB: return subType == 1 ? FbColumn::Kind::TextBlob : FbColumn::Kind::Blob;
    case SQL_BOOLEAN: return FbColumn::Kind::Boolean;
    default: return FbColumn::Kind::Null;
    }
}

} // namespace

FbStatement::FbStatement(FbTransaction &transaction, const QString &sql)
    : m_attachment(&transaction.attachment())
    , m_transaction(&transaction)
    , m_sql(sql)
{
    // Checked before prepare because preparing needs the transaction's live handle.
    if (!transaction.isActive())
        throw FbError(QStringLiteral("The transaction is not active."));
    const QByteArray text = sql.toUtf8();
    // Prepared in dialect 3 with metadata fetched at once. The statement is registered right
    // after, before anything else can throw, so release() in the catch below unregisters it again.
    m_statement = call([&](ThrowStatusWrapper *st) {
        return m_attachment->handle()->prepare(st, transaction.handle(), 0, text.constData(), 3,
                                               IStatement::PREPARE_PREFETCH_METADATA);
    });
    m_attachment->registerStatement(this);
    try {
        const unsigned type = call([&](ThrowStatusWrapper *st) { return m_statement->getType(st); });
        // Selects run through a cursor in execute. Only inserts and updates get checkTextFits;
        // every other statement sends its text to the engine as it is.
        m_isSelect = (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd);
        m_writesRows = (type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update);
        prepareInput();

        m_outMeta = call([&](ThrowStatusWrapper *st) { return m_statement->getOutputMetadata(st); });
        const unsigned count = call([&](ThrowStatusWrapper *st) { return m_outMeta->getCount(st); });
        m_columns.reserve(int(count));
        m_outOffsets.resize(count);
        m_outNullOffsets.resize(count);
        m_outTypes.resize(count);
        call([&](ThrowStatusWrapper *st) {
            for (unsigned i = 0; i < count; ++i) {
                FbColumn column;
                column.name = QString::fromUtf8(m_outMeta->getAlias(st, i));
                column.field = QString::fromUtf8(m_outMeta->getField(st, i));
                column.relation = QString::fromUtf8(m_outMeta->getRelation(st, i));
                const unsigned sqlType = baseType(m_outMeta->getType(st, i));
                column.scale = m_outMeta->getScale(st, i);
                column.length = int(m_outMeta->getLength(st, i));
                column.nullable = m_outMeta->isNullable(st, i);
                column.kind = columnKind(sqlType, m_outMeta->getSubType(st, i), m_outMeta->getCharSet(st, i), column.scale);
                // When the alias is empty the field name stands in, so columnIndex can still find
                // the column.
                if (column.name.isEmpty())
                    column.name = column.field;
                m_columns.append(column);
                m_outOffsets[i] = m_outMeta->getOffset(st, i);
                m_outNullOffsets[i] = m_outMeta->getNullOffset(st, i);
                m_outTypes[i] = sqlType;
            }
            // Sized and zeroed once; every fetch and singleton run overwrites it in place, so
            // value() always reflects the latest row only.
            m_outBuffer.assign(m_outMeta->getMessageLength(st), 0);
        });
    } catch (...) {
        // release() undoes whatever part succeeded, the registration included; the destructor does
        // not run for a constructor that throws.
        release();
        throw;
    }
}

FbStatement::~FbStatement()
{
    release();
}

// Can run twice: the attachment link and each handle are cleared as they go. When close or free
// fails, the code drops the reference instead and swallows the error, so release() never throws,
// which the destructor relies on.
void FbStatement::release()
{
    if (m_attachment)
        m_attachment->unregisterStatement(this);
    m_attachment = nullptr;
    m_hasRow = false;
    if (m_cursor) {
        try {
            call([&](ThrowStatusWrapper *st) { m_cursor->close(st); });
        } catch (...) {
            m_cursor->release();
        }
        m_cursor = nullptr;
    }
    if (m_statement) {
        try {
            call([&](ThrowStatusWrapper *st) { m_statement->free(st); });
        } catch (...) {
            m_statement->release();
        }
        m_statement = nullptr;
    }
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
}

void FbStatement::setTransaction(FbTransaction &transaction)
{
    // A prepared handle belongs to its attachment, so only a transaction of the same attachment is
    // accepted; the cursor open in the old transaction is closed first.
    if (&transaction.attachment() != m_attachment)
        throw FbError(QStringLiteral("A statement cannot move to another attachment."));
    close();
    m_transaction = &transaction;
}

// The engine cuts a text that is longer than its column but fits the
// parameter's bytes (a UTF-8 column's parameter holds four bytes a character)
// to the column's length without a word. What the user typed is never cut:
// such a text is refused with the engine's own error, before anything is
// written. Trailing blanks may go, as the engine lets them.
void FbStatement::checkTextFits(const QString &text, const InputSlot &slot) const
{
    if (slot.charSet == CharSetOctets)
        return;
    // Only the low byte of the character-set number is compared. Set 4 (UTF8) counts four bytes a
    // character, 3 counts three, and any other set one.
    const unsigned charSet = slot.charSet & 0xFF;
    const unsigned bytesPerChar = charSet == 4 ? 4 : charSet == 3 ? 3 : 1;
    // Example: a UTF8 column of 10 characters has baseLength 40, so allowed is 10. "abcdefghijk  "
    // loses its two trailing blanks and counts 11, which throws.
    const qsizetype allowed = qsizetype(slot.baseLength / bytesPerChar);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < end; ++i) {
        // A surrogate pair counts as one character because only its high half is counted.
        if (!text.at(i).isLowSurrogate())
            ++characters;
    }
    if (characters > allowed) {
        // The message and codes copy the engine's own string truncation error, so callers handle
        // both alike.
        throw FbError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n-string right truncation\n"
                                     "-expected length %1, actual %2")
                          .arg(allowed)
                          .arg(characters),
                      -802, QStringLiteral("22001"), isc_string_truncation);
    }
}

void FbStatement::prepareInput()
{
    // The engine's layout is read once and only its types are kept; the message actually sent is
    // built by rebuildInputMetadata from m_inSlots.
    IMessageMetadata *meta = call([&](ThrowStatusWrapper *st) { return m_statement->getInputMetadata(st); });
    const unsigned count = call([&](ThrowStatusWrapper *st) { return meta->getCount(st); });
    m_inSlots.resize(count);
    call([&](ThrowStatusWrapper *st) {
        for (unsigned i = 0; i < count; ++i) {
            InputSlot &slot = m_inSlots[i];
            slot.baseType = baseType(meta->getType(st, i));
            slot.baseSubType = meta->getSubType(st, i);
            slot.baseLength = meta->getLength(st, i);
            slot.charSet = meta->getCharSet(st, i);
            // Scaled numbers travel as doubles, fixed-length text as varying
            // text; the engine converts both exactly as it would a literal.
            const bool scaled = isIntegerType(slot.baseType) && meta->getScale(st, i) != 0;
            slot.type = scaled ? unsigned(SQL_DOUBLE) : (slot.baseType == SQL_TEXT ? unsigned(SQL_VARYING) : slot.baseType);
            slot.length = slot.baseLength;
        }
    });
    meta->release();
    // Every parameter starts as an invalid QVariant, which fillInputBuffer sends as NULL.
    m_params = QVector<QVariant>(int(count));
    rebuildInputMetadata();
}

void FbStatement::rebuildInputMetadata()
{
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    // The whole layout is rebuilt from m_inSlots even when one slot changes, because the offsets
    // of later fields move with it.
    const unsigned count = unsigned(m_inSlots.size());
    IMetadataBuilder *builder = call([&](ThrowStatusWrapper *st) { return FbEnvironment::master()->getMetadataBuilder(st, count); });
    try {
        call([&](ThrowStatusWrapper *st) {
            for (unsigned i = 0; i < count; ++i) {
                const InputSlot &slot = m_inSlots[i];
                builder->setType(st, i, slot.type + 1); // +1: nullable
                switch (slot.type) {
                case SQL_VARYING:
                    builder->setCharSet(st, i, slot.charSet == CharSetOctets ? CharSetOctets : 4 /* UTF8 */);
                    // A zero-length varying field is declared with length 1. Octet text keeps its
                    // set, and all other text is declared UTF8 to match the UTF-8 bytes textBytes
                    // sends.
                    builder->setLength(st, i, qMax(1u, slot.length));
                    break;
                case SQL_BLOB:
                    builder->setSubType(st, i, slot.baseSubType);
                    // A blob parameter carries only the blob id (an ISC_QUAD); fillInputBuffer
                    // writes the content separately.
                    builder->setLength(st, i, sizeof(ISC_QUAD));
                    break;
                case SQL_SHORT: builder->setLength(st, i, sizeof(ISC_SHORT)); break;
                case SQL_LONG: builder->setLength(st, i, sizeof(ISC_LONG)); break;
                case SQL_INT64: builder->setLength(st, i, sizeof(ISC_INT64)); break;
                case SQL_FLOAT: builder->setLength(st, i, sizeof(float)); break;
                case SQL_DOUBLE: builder->setLength(st, i, sizeof(double)); break;
                case SQL_TYPE_DATE: builder->setLength(st, i, sizeof(ISC_DATE)); break;
                case SQL_TYPE_TIME: builder->setLength(st, i, sizeof(ISC_TIME)); break;
                case SQL_TIMESTAMP: builder->setLength(st, i, sizeof(ISC_TIMESTAMP)); break;
                case SQL_BOOLEAN: builder->setLength(st, i, sizeof(FB_BOOLEAN)); break;
                default: builder->setLength(st, i, slot.length); break;
                }
                // Scale 0 for numeric fields: a scaled integer parameter is sent as a plain
                // double, as prepareInput chose.
                if (slot.type != SQL_VARYING && slot.type != SQL_BLOB)
                    builder->setScale(st, i, 0);
            }
            m_inMeta = builder->getMetadata(st);
            for (unsigned i = 0; i < count; ++i) {
                // The built metadata decides offsets, alignment and lengths. They are read back
                // from it, and the input buffer is resized and zeroed to its message length.
                m_inSlots[i].offset = m_inMeta->getOffset(st, i);
                m_inSlots[i].nullOffset = m_inMeta->getNullOffset(st, i);
                m_inSlots[i].length = m_inMeta->getLength(st, i);
            }
            m_inBuffer.assign(m_inMeta->getMessageLength(st), 0);
        });
    } catch (...) {
        builder->release();
        throw;
    }
    // The builder is released on both paths; the metadata it produced lives on in m_inMeta.
    builder->release();
}

void FbStatement::bind(int index, const QVariant &value)
{
    // Indexes count from 0; the message counts from 1.
    if (index < 0 || index >= m_params.size())
        throw FbError(QStringLiteral("Parameter %1 is out of range (the statement has %2).").arg(index + 1).arg(m_params.size()));
    m_params[index] = value;
}

void FbStatement::bindAll(const QVariantList &values)
{
    // The count must match exactly; on a mismatch nothing is bound.
    if (values.size() != m_params.size())
        throw FbError(QStringLiteral("The statement takes %1 parameters, %2 were given.").arg(m_params.size()).arg(values.size()));
    for (int i = 0; i < values.size(); ++i)
        m_params[i] = values[i];
}

void FbStatement::clearBindings()
{
    // Parameters are set back to NULL, not removed; the count stays the statement's.
    for (QVariant &value : m_params)
        value = QVariant();
}

void FbStatement::fillInputBuffer()
{
    // Work out which message types the bound values need. A value that the
    // engine's own type cannot carry as it is (text for a number, a fraction
    // for an integer, text longer than the column) goes as the wider type and
    // the engine converts it, with its own error where it cannot.
    bool rebuild = false;
    for (int i = 0; i < m_params.size(); ++i) {
        const QVariant &v = m_params[i];
        InputSlot &slot = m_inSlots[size_t(i)];
        // A NULL needs no field change, and a blob slot always sends a blob id whatever the value,
        // so neither can widen a slot.
        if (!v.isValid() || v.isNull() || slot.baseType == SQL_NULL || slot.baseType == SQL_BLOB)
            continue;
        unsigned wanted = slot.type;
        unsigned length = slot.length;
        // Runs before any type change and before anything is written, so an insert or update
        // refuses an overlong text without a trip to the engine.
        if (m_writesRows && isStringVariant(v) && isTextType(slot.baseType))
            checkTextFits(v.toString(), slot);
        if (isStringVariant(v) && !isTextType(slot.baseType)) {
            wanted = SQL_VARYING;
        } else if (isFloatingVariant(v) && isIntegerType(slot.type)) {
            wanted = SQL_DOUBLE;
        } else if (isIntegerVariant(v) && (slot.type == SQL_SHORT || slot.type == SQL_LONG)) {
            const qint64 n = v.toLongLong();
            // Example: 3000000000 is above INT_MAX (2147483647), so for an INTEGER slot it goes as
            // a 64-bit integer and the engine reports any overflow.
            const bool fits = slot.type == SQL_SHORT ? (n >= SHRT_MIN && n <= SHRT_MAX) : (n >= INT_MIN && n <= INT_MAX);
            if (!fits)
                wanted = SQL_INT64;
        }
        // Widening to text takes the value's own byte count, at least 1. A slot already sending
        // text only grows, never shrinks: binding "abc" after "abcdef" keeps length 6. Either way
        // the length is capped at MaxVaryingLength.
        if (wanted == SQL_VARYING) {
            const unsigned bytes = unsigned(textBytes(v).size());
            if (wanted != slot.type)
                length = qMax(bytes, 1u);
            else if (bytes > slot.length)
                length = bytes;
            length = qMin(length, MaxVaryingLength);
        }
        if (wanted != slot.type || length != slot.length) {
            slot.type = wanted;
            slot.length = length;
            rebuild = true;
        }
    }
    // Rebuilding reallocates and zeroes m_inBuffer, so it must come before the buffer pointer
    // below is taken.
    if (rebuild)
        rebuildInputMetadata();

    unsigned char *buffer = m_inBuffer.data();
    for (int i = 0; i < m_params.size(); ++i) {
        const QVariant &v = m_params[i];
        const InputSlot &slot = m_inSlots[size_t(i)];
        // Every field has a null flag because rebuildInputMetadata declares all of them nullable;
        // -1 marks NULL and 0 a value.
        auto *nullFlag = reinterpret_cast<ISC_SHORT *>(buffer + slot.nullOffset);
        if (!v.isValid() || v.isNull()) {
            *nullFlag = -1;
            continue;
        }
        *nullFlag = 0;
        unsigned char *data = buffer + slot.offset;
        switch (slot.type) {
        case SQL_NULL:
            break;
        case SQL_SHORT: {
            // The first pass already widened integer values outside this type's range to
            // SQL_INT64.
            const ISC_SHORT n = ISC_SHORT(v.toLongLong());
            std::memcpy(data, &n, sizeof n);
            break;
        }
        case SQL_LONG: {
            const ISC_LONG n = ISC_LONG(v.toLongLong());
            std::memcpy(data, &n, sizeof n);
            break;
        }
        case SQL_INT64: {
            const ISC_INT64 n = v.toLongLong();
            std::memcpy(data, &n, sizeof n);
            break;
        }
        case SQL_FLOAT: {
            const float f = float(v.toDouble());
            std::memcpy(data, &f, sizeof f);
            break;
        }
        case SQL_DOUBLE: {
            const double d = v.toDouble();
            std::memcpy(data, &d, sizeof d);
            break;
        }
        case SQL_BOOLEAN:
            *data = v.toBool() ? FB_TRUE : FB_FALSE;
            break;
        // A QDateTime bound to a date keeps only its date, one bound to a time only its time, and
        // a QDate bound to a timestamp becomes the start of that day.
        case SQL_TYPE_DATE: {
            const QDate date = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            const ISC_DATE d = encodeDate(date);
            std::memcpy(data, &d, sizeof d);
            break;
        }
        case SQL_TYPE_TIME: {
            const QTime time = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
            const ISC_TIME t = encodeTime(time);
            std::memcpy(data, &t, sizeof t);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
            ISC_TIMESTAMP ts;
            ts.timestamp_date = encodeDate(dt.date());
            ts.timestamp_time = encodeTime(dt.time());
            std::memcpy(data, &ts, sizeof ts);
            break;
        }
        case SQL_VARYING: {
            const QByteArray bytes = textBytes(v);
            // Longer than MaxVaryingLength: cut here, the engine then reports
            // the truncation against the column's own length.
            const ISC_USHORT length = ISC_USHORT(qMin<qsizetype>(bytes.size(), slot.length));
            // Varying text is a two-byte length followed by that many bytes, within the field's
            // slot.length room.
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + sizeof length, bytes.constData(), length);
            break;
        }
        case SQL_BLOB: {
            // Each execution writes a new blob in the statement's transaction, in segments of up
            // to BlobSegment bytes, and sends only its id. An empty value gives a blob with no
            // segments. A QByteArray goes as it is, anything else as UTF-8 text.
            const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            ISC_QUAD id{};
            IBlob *blob = call([&](ThrowStatusWrapper *st) {
                return m_attachment->handle()->createBlob(st, m_transaction->handle(), &id, 0, nullptr);
            });
            try {
                call([&](ThrowStatusWrapper *st) {
                    for (qsizetype pos = 0; pos < bytes.size(); pos += BlobSegment) {
                        const unsigned chunk = unsigned(qMin<qsizetype>(BlobSegment, bytes.size() - pos));
                        blob->putSegment(st, chunk, bytes.constData() + pos);
                    }
                    blob->close(st);
                });
            } catch (...) {
                // The blob handle is released when writing or closing fails, and the error goes on
                // to the caller.
                blob->release();
                throw;
            }
            std::memcpy(data, &id, sizeof id);
            break;
        }
        default:
            // Reached for a parameter type no case above handles; the number shown counts from 1.
            throw FbError(QStringLiteral("Parameter %1 has a type this program cannot bind.").arg(i + 1));
        }
    }
}

void FbStatement::execute()
{
    if (!m_statement)
        throw FbError(QStringLiteral("The statement was closed."));
    if (!m_transaction || !m_transaction->isActive())
        throw FbError(QStringLiteral("The transaction is not active."));
    // Parameters are converted only now, after any previous cursor is closed, so every bind made
    // since the last run takes effect.
    close();
    fillInputBuffer();
    // A select runs only through a cursor, so here it opens one and its rows must be fetched.
    if (m_isSelect) {
        open();
        return;
    }
    call([&](ThrowStatusWrapper *st) {
        // A non-select with output columns fills m_outBuffer with its one row in this call, so
        // m_hasRow is set and value() works without fetch.
        m_statement->execute(st, m_transaction->handle(), m_inMeta, m_inBuffer.data(),
                             m_columns.isEmpty() ? nullptr : m_outMeta,
                             m_columns.isEmpty() ? nullptr : m_outBuffer.data());
    });
    m_hasRow = !m_columns.isEmpty();
}

void FbStatement::executeSingleton()
{
    if (!m_statement)
        throw FbError(QStringLiteral("The statement was closed."));
    if (!m_transaction || !m_transaction->isActive())
        throw FbError(QStringLiteral("The transaction is not active."));
    // Runs even a select without a cursor and takes its output straight into m_outBuffer, so there
    // must be columns to receive it.
    if (m_columns.isEmpty())
        throw FbError(QStringLiteral("The statement gives no columns."));
    close();
    fillInputBuffer();
    call([&](ThrowStatusWrapper *st) {
        m_statement->execute(st, m_transaction->handle(), m_inMeta, m_inBuffer.data(), m_outMeta, m_outBuffer.data());
    });
    m_hasRow = true;
}

void FbStatement::open()
{
    if (!m_statement)
        throw FbError(QStringLiteral("The statement was closed."));
    if (!m_transaction || !m_transaction->isActive())
        throw FbError(QStringLiteral("The transaction is not active."));
    close();
    fillInputBuffer();
    // The cursor starts before the first row: m_hasRow stays false, as close() left it, until
    // fetch succeeds.
    m_cursor = call([&](ThrowStatusWrapper *st) {
        return m_statement->openCursor(st, m_transaction->handle(), m_inMeta, m_inBuffer.data(), m_outMeta, 0);
    });
}

bool FbStatement::fetch()
{
    // Without a cursor (never opened, closed, or a non-select) fetch reports no row, and it also
    // clears a row left by a singleton run.
    if (!m_cursor) {
        m_hasRow = false;
        return false;
    }
    const int result = call([&](ThrowStatusWrapper *st) { return m_cursor->fetchNext(st, m_outBuffer.data()); });
    // Any result other than RESULT_OK, such as the end of the rows, stops reading; the cursor
    // stays open until close, the next run or release.
    m_hasRow = (result == IStatus::RESULT_OK);
    return m_hasRow;
}

void FbStatement::close()
{
    m_hasRow = false;
    if (!m_cursor)
        return;
    // The member is cleared before the engine call, so a failing close leaves no pointer for a
    // later close() or release() to try again. The handle is released instead and, unlike in
    // release(), the error is passed on.
    IResultSet *cursor = m_cursor;
    m_cursor = nullptr;
    try {
        call([&](ThrowStatusWrapper *st) { cursor->close(st); });
    } catch (...) {
        cursor->release();
        throw;
    }
}

qint64 FbStatement::affectedRows()
{
    if (!m_statement)
        return 0;
    // The engine is asked on each call; a released statement gives 0.
    return qint64(call([&](ThrowStatusWrapper *st) { return m_statement->getAffectedRecords(st); }));
}

int FbStatement::columnIndex(const QString &name) const
{
    // Compared without regard to case against the alias, or the field name when the alias was
    // empty. The first match wins, and -1 means no column has the name.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant FbStatement::value(int column) const
{
    if (!m_hasRow)
        throw FbError(QStringLiteral("There is no current row."));
    if (column < 0 || column >= m_columns.size())
        throw FbError(QStringLiteral("Column %1 is out of range.").arg(column));
    return decodeColumn(column);
}

QVariant FbStatement::value(const QString &columnName) const
{
    const int index = columnIndex(columnName);
    if (index < 0)
        throw FbError(QStringLiteral("Column not found: %1").arg(columnName));
    return value(index);
}

QVariantList FbStatement::rowValues() const
{
    QVariantList values;
    values.reserve(m_columns.size());
    // Throws through value() when there is no current row.
    for (int i = 0; i < m_columns.size(); ++i)
        values.append(value(i));
    return values;
}

QVariant FbStatement::decodeColumn(int column) const
{
    const unsigned char *buffer = m_outBuffer.data();
    ISC_SHORT isNull;
    // Any nonzero flag means NULL, and such a column reads as an invalid QVariant whatever its
    // kind.
    std::memcpy(&isNull, buffer + m_outNullOffsets[size_t(column)], sizeof isNull);
    if (isNull)
        return QVariant();
    const FbColumn &info = m_columns[column];
    const unsigned char *data = buffer + m_outOffsets[size_t(column)];
    // Example: a stored 12345 with scale -2 reads as 123.45.
    const auto scaled = [&](qint64 n) { return double(n) * std::pow(10.0, info.scale); };

    switch (info.kind) {
    case FbColumn::Kind::SmallInt: {
        ISC_SHORT n;
        std::memcpy(&n, data, sizeof n);
        return int(n);
    }
    case FbColumn::Kind::Integer: {
        ISC_LONG n;
        std::memcpy(&n, data, sizeof n);
        return int(n);
    }
    case FbColumn::Kind::BigInt: {
        ISC_INT64 n;
        std::memcpy(&n, data, sizeof n);
        return qlonglong(n);
    }
    case FbColumn::Kind::Float: {
        float f;
        std::memcpy(&f, data, sizeof f);
        // Read through shortestDecimal so a stored float shows the digits that were written.
        return shortestDecimal(f);
    }
    case FbColumn::Kind::Double: {
        // Double covers real doubles and scaled integers, told apart by byte length and scale. Two
        // bytes is a scaled short, four bytes with a scale a scaled 32-bit integer, and any other
        // scaled value a 64-bit integer; only an unscaled one is read as a double.
        if (info.length == sizeof(ISC_SHORT)) {
            ISC_SHORT n;
            std::memcpy(&n, data, sizeof n);
            return scaled(n);
        }
        if (info.length == sizeof(ISC_LONG) && info.scale != 0) {
            ISC_LONG n;
            std::memcpy(&n, data, sizeof n);
            return scaled(n);
        }
        if (info.scale != 0) {
            ISC_INT64 n;
            std::memcpy(&n, data, sizeof n);
            return scaled(n);
        }
        double d;
        std::memcpy(&d, data, sizeof d);
        return d;
    }
    case FbColumn::Kind::Date: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        return decodeDate(d);
    }
    case FbColumn::Kind::Time: {
        ISC_TIME t;
        std::memcpy(&t, data, sizeof t);
        return decodeTime(t);
    }
    case FbColumn::Kind::Timestamp: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, data, sizeof ts);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case FbColumn::Kind::Boolean:
        return bool(*data);
    case FbColumn::Kind::Text:
    case FbColumn::Kind::Bytes: {
        const char *text;
        qsizetype length;
        // Varying text carries a two-byte length, while fixed text fills the column's whole byte
        // length; octet columns keep their padding.
        if (m_outTypes[size_t(column)] == SQL_VARYING) {
            ISC_USHORT n;
            std::memcpy(&n, data, sizeof n);
            text = reinterpret_cast<const char *>(data + sizeof n);
            length = n;
        } else {
            text = reinterpret_cast<const char *>(data);
            length = info.length;
            if (info.kind == FbColumn::Kind::Text) {
                // Fixed-length text comes padded with blanks to its byte size.
                while (length > 0 && text[length - 1] == ' ')
                    --length;
            }
        }
        if (info.kind == FbColumn::Kind::Bytes)
            return QByteArray(text, length);
        return QString::fromUtf8(text, length);
    }
    case FbColumn::Kind::Blob:
    case FbColumn::Kind::TextBlob: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        QByteArray bytes;
        // The whole blob is read in the statement's current transaction on every call, so reading
        // one blob column twice reads it twice. Segments of up to BlobSegment bytes are appended
        // until the engine reports no more data.
        IBlob *blob = call([&](ThrowStatusWrapper *st) {
            return m_attachment->handle()->openBlob(st, m_transaction->handle(), &id, 0, nullptr);
        });
        try {
            call([&](ThrowStatusWrapper *st) {
                char chunk[BlobSegment];
                for (;;) {
                    unsigned got = 0;
                    const int result = blob->getSegment(st, sizeof chunk, chunk, &got);
                    if (result == IStatus::RESULT_NO_DATA)
                        break;
                    bytes.append(chunk, got);
                }
                blob->close(st);
            });
        } catch (...) {
            // The blob handle is released when reading or closing fails, and the error goes on to
            // the caller.
            blob->release();
            throw;
        }
        // Subtype 1 blobs come back as UTF-8 text, all others as bytes.
        if (info.kind == FbColumn::Kind::TextBlob)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    case FbColumn::Kind::Null:
        return QVariant();
    }
    // Reached only for a Kind value outside the cases above.
    return QVariant();
}
