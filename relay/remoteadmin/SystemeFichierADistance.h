// The file system of the relay's machine as an administration client explores and changes
// it: every request names a call identifier and its answer comes later as a notification
// of the same interface, to the calling endpoint only. Requests with a target are passed on
// to the connected clients. Everything is confined to one root folder (a setting; by default
// "FichiersADistance" of the data folder, owner-only): every path is opened beneath the
// root's descriptor, no symbolic link followed at any level, and acted on through
// descriptors, never looked up again by name; the relay's own folders are refused whatever
// the root and left out of listings. A file's size and the long treatments running at once
// are bounded (settings; beyond, the request is refused at once).
// Main thread only, but for the worker thread of each long treatment.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/ConcentrateurDInterface.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeDateTime.h"
#include "framework/core/TypeInfo.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "platform/core/DossierConfine.h"

class IPersistanceParametresApplicatif;
class TGestionAdministrationADistance;
class TGestionnaireInvocateursMultiplesCS;
class TInterlocuteurServiceCommunication;
class TServiceSystemeFichiers;

KV_RESOURCESTRING(SystemeFichierADistance_RS_HorsRacine_S, "Chemin refusé, hors du dossier racine : %s")
KV_RESOURCESTRING(SystemeFichierADistance_RS_Lien_S, "Chemin refusé, il passe par un lien symbolique : %s")
KV_RESOURCESTRING(SystemeFichierADistance_RS_SansRacine, "Aucun dossier racine n'est défini pour le système de fichiers")
KV_RESOURCESTRING(SystemeFichierADistance_RS_TropGros_S, "Fichier trop volumineux (limite : %s octets)")
KV_RESOURCESTRING(SystemeFichierADistance_RS_TropDeTraitements_S,
                  "Trop de traitements en cours sur le système de fichiers (limite : %s)")
KV_RESOURCESTRING(SystemeFichierADistance_RS_DossierInexistant_S, "Le dossier %s n'existe pas")
KV_RESOURCESTRING(SystemeFichierADistance_RS_Reserve_S, "Chemin refusé, réservé au relais : %s")

struct TypeDisqueOuPartage
{
  std::string Nom;
  std::string Chemin;
};
KV_RECORD(TypeDisqueOuPartage, KV_CHAMP(TypeDisqueOuPartage, Nom), KV_CHAMP(TypeDisqueOuPartage, Chemin))
using TDisqueOuPartageDynArray = std::vector<TypeDisqueOuPartage>;

struct TypeFichierOuRepertoire
{
  bool EstUnFichier = false;
  std::string Nom;
  std::int64_t Taille = 0;
  TDateTime DateModification{};
};
KV_RECORD(TypeFichierOuRepertoire, KV_CHAMP(TypeFichierOuRepertoire, EstUnFichier), KV_CHAMP(TypeFichierOuRepertoire, Nom),
          KV_CHAMP(TypeFichierOuRepertoire, Taille), KV_CHAMP(TypeFichierOuRepertoire, DateModification))
using TFichierOuRepertoireDynArray = std::vector<TypeFichierOuRepertoire>;

