/*
 * Supplies the reading, writing, clearing and registration behind typed parameters, and looks
 * parameters up by name. The class macros and s_interfaces register classes and interfaces, and
 * the hook of each concrete class also links it with its value type. Serialisation passes through
 * TCustomParametre, which handles the name and the flag, then through the virtual SerialiserValeur
 * or DeserialiserValeur to the static methods of the value type. The dictionary's getters share
 * two templates: TryGet reports an absent name as false, and Get turns that into an exception.
 */
#include "framework/database/Parametres.h"

#include "framework/core/GestionIcu.h"
#include "framework/database/ExceptionsNet.h"
#include "framework/database/TypeListe.h"

// These two link classes and the abstract TCustomParametre are registered without a creator. The
// concrete parameters below pass KvCreerObjet, so a reader can create them, and their own hook,
// which adds the link to the value type.
KV_CLASSE_IMPL(TAvecMetaInfoTypeDonnee)
KV_CLASSE_IMPL(TAvecClasseParametre)
KV_CLASSE_IMPL_COMPLET(TCustomParametre, nullptr, &TObjetSerialisable::DeclarerMetaInfo)

#define KV_IMPL_PARAMETRE(C) \
  KV_CLASSE_IMPL_COMPLET(C, &KvCreerObjet<C>, &DeclarerMetaInfoParametre<C>) KV_DECLARER_META_INFO(C)
KV_IMPL_PARAMETRE(TParametreBooleen)
KV_IMPL_PARAMETRE(TParametreByte)
KV_IMPL_PARAMETRE(TParametreBytes)
KV_IMPL_PARAMETRE(TParametreCardinal)
KV_IMPL_PARAMETRE(TParametreDateTime)
KV_IMPL_PARAMETRE(TParametreDouble)
KV_IMPL_PARAMETRE(TParametreInt64)
KV_IMPL_PARAMETRE(TParametreInteger)
KV_IMPL_PARAMETRE(TParametreIntegerDynArray)
KV_IMPL_PARAMETRE(TParametreString)

namespace
{
// Interfaces registered under their names, for readers that find them by name: as the program
// loads, and again when the registry is rebuilt after its finalisation (an application's end,
// in a process that goes on).
[[maybe_unused]] const bool s_interfaces = (TSingletonMetaInfo::DeclarerAuChargement(
    [](TClass) {
      // The calls are made for their registering effect and the returned references are dropped.
      // An interface added with KV_PARAMETRE needs its own line here, or readers will not find it
      // by name.
      TSingletonMetaInfo::GetMetaInfo(IAvecMetaInfoTypeDonnee::IID, "IAvecMetaInfoTypeDonnee");
      TSingletonMetaInfo::GetMetaInfo(IAvecClasseParametre::IID, "IAvecClasseParametre");
      TSingletonMetaInfo::GetMetaInfo(ICustomParametre::IID, "ICustomParametre");
      TSingletonMetaInfo::GetMetaInfo(IParametreBooleen::IID, "IParametreBooleen");
      TSingletonMetaInfo::GetMetaInfo(IParametreByte::IID, "IParametreByte");
      TSingletonMetaInfo::GetMetaInfo(IParametreBytes::IID, "IParametreBytes");
      TSingletonMetaInfo::GetMetaInfo(IParametreCardinal::IID, "IParametreCardinal");
      TSingletonMetaInfo::GetMetaInfo(IParametreDateTime::IID, "IParametreDateTime");
      TSingletonMetaInfo::GetMetaInfo(IParametreDouble::IID, "IParametreDouble");
      TSingletonMetaInfo::GetMetaInfo(IParametreInt64::IID, "IParametreInt64");
      TSingletonMetaInfo::GetMetaInfo(IParametreInteger::IID, "IParametreInteger");
      TSingletonMetaInfo::GetMetaInfo(IParametreIntegerDynArray::IID, "IParametreIntegerDynArray");
      TSingletonMetaInfo::GetMetaInfo(IParametreString::IID, "IParametreString");
    },
    nullptr), true);

TRef<IMetaInfo> MetaType(const char* AGuid, const std::string& ANom, const std::vector<std::string>& AAutres = {})
{
  // AAutres gives further names for the same type, as "REAL" does for "DOUBLE".
  return TSingletonMetaInfo::GetMetaInfo(TGUID::Parse(AGuid), ANom, AAutres);
}
}  // namespace

// Per-type methods ------------------------------------------------------------

#define KV_METHODES_SIMPLES(C, T, ECRIRE, LIRE, GUID, ...)                                              \
  void C::Vider(T& AValeur, bool) { AValeur = T{}; }                                                    \
  void C::Serialiser(const T& AValeur, IFormatter* AFormateur, TypeClasseFormatSerialisation) { ECRIRE; } \
  T C::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation) { return LIRE; }              \
  TRef<IMetaInfo> C::DeclarerMetaInfo()                                                                 \
  {                                                                                                     \
    static const TRef<IMetaInfo> m = MetaType(GUID, __VA_ARGS__);                                       \
    return m;                                                                                           \
  }

