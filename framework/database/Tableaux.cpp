/*
 * Keeps a list of strings together with its sorting policy, and saves and restores both. The base
 * class holds the settings and drives emptying, copying and serialisation through virtual element
 * methods; the string class holds the elements and their capacity figure. Adding to an always
 * sorted array and removing by value both rely on the position that Rechercher returns. That
 * search is binary only while the sorted flag is set, so inserting, appending or replacing a value
 * outside the always sorted mode clears the flag.
 */
#include "framework/database/Tableaux.h"

#include <algorithm>
#include <utility>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Flux.h"

KV_CLASSE_IMPL(TAvecMetaInfoTypeElements)
KV_CLASSE_IMPL(TAvecClasseArray)
KV_CLASSE_IMPL(TInstanciateurArray)
KV_CLASSE_IMPL(TCustomArray)
KV_CLASSE_IMPL_COMPLET(TArrayOfString, nullptr, &DeclarerMetaInfoArray<TArrayOfString>)
KV_DECLARER_META_INFO(TArrayOfString)

namespace
{
// Declared as the program loads, and again when the registry is rebuilt after its
// finalisation (an application's end, in a process that goes on).
[[maybe_unused]] const bool s_interfacesTableaux = (TSingletonMetaInfo::DeclarerAuChargement(
    [](TClass) {
      TSingletonMetaInfo::GetMetaInfo(IInstanciateurArray::IID, "IInstanciateurArray");
      TSingletonMetaInfo::GetMetaInfo(IAvecMetaInfoTypeElements::IID, "IAvecMetaInfoTypeElements");
      TSingletonMetaInfo::GetMetaInfo(IAvecClasseArray::IID, "IAvecClasseArray");
    },
    nullptr), true);

void EcrireElement(IFormatter* AFormateur, const char* ANom, std::int32_t AValeur)
{
  AFormateur->WriteBeginElement(ANom);
  AFormateur->WriteInteger(AValeur);
  AFormateur->WriteEndElement();
}

void EcrireElement(IFormatter* AFormateur, const char* ANom, bool AValeur)
{
  AFormateur->WriteBeginElement(ANom);
  AFormateur->WriteBoolean(AValeur);
  AFormateur->WriteEndElement();
}

TArrayOfString* ArrayOfStringOuLever(TCustomArray* ASource)
{
  // A null source raises too, since dynamic_cast of a null pointer gives null.
  auto* r = dynamic_cast<TArrayOfString*>(ASource);
  if (!r) throw EInvalidCast(RTLConsts_RS_SInvalidCast);
  return r;
}
}  // namespace

TAvecMetaInfoTypeElements::~TAvecMetaInfoTypeElements()
{
  // The element type's back link pointed at the class that owned this object.
  if (!FMetaInfo) return;
  void* p = nullptr;
  if (FMetaInfo->QueryInterface(IAvecClasseArray::IID, &p) != S_OK) return;
  TRef<IAvecClasseArray> lien = TRef<IAvecClasseArray>::Adopter(static_cast<IAvecClasseArray*>(p));
  // The link is cut only if it still names the class that holds this object; if the element type
  // has since been linked to another array class, that newer link must stay.
  if (TRef<IInterface> conteneur = GetConteneur())
    if (static_cast<IInterface*>(lien->GetMetaInfoClasse()) == conteneur.get()) lien->SetMetaInfoClasse(nullptr);
}

TObject* TInstanciateurArray::CreerInstance() { return FCreateur(0, 100); }

// TCustomArray ------------------------------------------------------------------

void TCustomArray::Vider()
{
  // Elements are cleared while they still count as present, because an element method may ignore
  // an index outside the range, as the string class does.
  for (std::int32_t i = 0, n = NombreElements(); i < n; ++i) ViderElement(i);
  SetNombreElements(0);
}

void TCustomArray::Assigner(TCustomArray* ASource)
{
  // Without this test, Vider would empty the very array that is to be copied.
  if (ASource == this) return;
  Vider();
  FIncrementTaille = ASource->FIncrementTaille;
  FLibererElements = ASource->FLibererElements;
  FTrie = ASource->FTrie;
  FModeComparaison = ASource->FModeComparaison;
  FParamComparaison = ASource->FParamComparaison;
  FToujoursTrie = ASource->FToujoursTrie;
  FDoublonsAutorises = ASource->FDoublonsAutorises;
}

