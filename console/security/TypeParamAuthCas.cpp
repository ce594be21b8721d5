/*
 * Gives the CAS settings record its defaults and its XML form. The constructor runs Initialiser,
 * so a record has defaults before anything is read; DeserialiserDepuisXml then replaces them field
 * by field, with its own fallbacks for absent nodes. Enumerated values are stored by name, most
 * through tables indexed by ordinal, so the order of an enumeration and of its table must change
 * together.
 */
#include "console/security/TypeParamAuthCas.h"

#include <pugixml.hpp>

#include "framework/application/CustomJournal.h"
#include "framework/application/XMLUtils.h"

namespace
{
// Indexed by TypeAttributUtilisateurCas, as is s_noms below: entry 4 is the birth date in both.
// These names are the stored format: after renaming one, settings already written would no longer
// be found under it and the attribute would get its default name.
constexpr const char* NomsXmlAttributsCas[7] = {"NomAttributLogin",         "NomAttributCategories",
                                                "NomAttributNom",           "NomAttributPrenom",
                                                "NomAttributDateNaissance", "NomAttributCodePostal",
                                                "NomAttributIdProduit"};

// Compares exact names, case included, over the whole table, whose size N is deduced from the
// array. "RefuserAcces" gives 3 in the first-login table; a name that is not there gives 0, so the
// first value of each enumeration also serves as its fallback.
template <std::size_t N>
std::uint8_t OrdinalDuNomXmlCas(const std::string& ANom, const char* const (&ANoms)[N])
{
  for (std::size_t i = 0; i < N; ++i)
    if (ANom == ANoms[i]) return static_cast<std::uint8_t>(i);
  return 0;
}
}  // namespace

TypeListeErreursCAS ErreursAEnvoyerCasParDefaut()
{
  TypeListeErreursCAS r;
  // Both ranges include their ends and follow the declaration order of TypeErreurCAS: seven "none
  // found" errors here, six "several found" ones below, 13 in all. A value inserted inside either
  // range joins the defaults without a change here.
  for (int i = eCAS_AucunTrouve_IdCAS_sansSAML; i <= eCAS_AucunTrouve_AccesRefuse; ++i)
    r.Inclure(static_cast<TypeErreurCAS>(i));
  for (int i = eCAS_Plusieurs_IdCAS; i <= eCAS_Plusieurs_IdMirelto; ++i) r.Inclure(static_cast<TypeErreurCAS>(i));
  return r;
}

std::string NomAttributCasParDefaut(TypeAttributUtilisateurCas AAttribut)
{
  // Indexed without a check, so AAttribut must be one of the seven declared values. A new
  // attribute needs an entry here and in NomsXmlAttributsCas, and a higher count in the loops that
  // stop at 7.
  static constexpr const TResourceString* s_noms[7] = {
      &TypeParamAuthCas_RS_AttributLogin,         &TypeParamAuthCas_RS_AttributCategories,
      &TypeParamAuthCas_RS_AttributNom,           &TypeParamAuthCas_RS_AttributPrenom,
      &TypeParamAuthCas_RS_AttributDateNaissance, &TypeParamAuthCas_RS_AttributCodePostal,
      &TypeParamAuthCas_RS_AttributIdProduit};
  return LoadResString(*s_noms[AAttribut]);
}

void TypeParamAuthCas::Initialiser()
{
  IDModeleConfig = 0;
  ModelePersonnalisee = false;
  LoginDirect = false;
  AccesInviteSansCAS = false;
  DirectToutLeTemps = true;
  ConfigStandard = true;
  UrlServeurCas.clear();
  UrlLoginCas.clear();
  UrlValidationCas.clear();
  ModePremiereConnexion = mpcChercherParIdentite;
  UtiliserAttributLogin = false;
  for (int i = 0; i < 7; ++i) NomsAttributs[i] = NomAttributCasParDefaut(static_cast<TypeAttributUtilisateurCas>(i));
  IdentifiantIntegrateur = DEIP_Aucun;
  // Needed when a record already in use is reset: the profiles not named below would otherwise
  // keep their old filters.
  for (auto& f : FiltresCategories) f.clear();
  FiltresCategories[pucProfesseurs] = ValeursFiltreDepuisTexte("National_3");
  FiltresCategories[pucEleves] = ValeursFiltreDepuisTexte("National_1");
  FiltresCategories[pucParents] = ValeursFiltreDepuisTexte("National_2");
  FiltresCategories[pucInspecteurs] = ValeursFiltreDepuisTexte("National_7");
  FiltresCategories[pucPersonnelsAdministratifs] = ValeursFiltreDepuisTexte("National_4;National_5;National_6");
  ActiverEMail = false;
  AdresseEMail.clear();
  ErreursAEnvoyer = ErreursAEnvoyerCasParDefaut();
}

