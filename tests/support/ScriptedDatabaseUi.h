#pragma once

#include "db/DatabaseUi.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

// Answers the questions of database operations and dialogs as a test scripts
// them, and keeps everything that was said.
class ScriptedDatabaseUi : public DatabaseUi
{
public:
    void showMessage(MessageKind kind, const QString &text) override { messages.append({kind, text}); }
    // Answers from the script in turn ('y' or 'n'), then defaultAnswer.
    bool confirm(const QString &text) override
    {
        questions.append(text);
        if (answers.isEmpty())
            return defaultAnswer;
        const QChar answer = answers.front();
        answers.remove(0, 1);
        return answer == QLatin1Char('y');
    }
    // 'y', 'n' or 'c' (Cancel) from the same script.
    Answer askYesNoCancel(const QString &text) override
    {
        const bool cancel = answers.startsWith(QLatin1Char('c'));
        if (cancel) {
            questions.append(text);
            answers.remove(0, 1);
            return Answer::Cancel;
        }
        return confirm(text) ? Answer::Yes : Answer::No;
    }
    MissingFileChoice askMissingFile(const QString &, const QString &) override
    {
        ++missingAsked;
        return missingChoice;
    }
    QString chooseExistingFile(const QString &initial) override { return chosen(initial, existingFile); }
    QString chooseNewFile(const QString &initial) override { return chosen(initial, newFile); }
    QString chooseFolder(const QString &initial) override { return chosen(initial, folder); }
    QString chooseBackupFile(const QString &initial) override { return chosen(initial, backupFile); }
    QString choosePictureFile(const QString &initial) override { return chosen(initial, pictureFile); }
    // Sides from their own script in turn ('f', 'b' or 'c'), then Cancel.
    PictureSideChoice askPictureSide(const QString &question) override
    {
        questions.append(question);
        const QChar side = sides.isEmpty() ? QLatin1Char('c') : sides.front();
        if (!sides.isEmpty())
            sides.remove(0, 1);
        return side == QLatin1Char('f') ? PictureSideChoice::Front : side == QLatin1Char('b') ? PictureSideChoice::Back : PictureSideChoice::Cancel;
    }

    void busyBegin(const QString &status) override { busyStatuses.append(status); }
    // Called where a progress box would paint (and let timers run).
    void progress(const QString &status, int maximum, int position) override
    {
        if (onProgress)
            onProgress(status, maximum, position);
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &m : messages)
            texts.append(m.second);
        return texts;
    }
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().second; }

    QList<QPair<MessageKind, QString>> messages;
    QStringList questions;
    QStringList busyStatuses; // every busy box, in turn
    std::function<void(const QString &, int, int)> onProgress;
    QStringList initialFolders; // where each file or folder choice started
    QString answers;
    bool defaultAnswer = false;
    int missingAsked = 0;
    MissingFileChoice missingChoice = MissingFileChoice::Cancel;
    QString existingFile;
    QString newFile;
    QString folder;
    QString backupFile;
    QString pictureFile;
    QString sides;

private:
    QString chosen(const QString &initial, const QString &answer)
    {
        initialFolders.append(initial);
        return answer;
    }
};
