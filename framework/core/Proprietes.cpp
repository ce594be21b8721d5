/*
 * Keeps each property set as a vector sorted by name and follows a dotted path by taking one name
 * per level and passing the rest to the nested set. Writes go through SetValeur and reads mostly
 * through TryGetValeur, both relying on the binary search of Chercher. A stored TValeurProp owns
 * its nested set or blob, while the records handed out only share them. The Lier overloads use
 * these calls to load or save a component's variables, and the enumerator walks the tree down to
 * its leaves.
 */
#include "framework/core/Proprietes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/core/GestionIcu.h"

KV_CLASSE_IMPL(TProprietes)
KV_CLASSE_IMPL(TProprietes::TValeurProp)
KV_CLASSE_IMPL(TSauvegardeur)
KV_CLASSE_IMPL_CREABLE(EExceptionPropriete, &KvCreerException<EExceptionPropriete>)
KV_CLASSE_IMPL_CREABLE(EExceptionProprieteTypeMismatch, &KvCreerException<EExceptionProprieteTypeMismatch>)
KV_CLASSE_IMPL_CREABLE(EExceptionProprieteInexistante, &KvCreerException<EExceptionProprieteInexistante>)
KV_CLASSE_IMPL_CREABLE(EExceptionProprietePathInvalide, &KvCreerException<EExceptionProprietePathInvalide>)
KV_CLASSE_IMPL_CREABLE(EExceptionSauvegardeur, &KvCreerException<EExceptionSauvegardeur>)

namespace
{
using TP = TProprietes;

// Defines both the sort order and the equality of names: "Port" and "port" are one property.
// Insertion and search must use this same comparison, or the binary search would miss names.
std::int32_t ComparerNoms(std::string_view A, std::string_view B)
{
  return CompareChaineLocale({}, NORM_IGNORECASE, A, B);
}

// Name and rest of a dotted path.
void SeparerPath(std::string_view APath, std::string_view& ANom, std::string_view& AReste)
{
  // "a.b.c" gives "a" and "b.c". A leading dot raises, while a final one leaves an empty rest, so
  // "a." means the same as "a".
  std::size_t p = APath.find('.');
  if (p == 0) throw EExceptionProprietePathInvalide(Proprietes_RS_SeparateurMalPlace_SS, {".", APath});
  if (p == std::string_view::npos)
  {
    ANom = APath;
    AReste = {};
  }
  else
  {
    ANom = APath.substr(0, p);
    AReste = APath.substr(p + 1);
  }
}

// Uses malloc because Finaliser releases blobs with free. A size of zero or less gives null
// without touching the source.
std::uint8_t* CopierBloc(const void* ASource, std::int64_t ATaille)
{
  if (ATaille <= 0) return nullptr;
  auto* p = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(ATaille)));
  if (!p) throw EOutOfMemory(RTLConsts_RS_SOutOfMemory);
  std::memcpy(p, ASource, static_cast<std::size_t>(ATaille));
  return p;
}

TProprietes* CopierProprietes(const TProprietes& ASource)
{
  // Held by a unique_ptr so that a failure halfway frees the partial copy. The stored names hold
  // no dot, so Ajouter puts each one at the top level of the copy.
  auto copie = std::make_unique<TProprietes>();
  TP::TypeValeurProp v;
  std::string nom;
  for (std::int32_t i = 0; i < ASource.NbProprietes(); ++i)
  {
    ASource.GetPropNumero(i, nom, v);
    copie->Ajouter(nom, v);  // owned records are copied deeply by TValeurProp
  }
  return copie.release();
}
}  // namespace

// TypeValeurProp

void TP::TypeValeurProp::VerifierType(TypeTypeProp AAttendu) const
{
  // Kinds must match exactly, with no widening: EnInt64 on a value stored as tvInteger raises.
  if (TypeProp != AAttendu)
    throw EExceptionProprieteTypeMismatch(Proprietes_RS_TypeMismatch_DD, {int(AAttendu), int(TypeProp)});
}

