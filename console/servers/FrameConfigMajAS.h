// The relay's automatic-update tab: the update configuration screen over the relay's own
// update client, reached through the relay's update administration service. The frame is
// the low-level client that the screen's graphic client drives: what the relay keeps is
// copied at each refresh, changes go to the relay at once. Main thread only.
#pragma once

#include <memory>

#include "console/servers/AffichageAS.h"
#include "console/servers/FrameConfigMaj.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/administration/I_ServiceASConfigMaj.h"

class TGestionServeurAdministre;

class TFrameConfigMajAS : public TFrameConfigMaj, public virtual IActualisable, public virtual IClientBasNiveauSvcMaj
{
  KV_CLASSE(TFrameConfigMajAS, TFrameConfigMaj)
  KV_INTERFACES(IActualisable, IClientBasNiveauSvcMaj)
  // Raises when the relay does not offer its update administration service.
  TFrameConfigMajAS(QWidget* AOwner, TGestionServeurAdministre* AEntite);
  ~TFrameConfigMajAS() override;

  // IActualisable: the relay's parameters, connection flag and best version copied.
  void Actualiser() override;

  // IClientBasNiveauSvcMaj
  TRef<IInformationApplication> GetInformationApplication() override;
  TypeParamClientSvcMaj GetParam() override { return FParam; }
  void SetParam(const TypeParamClientSvcMaj& AParam) override;
  bool GetConnecte() override { return FConnecte; }
  bool GetModeMaj() override { return false; }
  TypeVersion GetMeilleureVersion() override { return FMeilleureVersion; }
  void SetMeilleureVersion(const TypeVersion& AVersion) override;
  bool GetMajEnAttente() override { return false; }
  void SetMajEnAttente(bool) override {}
  bool GetArretPourMajDemande() override { return false; }
  TypeVersion ChercherDerniereVersion(bool AForcerInterrogation) override;
  bool VersionDisponible(const TypeVersion& AVersion) override;
  void TelechargerVersion(const TypeVersion& AVersion) override;
  std::int32_t NombreAutresClientsDeMemeExecutable() override;
  void InstallerVersion(const TypeVersion& AVersion) override;
  bool ServiceTelechargementAccessible() override;
  bool DroitDEcrireDans(const std::string& ACheminUnc) override;
  std::string GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) override;
  bool InstallerVersionAEchoue(const TypeVersion&, std::int32_t) override { return false; }
  std::string LaVersionEstInstallee(const TypeVersion&) override { return {}; }
  std::string InstallerVersionMajeure(const TypeVersion&) override { return {}; }
  bool ArretPossible(std::string& ARaisonRefus) override;
  void Demarrer() override {}
  void AttendreConnexionServiceMaj() override;
  bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                     std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai) override;
  void AjouterAbonne(IAbonneClientSvcMaj*) override {}
  void RetirerAbonne(IAbonneClientSvcMaj*) override {}

  TGestionServeurAdministre* Entite() const { return FEntite; }

private:
  IServiceASConfigMaj& Service();

  TGestionServeurAdministre* FEntite;  // not owned
  TRef<IServiceASConfigMaj> FService;
  TypeParamClientSvcMaj FParam;
  bool FConnecte = false;
  TypeVersion FMeilleureVersion;
  bool FAbonne = false;
};

class TInstanciateurConfigMajAS : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurConfigMajAS, TInstanciateurFrameAS)
  using TInstanciateurFrameAS::TInstanciateurFrameAS;

  TKVSkinFrame* Instancier(QWidget* AOwner) override;
};
