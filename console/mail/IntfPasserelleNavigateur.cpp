#include "console/mail/IntfPasserelleNavigateur.h"

#include <openssl/evp.h>

#include <regex>

#include "framework/core/Exceptions.h"
#include "framework/core/OptionsKovalin.h"

std::string CalculerControle(std::string_view ATexte1, std::string_view ATexte2, std::string_view ACle)
{
  std::string donnees;
  donnees.reserve(ATexte1.size() + ATexte2.size() + ACle.size() + 1);
  donnees.append(ATexte1).append("|").append(ATexte2).append(ACle);
  unsigned char empreinte[EVP_MAX_MD_SIZE];
  unsigned int taille = 0;
  if (EVP_Digest(donnees.data(), donnees.size(), empreinte, &taille, EVP_sha256(), nullptr) != 1)
    throw Exception("SHA-256 indisponible");
  static const char Hexa[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(taille * 2);
  for (unsigned int i = 0; i < taille; ++i)
  {
    r += Hexa[empreinte[i] >> 4];
    r += Hexa[empreinte[i] & 15];
  }
  return r;
}

std::string CalculerControle(std::string_view ATexte1, std::string_view ATexte2)
{
  return CalculerControle(ATexte1, ATexte2, OptionsCommunProduits.ClePasserelleNavigateur);
}

std::string MasquerValeursSecretes(std::string_view AChaine)
{
  static const std::regex Json(R"re(("(?:access_token|refresh_token|id_token|device_code)"\s*:\s*")(?:[^"\\]|\\.)*")re");
  static const std::regex Formulaire(R"re((^|[&?])((?:access_token|refresh_token|id_token|device_code)=)[^&\s]*)re");
  const std::string texte(AChaine);
  return std::regex_replace(std::regex_replace(texte, Json, "$1***\""), Formulaire, "$1$2***");
}
