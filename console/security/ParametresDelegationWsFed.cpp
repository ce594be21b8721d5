/*
 * Holds the settings of one WS-Federation delegation together with what its provider's federation
 * metadata says. The file-update manager, which is optional and tested before each use, knows the
 * metadata file by the delegation's FId. Its notifications reach SurReponse, which refreshes
 * FCheminMetadata and, when needed, lets LireMetadata replace the login address, claims, signing
 * certificates and contact status. Setting, copying or loading a metadata address passes it to
 * that manager. AlimenterMetadata works the other way and writes what this service publishes for
 * the provider.
 */
#include "console/security/ParametresDelegationWsFed.h"

#include <filesystem>

#include "console/security/InterpreteurMetadataWsFed.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Format.h"

#include <pugixml.hpp>

KV_CLASSE_IMPL_COMPLET(TParametresDelegationWsFed, nullptr, &TParametresDelegationWsFed::DeclarerMetaInfo)
KV_CLASSE_IMPL(TInstanciateurParametresDelegationWsFed)

TParametresDelegationWsFed::TParametresDelegationWsFed(const TGUID& AId, const std::string& ANom,
                                                       const TGUID& AIdSourceIdentifiant,
                                                       IGenreEspaceAdaptateur* AGenreEspace, IDossierSpecial* ADossier,
                                                       IGestionnaireMiseAjourFichiers* AGestionnaireMaj,
                                                       IFournisseurUrlSecondaires* AUrlsSecondaires)
    : TParametresDelegationAuthentification(AId, ANom, AIdSourceIdentifiant, AGenreEspace),
      FGestionnaireMaj(AGestionnaireMaj),
      FDossier(ADossier),
      FUrlsSecondaires(AUrlsSecondaires)
{
  // MemeProtocole compares this value with the other delegation's, and Copier names it in its
  // error.
  FProtocole = daWsFed;
  // The callback captures a bare this, so the subscriber must not call it once the delegation is
  // destroyed; the destructor sees to that.
  FAbonne = NouveauRef<TAbonneNotificationsMiseAJour>(
      [this](const TGUID& AIdentifiant, bool AAMettreAJour) { SurReponse(AIdentifiant, AAMettreAJour); });
  // Subscribing comes before the declaration, so a notification that follows the declaration
  // already has a receiver.
  if (FGestionnaireMaj) FGestionnaireMaj->Abonner(FAbonne.get());
  DeclarerFichier();
}

TParametresDelegationWsFed::~TParametresDelegationWsFed()
{
  // FAbonne is reference counted and may be held elsewhere, so it is both removed from the manager
  // and detached from this object.
  if (FGestionnaireMaj && FAbonne) FGestionnaireMaj->Desabonner(FAbonne.get());
  if (FAbonne) FAbonne->Detacher();
}

void TParametresDelegationWsFed::DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  // The creator is attached to the class's meta-information under IInstanciateur::IID, so code
  // that has only the class can find what builds its instances.
  AMetaInfo->AjouterExtension(IInstanciateur::IID, Nouveau<TInstanciateurParametresDelegationWsFed>(AClasse));
}

std::string TParametresDelegationWsFed::NomFichierMetadata(const TGUID& AId)
{
  // The id in the name keeps the files of several delegations apart within one folder.
  return Format("federationmetadata_%s.xml", {AId.ToString()});
}

void TParametresDelegationWsFed::DeclarerFichier()
{
  // A null id declares nothing, because the id is both the manager's key and part of the file
  // name.
  if (FDossier && FGestionnaireMaj && !FId.EstNul())
    FGestionnaireMaj->DeclarerFichier(FId, NomFichierMetadata(FId), FDossier->DossierDonnees(), 0, 0, false, true);
}

