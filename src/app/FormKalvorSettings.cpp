/*
 * Settings dialog that edits a copy of the stored settings (FSettings) on five tabs and writes
 * them back on OK or Apply. FillControls moves the copy into the widgets and ReadControls moves it
 * back. Store takes only the edited preferences into the store and saves them, then handles the
 * sort omit-word list last: when that list changes, the open file's records are first rewritten in
 * timed slices, with a progress display and a Stop offer, and only then is the list stored. Colour
 * scheme and ribbon style are previewed live through applyLook, and Cancel restores the stored
 * look.
 */
#include "app/FormKalvorSettings.h"

#include "app/KalvorLook.h"
#include "db/DataModuleKalvor.h"
#include "db/DatabaseUi.h"
#include "db/SortOmitWords.h"
#include "platform/KalvorError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Each control gets an object name, so it can be found by name with findChild.
QCheckBox *checkBox(const QString &caption, const char *name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// A combo whose entries carry the setting's value.
QComboBox *choice(const char *name, const QList<QPair<QString, int>> &entries, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (const auto &[caption, value] : entries)
        box->addItem(caption, value);
    return box;
}

void choose(QComboBox *box, int value)
{
    // findData gives -1 for a value no entry carries, for example a stored scheme 7; the combo
    // then shows its first entry instead of having no selection.
    const int index = box->findData(value);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

int chosen(const QComboBox *box)
{
    // Reads the value carried by the entry, not its index: "Office 2010" gives 2 and "Never" gives
    // 4.
    return box->currentData().toInt();
}

QWidget *page(QTabWidget *pages, const QString &caption, const char *name)
{
    auto *widget = new QWidget(pages);
    widget->setObjectName(QLatin1String(name));
    pages->addTab(widget, caption);
    return widget;
}

// The preferences the dialog edits, taken from its copy. Everything else
// (window places, the last update check, the identity) stays as the store
// holds it: it may have moved on while the dialog was open.
void TakeEdited(const TSettings &from, TSettings &to)
{
    to.FApplicationLanguage = from.FApplicationLanguage;
    to.FColnectLanguage = from.FColnectLanguage;
    to.FCurrency = from.FCurrency;
    to.FColorScheme = from.FColorScheme;
    to.FColorSchemeName = from.FColorSchemeName;
    to.FRibbonStyle = from.FRibbonStyle;
    to.FRibbonStyleName = from.FRibbonStyleName;
    to.FCheckUpdate = from.FCheckUpdate;
    to.FSortName = from.FSortName;
    to.FSortSeries = from.FSortSeries;
    to.FSortCatalogNoAsInteger = from.FSortCatalogNoAsInteger;
    // Copied like the rest, but Store puts the old list back right after, so the words reach the
    // store only once the records agree with them.
    to.FSortOmitWord = from.FSortOmitWord;
    to.FDatabaseFolder = from.FDatabaseFolder;
    to.FBackupFolder = from.FBackupFolder;
    to.FConformationDelete = from.FConformationDelete;
    to.FConformationCloseApplication = from.FConformationCloseApplication;
    to.FConformationEditingOneByOne = from.FConformationEditingOneByOne;
    to.FStartHomeModule = from.FStartHomeModule;
    to.FMainDataStatusEdit = from.FMainDataStatusEdit;
    to.FMainDataSetDblClickTableEdit = from.FMainDataSetDblClickTableEdit;
    to.FRenameCustom1 = from.FRenameCustom1;
    to.FRenameCustom2 = from.FRenameCustom2;
    to.FRenameCustom3 = from.FRenameCustom3;
}

} // namespace

// FSettings starts from the store's current values, so edits stay in the dialog until Store runs.
TfrmKalvorSettings::TfrmKalvorSettings(TDMKalvor &dataModule, DatabaseUi &ui, QWidget *parent)
    : QDialog(parent), m_dataModule(dataModule), m_ui(ui), FSettings(Settings())
{
    setObjectName(QStringLiteral("frmKalvorSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    // Default behaviour kept in replaceable members: the look goes to ApplyKalvorLook, and saving
    // writes the store together with its current window placement and start module, as the store
    // holds them.
    applyLook = [](int scheme, int ribbonStyle) { ApplyKalvorLook(scheme, ribbonStyle); };
    saveSettings = [] {
        TSettings &s = Settings();
        return s.save(WindowPlacement{s.FAppPositionMaximized, s.FAppPositionLeft, s.FAppPositionTop, s.FAppPositionHeight,
                                      s.FAppPositionWidth},
                      s.FStartModule);
    };

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcSettings"));
    buildGeneralPage();
    buildSortingPage();
    buildDirectoriesPage();
    buildCustomFieldsPage();
    buildOtherPage();

    btnRestoreDefaults = new QPushButton(QStringLiteral("Restore Defaults"), this);
    btnRestoreDefaults->setObjectName(QStringLiteral("btnRestoreDefaults"));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRestoreDefaults);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnApply);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);

    // Apply stores without closing the dialog; OK stores, reports what changed and closes; Cancel
    // goes through the overridden reject, which undoes the preview.
    connect(btnRestoreDefaults, &QPushButton::clicked, this, &TfrmKalvorSettings::RestoreDefaults);
    connect(btnOk, &QPushButton::clicked, this, &TfrmKalvorSettings::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKalvorSettings::reject);
    connect(btnApply, &QPushButton::clicked, this, [this] { Store(); });

    // Enter in the omit-word box adds the word; no button may take it too.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);

    // Runs after every page is built, because it fills controls on all of the tabs.
    FillControls();
    pages->setCurrentIndex(0);
    resize(560, 440);
}

