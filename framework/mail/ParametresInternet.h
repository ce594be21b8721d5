// How the console sends e-mail: sender accounts, the SMTP server with its
// authentication (login and password, or OAuth2), the complete SMTP settings, the
// components of one sending, mail profiles and what a server says of its own mail.
// Each record checks its completeness, copies deeply and compares itself.
//
// Credentials stay enciphered; their plain text is read only where it is needed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"
#include "framework/mail/I_MethodeEnvoiEMail.h"
#include "framework/mail/Type_NomEtAdresseEMail.h"
#include "framework/mail/Type_ScenarioOAuth.h"
#include "framework/transport/Type_LoginChiffre.h"

KV_RESOURCESTRING(ParametresInternet_RS_ParametresSmtpIncomplets, "Les paramètres d'envoi des e-mails sont incomplets.")
KV_RESOURCESTRING(ParametresInternet_RS_MajNecessaireJetonsOAuthSmtp,
                  "Les jetons OAuth pour l'envoi des e-mails doivent d'abord être actualisés.")
KV_RESOURCESTRING(ParametresInternet_RS_SuccesMajJetonsOAuthSmtp,
                  "Les jetons OAuth pour l'envoi des e-mails ont été actualisés.")
KV_RESOURCESTRING(ParametresInternet_RS_EchecMajJetonsOAuthSmtp,
                  "L'actualisation des jetons OAuth pour l'envoi des e-mails a échoué.")

KV_ENUM(TypeGenreAuthentificationSmtp, std::uint8_t, gasIdentifiantMotDePasse, gasOAuth)

// The stored text forms: "IdentifiantMotDePasse", "OAuth".
std::string GenreAuthentificationSmtpEnTexte(TypeGenreAuthentificationSmtp AGenre);
// Exact (case-sensitive) match; False and AGenre unchanged on an unknown text.
bool TexteEnGenreAuthentificationSmtp(std::string_view ATexte, TypeGenreAuthentificationSmtp& AGenre);

// True when the enciphered value holds a non-empty text (deciphering it).
bool ContientValeur(const TypeLoginChiffre& AValeur);
bool ContientValeur(const TypeMotDePasseChiffre& AValeur);

// One sender account; its address identifies it.
struct TypeInfoExpediteurSmtp
{
  TypeNomEtAdresseEMail NomEtAdresse;
  // Written as "Reply-To"; empty: none.
  std::string AdresseReponse;
  bool ConserverUneCopie = false;
  std::string AdresseDesCopies;
  // Every recipient as a blind copy.
  bool TousEnCopieCachee = false;
  bool EnvoyerSurLeServeur = false;
  bool UtiliserIdentiteConnecte = false;
  bool EstPartage = false;
  TypeMotDePasseChiffre CleRecuperation;
  bool Confirmes = false;

  bool ParametresIncomplets() const;
  TypeInfoExpediteurSmtp Dupliquer() const;
};

struct TypeComptesExpediteur
{
  std::vector<TypeInfoExpediteurSmtp> InfoExpediteurs;
  // The address of the account in use.
  std::string CompteUtilise;
  // The mails go through the administered server, not the console's SMTP settings.
  bool EnvoyerSurLeServeur = false;

  // Those of the account in use; True when there is none.
  bool ParametresIncomplets() const;
  // The account in use, or the default account with CompteUtilise as its address.
  TypeInfoExpediteurSmtp GetInfoExpediteur() const;
  // Replaces the account of the same address or appends it; it becomes the one in use.
  void AjouterInfoExpediteur(const TypeInfoExpediteurSmtp& AInfoExpediteur);
  TypeComptesExpediteur Dupliquer() const;
};

struct TypeConfigOAuthSmtp
{
  TypeScenarioOAuth Scenario = soaCodeGrant;
  TypeLoginChiffre IdClient;
  // May be empty.
  TypeMotDePasseChiffre SecretClient;
  std::string PointTermAutorisation;
  std::string PointTermJeton;
  std::string PointTermPeripherique;
  std::string Etendue;
  bool Pkce = false;
  bool AvecJetons = false;
  TypeMotDePasseChiffre JetonAcces;
  TypeMotDePasseChiffre JetonActualisation;
  // The millisecond tick counter's value when the access token expires.
  std::int64_t ExpirationJetonAcces = 0;

