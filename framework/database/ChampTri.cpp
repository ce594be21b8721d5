// Sort keys: an Integer field that the table keeps equal to each article's position
// in a sorted order, optionally depth first along a parent field.
#include <algorithm>
#include <unordered_map>

#include "framework/core/ObjetInterfacable.h"
#include "framework/database/Xi.h"

namespace
{
// FListe keeps the order of the last pass, so that the next one can first test whether the stored
// positions still hold and sort only if they do not. The parent variant steps in through Comparer
// and Terminer.
class TChampTri : public TInterfacedObject, public virtual IChampTri
{
  KV_CLASSE(TChampTri, TInterfacedObject)
  KV_INTERFACES(IChampTri)
  TChampTri(TCustomXi& ATable, TInfoChamp* AChamp, TComparateurContenu_ AComparaison)
      : FTable(ATable), FOffset(AChamp ? AChamp->Offset() : -1), FComparaison(std::move(AComparaison))
  {
    // A null descriptor leaves FOffset at -1; throwing here keeps such an object from ever being
    // used.
    if (!AChamp || AChamp->TypeInfo() != TypeInfo<std::int32_t>())
      throw EExceptionErreurCreationIndex("Erreur lors de la création de l'index : champ de tri invalide");
  }

  void Actualiser() override
  {
    if (FTable.NombreArticles() <= 1) return;
    // The list holds no number twice, so the same count with every number still present means the
    // same set of articles. Otherwise it is reloaded.
    bool valide = static_cast<std::int32_t>(FListe.size()) == FTable.NombreArticles();
    for (std::size_t i = 0; valide && i < FListe.size(); ++i) valide = FTable.ArticleExiste(FListe[i]);
    if (!valide) FListe = FTable.ListeNumeros();
    bool bon = true;
    for (std::size_t i = 1; bon && i < FListe.size(); ++i)
    {
      const std::uint32_t a = FListe[i - 1], b = FListe[i];
      const void* ca = FTable.Contenu(a);
      const void* cb = FTable.Contenu(b);
      const std::int32_t c = Comparer(ca, cb);
      // Articles that compare equal must stand in number order. The stored orders need only rise:
      // 1, 3, 4 passes unchanged.
      bon = Ordre(ca) < Ordre(cb) && (c < 0 || (c == 0 && a < b));
    }
    if (!bon)
    {
      FListe = TrierNumeros(FTable, FListe, [this](const void* A, const void* B, std::int32_t) { return Comparer(A, B); },
                            nullptr, false);
      void* tampon = FTable.AllouerBufferTemporaire(true);
      try
      {
        // i advances inside the loop's test, so for skipped articles too. Sorted numbers 8, 3, 5
        // holding 1, 3, 2 leave 8 alone, then write 2 into article 3 and 3 into article 5.
        std::int32_t i = 0;
        for (std::uint32_t n : FListe)
        {
          // Only the articles whose value changes are written (each write is a notification).
          if (Ordre(FTable.Contenu(n)) == ++i) continue;
          FTable.LireArticle(n, tampon);
          *reinterpret_cast<std::int32_t*>(static_cast<std::byte*>(tampon) + FOffset) = i;
          FTable.Modifier(n, tampon);
        }
      }
      catch (...)
      {
        FTable.LibererBufferTemporaire(tampon, true);
        throw;
      }
      FTable.LibererBufferTemporaire(tampon, true);
    }
    Terminer();
  }

protected:
  virtual std::int32_t Comparer(const void* A, const void* B) { return FComparaison(A, B, 0); }
  virtual void Terminer() {}
  std::int32_t Ordre(const void* AContenu) const
  {
    return *reinterpret_cast<const std::int32_t*>(static_cast<const std::byte*>(AContenu) + FOffset);
  }

