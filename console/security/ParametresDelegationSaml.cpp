/*
 * Follows a SAML identity provider through a local copy of its metadata, and describes this
 * service to the provider in return. The object declares its file and the provider's address to
 * the file-update manager under FId, and a subscription brings the answers back. Reading the copy
 * replaces the login address, claims, signature certificates and status together. The subscription
 * lasts from constructor to destructor, because its callback points at the object. Without a
 * manager the settings can still be edited and saved, but no file is requested.
 */
#include "console/security/ParametresDelegationSaml.h"

#include "console/security/InterpreteurMetadataSaml.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Format.h"

KV_CLASSE_IMPL_COMPLET(TParametresDelegationSaml, nullptr, &TParametresDelegationSaml::DeclarerMetaInfo)
KV_CLASSE_IMPL(TInstanciateurParametresDelegationSaml)

namespace
{
constexpr const char* kBindingRedirect = "urn:oasis:names:tc:SAML:2.0:bindings:HTTP-Redirect";
constexpr const char* kBindingPost = "urn:oasis:names:tc:SAML:2.0:bindings:HTTP-POST";
}  // namespace

TParametresDelegationSaml::TParametresDelegationSaml(const TGUID& AId, const std::string& ANom,
                                                     const TGUID& AIdSourceIdentifiant, IGenreEspaceAdaptateur* AGenreEspace,
                                                     IDossierSpecial* ADossier, IGestionnaireMiseAjourFichiers* AGestionnaireMaj,
                                                     IFournisseurUrlSecondaires* AUrlsSecondaires)
    : TParametresDelegationAuthentification(AId, ANom, AIdSourceIdentifiant, AGenreEspace),
      FGestionnaireMaj(AGestionnaireMaj),
      FDossier(ADossier),
      FUrlsSecondaires(AUrlsSecondaires)
{
  FProtocole = daSAML;
  // The callback captures a bare this, which is why the destructor has to undo the link.
  FAbonne = NouveauRef<TAbonneNotificationsMiseAJour>(
      [this](const TGUID& AIdentifiant, bool AAMettreAJour) { SurReponse(AIdentifiant, AAMettreAJour); });
  // Subscribing comes before declaring the file, so an answer that follows the declaration already
  // finds its listener.
  if (FGestionnaireMaj) FGestionnaireMaj->Abonner(FAbonne.get());
  DeclarerFichier();
}

// The subscriber is reference-counted and could be kept alive by another holder, while its
// callback points at this object. It is therefore unsubscribed and detached before the members go.
TParametresDelegationSaml::~TParametresDelegationSaml()
{
  if (FGestionnaireMaj && FAbonne) FGestionnaireMaj->Desabonner(FAbonne.get());
  if (FAbonne) FAbonne->Detacher();
}

void TParametresDelegationSaml::DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  AMetaInfo->AjouterExtension(IInstanciateur::IID, Nouveau<TInstanciateurParametresDelegationSaml>(AClasse));
}

// The name depends on the identifier alone, so renaming a delegation does not change its file.
std::string TParametresDelegationSaml::NomFichierMetadata(const TGUID& AId)
{
  return Format("saml_%s.xml", {AId.ToString()});
}

// Does nothing unless there is a folder, a manager and a non-null identifier. The file is
// registered under FId, the same key used for its addresses, its path and the answers.
void TParametresDelegationSaml::DeclarerFichier()
{
  if (FDossier && FGestionnaireMaj && !FId.EstNul())
    FGestionnaireMaj->DeclarerFichier(FId, NomFichierMetadata(FId), FDossier->DossierDonnees(), 0, 0, false, true);
}

// Answers meant for other delegations are dropped by their identifier. The first answer, when no
// path is known, leads to a reading even if AAMettreAJour is false. A later answer with false only
// marks the server as contacted and keeps what was learnt before.
void TParametresDelegationSaml::SurReponse(const TGUID& AIdentifiant, bool AAMettreAJour)
{
  if (AIdentifiant != FId || !FGestionnaireMaj) return;
  // Must be noted before the next line overwrites the path, or the first answer could not be told
  // from later ones.
  const bool sansCopie = FCheminMetadata.empty();
  FCheminMetadata = FGestionnaireMaj->CheminFichier(FId);
  if (sansCopie || AAMettreAJour)
    LireMetadata();
  else
    FStatutMetadata = scs_Contacte;
}