void TypeParamAuthCas::SerialiserDansXml(IDOMNode ANoeud) const
{
  // The reading does not look at this number; it recognises older settings by the nodes they lack.
  TXMLUtils::AjouterNoeudInt(ANoeud, "Version", 1);
  TXMLUtils::AjouterNoeudCard(ANoeud, "IDModeleConfig", IDModeleConfig);
  TXMLUtils::AjouterNoeudBool(ANoeud, "ModelePersonnalisee", ModelePersonnalisee);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirect", LoginDirect);
  TXMLUtils::AjouterNoeudBool(ANoeud, "AccesInviteSansCAS", AccesInviteSansCAS);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirectToutLeTemps", DirectToutLeTemps);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirectPasDeReponse", DirectPasDeReponse);
  TXMLUtils::AjouterNoeudBool(ANoeud, "ConfigStandard", ConfigStandard);
  TXMLUtils::AjouterNoeudTexte(ANoeud, "UrlServeurCas", UrlServeurCas);
  TXMLUtils::AjouterNoeudTexte(ANoeud, "UrlLoginCas", UrlLoginCas);
  TXMLUtils::AjouterNoeudTexte(ANoeud, "UrlValidationCas", UrlValidationCas);
  TXMLUtils::AjouterNoeudTexte(ANoeud, "ModePremiereConnexion", NomsXmlModePremiereConnexionCas[ModePremiereConnexion]);
  TXMLUtils::AjouterNoeudBool(ANoeud, "UtiliserAttributLogin", UtiliserAttributLogin);
  for (int i = 0; i < 7; ++i) TXMLUtils::AjouterNoeudTexte(ANoeud, NomsXmlAttributsCas[i], NomsAttributs[i]);
  TXMLUtils::AjouterNoeudTexte(ANoeud, "IdentifiantIntegrateur", NomsXmlDestExportCasIdProduit[IdentifiantIntegrateur]);
  for (int p = 0; p < 8; ++p) EcrireValeursFiltre(ANoeud, NomsElementsFiltresProfils[p], FiltresCategories[p]);
  TXMLUtils::AjouterNoeudBool(ANoeud, "ActiverEMail", ActiverEMail);
  TXMLUtils::AjouterNoeudTexte(ANoeud, "AdresseEMail", AdresseEMail);
  IDOMNode erreurs = TXMLUtils::AjouterNoeudFils(ANoeud, "ErreursAEnvoyer");
  // The bound comes from the enumeration itself, so a new error is written without touching the
  // loop. Storing names instead of ordinals lets values be inserted without changing the meaning
  // of settings already stored.
  for (int i = 0; i < KvNombreValeurs(static_cast<const TypeErreurCAS*>(nullptr)); ++i)
    if (ErreursAEnvoyer.Contient(static_cast<TypeErreurCAS>(i)))
      TXMLUtils::AjouterNoeudTexte(erreurs, "TypeErreurCAS", NomValeurEnum(static_cast<TypeErreurCAS>(i)));
}

