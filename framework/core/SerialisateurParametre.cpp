/*
 * Describes how parameter values are held in memory, written to a formatter and read back, with a
 * class per kind of value: raw bytes, strings, objects, interfaces, records and arrays. The value
 * lives in a container: CreerConteneur makes it, EcrireValeur and LireValeur work on it,
 * LibererConteneur empties and destroys it. Records and arrays add sub-containers for their fields
 * or elements and delegate to those serialisers. Two measures run side by side: GetTaille and
 * GetAlignement give the declared layout, TailleValeur and AlignementValeur the C++ value.
 * Serialiser and Deserialiser carry the description, not a value.
 */
#include "framework/core/SerialisateurParametre.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "framework/core/CustomFormateur.h"
#include "framework/core/Dates.h"
#include "framework/core/Flux.h"

KV_CLASSE_IMPL(TSerialisateurParametre)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreRaw, &KvCreerObjet<TSerialisateurParametreRaw>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreFlottant, &KvCreerObjet<TSerialisateurParametreFlottant>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreTickCountRel, &KvCreerObjet<TSerialisateurParametreTickCountRel>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreString, &KvCreerObjet<TSerialisateurParametreString>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreObject, &KvCreerObjet<TSerialisateurParametreObject>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreInterface, &KvCreerObjet<TSerialisateurParametreInterface>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreRecord, &KvCreerObjet<TSerialisateurParametreRecord>)
KV_CLASSE_IMPL(TSerialisateurParametreTableau)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreTableauDynamique, &KvCreerObjet<TSerialisateurParametreTableauDynamique>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreTableauOuvert, &KvCreerObjet<TSerialisateurParametreTableauOuvert>)
KV_CLASSE_IMPL_CREABLE(TSerialisateurParametreTableauTailleFixe, &KvCreerObjet<TSerialisateurParametreTableauTailleFixe>)

KV_DECLARER_META_INFO(TSerialisateurParametreRaw)
KV_DECLARER_META_INFO(TSerialisateurParametreFlottant)
KV_DECLARER_META_INFO(TSerialisateurParametreTickCountRel)
KV_DECLARER_META_INFO(TSerialisateurParametreString)
KV_DECLARER_META_INFO(TSerialisateurParametreObject)
KV_DECLARER_META_INFO(TSerialisateurParametreInterface)
KV_DECLARER_META_INFO(TSerialisateurParametreRecord)
KV_DECLARER_META_INFO(TSerialisateurParametreTableauDynamique)
KV_DECLARER_META_INFO(TSerialisateurParametreTableauOuvert)
KV_DECLARER_META_INFO(TSerialisateurParametreTableauTailleFixe)

namespace
{
// Keeps the begin and end of a named element paired around whatever AEcrire writes. The trace
// methods build their output from it.
template <class F>
void ElementParametre(IFormatter* AFormateur, std::string_view ANom, F&& AEcrire)
{
  AFormateur->WriteBeginElement(ANom);
  AEcrire();
  AFormateur->WriteEndElement();
}

std::uint8_t* Octets(void* p) { return static_cast<std::uint8_t*>(p); }
const std::uint8_t* Octets(const void* p) { return static_cast<const std::uint8_t*>(p); }

// Rounds up to the next multiple: 13 with 8 gives (13 + 7) / 8 * 8 = 16, and 16 stays 16. A
// multiple of 0 returns the value unchanged instead of dividing by zero.
std::size_t Arrondir(std::size_t AValeur, std::size_t AMultiple)
{
  return AMultiple ? (AValeur + AMultiple - 1) / AMultiple * AMultiple : AValeur;
}
}  // namespace

// ---------------------------------------------------------------------------

TSerialisateurParametre::TSerialisateurParametre(TArgCompte) : TObjetSerialisable(TArgCompte{true}) {}

// The caller owns the container and hands it back to LibererConteneur of the same serialiser,
// which knows how to clear the value inside.
TConteneurParametre* TSerialisateurParametre::CreerConteneur(const std::string& ANom)
{
  return new TConteneurParametre(ANom, this);
}

void TSerialisateurParametre::LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer)
{
  if (!AConteneur) return;
  // The unique_ptr destroys the container at the end of the scope, after its value has been
  // cleared, and also when clearing raises. ALiberer tells whether what the value refers to is
  // freed with it.
  std::unique_ptr<TConteneurParametre> c(AConteneur);
  ViderValeur(c->AdresseValeur(), ALiberer);
}

// Compatibility here means the same declared size and alignment, whatever the kinds of the two
// serialisers; a null one is incompatible. The interface serialiser adds a test of its own.
bool TSerialisateurParametre::EstCompatibleAvec(ISerialisateurParametre* AAutre)
{
  return AAutre && GetTaille() == AAutre->GetTaille() && GetAlignement() == AAutre->GetAlignement();
}

void TSerialisateurParametre::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  ElementParametre(AFormateur, "Classe", [&] { AFormateur->WriteString(ClassName()); });
}

// ---------------------------------------------------------------------------

TSerialisateurParametreRaw::TSerialisateurParametreRaw(TArgCompte AArg) : TSerialisateurParametre(AArg) {}

TSerialisateurParametreRaw::TSerialisateurParametreRaw(std::int32_t ATailleUtile, std::int32_t AAlignement)
    : TSerialisateurParametre(TArgCompte{true})
{
  DefinirTailleUtile(ATailleUtile);
  // An alignment of -1 stands for the useful size: (4, -1) gives an alignment of 4.
  FAlignement = AAlignement == -1 ? ATailleUtile : AAlignement;
}

// Sets three sizes at once. FTailleUtile is the number of bytes written and read; FTaille is the
// declared size, rounded up to a power of two below 8, so 3 gives 4, 5 gives 8, 0 gives 1, while
// 12 stays 12. FTailleValeur is reset to the declared size, so DefinirValeurCpp has to come after
// this call. A size that is negative or above 16,777,216 is refused, since it may come from read
// data.
void TSerialisateurParametreRaw::DefinirTailleUtile(std::int32_t ATailleUtile)
{
  if (ATailleUtile < 0 || ATailleUtile > (1 << 24)) LeverErreurLectureFlux();
  FTailleUtile = ATailleUtile;
  if (ATailleUtile >= 8)
    FTaille = ATailleUtile;
  else
  {
    FTaille = 1;
    while (FTaille < ATailleUtile) FTaille *= 2;
  }
  FTailleValeur = static_cast<std::size_t>(FTaille);
}

void TSerialisateurParametreRaw::DefinirValeurCpp(std::size_t ATailleValeur, bool ABooleen)
{
  // The C++ value may be wider than the useful bytes but not narrower: reading puts FTailleUtile
  // bytes at its address.
  FTailleValeur = std::max<std::size_t>(ATailleValeur, static_cast<std::size_t>(FTailleUtile));
  FBooleen = ABooleen;
}

void TSerialisateurParametreRaw::InitialiserValeur(void* AValeur) { std::memset(AValeur, 0, FTailleValeur); }

void TSerialisateurParametreRaw::CopierValeur(const void* ASource, void* ADestination, bool)
{
  // Raw bytes own nothing, so the release flag has no part here. memmove allows the two values to
  // overlap.
  if (ASource != ADestination) std::memmove(ADestination, ASource, FTailleValeur);
}

void TSerialisateurParametreRaw::ViderValeur(void* ADestination, bool) { std::memset(ADestination, 0, FTailleValeur); }

void TSerialisateurParametreRaw::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                              TypeClasseFormatSerialisation, bool)
{
  AFormateur->WriteRaw(AConteneur->AdresseValeur(), FTailleUtile);
}

void TSerialisateurParametreRaw::LireOctets(void* AValeur, IFormatter* AFormateur)
{
  AFormateur->ReadRaw(AValeur, FTailleUtile);
  // Bytes of the value beyond those received are cleared, or they would keep what an earlier read
  // left there. With 3 useful bytes in a value of 4, the fourth becomes 0.
  std::memset(Octets(AValeur) + FTailleUtile, 0, FTailleValeur - static_cast<std::size_t>(FTailleUtile));
  // A C++ bool may hold only 0 or 1, and using one with another byte is undefined, so a received
  // 255 becomes 1.
  if (FBooleen && FTailleUtile == 1 && *Octets(AValeur) > 1) *Octets(AValeur) = 1;
}

