/*
 * Holds a few observable values: each setter ignores an equal value, otherwise stores the new one
 * and goes through Signaler to call the subscribers with this object and the kind of change.
 */
#include "framework/database/net/InfosBasePublieeServeur.h"

KV_CLASSE_IMPL(TImplInfosBasePublieeServeur)

TImplInfosBasePublieeServeur::TImplInfosBasePublieeServeur(TGestionnaireInvocateursMultiples& AGestionnaire)
    : TObjetInterfacable(true), FGestionnaire(AGestionnaire)
{
}

// The event carries no value, so a subscriber reads it back through the getters; the setters
// therefore assign the field before calling this.
void TImplInfosBasePublieeServeur::Signaler(TypeEventInfosBasePublieeServeur AEvenement)
{
  FGestionnaire.GetInvocateur<TInfosBasePublieeServeurChangeEvent>().Invoquer(this, AEvenement);
}

void TImplInfosBasePublieeServeur::SetEtatCharge(std::uint8_t AValeur)
{
  if (AValeur == FEtatCharge) return;
  FEtatCharge = AValeur;
  Signaler(IBPS_EtatChargeChange);
}

void TImplInfosBasePublieeServeur::SetNomBase(const std::string& AValeur)
{
  if (AValeur == FNomBase) return;
  FNomBase = AValeur;
  Signaler(IBPS_NomBaseChange);
}

void TImplInfosBasePublieeServeur::SetIdentifiantBase(const std::string& AValeur)
{
  if (AValeur == FIdentifiantBase) return;
  FIdentifiantBase = AValeur;
  Signaler(IBPS_IdentifiantBaseChange);
}

void TImplInfosBasePublieeServeur::SetGenreBase(std::uint8_t AValeur)
{
  if (AValeur == FGenreBase) return;
  FGenreBase = AValeur;
  Signaler(IBPS_GenreBaseChange);
}