TfrmKalvorSettings::~TfrmKalvorSettings() = default;

QWidget *TfrmKalvorSettings::buildGeneralPage()
{
    QWidget *general = page(pages, QStringLiteral("General"), "tsGeneral");
    // A single entry; ReadControls writes "en" whatever this combo shows.
    cbApplicationLanguage = choice("cbApplicationLanguage", {{QStringLiteral("Sorry Only English Available"), 0}}, general);
    cbColorScheme = choice("cbColorScheme", {{QStringLiteral("Blue"), 1}, {QStringLiteral("Silver"), 2}, {QStringLiteral("Black"), 3}}, general);
    edtCurrency = lineEdit("edtCurrency", general);
    edtCurrency->setMaxLength(10);
    cbRibbonStyle = choice("cbRibbonStyle", {{QStringLiteral("Office 2007"), 1}, {QStringLiteral("Office 2010"), 2}}, general);
    cbCheckUpdate = choice("cbCheckUpdate",
                           {{QStringLiteral("Always"), 1}, {QStringLiteral("Once a week"), 2}, {QStringLiteral("Once a month"), 3},
                            {QStringLiteral("Never"), 4}},
                           general);
    btnCheckUpdate = new QPushButton(QStringLiteral("Check for Upgrade..."), general);
    btnCheckUpdate->setObjectName(QStringLiteral("btnCheckUpdate"));

    auto *form = new QFormLayout(general);
    form->addRow(QStringLiteral("Application Language:"), cbApplicationLanguage);
    form->addRow(QStringLiteral("Color Scheme:"), cbColorScheme);
    form->addRow(QStringLiteral("Currency:"), edtCurrency);
    form->addRow(QStringLiteral("Ribbon Style:"), cbRibbonStyle);
    form->addRow(QStringLiteral("Automatically Check for Upgrade:"), cbCheckUpdate);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(btnCheckUpdate);
    checkRow->addStretch(1);
    form->addRow(QString(), checkRow);

    // Each change of scheme or ribbon style applies the look at once as a preview. FillControls
    // blocks these signals, so only the user's own choices trigger a preview.
    connect(cbColorScheme, &QComboBox::currentIndexChanged, this, &TfrmKalvorSettings::PreviewLook);
    connect(cbRibbonStyle, &QComboBox::currentIndexChanged, this, &TfrmKalvorSettings::PreviewLook);
    // The button does nothing while checkForUpdate is empty.
    connect(btnCheckUpdate, &QPushButton::clicked, this, [this] {
        if (checkForUpdate)
            checkForUpdate();
    });
    return general;
}