// Nothing is merged with earlier values: even a login address restored from a stream gives way to
// the one interpreted here.
void TParametresDelegationSaml::LireMetadata()
{
  TInterpreteurMetadataSaml::TResultatInterpretation r =
      TInterpreteurMetadataSaml::Interpreter(FCheminMetadata, FURLMetadataServeur);
  FUrlLogin = std::move(r.UrlLogin);
  FClaims = std::move(r.Claims);
  FStatutMetadata = r.ServeurWsFedContacte;
  FCertificatsSignature = std::move(r.CertificatsSignature);
}

// Setting the same address again returns at once and asks for no new download. An empty address
// withdraws the addresses from the manager and forgets the path.
void TParametresDelegationSaml::SetURLMetadataServeur(const std::string& AValeur)
{
  if (AValeur == FURLMetadataServeur) return;
  if (FGestionnaireMaj)
  {
    if (!AValeur.empty())
    {
      // Set before the request, so that it cannot overwrite a status brought by the answer.
      FStatutMetadata = scs_EnCours;
      FGestionnaireMaj->DefinirUrls(FId, {AValeur});
      FGestionnaireMaj->Actualiser(FId);
    }
    else
      FGestionnaireMaj->DefinirUrls(FId, {});
  }
  FURLMetadataServeur = AValeur;
  if (AValeur.empty())
  {
    FCheminMetadata.clear();
    // With the path now empty, this replaces the values learnt from the former provider.
    LireMetadata();
  }
}

// Seven untagged values follow those of the base class, so Deserialiser must read them in exactly
// this order and with the same types. The path, status, claims and certificates are not written,
// as they derive from the metadata.
void TParametresDelegationSaml::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresDelegationAuthentification::Serialiser(AFormateur, AFormat);
  AFormateur->WriteString(FURLMetadataServeur);
  AFormateur->WriteString(FUrlLogin);
  AFormateur->WriteString(FIdentifiantUnique);
  AFormateur->WriteBoolean(FLoginDirect);
  AFormateur->WriteBoolean(FLoginDirectToutLeTemps);
  AFormateur->WriteBoolean(FLoginDirectPasDeReponse);
  AFormateur->WriteBoolean(FAccesInvite);
}

void TParametresDelegationSaml::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TParametresDelegationAuthentification::Deserialiser(AFormateur, AFormat);
  FURLMetadataServeur = AFormateur->ReadString();
  FUrlLogin = AFormateur->ReadString();
  FIdentifiantUnique = AFormateur->ReadString();
  FLoginDirect = AFormateur->ReadBoolean();
  FLoginDirectToutLeTemps = AFormateur->ReadBoolean();
  FLoginDirectPasDeReponse = AFormateur->ReadBoolean();
  FAccesInvite = AFormateur->ReadBoolean();
}

// Unlike the stream, the XML form leaves out the login address, which is obtained again from the
// metadata.
void TParametresDelegationSaml::SerialiserDansXml(IDOMNode ANoeud, bool AComplet)
{
  TParametresDelegationAuthentification::SerialiserDansXml(ANoeud, AComplet);
  if (!AComplet) return;
  TXMLUtils::AjouterNoeudTexte(ANoeud, "URLMetadataServeur", FURLMetadataServeur);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirect", FLoginDirect);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirectToutLeTemps", FLoginDirectToutLeTemps);
  TXMLUtils::AjouterNoeudBool(ANoeud, "LoginDirectPasDeReponse", FLoginDirectPasDeReponse);
  TXMLUtils::AjouterNoeudTexte(ANoeud, "IdentifiantUnique", FIdentifiantUnique);
  TXMLUtils::AjouterNoeudBool(ANoeud, "AccesInvite", FAccesInvite);
}

void TParametresDelegationSaml::DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion)
{
  TParametresDelegationAuthentification::DeserialiserDepuisXml(ANoeud, AVersion);
  FURLMetadataServeur = TXMLUtils::ValeurTexte(ANoeud, "URLMetadataServeur", "");
  FLoginDirect = TXMLUtils::ValeurBool(ANoeud, "LoginDirect", false);
  FLoginDirectToutLeTemps = TXMLUtils::ValeurBool(ANoeud, "LoginDirectToutLeTemps", false);
  FLoginDirectPasDeReponse = TXMLUtils::ValeurBool(ANoeud, "LoginDirectPasDeReponse", false);
  FIdentifiantUnique = TXMLUtils::ValeurTexte(ANoeud, "IdentifiantUnique", "");
  FAccesInvite = TXMLUtils::ValeurBool(ANoeud, "AccesInvite", false);
  // The address is only declared here; no refresh is requested, unlike in SetURLMetadataServeur.
  // If the manager already knows a local copy, it is read straight away.
  if (!FURLMetadataServeur.empty() && FGestionnaireMaj)
  {
    FGestionnaireMaj->DeclarerUrl(FId, FURLMetadataServeur);
    FCheminMetadata = FGestionnaireMaj->CheminFichier(FId);
    if (!FCheminMetadata.empty()) LireMetadata();
  }
}

