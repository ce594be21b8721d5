// A recipient of printed mail: the resource a letter is printed for, the target it is
// addressed to, and the postal fields the postal-mail service receives.
#pragma once

#include <cstdint>
#include <string>

#include "console/reports/Type_DestinataireCourrier.h"
#include "framework/core/Classe.h"

struct TypeDestinataireImpressionCourrier
{
  std::int32_t GenreIndividu = 0;
  std::string Nom;
  std::uint32_t NumeroRessource = 0;
  std::int32_t GenreCible = 0;
  std::string NomCible;
  std::string NomClasseCible;
  std::uint32_t NumeroCible = 0;
  bool EnvoyerMail = false;
  std::uint32_t NumeroSupport = 0;
  bool PremierePagePaysage = false;
  TClass ClassDestinataire = nullptr;
  TypeDestinataireCourrier ChampsCourrier;

  // Every field but the postal ones equal (strings exactly, case counts).
  bool Equals(const TypeDestinataireImpressionCourrier& AAutre) const;
};
