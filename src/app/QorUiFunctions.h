#pragma once

class QWidget;

// The keyboard's state now, not as of the last event: callers ask in the
// middle of handlers for mouse clicks and menu commands.
bool IsCtrlDown();
bool IsShiftDown();

// Disable or enable every direct child control of one or two forms, e.g.
// while a long job runs on them.
void DisableFormControls(QWidget *form, QWidget *secondForm = nullptr);
void EnableFormControls(QWidget *form, QWidget *secondForm = nullptr);
