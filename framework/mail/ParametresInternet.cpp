/*
 * Implements the rules of the mail settings records: completeness, deep copies, comparison and
 * token expiry. Checks run from the whole settings down to the account in use, the SMTP server and
 * its OAuth2 part, and the Verifier methods turn an incomplete result into one common exception.
 * When the accounts say that mails go through the administered server, the SMTP half is neither
 * checked nor asked about its tokens. Enciphered fields may hold nothing or an enciphered empty
 * text, and both count as having no value. Copies duplicate these fields one by one, so a new
 * enciphered field must be added to the matching Dupliquer, comparison and initialisation.
 */
#include "framework/mail/ParametresInternet.h"

#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"

namespace
{
// Indexed by the enum value in both directions, so the order must follow
// TypeGenreAuthentificationSmtp. These are the stored forms: changing a text makes settings
// already stored under it unreadable.
constexpr const char* TextesGenreAuthentification[] = {"IdentifiantMotDePasse", "OAuth"};

void VerifierComplets(bool AIncomplets)
{
  if (AIncomplets) throw Exception(LoadResString(ParametresInternet_RS_ParametresSmtpIncomplets));
}

// Replaces only a value that holds no enciphered data at all; one already set, even to the empty
// text, is left alone.
template <typename T>
void InitialiserSiVide(T& AValeur)
{
  if (AValeur.FValeurChiffree.empty()) AValeur = T::Create("");
}
}  // namespace

std::string GenreAuthentificationSmtpEnTexte(TypeGenreAuthentificationSmtp AGenre)
{
  // No range check: AGenre must be one of the declared values.
  return TextesGenreAuthentification[AGenre];
}

bool TexteEnGenreAuthentificationSmtp(std::string_view ATexte, TypeGenreAuthentificationSmtp& AGenre)
{
  for (std::size_t i = 0; i < std::size(TextesGenreAuthentification); ++i)
    if (ATexte == TextesGenreAuthentification[i])
    {
      AGenre = static_cast<TypeGenreAuthentificationSmtp>(i);
      return true;
    }
  return false;
}

bool ContientValeur(const TypeLoginChiffre& AValeur)
{
  // The raw test comes first, so a value that was never set is not deciphered.
  return !AValeur.FValeurChiffree.empty() && !AValeur.Valeur().empty();
}

bool ContientValeur(const TypeMotDePasseChiffre& AValeur)
{
  return !AValeur.FValeurChiffree.empty() && !AValeur.Valeur().empty();
}

// --- Sender accounts ---

bool TypeInfoExpediteurSmtp::ParametresIncomplets() const
{
  if (!Confirmes || NomEtAdresse.Nom.empty() || NomEtAdresse.Adresse.empty()) return true;
  // The copy address matters only when a copy is kept; without one, an empty address is complete.
  return ConserverUneCopie && AdresseDesCopies.empty();
}

TypeInfoExpediteurSmtp TypeInfoExpediteurSmtp::Dupliquer() const
{
  TypeInfoExpediteurSmtp copie = *this;
  // The assignment above takes the plain fields; the enciphered one is then replaced by its own
  // duplicate.
  copie.CleRecuperation = CleRecuperation.Dupliquer();
  return copie;
}

bool TypeComptesExpediteur::ParametresIncomplets() const
{
  // Addresses are compared exactly, case included, and the first match decides.
  for (const TypeInfoExpediteurSmtp& info : InfoExpediteurs)
    if (info.NomEtAdresse.Adresse == CompteUtilise) return info.ParametresIncomplets();
  return true;
}

TypeInfoExpediteurSmtp TypeComptesExpediteur::GetInfoExpediteur() const
{
  for (const TypeInfoExpediteurSmtp& info : InfoExpediteurs)
    if (info.NomEtAdresse.Adresse == CompteUtilise) return info.Dupliquer();
  // Confirmes stays false in this fallback, so it is reported as incomplete, in line with
  // ParametresIncomplets when no account matches.
  TypeInfoExpediteurSmtp defaut = InfoExpediteurSmtpParDefaut().Dupliquer();
  defaut.NomEtAdresse.Adresse = CompteUtilise;
  return defaut;
}

void TypeComptesExpediteur::AjouterInfoExpediteur(const TypeInfoExpediteurSmtp& AInfoExpediteur)
{
  bool remplace = false;
  for (TypeInfoExpediteurSmtp& info : InfoExpediteurs)
    if (info.NomEtAdresse.Adresse == AInfoExpediteur.NomEtAdresse.Adresse)
    {
      // Replaced in place, so the account keeps its position in the list.
      info = AInfoExpediteur.Dupliquer();
      remplace = true;
      break;
    }
  if (!remplace) InfoExpediteurs.push_back(AInfoExpediteur.Dupliquer());
  CompteUtilise = AInfoExpediteur.NomEtAdresse.Adresse;
}

