// Channel encryptors of the peers: one from the key a channel agrees on, and one
// with the default key both sides share before that. The default key is a setting
// (SetCleCanalParDefaut, read by the application from its settings file); its
// default value is the one below.
#pragma once

#include "framework/core/Flux.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class IChiffreur;

KV_RESOURCESTRING(ChiffreurCommunication_RS_CleChiffrementNonDefinie, "Clé de chiffrement non définie.")

// None for an empty key.
TRef<IChiffreur> ChiffreurCanal(const TBytes& ACle);
TRef<IChiffreur> ChiffreurCanalParDefaut();
TBytes CleCanalParDefaut();
// Empty restores the default value.
void SetCleCanalParDefaut(const TBytes& ACle);