void TSerialisateurParametreRaw::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                            TypeClasseFormatSerialisation, bool)
{
  LireOctets(AConteneur->AdresseValeur(), AFormateur);
}

void TSerialisateurParametreRaw::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->WriteInteger(FTailleUtile);
  AFormateur->WriteInteger(FAlignement);
}

void TSerialisateurParametreRaw::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  DefinirTailleUtile(AFormateur->ReadInteger());
  FAlignement = AFormateur->ReadInteger();
}

void TSerialisateurParametreRaw::SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->WriteInteger(FTailleUtile);
}

void TSerialisateurParametreRaw::DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  DefinirTailleUtile(AFormateur->ReadInteger());
  // This form carries the useful size alone. The alignment is rebuilt from the declared size,
  // which DefinirTailleUtile has just computed: 3 useful bytes give 4.
  FAlignement = FTaille;
}

void TSerialisateurParametreRaw::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
  ElementParametre(AFormateur, "TailleUtile", [&] { AFormateur->WriteInteger(FTailleUtile); });
  ElementParametre(AFormateur, "Taille", [&] { AFormateur->WriteInteger(FTaille); });
  ElementParametre(AFormateur, "Alignement", [&] { AFormateur->WriteInteger(FAlignement); });
}

// ---------------------------------------------------------------------------

TSerialisateurParametreTickCountRel::TSerialisateurParametreTickCountRel(TArgCompte AArg)
    : TSerialisateurParametreRaw(AArg), FTickCount(&TickCountActuel), FUtc(&MaintenantUtcMillisecondes)
{
  // The value is a 64-bit count, copied as 8 bytes by EcrireValeur and LireValeur. Both clocks
  // start as the system ones and can be replaced through DefinirHorloges.
  DefinirTailleUtile(8);
  FAlignement = 8;
}

TSerialisateurParametreTickCountRel::TSerialisateurParametreTickCountRel(TypeGenreConversionTickCountRel AGenre,
                                                                         std::int64_t APrecision)
    : TSerialisateurParametreTickCountRel(TArgCompte{true})
{
  FGenre = AGenre;
  FPrecision = APrecision;
}

// The two clocks are added to and subtracted from the same value, so both must count in
// milliseconds.
void TSerialisateurParametreTickCountRel::DefinirHorloges(TypeHorlogeMillisecondes ATickCount,
                                                          TypeHorlogeMillisecondes AUtc)
{
  FTickCount = ATickCount;
  FUtc = AUtc;
}

void TSerialisateurParametreTickCountRel::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                       TypeClasseFormatSerialisation, bool)
{
  // A tick count means something only against the clock it was taken from, so it is written
  // relative to now or converted to UTC. With a tick clock at 5000 and UTC at 1000000, the value
  // 7000 is written as 2000 in the relative kind and as 7000 + 1000000 - 5000 = 1002000 in the
  // absolute one. Any other kind writes 0.
  std::int64_t v;
  std::memcpy(&v, AConteneur->AdresseValeur(), 8);
  std::int64_t ecrit = 0;
  if (FGenre == gctRelatifAMaintenant)
    ecrit = v - FTickCount();
  else if (FGenre == gctTickCountAbsolu)
    ecrit = v + FUtc() - FTickCount();
  AFormateur->WriteInt64(ecrit);
}

void TSerialisateurParametreTickCountRel::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                     TypeClasseFormatSerialisation, bool)
{
  // Undoes the conversion with the reader's own clocks: a relative 2000 read while the tick clock
  // shows 90000 gives 92000, the same delay from now as on the writing side. An unknown kind gives
  // 0 before rounding, but its 8 bytes are still consumed.
  std::int64_t lu = AFormateur->ReadInt64();
  std::int64_t v = 0;
  if (FGenre == gctTickCountAbsolu)
    v = lu + FTickCount() - FUtc();
  else if (FGenre == gctRelatifAMaintenant)
    v = lu + FTickCount();
  // Rounds to the nearest multiple of the precision: with 100, 92040 becomes 92090 and then 92000,
  // while 92060 becomes 92110 and then 92100. A precision of 0 turns this off and avoids a
  // division by zero.
  if (FPrecision != 0)
  {
    v += FPrecision / 2;
    v -= v % FPrecision;
  }
  // The C++ value may be wider than 8 bytes, so all of it is cleared before the count is put in.
  std::memset(AConteneur->AdresseValeur(), 0, FTailleValeur);
  std::memcpy(AConteneur->AdresseValeur(), &v, 8);
}

void TSerialisateurParametreTickCountRel::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // Kind and precision follow the raw sizes, and Deserialiser reads them in that order. The clocks
  // are not part of the description: each side uses its own.
  TSerialisateurParametreRaw::Serialiser(AFormateur, AFormat);
  AFormateur->GetMethodesParametrees()->Ecrire(FGenre);
  AFormateur->WriteInt64(FPrecision);
}

void TSerialisateurParametreTickCountRel::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreRaw::Deserialiser(AFormateur, AFormat);
  FGenre = AFormateur->GetMethodesParametrees()->Lire<TypeGenreConversionTickCountRel>();
  FPrecision = AFormateur->ReadInt64();
}

void TSerialisateurParametreTickCountRel::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreRaw::SerialiserPourTrace(AFormateur, AFormat);
  ElementParametre(AFormateur, "Genre", [&] { AFormateur->GetMethodesParametrees()->Ecrire(FGenre); });
  ElementParametre(AFormateur, "Precision", [&] { AFormateur->WriteInt64(FPrecision); });
}

// ---------------------------------------------------------------------------

std::size_t TSerialisateurParametreString::TailleValeur() { return sizeof(std::string); }
// The value's memory is raw storage, so the string is constructed in it and has to be destroyed by
// FinaliserValeur. Copying, clearing or reading needs a string that is already constructed.
void TSerialisateurParametreString::InitialiserValeur(void* AValeur) { new (AValeur) std::string(); }
void TSerialisateurParametreString::FinaliserValeur(void* AValeur) { static_cast<std::string*>(AValeur)->~basic_string(); }

void TSerialisateurParametreString::CopierValeur(const void* ASource, void* ADestination, bool)
{
  if (ASource != ADestination) *static_cast<std::string*>(ADestination) = *static_cast<const std::string*>(ASource);
}

// The string is emptied but stays constructed, so it can be reused and still needs
// FinaliserValeur.
void TSerialisateurParametreString::ViderValeur(void* ADestination, bool) { static_cast<std::string*>(ADestination)->clear(); }

void TSerialisateurParametreString::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                 TypeClasseFormatSerialisation, bool)
{
  AFormateur->WriteString(*static_cast<const std::string*>(AConteneur->AdresseValeur()));
}

void TSerialisateurParametreString::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                               TypeClasseFormatSerialisation, bool)
{
  AFormateur->ReadStringInto(*static_cast<std::string*>(AConteneur->AdresseValeur()));
}

// ---------------------------------------------------------------------------

TSerialisateurParametreObject::TSerialisateurParametreObject(TArgCompte AArg) : TSerialisateurParametre(AArg) {}

// Operations are present for a typed pointer. When the type names no class, FClasse is null and
// reading makes no class check.
TSerialisateurParametreObject::TSerialisateurParametreObject(PTypeInfo ATypeInfo)
    : TSerialisateurParametre(TArgCompte{true}),
      FOperations(ATypeInfo->Operations),
      FClasse(ATypeInfo->Classe ? ATypeInfo->Classe() : nullptr)
{
}

// Without operations the value is a plain TObject pointer. A typed pointer goes through them,
// because a pointer to a derived class need not have the same address as its TObject part.
TObject* TSerialisateurParametreObject::Objet(const void* AValeur) const
{
  return FOperations ? FOperations->VersObjet(AValeur) : *static_cast<TObject* const*>(AValeur);
}

void TSerialisateurParametreObject::Affecter(void* AValeur, TObject* AObjet) const
{
  if (FOperations)
    FOperations->DepuisObjet(AValeur, AObjet);
  else
    *static_cast<TObject**>(AValeur) = AObjet;
}

// Both forms are a single pointer, so zero bytes make a null value.
void TSerialisateurParametreObject::InitialiserValeur(void* AValeur) { std::memset(AValeur, 0, sizeof(void*)); }

