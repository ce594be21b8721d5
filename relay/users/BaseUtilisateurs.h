// The user base as a pair: the base object TBaseXiUTI (its tables in their fixed
// order, requests, parameters, the services the main server publishes with it) and
// the networked base TNetBaseUTI (the net tables under their tags, the parameters
// block, the version this program writes and the products whose files it takes).
// Main-thread objects; the networked base is freed before the base object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/net/BaseXiAvecSession.h"
#include "framework/database/net/NetBaseTrans.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "relay/users/AffectationsUtilisateurs.h"
#include "relay/users/FormatBaseUtilisateurs.h"
#include "relay/users/GroupesUtilisateurs.h"

class TXiCompteExpediteur;
class TXiFamilleBU;
class TXiNotificationApplicative;
class TXiSousFamilleBU;
class TXiUtilisateurServeurDonnees;
class TXiCibleNotificationApplicative;
class TXiContexteNotificationApplicative;
class TXiInformationsExpediteur;
class TXiRelationFamilleBU;
class TXiSourceConnexionConnue;
class TXiServeurDonnees;
class TXiServeurSecondaire;
class TXiModeleServeurDonnees;
class TXiUtilisateur;
class TXiIdSourceIdentifiant;
class TXiPaysBU;
class TXiRegionBU;
class TXiVilleBU;
class TParametresSaisieMotsDePasse;
class TNetXiBaseUtilisateurs;
class IGestionnaireArticlesInitiaux;

KV_RESOURCESTRING(BaseUtilisateurs_RS_ServiceAbsent, "Service de la base utilisateurs indisponible")

// Finds the main server's service published with the base (nullptr when none).
using TFournisseurServicesBase = std::function<TRef<IInterface>(const TGUID& AIID)>;

// The sessions hear of each completed load through the session layer's notifier.
class TBaseXiUTI : public TBaseXiAvecSession
{
public:
  TBaseXiUTI(std::int32_t AMode, TRef<IAccesseurLectureSessionCourante> ASessions,
             TRef<INotifieurEventImpactantSession> AFournisseur, std::uint8_t AOptionsGroupes);
  ~TBaseXiUTI() override;

  void CreerParametres() override;
  void CreerTables() override;
  // Which table each genre value points into.
  void DeclarerAssociations() override;
  void CreerRequetes() override;
  void CreerRequetesVisu() override;
  void InitialiserParametres() override;

  std::uint8_t OptionsGroupes() const { return FOptionsGroupes; }
  TParametresSaisieMotsDePasse* ParametresSaisieMotsDePasse() const { return FParametresSaisie; }
  IAccesseurLectureSessionCourante* Sessions() const
  {
    return dynamic_cast<IAccesseurLectureSessionCourante*>(AccesseurSessionCourante());
  }

  // The main server's service published with the base under that interface.
  void DefinirFournisseurServices(TFournisseurServicesBase AFournisseur) { FFournisseurServices = std::move(AFournisseur); }
  TRef<IInterface> TryGetServiceDeGuidBase(const TGUID& AIID) const;
  // Raises "Service de la base utilisateurs indisponible" when the base has none.
  TRef<IInterface> GetServiceDeGuidBase(const TGUID& AIID) const;
  template <class I>
  TRef<I> ServiceDistant() const
  {
    return Supports<I>(GetServiceDeGuidBase(I::IID));
  }
  template <class I>
  TRef<I> TryServiceDistant() const
  {
    return Supports<I>(TryGetServiceDeGuidBase(I::IID));
  }

