/*
 * Keeps, saves, compares and copies the settings of a login delegation through CAS, held in one
 * TypeParamAuthCas record beside the base class's values. The methods that save, load or compare
 * let the base class act first and then turn to the record, and reading must follow the order of
 * writing. Another delegation is reached through the CAS interface, so one of a different kind
 * shows up as a null reference. The instantiator, attached to the class as an extension, creates
 * the objects and supplies the default name.
 */
#include "console/security/ParametresDelegationCas.h"

#include "framework/application/XMLUtils.h"

KV_CLASSE_IMPL_COMPLET(TParametresDelegationCas, nullptr, &TParametresDelegationCas::DeclarerMetaInfo)
KV_CLASSE_IMPL(TInstanciateurParametresDelegationCas)

TParametresDelegationCas::TParametresDelegationCas(const TGUID& AId, const std::string& ANom,
                                                   const TGUID& AIdSourceIdentifiant,
                                                   IGenreEspaceAdaptateur* AGenreEspace)
    : TParametresDelegationAuthentification(AId, ANom, AIdSourceIdentifiant, AGenreEspace)
{
  FProtocole = daCAS;
}

void TParametresDelegationCas::DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  AMetaInfo->AjouterExtension(IInstanciateur::IID, Nouveau<TInstanciateurParametresDelegationCas>(AClasse));
}

// The stream gains a single string after the base values, whatever the record contains.
// Deserialiser relies on this order, so a value added here needs its counterpart there at the same
// place.
void TParametresDelegationCas::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresDelegationAuthentification::Serialiser(AFormateur, AFormat);
  TRef<IDOMDocument> doc = TXMLUtils::NouveauDocumentAvecRacine("Cas");
  FParamAuthCas.SerialiserDansXml(doc->DocumentElement());
  AFormateur->WriteString(TXMLUtils::DocumentEnChaine(doc.get(), false));
}

void TParametresDelegationCas::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresDelegationAuthentification::Deserialiser(AFormateur, AFormat);
  TRef<IDOMDocument> doc = ChargerDocumentDom(AFormateur->ReadString());
  FParamAuthCas.DeserialiserDepuisXml(doc->DocumentElement(), nullptr);
}

// Without AComplet the record is left out. With it, the CAS fields go straight under ANoeud,
// without the "Cas" root used in the stream.
void TParametresDelegationCas::SerialiserDansXml(IDOMNode ANoeud, bool AComplet)
{
  TParametresDelegationAuthentification::SerialiserDansXml(ANoeud, AComplet);
  if (AComplet) FParamAuthCas.SerialiserDansXml(ANoeud);
}

// The version 2 flag is read after the base class has handled the node, so for that version
// ActiverAuth has the last word on FActif. In other versions FActif is left as the base class set
// it.
void TParametresDelegationCas::DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion)
{
  TParametresDelegationAuthentification::DeserialiserDepuisXml(ANoeud, AVersion);
  FParamAuthCas.DeserialiserDepuisXml(ANoeud, nullptr);
  // Version 2 kept the active flag in a child of its own.
  if (AVersion == 2) FActif = TXMLUtils::ValeurBool(ANoeud, "ActiverAuth", false);
}

// The result depends on the order of the arguments, because the mailed errors are checked by set
// difference. With errors {1} in A and {1, 2} in B, A minus B is empty and the records match;
// exchanged, {2} remains and they do not.
bool ParamAuthCasIdentiques(const TypeParamAuthCas& A, const TypeParamAuthCas& B)
{
  if (A.IDModeleConfig != B.IDModeleConfig || A.ModelePersonnalisee != B.ModelePersonnalisee ||
      A.LoginDirect != B.LoginDirect || A.AccesInviteSansCAS != B.AccesInviteSansCAS ||
      A.DirectToutLeTemps != B.DirectToutLeTemps || A.DirectPasDeReponse != B.DirectPasDeReponse ||
      A.ConfigStandard != B.ConfigStandard || A.UrlServeurCas != B.UrlServeurCas ||
      A.UrlLoginCas != B.UrlLoginCas || A.UrlValidationCas != B.UrlValidationCas ||
      A.ModePremiereConnexion != B.ModePremiereConnexion || A.UtiliserAttributLogin != B.UtiliserAttributLogin ||
      A.IdentifiantIntegrateur != B.IdentifiantIntegrateur || A.ActiverEMail != B.ActiverEMail ||
      A.AdresseEMail != B.AdresseEMail || A.NomsAttributs != B.NomsAttributs)
    return false;
  // Filters 0 to 7 are compared position by position, so a filter moved to another category counts
  // as a difference.
  for (int p = 0; p < 8; ++p)
    if (!ValeursFiltreIdentiques(A.FiltresCategories[p], B.FiltresCategories[p])) return false;
  // An error mailed only by B does not make the settings differ.
  return (A.ErreursAEnvoyer - B.ErreursAEnvoyer).EstVide();
}

bool TParametresDelegationCas::EstIdentique(IParametresDelegationAuthentification* AAutre)
{
  if (!TParametresDelegationAuthentification::EstIdentique(AAutre)) return false;
  auto autre = Supports<IParametresDelegationAuthentificationCAS>(AAutre);
  // This object's record is passed as A, which decides the direction of the error check.
  return autre && ParamAuthCasIdentiques(FParamAuthCas, autre->GetParamAuthCas());
}

// Only the mode and the addresses it uses count here; the other CAS options are ignored. In
// standard mode UrlServeurCas decides, otherwise the login and validation addresses must both
// match. A standard and a non-standard delegation differ even if their addresses are equal.
bool TParametresDelegationCas::MemeProtocole(IParametresDelegationAuthentification* AAutre)
{
  if (!TParametresDelegationAuthentification::MemeProtocole(AAutre)) return false;
  auto autre = Supports<IParametresDelegationAuthentificationCAS>(AAutre);
  if (!autre) return false;
  TypeParamAuthCas a = autre->GetParamAuthCas();
  if (FParamAuthCas.ConfigStandard) return a.ConfigStandard && a.UrlServeurCas == FParamAuthCas.UrlServeurCas;
  return !a.ConfigStandard && a.UrlLoginCas == FParamAuthCas.UrlLoginCas &&
         a.UrlValidationCas == FParamAuthCas.UrlValidationCas;
}

// Only the CAS record is taken over; the values held by the base class stay as they are. A source
// without the CAS interface leaves the record unchanged.
void TParametresDelegationCas::Copier(IParametresDelegationAuthentification* ASource)
{
  if (auto source = Supports<IParametresDelegationAuthentificationCAS>(ASource)) FParamAuthCas = source->GetParamAuthCas();
}

// ---------------------------------------------------------------------------

TRef<IParametresDelegationAuthentification> TInstanciateurParametresDelegationCas::InstancierParametres(
    const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant)
{
  // The default name is put in before the base class is called, so the base class receives "CAS"
  // rather than an empty name.
  return TInstanciateurParametresDelegation::InstancierParametres(AId, ANom.empty() ? std::string("CAS") : ANom,
                                                                  AIdSourceIdentifiant);
}

TParametresDelegationAuthentification* TInstanciateurParametresDelegationCas::Creer(const TGUID& AId,
                                                                                   const std::string& ANom,
                                                                                   const TGUID& AIdSourceIdentifiant,
                                                                                   IGenreEspaceAdaptateur* AGenreEspace)
{
  return Nouveau<TParametresDelegationCas>(AId, ANom, AIdSourceIdentifiant, AGenreEspace);
}