TPossede<TCustomArray> TCustomArray::Cloner()
{
  TRef<IInstanciateurArray> inst = Supports<IInstanciateurArray>(DeclarerMetaInfoClasse(ClassType()));
  if (!inst) LeverPasDInstanciateur(ClassName());
  // The size and increment here are provisional: Assigner replaces the increment with the source's
  // and, being virtual, also copies the elements.
  TPossede<TCustomArray> r(inst->CreerArray(0, 100));
  r->Assigner(this);
  return r;
}

void TCustomArray::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  // The values are written without names, so their order is the format: Deserialiser must read
  // them in exactly this sequence, and a change here needs the same change there.
  AFormateur->WriteInteger(Taille());
  AFormateur->WriteInteger(FIncrementTaille);
  AFormateur->WriteBoolean(FLibererElements);
  AFormateur->WriteBoolean(FTrie);
  AFormateur->WriteInteger(FModeComparaison);
  AFormateur->WriteInterface(FParamComparaison.get(), AFormat);
  AFormateur->WriteBoolean(FToujoursTrie);
  AFormateur->WriteBoolean(FDoublonsAutorises);
  const std::int32_t n = NombreElements();
  AFormateur->WriteInteger(n);
  for (std::int32_t i = 0; i < n; ++i) SerialiserElement(i, AFormateur, AFormat);
}

void TCustomArray::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  Vider();
  // The whole header goes into local variables first, so a read that fails here leaves the array
  // empty but with its former settings.
  const std::int32_t taille = AFormateur->ReadInteger();
  const std::int32_t increment = AFormateur->ReadInteger();
  const bool liberer = AFormateur->ReadBoolean();
  const bool trie = AFormateur->ReadBoolean();
  const std::int32_t mode = AFormateur->ReadInteger();
  TRef<IInterface> param = AFormateur->ReadInterface(AFormat);
  const bool toujoursTrie = AFormateur->ReadBoolean();
  const bool doublons = AFormateur->ReadBoolean();
  const std::int32_t nombre = AFormateur->ReadInteger();
  // Never written: more elements than the capacity, or than the bytes left can hold.
  // Refused before anything is stored.
  if (taille < 0 || nombre < 0 || nombre > taille) LeverErreurLecture();
  // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
  // overflowing. For strings at 4 bytes minimum, 10 bytes left allow 2 elements, so a count of 3
  // is refused.
  if (Supports<IBinaryFormatter>(AFormateur) && nombre > AFormateur->GetStream()->Restant() / OctetsMinimauxElement())
    LeverErreurLecture();
  FIncrementTaille = increment;
  FLibererElements = liberer;
  FTrie = trie;
  FModeComparaison = mode;
  FParamComparaison = param;
  FToujoursTrie = toujoursTrie;
  FDoublonsAutorises = doublons;
  SetTaille(taille);
  try
  {
    // The count follows the elements actually read.
    for (std::int32_t i = 0; i < nombre; ++i)
    {
      // The slot has to exist before the element is read, since the string class drops a value
      // whose index is outside the range.
      SetNombreElements(i + 1);
      DeserialiserElement(i, AFormateur, AFormat);
    }
  }
  catch (...)
  {
    Vider();  // no half-read array
    throw;
  }
}

// Writes the same settings as Serialiser, but each under a name and with the parameter after the
// simple values. It is output only: DeserialiserPourTrace does nothing, so the order here may
// differ.
void TCustomArray::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteBeginElement("Classe");
  AFormateur->WriteString(ClassName());
  AFormateur->WriteEndElement();
  EcrireElement(AFormateur, "NombreElements", NombreElements());
  EcrireElement(AFormateur, "Taille", Taille());
  EcrireElement(AFormateur, "IncrementTaille", FIncrementTaille);
  EcrireElement(AFormateur, "LibererElements", FLibererElements);
  EcrireElement(AFormateur, "Trie", FTrie);
  EcrireElement(AFormateur, "ModeComparaison", FModeComparaison);
  EcrireElement(AFormateur, "ToujoursTrie", FToujoursTrie);
  EcrireElement(AFormateur, "DoublonsAutorises", FDoublonsAutorises);
  AFormateur->WriteBeginElement("ParamComparaison");
  AFormateur->WriteInterface(FParamComparaison.get(), AFormat);
  AFormateur->WriteEndElement();
  AFormateur->WriteBeginElement("Elements");
  for (std::int32_t i = 0, n = NombreElements(); i < n; ++i)
  {
    AFormateur->WriteBeginElement("Element " + std::to_string(i));
    SerialiserElement(i, AFormateur, AFormat);
    AFormateur->WriteEndElement();
  }
  AFormateur->WriteEndElement();
}

