// The subscribers of an interface event inside one program: each call reaches every
// subscriber in subscription order, over a copy, so subscribers may come and go meanwhile.
// A subscriber's failure is journalled and the others still hear the event; an abort
// (EAbort) ends the round and reaches the caller. Main thread only.
#pragma once

#include <algorithm>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/Interfaces.h"
#include "framework/core/JournalException.h"

template <class I>
class TListeAbonnesInterface
{
public:
  // False when already subscribed.
  bool Abonner(I* AAbonne, bool ATete = false)
  {
    if (!AAbonne || Contient(AAbonne)) return false;
    if (ATete)
      FAbonnes.insert(FAbonnes.begin(), TRef<I>(AAbonne));
    else
      FAbonnes.push_back(TRef<I>(AAbonne));
    return true;
  }
  // False when it was not subscribed.
  bool Desabonner(I* AAbonne)
  {
    auto it = std::find_if(FAbonnes.begin(), FAbonnes.end(), [&](const TRef<I>& A) { return A.get() == AAbonne; });
    if (it == FAbonnes.end()) return false;
    FAbonnes.erase(it);
    return true;
  }
  bool Contient(I* AAbonne) const
  {
    return std::any_of(FAbonnes.begin(), FAbonnes.end(), [&](const TRef<I>& A) { return A.get() == AAbonne; });
  }
  std::size_t Nombre() const { return FAbonnes.size(); }
  void Vider() { FAbonnes.clear(); }

  template <class F>
  void Notifier(F&& AAppel) const
  {
    if (FAbonnes.empty()) return;
    const std::vector<TRef<I>> copie = FAbonnes;
    for (const TRef<I>& a : copie)
    {
      // One that left during the round is not called any more.
      if (!Contient(a.get())) continue;
      try
      {
        AAppel(*a);
      }
      catch (const EAbort&)
      {
        throw;
      }
      catch (...)
      {
        JournaliserExceptionCourante("Notification d'un abonné");
      }
    }
  }

private:
  std::vector<TRef<I>> FAbonnes;
};
