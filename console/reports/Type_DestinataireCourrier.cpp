/*
 * Writes one recipient's postal fields as a flat run of child elements under the node it is given,
 * with texts, booleans and numbers each going through the TXMLUtils method for their type. The
 * element names are literals separate from the field names (CodePostal goes out as "CP", EnCouleur
 * as "Coul"), so renaming a field leaves the XML unchanged, while editing a literal changes it.
 */
#include "console/reports/Type_DestinataireCourrier.h"

#include <pugixml.hpp>

#include "framework/application/XMLUtils.h"

void TypeDestinataireCourrier::SaveToXMLNode(IDOMNode ANoeudPere) const
{
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Civ", Civ);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Nom", Nom);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Prenom", Prenom);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Civ2", Civ2);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Nom2", Nom2);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Prenom2", Prenom2);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "NomEntite", NomEntite);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "AdrLigne1", AdresseLigne1);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "AdrLigne2", AdresseLigne2);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "AdrLigne3", AdresseLigne3);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "AdrLigne4", AdresseLigne4);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "CP", CodePostal);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Ville", Ville);
  if (!Pays.empty()) TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Pays", Pays);
  TXMLUtils::AjouterNoeudBool(ANoeudPere, "Coul", EnCouleur);
  TXMLUtils::AjouterNoeudBool(ANoeudPere, "Reduc", AvecReduction);
  TXMLUtils::AjouterNoeudBool(ANoeudPere, "FPaysage", FormatPaysage);
  TXMLUtils::AjouterNoeudBool(ANoeudPere, "RV", RectoVerso);
  TXMLUtils::AjouterNoeudBool(ANoeudPere, "PND", PND);
  // The enumerator goes out as its number, so reordering or renumbering the enumeration changes
  // what is written for the same choice.
  TXMLUtils::AjouterNoeudInt(ANoeudPere, "Affranchissement", static_cast<std::int32_t>(Affranchissement));
  TXMLUtils::AjouterNoeudBool(ANoeudPere, "AjusterAffranchissement", AjusterAffranchissement);
  TXMLUtils::AjouterNoeudBool(ANoeudPere, "AjoutPageGarde", AjoutPageDeGarde);
  TXMLUtils::AjouterNoeudCard(ANoeudPere, "NPages", NombrePages);
  TXMLUtils::AjouterNoeudTexte(ANoeudPere, "Email", Email);
  TXMLUtils::AjouterNoeudBool(ANoeudPere, "Destinataire2AAfficherEnPremier", Destinataire2AAfficherEnPremier);
}
