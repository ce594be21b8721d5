// The refresh of an SMTP account's OAuth2 access token (a refresh-token grant): the
// request's form body, the reading of the token endpoint's answer, and a synchronous
// refresh for the screens that wait for it. The body carries the client secret and the
// refresh token: it is never logged.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Flux.h"
#include "framework/core/ResourceStrings.h"
#include "framework/mail/ParametresInternet.h"
#include "framework/transport/Type_UrlDecomposee.h"

class IAttente;
class ISessionsClientsHttp;

KV_RESOURCESTRING(ActualisationJetonsOAuthSmtp_RS_PointTermNonHttps_S,
                  "Le point de terminaison OAuth \"%s\" n'est pas une adresse https:// : rien ne lui a été envoyé.")

// An OAuth token or device endpoint, decomposed; raises unless it is an https:// address:
// it receives the client secret, the codes and the tokens.
TypeUrlDecomposee DecomposerPointTermOAuth(const std::string& AUrl);

// "grant_type=refresh_token&client_id=…&client_secret=…&refresh_token=…" in UTF-8, each
// value deciphered and form-encoded; the three parameters are there even when empty.
TBytes ConstruireRequeteActualisation(const TypeConfigOAuthSmtp& AConfig);
// Form encoding: UTF-8 bytes other than the unreserved ones ("A-Z a-z 0-9 - . _ ~") as
// "%XX", spaces as "+".
std::string EncoderValeurFormulaire(const std::string& AValeur);

// True only for a 200 answer whose type begins with "application/json" and whose JSON
// body holds "access_token" and an integer "expires_in": then the access token, its
// expiry (AMaintenant, a tick-clock instant, + expires_in seconds) and, when the body
// holds one, the refresh token are set in AConfig. Otherwise AConfig is left unchanged.
bool InterpreterReponseActualisation(const std::string& ACorps, const std::string& AStatut,
                                     const std::string& ATypeContenu, TypeConfigOAuthSmtp& AConfig,
                                     std::int64_t AMaintenant);
bool InterpreterReponseActualisation(const std::string& ACorps, const std::string& AStatut,
                                     const std::string& ATypeContenu, TypeConfigOAuthSmtp& AConfig);

// Posts the refresh to the token endpoint on the sessions' HTTP session, waiting under
// AAttente, and reads the answer; any failure gives False.
bool ActualiserJetonsOAuthSmtp(ISessionsClientsHttp* ASessions, IAttente* AAttente, TypeConfigOAuthSmtp& AConfig);
