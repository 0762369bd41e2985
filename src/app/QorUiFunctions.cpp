/*
 * Reads the live Ctrl and Shift state, and switches the direct child widgets of up to two forms on
 * or off together. A null form is skipped, so one helper serves both the one-form and the two-form
 * calls.
 */
#include "app/QorUiFunctions.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

void setControlsEnabled(QWidget *form, bool enabled)
{
    if (!form)
        return;
    // Direct children are enough: a disabled container in Qt also disables every widget inside it.
    const auto children = form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Dialogs owned by the form are windows of their own, not its controls.
        if (!child->isWindow())
            child->setEnabled(enabled);
    }
}

} // namespace

bool IsCtrlDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool IsShiftDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void DisableFormControls(QWidget *form, QWidget *secondForm)
{
    setControlsEnabled(form, false);
    setControlsEnabled(secondForm, false);
}

void EnableFormControls(QWidget *form, QWidget *secondForm)
{
    setControlsEnabled(form, true);
    setControlsEnabled(secondForm, true);
}
