// Obtains the OAuth2 tokens of the console's SMTP account from the provider's endpoints
// that the user configured: the authorisation-code grant (PKCE optional), whose browser
// step goes through the browser gateway ("/init", "/pull", "/cancel"), the device grant,
// and the refresh of stored tokens. The two interactive grants show the browser
// authorisation dialog, which polls while the user authenticates.
//
// One object per operation, main thread only; every request runs under the wait object
// on the given HTTP session (borrowed, it outlives the object). Failures raise with a
// message; a failure leaves the caller's variables as they were. A token or device
// endpoint that is not https:// is refused before any request. The tracer sees the
// answers with their secret values masked. The code grant's callback must carry back the
// request's "state", else nothing is exchanged; every required field of an answer is read
// before anything is stored.
#pragma once

#include <cstdint>
#include <string>

#include "console/mail/I_HorlogeInterrogation.h"
#include "framework/core/Classe.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"
#include "framework/mail/Type_ScenarioOAuth.h"
#include "framework/transport/Type_LoginChiffre.h"

class IAttente;
class QObject;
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
  // ASessionHttp is borrowed; AAttente is referenced.
  TRecuperateurJetonsOAuth2ClientGraphique(IAttente* AAttente, TSessionClientsHttp* ASessionHttp,
                                           TypeScenarioOAuth AScenario, std::string AUrlPasserelle,
                                           std::string APointTermAutorisation, std::string APointTermPeripherique,
                                           std::string APointTermJeton, const TypeLoginChiffre& AIdClient,
                                           const TypeMotDePasseChiffre& ASecretClient, std::string AEtendue,
                                           std::string ALoginHint, bool AAvecPkce, std::string AHtmlExplications);
  ~TRecuperateurJetonsOAuth2ClientGraphique() override;

  // The authorisation-code grant. ARecuperationOk is False until tokens are stored; a
  // dialog closed by the user returns with it False, having told the gateway "/cancel".
  void DemanderJetonsCodeGrant(QObject* AOwnerForm, TCustomTraceur* ATraceur, bool& ARecuperationOk,
                               bool& AAvecJetons, TypeMotDePasseChiffre& AJetonAcces,
                               TypeMotDePasseChiffre& AJetonActualisation, std::int64_t& AExpirationJetonAcces);
  // The device grant; same contract.
  void DemanderJetonsDeviceGrant(QObject* AOwnerForm, TCustomTraceur* ATraceur, bool& ARecuperationOk,
                                 bool& AAvecJetons, TypeMotDePasseChiffre& AJetonAcces,
                                 TypeMotDePasseChiffre& AJetonActualisation, std::int64_t& AExpirationJetonAcces);
  // The refresh-token grant with AJetonActualisation; an answer without refresh token
  // keeps the stored one. AAvecJetons is left as it was.
  void ActualiserJetons(bool& ARecuperationOk, bool& AAvecJetons, TypeMotDePasseChiffre& AJetonAcces,
                        TypeMotDePasseChiffre& AJetonActualisation, std::int64_t& AExpirationJetonAcces);

  // What paces the browser dialog's polls (its own timer when none is given).
  void DefinirHorlogeInterrogation(IHorlogeInterrogation* AHorloge);

  // An endpoint's answer: status code and text, content type, body.
  struct TReponse;

private:
  void InterpreterReponse(const TReponse& AReponse, bool AJetonActualisationObligatoire, bool& ARecuperationOk,
                          bool& AAvecJetons, TypeMotDePasseChiffre& AJetonAcces,
                          TypeMotDePasseChiffre& AJetonActualisation, std::int64_t& AExpirationJetonAcces);

  TRef<IAttente> FAttente;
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
};
