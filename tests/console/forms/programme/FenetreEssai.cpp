// A program whose main window derives from the common base, for the two-process tests.
//   (no argument): refused when a copy runs (status 3, the message on the standard
//                  output, the running copies of the session asked to come forward);
//                  else shows its window, writes "pret" and then "restaurer" at each
//                  activation; SIGTERM ends it with status 0.
//   --arret:       asks the running copies to stop; writes how many were asked.
#include <csignal>
#include <cstdio>
#include <string>

#include <QApplication>

#include "console/forms/KVFenetrePrincipaleCommune.h"
#include "console/framework/InformationApplicationConsole.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplGestionInstancesApplication.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/SignauxArretQt.h"

namespace
{
class TFenetreEssai : public TKVFenetrePrincipaleCommune
{
protected:
  void RestaurerApplication() override
  {
    TKVFenetrePrincipaleCommune::RestaurerApplication();
    std::printf("restaurer\n");
    std::fflush(stdout);
  }
  void TraitementPeriodique() override {}
};
}  // namespace

int main(int argc, char** argv)
{
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--arret")
  {
    const TMessageInterProcessus m = DecrireMessageInterProcessus(Fichiers::CheminExecutable(), OIP_ArretDemande);
    std::printf("%d\n", DiffuserMessageInterProcessus(m, false));
    return 0;
  }
  QApplication application(argc, argv);
  TRef<IInformationApplication> information = CreerInformationApplicationConsole();
  auto instances = NouveauRef<TGestionInstancesApplication>(information.get(), nullptr, false, 1, "");
  std::string message;
  if (!instances->Verifier(1, message, true))
  {
    std::printf("%s\n", message.c_str());
    return 3;
  }
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionInstancesApplication::IID, instances);
  int statut = 0;
  {
    TFenetreEssai* fenetre = TKVCustomForm::Creer<TFenetreEssai>();
    TSignauxArretQt signaux({SIGTERM}, {}, [](int) { QApplication::quit(); });
    fenetre->show();
    std::printf("pret\n");
    std::fflush(stdout);
    statut = QApplication::exec();
    delete fenetre;
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionInstancesApplication::IID);
  return statut;
}
