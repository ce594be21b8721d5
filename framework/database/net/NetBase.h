// A networked base: the persistent side of one base of tables. It owns the link
// between the in-memory tables (TBaseXi) and the base file, registers the blocks that
// the file saves, keeps the base's identity (identifier, flags, versions, writer),
// its states, its events, its work session and its command journal, and closes
// itself when its file can no longer be written.
//
// The base asks its instantiator for its file, serialisation context, work session
// and formatter class list (Initialiser, once the object is built). It does not count
// its references: its owner frees it, after the blocks that refer to it. Main-thread
// object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/database/net/I_NetBase.h"
#include "framework/database/net/NetDonnee.h"

class TNetXi;
class TXiClientServeur_;
class TDictionnaireConvertisseurs;
class TLectureEcritureCommandesModifications;
class TFiltreCiblesCommandesModification;
class IInterlocuteur;

KV_RESOURCESTRING(NetBase_RS_ErreurEcritureFlush, "Erreur écriture fichier : Flush")
KV_RESOURCESTRING(NetBase_RS_RetrogradationImpossible, "Impossible de rétrograder une base SAV en base Client")

// States of a base (bit numbers of its state set) besides those its blocks and its
// file name (I_InfosNetBase.h, FichierNetBase.h).
enum : std::int32_t {
  EtatBaseCreation = 2,            // the file is being created
  EtatBaseForcerConversion = 3,    // patches run, the progress announces a conversion
  EtatBaseEnvoiPartiel = 5,        // the file's partial sending is on
  EtatBaseCreerFichiersAbsents = 6,
  EtatBaseRelectureCorrective = 9,  // no binding to the endpoint after this read
  EtatBaseLectureFichiers = 11,
  EtatBaseEcritureFichierPropre = 12,
  EtatBaseChargee = 13,
  EtatBaseNonSimulee = 24,          // a base of kind other than 0 does not simulate
};

