#pragma once

#include <QString>

// What the database operations ask of the user while they run: messages,
// questions, file choices and busy feedback. The main window answers with
// dialogs; tools and tests answer in code.
class DatabaseUi
{
public:
    virtual ~DatabaseUi() = default;

    enum class MessageKind { Information, Warning, Error };
    enum class MissingFileChoice { Search, Remove, Cancel };

    virtual void showMessage(MessageKind kind, const QString &text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(const QString &text) = 0;
    // A Yes/No/Cancel question. Closing the box is Cancel: nothing happens.
    enum class Answer { Yes, No, Cancel };
    virtual Answer askYesNoCancel(const QString &text) { return confirm(text) ? Answer::Yes : Answer::No; }
    // A warning with OK and Retry; true for Retry.
    virtual bool askRetry(const QString &text)
    {
        showMessage(MessageKind::Warning, text);
        return false;
    }
    // An information with Yes and No; true for Yes.
    virtual bool askInformation(const QString &text) { return confirm(text); }
    // A known file is missing: search for it, remove it from the list, or cancel.
    virtual MissingFileChoice askMissingFile(const QString &fileName, const QString &folder) = 0;
    // File dialogs; an empty text when the user cancelled.
    virtual QString chooseExistingFile(const QString &initialFolder) = 0;
    virtual QString chooseNewFile(const QString &initialFolder) = 0;
    // A folder picker and a backup (".fbk") chooser for the backup and
    // restore dialogs; an empty text when cancelled. Tools that never back
    // up need not answer them.
    virtual QString chooseFolder(const QString &initialFolder)
    {
        Q_UNUSED(initialFolder)
        return QString();
    }
    virtual QString chooseBackupFile(const QString &initialFolder)
    {
        Q_UNUSED(initialFolder)
        return QString();
    }

    // A picture file to add (JPEG, PNG, GIF, BMP); empty when cancelled.
    virtual QString choosePictureFile(const QString &initialFolder)
    {
        Q_UNUSED(initialFolder)
        return QString();
    }
    // Which side of the record a picture action is for ("Front", "Back",
    // "Cancel"); closing the question is Cancel.
    enum class PictureSideChoice { Cancel, Front, Back };
    virtual PictureSideChoice askPictureSide(const QString &question)
    {
        Q_UNUSED(question)
        return PictureSideChoice::Cancel;
    }

    // A busy box with one status line.
    virtual void busyBegin(const QString &status) { Q_UNUSED(status) }
    virtual void busyEnd() {}
    // A progress box; a negative maximum hides the bar.
    virtual void progress(const QString &status, int maximum, int position)
    {
        Q_UNUSED(status) Q_UNUSED(maximum) Q_UNUSED(position)
    }
    virtual void progressEnd() {}
    // The progress box of a long write that can be abandoned: it offers
    // "Stop" until progressEnd, and progressStopped says whether it was
    // pressed (the work then undoes itself and ends).
    virtual void progressOfferStop() {}
    virtual bool progressStopped() const { return false; }
};

// Answers every question with No or Cancel and keeps the last message; for
// tools that run without anybody to ask.
class SilentDatabaseUi : public DatabaseUi
{
public:
    void showMessage(MessageKind kind, const QString &text) override
    {
        lastKind = kind;
        lastMessage = text;
    }
    bool confirm(const QString &) override { return false; }
    MissingFileChoice askMissingFile(const QString &, const QString &) override { return MissingFileChoice::Cancel; }
    QString chooseExistingFile(const QString &) override { return QString(); }
    QString chooseNewFile(const QString &) override { return QString(); }

    MessageKind lastKind = MessageKind::Information;
    QString lastMessage;
};