void TSerialisateurParametreObject::CopierValeur(const void* ASource, void* ADestination, bool ALiberer)
{
  TObject* s = Objet(ASource);
  TObject* d = Objet(ADestination);
  // When both values already hold the same object there is nothing to copy, and freeing the old
  // one would leave the source with a dead pointer.
  if (s == d) return;
  if (ALiberer && d) LibererObjetLu(d);
  // The pointer is copied, not the object: both values then refer to the same one. Source and
  // destination must use the same form, typed or untyped.
  std::memcpy(ADestination, ASource, sizeof(void*));
}

void TSerialisateurParametreObject::ViderValeur(void* ADestination, bool ALiberer)
{
  TObject* d = Objet(ADestination);
  // The pointer is cleared before the object is freed, so the value shows no dead object while the
  // destruction runs.
  std::memset(ADestination, 0, sizeof(void*));
  if (ALiberer && d) LibererObjetLu(d);
}

void TSerialisateurParametreObject::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                 TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  TObject* o = Objet(AConteneur->AdresseValeur());
  // In place, just the object's content is written, by the format itself, and a null object writes
  // nothing at all. The reader must therefore have an object exactly where the writer had one,
  // since the data does not say.
  if (!AEnPlace)
    AFormateur->WriteObject(o, AFormat);
  else if (o)
    AFormat->Serialiser(o, AFormateur);
}

void TSerialisateurParametreObject::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                               TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  void* valeur = AConteneur->AdresseValeur();
  if (AEnPlace)
  {
    // In place, the object already held is filled and kept; a null value reads nothing, which
    // matches what EcrireValeur wrote for null.
    if (TObject* o = Objet(valeur)) AFormat->Deserialiser(o, AFormateur);
    return;
  }
  // The data names the class: one not derived from the declared one is refused before
  // it is created, and anything else the typed value cannot hold never reaches a C++ call.
  TObject* o = AFormateur->ReadObject(AFormat, FClasse);
  // DepuisObjet both tries and stores: it answers false when the typed pointer cannot hold this
  // object. The class is tested first, so an object of the wrong class does not get that far. A
  // null object passes and is stored by Affecter.
  if (o && ((FClasse && !o->InheritsFrom(FClasse)) || (FOperations && !FOperations->DepuisObjet(valeur, o))))
  {
    // The name is taken before the object is freed, because the message needs it afterwards.
    std::string recue = o->ClassName();
    LibererObjetLu(o);
    throw EInvalidCast(CustomFormateur_RS_ClasseInattendue_SS, {recue, FClasse ? FClasse->Nom : "TObject"});
  }
  Affecter(valeur, o);
}

// ---------------------------------------------------------------------------

TSerialisateurParametreInterface::TSerialisateurParametreInterface(TArgCompte AArg) : TSerialisateurParametre(AArg) {}

TSerialisateurParametreInterface::TSerialisateurParametreInterface(const TGUID& AGuid)
    : TSerialisateurParametre(TArgCompte{true}), FGuid(AGuid)
{
}

TSerialisateurParametreInterface::TSerialisateurParametreInterface(PTypeInfo ATypeInfo)
    : TSerialisateurParametre(TArgCompte{true}), FGuid(ATypeInfo->Interface->Guid), FOperations(ATypeInfo->Operations)
{
}

// The pointer is lent by the value: the methods here use it without releasing it.
IInterface* TSerialisateurParametreInterface::Interface(const void* AValeur) const
{
  return FOperations ? FOperations->VersInterface(AValeur) : static_cast<const TRef<IInterface>*>(AValeur)->get();
}

void TSerialisateurParametreInterface::Affecter(void* AValeur, IInterface* AInterface) const
{
  if (FOperations)
  {
    FOperations->DepuisInterface(AValeur, AInterface);
    return;
  }
  void* p = nullptr;
  // QueryInterface serves as a test: the reference it adds is released at once, and the TRef takes
  // its own on assignment. An object that does not answer FGuid is stored as null.
  if (AInterface && AInterface->QueryInterface(FGuid, &p) == S_OK)
    static_cast<IInterface*>(AInterface)->_Release();
  else
    AInterface = nullptr;
  *static_cast<TRef<IInterface>*>(AValeur) = AInterface;
}

// The value is a counting holder, not a bare pointer, so it needs real construction and, in
// FinaliserValeur, real destruction.
void TSerialisateurParametreInterface::InitialiserValeur(void* AValeur)
{
  if (FOperations)
    FOperations->Construire(AValeur);
  else
    new (AValeur) TRef<IInterface>();
}

void TSerialisateurParametreInterface::FinaliserValeur(void* AValeur)
{
  if (FOperations)
    FOperations->Detruire(AValeur);
  else
    static_cast<TRef<IInterface>*>(AValeur)->~TRef<IInterface>();
}

void TSerialisateurParametreInterface::CopierValeur(const void* ASource, void* ADestination, bool)
{
  if (ASource == ADestination) return;
  // Assigning through the holder keeps the counts right on both sides; a byte copy would duplicate
  // a reference without counting it.
  if (FOperations)
    FOperations->Affecter(ADestination, ASource);
  else
    *static_cast<TRef<IInterface>*>(ADestination) = *static_cast<const TRef<IInterface>*>(ASource);
}

// Destroying the holder lets its reference go, and building it again leaves a usable null value.
// The release flag is ignored, since the count decides when the object ends.
void TSerialisateurParametreInterface::ViderValeur(void* ADestination, bool)
{
  FinaliserValeur(ADestination);
  InitialiserValeur(ADestination);
}

void TSerialisateurParametreInterface::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                    TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  IInterface* i = Interface(AConteneur->AdresseValeur());
  if (!AEnPlace)
    AFormateur->WriteInterface(i, AFormat);
  else if (i)
    AFormat->Ecrire(i, AFormateur);
}

void TSerialisateurParametreInterface::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                  TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  void* valeur = AConteneur->AdresseValeur();
  if (AEnPlace)
  {
    if (IInterface* i = Interface(valeur)) AFormat->Lire(i, AFormateur);
    return;
  }
  // The local holder keeps the object alive while Affecter checks it. If it is refused, this last
  // reference goes with the end of the method.
  TRef<IInterface> lu = AFormateur->ReadInterface(AFormat);
  Affecter(valeur, lu.get());
}

// Two different interfaces can share a size and an alignment, so the identifiers have to match as
// well. A serialiser of another kind gives a null cast and is incompatible.
bool TSerialisateurParametreInterface::EstCompatibleAvec(ISerialisateurParametre* AAutre)
{
  if (!TSerialisateurParametre::EstCompatibleAvec(AAutre)) return false;
  TRef<ISerialisateurParametreInterface> i = Supports<ISerialisateurParametreInterface>(AAutre);
  return i && i->GetGuid() == FGuid;
}

void TSerialisateurParametreInterface::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->WriteGUID(FGuid);
}

void TSerialisateurParametreInterface::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  FGuid = AFormateur->ReadGUID();
}

void TSerialisateurParametreInterface::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
  ElementParametre(AFormateur, "Guid", [&] { AFormateur->WriteGUID(FGuid); });
}

// ---------------------------------------------------------------------------

TSerialisateurParametreRecord::TSerialisateurParametreRecord(TArgCompte AArg) : TSerialisateurParametre(AArg) {}

std::int32_t TSerialisateurParametreRecord::AjouterChamps(std::int32_t ANombre)
{
  std::int32_t premier = FInfoChamps.CreerInfoParametres(ANombre);
  // Positions are renumbered over the whole list, so a field's position equals its index. Offsets
  // are not touched: CalculerOffsets has to run once the fields have their serialisers.
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i) FInfoChamps[i]->SetPosition(i);
  return premier;
}

std::int32_t TSerialisateurParametreRecord::GetAlignement()
{
  // A packed record may start at any byte. Otherwise its alignment is that of its most demanding
  // field, and 1 for a record without fields.
  if (FCompacte) return 1;
  std::int32_t a = 1;
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i) a = std::max(a, FInfoChamps[i]->GetAlignement());
  return a;
}

bool TSerialisateurParametreRecord::EstGere()
{
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
    if (FInfoChamps[i]->EstGere()) return true;
  return false;
}