void TParametresDelegationWsFed::SurReponse(const TGUID& AIdentifiant, bool AAMettreAJour)
{
  // Notifications about other files are dropped by comparing ids.
  if (AIdentifiant != FId || !FGestionnaireMaj) return;
  // This must be noted before the path is overwritten. With no path known so far, the file is read
  // even if AAMettreAJour is false; with a path known and false, what was learnt stays and only
  // the status becomes scs_Contacte.
  const bool sansCopie = FCheminMetadata.empty();
  FCheminMetadata = FGestionnaireMaj->CheminFichier(FId);
  if (sansCopie || AAMettreAJour)
    LireMetadata();
  else
    FStatutMetadata = scs_Contacte;
}

void TParametresDelegationWsFed::LireMetadata()
{
  // FCheminMetadata may be empty here, as when SetParamAuthWsFed has just cleared it, so the
  // interpreter is also called without a file.
  TInterpreteurMetadataWsFed::TResultatInterpretation r =
      TInterpreteurMetadataWsFed::Interpreter(FCheminMetadata, FParam.URLMetadataServeur);
  // Only UrlLogin and Claims are taken from the result's settings. The rest of FParam is the
  // configured part and must survive a new reading.
  FParam.UrlLogin = std::move(r.ParamAuthWsFed.UrlLogin);
  FParam.Claims = std::move(r.ParamAuthWsFed.Claims);
  FStatutMetadata = r.ServeurWsFedContacte;
  FCertificatsSignature = std::move(r.CertificatsSignature);
}

void TParametresDelegationWsFed::SetParamAuthWsFed(const TypeParamAuthWsFed& AValeur)
{
  // The comparison needs the old address, so FParam is replaced only further down. An unchanged
  // address triggers no fetch.
  if (AValeur.URLMetadataServeur != FParam.URLMetadataServeur && FGestionnaireMaj)
  {
    if (!AValeur.URLMetadataServeur.empty())
    {
      // The status is set before Actualiser, so that a reply arriving during that call is not
      // overwritten by "in progress".
      FStatutMetadata = scs_EnCours;
      FGestionnaireMaj->DefinirUrls(FId, {AValeur.URLMetadataServeur});
      FGestionnaireMaj->Actualiser(FId);
    }
    else
      FGestionnaireMaj->DefinirUrls(FId, {});
  }
  // The whole record is replaced, UrlLogin and Claims included; a caller who wants to keep them
  // starts from the copy given by GetParamAuthWsFed.
  FParam = AValeur;
  // Without an address, the path is emptied and the reading run again, so that the previous
  // provider's certificates and login address do not linger. It must follow the assignment above,
  // since LireMetadata writes into FParam.
  if (FParam.URLMetadataServeur.empty())
  {
    FCheminMetadata.clear();
    LireMetadata();
  }
}

void TParametresDelegationWsFed::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The common values go first and the XML text after them; Deserialiser must read in the same
  // order.
  TParametresDelegationAuthentification::Serialiser(AFormateur, AFormat);
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("WsFed");
  FParam.SerialiserDansXml(d->DocumentElement(), false);
  AFormateur->WriteString(TXMLUtils::DocumentEnChaine(d.get(), false));
}

void TParametresDelegationWsFed::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresDelegationAuthentification::Deserialiser(AFormateur, AFormat);
  TRef<IDOMDocument> d = ChargerDocumentDom(AFormateur->ReadString());
  FParam.DeserialiserDepuisXml(d->DocumentElement(), nullptr);
}

void TParametresDelegationWsFed::SerialiserDansXml(IDOMNode ANoeud, bool AComplet)
{
  TParametresDelegationAuthentification::SerialiserDansXml(ANoeud, AComplet);
  // The settings are written only for a complete output, straight into ANoeud and without the
  // "WsFed" root used by Serialiser.
  if (AComplet) FParam.SerialiserDansXml(ANoeud, false);
}

