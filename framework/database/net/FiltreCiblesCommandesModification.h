// The peers a base's command messages may go to: a subscriber of the base's endpoint
// holding a sorted list of peer identifiers. A message flagged as a command stream
// (0x40000) goes only to the peers listed; a peer that leaves is taken off the list.
#pragma once

#include <vector>

#include "framework/peers/I_Interlocuteur.h"

inline constexpr std::int32_t AutorisationFluxCommandes = 0x40000;

class TFiltreCiblesCommandesModification : public TAbonneInterlocuteurBase
{
  KV_CLASSE(TFiltreCiblesCommandesModification, TAbonneInterlocuteurBase)
  void Ajouter(const TGUID& AId);
  void Retirer(const TGUID& AId);
  bool Contient(const TGUID& AId) const;
  const TypeIdInterlocuteurs& Identifiants() const { return FIdentifiants; }

  void SurDeconnexion(IInterlocuteur* AInterlocuteur) override;
  // A command message still allowed stays allowed only towards a listed peer.
  void SurEnvoiNotification(IInterlocuteur* AInterlocuteur, const TGUID& AIdCible, std::int32_t AAutorisations,
                            bool& AAutoriserEnvoi) override;

private:
  TypeIdInterlocuteurs FIdentifiants;  // sorted by their 16 bytes
};
