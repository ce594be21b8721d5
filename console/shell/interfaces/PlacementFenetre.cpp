#include "console/shell/interfaces/PlacementFenetre.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <charconv>

#include "console/ui/forms/KVForm.h"
#include "framework/core/SystemeHote.h"
#include "platform/gui/Ecran.h"

namespace
{
std::string Cle(const std::vector<std::string>& AChemin)
{
  std::string cle = CleBaseRegistre() + "\\Windows";
  for (const std::string& e : AChemin) cle += "\\" + e;
  return cle;
}

bool LireEntier(const std::string& ATexte, std::int32_t& AValeur)
{
  const char* fin = ATexte.data() + ATexte.size();
  const auto r = std::from_chars(ATexte.data(), fin, AValeur);
  return r.ec == std::errc() && r.ptr == fin;
}

bool LireBooleen(const std::string& ATexte, bool& AValeur)
{
  if (ATexte == "1" || ATexte == "True" || ATexte == "true" || ATexte == "-1")
    AValeur = true;
  else if (ATexte == "0" || ATexte == "False" || ATexte == "false")
    AValeur = false;
  else
    return false;
  return true;
}

QRect Rectangle(std::int32_t AGauche, std::int32_t AHaut, std::int32_t ADroite, std::int32_t ABas)
{
  return QRect(QPoint(AGauche, AHaut), QPoint(ADroite - 1, ABas - 1));
}

// The union of the screens' areas.
QRegion Bureau()
{
  QRegion r;
  for (const QScreen* e : QGuiApplication::screens()) r += e->geometry();
  return r;
}

QScreen* EcranLePlusProche(const QPoint& APoint)
{
  QScreen* meilleur = QGuiApplication::primaryScreen();
  std::int64_t distance = -1;
  for (QScreen* e : QGuiApplication::screens())
  {
    const QRect g = e->geometry();
    const std::int64_t dx = APoint.x() < g.left() ? g.left() - APoint.x() : APoint.x() > g.right() ? APoint.x() - g.right() : 0;
    const std::int64_t dy = APoint.y() < g.top() ? g.top() - APoint.y() : APoint.y() > g.bottom() ? APoint.y() - g.bottom() : 0;
    if (distance < 0 || dx * dx + dy * dy < distance)
    {
      distance = dx * dx + dy * dy;
      meilleur = e;
    }
  }
  return meilleur;
}

QScreen* EcranDeLaFormePrincipale()
{
  if (const QWidget* principale = Ecran::FormePrincipale())
    if (QScreen* e = principale->screen()) return e;
  return QGuiApplication::primaryScreen();
}

// The rectangle of the centring kind: the form's size centred on AEcran (kind 1), or 80 %
// of the primary work area centred on it (kind 2).
QRect Centrer(const QSize& ATaille, QScreen* AEcran, TypeCentrage ACentrage)
{
  if (ACentrage == tcQuatreVingtPourCent)
  {
    const QRect w = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize t(w.width() * 8 / 10, w.height() * 8 / 10);
    return QRect(w.left() + (w.width() - t.width()) / 2, w.top() + (w.height() - t.height()) / 2, t.width(), t.height());
  }
  const QRect w = AEcran->availableGeometry();
  return QRect(w.left() + (w.width() - ATaille.width()) / 2, w.top() + (w.height() - ATaille.height()) / 2,
               ATaille.width(), ATaille.height());
}

// ARect: the client area's. The form is placed by its frame's corner where Qt knows the
// frame, by its client area's where it does not yet (no window manager has framed it).
void Appliquer(TKVCustomForm* AForme, const QRect& ARect, bool AMaximise)
{
  AForme->resize(ARect.size());
  const QPoint coin = ARect.topLeft() - (AForme->geometry().topLeft() - AForme->frameGeometry().topLeft());
  AForme->SetRectPlacement(Rect(coin.x(), coin.y(), coin.x() + ARect.width(), coin.y() + ARect.height()));
  if (AMaximise) AForme->setWindowState(AForme->windowState() | Qt::WindowMaximized);
}
}  // namespace

bool LirePlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin, const std::string& ASuffixe,
                          TypePlacementFenetre& APlacement)
{
  TRegistre* registre = RegistreProcessus();
  if (!registre) return false;
  const std::string texte = registre->LireUserClef(Cle(AChemin), AForme->ClassName() + ASuffixe);
  if (registre->WasError()) return false;
  std::vector<std::string> parties(1);
  for (char c : texte)
    if (c == ';')
      parties.emplace_back();
    else
      parties.back() += c;
  TypePlacementFenetre p;
  if (parties.size() != 5 || !LireBooleen(parties[0], p.Maximise) || !LireEntier(parties[1], p.Haut) ||
      !LireEntier(parties[2], p.Gauche) || !LireEntier(parties[3], p.Bas) || !LireEntier(parties[4], p.Droite))
    return false;
  p.Ecran = QGuiApplication::screenAt(QPoint(p.Gauche, p.Haut));
  APlacement = p;
  return true;
}

void RestaurerPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin,
                               const std::string& ASuffixe, TypeCentrage ACentrage)
{
  if (!RegistreProcessus() || !QGuiApplication::primaryScreen()) return;
  TypePlacementFenetre p;
  QRect r;
  bool maximise = false;
  // An empty or reversed rectangle is no placement either.
  if (LirePlacementFenetre(AForme, AChemin, ASuffixe, p) && p.Droite > p.Gauche && p.Bas > p.Haut)
  {
    r = Rectangle(p.Gauche, p.Haut, p.Droite, p.Bas);
    maximise = p.Maximise;
  }
  else
    r = Centrer(AForme->size(), EcranDeLaFormePrincipale(), ACentrage);
  const QRegion bureau = Bureau();
  QScreen* ecran;
  if (bureau.contains(r.topLeft()))
    ecran = EcranLePlusProche(r.topLeft());
  else
  {
    ecran = QGuiApplication::primaryScreen();
    r.moveTopLeft(ecran->availableGeometry().topLeft());
  }
  if (QRegion(r).subtracted(bureau).isEmpty() == false) r = Centrer(r.size(), ecran, ACentrage);
  Appliquer(AForme, r, maximise);
}

void SauverPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin,
                            const std::string& ASuffixe, std::int32_t ALargeurExclue)
{
  TRegistre* registre = RegistreProcessus();
  if (!registre) return;
  const bool maximise = AForme->isMaximized();
  // A maximised window keeps its restored bounds aside. The client area's corner, not the
  // frame's: a form placed at its first showing, before the window manager framed it, has
  // its client area put at the point, and a frame's corner read back would move the window
  // up by its title bar at each start.
  const QRect client = maximise ? AForme->normalGeometry() : AForme->geometry();
  const QPoint origine = client.topLeft();
  const std::string texte = std::to_string(maximise ? 1 : 0) + ";" + std::to_string(origine.y()) + ";" +
                            std::to_string(origine.x()) + ";" + std::to_string(origine.y() + client.height()) + ";" +
                            std::to_string(origine.x() + std::max(client.width() - ALargeurExclue, 1));
  registre->EcrireUserClef(Cle(AChemin), AForme->ClassName() + ASuffixe, texte);
}
