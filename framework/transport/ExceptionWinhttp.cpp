/*
 * Builds the message of a failed HTTP request from its numeric code. The constructor looks first
 * in TexteErreurHttp, then among a few resource strings, then takes the system's text for codes
 * below 12000, and otherwise falls back to a generic sentence.
 */
#include "framework/transport/ExceptionWinhttp.h"
#include "framework/core/ExceptionSysteme.h"

#include <cstring>

KV_CLASSE_IMPL_CREABLE(EExceptionWinhttp, &KvCreerException<EExceptionWinhttp>)

std::string TexteErreurHttp(std::uint32_t ACode)
{
  switch (ACode)
  {
    case 12001: return "Plus aucun handle ne peut être alloué.";
    case ERREUR_HTTP_DELAI_DEPASSE: return "Le délai d'attente de la requête a expiré.";
    case ERREUR_HTTP_ERREUR_INTERNE: return "Une erreur interne s'est produite.";
    case ERREUR_HTTP_URL_INCORRECTE: return "L'URL n'est pas valide.";
    case ERREUR_HTTP_SCHEMA_INCONNU: return "Le schéma de l'URL n'a pas pu être reconnu ou n'est pas pris en charge.";
    case ERREUR_HTTP_NOM_NON_RESOLU: return "Le nom du serveur n'a pas pu être résolu.";
    case ERREUR_HTTP_OPERATION_ANNULEE: return "L'opération a été annulée.";
    case ERREUR_HTTP_CONNEXION_IMPOSSIBLE: return "Impossible d'établir une connexion avec le serveur.";
    case ERREUR_HTTP_CONNEXION_INTERROMPUE: return "La connexion avec le serveur a été interrompue.";
    case ERREUR_HTTP_RENVOYER_REQUETE: return "La requête doit être renvoyée.";
    case ERREUR_HTTP_CERTIFICAT_CLIENT_DEMANDE: return "Le serveur demande un certificat client.";
    case ERREUR_HTTP_REPONSE_INCORRECTE: return "La réponse du serveur n'est pas valide.";
    case ERREUR_HTTP_ECHEC_SECURITE: return "Une erreur de sécurité s'est produite (certificat ou négociation TLS).";
    // The constructor relies on this empty result to go on to its own texts; a case added above
    // takes precedence over them.
    default: return {};
  }
}

EExceptionWinhttp::EExceptionWinhttp(std::uint32_t ACode, const std::string& ATexteComplementaire)
    : Exception(LoadResString(ExceptionWinhttp_RS_EchecWinhttp)), FCode(ACode)
{
  // Code 0 means there is no code to show: the complementary text alone is appended, and without
  // it the message stays the bare heading.
  if (ACode != 0)
  {
    // "0x", eight digits and the terminator take 11 of the 16 bytes; 12002 becomes 0x00002EE2.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", ACode);
    // The separator appears only with a complementary text: "GET" and 12002 give " (GET -
    // 0x00002EE2)", no text gives " (0x00002EE2)".
    FMessage += " (" + (ATexteComplementaire.empty() ? std::string() : ATexteComplementaire + " - ") + code + ")\r\n";
    std::string texte = TexteErreurHttp(ACode);
    if (texte.empty())
    {
      switch (ACode)
      {
        case ERREUR_HTTP_ENTETE_INVALIDE: texte = LoadResString(ExceptionWinhttp_RS_WinHttpInvalidHeader); break;
        case ERREUR_HTTP_SERVICE_AUTO_PROXY: texte = LoadResString(ExceptionWinhttp_RS_WinHttpAutoProxyServiceError); break;
        case ERREUR_HTTP_CERTIFICAT_SANS_CLE: texte = LoadResString(ExceptionWinhttp_RS_WinHttpClientCertNoPrivateKey); break;
        case ERREUR_HTTP_CERTIFICAT_CLE_INACCESSIBLE:
          texte = LoadResString(ExceptionWinhttp_RS_WinHttpClientCertNoAccessPrivateKey);
          break;
        // For example, 5 is looked up as a system error, while 12003 gets the generic text.
        default:
          // Codes outside the family are system error codes.
          texte = ACode < 12000 ? MessageErreurSysteme(static_cast<int>(ACode))
                                : LoadResString(ExceptionWinhttp_RS_AutreErreurWinHttp);
      }
    }
    FMessage += texte;
  }
  else if (!ATexteComplementaire.empty())
    FMessage += " (" + ATexteComplementaire + ")";
}