class IServiceNotifSystemeFichierADistance : public virtual IInterface
{
public:
  KV_INTERFACE("{A0E23607-E647-4CBA-A67B-DAA75F29A560}")
  virtual void GetInfosServeurAsync(const std::string& ACible, const TGUID& AIdentifiantAppel) = 0;
  virtual void SurReponseInfosServeurAsync(const TGUID& AIdentifiantAppel, const std::string& ANomUtilisateur,
                                           const std::string& ANomDomaine, const std::string& ANomMachineServeur,
                                           const TDisqueOuPartageDynArray& ADisquesLocaux,
                                           const TDisqueOuPartageDynArray& APartagesMemorises) = 0;
  virtual void GetPartageMemorisesAsync(const std::string& ACible, const TGUID& AIdentifiantAppel) = 0;
  virtual void SurReponsePartageMemorisesAsync(const TGUID& AIdentifiantAppel,
                                               const TDisqueOuPartageDynArray& ADisqueOuPartageDynArray) = 0;
  virtual void EstUnCheminAccessibleAsync(const std::string& ACible, const TGUID& AIdentifiantAppel, const std::string& AChemin,
                                          bool ACheminEstUnFichier, bool AVerifierDroitEcrire) = 0;
  virtual void SurReponseEstUnCheminAccessibleAsync(const TGUID& AIdentifiantAppel, bool ACheminAccessible) = 0;
  virtual void TesterDroitEcritureFichierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                               const std::string& ACheminComplet) = 0;
  virtual void SurReponseTestDroitEcritureFichierAsync(const TGUID& AIdentifiantAppel, bool ADroitEcritureOK,
                                                       const std::string& ATexteErreur) = 0;
  virtual void GetRepertoiresFilsAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                       const std::string& ARepertoirePere, bool AFichiersCaches) = 0;
  virtual void SurReponseRepertoiresFilsAsync(const TGUID& AIdentifiantAppel, const std::vector<std::string>& ARepertoiresFils) = 0;
  virtual void GetRepertoiresEtFichiersAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                             const std::string& ARepertoirePere, const std::vector<std::string>& AFiltres,
                                             bool AFichiersCaches) = 0;
  virtual void SurReponseRepertoiresEtFichiersAsync(const TGUID& AIdentifiantAppel,
                                                    const TFichierOuRepertoireDynArray& ARepertoiresEtFichiers) = 0;
  virtual void CreerDossierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel, const std::string& ADossierPere,
                                 const std::string& ANouveauRepertoire) = 0;
  virtual void SurReponseCreerDossierAsync(const TGUID& AIdentifiantAppel) = 0;
  virtual void RenommerDossierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel, const std::string& ADossierPere,
                                    const std::string& AAncienNom, const std::string& ANouveauNom) = 0;
  virtual void SurReponseRenommerDossierAsync(const TGUID& AIdentifiantAppel) = 0;
  virtual void DeclarerPartageAsync(const std::string& ACible, const TGUID& AIdentifiantAppel, const std::string& APartage) = 0;
  virtual void SurReponseDeclarerPartageAsync(const TGUID& AIdentifiantAppel) = 0;
  virtual void SupprimerDeclarationPartageAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                                const std::string& APartage) = 0;
  virtual void SurReponseSupprimerDeclarationPartageAsync(const TGUID& AIdentifiantAppel) = 0;
  virtual void RecupererContenuFichierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                            const std::string& AChemin) = 0;
  virtual void SurReponseRecupererContenuFichierAsync(const TGUID& AIdentifiantAppel, const TBytes& AContenu) = 0;
  virtual void EnregistrerContenuFichierAsync(const std::string& ACible, const TGUID& AIdentifiantAppel,
                                              const std::string& AChemin, const TBytes& AContenu) = 0;
  virtual void SurReponseEnregistrerContenuFichierAsync(const TGUID& AIdentifiantAppel, bool AEstEnregistre) = 0;
  virtual void SurException(const TGUID& AIdentifiantAppel, const std::string& AMessage) = 0;
};
KV_SERVICE(IServiceNotifSystemeFichierADistance, IInterface, (GetInfosServeurAsync, "ACible", "AIdentifiantAppel"),
           (SurReponseInfosServeurAsync, "AIdentifiantAppel", "ANomUtilisateur", "ANomDomaine", "ANomMachineServeur",
            "ADisquesLocaux", "APartagesMemorises"),
           (GetPartageMemorisesAsync, "ACible", "AIdentifiantAppel"),
           (SurReponsePartageMemorisesAsync, "AIdentifiantAppel", "ADisqueOuPartageDynArray"),
           (EstUnCheminAccessibleAsync, "ACible", "AIdentifiantAppel", "AChemin", "ACheminEstUnFichier", "AVerifierDroitEcrire"),
           (SurReponseEstUnCheminAccessibleAsync, "AIdentifiantAppel", "ACheminAccessible"),
           (TesterDroitEcritureFichierAsync, "ACible", "AIdentifiantAppel", "ACheminComplet"),
           (SurReponseTestDroitEcritureFichierAsync, "AIdentifiantAppel", "ADroitEcritureOK", "ATexteErreur"),
           (GetRepertoiresFilsAsync, "ACible", "AIdentifiantAppel", "ARepertoirePere", "AFichiersCaches"),
           (SurReponseRepertoiresFilsAsync, "AIdentifiantAppel", "ARepertoiresFils"),
           (GetRepertoiresEtFichiersAsync, "ACible", "AIdentifiantAppel", "ARepertoirePere", "AFiltres", "AFichiersCaches"),
           (SurReponseRepertoiresEtFichiersAsync, "AIdentifiantAppel", "ARepertoiresEtFichiers"),
           (CreerDossierAsync, "ACible", "AIdentifiantAppel", "ADossierPere", "ANouveauRepertoire"),
           (SurReponseCreerDossierAsync, "AIdentifiantAppel"),
           (RenommerDossierAsync, "ACible", "AIdentifiantAppel", "ADossierPere", "AAncienNom", "ANouveauNom"),
           (SurReponseRenommerDossierAsync, "AIdentifiantAppel"), (DeclarerPartageAsync, "ACible", "AIdentifiantAppel", "APartage"),
           (SurReponseDeclarerPartageAsync, "AIdentifiantAppel"),
           (SupprimerDeclarationPartageAsync, "ACible", "AIdentifiantAppel", "APartage"),
           (SurReponseSupprimerDeclarationPartageAsync, "AIdentifiantAppel"),
           (RecupererContenuFichierAsync, "ACible", "AIdentifiantAppel", "AChemin"),
           (SurReponseRecupererContenuFichierAsync, "AIdentifiantAppel", "AContenu"),
           (EnregistrerContenuFichierAsync, "ACible", "AIdentifiantAppel", "AChemin", "AContenu"),
           (SurReponseEnregistrerContenuFichierAsync, "AIdentifiantAppel", "AEstEnregistre"),
           (SurException, "AIdentifiantAppel", "AMessage"))

