// The SMTP settings storage (change counter, option 4, strategies, what a sending gets)
// and the OAuth2 token refresh it drives, against the token-endpoint stand-in over HTTPS
// on an injected tick clock: 4 minutes left, rejected, server errors and rate limits,
// network down, settings changed while the request ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "EnvironnementParametresSMTP.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ServicesApplication.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/mail/ActualisationJetonsOAuthSmtp.h"
#include "framework/mail/I_GestionnaireMethodeEnvoiEMail.h"
#include "framework/mail/StockageParametresInternet.h"
#include "framework/mail/StrategiesParametresSMTPXCFG.h"
#include "tools/PointTermJetonSimule.h"

namespace parametres_smtp_test
{
using outils::TPointTermJetonSimule;

// One confirmed sender is enough for the accounts to count as complete; AParLeServeur sets the
// stored wish to send through the server, which option 4 masks on reading.
TypeComptesExpediteur ComptesConsole(bool AParLeServeur = false)
{
  TypeInfoExpediteurSmtp i = InfoExpediteurSmtpParDefaut().Dupliquer();
  i.NomEtAdresse = TypeNomEtAdresseEMail::Create("Direction", "direction@ecole.fr");
  i.Confirmes = true;
  TypeComptesExpediteur c;
  c.AjouterInfoExpediteur(i);
  c.EnvoyerSurLeServeur = AParLeServeur;
  return c;
}

// Complete settings authenticating with OAuth2 against AUrl, the token expiring at AExpiration.
TypeConfigSmtp ConfigJeton(const std::string& AUrl, std::int64_t AExpiration, const std::string& AActualisation)
{
  TypeConfigSmtp c = ParametresSmtpParDefaut().ConfigSmtp.Dupliquer();
  c.NomServeur = "smtp.ecole.fr";
  c.AvecAuthentification = true;
  c.Identifiant = TypeLoginChiffre::Create("direction@ecole.fr");
  c.GenreAuthentification = gasOAuth;
  TypeConfigOAuthSmtp& o = c.ConfigOAuth;
  // The space, plus sign and accent here, like the ampersand and equals sign in the secret, would
  // come back altered from the token endpoint if the form encoding were wrong.
  o.IdClient = TypeLoginChiffre::Create("client id+é");
  o.SecretClient = TypeMotDePasseChiffre::Create("s&cret=1");
  o.PointTermAutorisation = "https://login.exemple.fr/authorize";
  o.PointTermJeton = AUrl;
  o.Etendue = "SMTP.Send offline_access";
  o.AvecJetons = true;
  o.JetonAcces = TypeMotDePasseChiffre::Create("jeton-initial");
  o.JetonActualisation = TypeMotDePasseChiffre::Create(AActualisation);
  // In milliseconds on the tick clock the storage reads: tests pass the clock plus the time left,
  // or a value already past for an expired token.
  o.ExpirationJetonAcces = AExpiration;
  c.Confirmes = true;
  c.InitialiserValeursChiffrees();
  return c;
}

// The settings held in memory, counting the configuration's writes.
class TComptesMemoire : public TObjetInterfacable, public virtual IStrategieComptesExpediteur
{
  KV_INTERFACES(IStrategieComptesExpediteur)
public:
  using Heritee = TObjetInterfacable;
  TComptesMemoire() : TObjetInterfacable(true) {}
  TypeComptesExpediteur Comptes = ComptesConsole();
  TypeComptesExpediteur Lire() override { return Comptes; }
  void Ecrire(const TypeComptesExpediteur& AComptes) override { Comptes = AComptes; }
};

// Config is public so that a test can change the settings behind the storage's back. Such edits
// leave Ecritures alone, which therefore counts just what went through Ecrire, such as the result
// of a refresh.
class TConfigMemoire : public TObjetInterfacable, public virtual IStrategieConfigSmtp
{
  KV_INTERFACES(IStrategieConfigSmtp)
public:
  using Heritee = TObjetInterfacable;
  TConfigMemoire() : TObjetInterfacable(true) {}
  TypeConfigSmtp Config;
  int Ecritures = 0;
  TypeConfigSmtp Lire() override { return Config.Dupliquer(); }
  void Ecrire(const TypeConfigSmtp& AConfig) override
  {
    Config = AConfig.Dupliquer();
    ++Ecritures;
  }
};

// Counts what a sending asks of the manager.
class TGestionnaireCompteur : public TObjetInterfacable, public virtual IGestionnaireMethodeEnvoiEMail
{
  KV_INTERFACES(IGestionnaireMethodeEnvoiEMail)
public:
  using Heritee = TObjetInterfacable;
  TGestionnaireCompteur() : TObjetInterfacable(true) {}
  int Appels = 0;
  // The reference is left as it came, and the three creators share one counter, so a sending that
  // is fully prepared adds 3.
  void CreerMethode(TRef<IMethodeEnvoiEMail>&, const TypeParametresSmtp&) override { ++Appels; }
  void CreerConvertisseurEMail(TRef<IConvertisseurEMail>&, const TypeParametresSmtp&) override { ++Appels; }
  void CreerProtection(TRef<IProtectionEnvoi>&, const TypeParametresSmtp&) override { ++Appels; }
  void AjouterConstructeur(IConstructeurMethodeEnvoiEMail*) override {}
};

// Counts the writes of the sender accounts it is told of.
class TEcouteComptes : public TObjetInterfacable, public virtual INotificationEcritureComptesExpediteur
{
  KV_INTERFACES(INotificationEcritureComptesExpediteur)
public:
  using Heritee = TObjetInterfacable;
  TEcouteComptes() : TObjetInterfacable(true) {}
  int Ecritures = 0;
  void SurEcritureComptes() override { ++Ecritures; }
};

using Stockage = EnvironnementParametresSMTP;

// The counter tells a caller whether the settings differ from those last seen, by a read or a
// write. Here it goes 0, 1 on the first read, 2 on the new settings, then 3 on the new port, while
// repeats leave it still.
TEST_F(Stockage, CompteurDeModificationsSurLeFichier)
{
  // Neither HTTP sessions nor a wait object are given, since nothing in this test refreshes a
  // token.
  auto stockage = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, 0, FDossiers.get(), nullptr,
                                                          nullptr, nullptr);
  EXPECT_EQ(stockage->GetNumeroModificationConfig(), 0);
  stockage->LireConfigSmtp();
  EXPECT_EQ(stockage->GetNumeroModificationConfig(), 1) << "the first read always counts";
  stockage->LireConfigSmtp();
  EXPECT_EQ(stockage->GetNumeroModificationConfig(), 1);
  TypeConfigSmtp c = ConfigJeton("https://login.exemple.fr/token", TickCountActuel() + 3600000, "r1");
  stockage->EcrireConfigSmtp(c);
  EXPECT_EQ(stockage->GetNumeroModificationConfig(), 2);
  stockage->EcrireConfigSmtp(c);
  stockage->LireConfigSmtp();
  stockage->LireConfigSmtp();
  EXPECT_EQ(stockage->GetNumeroModificationConfig(), 2) << "the same settings, tokens and expiry included";
  c.Confirmes = false;
  stockage->EcrireConfigSmtp(c);
  EXPECT_EQ(stockage->GetNumeroModificationConfig(), 2) << "Confirmes is not compared";
  // Unlike Confirmes, the port takes part in the comparison, so this write counts.
  c.PortTcpServeur = 465;
  stockage->EcrireConfigSmtp(c);
  EXPECT_EQ(stockage->GetNumeroModificationConfig(), 3);
  EXPECT_TRUE(std::filesystem::exists(Fichier()));
}

