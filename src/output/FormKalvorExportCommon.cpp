/*
 * Builds the shared frame of the export dialogs: a ribbon with Export and Cancel and Close, a body
 * layout that subclasses fill, a records choice labelled with counts from the hand-over, and a
 * status bar with a progress bar and a Stop button. runExport hands a work function to the
 * ExportRunner and disables the controls through setRunning. A one-shot connection to the runner's
 * finished signal then re-enables them and reports the result. recordsGroup must run before
 * records, recordsButton or setRecords, since it creates the button group they read. The free
 * helpers build radio groups, a folder row with a browse button, and the count captions.
 */
#include "output/FormKalvorExportCommon.h"

#include "app/KalvorIcons.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "common/QorSettings.h"

QString RecordsCaption(const QString &caption, qint64 count)
{
    // The count goes in brackets after a space: "Selected Records" with 0 gives "Selected Records
    // (0)".
    return caption + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

QButtonGroup *ExportRadioGroup(QGroupBox *box, const QList<std::pair<QString, int>> &choices, const QString &prefix)
{
    // The box gets a new vertical layout; callers later reach it through box->layout() and cast it
    // back to QVBoxLayout to append more widgets.
    auto *layout = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (const auto &[caption, id] : choices) {
        auto *b = new QRadioButton(caption);
        // With prefix "rbSort" and id 2 the button is named "rbSort2".
        b->setObjectName(prefix + QString::number(id));
        // The id given here is what checkedId() returns later, so ids need not follow the order of
        // the list.
        group->addButton(b, id);
        layout->addWidget(b);
    }
    // The first entry of the list is checked, whatever its id. Callers that want another default
    // check it afterwards, which unchecks this one because a QButtonGroup is exclusive by default.
    group->button(choices.first().second)->setChecked(true);
    return group;
}

QWidget *ExportFolderRow(const QString &caption, QLineEdit *box)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption));
    // Stretch factor 1 gives the free width to the line edit and keeps the label and button at
    // their own size.
    layout->addWidget(box, 1);
    auto *browse = new QToolButton;
    browse->setText(QStringLiteral("..."));
    layout->addWidget(browse);
    // The box is the connection's context, so the handler goes away with the box.
    QObject::connect(browse, &QToolButton::clicked, box, [box] {
        const QString current = box->text().trimmed();
        // A typed folder is used as the start only when it is non-empty and exists; otherwise the
        // dialog opens at the backup folder from Settings.
        const QString start = !current.isEmpty() && QDir(current).exists() ? current : Settings().FBackupFolder;
        const QString folder = QFileDialog::getExistingDirectory(box->window(), QString(), start);
        // An empty result means the dialog was cancelled, and the box keeps its text.
        if (!folder.isEmpty())
            box->setText(QDir::toNativeSeparators(folder));
    });
    return row;
}

ExportDialogBase::ExportDialogBase(const ExportHandOver &handOver, const QString &objectName, const QString &caption,
                                   QWidget *parent)
    : QDialog(parent)
    , m_handOver(handOver)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *ribbon = new RibbonBar;
    ribbon->applicationButton()->hide();
    ribbon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_tab = ribbon->addTab(QStringLiteral("Edit"));
    acnExport = new QAction(KalvorIcon(QStringLiteral("export")), QStringLiteral("Export"), this);
    acnExport->setObjectName(QStringLiteral("acnExport"));
    acnCancel = new QAction(KalvorIcon(QStringLiteral("cancel")), QStringLiteral("Cancel and Close"), this);
    acnCancel->setObjectName(QStringLiteral("acnCancel"));
    RibbonGroup *actions = m_tab->addGroup(QStringLiteral("Actions"));
    actions->addLargeButton(acnExport);
    actions->addLargeButton(acnCancel);
    // Export is pure virtual, so this lambda runs the subclass's override.
    connect(acnExport, &QAction::triggered, this, [this] { Export(); });
    // Cancel goes through the overridden reject, which stops a running export before closing.
    connect(acnCancel, &QAction::triggered, this, &ExportDialogBase::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon);
    m_bodyWidget = new QWidget;
    m_body = new QVBoxLayout(m_bodyWidget);
    m_body->setContentsMargins(8, 8, 8, 8);
    // Subclasses add their controls to m_body through bodyLayout(). m_bodyWidget wraps them so
    // that setRunning can disable the whole body at once.
    layout->addWidget(m_bodyWidget, 1);

    m_statusBar = new QStatusBar;
    m_statusBar->setSizeGripEnabled(false);
    m_statusText = new QLabel;
    m_progress = new QProgressBar;
    m_progress->setMaximumWidth(260);
    m_progress->setTextVisible(false);
    m_stop = new QPushButton(QStringLiteral("Stop"));
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_statusBar->addWidget(m_statusText, 1);
    m_statusBar->addPermanentWidget(m_progress);
    m_statusBar->addPermanentWidget(m_stop);
    m_progress->hide();
    m_stop->hide();
    layout->addWidget(m_statusBar);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        // Stop is disabled at once so a second click sends no further request. The dialog stays in
        // its running state until finished arrives.
        m_stop->setEnabled(false);
        m_runner.requestStop();
    });
    connect(&m_runner, &ExportRunner::progress, this, [this](qint64 done, qint64 total) {
        // The bar counts in thousandths, so totals beyond int fit.
        m_progress->setMaximum(1000);
        // With done 250 and total 1000 the bar reads 250; with done 3,000,000,000 of total
        // 6,000,000,000 it reads 500; a total of zero shows an empty bar.
        m_progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
    });

    showMessage = [this](DatabaseUi::MessageKind kind, const QString &text) {
        const QString title = windowTitle();
        switch (kind) {
        case DatabaseUi::MessageKind::Information: QMessageBox::information(this, title, text); break;
        case DatabaseUi::MessageKind::Warning: QMessageBox::warning(this, title, text); break;
        case DatabaseUi::MessageKind::Error: QMessageBox::critical(this, title, text); break;
        }
    };
    confirm = [this](const QString &text) {
        // Only an explicit Yes counts; No or closing the box returns false.
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
}

