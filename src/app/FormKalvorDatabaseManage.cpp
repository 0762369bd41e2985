/*
 * Builds the Manage Database dialog: three groups of action buttons above a progress panel, and a
 * Close button. Open, Create, Change and Remove work at once through the database helper
 * functions, then rebuild the list. Backup and Restore hand their target to DatabaseProgressPanel
 * and swap the button groups out for the panel. The panel's finished signal comes back through
 * OperationDone, which sets the flags, swaps the panels back and emits operationFinished. The
 * public b... flags only ever go from false to true, so they add up over every step taken before
 * the dialog closes. Closing is refused while the panel reports a running operation.
 */
#include "app/FormKalvorDatabaseManage.h"

#include "app/KalvorIcons.h"

#include "app/DatabaseProgressPanel.h"
#include "common/QorSettings.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseDialogRules.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmKalvorDatabaseManage::TfrmKalvorDatabaseManage(TDMKalvor &dm, DatabaseUi &ui, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("TfrmKalvorDatabaseManage"));
    setWindowTitle(QStringLiteral("Manage Database"));

    // Every action button is made the same way: 20 px icon, 140 px minimum width. None is
    // auto-default, so Enter does not fire whichever action button has focus.
    const auto button = [this](const char *text, const char *name, const char *icon) {
        auto *b = new QPushButton(KalvorIcon(QLatin1String(icon)), QString::fromLatin1(text), this);
        b->setIconSize(QSize(20, 20));
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(140);
        return b;
    };

    pnlButtons = new QWidget(this);

    auto *openCreate = new QGroupBox(QStringLiteral("Open / Create New Database"), pnlButtons);
    btnOpenDatabase = button("Open Database", "btnOpenDatabase", "open");
    btnCreateDatabase = button("Create New Database", "btnCreateDatabase", "create");
    auto *openCreateLayout = new QHBoxLayout(openCreate);
    openCreateLayout->addWidget(btnOpenDatabase);
    openCreateLayout->addWidget(btnCreateDatabase);
    openCreateLayout->addStretch(1);

    auto *changeRemove = new QGroupBox(QStringLiteral("Change / Remove Database"), pnlButtons);
    cbDatabaseList = new QComboBox(changeRemove);
    cbDatabaseList->setObjectName(QStringLiteral("cbDatabaseList"));
    // The box is sized for 40 characters, so longer captions are cut off; the tooltip connection
    // below shows the full text.
    cbDatabaseList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbDatabaseList->setMinimumContentsLength(40);
    btnChange = button("Change", "btnChange", "database");
    btnRemove = button("Remove", "btnRemove", "delete");
    auto *changeRemoveLayout = new QGridLayout(changeRemove);
    changeRemoveLayout->addWidget(new QLabel(QStringLiteral("Available Databases:"), changeRemove), 0, 0, 1, 3);
    changeRemoveLayout->addWidget(cbDatabaseList, 1, 0, 1, 3);
    changeRemoveLayout->addWidget(btnChange, 2, 0);
    changeRemoveLayout->addWidget(btnRemove, 2, 1);
    changeRemoveLayout->setColumnStretch(2, 1);

    auto *backupRestore = new QGroupBox(QStringLiteral("Backup / Restore Database"), pnlButtons);
    btnBackup = button("Backup", "btnBackup", "backup");
    btnRestore = button("Restore", "btnRestore", "restore");
    auto *backupRestoreLayout = new QHBoxLayout(backupRestore);
    backupRestoreLayout->addWidget(btnBackup);
    backupRestoreLayout->addWidget(btnRestore);
    backupRestoreLayout->addStretch(1);

    auto *buttonsLayout = new QVBoxLayout(pnlButtons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->addWidget(openCreate);
    buttonsLayout->addWidget(changeRemove);
    buttonsLayout->addWidget(backupRestore);

    // The panel works on the same data module and user-interface helper as the dialog.
    pnlProgress = new DatabaseProgressPanel(dm, ui, this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlButtons);
    // Stretch factor 1 gives the progress panel any spare height.
    layout->addWidget(pnlProgress, 1);
    layout->addLayout(bottom);
    setMinimumWidth(520);

    connect(btnOpenDatabase, &QPushButton::clicked, this, &TfrmKalvorDatabaseManage::btnOpenDatabaseClick);
    connect(btnCreateDatabase, &QPushButton::clicked, this, &TfrmKalvorDatabaseManage::btnCreateDatabaseClick);
    connect(btnChange, &QPushButton::clicked, this, &TfrmKalvorDatabaseManage::btnChangeClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmKalvorDatabaseManage::btnRemoveClick);
    connect(btnBackup, &QPushButton::clicked, this, &TfrmKalvorDatabaseManage::btnBackupClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmKalvorDatabaseManage::btnRestoreClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmKalvorDatabaseManage::accept);
    // The hint shows the whole entry, which the box may cut short.
    connect(cbDatabaseList, &QComboBox::currentTextChanged, cbDatabaseList, &QComboBox::setToolTip);
    // This is the only path by which a finished backup or restore sets its flag and brings the
    // buttons back.
    connect(pnlProgress, &DatabaseProgressPanel::finished, this, &TfrmKalvorDatabaseManage::OperationDone);

    // The buttons start visible and the panel hidden. The first FillDatabaseList starts from an
    // empty box, so it never marks the list as changed.
    ShowProgress(false);
    FillDatabaseList();
}

