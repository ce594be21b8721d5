/*
 * Answers lookups on the user groups and on the assignments of users to data servers. Rights are
 * searched through an index, while origin and assignment are found by walking the row numbers up
 * to the first match. Those two walks return 0 when nothing matches.
 */
#include "relay/users/TablesAnnexesUTI.h"

TXiGroupeUtilisateurs::TXiGroupeUtilisateurs(std::uint8_t AOptionsGroupes)
    : FOptionsGroupes(AOptionsGroupes), FIndexAutorisations(&CreerIndex(false, {"Autorisations"}, 0))
{
}

std::uint32_t TXiGroupeUtilisateurs::PremierGroupeDOrigine(TypeOrigineCreationGroupeUtilisateurs AOrigine) const
{
  for (std::uint32_t n : ListeNumeros())
    if (const TypeGroupeUtilisateurs* g = Ligne(n); g && g->OrigineCreation == AOrigine) return n;
  return 0;
}

// Only the rights of the key record matter, as the index holds no other field.
std::vector<std::uint32_t> TXiGroupeUtilisateurs::GroupesAvecAutorisations(TypeAutorisationsGroupe AAutorisations)
{
  TypeGroupeUtilisateurs cle;
  cle.Autorisations = AAutorisations;
  return FIndexAutorisations->NumerosPourCle(cle, 1);
}

// User and server must both match on the same row.
std::uint32_t TXiAffectationUtilisateur::AffectationSurServeur(std::uint32_t ANumeroUtilisateur,
                                                               std::uint32_t ANumeroServeurDonnees) const
{
  for (std::uint32_t n : ListeNumeros())
    if (const TypeAffectationUtilisateur* a = Ligne(n);
        a && a->NumeroUtilisateur == ANumeroUtilisateur && a->NumeroServeurDonnees == ANumeroServeurDonnees)
      return n;
  return 0;
}
