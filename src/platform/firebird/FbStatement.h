#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
}
class FbAttachment;
class FbTransaction;

// What a column of a result holds and where it comes from.
struct FbColumn
{
    enum class Kind { SmallInt, Integer, BigInt, Float, Double, Date, Time, Timestamp, Text, Bytes, Blob, TextBlob, Boolean, Null };

    QString name;      // the name the query gives the column (its alias)
    QString field;     // the table column it reads, empty when computed
    QString relation;  // the table it reads, empty when computed
    Kind kind = Kind::Null;
    int length = 0;    // bytes in the message buffer
    int scale = 0;
    bool nullable = true;

    bool isBlob() const { return kind == Kind::Blob || kind == Kind::TextBlob; }
    // True when the column reads a table column as it is; computed and
    // constant columns have no source.
    bool hasSource() const { return !relation.isEmpty() && !field.isEmpty(); }
};

// A prepared statement with positional parameters ("?", counted from 0).
//
// Values travel as QVariant: integers, double, QString, QByteArray (blobs),
// QDate, QTime, QDateTime and bool; a null QVariant is SQL NULL. A text
// bound to a number or date column is handed to the engine as text, so the
// engine's own conversion decides and reports what it cannot convert.
// FLOAT columns come back as the shortest decimal that reads back as the same
// float, so a money value of 12345.67 reads as 12345.67.
class FbStatement
{
public:
    FbStatement(FbTransaction &transaction, const QString &sql);
    ~FbStatement();
    FbStatement(const FbStatement &) = delete;
    FbStatement &operator=(const FbStatement &) = delete;

    // Runs later executions in another transaction of the same attachment.
    void setTransaction(FbTransaction &transaction);
    QString sql() const { return m_sql; }

    int parameterCount() const { return int(m_params.size()); }
    void bind(int index, const QVariant &value);
    void bindAll(const QVariantList &values);
    void clearBindings();

    // Runs a statement that returns no rows, or one row (RETURNING,
    // EXECUTE PROCEDURE): that row is then read with value().
    void execute();
    // Runs a SELECT that gives exactly one row, in a single engine call, and
    // makes that row current (more rows are an error of the engine's).
    void executeSingleton();
    // Opens the result of a SELECT; fetch() moves to the next row.
    void open();
    bool fetch();
    void close();
    bool isSelect() const { return m_isSelect; }
    qint64 affectedRows();

    int columnCount() const { return int(m_columns.size()); }
    const QVector<FbColumn> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const;
    // The current row's value; blobs are read from the engine when asked for.
    QVariant value(int column) const;
    QVariant value(const QString &columnName) const;
    QVariantList rowValues() const;

private:
    friend class FbAttachment;
    // Frees the engine's objects; the statement is unusable afterwards.
    void release();
    void prepareInput();
    void rebuildInputMetadata();
    void fillInputBuffer();
    QVariant decodeColumn(int column) const;

    struct InputSlot
    {
        unsigned baseType = 0;   // what the engine expects
        int baseSubType = 0;
        unsigned baseLength = 0;
        unsigned charSet = 0;
        unsigned type = 0;       // what our message carries
        unsigned length = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    void checkTextFits(const QString &text, const InputSlot &slot) const;

    FbAttachment *m_attachment = nullptr;
    FbTransaction *m_transaction = nullptr;
    QString m_sql;
    Firebird::IStatement *m_statement = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<InputSlot> m_inSlots;
    std::vector<unsigned char> m_inBuffer;
    std::vector<unsigned char> m_outBuffer;
    std::vector<unsigned> m_outOffsets;
    std::vector<unsigned> m_outNullOffsets;
    std::vector<unsigned> m_outTypes;
    QVector<QVariant> m_params;
    QVector<FbColumn> m_columns;
    bool m_isSelect = false;
    bool m_writesRows = false; // INSERT or UPDATE
    bool m_hasRow = false;
};