void TParametresDelegationWsFed::DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion)
{
  TParametresDelegationAuthentification::DeserialiserDepuisXml(ANoeud, AVersion);
  FParam.DeserialiserDepuisXml(ANoeud, nullptr);
  // Only version 2 has "Actif" read here; when it is absent, FActif keeps its value.
  if (AVersion == 2) FActif = TXMLUtils::ValeurBool(ANoeud, "Actif", FActif);
  if (!FParam.FEntityId.empty())
    AjouterDecoration(IDecorationParametresAvecEntityId::IID,
                      Nouveau<TDecorationParametresAvecEntityId>(FParam.FEntityId));
  if (!FParam.URLMetadataServeur.empty() && FGestionnaireMaj)
  {
    // Loading declares the address without calling Actualiser, unlike SetParamAuthWsFed. A copy
    // the manager already has is read at once; otherwise the first notification in SurReponse
    // reads it.
    FGestionnaireMaj->DeclarerUrl(FId, FParam.URLMetadataServeur);
    FCheminMetadata = FGestionnaireMaj->CheminFichier(FId);
    if (!FCheminMetadata.empty()) LireMetadata();
  }
}

bool TParametresDelegationWsFed::EstIdentique(IParametresDelegationAuthentification* AAutre)
{
  if (!TParametresDelegationAuthentification::EstIdentique(AAutre)) return false;
  // A delegation of another kind lacks this interface and so counts as different.
  TRef<IParametresDelegationAuthentificationWsFed> autre = Supports<IParametresDelegationAuthentificationWsFed>(AAutre);
  if (!autre) return false;
  const TypeParamAuthWsFed b = autre->GetParamAuthWsFed();
  const TypeParamAuthWsFed& a = FParam;
  if (a.RechercheParIdentite != b.RechercheParIdentite || a.LoginDirect != b.LoginDirect ||
      a.DirectToutLeTemps != b.DirectToutLeTemps || a.DirectPasDeReponse != b.DirectPasDeReponse ||
      a.AccesInviteSansWsFed != b.AccesInviteSansWsFed || a.URLMetadataServeur != b.URLMetadataServeur ||
      a.NamespacesAttributs != b.NamespacesAttributs)
    return false;
  // Profiles are matched by position: entry p here is compared with entry p there.
  for (std::size_t p = 0; p < a.FiltresGroupes.size(); ++p)
    if (!ValeursFiltreIdentiques(a.FiltresGroupes[p], b.FiltresGroupes[p])) return false;
  return true;
}

bool TParametresDelegationWsFed::MemeProtocole(IParametresDelegationAuthentification* AAutre)
{
  TRef<IParametresDelegationAuthentificationWsFed> autre = Supports<IParametresDelegationAuthentificationWsFed>(AAutre);
  return autre && autre->GetProtocole() == FProtocole &&
         autre->GetParamAuthWsFed().URLMetadataServeur == FParam.URLMetadataServeur;
}

void TParametresDelegationWsFed::Copier(IParametresDelegationAuthentification* ASource)
{
  TRef<IParametresDelegationAuthentificationWsFed> source = Supports<IParametresDelegationAuthentificationWsFed>(ASource);
  // ASource must not be null: its protocol is asked for to build the error message.
  if (!source)
    throw Exception(ParametresDelegationAuthentification_RS_ProtocoleIncorrect_SS,
                    {NomValeurEnum(FProtocole), NomValeurEnum(ASource->GetProtocole())});
  // The file is declared under this delegation's own FId, not the source's, before an address is
  // attached to it.
  DeclarerFichier();
  FParam = source->GetParamAuthWsFed();
  if (!FParam.URLMetadataServeur.empty() && FGestionnaireMaj)
  {
    FGestionnaireMaj->DefinirUrls(FId, {FParam.URLMetadataServeur});
    FGestionnaireMaj->Actualiser(FId);
    FCheminMetadata = FGestionnaireMaj->CheminFichier(FId);
  }
  // This runs even if no path is known yet. The UrlLogin and Claims just copied from the source
  // are therefore replaced by what this delegation's own file yields.
  LireMetadata();
}

void TParametresDelegationWsFed::Supprimer()
{
  // The manager forgets the file before it is deleted, so it no longer tracks a file that is about
  // to vanish.
  if (FGestionnaireMaj) FGestionnaireMaj->OublierFichier(FId);
  if (FCheminMetadata.empty()) return;
  // With an error_code, remove reports a failure there instead of throwing.
  std::error_code erreur;
  std::filesystem::remove(FCheminMetadata, erreur);  // a copy already gone or locked is no matter
}

