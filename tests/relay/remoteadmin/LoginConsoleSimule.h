// The console login's stand-in on the administration channel, shared by this folder's
// test files: under the login service's identifier (open on the channel), it opens a
// session for the calling endpoint and enciphers its channel. In a named namespace, not an
// unnamed one: the program registers a service interface once, by its identifier, so every
// file that includes this must see one and the same interface (with a copy per file, the
// calls served for one file's service went through another's table, without their context).
#pragma once

#include <string>
#include <vector>

#include "framework/application/ImplParametresServiceNT.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "relay/remoteadmin/GestionAdministrationADistance.h"

namespace login_console_simule
{
class IServiceLoginEssai : public virtual IInterface
{
public:
  KV_INTERFACE("{35143BFD-4BAD-4E23-8AD2-11427289EE97}")
  virtual TBytes SeLoguerEssai(std::uint32_t AUtilisateur, TGUID& AJeton) = 0;
};
KV_SERVICE(IServiceLoginEssai, IInterface, (SeLoguerEssai, "AUtilisateur", KvSortie("AJeton")))
KV_SERVICE_IMPL_INLINE(IServiceLoginEssai)

class TServiceLoginEssai : public TServiceInvocable,
                           public virtual IServiceLoginEssai,
                           public KV_AVEC_CONTEXTE(IServiceLoginEssai, SeLoguerEssai)
{
public:
  KV_INTERFACES(IServiceLoginEssai)
  using Heritee = TServiceInvocable;
  TServiceLoginEssai(TListeProxiesServicesInvocables* AListe, IGestionSessionsUtilisateurs* ASessions,
                     TGestionAdministrationADistance* AGestion)
      : TServiceInvocable(AListe), FSessions(ASessions), FGestion(AGestion)
  {
  }
  void DefinirProxies() override
  {
    RecenserInterface<IServiceLoginEssai>()->TrouverMethode("SeLoguerEssai")->SetAutorisationsSpeciales(0x100);
  }
  TBytes SeLoguerEssai(const TContexteAppel& AAppel, std::uint32_t AUtilisateur, TGUID& AJeton) override
  {
    AJeton = TKVFactoryGUID::NouveauGUID();
    TRef<IInterlocuteur> tube = FGestion->GetInterlocuteur();
    FSessions->CreerSessionClientHttp(AJeton, AAppel.IdSource, tube.get(), DemandeModif, AutoriseModif, 0, AUtilisateur,
                                      PL_Kovalin, false, "console");
    TBytes cle;
    ActiverChiffrementCanalAppelant(AAppel, cle);
    return cle;
  }

private:
  TRef<IGestionSessionsUtilisateurs> FSessions;
  TGestionAdministrationADistance* FGestion;
};

class TGestionAvecLoginEssai : public TGestionAdministrationADistance
{
public:
  using TGestionAdministrationADistance::TGestionAdministrationADistance;

protected:
  void DeclarerServices(TListeProxiesServicesInvocables& AListe) override
  {
    TGestionAdministrationADistance::DeclarerServices(AListe);
    CreerServiceInvocable<TServiceLoginEssai>(&AListe, Collaborateurs().GestionSessions.get(), this);
  }
  // As the relay's manager: its consoles hear the server messages.
  void DeclarerProxiesNotification(TInterlocuteurServiceCommunication* AInterlocuteur, IInvocateurService* AInvocateur) override
  {
    TGestionAdministrationADistance::DeclarerProxiesNotification(AInterlocuteur, AInvocateur);
    ::DeclarerProxiesNotification<TImplNotifieurCSMessagesServeur>(AInterlocuteur->GetGestionnaireCS(), AInvocateur);
  }
};

class TParametresServiceEssai : public TObjetInterfacable, public virtual IParametresServicesNT
{
public:
  KV_INTERFACES(IParametresServicesNT)
  using Heritee = TObjetInterfacable;
  TParametresServiceEssai() : TObjetInterfacable(true) {}
  std::string NomService() override { return "PonteralEssai"; }
  std::string NomAffiche() override { return "Ponteral"; }
  std::string Description() override { return "Relais"; }
  std::string Executable() override { return {}; }
  std::string ParametresLigneDeCommande() override { return {}; }
  std::vector<std::string> Dependances() override { return {}; }
  std::string Login() override { return {}; }
  std::string MotDePasse() override { return {}; }
  void SignalerArret() override {}
};
}  // namespace login_console_simule
