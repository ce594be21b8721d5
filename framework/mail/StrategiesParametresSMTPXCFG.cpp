/*
 * Stores the SMTP settings and the sender's details as child nodes of an XML settings document,
 * and reads them back. Both strategies take the same path: open the document through
 * OuvrirPersistance, find or add their node, then convert between its texts and the fields.
 * Reading starts from default values and replaces them one by one, so an exception midway leaves
 * the remaining defaults in place. Writing fills the node first and saves last, raising when the
 * save fails. Token expiries pass between the tick clock and UTC through one offset shared by the
 * whole process.
 */
#include "framework/mail/StrategiesParametresSMTPXCFG.h"

#include <pugixml.hpp>

#include <mutex>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/core/Path.h"

KV_CLASSE_IMPL(TStrategieConfigSMTPXCFG)
KV_CLASSE_IMPL(TStrategieComptesExpediteurXCFG)

namespace
{
constexpr const char* NoeudConfig = "ConfigSMTP";
constexpr const char* NoeudExpediteur = "InfoExpediteur";
constexpr const char* NoeudAncien = "ParametresSMTP";

// UTC minus tick clock, in milliseconds: the first value kept while the clocks' own
// stays within a second of it (the two clocks are read one after the other and drift
// by a millisecond from one reading to the next).
std::int64_t DecalageUtc()
{
  // The lock guards both the offset and its flag, which all callers share.
  static std::mutex verrou;
  static std::int64_t decalage = 0;
  static bool connu = false;
  const std::int64_t maintenant = TickCountVersUtc(0);
  std::lock_guard<std::mutex> garde(verrou);
  // The two comparisons cover a clock moved forwards or backwards. With 5000 kept, a reading of
  // 5001 or 6000 still returns 5000, while 6001 differs by more than 1000 and replaces it.
  if (!connu || maintenant - decalage > 1000 || decalage - maintenant > 1000)
  {
    decalage = maintenant;
    connu = true;
  }
  return decalage;
}

// The file, or the application level's settings when the source says so (nil when
// the list holds none for that level).
TRef<IPersistanceParametresApplicatif> OuvrirPersistance(ISourceStrategiesParametresSMTP* ASource,
                                                          IDossierSpecial* ADossierSpecial,
                                                          IListePersistanceParametresApplicatif* AListe, bool& AFichier)
{
  // No source, or one that answers false, selects the file.
  AFichier = !(ASource && ASource->UtiliserParametresApplication());
  // Without a list the result is nil too. Callers must accept that: the reads then keep their
  // defaults and the writes return without storing anything.
  if (!AFichier) return AListe ? AListe->Persistance(NDS_Application) : nullptr;
  TRef<TPersistanceParametresApplicatif> p =
      TPersistanceParametresApplicatif::CreateFichier(FichierParametresSMTPXCFG(ADossierSpecial), nullptr);
  p->DefinirFichierPrive(true);
  return TRef<IPersistanceParametresApplicatif>(p.get());
}

// Turns a false result of EcrireFichier into an exception that tells the user which folder to
// check. Both Ecrire methods call it last, once their node is complete.
void Enregistrer(IPersistanceParametresApplicatif* APersistance, IDossierSpecial* ADossierSpecial)
{
  if (APersistance->EcrireFichier()) return;
  // The maker's folder, as the user knows it, without creating anything.
  const std::string dossier = ADossierSpecial->DossierSpecial(BDS_DonneesCommunes, NDS_Societe, 0, {});
  throw Exception(Format(LoadResString(StrategiesParametresSMTPXCFG_RS_ErreurEcriture_S), {dossier}));
}

// The fallback is decided for each node separately: with "ConfigSMTP" present and "InfoExpediteur"
// missing, the first strategy reads its own node and the second still reads "ParametresSMTP". The
// result is an empty node, which tests false, when neither exists or there is no document.
IDOMNode NoeudOuAncien(IPersistanceParametresApplicatif* APersistance, const char* ANom)
{
  if (!APersistance) return {};
  IDOMNode racine = APersistance->GetNodeRoot();
  IDOMNode n = racine.child(ANom);
  return n ? n : racine.child(NoeudAncien);
}

// A missing child gives an empty text, as an empty one does. Where the difference matters, the
// caller tests the child first.
std::string TexteNoeud(IDOMNode ANoeud, const char* ANom) { return ANoeud.child(ANom).text().get(); }
bool ValeurBooleenXcfg(IDOMNode ANoeud, const char* ANom, bool ADefaut) { return TXMLUtils::ValeurBool(ANoeud, ANom, ADefaut); }

void AjouterTexte(IDOMNode ANoeud, const char* ANom, const std::string& AValeur)
{
  TXMLUtils::AjouterNoeudTexte(ANoeud, ANom, AValeur);
}
}  // namespace

