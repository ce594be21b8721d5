// The OAuth2 token retrieval against the stand-in provider and browser gateway, over
// HTTP and HTTPS: the authorisation address, the gateway's calls and control value, the
// callback's state, the device grant's polls, the refresh, and what a failure leaves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/mail/FicheLancementAuthNavigateur.h"
#include "console/mail/IntfPasserelleNavigateur.h"
#include "console/mail/RecuperateurJetonOAuth2ClientGraphique.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "platform/core/BoucleEvenements.h"
#include "framework/core/CustomTraceur.h"
#include "framework/core/Dates.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/transport/ClientHttp.h"
#include "platform/gui/BoucleQt.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tools/PointTermJetonSimule.h"

namespace recuperateur_jetons_test
{
using outils::TPointTermJetonSimule;

// Records the periods asked and ticks every few milliseconds; AQuandTic runs at each tick
// before the dialog's own handler, with the dialog shown.
class THorlogeEssai : public TInterfacedObject, public virtual IHorlogeInterrogation
{
  KV_CLASSE(THorlogeEssai, TInterfacedObject)
  KV_INTERFACES(IHorlogeInterrogation)
  void Demarrer(std::int32_t AIntervalleMs, std::function<void()> ATic) override
  {
    // The period asked is only recorded; the timer below runs every 5 ms, so a dialog that asks
    // for 5000 ms is polled without the wait.
    Intervalles.push_back(AIntervalleMs);
    // Drops the handler of an earlier start; otherwise the one timer would run both at each tick.
    FTimer.disconnect();
    QObject::connect(&FTimer, &QTimer::timeout, [this, ATic] {
      ++Tics;
      if (QuandTic) QuandTic();
      ATic();
    });
    FTimer.start(5);
  }
  void Arreter() override { FTimer.stop(); }

  std::vector<std::int32_t> Intervalles;
  std::int32_t Tics = 0;
  std::function<void()> QuandTic;

private:
  QTimer FTimer;
};
KV_CLASSE_IMPL(THorlogeEssai)

TFicheLancementAuthNavigateur* FicheOuverte()
{
  // Null when no modal dialog is open or when it is of another class; the tick handlers test for
  // that before using it.
  return dynamic_cast<TFicheLancementAuthNavigateur*>(QApplication::activeModalWidget());
}

// What a completion reported. The fields start with recognisable values that Lancer hands to the
// operation, so VerifierInchanges can tell tokens left alone from tokens replaced or emptied.
struct TypeResultat
{
  bool Ok = false;
  bool AvecJetons = false;
  TypeMotDePasseChiffre JetonAcces = TypeMotDePasseChiffre::Create("ancien-acces");
  TypeMotDePasseChiffre JetonActualisation = TypeMotDePasseChiffre::Create("ancien-actualisation");
  std::int64_t Expiration = 42;
  std::string Erreur;
};

class RecuperateurJetons : public ::testing::TestWithParam<bool>
{
protected:
  RecuperateurJetons() : FPointTerm(GetParam()) {}
  void SetUp() override
  {
    ASSERT_EQ(FPointTerm.Echec(), "");
    FBoucle = CreerBoucleQt();
    FBouclePrecedente = BouclePrincipale();
    DefinirBouclePrincipale(FBoucle.get());
    FSession = std::make_unique<TSessionClientsHttp>(TypeInfoCreationSessionClientsHttp{"Essai/1.0", {}, false, false, false});
    if (GetParam()) FSession->DefinirAutoritesDeConfiance(FPointTerm.FichierCertificat());
    FCleAvant = OptionsCommunProduits.ClePasserelleNavigateur;
    OptionsCommunProduits.ClePasserelleNavigateur = TPointTermJetonSimule::CLE_PASSERELLE;
    FHorloge = NouveauRef<THorlogeEssai>();
  }
  void TearDown() override
  {
    OptionsCommunProduits.ClePasserelleNavigateur = FCleAvant;
    FHorloge = nullptr;
    FSession.reset();
    // The previous loop is restored last, after the clock and the session are let go, and FBoucle
    // itself is destroyed later with the fixture.
    DefinirBouclePrincipale(FBouclePrecedente);
  }

  std::unique_ptr<TRecuperateurJetonsOAuth2ClientGraphique> Recuperateur(
      TypeScenarioOAuth AScenario, const std::string& AAutorisation, const std::string& ASecret,
      const std::string& AEtendue, bool APkce, const std::string& ALoginHint = "ann@exemple.test")
  {
    auto r = std::make_unique<TRecuperateurJetonsOAuth2ClientGraphique>(
        FSession.get(), AScenario, FPointTerm.UrlPasserelle(), AAutorisation,
        FPointTerm.UrlPeripherique(), FPointTerm.Url(), TypeLoginChiffre::Create("client-1"),
        TypeMotDePasseChiffre::Create(ASecret), AEtendue, ALoginHint, APkce, "<p>Explications</p>");
    r->DefinirHorlogeInterrogation(FHorloge.get());
    return r;
  }