std::int32_t TP::TypeValeurProp::EnInteger() const { VerifierType(tvInteger); return VInteger; }
std::uint32_t TP::TypeValeurProp::EnCardinal() const { VerifierType(tvCardinal); return VCardinal; }
std::int64_t TP::TypeValeurProp::EnInt64() const { VerifierType(tvInt64); return VInt64; }
double TP::TypeValeurProp::EnDouble() const { VerifierType(tvDouble); return VDouble; }
// Dates share the storage of doubles, and only the tag tells them apart; EnDouble refuses a date.
TDateTime TP::TypeValeurProp::EnDateTime() const { VerifierType(tvTDateTime); return VDouble; }
std::string TP::TypeValeurProp::EnString() const { VerifierType(tvString); return VString; }
bool TP::TypeValeurProp::EnBoolean() const { VerifierType(tvBoolean); return VBoolean; }
// The pointer still belongs to the set that stores it; the caller must not delete it.
TProprietes* TP::TypeValeurProp::EnProprietes() const { VerifierType(tvProprietes); return VProprietes; }

// Does not look at SeraFinalise: it is up to the caller to call it only on an owner, as the
// TValeurProp destructor does. Deleting a nested set empties it in turn, so the whole branch goes.
void TP::TypeValeurProp::Finaliser()
{
  if (TypeProp == tvProprietes)
  {
    delete VProprietes;
    VProprietes = nullptr;
  }
  else if (TypeProp == tvBlob)
  {
    std::free(VBlob);
    VBlob = nullptr;
    VTaille = 0;
  }
}

// TValeurProp

TP::TValeurProp::TValeurProp(const TypeValeurProp& AVal) : FValeur(AVal)
{
  // The initialiser has copied the pointers as they are. With SeraFinalise set they still belong
  // to another stored value, so each is replaced by a deep copy; otherwise this object takes them
  // over.
  if (AVal.SeraFinalise && AVal.TypeProp == tvBlob)
    FValeur.VBlob = CopierBloc(AVal.VBlob, AVal.VTaille);
  else if (AVal.SeraFinalise && AVal.TypeProp == tvProprietes && AVal.VProprietes)
    FValeur.VProprietes = CopierProprietes(*AVal.VProprietes);
  // Marks the value as owned, so that a record read from here and stored elsewhere is copied by
  // the test above.
  FValeur.SeraFinalise = true;
}

TP::TValeurProp* TP::TValeurProp::CreateSet(std::int32_t ATaille, const void* ASet)
{
  auto* v = new TValeurProp;
  v->FValeur.TypeProp = tvSet;
  v->FValeur.SeraFinalise = true;
  // At most the 32 bytes of VSet are kept. A size of 4 fills the first four bytes and the others
  // stay zero, so that sets can be compared over the full area.
  std::size_t n = static_cast<std::size_t>(std::clamp(ATaille, 0, 32));
  if (n) std::memcpy(v->FValeur.VSet, ASet, n);
  return v;
}

TP::TValeurProp* TP::TValeurProp::CreateBlob(const void* ABuffer, std::int64_t ATaille)
{
  auto* v = CreateBlobVide();
  v->FValeur.VBlob = CopierBloc(ABuffer, ATaille);
  // Keeps pointer and size consistent: a negative ATaille ends as null and 0.
  v->FValeur.VTaille = v->FValeur.VBlob ? ATaille : 0;
  return v;
}

TP::TValeurProp* TP::TValeurProp::CreateBlobVide()
{
  auto* v = new TValeurProp;
  v->FValeur.TypeProp = tvBlob;
  v->FValeur.SeraFinalise = true;
  v->FValeur.VBlob = nullptr;
  v->FValeur.VTaille = 0;
  return v;
}

// TProprietes

TProprietes::~TProprietes() { Vider(); }

void TProprietes::Vider()
{
  // The list is emptied before the values are deleted, so the set holds no dangling pointer while
  // their destructors run.
  std::vector<TEntree> anciens;
  anciens.swap(FProps);
  for (auto& e : anciens) delete e.second;
}

// Finds the first name not below ANom, which is also where a missing name must be inserted. Among
// "alpha", "delta" and "port", a search for "beta" ends at 1 with ATrouve false.
std::size_t TProprietes::Chercher(std::string_view ANom, bool& ATrouve) const
{
  std::size_t bas = 0, haut = FProps.size();
  while (bas < haut)
  {
    std::size_t m = (bas + haut) / 2;
    if (ComparerNoms(FProps[m].first, ANom) < 0)
      bas = m + 1;
    else
      haut = m;
  }
  ATrouve = bas < FProps.size() && ComparerNoms(FProps[bas].first, ANom) == 0;
  return bas;
}