// Storing the sum keeps the moment independent of the tick clock: with an offset of 1,000,000 a
// tick of 5,000 is stored as 1,005,000, and reading it under the same offset gives 5,000 again.
std::string ExpirationEnTexteUtc(std::int64_t ATick) { return MillisecondesEnIso8601(ATick + DecalageUtc()); }

std::int64_t TexteUtcEnExpiration(const std::string& ATexte)
{
  // The length is tested first, which keeps the indexes up to 23 inside the text. Only the
  // separators are checked here; the digits are left to the conversion below. A stamp without
  // milliseconds has 20 characters and is refused.
  const bool forme = ATexte.size() == 24 && ATexte[4] == '-' && ATexte[7] == '-' && ATexte[10] == 'T' &&
                     ATexte[13] == ':' && ATexte[16] == ':' && ATexte[19] == '.' && ATexte[23] == 'Z';
  if (!forme) throw EConvertError(Format(LoadResString(RTLConsts_RS_SInvalidDateTime), {ATexte}));
  return TexteIso8601EnMillisecondes(ATexte) - DecalageUtc();
}

std::string FichierParametresSMTPXCFG(IDossierSpecial* ADossierSpecial)
{
  // Reads come through here as well as writes, so merely reading the settings from the file may
  // create the folder.
  return TPath::Combine({ADossierSpecial->DossierSpecial(BDS_DonneesCommunes, NDS_Societe, ODS_Creer, "Commun"),
                         "Config.xcfg"});
}

// ---------------------------------------------------------------------------

TStrategieConfigSMTPXCFG::TStrategieConfigSMTPXCFG(IInterface* ASource, IDossierSpecial* ADossierSpecial,
                                                   IListePersistanceParametresApplicatif* AListe)
    : TObjetInterfacable(true), FSource(ASource), FDossierSpecial(ADossierSpecial), FListe(AListe)
{
}

