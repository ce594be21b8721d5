/*
 * Writes and reads typed values, sets, classes and whole objects on a stream, building on
 * primitives such as WriteString and ReadLongint. Write and Read choose by type information and
 * must stay mirror images, since the data is read back in the order it was written. Enumerations
 * and classes travel by name. An object is an Objet element holding its class name and then what
 * the format class writes; on reading, the name selects the class, an instance is created and the
 * format fills it. FProfondeur bounds nesting across both object readers.
 */
#include "framework/core/CustomFormateur.h"

#include <cstring>

#include "framework/core/Encodage.h"
#include "framework/core/Flux.h"

KV_CLASSE_IMPL(TCustomFormateur)

namespace
{
// Gives holders of a TMethodesParametreesFormateur access to Write and Read. It keeps a plain
// reference, so it must not be used after its formatter is destroyed.
class TMethodesParametreesCustomFormateur final : public TMethodesParametreesFormateur
{
public:
  explicit TMethodesParametreesCustomFormateur(TCustomFormateur& AFormateur) : FFormateur(AFormateur) {}
  void Ecrire(const void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo) override
  {
    FFormateur.Write(AValeur, AOptions, ATypeInfo);
  }
  void Lire(void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo) override
  {
    FFormateur.Read(AValeur, AOptions, ATypeInfo);
  }

private:
  TCustomFormateur& FFormateur;  // the owner
};

[[noreturn]] void LeverEtendueEcriture() { throw ERangeError(RTLConsts_RS_SWriteError); }
[[noreturn]] void LeverEtendueLecture() { throw ERangeError(RTLConsts_RS_SReadError); }

// Element offsets of set members from the set's first stored element.
struct TBornesEnsemble
{
  // Debut is the member value that bit 0 of the stored bytes stands for; Min and Max bound the
  // members the component type allows.
  std::int64_t Debut, Min, Max;
  std::size_t Octets;
  PTypeInfo Composant;
};

TBornesEnsemble BornesEnsemble(PTypeInfo ATypeInfo)
{
  PTypeInfo c = ATypeInfo->Composant ? ATypeInfo->Composant() : nullptr;
  return {ATypeInfo->DebutEnsemble(), c ? c->MinValue : 0, c ? c->MaxValue : 0, ATypeInfo->OctetsEnsemble(), c};
}

// Finds a set bit outside the component's range. With Debut 8 and members 10 to 20, bits 0 and 1
// stand for 8 and 9 and must be clear.
bool BitsInvalides(const std::uint8_t* o, const TBornesEnsemble& b)
{
  for (std::int64_t bit = 0; bit < static_cast<std::int64_t>(b.Octets) * 8; ++bit)
  {
    std::int64_t e = b.Debut + bit;
    if ((e < b.Min || e > b.Max) && (o[bit / 8] >> (bit % 8) & 1)) return true;
  }
  return false;
}
}  // namespace

// Without a stream the formatter makes a memory stream and owns it whatever ALibererFlux says; a
// stream passed in is deleted only when ALibererFlux is true. A null encoding means UTF-8.
TCustomFormateur::TCustomFormateur(const TEncoding* AEncoding, TStream* AStream, bool ALibererFlux)
    : TObjetInterfacable(false),
      FFlux(AStream ? AStream : new TMemoryStream),
      FLibererFlux(AStream ? ALibererFlux : true),
      FEncodage(AEncoding ? AEncoding : TEncoding::UTF8()),
      FMethodesParametrees(std::make_unique<TMethodesParametreesCustomFormateur>(*this))
{
}

TCustomFormateur::~TCustomFormateur()
{
  if (FLibererFlux) delete FFlux;
}

// Checks a count taken from the data. Dividing the bytes left, rather than multiplying the count,
// avoids overflow: with 100 bytes left and 8 per element, 12 passes and 13 raises. With 0 per
// element only the sign is checked.
std::size_t TCustomFormateur::VerifierCompte(std::int64_t ACompte, std::int64_t AOctetsParElement)
{
  if (ACompte < 0) LeverErreurEtendue();
  if (AOctetsParElement > 0 && ACompte > FFlux->Restant() / AOctetsParElement) LeverErreurLecture();
  return static_cast<std::size_t>(ACompte);
}

