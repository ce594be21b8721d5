/*
 * Exposes a client link and its stored parameters as an invocable service. Reads come straight
 * from the link, so they show its current values, while the address and port setters write to both
 * the link and the stored parameters. Connecting takes its target from the stored parameters,
 * which is why a setter that updated the link alone would have no effect on the next connection
 * made here.
 */
#include "relay/ServiceASConnexionServeurSecondaire.h"

#include "framework/core/Chaines.h"
#include "framework/transport/KvZororo.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/TransportRelais.h"

KV_CLASSE_IMPL(TServiceASConnexionServeurSecondaire)

TServiceASConnexionServeurSecondaire::TServiceASConnexionServeurSecondaire(TListeProxiesServicesInvocables* AListe,
                                                                           TKvClientZororo* ALien,
                                                                           IParametresConnexionServiceNTClient* AParametres,
                                                                           TypeAffecterLogin AAffecterLogin)
    : TServiceInvocable(AListe), FLien(ALien), FParametres(AParametres), FAffecterLogin(std::move(AAffecterLogin))
{
}

void TServiceASConnexionServeurSecondaire::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceASConnexionServeurSecondaire>());
  // Methods are found by name, so these strings must follow any renaming in the interface. The
  // authorisations are set before the proxy is built from the description.
  for (const char* m : {"GetParametresConnexion", "GetInfosEtatConnexionServeur", "SeConnecterAuServeur"})
    d->TrouverMethode(m)->SetAutorisationsSpeciales(0x100);
  RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
}

TypeParametresConnexion TServiceASConnexionServeurSecondaire::GetParametresConnexion()
{
  TypeParametresConnexion p;
  p.AdresseIp = FLien->AdresseDistant();
  p.PortTcp = FLien->GetPortCommunication();
  return p;
}

TypeInfosEtatConnexionServeur TServiceASConnexionServeurSecondaire::GetInfosEtatConnexionServeur()
{
  TypeInfosEtatConnexionServeur e;
  e.Actif = FLien->Actif();
  e.Connecte = FLien->Connecte();
  return e;
}

void TServiceASConnexionServeurSecondaire::SetAdresseIpServeur(const std::string& AAdresseIp)
{
  // Trimmed once so that the link and the stored parameters hold the same text.
  const std::string adresse(TrimBlancs(AAdresseIp));
  FLien->SetAdresseDistant(adresse);
  FParametres->SetAdresse(adresse);
}

void TServiceASConnexionServeurSecondaire::SetPortTcpServeur(std::uint16_t APortTcp)
{
  FLien->SetPortCommunication(APortTcp);
  FParametres->SetPort(APortTcp);
}

void TServiceASConnexionServeurSecondaire::SeConnecterAuServeur(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse)
{
  // Returns before the login or the stored parameters are touched: a call on an active link
  // changes nothing.
  if (FLien->Actif()) return;
  // Handed over before activation, so the login is in place when the link comes up. The callback
  // is optional.
  if (FAffecterLogin) FAffecterLogin(ALogin, AMotDePasse);
  // The relay no longer logs in with an account stored before.
  FParametres->Reinitialiser();
  const std::uint16_t port = FParametres->GetPort();
  // A stored port of 0 counts as unset: 0 gives the default port, 5000 gives 5000.
  FLien->ActiverVers(FParametres->GetAdresse(), port != 0 ? port : PORT_TCP_SERVEUR_DEFAUT);
}

void TServiceASConnexionServeurSecondaire::SeDeconnecterDuServeur()
{
  // Unlike connecting, this does not test the link's state first.
  TypeContexteDesactivation contexte;
  contexte.Motif = MDA_Aucun;
  contexte.VerifierClients = false;
  FLien->DesactiverCommunication(contexte, false);
}
