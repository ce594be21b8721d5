// The client login dispatcher: holds the login handlers by the interface of the login
// information they accept, makes the one chosen for a login current, and owns the event
// manager where the login events are fired and subscribed.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "relay/security/SecretAuthentification.h"

class IFournisseurInterlocuteur;

KV_RESOURCESTRING(ManagerGestionnairesLoginClient_RS_PasDeGestionnaire, "Pas de gestionnaire login pour \"%s\"")

class TManagerGestionnairesLoginClient : public TObjetInterfacable, public virtual IManagerGestionnairesLoginClient
{
  KV_CLASSE(TManagerGestionnairesLoginClient, TObjetInterfacable)
  KV_INTERFACES(IManagerGestionnairesLoginClient, IGestionnaireLoginClient)
  // AFournisseur: reaches the main server's endpoint (mask 4); may be nil.
  explicit TManagerGestionnairesLoginClient(IFournisseurInterlocuteur* AFournisseur = nullptr);
  ~TManagerGestionnairesLoginClient() override;

  // IGestionnaireLoginClient: the login calls go to the current handler.
  void AffecterGestionnaireInvocateurs(TGestionnaireInvocateursMultiples*) override {}
  void AffecterIdentifiantsSourceConnexion(const TypeIdentifiantsSourceConnexion&) override {}
  // Ends with "Pas de gestionnaire login pour "…"" when no handler accepts the information.
  void SeLoguer(IInfosLogin* AInfosLogin, TFinLoginClient AFin) override;
  void SeReloguer(std::int32_t AValeur1, std::int32_t AValeur2, TFinLoginClient AFin) override;
  void SeDeloguer() override;
  void MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                  const TypeMotDePasseChiffre& AEmpreinteNumerique, TFinAppelLoginClient AFin) override;
  // IManagerGestionnairesLoginClient
  TGestionnaireInvocateursMultiples& GetGestionnaireInvocateurs() override { return *FGestionnaireInvocateurs; }
  // A second handler under the same GUID replaces the first, in its place.
  void AjouterGestionnaire(const TGUID& AInterface, IGestionnaireLoginClient* AGestionnaire) override;
  void ViderGestionnaires() override;

  IGestionnaireLoginClient* GestionnaireCourant() const { return FGestionnaireCourant.get(); }
  IFournisseurInterlocuteur* Fournisseur() const { return FFournisseur.get(); }
  // Given to the handlers registered afterwards.
  void SetIdentifiantsSourceConnexion(const TypeIdentifiantsSourceConnexion& AIdentifiants) { FIdentifiantsSource = AIdentifiants; }

private:
  // In registration order: the order handlers are tried in.
  std::vector<std::pair<TGUID, TRef<IGestionnaireLoginClient>>> FGestionnaires;
  std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaireInvocateurs;
  TRef<IFournisseurInterlocuteur> FFournisseur;
  TRef<IGestionnaireLoginClient> FGestionnaireCourant;
  TypeIdentifiantsSourceConnexion FIdentifiantsSource;
};
