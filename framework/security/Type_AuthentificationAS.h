// What crosses the wire in the console's login dialogue with a server: the records, the
// answer key, the exceptions. Apart from the services' declarations (I_ServiceASAuthentification.h)
// so that a program linking these definitions does not declare the services themselves.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Guid.h"
#include "framework/core/Resultat.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/ChiffrementKovalin.h"

KV_RESOURCESTRING(ServiceASAuthentification_RS_ErreurAuthentification, "Identifiant ou mot de passe incorrect")
KV_RESOURCESTRING(ServiceASAuthentification_RS_DroitsUtilisateurInsuffisants, "Vos droits sont insuffisants.")

struct TypeReponseIdentificationUtilisateur
{
  TCompareOptions ModeComparaisonLogin;
  TCompareOptions ModeComparaisonMotDePasse;
  std::string AleaPourEmpreinteMotDePasse;
};
KV_RECORD(TypeReponseIdentificationUtilisateur, KV_CHAMP(TypeReponseIdentificationUtilisateur, ModeComparaisonLogin),
          KV_CHAMP(TypeReponseIdentificationUtilisateur, ModeComparaisonMotDePasse),
          KV_CHAMP(TypeReponseIdentificationUtilisateur, AleaPourEmpreinteMotDePasse))

struct TypeReponseAuthentificationASUtilisateur
{
  std::uint32_t IdentUtilisateur = 0;
  bool NecessiteCreationSuperAdministrateur = false;
  TBytes SecretChiffrement;
};
// Ident (4 bytes, little-endian), the flag (1 byte), then the secret to the end.
TBytes ReponseAuthentificationEnBytes(const TypeReponseAuthentificationASUtilisateur& AReponse);
// False, AReponse untouched, on fewer than 5 bytes or a flag other than 0 and 1.
bool LireReponseAuthentificationEnBytes(std::span<const std::uint8_t> AOctets, TypeReponseAuthentificationASUtilisateur& AReponse);

KV_ENUM(TypeModeDeverrouillageSpecialHebergement, std::uint8_t, MDSH_Aucun, MDSH_Kovalin, MDSH_Academie)
KV_ENUM(TypeEtatBaseUtilisateurPrete, std::uint8_t, EBUP_Prete, EBUP_NonConnecte, EBUP_EnAttente)

// The answer key of AuthentificationNecessaire unless the settings give another one; the
// console holds the same.
inline constexpr std::uint8_t cCleReponseAuthentificationParDefaut[16] = {0x4B, 0x6F, 0x76, 0x61, 0x6C, 0x69, 0x6E, 0x2D,
                                                                          0x52, 0x65, 0x6C, 0x61, 0x69, 0x73, 0x31, 0x36};

// Article numbers of the login state that name no user row.
inline constexpr std::uint32_t NUMERO_BASE_SANS_SUPER_ADMINISTRATEUR = 0xFFFFFFFEu;
inline constexpr std::uint32_t NUMERO_PREMIER_SUPER_ADMINISTRATEUR = 0xFFFFFFFFu;


// The answer key of AuthentificationNecessaire as the settings file gives it (node
// "AUTHENTIFICATIONCONSOLE", element "CLEREPONSE", 32 hexadecimal digits); empty, for the
// default key, when the file has none. A malformed value is reported and not used.
class IPersistanceParametresApplicatif;
TBytes LireCleReponseAuthentification(IPersistanceParametresApplicatif* APersistance);

class ESAEchecAuthentification : public EExceptionSerialisable
{
  KV_EXCEPTION(ESAEchecAuthentification, EExceptionSerialisable)
  // An empty message gives the usual one.
  static ESAEchecAuthentification Creer(const std::string& AMessage = {});
};

class ESANonAutorise : public EExceptionSerialisable
{
  KV_EXCEPTION(ESANonAutorise, EExceptionSerialisable)
  ESANonAutorise();
};
