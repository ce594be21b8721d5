// Obtains the OAuth2 tokens of the console's SMTP account from the provider's endpoints
// that the user configured: the authorisation-code grant (PKCE optional), whose browser
// step goes through the browser gateway ("/init", "/pull", "/cancel"), the device grant,
// and the refresh of stored tokens. The two interactive grants show the browser
// authorisation dialog, which polls while the user authenticates.
//
// One object per operation, main thread only; every request runs on a worker on the given
// HTTP session (borrowed, it outlives the object) and the operation goes on from its answer
// on the main loop, which keeps serving meanwhile. The operation's end reaches its completion
// later, a failure as an exception with a message that leaves the given values as they were;
// destroying the object interrupts the request in progress and drops the completion. A token or device
// endpoint that is not https:// is refused before any request. The tracer sees the
// answers with their secret values masked. The code grant's callback must carry back the
// request's "state", else nothing is exchanged; every required field of an answer is read
// before anything is stored.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "console/mail/I_HorlogeInterrogation.h"
#include "framework/core/Classe.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"
#include "framework/mail/Type_ScenarioOAuth.h"
#include "framework/transport/Type_LoginChiffre.h"

class QObject;
class TClientHttp;
class TRequeteHttpPuis;
class TCustomTraceur;
class TSessionClientsHttp;

KV_RESOURCESTRING(RecuperateurJetonOAuth2ClientGraphique_RS_ReponseIncorrecte_S,
                  "La réponse du serveur ne contient pas le paramètre \"%s\" :")
KV_RESOURCESTRING(RecuperateurJetonOAuth2ClientGraphique_RS_DemandeRejetee_SS,
                  "Rejet de la demande de jeton (code %0:s, %1:s). Message du serveur :")
KV_RESOURCESTRING(RecuperateurJetonOAuth2ClientGraphique_RS_CodeNonSpecifie,
                  "Réponse incorrecte du serveur, le code d'autorisation n'est pas spécifié.")
KV_RESOURCESTRING(RecuperateurJetonOAuth2ClientGraphique_RS_MauvaisTypeMedia_SS,
                  "Le serveur a répondu avec le type média %0:s et non %1:s.")
// The callback must carry back the state of our own request: a code meant for another
// request is never exchanged.
KV_RESOURCESTRING(RecuperateurJetonOAuth2ClientGraphique_RS_EtatAbsent,
                  "Réponse refusée : le paramètre \"state\" est absent du retour de l'autorisation.")
KV_RESOURCESTRING(RecuperateurJetonOAuth2ClientGraphique_RS_EtatDifferent,
                  "Réponse refusée : le paramètre \"state\" du retour de l'autorisation ne correspond pas à la demande.")

// The poll interval when the device answer gives none, or one that is not an integer.
inline constexpr std::int32_t INTERVALLE_INTERROGATION_PAR_DEFAUT_MS = 5000;

class TRecuperateurJetonsOAuth2ClientGraphique : public TObject
{
  KV_CLASSE(TRecuperateurJetonsOAuth2ClientGraphique, TObject)
  // ASessionHttp is borrowed.
  TRecuperateurJetonsOAuth2ClientGraphique(TSessionClientsHttp* ASessionHttp, TypeScenarioOAuth AScenario,
                                           std::string AUrlPasserelle, std::string APointTermAutorisation,
                                           std::string APointTermPeripherique, std::string APointTermJeton,
                                           const TypeLoginChiffre& AIdClient, const TypeMotDePasseChiffre& ASecretClient,
                                           std::string AEtendue, std::string ALoginHint, bool AAvecPkce,
                                           std::string AHtmlExplications);
  ~TRecuperateurJetonsOAuth2ClientGraphique() override;

  // The values an operation works on: given by the caller, given back to its completion.
  // RecuperationOk is False until tokens are stored.
  struct TJetons
  {
    bool RecuperationOk = false;
    bool AvecJetons = false;
    TypeMotDePasseChiffre JetonAcces;
    TypeMotDePasseChiffre JetonActualisation;
    std::int64_t ExpirationJetonAcces = 0;
  };
  // Runs once, later, on the main loop: AErreur the failure (null otherwise), AJetons the
  // values given, changed only when tokens were stored.
  using TFin = std::function<void(const std::exception_ptr& AErreur, const TJetons& AJetons)>;

  // The authorisation-code grant. A dialog closed by the user ends with RecuperationOk
  // False, once the gateway has been told "/cancel".
  void DemanderJetonsCodeGrant(QObject* AOwnerForm, TCustomTraceur* ATraceur, TJetons AJetons, TFin AFin);
  // The device grant; same contract.
  void DemanderJetonsDeviceGrant(QObject* AOwnerForm, TCustomTraceur* ATraceur, TJetons AJetons, TFin AFin);
  // The refresh-token grant with AJetons.JetonActualisation; an answer without refresh token
  // keeps the stored one. AvecJetons is left as it was.
  void ActualiserJetons(TJetons AJetons, TFin AFin);
  // From the start of an operation until its completion has returned: one at a time.
  bool EnCours() const { return FEnCours; }

  // What paces the browser dialog's polls (its own timer when none is given).
  void DefinirHorlogeInterrogation(IHorlogeInterrogation* AHorloge);

  // An endpoint's answer: status code and text, content type, body.
  struct TReponse;

private:
  using TSuite = std::function<void(const TReponse&)>;
  // Starts an operation; AEtape runs at once, and what it raises ends the operation.
  void Commencer(TJetons AJetons, TFin AFin, const std::function<void()>& AEtape);
  // POSTs ACorps; ASuite goes on from the answer, what it raises ends the operation, as
  // does the request's failure unless AEchec takes it.
  void Poster(TClientHttp& AClient, const std::string& AChemin, bool AHttps, const std::string& AEntete,
              const std::string& ACorps, TSuite ASuite, std::function<void(const std::exception_ptr&)> AEchec = {});
  // Ends the operation: its completion runs now.
  void Finir(const std::exception_ptr& AErreur);
  void InterpreterReponse(const TReponse& AReponse, bool AJetonActualisationObligatoire);

  TSessionClientsHttp* FSessionHttp;
  TypeScenarioOAuth FScenario;
  std::string FUrlPasserelle;
  std::string FPointTermAutorisation;
  std::string FPointTermPeripherique;
  std::string FPointTermJeton;
  TypeLoginChiffre FIdClient;
  TypeMotDePasseChiffre FSecretClient;
  std::string FEtendue;
  std::string FLoginHint;
  bool FAvecPKCE;
  TCustomTraceur* FTraceur = nullptr;
  std::string FHtmlExplications;
  TRef<IHorlogeInterrogation> FHorloge;

  TJetons FJetons;
  TFin FFin;
  bool FEnCours = false;
  std::shared_ptr<bool> FVivant = std::make_shared<bool>(true);
  // The operation's clients, which its requests and dialog borrow (a dialog shown keeps
  // them past the object); the runner, which awaits its worker, goes first.
  std::shared_ptr<TClientHttp> FClient;
  std::shared_ptr<TClientHttp> FClientJeton;
  std::unique_ptr<TRequeteHttpPuis> FRequete;
};
