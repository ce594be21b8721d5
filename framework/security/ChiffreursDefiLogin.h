// The challenge ciphers of a login: the login (and for authentication the password
// digest) make a text key turned into an AES cipher. The relay, the console and the
// main server build them alike, so the two characters below and the password digest
// are part of the protocol.
#pragma once

#include <string>

#include "framework/core/Interfaces.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/Type_LoginChiffre.h"

inline constexpr char cCaractereEncadrementDefi = '$';
inline constexpr char cCaractereSeparationDefi = '-';

// Options as the comparison-option set is stored (bit 2 case, bit 4 accents).
std::uint16_t OptionsComparaisonEnEntier(const TCompareOptions& AOptions);

// The two text keys, before they become ciphers (AES-256-CBC, key and vector the first 32
// and next 16 bytes of the key's SHA-384).
std::string TexteCleDefiIdentification(const TypeLoginChiffre& ALogin);
std::string TexteCleDefiAuthentification(const TypeLoginChiffre& ALogin, const TCompareOptions& AModeComparaisonLogin,
                                         const TypeMotDePasseChiffre& AEmpreinteNumerique);

// Key: framing + login normalised without case and accents + framing.
TRef<IChiffreur> CreerChiffreurDefiIdentification(const TypeLoginChiffre& ALogin);
// Key: framing + login normalised with AModeComparaisonLogin + separator + the digest's
// plain text + framing.
TRef<IChiffreur> CreerChiffreurDefiAuthentification(const TypeLoginChiffre& ALogin, const TCompareOptions& AModeComparaisonLogin,
                                                    const TypeMotDePasseChiffre& AEmpreinteNumerique);
// SHA-256 of salt then password (normalised without case and accents, Turkish i
// included, when ANormaliser), 64 upper-case hexadecimal digits.
TypeMotDePasseChiffre CalculerEmpreinteMotDePasseLogin(const TypeMotDePasseChiffre& AMotDePasse, const TypeMotDePasseChiffre& AAlea,
                                                       bool ANormaliser);