// The bounds of the file system, node "SYSTEMEFICHIERSADISTANCE" of the channel's settings
// file: "RACINE" (default: a folder of its own in the relay's data folder), "TAILLEMAXIMALE"
// (bytes of a file read or written) and "TRAITEMENTSSIMULTANES" (long requests running at
// once). The relay's own folders are given by the channel, never read from the file.
struct TypeParametresSystemeFichiers
{
  std::string Racine;
  std::int64_t TailleMaximale = 64ll * 1024 * 1024;
  std::int32_t TraitementsSimultanes = 4;
  // Folders of the relay (settings, journals, lists, sockets) never served, whatever the
  // root, but for the folder Libre inside them (the default root).
  std::vector<std::string> Reserves;
  std::string Libre;

  static TypeParametresSystemeFichiers Lire(IPersistanceParametresApplicatif* APersistance, const std::string& ARacineParDefaut);
};

// Where a client's path lands: under the root, or refused. A relative path is taken from
// the root and "." and ".." are resolved on the text; then every part below the root is
// looked up beneath the root's descriptor, never through a symbolic link, so that a folder
// swapped for a link meanwhile leads nowhere (DossierConfine).
class TRacineSystemeFichiers
{
public:
  // A client's path once read: its full text (for the answers) and its parts below the root.
  struct TypeChemin
  {
    std::string Complet;
    std::vector<std::string> Parties;
    // The folder that holds the last part, and that part; the root has neither.
    std::span<const std::string> Dossier() const { return std::span(Parties).first(Parties.size() - 1); }
    const std::string& Nom() const { return Parties.back(); }
  };