// For "reseau.port", finds or creates the nested set "reseau", then stores "port" in it.
// AModifiable concerns the last name only: existing nested sets on the way are reused in both
// modes.
void TProprietes::SetValeur(std::string_view APathProp, TValeurProp* AValeur, bool AModifiable)
{
  // Takes ownership before the path is read, so a malformed path or a refused duplicate also frees
  // the value.
  std::unique_ptr<TValeurProp> garde(AValeur);
  std::string_view nom, reste;
  SeparerPath(APathProp, nom, reste);
  if (reste.empty())
  {
    bool trouve;
    std::size_t i = Chercher(nom, trouve);
    if (trouve)
    {
      if (!AModifiable) throw EListError(Proprietes_RS_NomDejaPresent_S, {nom});
      TValeurProp* ancien = FProps[i].second;
      FProps[i].second = garde.release();
      // The test covers a caller that stores again the very object already there, which must not
      // be deleted.
      if (ancien != FProps[i].second) delete ancien;
    }
    else
      FProps.insert(FProps.begin() + static_cast<std::ptrdiff_t>(i), TEntree(std::string(nom), garde.release()));
    return;
  }
  TypeValeurProp v;
  TProprietes* fils;
  // The name holds no dot, so the lookup stays at this level, and the record it fills shares the
  // stored nested set: writing through that pointer changes the tree itself.
  if (TryGetValeur(nom, v))
  {
    if (v.TypeProp != tvProprietes)
      throw EExceptionProprietePathInvalide(Proprietes_RS_PathInvalideEcriture_DD, {int(v.TypeProp), int(tvProprietes)});
    fils = v.VProprietes;
  }
  else
  {
    fils = new TProprietes;
    // The new record does not have SeraFinalise set, so its pointer is taken over rather than
    // copied and fils remains the stored set.
    Affecter(nom, TypeValeurProp(fils));
  }
  // Ownership passes to the nested call, which guards the value in its turn.
  fils->SetValeur(reste, garde.release(), AModifiable);
}

void TProprietes::Ajouter(std::string_view APathProp, const TypeValeurProp& AVal)
{
  SetValeur(APathProp, new TValeurProp(AVal), false);
}

void TProprietes::AjouterSet(std::string_view APathProp, const void* ASet, std::int32_t ATaille)
{
  SetValeur(APathProp, TValeurProp::CreateSet(ATaille, ASet), false);
}

void TProprietes::Affecter(std::string_view APathProp, const TypeValeurProp& AVal)
{
  SetValeur(APathProp, new TValeurProp(AVal), true);
}

// False means that a name is missing, and AVal is then left as it was. A path that goes on through
// a value of another kind raises instead.
bool TProprietes::TryGetValeur(std::string_view APathProp, TypeValeurProp& AVal) const
{
  std::string_view nom, reste;
  SeparerPath(APathProp, nom, reste);
  bool trouve;
  std::size_t i = Chercher(nom, trouve);
  if (!trouve) return false;
  const TypeValeurProp& v = FProps[i].second->Valeur();
  if (reste.empty())
  {
    // Copies SeraFinalise along with the pointers, which is what makes a later Ajouter into
    // another set copy deeply.
    AVal = v;
    return true;
  }
  if (v.TypeProp != tvProprietes)
    throw EExceptionProprietePathInvalide(Proprietes_RS_PathInvalideLecture_DD, {int(v.TypeProp), int(tvProprietes)});
  return v.VProprietes->TryGetValeur(reste, AVal);
}

TProprietes::TypeValeurProp TProprietes::GetAvecException(std::string_view APathProp) const
{
  TypeValeurProp v;
  if (!TryGetValeur(APathProp, v)) throw EExceptionProprieteInexistante(Proprietes_RS_ProprieteNonTrouvee_S, {std::string(APathProp)});
  return v;
}

bool TProprietes::ProprieteExiste(std::string_view APathProp) const
{
  // Splits the path itself because SeparerPath raises on a leading dot; here such a path just
  // looks up an empty name.
  const auto point = APathProp.find('.');
  const std::string_view tete = APathProp.substr(0, point);
  const std::string_view reste = point == std::string_view::npos ? std::string_view() : APathProp.substr(point + 1);
  bool trouve;
  const std::size_t i = Chercher(tete, trouve);
  if (!trouve) return false;
  if (reste.empty()) return true;
  const TypeValeurProp& v = FProps[i].second->Valeur();
  return v.TypeProp == tvProprietes && v.VProprietes && v.VProprietes->ProprieteExiste(reste);
}

