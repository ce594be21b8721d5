/*
 * Turns setting texts into bounded numbers, throwing EParametresIncorrects with the setting, file
 * and text when one is unusable, and converts byte offsets into line numbers for messages. Both
 * number readers go through LireNombre and differ in their limit and wording. For positions,
 * LigneColonne counts from the start of the text at each call, while TLignesTexte indexes the line
 * breaks once and then searches.
 */
#include "framework/application/ParametresIncorrects.h"

#include <algorithm>

#include <pugixml.hpp>

#include "framework/application/PersistanceParametresApplicatif.h"

KV_CLASSE_IMPL_CREABLE(EParametresIncorrects, &KvCreerException<EParametresIncorrects>)

std::string FichierPersistance(IPersistanceParametresApplicatif* APersistance)
{
  // A null pointer or another kind of persistence makes the cast yield null, hence the empty name.
  auto* fichier = dynamic_cast<TPersistanceParametresApplicatif*>(APersistance);
  return fichier ? fichier->Fichier() : std::string();
}

namespace
{
// Decimal digits, surrounding blanks apart, at most AMax; false otherwise.
bool LireNombre(const std::string& ATexte, std::uint64_t AMax, std::uint64_t& AValeur)
{
  const auto debut = ATexte.find_first_not_of(" \t\r\n");
  const auto fin = ATexte.find_last_not_of(" \t\r\n");
  // Nineteen digits, leading zeros included, cannot overflow 64 bits, so the limit can be tested
  // after the loop. The inner blanks and signs fail on the digit test.
  if (debut == std::string::npos || fin - debut + 1 > 19) return false;
  AValeur = 0;
  for (std::size_t i = debut; i <= fin; ++i)
  {
    const char c = ATexte[i];
    if (c < '0' || c > '9') return false;
    AValeur = AValeur * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return AValeur <= AMax;
}
}  // namespace

std::uint16_t PortParametre(const std::string& ATexte, const std::string& ANom, const std::string& AFichier)
{
  std::uint64_t valeur = 0;
  if (!LireNombre(ATexte, 65535, valeur))
    throw EParametresIncorrects(ParametresIncorrects_RS_ValeurIncorrecte_SSSS,
                                {ANom, AFichier, ATexte, LoadResString(ParametresIncorrects_RS_PortHorsLimites)});
  return static_cast<std::uint16_t>(valeur);
}

std::uint64_t NombreParametre(const std::string& ATexte, const std::string& ANom, const std::string& AFichier,
                              std::uint64_t AMax)
{
  std::uint64_t valeur = 0;
  if (!LireNombre(ATexte, AMax, valeur))
    throw EParametresIncorrects(
        ParametresIncorrects_RS_ValeurIncorrecte_SSSS,
        {ANom, AFichier, ATexte, Format(LoadResString(ParametresIncorrects_RS_NombreHorsLimites_D), {static_cast<std::int64_t>(AMax)})});
  return valeur;
}

void LigneColonne(std::string_view ATexte, std::size_t AOffset, std::int64_t& ALigne, std::int64_t& AColonne)
{
  AOffset = std::min(AOffset, ATexte.size());
  const std::string_view avant = ATexte.substr(0, AOffset);
  ALigne = 1 + static_cast<std::int64_t>(std::count(avant.begin(), avant.end(), '\n'));
  const auto saut = avant.find_last_of('\n');
  AColonne = static_cast<std::int64_t>(saut == std::string_view::npos ? AOffset + 1 : AOffset - saut);
}

std::int64_t LigneNoeud(IDOMNode ANoeud, std::string_view ATexteFichier)
{
  const std::ptrdiff_t offset = ANoeud.offset_debug();
  // pugixml gives a negative offset when it cannot locate the node in a parsed buffer.
  if (offset < 0) return 0;
  std::int64_t ligne = 0, colonne = 0;
  LigneColonne(ATexteFichier, static_cast<std::size_t>(offset), ligne, colonne);
  return ligne;
}

TLignesTexte::TLignesTexte(std::string_view ATexte)
{
  for (std::size_t p = ATexte.find('\n'); p != std::string_view::npos; p = ATexte.find('\n', p + 1)) FSauts.push_back(p);
}

std::int64_t TLignesTexte::Ligne(std::size_t AOffset) const
{
  return 1 + static_cast<std::int64_t>(std::lower_bound(FSauts.begin(), FSauts.end(), AOffset) - FSauts.begin());
}

std::int64_t TLignesTexte::LigneNoeud(IDOMNode ANoeud) const
{
  const std::ptrdiff_t offset = ANoeud.offset_debug();
  return offset < 0 ? 0 : Ligne(static_cast<std::size_t>(offset));
}
