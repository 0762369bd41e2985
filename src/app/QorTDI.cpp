/*
 * Base behaviour for a page: its caption is its window title, it returns through its host, and
 * FirstShow runs once, on the first show.
 */
#include "app/QorTDI.h"

TQorTDIChildForm::TQorTDIChildForm(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(caption);
}

void TQorTDIChildForm::FormActivate(bool refresh)
{
    Q_UNUSED(refresh)
}

void TQorTDIChildForm::ActivateEx()
{
    if (!FHost)
        return;
    // A page that has a minimised button is first handed back through HandleMaximize, and only
    // then opened in its tab.
    if (FMinimizedParent)
        FHost->HandleMaximize(this);
    FHost->OpenFormInTab(this);
}

void TQorTDIChildForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FIsDoneShowing) {
        FIsDoneShowing = true;
        FirstShow();
    }
}
