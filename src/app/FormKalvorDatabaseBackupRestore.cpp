/*
 * One dialog runs either a backup or a restore of the open collection, and the form type fixes
 * which at construction. The constructor builds both path panels and shows only the one for that
 * type. The action button checks the input, then hands the job to the progress panel, whose
 * finished signal comes back to OperationDone. While a job runs, ShowProgress disables the inputs
 * and both buttons, and reject and closeEvent refuse to close, so the dialog cannot go away under
 * a running task.
 */
#include "app/FormKalvorDatabaseBackupRestore.h"

#include "app/DatabaseProgressPanel.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseBackup.h"
#include "db/DatabaseDialogRules.h"
#include "db/DatabaseUi.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds a borderless panel with an explanation, a caption, and an edit with a browse button
// beside it. The caller's edit and browse pointers are filled through the references, so the
// dialog keeps them as members. Column 0 stretches so the edit takes the width.
QWidget *pathPanel(QWidget *parent, const QString &explanation, const QString &caption, QLineEdit *&edit,
                   QToolButton *&browse, const char *editName)
{
    auto *panel = new QWidget(parent);
    auto *text = new QLabel(explanation, panel);
    text->setWordWrap(true);
    edit = new QLineEdit(panel);
    edit->setObjectName(QString::fromLatin1(editName));
    browse = new QToolButton(panel);
    browse->setText(QStringLiteral("..."));
    auto *layout = new QGridLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text, 0, 0, 1, 2);
    layout->addWidget(new QLabel(caption, panel), 1, 0, 1, 2);
    layout->addWidget(edit, 2, 0);
    layout->addWidget(browse, 2, 1);
    layout->setColumnStretch(0, 1);
    return panel;
}

} // namespace

TfrmKalvorDatabaseBackupRestore::TfrmKalvorDatabaseBackupRestore(TDMKalvor &dm, DatabaseUi &ui, int formType, QWidget *parent)
    : QDialog(parent)
    , FFormType(formType == FormRestore ? FormRestore : FormBackup)
    , m_dm(dm)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("TfrmKalvorDatabaseBackupRestore"));
    setWindowTitle(QStringLiteral("Database Backup / Restore"));

    grpMain = new QGroupBox(this);
    pnlBackup = pathPanel(grpMain,
                          QStringLiteral("The backup of current database will be created in the directory you suggest. "
                                         "A backup can be restored later in case of data loss, database problems or similar."),
                          QStringLiteral("Target Directory:"), edtTargetDirectory, btnTargetDirectory, "edtTargetDirectory");
    pnlRestore = pathPanel(grpMain, QStringLiteral("Restoring a backup will overwrite the currently opened database."),
                           QStringLiteral("Source File (Backup):"), edtSourceFile, btnSourceFile, "edtSourceFile");
    auto *groupLayout = new QVBoxLayout(grpMain);
    groupLayout->addWidget(pnlBackup);
    groupLayout->addWidget(pnlRestore);

    pnlProgress = new DatabaseProgressPanel(dm, ui, this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));

    btnAction = new QPushButton(QStringLiteral("Backup / Restore"), this);
    btnAction->setObjectName(QStringLiteral("btnAction"));
    btnAction->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAction);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpMain);
    layout->addWidget(pnlProgress, 1);
    layout->addLayout(buttons);
    setMinimumWidth(500);

    connect(btnAction, &QPushButton::clicked, this, &TfrmKalvorDatabaseBackupRestore::btnActionClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKalvorDatabaseBackupRestore::reject);
    connect(btnTargetDirectory, &QToolButton::clicked, this, &TfrmKalvorDatabaseBackupRestore::btnTargetDirectoryClick);
    connect(btnSourceFile, &QToolButton::clicked, this, &TfrmKalvorDatabaseBackupRestore::btnSourceFileClick);
    connect(pnlProgress, &DatabaseProgressPanel::finished, this, &TfrmKalvorDatabaseBackupRestore::OperationDone);

    edtTargetDirectory->clear();
    edtSourceFile->clear();
    const bool backup = FFormType == FormBackup;
    pnlBackup->setVisible(backup);
    pnlRestore->setVisible(!backup);
    const QString title = backup ? QStringLiteral("Database Backup") : QStringLiteral("Database Restore");
    setWindowTitle(title);
    grpMain->setTitle(title);
    btnAction->setText(backup ? QStringLiteral("Backup") : QStringLiteral("Restore"));
    // Only the backup prefills its folder from the settings; the restore source starts empty.
    if (backup)
        edtTargetDirectory->setText(QDir::toNativeSeparators(Settings().FBackupFolder));
    // Starts idle, with the progress panel hidden and the inputs and buttons enabled.
    ShowProgress(false);
}

