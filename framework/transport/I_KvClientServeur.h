// What the endpoint objects offer and raise: the interfaces of the endpoints and of
// the network intermediaries subscribed to them, the activation contexts, and the
// multicast events of the endpoint layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "framework/core/ArretCommunication.h"
#include "framework/core/Guid.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/transport/AdmissionTcp.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/EvenementsClientServeurTcp.h"

class TXiClientConnecte;

KV_RESOURCESTRING(KvClientServeur_RS_IntermediaireNonTrouve, "Intermédiaire non trouvé !")

// Set on every network order the endpoints send.
inline constexpr std::int32_t AUTORISATION_SPECIALE_ORDRE_RESEAU = 0x400;
// An order that no intermediary treats is dropped silently when this bit is set.
inline constexpr std::int32_t AUTORISATION_SANS_INTERMEDIAIRE = 0x2;

struct TypeContexteDesactivation
{
  TypeModeDeconnexionApplicatif Motif = MDA_Aucun;
  bool VerifierClients = false;
};
// Flags that the application's activation rules define; this layer only passes them on.
struct TypeContexteActivation
{
  std::uint32_t Drapeaux = 0;
};

enum TypeGenreChangementActivation : std::uint8_t { ECA_Pre, ECA_Post };

// The network intermediaries subscribed to an endpoint's event manager (the peers
// above implement it). Each subscribes for its connection identifier, and both calls
// reach the subscribers of that identifier (and any subscribed for all), in turn.
class IIntermediaireReseau : public virtual IInterface
{
public:
  KV_INTERFACE("{6F984F90-DBD4-45A4-B980-1BA631743400}")
  virtual void TraiterOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                  std::int32_t AIdEchange, std::int32_t AAutorisations, std::span<const std::uint8_t> ADonnees,
                                  bool& ATraite) = 0;
  virtual void TesterIdentAttribue(std::int32_t AIdentConnexion, bool& AAttribue) = 0;
};
KV_SERVICE(IIntermediaireReseau, IInterface,
           (TraiterOrdreReseau, "AIdentConnexion", "AIdSource", "AIdCible", "AIdEchange", "AAutorisations", "ADonnees",
            "ATraite"),
           (TesterIdentAttribue, "AIdentConnexion", "AAttribue"))
// Calls AAppel on the multicast IIntermediaireReseau of the manager, keyed by
// AIdentConnexion: it reaches the intermediaries of that connection (and those
// subscribed for all); failures follow the manager's policy.
void PourChaqueIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, std::int32_t AIdentConnexion,
                                   const std::function<void(IIntermediaireReseau&)>& AAppel);
// The subscription's identifier unsubscribes it (the manager's IIntermediaireReseau invoker).
std::uint64_t AbonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, std::int32_t AIdentConnexion,
                                         TRef<IIntermediaireReseau> A);
// An intermediary that takes the orders of every connection (it declines those not its own).
std::uint64_t AbonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, TRef<IIntermediaireReseau> A);
void DesabonnerIntermediaireReseau(TGestionnaireInvocateursMultiples& AGestionnaire, std::uint64_t AIdent);

struct TEvenementChangementActivationTcp
{
  using Invocateur = TInvocateurMultiple<bool /*AActive*/>;
};
struct TEvenementChangementActivation
{
  using Invocateur = TInvocateurMultiple<TypeGenreChangementActivation /*AGenre*/, bool /*AActifAvant*/, bool /*AActifApres*/>;
};
struct TEvenementQueryActivation
{
  using Invocateur = TInvocateurMultiple<const TypeContexteActivation& /*AContexte*/>;
};
struct TEvenementQueryDesactivation
{
  using Invocateur = TInvocateurMultiple<const TypeContexteDesactivation& /*AContexte*/>;
};
struct TEvenementConnexionServeur
{
  using Invocateur = TInvocateurMultiple<>;
};
struct TEvenementDeconnexionServeur
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/>;
};
struct TEvenementIdentConnexionAttribueEtPropage
{
  using Invocateur = TInvocateurMultiple<std::int32_t /*AIdentConnexion*/, const std::string& /*AInfoConnexion*/>;
};
struct TEvenementErreurSocketTCP
{
  using Invocateur = TInvocateurMultiple<TErrorEvent /*AErrorEvent*/, std::int32_t /*AErrorCode*/>;
};
struct TEvenementDeconnexionDeForce
{
  using Invocateur = TInvocateurMultiple<const std::string& /*AInformationsFermeture*/, const std::string& /*AMessage*/>;
};
struct TEvenementReceptionHostClient
{
  using Invocateur = TInvocateurMultiple<const TEnvoiHostClient& /*AHostClient*/, const std::string& /*AAdresseIPClient*/>;
};
struct TEvenementReceptionHostServeur
{
  using Invocateur = TInvocateurMultiple<const TEnvoiHostServeur& /*AHostServeur*/>;
};
struct TEvenementReceptionHostServeurVerifie
{
  using Invocateur = TInvocateurMultiple<const TypeVersion& /*AVersionClient*/, const TEnvoiHostServeur& /*AHostServeur*/>;
};
// The update a subscriber starts for a server record that calls for one: the record waits
// for its end, told once with whether the update service asked the program to stop (then
// the record is left there; otherwise it is handled as without an update).
class TDemandeMiseAJour
{
public:
  using TFin = std::function<void(bool AArretDemande)>;
  // Taken by the subscriber that starts the update: what it calls, once, at its end.
  TFin Prendre();
  bool Prise() const { return FEtat != nullptr; }
  // What runs at the update's end (at once when it ended already).
  void Poursuivre(TFin ASuite);

private:
  struct TEtat
  {
    TFin Suite;
    bool Finie = false;
    bool ArretDemande = false;
  };
  std::shared_ptr<TEtat> FEtat;
};
struct TEvenementMettreAJour
{
  using Invocateur = TInvocateurMultiple<const TEnvoiHostServeur& /*AHost*/, TypeCompatibiliteApplications /*ACompatibilite*/,
                                         TDemandeMiseAJour& /*ADemande*/>;
};
struct TEvenementVersionServeurIncompatible
{
  using Invocateur =
      TInvocateurMultiple<const TEnvoiHostServeur& /*AHost*/, TypeCauseIncompatibiliteApplication /*ACause*/>;
};

