/*
 * Sends each login to the first registered handler whose interface the login information
 * implements, and remembers that handler so that relogin, logout and credential storage reach it.
 * Without a current handler, logout does nothing, while the other calls still complete their
 * callback through PosterCompletionAppel.
 */
#include "relay/login/ManagerGestionnairesLoginClient.h"

#include "framework/core/Exceptions.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "relay/login/I_InfosLogin.h"

KV_CLASSE_IMPL(TManagerGestionnairesLoginClient)

TManagerGestionnairesLoginClient::TManagerGestionnairesLoginClient(IFournisseurInterlocuteur* AFournisseur)
    : TObjetInterfacable(true),
      FGestionnaireInvocateurs(std::make_unique<TGestionnaireInvocateursMultiples>(geiAbandonner)),
      FFournisseur(AFournisseur)
{
}

// Handlers are given a raw pointer to the event manager, which reverse member order would destroy
// before the handler list. Emptying the list here drops its references while the manager still
// exists.
TManagerGestionnairesLoginClient::~TManagerGestionnairesLoginClient() { ViderGestionnaires(); }

void TManagerGestionnairesLoginClient::AjouterGestionnaire(const TGUID& AInterface, IGestionnaireLoginClient* AGestionnaire)
{
  // Both settings are passed before the search for a duplicate, so a replacement handler gets them
  // just as a new one does.
  AGestionnaire->AffecterGestionnaireInvocateurs(FGestionnaireInvocateurs.get());
  AGestionnaire->AffecterIdentifiantsSourceConnexion(FIdentifiantsSource);
  for (auto& [guid, gestionnaire] : FGestionnaires)
    if (guid == AInterface)
    {
      gestionnaire = AGestionnaire;
      return;
    }
  FGestionnaires.emplace_back(AInterface, AGestionnaire);
}

void TManagerGestionnairesLoginClient::ViderGestionnaires()
{
  // The current handler is a counted reference of its own: clearing the list alone would leave
  // relogin and logout reaching it.
  FGestionnaireCourant = nullptr;
  FGestionnaires.clear();
}

void TManagerGestionnairesLoginClient::SeLoguer(IInfosLogin* AInfosLogin, TFinLoginClient AFin)
{
  IInterface* infos = AInfosLogin;
  // The first match wins: information that implements the interfaces of entries 1 and 2 goes to
  // entry 1. Null information matches nothing and falls through to the error.
  for (auto& [guid, gestionnaire] : FGestionnaires)
  {
    void* p = nullptr;
    if (infos && infos->QueryInterface(guid, &p) == S_OK)
    {
      infos->_Release();  // the count is the object's: balance the query on it
      FGestionnaireCourant = gestionnaire;
      gestionnaire->SeLoguer(AInfosLogin, std::move(AFin));
      return;
    }
  }
  std::string nom = "nil";
  // The name stays "nil" for null information and for an object that is not a TObject.
  if (auto* objet = dynamic_cast<TObject*>(infos)) nom = objet->ClassName();
  const std::exception_ptr e = std::make_exception_ptr(Exception(ManagerGestionnairesLoginClient_RS_PasDeGestionnaire, {nom}));
  PosterCompletionAppel([e, fin = std::move(AFin)] { fin(RRL_MotDePasseIncorrect, e); });
}

void TManagerGestionnairesLoginClient::SeReloguer(std::int32_t AValeur1, std::int32_t AValeur2, TFinLoginClient AFin)
{
  if (FGestionnaireCourant) return FGestionnaireCourant->SeReloguer(AValeur1, AValeur2, std::move(AFin));
  const std::exception_ptr e =
      std::make_exception_ptr(Exception(ManagerGestionnairesLoginClient_RS_PasDeGestionnaire, {std::string("nil")}));
  PosterCompletionAppel([e, fin = std::move(AFin)] { fin(RRL_MotDePasseIncorrect, e); });
}

void TManagerGestionnairesLoginClient::SeDeloguer()
{
  if (FGestionnaireCourant) FGestionnaireCourant->SeDeloguer();
}

void TManagerGestionnairesLoginClient::MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                                                  const TypeMotDePasseChiffre& AEmpreinteNumerique,
                                                                  TFinAppelLoginClient AFin)
{
  if (FGestionnaireCourant) return FGestionnaireCourant->MemoriserInfosLoginService(AIdentService, ALogin, AEmpreinteNumerique, std::move(AFin));
  // Unlike a relogin without handler, this completes with null instead of an exception.
  PosterCompletionAppel([fin = std::move(AFin)] { fin(nullptr); });
}