TypeComptesExpediteur TypeComptesExpediteur::Dupliquer() const
{
  // Built field by field, not from a copy of the whole record: a field added to the struct must be
  // added here too.
  TypeComptesExpediteur copie;
  for (const TypeInfoExpediteurSmtp& info : InfoExpediteurs) copie.InfoExpediteurs.push_back(info.Dupliquer());
  copie.CompteUtilise = CompteUtilise;
  copie.EnvoyerSurLeServeur = EnvoyerSurLeServeur;
  return copie;
}

// --- OAuth2 ---

void TypeConfigOAuthSmtp::InitialiserValeursChiffrees()
{
  InitialiserSiVide(IdClient);
  InitialiserSiVide(SecretClient);
  InitialiserSiVide(JetonAcces);
  InitialiserSiVide(JetonActualisation);
}

bool TypeConfigOAuthSmtp::ParametresIncomplets(bool AJetonObligatoire) const
{
  if (PointTermJeton.empty() || Etendue.empty()) return true;
  // With AJetonObligatoire false, the configuration can be checked before any token has been
  // obtained.
  if (AJetonObligatoire && !AvecJetons) return true;
  if (!ContientValeur(IdClient)) return true;
  // Each scenario needs its own endpoint: a device grant with only PointTermAutorisation filled in
  // is incomplete. The client secret is not required.
  switch (Scenario)
  {
    case soaCodeGrant: return PointTermAutorisation.empty();
    case soaDeviceGrant: return PointTermPeripherique.empty();
  }
  return true;
}

bool TypeConfigOAuthSmtp::JetonsOAuthAMettreAJour(std::int64_t AMaintenant) const
{
  // Strict comparison: with an expiry of 5000, the token is still good at tick 5000 and expired at
  // 5001. The initial expiry of 0 counts as expired at any positive tick. No safety margin is
  // applied here.
  return ExpirationJetonAcces < AMaintenant;
}

bool TypeConfigOAuthSmtp::JetonsOAuthAMettreAJour() const { return JetonsOAuthAMettreAJour(TickCountActuel()); }

TypeConfigOAuthSmtp TypeConfigOAuthSmtp::Dupliquer() const
{
  TypeConfigOAuthSmtp copie = *this;
  copie.IdClient = IdClient.Dupliquer();
  copie.SecretClient = SecretClient.Dupliquer();
  copie.JetonAcces = JetonAcces.Dupliquer();
  copie.JetonActualisation = JetonActualisation.Dupliquer();
  return copie;
}

namespace
{
// Two values holding nothing are equal; one holding nothing equals the enciphered empty text.
template <typename T>
bool MemeValeur(const T& A, const T& B)
{
  // MemeValeurQue is reached only when both sides hold enciphered data. An unset value against an
  // enciphered "abc" gives false, against an enciphered empty text true.
  if (A.FValeurChiffree.empty() || B.FValeurChiffree.empty()) return !ContientValeur(A) && !ContientValeur(B);
  return A.MemeValeurQue(B);
}
}  // namespace

bool TypeConfigOAuthSmtp::MemeValeurQue(const TypeConfigOAuthSmtp& AConfig) const
{
  // Plain fields come first, so nothing is deciphered when one of them differs. The expiry counts
  // even when AvecJetons is false.
  if (Scenario != AConfig.Scenario || PointTermAutorisation != AConfig.PointTermAutorisation ||
      PointTermJeton != AConfig.PointTermJeton || PointTermPeripherique != AConfig.PointTermPeripherique ||
      Etendue != AConfig.Etendue || Pkce != AConfig.Pkce || AvecJetons != AConfig.AvecJetons ||
      ExpirationJetonAcces != AConfig.ExpirationJetonAcces)
    return false;
  if (!MemeValeur(IdClient, AConfig.IdClient) || !MemeValeur(SecretClient, AConfig.SecretClient)) return false;
  // AvecJetons is known to be equal on both sides here, so testing one is enough.
  if (AvecJetons)
    return MemeValeur(JetonAcces, AConfig.JetonAcces) && MemeValeur(JetonActualisation, AConfig.JetonActualisation);
  return true;
}

bool TypeConfigOAuthSmtp::EstVide() const
{
  // The scenario, Pkce and the tokens are left out: a record with only those set still counts as
  // empty.
  return PointTermAutorisation.empty() && PointTermJeton.empty() && PointTermPeripherique.empty() && Etendue.empty() &&
         !ContientValeur(IdClient) && !ContientValeur(SecretClient);
}

// --- SMTP server ---

void TypeConfigSmtp::InitialiserValeursChiffrees()
{
  InitialiserSiVide(Identifiant);
  InitialiserSiVide(MotDePasse);
  ConfigOAuth.InitialiserValeursChiffrees();
}

bool TypeConfigSmtp::ParametresIncomplets() const
{
  if (!Confirmes || NomServeur.empty() || PortTcpServeur == 0) return true;
  // Without authentication, the login, password and OAuth2 fields may hold anything.
  if (!AvecAuthentification) return false;
  // Needed for both kinds, since OAuth2 also sends it as the user name.
  if (!ContientValeur(Identifiant)) return true;
  switch (GenreAuthentification)
  {
    case gasIdentifiantMotDePasse: return !ContientValeur(MotDePasse);
    // A token must be present, but its expiry is not looked at; JetonsOAuthAMettreAJour answers
    // that separately.
    case gasOAuth: return ConfigOAuth.ParametresIncomplets(true);
  }
  return true;
}

