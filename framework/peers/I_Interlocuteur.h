// Peer endpoints and their intermediaries. An endpoint is one addressable party of
// remote invocation, known by its GUID; it reaches other endpoints through
// intermediaries (channels, or other endpoints of the process), learnt from the
// declarations they exchange. Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/Flux.h"
#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"
#include "framework/core/Resultat.h"
#include "framework/core/ResourceStrings.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/I_KvClientServeur.h"

class IChiffreur;
class IDOMDocument;
class IInterlocuteur;
class IGestionnaireReponsesServicesInvocables;
class TGestionnaireInvocateursMultiplesCS;

KV_RESOURCESTRING(I_Interlocuteur_RS_CanalFerme, "Le canal de communication a été fermé.")
KV_RESOURCESTRING(I_Interlocuteur_RS_InterlocuteurNonTrouve, "Interlocuteur non trouvé.")
KV_RESOURCESTRING(Interlocuteur_RS_RoutageImpossibleDepuis_S, "Routage impossible depuis %s")
KV_RESOURCESTRING(Interlocuteur_RS_RoutageImpossibleVers_S, "Routage impossible vers %s")
KV_RESOURCESTRING(Interlocuteur_RS_FormatInfoRoutage, "Les informations de routage ont un format incorrect")
KV_RESOURCESTRING(Interlocuteur_RS_FormatRequeteIncorrecte, "La requête a un format incorrect.")
KV_RESOURCESTRING(Interlocuteur_RS_FormatReponseIncorrecte, "La réponse a un format incorrect.")
KV_RESOURCESTRING(Interlocuteur_RS_CanalPrecedentNonFerme,
                  "Le canal de communication utilisé précédemment n'est pas encore fermé. Veuillez retenter de vous "
                  "connecter ultérieurement.")
KV_RESOURCESTRING(Interlocuteur_RS_RetraitSansDeclarant_S, "Retrait de connectés d'un déclarant sans route : %s")

// The flags word of every peer message; bits not named here are attributes of the
// invoked method and travel unchanged. (Some are declared with the services.)
inline constexpr std::int32_t AUT_DeclarationConnectes = 0x1;
inline constexpr std::int32_t AUT_RetraitConnectes = 0x2;
inline constexpr std::int32_t AUT_Requete = 0x4;
inline constexpr std::int32_t AUT_Reponse = 0x8;
inline constexpr std::int32_t AUT_Rebouclage = 0x40;
inline constexpr std::int32_t AUT_AutoriseServeurExclusif = 0x80;
inline constexpr std::int32_t AUT_AutoriseClientExclusif = 0x200;
inline constexpr std::int32_t AUT_DestinataireUnique = 0x2000;
inline constexpr std::int32_t AUT_Controle = 0x4000;
inline constexpr std::int32_t AUT_AutoriseConsultation = 0x10000;
inline constexpr std::int32_t AUT_CleCanal = 0x200000;
inline constexpr std::int32_t AUT_FermetureNegociee = 0x400000;
inline constexpr std::int32_t AUT_Attribut800000 = 0x800000;
inline constexpr std::int32_t AUT_NonInterruptible = 0x40000000;

// Declarations and withdrawals are addressed to this fixed identifier.
inline constexpr TGUID ID_DESTINATAIRE_DECLARATIONS = TGUID::Parse("{9610F1A5-4631-47BF-9BE7-4295802E5F43}");

// A message received by a channel while it is routed on: its clear body, and the bytes it
// came in with the cipher that read them (none when it did not come enciphered). A
// request or response that leaves by a channel with this very body and the same cipher
// leaves in these bytes. Borrowed: valid only during the call that carries it.
struct TMessageRecu
{
  const TBytes* Corps = nullptr;
  IChiffreur* Chiffreur = nullptr;
  std::span<const std::uint8_t> Chiffre;
};

class IIntermediaire : public virtual IInterface
{
public:
  KV_INTERFACE("{F524DF84-1632-4EFC-8012-9BCBD5F45606}")
  virtual std::string GetDescription() = 0;
  // A message arrives from AIntermediaireSource (the previous hop).
  virtual void Transmettre(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                           std::int32_t AIdEchange, std::int32_t AAutorisations, const TBytes& ADonnees) = 0;
  // The same, for a message received by a channel and routed on unchanged (body
  // *ARecu.Corps): a channel may send the bytes it came in instead of enciphering again.
  virtual void TransmettreRecu(IIntermediaire* AIntermediaireSource, const TGUID& AIdSource, const TGUID& AIdCible,
                               std::int32_t AIdEchange, std::int32_t AAutorisations, const TMessageRecu& ARecu)
  {
    Transmettre(AIntermediaireSource, AIdSource, AIdCible, AIdEchange, AAutorisations, *ARecu.Corps);
  }
};

