/*
 * Writes the WS-Federation settings to XML and reads them back into the record. The login address
 * and the claims form a separate part, written on request after the settings and read only where
 * their nodes exist. Reading the short form therefore leaves the address and claims that the
 * record already holds.
 */
#include "console/security/TypeParamAuthWsFed.h"

#include "framework/application/XMLUtils.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Dates.h"

#include <pugixml.hpp>

void TypeParamAuthWsFed::SerialiserDansXml(IDOMNode ANoeud, bool AAvecDonneesMetaDataServeur) const
{
  TXMLUtils::AjouterNoeudInt(ANoeud, "Version", 1);
  TXMLUtils::AjouterNoeudTexte(ANoeud, "URLMetadataServeur", URLMetadataServeur);
  TXMLUtils::AjouterNoeudBool(ANoeud, "RechercheParIdentite", RechercheParIdentite);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirect", LoginDirect);
  TXMLUtils::AjouterNoeudBool(ANoeud, "AccesInvite", AccesInviteSansWsFed);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirectToutLeTemps", DirectToutLeTemps);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirectPasDeReponse", DirectPasDeReponse);
  IDOMNode correspondances = TXMLUtils::AjouterNoeudFils(ANoeud, "Correspondances");
  // Empty mappings are left out, so each one carries its position: with only slot 2 filled, a
  // single "Attribut" of "Type" 2 is written, and the reading puts it back in slot 2, not in slot
  // 0.
  for (std::size_t i = 0; i < NamespacesAttributs.size(); ++i)
    if (!NamespacesAttributs[i].empty())
      TXMLUtils::AffecterAttribut(TXMLUtils::AjouterNoeudTexte(correspondances, "Attribut", NamespacesAttributs[i]),
                                  "Type", std::to_string(i));
  for (std::size_t p = 0; p < FiltresGroupes.size(); ++p)
    if (!FiltresGroupes[p].empty()) EcrireValeursFiltre(ANoeud, NomsElementsFiltresProfils[p], FiltresGroupes[p]);
  // What stands above belongs to both forms. A setting added after this return would be missing
  // whenever the metadata is not asked for.
  if (!AAvecDonneesMetaDataServeur) return;
  TXMLUtils::AjouterNoeudTexte(ANoeud, "UrlLogin", UrlLogin);
  for (const TypeClaim& c : Claims)
  {
    IDOMNode claim = TXMLUtils::AjouterNoeudFils(ANoeud, "Claim");
    TXMLUtils::AjouterNoeudTexte(claim, "Uri", c.Uri);
    TXMLUtils::AjouterNoeudTexte(claim, "Description", c.Description);
  }
}

void TypeParamAuthWsFed::DeserialiserDepuisXml(IDOMNode ANoeud, ICustomJournal*)
{
  URLMetadataServeur = TXMLUtils::ValeurTexte(ANoeud, "URLMetadataServeur", "");
  FEmpreinteSHA1Chiffrement = TXMLUtils::ValeurTexte(ANoeud, "EmpreinteSHA1", "");
  RechercheParIdentite = TXMLUtils::ValeurBool(ANoeud, "RechercheParIdentite", false);
  LoginDirect = TXMLUtils::ValeurBool(ANoeud, "LoginDirect", false);
  AccesInviteSansWsFed = TXMLUtils::ValeurBool(ANoeud, "AccesInvite", false);
  DirectToutLeTemps = TXMLUtils::ValeurBool(ANoeud, "LoginDirectToutLeTemps", false);
  DirectPasDeReponse = TXMLUtils::ValeurBool(ANoeud, "LoginDirectPasDeReponse", false);
  FEntityId = TXMLUtils::ValeurTexte(ANoeud, "EntityId", "");
  if (IDOMNode correspondances = SelectionnerNoeud(ANoeud, "Correspondances"))
    for (const pugi::xpath_node& n : SelectionnerNoeuds(correspondances, "Attribut"))
    {
      const std::string texte = TXMLUtils::ValeurAttribut(n.node(), "Type");
      std::int64_t type = 0;
      // Text that is not an integer ends the whole reading with an exception: the fields above are
      // already assigned, while the filters, login address and claims are not yet read. A number
      // out of range costs only its own mapping.
      if (!TexteEnEntier64(texte, type)) throw EConvertError(RTLConsts_RS_SInvalidInteger, {texte});
      // Only six attributes exist: any other "Type" would land outside the record.
      if (type < 0 || type >= static_cast<std::int64_t>(NamespacesAttributs.size())) continue;
      NamespacesAttributs[static_cast<std::size_t>(type)] = TXMLUtils::ValeurTexte(n.node(), "", "");
    }
  for (std::size_t p = 0; p < FiltresGroupes.size(); ++p)
    FiltresGroupes[p] = LireValeursFiltre(ANoeud, NomsElementsFiltresProfils[p]);
  if (NoeudExiste(ANoeud, "UrlLogin")) UrlLogin = TXMLUtils::ValeurTexte(ANoeud, "UrlLogin", "");
  if (NoeudExiste(ANoeud, "Claim"))
  {
    // Clearing inside the test keeps the known claims when the XML has none, and replaces the list
    // whole when it has at least one, so reading twice does not double them.
    Claims.clear();
    for (const pugi::xpath_node& n : SelectionnerNoeuds(ANoeud, "Claim"))
      Claims.push_back({TXMLUtils::ValeurTexte(n.node(), "Uri", ""), TXMLUtils::ValeurTexte(n.node(), "Description", "")});
  }
}