bool TypeConfigSmtp::JetonsOAuthAMettreAJour(std::int64_t AMaintenant) const
{
  // The kind is tested first because an unused OAuth2 part keeps expiry 0 and would otherwise look
  // expired.
  return AvecAuthentification && GenreAuthentification == gasOAuth && ConfigOAuth.JetonsOAuthAMettreAJour(AMaintenant);
}

bool TypeConfigSmtp::JetonsOAuthAMettreAJour() const { return JetonsOAuthAMettreAJour(TickCountActuel()); }

void TypeConfigSmtp::Verifier() const { VerifierComplets(ParametresIncomplets()); }

TypeConfigSmtp TypeConfigSmtp::Dupliquer() const
{
  TypeConfigSmtp copie = *this;
  copie.Identifiant = Identifiant.Dupliquer();
  copie.MotDePasse = MotDePasse.Dupliquer();
  copie.ConfigOAuth = ConfigOAuth.Dupliquer();
  return copie;
}

bool TypeConfigSmtp::Equals(const TypeConfigSmtp& AConfig) const
{
  // The password and OAuth2 part are compared even when the chosen authentication does not use
  // them. Enciphered values come last, after the cheap comparisons.
  return AvecAuthentification == AConfig.AvecAuthentification &&
         GenreAuthentification == AConfig.GenreAuthentification && TLSImplicite == AConfig.TLSImplicite &&
         SansChiffrement == AConfig.SansChiffrement &&
         AccepterAnciennesVersionsTLS == AConfig.AccepterAnciennesVersionsTLS &&
         PortTcpServeur == AConfig.PortTcpServeur && TimeOut == AConfig.TimeOut && NomServeur == AConfig.NomServeur &&
         MemeValeur(Identifiant, AConfig.Identifiant) && MemeValeur(MotDePasse, AConfig.MotDePasse) &&
         ConfigOAuth.MemeValeurQue(AConfig.ConfigOAuth);
}

std::string TypeConfigSmtp::Adresse() const { return NomServeur + ":" + std::to_string(PortTcpServeur); }

// --- Whole settings ---

void TypeParametresSmtp::InitialiserValeursChiffrees() { ConfigSmtp.InitialiserValeursChiffrees(); }

bool TypeParametresSmtp::ParametresIncomplets() const
{
  // The account in use must be complete in both cases; only the SMTP half is skipped when the
  // server sends.
  return ComptesExpediteur.ParametresIncomplets() ||
         (!ComptesExpediteur.EnvoyerSurLeServeur && ConfigSmtp.ParametresIncomplets());
}

bool TypeParametresSmtp::JetonsOAuthAMettreAJour(std::int64_t AMaintenant) const
{
  return !ComptesExpediteur.EnvoyerSurLeServeur && ConfigSmtp.JetonsOAuthAMettreAJour(AMaintenant);
}

bool TypeParametresSmtp::JetonsOAuthAMettreAJour() const { return JetonsOAuthAMettreAJour(TickCountActuel()); }

void TypeParametresSmtp::Verifier() const { VerifierComplets(ParametresIncomplets()); }

TypeParametresSmtp TypeParametresSmtp::Dupliquer() const
{
  return TypeParametresSmtp{ComptesExpediteur.Dupliquer(), ConfigSmtp.Dupliquer()};
}

const TypeInfoExpediteurSmtp& InfoExpediteurSmtpParDefaut()
{
  // Built once at the first call and shared by all callers, so GetInfoExpediteur duplicates it
  // before changing the address.
  static const TypeInfoExpediteurSmtp defaut = [] {
    TypeInfoExpediteurSmtp d;
    d.TousEnCopieCachee = true;
    d.EnvoyerSurLeServeur = true;
    d.UtiliserIdentiteConnecte = true;
    return d;
  }();
  return defaut;
}

const TypeParametresSmtp& ParametresSmtpParDefaut()
{
  static const TypeParametresSmtp defaut = [] {
    TypeParametresSmtp d;
    // The server name stays empty and Confirmes false, so these defaults are incomplete until
    // filled in and confirmed. The time-out is 10 seconds.
    d.ConfigSmtp.PortTcpServeur = 587;
    d.ConfigSmtp.TimeOut = 10000;
    return d;
  }();
  return defaut;
}

// --- Components of a sending ---

bool TypeParametresEmail::ParametresIncomplets() const
{
  // The nil test must come first. Availability is asked of the method at each call, so the answer
  // can change between two calls.
  return !MethodeEnvoiEMail || !MethodeEnvoiEMail->EstDisponible();
}

void TypeParametresEmail::Verifier() const { VerifierComplets(ParametresIncomplets()); }