// The first half runs the same accounts through both option values; the second swaps strategies in
// and out and counts the notifications.
TEST_F(Stockage, OptionQuatreEtStrategies)
{
  for (std::uint8_t options : {std::uint8_t{0}, OPT_STOCKAGE_INTERNET_SANS_ENVOI_SERVEUR})
  {
    auto stockage = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, options, FDossiers.get(),
                                                            nullptr, nullptr, nullptr);
    auto comptes = NouveauRef<TComptesMemoire>();
    // The stored flag is true in both passes, so a false one read below can come from the option
    // alone.
    comptes->Comptes = ComptesConsole(true);
    stockage->SetStrategieComptesExpediteur(comptes.get());
    const bool attendu = options == 0;
    EXPECT_EQ(stockage->LireComptesExpediteur().EnvoyerSurLeServeur, attendu) << int(options);
    // The whole settings are read by another method than the accounts alone, and the option has to
    // mask the flag there too.
    EXPECT_EQ(stockage->LireParametresSmtp().ComptesExpediteur.EnvoyerSurLeServeur, attendu) << int(options);
    EXPECT_EQ(stockage->GetInfoExpediteur().NomEtAdresse.Adresse, "direction@ecole.fr");
    EXPECT_EQ(stockage->GetOptions(), options);
    // Nil puts back the file: nothing stored there yet.
    stockage->SetStrategieComptesExpediteur(nullptr);
    EXPECT_EQ(stockage->GetInfoExpediteur().NomEtAdresse.Adresse, "");
  }
  auto stockage = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, 0, FDossiers.get(), nullptr,
                                                          nullptr, nullptr);
  auto config = NouveauRef<TConfigMemoire>();
  config->Config.NomServeur = "memoire";
  stockage->SetStrategieConfigSmtp(config.get());
  EXPECT_EQ(stockage->LireConfigSmtp().NomServeur, "memoire");
  stockage->SetStrategieConfigSmtp(nullptr);
  // Back on the file, which does not exist yet, the reading gives defaults: an empty server name
  // and port 587.
  EXPECT_EQ(stockage->LireConfigSmtp().NomServeur, "");
  EXPECT_EQ(stockage->LireConfigSmtp().PortTcpServeur, 587);

  // The listener hears of the accounts written alone, not of the whole settings' write.
  auto ecoute = NouveauRef<TEcouteComptes>();
  stockage->SetNotificationEcritureComptes(ecoute.get());
  stockage->SetStrategieComptesExpediteur(NouveauRef<TComptesMemoire>().get());
  // The configuration goes back to memory as well, so the whole-settings write below reaches both
  // strategies and not the file.
  stockage->SetStrategieConfigSmtp(config.get());
  stockage->EcrireComptesExpediteur(ComptesConsole());
  EXPECT_EQ(ecoute->Ecritures, 1);
  TypeParametresSmtp p;
  p.ComptesExpediteur = ComptesConsole();
  p.ConfigSmtp = config->Config.Dupliquer();
  stockage->EcrireParametresSmtp(p);
  EXPECT_EQ(ecoute->Ecritures, 1);
}