void TCustomFormateur::Write(const void* AValeur, std::uint8_t, PTypeInfo ATypeInfo)
{
  switch (ATypeInfo->Kind)
  {
    case tkInteger:
      // The primitive follows OrdType, so the reader must describe the type with the same width
      // and sign.
      switch (ATypeInfo->OrdType)
      {
        case otSByte: WriteShortInt(static_cast<std::int8_t>(ATypeInfo->LireOrdinal(AValeur))); break;
        case otUByte: WriteByte(static_cast<std::uint8_t>(ATypeInfo->LireOrdinal(AValeur))); break;
        case otSWord: WriteSmallInt(static_cast<std::int16_t>(ATypeInfo->LireOrdinal(AValeur))); break;
        case otUWord: WriteWord(static_cast<std::uint16_t>(ATypeInfo->LireOrdinal(AValeur))); break;
        case otSLong: WriteInteger(static_cast<std::int32_t>(ATypeInfo->LireOrdinal(AValeur))); break;
        case otULong: WriteCardinal(static_cast<std::uint32_t>(ATypeInfo->LireOrdinal(AValeur))); break;
      }
      return;
    case tkEnumeration:
    {
      const char* nom = ATypeInfo->NomValeur(ATypeInfo->LireOrdinal(AValeur));
      // The name is all the reader gets, so a value without one cannot be written.
      if (!nom) LeverEtendueEcriture();
      WriteString(nom);
      return;
    }
    case tkFloat:
      if (ATypeInfo->FloatType == ftSingle)
      {
        float f;
        std::memcpy(&f, AValeur, sizeof f);
        WriteSingle(f);
      }
      else if (ATypeInfo->FloatType == ftDouble)
      {
        double d;
        std::memcpy(&d, AValeur, sizeof d);
        WriteDouble(d);
      }
      return;
    case tkSet: WriteSetParNom(AValeur, ATypeInfo); return;
    case tkClass:
    case tkClassRef: WriteClass(*static_cast<const TClass*>(AValeur)); return;
    case tkInt64:
      // Signed and unsigned 64-bit values share one kind; a lower bound of 0 marks the unsigned
      // one. Read must make the same test.
      if (ATypeInfo->MinValue == 0)
        WriteUInt64(*static_cast<const std::uint64_t*>(AValeur));
      else
        WriteInt64(*static_cast<const std::int64_t*>(AValeur));
      return;
    case tkUString: WriteString(*static_cast<const std::string*>(AValeur)); return;
    default:
      throw Exception(CustomFormateur_RS_EcritureTypeNonPrisEnCharge_SS,
                      {ClassName(), NomGenreType(ATypeInfo->Kind)});
  }
}

// ATypeInfo must describe the type that was written, as the kind itself is not stored in the data.
// AOptions matters only for enumerations and sets.
void TCustomFormateur::Read(void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo)
{
  switch (ATypeInfo->Kind)
  {
    case tkInteger:
      switch (ATypeInfo->OrdType)
      {
        case otSByte: ATypeInfo->EcrireOrdinal(AValeur, ReadShortInt()); break;
        case otUByte: ATypeInfo->EcrireOrdinal(AValeur, ReadByte()); break;
        case otSWord: ATypeInfo->EcrireOrdinal(AValeur, ReadSmallInt()); break;
        case otUWord: ATypeInfo->EcrireOrdinal(AValeur, ReadWord()); break;
        case otSLong: ATypeInfo->EcrireOrdinal(AValeur, ReadInteger()); break;
        case otULong: ATypeInfo->EcrireOrdinal(AValeur, ReadCardinal()); break;
      }
      return;
    case tkEnumeration:
    {
      std::string nom = ReadString();
      std::int64_t v;
      if (!ATypeInfo->ValeurDuNom(nom, v))
      {
        if (!(AOptions & OPT_TOLERANT)) LeverEtendueLecture();
        // In tolerant mode an unknown name becomes the type's lowest value instead of an error.
        v = ATypeInfo->MinValue;
      }
      ATypeInfo->EcrireOrdinal(AValeur, v);
      return;
    }
    case tkFloat:
      if (ATypeInfo->FloatType == ftSingle)
      {
        float f = ReadSingle();
        std::memcpy(AValeur, &f, sizeof f);
      }
      else if (ATypeInfo->FloatType == ftDouble)
      {
        double d = ReadDouble();
        std::memcpy(AValeur, &d, sizeof d);
      }
      return;
    case tkSet: ReadSetParNom(AValeur, AOptions, ATypeInfo); return;
    case tkClass:
    case tkClassRef: *static_cast<TClass*>(AValeur) = ReadClass(); return;
    case tkInt64:
      if (ATypeInfo->MinValue == 0)
        *static_cast<std::uint64_t*>(AValeur) = ReadUInt64();
      else
        *static_cast<std::int64_t*>(AValeur) = ReadInt64();
      return;
    case tkUString: *static_cast<std::string*>(AValeur) = ReadString(); return;
    default:
      throw Exception(CustomFormateur_RS_LectureTypeNonPrisEnCharge_SS, {ClassName(), NomGenreType(ATypeInfo->Kind)});
  }
}