bool TfrmKalvorDatabaseManage::IsBusy() const
{
    return pnlProgress->isRunning();
}

// Rebuilds the list from the known-databases settings and re-enables the buttons. The flag is set
// only when a non-empty old list differs from the new one, path by path and in order. For example,
// before [a, b] and after [a] sets bDatabaseListChange, but before [] and after [a] does not.
void TfrmKalvorDatabaseManage::FillDatabaseList()
{
    QStringList before;
    for (int i = 0; i < cbDatabaseList->count(); ++i)
        before.append(cbDatabaseList->itemData(i).toString());

    cbDatabaseList->clear();
    QStringList after;
    for (const KnownDatabases::Entry &entry : KnownDatabases(Settings().FIniDatabaseUserSettings).FillDatabaseList()) {
        // The path travels as item data: a caption is for reading, and a name
        // with an apostrophe in it cannot be parsed back out of one.
        cbDatabaseList->addItem(entry.caption, entry.path);
        after.append(entry.path);
    }
    // The first entry is selected after every rebuild, so the earlier selection is not kept.
    if (cbDatabaseList->count() > 0)
        cbDatabaseList->setCurrentIndex(0);
    cbDatabaseList->setToolTip(cbDatabaseList->currentText());
    const bool haveEntry = cbDatabaseList->count() > 0;
    btnChange->setEnabled(haveEntry);
    btnRemove->setEnabled(haveEntry);
    // Backup and Restore act on the open file, so they follow the connection state, not the list.
    btnBackup->setEnabled(m_dm.isConnected());
    btnRestore->setEnabled(m_dm.isConnected());
    if (!before.isEmpty() && before != after)
        bDatabaseListChange = true;
}

// Gives the path stored as item data. With an empty box the current data is invalid and converts
// to an empty string, which the callers treat as nothing chosen.
QString TfrmKalvorDatabaseManage::SelectedDatabase() const
{
    return cbDatabaseList->currentData().toString();
}

// bDatabaseChange is set only when OpenDatabase reports success; a failure sets nothing here.
void TfrmKalvorDatabaseManage::OpenAndReport(const QString &path)
{
    if (OpenDatabase(m_dm, path, m_ui)) {
        m_ui.showMessage(DatabaseUi::MessageKind::Information, QStringLiteral("Database successfully opened."));
        bDatabaseChange = true;
    }
}

void TfrmKalvorDatabaseManage::btnOpenDatabaseClick()
{
    const QString path = m_ui.chooseExistingFile(Settings().FDatabaseFolder);
    // An empty path means the chooser was cancelled, and nothing is refreshed.
    if (path.isEmpty())
        return;
    OpenAndReport(path);
    FillDatabaseList();
}

