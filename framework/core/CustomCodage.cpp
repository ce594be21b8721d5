/*
 * Builds random strings from five character classes, drawing through OpenSSL's generator. With no
 * mandatory class, the permitted alphabets are joined into one pool. Otherwise a class is drawn
 * first and then a character in it, while the classes still owed are tracked so that places remain
 * for them. The result can be shorter than asked when characters run out.
 */
#include "framework/core/CustomCodage.h"

#include <openssl/rand.h>

#include <vector>

#include "framework/core/Exceptions.h"

namespace
{
// Indexed by TypePwdChar, so the order must follow that enumeration.
constexpr const char* Alphabets[5] = {"23456789", "abcdefghjkmnpqrstuvwxyzABCDEFGHJKMNPQRSTUVWXYZ",
                                      "abcdefghjkmnpqrstuvwxyz", "ABCDEFGHJKMNPQRSTUVWXYZ", "&$*%!?#@+="};

// Uniform in 0..AN-1, without modulo bias.
std::uint32_t Aleatoire(std::uint32_t AN)
{
  // The largest multiple of AN within range; draws at or above it are repeated. For AN = 10 it is
  // 4294967290, so the top six values are rejected. AN must not be 0.
  const std::uint32_t limite = UINT32_MAX - UINT32_MAX % AN;
  std::uint32_t v;
  do
  {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
      throw Exception("RAND_bytes");
  } while (v >= limite);
  return v % AN;
}

// The list of class numbers, in class order.
void RetirerUne(std::vector<int>& AListe, int AValeur)
{
  for (auto it = AListe.begin(); it != AListe.end(); ++it)
    if (*it == AValeur)
    {
      AListe.erase(it);
      return;
    }
}
}  // namespace

const char* AlphabetPwdChar(TypePwdChar AClasse) { return Alphabets[AClasse]; }

std::string TCustomCodage::GetRandomString(std::int32_t ANombreCaracteres, bool ASansRepetition,
                                           TypesPwdChar APossibles, TypesPwdChar AObligatoires,
                                           const TypeOccurences& AOccurencesMax)
{
  std::string r;
  if (AObligatoires.EstVide())
  {
    std::string pool;
    // Every pool character is equally likely, so large classes weigh more: with tcNum and tcMin a
    // digit has 8 chances in 31, against 1 in 2 when the class is drawn first.
    for (int c = tcNum; c <= tcSpe; ++c)
      if (APossibles.Contient(static_cast<TypePwdChar>(c))) pool += Alphabets[c];
    for (std::int32_t i = 0; i < ANombreCaracteres && !pool.empty(); ++i)
    {
      const std::uint32_t k = Aleatoire(static_cast<std::uint32_t>(pool.size()));
      r += pool[k];
      if (ASansRepetition) pool.erase(k, 1);
    }
    return r;
  }

  std::string alphabets[5];
  TypeOccurences quotas = AOccurencesMax;
  std::vector<int> permises, obligatoires;
  TypesPwdChar manquantes = AObligatoires;
  for (int c = tcNum; c <= tcSpe; ++c)
  {
    alphabets[c] = Alphabets[c];
    const auto e = static_cast<TypePwdChar>(c);
    if (APossibles.Contient(e) || AObligatoires.Contient(e)) permises.push_back(c);
    if (AObligatoires.Contient(e)) obligatoires.push_back(c);
  }
  auto nbManquantes = [&] {
    int n = 0;
    for (int c = tcNum; c <= tcSpe; ++c) n += manquantes.Contient(static_cast<TypePwdChar>(c));
    return n;
  };
  while (static_cast<std::int32_t>(r.size()) < ANombreCaracteres)
  {
    const int restants = ANombreCaracteres - static_cast<std::int32_t>(r.size());
    // As many places left as classes owed: each gets one character, in class order. For 8
    // characters and 3 classes not yet drawn after 5, the last three places go to them.
    if (nbManquantes() == restants)
    {
      for (int c = tcNum; c <= tcSpe; ++c)
        if (manquantes.Contient(static_cast<TypePwdChar>(c)) && !alphabets[c].empty())
          r += alphabets[c][Aleatoire(static_cast<std::uint32_t>(alphabets[c].size()))];
      break;
    }
    if (permises.empty()) break;
    const int c = permises[Aleatoire(static_cast<std::uint32_t>(permises.size()))];
    const std::uint32_t k = Aleatoire(static_cast<std::uint32_t>(alphabets[c].size()));
    r += alphabets[c][k];
    manquantes = manquantes - TypesPwdChar{static_cast<TypePwdChar>(c)};
    bool sortie = false;
    // -1 skips the countdown; a quota of 1 reaches 0 on the first draw and retires the class.
    if (quotas[c] != -1 && --quotas[c] == 0) sortie = true;
    if (!sortie && ASansRepetition)
    {
      alphabets[c].erase(k, 1);
      sortie = alphabets[c].empty();
    }
    if (sortie)
    {
      RetirerUne(permises, c);
      RetirerUne(obligatoires, c);
    }
    if (obligatoires.empty()) break;
  }
  return r;
}
