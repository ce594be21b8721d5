// The header encoder runs on every subject and address of every mail. A 60-word subject
// alternating plain and accented words (its cheapest form is one encoded word) must
// encode within twice the time of the same words as one encoded word from the start
// (joined by "-": one piece, nothing to weigh), both measured in the same run. The
// exhaustive search it replaces costed up to 2^59 markings on such a line. A direct
// writer of the encoded word is shown beside them, as the floor of any encoder.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/mail/EncodageEnteteMime.h"

namespace
{
std::string SujetAlterne()
{
  // Plain first, accented last: 60 words, all of them between the first and the last
  // accented word taken into one encoded word.
  std::string s = "Subject:";
  for (int i = 0; i < 30; ++i) s += " du Réunion";
  return s;
}

// The baseline: the text up to the first accented word, then the rest Q-encoded as one
// word, written the quickest plain way (a table of literal bytes, one buffer sized once).
std::string UnSeulMotEncode(const std::string& ASujet)
{
  static const std::array<bool, 256> litteraux = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("!*+-/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
      t[c] = true;
    return t;
  }();
  static const char hexa[] = "0123456789ABCDEF";
  const std::size_t valeur = ASujet.find("Réunion");
  std::string sortie(valeur + 12 + (ASujet.size() - valeur) * 3, '\0');
  char* e = sortie.data();
  std::memcpy(e, ASujet.data(), valeur);
  e += valeur;
  std::memcpy(e, "=?utf-8?Q?", 10);
  e += 10;
  for (std::size_t i = valeur; i < ASujet.size(); ++i)
  {
    const auto c = static_cast<unsigned char>(ASujet[i]);
    if (litteraux[c])
      *e++ = static_cast<char>(c);
    else
    {
      *e++ = '=';
      *e++ = hexa[c >> 4];
      *e++ = hexa[c & 15];
    }
  }
  *e++ = '?';
  *e++ = '=';
  sortie.resize(static_cast<std::size_t>(e - sortie.data()));
  return sortie;
}

// The same words joined by "-": one piece, so one encoded word with no gap to weigh.
void BM_EncoderEnteteMemeTexteEnUnMot(benchmark::State& AEtat)
{
  std::string sujet = SujetAlterne();
  for (std::size_t i = sizeof("Subject:"); i < sujet.size(); ++i)
    if (sujet[i] == ' ') sujet[i] = '-';
  for (auto _ : AEtat) benchmark::DoNotOptimize(TEncodageEnteteMime::EncoderEntete(sujet, false));
}
BENCHMARK(BM_EncoderEnteteMemeTexteEnUnMot);

void BM_UnSeulMotEncode(benchmark::State& AEtat)
{
  const std::string sujet = SujetAlterne();
  for (auto _ : AEtat) benchmark::DoNotOptimize(UnSeulMotEncode(sujet));
}
BENCHMARK(BM_UnSeulMotEncode);

void BM_EncoderEnteteSujetAlterne(benchmark::State& AEtat)
{
  const std::string sujet = SujetAlterne();
  if (TEncodageEnteteMime::EncoderEntete(sujet, false) != UnSeulMotEncode(sujet))
  {
    AEtat.SkipWithError("le sujet alterné ne donne pas un seul mot encodé");
    return;
  }
  for (auto _ : AEtat) benchmark::DoNotOptimize(TEncodageEnteteMime::EncoderEntete(sujet, false));
}
BENCHMARK(BM_EncoderEnteteSujetAlterne);
}  // namespace

BENCHMARK_MAIN();
