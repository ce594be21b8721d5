// The test console's login, as an administration console runs it: the challenge dialogue
// with a login and a password, or the password-less entry into a base that has no
// super-administrator yet. On success the channel goes under the secret the relay gave
// and the token is remembered for the following calls.
#pragma once

#include <string>

#include "framework/core/Flux.h"
#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"

class TConsoleEssai;

namespace essai
{
struct TResultatLoginConsole
{
  bool Reussi = false;
  TGUID Jeton;
  // The relay's refusal, or the step that came back empty.
  std::string Message;
};

TResultatLoginConsole LoguerConsole(TConsoleEssai& AConsole, const std::string& ALogin, const std::string& AMotDePasse);
// ACleReponse: the answer key the relay uses (empty: the default).
TResultatLoginConsole LoguerConsoleSansMotDePasse(TConsoleEssai& AConsole, const TBytes& ACleReponse = {});
}  // namespace essai