  // An empty root refuses every path. Paths in AReserves are refused too, but for those in
  // ALibre.
  explicit TRacineSystemeFichiers(const std::string& ARacine, const std::vector<std::string>& AReserves = {},
                                  const std::string& ALibre = {});
  const std::string& Racine() const { return FRacine; }
  // On the text alone; raises when the path leaves the root or is reserved.
  TypeChemin Analyser(const std::string& AChemin) const;
  // Whether a full path (as Analyser reads it) is in a reserved folder; whether a reserved
  // folder is at or under it (moving it would move that folder).
  bool EstReserve(const std::string& AComplet) const;
  bool ContientReserve(const std::string& AComplet) const;
  // AFils joined to ADossier; an absolute AFils stands alone. Then analysed.
  TypeChemin AnalyserJoint(const std::string& ADossier, const std::string& AFils) const;
  // The parts opened beneath the root (DossierConfine::Ouvrir); invalid with errno set.
  DossierConfine::TDescripteur Ouvrir(std::span<const std::string> AParties, int AFlags) const;
  // The folder of the parts, each missing one created; invalid with errno set.
  DossierConfine::TDescripteur CreerDossiers(std::span<const std::string> AParties) const;
  // The error of a call that failed on AChemin with AErreur: the refusal when a link stood
  // on the way, otherwise the system's text.
  static Exception Erreur(int AErreur, const std::string& AChemin);
  static bool EstRefus(int AErreur);
  // Analysed, and no link on the way to what exists of it. Raises with the refusal's message.
  std::string Resoudre(const std::string& AChemin) const;
  std::string Joindre(const std::string& ADossier, const std::string& AFils) const;

private:
  std::string FRacine;
  std::vector<std::string> FReserves;
  std::string FLibre;
};

// The interface's sender: calls made on it reach every connected client of the channel's
// peers, or only the caller's endpoint inside PourAppelant.
class TNotifieurSystemeFichiers : public TConcentrateurDInterface
{
  KV_CLASSE(TNotifieurSystemeFichiers, TConcentrateurDInterface)
  explicit TNotifieurSystemeFichiers(std::function<std::vector<TInterlocuteurServiceCommunication*>()> APairs);
  std::int32_t TraiterAppel(std::int32_t AIndiceMethode, TAppel& AAppel) override;
  // Asked at each use: kept here, it would keep this object alive.
  TRef<IServiceNotifSystemeFichierADistance> Tous() { return GetInterfaceConcentree<IServiceNotifSystemeFichierADistance>(); }
  void PourAppelant(const TGUID& AAppelant, const std::function<void(IServiceNotifSystemeFichierADistance&)>& AAppel);

private:
  std::function<std::vector<TInterlocuteurServiceCommunication*>()> FPairs;
  TGUID FAppelant;
};

// Both servings of the interface get each request's caller: one list, so that a request
// added cannot be served without it on one side.
#define KV_REQUETES_SYSTEME_FICHIER_AVEC_CONTEXTE \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, GetInfosServeurAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, GetPartageMemorisesAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, EstUnCheminAccessibleAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, TesterDroitEcritureFichierAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, GetRepertoiresFilsAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, GetRepertoiresEtFichiersAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, CreerDossierAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, RenommerDossierAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, DeclarerPartageAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, SupprimerDeclarationPartageAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, RecupererContenuFichierAsync), \
  public KV_AVEC_CONTEXTE(IServiceNotifSystemeFichierADistance, EnregistrerContenuFichierAsync)

