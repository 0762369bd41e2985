#pragma once

#include "app/QorTDI.h"
#include "common/QorSettings.h"

#include <QDialog>

#include <functional>

class DatabaseUi;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TDMKalvor;

// "Settings": the user's preferences. The dialog edits a copy of the
// settings; "OK" and "Apply" store the copy, "Cancel" leaves the stored
// settings (and General.ini) as they were, whatever was changed or restored
// to defaults meanwhile. A change of the omit words rewrites the sort
// columns of the open file.
class TfrmKalvorSettings : public QDialog
{
    Q_OBJECT
public:
    TfrmKalvorSettings(TDMKalvor &dataModule, DatabaseUi &ui, QWidget *parent = nullptr);
    ~TfrmKalvorSettings() override;

    // The copy the controls are filled from and stored into.
    const TSettings &edited() const { return FSettings; }

    // What the main window supplies. Each has a harmless default.
    // Shows a look at once (preview, and the stored one again on Cancel).
    std::function<void(int colorScheme, int ribbonStyle)> applyLook;
    // Writes General.ini from Settings(); false when it could not be written.
    std::function<bool()> saveSettings;
    // "Check for Upgrade...".
    std::function<void()> checkForUpdate;
    // After OK: the pages take what changed.
    std::function<void(const SettingsChange &)> settingsChanged;
    // After the sort columns of the open file were rewritten.
    std::function<void()> dataRewritten;

    // "OK" and "Apply": the controls into the copy, the copy stored and
    // saved, the omit-word change applied to the open file. False when
    // something failed; the dialog then keeps every edit.
    bool Store();
    void RestoreDefaults();
    void AddOmitWord();
    void RemoveOmitWord();

    QTabWidget *pages;
    QComboBox *cbApplicationLanguage;
    QComboBox *cbColorScheme;
    QLineEdit *edtCurrency;
    QComboBox *cbRibbonStyle;
    QComboBox *cbCheckUpdate;
    QPushButton *btnCheckUpdate;
    QCheckBox *chkSortName;
    QCheckBox *chkSortSeries;
    QLineEdit *edtOmitWord;
    QPushButton *btnAddWord;
    QPushButton *btnRemoveWord;
    QListWidget *lstOmitWords;
    QCheckBox *chkSortCatalog;
    QLineEdit *edtDatabaseFolder;
    QLineEdit *edtBackupFolder;
    QLineEdit *edtSettingsFolder;
    QLineEdit *edtCustom1;
    QLineEdit *edtCustom2;
    QLineEdit *edtCustom3;
    QCheckBox *chkConfirmDelete;
    QCheckBox *chkConfirmClose;
    QCheckBox *chkConfirmEditing;
    QCheckBox *chkStartHome;
    QCheckBox *chkStatusEdit;
    QCheckBox *chkColumnEdit;
    QPushButton *btnRestoreDefaults;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnApply;

public slots:
    void reject() override;

private:
    QWidget *buildGeneralPage();
    QWidget *buildSortingPage();
    QWidget *buildDirectoriesPage();
    QWidget *buildCustomFieldsPage();
    QWidget *buildOtherPage();
    void FillControls();
    void ReadControls();
    void PreviewLook();
    bool ApplyOmitWords(const QStringList &oldWords, const QStringList &newWords);
    void Ok();

    TDMKalvor &m_dataModule;
    DatabaseUi &m_ui;
    TSettings FSettings;
};