// A standard exception raised while opening or converting does not reach the caller; it shows only
// as a result that is not confirmed.
TypeConfigSmtp TStrategieConfigSMTPXCFG::Lire()
{
  TypeConfigSmtp c = ParametresSmtpParDefaut().ConfigSmtp.Dupliquer();
  try
  {
    bool fichier = false;
    // The cast gives null for a nil source and for one that does not implement the interface; both
    // lead to the file.
    TRef<IPersistanceParametresApplicatif> p =
        OuvrirPersistance(dynamic_cast<ISourceStrategiesParametresSMTP*>(FSource.get()), FDossierSpecial.get(),
                          FListe.get(), fichier);
    IDOMNode n = NoeudOuAncien(p.get(), NoeudConfig);
    if (n)
    {
      c.NomServeur = TexteNoeud(n, "NomServeur");
      const std::int32_t port = TXMLUtils::ValeurInt(n, "PortIpServeur", 0);
      // The range is checked before narrowing, because a bare cast would turn 70000 into 4464 and
      // -1 into 65535. Anything outside 0 to 65535 becomes 0.
      c.PortTcpServeur = port >= 0 && port <= 0xFFFF ? static_cast<std::uint16_t>(port) : 0;
      c.AvecAuthentification = ValeurBooleenXcfg(n, "AvecAuthentification", false);
      // The child is tested first because a missing one would reach CreateHexa as an empty text
      // and end the read. Absence simply means an empty identifier.
      c.Identifiant = n.child("IdentifiantChiffre") ? TypeLoginChiffre::CreateHexa(TexteNoeud(n, "IdentifiantChiffre"))
                                                    : TypeLoginChiffre::Create("");
      TypeGenreAuthentificationSmtp genre;
      // When the element is missing or its word is unknown, the whole OAuth part is skipped and
      // keeps its defaults, but the read goes on with the password.
      if (n.child("GenreAuthentification") && TexteEnGenreAuthentificationSmtp(TexteNoeud(n, "GenreAuthentification"), genre))
      {
        c.GenreAuthentification = genre;
        TypeConfigOAuthSmtp& o = c.ConfigOAuth;
        TypeScenarioOAuth scenario;
        // An unknown scenario keeps the default one instead of ending the read.
        if (TexteEnScenarioOAuth(TexteNoeud(n, "Scenario"), scenario)) o.Scenario = scenario;
        // A missing identifier or secret is an empty text, which is no hex form: the read stops.
        o.IdClient = TypeLoginChiffre::CreateHexa(TexteNoeud(n, "IdClient"));
        o.SecretClient = TypeMotDePasseChiffre::CreateHexa(TexteNoeud(n, "SecretClient"));
        o.PointTermAutorisation = TexteNoeud(n, "PointTermAutorisation");
        o.PointTermJeton = TexteNoeud(n, "PointTermJeton");
        o.PointTermPeripherique = TexteNoeud(n, "PointTermPeripherique");
        o.Etendue = TexteNoeud(n, "Etendue");
        o.Pkce = ValeurBooleenXcfg(n, "Pkce", false);
        // A missing element and a missing attribute both give an empty text here, so the expiry
        // alone decides whether tokens are read.
        const std::string expiration = n.child("JetonAcces").attribute("Expiration").value();
        if (!expiration.empty())
        {
          o.AvecJetons = true;
          o.ExpirationJetonAcces = TexteUtcEnExpiration(expiration);
          o.JetonAcces = TypeMotDePasseChiffre::CreateHexa(TexteNoeud(n, "JetonAcces"));
          o.JetonActualisation = TypeMotDePasseChiffre::CreateHexa(TexteNoeud(n, "JetonActualisation"));
        }
      }
      c.MotDePasse = n.child("MotDePasseChiffre") ? TypeMotDePasseChiffre::CreateHexa(TexteNoeud(n, "MotDePasseChiffre"))
                                                  : TypeMotDePasseChiffre::Create("");
      c.TLSImplicite = ValeurBooleenXcfg(n, "TLSImplicite", false);
      c.SansChiffrement = ValeurBooleenXcfg(n, "IgnorerStartTls", false);
      c.AccepterAnciennesVersionsTLS = ValeurBooleenXcfg(n, "AccepterAnciennesVersionsTLS", false);
      c.TimeOut = TXMLUtils::ValeurInt64(n, "TimeOut", 0);
      c.InitialiserValeursChiffrees();
      // Set last, so that it is reached only when every conversion above has succeeded.
      c.Confirmes = true;
    }
  }
  catch (const std::exception&)
  {
    // A damaged value ends the read: what was read stays, unconfirmed.
  }
  // Covers both a missing node and a read cut short. If the password is damaged, for instance, the
  // server name and port already read are kept, but the identifier that was decoded before it is
  // dropped.
  if (!c.Confirmes)
  {
    c.Identifiant = TypeLoginChiffre::Create("");
    c.MotDePasse = TypeMotDePasseChiffre::Create("");
  }
  // Repeated because the two values may just have been replaced, and a read cut short never
  // reached the call above.
  c.InitialiserValeursChiffrees();
  return c;
}