  TXiCompteExpediteur* ComptesExpediteurs() const { return FComptesExpediteurs; }
  TXiFamilleBU* Familles() const { return FFamilles; }
  TXiGroupeUtilisateurs* Groupes() const { return FGroupes; }
  TXiModeleServeurDonnees* ModelesServeursDonnees() const { return FModelesServeursDonnees; }
  TXiNotificationApplicative* NotificationsApplicatives() const { return FNotificationsApplicatives; }
  TXiPaysBU* Pays() const { return FPays; }
  TXiRegionBU* Regions() const { return FRegions; }
  TXiServeurDonnees* ServeursDonnees() const { return FServeursDonnees; }
  TXiServeurSecondaire* ServeursSecondaires() const { return FServeursSecondaires; }
  TXiSousFamilleBU* SousFamilles() const { return FSousFamilles; }
  TXiUtilisateurServeurDonnees* UtilisateursServeursDonnees() const { return FUtilisateursServeursDonnees; }
  TXiVilleBU* Villes() const { return FVilles; }
  TXiUtilisateur* Utilisateurs() const { return FUtilisateurs; }
  TXiAffectationUtilisateur* Affectations() const { return FAffectations; }
  TXiCibleNotificationApplicative* CiblesNotifications() const { return FCiblesNotifications; }
  TXiContexteNotificationApplicative* ContextesNotifications() const { return FContextesNotifications; }
  TXiIdSourceIdentifiant* IdSourcesIdentifiants() const { return FIdSourcesIdentifiants; }
  TXiInformationsExpediteur* InformationsExpediteurs() const { return FInformationsExpediteurs; }
  TXiModeleAffectationUtilisateur* ModelesAffectations() const { return FModelesAffectations; }
  TXiRelationFamilleBU* RelationsFamilles() const { return FRelationsFamilles; }
  TXiSourceConnexionConnue* SourcesConnexionsConnues() const { return FSourcesConnexionsConnues; }

private:
  TXiCompteExpediteur* FComptesExpediteurs = nullptr;
  TXiFamilleBU* FFamilles = nullptr;
  TXiGroupeUtilisateurs* FGroupes = nullptr;
  TXiModeleServeurDonnees* FModelesServeursDonnees = nullptr;
  TXiNotificationApplicative* FNotificationsApplicatives = nullptr;
  TXiPaysBU* FPays = nullptr;
  TXiRegionBU* FRegions = nullptr;
  TXiServeurDonnees* FServeursDonnees = nullptr;
  TXiServeurSecondaire* FServeursSecondaires = nullptr;
  TXiSousFamilleBU* FSousFamilles = nullptr;
  TXiUtilisateurServeurDonnees* FUtilisateursServeursDonnees = nullptr;
  TXiVilleBU* FVilles = nullptr;
  TXiUtilisateur* FUtilisateurs = nullptr;
  TXiAffectationUtilisateur* FAffectations = nullptr;
  TXiCibleNotificationApplicative* FCiblesNotifications = nullptr;
  TXiContexteNotificationApplicative* FContextesNotifications = nullptr;
  TXiIdSourceIdentifiant* FIdSourcesIdentifiants = nullptr;
  TXiInformationsExpediteur* FInformationsExpediteurs = nullptr;
  TXiModeleAffectationUtilisateur* FModelesAffectations = nullptr;
  TXiRelationFamilleBU* FRelationsFamilles = nullptr;
  TXiSourceConnexionConnue* FSourcesConnexionsConnues = nullptr;
  std::uint8_t FOptionsGroupes;
  TParametresSaisieMotsDePasse* FParametresSaisie = nullptr;
  TFournisseurServicesBase FFournisseurServices;
};

// The program's side of the base's version: what it writes and what it takes.
class TPersonnalisationBaseUTI : public TObjetInterfacable, public virtual IPersonnalisationApplicationNetBase
{
  KV_CLASSE(TPersonnalisationBaseUTI, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationApplicationNetBase)
  TPersonnalisationBaseUTI() : TObjetInterfacable(true) {}
  TypeVersion VersionProgramme() override { return FVersion; }
  TypeProduitKovalin Produit() override { return FProduit; }
  TypeGenreApplicationKovalin GenreApplication() override { return GAI_Indefini; }
  TypePaysDistribution PaysDistribution() override { return FRANCE; }
  std::string FormaterVersion(const TypeVersion& AVersion) override { return AVersion.EnChaine(); }

