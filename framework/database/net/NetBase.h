// A networked base: the persistent side of one base of tables. It owns the link
// between the in-memory tables (TBaseXi) and the base file, registers the blocks that
// the file saves, keeps the base's identity (identifier, flags, versions, writer),
// its states, its events, its work session and its command journal, and closes
// itself when its file can no longer be written. Moving it between memory and files
// (NetBaseChargement.cpp): a file is judged before anything is read (a newer version is
// refused), open modes are tried in order, copies go under a temporary name renamed
// over the target.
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
class IFournisseurFluxLecture;
class IProgression;
class IFormatter;
class TGestionnaireFluxPersonnalisationsUtilisateur;

KV_RESOURCESTRING(NetBase_RS_ErreurEcritureFlush, "Erreur écriture fichier : Flush")
KV_RESOURCESTRING(NetBase_RS_RetrogradationImpossible, "Impossible de rétrograder une base SAV en base Client")
KV_RESOURCESTRING(NetBase_RS_ErreurLectureBase, "Erreur lecture base")
KV_RESOURCESTRING(NetBase_RS_PatchsCorrectifs, "PATCHS CORRECTIFS")
KV_RESOURCESTRING(NetBase_RS_ErreursLireBaseDepuisFichiers, "Erreurs LireBaseDepuisFichiers")
KV_RESOURCESTRING(NetBase_RS_ErreursLireBaseDepuisStream, "Erreurs LireBaseDepuisStream")
KV_RESOURCESTRING(NetBase_RS_ErreursInitialiserInfosUtilisateur, "Erreurs InitialiserInfosUtilisateur")
KV_RESOURCESTRING(NetBase_RS_ErreurEcritureBase, "Erreur écriture base")
KV_RESOURCESTRING(NetBase_RS_VersionSuperieure,
                  "La base que vous souhaitez ouvrir a été enregistrée avec une version supérieure")
KV_RESOURCESTRING(NetBase_RS_FichierInvalide, "Fichier invalide")
KV_RESOURCESTRING(NetBase_RS_BaseEnCoursUtilisation,
                  "La base est en cours d'utilisation ou vos droits sur le fichier sont insuffisants.")
KV_RESOURCESTRING(NetBase_RS_FichierInexistant, "Le fichier n'existe pas !")
KV_RESOURCESTRING(NetBase_RS_DateLimiteSAVDepassee,
                  "La date limite d'accès à cette base client en contexte SAV est dépassée.")
KV_RESOURCESTRING(NetBase_RS_ChargementEnCours, "Chargement base en cours ...")
KV_RESOURCESTRING(NetBase_RS_CorrectionEnCours, "Détection problèmes. Correction en cours ...")
KV_RESOURCESTRING(NetBase_RS_EcritureEnCours, "Ecriture base en cours ...")
KV_RESOURCESTRING(NetBase_RS_Conversion_SS, "Conversion de la base de %s en %s")
KV_RESOURCESTRING(NetBase_RS_Lecture_S, "Lecture de la base %s")
KV_RESOURCESTRING(NetBase_RS_EnregistrementEnCours, "Enregistrement base en cours")
KV_RESOURCESTRING(NetBase_RS_CopieSousNomOrigine_S,
                  "Il est impossible de créer une copie de la base courante sous le nom de la base d'origine (%s)")
KV_RESOURCESTRING(NetBase_RS_SansFichier, "La base n'a pas de fichier")
KV_RESOURCESTRING(NetBase_RS_SuppressionMemeNom, "Impossible de supprimer les fichiers de même nom avant écriture")
KV_RESOURCESTRING(NetBase_RS_ErreurCopieFichier_SS, "Erreur de copie du fichier %s en %s")
KV_RESOURCESTRING(NetBase_RS_Creation_S, "Création de la base %s")
KV_RESOURCESTRING(NetBase_RS_EchecVerifierValidite, "Echec VerifierValiditeFichiersOuverts")
KV_RESOURCESTRING(NetBase_RS_SoeurNonDisponible_S, "La base %s ne sait pas créer de copie d'elle-même")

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
  EtatBaseLecture = 0,               // data being read
  EtatBaseEcriture = 1,              // data being written
  EtatBaseModifieeDepuisEcriture = 14,
  EtatBaseCorrectionPremierePasse = 17,  // corrective read: the file again, commands taken
  EtatBaseCorrectionSecondePasse = 18,   // corrective read: the image written back
  EtatBaseCorrectionPremierePasseBis = 19,
  EtatBaseCorrectionSecondePasseBis = 20,
  EtatBaseCorrectionPremierePasseTer = 21,
};