// GetParametresEmail passes three stages in order: completeness, token expiry, then the calls to
// the manager. The test removes one obstacle at a time and checks how far it gets.
TEST_F(Stockage, ParametresDUnEnvoi)
{
  auto stockage = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, 4, FDossiers.get(), nullptr,
                                                          nullptr, nullptr);
  auto gestionnaire = NouveauRef<TGestionnaireCompteur>();
  stockage->SetGestionnaireMethodeEnvoi(gestionnaire.get());
  auto comptes = NouveauRef<TComptesMemoire>();
  auto config = NouveauRef<TConfigMemoire>();
  stockage->SetStrategieComptesExpediteur(comptes.get());
  stockage->SetStrategieConfigSmtp(config.get());
  // Incomplete: a silent abort, before anything else.
  config->Config = ConfigJeton("https://login.exemple.fr/token", 0, "r");
  // Both obstacles are present now, an empty server name and an expiry of 0. The message expected
  // below shows that completeness is judged first.
  config->Config.NomServeur.clear();
  try
  {
    stockage->GetParametresEmail();
    ADD_FAILURE() << "incomplete settings accepted";
  }
  catch (const EAbort& e)
  {
    EXPECT_STREQ(e.what(), "Les paramètres d'envoi des e-mails sont incomplets.");
  }
  // Complete with an expired token: the other message, and nothing built.
  config->Config.NomServeur = "smtp.ecole.fr";
  // EAbort is caught ahead of Exception so that a silent abort is told apart from an error the
  // user should see.
  try
  {
    stockage->GetParametresEmail();
    ADD_FAILURE() << "expired token accepted";
  }
  catch (const EAbort&)
  {
    ADD_FAILURE() << "an expired token is no silent abort";
  }
  catch (const Exception& e)
  {
    EXPECT_STREQ(e.what(), "Les jetons OAuth pour l'envoi des e-mails doivent d'abord être actualisés.");
  }
  // Both refusals came before the manager was asked for anything.
  EXPECT_EQ(gestionnaire->Appels, 0);
  // This storage was given no clock of its own, so the expiry is set from the real tick count, one
  // hour (3600000 ms) ahead.
  config->Config.ConfigOAuth.ExpirationJetonAcces = TickCountActuel() + 3600000;
  stockage->GetParametresEmail();
  EXPECT_EQ(gestionnaire->Appels, 3) << "method, converter and guard";
}

