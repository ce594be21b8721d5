// The relay's automatic-update tab: the update configuration screen over the relay's own
// update client, reached through the relay's update administration service. The frame is
// the low-level client that the screen's graphic client drives: what the relay keeps is
// copied at each refresh (and read before the screen first shows it), changes go to the
// relay at once. Nothing waits: the search for updates, the journal and the service's start
// are chains of calls that complete later, with the graphic client's prompts between them.
// Main thread only.
#pragma once

#include <memory>

#include "console/servers/AffichageAS.h"
#include "console/servers/FrameConfigMaj.h"
#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/administration/I_ServiceASConfigMaj.h"

class TGestionServeurAdministre;

class TFrameConfigMajAS : public TFrameConfigMaj,
                          public virtual IActualisable,
                          public virtual IClientBasNiveauSvcMaj,
                          public virtual ISourceJournalEvenements
{
  KV_CLASSE(TFrameConfigMajAS, TFrameConfigMaj)
  KV_INTERFACES(IActualisable, IClientBasNiveauSvcMaj, ISourceJournalEvenements)
  // Raises when the relay does not offer its update administration service.
  TFrameConfigMajAS(QWidget* AOwner, TGestionServeurAdministre* AEntite);
  ~TFrameConfigMajAS() override;

  // IActualisable: the relay's parameters, connection flag and best version copied.
  void Actualiser() override;

  // ISourceJournalEvenements: the relay's update journal, read without waiting.
  TRef<IDOMDocument> GetDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) override;
  TRef<IDOMDocument> GetDocumentExtraction(const std::vector<TypeChampDescripteur>&) override { return nullptr; }
  void LireDocumentJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                           TSuiteDocumentJournal ASuite) override;

  // IClientBasNiveauSvcMaj: the copies; what changes or asks goes to the relay without
  // waiting (the screen's own roads do not use the asking ones).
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
  void ChercherDerniereVersion(bool AForcerInterrogation, TFinSvcMaj<TypeVersion> AFin) override;
  void VersionDisponible(const TypeVersion& AVersion, TFinSvcMaj<bool> AFin) override;
  void TelechargerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin) override;
  void NombreAutresClientsDeMemeExecutable(TFinSvcMaj<std::int32_t> AFin) override;
  void InstallerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin) override;
  // From the copy read before the screen shows (Preparer): at once.
  void ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin) override { AFin(FServiceTelechargementAccessible, nullptr); }
  void DroitDEcrireDans(const std::string& ACheminUnc, TFinSvcMaj<bool> AFin) override;
  void GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal, TFinSvcMaj<std::string> AFin) override;
  // The relay's client decides these itself.
  void InstallerVersionAEchoue(const TypeVersion&, std::int32_t, TFinSvcMaj<bool> AFin) override;
  void LaVersionEstInstallee(const TypeVersion&, TFinSvcMaj<std::string> AFin) override;
  void InstallerVersionMajeure(const TypeVersion&, TFinSvcMaj<std::string> AFin) override;
  bool ArretPossible(std::string& ARaisonRefus) override;
  void Demarrer() override {}
  // Done before the screen is shown (Preparer): at once.
  void AttendreConnexionServiceMaj(TFinSvcMajSimple AFin) override { AFin(nullptr); }
  bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                     std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai) override;
  void AjouterAbonne(IAbonneClientSvcMaj*) override {}
  void RetirerAbonne(IAbonneClientSvcMaj*) override {}

  TGestionServeurAdministre* Entite() const { return FEntite; }

protected:
  void RechercherMiseAJour() override;
  ISourceJournalEvenements* SourceJournal() override { return this; }
  void ApresDemarrageService() override { Preparer(); }

private:
  IServiceASConfigMaj& Service();
  // The relay's copies, its update service's connection and its internet access read, then
  // the screen shown from them.
  void Preparer();
  // The steps of the search for updates.
  void ProposerVersion(const TypeVersion& AVersion);
  void Installer(const TypeVersion& AVersion, bool ADisponible);
  void Echouer(const std::exception_ptr& AErreur);

  TGestionServeurAdministre* FEntite;  // not owned
  TRef<IServiceASConfigMaj> FService;
  TypeParamClientSvcMaj FParam;
  bool FConnecte = false;
  TypeVersion FMeilleureVersion;
  bool FServiceTelechargementAccessible = false;
  bool FAbonne = false;
  TRef<IClientSvcMaj> FClientGraphique;
};

class TInstanciateurConfigMajAS : public TInstanciateurFrameAS
{
  KV_CLASSE(TInstanciateurConfigMajAS, TInstanciateurFrameAS)
  using TInstanciateurFrameAS::TInstanciateurFrameAS;

  TKVSkinFrame* Instancier(QWidget* AOwner) override;
};