void TCustomFormateur::WriteSetParNom(const void* AValeur, PTypeInfo ATypeInfo)
{
  TBornesEnsemble b = BornesEnsemble(ATypeInfo);
  const auto* o = static_cast<const std::uint8_t*>(AValeur);
  // Tested before the count goes out, so a refused set leaves nothing on the stream.
  if (BitsInvalides(o, b)) LeverEtendueEcriture();
  std::vector<std::int64_t> membres;
  std::size_t bits = std::min<std::size_t>(b.Octets * 8, 256);
  for (std::size_t bit = 0; bit < bits; ++bit)
    if (o[bit / 8] >> (bit % 8) & 1) membres.push_back(b.Debut + static_cast<std::int64_t>(bit));
  WriteLongint(static_cast<std::int32_t>(membres.size()));
  for (std::int64_t m : membres)
  {
    const char* nom = b.Composant ? b.Composant->NomValeur(m) : nullptr;
    // A member without a name goes out as a decimal number, the form ReadSetParNom parses when the
    // component type has no names.
    WriteString(nom ? std::string(nom) : std::to_string(m));
  }
}

void TCustomFormateur::ReadSetParNom(void* AValeur, std::uint8_t AOptions, PTypeInfo ATypeInfo)
{
  TBornesEnsemble b = BornesEnsemble(ATypeInfo);
  auto* o = static_cast<std::uint8_t*>(AValeur);
  std::int32_t n = ReadLongint();
  // The whole set is cleared first, so members absent from the data end up off. A zero or negative
  // count leaves it empty.
  std::memset(o, 0, ATypeInfo->Taille);
  for (std::int32_t i = 0; i < n; ++i)
  {
    std::string nom = ReadString();
    std::int64_t v = 0;
    bool connu;
    if (b.Composant && b.Composant->Noms)
      connu = b.Composant->ValeurDuNom(nom, v);
    else
    {
      char* fin = nullptr;
      v = std::strtoll(nom.c_str(), &fin, 10);
      // The whole text must be a number: an empty string or "12a" is refused.
      connu = !nom.empty() && fin && *fin == '\0';
    }
    if (!connu || v < b.Min || v > b.Max)
    {
      // The text has already been consumed, so skipping an unknown member keeps the stream in step
      // for the next one.
      if (AOptions & OPT_TOLERANT) continue;
      LeverEtendueLecture();
    }
    // Member 13 with Debut 8 gives offset 5, so bit 5 of byte 0 is set.
    std::int64_t decalage = v - b.Debut;
    if (decalage <= 255) o[decalage / 8] = static_cast<std::uint8_t>(o[decalage / 8] | (1u << (decalage % 8)));
  }
}

void TCustomFormateur::WriteMetaInfo(IMetaInfo* AMetaInfo)
{
  // ReadMetaInfo turns "NIL" back into a null reference, so both sides must keep the same word.
  std::string texte = AMetaInfo ? AMetaInfo->GetNom() : "NIL";
  WriteBeginElement("NomMetaInfo");
  try
  {
    WriteString(texte);
  }
  catch (...)
  {
    // Closes the element on failure too, so that begin and end calls stay paired.
    WriteEndElement();
    throw;
  }
  WriteEndElement();
}

TRef<IMetaInfo> TCustomFormateur::ReadMetaInfo()
{
  ReadBeginElement("NomMetaInfo");
  std::string nom = ReadString();
  ReadEndElement();
  if (nom == "NIL") return nullptr;
  TRef<IMetaInfo> m = TSingletonMetaInfo::GetMetaInfoParNom(nom);
  if (!m) throw Exception(MetaInfo_RS_MetaInfoIncomplete_S, {nom});
  return m;
}

void TCustomFormateur::ReadStringInto(std::string& AValeur)
{
  try
  {
    AValeur = ReadString();
  }
  catch (...)
  {
    // The assignment never happens when reading raises; clearing keeps the caller from going on
    // with the old value.
    AValeur.clear();
    throw;
  }
}