// Lays the fields out twice: declared offsets, and places within the C++ value. Fields of 1, 4 and
// 2 bytes, each aligned on its size, get offsets 0, 4 and 8 and a size of 10 rounded up to 12;
// packed, they get 0, 1 and 5 and a size of 7. A non-zero ATailleValeur is kept as the size of the
// value, and the places of the fields in it are left as they are.
void TSerialisateurParametreRecord::CalculerOffsets(std::size_t ATailleValeur)
{
  std::int64_t position = 0;
  std::size_t positionValeur = 0, alignementValeur = 1;
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* c = FInfoChamps[i];
    // At least 1, because the alignment is a divisor on the next line.
    std::int64_t alignement = std::max(c->GetAlignement(), 1);
    std::int64_t offset = FCompacte ? position : (position + alignement - 1) / alignement * alignement;
    // Positions are summed in 64 bits, so a layout too large for a 32-bit offset is refused before
    // the narrowing cast.
    if (offset > std::numeric_limits<std::int32_t>::max()) LeverErreurLectureFlux();
    c->SetOffset(static_cast<std::int32_t>(offset));
    position = offset + c->GetTaille();
    if (ATailleValeur == 0)
    {
      // The C++ places follow the fields' own alignment even in a packed record, because values
      // such as strings are constructed there.
      std::size_t a = std::max<std::size_t>(c->Serialisateur()->AlignementValeur(), 1);
      positionValeur = Arrondir(positionValeur, a);
      c->SetDecalageValeur(positionValeur);
      positionValeur += c->Serialisateur()->TailleValeur();
      alignementValeur = std::max(alignementValeur, a);
    }
  }
  // The size is rounded up to the record's alignment so that the next record of an array starts
  // aligned too.
  if (!FCompacte) position = (position + GetAlignement() - 1) / GetAlignement() * GetAlignement();
  if (position > std::numeric_limits<std::int32_t>::max()) LeverErreurLectureFlux();
  FTaille = static_cast<std::int32_t>(position);
  FTailleValeur = ATailleValeur ? ATailleValeur : Arrondir(positionValeur, alignementValeur);
}

// Deduces from declared offsets and size whether a record is packed. The offsets must already be
// set on the fields; this method changes nothing but FCompacte.
void TSerialisateurParametreRecord::DeterminerCompactage(std::int32_t ATailleDeclaree)
{
  bool decide = false, compacte = false;
  std::int64_t position = 0;
  // A place says something only where padding would move it. After a 1-byte field, a field aligned
  // on 4 is at 4 when aligned and at 1 when packed, so a declared 4 or 1 settles the question; any
  // other offset leaves it to the next field. The first decision stands, and without one the
  // record counts as aligned.
  auto tester = [&](std::int64_t ADeclare, std::int64_t AAlignement) {
    AAlignement = std::max<std::int64_t>(AAlignement, 1);
    std::int64_t aligne = (position + AAlignement - 1) / AAlignement * AAlignement;
    if (decide || aligne == position) return;
    if (ADeclare == aligne)
      decide = true;
    else if (ADeclare == position)
      decide = compacte = true;
  };
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* c = FInfoChamps[i];
    tester(c->Offset(), c->GetAlignement());
    // The next test starts from the declared offset, not a computed one, so an unexpected gap does
    // not distort the fields after it.
    position = c->Offset() + c->GetTaille();
  }
  std::int32_t alignement = 1;
  // The largest alignment is computed here because GetAlignement answers 1 when FCompacte is
  // already set.
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i) alignement = std::max(alignement, FInfoChamps[i]->GetAlignement());
  // The total size is the last clue, for records whose padding is all at the end: 4 bytes then 1
  // give 8 when aligned and 5 when packed.
  tester(ATailleDeclaree, alignement);
  FCompacte = compacte;
}

void TSerialisateurParametreRecord::InitialiserValeur(void* AValeur)
{
  // Clearing everything first also zeroes the gaps between fields, which no field serialiser
  // touches.
  std::memset(AValeur, 0, FTailleValeur);
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
    FInfoChamps[i]->Serialisateur()->InitialiserValeur(Octets(AValeur) + FInfoChamps[i]->DecalageValeur());
}

void TSerialisateurParametreRecord::FinaliserValeur(void* AValeur)
{
  // Fields are finalised in the reverse of their construction order.
  for (std::int32_t i = FInfoChamps.Nombre(); i-- > 0;)
    FInfoChamps[i]->Serialisateur()->FinaliserValeur(Octets(AValeur) + FInfoChamps[i]->DecalageValeur());
}

void TSerialisateurParametreRecord::CopierValeur(const void* ASource, void* ADestination, bool ALiberer)
{
  if (ASource == ADestination) return;
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* c = FInfoChamps[i];
    c->CopierValeur(Octets(ASource) + c->DecalageValeur(), Octets(ADestination) + c->DecalageValeur(), ALiberer);
  }
}

void TSerialisateurParametreRecord::ViderValeur(void* ADestination, bool ALiberer)
{
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
    FInfoChamps[i]->ViderValeur(Octets(ADestination) + FInfoChamps[i]->DecalageValeur(), ALiberer);
}

TConteneurParametre* TSerialisateurParametreRecord::CreerConteneur(const std::string& ANom)
{
  std::unique_ptr<TConteneurParametre> c(TSerialisateurParametre::CreerConteneur(ANom));
  // One sub-container per field, at the field's own index: reading, writing and releasing all pair
  // them by that index.
  c->SetNombreSousConteneurs(FInfoChamps.Nombre());
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i) c->SetSousConteneurs(i, FInfoChamps[i]->CreerConteneur());
  return c.release();
}

void TSerialisateurParametreRecord::LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer)
{
  if (!AConteneur) return;
  // The sub-containers are released by the fields that made them, so they are taken out of the
  // parent first. They are released with false because their values share objects with the record;
  // those are freed, if asked, through the record's own value, and would otherwise be freed twice.
  std::vector<TConteneurParametre*> sous = AConteneur->RetirerSousConteneurs();
  for (std::size_t i = 0; i < sous.size(); ++i)
    FInfoChamps[static_cast<std::int32_t>(i)]->LibererConteneur(sous[i], false);
  TSerialisateurParametre::LibererConteneur(AConteneur, ALiberer);
}

namespace
{
// A field whose container no other container reads, and which reads none, is read and
// written at its place in the record: one copy of the value fewer each way.
bool ChampEnPlace(const TInfoParametreServiceInvocable& AChamp, const TConteneurParametre& AConteneur)
{
  return AChamp.ValeurSimple() && !AConteneur.EstObserve() && AConteneur.NombreConteneursCouples() == 0;
}

// The container shows the field's own value for the time of one read or write.
class TEmpruntChamp
{
public:
  TEmpruntChamp(TConteneurParametre& AConteneur, void* AValeur) : FConteneur(AConteneur)
  {
    FConteneur.EmprunterValeur(AValeur);
  }
  // The destructor runs when the read or write raises too, so the container does not keep an
  // address inside a record that may go away.
  ~TEmpruntChamp() { FConteneur.RendreValeur(); }
  TEmpruntChamp(const TEmpruntChamp&) = delete;
  TEmpruntChamp& operator=(const TEmpruntChamp&) = delete;

private:
  TConteneurParametre& FConteneur;
};
}  // namespace

void TSerialisateurParametreRecord::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                 TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  std::uint8_t* valeur = Octets(AConteneur->AdresseValeur());
  // Every copied field is in its container before the first is written: coupled fields
  // read one another's.
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* c = FInfoChamps[i];
    TConteneurParametre* s = AConteneur->GetSousConteneurs(i);
    if (!ChampEnPlace(*c, *s)) c->CopierValeur(valeur + c->DecalageValeur(), s->AdresseValeur(), false);
  }
  // The second pass writes in field order, whichever way each field is handled, so the stream
  // looks the same for borrowed and copied fields.
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* c = FInfoChamps[i];
    TConteneurParametre* s = AConteneur->GetSousConteneurs(i);
    if (!ChampEnPlace(*c, *s))
    {
      c->SerialiserValeur(s, AFormateur, AFormat, AEnPlace);
      continue;
    }
    TEmpruntChamp emprunt(*s, valeur + c->DecalageValeur());
    c->SerialiserValeur(s, AFormateur, AFormat, AEnPlace);
  }
}

