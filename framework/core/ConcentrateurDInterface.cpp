/*
 * Turns a service description into a live interface reference whose calls all end in one virtual
 * method, and passes recorded calls on to a target. Declared interfaces are registered by GUID;
 * the constructor looks the description up there, checks it against the declared method table and
 * chooses a typed or a generic proxy. A call record given to the proxy goes through Appeler to
 * TraiterAppel, while TransmettreAppel takes a record to another object. Proxy and concentrator
 * point at each other, so the destructor must cut the link before the memory goes.
 */
#include "framework/core/ConcentrateurDInterface.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "framework/core/InfoServiceInvocableAuto.h"
#include "framework/core/SerialisateurParametre.h"

KV_CLASSE_IMPL(TConcentrateurDInterface)

KV_RESOURCESTRING(ConcentrateurDInterface_RS_DeclareeDeuxFois_SS,
                  "L'interface %s (%s) est déclarée deux fois dans ce programme : ses appels ne peuvent pas être servis.")

namespace
{
// Two different declarations under one GUID (one in a header's unnamed namespace: a copy per
// file) cannot both be served through the one table kept: the look-up of that GUID raises
// rather than hand a call to the other copy's table.
struct TRegistreInterfaces
{
  std::mutex Verrou;
  std::unordered_map<TGUID, PTypeInfo, THachageGUID> Table;
  std::unordered_set<TGUID, THachageGUID> DeclareesDeuxFois;
};

TRegistreInterfaces& Registre()
{
  // Built on first use, so a registration made while another file's globals are being initialised
  // still finds the table ready.
  static TRegistreInterfaces s_registre;
  return s_registre;
}

[[noreturn]] void LeverAccesLibere() { throw Exception(ConcentrateurDInterface_RS_AccesVTableLiberee); }
}  // namespace

bool EnregistrerInterfaceDeclaree(PTypeInfo AInterface)
{
  TRegistreInterfaces& r = Registre();
  std::lock_guard verrou(r.Verrou);
  // emplace keeps the first entry. Registering the same PTypeInfo again changes nothing, while a
  // different one under the same GUID is only noted here, without raising.
  const auto [it, nouvelle] = r.Table.emplace(AInterface->Interface->Guid, AInterface);
  if (!nouvelle && it->second != AInterface) r.DeclareesDeuxFois.insert(it->first);
  return true;
}

PTypeInfo TrouverInterfaceDeclaree(const TGUID& AGuid)
{
  TRegistreInterfaces& r = Registre();
  std::lock_guard verrou(r.Verrou);
  auto it = r.Table.find(AGuid);
  // An undeclared GUID is an ordinary answer, not an error: the constructor then takes the generic
  // proxy.
  if (it == r.Table.end()) return nullptr;
  if (r.DeclareesDeuxFois.contains(AGuid))
    throw Exception(ConcentrateurDInterface_RS_DeclareeDeuxFois_SS, {it->second->Nom, AGuid.ToString()});
  return it->second;
}

// ---------------------------------------------------------------------------

