// The peer endpoint: its GUID and attribute mask, its services, its routing table fed
// by links and declarations, the messages it writes and reads, its response manager and
// its subscribers. A real endpoint is built by what publishes services; an image stands
// for an endpoint of another process that a declaration made known. Main thread only.
//
// A message that comes in by a channel counts only when its source is routed through
// that channel: another channel cannot speak for an endpoint it does not lead to, nor
// withdraw routes it does not carry; an answer or a callback counts only from the
// endpoint its exchange went to. A message finds each route once, its next hop in a flat
// index by GUID; routes are indexed by the intermediary they go through, so per-message
// work does not grow with the endpoints.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/IndexGUID.h"

class TCustomFormatSerialisation;

struct TypeBlocageInterlocuteur
{
  TGUID IdSource;
  std::int64_t TickcountMax = 0;
  std::string Raison;
};

struct TypeNotificationCSEnAttente
{
  TGUID GuidService;
  std::int32_t IndiceMethode = 0;
  TBytes Parametres;
  TBytes DonneesAnnexes;
  TContexteAppel Appel;  // served later, still as its sender's
};

class TInterlocuteur : public TObjetInterfacable,
                       public virtual IAvecGestionDonneesAnnexes,
                       public virtual IInterlocuteur
{
  KV_CLASSE(TInterlocuteur, TObjetInterfacable)
  KV_INTERFACES(IAvecGestionDonneesAnnexes, IInterlocuteur, IIntermediaire)
  // AConnecteur: queried for IConnecteurInterlocuteur. AFiltre: TFSTout when none.
  // AIdOrig: the new own identifier when null.
  TInterlocuteur(std::int32_t AFonctions, IInterface* AConnecteur, IDOMDocument* AInfoProtection, bool AIsolation,
                 const TGUID& AIdIsolation = TGUID{}, TypeClasseFormatSerialisation AFiltre = nullptr, bool AEstImage = false,
                 const TGUID& AIdOrig = TGUID{}, const TGUID& AIdDeclarant = TGUID{});
  ~TInterlocuteur() override;

  // IIntermediaire
  std::string GetDescription() override { return FDescription; }
  void Transmettre(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                   std::int32_t AIdEchange, std::int32_t AAutorisations, const TBytes& ADonnees) override;
  void TransmettreRecu(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                       std::int32_t AIdEchange, std::int32_t AAutorisations, const TMessageRecu& ARecu) override;

  // IInterlocuteur
  std::int32_t GetFonctions() override { return FFonctions; }
  TRef<IDOMDocument> GetInfoProtection() override;
  TBytes GetInfoProtectionOctets() override;
  TListeProxiesServicesInvocables& GetListeProxies() override { return FListeProxies; }
  TGestionnaireInvocateursMultiplesCS& GetGestionnaireCS() override { return *FGestionnaireCS; }
  TRef<IGestionDonneesAnnexes> GetGestionDonneesAnnexes() override { return FGestionDonneesAnnexes; }
  void SetGestionDonneesAnnexes(IGestionDonneesAnnexes* AGestion) override { FGestionDonneesAnnexes = AGestion; }
  TRef<IContexteSerialisation> GetContexteSerialisation() override { return FContexteSerialisation; }
  void SetContexteSerialisation(IContexteSerialisation* AContexte) override;
  TRef<IContexteSerialisation> GetContexteSerialisationInterlocuteur() override;
  bool EstRoutable() override { return !FRoutage.empty(); }
  void SetRoutable(bool AValeur) override;
  TRef<IConnecteurInterlocuteur> GetConnecteur() override;
  bool EstConnecte() override;
  void Connecter(bool AValeur) override;
  TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() override;
  bool EstImage() override { return FEstImage; }
  TGUID GetIdentifiant() override { return FIdentifiant; }
  TGUID GetIdInterlocuteurOrig() override { return FIdInterlocuteurOrig; }
  TGUID GetIdDeclarant() override { return FIdDeclarant; }
  TGUID GetIdDestinataireNotification() override { return FIdDestinataireNotification; }
  void SetIdDestinataireNotification(const TGUID& AId) override { FIdDestinataireNotification = AId; }
  const TypeInterlocuteurs& GetInterlocuteursConnectes() override { return FInterlocuteursConnectes; }
  const TypeIdInterlocuteurs& GetIdentifiantsImage() override { return FIdentifiantsImage; }
  TRef<IGestionnaireReponsesServicesInvocables> GetGestionnaireReponses() override;
  TAbonnesInterlocuteur& GetAbonnes() override { return FAbonnes; }
  TypeInfoInterlocuteursConnectes GetInfosConnectes(IIntermediaire* AIntermediaire, bool AAjouterEtape) override;
  void AjouterConnectes(const TypeInfoInterlocuteursConnectes& AInfos, IIntermediaire* AIntermediaire,
                        bool APremiereDeclaration) override;
  void RetirerConnectes(const TypeInfoInterlocuteursConnectes& AInfos, IIntermediaire* AIntermediaire) override;
  TypeInfoItineraire GetItineraire(const TGUID& AIdCible) override;
  void EnvoyerRequete(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange, std::int32_t AAutorisations,
                      const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                      std::span<const std::uint8_t> ADonneesAnnexes) override;
  void EnvoyerReponse(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange, std::int32_t AAutorisations,
                      std::uint8_t AStatut, std::span<const std::uint8_t> ADonnees) override;
  void EnvoyerCleCanal(const TGUID& AIdSource, const TGUID& AIdCible, const TGUID& AIdInterlocuteur,
                       std::span<const std::uint8_t> ACle) override;
  void EnvoyerFermetureNegociee(const TGUID& AIdSource, const TGUID& AIdCible, const TGUID& AIdInterlocuteur) override;
  bool AutoriserEnvoiNotification(const TGUID& AIdCible, std::int32_t AAutorisations) override;
  TBytes SerialiserException(const std::exception& AException) override;
  [[noreturn]] void DeserialiserException(std::span<const std::uint8_t> AOctets) override;
  void InterrompreAttente(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange, std::int32_t AAutorisations,
                          const std::string& AMessage) override;
  void BloquerSource(const TGUID& AIdSource, std::int32_t ADureeEnMinutes, const std::string& ARaison) override;
  void Activer(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS) override;
  void ActiverSansAttendre(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS,
                           std::function<void(std::exception_ptr)> AFin) override;
  void Desactiver(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS) override;
  bool EstActif() override { return FEtat == 2; }
  void ViderNotificationsEnAttente() override { FNotificationsEnAttente.clear(); }
  void VerifierContraintesApplicatives(const TGUID& AIdInterlocuteurImage) override;
  TBytes GetDonneesAnnexes(std::int32_t AAutorisations) override;

  // Declares to a new intermediary (a channel that opens) every endpoint this one reaches.
  void DeclarerConnectesA(IIntermediaire* AIntermediaire);
  // Withdraws the routes through an intermediary that closes.
  void RetirerConnectesPar(IIntermediaire* AIntermediaire);
  // A copy of the route of AId, or none.
  std::optional<TypeInfoRoutageInterlocuteur> Route(const TGUID& AId);
  std::size_t NombreRoutes() const { return FRoutage.size(); }
  // A request to AIdCible would leave this endpoint (a route to it, or it is this one).
  bool PeutRouterVers(const TGUID& AIdCible) const
  {
    const TSaut s = SautVers(AIdCible);
    return s.Present() && (s.Intermediaire || AIdCible == FIdentifiant);
  }
  // Routes read to tell what the table holds (declaring to a new channel, connecting two
  // endpoints), counted since creation: adding or withdrawing the routes of one channel
  // reads none, and a channel restricted by isolation reads only the routes it may see,
  // so this count says whether a change cost grew with the table.
  std::uint64_t RoutesParcourues() const { return FRoutesParcourues; }
  TypeClasseFormatSerialisation ClasseFiltre() const { return FClasseFiltre; }
  bool Isolation() const { return FIsolation; }
  // The longest a served call may take to answer later (KV_REPONSE_DIFFEREE) before its
  // time-out answers for it with "La durée d'exécution maximale est dépassée." (0: no
  // time-out); the library option Interlocuteur.DelaiAttenteMax by default. The caller's
  // route withdrawn, or this endpoint closed, ends it without an answer.
  void SetDelaiReponsesDifferees(std::int64_t ADelaiMs) { FDelaiReponsesDifferees = ADelaiMs; }
  std::size_t NombreReponsesDifferees() const { return FReponsesDifferees.size(); }

private:
  // The body being routed on, parsed (defined in the unit).
  struct TCorpsRecu;
  // A served call's answer still to come, and the offer of one (defined in the unit).
  class TReponseDifferee;
  class TOffreReponse;
  struct TRoute
  {
    TRef<IInterlocuteur> Cible;  // empty for this endpoint itself (no cycle)
    TGUID IdIsolation;
    TRef<IIntermediaire> Intermediaire;
    TypeInfoItineraire InfoItineraire;
    bool InfoItineraireProvisoire = false;
    // The next hop when it is an endpoint of this process (found once, not per message).
    IInterlocuteur* Pair = nullptr;
    // The same when it is one of this class, which takes the received body along.
    TInterlocuteur* PairReel = nullptr;
  };
  using TTableRoutage = std::unordered_map<TGUID, TRoute, THachageGUID>;
  // What a message needs of a route: its next hop, kept in the index beside the key (the
  // route's own node is not read on the way). Set with the route, which never changes it.
  struct TSaut
  {
    enum class TGenre : std::uint8_t { Absent, Ici, Reel, Pair, Intermediaire };
    IIntermediaire* Intermediaire = nullptr;  // null (Ici): this endpoint itself
    union
    {
      TInterlocuteur* Reel;  // TRoute::PairReel
      IInterlocuteur* Pair;  // TRoute::Pair, when it is not of this class
    } Local{nullptr};
    TGenre Genre = TGenre::Absent;
    bool Present() const { return Genre != TGenre::Absent; }
  };
  // An intermediary and the isolation identifiers it routes; no set: unrestricted.
  struct TIsolationsIntermediaire
  {
    TRef<IIntermediaire> Intermediaire;
    bool Restreint = true;
    std::vector<TGUID> Isolations;
  };
  using TCarteIntermediaires = std::vector<TIsolationsIntermediaire>;
  // What the routes through one intermediary carry: how many have no isolation (every
  // route, without isolation) and how many each isolation identifier has.
  struct TEtatIntermediaire
  {
    TRef<IIntermediaire> Intermediaire;
    std::size_t NonRestreintes = 0;
    std::unordered_map<TGUID, std::size_t, THachageGUID> Isolations;
  };
  // A change of the connected lists since the last notification: what it was then.
  struct TAvantPair
  {
    TRef<IInterlocuteur> Pair;
    bool Present = false;
  };

  // The next hop to AId (Absent: no route), a copy: what the message does next may change
  // the table.
  TSaut SautVers(const TGUID& AId) const
  {
    const TSaut* s = FIndexRoutage.Trouver(AId);
    return s ? *s : TSaut{};
  }
  static TSaut SautDe(const TRoute& ARoute);
  IInterlocuteur* CibleDe(const TRoute& ARoute) { return ARoute.Cible ? ARoute.Cible.get() : this; }
  // Every change of the table goes through these three, which keep its indexes.
  void AjouterRoute(const TGUID& AId, TRoute ARoute);
  TTableRoutage::iterator EffacerRoute(TTableRoutage::iterator AIt);
  void ViderRoutes();
  // EnvoyerRequete/EnvoyerReponse with the body received, when the message is routed on
  // (none when it starts here); ASourceRoutee: the caller found the source's route in this
  // table just before, nothing changing it since.
  void EnvoyerRequete(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange, std::int32_t AAutorisations,
                      const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                      std::span<const std::uint8_t> ADonneesAnnexes, const TCorpsRecu* ARecu, bool ASourceRoutee = false);
  void EnvoyerReponse(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange, std::int32_t AAutorisations,
                      std::uint8_t AStatut, std::span<const std::uint8_t> ADonnees, const TCorpsRecu* ARecu);
  void VerifierOuvert();
  [[noreturn]] void LeverRoutage(std::int32_t AAutorisations, const TResourceString& ATexte, const TGUID& AId, bool ASilencieux);
  // AOffre: where a body that answers later sends its answer (nullptr: no answer awaited).
  void ExecuterLocalement(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange, std::int32_t AAutorisations,
                          const TGUID& AGuidService, std::int32_t AIndiceMethode, std::span<const std::uint8_t> AParametres,
                          std::span<const std::uint8_t> ADonneesAnnexes, TOffreReponse* AOffre, TBytes& AResultat);
  // The answers still to come from the caller ASource (nullptr: every caller) go nowhere.
  void AbandonnerReponsesDifferees(const TGUID* ASource);
  void VerifierBlocages(const TGUID& AIdSource);
  void PurgerBlocages();
  void LivrerReponse(const TGUID& AIdSource, std::int32_t AIdEchange, std::int32_t AAutorisations, std::uint8_t AStatut,
                     std::span<const std::uint8_t> ADonnees);
  // The intermediaries other than AExclu to which some of AInfos (routes of this table)
  // may go, each with the isolations among theirs that AInfos carry.
  TCarteIntermediaires CarteIntermediaires(IIntermediaire* AExclu, const TypeInfoInterlocuteursConnectes& AInfos);
  void CompterRoute(const TRoute& ARoute, const TGUID& AId, int ASens);
  void ChangerPresencePair(IInterlocuteur* APair, bool APresent);
  void ChangerPresenceImage(const TGUID& AId, bool APresent);
  // The endpoints of this process this one routes to learn that it is no longer routable.
  void SignalerFermetureAuxRouteurs();
  TypeInfoInterlocuteursConnectes Filtrer(const TypeInfoInterlocuteursConnectes& AInfos, const TIsolationsIntermediaire& A) const;
  void Declarer(IIntermediaire* AIntermediaire, const TypeInfoInterlocuteursConnectes& AInfos, std::int32_t AAutorisations);
  void NotifierChangements();
  void RecevoirDeclaration(IIntermediaire* AIntermediaireSource, std::span<const std::uint8_t> ADonnees);
  void RecevoirRetrait(IIntermediaire* AIntermediaireSource, std::span<const std::uint8_t> ADonnees);
  void RecevoirControle(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                        std::int32_t AAutorisations);
  // A message whose source is not routed through the channel it came by.
  void RefuserSourceSansRoute(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                              std::int32_t AIdEchange, std::int32_t AAutorisations);
  void ViderProxies();
  // Activation: the invoker of the proxies' loading, and what follows it.
  TRef<IInvocateurService> InvocateurActivation();
  void TerminerActivation(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS);
  void SignalerErreur(const std::string& AMessage);

  std::int32_t FFonctions;
  TRef<IConnecteurInterlocuteur> FConnecteur;
  TRef<IDOMDocument> FInfoProtection;
  TBytes FInfoProtectionOctets;
  bool FInfoProtectionOctetsFaits = false;
  bool FEstImage;
  bool FIsolation;
  TGUID FIdIsolation;
  TypeClasseFormatSerialisation FClasseFiltre;
  TListeProxiesServicesInvocables FListeProxies;
  std::unique_ptr<TGestionnaireInvocateursMultiplesCS> FGestionnaireCS;
  TRef<IGestionDonneesAnnexes> FGestionDonneesAnnexes;
  TGUID FIdentifiant;
  TGUID FIdInterlocuteurOrig;
  TGUID FIdDeclarant;
  TGUID FIdDestinataireNotification;
  std::string FDescription;
  std::uint8_t FEtat;
  std::vector<TypeNotificationCSEnAttente> FNotificationsEnAttente;
  // The completions of activations asked while one is under way.
  std::vector<std::function<void(std::exception_ptr)>> FFinsActivation;
  TRef<IContexteSerialisation> FContexteSerialisation;
  TRef<IContexteSerialisation> FContexteSerialisationInterlocuteur;
  TTableRoutage FRoutage;
  // The same routes' next hops by identifier, for the finds of every message (the table
  // keeps the order its walks declare in, and what else a route holds).
  TIndexGUID<TSaut> FIndexRoutage;
  // The routes through each intermediary (a closing channel finds its own at once) and
  // the routes to endpoints of this process (whose closing withdraws them).
  std::unordered_map<IIntermediaire*, std::unordered_set<TGUID, THachageGUID>> FRoutesParIntermediaire;
  std::unordered_map<IInterlocuteur*, std::unordered_set<TGUID, THachageGUID>> FRoutesParPair;
  // The isolations each intermediary routes, and the intermediaries by isolation: a
  // change goes to the intermediaries it concerns without a walk of the table.
  std::unordered_map<IIntermediaire*, TEtatIntermediaire> FEtatsIntermediaires;
  std::unordered_set<IIntermediaire*> FIntermediairesNonRestreints;
  std::unordered_map<TGUID, std::unordered_set<IIntermediaire*>, THachageGUID> FIntermediairesParIsolation;
  // With isolation: the routes by the isolation they carry (none: the null identifier).
  std::unordered_map<TGUID, std::unordered_set<TGUID, THachageGUID>, THachageGUID> FRoutesParIsolation;
  // The endpoints of this process that route to this one (with their count of routes),
  // and those of its targets that became unroutable since its last withdrawal; pointers
  // only as keys, the routes hold the references.
  std::unordered_map<TInterlocuteur*, std::size_t> FRouteursVersMoi;
  std::vector<IInterlocuteur*> FCiblesFermees;
  // The connected lists, kept with each route added or removed: a position and a count of
  // routes per connected endpoint, a position per image identifier.
  TypeInterlocuteurs FInterlocuteursConnectes;
  TypeIdInterlocuteurs FIdentifiantsImage;
  std::unordered_map<IInterlocuteur*, std::pair<std::size_t, std::size_t>> FPlacesPairs;
  std::unordered_map<TGUID, std::size_t, THachageGUID> FPlacesImages;
  // What changed in them since the last notification, in order of change.
  std::vector<IInterlocuteur*> FOrdreChangementsPairs;
  std::unordered_map<IInterlocuteur*, TAvantPair> FChangementsPairs;
  std::vector<TGUID> FOrdreChangementsImages;
  std::unordered_map<TGUID, bool, THachageGUID> FChangementsImages;
  std::uint64_t FRoutesParcourues = 0;
  TRef<IGestionnaireReponsesServicesInvocables> FGestionnaireReponses;
  TAbonnesInterlocuteur FAbonnes;
  std::vector<TypeBlocageInterlocuteur> FBlocages;
  // The served calls answering later, by caller; each removes itself when it ends.
  std::unordered_multimap<TGUID, TReponseDifferee*, THachageGUID> FReponsesDifferees;
  std::int64_t FDelaiReponsesDifferees;
};