void TSerialisateurParametreRecord::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                               TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  std::uint8_t* valeur = Octets(AConteneur->AdresseValeur());
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
  {
    TInfoParametreServiceInvocable* c = FInfoChamps[i];
    TConteneurParametre* s = AConteneur->GetSousConteneurs(i);
    if (ChampEnPlace(*c, *s))
    {
      TEmpruntChamp emprunt(*s, valeur + c->DecalageValeur());
      c->DeserialiserValeur(s, AFormateur, AFormat, AEnPlace);
      continue;
    }
    c->DeserialiserValeur(s, AFormateur, AFormat, AEnPlace);
    // The value is copied into the record but also stays in its container, where a coupled field
    // read later can find it. Both then refer to the same objects, which is why the container is
    // later released without freeing them.
    c->CopierValeur(s->AdresseValeur(), valeur + c->DecalageValeur(), false);
  }
}

// The fewest bytes one record can take in the stream. VerifierNombre divides by it to bound the
// number of records an array may announce.
std::int64_t TSerialisateurParametreRecord::TailleMinimaleFlux(bool AEnPlace)
{
  std::int64_t t = 0;
  for (std::int32_t i = 0; i < FInfoChamps.Nombre(); ++i)
    t += FInfoChamps[i]->Serialisateur()->TailleMinimaleFlux(AEnPlace);
  return t;
}

namespace
{
// Fields that come from read data may lack a serialiser. This is checked before CalculerOffsets
// and the value methods, which call it without a test. Positions are set again to match the
// indexes.
void VerifierChamps(TypeListeInfoParametresServiceInvocable& AChamps)
{
  for (std::int32_t i = 0; i < AChamps.Nombre(); ++i)
  {
    if (!AChamps[i]->Serialisateur()) throw Exception(InfoServiceInvocable_RS_PasDeSerialisateur_S, {AChamps[i]->Nom()});
    AChamps[i]->SetPosition(i);
  }
}
}  // namespace

void TSerialisateurParametreRecord::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  AFormateur->WriteBoolean(FCompacte);
  FInfoChamps.Serialiser(AFormateur, AFormat);
}

void TSerialisateurParametreRecord::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The packing flag has to be known before CalculerOffsets, which picks the layout from it. The
  // offsets are then worked out from the fields.
  FCompacte = AFormateur->ReadBoolean();
  FInfoChamps.Deserialiser(AFormateur, AFormat);
  VerifierChamps(FInfoChamps);
  CalculerOffsets();
}

void TSerialisateurParametreRecord::SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  AFormateur->WriteInteger(FTaille);
  FInfoChamps.Serialiser(AFormateur, TFSSerialisationGeneriqueV1SousParametre::Classe());
}

void TSerialisateurParametreRecord::DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  // The size is read to move past it and then dropped: this form has no packing flag, so the
  // record is taken as aligned and its size computed again.
  AFormateur->ReadInteger();
  FCompacte = false;
  FInfoChamps.Deserialiser(AFormateur, TFSSerialisationGeneriqueV1SousParametre::Classe());
  VerifierChamps(FInfoChamps);
  CalculerOffsets();
}

void TSerialisateurParametreRecord::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
  ElementParametre(AFormateur, "Taille", [&] { AFormateur->WriteInteger(FTaille); });
  ElementParametre(AFormateur, "InfoChamps", [&] { FInfoChamps.SerialiserPourTrace(AFormateur, AFormat); });
}

// ---------------------------------------------------------------------------

TSerialisateurParametreTableau::TSerialisateurParametreTableau(TArgCompte AArg) : TSerialisateurParametre(AArg)
{
  // Slot 0 describes one element and slot 1 its index, a 4-byte raw value. The container methods
  // and the element loops rely on these two positions. The element serialiser is set later, by
  // SetSerialisateurElements or by reading a description.
  FSousParametres.CreerInfoParametres(2);
  TInfoParametreServiceInvocable* e = FSousParametres[0];
  e->SetNom("Elements");
  e->SetPlusieursParametres(true);
  TInfoParametreServiceInvocable* i = FSousParametres[1];
  i->SetNom("Elements.@Indice");
  i->SetPlusieursParametres(true);
  i->SetEstIndice(true);
  TRef<ISerialisateurParametre> raw = NouveauRef<TSerialisateurParametreRaw>(4, 4);
  i->SetSerialisateur(raw.get());
  i->SetPosition(1);
}

void TSerialisateurParametreTableau::SetSerialisateurElements(ISerialisateurParametre* ASerialisateur)
{
  Elements()->SetSerialisateur(ASerialisateur);
}

// Raises when no element serialiser is set, so the methods that use the reference need no null
// test of their own.
ISerialisateurParametre& TSerialisateurParametreTableau::SerialisateurElements() const
{
  ISerialisateurParametre* s = Elements()->Serialisateur();
  if (!s) throw Exception(InfoServiceInvocable_RS_PasDeSerialisateur_S, {Elements()->Nom()});
  return *s;
}

TConteneurParametre* TSerialisateurParametreTableau::CreerConteneur(const std::string& ANom)
{
  std::unique_ptr<TConteneurParametre> c(TSerialisateurParametre::CreerConteneur(ANom));
  PreparerSousConteneurs(c.get());
  return c.release();
}

void TSerialisateurParametreTableau::PreparerSousConteneurs(TConteneurParametre* AConteneur)
{
  AConteneur->SetNombreSousConteneurs(2);
  // One element container serves for the whole array: the loops pass the elements through it one
  // at a time, with the current index beside it.
  AConteneur->SetSousConteneurs(0, Elements()->CreerConteneur());
  AConteneur->SetSousConteneurs(1, Indice()->CreerConteneur());
}

void TSerialisateurParametreTableau::LibererSousConteneurs(TConteneurParametre* AConteneur)
{
  std::vector<TConteneurParametre*> sous = AConteneur->RetirerSousConteneurs();
  // The size tests let this run on a container whose sub-containers are already gone. The element
  // container still shares what the last element refers to, hence the release with false.
  if (sous.size() > 1) Indice()->LibererConteneur(sous[1], false);
  if (!sous.empty()) Elements()->LibererConteneur(sous[0], false);
}

void TSerialisateurParametreTableau::LibererConteneur(TConteneurParametre* AConteneur, bool ALiberer)
{
  if (!AConteneur) return;
  LibererSousConteneurs(AConteneur);
  TSerialisateurParametre::LibererConteneur(AConteneur, ALiberer);
}

// Elements can go as one block of bytes when their serialiser is raw and agrees, and when no
// sub-container is observed: an observer expects each element and index to pass through its
// container, which a block transfer skips.
bool TSerialisateurParametreTableau::EnBloc(TConteneurParametre* AConteneur) const
{
  auto* raw = dynamic_cast<TSerialisateurParametreRaw*>(Elements()->Serialisateur());
  if (!raw || !raw->EnBloc()) return false;
  for (std::int32_t i = 0; i < AConteneur->NombreSousConteneurs(); ++i)
    if (AConteneur->GetSousConteneurs(i)->EstObserve()) return false;
  return true;
}

void TSerialisateurParametreTableau::VerifierNombre(std::int64_t ANombre, IFormatter* AFormateur, bool AEnPlace)
{
  if (ANombre < 0) LeverErreurLectureFlux();
  // Never more elements than the bytes left can carry, whatever the C++ size of one.
  std::int64_t minimum = std::max<std::int64_t>(SerialisateurElements().TailleMinimaleFlux(AEnPlace), 1);
  TStream* flux = AFormateur->GetStream();
  // Dividing avoids the overflow that multiplying a large count could cause. With 100 bytes left
  // and at least 4 per element, 25 elements pass and 26 are refused, before anything is allocated
  // for them. Without a stream only the sign is checked.
  if (flux && ANombre > flux->Restant() / minimum) LeverErreurLectureFlux();
}

