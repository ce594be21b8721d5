#include "console/shell/interfaces/PlacementFenetre.h"

#include <QGuiApplication>
#include <QScreen>

#include <charconv>

#include "console/ui/forms/KVForm.h"
#include "framework/core/SystemeHote.h"
#include "platform/gui/Ecran.h"

namespace
{
std::string Cle(const std::vector<std::string>& AChemin)
{
  std::string cle = "\\Software\\Kovalin\\Windows";
  for (const std::string& e : AChemin) cle += "\\" + e;
  return cle;
}

bool LireEntier(const std::string& ATexte, int& AValeur)
{
  const char* fin = ATexte.data() + ATexte.size();
  const auto r = std::from_chars(ATexte.data(), fin, AValeur);
  return r.ec == std::errc() && r.ptr == fin;
}

// Split strictly at ";": exactly five parts, a Boolean then four integers.
bool LirePlacement(const std::string& ATexte, bool& AMaximise, QRect& ARect)
{
  std::vector<std::string> parties(1);
  for (char c : ATexte)
    if (c == ';')
      parties.emplace_back();
    else
      parties.back() += c;
  if (parties.size() != 5) return false;
  if (parties[0] == "1" || parties[0] == "True" || parties[0] == "true")
    AMaximise = true;
  else if (parties[0] == "0" || parties[0] == "False" || parties[0] == "false")
    AMaximise = false;
  else
    return false;
  int haut = 0, gauche = 0, bas = 0, droite = 0;
  if (!LireEntier(parties[1], haut) || !LireEntier(parties[2], gauche) || !LireEntier(parties[3], bas) ||
      !LireEntier(parties[4], droite) || droite <= gauche || bas <= haut)
    return false;
  ARect = QRect(QPoint(gauche, haut), QPoint(droite - 1, bas - 1));
  return true;
}

bool DansLeBureau(const QRect& ARect)
{
  const QScreen* ecran = QGuiApplication::screenAt(ARect.topLeft());
  return ecran && ecran->virtualGeometry().contains(ARect);
}
}  // namespace

void ChargerPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin,
                             const std::string& ASuffixe)
{
  TRegistre registre;
  const std::string texte = registre.LireUserClef(Cle(AChemin), AForme->ClassName() + ASuffixe);
  bool maximise = false;
  QRect r;
  if (!registre.WasError() && LirePlacement(texte, maximise, r) && DansLeBureau(r))
  {
    AForme->resize(r.size());
    AForme->SetRectPlacement(Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    if (maximise) AForme->setWindowState(AForme->windowState() | Qt::WindowMaximized);
    return;
  }
  const TRect w = Ecran::ZoneTravail(Ecran::FormePrincipale());
  const QRect f = AForme->frameGeometry();
  const std::int32_t x = w.Left + (w.Width() - f.width()) / 2, y = w.Top + (w.Height() - f.height()) / 2;
  AForme->SetRectPlacement(Rect(x, y, x + f.width(), y + f.height()));
}

void SauverPlacementFenetre(TKVCustomForm* AForme, const std::vector<std::string>& AChemin,
                            const std::string& ASuffixe)
{
  const bool maximise = AForme->isMaximized();
  // A maximised window keeps its restored bounds aside.
  const QRect client = maximise ? AForme->normalGeometry() : AForme->geometry();
  const QPoint origine = maximise ? client.topLeft() : AForme->frameGeometry().topLeft();
  const std::string texte = std::to_string(maximise ? 1 : 0) + ";" + std::to_string(origine.y()) + ";" +
                            std::to_string(origine.x()) + ";" + std::to_string(origine.y() + client.height()) + ";" +
                            std::to_string(origine.x() + client.width());
  TRegistre registre;
  registre.EcrireUserClef(Cle(AChemin), AForme->ClassName() + ASuffixe, texte);
}