namespace
{
// Follows equivalent serialisers down to the one that has no further equivalent. The limit of 8
// steps ends the walk even if two serialisers name each other; null gives null.
ISerialisateurParametre* FormeCpp(ISerialisateurParametre* A)
{
  for (int i = 0; A && i < 8; ++i)
  {
    TRef<ISerialisateurValeurEquivalente> e = Supports<ISerialisateurValeurEquivalente>(A);
    if (!e) break;
    A = e->SerialisateurEquivalent();
  }
  return A;
}

// Compares structure, not identity: class, size, the details of three particular kinds, then the
// sub-parameters by recursion. Two nulls agree, a null and a serialiser do not.
bool SerialisateursConcordent(ISerialisateurParametre* A, ISerialisateurParametre* B)
{
  A = FormeCpp(A);
  B = FormeCpp(B);
  if (!A || !B) return A == B;
  auto* oa = dynamic_cast<TObject*>(A);
  auto* ob = dynamic_cast<TObject*>(B);
  // The class test must stay ahead of the casts below: they dereference the cast of B unchecked,
  // relying on B having the class of A.
  if (!oa || !ob || oa->ClassType() != ob->ClassType() || A->GetTaille() != B->GetTaille()) return false;
  if (auto* ra = dynamic_cast<TSerialisateurParametreRaw*>(A))
    if (ra->TailleUtile() != dynamic_cast<TSerialisateurParametreRaw*>(B)->TailleUtile()) return false;
  if (auto* ia = dynamic_cast<TSerialisateurParametreInterface*>(A))
    if (ia->GetGuid() != dynamic_cast<TSerialisateurParametreInterface*>(B)->GetGuid()) return false;
  if (auto* fa = dynamic_cast<TSerialisateurParametreTableauTailleFixe*>(A))
    if (fa->NombreElements() != dynamic_cast<TSerialisateurParametreTableauTailleFixe*>(B)->NombreElements()) return false;
  TRef<ISerialisateurAvecSousParametres> sa = Supports<ISerialisateurAvecSousParametres>(A);
  TRef<ISerialisateurAvecSousParametres> sb = Supports<ISerialisateurAvecSousParametres>(B);
  // True when exactly one side has sub-parameters.
  if (!sa != !sb) return false;
  if (sa)
  {
    TypeListeInfoParametresServiceInvocable* la = sa->GetSousParametres();
    TypeListeInfoParametresServiceInvocable* lb = sb->GetSousParametres();
    if (la->Nombre() != lb->Nombre()) return false;
    for (std::int32_t i = 0; i < la->Nombre(); ++i)
      if (!SerialisateursConcordent((*la)[i]->Serialisateur(), (*lb)[i]->Serialisateur())) return false;
  }
  return true;
}

// Parameters are compared by position. Method and parameter names play no part, so a renamed
// method still agrees.
bool MethodesConcordent(TInfoMethodeServiceInvocable* A, TInfoMethodeServiceInvocable* B)
{
  if (A->NombreParametres() != B->NombreParametres() || A->AvecValeurRetour() != B->AvecValeurRetour()) return false;
  for (std::int32_t i = 0; i < A->NombreParametres(); ++i)
  {
    TInfoParametreServiceInvocable* pa = A->GetParametre(i);
    TInfoParametreServiceInvocable* pb = B->GetParametre(i);
    if (!(pa->Modes() == pb->Modes()) || !SerialisateursConcordent(pa->Serialisateur(), pb->Serialisateur()))
      return false;
  }
  return true;
}
}  // namespace

// A serialiser of the given description that sends a declared value in another form
// replaces the declared one, and its method keeps the couplings such serialisers read.
static void AdopterSerialisateursEquivalents(IInfoServiceInvocable* ADonnee, IInfoServiceInvocable* ALocale)
{
  if (ADonnee == ALocale) return;
  // Positions 0 to 2 are the IInterface methods and carry no described parameters to adopt. The
  // constructor calls VerifierDescriptionConcordante first, which is why the same method and
  // parameter indices can be used on both sides.
  for (std::int32_t i = 3; i < ALocale->NombreMethodes(); ++i)
  {
    TInfoMethodeServiceInvocable* donnee = ADonnee->GetMethode(i);
    TInfoMethodeServiceInvocable* locale = ALocale->GetMethode(i);
    bool adoptee = false;
    for (std::int32_t p = 0; p < locale->NombreParametres(); ++p)
    {
      ISerialisateurParametre* s = donnee->GetParametre(p)->Serialisateur();
      if (!Supports<ISerialisateurValeurEquivalente>(s)) continue;
      locale->Parametres()[p]->SetSerialisateur(s);
      adoptee = true;
    }
    if (adoptee) locale->InfoCouplages() = donnee->InfoCouplages();
  }
}