// A channel: its key, and the negotiated close (which does nothing on most channels).
class IIntermediaireCommunication : public virtual IIntermediaire
{
public:
  KV_INTERFACE("{95F924F4-C372-4D35-AAC9-49350272DC39}")
  // An empty key removes it.
  virtual void SetCleCanal(const TBytes& ACle) = 0;
  virtual void Deconnecter() = 0;
};

struct TypeInfoEtapeItineraire
{
  std::string Nom;
  bool EstInterlocuteur = false;
  TGUID IDInterlocuteur;
  TRef<IInterlocuteur> Interlocuteur;  // never transmitted
};
using TypeInfoItineraire = std::vector<TypeInfoEtapeItineraire>;

struct TypeInfoRoutageInterlocuteur
{
  TRef<IInterlocuteur> Cible;
  TGUID IdIsolation;
  TRef<IIntermediaire> Intermediaire;  // none: the endpoint handles the target itself
  TypeInfoItineraire InfoItineraire;
  bool InfoItineraireProvisoire = false;
};

struct TypeInfoInterlocuteurConnecte
{
  TGUID Identifiant;
  TRef<IInterlocuteur> Cible;
  TGUID IdIsolation;
  TypeInfoItineraire InfoItineraire;
  bool InfoItineraireProvisoire = false;
};
using TypeInfoInterlocuteursConnectes = std::vector<TypeInfoInterlocuteurConnecte>;

struct TypeInfoInterlocuteurConnectePortable
{
  TGUID Identifiant;
  TGUID IdCible;
  TGUID IdInterlocuteurOrig;
  TGUID IdInterlocuteurDeclarant;
  std::int32_t Fonctions = 0;
  TBytes InfoProtection;
  TGUID IdIsolation;
  TypeInfoItineraire InfoItineraire;
};
using TypeInfoInterlocuteursConnectesPortable = std::vector<TypeInfoInterlocuteurConnectePortable>;

struct TypeInfoInterlocuteursConnectesPortableEtDeclarant
{
  TGUID IdInterlocuteurDeclarant;
  TypeInfoInterlocuteursConnectesPortable InfoConnectes;
};

using TypeInterlocuteurs = std::vector<TRef<IInterlocuteur>>;
using TypeIdInterlocuteurs = std::vector<TGUID>;

// What an endpoint tells its subscribers.
class IAbonneInterlocuteur : public virtual IInterface
{
public:
  KV_INTERFACE("{5B0E7D41-2C9A-4F86-B3D1-8E6A2F9C4B70}")
  virtual void SurConnexion(IInterlocuteur* AInterlocuteur) = 0;
  virtual void SurDeconnexion(IInterlocuteur* AInterlocuteur) = 0;
  virtual void SurVerificationContraintesApplicatives(const TGUID& AIdInterlocuteurImage) = 0;
  virtual void SurAjoutIdentifiantImage(const TGUID& AIdentifiant) = 0;
  virtual void SurSuppressionIdentifiantImage(const TGUID& AIdentifiant) = 0;
  virtual void SurTrace(const std::string& AMessage) = 0;
  virtual void SurErreur(IInterlocuteur* AInterlocuteur, const std::string& AMessage) = 0;
  virtual void SurEnvoiNotification(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible, std::int32_t AAutorisations,
                                    bool& AAutoriserEnvoi) = 0;
};

// A subscriber that reacts to some notifications only.
class TAbonneInterlocuteurBase : public TObjetInterfacable, public virtual IAbonneInterlocuteur
{
  KV_CLASSE(TAbonneInterlocuteurBase, TObjetInterfacable)
  KV_INTERFACES(IAbonneInterlocuteur)
  TAbonneInterlocuteurBase() : TObjetInterfacable(true) {}
  void SurConnexion(IInterlocuteur*) override {}
  void SurDeconnexion(IInterlocuteur*) override {}
  void SurVerificationContraintesApplicatives(const TGUID&) override {}
  void SurAjoutIdentifiantImage(const TGUID&) override {}
  void SurSuppressionIdentifiantImage(const TGUID&) override {}
  void SurTrace(const std::string&) override {}
  void SurErreur(IInterlocuteur*, const std::string&) override {}
  void SurEnvoiNotification(IInterlocuteur*, const TGUID&, std::int32_t, bool&) override {}
};

