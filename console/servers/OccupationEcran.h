// A screen that follows its server's state: busy while the calls it depends on are pending
// (a clear pane covers it, with the busy cursor, and takes its clicks and keys; a keyboard
// focus that was in the screen goes to the pane and comes back after; nothing is greyed and
// the rest of the console stays usable), repainted when its parts' data change. While the
// state's refresh is suspended (the user interrupted the calls), a band across the screen's
// top says so; it takes no click. A screen whose values have not come yet (DefinirLecture)
// is covered the same way and says they are being read. The pane and the band are children of the screen and
// follow its size. This, with the wait window that shows past 3 s and disables nothing
// (TPatienceInterlocuteurAS), is how the console shows a relay's pending call. GUI thread
// only.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "console/servers/EtatServeurAdministre.h"

class QLabel;

KV_RESOURCESTRING(OccupationEcran_RS_ActualisationSuspendue,
                  "L'actualisation automatique est suspendue : appuyez sur F5 pour la reprendre.")
KV_RESOURCESTRING(OccupationEcran_RS_Lecture, "Lecture des valeurs du serveur...")

class TOccupationEcran : public QWidget, public TObjetInterfacable, public virtual IAbonneEtatServeurAdministre
{
  KV_CLASSE(TOccupationEcran, TObjetInterfacable)
  KV_INTERFACES(IAbonneEtatServeurAdministre)
  // AEcran is busy while one of ASujets is, and ARepeindre (may be empty) runs when one of
  // them changes; AEtat outlives the pane or leaves it first (Detacher).
  TOccupationEcran(QWidget* AEcran, TEtatServeurAdministre* AEtat, std::initializer_list<TypeSujetServeur> ASujets,
                   std::function<void()> ARepeindre = nullptr);
  ~TOccupationEcran() override;

  bool EstOccupe() const { return isVisible(); }
  // Until ALu answers true, the screen's values are not the server's yet: the pane covers it
  // and says they are being read (asked again whenever its parts' data change).
  void DefinirLecture(std::function<bool()> ALu);
  bool EnLecture() const { return FLu && !FLu(); }
  // The band of a suspended refresh, nil before it first showed.
  QLabel* Avis() const { return FAvis; }
  void Detacher();

  // IAbonneEtatServeurAdministre
  void SurDonnees(TypeSujetServeur ASujet) override;
  void SurOccupation(TypeSujetServeur ASujet) override;

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  bool event(QEvent* AEvenement) override;

private:
  bool Concerne(TypeSujetServeur ASujet) const;
  void Appliquer();
  void AppliquerAvis();
  void PlacerAvis();

  QWidget* FEcran;
  TEtatServeurAdministre* FEtat;
  std::vector<TypeSujetServeur> FSujets;
  std::function<void()> FRepeindre;
  QPointer<QWidget> FFocusRendu;
  QLabel* FAvis = nullptr;
  std::function<bool()> FLu;
  QLabel* FLecture = nullptr;
};

// A completion that runs only while AEcran is there.
template <class F>
auto PourEcran(QObject* AEcran, F AFonction)
{
  return [ecran = QPointer<QObject>(AEcran), f = std::move(AFonction)](auto&&... AArguments) mutable {
    if (ecran) f(std::forward<decltype(AArguments)>(AArguments)...);
  };
}
