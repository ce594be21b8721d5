// The exception of every failed HTTP client operation. Codes are those of the
// HTTP client's error family (12001..12186), into which the transfer library's
// errors are translated, or a system error code.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Exceptions.h"

KV_RESOURCESTRING(ExceptionWinhttp_RS_EchecWinhttp, "Échec de la requête http")
KV_RESOURCESTRING(ExceptionWinhttp_RS_WinHttpInvalidHeader, "Entête HTTP invalide.")
KV_RESOURCESTRING(ExceptionWinhttp_RS_WinHttpAutoProxyServiceError, "Auncun proxy n'a pu être localisé pour l'URL spécifiée.")
KV_RESOURCESTRING(ExceptionWinhttp_RS_WinHttpClientCertNoPrivateKey,
                  "Le contexte pour le certificat SSL client ne dispose pas d'une clé privée associée.")
KV_RESOURCESTRING(ExceptionWinhttp_RS_WinHttpClientCertNoAccessPrivateKey,
                  "L'application n'a pas les privilèges requis pour accéder à la clé privée associée au certificat client.")
KV_RESOURCESTRING(ExceptionWinhttp_RS_AutreErreurWinHttp, "Erreur non précisée.")

// Codes of the HTTP client's error family used here.
inline constexpr std::uint32_t ERREUR_HTTP_DELAI_DEPASSE = 12002;
inline constexpr std::uint32_t ERREUR_HTTP_ERREUR_INTERNE = 12004;
inline constexpr std::uint32_t ERREUR_HTTP_URL_INCORRECTE = 12005;
inline constexpr std::uint32_t ERREUR_HTTP_SCHEMA_INCONNU = 12006;
inline constexpr std::uint32_t ERREUR_HTTP_NOM_NON_RESOLU = 12007;
inline constexpr std::uint32_t ERREUR_HTTP_OPERATION_ANNULEE = 12017;
inline constexpr std::uint32_t ERREUR_HTTP_CONNEXION_IMPOSSIBLE = 12029;
inline constexpr std::uint32_t ERREUR_HTTP_CONNEXION_INTERROMPUE = 12030;
inline constexpr std::uint32_t ERREUR_HTTP_RENVOYER_REQUETE = 12032;
inline constexpr std::uint32_t ERREUR_HTTP_CERTIFICAT_CLIENT_DEMANDE = 12044;
inline constexpr std::uint32_t ERREUR_HTTP_REPONSE_INCORRECTE = 12152;
inline constexpr std::uint32_t ERREUR_HTTP_ENTETE_INVALIDE = 12153;
inline constexpr std::uint32_t ERREUR_HTTP_ECHEC_SECURITE = 12175;
inline constexpr std::uint32_t ERREUR_HTTP_SERVICE_AUTO_PROXY = 12178;
inline constexpr std::uint32_t ERREUR_HTTP_CERTIFICAT_SANS_CLE = 12185;
inline constexpr std::uint32_t ERREUR_HTTP_CERTIFICAT_CLE_INACCESSIBLE = 12186;

class EExceptionWinhttp : public Exception
{
  KV_EXCEPTION(EExceptionWinhttp, Exception)
  // "Échec de la requête http (text - 0xCODE)\r\n<text of the code>", or with code 0 "… (text)".
  EExceptionWinhttp(std::uint32_t ACode, const std::string& ATexteComplementaire);
  std::uint32_t Code() const { return FCode; }

private:
  std::uint32_t FCode = 0;
};

// The text of a code of the HTTP client's family; empty when unknown.
std::string TexteErreurHttp(std::uint32_t ACode);