// Each use defines the four methods that KV_METHODES_TYPE declares. Vider ignores its flag and
// assigns a default value, which gives false, 0 or an empty container. DeclarerMetaInfo registers
// the type at its first call and returns the same object afterwards, so the parameter classes of
// one type share one meta-information. ECRIRE and LIRE must use the same wire type, or a value
// written could not be read back.
KV_METHODES_SIMPLES(TMethodesBooleen, bool, AFormateur->WriteBoolean(AValeur), AFormateur->ReadBoolean(),
                    "{D5381AE6-CC50-4DE4-A078-91796D74706F}", "BOOLEAN")
// A byte travels as a 32-bit Integer and is read back into the byte.
KV_METHODES_SIMPLES(TMethodesByte, std::uint8_t, AFormateur->WriteInteger(AValeur),
                    static_cast<std::uint8_t>(AFormateur->ReadInteger()), "{40AAC242-CA51-4E20-A92A-2B46AC8CCF5E}",
                    "INTEGER", {"LONGINT"})
KV_METHODES_SIMPLES(TMethodesBytes, TBytes, AFormateur->WriteBytes(AValeur), AFormateur->ReadBytes(),
                    "{CF6E2D22-3BF4-4CC6-8AF9-BBE5E0682370}", "TBYTES", {"TBYTEDYNARRAY"})
KV_METHODES_SIMPLES(TMethodesCardinal, std::uint32_t, AFormateur->WriteCardinal(AValeur), AFormateur->ReadCardinal(),
                    "{D4B4E294-DF27-413D-9616-D75D69765B60}", "CARDINAL", {"LONGWORD", "LONGCARD", "UINT32"})
KV_METHODES_SIMPLES(TMethodesDateTime, TDateTime, AFormateur->WriteDateTime(AValeur), AFormateur->ReadDateTime(),
                    "{C975B4F3-007D-4FC7-BC86-0EF14028FD5D}", "TDateTime")
KV_METHODES_SIMPLES(TMethodesDouble, double, AFormateur->WriteDouble(AValeur), AFormateur->ReadDouble(),
                    "{D7216D02-09B3-4B38-9C83-F7435A77B025}", "DOUBLE", {"REAL"})
KV_METHODES_SIMPLES(TMethodesInt64, std::int64_t, AFormateur->WriteInt64(AValeur), AFormateur->ReadInt64(),
                    "{D15B85B0-D6DE-4430-BC7C-300B6B69116C}", "INT64")
KV_METHODES_SIMPLES(TMethodesInteger, std::int32_t, AFormateur->WriteInteger(AValeur), AFormateur->ReadInteger(),
                    "{E1964C5D-A1DE-4C43-B074-B4E5071FCDA2}", "INTEGER", {"LONGINT"})
KV_METHODES_SIMPLES(TMethodesIntegerDynArray, std::vector<std::int32_t>, AFormateur->WriteIntegerArray(AValeur),
                    AFormateur->ReadIntegerArray(), "{E60715E5-D9CB-49C8-804A-4D3EEBEE38BE}", "TINTEGERDYNARRAY")
KV_METHODES_SIMPLES(TMethodesString, std::string, AFormateur->WriteString(AValeur), AFormateur->ReadString(),
                    "{D1A6AC12-502B-45F7-ACB9-66CBE41680B7}", "STRING")

std::int32_t TMethodesString::Comparer(const std::string& AValeur1, const std::string& AValeur2, std::int32_t AMode,
                                       IInterface*)
{
  // The comparison ignores case, so "abc" and "ABC" give 0, and negation leaves that 0 unchanged.
  // A mode other than 1 keeps the ascending order. The last argument is not used.
  const std::int32_t c = ComparerChainesLocaleUtilisateur(AValeur1, AValeur2, NORM_IGNORECASE);
  return AMode == 1 ? -c : c;
}

// Parameters ------------------------------------------------------------------

TAvecMetaInfoTypeDonnee::~TAvecMetaInfoTypeDonnee()
{
  // The value type's back link pointed at the class that owned this object.
  if (!FMetaInfo) return;
  void* p = nullptr;
  // Without the back-link extension on the value type there is nothing to undo.
  if (FMetaInfo->QueryInterface(IAvecClasseParametre::IID, &p) != S_OK) return;
  // QueryInterface has already counted a reference for the caller; Adopter takes it over without
  // adding another, so it is given back when lien goes.
  TRef<IAvecClasseParametre> lien = TRef<IAvecClasseParametre>::Adopter(static_cast<IAvecClasseParametre*>(p));
  // The back link is cleared only if it still names the class that holds this extension. When two
  // classes share a value type, the later one has replaced the link, and the end of the first must
  // leave it alone. Both pointers are compared as IInterface because their declared types differ.
  if (TRef<IInterface> conteneur = GetConteneur())
    if (static_cast<IInterface*>(lien->GetMetaInfoClasse()) == conteneur.get()) lien->SetMetaInfoClasse(nullptr);
}