// The ordered subscribers of one endpoint. A subscriber's exception propagates and
// skips the later ones; a call walks a copy, so subscribers may come and go meanwhile.
class TAbonnesInterlocuteur
{
public:
  // False when already subscribed.
  bool Abonner(IAbonneInterlocuteur* AAbonne, bool ATete = false);
  bool Desabonner(IAbonneInterlocuteur* AAbonne);
  std::size_t Nombre() const { return FAbonnes.size(); }
  void Vider() { FAbonnes.clear(); }
  template <class F>
  void PourChacun(F&& AAppel) const
  {
    if (FAbonnes.empty()) return;
    const std::vector<TRef<IAbonneInterlocuteur>> copie = FAbonnes;
    for (const auto& a : copie) AAppel(*a);
  }

private:
  std::vector<TRef<IAbonneInterlocuteur>> FAbonnes;
};

class IFabriqueInvocateursInterlocuteurs : public virtual IInterface
{
public:
  KV_INTERFACE("{9C5E2A71-0D84-4B36-A8F2-1E7D3B6C9A05}")
  // AIdEchange not 0: a callback invoker within that exchange.
  virtual TRef<IInvocateurService> CreerInvocateur(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible,
                                                   std::int32_t AIdEchange, std::int32_t AAutorisations) = 0;
};

// Opens an endpoint's transport (a communication service's connector).
class IConnecteurInterlocuteur : public virtual IInterface
{
public:
  KV_INTERFACE("{0481516F-EE93-4486-9FBB-4D8C77DC26AC}")
  virtual bool GetConnecte() = 0;
  virtual void Connecter(bool AValeur) = 0;
  virtual TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() = 0;
};

class IAvecGestionDonneesAnnexes : public virtual IInterface
{
public:
  KV_INTERFACE("{2E7C9A13-64B8-4D05-9F3A-C81B7E2D5F46}")
  virtual TRef<IGestionDonneesAnnexes> GetGestionDonneesAnnexes() = 0;
};

class IInterlocuteur : public virtual IIntermediaire
{
public:
  KV_INTERFACE("{C9C09F2B-DEB1-4224-B008-D7852952F4A4}")
  virtual std::int32_t GetFonctions() = 0;
  virtual TRef<IDOMDocument> GetInfoProtection() = 0;
  virtual TBytes GetInfoProtectionOctets() = 0;
  virtual TListeProxiesServicesInvocables& GetListeProxies() = 0;
  virtual TGestionnaireInvocateursMultiplesCS& GetGestionnaireCS() = 0;
  virtual TRef<IGestionDonneesAnnexes> GetGestionDonneesAnnexes() = 0;
  virtual void SetGestionDonneesAnnexes(IGestionDonneesAnnexes* AGestion) = 0;
  virtual TRef<IContexteSerialisation> GetContexteSerialisation() = 0;
  virtual void SetContexteSerialisation(IContexteSerialisation* AContexte) = 0;
  virtual TRef<IContexteSerialisation> GetContexteSerialisationInterlocuteur() = 0;
  virtual bool EstRoutable() = 0;
  virtual void SetRoutable(bool AValeur) = 0;
  virtual TRef<IConnecteurInterlocuteur> GetConnecteur() = 0;
  virtual bool EstConnecte() = 0;
  virtual void Connecter(bool AValeur) = 0;
  virtual TRef<IFabriqueInvocateursInterlocuteurs> GetFabriqueInvocateurs() = 0;
  virtual bool EstImage() = 0;
  virtual TGUID GetIdentifiant() = 0;
  virtual TGUID GetIdInterlocuteurOrig() = 0;
  virtual TGUID GetIdDeclarant() = 0;
  virtual TGUID GetIdDestinataireNotification() = 0;
  virtual void SetIdDestinataireNotification(const TGUID& AId) = 0;
  virtual const TypeInterlocuteurs& GetInterlocuteursConnectes() = 0;
  virtual const TypeIdInterlocuteurs& GetIdentifiantsImage() = 0;
  virtual TRef<IGestionnaireReponsesServicesInvocables> GetGestionnaireReponses() = 0;
  virtual TAbonnesInterlocuteur& GetAbonnes() = 0;
  virtual TypeInfoInterlocuteursConnectes GetInfosConnectes(IIntermediaire* AIntermediaire, bool AAjouterEtape) = 0;
  virtual void AjouterConnectes(const TypeInfoInterlocuteursConnectes& AInfos, IIntermediaire* AIntermediaire,
                                bool APremiereDeclaration) = 0;
  virtual void RetirerConnectes(const TypeInfoInterlocuteursConnectes& AInfos, IIntermediaire* AIntermediaire) = 0;
  virtual TypeInfoItineraire GetItineraire(const TGUID& AIdCible) = 0;
  virtual void EnvoyerRequete(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                              std::int32_t AAutorisations, const TGUID& AGuidService, std::int32_t AIndiceMethode,
                              std::span<const std::uint8_t> AParametres, std::span<const std::uint8_t> ADonneesAnnexes) = 0;
  virtual void EnvoyerReponse(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                              std::int32_t AAutorisations, std::uint8_t AStatut, std::span<const std::uint8_t> ADonnees) = 0;
  virtual void EnvoyerCleCanal(const TGUID& AIdSource, const TGUID& AIdCible, const TGUID& AIdInterlocuteur,
                               std::span<const std::uint8_t> ACle) = 0;
  virtual void EnvoyerFermetureNegociee(const TGUID& AIdSource, const TGUID& AIdCible, const TGUID& AIdInterlocuteur) = 0;
  virtual bool AutoriserEnvoiNotification(const TGUID& AIdCible, std::int32_t AAutorisations) = 0;
  virtual TBytes SerialiserException(const std::exception& AException) = 0;
  // Raises the exception read from the bytes, with its class.
  [[noreturn]] virtual void DeserialiserException(std::span<const std::uint8_t> AOctets) = 0;
  virtual void InterrompreAttente(const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                                  std::int32_t AAutorisations, const std::string& AMessage) = 0;
  virtual void BloquerSource(const TGUID& AIdSource, std::int32_t ADureeEnMinutes, const std::string& ARaison) = 0;
  virtual void Activer(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS) = 0;
  // The same without waiting: AFin runs later on the loop with the failure (nullptr once
  // active, or when there was nothing to do); asked while an activation is under way, it
  // ends with that one.
  virtual void ActiverSansAttendre(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS,
                                   std::function<void(std::exception_ptr)> AFin) = 0;
  virtual void Desactiver(TGestionnaireInvocateursMultiplesCS* AGestionnaireCS) = 0;
  virtual bool EstActif() = 0;
  virtual void ViderNotificationsEnAttente() = 0;
  // Tells the subscribers that AIdInterlocuteurImage (the image that asked) checks its constraints.
  virtual void VerifierContraintesApplicatives(const TGUID& AIdInterlocuteurImage) = 0;
  virtual TBytes GetDonneesAnnexes(std::int32_t AAutorisations) = 0;
};