// The refresh, against the stand-in, with a clock the test moves.
class Actualisation : public EnvironnementParametresSMTP
{
protected:
  void SetUp() override
  {
    EnvironnementParametresSMTP::SetUp();
    ASSERT_EQ(FPointTerm.Echec(), "");
    FSessions = NouveauRef<TSessionsClientsHttp>(FRacine + "/http/", "Essai/1.0");
    FSessions->DefinirAutoritesDeConfiance(FPointTerm.FichierCertificat());
    FAttente = TRef<IAttente>(Nouveau<TAttenteApplicationConsole>());
    // The last argument is the clock. It reads FMaintenant at each call, so a test makes time pass
    // by changing that field.
    FStockage = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, 4, FDossiers.get(),
                                                        FSessions.get(), FAttente.get(), nullptr, nullptr,
                                                        [this] { return FMaintenant; });
    FComptes = NouveauRef<TComptesMemoire>();
    FConfig = NouveauRef<TConfigMemoire>();
    // The fixture keeps its own references to both strategies, to edit the settings during a test
    // and to look at what the refresh wrote.
    FStockage->SetStrategieComptesExpediteur(FComptes.get());
    FStockage->SetStrategieConfigSmtp(FConfig.get());
  }
  void TearDown() override
  {
    // The storage goes first because it was built on the sessions and the wait object; the
    // services are stopped before those two are released.
    FStockage = nullptr;
    TServicesApplication::Arreter();
    FAttente = nullptr;
    FSessions = nullptr;
    EnvironnementParametresSMTP::TearDown();
  }
  // With true, the call waits for a running refresh and returns its outcome; with false, it may
  // start a request but returns the present state at once.
  TypeEtatJetonsOAuthSmtp Verifier(bool AAttendre) { return FStockage->MettreAJourJetonsOAuth(AAttendre); }
  // Waits until the service has handled the running request's answer.
  void AttendreFin()
  {
    // Needed after Verifier(false) before looking at writes or final states, as the answer is
    // handled after that call has returned.
    TRef<IConditionFinDAttente> c(
        NouveauRef<TConditionFinDAttenteMajJetonsOAuthSmtp>(FStockage->ServiceActualisation(), false).get());
    FAttente->Attendre(c.get(), 0);
  }

  // In milliseconds. Waits of minutes or a day are simulated by adding to it, without any sleep.
  std::int64_t FMaintenant = 1000000000;
  TPointTermJetonSimule FPointTerm;
  TRef<TSessionsClientsHttp> FSessions;
  TRef<IAttente> FAttente;
  TRef<TStockageParametresInternet> FStockage;
  TRef<TComptesMemoire> FComptes;
  TRef<TConfigMemoire> FConfig;
};

// Each case starts from settings that would call for a refresh and changes what makes one needless
// or impossible. The request count at the end covers them all.
TEST_F(Actualisation, EtatsSansRequete)
{
  struct Cas
  {
    const char* Nom;
    std::function<void(TComptesMemoire&, TConfigMemoire&)> Preparer;
    TypeEtatJetonsOAuthSmtp Etat;
  } cas[] = {
      {"incomplets",
       [](TComptesMemoire&, TConfigMemoire& C) { C.Config.NomServeur.clear(); }, ejoParametresIncomplets},
      {"identifiant et mot de passe",
       [](TComptesMemoire&, TConfigMemoire& C) { C.Config.GenreAuthentification = gasIdentifiantMotDePasse;
                                                 C.Config.MotDePasse = TypeMotDePasseChiffre::Create("x"); },
       ejoSansOAuth},
      {"sans authentification", [](TComptesMemoire&, TConfigMemoire& C) { C.Config.AvecAuthentification = false; },
       ejoSansOAuth},
      {"plus de cinq minutes", [this](TComptesMemoire&, TConfigMemoire& C) {
         // 300001 ms is five minutes and one millisecond, just beyond the margin within which a
         // token is renewed early. The next test uses 240000 ms, inside it.
         C.Config.ConfigOAuth.ExpirationJetonAcces = FMaintenant + 300001; }, ejoJetonValide},
  };
  for (const Cas& c : cas)
  {
    // The token expired one millisecond ago, so a case that failed to stop the refresh would send
    // a request.
    FConfig->Config = ConfigJeton(FPointTerm.Url(), FMaintenant - 1, "r1");
    c.Preparer(*FComptes, *FConfig);
    EXPECT_EQ(Verifier(true), c.Etat) << c.Nom;
  }
  // Sending through the server is asked of the accounts as stored (the storage's option 4
  // is the storage's reading, not the service's question).
  auto parLeServeur = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, 0, FDossiers.get(),
                                                              FSessions.get(), FAttente.get(), nullptr);
  auto comptes = NouveauRef<TComptesMemoire>();
  comptes->Comptes = ComptesConsole(true);
  parLeServeur->SetStrategieComptesExpediteur(comptes.get());
  // No configuration strategy was set on this storage, so the stored accounts alone lead to this
  // answer.
  EXPECT_EQ(parLeServeur->MettreAJourJetonsOAuth(true), ejoEnvoiParServeur);
  EXPECT_EQ(FPointTerm.Requetes().size(), 0u);
}