QWidget *TfrmKalvorSettings::buildSortingPage()
{
    QWidget *sorting = page(pages, QStringLiteral("Sorting"), "tsSorting");
    chkSortName = checkBox(QStringLiteral("Name"), "chkSortName", sorting);
    chkSortSeries = checkBox(QStringLiteral("Series"), "chkSortSeries", sorting);
    edtOmitWord = lineEdit("edtOmitWord", sorting);
    btnAddWord = new QPushButton(QStringLiteral("Add"), sorting);
    btnAddWord->setObjectName(QStringLiteral("btnAddWord"));
    btnRemoveWord = new QPushButton(QStringLiteral("Remove"), sorting);
    btnRemoveWord->setObjectName(QStringLiteral("btnRemoveWord"));
    lstOmitWords = new QListWidget(sorting);
    lstOmitWords->setObjectName(QStringLiteral("lstOmitWords"));
    chkSortCatalog = checkBox(QStringLiteral("Sort Catalog Codes as Numbers"), "chkSortCatalog", sorting);

    auto *layout = new QVBoxLayout(sorting);
    auto *which = new QHBoxLayout;
    which->addWidget(chkSortName);
    which->addWidget(chkSortSeries);
    which->addStretch(1);
    layout->addLayout(which);
    layout->addWidget(new QLabel(QStringLiteral("Omit the following words when sorting:"), sorting));
    auto *words = new QGridLayout;
    words->addWidget(edtOmitWord, 0, 0);
    words->addWidget(btnAddWord, 0, 1);
    // The list spans rows 1 and 2 of column 0, so Remove sits beside the top of the list.
    words->addWidget(lstOmitWords, 1, 0, 2, 1);
    words->addWidget(btnRemoveWord, 1, 1, Qt::AlignTop);
    layout->addLayout(words, 1);
    layout->addWidget(chkSortCatalog);

    connect(btnAddWord, &QPushButton::clicked, this, &TfrmKalvorSettings::AddOmitWord);
    connect(edtOmitWord, &QLineEdit::returnPressed, this, &TfrmKalvorSettings::AddOmitWord);
    connect(btnRemoveWord, &QPushButton::clicked, this, &TfrmKalvorSettings::RemoveOmitWord);
    return sorting;
}

QWidget *TfrmKalvorSettings::buildDirectoriesPage()
{
    QWidget *directories = page(pages, QStringLiteral("Directories"), "tsDirectories");
    auto *form = new QFormLayout(directories);
    // Builds one form row with an edit and a browse button. The folder chosen through m_ui
    // replaces the edit text; an empty result leaves the text as it was.
    const auto folderRow = [this, directories, form](const QString &caption, const char *name) {
        QLineEdit *edit = lineEdit(name, directories);
        auto *browse = new QToolButton(directories);
        browse->setText(QStringLiteral("..."));
        browse->setObjectName(QString(QLatin1String(name) + QStringLiteral("Browse")));
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        form->addRow(caption, row);
        connect(browse, &QToolButton::clicked, this, [this, edit] {
            const QString folder = m_ui.chooseFolder(edit->text());
            if (!folder.isEmpty())
                edit->setText(QDir::toNativeSeparators(folder));
        });
        return edit;
    };
    edtDatabaseFolder = folderRow(QStringLiteral("Database Folder:"), "edtDatabaseFolder");
    edtBackupFolder = folderRow(QStringLiteral("Backup Folder:"), "edtBackupFolder");
    // Shown for reference only: ReadControls never reads it back.
    edtSettingsFolder = lineEdit("edtSettingsFolder", directories);
    edtSettingsFolder->setReadOnly(true);
    form->addRow(QStringLiteral("Settings Folder:"), edtSettingsFolder);
    return directories;
}

QWidget *TfrmKalvorSettings::buildCustomFieldsPage()
{
    QWidget *custom = page(pages, QStringLiteral("Custom Fields"), "tsCustomFields");
    auto *form = new QFormLayout(custom);
    edtCustom1 = lineEdit("edtCustom1", custom);
    edtCustom2 = lineEdit("edtCustom2", custom);
    edtCustom3 = lineEdit("edtCustom3", custom);
    // Custom field captions are capped at 50 characters.
    for (QLineEdit *edit : {edtCustom1, edtCustom2, edtCustom3})
        edit->setMaxLength(50);
    form->addRow(QStringLiteral("Custom 1 ="), edtCustom1);
    form->addRow(QStringLiteral("Custom 2 ="), edtCustom2);
    form->addRow(QStringLiteral("Custom 3 ="), edtCustom3);
    return custom;
}

