// The base peer: keeps its intermediaries, learns which endpoint lies behind which
// intermediary from the messages it receives, and routes each message to its target
// (itself, or the intermediary that leads there). Main thread only.
#pragma once

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_Interlocuteur.h"

KV_RESOURCESTRING(Interlocuteur_RS_RoutageImpossible_S, "Aucune route vers %s")
KV_RESOURCESTRING(Interlocuteur_RS_SourceNulle, "Identifiant source absent")
KV_RESOURCESTRING(Interlocuteur_RS_SourceDejaRoutee_S, "La source %s est déjà atteinte par un autre intermédiaire")

class TInterlocuteur : public TObjetInterfacable, public virtual IInterlocuteur, public virtual IIntermediaire
{
  KV_CLASSE(TInterlocuteur, TObjetInterfacable)
  KV_INTERFACES(IInterlocuteur, IIntermediaire)
  // AId: the peer's GUID; a new one when null.
  TInterlocuteur(std::uint32_t AAttributs, IInterface* AProprietaire, std::string ADocumentIdentite, bool ADrapeau,
                 const TGUID* AId);

  // IInterlocuteur
  TGUID Identifiant() override { return FId; }
  void AjouterIntermediaire(IIntermediaire* AIntermediaire) override;
  std::vector<TGUID> ExtremitesAtteintesPar(IIntermediaire* AIntermediaire) override;
  void SupprimerIntermediaire(IIntermediaire* AIntermediaire, const std::vector<TGUID>& AExtremites) override;
  // IIntermediaire
  std::string Nom() override { return FDocumentIdentite; }
  void Transmettre(IIntermediaire* AOrigine, const TGUID& AIdSource, const TGUID& AIdCible, std::int32_t AIdEchange,
                   std::int32_t AFlags, const TBytes& AOctets) override;

  std::size_t NombreIntermediaires() const { return FIntermediaires.size(); }
  // Where a message for an endpoint with no learnt route goes (a relay's upstream
  // link); none by default. Forgotten when that intermediary is removed.
  void SetRouteParDefaut(IIntermediaire* AIntermediaire) { FRouteParDefaut = AIntermediaire; }
  IIntermediaire* RouteParDefaut() const { return FRouteParDefaut; }
  const std::string& DocumentIdentite() const { return FDocumentIdentite; }
  // Messages addressed to this peer (source, exchange, flags, bytes).
  using TSurMessage = std::function<void(const TGUID&, std::int32_t, std::int32_t, const TBytes&)>;
  void SetSurMessage(TSurMessage AGestionnaire) { FSurMessage = std::move(AGestionnaire); }

protected:
  std::uint32_t FAttributs;
  std::string FDocumentIdentite;
  bool FDrapeau;
  TGUID FId;
  std::vector<TRef<IIntermediaire>> FIntermediaires;
  // The same, for the per-message check that a message came through one of them.
  std::unordered_set<IIntermediaire*> FConnus;
  std::unordered_map<TGUID, IIntermediaire*, THachageGUID> FRoutes;
  IIntermediaire* FRouteParDefaut = nullptr;
  TSurMessage FSurMessage;

private:
  bool Connu(IIntermediaire* AIntermediaire) const;
};