void VerifierDescriptionConcordante(IInfoServiceInvocable* ARecue, IInfoServiceInvocable* ALocale)
{
  if (ARecue == ALocale) return;
  // The asterisk takes the place of a method name, since a wrong GUID or method count belongs to
  // no single method.
  if (ARecue->GetGuid() != ALocale->GetGuid() || ARecue->NombreMethodes() != ALocale->NombreMethodes())
    throw Exception(ConcentrateurDInterface_RS_DescriptionIncompatible_SS, {ALocale->GetNom(), "*"});
  for (std::int32_t i = 3; i < ALocale->NombreMethodes(); ++i)
    if (!MethodesConcordent(ARecue->GetMethode(i), ALocale->GetMethode(i)))
      throw Exception(ConcentrateurDInterface_RS_DescriptionIncompatible_SS, {ALocale->GetNom(), ALocale->GetMethode(i)->Nom()});
}

// ---------------------------------------------------------------------------

TConcentrateurDInterface& TInterfaceConcentree::Concentrateur()
{
  if (!FConcentrateur) LeverAccesLibere();
  return *FConcentrateur;
}

void TInterfaceConcentree::Appeler(std::int32_t AIndiceMethode, TAppel& AAppel)
{
  Concentrateur().TraiterAppel(AIndiceMethode, AAppel);
}

std::int32_t TInterfaceConcentree::QueryInterface(const TGUID& AIID, void** AObj)
{
  // Stays the answer if an override of TraiterAppel leaves position 0 unhandled.
  std::int32_t statut = E_NOINTERFACE;
  void* adresses[] = {&statut, const_cast<TGUID*>(&AIID), AObj};
  TAppel appel{adresses, 3};
  Concentrateur().TraiterAppel(0, appel);
  return statut;
}

// Counting never raises: references are dropped from destructors. Once the concentrator
// is gone only this proxy's own count remains.
std::int32_t TInterfaceConcentree::_AddRef()
{
  // Each reference counts twice while linked, here and on the concentrator. This count tells
  // Detacher how many are still out; the value returned is the concentrator's.
  ++FReferences;
  if (!FConcentrateur) return FReferences;
  std::int32_t compte = 0;
  void* adresses[] = {&compte};
  TAppel appel{adresses, 1};
  FConcentrateur->TraiterAppel(1, appel);
  return compte;
}

std::int32_t TInterfaceConcentree::_Release()
{
  // The own count drops before the call is forwarded, because that call may destroy the
  // concentrator and Detacher then reads FReferences.
  std::int32_t compte = --FReferences;
  if (FConcentrateur)
  {
    void* adresses[] = {&compte};
    TAppel appel{adresses, 1};
    // Keeps Detacher from deleting the proxy while this method is still running on it. If the last
    // reference goes, FReferences falls from 1 to 0, the concentrator is destroyed and clears the
    // link, and the delete is left to the test at the end.
    FEnLiberation = true;
    try
    {
      FConcentrateur->TraiterAppel(2, appel);  // may destroy the concentrator, which detaches us
    }
    catch (...)
    {
      FEnLiberation = false;
      // The concentrator may be gone even though the call raised; without this test the proxy
      // would then leak.
      if (!FConcentrateur && FReferences <= 0) delete this;
      throw;
    }
    FEnLiberation = false;
  }
  if (!FConcentrateur && FReferences <= 0) delete this;
  return compte;
}

std::int32_t TInterfaceConcentree::Detacher()
{
  FConcentrateur = nullptr;
  // Copied out first, since the delete below may end this object before the count is returned.
  std::int32_t restant = FReferences;
  if (restant <= 0 && !FEnLiberation) delete this;
  return restant;
}

// ---------------------------------------------------------------------------

TConcentrateurDInterface::TConcentrateurDInterface(IInfoServiceInvocable* ADescription, bool ACompteReferences)
    : TObjetInterfacable(ACompteReferences), FDescription(ADescription), FDescriptionLocale(ADescription)
{
  FTypeInterface = TrouverInterfaceDeclaree(ADescription->GetGuid());
  if (FTypeInterface)
  {
    // Values of a declared interface are C++ values: only its own table copies them.
    TRef<IInfoServiceInvocable> locale = NouveauRef<TInfoServiceInvocableAuto>(FTypeInterface);
    VerifierDescriptionConcordante(ADescription, locale.get());
    AdopterSerialisateursEquivalents(ADescription, locale.get());
    locale->SetAutorisationsSpeciales(ADescription->GetAutorisationsSpeciales());
    FDescriptionLocale = locale;
    FProxy = FTypeInterface->Interface->CreerProxy(this);
  }
  else
    FProxy = new TInterfaceConcentreeGenerique(this);
}

