/*
 * Maps strings to pointers through slots in FEntrees, with FIndexCles and FIndexValeurs holding
 * slot numbers sorted by key and by value. Affecter does all the adding, replacing and removing,
 * and a slot keeps its number while its positions in the indexes shift. Lookups are binary
 * searches in the key index. When the map owns its values, one that is let go reaches the virtual
 * LibererValeur only after its entry has been changed or cleared. The two enumerations keep their
 * cursors in the object, as index positions that Affecter does not adjust, so the map should not
 * change while one is running.
 */
#include "framework/database/AssociationStringObject.h"

#include <algorithm>
#include <functional>

KV_CLASSE_IMPL(TAssociationStringObject_BASE)
KV_CLASSE_IMPL(TAssociationStringObject)

namespace
{
std::int32_t Signe(int A) { return (A > 0) - (A < 0); }
// std::less gives a total order even for pointers to unrelated objects, which the built-in < does
// not promise. The result is 1 when A comes after B.
std::int32_t ComparerAdresses(void* A, void* B) { return std::less<void*>()(B, A) - std::less<void*>()(A, B); }
}  // namespace

TAssociationStringObject_BASE::TAssociationStringObject_BASE(bool ACompteReferences, bool AClesUniques,
                                                             bool AProprietaire, bool AIndexValeurs, void* AValeurNulle)
    : TObjetInterfacable(ACompteReferences),
      FClesUniques(AClesUniques),
      FProprietaire(AProprietaire),
      FIndexValeursMaintenu(AIndexValeurs),
      FValeurNulle(AValeurNulle)
{
}

// During this destructor a virtual call reaches only this class's LibererValeur, which does
// nothing. A derived class that frees values must therefore call Vider in its own destructor, as
// TAssociationStringObject does.
TAssociationStringObject_BASE::~TAssociationStringObject_BASE() { Vider(); }

// With several values per key the value's address breaks ties, so equal keys sit together in a
// fixed order.
std::int32_t TAssociationStringObject_BASE::ComparerCles(std::int32_t A, const std::string& ACle, void* AValeur) const
{
  const TEntree& e = FEntrees[static_cast<std::size_t>(A)];
  std::int32_t c = Signe(e.Cle.compare(ACle));
  if (c == 0 && !FClesUniques) c = ComparerAdresses(e.Valeur, AValeur);
  return c;
}

std::int32_t TAssociationStringObject_BASE::ComparerValeurs(std::int32_t A, void* AValeur, const std::string& ACle) const
{
  const TEntree& e = FEntrees[static_cast<std::size_t>(A)];
  std::int32_t c = ComparerAdresses(e.Valeur, AValeur);
  return c != 0 ? c : Signe(e.Cle.compare(ACle));
}

std::int32_t TAssociationStringObject_BASE::ChercherCle(const std::string& ACle, bool& ATrouve) const
{
  // The first entry whose key is not below ACle.
  auto it = std::partition_point(FIndexCles.begin(), FIndexCles.end(), [&](std::int32_t i) {
    return FEntrees[static_cast<std::size_t>(i)].Cle.compare(ACle) < 0;
  });
  // partition_point stops at the first key not below ACle, so one equality test settles whether
  // the key exists; it may also be the end of the index.
  ATrouve = it != FIndexCles.end() && FEntrees[static_cast<std::size_t>(*it)].Cle == ACle;
  return static_cast<std::int32_t>(it - FIndexCles.begin());
}

// The slot must already hold its key and value, as both searches read them from there.
void TAssociationStringObject_BASE::InsererDansIndex(std::int32_t AEntree)
{
  const TEntree& e = FEntrees[static_cast<std::size_t>(AEntree)];
  auto k = std::partition_point(FIndexCles.begin(), FIndexCles.end(),
                                [&](std::int32_t i) { return ComparerCles(i, e.Cle, e.Valeur) < 0; });
  FIndexCles.insert(k, AEntree);
  if (FIndexValeursMaintenu)
  {
    auto v = std::partition_point(FIndexValeurs.begin(), FIndexValeurs.end(),
                                  [&](std::int32_t i) { return ComparerValeurs(i, e.Valeur, e.Cle) < 0; });
    FIndexValeurs.insert(v, AEntree);
  }
}