// TIterateurArrayOfString -----------------------------------------------------

bool TIterateurArrayOfString::MoveNext() { return ++FIndiceCourant < FTableau->NombreElements(); }
// Before the first MoveNext the index is -1 and after the last it equals the count; in both cases
// GetValeur gives an empty string.
std::string TIterateurArrayOfString::Current() const { return FTableau->GetValeur(FIndiceCourant); }

// TArrayOfString ----------------------------------------------------------------

TArrayOfString::TArrayOfString(std::int32_t ATaille, std::int32_t AIncrementTaille) : TCustomArray(AIncrementTaille)
{
  // A negative ATaille becomes 0, because SetTaille does not go below the current count.
  SetTaille(ATaille);
}

// Emptying belongs here and not in the base destructor, because it calls virtual methods that are
// pure in the base class and needs FElements still alive.
TArrayOfString::~TArrayOfString() { Vider(); }

std::string TArrayOfString::GetValeur(std::int32_t AIndice) const
{
  return DansLaPlage(AIndice) ? FElements[static_cast<std::size_t>(AIndice)] : std::string();
}

void TArrayOfString::SetValeur(std::int32_t AIndice, const std::string& AValeur)
{
  // An always sorted array refuses a value at a chosen position, as it could break the order that
  // binary search depends on.
  if (GetToujoursTrie() || !DansLaPlage(AIndice)) return;
  std::string& e = FElements[static_cast<std::size_t>(AIndice)];
  TMethodesString::Vider(e, GetLibererElements());
  e = AValeur;
  SetTrie(false);
}

void TArrayOfString::InsererA(const std::string& AValeur, std::int32_t AIndice)
{
  // Callers guarantee an index from 0 to the count. The step is at least 1, so the capacity never
  // falls below the count: a full array of 100 goes to 200 with an increment of 100, and to 101
  // with an increment of 0.
  if (NombreElements() >= FTaille) FTaille += std::max<std::int32_t>(GetIncrementTaille(), 1);
  FElements.insert(FElements.begin() + AIndice, AValeur);
}

void TArrayOfString::Inserer(const std::string& AValeur, std::int32_t AIndice)
{
  if (GetToujoursTrie() || AIndice < 0 || AIndice > NombreElements()) return;
  InsererA(AValeur, AIndice);
  SetTrie(false);
}

std::int32_t TArrayOfString::Ajouter(const std::string& AValeur)
{
  // Outside the always sorted mode the value goes to the end without a search, so the duplicates
  // setting has no effect here.
  if (!GetToujoursTrie())
  {
    const std::int32_t pos = NombreElements();
    InsererA(AValeur, pos);
    SetTrie(false);
    return pos;
  }
  std::int32_t pos = 0;
  // The search comes first because it also sets pos when it fails. With the sorted flag set,
  // adding "b" to {"a","c"} gives position 1; adding "c" with duplicates refused inserts nothing
  // and returns 1, the place of the existing one. An empty array gives position 0.
  if (!Rechercher(AValeur, pos, 0, true) || GetDoublonsAutorises()) InsererA(AValeur, pos);
  return pos;
}

std::int32_t TArrayOfString::RetirerN(const std::string& AValeur, std::int32_t ANombre)
{
  std::int32_t retires = 0;
  std::int32_t pos = 0;
  // Each pass searches again from the start, since a removal shifts the positions. A negative
  // ANombre is never decremented, so the loop runs until no match is left; 0 removes nothing.
  while (ANombre != 0 && Rechercher(AValeur, pos, 0, true))
  {
    Supprimer(pos);
    ++retires;
    if (ANombre > 0) --ANombre;
  }
  return retires;
}