// Reading leaves AVal unchanged when the path is missing, so the caller can preset its default; a
// value of another kind raises. Writing goes through Ajouter, so binding the same path twice into
// one set raises.
void TProprietes::Lier(std::string_view APathProp, double& AVal, TypeSensLiaison AMode)
{
  TypeValeurProp v;
  if (AMode == sLire && TryGetValeur(APathProp, v)) AVal = v.EnDouble();
  else if (AMode == sEcrire) Ajouter(APathProp, AVal);
}

TProprietes::TypeByteSet TProprietes::TypeValeurProp::EnByteSet() const
{
  VerifierType(tvSet);
  TypeByteSet r;
  std::memcpy(r.data(), VSet, r.size());
  return r;
}

bool operator==(const TProprietes::TypeValeurProp& A, const TProprietes::TypeValeurProp& B)
{
  using T = TProprietes;
  // The same number under two kinds differs: 5 as tvInteger is not equal to 5 as tvInt64.
  if (A.TypeProp != B.TypeProp) return false;
  switch (A.TypeProp)
  {
    case T::tvInteger: return A.VInteger == B.VInteger;
    case T::tvCardinal: return A.VCardinal == B.VCardinal;
    case T::tvInt64: return A.VInt64 == B.VInt64;
    case T::tvProprietes: return A.VProprietes == B.VProprietes;
    case T::tvDouble:
    {
      // The run time's default tolerance, scaled to the smaller magnitude.
      constexpr double resolution = 1e-12;
      // Around 1000000 the tolerance is 0.000001, so a gap of 0.0000005 counts as equal. Near zero
      // the floor of 1e-12 applies: 0 and 5e-13 are equal.
      const double tolerance = std::max(std::min(std::abs(A.VDouble), std::abs(B.VDouble)) * resolution, resolution);
      return std::abs(A.VDouble - B.VDouble) <= tolerance;
    }
    case T::tvString: return CompareChaineLocale(std::string_view(), 0, A.VString, B.VString) == 0;
    case T::tvBoolean: return A.VBoolean == B.VBoolean;
    case T::tvSet: return std::memcmp(A.VSet, B.VSet, sizeof A.VSet) == 0;
    case T::tvBlob:
      // The size is tested first, as an empty blob has a null pointer that must not reach memcmp.
      return A.VTaille == B.VTaille && (A.VTaille == 0 || std::memcmp(A.VBlob, B.VBlob, static_cast<std::size_t>(A.VTaille)) == 0);
    // Dates are compared exactly, without the tolerance given to doubles.
    case T::tvTDateTime: return A.VDouble == B.VDouble;
  }
  return false;
}

void TProprietes::Lier(std::string_view APathProp, std::int32_t& AVal, TypeSensLiaison AMode)
{
  TypeValeurProp v;
  if (AMode == sLire && TryGetValeur(APathProp, v)) AVal = v.EnInteger();
  else if (AMode == sEcrire) Ajouter(APathProp, AVal);
}

void TProprietes::Lier(std::string_view APathProp, std::uint32_t& AVal, TypeSensLiaison AMode)
{
  TypeValeurProp v;
  // The unsigned kind is kept apart from tvInteger: 3000000000 fits here but not in a signed
  // 32-bit value.
  if (AMode == sLire && TryGetValeur(APathProp, v)) AVal = v.EnCardinal();
  else if (AMode == sEcrire) Ajouter(APathProp, AVal);
}

void TProprietes::Lier(std::string_view APathProp, std::int64_t& AVal, TypeSensLiaison AMode)
{
  TypeValeurProp v;
  if (AMode == sLire && TryGetValeur(APathProp, v)) AVal = v.EnInt64();
  else if (AMode == sEcrire) Ajouter(APathProp, AVal);
}

void TProprietes::Lier(std::string_view APathProp, TDateTime& AVal, TypeSensLiaison AMode)
{
  TypeValeurProp v;
  // The explicit tag is needed: built from a plain double, the record would be tvDouble and
  // EnDateTime would refuse it on reading.
  if (AMode == sLire && TryGetValeur(APathProp, v)) AVal = v.EnDateTime();
  else if (AMode == sEcrire) Ajouter(APathProp, TypeValeurProp::DateHeure(AVal));
}