class TImplSystemeFichierADistance
    : public TObjetInterfacable,
      public virtual IServiceNotifSystemeFichierADistance,
      KV_REQUETES_SYSTEME_FICHIER_AVEC_CONTEXTE
{
  KV_CLASSE(TImplSystemeFichierADistance, TObjetInterfacable)
  KV_INTERFACES(IServiceNotifSystemeFichierADistance)
  TImplSystemeFichierADistance(IPersistanceParametresApplicatif* APersistance, const std::string& ANomPropre,
                               bool ARelayerReponses, TypeParametresSystemeFichiers AParametres);

  void GetInfosServeurAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel) override;
  void SurReponseInfosServeurAsync(const TGUID& AIdentifiantAppel, const std::string& ANomUtilisateur,
                                   const std::string& ANomDomaine, const std::string& ANomMachineServeur,
                                   const TDisqueOuPartageDynArray& ADisquesLocaux,
                                   const TDisqueOuPartageDynArray& APartagesMemorises) override;
  void GetPartageMemorisesAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel) override;
  void SurReponsePartageMemorisesAsync(const TGUID& AIdentifiantAppel, const TDisqueOuPartageDynArray& A) override;
  void EstUnCheminAccessibleAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                                  const std::string& AChemin, bool ACheminEstUnFichier, bool AVerifierDroitEcrire) override;
  void SurReponseEstUnCheminAccessibleAsync(const TGUID& AIdentifiantAppel, bool ACheminAccessible) override;
  void TesterDroitEcritureFichierAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                                       const std::string& ACheminComplet) override;
  void SurReponseTestDroitEcritureFichierAsync(const TGUID& AIdentifiantAppel, bool ADroitEcritureOK,
                                               const std::string& ATexteErreur) override;
  void GetRepertoiresFilsAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                               const std::string& ARepertoirePere, bool AFichiersCaches) override;
  void SurReponseRepertoiresFilsAsync(const TGUID& AIdentifiantAppel, const std::vector<std::string>& ARepertoiresFils) override;
  void GetRepertoiresEtFichiersAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                                     const std::string& ARepertoirePere, const std::vector<std::string>& AFiltres,
                                     bool AFichiersCaches) override;
  void SurReponseRepertoiresEtFichiersAsync(const TGUID& AIdentifiantAppel, const TFichierOuRepertoireDynArray& A) override;
  void CreerDossierAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                         const std::string& ADossierPere, const std::string& ANouveauRepertoire) override;
  void SurReponseCreerDossierAsync(const TGUID& AIdentifiantAppel) override;
  void RenommerDossierAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                            const std::string& ADossierPere, const std::string& AAncienNom,
                            const std::string& ANouveauNom) override;
  void SurReponseRenommerDossierAsync(const TGUID& AIdentifiantAppel) override;
  void DeclarerPartageAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                            const std::string& APartage) override;
  void SurReponseDeclarerPartageAsync(const TGUID& AIdentifiantAppel) override;
  void SupprimerDeclarationPartageAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                                        const std::string& APartage) override;
  void SurReponseSupprimerDeclarationPartageAsync(const TGUID& AIdentifiantAppel) override;
  void RecupererContenuFichierAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                                    const std::string& AChemin) override;
  void SurReponseRecupererContenuFichierAsync(const TGUID& AIdentifiantAppel, const TBytes& AContenu) override;
  void EnregistrerContenuFichierAsync(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel,
                                      const std::string& AChemin, const TBytes& AContenu) override;
  void SurReponseEnregistrerContenuFichierAsync(const TGUID& AIdentifiantAppel, bool AEstEnregistre) override;
  void SurException(const TGUID& AIdentifiantAppel, const std::string& AMessage) override;

  const TRacineSystemeFichiers& Racine() const { return FRacine; }
  // The channel goes: treatments still running answer nobody.
  virtual void Detacher() {}
  std::int32_t TraitementsEnCours() const { return FTraitementsEnCours; }

protected:
  using TReponse = std::function<void(IServiceNotifSystemeFichierADistance&)>;
  // Receives passed-on requests and answers from elsewhere: every connected client.
  virtual TRef<IServiceNotifSystemeFichierADistance> GetNotifieur() = 0;
  // The relay's own answers: the caller only (AAppelant, the endpoint that asked).
  virtual void Repondre(const TGUID& AAppelant, const TReponse& AAppel);

