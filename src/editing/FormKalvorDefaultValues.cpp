/*
 * A dialog for the defaults new records start with. The constructor builds one input per column of
 * DefaultValueFields, an automatic-import check box and three ribbon actions, then loadValues
 * fills them from the file. SaveAndClose reads every input back, keeps only the non-empty ones and
 * writes them with the option. A refused write or an unusable input returns early, so the dialog
 * stays open with what was typed. waitCursor's guard keeps the hour-glass up only while the file
 * is read or written.
 */
#include "editing/FormKalvorDefaultValues.h"

#include "app/KalvorIcons.h"
#include "db/DataModuleKalvor.h"
#include "editing/DefaultValues.h"
#include "editing/RecordFieldInputs.h"
#include "lists/ListDialogSupport.h"
#include "platform/KalvorError.h"
#include "platform/widgets/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The hour-glass while the file is read or written.
auto waitCursor()
{
    // The returned guard restores the cursor when it is destroyed, even when a read throws. A
    // caller must keep it in a named variable for as long as the cursor should show.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

// The same column list decides which inputs RecordFieldInputs builds and so which columns
// SaveAndClose reads back.
QStringList fieldColumns()
{
    QStringList columns;
    for (const DefaultValueField &f : DefaultValueFields())
        columns.append(f.column);
    return columns;
}

} // namespace

TfrmKalvorDefaultValues::TfrmKalvorDefaultValues(TDMKalvor &dm, TDMKalvorList &lists, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("frmKalvorDefaultValues"));
    PrepareListDialog(this, QStringLiteral("Default Values"), 820, 560);

    m_inputs = new RecordFieldInputs(dm, lists, fieldColumns(), this);
    auto *options = new QGroupBox(QStringLiteral("Options:"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    chkUseInAutomaticImport = new QCheckBox(QStringLiteral("Use in Automatic Import"), options);
    chkUseInAutomaticImport->setObjectName(QStringLiteral("chkUseInAutomaticImport"));
    chkUseInAutomaticImport->setToolTip(QStringLiteral("Records added by the automatic catalogue import start with these values too."));
    optionsLayout->addWidget(chkUseInAutomaticImport);

    RibbonGroup *group = SetupRibbonDialog(this, {m_inputs, options})->addGroup(QStringLiteral("Action"));
    // Each row of names holds the object name, the caption and the icon name. The order save,
    // cancel, clear is what the structured binding further down relies on.
    QAction *buttons[3];
    const char *const names[][3] = {{"acnSaveAndClose", "Save and Close", "save"},
                                    {"acnCancelAndClose", "Cancel and Close", "clear-filter"},
                                    {"acnClearAll", "Clear All", "clear"}};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QAction(KalvorIcon(QLatin1String(names[i][2])), QLatin1String(names[i][1]), this);
        buttons[i]->setObjectName(QLatin1String(names[i][0]));
        group->addLargeButton(buttons[i]);
    }
    const auto [save, cancel, clear] = buttons;
    connect(save, &QAction::triggered, this, &TfrmKalvorDefaultValues::SaveAndClose);
    // Cancel only rejects: nothing read from the file is written back.
    connect(cancel, &QAction::triggered, this, &TfrmKalvorDefaultValues::reject);
    connect(clear, &QAction::triggered, this, &TfrmKalvorDefaultValues::ClearAll);

    loadValues();
}

QAction *TfrmKalvorDefaultValues::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TfrmKalvorDefaultValues::loadValues()
{
    QStringList unreadable;
    try {
        // The guard lives inside the try block, so the cursor is restored before any error message
        // is shown.
        const auto restore = waitCursor();
        // Stored values that cannot be used are listed in `unreadable` and never reach an input,
        // so those inputs stay empty.
        const DefaultValues stored = ReadDefaultValues(m_dm, &unreadable);
        for (auto it = stored.values.cbegin(); it != stored.values.cend(); ++it)
            m_inputs->setValue(it.key(), it.value());
        chkUseInAutomaticImport->setChecked(stored.useInAutomaticImport);
    } catch (const KalvorError &e) {
        ListError(m_dm, this, e.message());
        return;
    }
    if (unreadable.isEmpty())
        return;
    // Said once the dialog is up, over it.
    const QString text = QStringLiteral("These stored default values cannot be used and are left empty; "
                                        "Save and Close removes them:\n")
                         + unreadable.join(QLatin1Char('\n'));
    // The zero-delay timer runs once the event loop has shown the dialog, so the message sits over
    // a visible window. Because `this` is the context object, the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, this, [this, text] { ListInformation(m_dm, this, text); });
}

void TfrmKalvorDefaultValues::SaveAndClose()
{
    DefaultValues defaults;
    for (const QString &column : m_inputs->columns()) {
        QString why;
        // No value means the typed text cannot be converted, and `why` says why. A null QVariant
        // means the input is empty.
        const std::optional<QVariant> value = m_inputs->value(column, &why);
        if (!value) {
            ListError(m_dm, this, QStringLiteral("The %1 typed cannot be saved: %2.").arg(m_inputs->caption(column), why));
            m_inputs->focusInput(column);
            return;
        }
        // Empty inputs are left out, so they are not defaults and are not stored.
        if (!value->isNull())
            defaults.values.insert(column, *value);
    }
    defaults.useInAutomaticImport = chkUseInAutomaticImport->isChecked();
    QStringList errors;
    bool saved = false;
    {
        // The inner block ends the wait cursor before any error message appears.
        const auto restore = waitCursor();
        saved = WriteDefaultValues(m_dm, defaults, &errors);
    }
    if (!saved) {
        // Nothing was written; what was typed stays for another try.
        ListApplyError(m_dm, this, objectName(), errors);
        return;
    }
    accept();
}

void TfrmKalvorDefaultValues::ClearAll()
{
    m_inputs->clear();
}
