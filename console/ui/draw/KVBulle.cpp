/*
 * Sends each tooltip request to one of two back ends: the registered hint window while the global
 * pointer is set, else Qt's QToolTip. The pointer is read anew at each call and does not own the
 * window, so it must be reset before that window is destroyed.
 */
#include "console/ui/draw/KVBulle.h"

#include <QPoint>
#include <QString>
#include <QToolTip>
#include <QVariant>
#include <QWidget>

namespace
{
IAfficheurBulle* GAfficheur = nullptr;
constexpr const char* PROPRIETE_TEXTE_CALCULE = "kvBulleCalculee";
// Qt's own tooltip stays this long; a move asks again, which is its quick re-show.
constexpr int DUREE_BULLE_QT_MS = 5000;
}  // namespace

namespace Bulle
{
void DefinirAfficheur(IAfficheurBulle* AAfficheur) { GAfficheur = AAfficheur; }

IAfficheurBulle* Afficheur() { return GAfficheur; }

void Afficher(QWidget* AControle, const QPoint& APositionGlobale, const std::string& ATexte,
              std::int32_t AReaffichageMs)
{
  if (GAfficheur)
  {
    GAfficheur->AfficherBulle(AControle, APositionGlobale, ATexte, AReaffichageMs);
    return;
  }
  if (ATexte.empty()) QToolTip::hideText();
  else QToolTip::showText(APositionGlobale, QString::fromStdString(ATexte), AControle, QRect(), DUREE_BULLE_QT_MS);
}

void Cacher()
{
  if (GAfficheur) GAfficheur->CacherBulle();
  else QToolTip::hideText();
}

void MarquerTexteCalcule(QWidget* AControle) { AControle->setProperty(PROPRIETE_TEXTE_CALCULE, true); }

// A null widget counts as unmarked, and so does one never marked: the missing property reads as an
// invalid QVariant, which converts to false.
bool TexteCalcule(const QWidget* AControle)
{
  return AControle && AControle->property(PROPRIETE_TEXTE_CALCULE).toBool();
}
}  // namespace Bulle