bool TfrmKalvorDatabaseBackupRestore::IsBusy() const
{
    return pnlProgress->isRunning();
}

void TfrmKalvorDatabaseBackupRestore::btnTargetDirectoryClick()
{
    const QString typed = QDir::fromNativeSeparators(edtTargetDirectory->text().trimmed());
    // A typed path is used as the starting folder only if it names an existing directory;
    // otherwise the folder of the open database file is offered.
    const QString start = !typed.isEmpty() && QFileInfo(typed).isDir() ? typed : QFileInfo(m_dm.currentFile()).absolutePath();
    const QString chosen = m_ui.chooseFolder(start);
    if (!chosen.isEmpty())
        edtTargetDirectory->setText(QDir::toNativeSeparators(chosen));
}

void TfrmKalvorDatabaseBackupRestore::btnSourceFileClick()
{
    const QString chosen = m_ui.chooseBackupFile(Settings().FBackupFolder);
    if (!chosen.isEmpty())
        edtSourceFile->setText(QDir::toNativeSeparators(chosen));
}

void TfrmKalvorDatabaseBackupRestore::btnActionClick()
{
    // A click while a job runs is ignored, on top of the button being disabled by ShowProgress.
    if (IsBusy())
        return;
    if (!m_dm.isConnected()) {
        m_ui.showMessage(DatabaseUi::MessageKind::Warning, QStringLiteral("No database is open."));
        return;
    }
    if (FFormType == FormBackup) {
        // The folder as WithTrailingSeparator returns it is written back to the edit, so the user
        // sees the path that was used.
        const QString folder = WithTrailingSeparator(edtTargetDirectory->text().trimmed());
        edtTargetDirectory->setText(folder);
        const QString target = PrepareBackupTarget(m_dm.currentFile(), folder, m_ui);
        // An empty target from PrepareBackupTarget means no backup is started and the dialog stays
        // as it was.
        if (target.isEmpty())
            return;
        ShowProgress(true);
        pnlProgress->startBackup(target);
        return;
    }
    const QString file = QDir::fromNativeSeparators(edtSourceFile->text().trimmed());
    // The restore goes ahead only when ConfirmRestore agrees for this file.
    if (!ConfirmRestore(file, m_ui))
        return;
    ShowProgress(true);
    pnlProgress->startRestore(file);
}

void TfrmKalvorDatabaseBackupRestore::OperationDone(bool succeeded)
{
    // Re-enables the inputs and buttons; the next line overrides its hiding of the panel.
    ShowProgress(false);
    // A failed step keeps its lines in view: they tell what the engine did.
    pnlProgress->setVisible(!succeeded);
    // Emitted before accept(), so listeners learn the outcome while the dialog is still open.
    emit operationFinished(succeeded);
    // A restored file that was put in place but failed to reopen still
    // changed the collection: the main window must let go of the old one.
    if (succeeded || (FFormType == FormRestore && !m_dm.isConnected()))
        accept();
}

void TfrmKalvorDatabaseBackupRestore::ShowProgress(bool running)
{
    grpMain->setEnabled(!running);
    pnlProgress->setVisible(running);
    // Stop is shown only while running, so after a failure the kept lines stay visible without a
    // Stop button.
    pnlProgress->btnStop->setVisible(running);
    btnAction->setEnabled(!running);
    btnCancel->setEnabled(!running);
    // Resizes the dialog to fit the progress panel appearing or disappearing.
    adjustSize();
}

void TfrmKalvorDatabaseBackupRestore::reject()
{
    // While a task runs, Escape and Cancel do nothing; the job must finish or be stopped first.
    if (IsBusy())
        return;
    QDialog::reject();
}

void TfrmKalvorDatabaseBackupRestore::closeEvent(QCloseEvent *event)
{
    if (IsBusy()) {
        // Ignoring the event keeps the window open while the task runs.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
