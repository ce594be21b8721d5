// The blocking HTTP requests that lower layers ask for (IExecuteurRequetesHttp), made
// with this layer's client; installed at start-up for the language-module refresh.
#pragma once

#include <memory>

#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/transport/ClientHttp.h"

class TExecuteurRequetesHttp : public TInterfacedObject, public virtual IExecuteurRequetesHttp
{
  KV_CLASSE(TExecuteurRequetesHttp, TInterfacedObject)
  KV_INTERFACES(IExecuteurRequetesHttp)
  explicit TExecuteurRequetesHttp(const std::string& AAgent);
  TRef<IExecuteurRequetesHttp> PourAutreThread() override;
  // Raises on a transfer failure; any HTTP status is an answer.
  void Executer(const TypeRequeteHttpSimple& ARequete, TypeReponseHttpSimple& AReponse) override;

private:
  std::string FAgent;
  std::unique_ptr<TSessionClientsHttp> FSession;
};