// Shared by the array classes: writes ANombre elements lying TailleValeur apart from APremier,
// without their count, which is the caller's affair.
void TSerialisateurParametreTableau::EcrireElements(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                    TypeClasseFormatSerialisation AFormat, bool AEnPlace,
                                                    void* APremier, std::size_t ANombre)
{
  ISerialisateurParametre& s = SerialisateurElements();
  std::size_t taille = s.TailleValeur();
  AFormateur->AjusterCapacite(static_cast<std::int64_t>(ANombre) * s.GetTaille());
  if (EnBloc(AConteneur))
  {
    // The product is made in 64 bits because WriteRaw takes a 32-bit length; a block that exceeds
    // it is an error rather than a cut length.
    std::uint64_t total = static_cast<std::uint64_t>(ANombre) * taille;
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) LeverErreurEcriture();
    AFormateur->WriteRaw(APremier, static_cast<std::int32_t>(total));
    return;
  }
  TConteneurParametre* elements = AConteneur->GetSousConteneurs(0);
  TConteneurParametre* indice = AConteneur->GetSousConteneurs(1);
  for (std::size_t i = 0; i < ANombre; ++i)
  {
    auto n = static_cast<std::int32_t>(i);
    // The index goes into its container before the element is written, so a parameter coupled to
    // it sees the right one. The element is then copied without releasing anything, since the
    // array keeps what it refers to.
    std::memcpy(indice->AdresseValeur(), &n, 4);
    Elements()->CopierValeur(Octets(APremier) + i * taille, elements->AdresseValeur(), false);
    Elements()->SerialiserValeur(elements, AFormateur, AFormat, AEnPlace);
  }
}

// Mirror of EcrireElements. The storage at APremier must already hold ANombre initialised
// elements, since they are assigned to, not constructed.
void TSerialisateurParametreTableau::LireElements(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                  TypeClasseFormatSerialisation AFormat, bool AEnPlace, void* APremier,
                                                  std::size_t ANombre)
{
  ISerialisateurParametre& s = SerialisateurElements();
  std::size_t taille = s.TailleValeur();
  if (EnBloc(AConteneur))
  {
    std::uint64_t total = static_cast<std::uint64_t>(ANombre) * taille;
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) LeverErreurLectureFlux();
    AFormateur->ReadRaw(APremier, static_cast<std::int32_t>(total));
    return;
  }
  TConteneurParametre* elements = AConteneur->GetSousConteneurs(0);
  TConteneurParametre* indice = AConteneur->GetSousConteneurs(1);
  for (std::size_t i = 0; i < ANombre; ++i)
  {
    auto n = static_cast<std::int32_t>(i);
    std::memcpy(indice->AdresseValeur(), &n, 4);
    // Each element is read in the shared container, then copied to its slot. The next read
    // replaces the container's value without freeing the object it pointed to, which now belongs
    // with the slot.
    Elements()->DeserialiserValeur(elements, AFormateur, AFormat, AEnPlace);
    Elements()->CopierValeur(elements->AdresseValeur(), Octets(APremier) + i * taille, false);
  }
}

void TSerialisateurParametreTableau::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  Elements()->Serialiser(AFormateur, AFormat);
}

void TSerialisateurParametreTableau::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  Elements()->Deserialiser(AFormateur, AFormat);
  Elements()->SetPosition(0);
  // Called for its check alone: a description read without an element serialiser is refused here
  // instead of at the first value.
  SerialisateurElements();
}

void TSerialisateurParametreTableau::SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  Elements()->SerialiserSousParametre(AFormateur, TFSSerialisationGeneriqueV1SousParametre::Classe());
}

void TSerialisateurParametreTableau::DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation)
{
  Elements()->DeserialiserSousParametre(AFormateur, TFSSerialisationGeneriqueV1SousParametre::Classe());
  Elements()->SetPosition(0);
  SerialisateurElements();
}

void TSerialisateurParametreTableau::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametre::SerialiserPourTrace(AFormateur, AFormat);
  ElementParametre(AFormateur, "SousParametreElements", [&] { Elements()->SerialiserPourTrace(AFormateur, AFormat); });
  ElementParametre(AFormateur, "SousParametreIndices", [&] { Indice()->SerialiserPourTrace(AFormateur, AFormat); });
}

// ---------------------------------------------------------------------------

namespace
{
// A received dynamic array without C++ type: elements of the element serialiser's form,
// shared between containers like the reference-counted arrays of the travelling form.
struct TBlocTableau
{
  // Counted, because the destructor needs it to finalise the elements and the block may outlive
  // the array serialiser that made it.
  TRef<ISerialisateurParametre> Serialisateur;
  std::size_t Nombre = 0;
  std::size_t Taille = 0;
  std::size_t Alignement = 0;
  void* Donnees = nullptr;

  TBlocTableau(ISerialisateurParametre* ASerialisateur, std::size_t ANombre) : Serialisateur(ASerialisateur)
  {
    Taille = ASerialisateur->TailleValeur();
    Alignement = std::max<std::size_t>(ASerialisateur->AlignementValeur(), alignof(std::max_align_t));
    // At least one byte is asked for, so an empty block still has an address. The alignment has to
    // be given again on delete.
    Donnees = ::operator new(std::max<std::size_t>(ANombre * Taille, 1), std::align_val_t(Alignement));
    // Nombre grows as each element is initialised, so it is the number of live elements the
    // destructor has to finalise.
    for (; Nombre < ANombre; ++Nombre) ASerialisateur->InitialiserValeur(Octets(Donnees) + Nombre * Taille);
  }
  ~TBlocTableau()
  {
    for (std::size_t i = Nombre; i-- > 0;) Serialisateur->FinaliserValeur(Octets(Donnees) + i * Taille);
    ::operator delete(Donnees, std::align_val_t(Alignement));
  }
  TBlocTableau(const TBlocTableau&) = delete;
  TBlocTableau& operator=(const TBlocTableau&) = delete;
};
using TTableauPartage = std::shared_ptr<TBlocTableau>;
}  // namespace

TSerialisateurParametreTableauDynamique::TSerialisateurParametreTableauDynamique(TArgCompte AArg)
    : TSerialisateurParametreTableau(AArg)
{
}

TSerialisateurParametreTableauDynamique::TSerialisateurParametreTableauDynamique(PTypeInfo ATypeInfo)
    : TSerialisateurParametreTableau(TArgCompte{true}), FTypeInfo(ATypeInfo)
{
}

std::size_t TSerialisateurParametreTableauDynamique::TailleValeur()
{
  // A typed array takes the size of its C++ type; an untyped one is a shared pointer to a block.
  return FTypeInfo ? FTypeInfo->Taille : sizeof(TTableauPartage);
}

void TSerialisateurParametreTableauDynamique::InitialiserValeur(void* AValeur)
{
  if (FTypeInfo)
    FTypeInfo->Operations->Construire(AValeur);
  else
    new (AValeur) TTableauPartage();
}

void TSerialisateurParametreTableauDynamique::FinaliserValeur(void* AValeur)
{
  // A holder that goes away frees nothing, but must not be counted any longer.
  if (ElementsObjets()) ViderElements(AValeur, false);
  if (FTypeInfo)
    FTypeInfo->Operations->Detruire(AValeur);
  else
    static_cast<TTableauPartage*>(AValeur)->~TTableauPartage();
}

std::size_t TSerialisateurParametreTableauDynamique::Longueur(const void* AValeur) const
{
  if (FTypeInfo) return FTypeInfo->Tableau->Longueur(AValeur);
  const TTableauPartage& t = *static_cast<const TTableauPartage*>(AValeur);
  // A null pointer is an empty array: clearing resets it, and reading a count of 0 allocates no
  // block.
  return t ? t->Nombre : 0;
}

// AIndice must be below Longueur. An empty untyped array has no block to point into, which is why
// callers test the length before asking for element 0.
void* TSerialisateurParametreTableauDynamique::Element(void* AValeur, std::size_t AIndice) const
{
  if (FTypeInfo) return FTypeInfo->Tableau->Element(AValeur, AIndice);
  return Octets((*static_cast<TTableauPartage*>(AValeur))->Donnees) + AIndice * TailleElement();
}

void TSerialisateurParametreTableauDynamique::Allouer(void* AValeur, std::size_t ANombre)
{
  if (FTypeInfo)
  {
    // Passing through length 0 drops the old elements, so none of them stays among the new ones.
    // The untyped form takes a new block instead, and other holders of the old block keep it
    // unchanged.
    FTypeInfo->Tableau->DefinirLongueur(AValeur, 0);
    FTypeInfo->Tableau->DefinirLongueur(AValeur, ANombre);
  }
  else
    *static_cast<TTableauPartage*>(AValeur) = std::make_shared<TBlocTableau>(&SerialisateurElements(), ANombre);
}