QWidget *TfrmKalvorSettings::buildOtherPage()
{
    QWidget *other = page(pages, QStringLiteral("Other"), "tsOther");
    auto *layout = new QVBoxLayout(other);
    // Moves check boxes that were created with the page as their parent into a new group box, and
    // stacks that box in the page's layout.
    const auto group = [other, layout](const QString &caption, std::initializer_list<QCheckBox *> boxes) {
        auto *box = new QGroupBox(caption, other);
        auto *inner = new QVBoxLayout(box);
        for (QCheckBox *check : boxes) {
            check->setParent(box);
            inner->addWidget(check);
        }
        layout->addWidget(box);
    };
    chkConfirmDelete = checkBox(QStringLiteral("When deleting records"), "chkConfirmDelete", other);
    chkConfirmClose = checkBox(QStringLiteral("When closing application"), "chkConfirmClose", other);
    chkConfirmEditing = checkBox(QStringLiteral("When editing one by one (using left - right)"), "chkConfirmEditing", other);
    chkStartHome = checkBox(QStringLiteral("Always show Home module"), "chkStartHome", other);
    chkStatusEdit = checkBox(QStringLiteral("Enable status editing"), "chkStatusEdit", other);
    chkColumnEdit = checkBox(QStringLiteral("Enable column editing"), "chkColumnEdit", other);
    group(QStringLiteral("Ask for confirmation"), {chkConfirmDelete, chkConfirmClose, chkConfirmEditing});
    group(QStringLiteral("On Startup "), {chkStartHome});
    group(QStringLiteral("Editing in table view"), {chkStatusEdit, chkColumnEdit});
    layout->addStretch(1);
    return other;
}

void TfrmKalvorSettings::FillControls()
{
    const TSettings &s = FSettings;
    {
        // The preview follows the user's choice, not the filling.
        const QSignalBlocker scheme(cbColorScheme);
        const QSignalBlocker ribbon(cbRibbonStyle);
        choose(cbColorScheme, s.FColorScheme);
        choose(cbRibbonStyle, s.FRibbonStyle);
    }
    // The only entry, since language is not configurable.
    cbApplicationLanguage->setCurrentIndex(0);
    edtCurrency->setText(s.FCurrency);
    choose(cbCheckUpdate, s.FCheckUpdate);
    chkSortName->setChecked(s.FSortName);
    chkSortSeries->setChecked(s.FSortSeries);
    chkSortCatalog->setChecked(s.FSortCatalogNoAsInteger);
    lstOmitWords->clear();
    // Blank or whitespace-only words are not shown. Because Store rebuilds the list from the
    // widget, they are dropped on save: a stored list of "the" and " " becomes just "the".
    for (const QString &word : s.FSortOmitWord) {
        if (!word.trimmed().isEmpty())
            lstOmitWords->addItem(word);
    }
    edtOmitWord->clear();
    // Folders are shown with native separators; ReadControls converts them back and trims them.
    edtDatabaseFolder->setText(QDir::toNativeSeparators(s.FDatabaseFolder));
    edtBackupFolder->setText(QDir::toNativeSeparators(s.FBackupFolder));
    edtSettingsFolder->setText(QDir::toNativeSeparators(s.FUserStuffPath));
    edtCustom1->setText(s.FRenameCustom1);
    edtCustom2->setText(s.FRenameCustom2);
    edtCustom3->setText(s.FRenameCustom3);
    chkConfirmDelete->setChecked(s.FConformationDelete);
    chkConfirmClose->setChecked(s.FConformationCloseApplication);
    chkConfirmEditing->setChecked(s.FConformationEditingOneByOne);
    chkStartHome->setChecked(s.FStartHomeModule);
    chkStatusEdit->setChecked(s.FMainDataStatusEdit);
    chkColumnEdit->setChecked(s.FMainDataSetDblClickTableEdit);
}

void TfrmKalvorSettings::ReadControls()
{
    TSettings &s = FSettings;
    // Language fields are fixed to "en", and the language combo is not read.
    s.FApplicationLanguage = QStringLiteral("en");
    s.FColnectLanguage = QStringLiteral("en");
    s.FCurrency = edtCurrency->text();
    s.FColorScheme = chosen(cbColorScheme);
    s.FRibbonStyle = chosen(cbRibbonStyle);
    // The names are derived from the numbers on every read, and the scheme name depends on the
    // ribbon style as well.
    s.FRibbonStyleName = RibbonStyleName(s.FRibbonStyle);
    s.FColorSchemeName = ColorSchemeName(s.FColorScheme, s.FRibbonStyle);
    s.FCheckUpdate = chosen(cbCheckUpdate);
    s.FSortName = chkSortName->isChecked();
    s.FSortSeries = chkSortSeries->isChecked();
    s.FSortCatalogNoAsInteger = chkSortCatalog->isChecked();
    // Rebuilt from the widget in display order, so additions and removals made in the dialog carry
    // over.
    s.FSortOmitWord.clear();
    for (int i = 0; i < lstOmitWords->count(); ++i)
        s.FSortOmitWord.append(lstOmitWords->item(i)->text());
    s.FDatabaseFolder = QDir::fromNativeSeparators(edtDatabaseFolder->text().trimmed());
    s.FBackupFolder = QDir::fromNativeSeparators(edtBackupFolder->text().trimmed());
    s.FConformationDelete = chkConfirmDelete->isChecked();
    s.FConformationCloseApplication = chkConfirmClose->isChecked();
    s.FConformationEditingOneByOne = chkConfirmEditing->isChecked();
    s.FStartHomeModule = chkStartHome->isChecked();
    s.FMainDataStatusEdit = chkStatusEdit->isChecked();
    s.FMainDataSetDblClickTableEdit = chkColumnEdit->isChecked();
    s.FRenameCustom1 = edtCustom1->text().trimmed();
    s.FRenameCustom2 = edtCustom2->text().trimmed();
    s.FRenameCustom3 = edtCustom3->text().trimmed();
}