  void Definir(TypeVersion AVersion, TypeProduitKovalin AProduit)
  {
    FVersion = std::move(AVersion);
    FProduit = AProduit;
  }

private:
  TypeVersion FVersion{8, 0, 10, 0};
  TypeProduitKovalin FProduit = PKV_NONASSIGNE;
};

// Which initial-rows manager the base object gets for which table.
struct TGestionnairesArticlesInitiauxUTI
{
  TRef<IGestionnaireArticlesInitiaux> ServeursDonnees;
  TRef<IGestionnaireArticlesInitiaux> ServeursSecondaires;
  TRef<IGestionnaireArticlesInitiaux> Utilisateurs;
  TRef<IGestionnaireArticlesInitiaux> Groupes;
  TRef<IGestionnaireArticlesInitiaux> Affectations;
};

class TNetBaseUTI : public TNetBaseTrans, public virtual IAcceptationProduitBase
{
  KV_CLASSE(TNetBaseUTI, TNetBaseTrans)
  KV_INTERFACES(IAcceptationProduitBase)
  TNetBaseUTI(std::int32_t AMode, TBaseXiUTI* ABaseXi, std::uint8_t AOptions, TRef<IPersonnalisationNetBase> AInstanciateur);
  ~TNetBaseUTI() override;

  TBaseXiUTI* BaseXiUTI() const { return FBaseXiUTI; }
  // The version this program writes: 8.0.10.<ADernierNumero>.
  TypeVersion GetVersionBase() const { return FPersonnalisation->VersionProgramme(); }
  TypeProduitKovalin Produit() const { return FPersonnalisation->Produit(); }
  void DefinirVersionEtProduit(TypeProduitKovalin AProduit, std::uint8_t ADernierNumero, TypeProduitsKovalin AProduitsAcceptes);
  // --- IAcceptationProduitBase: the product, or one of the accepted ones (0 to 31).
  bool AccepteProduit(TypeProduitKovalin AProduit) override;
  // A file whose first three numbers are above this program's is refused.

  // Bit 0: open read-write; bit 1: open read-only.
  std::uint8_t OptionsOuverture() const { return FOptionsOuverture; }
  void DefinirOptionsOuverture(std::uint8_t AOptions) { FOptionsOuverture = AOptions; }
  void DefinirGestionnairesArticlesInitiaux(TGestionnairesArticlesInitiauxUTI AGestionnaires);

  // The profile file: each raises on failure (a lock failure through the open listener).
  void OuvrirFichierProfils(const std::string& AChemin, const std::vector<TypeModeOuvertureFichier>& AModes, bool AOptionLecture);
  void CreerFichierProfils(const std::string& AChemin, const std::vector<TypeModeOuvertureFichier>& AModes, bool AExemple);
  // Whether the file open was created here as an example base.
  bool EstBaseExemple() const { return FBaseExemple; }
  void EnregistrerProfils();
  void EnregistrerProfilsSous(const std::string& AChemin);
  // The whole base into / from a formatter (the transfer stream).
  void EcrireBaseDans(IFormatter* AFormateur);
  void LireBaseDepuis(IFormatter* AFormateur);
  // The state blocks of the data-server table, then of the secondary-server table.
  void EcrireControleServeurs(IFormatter* AFormateur);
  void LireControleServeurs(IFormatter* AFormateur);

protected:
  void EnregistrerNetDonneesCorps() override;
  // A newer file is refused as the generic base does; every other file is taken.
  std::int32_t AccepterFichier(std::int32_t AStatut, TypeProduitKovalin AProduit, const TypeVersion& AVersion,
                               std::string& AMessage) override;
  TNetBase* CreerBaseSoeur(std::uint8_t AOptions) override;

private:
  // A profile file open for writing journals the commands of committed transactions.
  void JournaliserCommandesSiModifiable();

  TBaseXiUTI* FBaseXiUTI;
  TRef<TPersonnalisationBaseUTI> FPersonnalisation;
  TypeProduitsKovalin FProduitsAcceptes;
  std::uint8_t FOptionsOuverture = 1;
  bool FBaseExemple = false;
  TGestionnairesArticlesInitiauxUTI FGestionnaires;
};
