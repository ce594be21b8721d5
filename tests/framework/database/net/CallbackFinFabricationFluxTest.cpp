// The end of a base stream's building reaches the requester with its three arguments,
// also when the builder calls it back from another peer.
#include <gtest/gtest.h>

#include "framework/core/AttenteBloquante.h"
#include "framework/database/net/CallbackFinFabricationFlux.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceInvocable.h"
#include "tests/framework/peers/IntermediaireOctets.h"
#include "tools/AppelAttendu.h"

namespace
{
// Stands in for the real requester and only records: each call adds one entry to Fins, in order of
// arrival, so one comparison checks content, order and number of calls.
struct TDemandeur : public TObjetInterfacable, public virtual IDemandeurFluxBase
{
  KV_INTERFACES(IDemandeurFluxBase)
  using Heritee = TObjetInterfacable;
  TDemandeur() : TObjetInterfacable(true) {}
  void SurFinFabricationFlux(const std::string& AErreur, const TBytes& ABase, const TBytes& AParametres) override
  {
    Fins.push_back({AErreur, ABase, AParametres});
  }
  struct TFin
  {
    std::string Erreur;
    TBytes Base, Parametres;
    // Member by member equality, needed for EXPECT_EQ to compare whole vectors of TFin.
    bool operator==(const TFin&) const = default;
  };
  std::vector<TFin> Fins;
};

// The builder's side: asked for a stream, it calls the requester's callback back.
class IFabriqueFluxEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{5E0B3C71-9A24-4D86-B1F7-2C68E04D9A13}")
  virtual void Fabriquer(const std::string& AErreur, const TRef<ICallbackFinFabricationFlux>& ACallback) = 0;
};
KV_SERVICE(IFabriqueFluxEssai, IInterface, (Fabriquer, "AErreur", "ACallback"))
KV_SERVICE_IMPL(IFabriqueFluxEssai)

class TFabriqueFluxEssai : public TServiceInvocable, public virtual IFabriqueFluxEssai
{
public:
  KV_INTERFACES(IFabriqueFluxEssai)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override
  {
    // The proxy comes from the interface's description, the same source the test uses for the
    // client's proxy, so both ends agree on the method and its arguments.
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IFabriqueFluxEssai>()).get()).get());
  }
  void Fabriquer(const std::string& AErreur, const TRef<ICallbackFinFabricationFlux>& ACallback) override
  {
    // The error text chooses the outcome: "" gives back the bytes BASE and P, while any other text
    // returns unchanged with two empty arrays. An error thus makes the full trip, out as an
    // argument and back through the callback.
    if (AErreur.empty())
      ACallback->FinFabricationFlux("", TBytes{'B', 'A', 'S', 'E'}, TBytes{'P'});
    else
      ACallback->FinFabricationFlux(AErreur, {}, {});
  }
};
}  // namespace

TEST(CallbackFinFabricationFlux, TransmisAuDemandeurSansChangement)
{
  auto demandeur = NouveauRef<TDemandeur>();
  TRef<ICallbackFinFabricationFlux> c = NouveauRef<TCallbackFinFabricationFluxNetBase>(TRef<IDemandeurFluxBase>(demandeur.get()));
  c->FinFabricationFlux("", TBytes{1, 2, 3}, TBytes{4});
  c->FinFabricationFlux("Base absente", {}, {});
  // Two calls must leave exactly two entries: the success with its bytes first, then the error
  // with both arrays empty.
  EXPECT_EQ(demandeur->Fins, (std::vector<TDemandeur::TFin>{{"", {1, 2, 3}, {4}}, {"Base absente", {}, {}}}));
}

TEST(CallbackFinFabricationFlux, RappeleParUnAutrePair)
{
  auto attente = NouveauRef<TAttenteBloquante>(false);
  auto connecteur = NouveauRef<TConnecteurEssai>(attente.get());
  auto client = NouveauRef<TInterlocuteur>(0x4, connecteur.get(), nullptr, false);
  auto serveur = NouveauRef<TInterlocuteur>(0x8, connecteur.get(), nullptr, false);
  // Only the server's proxy list is given to the service; the client has to go through the link to
  // reach it.
  auto service = CreerServiceInvocable<TFabriqueFluxEssai>(&serveur->GetListeProxies());
  TRef<TIntermediaireOctets> aller, retour;
  // Fills aller and retour, so it must come before the two declarations that use them, one for
  // each direction.
  RelierParOctets(client.get(), serveur.get(), aller, retour, "canal");
  client->DeclarerConnectesA(aller.get());
  serveur->DeclarerConnectesA(retour.get());
  {
    // This block releases the proxy, the requester and the callbacks while both links are still in
    // place; they are cut only after it.
    auto proxy = NouveauRef<TProxyGeneriqueServiceInvocable>(DescriptionService(TypeInfo<IFabriqueFluxEssai>()).get());
    proxy->SetInvocateur(
        NouveauRef<TInvocateurServiceInterlocuteur>(client.get(), 7, serveur->GetIdentifiant(), attente.get(), nullptr).get());
    TRef<IFabriqueFluxEssai> fabrique = Supports<IFabriqueFluxEssai>(proxy->InterfaceGeneree());
    auto demandeur = NouveauRef<TDemandeur>();
    // Each call wraps the same requester in a new callback, so both results gather in one Fins.
    auto fabriquer = [&](const std::string& AErreur) {
      essai::AppelAttendu(attente.get(), fabrique, &IFabriqueFluxEssai::Fabriquer, AErreur,
                          NouveauRef<TCallbackFinFabricationFluxNetBase>(TRef<IDemandeurFluxBase>(demandeur.get())));
    };
    fabriquer("");
    // The accented letter also checks that text outside ASCII survives the passage as bytes both
    // ways.
    fabriquer("Base verrouillée");
    EXPECT_EQ(demandeur->Fins, (std::vector<TDemandeur::TFin>{{"", {'B', 'A', 'S', 'E'}, {'P'}}, {"Base verrouillée", {}, {}}}));
  }
  aller->Delier();
  retour->Delier();
  client->SetRoutable(false);
  serveur->SetRoutable(false);
}