// Scalar fields are assigned even when their node is absent, so none keeps an earlier value. The
// fallbacks are not all those of Initialiser: DirectToutLeTemps starts as true there but becomes
// false here without its node.
void TypeParamAuthCas::DeserialiserDepuisXml(IDOMNode ANoeud, ICustomJournal* AJournal)
{
  IDModeleConfig = TXMLUtils::ValeurCardinal(ANoeud, "IDModeleConfig", 0);
  ModelePersonnalisee = TXMLUtils::ValeurBool(ANoeud, "ModelePersonnalisee", false);
  LoginDirect = TXMLUtils::ValeurBool(ANoeud, "LoginDirect", false);
  AccesInviteSansCAS = TXMLUtils::ValeurBool(ANoeud, "AccesInviteSansCAS", false);
  DirectToutLeTemps = TXMLUtils::ValeurBool(ANoeud, "LoginDirectToutLeTemps", false);
  DirectPasDeReponse = TXMLUtils::ValeurBool(ANoeud, "LoginDirectPasDeReponse", false);
  ConfigStandard = TXMLUtils::ValeurBool(ANoeud, "ConfigStandard", true);
  UrlServeurCas = TXMLUtils::ValeurTexte(ANoeud, "UrlServeurCas", "");
  UrlLoginCas = TXMLUtils::ValeurTexte(ANoeud, "UrlLoginCas", "");
  UrlValidationCas = TXMLUtils::ValeurTexte(ANoeud, "UrlValidationCas", "");
  ModePremiereConnexion = static_cast<TypeModePremiereConnexionCas>(
      OrdinalDuNomXmlCas(TXMLUtils::ValeurTexte(ANoeud, "ModePremiereConnexion", ""), NomsXmlModePremiereConnexionCas));
  UtiliserAttributLogin = TXMLUtils::ValeurBool(ANoeud, "UtiliserAttributLogin", false);
  // Presence is tested apart from the text: an attribute stored with an empty name stays empty,
  // and only an absent node brings back the default name.
  for (int i = 0; i < 7; ++i)
    NomsAttributs[i] = NoeudExiste(ANoeud, NomsXmlAttributsCas[i])
                           ? TXMLUtils::ValeurTexte(ANoeud, NomsXmlAttributsCas[i], "")
                           : NomAttributCasParDefaut(static_cast<TypeAttributUtilisateurCas>(i));
  IdentifiantIntegrateur = static_cast<TypeDestExportCasIdProduit>(
      OrdinalDuNomXmlCas(TXMLUtils::ValeurTexte(ANoeud, "IdentifiantIntegrateur", ""), NomsXmlDestExportCasIdProduit));
  // Must run before the staff fallback, which tests the list just read. Without this assignment
  // the defaults set by Initialiser would still be there, and the older list would never be looked
  // for.
  for (int p = 0; p < 8; ++p) FiltresCategories[p] = LireValeursFiltre(ANoeud, NomsElementsFiltresProfils[p]);
  // Settings written before the staff profiles were split kept one list.
  if (FiltresCategories[pucPersonnelsAdministratifs].empty())
    FiltresCategories[pucPersonnelsAdministratifs] = LireValeursFiltre(ANoeud, "FiltresPersonnels");
  ActiverEMail = TXMLUtils::ValeurBool(ANoeud, "ActiverEMail", false);
  AdresseEMail = TXMLUtils::ValeurTexte(ANoeud, "AdresseEMail", "");

  IDOMNode erreurs = ANoeud.child("ErreursAEnvoyer");
  if (!erreurs)
  {
    ErreursAEnvoyer = ErreursAEnvoyerCasParDefaut();
    return;
  }
  std::vector<std::string> noms;
  for (const pugi::xpath_node& n : SelectionnerNoeuds(erreurs, "TypeErreurCAS")) noms.push_back(n.node().text().get());
  if (noms.empty()) return;
  // Starts from an empty set because the record already holds the default errors from its
  // constructor; they would otherwise be mixed with the stored choice.
  ErreursAEnvoyer = TypeListeErreursCAS{};
  for (const std::string& nom : noms)
  {
    std::int64_t v = 0;
    if (TypeInfo<TypeErreurCAS>()->ValeurDuNom(nom, v))
      ErreursAEnvoyer.Inclure(static_cast<TypeErreurCAS>(v));
    else if (AJournal)
      AJournal->Ecrire(LoadResString(TypeParamAuthCas_RS_ErreurDeserialisation) + nom);
  }
}
