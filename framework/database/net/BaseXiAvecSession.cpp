/*
 * A base that passes its loaded flag on to the session layer, after the inherited setter has run;
 * each call with True notifies, even a repeated one.
 */
#include "framework/database/net/BaseXiAvecSession.h"

TBaseXiAvecSession::TBaseXiAvecSession(std::int32_t AOptionCreation, TRef<IInterface> AAccesseurSessionCourante,
                                       TRef<INotifieurChargementBaseAvecSession> ANotifieur)
    : TBaseXi(AOptionCreation),
      FAccesseurSessionCourante(std::move(AAccesseurSessionCourante)),
      FNotifieur(std::move(ANotifieur))
{
}

void TBaseXiAvecSession::DefinirDonneesChargees(bool AValeur)
{
  TBaseXi::DefinirDonneesChargees(AValeur);
  if (AValeur && FNotifieur) FNotifieur->SurChargementBase();
}
