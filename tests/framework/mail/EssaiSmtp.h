// Shared pieces of the SMTP tests: the Postfix started once for the program, a callback
// that records what the client reports, and settings and mails built in one line.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CustomFormateurTexte.h"
#include "framework/mail/ClientSmtp.h"
#include "tools/ServeursMailEssai.h"

namespace essai_smtp
{
// The servers, started at first use and stopped at the program's end; nullptr (with the
// reason) when they cannot run here.
inline TServeurPostfixEssai* Postfix(std::string& ARaison)
{
  static std::string raison = RaisonServeursMailIndisponibles();
  static std::unique_ptr<TServeurPostfixEssai> serveur;
  // One attempt per program: a failed start leaves its message in raison, and later calls return
  // nullptr with that message at once instead of starting again.
  if (!serveur && raison.empty())
  {
    try
    {
      serveur = std::make_unique<TServeurPostfixEssai>();
      // The TLS engine trusts OpenSSL's default store, which this names.
      ::setenv("SSL_CERT_FILE", serveur->FichierCA().c_str(), 1);
    }
    catch (const std::exception& e)
    {
      raison = e.what();
    }
  }
  ARaison = raison;
  return serveur.get();
}

// Declares VAR and raison_VAR, or leaves the test: GTEST_SKIP and FAIL both return, so the macro
// belongs at the top level of a void test body, not in a helper that returns a value. A reason
// containing "root" or "installed" means the machine can't run the servers and skips the test;
// another reason fails it.
#define KV_SERVEURS_MAIL(VAR)                                            \
  std::string raison_##VAR;                                              \
  TServeurPostfixEssai* VAR = essai_smtp::Postfix(raison_##VAR);         \
  if (!VAR)                                                              \
  {                                                                      \
    if (raison_##VAR.find("root") != std::string::npos ||                \
        raison_##VAR.find("installed") != std::string::npos)             \
      GTEST_SKIP() << raison_##VAR;                                      \
    FAIL() << raison_##VAR;                                              \
  }

// Records every report, in order: "T:" traces, "E:" errors, "F:<id>:<error>", "S:<id>".
class TCallBackEssai : public TInterfacedObject, public virtual ICallBackClientSmtp
{
  KV_INTERFACES(ICallBackClientSmtp)
public:
  using Heritee = TInterfacedObject;
  explicit TCallBackEssai(TypeCourriersSmtp ACourriers) : FCourriers(std::move(ACourriers)) {}

  // Hands the batch over once: the exchange leaves an empty one, so a second request gets no mail.
  void DemanderApprovisionement(TypeCourriersSmtp& ACourriers) override
  {
    Fils.push_back(std::this_thread::get_id());
    ACourriers = std::exchange(FCourriers, TypeCourriersSmtp());
  }
  void TraiterTrace(const std::string& ATrace) override
  {
    Fils.push_back(std::this_thread::get_id());
    Evenements.push_back("T:" + ATrace);
  }
  void TraiterErreur(const std::string& AErreur) override
  {
    Fils.push_back(std::this_thread::get_id());
    Evenements.push_back("E:" + AErreur);
  }
  void TraiterEchecCourrierEnvoye(const std::string& AErreur, const TypeCourrierSmtp& ACourrier) override
  {
    Fils.push_back(std::this_thread::get_id());
    Evenements.push_back("F:" + ACourrier.Identifiant + ":" + AErreur);
  }
  void TraiterSuccesCourrierEnvoye(const TypeCourrierSmtp& ACourrier) override
  {
    Fils.push_back(std::this_thread::get_id());
    Evenements.push_back("S:" + ACourrier.Identifiant);
    // Called after the event is recorded, so the hook finds its own "S:" entry in Evenements.
    if (SurSucces) SurSucces(ACourrier);
  }

  // Everything but the traces.
  std::vector<std::string> Resultats() const
  {
    std::vector<std::string> r;
    for (const auto& e : Evenements)
      if (e.rfind("T:", 0) != 0) r.push_back(e);
    return r;
  }
  // Drops the two characters "T:" and ends each entry with a newline, the form that
  // VerifierSansSecret splits again.
  std::string Trace() const
  {
    std::string r;
    for (const auto& e : Evenements)
      if (e.rfind("T:", 0) == 0) r += e.substr(2) + "\n";
    return r;
  }
  std::size_t Compter(const std::string& APrefixe) const
  {
    std::size_t n = 0;
    // The test adds 0 or 1. It is a plain prefix: "S:m1" also counts "S:m10", and an empty prefix
    // counts all events.
    for (const auto& e : Evenements) n += e.rfind(APrefixe, 0) == 0;
    return n;
  }

  std::vector<std::string> Evenements;
  // The calling thread of each callback, in order. Supply requests are recorded here but not in
  // Evenements, so the two lists don't line up by index.
  std::vector<std::thread::id> Fils;
  std::function<void(const TypeCourrierSmtp&)> SurSucces;

private:
  TypeCourriersSmtp FCourriers;
};

inline TypeConfigSmtp Config(std::uint16_t APort, bool ATLSImplicite = false, bool ASansChiffrement = false)
{
  TypeConfigSmtp c;
  c.NomServeur = "localhost";
  c.PortTcpServeur = APort;
  c.TLSImplicite = ATLSImplicite;
  c.SansChiffrement = ASansChiffrement;
  c.TimeOut = 5000;
  c.Confirmes = true;
  return c;
}

// Works on its own copy of AConfig, so calls nest, as in AvecMotDePasse(Config(port), login,
// password), and the caller's settings stay as they were.
inline TypeConfigSmtp AvecMotDePasse(TypeConfigSmtp AConfig, const std::string& ALogin, const std::string& AMotDePasse)
{
  AConfig.AvecAuthentification = true;
  AConfig.GenreAuthentification = gasIdentifiantMotDePasse;
  AConfig.Identifiant = TypeLoginChiffre::Create(ALogin);
  AConfig.MotDePasse = TypeMotDePasseChiffre::Create(AMotDePasse);
  return AConfig;
}

// Fills the client, the end points and the scope although the token is already there: OAuth
// settings lacking one of them are incomplete. No refresh token is set.
inline TypeConfigSmtp AvecJeton(TypeConfigSmtp AConfig, const std::string& ALogin, const std::string& AJeton)
{
  AConfig.AvecAuthentification = true;
  AConfig.GenreAuthentification = gasOAuth;
  AConfig.Identifiant = TypeLoginChiffre::Create(ALogin);
  AConfig.ConfigOAuth.Scenario = soaCodeGrant;
  AConfig.ConfigOAuth.IdClient = TypeLoginChiffre::Create("client-essai");
  AConfig.ConfigOAuth.PointTermAutorisation = "https://localhost/autoriser";
  AConfig.ConfigOAuth.PointTermJeton = "https://localhost/jeton";
  AConfig.ConfigOAuth.Etendue = "smtp";
  AConfig.ConfigOAuth.AvecJetons = true;
  AConfig.ConfigOAuth.JetonAcces = TypeMotDePasseChiffre::Create(AJeton);
  // No tick can be greater than this, so the token does not fall due for refresh.
  AConfig.ConfigOAuth.ExpirationJetonAcces = std::numeric_limits<std::int64_t>::max();
  return AConfig;
}

// The identifier also serves as subject and Message-ID, so a mail received can be matched with its
// "S:" or "F:" event. All recipients go in the direct list. An empty ADestinataires still builds a
// mail, but asking it for its envelope addresses throws.
inline TypeCourrierSmtp Courrier(const std::string& AIdentifiant, const std::vector<std::string>& ADestinataires,
                                 const std::string& ACorps = "Bonjour.\r\n", const std::string& AExpediteur = "alice@exemple.test")
{
  TypeDestinatairesEMail d;
  for (const auto& a : ADestinataires) d[gdeDirect].push_back(TypeNomEtAdresseEMail::Create("", a));
  const std::string donnees = "From: <" + AExpediteur + ">\r\nSubject: " + AIdentifiant + "\r\nMessage-ID: <" + AIdentifiant +
                              "@exemple.test>\r\n\r\n" + ACorps;
  return TypeCourrierSmtp::Create(AIdentifiant, TypeNomEtAdresseEMail::Create("", AExpediteur), d, AIdentifiant, false, donnees, "");
}

// Runs one connection to its end.
inline TRef<TCallBackEssai> Envoyer(const TypeConfigSmtp& AConfig, TypeCourriersSmtp ACourriers, bool ADecouverte = false,
                                    TypeConfigSmtp* AApres = nullptr,
                                    std::function<void(TClientSmtp&, TCallBackEssai&)> AAvant = {})
{
  auto cb = NouveauRef<TCallBackEssai>(std::move(ACourriers));
  // The client gets a bare pointer. cb is declared first and so released after the client, which
  // keeps the callback alive throughout.
  TClientSmtp client(AConfig, cb.get(), ADecouverte);
  if (AAvant) AAvant(client, *cb);
  client.EnvoyerTout();
  if (AApres) *AApres = client.ConfigSmtp();
  return cb;
}

// No trace line holds a secret, in clear or in any Base64 word of the line.
inline void VerifierSansSecret(const std::string& ATrace, const std::vector<std::string>& ASecrets)
{
  std::size_t debut = 0;
  while (debut < ATrace.size())
  {
    std::size_t fin = ATrace.find('\n', debut);
    if (fin == std::string::npos) fin = ATrace.size();
    const std::string ligne = ATrace.substr(debut, fin - debut);
    // The line itself comes first, then its decoded words. Secrets must not be empty: find("")
    // returns 0 and would fail on the first line.
    std::vector<std::string> formes{ligne};
    std::size_t p = 0;
    while (p < ligne.size())
    {
      std::size_t q = ligne.find_first_of(" <", p);
      if (q == std::string::npos) q = ligne.size();
      TBytes o;
      // A search in clear would miss a secret sent in Base64: "AGFsaWNl", for instance, is a zero
      // byte followed by "alice". Words that don't decode add nothing.
      if (q > p && DecoderBase64(ligne.substr(p, q - p), o)) formes.emplace_back(o.begin(), o.end());
      p = q + 1;
    }
    for (const auto& f : formes)
      for (const auto& s : ASecrets) EXPECT_EQ(f.find(s), std::string::npos) << "secret in the trace: " << ligne;
    debut = fin + 1;
  }
}
}  // namespace essai_smtp
