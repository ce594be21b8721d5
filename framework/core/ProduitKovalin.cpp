/*
 * Turns a product kind into its code word by table lookup, and into a label that differs from the
 * code for one product.
 */
#include "framework/core/ProduitKovalin.h"

namespace
{
// Indexed by the ordinal of TypeProduitKovalin, so the order must follow the enumeration: PKV_DL,
// ordinal 4, gives "DALERON". A kind inserted in the middle needs its word at the same place.
constexpr const char* CodesProduits[] = {"",
                                         "ULVANE",
                                         "ORB",
                                         "MIRELTO",
                                         "DALERON",
                                         "BASEUTILISATEUR",
                                         "CSTEST",
                                         "VORANDE",
                                         "OUTIL",
                                         "CONSOLEHEBDL",
                                         "CONSOLEHEBMIR",
                                         "MIRPRIM",
                                         "CONSOLEHEBMIRPRIM",
                                         "CONNECTEURDELBRUNCLIENT",
                                         "ANONYMISATEUR",
                                         "INSTALLATEURKV",
                                         "CONSOLEHEBORB"};
}  // namespace

std::string ProduitKovalinEnChaine(TypeProduitKovalin AProduit)
{
  const auto i = static_cast<std::size_t>(AProduit);
  // The bound test keeps a value cast from a foreign number from reading past the table.
  return i < std::size(CodesProduits) ? CodesProduits[i] : "";
}

std::string LibelleProduitKovalin(TypeProduitKovalin AProduit)
{
  if (AProduit == PKV_MIRELTOPRIM) return "MIRELTO Primaire";
  return ProduitKovalinEnChaine(AProduit);
}
