/*
 * Declares the Qt-dialog form of DatabaseUi. Each override turns a database operation's question,
 * file choice or feedback into a window, shown over the modal dialog that is active or over the
 * given parent. At most one busy window and one progress window exist at a time.
 */
#pragma once

#include "db/DatabaseUi.h"

#include <QPointer>

class QWidget;
class TfrmKalvorDlgLoadingMsgOnly;
class TfrmKalvorDlgProgress;

// The database operations' questions and messages as dialogs over a window.
// Outside text (file names, engine messages) is always shown as plain text.
class WidgetDatabaseUi : public DatabaseUi
{
public:
    explicit WidgetDatabaseUi(QWidget *parent = nullptr);
    ~WidgetDatabaseUi() override;
    // Changes only where later dialogs appear. Windows already open keep the owner they were made
    // with.
    void setParent(QWidget *parent) { m_parent = parent; }

    void showMessage(MessageKind kind, const QString &text) override;
    bool confirm(const QString &text) override;
    bool askRetry(const QString &text) override;
    bool askInformation(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    MissingFileChoice askMissingFile(const QString &fileName, const QString &folder) override;
    QString chooseExistingFile(const QString &initialFolder) override;
    QString chooseNewFile(const QString &initialFolder) override;
    QString chooseFolder(const QString &initialFolder) override;
    QString chooseBackupFile(const QString &initialFolder) override;
    QString choosePictureFile(const QString &initialFolder) override;
    PictureSideChoice askPictureSide(const QString &question) override;
    void busyBegin(const QString &status) override;
    void busyEnd() override;
    void progress(const QString &status, int maximum, int position) override;
    void progressEnd() override;
    void progressOfferStop() override;
    bool progressStopped() const override;

private:
    QWidget *owner() const;

    // A guarded pointer: if the parent widget is destroyed it reads as null, and dialogs are then
    // made without a parent.
    QPointer<QWidget> m_parent;
    // Owned here, and non-null only from the first busyBegin until busyEnd; m_progress follows the
    // same rule with progress and progressEnd.
    TfrmKalvorDlgLoadingMsgOnly *m_busy = nullptr;
    TfrmKalvorDlgProgress *m_progress = nullptr;
};
