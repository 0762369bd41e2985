/*
 * Validates words typed into the omit-word list and brings stored sort columns in line after that
 * list changes. Add checks one typed word; ChangedWords finds the words whose presence differs
 * between the old and new lists. SortOmitWordsRewrite takes those words and selects the rows whose
 * NAME or SERIES starts with one of them followed by a blank. It works out each row's sort values
 * again with SortColumnValue against the new list and writes only the values that differ. The work
 * runs in time-limited step calls inside one bulk-write transaction that the first step opens;
 * commit ends it, while stop or any exception releases the statements and the transaction.
 */
#include "db/SortOmitWords.h"

#include "db/DerivedColumns.h"
#include "platform/firebird/FbAttachment.h"
#include "platform/firebird/FbStatement.h"
#include "platform/firebird/FbTransaction.h"

#include <QElapsedTimer>

namespace SortOmitWords {

AddResult Add(QStringList &words, const QString &typed)
{
    // Trimming first makes input of only blanks come back Empty, not Invalid; after it, only
    // blanks inside the word are left to reject.
    const QString word = typed.trimmed();
    if (word.isEmpty())
        return AddResult::Empty;
    for (const QChar c : word) {
        // A word with an inner blank, such as "de la", is Invalid, as is one with ";" or a control
        // character.
        if (c.isSpace() || c == QLatin1Char(';') || c.category() == QChar::Other_Control)
            return AddResult::Invalid;
    }
    // "The" is a Duplicate when "the" is already listed.
    if (words.contains(word, Qt::CaseInsensitive))
        return AddResult::Duplicate;
    words.append(word);
    return AddResult::Added;
}

QStringList ChangedWords(const QStringList &oldWords, const QStringList &newWords)
{
    QStringList changed;
    // Appends a trimmed word that the other list lacks and that is not already in changed.
    // Example: old {"the", "A"}, new {"a", "Der"} gives {"the", "Der"}, because "A" and "a" match
    // without case.
    const auto note = [&changed](const QString &raw, const QStringList &other) {
        const QString word = raw.trimmed();
        if (!word.isEmpty() && !other.contains(word, Qt::CaseInsensitive) && !changed.contains(word, Qt::CaseInsensitive))
            changed.append(word);
    };
    // Both lists are trimmed before comparing, so " The " in one list and "the" in the other count
    // as the same word.
    QStringList oldTrimmed, newTrimmed;
    for (const QString &w : oldWords)
        oldTrimmed.append(w.trimmed());
    for (const QString &w : newWords)
        newTrimmed.append(w.trimmed());
    for (const QString &w : oldTrimmed)
        note(w, newTrimmed);
    for (const QString &w : newTrimmed)
        note(w, oldTrimmed);
    return changed;
}

} // namespace SortOmitWords

namespace {
// The column collation ignores case, so the prefix test does too and the
// indexes on NAME and SERIES serve it.
const QString candidateCondition = QStringLiteral(" FROM BAN_COLLECTION WHERE NAME STARTING WITH ? OR SERIES STARTING WITH ?");
} // namespace

SortOmitWordsRewrite::SortOmitWordsRewrite(FbAttachment &attachment, const QStringList &oldWords, const QStringList &newWords)
    : m_attachment(attachment), m_changed(SortOmitWords::ChangedWords(oldWords, newWords)), m_newWords(newWords)
{
}

SortOmitWordsRewrite::~SortOmitWordsRewrite()
{
    release();
}

void SortOmitWordsRewrite::release()
{
    // Statements go before the transaction they run in; an open transaction
    // rolls back when it goes.
    m_select.reset();
    m_updateName.reset();
    m_updateSeries.reset();
    m_transaction.reset();
    m_cursorOpen = false;
}