private:
  friend class TServiceSystemeFichiers;
  enum class TypeRoutage { Local, Relayer, Ignorer };
  TypeRoutage Router(const std::string& ACible) const;
  // One request of AAppel's caller, by its target: passed on (APasser, on the notifier), ignored, or carried
  // out here. Carried out, ATravail gives the caller's answer (none when a long treatment
  // answers later); an error it raises is answered as SurException.
  void Servir(const TContexteAppel& AAppel, const std::string& ACible, const TGUID& AIdentifiantAppel, const TReponse& APasser,
              const std::function<TReponse(const TGUID& AAppelant)>& ATravail);
  // An answer from elsewhere: passed on when this side relays answers.
  void RelayerReponse(const TReponse& AReponse);
  void RepondreException(const TGUID& AAppelant, const TGUID& AIdentifiantAppel, const std::string& AMessage);
  // A long treatment, refused at once beyond the bound.
  void Lancer(const TGUID& AAppelant, std::uint8_t AGenre, const TGUID& AIdentifiantAppel,
              std::function<void(TServiceSystemeFichiers&)> ATravail);
  TDisqueOuPartageDynArray LirePartages();
  void ModifierPartage(const std::string& APartage, bool AAjouter);

  TRef<IPersistanceParametresApplicatif> FPersistance;
  std::string FNomPropre;
  bool FRelayerReponses;
  TypeParametresSystemeFichiers FParametres;
  TRacineSystemeFichiers FRacine;
  std::int32_t FTraitementsEnCours = 0;
};

// The relay's side: answers and passed-on requests go out through the channel's peers.
class TImplSystemeFichierADistancePourSI : public TImplSystemeFichierADistance
{
  KV_CLASSE(TImplSystemeFichierADistancePourSI, TImplSystemeFichierADistance)
  TImplSystemeFichierADistancePourSI(IPersistanceParametresApplicatif* APersistance, TypeParametresSystemeFichiers AParametres,
                                     std::function<std::vector<TInterlocuteurServiceCommunication*>()> APairs);
  void Detacher() override { FPairs = nullptr; }

protected:
  TRef<IServiceNotifSystemeFichierADistance> GetNotifieur() override;
  void Repondre(const TGUID& AAppelant, const TReponse& AAppel) override;

private:
  TRef<TNotifieurSystemeFichiers> Notifieur();
  std::function<std::vector<TInterlocuteurServiceCommunication*>()> FPairs;
  TRef<TNotifieurSystemeFichiers> FNotifieur;
};

