#include "framework/transport/Type_CommIp.h"

#include "framework/transport/UtilitairesIpHlpApi.h"

KV_CLASSE_IMPL(EExceptionReseau)
KV_CLASSE_IMPL(EActivationImpossible)
KV_CLASSE_IMPL(TEtatConnexionClient)

namespace
{
std::string MessageActivation(std::int32_t APort)
{
  const std::string module = APort > 0 && APort <= 65535 ? ModuleProprietairePortTcp(static_cast<std::uint16_t>(APort)) : std::string();
  if (module.empty()) return Format(LoadResString(Type_CommIp_RS_ErreurActivationIpStandard), {"TCP", APort});
  return Format(LoadResString(Type_CommIp_RS_ErreurActivationIpPrecis), {"TCP", APort, module});
}
}  // namespace

EActivationImpossible::EActivationImpossible(std::int32_t APortNum) : EExceptionReseau(MessageActivation(APortNum)), FPortNum(APortNum) {}

std::string EActivationImpossible::TexteMessage() const { return FMessage; }

