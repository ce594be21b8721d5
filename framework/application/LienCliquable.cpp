#include "framework/application/LienCliquable.h"

#include "framework/core/Exceptions.h"

namespace
{
bool EstLettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What follows "scheme:" starts the part that must name a host or a recipient.
bool AUneSuite(const std::string& AAdresse, std::size_t ADebut)
{
  if (ADebut >= AAdresse.size()) return false;
  const char c = AAdresse[ADebut];
  return c != '/' && c != '?' && c != '#' && static_cast<unsigned char>(c) > 32;
}
}  // namespace

std::string RognerLien(const std::string& AAdresse)
{
  std::size_t debut = 0, fin = AAdresse.size();
  while (debut < fin && static_cast<unsigned char>(AAdresse[debut]) <= 32) ++debut;
  while (fin > debut && static_cast<unsigned char>(AAdresse[fin - 1]) <= 32) --fin;
  return AAdresse.substr(debut, fin - debut);
}

std::string SchemaLien(const std::string& AAdresse)
{
  if (AAdresse.empty() || !EstLettre(AAdresse[0])) return {};
  std::size_t i = 0;
  while (i < AAdresse.size() && (EstLettre(AAdresse[i]) || (AAdresse[i] >= '0' && AAdresse[i] <= '9') ||
                                 AAdresse[i] == '+' || AAdresse[i] == '-' || AAdresse[i] == '.'))
    ++i;
  if (i >= AAdresse.size() || AAdresse[i] != ':') return {};
  if (i + 1 < AAdresse.size() && AAdresse[i + 1] >= '0' && AAdresse[i + 1] <= '9') return {};
  std::string r = AAdresse.substr(0, i);
  for (char& c : r) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return r;
}

bool EstLienOuvrable(const std::string& AAdresse)
{
  const std::string adresse = RognerLien(AAdresse);
  const std::string schema = SchemaLien(adresse);
  if (schema == "mailto") return AUneSuite(adresse, schema.size() + 1);
  if (schema != "http" && schema != "https") return false;
  const std::size_t barres = schema.size() + 1;
  return adresse.compare(barres, 2, "//") == 0 && AUneSuite(adresse, barres + 2);
}

std::string VerifierLienCliquable(const std::string& AAdresse)
{
  std::string adresse = RognerLien(AAdresse);
  if (!EstLienOuvrable(adresse)) throw Exception(LienCliquable_RS_AdresseRefusee_S, {adresse});
  return adresse;
}