// Who reads or saves the base's user parameters (the per-user files' key).
struct TIdentificationUtilisateurBase
{
  std::int32_t GenreUtilisateur = 0;
  std::int32_t IdentUtilisateur = 0;
  std::uint8_t GenreClient = 0;
};

// Asked, after a read-write open, whether a backup must replace the opened file.
class IRecuperationBackupNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{5B0E93C2-7D41-4A86-B2F8-19C6E0A4D573}")
  // True: the read stops with EExceptionAbandonPourRecuperationBackup carrying ATexte.
  virtual bool RemplacerParBackup(TNetBase* ABase, std::string& ATexte) = 0;
};

// Converts a file of an older version whose commands cannot be replayed as they are.
class IConvertisseurFichiersNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{A4C61F08-2E97-4D35-8B1A-E3075C9D62B4}")
  // True when the file was converted and can be read again.
  virtual bool Convertir(const std::string& ANomFichier, IPersonnalisationApplicationNetBase* APersonnalisation,
                         TypeProduitKovalin AProduit, const TypeVersion& AVersion, IProgression* AProgression) = 0;
};

// Told of each read's and write's result.
class IAbonneResultatNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{E17B4D29-0C63-4F5A-9D82-6A3FB150C7E8}")
  virtual void Resultat(TNetBase* ABase, IResultat* AResultat) = 0;
};

// Controls run before a write and after a read; raising refuses (pre-write:
// EExceptionControlePreEcriture; end of read: EExceptionControlePostLecture).
class IControleLectureEcritureNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{2F86C0A5-B913-4E7D-A64C-D05E28B3F971}")
  virtual void AvantEcriture(TNetBase* ABase) = 0;
  virtual void FinLecture(TNetBase* ABase) = 0;
};

// Told the source formatter once a base has been read from a stream.
class IAbonneLectureStreamNetBase : public virtual IInterface
{
public:
  KV_INTERFACE("{93D2A6E1-48B0-4C7F-A15E-7B0C39F8D264}")
  virtual void StreamLu(TNetBase* ABase, IFormatter* ASource) = 0;
};

// Choices of a read from the base's files.
struct TOptionsLectureBase
{
  // The current certificate (else the resource certificate is forced).
  bool StrategieCertificatActuel = false;
  // The user whose parameters are loaded.
  TIdentificationUtilisateurBase Utilisateur;
  // The caller's open listener (else the base's own).
  TRef<IGestionResultatVerrouillageFichier> AbonneOuverture;
};

// Choices of a read from a stream: bit 0, the stream is not local (no state 8); bit 1,
// the source holds the image as one size-prefixed block.
inline constexpr std::uint32_t OptionLectureStreamDistant = 0x1;
inline constexpr std::uint32_t OptionLectureStreamAgglomere = 0x2;

// Flags of a write: bit 0 embeds the image in the target, bit 1 writes a client copy,
// bit 2 keeps the work session, bit 3 skips the phase hook, bits 4 and 5 hand the
// previous and the new content to the partial-send listener.
inline constexpr std::uint32_t FlagEcritureInclure = 0x1;
inline constexpr std::uint32_t FlagEcritureCopieClient = 0x2;
inline constexpr std::uint32_t FlagEcritureGarderSession = 0x4;
inline constexpr std::uint32_t FlagEcritureSansPhase = 0x8;
inline constexpr std::uint32_t FlagEcritureTransmettreAvant = 0x10;
inline constexpr std::uint32_t FlagEcritureTransmettreApres = 0x20;

// Settings read where a desktop program reads the keyboard; both off by default.
struct TReglagesLectureBase
{
  // At open: patches run and the progress announces a conversion (state 3).
  bool ForcerConversion = false;
  // At the end of a read: the verification also checks bit 1.
  bool VerificationEtendue = false;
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
  // A packet of commands received from the base this one copies, raised in this process.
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

  // --- Loading and saving (NetBaseChargement.cpp)