void TCustomFormateur::WriteClass(TClass AClasse)
{
  TVerrouMetaInfo verrou;
  TRef<IMetaInfoClasse> m = TSingletonMetaInfo::GetMetaInfoClasse(AClasse);
  WriteMetaInfo(m.get());
}

TClass TCustomFormateur::ReadClass()
{
  TVerrouMetaInfo verrou;
  TRef<IMetaInfo> m = ReadMetaInfo();
  if (!m) return nullptr;
  // The data may name a type that is not a class, so this is checked before a class is returned.
  TRef<IMetaInfoClasse> mc = Supports<IMetaInfoClasse>(m);
  if (!mc) throw Exception("Le type %s n'est pas une classe", {m->GetNom()});
  return mc->GetClasse();
}

void TCustomFormateur::WriteIntegerArray(std::span<const std::int32_t> AValeur)
{
  WriteLongint(static_cast<std::int32_t>(AValeur.size()));
  for (std::int32_t v : AValeur) WriteLongint(v);
}

std::vector<std::int32_t> TCustomFormateur::ReadIntegerArray()
{
  std::size_t n = VerifierCompte(ReadLongint(), 0);
  std::vector<std::int32_t> r;
  // Only the sign of the count has been checked, so the reservation is capped: a huge count in
  // damaged data does not claim its full size before an element is read. Longer arrays grow as
  // they arrive.
  r.reserve(std::min<std::size_t>(n, 65536));
  for (std::size_t i = 0; i < n; ++i) r.push_back(ReadLongint());
  return r;
}

void TCustomFormateur::WriteCardinalArray(std::span<const std::uint32_t> AValeur)
{
  WriteLongint(static_cast<std::int32_t>(AValeur.size()));
  for (std::uint32_t v : AValeur) WriteLongWord(v);
}

std::vector<std::uint32_t> TCustomFormateur::ReadCardinalArray()
{
  std::size_t n = VerifierCompte(ReadLongint(), 0);
  std::vector<std::uint32_t> r;
  // Capped for the same reason as in ReadIntegerArray.
  r.reserve(std::min<std::size_t>(n, 65536));
  for (std::size_t i = 0; i < n; ++i) r.push_back(ReadLongWord());
  return r;
}

// Writes a null object as an Objet element containing only the NIL name, which the readers return
// as null.
void TCustomFormateur::WriteInterface(IInterface* AObjet, TypeClasseFormatSerialisation AFormat)
{
  WriteBeginElement("Objet");
  try
  {
    if (!AObjet)
      WriteMetaInfo(nullptr);
    else
    {
      TRef<IAvecMetaInfoClasse> avecMeta = Supports<IAvecMetaInfoClasse>(AObjet);
      if (!avecMeta) throw Exception("L'interface ne supporte pas IAvecMetaInfoClasse");
      {
        // The lock ends with this block, before AFormat->Ecrire, so this call does not hold it
        // while the object's contents are written.
        TVerrouMetaInfo verrou;
        TRef<IMetaInfoClasse> m = avecMeta->GetMetaInfoClasse();
        WriteMetaInfo(m.get());
      }
      AFormat->Ecrire(AObjet, this);
    }
  }
  catch (...)
  {
    WriteEndElement();
    throw;
  }
  WriteEndElement();
}

namespace
{
// Damaged or hostile data must not nest objects deep enough to exhaust the stack.
constexpr int kProfondeurMax = 256;

// Holds one nesting level for as long as an object is being read. A constructor that raises gets
// no destructor call, so it takes its own increment back. Level 256 passes, level 257 raises.
struct TNiveau
{
  int& P;
  explicit TNiveau(int& AP) : P(AP)
  {
    if (++P > kProfondeurMax)
    {
      --P;
      throw EReadError(CustomFormateur_RS_ImbricationTropProfonde_D, {kProfondeurMax});
    }
  }
  ~TNiveau() { --P; }
};
}  // namespace

// Returns null when the data holds NIL. A null AClasseAttendue sets no limit on the class;
// otherwise the named class must inherit from it.
TObject* TCustomFormateur::CreerObjetLu(TClass AClasseAttendue)
{
  TVerrouMetaInfo verrou;
  TRef<IMetaInfo> m = ReadMetaInfo();
  if (!m) return nullptr;
  // The data names the class: one the caller cannot take is never constructed, so no
  // constructor of an unrelated class runs on a peer's word.
  if (AClasseAttendue)
  {
    TRef<IMetaInfoClasse> mc = Supports<IMetaInfoClasse>(m);
    if (!mc || !mc->GetClasse() || !mc->GetClasse()->HeriteDe(AClasseAttendue))
      throw EInvalidCast(CustomFormateur_RS_ClasseInattendue_SS, {m->GetNom(), std::string(AClasseAttendue->Nom)});
  }
  TRef<IInstanciateur> inst = Supports<IInstanciateur>(m);
  if (!inst) LeverPasDInstanciateur(m->GetNom());
  return inst->CreerInstance();
}

