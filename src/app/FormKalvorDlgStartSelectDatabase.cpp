/*
 * Runs the first-start choice between creating a new collection file and opening an existing one.
 * The radio buttons decide which path field and browse button are enabled. The fields show native
 * separators and are converted back before use. On OK, the chosen file is created and opened, or
 * just opened, through the helper functions. Success sets FbOK and accepts. Failure resets the
 * field to the default file and leaves the dialog open. done is overridden, so however the dialog
 * closes, its result follows FbOK.
 */
#include "app/FormKalvorDlgStartSelectDatabase.h"

#include "db/DataModuleKalvor.h"
#include "db/DatabaseDialogRules.h"
#include "db/DatabaseUi.h"
#include "db/KalvorDataBaseManagment.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmKalvorDlgStartSelectDatabase::TfrmKalvorDlgStartSelectDatabase(TDMKalvor &dm, DatabaseUi &ui, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("TfrmKalvorDlgStartSelectDatabase"));
    setWindowTitle(QStringLiteral("Welcome to Kalvor 2014"));

    auto *heading = new QLabel(QStringLiteral("Thank you for installing Kalvor 2014"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    heading->setFont(headingFont);

    auto *language = new QGroupBox(QStringLiteral("Choose your Language"), this);
    auto *languageBox = new QComboBox(language);
    // The language box has one fixed entry and nothing is connected to it.
    languageBox->addItem(QStringLiteral("Sorry Only English Available"));
    auto *languageLayout = new QFormLayout(language);
    languageLayout->addRow(QStringLiteral("Application Language:"), languageBox);

    auto *database = new QGroupBox(QStringLiteral("Database"), this);
    rbCreateNew = new QRadioButton(QStringLiteral("Create New Database"), database);
    rbCreateNew->setObjectName(QStringLiteral("rbCreateNew"));
    rbOpenExisting = new QRadioButton(QStringLiteral("Open Existing Database"), database);
    rbOpenExisting->setObjectName(QStringLiteral("rbOpenExisting"));
    edtNewDatabase = new QLineEdit(database);
    edtNewDatabase->setObjectName(QStringLiteral("edtNewDatabase"));
    edtOpenDatabase = new QLineEdit(database);
    edtOpenDatabase->setObjectName(QStringLiteral("edtOpenDatabase"));
    btnNewDatabase = new QToolButton(database);
    btnNewDatabase->setText(QStringLiteral("..."));
    btnOpenDatabase = new QToolButton(database);
    btnOpenDatabase->setText(QStringLiteral("..."));
    auto *databaseLayout = new QGridLayout(database);
    databaseLayout->addWidget(rbCreateNew, 0, 0, 1, 2);
    databaseLayout->addWidget(edtNewDatabase, 1, 0);
    databaseLayout->addWidget(btnNewDatabase, 1, 1);
    databaseLayout->addWidget(rbOpenExisting, 2, 0, 1, 2);
    databaseLayout->addWidget(edtOpenDatabase, 3, 0);
    databaseLayout->addWidget(btnOpenDatabase, 3, 1);
    databaseLayout->setColumnStretch(0, 1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addSpacing(6);
    layout->addWidget(language);
    layout->addWidget(database);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    // Only rbCreateNew is connected: the two radios share a parent and are exclusive, so checking
    // rbOpenExisting toggles rbCreateNew off and calls chooseCreate(false).
    connect(rbCreateNew, &QRadioButton::toggled, this, [this](bool on) { chooseCreate(on); });
    connect(btnNewDatabase, &QToolButton::clicked, this, &TfrmKalvorDlgStartSelectDatabase::btnNewDatabaseClick);
    connect(btnOpenDatabase, &QToolButton::clicked, this, &TfrmKalvorDlgStartSelectDatabase::btnOpenDatabaseClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmKalvorDlgStartSelectDatabase::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmKalvorDlgStartSelectDatabase::btnCloseClick);

    // The proposal starts from the default file and fills both fields; openExisting decides which
    // radio ends up checked.
    const StartupProposal proposal = ProposeStartupDatabase(DefaultDatabaseFile());
    edtNewDatabase->setText(proposal.newFile);
    edtOpenDatabase->setText(proposal.openFile);
    // Create is checked and its field state set first. Checking rbOpenExisting afterwards flips
    // the fields through the toggled connection.
    rbCreateNew->setChecked(true);
    chooseCreate(true);
    if (proposal.openExisting)
        rbOpenExisting->setChecked(true);
}

QString TfrmKalvorDlgStartSelectDatabase::DefaultDatabaseFile()
{
    // The default file is "Kalvor.fdb" inside the default database folder.
    return DefaultDatabaseFolder() + QStringLiteral("/Kalvor.fdb");
}

void TfrmKalvorDlgStartSelectDatabase::chooseCreate(bool create)
{
    edtNewDatabase->setEnabled(create);
    btnNewDatabase->setEnabled(create);
    edtOpenDatabase->setEnabled(!create);
    btnOpenDatabase->setEnabled(!create);
}

QString TfrmKalvorDlgStartSelectDatabase::browseFolder() const
{
    // Browsing starts in the open file's folder when there is a connection, otherwise in the
    // default folder.
    return m_dm.isConnected() ? QFileInfo(m_dm.currentFile()).absolutePath() : DefaultDatabaseFolder();
}

void TfrmKalvorDlgStartSelectDatabase::btnNewDatabaseClick()
{
    const QString chosen = m_ui.chooseNewFile(browseFolder());
    // Shown with the extension already added and native separators; a cancelled chooser leaves the
    // field unchanged.
    if (!chosen.isEmpty())
        edtNewDatabase->setText(QDir::toNativeSeparators(WithDatabaseExtension(chosen)));
}

void TfrmKalvorDlgStartSelectDatabase::btnOpenDatabaseClick()
{
    const QString chosen = m_ui.chooseExistingFile(browseFolder());
    if (!chosen.isEmpty())
        edtOpenDatabase->setText(QDir::toNativeSeparators(chosen));
}

void TfrmKalvorDlgStartSelectDatabase::btnOKClick()
{
    // Native form, matching how the fields show paths; used as the fallback after a failure.
    const QString defaultFile = QDir::toNativeSeparators(DefaultDatabaseFile());
    if (rbCreateNew->isChecked()) {
        // CreateDatabase writes the ".fdb" name; open that one, not the typed one.
        const QString path = WithDatabaseExtension(QDir::fromNativeSeparators(edtNewDatabase->text()));
        // The sample question is asked before creating, so it is answered even when the creation
        // then fails.
        const bool sample = m_ui.confirm(QStringLiteral("Add a sample data to the new database?"));
        // The && means the open is tried only after a successful create, on the same extended
        // path.
        if (CreateDatabase(m_dm, path, sample, m_ui) && OpenDatabase(m_dm, path, m_ui)) {
            FbOK = true;
            accept();
            return;
        }
        // The dialog stays open with the default file in place of the failed name.
        edtNewDatabase->setText(defaultFile);
        return;
    }
    if (OpenDatabase(m_dm, QDir::fromNativeSeparators(edtOpenDatabase->text()), m_ui)) {
        FbOK = true;
        accept();
        return;
    }
    // A failed open switches to the create choice with the default file; the radio's toggled
    // signal enables the create field.
    rbCreateNew->setChecked(true);
    edtNewDatabase->setText(defaultFile);
}

void TfrmKalvorDlgStartSelectDatabase::btnCloseClick()
{
    // Clearing FbOK makes done report Rejected.
    FbOK = false;
    reject();
}

// The code passed in is ignored. For example, an accept() while FbOK is false still ends with
// Rejected, and only OK's success path gives Accepted.
void TfrmKalvorDlgStartSelectDatabase::done(int)
{
    QDialog::done(FbOK ? QDialog::Accepted : QDialog::Rejected);
}