void TfrmKalvorSettings::PreviewLook()
{
    // Applies the combos' look without storing it; reject or a later OK decides what remains.
    if (applyLook)
        applyLook(chosen(cbColorScheme), chosen(cbRibbonStyle));
}

void TfrmKalvorSettings::AddOmitWord()
{
    // Works on a copy of the widget's texts. When the result is Added, the widget receives the
    // word as Add appended it to that copy, not the raw edit text.
    QStringList words;
    for (int i = 0; i < lstOmitWords->count(); ++i)
        words.append(lstOmitWords->item(i)->text());
    switch (SortOmitWords::Add(words, edtOmitWord->text())) {
    case SortOmitWords::AddResult::Added: lstOmitWords->addItem(words.constLast()); break;
    case SortOmitWords::AddResult::Duplicate: m_ui.showMessage(DatabaseUi::MessageKind::Warning, QStringLiteral("This word already exists.")); break;
    case SortOmitWords::AddResult::Invalid:
        m_ui.showMessage(DatabaseUi::MessageKind::Warning,
                         QStringLiteral("An omitted word is a single word: it cannot hold a blank or \";\"."));
        break;
    // An empty entry is ignored without a message.
    case SortOmitWords::AddResult::Empty: break;
    }
    // Focus returns to the edit with its text selected, so the next word replaces it. The last
    // row, which holds a newly added word, becomes current.
    edtOmitWord->setFocus();
    edtOmitWord->selectAll();
    if (lstOmitWords->count() > 0)
        lstOmitWords->setCurrentRow(lstOmitWords->count() - 1);
}

void TfrmKalvorSettings::RemoveOmitWord()
{
    // -1 means no row is current, and nothing is removed. takeItem hands the item over, so it is
    // deleted here.
    const int row = lstOmitWords->currentRow();
    if (row >= 0)
        delete lstOmitWords->takeItem(row);
}

void TfrmKalvorSettings::RestoreDefaults()
{
    // The default database folder is the open file's folder; for example, /data/notes.fdb gives
    // /data. With no file open, the settings folder is used instead.
    const QString databaseFolder = m_dataModule.isConnected() ? QFileInfo(m_dataModule.currentFile()).absolutePath() : QString();
    FSettings.resetToDefaults(databaseFolder.isEmpty() ? FSettings.FUserStuffPath : databaseFolder);
    FillControls();
    // FillControls blocked the combo signals, so the default look is previewed explicitly here.
    PreviewLook();
}

