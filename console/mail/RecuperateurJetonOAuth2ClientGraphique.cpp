/*
 * Obtains and renews OAuth2 tokens for mail, the user signing in through a browser while a dialog
 * polls for the answer. The three requests start in Commencer, which takes the caller's tokens and
 * completion and refuses a second request while one runs. Their steps are chained: Poster sends a
 * POST, and its continuation reads the answer, then posts again or shows the modal dialog.
 * InterpreterReponse stores the tokens in FJetons, and Finir hands them to the completion with the
 * error, if any. FVivant tells code resuming after a dialog or a posted task whether the object
 * still exists.
 */
#include "console/mail/RecuperateurJetonOAuth2ClientGraphique.h"

#include <openssl/evp.h>

#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>

#include "console/mail/FicheLancementAuthNavigateur.h"
#include "console/mail/IntfPasserelleNavigateur.h"
#include "framework/core/CustomTraceur.h"
#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/mail/ActualisationJetonsOAuthSmtp.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/ClientHttp.h"
#include "framework/transport/Type_UrlDecomposee.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TRecuperateurJetonsOAuth2ClientGraphique)

struct TRecuperateurJetonsOAuth2ClientGraphique::TReponse
{
  // Kept as text, as the header gives it: the checks compare it with "200".
  std::string CodeStatut;
  std::string TexteStatut;
  std::string TypeContenu;
  std::string Corps;
};

