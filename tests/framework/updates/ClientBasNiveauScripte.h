// A low-level update client that answers from a script and writes down each call that
// would reach the update service, in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/administration/I_ClientSvcMaj.h"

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
  TypeVersion Derniere;
  bool Disponible = false;
  bool DejaEchoue = false;
  bool ModeMaj = false;
  bool ArretAccepte = true;
  std::string RaisonRefus = "Le serveur est en mode usage exclusif.";
  // Set by InstallerVersion, as the service's stop request would.
  bool ArretApresInstallation = true;
  std::function<void()> EchecRecherche;
  std::string Journal;

  // What happened.
  std::vector<std::string> Appels;
  bool ArretDemande = false;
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
  TypeVersion ChercherDerniereVersion(bool AForcer) override
  {
    Appels.push_back(std::string("ChercherDerniereVersion ") + (AForcer ? "forcée" : "connue"));
    if (EchecRecherche) EchecRecherche();
    return Derniere;
  }
  bool VersionDisponible(const TypeVersion& AVersion) override
  {
    Appels.push_back("VersionDisponible " + AVersion.EnChaine());
    return Disponible;
  }
  void TelechargerVersion(const TypeVersion& AVersion) override
  {
    Appels.push_back("TelechargerVersion " + AVersion.EnChaine());
  }
  std::int32_t NombreAutresClientsDeMemeExecutable() override { return 0; }
  void InstallerVersion(const TypeVersion& AVersion) override
  {
    Appels.push_back("InstallerVersion " + AVersion.EnChaine());
    if (ArretApresInstallation) ArretDemande = true;
  }
  bool ServiceTelechargementAccessible() override { return true; }
  bool DroitDEcrireDans(const std::string&) override { return true; }
  std::string GetJournal(const std::vector<std::string>&, std::int32_t) override
  {
    Appels.push_back("GetJournal");
    return Journal;
  }
  bool InstallerVersionAEchoue(const TypeVersion& AVersion, std::int32_t AIntervalle) override
  {
    Appels.push_back("InstallerVersionAEchoue " + AVersion.EnChaine() + " " + std::to_string(AIntervalle));
    return DejaEchoue;
  }
  std::string LaVersionEstInstallee(const TypeVersion&) override { return {}; }
  std::string InstallerVersionMajeure(const TypeVersion&) override { return {}; }
  bool ArretPossible(std::string& ARaisonRefus) override
  {
    Appels.push_back("ArretPossible");
    if (!ArretAccepte) ARaisonRefus = RaisonRefus;
    return ArretAccepte;
  }
  void Demarrer() override {}
  void AttendreConnexionServiceMaj() override {}
  bool MajProgrammee(TypeProduitKovalin&, TypeGenreApplicationKovalin&, TypeVersion&, std::int32_t&,
                     TypeNatureDelaiAvantMaj&) override
  {
    return false;
  }
  void AjouterAbonne(IAbonneClientSvcMaj*) override {}
  void RetirerAbonne(IAbonneClientSvcMaj*) override {}

private:
  TRef<IInformationApplication> FInfo;
};
