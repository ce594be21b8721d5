// The vocabulary of the relay's login to the main server: what a login asks for, the
// records the challenge steps answer, and the reading of the authentication answer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/administration/Type_GenreBaseDemandee.h"
#include "framework/core/Flux.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/Type_LoginChiffre.h"

KV_ENUM(TypeDemandeJeton, std::uint8_t, DJ_Oui, DJ_Non, DJ_Forcee)
KV_ENUM(TypeMethodeDeLogin, std::uint8_t, ML_Standard, ML_ServiceAuto)

struct TypeReponseIdentificationUtilisateurLoginKovalin
{
  TCompareOptions ModeComparaisonLogin;
  TCompareOptions ModeComparaisonMotDePasse;
  std::string AleaPourEmpreinteMotDePasse;  // the salt in its stored text form
};
KV_RECORD(TypeReponseIdentificationUtilisateurLoginKovalin,
          KV_CHAMP(TypeReponseIdentificationUtilisateurLoginKovalin, ModeComparaisonLogin),
          KV_CHAMP(TypeReponseIdentificationUtilisateurLoginKovalin, ModeComparaisonMotDePasse),
          KV_CHAMP(TypeReponseIdentificationUtilisateurLoginKovalin, AleaPourEmpreinteMotDePasse))

struct TypeReponseAuthentificationUtilisateur
{
  TBytes SecretChiffrement;
  std::uint8_t GenreUtilisateur = 0;
  std::uint32_t IdentUtilisateur = 0;
};

// The main server's authentication answer, deciphered: kind (1 byte), ident (4 bytes,
// little-endian), then the channel secret to the end. False, AReponse untouched, when
// fewer than 5 bytes came.
bool LireReponseAuthentificationUtilisateur(std::span<const std::uint8_t> AOctets, TypeReponseAuthentificationUtilisateur& AReponse);
TBytes EcrireReponseAuthentificationUtilisateur(const TypeReponseAuthentificationUtilisateur& AReponse);