ExportDialogBase::~ExportDialogBase() = default;

QGroupBox *ExportDialogBase::recordsGroup()
{
    auto *box = new QGroupBox(QStringLiteral("Records to Export"));
    auto *layout = new QVBoxLayout(box);
    m_records = new QButtonGroup(box);
    // Each row holds the caption, the ExportRecords value whose int becomes the button id, and the
    // object name.
    const std::tuple<const char *, ExportRecords, const char *> rows[] = {
        {"Main Form Records", ExportRecords::MainForm, "rbMainFormRecords"},
        {"All Records", ExportRecords::All, "rbAllRecords"},
        {"Selected Records", ExportRecords::Selected, "rbSelectedRecords"}};
    for (const auto &[caption, records, name] : rows) {
        auto *button = new QRadioButton(RecordsCaption(QLatin1String(caption), m_handOver.count(records)));
        button->setObjectName(QLatin1String(name));
        m_records->addButton(button, int(records));
        layout->addWidget(button);
    }
    // Selected Records is enabled only when the hand-over has a positive selected count and a
    // non-empty list of ids.
    recordsButton(ExportRecords::Selected)->setEnabled(m_handOver.selectedItems > 0 && !m_handOver.selectedIds.isEmpty());
    // The default is checked before the signal is connected, so building the group does not call
    // recordsChanged.
    recordsButton(ExportRecords::MainForm)->setChecked(true);
    // idToggled fires for the button turned off and for the one turned on; reacting only to on
    // calls recordsChanged once per change.
    connect(m_records, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            recordsChanged();
    });
    return box;
}

QRadioButton *ExportDialogBase::recordsButton(ExportRecords records) const
{
    // The cast holds because recordsGroup adds only QRadioButtons.
    return static_cast<QRadioButton *>(m_records->button(int(records)));
}

ExportRecords ExportDialogBase::records() const
{
    const int id = m_records->checkedId();
    // The checked id maps back to a choice: 2 gives All, 3 gives Selected, and 1 or -1 (nothing
    // checked) gives Main Form.
    return id == 2 ? ExportRecords::All : id == 3 ? ExportRecords::Selected : ExportRecords::MainForm;
}

void ExportDialogBase::setRecords(int digit)
{
    // Uses the same mapping as records(): a digit of 3 asks for Selected, and anything other than
    // 2 or 3 asks for Main Form.
    ExportRecords r = digit == 2 ? ExportRecords::All : digit == 3 ? ExportRecords::Selected : ExportRecords::MainForm;
    // When Selected is disabled, for example when nothing is selected, the choice falls back to
    // Main Form, so setRecords does not check a disabled button.
    if (!recordsButton(r)->isEnabled())
        r = ExportRecords::MainForm;
    recordsButton(r)->setChecked(true);
}

void ExportDialogBase::setRunning(bool running)
{
    m_bodyWidget->setEnabled(!running);
    acnExport->setEnabled(!running);
    // findChildren also finds acnExport and the actions a subclass parents to the dialog, such as
    // its save and load actions. Cancel stays enabled so the user can still close, which stops the
    // run.
    for (QAction *a : findChildren<QAction *>()) {
        if (a != acnCancel)
            a->setEnabled(!running);
    }
    m_progress->setVisible(running);
    m_stop->setVisible(running);
    m_stop->setEnabled(running);
    if (running) {
        m_progress->setMaximum(0); // moving until the first count arrives
        m_progress->setValue(0);
        // The override cursor is pushed here and popped in the else branch, so calls must
        // alternate true then false. runExport and its finished handler keep that pairing.
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        m_statusText->clear();
        QApplication::restoreOverrideCursor();
    }
}

void ExportDialogBase::runExport(const QString &status, ExportRunner::Work work, std::function<void(qint64 records)> done)
{
    // A second Export while the runner is busy is ignored, not queued.
    if (m_runner.isRunning())
        return;
    m_statusText->setText(status);
    setRunning(true);
    // The connection handle is shared with the lambda so the handler can disconnect itself on its
    // first call. Without this, each run would add a handler, and a later finish would call every
    // earlier done.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&m_runner, &ExportRunner::finished, this,
                          [this, done, connection](ExportRunner::Result result, qint64 records, const QString &message) {
                              disconnect(*connection);
                              // The controls are re-enabled before any message or done call, so
                              // the warning shows over a usable dialog and done may close it.
                              setRunning(false);
                              // A Failed run shows the runner's message, and Done passes the
                              // record count to done. Any other result, as after Stop, only ends
                              // the running state.
                              if (result == ExportRunner::Result::Failed)
                                  showMessage(DatabaseUi::MessageKind::Warning, message);
                              else if (result == ExportRunner::Result::Done && done)
                                  done(records);
                          });
    m_runner.start(m_handOver.databaseFile, m_handOver.connectOptions, std::move(work));
}

void ExportDialogBase::reject()
{
    if (m_runner.isRunning()) {
        // Closing while it runs stops it; the earlier file stays as it was.
        m_runner.requestStop();
        // waitForIdle blocks until the worker is idle, so the dialog closes only after the work
        // has ended.
        m_runner.waitForIdle();
    }
    QDialog::reject();
}
