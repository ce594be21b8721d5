// The update service's stand-in in a process of its own, on the update service's local
// socket (or the one given); "--sans-majeure" leaves out the major-update interface, as
// older services do. Says "PRET 1" once listening. Reads commands on its input,
// one a line: "version 5.2.0.7" (a new version is held and announced), "derniere
// 5.2.0.7" (the latest published), "progression 10 100", "arret" (asks the client to
// stop for an update), "demandes" (prints the requests received so far, then "FIN").
// Stops when its input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/ExceptionCourante.h"
#include "platform/core/BoucleEvenements.h"
#include "tools/ServiceMiseAJourSimule.h"

namespace
{
// A line of input when one is ready; false at the end of the input.
bool LireLigne(std::string& ATampon, std::string& ALigne, bool& AFin)
{
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0)
  {
    char t[256];
    const ssize_t n = ::read(STDIN_FILENO, t, sizeof t);
    if (n <= 0)
      AFin = true;
    else
      ATampon.append(t, static_cast<std::size_t>(n));
  }
  const std::size_t fin = ATampon.find('\n');
  if (fin == std::string::npos) return false;
  ALigne = ATampon.substr(0, fin);
  ATampon.erase(0, fin + 1);
  return true;
}

void Executer(TServiceMiseAJourSimule& AService, const std::string& ALigne)
{
  std::istringstream e(ALigne);
  std::string commande, argument;
  e >> commande >> argument;
  TypeVersion v;
  if (commande == "version" && TypeVersion::TryDepuisChaine(argument, v))
  {
    AService.Script().Disponibles.insert(v.Numeros);
    AService.AnnoncerNouvelleVersion(v);
  }
  else if (commande == "derniere" && TypeVersion::TryDepuisChaine(argument, v))
    AService.Script().Derniere = v;
  else if (commande == "progression")
  {
    std::int32_t total = 0;
    e >> total;
    AService.AnnoncerProgression(std::atoi(argument.c_str()), total);
  }
  else if (commande == "arret")
    std::printf("RELANCER %d\n", AService.Arreter() ? 1 : 0);
  else if (commande == "demandes")
  {
    for (const std::string& d : AService.Demandes()) std::printf("%s\n", d.c_str());
    std::printf("FIN\n");
  }
  else
    std::fprintf(stderr, "commande inconnue : %s\n", ALigne.c_str());
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
  bool majeure = true;
  std::string tube = NomTubeServiceMiseAJour;
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--sans-majeure") == 0)
      majeure = false;
    else if (std::strcmp(argv[i], "--tube") == 0 && i + 1 < argc)
      tube = argv[++i];
    else
    {
      std::fprintf(stderr, "usage: %s [--sans-majeure] [--tube <pipe name>]\n", argv[0]);
      return 2;
    }
  }
  auto boucle = CreerBoucleAsio();
  DefinirBouclePrincipale(boucle.get());
  TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  {
    TServiceMiseAJourSimule service(attente.get(), majeure, tube);
    std::printf("PRET 1\n");
    std::fflush(stdout);
    std::string tampon, ligne;
    bool fin = false;
    while (!fin)
    {
      AttendreAvecDelai(attente.get(), 10);
      service.Traiter();
      while (LireLigne(tampon, ligne, fin))
      {
        try
        {
          Executer(service, ligne);
        }
        catch (const std::exception&)
        {
          // A command the client could not answer: said on the error output, the stand-in goes on.
          SignalerExceptionCouranteJournalSysteme("Service de mise à jour simulé", ligne);
          std::fprintf(stderr, "échec : %s\n", ligne.c_str());
        }
      }
    }
  }
  attente = nullptr;
  DefinirBouclePrincipale(nullptr);
  return 0;
}
