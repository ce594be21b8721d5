// The screen as the control library sees it: pixels per inch, work areas, the main
// form, and the table of numbered cursors that controls show by number.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/Geometrie.h"

class QCursor;
class QImage;
class QWidget;

namespace Ecran
{
// The logical DPI of the primary screen (96 without a screen).
std::int32_t PixelsPerInch();
// The logical DPI of the screen that shows AWidget.
std::int32_t PixelsPerInchDe(const QWidget* AWidget);
// The available area (without panels and docks) of the screen that shows AWidget,
// or of the primary screen.
TRect ZoneTravail(const QWidget* AWidget = nullptr);

// The application's main form: the first form created through the application; its
// closing ends the run. nullptr before it exists.
QWidget* FormePrincipale();
void DefinirFormePrincipale(QWidget* AForme);

// Numbered cursors. A number without a cursor shows the arrow.
void DefinirCurseur(std::int32_t ANumero, const QImage& AImage, std::int32_t AHotX, std::int32_t AHotY);
// The number shows the arrow again.
void OublierCurseur(std::int32_t ANumero);
bool CurseurDefini(std::int32_t ANumero);
QCursor Curseur(std::int32_t ANumero);
void AppliquerCurseur(QWidget* AWidget, std::int32_t ANumero);
// Forgets every numbered cursor.
void OublierCurseurs();
}  // namespace Ecran
