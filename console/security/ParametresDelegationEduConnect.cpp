/*
 * Sets up a delegation to EduConnect around an inner CAS delegation that points at the hub. The
 * hub address is worked out once, during construction, so a later change of the product options
 * does not reach an existing object. When the outer delegation is initialised or read from a
 * stream, its identity source is passed on to the inner one. The pilot flag and the declared
 * addresses belong to the outer object and are saved in XML only.
 */
#include "console/security/ParametresDelegationEduConnect.h"

#include "framework/application/XMLUtils.h"
#include "framework/core/OptionsKovalin.h"

KV_CLASSE_IMPL_COMPLET(TParametresDelegationEduConnect, nullptr, &TParametresDelegationEduConnect::DeclarerMetaInfo)
KV_CLASSE_IMPL(TInstanciateurParametresDelegationEduConnect)

std::string UrlHubEduConnect()
{
  const auto& hub = OptionsCommunProduits.HubDelegationAuthentification;
  bool production = false;
  if (!hub.serveurProduction.empty())
  {
    // The option is text, and a value such as "oui" is no XSD Boolean. The conversion error is
    // caught here so that a badly filled option cannot stop the construction of a delegation.
    try
    {
      production = ChaineXsdEnBooleen(hub.serveurProduction);
    }
    catch (const EConvertError&)
    {
      // Not a Boolean: the hub's pre-production stays the choice, as for an unset option.
      production = false;
    }
  }
  // The path is appended as it stands, so a hub address ending in a slash would give a double
  // slash.
  return (production ? hub.urlHubProduction : hub.urlHubPreProduction) + "/EduConnect/cas";
}

TParametresDelegationEduConnect::TParametresDelegationEduConnect(const TGUID& AId, const std::string& ANom,
                                                                 const TGUID& AIdSourceIdentifiant,
                                                                 IGenreEspaceAdaptateur* AGenreEspace)
    : TParametresDelegationAuthentification(AId, ANom, AIdSourceIdentifiant, AGenreEspace)
{
  FProtocole = daEduConnect;
  // The result may be null, so each later use inside this class tests it first; callers of
  // GetParametresCas must do the same.
  FParametresCas = Supports<IParametresDelegationAuthentificationCAS>(
      TFabriqueDelegationAuthentification::InstancierParametres(daCAS, AId, ANom, AIdSourceIdentifiant));
  if (FParametresCas)
  {
    // GetParamAuthCas returns a copy, so the two changes count only once the record is handed
    // back.
    TypeParamAuthCas p = FParametresCas->GetParamAuthCas();
    p.UrlServeurCas = UrlHubEduConnect();
    p.LoginDirect = true;
    FParametresCas->SetParamAuthCas(p);
  }
}

void TParametresDelegationEduConnect::DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  AMetaInfo->AjouterExtension(IInstanciateur::IID, Nouveau<TInstanciateurParametresDelegationEduConnect>(AClasse));
}

// Must run after the base class has set FIdSourceIdentifiant, since that is the value passed on.
void TParametresDelegationEduConnect::SourceCasAJour()
{
  if (FParametresCas) FParametresCas->SetIdSourceIdentifiant(FIdSourceIdentifiant);
}

void TParametresDelegationEduConnect::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresDelegationAuthentification::Deserialiser(AFormateur, AFormat);
  SourceCasAJour();
}

void TParametresDelegationEduConnect::Initialiser(const TGUID& AId, const std::string& ANom,
                                                  const TGUID& AIdSourceIdentifiant)
{
  TParametresDelegationAuthentification::Initialiser(AId, ANom, AIdSourceIdentifiant);
  SourceCasAJour();
}

// The flag is written only when true, as a missing element reads back as false. Both kinds of
// element are written whatever AComplet says.
void TParametresDelegationEduConnect::SerialiserDansXml(IDOMNode ANoeud, bool AComplet)
{
  TParametresDelegationAuthentification::SerialiserDansXml(ANoeud, AComplet);
  if (FPilote) TXMLUtils::AjouterNoeudTexte(ANoeud, "Pilote", "true");
  for (const std::string& url : FUrlsServiceDeclarees) TXMLUtils::AjouterNoeudTexte(ANoeud, "UrlServiceDeclaree", url);
}

void TParametresDelegationEduConnect::DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion)
{
  TParametresDelegationAuthentification::DeserialiserDepuisXml(ANoeud, AVersion);
  FPilote = TXMLUtils::ValeurBool(ANoeud, "Pilote", false);
  // Emptied first, so that reading into an object already in use replaces the addresses instead of
  // adding to them. Their order and any duplicates are kept.
  FUrlsServiceDeclarees.clear();
  for (IDOMNode n = ANoeud.child("UrlServiceDeclaree"); n; n = n.next_sibling("UrlServiceDeclaree"))
    FUrlsServiceDeclarees.push_back(n.text().get());
}

TParametresDelegationAuthentification* TInstanciateurParametresDelegationEduConnect::Creer(
    const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant, IGenreEspaceAdaptateur* AGenreEspace)
{
  return Nouveau<TParametresDelegationEduConnect>(AId, ANom, AIdSourceIdentifiant, AGenreEspace);
}
