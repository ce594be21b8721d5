/*
 * Keeps a set of target identifiers and lets notifications carrying the command stream right go
 * only to those in it. The set is a vector sorted by the identifiers' bytes, so insertion, removal
 * and lookup must share one ordering. A disconnecting peer is taken out.
 */
#include "framework/database/net/FiltreCiblesCommandesModification.h"

#include <algorithm>
#include <array>

KV_CLASSE_IMPL(TFiltreCiblesCommandesModification)

namespace
{
std::array<std::uint8_t, 16> Octets(const TGUID& AId)
{
  std::array<std::uint8_t, 16> o{};
  AId.VersOctets(o.data());
  return o;
}
bool Avant(const TGUID& A, const TGUID& B) { return Octets(A) < Octets(B); }
}  // namespace

void TFiltreCiblesCommandesModification::Ajouter(const TGUID& AId)
{
  auto it = std::lower_bound(FIdentifiants.begin(), FIdentifiants.end(), AId, Avant);
  // lower_bound gives the insertion point, so order holds and duplicates are dropped.
  if (it == FIdentifiants.end() || !(*it == AId)) FIdentifiants.insert(it, AId);
}

void TFiltreCiblesCommandesModification::Retirer(const TGUID& AId)
{
  auto it = std::lower_bound(FIdentifiants.begin(), FIdentifiants.end(), AId, Avant);
  if (it != FIdentifiants.end() && *it == AId) FIdentifiants.erase(it);
}

bool TFiltreCiblesCommandesModification::Contient(const TGUID& AId) const
{
  return std::binary_search(FIdentifiants.begin(), FIdentifiants.end(), AId, Avant);
}

void TFiltreCiblesCommandesModification::SurDeconnexion(IInterlocuteur* AInterlocuteur)
{
  if (AInterlocuteur) Retirer(AInterlocuteur->GetIdentifiant());
}

void TFiltreCiblesCommandesModification::SurEnvoiNotification(IInterlocuteur*, const TGUID& AIdCible, std::int32_t AAutorisations,
                                                              bool& AAutoriserEnvoi)
{
  // This can only withdraw permission: a refusal already in AAutoriserEnvoi stays, and
  // notifications without the right pass unchanged.
  if ((AAutorisations & AutorisationFluxCommandes) != 0 && AAutoriserEnvoi) AAutoriserEnvoi = Contient(AIdCible);
}