TConcentrateurDInterface::~TConcentrateurDInterface()
{
  // FProxy is emptied first so that TryGetInterface can no longer hand the proxy out during
  // destruction. Detacher may delete the proxy, so it must not be used afterwards.
  TInterfaceConcentree* proxy = std::exchange(FProxy, nullptr);
  // With two references still out this gives 2, and the loop below takes back the two counts they
  // had added to this object.
  std::int32_t restant = proxy ? proxy->Detacher() : 0;
  // References taken through the proxy counted on this object; they are now the proxy's alone.
  if (!EstAgrege())
    for (std::int32_t i = 0; i < restant; ++i) TObjetInterfacable::_Release();
}

TRef<IInterface> TConcentrateurDInterface::GetInterfaceConcentree()
{
  return TRef<IInterface>(static_cast<IInterface*>(FProxy));
}

bool TConcentrateurDInterface::TryGetInterface(const TGUID& AIID, void** AObj)
{
  // The object's own interfaces come first; the proxy answers only for the GUID of the
  // description.
  if (TObjetInterfacable::TryGetInterface(AIID, AObj)) return true;
  if (!FProxy || AIID != FDescription->GetGuid()) return false;
  *AObj = FProxy->PointeurInterface();
  // Taken on the proxy rather than on this object, so that both counts rise and Detacher later
  // finds the right number.
  FProxy->_AddRef();
  return true;
}

std::int32_t TConcentrateurDInterface::TraiterAppel(std::int32_t AIndiceMethode, TAppel& AAppel)
{
  // An override should pass positions 0 to 2 on to this base, or references taken through the
  // proxy no longer keep the concentrator alive.
  switch (AIndiceMethode)
  {
    case 0:
      *static_cast<std::int32_t*>(AAppel.Adresses[0]) =
          QueryInterface(*static_cast<const TGUID*>(AAppel.Adresses[1]), static_cast<void**>(AAppel.Adresses[2]));
      return 24;
    case 1: *static_cast<std::int32_t*>(AAppel.Adresses[0]) = _AddRef(); return 8;
    // _Release may destroy this object. The result goes to the caller's storage and no member is
    // read afterwards.
    case 2: *static_cast<std::int32_t*>(AAppel.Adresses[0]) = _Release(); return 8;
    default: return 0;
  }
}

void TConcentrateurDInterface::TransmettreAppel(IInterface* ACible, std::int32_t AIndiceMethode, TAppel& AAppel)
{
  if (!ACible) throw EInvalidOperation(LoadResString(ConcentrateurDInterface_RS_AccesVTableLiberee));
  // A concentrated target may have no declared table, so its proxy is tried before Distribuer.
  if (auto* proxy = dynamic_cast<TInterfaceConcentree*>(ACible))
  {
    proxy->Appeler(AIndiceMethode, AAppel);
    return;
  }
  // These three exist on any IInterface, so they are served before the declared table is required.
  switch (AIndiceMethode)
  {
    case 0:
      *static_cast<std::int32_t*>(AAppel.Adresses[0]) =
          ACible->QueryInterface(*static_cast<const TGUID*>(AAppel.Adresses[1]), static_cast<void**>(AAppel.Adresses[2]));
      return;
    case 1: *static_cast<std::int32_t*>(AAppel.Adresses[0]) = ACible->_AddRef(); return;
    case 2: *static_cast<std::int32_t*>(AAppel.Adresses[0]) = ACible->_Release(); return;
    default: break;
  }
  if (!FTypeInterface) throw Exception(ConcentrateurDInterface_RS_CibleNonAppelable_S, {FDescription->GetNom()});
  FTypeInterface->Interface->Distribuer(ACible, AIndiceMethode, AAppel);
}