void TProprietes::Lier(std::string_view APathProp, std::string& AVal, TypeSensLiaison AMode)
{
  TypeValeurProp v;
  if (AMode == sLire && TryGetValeur(APathProp, v)) AVal = v.EnString();
  else if (AMode == sEcrire) Ajouter(APathProp, AVal);
}

void TProprietes::Lier(std::string_view APathProp, bool& AVal, TypeSensLiaison AMode)
{
  TypeValeurProp v;
  if (AMode == sLire && TryGetValeur(APathProp, v)) AVal = v.EnBoolean();
  else if (AMode == sEcrire) Ajouter(APathProp, AVal);
}

void TProprietes::LierOctet(std::string_view APathProp, std::uint8_t& AVal, TypeSensLiaison AMode)
{
  TypeValeurProp v;
  // No kind check takes place: a stored integer of 300 reads back as 44, its low byte. A missing
  // path leaves AVal unchanged, so LierEnum gives back the value it was passed.
  if (AMode == sLire && TryGetValeur(APathProp, v)) AVal = v.VSet[0];  // low byte, little-endian
  else if (AMode == sEcrire) Ajouter(APathProp, std::int32_t{AVal});
}

void TProprietes::LierSet(std::string_view APathProp, void* ASet, std::int32_t ATaille, TypeSensLiaison AMode)
{
  // The result of GetSet is ignored: a missing set leaves the caller's bytes as they were.
  if (AMode == sLire) GetSet(APathProp, ASet, ATaille);
  else if (AMode == sEcrire) AjouterSet(APathProp, ASet, ATaille);
}

bool TProprietes::GetSet(std::string_view APathProp, void* ASet, std::int32_t ATaille) const
{
  TypeValeurProp v;
  if (!TryGetValeur(APathProp, v)) return false;
  // Same limit as in CreateSet. ASet must have room for ATaille bytes or 32, whichever is less; a
  // size of zero or less copies nothing and still returns true.
  std::size_t n = static_cast<std::size_t>(std::clamp(ATaille, 0, 32));
  if (n) std::memcpy(ASet, v.VSet, n);
  return true;
}

// Numbers follow the name order, so adding a property can shift those after it. The record shares
// its nested set or blob with the stored value.
void TProprietes::GetPropNumero(std::int32_t ANumero, std::string& ANom, TypeValeurProp& AValeur) const
{
  if (ANumero < 0 || ANumero >= NbProprietes())
    throw EExceptionProprieteInexistante(Proprietes_RS_IndexHorsLimites_D, {ANumero});
  ANom = FProps[static_cast<std::size_t>(ANumero)].first;
  AValeur = FProps[static_cast<std::size_t>(ANumero)].second->Valeur();
}

// TEnumerateurProprietes

TP::TEnumerateurProprietes::TEnumerateurProprietes(const TProprietes& AProps, std::string APrefixe)
    : Props(&AProps), Prefixe(std::move(APrefixe))
{
}

// With "a" and a nested "reseau" holding "port", successive calls stop on "a", then "reseau.port",
// then return false. A nested set is not reported itself, and an empty one is passed over by the
// loop.
bool TP::TEnumerateurProprietes::MoveNext()
{
  for (;;)
  {
    // The nested walk has to finish before Indice moves on to the next entry of this level.
    if (Fils)
    {
      if (Fils->MoveNext()) return true;
      Fils.reset();
    }
    if (++Indice >= Props->NbProprietes()) return false;
    const TEntree& e = Props->FProps[static_cast<std::size_t>(Indice)];
    const TypeValeurProp& v = e.second->Valeur();
    if (v.TypeProp != tvProprietes) return true;
    // The child receives the path so far as its prefix, so names come out complete at any depth.
    // It points into the stored tree, which must not change during the walk.
    Fils = std::make_unique<TEnumerateurProprietes>(*v.VProprietes, Prefixe.empty() ? e.first : Prefixe + "." + e.first);
  }
}

TP::TypeCoupleEnumere TP::TEnumerateurProprietes::GetCurrent() const
{
  // The innermost enumerator stands on the leaf. Valid only after MoveNext has returned true,
  // since Indice starts at -1.
  if (Fils) return Fils->GetCurrent();
  const TEntree& e = Props->FProps[static_cast<std::size_t>(Indice)];
  return {Prefixe.empty() ? e.first : Prefixe + "." + e.first, e.second->Valeur()};
}
