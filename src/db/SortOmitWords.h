#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class FbAttachment;
class FbStatement;
class FbTransaction;

// The omit-word list as the settings dialog edits it: a word is one run of
// characters without blanks and without ";" (the stored list is split at ";").
namespace SortOmitWords {

enum class AddResult { Added, Empty, Duplicate, Invalid };

// Adds the trimmed word to the list unless it is empty, already there
// (compared without case) or holds a blank or ";".
AddResult Add(QStringList &words, const QString &typed);

// The words whose presence differs between the two lists, compared without
// case: a word removed and added again, or listed twice, changes nothing.
// Each comes once, in the form it last had.
QStringList ChangedWords(const QStringList &oldWords, const QStringList &newWords);

} // namespace SortOmitWords

// Brings NAME_SORT and SERIES_SORT of a collection file in line with a new
// omit-word list. Only rows whose NAME or SERIES starts with a changed word
// and a blank can differ; they are selected by bound prefixes, their sort
// values worked out again the way a save writes them, and only rows whose
// values change are written.
//
// The work runs in slices (step) so that a window can show progress and offer
// Stop between them; everything happens in one transaction, which commit()
// ends. Destroying the object without commit, stop() or an exception from
// step() leaves the file as it was.
class SortOmitWordsRewrite
{
public:
    SortOmitWordsRewrite(FbAttachment &attachment, const QStringList &oldWords, const QStringList &newWords);
    ~SortOmitWordsRewrite();
    SortOmitWordsRewrite(const SortOmitWordsRewrite &) = delete;
    SortOmitWordsRewrite &operator=(const SortOmitWordsRewrite &) = delete;

    // False when the two lists differ in nothing that touches the data.
    bool isNeeded() const { return !m_changed.isEmpty(); }

    // Works for about the given time; true once every candidate row is done.
    // Throws FbError (the transaction is then rolled back).
    bool step(std::chrono::milliseconds budget);

    // Rows looked at so far and how many there are in all (known after the
    // first step; candidates matching two changed words count twice).
    int done() const { return m_done; }
    int total() const { return m_total; }
    int rowsWritten() const { return m_written; }

    void commit();
    void stop();

private:
    void start();
    void openNextWord();
    void release();

    FbAttachment &m_attachment;
    QStringList m_changed;
    QStringList m_newWords;
    std::unique_ptr<FbTransaction> m_transaction;
    std::unique_ptr<FbStatement> m_select;
    std::unique_ptr<FbStatement> m_updateName;
    std::unique_ptr<FbStatement> m_updateSeries;
    int m_nextWord = 0;
    bool m_cursorOpen = false;
    bool m_finished = false;
    int m_done = 0;
    int m_total = 0;
    int m_written = 0;
};