  using TJetons = TRecuperateurJetonsOAuth2ClientGraphique::TJetons;
  using TFin = TRecuperateurJetonsOAuth2ClientGraphique::TFin;
  // AOperation started with the values below, its completion awaited on the loop.
  template <class F>
  TypeResultat Lancer(F AOperation)
  {
    TypeResultat r;
    TJetons jetons;
    jetons.AvecJetons = r.AvecJetons;
    jetons.JetonAcces = r.JetonAcces;
    jetons.JetonActualisation = r.JetonActualisation;
    jetons.ExpirationJetonAcces = r.Expiration;
    bool fini = false;
    AOperation(jetons, [&](const std::exception_ptr& AErreur, const TJetons& AJetons) {
      EXPECT_FALSE(fini) << "one completion";
      fini = true;
      // Copied before the error is looked at, so that a failed operation also shows which tokens
      // it hands back.
      r.Ok = AJetons.RecuperationOk;
      r.AvecJetons = AJetons.AvecJetons;
      r.JetonAcces = AJetons.JetonAcces;
      r.JetonActualisation = AJetons.JetonActualisation;
      r.Expiration = AJetons.ExpirationJetonAcces;
      if (!AErreur) return;
      try
      {
        std::rethrow_exception(AErreur);
      }
      catch (const std::exception& e)
      {
        r.Erreur = e.what();
      }
    });
    // Even a refusal decided without any request must arrive through the loop, so a caller can
    // finish its own work after the call before the completion runs.
    EXPECT_FALSE(fini) << "heard later, never within the call";
    EXPECT_TRUE(essai::AttendreQue(*FBoucle, [&] { return fini; }, 60000));
    return r;
  }
  TypeResultat CodeGrant(TRecuperateurJetonsOAuth2ClientGraphique& ARecuperateur, TCustomTraceur* ATraceur = nullptr)
  {
    return Lancer([&](TJetons AJetons, TFin AFin) {
      ARecuperateur.DemanderJetonsCodeGrant(nullptr, ATraceur, std::move(AJetons), std::move(AFin));
    });
  }
  TypeResultat DeviceGrant(TRecuperateurJetonsOAuth2ClientGraphique& ARecuperateur, TCustomTraceur* ATraceur = nullptr)
  {
    return Lancer([&](TJetons AJetons, TFin AFin) {
      ARecuperateur.DemanderJetonsDeviceGrant(nullptr, ATraceur, std::move(AJetons), std::move(AFin));
    });
  }
  TypeResultat Actualisation(TRecuperateurJetonsOAuth2ClientGraphique& ARecuperateur)
  {
    return Lancer([&](TJetons AJetons, TFin AFin) { ARecuperateur.ActualiserJetons(std::move(AJetons), std::move(AFin)); });
  }
  std::vector<std::string> Chemins() const
  {
    std::vector<std::string> r;
    for (const auto& q : FPointTerm.Requetes()) r.push_back(q.Chemin);
    return r;
  }
  // Compares with the starting values of TypeResultat: a failed or cancelled operation must hand
  // back the caller's tokens, flag and expiry as it received them, with Ok false.
  static void VerifierInchanges(const TypeResultat& R, const std::string& ACas)
  {
    EXPECT_FALSE(R.Ok) << ACas;
    EXPECT_FALSE(R.AvecJetons) << ACas;
    EXPECT_EQ(R.JetonAcces.Valeur(), "ancien-acces") << ACas;
    EXPECT_EQ(R.JetonActualisation.Valeur(), "ancien-actualisation") << ACas;
    EXPECT_EQ(R.Expiration, 42) << ACas;
  }

