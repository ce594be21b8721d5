// Channel encryptors of the peers: one from the key bytes a channel agrees on, and
// the default one (AES-128-CBC, zero vector) both sides share before that. The default
// key is the library option Interlocuteur.CleCanalParDefaut (32 hexadecimal digits,
// empty = the built-in key), so both programs must carry the same setting.
#pragma once

#include <string>

#include "framework/core/Flux.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class IChiffreur;

KV_RESOURCESTRING(ChiffreurCommunication_RS_CleChiffrementNonDefinie, "Clé de chiffrement non définie.")
KV_RESOURCESTRING(ChiffreurCommunication_RS_CleParDefautInvalide_S,
                  "La clé de canal par défaut (%s) doit compter 32 chiffres hexadécimaux.")

// None for empty key bytes; otherwise AES-256-CBC keyed and started from SHA-384 of the bytes.
TRef<IChiffreur> CreerChiffreurCommunication(const TBytes& ACle);
// AES-128-CBC under the default key as is, zero vector. Raises Exception when the option
// holds something other than 32 hexadecimal digits.
TRef<IChiffreur> CreerChiffreurCommunicationDefaut();

// The same two, under the names the relay's transport uses.
inline TRef<IChiffreur> ChiffreurCanal(const TBytes& ACle) { return CreerChiffreurCommunication(ACle); }
inline TRef<IChiffreur> ChiffreurCanalParDefaut() { return CreerChiffreurCommunicationDefaut(); }

// The 16 bytes of the default key: the option's when set, the built-in ones otherwise.
TBytes CleCanalParDefaut();
// Parses 32 hexadecimal digits (either case); empty when the text is not that.
TBytes DecoderCleCanal(const std::string& ATexte);
