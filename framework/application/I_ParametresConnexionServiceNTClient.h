// Credentials generated for the service's own client connection.
#pragma once

#include <string>

#include "framework/core/Dates.h"
#include "framework/core/Interfaces.h"

// The authentication secrets belong to a higher layer (sessions and login), which
// registers this hook in the extension dictionary: from a login, a password and
// the time of the change it builds the secret and answers the password the secret
// holds for transmission.
class IConvertisseurSecretServiceNTClient : public virtual IInterface
{
public:
  KV_INTERFACE("{8E3B6F0A-4C2D-4B8E-9A71-2D5F7C3E9B14}")
  virtual std::string MotDePasseDuSecret(const std::string& ALogin, const std::string& AMotDePasse,
                                         TDateTime ADateModif) = 0;
};

// A random login of 15 characters and password of 7 (no character twice, every
// class present); the password returned is the one the secret derives. Raises
// "Extension non recensée" when no converter is registered.
void GenererIdentifiantsConnexionServiceNTClient(std::string& ALogin, std::string& AMotDePasse);