// The search is by slot number and linear, so it does not depend on the sort order. The slot must
// be present in the index, since erasing end() is undefined.
void TAssociationStringObject_BASE::RetirerDesIndex(std::int32_t AEntree)
{
  FIndexCles.erase(std::find(FIndexCles.begin(), FIndexCles.end(), AEntree));
  if (FIndexValeursMaintenu) FIndexValeurs.erase(std::find(FIndexValeurs.begin(), FIndexValeurs.end(), AEntree));
}

// Relies on the value index. Without it the answer is false and an owned value is released as soon
// as one entry lets it go, so a value owned under several keys needs that index.
bool TAssociationStringObject_BASE::ValeurEncoreTenue(void* AValeur) const
{
  if (!FIndexValeursMaintenu) return false;
  return std::any_of(FIndexValeurs.begin(), FIndexValeurs.end(),
                     [&](std::int32_t i) { return FEntrees[static_cast<std::size_t>(i)].Valeur == AValeur; });
}

void TAssociationStringObject_BASE::RetirerEntree(std::int32_t APositionIndex)
{
  const std::int32_t n = FIndexCles[static_cast<std::size_t>(APositionIndex)];
  RetirerDesIndex(n);
  TEntree& e = FEntrees[static_cast<std::size_t>(n)];
  void* v = e.Valeur;
  e.Cle.clear();
  // The null value marks the slot as empty, so that the scan in Vider passes over it until it is
  // reused.
  e.Valeur = FValeurNulle;
  FLibres.push_back(n);
  --FNbAssociations;
  // The entry has left the indexes by now, so ValeurEncoreTenue sees only the other holders.
  if (FProprietaire && v != FValeurNulle && !ValeurEncoreTenue(v)) LibererValeur(v);
}

// With unique keys an existing key gets its value replaced; otherwise another entry is added
// beside it. The null value removes one entry at most, the first of that key.
void TAssociationStringObject_BASE::Affecter(const std::string& ACle, void* AValeur)
{
  bool trouve;
  const std::int32_t p = ChercherCle(ACle, trouve);
  if (AValeur == FValeurNulle)
  {
    if (trouve) RetirerEntree(p);
    return;
  }
  if (trouve && FClesUniques)
  {
    const std::int32_t n = FIndexCles[static_cast<std::size_t>(p)];
    void* ancienne = FEntrees[static_cast<std::size_t>(n)].Valeur;
    // Assigning the value already held must stop here, or an owning map could release the object
    // it goes on holding.
    if (ancienne == AValeur) return;
    if (FIndexValeursMaintenu)
    {
      // The value index is sorted by address, so the slot has to leave it before its value changes
      // and then go back in at its new place.
      RetirerDesIndex(n);
      FEntrees[static_cast<std::size_t>(n)].Valeur = AValeur;
      InsererDansIndex(n);
    }
    else
      FEntrees[static_cast<std::size_t>(n)].Valeur = AValeur;
    if (FProprietaire && !ValeurEncoreTenue(ancienne)) LibererValeur(ancienne);
    return;
  }
  std::int32_t n;
  if (!FLibres.empty())
  {
    n = FLibres.back();
    FLibres.pop_back();
  }
  else
  {
    // FNbUtilisees counts the slots ever taken and FEntrees grows 20 at a time, so the slots from
    // FNbUtilisees on have not been used yet.
    if (FNbUtilisees == static_cast<std::int32_t>(FEntrees.size())) FEntrees.resize(FEntrees.size() + 20);
    n = FNbUtilisees++;
  }
  FEntrees[static_cast<std::size_t>(n)] = TEntree{ACle, AValeur};
  InsererDansIndex(n);
  ++FNbAssociations;
}

void* TAssociationStringObject_BASE::Valeur(const std::string& ACle) const
{
  bool trouve;
  const std::int32_t p = ChercherCle(ACle, trouve);
  return trouve ? FEntrees[static_cast<std::size_t>(FIndexCles[static_cast<std::size_t>(p)])].Valeur : FValeurNulle;
}

