/*
 * Turns the declared type information of a service interface into a callable description. The
 * constructor flattens the inherited methods into one numbered list, then gives each parameter its
 * passing modes and a serialiser. Serialisers are chosen by type kind, with arrays and records
 * calling the same choice again for their elements and fields. Interface types first consult a
 * process-wide, mutex-guarded table of creators, filled through EnregistrerSerialisateurInterface.
 * An unsupported type yields nullptr, which spreads to the array or record containing it, whereas
 * a forbidden type throws.
 */
#include "framework/core/InfoServiceInvocableAuto.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "framework/core/SerialisateurParametre.h"

KV_CLASSE_IMPL(TInfoServiceInvocableAuto)

TypeInfoEnregistrement LireInfoEnregistrement(PTypeInfo ATypeInfo)
{
  TypeInfoEnregistrement r;
  r.TailleTotale = static_cast<std::int32_t>(ATypeInfo->Taille);
  for (std::size_t i = 0; i < ATypeInfo->NombreChamps; ++i)
  {
    const TChampInfo& c = ATypeInfo->Champs[i];
    r.InfoChamps.push_back({c.Type(), static_cast<std::int32_t>(c.Decalage), c.Nom});
  }
  return r;
}

namespace
{
struct TCreateursInterfaces
{
  std::mutex Verrou;
  std::unordered_map<TGUID, TCreateurSerialisateurInterface, THachageGUID> Createurs;
};

TCreateursInterfaces& CreateursInterfaces()
{
  // Built on first use, so a registration made from another source file's static initialiser finds
  // the table ready whatever the initialisation order.
  static TCreateursInterfaces s_createurs;
  return s_createurs;
}

TCreateurSerialisateurInterface CreateurInterface(const TGUID& AGuid)
{
  TCreateursInterfaces& c = CreateursInterfaces();
  // Only the lookup is locked. The creator found is called after the lock is gone, so it may
  // itself use the registry without deadlock.
  std::lock_guard<std::mutex> verrou(c.Verrou);
  auto it = c.Createurs.find(AGuid);
  return it == c.Createurs.end() ? nullptr : it->second;
}

TRef<ISerialisateurParametre> Raw(PTypeInfo ATypeInfo, std::int32_t ATailleUtile, std::int32_t AAlignement,
                                  bool AFlottant = false)
{
  TRef<TSerialisateurParametreRaw> r;
  if (AFlottant)
    r = NouveauRef<TSerialisateurParametreFlottant>(ATailleUtile, AAlignement);
  else
    r = NouveauRef<TSerialisateurParametreRaw>(ATailleUtile, AAlignement);
  // The transported size and the C++ size are separate: a set may need fewer useful bytes than
  // ATypeInfo->Taille. bool is flagged by type identity, since its size alone does not distinguish
  // it from other one-byte types.
  r->DefinirValeurCpp(ATypeInfo->Taille, ATypeInfo == TypeInfo<bool>());
  return r;
}

TRef<ISerialisateurParametre> Record(PTypeInfo ATypeInfo, std::span<const PTypeInfo> AInterdits)
{
  TypeInfoEnregistrement info = LireInfoEnregistrement(ATypeInfo);
  std::vector<TRef<ISerialisateurParametre>> champs;
  for (const auto& c : info.InfoChamps)
  {
    champs.push_back(CreerSerialisateurParametre(c.PtrInfoChamp, AInterdits));
    // A field that cannot travel leaves the whole record without serialiser.
    if (!champs.back()) return nullptr;
  }
  // A last field at offset 0 after at least one other means that the fields overlap, so the record
  // is copied as one block. For example, an int32 and a double both at 0 in 8 bytes, with
  // alignments 4 and 8, give Raw(type, 8, 8).
  if (info.InfoChamps.size() >= 2 && info.InfoChamps.back().Offset == 0)
  {
    std::int32_t alignement = 1;
    for (auto& s : champs) alignement = std::max(alignement, s->GetAlignement());
    return Raw(ATypeInfo, info.TailleTotale, alignement);
  }
  TRef<TSerialisateurParametreRecord> r = NouveauRef<TSerialisateurParametreRecord>();
  r->AjouterChamps(static_cast<std::int32_t>(champs.size()));
  for (std::size_t i = 0; i < champs.size(); ++i)
  {
    TInfoParametreServiceInvocable* c = r->GetChamp(static_cast<std::int32_t>(i));
    c->SetNom(info.InfoChamps[i].Nom);
    c->SetDecalageValeur(static_cast<std::size_t>(info.InfoChamps[i].Offset));
    c->SetSerialisateur(champs[i].get());
  }
  // The packing flag and the fields' serialisers are set before the offsets are computed, because
  // the layout depends on them.
  r->SetCompacte(ATypeInfo->Compacte);
  r->CalculerOffsets(ATypeInfo->Taille);
  return r;
}
}  // namespace