void TStrategieConfigSMTPXCFG::Ecrire(const TypeConfigSmtp& AConfig)
{
  bool fichier = false;
  TRef<IPersistanceParametresApplicatif> p = OuvrirPersistance(
      dynamic_cast<ISourceStrategiesParametresSMTP*>(FSource.get()), FDossierSpecial.get(), FListe.get(), fichier);
  if (!p) return;
  // The caller's configuration is constant, so the preparation below is done on a copy.
  TypeConfigSmtp c = AConfig.Dupliquer();
  c.InitialiserValeursChiffrees();
  // Once this node exists, NoeudOuAncien finds it first and "ParametresSMTP" no longer counts for
  // these settings.
  IDOMNode n = p->AjouterNoeud(NoeudConfig, 1, true);
  AjouterTexte(n, "NomServeur", c.NomServeur);
  AjouterTexte(n, "PortIpServeur", std::to_string(c.PortTcpServeur));
  TXMLUtils::AjouterNoeudBool(n, "AvecAuthentification", c.AvecAuthentification);
  AjouterTexte(n, "IdentifiantChiffre", c.Identifiant.EnHexa());
  AjouterTexte(n, "GenreAuthentification", GenreAuthentificationSmtpEnTexte(c.GenreAuthentification));
  AjouterTexte(n, "MotDePasseChiffre", c.MotDePasse.EnHexa());
  const TypeConfigOAuthSmtp& o = c.ConfigOAuth;
  AjouterTexte(n, "Scenario", ScenarioOAuthEnTexte(o.Scenario));
  // Written whatever the kind of authentication: Lire decodes both the identifier and the secret
  // as soon as it recognises "GenreAuthentification", and stops if either is missing.
  AjouterTexte(n, "IdClient", o.IdClient.EnHexa());
  AjouterTexte(n, "SecretClient", o.SecretClient.EnHexa());
  AjouterTexte(n, "PointTermAutorisation", o.PointTermAutorisation);
  AjouterTexte(n, "PointTermJeton", o.PointTermJeton);
  AjouterTexte(n, "PointTermPeripherique", o.PointTermPeripherique);
  AjouterTexte(n, "Etendue", o.Etendue);
  TXMLUtils::AjouterNoeudBool(n, "Pkce", o.Pkce);
  if (o.AvecJetons)
  {
    // The node is kept here because the expiry goes on it as an attribute, and that attribute is
    // what makes Lire look for tokens.
    IDOMNode jeton = TXMLUtils::AjouterNoeudTexte(n, "JetonAcces", o.JetonAcces.EnHexa());
    TXMLUtils::AffecterAttribut(jeton, "Expiration", ExpirationEnTexteUtc(o.ExpirationJetonAcces));
    AjouterTexte(n, "JetonActualisation", o.JetonActualisation.EnHexa());
  }
  // No encryption wins over implicit TLS: with both set, the file receives false here and true for
  // "IgnorerStartTls".
  TXMLUtils::AjouterNoeudBool(n, "TLSImplicite", c.TLSImplicite && !c.SansChiffrement);
  TXMLUtils::AjouterNoeudBool(n, "IgnorerStartTls", c.SansChiffrement);
  TXMLUtils::AjouterNoeudBool(n, "AccepterAnciennesVersionsTLS", c.AccepterAnciennesVersionsTLS);
  TXMLUtils::AjouterNoeudInt64(n, "TimeOut", c.TimeOut);
  Enregistrer(p.get(), FDossierSpecial.get());
}

// ---------------------------------------------------------------------------

TStrategieComptesExpediteurXCFG::TStrategieComptesExpediteurXCFG(IInterface* ASource, IDossierSpecial* ADossierSpecial,
                                                                 IListePersistanceParametresApplicatif* AListe)
    : TObjetInterfacable(true), FSource(ASource), FDossierSpecial(ADossierSpecial), FListe(AListe)
{
}

