// Tooltips of the controls that compute their text at the cursor (drawing zone, title
// panel): shown by the application's hint window once one is installed, else by Qt's.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class QPoint;
class QWidget;

class IAfficheurBulle
{
public:
  virtual ~IAfficheurBulle() = default;
  // An empty text hides the hint. AReaffichageMs > 0: while the mouse moves over AControle,
  // its text is asked again that long after the last move.
  virtual void AfficherBulle(QWidget* AControle, const QPoint& APositionGlobale, const std::string& ATexte,
                             std::int32_t AReaffichageMs) = 0;
  virtual void CacherBulle() = 0;
};

namespace Bulle
{
// The installed window (nullptr: Qt's tooltip); not owned.
void DefinirAfficheur(IAfficheurBulle* AAfficheur);
IAfficheurBulle* Afficheur();
void Afficher(QWidget* AControle, const QPoint& APositionGlobale, const std::string& ATexte,
              std::int32_t AReaffichageMs = 0);
void Cacher();
// A control whose tool-tip event computes its text and calls Afficher itself.
void MarquerTexteCalcule(QWidget* AControle);
bool TexteCalcule(const QWidget* AControle);
}  // namespace Bulle