// A token with four minutes left is inside the five-minute margin: it can still be used, yet its
// renewal starts in the background.
TEST_F(Actualisation, QuatreMinutesRestantes)
{
  FConfig->Config = ConfigJeton(FPointTerm.Url(), FMaintenant + 240000, "actualisation-1");
  // The answer is held back, which keeps the request running while the second call is made.
  FPointTerm.Retenir();
  EXPECT_EQ(Verifier(false), ejoJetonValide) << "still usable while it is refreshed";
  // Waiting for the request to arrive makes sure the next call really falls during it, whatever
  // the thread timing.
  ASSERT_EQ(FPointTerm.AttendreRequetes(1), 1u);
  EXPECT_EQ(Verifier(false), ejoJetonValide) << "a second call during the request";
  FPointTerm.Relacher();
  AttendreFin();
  ASSERT_EQ(FPointTerm.Requetes().size(), 1u) << "one request";
  const TPointTermJetonSimule::TRequete r = FPointTerm.Requetes()[0];
  EXPECT_EQ(r.Methode, "POST");
  EXPECT_EQ(r.TypeContenu, "application/x-www-form-urlencoded");
  // These are the decoded fields; getting the special characters back unchanged proves the
  // encoding. The map comparison also rules out any extra field.
  EXPECT_EQ(r.Champs, (std::map<std::string, std::string>{{"grant_type", "refresh_token"},
                                                          {"client_id", "client id+é"},
                                                          {"client_secret", "s&cret=1"},
                                                          {"refresh_token", "actualisation-1"}}));
  EXPECT_EQ(FConfig->Ecritures, 1);
  const TypeConfigOAuthSmtp& o = FConfig->Config.ConfigOAuth;
  // The clock has not moved, so the expiry can be checked exactly: the 3600 seconds granted become
  // 3600000 ms added to FMaintenant.
  EXPECT_EQ(o.ExpirationJetonAcces, FMaintenant + 3600000);
  EXPECT_EQ(o.JetonAcces.Valeur(), "jeton-acces-1");
  EXPECT_EQ(o.JetonActualisation.Valeur(), "jeton-actualisation-1");
  // With a full hour left the token is outside the five-minute margin, so this call starts
  // nothing.
  EXPECT_EQ(Verifier(false), ejoJetonValide);
  EXPECT_EQ(FPointTerm.Requetes().size(), 1u) << "fresh now: no more request";
}

// A 400 with invalid_grant is final for the request that received it. The service remembers the
// refusal until the settings give a different request, however much time passes.
TEST_F(Actualisation, RefusDefinitifJusquAuChangement)
{
  FConfig->Config = ConfigJeton(FPointTerm.Url(), FMaintenant - 1, "actualisation-perimee");
  FPointTerm.Programmer({TPointTermJetonSimule::Erreur(400, "invalid_grant")});
  EXPECT_EQ(Verifier(false), ejoActualisationEnCours) << "no wait asked, none done";
  AttendreFin();
  EXPECT_EQ(Verifier(true), ejoActualisationImpossible);
  // A whole day goes far past the ten minutes after which a passing failure is tried again, so a
  // final refusal treated as a passing one would show here.
  FMaintenant += 24 * 3600000LL;
  EXPECT_EQ(Verifier(true), ejoActualisationImpossible) << "never again, the same request";
  EXPECT_EQ(FPointTerm.Requetes().size(), 1u);
  EXPECT_EQ(FConfig->Ecritures, 0);
  // A new refresh token makes a new request.
  FConfig->Config.ConfigOAuth.JetonActualisation = TypeMotDePasseChiffre::Create("actualisation-neuve");
  // This answer carries no refresh token, so the one already in the settings has to be kept; the
  // last check of the test relies on it.
  FPointTerm.Programmer({TPointTermJetonSimule::JetonAccorde("jeton-2", 3600)});
  EXPECT_EQ(Verifier(true), ejoJetonValide) << "the wait ends with the new token";
  EXPECT_EQ(FPointTerm.Requetes().size(), 2u);
  EXPECT_EQ(FConfig->Config.ConfigOAuth.JetonAcces.Valeur(), "jeton-2");
  EXPECT_EQ(FConfig->Config.ConfigOAuth.JetonActualisation.Valeur(), "actualisation-neuve") << "none in the answer";
}

