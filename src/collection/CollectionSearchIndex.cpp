/*
 * Keeps an in-memory copy of the searched columns, folded for comparison, so a search can find its
 * candidate records without asking the file; the copy is read on a worker thread. Read appends
 * each record's folded column values and then its automatic index text to one string. m_start
 * holds the offset where each piece begins, plus a closing offset, so field f of record r spans
 * m_start[r*stride+f] up to the next entry. Candidates scans those pieces for a folded query and
 * returns the matching IDs in ascending order. The indexer runs one read at a time and keeps the
 * last finished index together with its file. It hands that index out only while no write has been
 * committed since the read began.
 */
#include "collection/CollectionSearchIndex.h"

#include "collection/CollectionFilter.h"
#include "platform/KalvorError.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// The searched columns, then the automatic index.
int fieldsPerRecord()
{
    // This is the stride of m_start: one entry per searched column and one for the automatic
    // index.
    return int(SearchFields().size()) + 1;
}

// Lets Fold skip normalisation when the text is plain ASCII.
bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Combining marks and format characters are removed by the fold.
bool droppedByFold(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace

QString CollectionSearchIndex::Fold(const QString &text)
{
    // For ASCII text only a–z shift to A–Z, which is what the full path gives for such text. For
    // example, "abc-1" gives "ABC-1".
    if (isAscii(text)) {
        QString out = text;
        for (QChar &c : out) {
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - ('a' - 'A'));
        }
        return out;
    }
    // The file upper-cases code point by code point ("ı" and "i" are both
    // "I") and compares what it gets. Folding further can only add
    // candidates, which the file then tells apart: full upper case ("ß"
    // gives "SS", the iota subscript a capital iota), the decomposition, and
    // the marks dropped, so an accent written as its own character or
    // composed with its letter makes no difference here.
    const QString decomposed = text.toUpper().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t codePoint = decomposed[i].unicode();
        qsizetype units = 1;
        // A surrogate pair is read as one code point, so its category is tested as a whole. It is
        // kept or dropped as two units; a lone surrogate is tested and kept as one unit.
        if (decomposed[i].isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(decomposed[i], decomposed[i + 1]);
            units = 2;
        }
        if (!droppedByFold(codePoint))
            out.append(decomposed.constData() + i, units);
        // Skips the low surrogate already handled.
        i += units - 1;
    }
    return out;
}

std::shared_ptr<const CollectionSearchIndex> CollectionSearchIndex::Read(FbAttachment &attachment, const std::atomic_bool *cancelled)
{
    auto index = std::make_shared<CollectionSearchIndex>();
    // Taken before the transaction starts: a write that lands after this
    // point makes the index out of date, even when the read saw it.
    index->m_writes = FbTransaction::committedWrites();
    QString sql = QStringLiteral("SELECT COL.ID");
    for (const SearchField &f : SearchFields())
        sql += QStringLiteral(", ") + QLatin1String(f.column);
    sql += QStringLiteral(" FROM BAN_COLLECTION COL");

    FbTransaction tr(attachment, FbTransaction::Mode::ReadOnly);
    const int columns = int(SearchFields().size());
    // The count is used only to size the buffers. A negative value reserves nothing, and the
    // reserve is capped at ten million.
    const qint64 records = tr.scalar(QStringLiteral("SELECT REC_COUNT FROM BAN_STATISTICS WHERE ID = 1")).toLongLong();
    // The statistics row may be behind; it only sizes the buffers.
    const qsizetype expected = qsizetype(std::clamp<qint64>(records, 0, 10'000'000));
    index->m_ids.reserve(expected);
    // The extra entry is for the closing offset.
    index->m_start.reserve(expected * fieldsPerRecord() + 1);
    FbStatement st(tr, sql);
    st.open();
    int row = 0;
    while (st.fetch()) {
        // Checked every 1024 rows only, so a cancel takes effect at the next multiple. A cancelled
        // read returns no index.
        if (cancelled && (++row % 1024) == 0 && cancelled->load())
            return nullptr;
        const int id = st.value(0).toInt();
        index->m_ids.append(id);
        for (int c = 0; c < columns; ++c) {
            index->m_start.append(quint32(index->m_text.size()));
            index->m_text += Fold(st.value(c + 1).toString());
        }
        index->m_start.append(quint32(index->m_text.size()));
        // The automatic index text is stored unfolded.
        index->m_text += AutoIndexText(id);
    }
    st.close();
    tr.commit();
    // The closing offset gives the last piece of the last record its end.
    index->m_start.append(quint32(index->m_text.size()));
    index->m_text.squeeze();
    index->m_ids.squeeze();
    index->m_start.squeeze();
    return index;
}