// Equal keys are neighbours in the index, so counting the changes is enough: a, a, b gives 2.
std::int32_t TAssociationStringObject_BASE::NombreCles() const
{
  if (FClesUniques) return FNbAssociations;
  std::int32_t n = 0;
  const std::string* precedente = nullptr;
  for (std::int32_t i : FIndexCles)
  {
    const std::string& c = FEntrees[static_cast<std::size_t>(i)].Cle;
    if (!precedente || *precedente != c) ++n;
    precedente = &c;
  }
  return n;
}

void TAssociationStringObject_BASE::Vider()
{
  if (FProprietaire)
  {
    if (FIndexValeursMaintenu)
    {
      // Equal values are neighbours in the value index, so comparing with the previous one
      // releases a shared object once.
      void* precedente = FValeurNulle;
      for (std::int32_t i : FIndexValeurs)
      {
        void* v = FEntrees[static_cast<std::size_t>(i)].Valeur;
        if (v != FValeurNulle && v != precedente) LibererValeur(v);
        precedente = v;
      }
    }
    else
      for (std::int32_t i = 0; i < FNbUtilisees; ++i)
        if (void* v = FEntrees[static_cast<std::size_t>(i)].Valeur; v != FValeurNulle) LibererValeur(v);
  }
  FEntrees.clear();
  FLibres.clear();
  FIndexCles.clear();
  FIndexValeurs.clear();
  FNbUtilisees = 0;
  FNbAssociations = 0;
  FCurseurCle = FCurseurValeur = -1;
}

bool TAssociationStringObject_BASE::PremiereCle(std::string& ACle)
{
  FCurseurCle = -1;
  return CleSuivante(ACle);
}

// The cursor stands on the first entry of the current key and the loop skips the others. With keys
// a, a, b it goes 0, then 2, then the call returns false and the cursor falls back to -1, so a
// further call starts over.
bool TAssociationStringObject_BASE::CleSuivante(std::string& ACle)
{
  std::int32_t p = FCurseurCle + 1;
  if (FCurseurCle >= 0)
    while (p < static_cast<std::int32_t>(FIndexCles.size()) &&
           FEntrees[static_cast<std::size_t>(FIndexCles[static_cast<std::size_t>(p)])].Cle ==
               FEntrees[static_cast<std::size_t>(FIndexCles[static_cast<std::size_t>(FCurseurCle)])].Cle)
      ++p;
  if (p >= static_cast<std::int32_t>(FIndexCles.size()))
  {
    FCurseurCle = -1;
    return false;
  }
  FCurseurCle = p;
  ACle = FEntrees[static_cast<std::size_t>(FIndexCles[static_cast<std::size_t>(p)])].Cle;
  return true;
}

bool TAssociationStringObject_BASE::PremiereValeur(void*& AValeur)
{
  FCurseurValeur = -1;
  return ValeurSuivante(AValeur);
}

bool TAssociationStringObject_BASE::ValeurSuivante(void*& AValeur)
{
  // Without the value index there is nothing to enumerate, and AValeur is left untouched.
  if (!FIndexValeursMaintenu) return false;
  std::int32_t p = FCurseurValeur + 1;
  if (FCurseurValeur >= 0)
    while (p < static_cast<std::int32_t>(FIndexValeurs.size()) &&
           FEntrees[static_cast<std::size_t>(FIndexValeurs[static_cast<std::size_t>(p)])].Valeur ==
               FEntrees[static_cast<std::size_t>(FIndexValeurs[static_cast<std::size_t>(FCurseurValeur)])].Valeur)
      ++p;
  if (p >= static_cast<std::int32_t>(FIndexValeurs.size()))
  {
    FCurseurValeur = -1;
    return false;
  }
  FCurseurValeur = p;
  AValeur = FEntrees[static_cast<std::size_t>(FIndexValeurs[static_cast<std::size_t>(p)])].Valeur;
  return true;
}

void TAssociationStringObject::LibererValeur(void* AValeur) { DetruireObjet(static_cast<TObject*>(AValeur)); }