  TPointTermJetonSimule FPointTerm;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  IBoucleEvenements* FBouclePrecedente = nullptr;
  std::unique_ptr<TSessionClientsHttp> FSession;
  TRef<THorlogeEssai> FHorloge;
  std::string FCleAvant;
};

// Runs the code grant twice with opposite settings, then checks three things in turn: the address
// opened for the authorisation, the calls to the gateway, and the exchange of the code for tokens.
TEST_P(RecuperateurJetons, CodeGrantAdresseDAutorisationEtEchange)
{
  struct Cas
  {
    const char* Nom;
    std::string Autorisation;
    // The first case's secret ends in & and =, which would split the form body unless encoded; it
    // is compared below after decoding.
    std::string Secret, Etendue;
    bool Pkce;
  } cas[] = {
      {"sans requête, secret, étendue, PKCE", FPointTerm.UrlAutorisation(), "s3cret&=", "https://r/SMTP.Send offline_access",
       true},
      {"avec requête, ni secret ni étendue, sans PKCE", FPointTerm.UrlAutorisation() + "?tenant=t1", "", "", false},
  };
  for (const Cas& c : cas)
  {
    FPointTerm.Programmer({TPointTermJetonSimule::JetonAccorde("acces-" + std::string(c.Nom), 3600, "actualisation-1")});
    const std::size_t avant = FPointTerm.Requetes().size();
    const std::int64_t debut = TickCountActuel();
    auto recuperateur = Recuperateur(soaCodeGrant, c.Autorisation, c.Secret, c.Etendue, c.Pkce);
    const TypeResultat r = CodeGrant(*recuperateur);
    ASSERT_EQ(r.Erreur, "") << c.Nom;
    EXPECT_TRUE(r.Ok) << c.Nom;
    EXPECT_TRUE(r.AvecJetons) << c.Nom;
    EXPECT_EQ(r.JetonAcces.Valeur(), "acces-" + std::string(c.Nom)) << c.Nom;
    EXPECT_EQ(r.JetonActualisation.Valeur(), "actualisation-1") << c.Nom;
    // The 3600 seconds of the answer become 3600000 ms added to a tick count read during the
    // operation, so the expiry lies between the bounds computed from the ticks before and after
    // it.
    EXPECT_GE(r.Expiration, debut + 3600 * 1000) << c.Nom;
    EXPECT_LE(r.Expiration, TickCountActuel() + 3600 * 1000) << c.Nom;

    // The address: the endpoint's own query kept, ours after "&" or "?", in order.
    const std::string url = FPointTerm.UrlRedirection();
    // An address that ends in ?tenant=t1 goes on with &response_type=code; one without a query
    // goes on with ?response_type=code.
    const bool avecRequete = c.Autorisation.find('?') != std::string::npos;
    EXPECT_EQ(url.rfind(c.Autorisation + (avecRequete ? "&" : "?") + "response_type=code&client_id=client-1&redirect_uri=", 0), 0u)
        << url;
    const auto champs = FPointTerm.ChampsRedirection();
    EXPECT_EQ(champs.at("redirect_uri"), FPointTerm.UrlPasserelle() + "/callback") << c.Nom;
    EXPECT_EQ(champs.at("login_hint"), "ann@exemple.test") << c.Nom;
    EXPECT_EQ(champs.at("state").size(), 14u) << c.Nom;
    // The address is meant for a browser, so the secret must not be in it.
    EXPECT_EQ(champs.count("client_secret"), 0u) << c.Nom;
    EXPECT_EQ(champs.count("scope"), c.Etendue.empty() ? 0u : 1u) << c.Nom;
    if (!c.Etendue.empty()) {
      EXPECT_EQ(champs.at("scope"), c.Etendue);
    }
    EXPECT_EQ(champs.count("code_challenge"), c.Pkce ? 1u : 0u) << c.Nom;
    EXPECT_EQ(url.find("code_challenge_method=S256&code_challenge=") != std::string::npos, c.Pkce) << c.Nom;

    // The gateway's calls, then the exchange that the stand-in accepted (code, redirect, PKCE).
    const auto requetes = FPointTerm.Requetes();
    // One init, two polls and the token exchange. The first poll brings no callback yet, so the
    // same body is sent again.
    ASSERT_EQ(requetes.size() - avant, 4u) << c.Nom;
    const std::string p = "/passerelle";
    EXPECT_EQ(requetes[avant].Chemin, p + "/init");
    EXPECT_EQ(requetes[avant].TypeContenu, "application/json; charset=utf-8");
    EXPECT_EQ(requetes[avant].Champs.at("control"),
              CalculerControle(url, "state=" + champs.at("state"), TPointTermJetonSimule::CLE_PASSERELLE));
    EXPECT_EQ(requetes[avant + 1].Chemin, p + "/pull");
    EXPECT_EQ(requetes[avant + 2].Chemin, p + "/pull");
    EXPECT_EQ(requetes[avant + 2].Corps, requetes[avant + 1].Corps);
    const auto& echange = requetes[avant + 3];
    EXPECT_EQ(echange.Chemin, "/oauth2/v2.0/token");
    EXPECT_EQ(echange.TypeContenu, "application/x-www-form-urlencoded");
    EXPECT_EQ(echange.Corps.rfind("grant_type=authorization_code&client_id=client-1", 0), 0u) << echange.Corps;
    EXPECT_EQ(echange.Champs.at("code"), TPointTermJetonSimule::CODE_AUTORISATION);
    // An empty secret is left out of the body altogether and not sent as an empty field.
    EXPECT_EQ(echange.Champs.count("client_secret"), c.Secret.empty() ? 0u : 1u) << c.Nom;
    if (!c.Secret.empty()) {
      EXPECT_EQ(echange.Champs.at("client_secret"), c.Secret);
    }
    EXPECT_EQ(echange.Champs.count("code_verifier"), c.Pkce ? 1u : 0u) << c.Nom;
    if (c.Pkce) {
      // 43 characters is the shortest verifier that PKCE (RFC 7636) allows.
      EXPECT_EQ(echange.Champs.at("code_verifier").size(), 43u);
    }
    // The scope travels only in the authorisation address; the exchange does not repeat it.
    EXPECT_EQ(echange.Champs.count("scope"), 0u);
    EXPECT_EQ(FHorloge->Intervalles.back(), 5000) << c.Nom;
  }
}

// The callback's parameters are matched by whole names: neither authcode nor xcode counts as code.
// In the returns below, {state} stands for the true state parameter of the request. One wrong
// state is enough to refuse, even next to the right one, and a refusal comes before the code is
// exchanged.
TEST_P(RecuperateurJetons, CodeGrantRetourDuCallback)
{
  struct Cas
  {
    const char* Nom;
    std::string Retour;
    std::string Erreur;  // empty: accepted
  } cas[] = {
      {"code après un nom plus long", "{state}&authcode=autre&code=code-autorisation-1&x=y", ""},
      {"état différent", "state=AAAAAAAAAAAAAA&code=code-autorisation-1",
       "Réponse refusée : le paramètre \"state\" du retour de l'autorisation ne correspond pas à la demande."},
      {"état absent", "code=code-autorisation-1&session_state=s1",
       "Réponse refusée : le paramètre \"state\" est absent du retour de l'autorisation."},
      {"deux états", "{state}&code=code-autorisation-1&state=AAAAAAAAAAAAAA",
       "Réponse refusée : le paramètre \"state\" du retour de l'autorisation ne correspond pas à la demande."},
      {"sans code", "{state}&error=access_denied&xcode=1",
       "Réponse incorrecte du serveur, le code d'autorisation n'est pas spécifié."},
  };
  for (const Cas& c : cas)
  {
    FPointTerm.DefinirRetourCallback(c.Retour);
    const std::size_t avant = FPointTerm.Requetes().size();
    auto recuperateur = Recuperateur(soaCodeGrant, FPointTerm.UrlAutorisation(), "", "offline_access", true);
    const TypeResultat r = CodeGrant(*recuperateur);
    EXPECT_EQ(r.Erreur, c.Erreur) << c.Nom;
    // Init and two polls take three requests in every case, so what remains is the number of token
    // exchanges: 4 - 3 = 1 when accepted, 3 - 3 = 0 when refused.
    const std::size_t echanges = FPointTerm.Requetes().size() - avant - 3;
    if (c.Erreur.empty())
    {
      EXPECT_TRUE(r.Ok) << c.Nom;
      EXPECT_EQ(echanges, 1u) << c.Nom;
    }
    else
    {
      VerifierInchanges(r, c.Nom);
      EXPECT_EQ(echanges, 0u) << c.Nom << ": nothing exchanged";
    }
  }
}

TEST_P(RecuperateurJetons, CodeGrantCleDeControleEtRejetDeLaPasserelle)
{
  // The gateway now checks with another key than the one in OptionsCommunProduits, so the control
  // value of the init request does not match.
  FPointTerm.DefinirClePasserelle("une-autre-cle-de-20c");
  auto recuperateur = Recuperateur(soaCodeGrant, FPointTerm.UrlAutorisation(), "", "offline_access", true);
  const TypeResultat r = CodeGrant(*recuperateur);
  EXPECT_EQ(r.Erreur, "Rejet de la demande de jeton (code 403, Forbidden). Message du serveur :\r\ncontrol");
  VerifierInchanges(r, "clé différente");
  // Nothing follows the refused init: no poll, no cancel, no exchange.
  EXPECT_EQ(Chemins(), std::vector<std::string>{"/passerelle/init"});
}

TEST_P(RecuperateurJetons, CodeGrantAnnuleEnvoieCancel)
{
  // More waiting answers than the test can use up, so only the click ends the polling.
  FPointTerm.DefinirAttentesPasserelle(1000000);
  // Closed once a poll has reached the gateway ("/init" came first).
  bool clique = false;
  FHorloge->QuandTic = [this, &clique] {
    // The tick comes every 5 ms, so clique keeps the button from being pressed again. With fewer
    // than two requests recorded, no poll has arrived and there would be no body to compare the
    // cancel with.
    if (clique || FPointTerm.Requetes().size() < 2) return;
    if (TFicheLancementAuthNavigateur* f = FicheOuverte())
    {
      clique = true;
      QTest::mouseClick(f->BtnAnnuler(), Qt::LeftButton);
    }
  };
  auto recuperateur = Recuperateur(soaCodeGrant, FPointTerm.UrlAutorisation(), "", "offline_access", false);
  const TypeResultat r = CodeGrant(*recuperateur);
  // Cancelling is not an error: the text is empty, and only Ok being false tells it from a
  // success.
  EXPECT_EQ(r.Erreur, "");
  VerifierInchanges(r, "annulé");
  const auto requetes = FPointTerm.Requetes();
  ASSERT_GE(requetes.size(), 3u);
  EXPECT_EQ(requetes.back().Chemin, "/passerelle/cancel");
  EXPECT_EQ(requetes.back().Corps, requetes[1].Corps) << "the poll's body";
  EXPECT_EQ(requetes.back().Champs.at("code"), "demande-1");
  for (const auto& q : requetes) EXPECT_NE(q.Chemin, "/oauth2/v2.0/token");
}

// An authorization_pending answer keeps the polling going although its status is 400. Two of them
// and a success make three polls, which with the device request gives the four requests counted
// below.
TEST_P(RecuperateurJetons, DeviceGrantEnAttentePuisSucces)
{
  FPointTerm.Programmer({TPointTermJetonSimule::Erreur(400, "authorization_pending"),
                         TPointTermJetonSimule::Erreur(400, "authorization_pending"),
                         TPointTermJetonSimule::JetonAccorde("acces-peripherique", 1800, "actualisation-peripherique")});
  std::string adresse;
  // The address is read while the dialog is open, since FicheOuverte finds nothing once the
  // operation has ended.
  FHorloge->QuandTic = [&] {
    if (TFicheLancementAuthNavigateur* f = FicheOuverte()) adresse = f->EdUrl()->text().toStdString();
  };
  const std::string trace = ::testing::TempDir() + "trace-peripherique.log";
  std::filesystem::remove(trace);
  // Declared outside the block so that it outlives the tracer, which is destroyed before the trace
  // file is read.
  TypeResultat r;
  {
    TCustomTraceur traceur(trace);
    auto recuperateur = Recuperateur(soaDeviceGrant, "", "s3cret", "offline_access", false);
    r = DeviceGrant(*recuperateur, &traceur);
  }
  ASSERT_EQ(r.Erreur, "");
  EXPECT_TRUE(r.Ok);
  EXPECT_TRUE(r.AvecJetons);
  EXPECT_EQ(r.JetonAcces.Valeur(), "acces-peripherique");
  EXPECT_EQ(r.JetonActualisation.Valeur(), "actualisation-peripherique");
  EXPECT_EQ(adresse, FPointTerm.Url().substr(0, FPointTerm.Url().find("/oauth2")) + "/device?user_code=WXYZ-1234");
  // Exactly one entry: a pending answer does not start the clock again or change its period.
  EXPECT_EQ(FHorloge->Intervalles, std::vector<std::int32_t>{5000});

  const auto requetes = FPointTerm.Requetes();
  ASSERT_EQ(requetes.size(), 4u);
  EXPECT_EQ(requetes[0].Chemin, "/oauth2/v2.0/devicecode");
  // The @ is percent-encoded as %40. The secret given to Recuperateur appears only in the polls
  // below.
  EXPECT_EQ(requetes[0].Corps, "client_id=client-1&scope=offline_access&login_hint=ann%40exemple.test")
      << "no secret in the device request";
  for (std::size_t i = 1; i < 4; ++i)
  {
    EXPECT_EQ(requetes[i].Chemin, "/oauth2/v2.0/token");
    EXPECT_EQ(requetes[i].Corps, "client_id=client-1&client_secret=s3cret&device_code=code-peripherique-1&grant_type="
                                 "urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
  }

  // The trace shows the polls and the answer, never the tokens nor the device code.
  std::ifstream f(trace);
  std::stringstream contenu;
  contenu << f.rdbuf();
  const std::string texte = contenu.str();
  EXPECT_NE(texte.find("[TFicheLancementAuthNavigateur.tmPullTimer]"), std::string::npos) << texte;
  EXPECT_NE(texte.find("[TRecuperateurJetonsOAuth2ClientGraphique.InterpreterReponse]"), std::string::npos) << texte;
  EXPECT_NE(texte.find("\"access_token\":\"***\""), std::string::npos) << texte;
  for (const char* secret : {"acces-peripherique", "actualisation-peripherique"})
    EXPECT_EQ(texte.find(secret), std::string::npos) << secret;
}

// The interval comes in seconds and is asked of the clock in milliseconds: 3 gives 3000, also when
// quoted. A fraction, a word, nothing or zero gives the default of 5000.
TEST_P(RecuperateurJetons, DeviceGrantIntervalle)
{
  struct Cas
  {
    const char* Intervalle;
    std::int32_t Attendu;
  } cas[] = {{"3", 3000}, {"\"3\"", 3000}, {"2.5", 5000}, {"\"vite\"", 5000}, {"", 5000}, {"0", 5000}};
  for (const Cas& c : cas)
  {
    // With false the answer lacks the complete verification address, which is why the dialog's
    // field is expected to be empty.
    FPointTerm.ProgrammerPeripherique(FPointTerm.ReponsePeripherique(false, c.Intervalle));
    FPointTerm.Programmer({TPointTermJetonSimule::JetonAccorde("a", 60, "r")});
    // The question mark shows whether the dialog was read at all: an empty text can come only from
    // the tick handler.
    std::string adresse = "?";
    FHorloge->QuandTic = [&] {
      if (TFicheLancementAuthNavigateur* f = FicheOuverte()) adresse = f->EdUrl()->text().toStdString();
    };
    FHorloge->Intervalles.clear();
    auto recuperateur = Recuperateur(soaDeviceGrant, "", "", "offline_access", false);
    const TypeResultat r = DeviceGrant(*recuperateur);
    EXPECT_EQ(r.Erreur, "") << c.Intervalle;
    EXPECT_EQ(FHorloge->Intervalles, std::vector<std::int32_t>{c.Attendu}) << c.Intervalle;
    EXPECT_EQ(adresse, "") << "no complete verification address";
  }
}

// Each case breaks one step of the device grant: the device request, the token answer's status,
// its media type or one of its fields. All of them must leave the tokens as they were, even where
// the answer already held an access token.
TEST_P(RecuperateurJetons, DeviceGrantRefusEtReponsesIncorrectes)
{
  using P = TPointTermJetonSimule;
  const P::TReponse sansUserCode{200, "application/json", "{\"device_code\":\"d\",\"verification_uri\":\"u\",\"expires_in\":9}"};
  const P::TReponse sansExpiration{200, "application/json", "{\"access_token\":\"a\",\"refresh_token\":\"r\"}"};
  const P::TReponse expirationTexte{200, "application/json", "{\"access_token\":\"a\",\"expires_in\":\"bientôt\",\"refresh_token\":\"r\"}"};
  // Refused here, whereas a refresh accepts the same omission and keeps the old refresh token.
  const P::TReponse sansActualisation{200, "application/json", "{\"access_token\":\"a\",\"expires_in\":60}"};
  // The declared type is JSON, so the media type check passes and the failure comes from the
  // missing access_token; the HTML cases are stopped earlier by their type.
  const P::TReponse pasDuJson{200, "application/json", "<html>"};
  struct Cas
  {
    const char* Nom;
    std::optional<P::TReponse> Peripherique;
    P::TReponse Jeton;
    std::string Erreur;
  } cas[] = {
      {"slow_down", std::nullopt, P::Erreur(400, "slow_down", "Trop de demandes"),
       "Rejet de la demande de jeton (code 400, Bad Request). Message du serveur :\r\n"
       "{\"error\":\"slow_down\",\"error_description\":\"Trop de demandes\"}"},
      {"expired_token", std::nullopt, P::Erreur(400, "expired_token", "Le code a expiré"),
       "Rejet de la demande de jeton (code 400, Bad Request). Message du serveur :\r\n"
       "{\"error\":\"expired_token\",\"error_description\":\"Le code a expiré\"}"},
      {"jeton en HTML", std::nullopt, P::Html(200, "Bienvenue"),
       "Le serveur a répondu avec le type média text/html; charset=utf-8 et non application/json."},
      {"périphérique en HTML", P::Html(200, "Connexion"), P::JetonAccorde("a", 60, "r"),
       "Le serveur a répondu avec le type média text/html; charset=utf-8 et non application/json."},
      {"périphérique refusé", P::Erreur(400, "invalid_client"), P::JetonAccorde("a", 60, "r"),
       "Rejet de la demande de jeton (code 400, Bad Request). Message du serveur :\r\n{\"error\":\"invalid_client\"}"},
      {"sans user_code", sansUserCode, P::JetonAccorde("a", 60, "r"),
       "La réponse du serveur ne contient pas le paramètre \"user_code\" :\r\n" + sansUserCode.Corps},
      {"sans expires_in", std::nullopt, sansExpiration,
       "La réponse du serveur ne contient pas le paramètre \"expires_in\" :\r\n" + sansExpiration.Corps},
      {"expires_in en lettres", std::nullopt, expirationTexte, "'bientôt' n'est pas une valeur entière correcte"},
      {"sans refresh_token", std::nullopt, sansActualisation,
       "La réponse du serveur ne contient pas le paramètre \"refresh_token\" :\r\n" + sansActualisation.Corps},
      {"pas du JSON", std::nullopt, pasDuJson,
       "La réponse du serveur ne contient pas le paramètre \"access_token\" :\r\n<html>"},
  };
  for (const Cas& c : cas)
  {
    FPointTerm.ProgrammerPeripherique(c.Peripherique ? *c.Peripherique : FPointTerm.ReponsePeripherique(true, "1"));
    FPointTerm.Programmer({c.Jeton});
    auto recuperateur = Recuperateur(soaDeviceGrant, "", "", "offline_access", false);
    const TypeResultat r = DeviceGrant(*recuperateur);
    EXPECT_EQ(r.Erreur, c.Erreur) << c.Nom;
    VerifierInchanges(r, c.Nom);
  }
}

// A provider may leave refresh_token out of a refresh answer, in which case the one already held
// must survive, since it is what the next refresh has to send.
TEST_P(RecuperateurJetons, ActualisationGardeOuRemplaceLeJetonDActualisation)
{
  struct Cas
  {
    const char* Nom;
    TPointTermJetonSimule::TReponse Reponse;
    std::string Actualisation;
  } cas[] = {
      {"sans refresh_token", TPointTermJetonSimule::JetonAccorde("nouvel-acces", 600), "ancien-actualisation"},
      {"avec refresh_token", TPointTermJetonSimule::JetonAccorde("nouvel-acces", 600, "nouvelle-actualisation"),
       "nouvelle-actualisation"},
  };
  for (const Cas& c : cas)
  {
    FPointTerm.Programmer({c.Reponse});
    const std::size_t avant = FPointTerm.Requetes().size();
    auto recuperateur = Recuperateur(soaCodeGrant, FPointTerm.UrlAutorisation(), "", "", false);
    const TypeResultat r = Actualisation(*recuperateur);
    ASSERT_EQ(r.Erreur, "") << c.Nom;
    EXPECT_TRUE(r.Ok) << c.Nom;
    EXPECT_FALSE(r.AvecJetons) << c.Nom << ": left as it was";
    EXPECT_EQ(r.JetonAcces.Valeur(), "nouvel-acces") << c.Nom;
    EXPECT_EQ(r.JetonActualisation.Valeur(), c.Actualisation) << c.Nom;
    EXPECT_EQ(FPointTerm.Requetes()[avant].Corps,
              "grant_type=refresh_token&client_id=client-1&refresh_token=ancien-actualisation")
        << "no empty secret";
  }
}

// The token endpoint held: the call returns at once, the loop serves meanwhile, and the
// tokens are read from the answer once it comes, not before.
TEST_P(RecuperateurJetons, ActualisationRepondueTardEtLaBoucleServiteEntreTemps)
{
  FPointTerm.Programmer({TPointTermJetonSimule::JetonAccorde("acces-tardif", 600, "actualisation-tardive")});
  // Answers are held until Relacher, which leaves time to look at the state in between.
  FPointTerm.Retenir();
  const std::size_t avant = FPointTerm.Requetes().size();
  auto recuperateur = Recuperateur(soaCodeGrant, FPointTerm.UrlAutorisation(), "", "", false);
  bool fini = false;
  TJetons recus;
  TJetons jetons;
  jetons.JetonActualisation = TypeMotDePasseChiffre::Create("ancien-actualisation");
  // Called directly and not through Lancer, which would wait for the completion and could not look
  // at what happens before it.
  recuperateur->ActualiserJetons(jetons, [&](const std::exception_ptr& E, const TJetons& J) {
    EXPECT_FALSE(E);
    recus = J;
    fini = true;
  });
  EXPECT_TRUE(recuperateur->EnCours());
  ASSERT_EQ(FPointTerm.AttendreRequetes(avant + 1), avant + 1);
  // Tasks of the loop run while the answer is held.
  int servis = 0;
  for (int i = 0; i < 3; ++i) FBoucle->Poster([&servis] { ++servis; });
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return servis == 3; }, 10000));
  EXPECT_FALSE(fini) << "the answer is still held";
  FPointTerm.Relacher();
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return fini; }, 30000));
  EXPECT_TRUE(recus.RecuperationOk);
  EXPECT_EQ(recus.JetonAcces.Valeur(), "acces-tardif");
  EXPECT_EQ(recus.JetonActualisation.Valeur(), "actualisation-tardive");
  EXPECT_FALSE(recuperateur->EnCours());
}