  TCustomXi& FTable;
  std::int32_t FOffset;
  TComparateurContenu_ FComparaison;
  std::vector<std::uint32_t> FListe;
};

class TChampTriAvecParente : public TChampTri
{
  KV_CLASSE(TChampTriAvecParente, TChampTri)
  TChampTriAvecParente(TCustomXi& ATable, TInfoChamp* AChamp, TInfoChamp* AParent, TComparateurContenu_ AComparaison)
      : TChampTri(ATable, AChamp, std::move(AComparaison)), FOffsetParent(AParent ? AParent->Offset() : -1)
  {
    if (!AParent || AParent->TypeInfo() != TypeInfo<std::uint32_t>())
      throw EExceptionErreurCreationIndex("Erreur lors de la création de l'index : champ parent invalide");
  }

protected:
  std::uint32_t Parent(const void* AContenu) const
  {
    return *reinterpret_cast<const std::uint32_t*>(static_cast<const std::byte*>(AContenu) + FOffsetParent);
  }
  // The chain from the article up to its root. A row on a parent loop counts as a root:
  // the chain stops at the first row that the walk meets twice.
  void Chaine(const void* AContenu, std::vector<std::uint32_t>& AChaine)
  {
    AChaine.clear();
    AChaine.push_back(FTable.NumeroDeContenu(AContenu));
    // A chain longer than the number of articles must hold some row twice, which CouperBoucle
    // relies on.
    const std::size_t limite = static_cast<std::size_t>(FTable.NombreArticles()) + 1;
    for (std::uint32_t p = Parent(AContenu); p != 0;)
    {
      const void* c = FTable.Contenu(p);
      // A parent number without an article ends the chain: the row below it counts as a root.
      if (!c) break;
      // Short chains look for the loop at once; long ones once they outgrow the table.
      if (AChaine.size() <= 32)
        if (auto k = std::find(AChaine.begin(), AChaine.end(), p); k != AChaine.end())
        {
          // With 4 under 7, 7 under 9 and 9 under 7, the chain from 4 is 4, 7, 9 when 7 comes
          // back; it is cut to 4, 7 and 7 acts as the root.
          AChaine.erase(k + 1, AChaine.end());
          return;
        }
      AChaine.push_back(p);
      if (AChaine.size() > limite)
      {
        CouperBoucle(AChaine);
        return;
      }
      p = Parent(c);
    }
  }
  // More rows than the table holds: the walk went round a loop. Keep the chain up to
  // the first row that comes back.
  static void CouperBoucle(std::vector<std::uint32_t>& AChaine)
  {
    std::unordered_map<std::uint32_t, std::size_t> premier;
    for (std::size_t i = 0; i < AChaine.size(); ++i) premier.emplace(AChaine[i], i);
    std::size_t k = AChaine.size();
    // The smallest first index among the repeated rows is where the loop was entered: 1, 2, 3, 4,
    // 2, 3 gives k = 1 and leaves 1, 2. Without a repeat k would stay at the size and resize would
    // append a 0, so call this only on a chain known to have one.
    for (std::size_t i = 0; i < AChaine.size(); ++i)
      if (premier[AChaine[i]] != i) k = std::min(k, premier[AChaine[i]]);
    AChaine.resize(k + 1);
  }
  // Chains run from the article to its root. The ancestors they share are stripped from the root
  // end and the first rows that differ decide: with 8, 5, 1 and 9, 6, 1, the 1 drops out and 5 is
  // compared with 6, which keeps the whole subtree of 5 on one side of that of 6.
  std::int32_t Comparer(const void* A, const void* B) override
  {
    if (Parent(A) == 0 && Parent(B) == 0) return FComparaison(A, B, 0);
    Chaine(A, FChaineA);
    Chaine(B, FChaineB);
    const std::uint32_t na = FChaineA.front(), nb = FChaineB.front();
    // An ancestor comes before its descendants.
    if (std::find(FChaineA.begin() + 1, FChaineA.end(), nb) != FChaineA.end()) return 1;
    if (std::find(FChaineB.begin() + 1, FChaineB.end(), na) != FChaineB.end()) return -1;
    auto i = static_cast<std::int64_t>(FChaineA.size()) - 1, j = static_cast<std::int64_t>(FChaineB.size()) - 1;
    while (i >= 0 && j >= 0 && FChaineA[static_cast<std::size_t>(i)] == FChaineB[static_cast<std::size_t>(j)])
    {
      --i;
      --j;
    }
    // Ancestor pairs have already returned, so a chain used up here means the same article on both
    // sides.
    if (i < 0 || j < 0) return 0;
    const std::uint32_t e = FChaineA[static_cast<std::size_t>(i)], f = FChaineB[static_cast<std::size_t>(j)];
    const void* ce = FTable.Contenu(e);
    const void* cf = FTable.Contenu(f);
    if (ce && cf)
      if (const std::int32_t c = FComparaison(ce, cf, 0)) return c;
    // e and f differ here. Settling their tie by number keeps the descendants of two equal
    // siblings from interleaving.
    return e < f ? -1 : 1;
  }
  void Terminer() override
  {
    FChaineA.clear();
    FChaineB.clear();
  }

private:
  std::int32_t FOffsetParent;
  // Scratch chains, kept as members so that their storage serves from one comparison to the next;
  // Comparer is therefore not reentrant.
  std::vector<std::uint32_t> FChaineA;
  std::vector<std::uint32_t> FChaineB;
};
}  // namespace

KV_CLASSE_IMPL(TChampTri)
KV_CLASSE_IMPL(TChampTriAvecParente)

TRef<IChampTri> TCustomXi::CreerChampTri(TInfoChamp* AChamp, TComparateurContenu_ AComparaison)
{
  return TRef<IChampTri>(NouveauRef<TChampTri>(*this, AChamp, std::move(AComparaison)));
}

TRef<IChampTri> TCustomXi::CreerChampTriAvecParente(TInfoChamp* AChamp, TInfoChamp* AParent, TComparateurContenu_ AComparaison)
{
  return TRef<IChampTri>(NouveauRef<TChampTriAvecParente>(*this, AChamp, AParent, std::move(AComparaison)));
}