// Published on the administration channel; the channel's check covers every call.
class TServiceSystemeFichiersADistanceAsync
    : public TServiceInvocableAvecSession,
      public virtual IServiceNotifSystemeFichierADistance,
      KV_REQUETES_SYSTEME_FICHIER_AVEC_CONTEXTE
{
  KV_CLASSE(TServiceSystemeFichiersADistanceAsync, TServiceInvocableAvecSession)
  KV_INTERFACES(IServiceNotifSystemeFichierADistance)
  TServiceSystemeFichiersADistanceAsync(TListeProxiesServicesInvocables* AListe, IAccesseurLectureSessionCourante* AAccesseur,
                                        TRef<TImplSystemeFichierADistance> AImpl);
  ~TServiceSystemeFichiersADistanceAsync() override { FImpl->Detacher(); }
  void DefinirProxies() override;
  TImplSystemeFichierADistance& Impl() { return *FImpl; }

#define KV_SF_DELEGUER(NOM, SIG, ARGS) \
  void NOM SIG override { FImpl->NOM ARGS; }
#define KV_SF_SANS_PARENTHESES(...) __VA_ARGS__
  // A request goes on with its caller.
#define KV_SF_DELEGUER_REQUETE(NOM, SIG, ARGS) \
  void NOM(const TContexteAppel& AAppel, KV_SF_SANS_PARENTHESES SIG) override { FImpl->NOM(AAppel, KV_SF_SANS_PARENTHESES ARGS); }
  KV_SF_DELEGUER_REQUETE(GetInfosServeurAsync, (const std::string& C, const TGUID& I), (C, I))
  KV_SF_DELEGUER(SurReponseInfosServeurAsync,
                 (const TGUID& I, const std::string& U, const std::string& D, const std::string& M,
                  const TDisqueOuPartageDynArray& L, const TDisqueOuPartageDynArray& P),
                 (I, U, D, M, L, P))
  KV_SF_DELEGUER_REQUETE(GetPartageMemorisesAsync, (const std::string& C, const TGUID& I), (C, I))
  KV_SF_DELEGUER(SurReponsePartageMemorisesAsync, (const TGUID& I, const TDisqueOuPartageDynArray& A), (I, A))
  KV_SF_DELEGUER_REQUETE(EstUnCheminAccessibleAsync, (const std::string& C, const TGUID& I, const std::string& P, bool F, bool E),
                         (C, I, P, F, E))
  KV_SF_DELEGUER(SurReponseEstUnCheminAccessibleAsync, (const TGUID& I, bool A), (I, A))
  KV_SF_DELEGUER_REQUETE(TesterDroitEcritureFichierAsync, (const std::string& C, const TGUID& I, const std::string& P), (C, I, P))
  KV_SF_DELEGUER(SurReponseTestDroitEcritureFichierAsync, (const TGUID& I, bool A, const std::string& T), (I, A, T))
  KV_SF_DELEGUER_REQUETE(GetRepertoiresFilsAsync, (const std::string& C, const TGUID& I, const std::string& P, bool H),
                         (C, I, P, H))
  KV_SF_DELEGUER(SurReponseRepertoiresFilsAsync, (const TGUID& I, const std::vector<std::string>& A), (I, A))
  KV_SF_DELEGUER_REQUETE(GetRepertoiresEtFichiersAsync,
                         (const std::string& C, const TGUID& I, const std::string& P, const std::vector<std::string>& F, bool H),
                         (C, I, P, F, H))
  KV_SF_DELEGUER(SurReponseRepertoiresEtFichiersAsync, (const TGUID& I, const TFichierOuRepertoireDynArray& A), (I, A))
  KV_SF_DELEGUER_REQUETE(CreerDossierAsync, (const std::string& C, const TGUID& I, const std::string& P, const std::string& N),
                         (C, I, P, N))
  KV_SF_DELEGUER(SurReponseCreerDossierAsync, (const TGUID& I), (I))
  KV_SF_DELEGUER_REQUETE(RenommerDossierAsync,
                         (const std::string& C, const TGUID& I, const std::string& P, const std::string& A, const std::string& N),
                         (C, I, P, A, N))
  KV_SF_DELEGUER(SurReponseRenommerDossierAsync, (const TGUID& I), (I))
  KV_SF_DELEGUER_REQUETE(DeclarerPartageAsync, (const std::string& C, const TGUID& I, const std::string& P), (C, I, P))
  KV_SF_DELEGUER(SurReponseDeclarerPartageAsync, (const TGUID& I), (I))
  KV_SF_DELEGUER_REQUETE(SupprimerDeclarationPartageAsync, (const std::string& C, const TGUID& I, const std::string& P),
                         (C, I, P))
  KV_SF_DELEGUER(SurReponseSupprimerDeclarationPartageAsync, (const TGUID& I), (I))
  KV_SF_DELEGUER_REQUETE(RecupererContenuFichierAsync, (const std::string& C, const TGUID& I, const std::string& P), (C, I, P))
  KV_SF_DELEGUER(SurReponseRecupererContenuFichierAsync, (const TGUID& I, const TBytes& A), (I, A))
  KV_SF_DELEGUER_REQUETE(EnregistrerContenuFichierAsync,
                         (const std::string& C, const TGUID& I, const std::string& P, const TBytes& A), (C, I, P, A))
  KV_SF_DELEGUER(SurReponseEnregistrerContenuFichierAsync, (const TGUID& I, bool A), (I, A))
  KV_SF_DELEGUER(SurException, (const TGUID& I, const std::string& M), (I, M))
#undef KV_SF_DELEGUER
#undef KV_SF_DELEGUER_REQUETE
#undef KV_SF_SANS_PARENTHESES

private:
  TRef<TImplSystemeFichierADistance> FImpl;
};

// What one client hears of the file system: every operation of the interface, each one
// restricted to a single endpoint when the relay names one (its own answers).
void DeclarerNotificationSystemeFichiers(TGestionnaireInvocateursMultiplesCS& AGestionnaire, IInvocateurService* AInvocateur);