// Server errors, rate limiting and an unreachable endpoint are passing failures: nothing is
// written, and the same request may go out again once ten minutes have gone by.
TEST_F(Actualisation, EchecsPassagersReessayesApresDixMinutes)
{
  struct Cas
  {
    const char* Nom;
    bool ReseauCoupe;
    TPointTermJetonSimule::TReponse Reponse;
  } cas[] = {
      {"erreur du serveur", false, TPointTermJetonSimule::Erreur(503, "temporarily_unavailable")},
      {"erreur interne", false, TPointTermJetonSimule::Erreur(500, "server_error")},
      {"trop de requêtes", false, TPointTermJetonSimule::Erreur(429, "slow_down")},
      {"réseau coupé", true, {}},
  };
  // The clock is not reset between cases, so expiries and deadlines are computed from its current
  // value.
  for (const Cas& c : cas)
  {
    // A fresh storage (and service) for each case.
    FStockage = NouveauRef<TStockageParametresInternet>(GENRE_STOCKAGE_INTERNET_FICHIER, 4, FDossiers.get(),
                                                        FSessions.get(), FAttente.get(), nullptr, nullptr,
                                                        [this] { return FMaintenant; });
    FStockage->SetStrategieComptesExpediteur(FComptes.get());
    FStockage->SetStrategieConfigSmtp(FConfig.get());
    // The configuration object is shared by all the cases, so its counter has to start again from
    // zero.
    FConfig->Ecritures = 0;
    // Nothing listens on a port just released.
    std::string url = FPointTerm.Url();
    if (c.ReseauCoupe)
    {
      TPointTermJetonSimule ferme(true);
      url = ferme.Url();
    }
    FConfig->Config = ConfigJeton(url, FMaintenant - 1, "actualisation");
    // A failure, then a success for the retry. With the network cut neither is fetched, as the
    // request goes to the other URL.
    FPointTerm.Programmer({c.Reponse, TPointTermJetonSimule::JetonAccorde("jeton-apres", 3600)});
    // The retry deadline is read from the concrete service class, hence the cast.
    auto* service = dynamic_cast<TServiceKovalinActualisationJetonsOAuthSmtp*>(FStockage->ServiceActualisation());
    ASSERT_NE(service, nullptr);
    const std::size_t avant = FPointTerm.Requetes().size();
    EXPECT_EQ(Verifier(true), ejoActualisationImpossible) << c.Nom;
    // The clock stood still during the request, so the deadline is exactly 600000 ms after the
    // failure.
    EXPECT_EQ(service->EcheanceNouvelEssai(), FMaintenant + 600000) << c.Nom;
    // 540000 ms, still short of the deadline: the call must answer from the remembered failure,
    // without a new request.
    FMaintenant += 9 * 60000;
    EXPECT_EQ(Verifier(true), ejoActualisationImpossible) << c.Nom << ": nine minutes later";
    EXPECT_EQ(FPointTerm.Requetes().size(), avant + (c.ReseauCoupe ? 0 : 1)) << c.Nom;
    EXPECT_EQ(FConfig->Ecritures, 0) << c.Nom;
    // Together with the nine minutes this makes 600001 ms, one past the deadline.
    FMaintenant += 60001;
    if (c.ReseauCoupe)
    {
      // Still down: the same request was tried again, and failed again.
      EXPECT_EQ(Verifier(true), ejoActualisationImpossible) << c.Nom;
      EXPECT_EQ(service->EcheanceNouvelEssai(), FMaintenant + 600000) << c.Nom << ": tried anew";
      continue;
    }
    EXPECT_EQ(Verifier(true), ejoJetonValide) << c.Nom << ": ten minutes later, a new request";
    EXPECT_EQ(FConfig->Config.ConfigOAuth.JetonAcces.Valeur(), "jeton-apres") << c.Nom;
  }
}