  // Every enciphered field holding nothing gets the enciphered empty text.
  void InitialiserValeursChiffrees();
  bool ParametresIncomplets(bool AJetonObligatoire) const;
  // The access token has expired, at the tick AMaintenant or now.
  bool JetonsOAuthAMettreAJour(std::int64_t AMaintenant) const;
  bool JetonsOAuthAMettreAJour() const;
  TypeConfigOAuthSmtp Dupliquer() const;
  // The tokens compare only when AvecJetons is set.
  bool MemeValeurQue(const TypeConfigOAuthSmtp& AConfig) const;
  bool EstVide() const;
};

struct TypeConfigSmtp
{
  std::string NomServeur;
  std::uint16_t PortTcpServeur = 0;
  bool AvecAuthentification = false;
  // Also the user name of the OAuth2 mechanisms.
  TypeLoginChiffre Identifiant;
  TypeGenreAuthentificationSmtp GenreAuthentification = gasIdentifiantMotDePasse;
  TypeMotDePasseChiffre MotDePasse;
  TypeConfigOAuthSmtp ConfigOAuth;
  // TLS from the start; otherwise STARTTLS.
  bool TLSImplicite = false;
  bool SansChiffrement = false;
  // TLS 1.0 and 1.1 too.
  bool AccepterAnciennesVersionsTLS = false;
  // Reply time-out in milliseconds.
  std::int64_t TimeOut = 0;
  bool Confirmes = false;

  void InitialiserValeursChiffrees();
  bool ParametresIncomplets() const;
  bool JetonsOAuthAMettreAJour(std::int64_t AMaintenant) const;
  bool JetonsOAuthAMettreAJour() const;
  // Raises Exception "Les paramètres d'envoi des e-mails sont incomplets." when incomplete.
  void Verifier() const;
  TypeConfigSmtp Dupliquer() const;
  // Confirmes is not compared.
  bool Equals(const TypeConfigSmtp& AConfig) const;
  // "server:port".
  std::string Adresse() const;
};

struct TypeParametresSmtp
{
  TypeComptesExpediteur ComptesExpediteur;
  TypeConfigSmtp ConfigSmtp;

  void InitialiserValeursChiffrees();
  bool ParametresIncomplets() const;
  bool JetonsOAuthAMettreAJour(std::int64_t AMaintenant) const;
  bool JetonsOAuthAMettreAJour() const;
  void Verifier() const;
  TypeInfoExpediteurSmtp GetInfoExpediteur() const { return ComptesExpediteur.GetInfoExpediteur(); }
  TypeParametresSmtp Dupliquer() const;
};

// The defaults the settings storage and the screens start from.
const TypeInfoExpediteurSmtp& InfoExpediteurSmtpParDefaut();
const TypeParametresSmtp& ParametresSmtpParDefaut();

// The components of one sending.
struct TypeParametresEmail
{
  TRef<IMethodeEnvoiEMail> MethodeEnvoiEMail;
  TRef<IConvertisseurEMail> ConvertisseurEMail;
  // May be nil: no guard.
  TRef<IProtectionEnvoi> ProtectionEnvoi;

  // No method, or the method is not available now.
  bool ParametresIncomplets() const;
  void Verifier() const;
};

struct TypeProfilMessagerie
{
  std::string Identifiant;
  std::string Nom;
  TypeConfigSmtp ConfigSmtp;
};
using TArrayProfilMessagerie = std::vector<TypeProfilMessagerie>;

// What an administered server says of its own mail sending.
struct TypeInfosEnvoiMailServeur
{
  bool EnvoiMailParApiPossible = false;
  bool EnvoiMailParApi = false;
  std::string NomExpediteurServeur;
  std::string AdresseExpediteurServeurApi;
  std::string AdresseExpediteurServeurSmtp;
  std::string DomaineServeurSmtp;
  std::string ListeDomainesAutorises;
  bool DesactivationProtectionDomaineNonAutorise = false;
};
