// Free operations of the control library on controls and forms: giving the focus
// safely, the form in front, scrolling a control into view, the minimal size a
// container needs for its aligned children, re-stacking aligned controls; and what the
// structure-inspection window asks: class lineage, real visibility, state mismatches,
// controls overflowing their parent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/Geometrie.h"

class QObject;
class QWidget;
class TObject;

// Gives the focus to a visible, enabled control that can take it; whether it has it then.
bool DonnerFocusSiPossible(QWidget* AControle);

// The form in front: the top-most visible form shown modally, else the main form.
// AExclue is never answered.
QWidget* GetFichePremierPlan(QWidget* AExclue = nullptr);
// The form in front, or nil: an owner for new windows.
QWidget* ProprietairePremierPlan();
// Forms tell it when they are shown, raised or activated: the order of the windows
// above the main form is the order of those moments (the last is in front).
void NoterFormePremierPlan(QWidget* AForme);
// The object TKVSkinForm installs on itself to be followed.
QObject* SuiviPremierPlan();

// Every scroll area up the chain scrolls the control into view.
void RendreVisibleDansParents(QWidget* AControle);

// The size the container needs to show its aligned children (see the library's
// alignment: top, bottom, left, right, client), their margins, and its free children;
// ARecursive adds what nested containers need themselves.
TSize CalculerTailleMinimale(QWidget* AConteneur, bool ARecursive);
// The same with the container's own margins (when it aligns with them) and padding.
TSize TailleMinimaleAvecMarges(QWidget* AConteneur, bool ARecursive);

// Stacks controls of one parent and one edge alignment in the given order from that
// edge, their tab order following; 0 and nothing done for a mixed set or another
// alignment. Answers where the stack ends.
std::int32_t OrdonnerControlesAlignes(const std::vector<QWidget*>& AControles);

// The class of AObjet then each ancestor, " > " between them, stopping before AStop.
std::string ChaineHeritage(const QObject* AObjet, const std::string& AStop);
std::string ChaineHeritage(const TObject* AObjet, const std::string& AStop);
bool EstVisibleEcran(const QWidget* AControle);
// The widget's enabled or visible state differs from the control's own.
bool EtatIncoherent(const QWidget* AControle);
// Its client rectangle on the screen, as large as its scrolled content; false, empty,
// when it is not shown.
bool RectangleEcranVisible(const QWidget* AControle, TRect& ARect);
bool DepasseDuParent(const QWidget* AControle);