bool CollectionSearchIndex::isCurrent() const
{
    return m_writes == FbTransaction::committedWrites();
}

qint64 CollectionSearchIndex::byteSize() const
{
    // Counts allocated capacity, not used size.
    return m_text.capacity() * qint64(sizeof(QChar)) + m_ids.capacity() * qint64(sizeof(int)) +
           m_start.capacity() * qint64(sizeof(quint32));
}

std::optional<QVector<int>> CollectionSearchIndex::Candidates(const QString &text, int field) const
{
    // No value, as opposed to an empty list, is returned for a blank query or one that folds to
    // nothing, such as marks alone.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QString folded = Fold(text);
    if (folded.isEmpty())
        return std::nullopt;

    const QVector<SearchField> &columns = SearchFields();
    const int stride = fieldsPerRecord();
    struct Tested
    {
        int field;
        bool contains;
    };
    QVector<Tested> tested;
    if (SearchesAllFields(field)) {
        for (int f = 0; f < columns.size(); ++f)
            tested.append({f, columns[f].contains});
        // The automatic index is always matched from its start.
        tested.append({stride - 1, false});
    } else {
        // Field numbers here start at one, so field 1 tests SearchFields()[0]. A number past the
        // searched columns is matched from its start; columns.size()+1 is the automatic index.
        tested.append({field - 1, field - 1 < columns.size() && columns[field - 1].contains});
    }

    const QStringView all(m_text);
    QVector<int> out;
    for (int r = 0; r < m_ids.size(); ++r) {
        const qsizetype base = qsizetype(r) * stride;
        for (const Tested &t : tested) {
            const quint32 start = m_start[base + t.field];
            const QStringView value = all.mid(start, m_start[base + t.field + 1] - start);
            // A record is added once, at its first matching field.
            if (t.contains ? value.contains(folded) : value.startsWith(folded)) {
                out.append(m_ids[r]);
                break;
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

CollectionSearchIndexer::CollectionSearchIndexer(QObject *parent)
    : QObject(parent)
{
}

CollectionSearchIndexer::~CollectionSearchIndexer()
{
    stopReading();
}

void CollectionSearchIndexer::refresh(const QString &file, const FbConnectOptions &options)
{
    // A read already running for this file is left to finish, and a current index needs no read.
    if (m_thread && m_readingFile == file)
        return;
    if (current(file))
        return;
    stopReading();
    // The cancel flag and the result slot are shared with the thread through shared pointers, so
    // the thread never touches indexer members.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    auto result = std::make_shared<std::shared_ptr<const CollectionSearchIndex>>();
    m_cancel = cancel;
    m_readingFile = file;
    m_thread.reset(QThread::create([file, options, cancel, result] {
        // Any KalvorError leaves the result null, so ready is not emitted.
        try {
            FbAttachment attachment;
            attachment.attach(file, options);
            *result = CollectionSearchIndex::Read(attachment, cancel.get());
            attachment.detach();
        } catch (const KalvorError &) {
            // Without an index every search asks the file; nothing is lost.
        }
    }));
    // The serial lets the finished handler ignore a thread that was stopped or replaced.
    const quint64 serial = ++m_readSerial;
    connect(m_thread.get(), &QThread::finished, this, [this, serial, file, result] {
        if (serial != m_readSerial || !m_thread)
            return; // stopped, or replaced by a newer read, meanwhile
        m_thread->wait();
        m_thread.reset();
        m_readingFile.clear();
        // A cancelled or failed read keeps whatever index was there before.
        if (*result) {
            m_file = file;
            m_index = *result;
            emit ready();
        }
    }, Qt::QueuedConnection);
    m_thread->start();
}

void CollectionSearchIndexer::reset()
{
    stopReading();
    m_index.reset();
    m_file.clear();
}

std::shared_ptr<const CollectionSearchIndex> CollectionSearchIndexer::current(const QString &file) const
{
    if (!m_index || m_file != file || !m_index->isCurrent())
        return nullptr;
    return m_index;
}

void CollectionSearchIndexer::waitForIdle()
{
    // sendPostedEvents delivers the queued finished handler, which clears m_thread and ends the
    // loop.
    while (m_thread) {
        m_thread->wait();
        QCoreApplication::sendPostedEvents(this);
    }
}

void CollectionSearchIndexer::stopReading()
{
    if (!m_thread)
        return;
    // Raising the serial makes a finished handler that is already queued do nothing. The wait
    // lasts until the thread reaches its next cancel check or ends.
    m_cancel->store(true);
    ++m_readSerial;
    m_thread->wait();
    m_thread.reset();
    m_readingFile.clear();
}