// An answer is valid just for the settings that asked for it. If they changed meanwhile, storing
// it would overwrite what the user entered with tokens of the former settings.
TEST_F(Actualisation, ParametresChangesPendantLaRequete)
{
  FConfig->Config = ConfigJeton(FPointTerm.Url(), FMaintenant - 1, "actualisation-a");
  // Each answer names its own access and refresh tokens, so the final settings show which of the
  // two was kept.
  FPointTerm.Programmer({TPointTermJetonSimule::JetonAccorde("jeton-pour-a", 3600, "a2"),
                         TPointTermJetonSimule::JetonAccorde("jeton-pour-b", 3600, "b2")});
  FPointTerm.Retenir();
  EXPECT_EQ(Verifier(false), ejoActualisationEnCours);
  // The first request must have left with the old token before the settings are edited, or there
  // would be no change during a request to test.
  ASSERT_EQ(FPointTerm.AttendreRequetes(1), 1u);
  // The user enters another refresh token meanwhile.
  FConfig->Config.ConfigOAuth.JetonActualisation = TypeMotDePasseChiffre::Create("actualisation-b");
  FConfig->Ecritures = 0;
  FPointTerm.Relacher();
  AttendreFin();
  // The first answer was dropped; the follow-up asked again with the new settings.
  EXPECT_EQ(Verifier(true), ejoJetonValide);
  ASSERT_EQ(FPointTerm.Requetes().size(), 2u);
  EXPECT_EQ(FPointTerm.Requetes()[1].Champs.at("refresh_token"), "actualisation-b");
  EXPECT_EQ(FConfig->Ecritures, 1) << "only the second answer was written";
  EXPECT_EQ(FConfig->Config.ConfigOAuth.JetonAcces.Valeur(), "jeton-pour-b");
}

// The storage is released right after a request has ended, and the service is then examined on its
// own.
TEST_F(Actualisation, DestructionPendantLaRequete)
{
  FConfig->Config = ConfigJeton(FPointTerm.Url(), FMaintenant - 1, "actualisation");
  FPointTerm.Retenir();
  EXPECT_EQ(Verifier(false), ejoActualisationEnCours);
  ASSERT_EQ(FPointTerm.AttendreRequetes(1), 1u);
  // This separate reference keeps the service alive after the storage has gone, so that its state
  // can still be asked.
  TRef<IServiceKovalinActualisationJetonsOAuthSmtp> service(FStockage->ServiceActualisation());
  FPointTerm.Relacher();
  // The request holds the storage until its end; then the storage can go, the service stopped.
  AttendreFin();
  FStockage = nullptr;
  EXPECT_FALSE(service->GetActif());
  // The answer was written before the storage went, and the fixture's reference to the
  // configuration lets it be read here.
  EXPECT_EQ(FConfig->Ecritures, 1);
}

// The answer's interpretation is tested without a server. Accepted are status 200, the lower-case
// type application/json with or without parameters, a complete JSON body, an access token and a
// duration given as a number or as numeric text.
TEST(ActualisationJetonsOAuthSmtp, LectureDeLaReponse)
{
  struct Cas
  {
    const char* Nom;
    std::string Statut, Type, Corps;
    bool Accepte;
  } cas[] = {
      {"jeton", "200", "application/json; charset=utf-8", R"({"access_token":"a","expires_in":60})", true},
      {"durée en texte", "200", "application/json", R"({"access_token":"a","expires_in":"60"})", true},
      {"durée non numérique", "200", "application/json", R"({"access_token":"a","expires_in":"bientôt"})", false},
      {"sans durée", "200", "application/json", R"({"access_token":"a"})", false},
      {"sans jeton", "200", "application/json", R"({"expires_in":60})", false},
      {"JSON tronqué", "200", "application/json", R"({"access_token":"a","expires_in":60)", false},
      {"type texte", "200", "text/plain", R"({"access_token":"a","expires_in":60})", false},
      {"type en capitales", "200", "Application/JSON", R"({"access_token":"a","expires_in":60})", false},
      {"statut 201", "201", "application/json", R"({"access_token":"a","expires_in":60})", false},
  };
  for (const Cas& c : cas)
  {
    // A new configuration for each case starts with an expiry of 0, which is how a refused answer
    // shows that it wrote nothing.
    TypeConfigOAuthSmtp o;
    o.JetonActualisation = TypeMotDePasseChiffre::Create("garde");
    EXPECT_EQ(InterpreterReponseActualisation(c.Corps, c.Statut, c.Type, o, 1000), c.Accepte) << c.Nom;
    if (c.Accepte)
    {
      // The current time passed in is 1000, and 60 seconds are 60000 ms: 1000 + 60000 = 61000.
      EXPECT_EQ(o.ExpirationJetonAcces, 61000) << c.Nom;
      EXPECT_EQ(o.JetonActualisation.Valeur(), "garde") << c.Nom;
    }
    else
      EXPECT_EQ(o.ExpirationJetonAcces, 0) << c.Nom << ": nothing written";
  }
  TypeConfigOAuthSmtp vide;
  vide.InitialiserValeursChiffrees();
  const TBytes corps = ConstruireRequeteActualisation(vide);
  // Empty values do not drop their fields: all four names are sent, in this order.
  EXPECT_EQ(std::string(corps.begin(), corps.end()), "grant_type=refresh_token&client_id=&client_secret=&refresh_token=");
  // The space becomes a plus, so a real plus has to be escaped as %2B; é gives its two UTF-8
  // bytes, C3 and A9, and the tilde stays as it is.
  EXPECT_EQ(EncoderValeurFormulaire("a b+c/é~"), "a+b%2Bc%2F%C3%A9~");
}
}  // namespace parametres_smtp_test