void TfrmKalvorDatabaseManage::btnCreateDatabaseClick()
{
    const QString chosen = m_ui.chooseNewFile(Settings().FDatabaseFolder);
    if (chosen.isEmpty())
        return;
    // The extension is added before creating, so the same ".fdb" path is opened afterwards.
    const QString path = WithDatabaseExtension(chosen);
    if (!CreateDatabase(m_dm, path, false, m_ui))
        return;
    if (m_ui.confirm(QStringLiteral("Database successfully created.\nDo you want to open a new database?")))
        OpenAndReport(path);
    // The list is marked changed even when the user declines to open the new file.
    bDatabaseListChange = true;
    FillDatabaseList();
}

void TfrmKalvorDatabaseManage::btnChangeClick()
{
    const QString path = SelectedDatabase();
    if (path.isEmpty())
        return;
    OpenAndReport(path);
    FillDatabaseList();
}

void TfrmKalvorDatabaseManage::btnRemoveClick()
{
    const QString path = SelectedDatabase();
    if (path.isEmpty())
        return;
    KnownDatabases known(Settings().FIniDatabaseUserSettings);
    // The current file is passed along with the selected one; the flag is set only if the helper
    // reports the entry removed.
    if (RemoveFromKnownDatabases(known, m_dm.currentFile(), path, m_ui))
        bDatabaseListChange = true;
    FillDatabaseList();
}

void TfrmKalvorDatabaseManage::btnBackupClick()
{
    // The IsBusy check stops a second operation from starting while one is still running on the
    // panel.
    if (!m_dm.isConnected() || IsBusy())
        return;
    const QString folder = m_ui.chooseFolder(Settings().FBackupFolder);
    if (folder.isEmpty())
        return;
    // An empty target means the preparation step aborted, and the dialog stays as it was.
    const QString target = PrepareBackupTarget(m_dm.currentFile(), folder, m_ui);
    if (target.isEmpty())
        return;
    // Records which operation is running, so OperationDone can tell a backup from a restore.
    m_restoreRunning = false;
    ShowProgress(true);
    pnlProgress->startBackup(target);
}

void TfrmKalvorDatabaseManage::btnRestoreClick()
{
    if (!m_dm.isConnected() || IsBusy())
        return;
    const QString file = m_ui.chooseBackupFile(Settings().FBackupFolder);
    if (file.isEmpty() || !ConfirmRestore(file, m_ui))
        return;
    m_restoreRunning = true;
    ShowProgress(true);
    pnlProgress->startRestore(file);
}

// Restore that succeeded, or restore that failed and left no connection: bDatabaseRestore. Restore
// that failed with the connection still open: no flag. Backup that succeeded: bDatabaseBackup.
// Backup that failed: no flag.
void TfrmKalvorDatabaseManage::OperationDone(bool succeeded)
{
    if (m_restoreRunning) {
        // A restored file that failed to reopen still changed what the pages
        // show: they must let go of the old content.
        if (succeeded || !m_dm.isConnected())
            bDatabaseRestore = true;
    } else if (succeeded) {
        bDatabaseBackup = true;
    }
    ShowProgress(false);
    FillDatabaseList();
    // Emitted last, after the flags, the panels and the list are updated, so a receiver reads the
    // final state.
    emit operationFinished(succeeded);
}

// Shows either the button groups or the progress panel, never both. Close is disabled while
// running, and adjustSize fits the window to whichever is shown.
void TfrmKalvorDatabaseManage::ShowProgress(bool running)
{
    pnlButtons->setVisible(!running);
    pnlProgress->setVisible(running);
    btnClose->setEnabled(!running);
    adjustSize();
}

void TfrmKalvorDatabaseManage::reject()
{
    // Closing the window is the same as "Close", but not in the middle of a
    // backup or restore.
    if (IsBusy())
        return;
    // Because reject becomes accept, the dialog ends with Accepted whether it is closed with
    // Close, Escape or the window; the caller reads the flags, not the result.
    accept();
}

void TfrmKalvorDatabaseManage::closeEvent(QCloseEvent *event)
{
    // A window-system close is refused here too while the panel is running.
    if (IsBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
