/*
 * Turns the runtime type description of a record into a flat list of field descriptors, then uses
 * those descriptors to print field values and to build multi-field comparers. CreerInfosChamps
 * starts the recursion in AjouterChamps, and each descriptor passes through Ajouter, which stores
 * it in the owning list and indexes it by lower-cased name. Comparers are built by name or from
 * descriptors already found. They keep raw pointers to the descriptors, so the TInfosChamps must
 * outlive any comparer whose fields are still listed or printed.
 */
#include "framework/database/InfosChamps.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "framework/core/ExceptionCourante.h"
#include "framework/core/Format.h"
#include "framework/core/GestionIcu.h"
#include "framework/database/InfosGlobales.h"
#include "framework/database/TypeListe.h"

KV_CLASSE_IMPL_CREABLE(EExceptionErreurCreationIndex, &KvCreerException<EExceptionErreurCreationIndex>)

namespace
{
std::string Minuscules(std::string s)
{
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Strings without case nor accents, in the user's locale.
std::int32_t ComparerTexteSansCasseNiAccents(const void* A, const void* B)
{
  return ComparerChainesLocaleUtilisateur(*static_cast<const std::string*>(A), *static_cast<const std::string*>(B),
                                          NORM_IGNORECASE | NORM_IGNORENONSPACE);
}

// Recurses through arrays and records, so one unprintable element makes the whole value throw.
// StrContenuChamp relies on that and turns any exception into its fixed text.
std::string TexteValeur(PTypeInfo T, const void* V)
{
  if (!T) throw Exception("Type inconnu");
  switch (T->Kind)
  {
    case tkInteger:
    case tkInt64: return std::to_string(T->LireOrdinal(V));
    case tkEnumeration:
    {
      const char* n = T->NomValeur(T->LireOrdinal(V));
      if (!n) throw Exception("Valeur hors bornes");
      return n;
    }
    case tkFloat:
    {
      // The type's size picks the format: four bytes are read as a float, any other size as an
      // eight-byte double. memcpy avoids assuming that the field is aligned inside the record.
      if (T->Taille == 4)
      {
        float f;
        std::memcpy(&f, V, 4);
        return Format("%g", {static_cast<double>(f)});
      }
      double d;
      std::memcpy(&d, V, 8);
      return Format("%g", {d});
    }
    case tkUString: return *static_cast<const std::string*>(V);
    // Gives the character's numeric code, not the character: 'A' is shown as 65.
    case tkWChar: return std::to_string(*static_cast<const char16_t*>(V));
    case tkArray:
    case tkDynArray:
    {
      PTypeInfo e = T->Composant ? T->Composant() : nullptr;
      if (!e) throw Exception("Élément sans type");
      // A static array has its element count in the type, while a dynamic one must be asked
      // through the value itself. An empty array gives "[]".
      std::size_t n = T->Kind == tkArray ? T->NombreElements : T->Tableau->Longueur(V);
      std::string r = "[";
      for (std::size_t i = 0; i < n; ++i)
      {
        if (i) r += ",";
        const void* el = T->Kind == tkArray ? static_cast<const std::byte*>(V) + i * e->Taille
                                            : T->Tableau->Element(const_cast<void*>(V), i);
        r += TexteValeur(e, el);
      }
      return r + "]";
    }
    case tkRecord:
    {
      std::string r = "(";
      for (std::size_t i = 0; i < T->NombreChamps; ++i)
      {
        if (i) r += "; ";
        r += TexteValeur(T->Champs[i].Type(), static_cast<const std::byte*>(V) + T->Champs[i].Decalage);
      }
      return r + ")";
    }
    default: throw Exception("Genre sans texte");
  }
}
}  // namespace

// ---------------------------------------------------------------------------

TInfoChamp::TInfoChamp(TInfoChamp* AParent, std::string ANom, std::int32_t AOffset, std::int32_t ASize, PTypeInfo ATypeInfo)
    : FNomChamp(std::move(ANom)), FParent(AParent), FOffset(AOffset), FSize(ASize), FTypeInfo(ATypeInfo),
      FTypeKind(ATypeInfo ? ATypeInfo->Kind : tkUnknown)
{
  // Without type information the three helpers stay null and the kind is tkUnknown, so the field
  // can still be listed by name and offset.
  if (ATypeInfo)
  {
    FComparateur = ComparateurDeType(ATypeInfo, ASize);
    FSerialiseur = SerialiseurDeType(ATypeInfo, ASize);
    FStringRepr = StringReprDeType(ATypeInfo, ASize);
  }
}

bool TInfoChamp::Parent_Has_Repr() const
{
  // Starts at the parent, so a field's own representation does not count.
  for (const TInfoChamp* p = FParent; p; p = p->FParent)
    if (p->FStringRepr) return true;
  return false;
}

std::string TInfoChamp::StrContenuChamp(const void* ARecord) const
{
  // Offsets are measured from the outermost record, even for nested fields, so ARecord must point
  // to that record and not to the direct parent.
  const void* v = static_cast<const std::byte*>(ARecord) + FOffset;
  try
  {
    if (FStringRepr) return FStringRepr->ToStringRepr(v);
    return TexteValeur(FTypeInfo, v);
  }
  catch (...)
  {
    // A diagnostic text: the failure is the answer.
    return "<Invalide, exception dans TInfoChamp.StrContenuChamp>";
  }
}

bool TInfoChamp::CheckValue(const void* ARecord) const
{
  // Only enumerations are range-checked; fields of other kinds, or without type information, pass.
  if (FTypeKind != tkEnumeration || !FTypeInfo) return true;
  const std::int64_t v = FTypeInfo->LireOrdinal(static_cast<const std::byte*>(ARecord) + FOffset);
  return v >= FTypeInfo->MinValue && v <= FTypeInfo->MaxValue;
}

bool TInfoChamp::Liste(TypeModeFiltreChamps AFiltre) const
{
  if (AFiltre == mfRaw) return true;
  // Outside mfRaw each value is shown once, at the highest level that has a text. If record "h"
  // has a representation, "h" is listed and "h.s" is hidden; if it has none, "h" is dropped and
  // "h.s" stands for it.
  return !Parent_Has_Repr() && (FStringRepr || FTypeKind != tkRecord);
}

std::string TInfoChamp::ToString() const
{
  return FNomChamp + " @" + std::to_string(FOffset) + " : " + NomGenreType(FTypeKind);
}

// ---------------------------------------------------------------------------

TInfoChamp* TInfosChamps::GetInfoChamp(const TInfosChamps* AInfos, const std::string& ANomChamp)
{
  if (!AInfos) return nullptr;
  auto it = AInfos->FChampsParNom.find(Minuscules(ANomChamp));
  return it == AInfos->FChampsParNom.end() ? nullptr : it->second;
}

std::vector<TInfoChamp*> TInfosChamps::GetChamps(const std::string& ANomChamp) const
{
  const std::size_t p = ANomChamp.find("[*]");
  // A name without "[*]" gives exactly one entry, which is null when the field is unknown; callers
  // must test the entries, not just the size.
  if (p == std::string::npos) return {GetInfoChamp(ANomChamp)};
  std::vector<TInfoChamp*> r;
  const TInfoChamp* tableau = GetInfoChamp(ANomChamp.substr(0, p));
  if (!tableau) return r;
  // Only the first "[*]" is replaced. With index values 0 and 1, "a[*].f" looks up "a[0].f" and
  // "a[1].f", and a failed lookup leaves a null entry in its place.
  for (const std::string& v : tableau->ValeursEnum())
    r.push_back(GetInfoChamp(ANomChamp.substr(0, p) + "[" + v + "]" + ANomChamp.substr(p + 3)));
  return r;
}

std::vector<TInfoChamp*> TInfosChamps::GetListeChamps() const
{
  std::vector<TInfoChamp*> r;
  for (const auto& c : FChamps) r.push_back(c.get());
  return r;
}

std::vector<std::string> TInfosChamps::NomsChamps(TypeModeFiltreChamps AFiltre) const
{
  std::vector<std::string> r;
  for (const auto& c : FChamps)
    if (c->Liste(AFiltre)) r.push_back(c->ToString());
  return r;
}

std::vector<std::string> TInfosChamps::StrContenuSimple(const void* ARecord, TypeModeFiltreChamps AFiltre) const
{
  std::vector<std::string> r;
  for (const auto& c : FChamps)
    if (c->Liste(AFiltre)) r.push_back(c->StrContenuChamp(ARecord));
  return r;
}

// Applies the same filter in the same order as NomsChamps and StrContenuSimple, so the three lists
// line up index by index; here each listed field gives "<>" for a record that does not exist.
std::vector<std::string> TInfosChamps::ContenuInexistant(TypeModeFiltreChamps AFiltre) const
{
  std::vector<std::string> r;
  for (const auto& c : FChamps)
    if (c->Liste(AFiltre)) r.push_back("<>");
  return r;
}

std::string TInfosChamps::ToString() const
{
  std::string r;
  for (const auto& c : FChamps) r += c->ToString() + "; ";
  return r;
}

TInfoChamp* TInfosChamps::Ajouter(TInfoChamp* AParent, std::string ANom, std::int32_t AOffset, PTypeInfo AType)
{
  const std::int32_t taille = AType ? static_cast<std::int32_t>(AType->Taille) : -1;
  // Each descriptor is allocated separately so that its address stays valid when the vector grows;
  // the name map, the parent links and the comparers all hold raw pointers to it.
  FChamps.push_back(std::make_unique<TInfoChamp>(AParent, std::move(ANom), AOffset, taille, AType));
  TInfoChamp* d = FChamps.back().get();
  // Names differing only in case share one key, and the last one added wins the lookup, though
  // both stay in the list.
  FChampsParNom[Minuscules(d->NomChamp())] = d;
  return d;
}

// Adds a parent before its children, so the list runs depth first in declaration order. ABase is
// the absolute offset of ARecord within the outermost record.
void TInfosChamps::AjouterChamps(TInfoChamp* AParent, PTypeInfo ARecord, const std::string& APrefixe, std::int32_t ABase,
                                 bool AComplet)
{
  for (std::size_t i = 0; i < ARecord->NombreChamps; ++i)
  {
    const TChampInfo& f = ARecord->Champs[i];
    PTypeInfo F = f.Type ? f.Type() : nullptr;
    const std::int32_t offset = ABase + static_cast<std::int32_t>(f.Decalage);
    if (!AComplet)
    {
      // In the shallow form the array size becomes part of the name, so a three-element array "a"
      // is registered, and must be looked up, as "a[3]".
      std::string suffixe;
      if (F && F->Kind == tkArray)
        suffixe = "[" + std::to_string(F->NombreElements) + "]";
      else if (F && F->Kind == tkDynArray)
        suffixe = "[Dyn(" + std::to_string(F->Tableau ? F->Tableau->TailleElement : 0) + ")]";
      Ajouter(AParent, APrefixe + f.Nom + suffixe, offset, F);
      continue;
    }
    TInfoChamp* d = Ajouter(AParent, APrefixe + f.Nom, offset, F);
    if (!F) continue;
    if (F->Kind == tkRecord && F->Champs)
      AjouterChamps(d, F, d->NomChamp() + ".", d->Offset(), true);
    else if (F->Kind == tkDynArray && !d->Comparateur())
    {
      // A dynamic array of one-byte integers whose type brought no comparer is compared as a blob,
      // which lets it serve as a comparison field.
      PTypeInfo e = F->Composant ? F->Composant() : nullptr;
      if (e && e->Kind == tkInteger && e->Taille == 1)
        d->SetComparateur(TRef<IComparateurNonType>(NouveauRef<TComparateurNonTypeFoncComparaison>(&TBaseComparer::ComparerBlob)));
    }
    else if (F->Kind == tkArray)
    {
      PTypeInfo e = F->Composant ? F->Composant() : nullptr;
      PTypeInfo idx = F->Index ? F->Index() : nullptr;
      // Index labels are the enumeration's value names, or else numbers counted from 0. They are
      // stored on the array's descriptor, where GetChamps reads them to expand "[*]".
      if (idx && idx->Kind == tkEnumeration)
        for (std::int64_t v = idx->MinValue; v <= idx->MaxValue; ++v) d->FValeursEnum.push_back(idx->NomValeur(v));
      else
        for (std::size_t v = 0; v < F->NombreElements; ++v) d->FValeursEnum.push_back(std::to_string(v));
      if (!e) continue;
      for (std::size_t v = 0; v < d->FValeursEnum.size(); ++v)
      {
        // The position in the label list, not the label, gives the offset: with the array at 16
        // and elements of 8 bytes, the third element lies at 16 + 2 * 8 = 32.
        TInfoChamp* c = Ajouter(d, d->NomChamp() + "[" + d->FValeursEnum[v] + "]",
                                d->Offset() + static_cast<std::int32_t>(v * e->Taille), e);
        // Only record elements are expanded further; an element that is itself an array gets a
        // single descriptor.
        if (e->Kind == tkRecord && e->Champs) AjouterChamps(c, e, c->NomChamp() + ".", c->Offset(), true);
      }
    }
  }
}

std::unique_ptr<TInfosChamps> CreerInfosChamps(PTypeInfo ATypeInfo, bool AComplet)
{
  auto r = std::make_unique<TInfosChamps>();
  // A missing or non-record type gives an empty set rather than a null pointer.
  if (ATypeInfo && ATypeInfo->Kind == tkRecord && ATypeInfo->Champs) r->AjouterChamps(nullptr, ATypeInfo, "", 0, AComplet);
  return r;
}

// ---------------------------------------------------------------------------

std::string TypeComparateur::ToString() const
{
  if (!FField) return "(nil)";
  return (FInverse ? "!" : "") + FField->NomChamp();
}

// AHigh is the index of the last name to use, not a count: 1 takes two names, and -1 gives a
// comparer without fields, which finds all records equal.
std::unique_ptr<TComparateurChamps> TComparateurChamps::CreerDepuisChamps(const std::vector<std::string>& AChamps,
                                                                          std::int32_t AHigh, const TInfosChamps* AInfosChamps)
{
  auto r = std::make_unique<TComparateurChamps>();
  r->FNbChamps = AHigh + 1;
  for (std::int32_t i = 0; i <= AHigh; ++i)
  {
    std::string nom = AChamps[static_cast<std::size_t>(i)];
    TypeComparateur c;
    if (!nom.empty() && nom.front() == '!')
    {
      c.FInverse = true;
      nom.erase(0, 1);
    }
    // Both marks are stripped before the lookup, so "!Nom^" searches for "Nom", descending and
    // without case or accents.
    const bool sansAccents = !nom.empty() && nom.back() == '^';
    if (sansAccents) nom.pop_back();
    c.FField = TInfosChamps::GetInfoChamp(AInfosChamps, nom);
    // A null AInfosChamps also ends here, since the lookup then returns null for any name.
    if (!c.FField)
    {
      r->FNbChamps = 0;
      throw EExceptionErreurCreationIndex(Format(
          "Erreur lors de la création de l'index : Champ \"%s\" inexistant ou infos RTTI non renseignées ! : ", {nom}));
    }
    // On a field that is not one of these two string kinds, "^" is accepted but has no effect, and
    // the field's own comparer is used.
    if (sansAccents && (c.FField->TypeKind() == tkUString || c.FField->TypeKind() == tkString))
      c.FComparateur = TRef<IComparateurNonType>(NouveauRef<TComparateurNonTypeFoncComparaison>(&ComparerTexteSansCasseNiAccents));
    else
      c.FComparateur = TRef<IComparateurNonType>(c.FField->Comparateur());
    // Offset and comparer are copied into the entry, so a later SetComparateur on the field does
    // not change a comparer already built.
    c.FOffset = c.FField->Offset();
    if (!c.FComparateur)
    {
      r->FNbChamps = 0;
      throw EExceptionErreurCreationIndex(
          Format("Erreur lors de la création de l'index : pas de comparateur pour le champ \"%s\"", {nom}));
    }
    // The order of the names is the order of priority: ComparerArticles stops at the first field
    // that differs.
    r->FComparateurs.push_back(std::move(c));
  }
  return r;
}

// Takes descriptors as they are, in ascending order and with their own comparers. Nothing is
// checked here: the first AHigh + 1 entries must be non-null and have a comparer, because
// AppliquerComparateur calls it directly.
std::unique_ptr<TComparateurChamps> TComparateurChamps::CreerDepuisInfosChamps(const std::vector<TInfoChamp*>& AChamps,
                                                                               std::int32_t AHigh)
{
  auto r = std::make_unique<TComparateurChamps>();
  r->FNbChamps = AHigh + 1;
  for (std::int32_t i = 0; i <= AHigh; ++i)
  {
    TypeComparateur c;
    c.FField = AChamps[static_cast<std::size_t>(i)];
    c.FOffset = c.FField->Offset();
    c.FComparateur = TRef<IComparateurNonType>(c.FField->Comparateur());
    r->FComparateurs.push_back(std::move(c));
  }
  return r;
}

std::vector<TInfoChamp*> TComparateurChamps::GetChamps() const
{
  std::vector<TInfoChamp*> r;
  for (const auto& c : FComparateurs) r.push_back(c.FField);
  return r;
}

std::string TComparateurChamps::ToString() const
{
  std::string r = "[";
  // Gives for instance "[!nom, age]"; the "^" mark is not shown, as the entry keeps only the
  // comparer chosen for it.
  for (std::size_t i = 0; i < FComparateurs.size(); ++i) r += (i ? ", " : "") + FComparateurs[i].ToString();
  return r + "]";
}