namespace
{
// A copy of a typed array of objects is a vector of its own holding the same objects:
// each object counts the arrays that hold it beyond the first, and only the last one
// to let it go may free it (the untyped form shares its block and counts that instead).
class TDetenteursObjets
{
public:
  void Ajouter(TObject* AObjet)
  {
    std::lock_guard<std::mutex> v(FVerrou);
    // The first holder is not recorded. An object in one array has no entry; two copies bring it
    // to 2. When the three arrays let go in turn, Retirer answers true, true, then false, and that
    // last one may free it.
    ++FEnPlus[AObjet];
  }
  // True when another array still holds the object (this holder is then counted out).
  bool Retirer(TObject* AObjet)
  {
    std::lock_guard<std::mutex> v(FVerrou);
    auto it = FEnPlus.find(AObjet);
    if (it == FEnPlus.end()) return false;
    // A count of 0 must not stay in the map: the last holder is recognised by the missing entry,
    // and a later object could be created at the same address.
    if (--it->second == 0) FEnPlus.erase(it);
    return true;
  }

private:
  std::mutex FVerrou;
  std::unordered_map<TObject*, std::size_t> FEnPlus;
};

// One table serves all serialisers, because copies of an array may pass through different ones. It
// is guarded by its own mutex, since they may also be in different threads.
TDetenteursObjets& DetenteursObjets()
{
  static TDetenteursObjets d;
  return d;
}
}  // namespace

// Non-null just for a typed array of objects, the case where copies hold the same pointers in
// separate vectors and have to be counted in DetenteursObjets.
TSerialisateurParametreObject* TSerialisateurParametreTableauDynamique::ElementsObjets() const
{
  return FTypeInfo ? dynamic_cast<TSerialisateurParametreObject*>(Elements()->Serialisateur()) : nullptr;
}

// Settles what the elements refer to when an array lets them go. The length stays as it is:
// callers then destroy, assign, shorten or reset the array themselves.
void TSerialisateurParametreTableauDynamique::ViderElements(void* AValeur, bool ALiberer)
{
  if (TSerialisateurParametreObject* objets = ElementsObjets())
  {
    // Every holder going away is counted out, released or not; the last one frees.
    for (std::size_t i = 0, n = Longueur(AValeur); i < n; ++i)
    {
      void* e = Element(AValeur, i);
      TObject* o = objets->Objet(e);
      if (o && DetenteursObjets().Retirer(o))
        Elements()->ViderValeur(e, false);
      else if (ALiberer)
        Elements()->ViderValeur(e, true);
    }
    return;
  }
  // Raw values and strings own nothing that ALiberer would free.
  ISerialisateurParametre* e = Elements()->Serialisateur();
  if (!ALiberer || dynamic_cast<TSerialisateurParametreRaw*>(e) || dynamic_cast<TSerialisateurParametreString*>(e)) return;
  // A shared array is emptied only when this was its last holder.
  if (!FTypeInfo && static_cast<TTableauPartage*>(AValeur)->use_count() != 1) return;
  std::size_t n = Longueur(AValeur);
  for (std::size_t i = 0; i < n; ++i) Elements()->ViderValeur(Element(AValeur, i), true);
}

void TSerialisateurParametreTableauDynamique::CopierValeur(const void* ASource, void* ADestination, bool ALiberer)
{
  if (ASource == ADestination) return;
  TSerialisateurParametreObject* objets = ElementsObjets();
  if (objets)
  {
    // The source's objects are counted in first: those the destination already shares
    // with it must survive the destination letting its old elements go.
    void* source = const_cast<void*>(ASource);
    for (std::size_t i = 0, n = Longueur(source); i < n; ++i)
      if (TObject* o = objets->Objet(Element(source, i))) DetenteursObjets().Ajouter(o);
  }
  ViderElements(ADestination, ALiberer);
  // A typed copy has elements of its own, while untyped values share one block, so a change made
  // through one is seen through the other.
  if (FTypeInfo)
    FTypeInfo->Operations->Affecter(ADestination, ASource);
  else
    *static_cast<TTableauPartage*>(ADestination) = *static_cast<const TTableauPartage*>(ASource);
}

void TSerialisateurParametreTableauDynamique::ViderValeur(void* ADestination, bool ALiberer)
{
  ViderElements(ADestination, ALiberer);
  if (FTypeInfo)
    FTypeInfo->Tableau->DefinirLongueur(ADestination, 0);
  else
    static_cast<TTableauPartage*>(ADestination)->reset();
}

void TSerialisateurParametreTableauDynamique::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                           TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  void* valeur = AConteneur->AdresseValeur();
  std::size_t n = Longueur(valeur);
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) LeverErreurEcriture();
  AFormateur->WriteInteger(static_cast<std::int32_t>(n));
  // The count is written even when it is 0; the elements follow only if there are some, because
  // Element may not be called on an empty array.
  if (n) EcrireElements(AConteneur, AFormateur, AFormat, AEnPlace, Element(valeur, 0), n);
}

void TSerialisateurParametreTableauDynamique::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                         TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  void* valeur = AConteneur->AdresseValeur();
  ViderValeur(valeur, false);
  std::int32_t n = AFormateur->ReadInteger();
  // The count comes from the data, so it is checked against the bytes left before Allouer reserves
  // memory for it.
  VerifierNombre(n, AFormateur, AEnPlace);
  if (n == 0) return;
  Allouer(valeur, static_cast<std::size_t>(n));
  try
  {
    LireElements(AConteneur, AFormateur, AFormat, AEnPlace, Element(valeur, 0), static_cast<std::size_t>(n));
  }
  catch (...)
  {
    // A failed read leaves an empty array rather than one whose last elements were not filled; the
    // error then goes on to the caller.
    ViderValeur(valeur, false);
    throw;
  }
}

// ---------------------------------------------------------------------------

namespace
{
// The untyped form of an open array: a view of elements that belong to someone else, so copying it
// copies no element.
struct TTableauOuvertCommun
{
  void* Premier = nullptr;
  std::size_t Nombre = 0;
};
// InitialiserValeur clears 16 bytes whichever form is used, so the untyped pair must be exactly
// that long.
static_assert(sizeof(TTableauOuvertCommun) == 16);

// Owns the elements of an open array that was received.
class TConteneurParametreTableauOuvert : public TConteneurParametre
{
public:
  using TConteneurParametre::TConteneurParametre;
  ~TConteneurParametreTableauOuvert() override { Stockage.reset(); }
  void Recycler(bool ALiberer) override
  {
    TConteneurParametre::Recycler(ALiberer);  // the pair is empty before its elements go
    Stockage.reset();
  }
  // Keeps received elements alive while the container's value points at them. It stays null when
  // the caller supplied the array.
  std::unique_ptr<TBlocTableau> Stockage;
};
}  // namespace

TSerialisateurParametreTableauOuvert::TSerialisateurParametreTableauOuvert(TArgCompte AArg)
    : TSerialisateurParametreTableau(AArg)
{
}

TSerialisateurParametreTableauOuvert::TSerialisateurParametreTableauOuvert(const TOperationsTableauOuvert* AOperations)
    : TSerialisateurParametreTableau(TArgCompte{true}), FOperations(AOperations)
{
}

void TSerialisateurParametreTableauOuvert::Lire(const void* AValeur, void*& APremier, std::size_t& ANombre) const
{
  if (FOperations)
    FOperations->Lire(AValeur, APremier, ANombre);
  else
  {
    const auto* t = static_cast<const TTableauOuvertCommun*>(AValeur);
    APremier = t->Premier;
    ANombre = t->Nombre;
  }
}

void TSerialisateurParametreTableauOuvert::Ecrire(void* AValeur, void* APremier, std::size_t ANombre) const
{
  if (FOperations)
    FOperations->Ecrire(AValeur, APremier, ANombre);
  else
    *static_cast<TTableauOuvertCommun*>(AValeur) = {APremier, ANombre};
}