bool TArrayOfString::Rechercher(const std::string& AValeur, std::int32_t AMode, IInterface* AParam,
                                std::int32_t& APosition, std::int32_t ADepart, bool AAvant) const
{
  const std::int32_t n = NombreElements();
  // This also covers the empty array, where the default start of 0 comes back as the position.
  if (ADepart < 0 || ADepart >= n)
  {
    APosition = ADepart;
    return false;
  }
  // The element is the left operand, so a negative result means that it sorts before the value;
  // swapping the two would reverse both binary searches.
  auto comparer = [&](std::int32_t i) {
    return TMethodesString::Comparer(FElements[static_cast<std::size_t>(i)], AValeur, AMode, AParam);
  };
  // The order is only usable under the mode and parameter it was made with; any other request
  // scans one by one. A failed scan gives the count going forward and -1 going backward.
  if (!GetTrie() || AMode != GetModeComparaison() || AParam != GetParamComparaison().get())
  {
    if (AAvant)
    {
      for (std::int32_t i = ADepart; i < n; ++i)
        if (comparer(i) == 0)
        {
          APosition = i;
          return true;
        }
      APosition = n;
      return false;
    }
    for (std::int32_t i = ADepart; i >= 0; --i)
      if (comparer(i) == 0)
      {
        APosition = i;
        return true;
      }
    APosition = -1;
    return false;
  }
  if (AAvant)
  {
    // The first position whose element is not less than the value.
    std::int32_t lo = ADepart, hi = n;
    // For "c" in {"a","c","c","e"} from 0, the range goes 0..4, 0..2, 0..1, 1..1 and gives 1, the
    // first of the equals. For "d" it ends at 3, not found, which is where "d" would be inserted.
    while (lo < hi)
    {
      const std::int32_t m = lo + (hi - lo) / 2;
      if (comparer(m) < 0)
        lo = m + 1;
      else
        hi = m;
    }
    APosition = lo;
    return lo < n && comparer(lo) == 0;
  }
  // The last position whose element is not greater than the value.
  std::int32_t lo = 0, hi = ADepart + 1;
  // In the same array, "c" from position 3 backward narrows 0..4 to 3..4, then 3..3, and gives 2,
  // the last of the equals. A value below all the elements leaves lo at 0 and gives -1, hence the
  // test before the final comparison.
  while (lo < hi)
  {
    const std::int32_t m = lo + (hi - lo) / 2;
    if (comparer(m) <= 0)
      lo = m + 1;
    else
      hi = m;
  }
  APosition = lo - 1;
  return APosition >= 0 && comparer(APosition) == 0;
}

bool TArrayOfString::Rechercher(const std::string& AValeur, std::int32_t& APosition, std::int32_t ADepart,
                                bool AAvant) const
{
  // Passing the array's own mode and parameter leaves the sorted flag alone to decide between the
  // binary search and the scan.
  return Rechercher(AValeur, GetModeComparaison(), GetParamComparaison().get(), APosition, ADepart, AAvant);
}

void TArrayOfString::SetNombreElements(std::int32_t ANombre)
{
  ANombre = std::max<std::int32_t>(ANombre, 0);
  // The capacity rises with the count but does not shrink with it: emptying an array keeps its
  // figure.
  FTaille = std::max(FTaille, ANombre);
  FElements.resize(static_cast<std::size_t>(ANombre));
}

void TArrayOfString::SetTaille(std::int32_t ATaille) { FTaille = std::max(ATaille, NombreElements()); }

void TArrayOfString::ViderElement(std::int32_t AIndice)
{
  if (DansLaPlage(AIndice)) TMethodesString::Vider(FElements[static_cast<std::size_t>(AIndice)], GetLibererElements());
}

std::int32_t TArrayOfString::ComparerElements(std::int32_t AIndice1, std::int32_t AIndice2, std::int32_t AMode)
{
  // The mode is the caller's but the parameter is the array's own; an index outside the range
  // compares as an empty string.
  return TMethodesString::Comparer(GetValeur(AIndice1), GetValeur(AIndice2), AMode, GetParamComparaison().get());
}

void TArrayOfString::SerialiserElement(std::int32_t AIndice, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TMethodesString::Serialiser(GetValeur(AIndice), AFormateur, AFormat);
}

void TArrayOfString::DeserialiserElement(std::int32_t AIndice, IFormatter* AFormateur,
                                         TypeClasseFormatSerialisation AFormat)
{
  // The value is read before the range test, so the formatter moves past it even when it is not
  // stored.
  std::string v = TMethodesString::Deserialiser(AFormateur, AFormat);
  if (DansLaPlage(AIndice)) FElements[static_cast<std::size_t>(AIndice)] = std::move(v);
}

void TArrayOfString::Supprimer(std::int32_t AIndice)
{
  if (!DansLaPlage(AIndice)) return;
  // Must come before the erase, after which the same index would designate the next element.
  // Removal keeps the others in order, so the sorted flag stays as it was.
  ViderElement(AIndice);
  FElements.erase(FElements.begin() + AIndice);
}

