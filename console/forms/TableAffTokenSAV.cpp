/*
 * Orders the table's rows by its current column: Trier has the sort object refresh, and
 * ComparerContenusPourTri ranks two rows.
 */
#include "console/forms/TableAffTokenSAV.h"

#include "framework/core/Chaines.h"

TTableAffTokenSAV::TTableAffTokenSAV() { DefinirChampsArbre("", "", "", "ChampTri", "Visible"); }

void TTableAffTokenSAV::Trier()
{
  if (IChampTri* tri = GetMajValeurTri()) tri->Actualiser();
}

std::int32_t TTableAffTokenSAV::ComparerContenusPourTri(const TypeTokenSAV& A, const TypeTokenSAV& B)
{
  std::int32_t r = 0;
  switch (FColonneTri)
  {
    case colGenre: ComparerChainesSansCasse(A.GenreRessource, B.GenreRessource, r); break;
    case colNom: ComparerChainesSansCasse(A.Nom, B.Nom, r); break;
    case colPrenom: ComparerChainesSansCasse(A.Prenom, B.Prenom, r); break;
    case colValidite: ComparerDouble(A.DateFinValidite, B.DateFinValidite, r); break;
  }
  // With a direction of -1, a result of 1 becomes -1; a tie stays 0.
  return r * GetSensTri(1);
}
