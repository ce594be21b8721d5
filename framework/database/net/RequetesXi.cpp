/*
 * Deciphers a query object's strings: each DechiffrerChaine call asks ObtenirDechiffreur for the
 * cipher of the given sensitivity, and a missing holder and a holder without such a cipher raise
 * the same exception.
 */
#include "framework/database/net/RequetesXi.h"

#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TRequetesXi)

TRef<IChiffreur> TRequetesXi::ObtenirDechiffreur(TypeSensibiliteDonnees ASensibilite)
{
  TRef<IChiffreur> c;
  if (FChiffreurBase) c = FChiffreurBase->GetChiffreur(1, static_cast<std::int32_t>(ASensibilite));
  if (!c) throw Exception(LoadResString(ChiffreurBase_RS_ChiffreurNonAssigne));
  return c;
}

std::string TRequetesXi::DechiffrerChaine(const TypeChaineChiffree& AValeur, TypeSensibiliteDonnees ASensibilite)
{
  return AValeur.Valeur(ObtenirDechiffreur(ASensibilite).get());
}