// Let go while its request is held: the request is interrupted at once (the stand-in holds
// an answer ten seconds) and its completion never runs.
TEST_P(RecuperateurJetons, DetruitPendantUneRequeteSansCompletion)
{
  FPointTerm.Retenir();
  const std::size_t avant = FPointTerm.Requetes().size();
  auto recuperateur = Recuperateur(soaCodeGrant, FPointTerm.UrlAutorisation(), "", "", false);
  bool fini = false;
  TJetons jetons;
  jetons.JetonActualisation = TypeMotDePasseChiffre::Create("actualisation");
  recuperateur->ActualiserJetons(jetons, [&](const std::exception_ptr&, const TJetons&) { fini = true; });
  ASSERT_EQ(FPointTerm.AttendreRequetes(avant + 1), avant + 1);
  // Measured around the destruction alone: less than 5 seconds, against the ten an answer is held,
  // means that the destructor broke off the request.
  const std::int64_t debut = TickCountActuel();
  recuperateur.reset();
  EXPECT_LT(TickCountActuel() - debut, 5000) << "interrupted, not awaited";
  // The worker was awaited: whatever it posted comes before this task.
  bool apres = false;
  // Tasks run in the order they were posted, so once this one has run, a completion posted earlier
  // would have been seen.
  FBoucle->Poster([&apres] { apres = true; });
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return apres; }, 10000));
  EXPECT_FALSE(fini);
  FPointTerm.Relacher();
}