// Routing failures, serialisable so that a caller gets them back with their class.
KV_EXCEPTION_SIMPLE(ERoutageImpossible, EExceptionSerialisable)
KV_EXCEPTION_SIMPLE(ERoutageImpossibleSilencieux, ERoutageImpossible)
KV_EXCEPTION_SIMPLE(EExceptionMauvaisFormatInfoRoutage, EExceptionSerialisable)
// The answer an interrupted wait ends with.
KV_EXCEPTION_SIMPLE(EInterruptionAttenteReponse, EExceptionSerialisable)


// Itinerary hops and connected infos.
TypeInfoEtapeItineraire CreerEtapeItineraireInterlocuteur(IInterlocuteur* AInterlocuteur);
TypeInfoEtapeItineraire CreerEtapeItineraireIntermediaire(IIntermediaire* AIntermediaire);
TypeInfoInterlocuteurConnecte CreerInfoInterlocuteurConnecte(const TGUID& AIdentifiant, IInterlocuteur* ACible,
                                                             const TGUID& AIdIsolation, TypeInfoItineraire AItineraire,
                                                             bool AProvisoire);

// Links two routable endpoints of one process (each becomes the other's intermediary),
// and unlinks them.
void ConnecterInterlocuteurs(IInterlocuteur* A, IInterlocuteur* B);
void DeconnecterInterlocuteurs(IInterlocuteur* A, IInterlocuteur* B);

// The first endpoint connected to AInterlocuteur, in its list order, whose mask shares a
// bit with AFonctions and whose route leaves AInterlocuteur by one of its own channels:
// an endpoint declared through another endpoint of the process is that endpoint's
// neighbour, not AInterlocuteur's, and its mask is only what it claims.
TRef<IInterlocuteur> TryGetInterlocuteurConnecte(IInterlocuteur* AInterlocuteur, std::int32_t AFonctions);
TRef<IInterlocuteur> GetInterlocuteurConnecte(IInterlocuteur* AInterlocuteur, std::int32_t AFonctions);
// True when ADepuis routes ACible's origin through one of its own channels.
bool EstRouteParUnCanal(IInterlocuteur* ADepuis, IInterlocuteur* ACible);

// Binary form of declarations and withdrawals.
TBytes EcrireInfoConnectesPortable(const TypeInfoInterlocuteursConnectesPortableEtDeclarant& AInfo);
// Raises EExceptionMauvaisFormatInfoRoutage on a wrong version, a count above the length
// or a truncated body.
TypeInfoInterlocuteursConnectesPortableEtDeclarant LireInfoConnectesPortable(std::span<const std::uint8_t> AOctets);
