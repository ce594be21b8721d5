// The test console from the command line: connects to a relay over its local socket or
// TCP, lists the services it publishes, and reads its remote-administration settings
// (refused without a login).
//   console_essai --tube '\\.\pipe\Kovalin\…'
//   console_essai --tcp 127.0.0.1 8093
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/remoteadmin/ParametresAdministrationDistance.h"
#include "tools/ConsoleEssai.h"

// Builds a console on the transport named by the first argument, connects it, then prints the
// services found in its image and the TCP part of the administration settings. The login memory is
// registered as a global extension before the console exists and removed after it is gone. The
// exit status is 2 for too few arguments, 1 when no connection is made and 0 otherwise.
int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::fprintf(stderr, "usage: %s --tube NOM | --tcp ADRESSE PORT\n", argv[0]);
    return 2;
  }
  auto boucle = CreerBoucleAsio();
  TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  auto memoire = NouveauRef<TMemorisationJetonLogin>(0);
  TSingletonDictionnaireExtensions::AjouterExtension(IMemorisationJetonLogin::IID, TRef<IMemorisationJetonLogin>(memoire.get()));
  int code = 0;
  {
    // The enclosing block destroys the console before the extension is removed, and while the wait
    // object and the loop it was built on still exist.
    std::unique_ptr<TConsoleEssai> console;
    // Whatever is not --tube is taken as TCP; without a port, console stays null and ends in the
    // same message as a failed connection.
    if (std::string(argv[1]) == "--tube")
      console = TConsoleEssai::SurTube(attente.get(), argv[2]);
    else if (argc >= 4)
      console = TConsoleEssai::SurTcp(attente.get(), argv[2], static_cast<std::uint16_t>(std::atoi(argv[3])));
    if (!console || !console->Connecter())
    {
      std::fprintf(stderr, "relais injoignable\n");
      code = 1;
    }
    else
    {
      for (const auto& p : console->Image()->GetListeProxies().TableauProxies(0xFFFFFFFFu))
        std::printf("service %s\n", p->GetGuidService().ToString().c_str());
      // A refusal is an expected answer here: it is printed and code stays 0.
      try
      {
        TypeParametresAdministrationDistance p;
        std::vector<TypeAdresseIP> liste;
        std::string message;
        console->Service<IServiceASAdministrationDistance>()->GetParametresAdministration(p, liste, message);
        std::printf("tcp %s %s:%u %s\n", p.Activer ? "actif" : "inactif", p.AdresseEcoute.c_str(), p.PortTCP, message.c_str());
      }
      catch (const std::exception& e)
      {
        std::printf("refus : %s\n", e.what());
      }
    }
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IMemorisationJetonLogin::IID);
  return code;
}