// These tests run under HTTPS only, because plain HTTP endpoints are refused before any request,
// as the suite below checks.
INSTANTIATE_TEST_SUITE_P(Https, RecuperateurJetons, ::testing::Values(true));

// The same stand-in in plain HTTP: the token and device endpoints receive the client
// secret, the codes and the tokens, so an "http://" one is refused before any request
// (the gateway's and the provider's alike), each operation leaving the tokens as they were.
class RecuperateurJetonsHttp : public RecuperateurJetons
{
};

TEST_P(RecuperateurJetonsHttp, PointsDeTerminaisonHttpRefuses)
{
  // The message names the endpoint refused: the token address for the code grant and the refresh,
  // the device address for the device grant, whose first request would go there.
  const std::string refus = "Le point de terminaison OAuth \"" + FPointTerm.Url() +
                            "\" n'est pas une adresse https:// : rien ne lui a été envoyé.";
  const std::string refusPeripherique = "Le point de terminaison OAuth \"" + FPointTerm.UrlPeripherique() +
                                        "\" n'est pas une adresse https:// : rien ne lui a été envoyé.";
  auto code = Recuperateur(soaCodeGrant, FPointTerm.UrlAutorisation(), "s", "smtp", true);
  auto appareil = Recuperateur(soaDeviceGrant, FPointTerm.UrlAutorisation(), "s", "smtp", false);
  // The operations run while the table is being built, in the order of the rows, each waited for
  // by Lancer; the loop then only compares. The retriever code serves two rows, one after the
  // other.
  const struct
  {
    const char* Nom;
    TypeResultat Resultat;
    std::string Erreur;
  } cas[] = {
      {"code", CodeGrant(*code), refus},
      {"appareil", DeviceGrant(*appareil), refusPeripherique},
      {"actualisation", Actualisation(*code), refus},
  };
  for (const auto& c : cas)
  {
    EXPECT_EQ(c.Resultat.Erreur, c.Erreur) << c.Nom;
    VerifierInchanges(c.Resultat, c.Nom);
  }
  // Checked after all three: not even the gateway's init was sent, although its address is not the
  // one named in the message.
  EXPECT_TRUE(FPointTerm.Requetes().empty());
}

