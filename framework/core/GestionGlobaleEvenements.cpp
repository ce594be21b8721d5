#include "framework/core/GestionGlobaleEvenements.h"

#include "framework/core/GestionnaireInvocateursMultiples.h"

KV_CLASSE_IMPL(TGestionGlobaleEvenements)

// A subscriber that fails must not keep the others from hearing the event.
TGestionGlobaleEvenements::TGestionGlobaleEvenements()
    : TObjetInterfacable(true), FGestionnaire(std::make_unique<TGestionnaireInvocateursMultiples>(geiPoursuivre))
{
}

TGestionGlobaleEvenements::~TGestionGlobaleEvenements() = default;
