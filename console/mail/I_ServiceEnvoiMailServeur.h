// The mail service of an administered server that sends e-mails itself and keeps a
// journal of them. The relay does not offer it: the console only calls it, on whatever
// server it is connected to. Methods are invoked by GUID and position: their order is
// part of the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ServiceDeclare.h"
#include "framework/mail/ParametresInternet.h"

class TListeProxiesServicesInvocables;

KV_RECORD(TypeInfosEnvoiMailServeur, KV_CHAMP(TypeInfosEnvoiMailServeur, EnvoiMailParApiPossible),
          KV_CHAMP(TypeInfosEnvoiMailServeur, EnvoiMailParApi), KV_CHAMP(TypeInfosEnvoiMailServeur, NomExpediteurServeur),
          KV_CHAMP(TypeInfosEnvoiMailServeur, AdresseExpediteurServeurApi),
          KV_CHAMP(TypeInfosEnvoiMailServeur, AdresseExpediteurServeurSmtp),
          KV_CHAMP(TypeInfosEnvoiMailServeur, DomaineServeurSmtp),
          KV_CHAMP(TypeInfosEnvoiMailServeur, ListeDomainesAutorises),
          KV_CHAMP(TypeInfosEnvoiMailServeur, DesactivationProtectionDomaineNonAutorise))

class IServiceEnvoiMailServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{C1CABBB8-9CEB-47DA-A103-7DA999AB9D51}")
  virtual TypeInfosEnvoiMailServeur GetInfosEnvoiMailServeur() = 0;
  virtual bool PermetEnvoi() = 0;
  // The mail journal's XML text (events as TResultatEnvoiCourrier writes them); empty when
  // there is none. ACategories empty: every category; AIndiceJournal 0 the current journal.
  virtual std::string GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal) = 0;
};
KV_SERVICE(IServiceEnvoiMailServeur, IInterface, (GetInfosEnvoiMailServeur), (PermetEnvoi),
           (GetJournal, "ACategories", "AIndiceJournal"))

// The server's mail service when its proxy is listed, else nil; raises nothing.
TRef<IServiceEnvoiMailServeur> GetServiceEnvoiMailServeur(const TListeProxiesServicesInvocables* AProxies);
