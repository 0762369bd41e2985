#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QDialogButtonBox;
class QTableView;
class RibbonTab;
class QWidget;
class TDMKalvor;

// Messages and questions of the list dialogs go through the main data
// module's DatabaseUi, so the dialogs ask the same way the rest of the program
// does and tests can answer them.
void ListInformation(TDMKalvor &dm, QWidget *parent, const QString &text);
void ListError(TDMKalvor &dm, QWidget *parent, const QString &text);
bool ListConfirm(TDMKalvor &dm, QWidget *parent, const QString &text);
// Records the refused rows in the module's reconcile list and shows the
// applying-error message.
void ListApplyError(TDMKalvor &dm, QWidget *parent, const QString &formName, const QStringList &errors);
// Caption and a sensible first size; the look (Fusion and the palette) comes
// from the application.
void PrepareListDialog(QDialog *dialog, const QString &caption, int width, int height);

// A read-only grid of whole rows, one selected at a time, with only the named
// columns shown (logical indexes of the model).
void SetupListGrid(QTableView *grid, const QList<int> &shownColumns);
// OK and Cancel wired to the dialog; OK is the default button, so Enter presses it.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);
// Lays out a dialog with a ribbon (one tab "Edit", no application menu) over
// the given widgets; the first widget takes the spare height. Returns the tab
// for the caller's groups.
RibbonTab *SetupRibbonDialog(QDialog *dialog, const QList<QWidget *> &body);