TypeComptesExpediteur TStrategieComptesExpediteurXCFG::Lire()
{
  TypeInfoExpediteurSmtp i = InfoExpediteurSmtpParDefaut().Dupliquer();
  try
  {
    bool fichier = false;
    TRef<IPersistanceParametresApplicatif> p =
        OuvrirPersistance(dynamic_cast<ISourceStrategiesParametresSMTP*>(FSource.get()), FDossierSpecial.get(),
                          FListe.get(), fichier);
    IDOMNode n = NoeudOuAncien(p.get(), NoeudExpediteur);
    if (n)
    {
      // Confirmed as soon as the node is found, before its values are read, whereas the SMTP
      // settings are confirmed at the end.
      i.Confirmes = true;
      i.NomEtAdresse = TypeNomEtAdresseEMail::Create(TexteNoeud(n, "NomExpediteur"), TexteNoeud(n, "AdresseExpediteur"));
      i.AdresseReponse = TexteNoeud(n, "AdresseReponse");
      i.AdresseDesCopies = TexteNoeud(n, "AdresseDesCopies");
      i.ConserverUneCopie = ValeurBooleenXcfg(n, "ConserverUneCopie", false);
      i.TousEnCopieCachee = ValeurBooleenXcfg(n, "TousEnCopieCachee", false);
      i.UtiliserIdentiteConnecte = ValeurBooleenXcfg(n, "UtiliserIdentiteConnectee", false);
    }
  }
  catch (const std::exception&)
  {
    // A damaged file ends the read with what was read.
  }
  TypeComptesExpediteur comptes;
  // The document holds a single sender, so its address is also the account in use. It must be
  // copied before the sender is moved into the list.
  comptes.CompteUtilise = i.NomEtAdresse.Adresse;
  comptes.EnvoyerSurLeServeur = i.EnvoyerSurLeServeur;
  comptes.InfoExpediteurs.push_back(std::move(i));
  return comptes;
}

void TStrategieComptesExpediteurXCFG::Ecrire(const TypeComptesExpediteur& AComptes)
{
  // Only the first sender is stored; an empty list stores the default one.
  TypeInfoExpediteurSmtp i = AComptes.InfoExpediteurs.empty() ? InfoExpediteurSmtpParDefaut().Dupliquer()
                                                               : AComptes.InfoExpediteurs.front().Dupliquer();
  i.EnvoyerSurLeServeur = AComptes.EnvoyerSurLeServeur;
  bool fichier = false;
  TRef<IPersistanceParametresApplicatif> p = OuvrirPersistance(
      dynamic_cast<ISourceStrategiesParametresSMTP*>(FSource.get()), FDossierSpecial.get(), FListe.get(), fichier);
  if (!p) return;
  IDOMNode n = p->AjouterNoeud(NoeudExpediteur, 1, true);
  AjouterTexte(n, "NomExpediteur", i.NomEtAdresse.Nom);
  AjouterTexte(n, "AdresseExpediteur", i.NomEtAdresse.Adresse);
  AjouterTexte(n, "AdresseReponse", i.AdresseReponse);
  TXMLUtils::AjouterNoeudBool(n, "ConserverUneCopie", i.ConserverUneCopie);
  AjouterTexte(n, "AdresseDesCopies", i.AdresseDesCopies);
  TXMLUtils::AjouterNoeudBool(n, "TousEnCopieCachee", i.TousEnCopieCachee);
  // The element name ends in "ee" and the field in "e"; the text must stay identical to the one
  // Lire looks for.
  TXMLUtils::AjouterNoeudBool(n, "UtiliserIdentiteConnectee", i.UtiliserIdentiteConnecte);
  Enregistrer(p.get(), FDossierSpecial.get());
}