void SortOmitWordsRewrite::start()
{
    // Without the engine's undo log a rollback (Stop, an error) is over at
    // once instead of undoing tens of thousands of rows one by one.
    m_transaction = std::make_unique<FbTransaction>(m_attachment, FbTransaction::Mode::BulkWrite);
    FbStatement count(*m_transaction, QStringLiteral("SELECT COUNT(*)") + candidateCondition);
    // The blank after the word makes "The" match "The Bank" but not "Theodor". Each word is
    // counted separately, so a row that matches two words adds 2 to m_total.
    for (const QString &word : std::as_const(m_changed)) {
        const QString prefix = word + QLatin1Char(' ');
        count.bindAll({prefix, prefix});
        count.executeSingleton();
        m_total += count.value(0).toInt();
    }
    m_select = std::make_unique<FbStatement>(*m_transaction,
                                             QStringLiteral("SELECT ID, NAME, SERIES, NAME_SORT, SERIES_SORT") + candidateCondition);
    m_updateName = std::make_unique<FbStatement>(*m_transaction, QStringLiteral("UPDATE BAN_COLLECTION SET NAME_SORT = ? WHERE ID = ?"));
    m_updateSeries =
        std::make_unique<FbStatement>(*m_transaction, QStringLiteral("UPDATE BAN_COLLECTION SET SERIES_SORT = ? WHERE ID = ?"));
}

void SortOmitWordsRewrite::openNextWord()
{
    // m_nextWord moves on before the cursor opens; step calls this only while m_nextWord is below
    // m_changed.size().
    const QString prefix = m_changed.at(m_nextWord++) + QLatin1Char(' ');
    m_select->bindAll({prefix, prefix});
    m_select->open();
    m_cursorOpen = true;
}

bool SortOmitWordsRewrite::step(std::chrono::milliseconds budget)
{
    // An empty change list ends at once without opening a transaction; a finished rewrite stays
    // finished.
    if (m_finished || m_changed.isEmpty())
        return true;
    QElapsedTimer clock;
    clock.start();
    try {
        // Only the first step opens the transaction and counts candidates, because afterwards
        // m_transaction is set.
        if (!m_transaction)
            start();
        // The clock is looked at every few rows: a row costs far less than a
        // millisecond, and a slice must still end close to its budget.
        int sinceCheck = 0;
        while (true) {
            if (!m_cursorOpen) {
                if (m_nextWord >= m_changed.size()) {
                    m_finished = true;
                    return true;
                }
                openNextWord();
            }
            // When the current word's rows run out, the cursor closes and the loop goes on to the
            // next word.
            if (!m_select->fetch()) {
                m_select->close();
                m_cursorOpen = false;
                continue;
            }
            // Every row looked at counts, written or not, so m_done ends level with m_total.
            ++m_done;
            const QVariant id = m_select->value(0);
            // Returns whether it wrote. A NULL text column is skipped. A NULL stored sort value is
            // always rewritten; a stored value equal to the new one is left alone.
            const auto rewrite = [&](int textColumn, int sortColumn, FbStatement &update) {
                const QVariant text = m_select->value(textColumn);
                if (text.isNull())
                    return false;
                const QString wanted = SortColumnValue(text.toString(), m_newWords);
                const QVariant stored = m_select->value(sortColumn);
                if (!stored.isNull() && stored.toString() == wanted)
                    return false;
                update.bindAll({wanted, id});
                update.execute();
                return true;
            };
            const bool nameWritten = rewrite(1, 3, *m_updateName);
            const bool seriesWritten = rewrite(2, 4, *m_updateSeries);
            // m_written counts rows, not columns: a row whose name and series both change adds 1.
            if (nameWritten || seriesWritten)
                ++m_written;
            // Returning here leaves the cursor open, so the next step goes on from the following
            // row of the same word.
            if (++sinceCheck >= 16) {
                sinceCheck = 0;
                if (clock.elapsed() >= budget.count())
                    return false;
            }
        }
    } catch (...) {
        // Dropping the statements and the transaction before rethrowing leaves no half-written
        // change in the file.
        release();
        throw;
    }
}

void SortOmitWordsRewrite::commit()
{
    // Nothing was started (no step ran, or none was needed), so there is nothing to commit.
    if (!m_transaction)
        return;
    // The statements go first, in the same order release uses, so no cursor is still open when the
    // transaction commits.
    m_select.reset();
    m_updateName.reset();
    m_updateSeries.reset();
    m_cursorOpen = false;
    try {
        m_transaction->commit();
    } catch (...) {
        release();
        throw;
    }
    // m_finished stays set, so a later step returns true without starting again.
    m_transaction.reset();
}

void SortOmitWordsRewrite::stop()
{
    release();
}
