/*
 * Builds the message of a failed TCP port activation from the port and the errno.
 * MessageActivation picks the text, and the EActivationImpossible constructor hands it to its base
 * class and keeps the port number.
 */
#include "framework/transport/Type_CommIp.h"

#include <cerrno>
#include <cstring>

#include "framework/core/ExceptionSysteme.h"
#include "framework/transport/UtilitairesIpHlpApi.h"

KV_CLASSE_IMPL(EExceptionReseau)
KV_CLASSE_IMPL(EActivationImpossible)
KV_CLASSE_IMPL(TEtatConnexionClient)

namespace
{
std::string MessageActivation(std::int32_t APort, int AErreur)
{
  // "Déjà utilisé" only when it is so: another cause says its own name.
  if (AErreur != 0 && AErreur != EADDRINUSE)
  {
    std::string m = Format(LoadResString(Type_CommIp_RS_ErreurActivationIpSysteme_SDS), {"TCP", APort, MessageErreurSysteme(AErreur)});
    // The advice on ports below 1024 is added only when access was refused there: port 80 with
    // EACCES gets it, port 8080 with EACCES does not.
    if (AErreur == EACCES && APort > 0 && APort < 1024) m += LoadResString(Type_CommIp_RS_PortPrivilegie);
    return m;
  }
  // The range test comes before the cast to 16 bits, which would turn 65616 into 80 and name the
  // owner of another port.
  const std::string module = APort > 0 && APort <= 65535 ? ModuleProprietairePortTcp(static_cast<std::uint16_t>(APort)) : std::string();
  // With no errno known, the text carries no system cause.
  if (AErreur == 0)
  {
    if (module.empty()) return Format(LoadResString(Type_CommIp_RS_ErreurActivationIpStandard), {"TCP", APort});
    return Format(LoadResString(Type_CommIp_RS_ErreurActivationIpPrecis), {"TCP", APort, module});
  }
  // The system's own words beside the advice: what the operator greps for.
  const std::string cause = MessageErreurSysteme(AErreur);
  if (module.empty()) return Format(LoadResString(Type_CommIp_RS_ErreurActivationIpStandardSysteme_SDS), {"TCP", APort, cause});
  return Format(LoadResString(Type_CommIp_RS_ErreurActivationIpPrecisSysteme_SDSS), {"TCP", APort, cause, module});
}
}  // namespace

EActivationImpossible::EActivationImpossible(std::int32_t APortNum, int AErreur)
    : EExceptionReseau(MessageActivation(APortNum, AErreur)), FPortNum(APortNum)
{
}

std::string EActivationImpossible::TexteMessage() const { return FMessage; }

