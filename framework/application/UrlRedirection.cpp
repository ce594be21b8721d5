/*
 * Builds the redirect address from a process-wide host and percent-encoded query values. The
 * overload without a version takes the application's own and calls the other, which does the
 * assembly. Both read the host at the time of the call, so a change applies to later addresses
 * only.
 */
#include "framework/application/UrlRedirection.h"

#include <cstdio>

#include "framework/application/I_InformationApplication.h"

namespace
{
// The local static is created on first use, so the host can be read or set during the start-up of
// other units.
std::string& Hote()
{
  static std::string h = HOTE_REDIRECTION_DEFAUT;
  return h;
}

// Letters, digits and - _ . ~ pass as they are, and other bytes become % and two hexadecimal
// digits. The bytes C3 A9 give %C3%A9. The unsigned loop variable keeps bytes above 127 from being
// sign-extended to eight digits, which would not fit the four-character buffer.
std::string Encoder(const std::string& AValeur)
{
  std::string r;
  for (unsigned char c : AValeur)
  {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~')
      r += static_cast<char>(c);
    else
    {
      char t[4];
      std::snprintf(t, sizeof t, "%%%02X", c);
      r += t;
    }
  }
  return r;
}
}  // namespace

const std::string& HoteRedirection() { return Hote(); }
void DefinirHoteRedirection(std::string AHote) { Hote() = std::move(AHote); }

std::string UrlRedirection(IInformationApplication* AInformation, const std::string& APage,
                           const std::string& ALangue, const std::string& AFlag)
{
  return UrlRedirection(AInformation, APage, AInformation->Version(), ALangue, AFlag);
}

std::string UrlRedirection(IInformationApplication* AInformation, const std::string& APage, const TypeVersion& AVersion,
                           const std::string& ALangue, const std::string& AFlag)
{
  std::string url = Hote() + "?produit=" + Encoder(AInformation->CodeProduit()) + "&page=" + Encoder(APage) +
                    "&version=" + Encoder(AVersion.EnChaine(".")) +
                    "&distrib=" + Encoder(CodePaysDistribution(AInformation->PaysDistribution())) +
                    "&lg=" + Encoder(ALangue);
  if (!AFlag.empty()) url += "&flag=" + Encoder(AFlag);
  return url;
}