namespace parametres_smtp_test
{
// The synchronous refresh the screens wait for. A token endpoint in plain HTTP gets no
// request at all: the body carries the client secret and the refresh token.
TEST(ActualisationJetonsOAuthSmtp, RequeteSynchrone)
{
  // The argument chooses the transport: false serves plain HTTP, true serves HTTPS with a
  // certificate the sessions must be told to trust.
  TPointTermJetonSimule clair(false), chiffre(true);
  ASSERT_EQ(clair.Echec(), "");
  ASSERT_EQ(chiffre.Echec(), "");
  // A writable array, because mkdtemp replaces the six X characters in place with the name it
  // created.
  char m[] = "/tmp/kvsyncXXXXXX";
  const std::string dossier = ::mkdtemp(m);
  {
    // The sessions live in this inner block so that they are released before their folder is
    // removed at the end.
    auto sessions = NouveauRef<TSessionsClientsHttp>(dossier + "/", "Essai/1.0");
    TypeConfigOAuthSmtp enClair = ConfigJeton(clair.Url(), 0, "r1").ConfigOAuth;
    EXPECT_FALSE(ActualiserJetonsOAuthSmtp(sessions.get(), nullptr, enClair));
    EXPECT_TRUE(clair.Requetes().empty());
    // A refused call leaves the configuration as it was, so the refresh token can still serve
    // later.
    EXPECT_EQ(enClair.JetonActualisation.Valeur(), "r1");

    sessions->DefinirAutoritesDeConfiance(chiffre.FichierCertificat());
    TypeConfigOAuthSmtp o = ConfigJeton(chiffre.Url(), 0, "r1").ConfigOAuth;
    chiffre.Programmer({TPointTermJetonSimule::JetonAccorde("jeton-sync", 600, "r2"),
                        TPointTermJetonSimule::Erreur(400, "invalid_grant")});
    // This function takes no clock, so the real tick count is read beforehand and the expiry is
    // checked as a lower bound: 600 seconds later at the earliest.
    const std::int64_t avant = TickCountActuel();
    ASSERT_TRUE(ActualiserJetonsOAuthSmtp(sessions.get(), nullptr, o));
    EXPECT_EQ(o.JetonAcces.Valeur(), "jeton-sync");
    EXPECT_EQ(o.JetonActualisation.Valeur(), "r2");
    EXPECT_GE(o.ExpirationJetonAcces, avant + 600000);
    EXPECT_EQ(chiffre.Requetes().at(0).Champs.at("refresh_token"), "r1");
    EXPECT_FALSE(ActualiserJetonsOAuthSmtp(sessions.get(), nullptr, o)) << "rejected";
    EXPECT_EQ(o.JetonAcces.Valeur(), "jeton-sync") << "unchanged";
    // An address that cannot be parsed gives false like any other failure, so the caller has a
    // single outcome to handle.
    o.PointTermJeton = "pas une adresse";
    EXPECT_FALSE(ActualiserJetonsOAuthSmtp(sessions.get(), nullptr, o));
  }
  std::filesystem::remove_all(dossier);
}
}  // namespace parametres_smtp_test