bool TfrmKalvorSettings::Store()
{
    ReadControls();
    TSettings &stored = Settings();
    // Snapshot of the whole store, used to put everything back if the first save fails.
    const TSettings before = stored;
    const QStringList oldWords = before.FSortOmitWord;
    const QStringList newWords = FSettings.FSortOmitWord;

    // Everything but the omit words first: the word list is only stored
    // once the file's sort columns agree with it.
    TakeEdited(FSettings, stored);
    // The first save keeps the old words, so the file's sort columns and the stored list never
    // disagree.
    stored.FSortOmitWord = oldWords;
    if (!saveSettings()) {
        // Nothing edited stays in memory after a failed save: the store is back to its state
        // before this call.
        stored = before;
        m_ui.showMessage(DatabaseUi::MessageKind::Error,
                         QStringLiteral("The settings could not be saved to \"") + QDir::toNativeSeparators(before.FIniGeneralUserSettings)
                             + QStringLiteral("\"."));
        return false;
    }
    // When ChangedWords finds nothing that needs a rewrite but the lists still differ, the new
    // list is saved without touching any records.
    if (SortOmitWords::ChangedWords(oldWords, newWords).isEmpty()) {
        if (oldWords != newWords) {
            stored.FSortOmitWord = newWords;
            saveSettings();
        }
        return true;
    }
    // If the rewrite fails or is stopped, the old words stay stored while the other preferences
    // are already saved. With no open file, ApplyOmitWords succeeds and the new words are stored
    // straight away.
    if (!ApplyOmitWords(oldWords, newWords))
        return false;
    stored.FSortOmitWord = newWords;
    if (!saveSettings()) {
        m_ui.showMessage(DatabaseUi::MessageKind::Error,
                         QStringLiteral("The settings could not be saved to \"") + QDir::toNativeSeparators(before.FIniGeneralUserSettings)
                             + QStringLiteral("\"."));
        return false;
    }
    return true;
}

bool TfrmKalvorSettings::ApplyOmitWords(const QStringList &oldWords, const QStringList &newWords)
{
    // With no open collection there are no records to rewrite, and the change counts as done.
    if (!m_dataModule.isConnected())
        return true;
    SortOmitWordsRewrite rewrite(m_dataModule.ADConnection1, oldWords, newWords);
    bool finished = false;
    bool stopped = false;
    QString error;
    // Slices run from the event loop, so the window paints and Stop is
    // seen between them.
    QEventLoop loop;
    // A zero-interval timer fires whenever the loop is idle, so slices follow each other while
    // paint and input events still get through.
    QTimer slices;
    slices.setInterval(0);
    connect(&slices, &QTimer::timeout, &loop, [&] {
        try {
            // Stop is checked before each slice. Stopping calls rewrite.stop() and quits without
            // committing.
            if (m_ui.progressStopped()) {
                stopped = true;
                rewrite.stop();
                loop.quit();
                return;
            }
            // Each step works for about 100 ms and returns true once every record is done.
            finished = rewrite.step(100ms);
            // qMax keeps the range at least 1 and qMin keeps the value within the total; with a
            // total of 0 the bar shows 0 of 1.
            m_ui.progress(QStringLiteral("Updating Records..."), qMax(rewrite.total(), 1), qMin(rewrite.done(), rewrite.total()));
            if (finished) {
                // Committed only after the final step, so a stop or an error leaves the records
                // uncommitted.
                rewrite.commit();
                loop.quit();
            }
        } catch (const KalvorError &e) {
            error = e.message();
            finished = false;
            loop.quit();
        }
    });
    // The dialog is disabled while the nested loop runs, so its buttons cannot start another
    // Store.
    setEnabled(false);
    m_ui.progress(QStringLiteral("Updating Records..."), 1, 0);
    m_ui.progressOfferStop();
    slices.start();
    loop.exec();
    slices.stop();
    m_ui.progressEnd();
    setEnabled(true);
    if (!error.isEmpty()) {
        m_ui.showMessage(DatabaseUi::MessageKind::Error,
                         QStringLiteral("Error at Applying Data.\nForm: frmKalvorSettings\nError Message: ") + error);
        return false;
    }
    // A stop returns false without any message.
    if (stopped || !finished)
        return false;
    // The caller is told that records changed only after a committed rewrite.
    if (dataRewritten)
        dataRewritten();
    return true;
}

void TfrmKalvorSettings::Ok()
{
    // Compared against the store as it was before this OK. After an Apply, the store already holds
    // the edits, so the OK that follows reports no currency or caption change.
    const TSettings before = Settings();
    if (!Store())
        return;
    const TSettings &now = Settings();
    SettingsChange change;
    change.currency = now.FCurrency != before.FCurrency;
    change.customCaptions = now.FRenameCustom1 != before.FRenameCustom1 || now.FRenameCustom2 != before.FRenameCustom2
                            || now.FRenameCustom3 != before.FRenameCustom3;
    // Carries the setting's current value, not whether it changed.
    change.startHome = now.FStartHomeModule;
    if (settingsChanged)
        settingsChanged(change);
    // Reached only when Store succeeded; on failure the dialog stays open after the message.
    accept();
}

void TfrmKalvorSettings::reject()
{
    // Whatever was previewed goes; the stored look comes back.
    if (applyLook)
        applyLook(Settings().FColorScheme, Settings().FRibbonStyle);
    QDialog::reject();
}
