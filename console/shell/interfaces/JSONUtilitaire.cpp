#include "console/shell/interfaces/JSONUtilitaire.h"

#include <nlohmann/json.hpp>

namespace
{
constexpr std::int32_t TAILLE_MAX_DEFAUT = 10000;

const nlohmann::json* Membre(const nlohmann::json* AObjet, const std::string& ANom)
{
  const nlohmann::json* courant = AObjet;
  std::size_t debut = 0;
  while (courant)
  {
    if (!courant->is_object()) return nullptr;
    const std::size_t point = ANom.find('.', debut);
    const std::string cle = ANom.substr(debut, point == std::string::npos ? std::string::npos : point - debut);
    const auto it = courant->find(cle);
    if (it == courant->end()) return nullptr;
    courant = &*it;
    if (point == std::string::npos) return courant;
    debut = point + 1;
  }
  return nullptr;
}

// CR LF and lone CR become LF.
std::string LignesPlateforme(const std::string& ATexte)
{
  std::string r;
  r.reserve(ATexte.size());
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    if (ATexte[i] == '\r')
    {
      r.push_back('\n');
      if (i + 1 < ATexte.size() && ATexte[i + 1] == '\n') ++i;
    }
    else
      r.push_back(ATexte[i]);
  }
  return r;
}

// The first ACaracteres characters (code points) of a UTF-8 text.
void CouperCaracteres(std::string& ATexte, std::size_t ACaracteres)
{
  std::size_t compte = 0;
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    if ((static_cast<unsigned char>(ATexte[i]) & 0xC0) == 0x80) continue;
    if (compte == ACaracteres)
    {
      ATexte.resize(i);
      return;
    }
    ++compte;
  }
}
}  // namespace

std::unique_ptr<nlohmann::json> TJSONUtilitaire::Parse(const std::string& AChaine)
{
  nlohmann::json valeur = nlohmann::json::parse(AChaine, nullptr, false);
  if (valeur.is_discarded() || !valeur.is_object()) return nullptr;
  return std::make_unique<nlohmann::json>(std::move(valeur));
}

bool TJSONUtilitaire::GetInteger(const nlohmann::json* AObjet, const std::string& ANom, std::int64_t& AValeur)
{
  AValeur = 0;
  const nlohmann::json* m = Membre(AObjet, ANom);
  if (!m) return false;
  if (m->is_number_integer())
  {
    if (m->is_number_unsigned() && m->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
    AValeur = m->get<std::int64_t>();
    return true;
  }
  return false;
}

bool TJSONUtilitaire::GetString(const nlohmann::json* AObjet, const std::string& ANom, std::string& AValeur,
                                std::int32_t ATailleMax)
{
  AValeur.clear();
  const nlohmann::json* m = Membre(AObjet, ANom);
  if (!m || !m->is_string()) return false;
  AValeur = LignesPlateforme(m->get<std::string>());
  if (ATailleMax != 0) CouperCaracteres(AValeur, static_cast<std::size_t>(ATailleMax < 0 ? TAILLE_MAX_DEFAUT : ATailleMax));
  return true;
}

bool TJSONUtilitaire::GetVariable(const nlohmann::json* AObjet, const std::string& ANom, TypeHttpVariable AType,
                                  std::string& AValeur)
{
  AValeur.clear();
  const nlohmann::json* m = Membre(AObjet, ANom);
  if (!m || !m->is_object()) return false;
  const auto t = m->find("_T");
  const auto v = m->find("V");
  if (t == m->end() || v == m->end() || !t->is_number_integer() || !v->is_string()) return false;
  const std::int64_t genre = t->is_number_unsigned() && t->get<std::uint64_t>() > 255 ? -1 : t->get<std::int64_t>();
  if (genre < 0 || genre >= NombreTypesHttpVariable || genre != static_cast<std::int64_t>(AType)) return false;
  AValeur = v->get<std::string>();
  return true;
}

std::string TJSONUtilitaire::GetStringBrute(const nlohmann::json* AObjet, const std::string& ANom)
{
  std::string r;
  GetVariable(AObjet, ANom, TypeHttpChaineBrute, r);
  return r;
}