INSTANTIATE_TEST_SUITE_P(Http, RecuperateurJetonsHttp, ::testing::Values(false));

TEST(PasserelleNavigateur, ControleEtMasquage)
{
  // Fixed results pin the calculation that the gateway has to repeat; a change to the order or
  // encoding of the inputs would show here before it broke the exchange.
  EXPECT_EQ(CalculerControle("https://a/b?x=1", "state=abc", "cle-passerelle-essai"),
            "94394A796E2A03C793B89E54DFC3BFB2C95134A9F54CF47FFDE903B26DBFA1FB");
  EXPECT_EQ(CalculerControle("é", "", ""), "47EF3917DFF29AF9EF7CB1462D5FA9748FCAC3A994E61A2111005CEA2D843E34");

  // Only whole names count: x_access_token is left alone. An escaped quote does not end a value,
  // so the token containing one is masked entirely. Spaces around the colon, token_type and
  // user_code stay as they are, and so does a text without any secret field.
  struct Cas
  {
    std::string Entree, Sortie;
  } cas[] = {
      {R"({"access_token":"a\"b","token_type":"Bearer","refresh_token" : "r","id_token":"i","expires_in":3600})",
       R"({"access_token":"***","token_type":"Bearer","refresh_token" : "***","id_token":"***","expires_in":3600})"},
      {R"({"device_code":"d","user_code":"U"})", R"({"device_code":"***","user_code":"U"})"},
      {"client_id=c&device_code=d1&grant_type=x", "client_id=c&device_code=***&grant_type=x"},
      {"refresh_token=r&x_access_token=keep", "refresh_token=***&x_access_token=keep"},
      {"{\"error\":\"authorization_pending\"}", "{\"error\":\"authorization_pending\"}"},
  };
  for (const Cas& c : cas) EXPECT_EQ(MasquerValeursSecretes(c.Entree), c.Sortie) << c.Entree;
}
}  // namespace recuperateur_jetons_test
