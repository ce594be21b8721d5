/*
 * Tells whether Shift and Ctrl are held, from a replaceable reading of the modifier keys or, when
 * none is set, from Qt.
 */
#include "console/mail/TouchesModificatrices.h"

#include <QGuiApplication>

namespace
{
std::function<Qt::KeyboardModifiers()>& Lecture()
{
  static std::function<Qt::KeyboardModifiers()> lecture;
  return lecture;
}

Qt::KeyboardModifiers Touches()
{
  if (Lecture()) return Lecture()();
  // Asks for the keys as they are now, not as of the last event received.
  return QGuiApplication::queryKeyboardModifiers();
}
}  // namespace

bool ShiftEtCtrlSeuls()
{
  // Only these four modifiers are compared, so the keypad flag does not matter, while Alt or Meta
  // gives false.
  const Qt::KeyboardModifiers touches =
      Touches() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return touches == (Qt::ShiftModifier | Qt::ControlModifier);
}

bool ShiftEtCtrlEnfonces()
{
  const Qt::KeyboardModifiers touches = Touches();
  return (touches & Qt::ShiftModifier) && (touches & Qt::ControlModifier);
}

void DefinirLectureTouchesModificatrices(std::function<Qt::KeyboardModifiers()> ALecture)
{
  Lecture() = std::move(ALecture);
}