void TSerialisateurParametreTableauOuvert::InitialiserValeur(void* AValeur)
{
  std::memset(AValeur, 0, 16);
  // After the zeroing, the empty pair is written through the operations, so that a typed view is
  // left in its own form of empty.
  Ecrire(AValeur, nullptr, 0);
}

TConteneurParametre* TSerialisateurParametreTableauOuvert::CreerConteneur(const std::string& ANom)
{
  // The derived container is what gives LireValeur somewhere to keep the elements it creates.
  std::unique_ptr<TConteneurParametre> c(new TConteneurParametreTableauOuvert(ANom, this));
  PreparerSousConteneurs(c.get());
  return c.release();
}

void TSerialisateurParametreTableauOuvert::CopierValeur(const void* ASource, void* ADestination, bool)
{
  if (ASource == ADestination) return;
  void* p;
  std::size_t n;
  Lire(ASource, p, n);
  // Just the address and the count are copied, so the source's elements must outlive the
  // destination.
  Ecrire(ADestination, p, n);
}

void TSerialisateurParametreTableauOuvert::ViderValeur(void* ADestination, bool ALiberer)
{
  // The view owns no element, so without ALiberer there is nothing to do. With it the elements are
  // emptied but the pair stays; their memory is freed by whoever holds it.
  if (!ALiberer) return;
  void* p;
  std::size_t n;
  Lire(ADestination, p, n);
  for (std::size_t i = 0; i < n; ++i) Elements()->ViderValeur(Octets(p) + i * TailleElement(), true);
}

void TSerialisateurParametreTableauOuvert::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                        TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  void* p;
  std::size_t n;
  Lire(AConteneur->AdresseValeur(), p, n);
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) LeverErreurEcriture();
  // The highest index is written, not the count: three elements give 2, and an empty array gives
  // -1.
  AFormateur->WriteInteger(static_cast<std::int32_t>(n) - 1);
  if (n) EcrireElements(AConteneur, AFormateur, AFormat, AEnPlace, p, n);
}

void TSerialisateurParametreTableauOuvert::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                      TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  // Held in 64 bits so that adding 1 cannot overflow. A read -1 becomes a count of 0, while -2
  // becomes -1 and is refused by VerifierNombre.
  std::int64_t h = AFormateur->ReadInteger();
  VerifierNombre(h + 1, AFormateur, AEnPlace);
  auto n = static_cast<std::size_t>(h + 1);
  // The elements are read into a block of their own: if the read raises, the block goes and the
  // container keeps its previous value.
  auto stockage = std::make_unique<TBlocTableau>(&SerialisateurElements(), n);
  LireElements(AConteneur, AFormateur, AFormat, AEnPlace, stockage->Donnees, n);
  // The previous pair stays until the new elements are all read.
  Ecrire(AConteneur->AdresseValeur(), n ? stockage->Donnees : nullptr, n);
  // The pair already points at the new block when the old one is replaced here, so it does not
  // refer to freed elements in between.
  if (auto* c = dynamic_cast<TConteneurParametreTableauOuvert*>(AConteneur)) c->Stockage = std::move(stockage);
}

// ---------------------------------------------------------------------------

TSerialisateurParametreTableauTailleFixe::TSerialisateurParametreTableauTailleFixe(TArgCompte AArg)
    : TSerialisateurParametreTableau(AArg)
{
}

// A negative count is taken as 0, since the loops and sizes are built on it.
TSerialisateurParametreTableauTailleFixe::TSerialisateurParametreTableauTailleFixe(std::int32_t ANombreElements)
    : TSerialisateurParametreTableau(TArgCompte{true}), FNombreElements(std::max(ANombreElements, 0))
{
}

std::int32_t TSerialisateurParametreTableauTailleFixe::GetTaille()
{
  // The declared size: three raw elements of 3 useful bytes, 4 declared, give 12. TailleValeur
  // below multiplies the C++ size of an element instead.
  return FNombreElements * SerialisateurElements().GetTaille();
}

std::int32_t TSerialisateurParametreTableauTailleFixe::GetAlignement() { return SerialisateurElements().GetAlignement(); }

std::size_t TSerialisateurParametreTableauTailleFixe::TailleValeur()
{
  return static_cast<std::size_t>(FNombreElements) * TailleElement();
}

void TSerialisateurParametreTableauTailleFixe::InitialiserValeur(void* AValeur)
{
  // The elements lie directly in the value, with no pointer or count beside them, so each slot is
  // constructed where it is.
  for (std::int32_t i = 0; i < FNombreElements; ++i)
    SerialisateurElements().InitialiserValeur(Octets(AValeur) + static_cast<std::size_t>(i) * TailleElement());
}

void TSerialisateurParametreTableauTailleFixe::FinaliserValeur(void* AValeur)
{
  // The decrement inside the test visits the last index down to 0 and skips the loop for an empty
  // array.
  for (std::int32_t i = FNombreElements; i-- > 0;)
    SerialisateurElements().FinaliserValeur(Octets(AValeur) + static_cast<std::size_t>(i) * TailleElement());
}

void TSerialisateurParametreTableauTailleFixe::CopierValeur(const void* ASource, void* ADestination, bool ALiberer)
{
  if (ASource == ADestination) return;
  for (std::int32_t i = 0; i < FNombreElements; ++i)
  {
    std::size_t d = static_cast<std::size_t>(i) * TailleElement();
    // Each slot is replaced in place, and ALiberer decides whether the object a slot held before
    // is freed.
    Elements()->CopierValeur(Octets(ASource) + d, Octets(ADestination) + d, ALiberer);
  }
}

void TSerialisateurParametreTableauTailleFixe::ViderValeur(void* ADestination, bool ALiberer)
{
  for (std::int32_t i = 0; i < FNombreElements; ++i)
    Elements()->ViderValeur(Octets(ADestination) + static_cast<std::size_t>(i) * TailleElement(), ALiberer);
}

void TSerialisateurParametreTableauTailleFixe::EcrireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                            TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  // No count goes into the data: it belongs to the description, so writer and reader need the same
  // FNombreElements. The value's address is that of the first element.
  EcrireElements(AConteneur, AFormateur, AFormat, AEnPlace, AConteneur->AdresseValeur(),
                 static_cast<std::size_t>(FNombreElements));
}

void TSerialisateurParametreTableauTailleFixe::LireValeur(TConteneurParametre* AConteneur, IFormatter* AFormateur,
                                                          TypeClasseFormatSerialisation AFormat, bool AEnPlace)
{
  LireElements(AConteneur, AFormateur, AFormat, AEnPlace, AConteneur->AdresseValeur(),
               static_cast<std::size_t>(FNombreElements));
}

std::int64_t TSerialisateurParametreTableauTailleFixe::TailleMinimaleFlux(bool AEnPlace)
{
  // One operand is 64 bits wide, so the product is too. An array without elements gives 0, which
  // VerifierNombre raises to 1 before dividing.
  return FNombreElements * SerialisateurElements().TailleMinimaleFlux(AEnPlace);
}

void TSerialisateurParametreTableauTailleFixe::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreTableau::Serialiser(AFormateur, AFormat);
  AFormateur->WriteInteger(FNombreElements);
}

void TSerialisateurParametreTableauTailleFixe::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // The element description comes first: the bound below needs the element size that it brings.
  TSerialisateurParametreTableau::Deserialiser(AFormateur, AFormat);
  // The product is made in 64 bits and may reach 1,073,741,824 bytes: elements of 8 bytes are
  // accepted up to 134,217,728 of them.
  std::int32_t n = AFormateur->ReadInteger();
  // The C++ value of a received array holds its elements: bound it like a count read from data.
  if (n < 0 || static_cast<std::uint64_t>(n) * TailleElement() > (std::uint64_t{1} << 30)) LeverErreurLectureFlux();
  // Stored after the check, so a refused count leaves the previous one in place.
  FNombreElements = n;
}

void TSerialisateurParametreTableauTailleFixe::SerialiserPourTrace(IFormatter* AFormateur,
                                                                   TypeClasseFormatSerialisation AFormat)
{
  TSerialisateurParametreTableau::SerialiserPourTrace(AFormateur, AFormat);
  ElementParametre(AFormateur, "NombreElements", [&] { AFormateur->WriteInteger(FNombreElements); });
}