class TNetBase : public TObjetInterfacable,
                 public virtual IBaseFichierNet,
                 public virtual IControleBase,
                 public virtual INotifieurModificationBase
{
  KV_CLASSE(TNetBase, TObjetInterfacable)
  KV_INTERFACES(IInfosNetBase, IBaseFichierNet, IControleBase, INotifieurModificationBase)
  // AOptions bit 0: the base does not keep its instantiator nor drive its tables'
  // publication; bit 1: a version change never renews the identifier. AGenre other
  // than 0: never bound for publication, simulating unless state 24.
  TNetBase(std::int32_t AGenre, TBaseXi* ABaseXi, std::uint8_t AOptions, TRef<IPersonnalisationNetBase> AInstanciateur,
           TRef<IPersonnalisationApplicationNetBase> APersonnalisation);
  ~TNetBase() override;

  // Takes from the instantiator the context, file, journal and session; call once built.
  void Initialiser();

  // --- IInfosNetBase
  bool EtatPresent(std::int32_t AEtat) override;
  // Told to every registered net table, in registration order.
  void AjouterEtat(std::int32_t AEtat) override;
  void RetirerEtat(std::int32_t AEtat) override;
  std::uint8_t OptionsCreation() override { return FOptions; }
  bool FlagBaseClient0() override { return (FFlags & FlagEnteteBaseClient0) != 0; }

  // --- IBaseFichierNet
  TRef<IListeNetFormatterClass> ListeFormatterClass() override { return FListeNetFormatterClass; }
  TRef<IContexteSerialisation> ContexteSerialisation() override { return FContexteSerialisation; }
  TypeModeOuvertureFichier ModeOuvertureFichier() override { return FModeOuverture; }
  bool EstCopiePubliee() override;
  void DefinirProduitAttendu(TypeProduitKovalin AProduit) override { FProduitAttendu = AProduit; }
  void UtiliserTraducteurNoms(INetTranslateurNomNetDonnee* ATraducteur) override { FTraducteur = ATraducteur; }
  void FinLectureParametres() override { Notifier(evt_FinLectureParametresBase); }
  TypeVersion VersionBase() override { return FVersionBase; }
  TypeVersion VersionProgramme() override;
  bool AccepteCommandesSurConversion() override { return false; }
  // An error the command answers stops the read: the base would lack that change.
  void ExecuterCommande(TCommandeModification* ACommande) override;
  void InfosEcrivain(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenre, TypePaysDistribution& APays,
                     TypeVersion& AVersion) override;
  std::string IdentifiantBase() override { return FIdentifiant; }
  void DefinirIdentifiantBase(const std::string& AIdentifiant) override { FIdentifiant = AIdentifiant; }
  std::uint32_t FlagsBase() override { return FFlags; }
  void DefinirFlagsBase(std::uint32_t AFlags) override { FFlags = AFlags; }
  void DefinirProduitEcrivain(TypeProduitKovalin AProduit) override { FProduitEcrivain = AProduit; }
  void DefinirPaysDistribution(TypePaysDistribution APays) override { FPays = APays; }
  TRef<IGestionSecretChiffrementSymetrique> GestionSecret() override;
  void DefinirGestionSecret(TRef<IGestionSecretChiffrementSymetrique> AGestion) override;
  // AVerifier: also the file's and the last write's version, and converters for a
  // different full version (unless the base is a published copy).
  void AppliquerVersion(const TypeVersion& AVersion, bool AVerifier) override;
  // Tables emptied, the instantiator told, parameter blocks reset with the events
  // inhibited; then (unless state 9) unbound, made routable, proxies event.
  void ApresEnteteLu() override;
  void VerifierEcritureBaseClient() override;
  TCustomNetDonnee* NetDonneeParNom(const std::string& ANom) override;

  // --- IControleBase
  bool GetControle() override { return FControle; }
  void SetControle(IInterface* AReference) override { FControle = AReference != nullptr; }
  bool GetNotifierApresEnregistrement() override { return FNotifierApresEnregistrement; }
  void SetNotifierApresEnregistrement(bool AValeur) override;

  // --- INotifieurModificationBase: a table applied a change.
  void NotifierModification() override;

  // Commands allowed: state 17, or a published copy outside states 18 and 16.
  bool CommandesAutorisees() override;
  std::int32_t Genre() const { return FGenre; }
  virtual bool EnSimulation();
  bool Chargee() { return EtatPresent(EtatBaseChargee); }
  // The base its instantiator publishes to remote copies.
  bool Publiee() const { return FPubliee; }
  void DefinirPubliee(bool AValeur) { FPubliee = AValeur; }
  // The endpoint of the base this copy follows: its command packets come through it
  // (none while the copy is not bound).
  IInterlocuteur* InterlocuteurPublication() const { return FInterlocuteurPublication.get(); }
  void DefinirInterlocuteurPublication(TRef<IInterlocuteur> AInterlocuteur);
  // The endpoint that delivered this copy: binding chooses on the route it came by.
  const TGUID& IdOrigine() const { return FIdOrigine; }
  void DefinirIdOrigine(const TGUID& AId) { FIdOrigine = AId; }

  // Registry of blocks: the base owns them; a net table also joins the table list and
  // the file tracks every block.
  void EnregistrerNetDonnee(TPossede<TCustomNetDonnee> ADonnee);
  void ViderRegistre();
  const std::vector<TNetXi*>& TablesNet() const { return FTablesNet; }

  // Versions and identity.
  const TypeVersion& VersionFichier() const { return FVersionFichier; }
  const TypeVersion& VersionDerniereEcriture() const { return FVersionDerniereEcriture; }
  TDictionnaireConvertisseurs* Convertisseurs() const { return FConvertisseurs.get(); }
  void LibererConvertisseurs();
  // A new GUID in braces; evt_ChangementIdentifiantBase.
  void NouvelIdentifiant();
  TypeProduitKovalin ProduitEcrivain() const { return FProduitEcrivain; }
  TypeProduitKovalin ProduitAttendu() const { return FProduitAttendu; }
  void DefinirFlagBaseClient1(bool AValeur);

  // The file and its name.
  IFichierNetBase* Fichier() const { return FFichier.get(); }
  const std::string& NomBase() const { return FNomBase; }
  // False (and the previous name kept) when the file refuses the name.
  bool SetNomBase(const std::string& ANom);
  void DefinirModeOuverture(TypeModeOuvertureFichier AMode) { FModeOuverture = AMode; }

  // Flush: a request answers True only when none was pending; running it flushes the
  // file's unwritten commands. A physical write error closes the base and raises
  // EExceptionArretServeurNecessaire "Erreur écriture fichier : Flush".
  bool DemanderFlush();
  virtual void ExecuterFlush();

  // Events to the base's subscribers; closing.
  TGestionnaireInvocateursMultiples& GestionnaireEvenements() { return *FGestionnaireEvenements; }
  void Notifier(TypeEvenementNetBase AEvenement);
  // evt_AvantFermetureBase, the close operation, evt_ApresFermetureBase, tables emptied.
  void Fermer();

  // Command journal (nullptr without a formatter class list).
  TLectureEcritureCommandesModifications* Journal() const { return FJournal.get(); }
  void VerrouillerMAJ();
  void DeverrouillerMAJ();
  // A packet of commands received from the base this one copies.
  void RecevoirCommandes(const TBytes& AFluxCommandes, bool AEstEmetteur);

  ISessionDeTravail* Session() const { return FSession.get(); }
  TBaseXi* BaseXi() const { return FBaseXi; }
  IPersonnalisationNetBase* Instanciateur() const { return FInstanciateur.get(); }
  IPersonnalisationApplicationNetBase* Personnalisation() const { return FPersonnalisation.get(); }
  void DefinirAbonneOuverture(TRef<IGestionResultatVerrouillageFichier> AAbonne) { FAbonneOuverture = std::move(AAbonne); }
  void DefinirAbonneEnregistrement(TRef<IAbonneEnregistrementBase> AAbonne) { FAbonneEnregistrement = std::move(AAbonne); }
  INetTranslateurNomNetDonnee* TraducteurNoms() const { return FTraducteur; }
  // The base's own endpoint: the command-target filter leaves the old one and
  // subscribes to the new one. Its identifier tells the base's own command streams.
  void SetInterlocuteur(TRef<IInterlocuteur> AInterlocuteur);
  IInterlocuteur* Interlocuteur() const { return FInterlocuteur.get(); }
  TGUID IdInterlocuteur() const;
  TFiltreCiblesCommandesModification& FiltreCibles() const { return *FFiltreCibles; }

protected:
  virtual void AttacherBaseXi(TBaseXi* ABaseXi);
  // Registration of the blocks: forwards to its body, which a concrete base fills.
  virtual void EnregistrerNetDonnees() { EnregistrerNetDonneesCorps(); }
  virtual void EnregistrerNetDonneesCorps() {}
  // The close operation: the instantiator's AvantFermeture and Delier, state 13
  // removed, tables marked unread, evt_ChargementBaseChange, the name without file.
  virtual void OperationFermeture();
  virtual void ApresFermeture() {}

private:
  std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaireEvenements;
  bool FFlushEnAttente = false;
  bool FControle = false;
  bool FNotifierApresEnregistrement = false;
  bool FPubliee = false;
  TRef<IPersonnalisationNetBase> FInstanciateur;
  TRef<IPersonnalisationNetBase> FInstanciateurCreation;  // used by Initialiser even with option bit 0
  TRef<IPersonnalisationApplicationNetBase> FPersonnalisation;
  TRef<IFichierNetBase> FFichier;
  TRef<IContexteSerialisation> FContexteSerialisation;
  TRef<ISessionDeTravail> FSession;
  TRef<IGestionResultatVerrouillageFichier> FAbonneOuverture;
  TRef<IAbonneEnregistrementBase> FAbonneEnregistrement;
  std::unique_ptr<TLectureEcritureCommandesModifications> FJournal;
  TRef<IListeNetFormatterClass> FListeNetFormatterClass;
  TRef<IChiffreurBase> FChiffreur;
  INetTranslateurNomNetDonnee* FTraducteur = nullptr;

  std::string FIdentifiant;
  std::uint32_t FFlags = 0;
  TypeProduitKovalin FProduitEcrivain = PKV_NONASSIGNE;
  TypeProduitKovalin FProduitAttendu = PKV_NONASSIGNE;
  TypePaysDistribution FPays = FRANCE;
  std::uint32_t FEtats = 0;
  std::uint8_t FOptions;
  std::int32_t FGenre;
  TypeModeOuvertureFichier FModeOuverture = GOF_Aucun;

  TypeVersion FVersionBase;
  TypeVersion FVersionFichier;
  TypeVersion FVersionDerniereEcriture;

  std::map<std::string, TPossede<TCustomNetDonnee>> FNetDonnees;
  std::vector<TNetXi*> FTablesNet;
  std::unique_ptr<TDictionnaireConvertisseurs> FConvertisseurs;
  std::string FNomBase;
  TRef<IInterlocuteur> FInterlocuteur;
  TRef<IInterlocuteur> FInterlocuteurPublication;
  TGUID FIdOrigine;
  TRef<TFiltreCiblesCommandesModification> FFiltreCibles;
  TBaseXi* FBaseXi = nullptr;
};