namespace
{
constexpr const char* ENTETE_JSON = "Content-Type: application/json; charset=utf-8";
constexpr const char* ENTETE_FORMULAIRE = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* TYPE_JSON = "application/json";

// "&name=value" form-encoded, or nothing when the value is empty.
std::string Fragment(const char* ANom, const std::string& AValeur)
{
  if (AValeur.empty()) return {};
  // The leading "&" lets fragments be chained after a first parameter, and an empty one disappear
  // without a trace.
  return std::string("&") + ANom + "=" + EncoderValeurFormulaire(AValeur);
}

// Base64 with the URL alphabet and no "=" at the end, so the result goes into an address or a form
// without further encoding. 32 bytes give 43 characters, 10 bytes give 14.
std::string Base64Url(const unsigned char* AOctets, std::size_t ANombre)
{
  static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string r;
  std::uint32_t tampon = 0;
  int bits = 0;
  for (std::size_t i = 0; i < ANombre; ++i)
  {
    // Bits already written shift out at the top of the 32-bit buffer; only the lowest ones,
    // counted by bits and at most 12 here, are still to be read.
    tampon = (tampon << 8) | AOctets[i];
    bits += 8;
    while (bits >= 6)
    {
      bits -= 6;
      r += Alphabet[(tampon >> bits) & 63];
    }
  }
  // The 2 or 4 bits left are completed with zeros on the right. The single byte 0xFF gives "_" for
  // its first six bits, then 110000, which is 48, hence "w".
  if (bits > 0) r += Alphabet[(tampon << (6 - bits)) & 63];
  return r;
}

std::string Base64UrlAleatoire(std::size_t ANombreOctets)
{
  const TBytes octets = TableauAleatoire(ANombreOctets);
  return Base64Url(octets.data(), octets.size());
}

// The S256 challenge: the hash is taken over the verifier's characters, not over the random bytes
// behind them.
std::string DefiPkce(const std::string& AVerificateur)
{
  unsigned char empreinte[EVP_MAX_MD_SIZE];
  unsigned int taille = 0;
  // EVP_Digest returns 1 on success and writes the real length, 32 bytes for SHA-256, into taille;
  // the buffer has room for the largest digest.
  if (EVP_Digest(AVerificateur.data(), AVerificateur.size(), empreinte, &taille, EVP_sha256(), nullptr) != 1)
    throw Exception("SHA-256 indisponible");
  return Base64Url(empreinte, taille);
}

std::string TexteDepuisOctets(const TBytes& AOctets) { return std::string(AOctets.begin(), AOctets.end()); }

TBytes OctetsDepuisTexte(const std::string& ATexte) { return TBytes(ATexte.begin(), ATexte.end()); }

// The path of an address followed by its query part.
std::string CheminEtRequete(const TypeUrlDecomposee& AUrl) { return AUrl.ParamUrl + AUrl.ExtraInfo; }

// The gateway's path without its closing "/", to which the call's suffix is added.
std::string CheminPasserelle(const TypeUrlDecomposee& AUrl)
{
  // A path of "/" becomes empty, so adding "/init" gives "/init" and not "//init".
  std::string chemin = AUrl.ParamUrl;
  while (!chemin.empty() && chemin.back() == '/') chemin.pop_back();
  return chemin;
}

[[noreturn]] void LeverRejet(const std::string& ACode, const std::string& ATexte, const std::string& ACorps)
{
  // The server's body goes on its own line under the message, as it often holds the only
  // explanation of the refusal.
  throw Exception(Format(LoadResString(RecuperateurJetonOAuth2ClientGraphique_RS_DemandeRejetee_SS), {ACode, ATexte}) +
                  "\r\n" + ACorps);
}

void VerifierTypeJson(const std::string& ATypeContenu)
{
  // Only the beginning is compared, so "application/json; charset=utf-8" passes; an empty type is
  // refused.
  if (ATypeContenu.rfind(TYPE_JSON, 0) != 0)
    throw Exception(RecuperateurJetonOAuth2ClientGraphique_RS_MauvaisTypeMedia_SS, {ATypeContenu, TYPE_JSON});
}

// A JSON body read as far as it parses: a body that is not JSON holds no field.
nlohmann::json LireJson(const std::string& ACorps)
{
  // With false as the last argument, a syntax error gives a discarded value instead of raising.
  // Arrays and bare literals are turned into an empty object too, so that callers can search by
  // name; a required field is then reported missing, with the body.
  nlohmann::json json = nlohmann::json::parse(ACorps, nullptr, false);
  return json.is_object() ? json : nlohmann::json::object();
}

// The field's text (a number or a literal as written); ANom2 is tried when ANom is absent.
bool ChercherChamp(const nlohmann::json& AJson, const char* ANom, const char* ANom2, std::string& AValeur)
{
  for (const char* nom : {ANom, ANom2})
  {
    if (!nom) continue;
    const auto it = AJson.find(nom);
    if (it == AJson.end()) continue;
    // Text and number forms come out alike: 3600 and "3600" both give 3600 without quotes. A field
    // present with null gives the text "null".
    AValeur = it->is_string() ? it->get<std::string>() : it->dump();
    return true;
  }
  return false;
}

std::string ChampObligatoire(const nlohmann::json& AJson, const std::string& ACorps, const char* ANom,
                             const char* ANom2 = nullptr)
{
  std::string valeur;
  // Only absence raises: a field present but empty passes. The message names ANom even when ANom2
  // was tried as well.
  if (!ChercherChamp(AJson, ANom, ANom2, valeur))
    throw Exception(Format(LoadResString(RecuperateurJetonOAuth2ClientGraphique_RS_ReponseIncorrecte_S), {ANom}) +
                    "\r\n" + ACorps);
  return valeur;
}

std::string ChampOptionnel(const nlohmann::json& AJson, const char* ANom, const char* ANom2 = nullptr)
{
  std::string valeur;
  // The result is not needed: an absent field leaves the text empty.
  ChercherChamp(AJson, ANom, ANom2, valeur);
  return valeur;
}

bool LireEntier64(const std::string& ATexte, std::int64_t& AValeur)
{
  const char* fin = ATexte.data() + ATexte.size();
  const auto [p, erreur] = std::from_chars(ATexte.data(), fin, AValeur);
  // The whole text must be the number: "5s" fails because reading stops before the end, and so do
  // an empty text and a value too large for 64 bits. AValeur may have been written all the same
  // ("5s" leaves 5), so callers must test the result first.
  return erreur == std::errc() && p == fin && !ATexte.empty();
}

std::int64_t Entier64(const std::string& ATexte)
{
  std::int64_t valeur = 0;
  // The strict form, for values without which the answer cannot be used.
  if (!LireEntier64(ATexte, valeur)) throw EConvertError(RTLConsts_RS_SInvalidInteger, {ATexte});
  return valeur;
}

// The pieces of the callback's query string.
std::vector<std::string> Morceaux(const std::string& ARequete)
{
  std::vector<std::string> r;
  std::size_t debut = 0;
  for (;;)
  {
    const std::size_t fin = ARequete.find('&', debut);
    // Empty pieces are kept: "a&&b" gives "a", "" and "b", and an empty query gives one empty
    // piece.
    r.push_back(ARequete.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return r;
}

void Tracer(TCustomTraceur* ATraceur, const std::string& ATitre, const std::string& ACorps)
{
  if (!ATraceur) return;
  TCustomTraceur::TracerChaine(ATraceur, ATitre);
  TCustomTraceur::TracerChaine(ATraceur, MasquerValeursSecretes(ACorps));
}

}  // namespace

// Only keeps the settings: the addresses are taken apart when a request starts, so a bad one is
// reported through that request's completion.
TRecuperateurJetonsOAuth2ClientGraphique::TRecuperateurJetonsOAuth2ClientGraphique(
    TSessionClientsHttp* ASessionHttp, TypeScenarioOAuth AScenario, std::string AUrlPasserelle,
    std::string APointTermAutorisation, std::string APointTermPeripherique, std::string APointTermJeton,
    const TypeLoginChiffre& AIdClient, const TypeMotDePasseChiffre& ASecretClient, std::string AEtendue,
    std::string ALoginHint, bool AAvecPkce, std::string AHtmlExplications)
    : FSessionHttp(ASessionHttp),
      FScenario(AScenario),
      FUrlPasserelle(std::move(AUrlPasserelle)),
      FPointTermAutorisation(std::move(APointTermAutorisation)),
      FPointTermPeripherique(std::move(APointTermPeripherique)),
      FPointTermJeton(std::move(APointTermJeton)),
      FIdClient(AIdClient.Dupliquer()),
      FSecretClient(ASecretClient.Dupliquer()),
      FEtendue(std::move(AEtendue)),
      FLoginHint(std::move(ALoginHint)),
      FAvecPKCE(AAvecPkce),
      FHtmlExplications(std::move(AHtmlExplications)),
      FRequete(std::make_unique<TRequeteHttpPuis>())
{
}

TRecuperateurJetonsOAuth2ClientGraphique::~TRecuperateurJetonsOAuth2ClientGraphique() = default;

void TRecuperateurJetonsOAuth2ClientGraphique::DefinirHorlogeInterrogation(IHorlogeInterrogation* AHorloge)
{
  // Reaches the dialogs created after this call; one already shown keeps its clock.
  FHorloge = TRef<IHorlogeInterrogation>(AHorloge);
}

void TRecuperateurJetonsOAuth2ClientGraphique::Commencer(TJetons AJetons, TFin AFin, const std::function<void()>& AEtape)
{
  // Raised before anything is stored, so the running request keeps its tokens and its completion.
  if (FEnCours) throw Exception("Une demande de jetons est déjà en cours.");
  FEnCours = true;
  FJetons = std::move(AJetons);
  // Stays false until InterpreterReponse has stored an answer; a completion told without error but
  // with this flag false means that the user gave up.
  FJetons.RecuperationOk = false;
  FFin = std::move(AFin);
  try
  {
    // Runs inside this call, which is why the steps may capture their surroundings by reference;
    // the continuations they hand to Poster run later and must capture copies.
    AEtape();
  }
  catch (...)
  {
    // Heard later, as every other end: the caller's code after the call runs first.
    IBoucleEvenements* boucle = BouclePrincipale();
    if (!boucle)
    {
      // With no loop to post to, the completion hears the error before the call returns.
      Finir(std::current_exception());
      return;
    }
    // The exception is captured now, as it is no longer current when the task runs. The weak
    // reference is tested before this is used, since the object may go in between.
    boucle->Poster([this, vivant = std::weak_ptr<bool>(FVivant), e = std::current_exception()] {
      if (!vivant.expired()) Finir(e);
    });
  }
}

void TRecuperateurJetonsOAuth2ClientGraphique::Poster(TClientHttp& AClient, const std::string& AChemin, bool AHttps,
                                                     const std::string& AEntete, const std::string& ACorps,
                                                     TSuite ASuite, std::function<void(const std::exception_ptr&)> AEchec)
{
  // The runner belongs to this object: the completion never outlives it.
  FRequete->Lancer(std::make_unique<TRequeteHttp>(&AClient, nullptr, "POST", AChemin, AHttps, true, "HTTP/1.1"),
                   OctetsDepuisTexte(ACorps), AEntete,
                   [this, suite = std::move(ASuite), echec = std::move(AEchec)](TRequeteHttp& R, const std::exception_ptr& E) {
                     // Only a request that brought no answer counts as a failure here. An answer
                     // with an error status goes to the continuation, which has to check it.
                     if (E)
                     {
                       if (echec)
                         echec(E);
                       else
                         Finir(E);
                       return;
                     }
                     // Copied before the continuation runs, as that one may launch the next
                     // request on the same FRequete.
                     const TReponse reponse{R.ValeurEnTete(ENTETE_CODE_STATUT), R.ValeurEnTete(ENTETE_TEXTE_STATUT),
                                            R.ValeurEnTete(ENTETE_TYPE_CONTENU), TexteDepuisOctets(R.Reponse())};
                     try
                     {
                       suite(reponse);
                     }
                     catch (...)
                     {
                       // Uses this, so a continuation that finds the object gone has to return
                       // without raising.
                       Finir(std::current_exception());
                     }
                   });
}

void TRecuperateurJetonsOAuth2ClientGraphique::Finir(const std::exception_ptr& AErreur)
{
  // FFin is emptied before the call, so a completion is told once: if it raises inside a
  // continuation, Poster's handler comes back here and finds nothing to call.
  const TFin fin = std::move(FFin);
  FFin = nullptr;
  // Taken before the completion, after which no member may be read without this test. FEnCours is
  // still true while the completion runs, so a new request started from within it is refused by
  // Commencer.
  const std::weak_ptr<bool> vivant = FVivant;
  if (AErreur) FJetons.RecuperationOk = false;
  if (fin) fin(AErreur, FJetons);
  // The completion may have let the object go.
  if (!vivant.expired()) FEnCours = false;
}

void TRecuperateurJetonsOAuth2ClientGraphique::DemanderJetonsCodeGrant(QObject* AOwnerForm, TCustomTraceur* ATraceur,
                                                                      TJetons AJetons, TFin AFin)
{
  // A plain pointer that the later steps use: the tracer has to outlive the request.
  FTraceur = ATraceur;
  // The authorization code flow: the address is registered with the gateway by /init, the dialog
  // polls /pull while the user signs in, then the code that came back is exchanged at the token
  // endpoint.
  Commencer(std::move(AJetons), std::move(AFin), [&] {
    // Refused before the browser is involved: the code would be exchanged in clear.
    const TypeUrlDecomposee pointJeton = DecomposerPointTermOAuth(FPointTermJeton);

    const std::string fragIdClient = Fragment("client_id", FIdClient.Valeur());
    const std::string fragSecret = Fragment("client_secret", FSecretClient.Valeur());
    // The same fragment serves the authorization address and the exchange, since the provider
    // expects both redirect addresses to be identical.
    const std::string fragRedirection = Fragment("redirect_uri", FUrlPasserelle + "/callback");
    const std::string fragEtendue = Fragment("scope", FEtendue);
    const std::string fragLoginHint = Fragment("login_hint", FLoginHint);

    // Kept with its "state=" prefix, so that the piece coming back can be compared as a whole. A
    // new value is drawn for each request.
    const std::string paramCallback = "state=" + Base64UrlAleatoire(10);
    std::string fragDefi, fragVerificateur;
    if (FAvecPKCE)
    {
      // The verifier is 43 characters long. The browser's address carries only its hash; the
      // verifier itself waits for the exchange, where it proves that both come from the same
      // requester.
      const std::string verificateur = Base64UrlAleatoire(32);
      fragDefi = "&code_challenge_method=S256&code_challenge=" + DefiPkce(verificateur);
      fragVerificateur = "&code_verifier=" + verificateur;
    }

    // An endpoint that already has a query is continued with "&", so that the address keeps a
    // single "?".
    const std::string urlAutorisation =
        FPointTermAutorisation + (FPointTermAutorisation.find('?') != std::string::npos ? "&" : "?") +
        "response_type=code" + fragIdClient + fragRedirection + fragEtendue + "&" + paramCallback + fragDefi +
        fragLoginHint;
    // Computed once for the request; /init, the polls and /cancel all send this same value.
    const std::string controle = CalculerControle(urlAutorisation, paramCallback);

    const TypeUrlDecomposee passerelle = TypeUrlDecomposee::Create(FUrlPasserelle);
    const std::string cheminPasserelle = CheminPasserelle(passerelle);
    FClient = std::make_shared<TClientHttp>(FSessionHttp, passerelle.NomServeur, passerelle.PortTcp);

    // The ordered form writes the members in the order they are set here.
    nlohmann::ordered_json init;
    init["urlredirect"] = urlAutorisation;
    init["paramcallback"] = paramCallback;
    init["control"] = controle;
    // Runs after this method has returned, hence the copies. AOwnerForm is copied as a plain
    // pointer: the form must still exist when the answer arrives.
    Poster(*FClient, cheminPasserelle + "/init", passerelle.Https, ENTETE_JSON, init.dump(), [=, this](const TReponse& AInit) {
      if (AInit.CodeStatut != "200") LeverRejet(AInit.CodeStatut, AInit.TexteStatut, AInit.Corps);
      // The body as a whole is the request's code. It is shown to the user, put in the address to
      // open and sent with each poll.
      const std::string codeDemande = AInit.Corps;

      nlohmann::ordered_json interrogation;
      interrogation["code"] = codeDemande;
      interrogation["control"] = controle;
      const std::string corpsInterrogation = interrogation.dump();

      // The dialog has only a plain pointer to the client. This copy keeps the client alive if the
      // object is let go while the modal loop runs.
      const std::shared_ptr<TClientHttp> client = FClient;
      const std::weak_ptr<bool> vivant = FVivant;
      std::unique_ptr<TFicheLancementAuthNavigateur> fiche(TKVCustomForm::Creer<TFicheLancementAuthNavigateur>(
          AOwnerForm, codeDemande, FUrlPasserelle + "?code=" + codeDemande, client.get(), cheminPasserelle + "/pull",
          passerelle.Https, std::string(ENTETE_JSON), OctetsDepuisTexte(corpsInterrogation),
          std::int32_t{INTERVALLE_INTERROGATION_PAR_DEFAUT_MS}, FTraceur, FHtmlExplications));
      if (FHorloge) fiche->DefinirHorloge(FHorloge.get());
      const bool accorde = fiche->ShowModal() == mrOk;
      // Read before the dialog is destroyed on the next line.
      const std::string retour = TexteDepuisOctets(fiche->Reponse());
      fiche.reset();
      if (vivant.expired()) return;  // let go while the dialog was shown: nobody to tell
      if (!accorde)
      {
        // A refusal is passed on to the gateway, then the request ends without error whatever
        // status comes back; RecuperationOk, still false, tells the caller that there are no
        // tokens.
        Poster(
            *FClient, cheminPasserelle + "/cancel", passerelle.Https, ENTETE_JSON, corpsInterrogation,
            [this](const TReponse&) { Finir(nullptr); },
            [this](const std::exception_ptr& E) {
              // The gateway forgets the request on its own; the user asked to stop, not to be told.
              try
              {
                std::rethrow_exception(E);
              }
              catch (const std::exception& e)
              {
                TCustomTraceur::TracerChaine(FTraceur, std::string("/cancel : ") + e.what());
              }
              Finir(nullptr);
            });
        return;
      }

      // The first piece that begins with "code=", passed on as received (already encoded).
      std::string fragCode;
      bool etatPresent = false, etatConforme = false;
      for (const std::string& morceau : Morceaux(retour))
      {
        if (fragCode.empty() && morceau.rfind("code=", 0) == 0) fragCode = "&" + morceau;
        if (morceau.rfind("state=", 0) == 0)
        {
          // A second state makes the answer non-conforming even when it is right: with the
          // expected piece twice, the first pass gives true, the second finds etatPresent already
          // set and gives false.
          etatConforme = !etatPresent && morceau == paramCallback;
          etatPresent = true;
        }
      }
      // These three checks come before the exchange, so a code without its matching state is not
      // sent to the token endpoint. What they raise reaches Finir through Poster.
      if (fragCode.empty()) throw Exception(RecuperateurJetonOAuth2ClientGraphique_RS_CodeNonSpecifie);
      if (!etatPresent) throw Exception(RecuperateurJetonOAuth2ClientGraphique_RS_EtatAbsent);
      if (!etatConforme) throw Exception(RecuperateurJetonOAuth2ClientGraphique_RS_EtatDifferent);

      // A second client, as the token endpoint is on the provider's server and FClient is bound to
      // the gateway's.
      FClientJeton = std::make_shared<TClientHttp>(FSessionHttp, pointJeton.NomServeur, pointJeton.PortTcp);
      const std::string corps =
          "grant_type=authorization_code" + fragIdClient + fragSecret + fragRedirection + fragCode + fragVerificateur;
      Poster(*FClientJeton, CheminEtRequete(pointJeton), pointJeton.Https, ENTETE_FORMULAIRE, corps,
             [this](const TReponse& AReponse) {
               // A first grant has to bring a refresh token; without one the answer is refused.
               InterpreterReponse(AReponse, true);
               Finir(nullptr);
             });
    });
  });
}

void TRecuperateurJetonsOAuth2ClientGraphique::DemanderJetonsDeviceGrant(QObject* AOwnerForm, TCustomTraceur* ATraceur,
                                                                        TJetons AJetons, TFin AFin)
{
  FTraceur = ATraceur;
  // The device flow: the provider gives a code that the user types in the browser, while the
  // dialog polls the token endpoint directly. No gateway takes part, and the dialog's last answer
  // is the token answer itself.
  Commencer(std::move(AJetons), std::move(AFin), [&] {
    // Written without Fragment because it opens the body: the "&" of the following fragments
    // relies on it.
    const std::string fragIdClient = "client_id=" + EncoderValeurFormulaire(FIdClient.Valeur());
    const std::string fragSecret = Fragment("client_secret", FSecretClient.Valeur());
    const std::string fragEtendue = Fragment("scope", FEtendue);
    const std::string fragLoginHint = Fragment("login_hint", FLoginHint);

    const TypeUrlDecomposee pointPeripherique = DecomposerPointTermOAuth(FPointTermPeripherique);
    // Taken apart before the first POST, so that a bad token address stops the request before the
    // user is given a code.
    const TypeUrlDecomposee pointJeton = DecomposerPointTermOAuth(FPointTermJeton);
    FClient = std::make_shared<TClientHttp>(FSessionHttp, pointPeripherique.NomServeur, pointPeripherique.PortTcp);
    Poster(*FClient, CheminEtRequete(pointPeripherique), pointPeripherique.Https, ENTETE_FORMULAIRE,
           fragIdClient + fragEtendue + fragLoginHint, [=, this](const TReponse& AReponse) {
             if (AReponse.CodeStatut != "200") LeverRejet(AReponse.CodeStatut, AReponse.TexteStatut, AReponse.Corps);
             VerifierTypeJson(AReponse.TypeContenu);

             const nlohmann::json json = LireJson(AReponse.Corps);
             const std::string codePeripherique = ChampObligatoire(json, AReponse.Corps, "device_code");
             const std::string codeUtilisateur = ChampObligatoire(json, AReponse.Corps, "user_code");
             // Checked for presence only, under either of the two names providers use.
             ChampObligatoire(json, AReponse.Corps, "verification_uri", "verification_url");
             const std::string adresseComplete =
                 ChampOptionnel(json, "verification_uri_complete", "verification_url_complete");
             ChampObligatoire(json, AReponse.Corps, "expires_in");
             std::int64_t secondes = 0;
             // Only a positive whole number of seconds paces the polls; anything else polls at the default.
             const bool intervalleLu = LireEntier64(ChampOptionnel(json, "interval"), secondes) && secondes > 0 &&
                                       secondes <= INT32_MAX / 1000;
             // An interval of 5 gives 5000 ms. The upper limit of 2147483 seconds keeps the
             // product, 2147483000, within 32 bits; 0, a negative number, "5s" or an absent field
             // falls back on the default.
             const std::int32_t intervalle =
                 intervalleLu ? static_cast<std::int32_t>(secondes * 1000) : INTERVALLE_INTERROGATION_PAR_DEFAUT_MS;

             const std::string corpsInterrogation =
                 fragIdClient + fragSecret + "&device_code=" + EncoderValeurFormulaire(codePeripherique) +
                 "&grant_type=" + EncoderValeurFormulaire("urn:ietf:params:oauth:grant-type:device_code");

             // One client serves both endpoints when server and port are the same. Otherwise a
             // second one is made and also held by FClientJeton; the local copy keeps it alive for
             // the dialog.
             std::shared_ptr<TClientHttp> clientInterrogation = FClient;
             if (pointJeton.NomServeur != pointPeripherique.NomServeur || pointJeton.PortTcp != pointPeripherique.PortTcp)
               clientInterrogation = FClientJeton =
                   std::make_shared<TClientHttp>(FSessionHttp, pointJeton.NomServeur, pointJeton.PortTcp);

             const std::weak_ptr<bool> vivant = FVivant;
             std::unique_ptr<TFicheLancementAuthNavigateur> fiche(TKVCustomForm::Creer<TFicheLancementAuthNavigateur>(
                 AOwnerForm, codeUtilisateur, adresseComplete, clientInterrogation.get(), CheminEtRequete(pointJeton),
                 pointJeton.Https, std::string(ENTETE_FORMULAIRE), OctetsDepuisTexte(corpsInterrogation), intervalle,
                 FTraceur, FHtmlExplications));
             if (FHorloge) fiche->DefinirHorloge(FHorloge.get());
             const bool accorde = fiche->ShowModal() == mrOk;
             // The whole last answer is copied out before the dialog goes, since
             // InterpreterReponse checks its status and type like those of any other answer.
             const TReponse dernier{fiche->CodeStatut(), fiche->TexteStatut(), fiche->TypeContenu(),
                                    TexteDepuisOctets(fiche->Reponse())};
             fiche.reset();
             if (vivant.expired()) return;  // let go while the dialog was shown: nobody to tell
             if (accorde) InterpreterReponse(dernier, true);
             // Reached after a refusal too, with RecuperationOk still false; a raise from
             // InterpreterReponse skips this line and is reported by Poster.
             Finir(nullptr);
           });
  });
}

void TRecuperateurJetonsOAuth2ClientGraphique::ActualiserJetons(TJetons AJetons, TFin AFin)
{
  Commencer(std::move(AJetons), std::move(AFin), [&] {
    const TypeUrlDecomposee pointJeton = DecomposerPointTermOAuth(FPointTermJeton);
    // Read from FJetons, which Commencer has filled with the caller's tokens just before running
    // this step.
    const std::string corps = "grant_type=refresh_token" + Fragment("client_id", FIdClient.Valeur()) +
                              Fragment("client_secret", FSecretClient.Valeur()) +
                              Fragment("refresh_token", FJetons.JetonActualisation.Valeur());
    FClient = std::make_shared<TClientHttp>(FSessionHttp, pointJeton.NomServeur, pointJeton.PortTcp);
    Poster(*FClient, CheminEtRequete(pointJeton), pointJeton.Https, ENTETE_FORMULAIRE, corps,
           [this](const TReponse& AReponse) {
             // The provider may leave the refresh token out of a renewal; the one in use is then
             // kept.
             InterpreterReponse(AReponse, false);
             Finir(nullptr);
           });
  });
}

void TRecuperateurJetonsOAuth2ClientGraphique::InterpreterReponse(const TReponse& AReponse,
                                                                  bool AJetonActualisationObligatoire)
{
  // The status is tested first: an error answer then shows the provider's own body instead of a
  // complaint about its type.
  if (AReponse.CodeStatut != "200") LeverRejet(AReponse.CodeStatut, AReponse.TexteStatut, AReponse.Corps);
  VerifierTypeJson(AReponse.TypeContenu);
  Tracer(FTraceur, "[TRecuperateurJetonsOAuth2ClientGraphique.InterpreterReponse]", AReponse.Corps);

  // Everything is read before anything is stored: a failure leaves the caller's values whole.
  const nlohmann::json json = LireJson(AReponse.Corps);
  const std::string jetonAcces = ChampObligatoire(json, AReponse.Corps, "access_token");
  const std::int64_t expireDans = Entier64(ChampObligatoire(json, AReponse.Corps, "expires_in"));
  std::string jetonActualisation;
  // Both branches fill jetonActualisation. The required one raises when the field is absent, so
  // the comma expression can simply yield true; the other one yields whether the field was found.
  const bool avecActualisation =
      AJetonActualisationObligatoire
          ? (jetonActualisation = ChampObligatoire(json, AReponse.Corps, "refresh_token"), true)
          : ChercherChamp(json, "refresh_token", nullptr, jetonActualisation);

  FJetons.JetonAcces = TypeMotDePasseChiffre::Create(jetonAcces);
  // Seconds become milliseconds on the tick counter: 3600 puts the expiry 3600000 ticks ahead.
  // Compare it with TickCountActuel, not with a date.
  FJetons.ExpirationJetonAcces = TickCountActuel() + expireDans * 1000;
  if (avecActualisation) FJetons.JetonActualisation = TypeMotDePasseChiffre::Create(jetonActualisation);
  // Set by the two interactive flows only; a renewal leaves the flag as the caller gave it.
  if (AJetonActualisationObligatoire) FJetons.AvecJetons = true;
  // Set after every value is stored; Finir takes it back if the request still ends with an error.
  FJetons.RecuperationOk = true;
}
