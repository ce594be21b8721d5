// A low-level update client that answers from a script and writes down each call that
// would reach the update service, in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/peers/AppelSansAttente.h"

// Tests fill the public script fields before a call and read the public result fields after it. A
// scripted operation first adds its line to Appels, then hands its answer to the completion
// through PosterCompletionAppel. Questions that the scripts do not vary, such as DroitDEcrireDans
// or NombreAutresClientsDeMemeExecutable, get a fixed answer and leave no line in Appels, so a
// test cannot tell from the list that they were asked.
class TClientBasNiveauScripte : public TObjetInterfacable, public virtual IClientBasNiveauSvcMaj
{
  KV_CLASSE(TClientBasNiveauScripte, TObjetInterfacable)
  KV_INTERFACES(IClientBasNiveauSvcMaj)
  explicit TClientBasNiveauScripte(const TypeVersion& ACourante)
      : TObjetInterfacable(true),
        FInfo(NouveauRef<TInformationApplication>("MRL", PKV_MIRELTO, GAI_Zororo, ACourante, win64, FRANCE, 0))
  {
  }

  // The script.
  TypeParamClientSvcMaj Param{{osmMajAutomatique, osmMajHeureFixe}, 60, true};
  // Answer to ChercherDerniereVersion. A search that fails hands back a default TypeVersion
  // instead.
  TypeVersion Derniere;
  bool Disponible = false;
  bool DejaEchoue = false;
  bool ModeMaj = false;
  bool ArretAccepte = true;
  std::string RaisonRefus = "Le serveur est en mode usage exclusif.";
  // Set by InstallerVersion, as the service's stop request would.
  bool ArretApresInstallation = true;
  // Runs inside ChercherDerniereVersion and makes the search fail by throwing. Left empty, the
  // search succeeds.
  std::function<void()> EchecRecherche;
  std::string Journal;

  // What happened.
  std::vector<std::string> Appels;
  bool ArretDemande = false;
  // Has three states: -1 while SetMajEnAttente was never called, then 0 or 1 for the last value
  // given. GetMajEnAttente reads -1 as false, but a test can still tell "untouched" from "switched
  // off".
  int MajEnAttente = -1;
  TypeVersion Meilleure;

  TRef<IInformationApplication> GetInformationApplication() override { return FInfo; }
  TypeParamClientSvcMaj GetParam() override { return Param; }
  void SetParam(const TypeParamClientSvcMaj& AParam) override { Param = AParam; }
  bool GetConnecte() override { return true; }
  bool GetModeMaj() override { return ModeMaj; }
  TypeVersion GetMeilleureVersion() override { return Meilleure; }
  void SetMeilleureVersion(const TypeVersion& AVersion) override { Meilleure = AVersion; }
  bool GetMajEnAttente() override { return MajEnAttente == 1; }
  void SetMajEnAttente(bool AValeur) override { MajEnAttente = AValeur ? 1 : 0; }
  bool GetArretPourMajDemande() override { return ArretDemande; }
  // Each answer comes later, as the service's would (at once without a loop).
  void ChercherDerniereVersion(bool AForcer, TFinSvcMaj<TypeVersion> AFin) override
  {
    // Logged before the script can throw, so a failed search appears in Appels too.
    Appels.push_back(std::string("ChercherDerniereVersion ") + (AForcer ? "forcée" : "connue"));
    std::exception_ptr erreur;
    try
    {
      // A throw here must not leave the call itself: it is kept and delivered as the completion's
      // exception, the way a failure from an asynchronous operation arrives.
      if (EchecRecherche) EchecRecherche();
    }
    catch (...)
    {
      erreur = std::current_exception();
    }
    Rendre(std::move(AFin), erreur ? TypeVersion{} : Derniere, erreur);
  }
  void VersionDisponible(const TypeVersion& AVersion, TFinSvcMaj<bool> AFin) override
  {
    Appels.push_back("VersionDisponible " + AVersion.EnChaine());
    Rendre(std::move(AFin), Disponible);
  }
  void TelechargerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin) override
  {
    Appels.push_back("TelechargerVersion " + AVersion.EnChaine());
    RendreSimple(std::move(AFin));
  }
  void NombreAutresClientsDeMemeExecutable(TFinSvcMaj<std::int32_t> AFin) override { Rendre(std::move(AFin), 0); }
  void InstallerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin) override
  {
    Appels.push_back("InstallerVersion " + AVersion.EnChaine());
    // Raised before the completion is posted, so a caller that reads GetArretPourMajDemande inside
    // its completion already sees the stop.
    if (ArretApresInstallation) ArretDemande = true;
    RendreSimple(std::move(AFin));
  }
  void ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin) override { Rendre(std::move(AFin), true); }
  void DroitDEcrireDans(const std::string&, TFinSvcMaj<bool> AFin) override { Rendre(std::move(AFin), true); }
  void GetJournal(const std::vector<std::string>&, std::int32_t, TFinSvcMaj<std::string> AFin) override
  {
    Appels.push_back("GetJournal");
    Rendre(std::move(AFin), Journal);
  }
  void InstallerVersionAEchoue(const TypeVersion& AVersion, std::int32_t AIntervalle, TFinSvcMaj<bool> AFin) override
  {
    Appels.push_back("InstallerVersionAEchoue " + AVersion.EnChaine() + " " + std::to_string(AIntervalle));
    Rendre(std::move(AFin), DejaEchoue);
  }
  void LaVersionEstInstallee(const TypeVersion&, TFinSvcMaj<std::string> AFin) override { Rendre(std::move(AFin), std::string()); }
  void InstallerVersionMajeure(const TypeVersion&, TFinSvcMaj<std::string> AFin) override { Rendre(std::move(AFin), std::string()); }
  bool ArretPossible(std::string& ARaisonRefus) override
  {
    Appels.push_back("ArretPossible");
    // The caller's string is written on a refusal and otherwise keeps what it held.
    if (!ArretAccepte) ARaisonRefus = RaisonRefus;
    return ArretAccepte;
  }
  void Demarrer() override {}
  void AttendreConnexionServiceMaj(TFinSvcMajSimple AFin) override { RendreSimple(std::move(AFin)); }
  bool MajProgrammee(TypeProduitKovalin&, TypeGenreApplicationKovalin&, TypeVersion&, std::int32_t&,
                     TypeNatureDelaiAvantMaj&) override
  {
    // The output parameters are left as the caller passed them, since nothing is scheduled.
    return false;
  }
  void AjouterAbonne(IAbonneClientSvcMaj*) override {}
  void RetirerAbonne(IAbonneClientSvcMaj*) override {}

private:
  template <class T, class V>
  static void Rendre(TFinSvcMaj<T> AFin, V AValeur, std::exception_ptr AErreur = nullptr)
  {
    // The value is converted to T before it is stored, so a literal 0 becomes the std::int32_t
    // that the completion expects. The closure owns the completion, the value and the exception,
    // and so can run after the calling method has returned.
    PosterCompletionAppel([fin = std::move(AFin), v = T(std::move(AValeur)), AErreur] { fin(v, AErreur); });
  }
  static void RendreSimple(TFinSvcMajSimple AFin) { PosterCompletionAppel([fin = std::move(AFin)] { fin(nullptr); }); }

  TRef<IInformationApplication> FInfo;
};