bool TArrayOfString::EstElementNul(std::int32_t AIndice)
{
  return !DansLaPlage(AIndice) || TMethodesString::EstValeurNulle(FElements[static_cast<std::size_t>(AIndice)]);
}

void TArrayOfString::Assigner(TCustomArray* ASource)
{
  // The base method's own test only ends the base call; without this one, assigning an array to
  // itself would cut its capacity to its count.
  if (ASource == this) return;
  TCustomArray::Assigner(ASource);
  // A source of another array class passes on its settings but no elements, which leaves this
  // array empty.
  if (auto* s = dynamic_cast<TArrayOfString*>(ASource))
  {
    FElements = s->FElements;
    FTaille = NombreElements();
  }
}

void TArrayOfString::AjouterTableau(TCustomArray* ASource)
{
  TArrayOfString* s = ArrayOfStringOuLever(ASource);
  // A copy: the source may be this array.
  const std::vector<std::string> elements = s->FElements;
  // Going through Ajouter applies this array's own policy, not the source's, to the sorted place
  // and to duplicates.
  for (const std::string& e : elements) Ajouter(e);
}

void TArrayOfString::RetirerTableau(TCustomArray* ASource)
{
  TArrayOfString* s = ArrayOfStringOuLever(ASource);
  const std::vector<std::string> elements = s->FElements;
  // Removes every element equal to e, not one for each source entry: {"a","a","b"} minus {"a"}
  // leaves {"b"}. The copy keeps the loop off a list that it may be shrinking.
  for (const std::string& e : elements) Retirer(e);
}

void TArrayOfString::Echanger(std::int32_t AIndice1, std::int32_t AIndice2)
{
  if (AIndice1 == AIndice2 || !DansLaPlage(AIndice1) || !DansLaPlage(AIndice2)) return;
  std::swap(FElements[static_cast<std::size_t>(AIndice1)], FElements[static_cast<std::size_t>(AIndice2)]);
}

void TArrayOfString::Deplacer(std::int32_t ADe, std::int32_t AVers)
{
  // Checked first, so that the element is never taken out without a place to go back to.
  if (ADe == AVers || GetToujoursTrie() || !DansLaPlage(ADe) || !DansLaPlage(AVers)) return;
  // AVers is the final position, counted after the removal: moving 0 to 2 in {"a","b","c"} leaves
  // {"b","c"}, then inserts at 2 to give {"b","c","a"}. Being at most the new count, it is always
  // accepted by Inserer.
  std::string v = FElements[static_cast<std::size_t>(ADe)];
  Supprimer(ADe);
  Inserer(v, AVers);
}

void TArrayOfString::LireElementParametre(std::int32_t AIndice, ICustomParametre* AParametre)
{
  SupportsOuLever<IParametreString>(AParametre)->SetValeur(GetValeur(AIndice));
}

void TArrayOfString::EcrireElementParametre(std::int32_t AIndice, ICustomParametre* AParametre)
{
  // The refusals of SetValeur apply here without any signal: an always sorted array or a bad index
  // leaves the element unchanged.
  SetValeur(AIndice, SupportsOuLever<IParametreString>(AParametre)->GetValeur());
}

void TArrayOfString::InsererParametre(ICustomParametre* AParametre, std::int32_t AIndice)
{
  Inserer(SupportsOuLever<IParametreString>(AParametre)->GetValeur(), AIndice);
}

std::int32_t TArrayOfString::AjouterParametre(ICustomParametre* AParametre)
{
  return Ajouter(SupportsOuLever<IParametreString>(AParametre)->GetValeur());
}

std::int32_t TArrayOfString::RetirerParametre(ICustomParametre* AParametre, std::int32_t ANombre)
{
  return RetirerN(SupportsOuLever<IParametreString>(AParametre)->GetValeur(), ANombre);
}

bool TArrayOfString::RechercherParametre(ICustomParametre* AParametre, std::int32_t AMode, IInterface* AParam,
                                         std::int32_t& APosition, std::int32_t ADepart, bool AAvant)
{
  // AMode and AParam are passed on as given, so values other than the array's own lead to a scan
  // even when the array is sorted.
  return Rechercher(SupportsOuLever<IParametreString>(AParametre)->GetValeur(), AMode, AParam, APosition, ADepart,
                    AAvant);
}
