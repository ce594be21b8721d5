/*
 * Stores texts in a map under integer keys, so that one call can add a text and later ones fetch
 * it or its quoted length. The first use creates the buffer and registers Finaliser. Texts stay
 * until Finaliser runs; after that, additions and reads raise instead of starting a second buffer.
 */
#include "framework/core/TamponEvaluationsDebogueur.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace
{
struct TTampon
{
  std::mutex Verrou;
  std::unordered_map<std::int32_t, std::string> Textes;
};
TTampon* g_tampon = nullptr;  // plain: the finalisation may run after static destructors
std::int32_t g_prochaineCle = 0;  // stays non-zero once the buffer existed
std::mutex& Creation()
{
  // Allocated and never freed, so the lock still works when finalisation follows the static
  // destructors.
  static std::mutex* m = new std::mutex;
  return *m;
}

TTampon& Tampon()
{
  std::lock_guard<std::mutex> v(Creation());
  if (!g_tampon)
  {
    if (g_prochaineCle != 0) throw Exception(TamponEvaluationsDebogueur_RS_TamponDetruit);
    g_tampon = new TTampon;
    // Keys start at 1 because 0 stands for the empty text.
    g_prochaineCle = 1;
    TClasseFinalisable::RecenserClasseFinalisable(&TTamponEvaluationsDebogueur::Finaliser, cfFinalisationPrecoce);
  }
  return *g_tampon;
}
}  // namespace

std::int32_t TTamponEvaluationsDebogueur::AjouterEvaluation(const std::string& AEvaluation)
{
  TTampon& t = Tampon();
  if (AEvaluation.empty()) return 0;
  std::lock_guard<std::mutex> v(t.Verrou);
  const std::int32_t cle = g_prochaineCle++;
  t.Textes[cle] = AEvaluation;
  return cle;
}

std::string TTamponEvaluationsDebogueur::GetEvaluation(std::int32_t AIndice)
{
  TTampon& t = Tampon();
  if (AIndice == 0) return {};
  std::lock_guard<std::mutex> v(t.Verrou);
  auto it = t.Textes.find(AIndice);
  if (it == t.Textes.end()) throw EListError(RTLConsts_RS_SGenericItemNotFound);
  return it->second;
}

std::int32_t TTamponEvaluationsDebogueur::TailleEvaluation(std::int32_t AIndice)
{
  const std::string t = GetEvaluation(AIndice);
  // Starts at 2 for the outer quotes: l'eau gives 2 + 4 + 2 = 8, and key 0 gives 2.
  std::int32_t n = 2;
  for (char c : t) n += (c == '\'') ? 2 : 1;
  return n;
}

void TTamponEvaluationsDebogueur::Finaliser()
{
  std::lock_guard<std::mutex> v(Creation());
  delete g_tampon;
  g_tampon = nullptr;
}
