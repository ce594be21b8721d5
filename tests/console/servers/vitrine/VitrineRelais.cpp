// Shows a relay's banner and tab strip in one window on a real display, for the tests that
// probe it under a virtual X server: "vitrine_relais ETAT" (the relay state 1 to 5). Prints
// "fenetre X Y L H" (on the screen), then "bandeau X Y L H" and "onglets X Y L H" (in the
// window), once shown.
#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "console/servers/AffichageAS.h"
#include "console/servers/FrameBandeauZororo.h"
#include "console/servers/GestionServeurAdministrePonteral.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/transport/I_SequenceurCommunication.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/ApplicationGui.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/servers/ServeurAdministreEssai.h"

using namespace serveurs_essai;

namespace
{
// The state comes from Etat instead of a real relay, so main can show whichever state was asked
// for on the command line.
class RelaisVitrine : public TGestionServeurAdministrePonteral
{
public:
  using TGestionServeurAdministrePonteral::TGestionServeurAdministrePonteral;
  std::uint8_t Etat = EZ_Indetermine;

protected:
  std::uint8_t CalculerEtat() override { return Etat; }
};

class PointLocal : public TObjetInterfacable, public virtual IInstanciateurPointDAttache
{
  KV_INTERFACES(IInstanciateurPointDAttache)
public:
  using Heritee = TObjetInterfacable;
  PointLocal() : TObjetInterfacable(true) {}
  TRef<IPointDAttacheCanauxCommunication> Creer() override { return nullptr; }
  bool EstLocal() override { return true; }
};
}  // namespace

int main(int argc, char** argv)
{
  // Exactly one argument is accepted. A word such as "abc" makes atoi return 0, which is below the
  // states 1 to 5 and ends in exit code 2, before any window is created.
  if (argc != 2) return 2;
  const int etat = std::atoi(argv[1]);
  if (etat < EZ_NonLie || etat > EZ_EnService) return 2;
  std::unique_ptr<QApplication> application = CreerApplicationGui(argc, argv);
  std::unique_ptr<IBoucleEvenements> boucle = CreerBoucleQt();
  DefinirBouclePrincipale(boucle.get());
  // The inner block destroys the window, the relay and the services while the application and the
  // main loop still exist; only then is the loop unregistered.
  int code = 0;
  {
    TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
    TRef<TVerrouillageEssai> verrou = NouveauRef<TVerrouillageEssai>();
    TRef<TGestionTraitementDiffere> traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
    TRef<IInformationApplication> console = InformationConsole();
    auto relais = NouveauRef<RelaisVitrine>(NouveauRef<PointLocal>().get(), "", verrou.get(), traitements.get(),
                                            console.get(), nullptr, attente.get(), nullptr, nullptr);
    TFrameBandeauZororo::DefinirConsoleElevee([] { return true; });

    QWidget fenetre;
    fenetre.setWindowTitle("Vitrine du relais");
    auto* disposition = new QVBoxLayout(&fenetre);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    std::vector<TypeInfosMenus> menus;
    TRef<IFournisseurActionsAssistance> assistance;
    TKVSkinFrame* bandeau = NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
        &fenetre, nullptr, relais.get(), 0, 0xF8F8F8, "", nullptr, menus, assistance);
    disposition->addWidget(bandeau);
    // The strip has two holders, this pointer and its Qt parent. It is declared after the window,
    // so it dies first and detaches itself from the parent, which then does not delete it a second
    // time.
    auto strip = std::make_unique<TKVControleCollectionAffichageAS>();
    strip->setParent(&fenetre);
    strip->setMinimumHeight(420);
    strip->SetCollection(relais->CollectionAffichage());
    relais->SetControleCollection(strip.get());
    disposition->addWidget(strip.get());
    // Until here CalculerEtat answers EZ_Indetermine. The requested state is set once the banner
    // and the strip are attached, and the state is then asked for again before the window is sized
    // and shown.
    relais->Etat = static_cast<std::uint8_t>(etat);
    relais->GetEtatZororo();
    fenetre.resize(600, fenetre.sizeHint().height());
    fenetre.show();
    // The sizes are read 300 ms after the loop starts, when the layout has been applied. The
    // captured locals are still alive, since exec runs inside their block.
    QTimer::singleShot(300, [&] {
      const QPoint g = fenetre.mapToGlobal(QPoint(0, 0));
      std::printf("fenetre %d %d %d %d\n", g.x(), g.y(), fenetre.width(), fenetre.height());
      for (const auto& [nom, w] : {std::pair<const char*, QWidget*>{"bandeau", bandeau}, {"onglets", strip.get()}})
      {
        const QPoint p = w->mapTo(&fenetre, QPoint(0, 0));
        std::printf("%s %d %d %d %d\n", nom, p.x(), p.y(), w->width(), w->height());
      }
      // Standard output to a pipe is fully buffered and the program keeps running, so a waiting
      // reader would see nothing without this flush.
      std::fflush(stdout);
    });
    code = QApplication::exec();
    // The relay must let go of the strip before the end of the block destroys it.
    relais->SetControleCollection(nullptr);
    TFrameBandeauZororo::DefinirConsoleElevee(nullptr);
  }
  DefinirBouclePrincipale(nullptr);
  return code;
}