  // Reads the base from its file: AModes tried in order (empty: the instantiator's
  // default). Raises EExceptionNet for a refused file, EExceptionAbandonLecture when
  // the read stops; the base is closed then.
  TRef<IResultat> LireBaseDepuisFichiers(const std::string& ANomFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                                         IProgression* AProgression, IRecuperationBackupNetBase* ARecuperation,
                                         const TOptionsLectureBase& AOptions);
  // Reads the base from a stream (the main server's image of it); AOptions: the
  // OptionLectureStream... bits. AParametresUtilisateur may be nullptr.
  TRef<IResultat> LireBaseDepuisStream(IFormatter* ASource, IFormatter* AParametresUtilisateur, IProgression* AProgression,
                                       std::uint32_t AOptions, IAbonneLectureStreamNetBase* AAbonne);
  // Saves to the base's own file. AGenreParametres: 2 saves the user parameters, 1
  // when the base has some to save. AGenreEnregistrement: 0 none, 1 the previous, 2
  // the new content handed to the partial-send listener. Raises EExceptionEcritureFichier.
  void Enregistrer(const TIdentificationUtilisateurBase& AUtilisateur, IProgression* AProgression,
                   std::int32_t AGenreParametres, std::int32_t AGenreEnregistrement);
  // A copy under ANouveauNom; the old files stay whole when it fails. Answers the
  // failure's message as a result.
  TRef<IResultat> EnregistrerSous(const std::string& ANouveauNom, TypeStrategieCertificatChiffrement AStrategie,
                                  bool AFichiersUtilisateurs, bool ASupprimerMemeNom, TDateTime ADateLimite);
  // A new empty base and its file, saved, read back and saved again.
  TRef<IResultat> CreerBase(const std::string& ANouveauNom, const std::vector<TypeModeOuvertureFichier>& AModes,
                            IProgression* AProgression, bool ABaseClient, const TOptionsLectureBase& AOptions);
  // The open file's content into AFormateur (one size-prefixed block with AInclure).
  void VerifierValiditeFichiersOuverts(IFormatter* AFormateur, bool AInclure);
  // Writes the base to ACible, or to its own file when nullptr (the FlagEcriture... bits).
  void EcrireBase(IFormatter* ACible, std::uint32_t AFlags, TypeStrategieCertificatChiffrement AStrategie,
                  TDateTime ADateLimite, IProgression* AProgression);

  // The user parameters: loaded from and saved to the per-user files.
  void ChargerParametresUtilisateur(const TIdentificationUtilisateurBase& AUtilisateur);
  void EnregistrerParametresUtilisateur(const TIdentificationUtilisateurBase& AUtilisateur);
  // Saves the user parameters (a failure is journaled), then closes.
  void FermerEnConservantParametresUtilisateur(const TIdentificationUtilisateurBase& AUtilisateur);
  // The base file and, with AUtilisateurs, its per-user files.
  std::vector<std::string> ListeFichiers(bool AUtilisateurs);
  // The per-user files of ANomSource copied beside ANomCible (overwriting).
  static TRef<IResultat> CopierFichiersUtilisateurs(const std::string& ANomSource, const std::string& ANomCible);
  // The base file, then (when it went) its per-user files.
  bool SupprimerFichiers();

