/*
 * Runs blocking HTTP requests: each one builds a temporary client and request over the session its
 * executor owns, then copies status and body into the reply. At start-up the language-module code
 * receives a factory for such executors, so it can make requests without knowing this class.
 */
#include "framework/transport/ExecuteurRequetesHttp.h"

#include "framework/application/Traduction.h"

KV_CLASSE_IMPL(TExecuteurRequetesHttp)

TExecuteurRequetesHttp::TExecuteurRequetesHttp(const std::string& AAgent) : FAgent(AAgent)
{
  TypeInfoCreationSessionClientsHttp info;
  info.UserAgent = AAgent;
  info.UtiliserVersionsTLSDuSysteme = true;
  FSession = std::make_unique<TSessionClientsHttp>(info);
}

TRef<IExecuteurRequetesHttp> TExecuteurRequetesHttp::PourAutreThread()
{
  // Only the agent name is passed on; the new executor opens its own session, so the two threads
  // share none.
  return NouveauRef<TExecuteurRequetesHttp>(FAgent);
}

void TExecuteurRequetesHttp::Executer(const TypeRequeteHttpSimple& ARequete, TypeReponseHttpSimple& AReponse)
{
  TClientHttp client(FSession.get(), ARequete.Hote, ARequete.Port);
  TRequeteHttp requete(&client, nullptr, ARequete.Methode, ARequete.Chemin, ARequete.Https, true);
  requete.AffecterTimeOuts(ARequete.ResolveTimeout, ARequete.ConnectTimeout, ARequete.SendTimeout, ARequete.ReceiveTimeout);
  requete.Executer(TBytes(ARequete.Corps.begin(), ARequete.Corps.end()), ARequete.Entetes, true);
  AReponse.Statut = std::to_string(requete.CodeStatut());
  AReponse.Corps.assign(requete.Reponse().begin(), requete.Reponse().end());
}

namespace
{
// The language module is refreshed through this layer's client.
[[maybe_unused]] const bool g_installe = [] {
  // The constant exists only so that its initializer makes this registration.
  DefinirFabriqueExecuteurHttpTraduction(
      [] { return TRef<IExecuteurRequetesHttp>(NouveauRef<TExecuteurRequetesHttp>("MiseAJourModuleDeRessources")); });
  return true;
}();
}  // namespace