bool EnregistrerSerialisateurInterface(const TGUID& AGuid, TCreateurSerialisateurInterface ACreateur)
{
  TCreateursInterfaces& c = CreateursInterfaces();
  std::lock_guard<std::mutex> verrou(c.Verrou);
  c.Createurs[AGuid] = ACreateur;
  // The constant result lets a static variable's initialiser make the registration.
  return true;
}

TRef<ISerialisateurParametre> CreerSerialisateurParametre(PTypeInfo ATypeInfo, std::span<const PTypeInfo> AInterdits)
{
  if (!ATypeInfo) return nullptr;
  // Checked before the kind is examined, and passed on through each recursive call, so a forbidden
  // element or field also throws.
  if (std::find(AInterdits.begin(), AInterdits.end(), ATypeInfo) != AInterdits.end())
    throw Exception(InfoServiceInvocableAuto_RS_TypeInterdit);
  auto taille = static_cast<std::int32_t>(ATypeInfo->Taille);
  switch (ATypeInfo->Kind)
  {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkWChar:
      // The size doubles as the alignment: a 2-byte enumeration gives Raw(type, 2, 2). Other sizes
      // have no serialiser.
      if (taille == 1 || taille == 2 || taille == 4) return Raw(ATypeInfo, taille, taille);
      return nullptr;
    case tkFloat:
      if (ATypeInfo->FloatType == ftSingle) return Raw(ATypeInfo, 4, 4, true);
      if (ATypeInfo->FloatType == ftDouble) return Raw(ATypeInfo, 8, 8, true);
      // Remaining float types travel as plain 8-byte blocks, without the floating-point
      // serialiser.
      return Raw(ATypeInfo, 8, 8);
    case tkSet: return Raw(ATypeInfo, static_cast<std::int32_t>(ATypeInfo->OctetsEnsemble()), 1);
    case tkClass: return NouveauRef<TSerialisateurParametreObject>(ATypeInfo);
    case tkArray:
    {
      PTypeInfo e = ATypeInfo->Composant ? ATypeInfo->Composant() : nullptr;
      // Without an element type the array is copied whole, as taille bytes.
      if (!e) return Raw(ATypeInfo, taille, -1);
      TRef<ISerialisateurParametre> se = CreerSerialisateurParametre(e, AInterdits);
      if (!se) return nullptr;
      auto r = NouveauRef<TSerialisateurParametreTableauTailleFixe>(static_cast<std::int32_t>(ATypeInfo->NombreElements));
      r->SetSerialisateurElements(se.get());
      return r;
    }
    case tkRecord:
      // Tested before the general record case, so a GUID stays one 16-byte block instead of being
      // split into fields.
      if (ATypeInfo == TypeInfo<TGUID>()) return Raw(ATypeInfo, 16, 4);
      return Record(ATypeInfo, AInterdits);
    case tkInterface:
      if (!ATypeInfo->Interface) return nullptr;
      // A registered creator takes precedence over the generic interface serialiser.
      if (TCreateurSerialisateurInterface c = CreateurInterface(ATypeInfo->Interface->Guid)) return c(ATypeInfo);
      return NouveauRef<TSerialisateurParametreInterface>(ATypeInfo);
    case tkInt64: return Raw(ATypeInfo, 8, 8);
    case tkDynArray:
    {
      PTypeInfo e = ATypeInfo->Composant ? ATypeInfo->Composant() : nullptr;
      // Elements without type information have no C++ form to copy: no serialiser.
      if (!e || !ATypeInfo->Operations) return nullptr;
      TRef<ISerialisateurParametre> se = CreerSerialisateurParametre(e, AInterdits);
      if (!se) return nullptr;
      auto r = NouveauRef<TSerialisateurParametreTableauDynamique>(ATypeInfo);
      r->SetSerialisateurElements(se.get());
      return r;
    }
    case tkUString: return NouveauRef<TSerialisateurParametreString>();
    default: return nullptr;
  }
}

