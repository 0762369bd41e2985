#pragma once

#include <QWidget>

class NavigationPane;
class QToolButton;
class TQorTDIChildForm;

// What the window hosting the pages offers them.
class IQorTDIHost
{
public:
    virtual ~IQorTDIHost() = default;
    virtual void HandleMinimize(TQorTDIChildForm *form) = 0;
    virtual void HandleMaximize(TQorTDIChildForm *form) = 0;
    virtual void OpenFormInTab(TQorTDIChildForm *form) = 0;
    virtual void SetTabCaption(TQorTDIChildForm *form, const QString &caption) = 0;
};

// What the settings dialog changed that pages show.
struct SettingsChange
{
    bool currency = false;       // CURRENCY: money formats
    bool customCaptions = false; // RENAME_CUSTOM1 to 3: captions of lists and filters
    bool startHome = false;      // START_HOME as the dialog left it
};

// A page of the main window. It hands the window a panel for its group of
// the navigation pane and reloads when told its data changed.
class TQorTDIChildForm : public QWidget
{
    Q_OBJECT
public:
    explicit TQorTDIChildForm(const QString &caption, QWidget *parent = nullptr);

    // Called with false when the page comes forward, with true when its data
    // must be reloaded (another file, a restore, changed lookup lists).
    virtual void FormActivate(bool refresh);
    virtual bool AllowClose() { return true; }
    // The settings dialog was closed with OK; Settings() holds the new values.
    virtual void SettingsChanged(const SettingsChange &change) { Q_UNUSED(change) }
    // Brings the page back: re-docked, or restored when minimised.
    void ActivateEx();

    QString caption() const { return windowTitle(); }

    NavigationPane *FNavBar = nullptr;
    QWidget *FNavBarControl = nullptr;
    IQorTDIHost *FHost = nullptr;
    QToolButton *FMinimizedParent = nullptr;
    bool FIsDocked = true;
    bool FIsDoneShowing = false;

protected:
    void showEvent(QShowEvent *event) override;
    // Runs once, the first time the page is shown.
    virtual void FirstShow() {}
};
