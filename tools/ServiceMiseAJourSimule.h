// Stand-in of the maker's update service, a test peer: listens on the update service's
// local socket, publishes its main interface (and the major-update one on demand), tells
// each client it is ready, answers from a script (versions it holds, the latest version,
// a journal, errors of the service's own classes), calls the clients' services and writes
// down every request it receives. It downloads and installs nothing.
// Main thread only. With a main loop defined when it is built, clients are taken on the
// loop's turns; otherwise the caller's Traiter takes them.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/Resultat.h"
#include "framework/administration/I_ServiceSvcMaj.h"

class IAttente;

class TServiceMiseAJourSimule
{
public:
  struct TScript
  {
    // What ChercherDerniereVersionEx answers.
    TypeVersion Derniere;
    // Versions already held (VersionDisponible).
    std::set<std::vector<std::uint32_t>> Disponibles;
    // Versions whose installation already failed.
    std::set<std::vector<std::uint32_t>> InstallationsEchouees;
    std::string Journal = "<EVENTS/>";
    // By operation name: the error that operation raises instead of answering.
    std::map<std::string, TRef<IResultat>> Erreurs;
    bool TelechargementAccessible = true;
    // How late ServiceTelechargementAccessible answers, in milliseconds, the stand-in serving
    // everything else meanwhile (with a main loop; at once without one).
    std::int32_t RetardAccesInternetMs = 0;
    bool DroitDEcrire = true;
    // What NombreAutresClientsDeMemeExecutable and LaVersionEstInstallee answer.
    std::int32_t AutresClients = 0;
    std::string DossierVersionInstallee;
    // While it holds, a client that connects is neither taken nor told it is ready: a
    // service slow to serve its clients.
    bool RetenirPret = false;
  };

  // AAvecMajeure: publishes the major-update interface too (newer services do).
  TServiceMiseAJourSimule(IAttente* AAttente, bool AAvecMajeure, const std::string& ATube = NomTubeServiceMiseAJour);
  ~TServiceMiseAJourSimule();
  TServiceMiseAJourSimule(const TServiceMiseAJourSimule&) = delete;
  TServiceMiseAJourSimule& operator=(const TServiceMiseAJourSimule&) = delete;

  TScript& Script();
  // Takes the clients that connected (their services, then PretAServir) and forgets those
  // that left.
  void Traiter();
  std::size_t NombreClientsPrets() const;

  // Toward every ready client.
  void AnnoncerNouvelleVersion(const TypeVersion& AVersion);
  void AnnoncerProgression(std::int32_t ATelecharge, std::int32_t ATailleTotale);
  // Toward the first ready client.
  TypeInfoMajSvcMaj InfoMaj();
  bool ArretPossible(std::string& ARaisonRefus);
  // True when the client asks to be started again afterwards.
  bool Arreter();

  // Each request received, in order ("InstallerVersion 5.2.0.7", "ChangerOptionsMaj 1234 3 60", …).
  const std::vector<std::string>& Demandes() const;

  // What the stand-in's services share with it.
  struct TEtat;

private:
  std::shared_ptr<TEtat> FEtat;
};
