// The postal fields of one recipient of a letter sent through the postal-mail service, and
// the XML form in which the service receives them (its element names are the service's).
#pragma once

#include <cstdint>
#include <string>

#include "console/framework/Type_AffranchissementMailevaKovalin.h"
#include "framework/application/DomXml.h"

struct TypeDestinataireCourrier
{
  std::string Civ;
  std::string Nom;
  std::string Prenom;
  std::string Civ2;
  std::string Nom2;
  std::string Prenom2;
  std::string NomEntite;
  std::string AdresseLigne1;
  std::string AdresseLigne2;
  std::string AdresseLigne3;
  std::string AdresseLigne4;
  std::string CodePostal;
  std::string Ville;
  std::string Pays;
  bool Destinataire2AAfficherEnPremier = false;
  bool EnCouleur = false;
  bool AvecReduction = false;
  bool FormatPaysage = false;
  bool RectoVerso = false;
  bool PND = false;
  TypeAffranchissementMailevaKovalin Affranchissement = AMKV_LETTRE_GRAND_COMPTE;
  std::uint32_t NombrePages = 0;
  std::string Email;
  bool AjusterAffranchissement = false;
  bool AjoutPageDeGarde = false;

  // The fields as child elements of ANoeudPere, in the service's order; "Pays" only when
  // not empty, every other element always.
  void SaveToXMLNode(IDOMNode ANoeudPere) const;

  friend bool operator==(const TypeDestinataireCourrier&, const TypeDestinataireCourrier&) = default;
};
