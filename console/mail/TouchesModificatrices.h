// The modifier keys held right now, as the screens of the mail settings read them to
// offer their advanced modes. Tests give their own reading.
#pragma once

#include <functional>

#include <Qt>

// Shift and Ctrl held, and no other modifier.
bool ShiftEtCtrlSeuls();
// Shift and Ctrl held, whatever else is.
bool ShiftEtCtrlEnfonces();
// An empty reading goes back to the application's.
void DefinirLectureTouchesModificatrices(std::function<Qt::KeyboardModifiers()> ALecture);