// Takes over the settings but keeps this delegation's own identifier. A source of another kind
// raises an exception naming both protocols, before anything is changed; ASource must not be null,
// as its protocol is read for the message.
void TParametresDelegationSaml::Copier(IParametresDelegationAuthentification* ASource)
{
  TRef<IParametresDelegationAuthentificationSaml> source = Supports<IParametresDelegationAuthentificationSaml>(ASource);
  if (!source)
    throw Exception(ParametresDelegationAuthentification_RS_ProtocoleIncorrect_SS,
                    {NomValeurEnum(FProtocole), NomValeurEnum(ASource->GetProtocole())});
  // Declared under this object's FId, so the copy follows its own metadata file rather than
  // sharing the source's.
  DeclarerFichier();
  FURLMetadataServeur = source->GetURLMetadataServeur();
  FIdentifiantUnique = source->GetIdentifiantUnique();
  FLoginDirect = source->GetLoginDirect();
  FLoginDirectToutLeTemps = source->GetLoginDirectToutLeTemps();
  FLoginDirectPasDeReponse = source->GetLoginDirectPasDeReponse();
  FAccesInvite = source->GetAccesInvite();
  // Without this, an empty address or a missing manager would make LireMetadata read the former
  // provider's file again. If the path is still empty after the request, the first answer triggers
  // the reading in SurReponse.
  FCheminMetadata.clear();
  if (!FURLMetadataServeur.empty() && FGestionnaireMaj)
  {
    FGestionnaireMaj->DefinirUrls(FId, {FURLMetadataServeur});
    FGestionnaireMaj->Actualiser(FId);
    FCheminMetadata = FGestionnaireMaj->CheminFichier(FId);
  }
  LireMetadata();
}

// Adds one SPSSODescriptor under ANoeudPere, with two AssertionConsumerService entries for each
// public address. Two addresses A and B give A by redirect (index 0, the default), A by POST (1),
// B by redirect (2) and B by POST (3).
void TParametresDelegationSaml::AlimenterMetadata(IDOMNode ANoeudPere, ICertificat* ACertificat)
{
  IDOMNode sp = TXMLUtils::AjouterNoeudFilsNS(ANoeudPere, NS_SAML_METADATA, "SPSSODescriptor");
  TXMLUtils::AffecterAttribut(sp, "protocolSupportEnumeration", NS_SAML_PROTOCOLE);
  // Tells the identity provider that this service expects signed assertions.
  TXMLUtils::AffecterAttribut(sp, "WantAssertionsSigned", "true");
  // One counter runs through both loops, because SAML tells the endpoints apart by index;
  // restarting it for each address would produce duplicates and several defaults.
  int index = 0;
  for (const std::string& url : UrlsPubliques(static_cast<IParametresDelegationAuthentification*>(this),
                                              FUrlsSecondaires.get()))
    for (const char* binding : {kBindingRedirect, kBindingPost})
    {
      IDOMNode acs = TXMLUtils::AjouterNoeudFilsNS(sp, NS_SAML_METADATA, "AssertionConsumerService");
      TXMLUtils::AffecterAttribut(acs, "Binding", binding);
      TXMLUtils::AffecterAttribut(acs, "Location", url);
      TXMLUtils::AffecterAttribut(acs, "index", std::to_string(index));
      TXMLUtils::AffecterAttribut(acs, "isDefault", index == 0 ? "true" : "false");
      ++index;
    }
  // Without a certificate the descriptor is published with no encryption key.
  if (ACertificat) AjouterDescripteurCleChiffrement(sp, ACertificat);
}

// UrlsSecondaires is virtual, so a derived instantiator can supply secondary addresses without
// replacing this method.
TParametresDelegationAuthentification* TInstanciateurParametresDelegationSaml::Creer(const TGUID& AId,
                                                                                    const std::string& ANom,
                                                                                    const TGUID& AIdSourceIdentifiant,
                                                                                    IGenreEspaceAdaptateur* AGenreEspace)
{
  return Nouveau<TParametresDelegationSaml>(AId, ANom, AIdSourceIdentifiant, AGenreEspace, DossierServicesMetadata(),
                                            GestionnaireServicesMetadata(), UrlsSecondaires());
}
