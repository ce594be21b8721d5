/*
 * Chains objects through their own link, from FPremier, where they leave, to FDernier, where they
 * join; both pointers are null when the queue is empty.
 */
#include "framework/core/ObjetEmpilable.h"

KV_CLASSE_IMPL(TObjetEmpilable)
KV_CLASSE_IMPL(TPileObjetsEmpilables)

TPileObjetsEmpilables::~TPileObjetsEmpilables()
{
  if (!EstVide()) Vider(true);
}

void TPileObjetsEmpilables::Empiler(TObjetEmpilable* AObjet)
{
  if (!AObjet) return;
  if (FDernier)
    FDernier->SetSuivant(AObjet);
  else
    FPremier = AObjet;
  FDernier = AObjet;
}

bool TPileObjetsEmpilables::TryDepiler(TObjetEmpilable*& AObjet, const TObjetEmpilable* APasLui)
{
  AObjet = nullptr;
  if (!FPremier || FPremier == APasLui) return false;
  AObjet = FPremier;
  FPremier = AObjet->Suivant();
  if (!FPremier) FDernier = nullptr;
  // Cleared so that the object can be queued again, as Empiler needs a null Suivant().
  AObjet->SetSuivant(nullptr);
  return true;
}

void TPileObjetsEmpilables::Vider(bool ADetruireObjets)
{
  if (ADetruireObjets)
  {
    while (FPremier)
    {
      TObjetEmpilable* o = FPremier;
      // Read before the delete, which takes the link with it.
      FPremier = o->Suivant();
      o->SetSuivant(nullptr);
      delete o;
    }
  }
  FPremier = nullptr;
  FDernier = nullptr;
}

void TPileObjetsEmpilables::TransfererDepuis(TPileObjetsEmpilables& APile)
{
  // Going on with an empty APile would null FDernier while elements remain here.
  if (APile.EstVide()) return;
  if (FDernier)
    FDernier->SetSuivant(APile.FPremier);
  else
    FPremier = APile.FPremier;
  FDernier = APile.FDernier;
  APile.FPremier = nullptr;
  APile.FDernier = nullptr;
}
