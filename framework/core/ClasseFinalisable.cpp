#include "framework/core/ClasseFinalisable.h"

#include <vector>

#include "framework/core/ExceptionCourante.h"

namespace
{
using TListe = std::vector<TypeClasseFinalisable>;

struct TListesProcessus
{
  TListe Precoce;
  TListe Tardive;
  // The late finalisation runs when the process ends, while the singletons that
  // registered (after this object was built) still exist.
  ~TListesProcessus() { TClasseFinalisable::FinaliserTout(cfFinalisationTardive); }
};

TListesProcessus& Listes()
{
  static TListesProcessus s_listes;
  return s_listes;
}

// A plain pointer stays readable after the thread's own objects are destroyed, which
// the late finalisation at process exit relies on.
thread_local TListe* t_liste = nullptr;

struct TNettoyageListeThread
{
  ~TNettoyageListeThread()
  {
    delete t_liste;
    t_liste = nullptr;
  }
};

TListe* ListeThread(bool ACreer)
{
  if (!t_liste && ACreer)
  {
    thread_local TNettoyageListeThread t_nettoyage;
    (void)t_nettoyage;
    t_liste = new TListe;
  }
  return t_liste;
}

void FinaliserListe(TListe& AListe)
{
  int recroissances = 0;
  while (!AListe.empty())
  {
    TypeClasseFinalisable classe = AListe.back();
    AListe.pop_back();
    std::size_t position = AListe.size();
    try
    {
      classe();
    }
    catch (...)  // a failing finaliser must not stop the others
    {
      // The journals may already be finalised: only the system journal is left.
      SignalerExceptionCouranteJournalSysteme("Échec d'une finalisation");
    }
    if (AListe.size() > position && ++recroissances > 100) break;
  }
}
}  // namespace

void TClasseFinalisable::RecenserClasseFinalisable(TypeClasseFinalisable AClasse, TypeGenreClasseFinalisable AGenre)
{
  switch (AGenre)
  {
    case cfFinalisationPrecoce: Listes().Precoce.push_back(AClasse); break;
    case cfFinalisationTardive: Listes().Tardive.push_back(AClasse); break;
    case cfFinalisationThread: ListeThread(true)->push_back(AClasse); break;
  }
}

void TClasseFinalisable::FinaliserTout(TypeGenreClasseFinalisable AGenre)
{
  if (AGenre != cfFinalisationThread) FinaliserListe(Listes().Precoce);
  if (TListe* l = ListeThread(false)) FinaliserListe(*l);
  if (AGenre == cfFinalisationTardive) FinaliserListe(Listes().Tardive);
}