namespace
{
TypeModesParametre ModesDesDrapeaux(std::uint8_t ADrapeaux, PTypeInfo ATypeInfo)
{
  // The order of the tests settles combined flags: pfVar wins over pfConst, and pfConst over
  // pfOut. pfAddress counts here only when it stands alone. A const double gives {mpEntrant},
  // while a const record also gets mpParReference.
  TypeModesParametre r;
  if (ADrapeaux == 0)
    r = {mpEntrant};
  else if (ADrapeaux == pfAddress)
    r = {mpEntrant, mpSortant};
  else if (ADrapeaux & pfVar)
    r = {mpEntrant, mpSortant, mpParReference};
  else if (ADrapeaux & pfConst)
    r = (ADrapeaux & pfArray) || (ATypeInfo && ATypeInfo->Kind == tkFloat) ? TypeModesParametre{mpEntrant}
                                                                          : TypeModesParametre{mpEntrant, mpParReference};
  else if (ADrapeaux & pfOut)
    r = {mpSortant, mpParReference};
  if (ATypeInfo && ATypeInfo->Kind == tkSet && !(ADrapeaux & pfArray)) r.Inclure(mpRegles32En64);
  return r;
}

void DecrireParametre(TInfoParametreServiceInvocable* AParametre, const char* ANom, std::uint8_t ADrapeaux,
                      PTypeInfo ATypeInfo, const TOperationsTableauOuvert* ATableauOuvert)
{
  AParametre->SetNom(ANom);
  AParametre->SetModesAPriori(ModesDesDrapeaux(ADrapeaux, ATypeInfo));
  TRef<ISerialisateurParametre> s = CreerSerialisateurParametre(ATypeInfo);
  // For an open array ATypeInfo is the element type, so its serialiser is wrapped in one for the
  // array. If the element has none, the parameter has none either.
  if (s && (ADrapeaux & pfArray))
  {
    auto o = NouveauRef<TSerialisateurParametreTableauOuvert>(ATableauOuvert);
    o->SetSerialisateurElements(s.get());
    s = o;
  }
  AParametre->SetSerialisateur(s.get());
}

void ListerMethodes(const TInterfaceInfo* AInterface, std::vector<const TMethodeInfo*>& AMethodes)
{
  // Ancestors are listed first, so inherited methods keep the same indices in each derived
  // interface. The list points into the type information, which must outlive it.
  PTypeInfo parent = AInterface->Parent ? AInterface->Parent() : nullptr;
  if (parent && parent->Interface) ListerMethodes(parent->Interface, AMethodes);
  for (std::size_t i = 0; i < AInterface->NombreMethodes; ++i) AMethodes.push_back(&AInterface->Methodes[i]);
}
}  // namespace

TInfoServiceInvocableAuto::TInfoServiceInvocableAuto(PTypeInfo AInterface)
{
  SetGuid(AInterface->Interface->Guid);
  SetNom(AInterface->Nom);
  std::vector<const TMethodeInfo*> methodes;
  ListerMethodes(AInterface->Interface, methodes);
  // Three slots precede the declared methods. With two inherited and three own methods there are 8
  // slots: inherited at 3 and 4, own at 5 to 7.
  SetNombreMethodes(static_cast<std::int32_t>(methodes.size() + 3));
  GetMethode(0)->SetNom("QueryInterface");
  GetMethode(1)->SetNom("_AddRef");
  GetMethode(2)->SetNom("_Release");
  for (std::int32_t i = 0; i < 3; ++i) GetMethode(i)->CalculerDisposition();
  for (std::size_t k = 0; k < methodes.size(); ++k)
  {
    const TMethodeInfo& mi = *methodes[k];
    TInfoMethodeServiceInvocable* m = GetMethode(static_cast<std::int32_t>(k + 3));
    m->SetNom(mi.Nom);
    m->SetAvecValeurRetour(mi.Resultat != nullptr);
    // A result takes the first added slot, ahead of the declared parameters: a function with two
    // parameters adds three, with Result at p. CalculerDisposition comes after the last one is
    // described.
    std::int32_t p = m->AjouterParametres(static_cast<std::int32_t>(mi.NombreParametres + (mi.Resultat ? 1 : 0)));
    if (mi.Resultat) DecrireParametre(m->GetParametre(p++), "Result", pfOut, mi.Resultat(), nullptr);
    for (std::size_t i = 0; i < mi.NombreParametres; ++i)
    {
      const TParametreMethodeInfo& pi = mi.Parametres[i];
      DecrireParametre(m->GetParametre(p++), pi.Nom, pi.Drapeaux, pi.Type ? pi.Type() : nullptr, pi.TableauOuvert);
    }
    m->CalculerDisposition();
  }
}
