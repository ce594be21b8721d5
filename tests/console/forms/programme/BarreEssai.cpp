// A main window with the main screen's top bar, for the tests on a real X server:
//   barre_essai [--sans-source]
// shows "Barre essai" (the bar: tool bar, "Déconnexion" and, with a source, "Assistance")
// and a second window "Autre essai" that a test can give the focus to; once both are
// shown, writes the places of the bar's pieces in the main window as
// "<nom> X Y L H" lines, then "pret"; SIGTERM ends it with status 0.
#include <csignal>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "console/forms/KVFenetrePrincipaleCommune.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/SignauxArretQt.h"
#include "tests/console/forms/AssistanceEssai.h"
#include "tests/console/forms/BarreEcranEssai.h"

namespace
{
class TFenetreBarre : public TKVFenetrePrincipaleCommune
{
public:
  barre_essai::TBarreEcran Barre;

protected:
  void TraitementPeriodique() override {}
  void changeEvent(QEvent* AEvenement) override
  {
    TKVFenetrePrincipaleCommune::changeEvent(AEvenement);
    if (AEvenement->type() == QEvent::ActivationChange && Barre.Barre) Barre.Activation(isActiveWindow());
  }
};

void Ecrire(const char* ANom, QWidget* AWidget, QWidget* AFenetre)
{
  const QPoint p = AWidget->mapTo(AFenetre, QPoint(0, 0));
  std::printf("%s %d %d %d %d\n", ANom, p.x(), p.y(), AWidget->width(), AWidget->height());
}
}  // namespace

int main(int argc, char** argv)
{
  const bool avecSource = !(argc > 1 && std::string(argv[1]) == "--sans-source");
  QApplication application(argc, argv);
  ChargerPoliceVantor();
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  TRef<IGestionSkin> skin = NouveauRef<TGestionSkin>(nullptr);
  skin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
  auto source = NouveauRef<assistance_essai::TFournisseurEssai>();
  source->NbReponses = 3;
  int statut = 0;
  {
    TFenetreBarre* fenetre = TKVCustomForm::Creer<TFenetreBarre>();
    fenetre->SetCaption("Barre essai");
    fenetre->resize(600, 200);
    fenetre->Barre = barre_essai::ConstruireBarre(fenetre, skin.get(), avecSource ? source.get() : nullptr);
    TKVControle::AlignerControles(fenetre->Barre.Barre);
    QWidget autre;
    autre.setWindowTitle(QStringLiteral("Autre essai"));
    autre.setGeometry(900, 700, 120, 80);
    TSignauxArretQt signaux({SIGTERM}, {}, [](int) { QApplication::quit(); });
    autre.show();
    fenetre->show();
    fenetre->activateWindow();
    QTimer::singleShot(200, fenetre, [fenetre] {
      const barre_essai::TBarreEcran& b = fenetre->Barre;
      Ecrire("barre", b.Barre, fenetre);
      Ecrire("outils", b.Outils, fenetre);
      Ecrire("deconnexion", b.Deconnexion, fenetre);
      if (b.Assistance->isVisible()) Ecrire("assistance", b.Assistance, fenetre);
      std::printf("pret\n");
      std::fflush(stdout);
    });
    statut = QApplication::exec();
    delete fenetre;
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  return statut;
}
