// A console's machine for the identity document a test console sends: its host name
// makes its blacklisting identifier.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/security/UtilitaireInfoProtection.h"

namespace
{
class TPosteEssai : public ISourceInfoPoste
{
public:
  explicit TPosteEssai(std::string ANom) : FNom(std::move(ANom)) {}
  std::string NomPoste() override { return FNom; }
  std::uint32_t IdSession() override { return 1; }
  std::string Utilisateur() override { return "admin"; }
  std::string Executable() override { return "/usr/bin/consoral"; }
  std::string LigneDeCommande() override { return "consoral"; }
  std::uint32_t IdProcessus() override { return 42; }
  bool AdresseMac(std::uint8_t (&AOctets)[6]) override
  {
    for (std::uint8_t& o : AOctets) o = 0x02;
    return true;
  }
  std::vector<std::string> AdressesIP() override { return {"127.0.0.1"}; }

private:
  std::string FNom;
};
}  // namespace