namespace
{
// Frees an object whose reading failed, unless references to it still count.
void AbandonnerObjet(TObject* AObjet)
{
  // An object that is not interfaceable is deleted outright. One that does not free itself at zero
  // is destroyed only if nobody refers to it and its destruction has not begun. Any other is left
  // to its references.
  auto* oi = dynamic_cast<TObjetInterfacable*>(AObjet);
  if (!oi)
    delete AObjet;
  else if (!oi->LibereAZero() && oi->RefCount() == 0 && !oi->EnDestruction())
    oi->Detruire();
}
}  // namespace

TRef<IInterface> TCustomFormateur::ReadInterface(TypeClasseFormatSerialisation AFormat)
{
  TNiveau niveau(FProfondeur);
  ReadBeginElement("Objet");
  TObject* o = CreerObjetLu();
  if (!o)
  {
    ReadEndElement();
    return nullptr;
  }
  void* p = nullptr;
  if (!o->GetInterface(IInterface::IID, &p))
  {
    AbandonnerObjet(o);
    throw Exception("On ne sait desérialiser que des objets interfaçables");
  }
  auto* oi = dynamic_cast<TObjetInterfacable*>(o);
  // Noted before reading starts: after a failure, dropping intf may already have destroyed the
  // object, and it could no longer be asked.
  bool compte = oi && oi->LibereAZero();
  // Takes over the reference GetInterface produced, without adding another.
  TRef<IInterface> intf = TRef<IInterface>::Adopter(static_cast<IInterface*>(p));
  try
  {
    AFormat->Lire(intf.get(), this);
  }
  catch (...)
  {
    intf = nullptr;  // a counted object goes with its last reference
    if (!compte) AbandonnerObjet(o);
    throw;
  }
  ReadEndElement();
  return intf;
}

void TCustomFormateur::WriteObject(TObject* AObjet, TypeClasseFormatSerialisation AFormat)
{
  if (!AObjet)
  {
    // Goes through WriteInterface so that a null object has the same form whichever method wrote
    // it.
    WriteInterface(nullptr, AFormat);
    return;
  }
  void* p = nullptr;
  if (!AObjet->GetInterface(IInterface::IID, &p))
    throw Exception("La classe %s n'implémente pas IInterface", {AObjet->ClassName()});
  TRef<IInterface> intf = TRef<IInterface>::Adopter(static_cast<IInterface*>(p));
  WriteInterface(intf.get(), AFormat);
}

// Reads an object and passes it to the caller, who gives it back through LibererObjetLu. Unlike
// ReadInterface it does not require an IInterface and can restrict the class.
TObject* TCustomFormateur::ReadObject(TypeClasseFormatSerialisation AFormat, TClass AClasseAttendue)
{
  TNiveau niveau(FProfondeur);
  ReadBeginElement("Objet");
  TObject* o = CreerObjetLu(AClasseAttendue);
  if (!o)
  {
    ReadEndElement();
    return nullptr;
  }
  // Stays null for an object that is not interfaceable. For a counted one, the reference taken
  // next also keeps it alive if the format takes and drops references while filling it.
  auto* oi = dynamic_cast<TObjetInterfacable*>(o);
  // An object that counts its references keeps one for the caller.
  if (oi && oi->LibereAZero()) oi->_AddRef();
  try
  {
    AFormat->Deserialiser(o, this);
  }
  catch (...)
  {
    // A counted object must go by releasing the reference taken above, as other references may
    // still exist.
    if (oi && oi->LibereAZero())
      oi->_Release();
    else
      AbandonnerObjet(o);
    throw;
  }
  ReadEndElement();
  return o;
}

// Counterpart of ReadObject: drops the one reference kept for the caller, or destroys an object
// that does not free itself at zero.
void LibererObjetLu(TObject* AObjet)
{
  auto* oi = dynamic_cast<TObjetInterfacable*>(AObjet);
  if (oi && oi->LibereAZero())
    oi->_Release();
  else
    DetruireObjet(AObjet);
}

void TCustomFormateur::AjusterCapacite(std::int64_t ATaille) { FFlux->Reserver(ATaille); }