void TParametresDelegationWsFed::AlimenterMetadata(IDOMNode ANoeudPere, ICertificat* ACertificat)
{
  IDOMNode role = TXMLUtils::AjouterNoeudFilsNS(ANoeudPere, NS_SAML_METADATA, "RoleDescriptor");
  TXMLUtils::AffecterAttributNS(role, NS_XSI, "xsi:type", std::string_view("fed:ApplicationServiceType"));
  // The xsi:type value above is plain text that uses the "fed" prefix, so the prefix is bound
  // explicitly here. Format turns "xmlns:%0:s" with "fed" into "xmlns:fed".
  TXMLUtils::AffecterAttribut(role, Format("xmlns:%0:s", {"fed"}), NS_WSFED);
  TXMLUtils::AffecterAttribut(role, "protocolSupportEnumeration", NS_WSFED);
  TXMLUtils::AffecterAttribut(role, Format("xmlns:%0:s", {"xsi"}), NS_XSI);
  // Each public address gets its own endpoint, nested as PassiveRequestorEndpoint,
  // EndpointReference, Address.
  for (const std::string& url : UrlsPubliques(static_cast<IParametresDelegationAuthentification*>(this),
                                              FUrlsSecondaires.get()))
  {
    IDOMNode point = TXMLUtils::AjouterNoeudFilsNS(role, NS_WSFED, "fed:PassiveRequestorEndpoint");
    IDOMNode reference = TXMLUtils::AjouterNoeudFilsNS(point, NS_WS_ADRESSAGE, Format("%0:s:EndpointReference", {"a"}));
    TXMLUtils::AffecterAttribut(reference, Format("xmlns:%0:s", {"a"}), NS_WS_ADRESSAGE);
    TXMLUtils::AffecterTexte(TXMLUtils::AjouterNoeudFilsNS(reference, NS_WS_ADRESSAGE, Format("%0:s:Address", {"a"})), url);
  }
  if (ACertificat) AjouterDescripteurCleChiffrement(role, ACertificat);
  // This element is added even when no claim type follows.
  IDOMNode demandes = TXMLUtils::AjouterNoeudFilsNS(role, NS_WSFED, Format("%0:s:ClaimTypesRequested", {"fed"}));
  for (const std::string& type : FParam.NamespacesAttributs)
  {
    if (type.empty()) continue;
    IDOMNode claim = TXMLUtils::AjouterNoeudFilsNS(demandes, NS_WSFED_AUTORISATION, Format("%0:s:ClaimType", {"auth"}));
    TXMLUtils::AffecterAttribut(claim, "Uri", type);
    // Each claim is marked as wanted but not required.
    TXMLUtils::AffecterAttribut(claim, "Optional", "true");
    TXMLUtils::AffecterAttribut(claim, Format("xmlns:%0:s", {"auth"}), NS_WSFED_AUTORISATION);
  }
}

TRef<IParametresDelegationAuthentification> TInstanciateurParametresDelegationWsFed::InstancierParametres(
    const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant)
{
  return TInstanciateurParametresDelegation::InstancierParametres(AId, ANom.empty() ? std::string("ADFS") : ANom,
                                                                  AIdSourceIdentifiant);
}

TParametresDelegationAuthentification* TInstanciateurParametresDelegationWsFed::Creer(const TGUID& AId,
                                                                                     const std::string& ANom,
                                                                                     const TGUID& AIdSourceIdentifiant,
                                                                                     IGenreEspaceAdaptateur* AGenreEspace)
{
  // If the program has set no folder or manager, the delegation is still built, but
  // DeclarerFichier then does nothing.
  return Nouveau<TParametresDelegationWsFed>(AId, ANom, AIdSourceIdentifiant, AGenreEspace, DossierServicesMetadata(),
                                             GestionnaireServicesMetadata(), UrlsSecondaires());
}