void TCustomParametre::CopierDepuis(ICustomParametre* ASource)
{
  // Only the part common to every parameter is copied here; the override that KV_PARAMETRE
  // generates calls this method and then copies the value.
  FNom = ASource->GetNom();
  FLibererValeur = ASource->GetLibererValeur();
}

void TCustomParametre::Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Serialiser(AFormateur, AFormat);
  // Name, flag and value are written without element names, so Deserialiser must read them in this
  // same order. A field added to one method must be added at the same place in the other.
  AFormateur->WriteString(FNom);
  AFormateur->WriteBoolean(FLibererValeur);
  SerialiserValeur(AFormateur, AFormat);
}

void TCustomParametre::Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  TObjetSerialisable::Deserialiser(AFormateur, AFormat);
  FNom = AFormateur->ReadString();
  FLibererValeur = AFormateur->ReadBoolean();
  // The value comes last and its type is not checked here: the concrete class decides which read
  // is made.
  DeserialiserValeur(AFormateur, AFormat);
}

void TCustomParametre::SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat)
{
  // Unlike the complete form, each item is wrapped in a named element and the inherited fields are
  // not written. Every WriteBeginElement needs its WriteEndElement before the next item starts,
  // otherwise the elements would nest.
  AFormateur->WriteBeginElement("Nom");
  AFormateur->WriteString(FNom);
  AFormateur->WriteEndElement();
  AFormateur->WriteBeginElement("LibererValeur");
  AFormateur->WriteBoolean(FLibererValeur);
  AFormateur->WriteEndElement();
  AFormateur->WriteBeginElement("Valeur");
  SerialiserValeur(AFormateur, AFormat);
  AFormateur->WriteEndElement();
}

namespace
{
template <class C, class I, class V>
TRef<I> CreerParametre(const V& AValeur, const std::string& ANom)
{
  TRef<C> p = NouveauRef<C>();
  p->SetValeur(AValeur);
  p->SetNom(ANom);
  return TRef<I>(p.get());
}
}  // namespace

TRef<IParametreBooleen> CreerParametreBooleen(bool AValeur, const std::string& ANom)
{
  return CreerParametre<TParametreBooleen, IParametreBooleen>(AValeur, ANom);
}
TRef<IParametreCardinal> CreerParametreCardinal(std::uint32_t AValeur, const std::string& ANom)
{
  return CreerParametre<TParametreCardinal, IParametreCardinal>(AValeur, ANom);
}
TRef<IParametreInteger> CreerParametreInteger(std::int32_t AValeur, const std::string& ANom)
{
  return CreerParametre<TParametreInteger, IParametreInteger>(AValeur, ANom);
}

// Dictionary ------------------------------------------------------------------

TRef<ICustomParametre> TDictionnaireParametres::GetParametre(const std::string& ANomParametre) const
{
  // An absent name gives an empty reference and adds no entry, which operator[] would do.
  auto it = FParametres.find(ANomParametre);
  return it == FParametres.end() ? TRef<ICustomParametre>() : it->second;
}

namespace
{
// An absent name returns false and leaves AValeur untouched. A parameter that exists but holds
// another type is not treated as absent: SupportsOuLever raises the invalid-cast error.
template <class I, class V>
bool TryGet(const TDictionnaireParametres& D, const std::string& ANom, V& AValeur)
{
  TRef<ICustomParametre> p = D.GetParametre(ANom);
  if (!p) return false;
  AValeur = SupportsOuLever<I>(p.get())->GetValeur();
  return true;
}
template <class I, class V>
V Get(const TDictionnaireParametres& D, const std::string& ANom)
{
  V v{};
  // Only an absent name reaches this exception, since a wrong type has already raised its own
  // inside TryGet. The default value in v is therefore never returned in place of a missing
  // parameter.
  if (!TryGet<I>(D, ANom, v)) throw EExceptionLectureFichier(ErreurNet(LoadResString(Parametres_RS_NomParametreInconnu)));
  return v;
}
}  // namespace

// The interface asked for fixes the accepted type and nothing is converted: a parameter made by
// CreerParametreCardinal with 5 raises an error when read with TryGetInteger, although 5 fits.
bool TDictionnaireParametres::TryGetBooleen(const std::string& N, bool& V) const { return TryGet<IParametreBooleen>(*this, N, V); }
bool TDictionnaireParametres::TryGetInteger(const std::string& N, std::int32_t& V) const
{
  return TryGet<IParametreInteger>(*this, N, V);
}
bool TDictionnaireParametres::TryGetCardinal(const std::string& N, std::uint32_t& V) const
{
  return TryGet<IParametreCardinal>(*this, N, V);
}
bool TDictionnaireParametres::GetBooleen(const std::string& N) const { return Get<IParametreBooleen, bool>(*this, N); }
std::int32_t TDictionnaireParametres::GetInteger(const std::string& N) const
{
  return Get<IParametreInteger, std::int32_t>(*this, N);
}
std::uint32_t TDictionnaireParametres::GetCardinal(const std::string& N) const
{
  return Get<IParametreCardinal, std::uint32_t>(*this, N);
}
