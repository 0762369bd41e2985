#pragma once

#include "db/DatabaseUi.h"
#include "output/ExportCommon.h"
#include "output/ExportRunner.h"

#include <QDialog>

#include <functional>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QVBoxLayout;
class RibbonTab;

// What the three export dialogs share: the ribbon with "Export" and
// "Cancel and Close", the records choice with its counts, and a run on the
// worker with a moving bar and Stop, the controls disabled meanwhile.
class ExportDialogBase : public QDialog
{
    Q_OBJECT
public:
    ExportDialogBase(const ExportHandOver &handOver, const QString &objectName, const QString &caption, QWidget *parent);
    ~ExportDialogBase() override;

    const ExportHandOver &handOver() const { return m_handOver; }
    ExportRecords records() const;
    // 1..3; "Selected Records" falls back to "Main Form Records" when it is
    // disabled.
    void setRecords(int digit);
    QRadioButton *recordsButton(ExportRecords records) const;
    bool isRunning() const { return m_runner.isRunning(); }
    ExportRunner &runner() { return m_runner; }
    QAction *exportAction() const { return acnExport; }
    QPushButton *stopButton() const { return m_stop; }

    // How the dialog speaks to the user; tests replace them.
    std::function<void(DatabaseUi::MessageKind, const QString &)> showMessage;
    std::function<bool(const QString &)> confirm;

    // Runs the export's work on the worker; `done` runs on this thread at
    // the end (not after Stop or a failure, which keep the dialog open with
    // its choices after the message).
    void runExport(const QString &status, ExportRunner::Work work, std::function<void(qint64 records)> done);

    // Closing while an export runs stops it first.
    void reject() override;

protected:
    // The ribbon tab's first group holds "Export" and "Cancel and Close".
    RibbonTab *ribbonTab() const { return m_tab; }
    QVBoxLayout *bodyLayout() const { return m_body; }
    QGroupBox *recordsGroup();
    // Called when the records choice changes.
    virtual void recordsChanged() {}
    // Called when "Export" is chosen.
    virtual void Export() = 0;

    QAction *acnExport = nullptr;
    QAction *acnCancel = nullptr;

private:
    void setRunning(bool running);

    ExportHandOver m_handOver;
    ExportRunner m_runner;
    RibbonTab *m_tab = nullptr;
    QWidget *m_bodyWidget = nullptr;
    QVBoxLayout *m_body = nullptr;
    QButtonGroup *m_records = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusText = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_stop = nullptr;
};

// The radio buttons of a group box, each with its id; object names are the
// prefix followed by the id.
QButtonGroup *ExportRadioGroup(QGroupBox *box, const QList<std::pair<QString, int>> &choices, const QString &prefix);
// A folder box with its browse button, starting at the box's folder when it
// exists, else at the backup folder.
QWidget *ExportFolderRow(const QString &caption, QLineEdit *box);

// A caption with a count, as the records choice shows it: "All Records (5)".
QString RecordsCaption(const QString &caption, qint64 count);
