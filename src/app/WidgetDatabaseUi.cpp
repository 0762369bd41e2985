/*
 * Implements the database layer's questions, file choosers and busy/progress feedback with Qt
 * dialogs. Every dialog is parented through owner(), so it appears over the modal dialog on top or
 * else over the parent window. Questions map their buttons back onto the interface's enum answers,
 * and any other result counts as Cancel or false. The busy and progress windows are created on
 * first use, and each pushes a wait cursor that its End call pops. The destructor ends both.
 */
#include "app/WidgetDatabaseUi.h"

#include "app/FormKalvorDlgDatabaseNotExists.h"
#include "app/FormKalvorDlgLoading.h"
#include "editing/FormKalvorDlgImageQuestion.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
const QString DatabaseFilter = QStringLiteral("Kalvor Database (*.fdb)");
const QString BackupFilter = QStringLiteral("Kalvor Backup (*.fbk)");
const QString PictureFilter = QStringLiteral("All graphics (*.jpg *.jpeg *.png *.gif *.bmp)");
}

WidgetDatabaseUi::WidgetDatabaseUi(QWidget *parent)
    : m_parent(parent)
{
}

// Questions asked while a dialog such as Manage Database is open belong over
// that dialog, not behind it over the main window.
QWidget *WidgetDatabaseUi::owner() const
{
    QWidget *modal = QApplication::activeModalWidget();
    // The busy and progress windows belong to this object and are deleted by busyEnd and
    // progressEnd, so they are never used as owners; the parent is used instead. If the parent is
    // gone this is null and the dialog has no parent.
    if (!modal || modal == static_cast<QWidget *>(m_busy) || modal == static_cast<QWidget *>(m_progress))
        return m_parent;
    return modal;
}

WidgetDatabaseUi::~WidgetDatabaseUi()
{
    // Ending both here pops each wait cursor that was pushed, so the application's override-cursor
    // stack stays balanced.
    busyEnd();
    progressEnd();
}

void WidgetDatabaseUi::showMessage(MessageKind kind, const QString &text)
{
    QMessageBox box(owner());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowTitle(QStringLiteral("Kalvor 2014"));
    box.setIcon(kind == MessageKind::Error ? QMessageBox::Critical
                                            : (kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information));
    box.exec();
}

bool WidgetDatabaseUi::confirm(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No, owner());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

bool WidgetDatabaseUi::askRetry(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok | QMessageBox::Retry, owner());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Retry;
}

bool WidgetDatabaseUi::askInformation(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Yes | QMessageBox::No, owner());
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

DatabaseUi::Answer WidgetDatabaseUi::askYesNoCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    owner());
    box.setTextFormat(Qt::PlainText);
    // Escape also answers Cancel. Any result that is not Yes or No falls to the default branch and
    // is Cancel too.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

DatabaseUi::MissingFileChoice WidgetDatabaseUi::askMissingFile(const QString &fileName, const QString &folder)
{
    TfrmKalvorDlgDatabaseNotExists dialog(fileName, folder, owner());
    dialog.exec();
    // Any FiType other than the two named types maps to Cancel.
    switch (dialog.FiType) {
    case TfrmKalvorDlgDatabaseNotExists::TypeSearch:
        return MissingFileChoice::Search;
    case TfrmKalvorDlgDatabaseNotExists::TypeRemove:
        return MissingFileChoice::Remove;
    default:
        return MissingFileChoice::Cancel;
    }
}

QString WidgetDatabaseUi::chooseExistingFile(const QString &initialFolder)
{
    return QFileDialog::getOpenFileName(owner(), QStringLiteral("Open Database"), initialFolder, DatabaseFilter);
}

QString WidgetDatabaseUi::chooseNewFile(const QString &initialFolder)
{
    return QFileDialog::getSaveFileName(owner(), QStringLiteral("Create New Database"), initialFolder, DatabaseFilter);
}

QString WidgetDatabaseUi::chooseFolder(const QString &initialFolder)
{
    return QFileDialog::getExistingDirectory(owner(), QStringLiteral("Target Directory"), initialFolder);
}

QString WidgetDatabaseUi::chooseBackupFile(const QString &initialFolder)
{
    return QFileDialog::getOpenFileName(owner(), QStringLiteral("Source File (Backup)"), initialFolder, BackupFilter);
}

QString WidgetDatabaseUi::choosePictureFile(const QString &initialFolder)
{
    return QFileDialog::getOpenFileName(owner(), QStringLiteral("Open"), initialFolder, PictureFilter);
}

DatabaseUi::PictureSideChoice WidgetDatabaseUi::askPictureSide(const QString &question)
{
    TfrmKalvorDlgImageQuestion dialog(question, owner());
    dialog.exec();
    // 1 maps to Front, 2 to Back, and every other value to Cancel.
    switch (dialog.FimageType) {
    case 1: return PictureSideChoice::Front;
    case 2: return PictureSideChoice::Back;
    default: return PictureSideChoice::Cancel;
    }
}

void WidgetDatabaseUi::busyBegin(const QString &status)
{
    // Only the first call creates the window and pushes a wait cursor. Later calls just change the
    // text, so one busyEnd balances any number of busyBegin calls.
    if (!m_busy) {
        m_busy = new TfrmKalvorDlgLoadingMsgOnly(owner());
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_busy->SetStatus(status);
    m_busy->PaintNow();
}

void WidgetDatabaseUi::busyEnd()
{
    if (!m_busy)
        return;
    // Deleting the window closes it. The pointer is cleared so the next busyBegin builds a fresh
    // window and pushes one new cursor.
    delete m_busy;
    m_busy = nullptr;
    QApplication::restoreOverrideCursor();
}

void WidgetDatabaseUi::progress(const QString &status, int maximum, int position)
{
    if (!m_progress) {
        m_progress = new TfrmKalvorDlgProgress(owner());
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Status, maximum and position go straight to the one window, which is reused for every step
    // until progressEnd.
    m_progress->SetProgress(status, maximum, position);
    m_progress->PaintNow();
}

void WidgetDatabaseUi::progressOfferStop()
{
    if (!m_progress)
        progress(QStringLiteral("Loading ..."), -1, 0);
    m_progress->OfferStop();
}

bool WidgetDatabaseUi::progressStopped() const
{
    // False when there is no progress window, so a stop pressed in a window that progressEnd
    // already deleted is never reported afterwards.
    return m_progress && m_progress->FStopped;
}

void WidgetDatabaseUi::progressEnd()
{
    if (!m_progress)
        return;
    delete m_progress;
    m_progress = nullptr;
    QApplication::restoreOverrideCursor();
}
