/*
 * Holds the one main-thread wake-up handler behind a non-recursive mutex that stays locked while
 * the handler runs, so Reveiller must not itself install, remove or wake the handler.
 */
#include "framework/core/ReveilThread.h"

#include <mutex>

namespace
{
std::mutex& Verrou()
{
  static std::mutex v;
  return v;
}
IReveilThread* g_reveil = nullptr;
}  // namespace

void DefinirReveilThreadPrincipal(IReveilThread* AReveil)
{
  std::lock_guard<std::mutex> v(Verrou());
  g_reveil = AReveil;
}

void RetirerReveilThreadPrincipal(IReveilThread* AReveil)
{
  std::lock_guard<std::mutex> v(Verrou());
  if (g_reveil == AReveil) g_reveil = nullptr;
}

void ReveillerThreadPrincipal(TObject* ASender)
{
  std::lock_guard<std::mutex> v(Verrou());
  if (g_reveil) g_reveil->Reveiller(ASender);
}
