// Events of the TCP client/server endpoints, raised through an endpoint's multicast
// event manager on the main thread. In-and-out parameters are references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/TrameTCP.h"

struct TypeClientIP;
class TEnvoiHostClient;

// Why a program is disconnected; the numbers travel on the wire (3, 8, 9 are reserved).
enum TypeModeDeconnexionApplicatif : std::uint8_t {
  MDA_Aucun = 0,
  MDA_Silencieux = 1,
  MDA_DeconnexionParAdministrateur = 2,
  MDA_ArretFonctionServeur = 4,
  MDA_AdresseIpInterditeACeTypeDeClient = 5,
  MDA_AdresseIpBlacklistee = 6,
  MDA_DeconnexionParAdministrateurAvantRedemarrage = 7,
  MDA_ServeurNonConnecteAuControleur = 10,
};
// The value's name; its number for a reserved value.
std::string NomModeDeconnexion(TypeModeDeconnexionApplicatif AMode);
// Its type information (a reserved value is named by its number), so that a reason can be
// a parameter of a remote call.
inline constexpr const char* KvNoms_TypeModeDeconnexionApplicatif[] = {
    "MDA_Aucun", "MDA_Silencieux", "MDA_DeconnexionParAdministrateur", "3", "MDA_ArretFonctionServeur",
    "MDA_AdresseIpInterditeACeTypeDeClient", "MDA_AdresseIpBlacklistee", "MDA_DeconnexionParAdministrateurAvantRedemarrage",
    "8", "9", "MDA_ServeurNonConnecteAuControleur"};
inline PTypeInfo KvTypeInfoDe(const TypeModeDeconnexionApplicatif*)
{
  static const TTypeInfo s_info{.Kind = tkEnumeration, .Nom = "TypeModeDeconnexionApplicatif",
                                .Taille = sizeof(TypeModeDeconnexionApplicatif),
                                .OrdType = KvOrdTypeDe<TypeModeDeconnexionApplicatif>(), .MinValue = 0,
                                .MaxValue = static_cast<std::int64_t>(std::size(KvNoms_TypeModeDeconnexionApplicatif)) - 1,
                                .Noms = KvNoms_TypeModeDeconnexionApplicatif};
  return &s_info;
}

KV_ENUM(TErrorEvent, std::uint8_t, eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup)

KV_ENUM(TypeGenreChangementTableCommunication, std::uint8_t, GCTC_Initialisation, GCTC_Finalisation, GCTC_Creation,
        GCTC_Suppression)

struct TypeInfosConnexionTcp
{
  std::string FNomCanal;
  TAdresseSocketIPv4 FAdresseIP;
  std::int32_t FTailleBufferReception = 0;
  std::int32_t FTailleBufferEmission = 0;

  static TypeInfosConnexionTcp Create(std::string ANomCanal, const TAdresseSocketIPv4& AAdresseIP,
                                      std::int32_t ATailleBufferReception, std::int32_t ATailleBufferEmission)
  {
    return {std::move(ANomCanal), AAdresseIP, ATailleBufferReception, ATailleBufferEmission};
  }
  // The record of a mirrored connection: no buffers of its own.
  static TypeInfosConnexionTcp CreateReflet(std::string ANomCanal, const TAdresseSocketIPv4& AAdresseIP)
  {
    return Create(std::move(ANomCanal), AAdresseIP, 0, 0);
  }
};
using TypeTableauInfosConnexionsTcp = std::vector<TypeInfosConnexionTcp>;

struct TEvenementMauvaisFormatEchangeDonnees
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/, const std::string& /*ARaison*/>;
};
struct TEvenementDesactivationImminente
{
  using Invocateur = TInvocateurMultiple<TypeModeDeconnexionApplicatif /*aMode*/>;
};
struct TEvenementDeconnecteClient
{
  using Invocateur = TInvocateurMultiple<const TypeClientIP& /*aClientConnecte*/, TypeModeDeconnexionApplicatif /*aMode*/,
                                         std::int64_t /*aDelaiAvantReconnexionMs*/>;
};
// Raised by the endpoint layer above the TCP endpoints; the event trace listens to them.
struct TEvenementChangementsClientsConnectes
{
  using Invocateur = TInvocateurMultiple<TypeGenreChangementTableCommunication /*AChangement*/,
                                         std::int32_t /*ANbConnexions*/,
                                         const TypeTableauInfosConnexionsTcp& /*AInfosConnexions*/>;
};
struct TEvenementReceptionHostClientBrut
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/, const TEnvoiHostClient& /*AHostClient*/,
                                         bool /*AClientAutorise*/>;
};
struct TEvenementErreurSocketTCPBasNiveau
{
  using Invocateur = TInvocateurMultiple<TErrorEvent /*AErrorEvent*/, std::int32_t /*AErrorCode*/,
                                         const std::string& /*ANomCanal*/, const std::string& /*AAdresse*/>;
};
struct TEvenementDeconnexionApplicatifBasNiveau
{
  using Invocateur = TInvocateurMultiple<const std::string& /*ANomCanal*/,
                                         TypeModeDeconnexionApplicatif /*ACauseDeconnexion*/,
                                         std::int64_t /*ADelaiAvantReconnexionMs*/>;
};
// A program's connection was cut by its server for ACauseDeconnexion (raised by the
// program's disconnection handling, above the TCP layer).
struct TEvenementDeconnexionApplicatif
{
  using Invocateur =
      TInvocateurMultiple<TypeModeDeconnexionApplicatif /*ACauseDeconnexion*/, std::int64_t /*ADelaiAvantReconnexionMs*/>;
};
