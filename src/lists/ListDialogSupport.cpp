/*
 * Shared helpers of the list dialogs. Three message functions use the data module's ui() when it
 * returns one, and otherwise fall back to a QMessageBox titled with the application name. An
 * apply-error report is built on them, and layout helpers set up a dialog's caption, grid,
 * OK/Cancel buttons and ribbon. No function keeps state of its own; each works only on the module
 * and widgets passed in.
 */
#include "lists/ListDialogSupport.h"

#include "db/DataModuleKalvor.h"
#include "lists/LookupListEditors.h"
#include "platform/widgets/RibbonBar.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

void ListInformation(TDMKalvor &dm, QWidget *parent, const QString &text)
{
    if (dm.ui())
        dm.ui()->showMessage(DatabaseUi::MessageKind::Information, text);
    else
        QMessageBox::information(parent, QApplication::applicationName(), text);
}

void ListError(TDMKalvor &dm, QWidget *parent, const QString &text)
{
    if (dm.ui())
        dm.ui()->showMessage(DatabaseUi::MessageKind::Error, text);
    else
        QMessageBox::critical(parent, QApplication::applicationName(), text);
}

bool ListConfirm(TDMKalvor &dm, QWidget *parent, const QString &text)
{
    if (dm.ui())
        return dm.ui()->confirm(text);
    // Without a ui(), No is the default button, so a plain Enter answers no and only an explicit
    // Yes returns true.
    return QMessageBox::question(parent, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void ListApplyError(TDMKalvor &dm, QWidget *parent, const QString &formName, const QStringList &errors)
{
    // Cleared before the handler runs, so entries left from an earlier apply do not stay alongside
    // the errors of this one.
    dm.FReconcileErrors.clear();
    dm.ReconcileErrorHandler(errors);
    ListError(dm, parent, ApplyingErrorMessage(formName, errors));
}

void PrepareListDialog(QDialog *dialog, const QString &caption, int width, int height)
{
    dialog->setWindowTitle(caption);
    dialog->resize(width, height);
}

void SetupListGrid(QTableView *grid, const QList<int> &shownColumns)
{
    // Columns are hidden by index against the model present now; a grid without a model gets no
    // column hidden, so this must run after the model is set.
    for (int c = 0; grid->model() && c < grid->model()->columnCount(); ++c)
        grid->setColumnHidden(c, !shownColumns.contains(c));
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    // Row height follows the font, for example a 13-pixel font gives 19-pixel rows.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
}

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

RibbonTab *SetupRibbonDialog(QDialog *dialog, const QList<QWidget *> &body)
{
    auto *ribbon = new RibbonBar;
    ribbon->applicationButton()->hide();
    ribbon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    RibbonTab *tab = ribbon->addTab(QStringLiteral("Edit"));
    auto *layout = new QVBoxLayout(dialog);
    // Only a bottom margin, so the ribbon sits flush with the top and sides while the body below
    // gets 6-pixel side margins from the inner layout.
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(ribbon);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(6, 0, 6, 0);
    for (int i = 0; i < body.size(); ++i)
        inner->addWidget(body[i], i == 0 ? 1 : 0);
    // The body takes stretch 1, so the spare height goes to it and not to the ribbon, whose
    // vertical policy is Maximum.
    layout->addLayout(inner, 1);
    return tab;
}