  void DefinirReglagesLecture(const TReglagesLectureBase& AReglages) { FReglages = AReglages; }
  const TReglagesLectureBase& ReglagesLecture() const { return FReglages; }
  void DefinirConvertisseurFichiers(TRef<IConvertisseurFichiersNetBase> AConvertisseur) { FConvertisseurFichiers = std::move(AConvertisseur); }
  void DefinirAbonneResultat(TRef<IAbonneResultatNetBase> AAbonne) { FAbonneResultat = std::move(AAbonne); }
  void AjouterControle(TRef<IControleLectureEcritureNetBase> AControle) { FControles.push_back(std::move(AControle)); }
  // The end-of-read verification object the instantiator gave after the last read.
  IInterface* Verification() const { return FVerification.get(); }
  TGestionnaireFluxPersonnalisationsUtilisateur& FluxUtilisateurs();

protected:
  virtual void AttacherBaseXi(TBaseXi* ABaseXi);
  // Hooks of the read and write (defaults do nothing).
  virtual TRef<IResultat> AvantLecture() { return {}; }
  virtual TRef<IResultat> ApresLectureBase() { return {}; }
  virtual void EtapeApresLecture() {}
  virtual TRef<IResultat> Phase(std::int32_t) { return {}; }
  virtual void ApresPhase() {}
  virtual void AvantEcriture() {}
  virtual bool SurOuverture() { return true; }
  virtual std::int32_t ApresOuverture(const TypeVersion&, IProgression*) { return 1; }
  virtual void ApresFermetureFichiers() {}
  // The end-of-read verification (the transactional base runs it); AOptions bit 1 from
  // the extended-verification setting.
  virtual TRef<IResultat> VerifierFinLecture(std::int32_t) { return {}; }
  // Positive accepts, negative refuses with AMessage, 0 leaves it to the status.
  virtual std::int32_t AccepterFichier(std::int32_t AStatut, TypeProduitKovalin AProduit, const TypeVersion& AVersion,
                                       std::string& AMessage);
  // User parameters (defaults: none to save, nothing read or written).
  virtual bool ParametresUtilisateurAEnregistrer() { return false; }
  virtual TRef<IResultat> InitialiserParametresUtilisateur() { return {}; }
  virtual void LireParametresUtilisateur(IFormatter*) {}
  virtual void EcrireParametresUtilisateur(IFormatter*) { Notifier(evt_DebutEnregistrerParametresUtilisateur); }
  // The initialiser of a new base's content (default: nothing).
  virtual void InitialiserNouvelleBase() {}
  // A base of the same class over the same base of tables, for copies; a concrete base
  // builds itself with AOptions (its blocks must not take the tables' persistence).
  virtual TNetBase* CreerBaseSoeur(std::uint8_t AOptions);
  // Takes over from ASource: secret holder, expected product, file extension.
  virtual void PrendreRelais(TNetBase& ASource);
  // Registration of the blocks: forwards to its body, which a concrete base fills.
  virtual void EnregistrerNetDonnees() { EnregistrerNetDonneesCorps(); }
  virtual void EnregistrerNetDonneesCorps() {}
  // The close operation: the instantiator's AvantFermeture and Delier, state 13
  // removed, tables marked unread, evt_ChargementBaseChange, the name without file.
  virtual void OperationFermeture();
  virtual void ApresFermeture() {}

private:
  TRef<IResultat> LectureNoyau(IFournisseurFluxLecture* AFournisseur, TypeStrategieCertificatChiffrement AStrategie,
                               IProgression* AProgression);
  TRef<IResultat> LectureFichiersUnePasse(const std::string& ANomFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                                          IProgression* AProgression, IRecuperationBackupNetBase* ARecuperation,
                                          const TOptionsLectureBase& AOptions);
  TRef<IResultat> LectureCorrective(const std::string& ANomFichier, const std::vector<TypeModeOuvertureFichier>& AModes,
                                    IProgression* AProgression, IRecuperationBackupNetBase* ARecuperation,
                                    const TOptionsLectureBase& AOptions);
  TRef<IResultat> LireStream(IFormatter* ASource, IFormatter* AParametresUtilisateur, IProgression* AProgression,
                             std::uint32_t AOptions, IAbonneLectureStreamNetBase* AAbonne);
  void JugerFichier(std::int32_t AStatut, TypeProduitKovalin AProduit, const TypeVersion& AVersion);
  void OuvrirFichiers(const std::vector<TypeModeOuvertureFichier>& AModes, IGestionResultatVerrouillageFichier* AAbonne,
                      IRecuperationBackupNetBase* ARecuperation);
  void TexteProgressionLecture(IProgression* AProgression);
  TRef<IResultat> AppliquerPatchsBase();
  void CreerBaseVide(bool ABaseClient, bool AEvenements);
  void NotifierResultat(IResultat* AResultat);
  void ControlesAvantEcriture();
  void ControlesFinLecture();
  void FermerSansRien();

  std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaireEvenements;
  TReglagesLectureBase FReglages;
  TRef<IConvertisseurFichiersNetBase> FConvertisseurFichiers;
  TRef<IAbonneResultatNetBase> FAbonneResultat;
  std::vector<TRef<IControleLectureEcritureNetBase>> FControles;
  TRef<IInterface> FVerification;
  std::unique_ptr<TGestionnaireFluxPersonnalisationsUtilisateur> FFluxUtilisateurs;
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