// Event-journal line (category, text); may be empty.
using TEcrireJournalEvenement = std::function<void(const std::string& ACategorie, const std::string& ATexte)>;

class ICommuniquantReseau : public virtual IInterface
{
public:
  KV_INTERFACE("{9ED433DF-DEEB-47A2-A762-50FB163D5590}")
  virtual bool Actif() = 0;
  virtual void SetActif(bool AValeur) = 0;
  virtual TGestionnaireInvocateursMultiples& GetGestionnaireEvenements() = 0;
  virtual void EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                  std::int32_t AIdEchange, std::int32_t AAutorisations,
                                  std::span<const std::uint8_t> ADonnees) = 0;
  virtual void DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string& AInformation,
                                  const std::string& AMessage) = 0;
};

// Whether a network order can leave on a connection now: an endpoint serves many
// connections, so sending checks the one it goes on. Every endpoint implements it.
class IConnexionsReseau : public virtual IInterface
{
public:
  KV_INTERFACE("{ED62E183-82C0-420F-855E-36257DD863E5}")
  virtual bool ConnexionOuverte(std::int32_t AIdentConnexion) = 0;
};

class IServeur : public virtual ICommuniquantReseau
{
public:
  KV_INTERFACE("{4BB83311-72B8-4400-A065-56720087C40D}")
  virtual void SetNomApplication(const std::string& ANom) = 0;
  virtual bool GetDeconnexionClientsMorts() = 0;
  virtual void SetDeconnexionClientsMorts(bool AValeur) = 0;
  virtual std::uint16_t GetPortEcoute() = 0;
  virtual void SetPortEcoute(std::uint16_t APort) = 0;
  virtual std::uint16_t GetPort() = 0;
  virtual void SetPort(std::uint16_t APort) = 0;
  virtual std::string GetAdresseEcoute() = 0;
  virtual void SetAdresseEcoute(const std::string& AAdresse) = 0;
  // What a peer is granted before its program has logged in, and the caps on connections.
  virtual TLimitesServeurTcp GetLimites() = 0;
  virtual void SetLimites(const TLimitesServeurTcp& ALimites) = 0;
  // The loops its connections are spread over, its own included (0: one per core the
  // process may use); taken at the next activation.
  virtual std::int32_t GetNombreBoucles() = 0;
  virtual void SetNombreBoucles(std::int32_t ANombre) = 0;
  // With several loops, the connections its own loop keeps before the others get any.
  virtual std::int32_t GetConnexionsBouclePrincipale() = 0;
  virtual void SetConnexionsBouclePrincipale(std::int32_t ANombre) = 0;
  virtual const TXiClientConnecte* GetTableClientsConnectes() = 0;
  virtual void Activer(const TypeContexteActivation& AContexte, bool AForcer) = 0;
  virtual void Desactiver(const TypeContexteDesactivation& AContexte, bool AForcer) = 0;
  virtual void RetablirPort() = 0;
};

// Supplies the workstation identifier text of the client host record.
class IIdentificateurPoste : public virtual IInterface
{
public:
  KV_INTERFACE("{3C1D7A52-8B0E-4F6A-9D21-5E7B4A0C9F13}")
  virtual std::string IdentifiantPoste() = 0;
};

